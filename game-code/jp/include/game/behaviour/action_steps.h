// Steps the character's actions share: turning towards a point, the random trip, the account
// taken at the end of a run, the recoil after a collision, and a timed wait.
#ifndef GAME_BEHAVIOUR_ACTION_STEPS_H
#define GAME_BEHAVIOUR_ACTION_STEPS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr uint64_t kRunningFlag = 0x80, kCollisionFlag = 0x04000000;
inline constexpr int16_t kTurnReaction = 85;
inline constexpr int16_t kRunMilestoneSpeed = 1882, kRunMilestoneStamina = 1883;
// The stamps of the current run's start and end (FrameCounter).
inline constexpr Field<uint32_t> kRunStart{0x90}, kRunEnd{0x94};

}  // namespace game

extern "C" {
void func_80054198(uint8_t* rdram, recomp_context* ctx);  // turn towards x
void func_80054264(uint8_t* rdram, recomp_context* ctx);  // the random trip
void func_800543B0(uint8_t* rdram, recomp_context* ctx);  // the end of a run
void func_80054618(uint8_t* rdram, recomp_context* ctx);  // the recoil after a collision
void func_800578E8(uint8_t* rdram, recomp_context* ctx);  // wait a time in frames
void func_80057528(uint8_t* rdram, recomp_context* ctx);  // nothing
}

#endif
