// The game's heap as host code uses it: a block or 0, and a release that ignores 0. The heap
// itself is the image's (SysMem); modules call it through these rather than each their own pair.
#ifndef GAME_KIT_HEAP_H
#define GAME_KIT_HEAP_H

#include <cstdint>

#include "game/kit/call.h"
#include "game/kit/guest.h"
#include "recomp.h"

extern "C" {
void SysMem_HeapAlloc(uint8_t* rdram, recomp_context* ctx);
void SysMem_Free(uint8_t* rdram, recomp_context* ctx);
}

namespace game {

// A heap block of `bytes`, or 0 when the heap has no room.
inline GuestAddr heap_alloc(uint8_t* rdram, recomp_context* ctx, uint32_t bytes) {
    return static_cast<GuestAddr>(call(SysMem_HeapAlloc, rdram, ctx, {bytes}));
}

// Gives a block back; 0 (no block) is ignored.
inline void heap_release(uint8_t* rdram, recomp_context* ctx, GuestAddr block) {
    if (block != 0) call(SysMem_Free, rdram, ctx, {block});
}

}  // namespace game

#endif
