// The sprite frame script: the interpreter that walks a part's frame table to its next display
// frame, the skip to and search for control entries, the six sprite commands, showing a frame
// and the per-step motion of a part.
#ifndef GAME_SPRITE_SCRIPT_H
#define GAME_SPRITE_SCRIPT_H

#include "game/kit/guest.h"

namespace game {

// Interpreter passes without a frame to show before a call gives up (a cycle of control
// entries or spent frames): far beyond any table of 64 entries and 255-pass loops.
inline constexpr uint32_t kSpriteScriptPassLimit = 1u << 16;

}  // namespace game

extern "C" {
void func_800B407C(uint8_t* rdram, recomp_context* ctx);  // run the frame script
void func_800B4448(uint8_t* rdram, recomp_context* ctx);  // skip past a control entry
void func_800B4680(uint8_t* rdram, recomp_context* ctx);  // search for a control entry
void func_800B2FB0(uint8_t* rdram, recomp_context* ctx);  // sprite command
void func_800B47A0(uint8_t* rdram, recomp_context* ctx);  // show the current frame
void func_800B4AB4(uint8_t* rdram, recomp_context* ctx);  // motion step
void func_800B5558(uint8_t* rdram, recomp_context* ctx);  // image offsets of the frame
}

#endif
