// The character's way along x: walking or running to a point, stopping at it or where the
// way is interrupted, and facing (or stepping onto) the target of an object approach.
#ifndef GAME_BEHAVIOUR_WALKING_H
#define GAME_BEHAVIOUR_WALKING_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr int16_t kWalkReaction = 113, kRunMotion = 142, kRunStopMotion = 145, kStandingReaction = 31;
inline constexpr int32_t kExitParkA = 44, kExitParkB = 45, kNoRunning = 9999;
inline constexpr float kRunFrom = 90.0f, kRunStopsShort = 50.0f, kStepOntoTarget = 30.0f;
inline constexpr Field<float> kTargetX{0x6C};

// Whether a request, a command or a pending reaction interrupts the way.
bool way_interrupted(uint8_t* rdram);

}  // namespace game

extern "C" {
void func_80053580(uint8_t* rdram, recomp_context* ctx);  // go to x
void func_8004F6E4(uint8_t* rdram, recomp_context* ctx);  // face the target, or step onto it
}

#endif
