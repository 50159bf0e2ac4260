/*
 * Keeps the registered games and manages their stored ROM images, which are held in big-endian
 * order and recognised by hash. select_rom reads a chosen file, pads it, brings it into that
 * order, hashes it and stores it on a match; load_stored_rom reads the copy back, checks it again
 * and hands the bytes on. The config path and the game must be registered before either can work.
 * One mutex guards the game table and the set of valid ids, and it is not held during file reads.
 */
#include <recomp/game_registry.h>

#include <recomp/byteswap.h>
#include <recomp/mods.h>
#include <recomp/rom_image.h>

#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace recomp {

std::mutex game_roms_mutex;

namespace {

// No lock guards this path, so it has to be set before other threads use it.
std::filesystem::path config_path;
std::map<std::u8string, GameEntry> game_roms;
std::set<std::u8string> valid_game_roms;

std::filesystem::path stored_rom_path(const GameEntry& entry) { return config_path / entry.stored_filename(); }

// Deletes a stored copy that was read whole and does not match; a failed removal is reported.
void remove_mismatching(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec)
        std::fprintf(stderr, "Could not remove the mismatching stored ROM %s: %s\n", path.c_str(), ec.message().c_str());
}

// Reads the stored copy: true with a matching image; a mismatching whole image is deleted, an
// unreadable one is reported and kept.
bool read_and_check_stored(const GameEntry& entry, std::vector<uint8_t>* out) {
    const std::filesystem::path path = stored_rom_path(entry);
    FileContents file = read_file(path);
    switch (file.status) {
        case ReadStatus::Missing:
            return false;
        case ReadStatus::Error:
        case ReadStatus::WrongSize:  // not asked for here: no expected size is given
            std::fprintf(stderr, "Could not read the stored ROM %s; keeping it\n", path.c_str());
            return false;
        case ReadStatus::Ok:
            break;
    }
    // No byte swapping is needed here, because select_rom stores the image already normalised.
    if (!check_hash(file.data, entry.rom_hash)) {
        remove_mismatching(path);
        return false;
    }
    if (out != nullptr) *out = std::move(file.data);
    return true;
}

}  // namespace

void register_config_path(std::filesystem::path path) { config_path = std::move(path); }

const std::filesystem::path& get_config_path() { return config_path; }

bool register_game(const GameEntry& entry) {
    {
        std::lock_guard lock(game_roms_mutex);
        // try_emplace keeps the first entry when an id is registered twice. The braces release
        // this mutex before the mod mutex is taken, so the two are never held together here.
        game_roms.try_emplace(entry.game_id, entry);
    }
    if (!entry.mod_game_id.empty()) {
        std::lock_guard lock(mods::mod_context_mutex);
        mods::get_mod_context().register_game(entry.mod_game_id);
    }
    return true;
}

// Returns a copy, which stays usable after the lock is released.
std::optional<GameEntry> find_game(const std::u8string& game_id) {
    std::lock_guard lock(game_roms_mutex);
    auto it = game_roms.find(game_id);
    if (it == game_roms.end()) return std::nullopt;
    return it->second;
}

void check_all_stored_roms() {
    // Working on copies lets the slow reading and hashing run unlocked; the mutex is taken again
    // just to record a result.
    std::vector<GameEntry> entries;
    {
        std::lock_guard lock(game_roms_mutex);
        for (const auto& [id, entry] : game_roms) entries.push_back(entry);
    }
    for (const GameEntry& entry : entries) {
        if (read_and_check_stored(entry, nullptr)) {
            std::lock_guard lock(game_roms_mutex);
            valid_game_roms.insert(entry.game_id);
        }
    }
}

// Answers from the set that check_all_stored_roms fills, without touching the disk.
bool is_rom_valid(const std::u8string& game_id) {
    std::lock_guard lock(game_roms_mutex);
    return valid_game_roms.count(game_id) != 0;
}

bool load_stored_rom(const std::u8string& game_id) {
    std::optional<GameEntry> entry = find_game(game_id);
    if (!entry) return false;
    std::vector<uint8_t> data;
    if (!read_and_check_stored(*entry, &data)) return false;
    set_rom_contents(std::move(data));
    return true;
}

