// Sprite animation and queries: stepping a part's frame clock by the frame step, commands to
// one part or every part, the current frame's flags (once per frame as well), animation and
// header attributes, world-space hit boxes, the bounds of a multi-part sprite and its palette.
#ifndef GAME_SPRITE_ANIMATION_H
#define GAME_SPRITE_ANIMATION_H

#include "game/kit/guest.h"

namespace game {

// Game-image float: where the bounds' minima start.
inline constexpr Global<float> SpriteBoundsStart{0x800EF978};

}  // namespace game

extern "C" {
void func_800B26E0(uint8_t* rdram, recomp_context* ctx);  // step one pair
void func_800B2A34(uint8_t* rdram, recomp_context* ctx);  // the step itself
void func_800B2748(uint8_t* rdram, recomp_context* ctx);  // step every part
void func_800B2C4C(uint8_t* rdram, recomp_context* ctx);  // command to one pair
void func_800B2CBC(uint8_t* rdram, recomp_context* ctx);  // command to every part
void func_800B3590(uint8_t* rdram, recomp_context* ctx);  // current frame's flags
void func_800B3314(uint8_t* rdram, recomp_context* ctx);  // the same
void func_800B351C(uint8_t* rdram, recomp_context* ctx);  // flags once per frame
void func_800B334C(uint8_t* rdram, recomp_context* ctx);  // flags of part 0 or the first extra part
void func_800B3434(uint8_t* rdram, recomp_context* ctx);  // the same, once per frame
void func_800B32E4(uint8_t* rdram, recomp_context* ctx);  // animation attribute of part 0
void func_800B3230(uint8_t* rdram, recomp_context* ctx);  // header attributes of a sprite id
void func_800B35D4(uint8_t* rdram, recomp_context* ctx);  // hit boxes
void func_800B3A24(uint8_t* rdram, recomp_context* ctx);  // bounds of all parts
void func_800B3DBC(uint8_t* rdram, recomp_context* ctx);  // palette of all parts
}

#endif
