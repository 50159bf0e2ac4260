// The main game frame loop: one frame per retrace while at most one graphics task is in
// flight, the area entry and the view change it runs on its own messages, the pause with its
// debug frame steps, and the halt effect on reset. Also the steps the other frame loops share:
// the area change, the area BGM, the area views and the halt.
#ifndef GAME_MAIN_LOOP_H
#define GAME_MAIN_LOOP_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr int16_t kMsgTaskDone = 2;
// The 64 pixel offsets (row x 320 + column) of an 8x8 cell, in the halt's dither order.
inline constexpr GuestAddr HaltDitherTable = 0x800D9F00u;
inline constexpr uint16_t kHaltPixel = 0x0001;
// The pause indicator's sprite.
inline constexpr uint32_t kPauseSprite = 0x690221, kPausePalette = 0x5F;
inline constexpr float kPauseX = -88.0f, kPauseY = -42.0f, kPauseWindowShift = 6.0f;

// The area-change step's outcome: the current area was just replaced (run the area entry).
inline constexpr int32_t kAreaChanged = 1;

}  // namespace game

extern "C" {
void func_80000C90(uint8_t* rdram, recomp_context* ctx);  // the main game loop
void func_800020A8(uint8_t* rdram, recomp_context* ctx);  // area-change step
void func_80001F54(uint8_t* rdram, recomp_context* ctx);  // area-BGM step
void func_8000262C(uint8_t* rdram, recomp_context* ctx);  // area views
void func_800029BC(uint8_t* rdram, recomp_context* ctx);  // halt effect
}

#endif