RomSelectResult select_rom(const std::filesystem::path& file, const std::u8string& game_id) {
    std::optional<GameEntry> entry = find_game(game_id);
    if (!entry) return RomSelectResult::UnknownGame;
    FileContents contents = read_file(file);
    if (contents.status != ReadStatus::Ok || contents.data.empty()) return RomSelectResult::FailedToOpen;
    std::vector<uint8_t>& data = contents.data;
    // The header name is compared below; an image shorter than the header is no ROM.
    if (data.size() < rom_header_size) return RomSelectResult::NotARom;
    // Rounds up to whole 32-bit words, as byteswap_data skips a partial one: 4097 bytes become
    // 4100. The zero padding is part of the hash and of the stored file.
    data.resize((data.size() + 3) & ~size_t{3}, 0);
    const std::optional<uint64_t> hash = normalise_rom_and_hash(data);
    if (!hash) return RomSelectResult::NotARom;

    if (*hash == entry->rom_hash) {
        if (!write_file(stored_rom_path(*entry), data)) return RomSelectResult::FailedToWrite;
        return RomSelectResult::Good;
    }
    const std::string& name = entry->internal_name;
    // The hash did not match, so the title decides between another version of this game and a
    // different one. The comparison needs the normalised bytes, and an empty internal_name matches
    // any image.
    const bool same_title =
        name.empty() || (name.size() <= data.size() - rom_header_name_offset &&
                         std::equal(name.begin(), name.end(), data.begin() + rom_header_name_offset));
    return same_title ? RomSelectResult::IncorrectVersion : RomSelectResult::IncorrectRom;
}

// The same four bytes in three arrangements show how the image was swapped.
RomByteOrder check_rom_start(std::span<const uint8_t> d) {
    if (d.size() < 4) return RomByteOrder::NotARom;
    if (d[0] == 0x80 && d[1] == 0x37 && d[2] == 0x12 && d[3] == 0x40) return RomByteOrder::BigEndian;
    if (d[0] == 0x40 && d[1] == 0x12 && d[2] == 0x37 && d[3] == 0x80) return RomByteOrder::LittleEndian;
    if (d[0] == 0x37 && d[1] == 0x80 && d[2] == 0x40 && d[3] == 0x12) return RomByteOrder::ByteSwapped;
    return RomByteOrder::NotARom;
}

// Moves byte j of each word to j ^ x: 3 turns bytes 0123 into 3210, 1 gives 1032 and 2 gives 2301.
// x must stay below 4, or bytes would land outside their word.
void byteswap_data(std::span<uint8_t> data, size_t x) {
    const size_t words = data.size() / 4;
    uint8_t* p = data.data();
    if (x == 3) {
        byteswap::reverse_words(p, p, words);
    } else if (x == 1) {
        byteswap::swap_halfwords(p, p, words);
    } else if (x != 0) {
        for (size_t i = 0; i < words; ++i) {
            uint8_t g[4];
            // The word is copied out first, since writing in place would overwrite bytes not yet
            // read.
            std::memcpy(g, p + 4 * i, 4);
            for (size_t j = 0; j < 4; ++j) p[4 * i + (j ^ x)] = g[j];
        }
    }
}

bool normalise_rom(std::vector<uint8_t>& data) { return normalise_rom_and_hash(data).has_value(); }

// On nullopt the data is unchanged. After success the image starts in big-endian order, so a
// repeated call only hashes it.
std::optional<uint64_t> normalise_rom_and_hash(std::vector<uint8_t>& data) {
    size_t x;
    switch (check_rom_start(data)) {
        case RomByteOrder::BigEndian: return rom_hash(data);
        case RomByteOrder::LittleEndian: x = 3; break;
        case RomByteOrder::ByteSwapped: x = 1; break;
        default: return std::nullopt;
    }
    byteswap_data(data, x);
    const uint64_t hash = rom_hash(data);
    return hash;
}

uint64_t rom_hash(std::span<const uint8_t> data) { return XXH3_64bits(data.data(), data.size()); }

bool check_hash(std::span<const uint8_t> data, uint64_t expected) { return rom_hash(data) == expected; }

}  // namespace recomp
