// The character's two vital values: their change with the collapse when one reaches 0, the
// queries of the vital state, and the check that refuses two requests while a value is low.
#ifndef GAME_BEHAVIOUR_VITALS_H
#define GAME_BEHAVIOUR_VITALS_H

#include "game/kit/guest.h"
#include "game/world/character.h"
#include "recomp.h"

namespace game {

// The records that requests 8 and 9 name are TargetObject's (an object whose first s16 is its
// kind) and TargetHotspot's (a place): the pad-driven character's words, game/world/character.h.
inline constexpr int32_t kCollapseWaitFrames = 120;
inline constexpr uint64_t kRaceHopFlag = 0x01000000;

}  // namespace game

extern "C" {
void func_80052508(uint8_t* rdram, recomp_context* ctx);  // change the vital values, collapse at 0
void func_800526C0(uint8_t* rdram, recomp_context* ctx);  // the vital state, -1 at 0
void func_8005275C(uint8_t* rdram, recomp_context* ctx);  // the vital state
void func_80051380(uint8_t* rdram, recomp_context* ctx);  // may requests 8 and 9 be served
}

#endif
