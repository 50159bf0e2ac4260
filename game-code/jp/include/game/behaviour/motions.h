// Motions and animations of the behaving actors: the character's motion start (with the glide
// of the four sliding motions), an animation start on any actor, and the waits of the
// behaviour threads for a motion's end.
#ifndef GAME_BEHAVIOUR_MOTIONS_H
#define GAME_BEHAVIOUR_MOTIONS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// Sprite id of an animation of a sprite set; the character's motions are set 1.
inline constexpr uint32_t sprite_id(int32_t set, uint32_t animation) {
    return (static_cast<uint32_t>(set) << 16) | (animation & 0x1FFFu);
}
inline constexpr uint32_t kCharacterSpriteSet = 1;
// What plays when an animation's sprite is missing.
inline constexpr uint32_t kSubstituteSprite = 0x2A0045u;
inline constexpr int32_t kSubstituteVariant = 8;
inline constexpr uint16_t kSubstituteMotion = 35;
// A motion start stamps FrameStartStamp (game/loops/game_state.h) with FrameCounter.

// Header attribute bits: several parts, animation kind (bits 1-3), the posture it ends in (bits 5-6).
inline constexpr uint16_t kHeaderMultiPart = 0x1;
inline uint32_t header_kind(uint16_t h) { return (h >> 1) & 7u; }
inline uint32_t header_end_posture(uint16_t h) { return (h >> 5) & 3u; }

// The header attribute of a sprite id, or nothing when its header cannot be read.
bool sprite_header(uint8_t* rdram, recomp_context* ctx, uint32_t id, uint16_t& attribute);

}  // namespace game

extern "C" {
void func_8004EF90(uint8_t* rdram, recomp_context* ctx);  // start a character motion
void func_8004F3E8(uint8_t* rdram, recomp_context* ctx);  // start an actor's animation
void func_80050A24(uint8_t* rdram, recomp_context* ctx);  // start an animation and wait for its end
void func_800507AC(uint8_t* rdram, recomp_context* ctx);  // play a character motion and wait
void func_8005092C(uint8_t* rdram, recomp_context* ctx);  // the same, ended early by a bump
void func_8004F66C(uint8_t* rdram, recomp_context* ctx);  // is a motion one of six the coroutine treats apart
void func_8004FA58(uint8_t* rdram, recomp_context* ctx);  // is a motion one of four (no caller)
void func_8004FAA0(uint8_t* rdram, recomp_context* ctx);  // nothing
void func_8005274C(uint8_t* rdram, recomp_context* ctx);  // nothing
void func_800527B4(uint8_t* rdram, recomp_context* ctx);  // nothing
}

#endif
