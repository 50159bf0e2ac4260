// The event's temporary heap: a pool laid out over one block of the game heap, with the game
// heap's own 16-byte headers (first fit, splitting, merging of free neighbours). Laying it out
// again drops everything the previous event left in it at once.
#ifndef GAME_EVENTS_TEMP_HEAP_H
#define GAME_EVENTS_TEMP_HEAP_H

#include "game/kit/guest.h"
#include "game/system/sysmem.h"
#include "recomp.h"

namespace game {

// The pool's headers are the game heap's: prev, next, size in units (header included), flags.
using TempHeapBlock = SysMemBlock;
inline constexpr uint32_t kTempBlockUsed = 0x1;
inline constexpr uint32_t kTempBlockMarked = 0x4;

inline constexpr Global<uint32_t> TempHeapBase{0x801AA4F0};
inline constexpr Global<uint32_t> TempHeapEnd{0x801AA4F4};  // the end mark: not a block

// The event's area.
inline constexpr uint32_t kEventHeapBytes = 0x15000;

}  // namespace game

extern "C" {
void TempHeap_Init(uint8_t* rdram, recomp_context* ctx);   // a0 = area, a1 = bytes
void TempHeap_Alloc(uint8_t* rdram, recomp_context* ctx);  // a0 = bytes; v0 = data or 0
void TempHeap_Free(uint8_t* rdram, recomp_context* ctx);   // a0 = data; v0 = 0, or -1 when not in use
void TempHeap_Mark(uint8_t* rdram, recomp_context* ctx);   // a0 = data
}

#endif
