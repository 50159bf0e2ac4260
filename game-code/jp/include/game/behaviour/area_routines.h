// Small routines the behaviour code shares: moving an actor with its parts, the hit effect,
// the drift toward world objects, the facing test, a frame's sound cue, the character's idle
// fidget, the tests of the current area and of the character's parameters, and the exit checks
// that retarget the character's exit hit.
#ifndef GAME_BEHAVIOUR_AREA_ROUTINES_H
#define GAME_BEHAVIOUR_AREA_ROUTINES_H

#include "game/kit/guest.h"
#include "game/world/character.h"
#include "recomp.h"

namespace game {

inline constexpr uint32_t kHitEffectSlot = 6;
inline constexpr int16_t kHitEffectSpriteSet = 72, kHitEffectAnimation = 410;
inline constexpr Global<int32_t> IdleFidgetCounter{0x8018161C};
// The character's exit hit record (named for requested action 9 by TargetHotspot, the character's
// x by CharacterPositionX: both are the pad-driven character's words).
inline constexpr GuestAddr ExitHitRecord = TargetHotspotCopy;
inline constexpr Global<uint32_t> ReactionRecordTable{0x80180630};  // 18-byte records

// Game data: {area id 1, area id 2} pairs ended by a first id of 0.
inline constexpr GuestAddr SideExitAreas = 0x800E28A8u;
inline constexpr int16_t kSpecialReaction = 1469;

// Whether the current area is listed in SideExitAreas.
bool in_side_exit_area(uint8_t* rdram);

}  // namespace game

extern "C" {
void func_8005D07C(uint8_t* rdram, recomp_context* ctx);  // move an actor and its parts
void func_8005C90C(uint8_t* rdram, recomp_context* ctx);  // the hit effect between two boxes
void func_80059BA0(uint8_t* rdram, recomp_context* ctx);  // drift toward kind-16 world objects
void func_8005A6BC(uint8_t* rdram, recomp_context* ctx);  // does a record lie on the side faced
void func_8005A5F4(uint8_t* rdram, recomp_context* ctx);  // the sound cue of the current frame
void func_8005A870(uint8_t* rdram, recomp_context* ctx);  // the character's idle fidget
void func_80059E28(uint8_t* rdram, recomp_context* ctx);  // is the area a side-exit area
void func_8005A578(uint8_t* rdram, recomp_context* ctx);  // does the parameter clock run here
void func_8005A144(uint8_t* rdram, recomp_context* ctx);  // the special reaction key
void func_8005A768(uint8_t* rdram, recomp_context* ctx);  // the idle period
void func_8005A7C0(uint8_t* rdram, recomp_context* ctx);  // is the game complete
void func_80059ED0(uint8_t* rdram, recomp_context* ctx);  // retarget the exit hit to the other side
void func_8005A2CC(uint8_t* rdram, recomp_context* ctx);  // a request to leave by a side exit
void func_8005A480(uint8_t* rdram, recomp_context* ctx);  // walks the regions, no effect
void func_8005A5E4(uint8_t* rdram, recomp_context* ctx);  // nothing
}

#endif
