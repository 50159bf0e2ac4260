// The games this program can run, the configuration directory, and each game's stored ROM copy:
// checked at start, read at boot, and the queries built on the running game.
#ifndef RECOMP_GAME_REGISTRY_H
#define RECOMP_GAME_REGISTRY_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <recomp/file_backup.h>
#include <recomp/game.h>

namespace recomp {

enum class RomByteOrder : int32_t { BigEndian = 0, LittleEndian = 1, ByteSwapped = 2, NotARom = 3 };

enum class RomSelectResult : int32_t {
    Good = 0,
    FailedToOpen = 1,
    NotARom = 2,
    IncorrectRom = 3,
    IncorrectVersion = 5,
    UnknownGame = 6,
    // The image was right but the stored copy could not be written.
    FailedToWrite = 7,
};

// Bytes of the cartridge header; the title sits at 0x20.
inline constexpr size_t rom_header_size = 0x40;
inline constexpr size_t rom_header_name_offset = 0x20;

void register_config_path(std::filesystem::path path);
const std::filesystem::path& get_config_path();

bool register_game(const GameEntry& entry);
// Copy of a registered entry.
std::optional<GameEntry> find_game(const std::u8string& game_id);

void check_all_stored_roms();
bool is_rom_valid(const std::u8string& game_id);
bool load_stored_rom(const std::u8string& game_id);
RomSelectResult select_rom(const std::filesystem::path& file, const std::u8string& game_id);

RomByteOrder check_rom_start(std::span<const uint8_t> data);
// Moves byte j of every 4-byte group to j ^ x (3 reverses words, 1 swaps halfword bytes).
void byteswap_data(std::span<uint8_t> data, size_t x);
// Brings an image of any known byte order to big-endian in place; false for NotARom.
bool normalise_rom(std::vector<uint8_t>& data);
// Normalises in place and returns the XXH3 of the big-endian image; nothing for NotARom. The
// length must be a whole number of words.
std::optional<uint64_t> normalise_rom_and_hash(std::vector<uint8_t>& data);
uint64_t rom_hash(std::span<const uint8_t> data);
bool check_hash(std::span<const uint8_t> data, uint64_t expected);

// The running game (empty before start_game and after quit).
std::optional<std::u8string> current_game();
// Throws std::bad_optional_access when no game is current.
std::u8string current_game_id();
std::string current_mod_game_id();

SaveType get_save_type();
void set_save_type(SaveType type);
bool eeprom_allowed();
bool sram_allowed();
bool flashram_allowed();

}  // namespace recomp

#endif
