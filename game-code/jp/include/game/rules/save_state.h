// The game state's part of the save image: the character parameters, one byte per keyed record,
// the reaction key tables, the event flags and the rule data's stamp and node count, which a
// load compares so that a save made with other rule data is refused.
#ifndef GAME_RULES_SAVE_STATE_H
#define GAME_RULES_SAVE_STATE_H

#include <cstdint>

#include "recomp.h"

namespace game {

inline constexpr uint32_t kSaveStateBytes = 6144;

// Offsets in the image.
namespace save_state {
inline constexpr uint32_t kParams = 0x006E;
inline constexpr uint32_t kKeyedRecords = 0x00C2;
// The tables in packing order, as game/rules/rule_records.h lists their pointer words.
inline constexpr uint32_t kTables[] = {0x0AF2, 0x0D0E, 0x0D56, 0x0C24, 0x0CD8, 0x0C48,
                                       0x10A4, 0x1548, 0x13E0, 0x0A86, 0x0ABC};
inline constexpr uint32_t kEventFlags = 0x16E6;
inline constexpr uint32_t kRunBumpCount = 0x1726;
inline constexpr uint32_t kNodeCount = 0x1728;
inline constexpr uint32_t kStamp = 0x172C;
}  // namespace save_state

}  // namespace game

extern "C" {
void func_8005F410(uint8_t* rdram, recomp_context* ctx);  // pack the state into buffer a0
void func_8005FC18(uint8_t* rdram, recomp_context* ctx);  // unpack it; v0 = 1 when it matches
}

#endif
