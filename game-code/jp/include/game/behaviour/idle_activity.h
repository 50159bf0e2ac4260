// The character's idle activity: idle motions for as long as IdleActivityTimer runs, chosen by
// its condition and its last command, and the timer re-armed or ended as it leaves.
#ifndef GAME_BEHAVIOUR_IDLE_ACTIVITY_H
#define GAME_BEHAVIOUR_IDLE_ACTIVITY_H

#include "game/kit/guest.h"
#include "game/world/character.h"
#include "recomp.h"

namespace game {

// Game data: per top-parameter index (0-4) the length of its list and the per-mille chance of
// using it, and the address of its list of s16 motions.
inline constexpr GuestAddr IdleMotionCounts = 0x800DD820u;
inline constexpr GuestAddr IdleMotionLists = 0x800DD80Cu;
// CharacterVelocityX and CharacterVelocityY (the pad-driven character's, game/world/character.h):
// either of them set re-arms the idle timer.
inline constexpr int16_t kLowVitalIdleMotion = 112;

}  // namespace game

extern "C" {
void func_80050AC4(uint8_t* rdram, recomp_context* ctx);  // the idle activity loop
}

#endif
