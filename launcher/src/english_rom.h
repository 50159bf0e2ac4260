// Making the English ROM from the verified Japanese ROM with the English IPS patch.
#pragma once

#include "config.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tezo_launcher {

// One IPS record as it lies in the patch: literal bytes, or `length` copies of `fill`.
struct IpsRecord {
    uint32_t offset = 0;
    uint32_t length = 0;
    const uint8_t* data = nullptr; // null for a run record
    uint8_t fill = 0;
};

// Walks the records after the "PATCH" header (which the caller has checked) up to "EOF" or the end
// of the patch, calling `visit` for each when given, and returns the output size the records
// need (the largest offset + length). False with the record's message when the patch is cut
// short or holds a zero-length run. Nothing is expanded.
bool scan_ips_records(std::span<const uint8_t> patch, void (*visit)(const IpsRecord&, void*), void* context,
                      uint64_t& output_size, std::string* error);

// Writes the English ROM to `output`; true only when the file in place is a valid English ROM.
// A malformed patch writes nothing; a file at `output` that is not the English ROM is moved aside
// as "<output>.invalid" rather than overwritten; `output` may not name the Japanese ROM or patch.
bool apply_ips(const std::filesystem::path& jp_rom, const std::filesystem::path& patch,
               const std::filesystem::path& output, std::string* error);

// True when config.en_rom is a valid English ROM, already or after making it (when allowed).
bool ensure_en_rom(const Config& config, bool allow_make, std::string* error);

} // namespace tezo_launcher
