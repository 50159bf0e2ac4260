// ROM images and an IPS patch that the launcher tests build for themselves: a "Japanese" image of
// the release size, the English image the patch turns it into, and the patch between the two.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace launcher_test {

using Bytes = std::vector<uint8_t>;

const Bytes& japanese_image();   // 0x800000 bytes, z64 order
const Bytes& english_image();    // 0x880000 bytes, built directly from the edit list
const Bytes& english_patch();    // IPS: literal and run-length records, "EOF" trailer

// The same image in the two other byte orders dump tools use.
Bytes to_v64(std::span<const uint8_t> z64); // 16-bit halves swapped
Bytes to_n64(std::span<const uint8_t> z64); // 32-bit words reversed

// IPS building blocks.
Bytes ips_header();
void ips_literal(Bytes& patch, uint32_t offset, std::span<const uint8_t> data);
void ips_run(Bytes& patch, uint32_t offset, uint16_t length, uint8_t fill);
void ips_eof(Bytes& patch);

void write_bytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);
Bytes read_bytes(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);

} // namespace launcher_test
