/*
 * Decides whether a file is the one release this build expects. Both public verifiers pass their
 * size, checksum and name to verify_release, which goes from the cheap test to the costlier one:
 * stat for kind and size, the build's expected checksum, then a read of the file's prefix. The
 * first failure ends the check and leaves its reason in the caller's error string.
 */
#include "rom_verify.h"

#include "expected_checksums.h"
#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <vector>

namespace tezo_launcher {

namespace {

std::optional<BootChecksum> try_cic_hash(const std::filesystem::path& path, std::string* error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        set_error(error, "cannot open " + path.string());
        return std::nullopt;
    }
    // st_size is a length only for a regular file, so the early refusal is kept to that kind; the
    // read below decides for the others.
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) < kBootChecksumMinSize) {
        set_error(error, "ROM is too small for CIC checksum: " + path.string());
        return std::nullopt;
    }
    std::vector<uint8_t> head;
    if (!read_file_prefix(path, kBootChecksumMinSize, head, error)) {
        return std::nullopt;
    }
    return boot_checksum(head);
}

struct ReleaseCheck {
    uint64_t size;
    ExpectedRelease expected;
    const char* name; // "Japanese" or "English"
};

// 8388608 -> "8,388,608": sizes a user compares with what their file manager shows.
std::string grouped(uint64_t value)
{
    std::string digits = std::to_string(value);
    // The position is signed because a short number starts at or below zero and must skip the
    // loop. "1234567" gets a comma at 4, then at 1, and becomes "1,234,567"; going from the right
    // keeps the positions still to come valid.
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

// Why a path is no ROM of the expected size, in words; empty when it is a file of that size.
std::string size_problem(const std::filesystem::path& path, uint64_t expected)
{
    if (path.empty()) {
        return "no path given";
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // ENOTDIR means that a part of the path before the last is a file, so for the user there
        // is no such file either.
        return errno == ENOENT || errno == ENOTDIR ? "no such file" : "cannot be read: " + system_error_text(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return "a folder, not a file";
    }
    if (!S_ISREG(st.st_mode)) {
        return "not a regular file";
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size != expected) {
        return grouped(size) + (size == 1 ? " byte; " : " bytes; ") + grouped(expected) + " expected";
    }
    return {};
}

// The byte order a dump's first header word shows, when it is not the one the checksum reads.
const char* foreign_byte_order(std::span<const uint8_t> head)
{
    if (head.size() < 4) {
        return nullptr;
    }
    // Put together by shifts, so the result is the same on a host of either byte order. A z64 dump
    // starts 80 37 12 40; swapped in pairs that is 37 80 40 12, reversed as a word 40 12 37 80.
    const uint32_t word = uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
    switch (word) {
    case 0x37804012u:
        return "byte-swapped (.v64)";
    case 0x40123780u:
        return "little-endian (.n64)";
    default:
        return nullptr;
    }
}

// Size first, then whether this build can tell the release at all, then the checksum.
bool verify_release(const std::filesystem::path& path, const ReleaseCheck& check, std::string* error)
{
    if (const std::string problem = size_problem(path, check.size); !problem.empty()) {
        set_error(error, std::string(check.name) + " ROM missing or wrong size: " + path.string() + " (" + problem + ")");
        return false;
    }
    // The checksum is optional and is dereferenced below, so this test must come first. A build
    // without one refuses even the right ROM.
    if (!check.expected.checksum) {
        set_error(error, std::string(check.name) + " ROM refused: this build has no expected boot checksum (set " +
                             check.expected.setting + ")");
        return false;
    }
    std::vector<uint8_t> head;
    if (!read_file_prefix(path, kBootChecksumMinSize, head, error)) {
        return false;
    }
    const BootChecksum sum = boot_checksum(head);
    const BootChecksum& want = *check.expected.checksum;
    if (sum == want) {
        return true;
    }
    std::string text = std::string(check.name) + " ROM CIC mismatch: " + hex32(sum.crc1) + " " + hex32(sum.crc2) +
                       " (expected " + hex32(want.crc1) + " " + hex32(want.crc2) + ")";
    // Looked at only after a mismatch: the order explains a refusal and never causes one.
    if (const char* order = foreign_byte_order(head)) {
        text += std::string("\nThe file is a ") + order +
                " dump; the launcher takes z64 (big-endian) order only: convert it to a .z64 file.";
    }
    set_error(error, std::move(text));
    return false;
}

} // namespace

std::string hex32(uint32_t value)
{
    // Eight digits and the terminating zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

BootChecksum cic_hash(const std::filesystem::path& path, std::string* error)
{
    return try_cic_hash(path, error).value_or(BootChecksum{});
}

bool verify_jp_rom(const std::filesystem::path& path, std::string* error)
{
    return verify_release(path, {kJapaneseRomSize, expected_jp_release(), "Japanese"}, error);
}

bool verify_en_rom(const std::filesystem::path& path, std::string* error)
{
    return verify_release(path, {kEnglishRomSize, expected_en_release(), "English"}, error);
}

} // namespace tezo_launcher
