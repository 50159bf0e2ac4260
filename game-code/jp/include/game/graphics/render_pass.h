// The frame's render pass: orders both draw lists, writes the scene lighting, and for each of
// the eight cameras emits the camera block and hands every object the camera sees to the
// renderer its flags select.
#ifndef GAME_RENDER_PASS_H
#define GAME_RENDER_PASS_H

#include "game/kit/guest.h"

extern "C" {
void func_8009A664(uint8_t* rdram, recomp_context* ctx);  // render pass
void func_8009A084(uint8_t* rdram, recomp_context* ctx);  // primitive depth
}

#endif
