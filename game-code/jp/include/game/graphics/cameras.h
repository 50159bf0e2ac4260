// The eight cameras: initialisation, the per-pass camera block (viewport, scissor, matrix),
// the matrix stores, camera bits and masks, and the projection of an object back to the screen.
#ifndef GAME_CAMERAS_H
#define GAME_CAMERAS_H

#include "game/graphics/gfx_objects.h"

namespace game {

inline constexpr Global<int32_t> FirstCameraPass{0x80156B9C};
inline constexpr GuestAddr kCameraObjectA = 0x801A8950u, kCameraObjectB = 0x801A8AB0u;

}  // namespace game

extern "C" {
void func_800ACE50(uint8_t* rdram, recomp_context* ctx);  // initialise cameras and viewport
void func_800AD1E4(uint8_t* rdram, recomp_context* ctx);  // emit a camera
void func_800AD5EC(uint8_t* rdram, recomp_context* ctx);  // store the inverse of the current matrix
void func_800AC254(uint8_t* rdram, recomp_context* ctx);  // requested scissor to screen
void func_800AD680(uint8_t* rdram, recomp_context* ctx);  // store the current matrix
void func_800AD70C(uint8_t* rdram, recomp_context* ctx);  // camera of a mask
void func_800AD774(uint8_t* rdram, recomp_context* ctx);  // camera bit
void func_8009A3E8(uint8_t* rdram, recomp_context* ctx);  // project an object's last position
}

#endif
