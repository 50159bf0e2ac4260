#include "rom_verify.h"

#include "expected_checksums.h"
#include "file_io.h"

#include <cstdio>
#include <optional>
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

bool verify_release(const std::filesystem::path& path, const ReleaseCheck& check, std::string* error)
{
    if (!check.expected.checksum) {
        set_error(error, std::string(check.name) + " ROM refused: this build has no expected boot checksum (set " +
                             check.expected.setting + ")");
        return false;
    }
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) != check.size) {
        set_error(error, std::string(check.name) + " ROM missing or wrong size: " + path.string());
        return false;
    }
    const auto sum = try_cic_hash(path, error);
    if (!sum) {
        return false;
    }
    if (*sum == *check.expected.checksum) {
        return true;
    }
    set_error(error, std::string(check.name) + " ROM CIC mismatch: " + hex32(sum->crc1) + " " + hex32(sum->crc2));
    return false;
}

} // namespace

std::string hex32(uint32_t value)
{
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
