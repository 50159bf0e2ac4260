// String blocks: runs of NUL-terminated texts ending with a 0x01 byte, found through a table
// of offsets in a data segment (RAM or ROM). A block is loaded into a heap buffer, walked, and
// its strings handed on by their address in the data they came from.
#ifndef GAME_STRING_BLOCK_H
#define GAME_STRING_BLOCK_H

#include "game/kit/guest.h"

namespace game {

inline constexpr uint8_t kBlockEnd = 0x01;
inline constexpr GuestAddr kNumberFormat = 0x800EF610u;  // the game image's format of one number
inline constexpr Global<uint32_t> DebugPrintRequested{0x800E4CA4};

}  // namespace game

extern "C" {
void func_80096B38(uint8_t* rdram, recomp_context* ctx);  // load a block
void func_80096C6C(uint8_t* rdram, recomp_context* ctx);  // queue a block's strings
void func_80096D40(uint8_t* rdram, recomp_context* ctx);  // list a block's strings
void func_80096E58(uint8_t* rdram, recomp_context* ctx);  // a number formatted into a heap block
void func_80096EB0(uint8_t* rdram, recomp_context* ctx);  // debug print (prints nothing)
}

#endif
