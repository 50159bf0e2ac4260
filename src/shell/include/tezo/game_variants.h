// The registration values of the two game programs, with the expected ROM hash the build (or a
// test program) supplies and the setting that supplies it.
#ifndef TEZO_GAME_VARIANTS_H
#define TEZO_GAME_VARIANTS_H

#include "tezo/game_program.h"

namespace tezo {

inline GameVariant jp_game_variant(std::optional<uint64_t> rom_hash, const char* setting = "TEZO_JP_ROM_XXH3") {
    return {"jp", "tezo_jp", "tezo.j1.z64", "falvane.jp.z64", rom_hash, setting};
}

inline GameVariant en_game_variant(std::optional<uint64_t> rom_hash, const char* setting = "TEZO_EN_ROM_XXH3") {
    return {"en", "tezo_en", "tezo.en.z64", ".z64", rom_hash, setting};
}

}  // namespace tezo

#endif
