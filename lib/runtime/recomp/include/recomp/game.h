// Records that describe a game to the runtime.
#ifndef RECOMP_GAME_H
#define RECOMP_GAME_H

#include <cstdint>
#include <string>

#include <recomp.h>

namespace recomp {

enum class SaveType : int32_t {
    None = 0,
    Eeprom4k = 1,
    Eeprom16k = 2,
    Sram = 3,
    Flashram = 4,
    AllowAll = 5,
};

struct Version {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    std::string suffix;  // empty, or starting with '+' or '-'

    // "major.minor.patch[+-suffix]" with unsigned 16-bit parts; `out` is unchanged on failure.
    static bool from_string(const std::string& text, Version& out);
    std::string to_string() const;
};

using game_callback_t = void(uint8_t* rdram, recomp_context* ctx);

struct GameEntry {
    uint64_t rom_hash = 0;          // XXH3-64 of the big-endian image
    std::string internal_name;      // title in the ROM header
    std::u8string game_id;          // registry key; stored copy is game_id + ".z64"
    std::string mod_game_id;        // empty: mods are never loaded
    SaveType save_type = SaveType::None;
    gpr entrypoint_address = 0;
    recomp_func_t* entrypoint = nullptr;
    game_callback_t* thread_create_callback = nullptr;
    game_callback_t* on_init_callback = nullptr;

    std::u8string stored_filename() const { return game_id + u8".z64"; }
};

}  // namespace recomp

#endif
