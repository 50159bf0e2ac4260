// Acceptance of a ROM image: exact size, then the boot checksum of the one release expected.
#pragma once

#include "boot_checksum.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tezo_launcher {

inline constexpr uint64_t kJapaneseRomSize = 0x800000;
inline constexpr uint64_t kEnglishRomSize = 0x880000;

// Boot checksum of the file; (0, 0) with a message on failure. Reads only the checksummed prefix.
BootChecksum cic_hash(const std::filesystem::path& path, std::string* error);

// True when the file is the expected Japanese release / the English ROM the patch makes. The
// message names the first thing wrong: the file (missing, or its size), the build (no expected
// checksum), or the checksum (found and expected, and a byte order other than z64's).
bool verify_jp_rom(const std::filesystem::path& path, std::string* error);
bool verify_en_rom(const std::filesystem::path& path, std::string* error);

// Eight lower-case hex digits, zero-padded.
std::string hex32(uint32_t value);

} // namespace tezo_launcher
