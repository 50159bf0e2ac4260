#include "tezo/rom_staging.h"

#include <xxhash.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "recomp/file_backup.h"
#include "recomp/game_registry.h"

namespace tezo {

namespace fs = std::filesystem;

namespace {

// The console's cartridge space ends below 256 MiB: a larger file is no ROM, and reading it whole
// (a disc image named by mistake) would only exhaust memory.
constexpr uintmax_t kMaxRomSize = uintmax_t(256) << 20;

bool read_whole(const fs::path& file, std::vector<uint8_t>& data, std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        why = "not a regular file";
        return false;
    }
    if (const uintmax_t size = fs::file_size(file, ec); !ec && size > kMaxRomSize) {
        why = "larger than any cartridge (" + std::to_string(size >> 20) + " MiB)";
        return false;
    }
    errno = 0;
    recomp::FileContents contents = recomp::read_file(file);
    if (contents.status != recomp::ReadStatus::Ok) {
        why = errno != 0 ? std::strerror(errno) : "read error";
        return false;
    }
    data = std::move(contents.data);
    return true;
}

std::string hex64(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, v);
    return text;
}

}  // namespace

bool hash_file(const fs::path& file, uint64_t& hash) {
    std::vector<uint8_t> data;
    std::string why;
    if (!read_whole(file, data, why)) return false;
    hash = XXH3_64bits(data.data(), data.size());
    return true;
}

RomStaging stage_rom(const fs::path& source, const fs::path& stored, uint64_t expected_hash, bool explicit_source) {
    std::error_code ec;
    // A good stored copy stays; a wrong or unreadable one may be replaced by a source that checks
    // out, or the user could never recover by putting the ROM where the message says.
    uint64_t stored_hash = 0;
    if (!explicit_source && fs::exists(stored, ec) && hash_file(stored, stored_hash) && stored_hash == expected_hash)
        return {RomStageResult::KeptExisting, ""};
    if (!fs::exists(source, ec)) return {RomStageResult::SourceMissing, "[TEZO] Warning: ROM not found at " + source.string()};

    std::vector<uint8_t> data;
    std::string why;
    if (!read_whole(source, data, why))
        return {RomStageResult::SourceUnusable,
                "[TEZO] Warning: could not copy ROM to " + stored.string() + ": " + source.string() + ": " + why};
    recomp::normalise_rom(data);  // a dump in another byte order is stored big-endian

    // Checked before anything is written: a wrong ROM never touches the stored copy.
    const uint64_t hash = XXH3_64bits(data.data(), data.size());
    if (hash != expected_hash)
        return {RomStageResult::WrongRom, "[TEZO] " + source.string() + " is not the expected ROM (XXH3 " + hex64(hash) +
                                              ", expected " + hex64(expected_hash) + "); the stored copy was left as it was"};
    errno = 0;
    if (!recomp::write_file(stored, data)) {
        why = errno != 0 ? std::strerror(errno) : "write error";
        return {RomStageResult::SourceUnusable, "[TEZO] Warning: could not copy ROM to " + stored.string() + ": " + why};
    }
    if (explicit_source)
        return {RomStageResult::Stored, "[TEZO] Explicit ROM: " + source.string() + " (stored copy refreshed)"};
    return {RomStageResult::Stored, "[TEZO] Copied ROM to " + stored.string()};
}

}  // namespace tezo
