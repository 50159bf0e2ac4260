#include "tezo/rom_staging.h"

#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) {
        why = "read error";
        return false;
    }
    return true;
}

bool write_synced(const fs::path& file, const std::vector<uint8_t>& data, std::string& why) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    const uint8_t* p = data.data();
    size_t left = data.size();
    bool ok = true;
    while (left > 0 && ok) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else p += n, left -= size_t(n);
    }
    ok = ok && ::fdatasync(fd) == 0;
    if (!ok) why = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    return ok;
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

    fs::path temp = stored;
    temp += ".temp";
    if (!write_synced(temp, data, why)) {
        ::unlink(temp.c_str());
        return {RomStageResult::SourceUnusable, "[TEZO] Warning: could not copy ROM to " + stored.string() + ": " + why};
    }
    uint64_t hash = 0;
    if (!hash_file(temp, hash) || hash != expected_hash) {
        ::unlink(temp.c_str());
        return {RomStageResult::WrongRom, "[TEZO] " + source.string() + " is not the expected ROM (XXH3 " + hex64(hash) +
                                              ", expected " + hex64(expected_hash) + "); the stored copy was left as it was"};
    }
    if (::rename(temp.c_str(), stored.c_str()) != 0) {
        why = std::strerror(errno);
        ::unlink(temp.c_str());
        return {RomStageResult::SourceUnusable, "[TEZO] Warning: could not copy ROM to " + stored.string() + ": " + why};
    }
    if (explicit_source)
        return {RomStageResult::Stored, "[TEZO] Explicit ROM: " + source.string() + " (stored copy refreshed)"};
    return {RomStageResult::Stored, "[TEZO] Copied ROM to " + stored.string()};
}

}  // namespace tezo
