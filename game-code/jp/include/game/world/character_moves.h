// The character's movement and requests: free walking with the stick, the requests to
// CharacterObject, the pick-up flight's set-up, the held-object bar's scroll keys, the
// preview's release and the pad-triggered actions the behaviour logic calls in one area.
#ifndef GAME_WORLD_CHARACTER_MOVES_H
#define GAME_WORLD_CHARACTER_MOVES_H

#include "game/kit/guest.h"

namespace game {

// Game data: the walking speed of each MoveSpeedSetting, the x limits and the pick-up factor.
inline constexpr GuestAddr kWalkSpeeds = 0x800EE3A0u;  // three floats
inline constexpr Global<double> WalkRightLimit{0x800EE3B0}, WalkLeftLimit{0x800EE3B8};
inline constexpr Global<double> PickupSpeedFactor{0x800EE398};

}  // namespace game

extern "C" {
void func_80023634(uint8_t* rdram, recomp_context* ctx);  // free walking
void func_80022690(uint8_t* rdram, recomp_context* ctx);  // busy actor: the gesture request
void func_800234D8(uint8_t* rdram, recomp_context* ctx);  // set up the pick-up flight
void func_80022E48(uint8_t* rdram, recomp_context* ctx);  // the shoulder request of mode 2
void func_80023C60(uint8_t* rdram, recomp_context* ctx);  // leave the bar on a long idle
void func_800228A8(uint8_t* rdram, recomp_context* ctx);  // release the preview's model
void func_80023E50(uint8_t* rdram, recomp_context* ctx);  // last node of the area's run
void func_80023CA0(uint8_t* rdram, recomp_context* ctx);  // the bar's scroll keys
void func_800226F4(uint8_t* rdram, recomp_context* ctx);  // pad-triggered actions
}

#endif
