// How the character enters the next area: the forced return to area (11, 23), the reset of
// the entry mode, and the entry-point lookup by two key bytes.
#ifndef GAME_BEHAVIOUR_ENTRY_MODES_H
#define GAME_BEHAVIOUR_ENTRY_MODES_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr uint8_t kPlacementNormal = 0, kPlacementAtEntry = 1, kPlacementReturn = 0xFE;
inline constexpr int16_t kReturnAreaA = 11, kReturnAreaB = 23, kReturnEvent = 51;
inline constexpr int32_t kReturnTransition = 15;
inline constexpr float kReturnTransitionParam = -4.0f;
// Game data: 3-byte entries {key 1, key 2, entry index}, ended by a 0 key byte.
inline constexpr GuestAddr EntryPointTable = 0x800E28A0u;

}  // namespace game

extern "C" {
void func_80059D80(uint8_t* rdram, recomp_context* ctx);  // forced return to area (11, 23)
void func_80059D48(uint8_t* rdram, recomp_context* ctx);  // reset the entry mode
void func_80059C3C(uint8_t* rdram, recomp_context* ctx);  // the entry point of two key bytes
}

#endif
