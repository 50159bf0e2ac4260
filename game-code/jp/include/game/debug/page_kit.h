// What the debug menu's pages share: pad 0's latched buttons, printing at a text cell, a page's
// title line and the release of its blocks.
#ifndef GAME_DEBUG_PAGE_KIT_H
#define GAME_DEBUG_PAGE_KIT_H

#include <initializer_list>

#include "game/debug/debug_menu.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/loops/game_state.h"
#include "game/text/console.h"

namespace game::debug_page {

inline bool pressed(uint8_t* rdram, const Global<uint16_t>& mask) { return (LatchedPad0Pressed(rdram) & mask(rdram)) != 0; }
inline bool repeated(uint8_t* rdram, const Global<uint16_t>& mask) { return (LatchedPad0Repeat(rdram) & mask(rdram)) != 0; }
inline bool held(uint8_t* rdram, const Global<uint16_t>& mask) { return (LatchedPad0Held(rdram) & mask(rdram)) != 0; }

inline void at(uint8_t* rdram, recomp_context* ctx, int32_t column, int32_t row) { call(func_8008EAA8, rdram, ctx, {column, row}); }
inline void print(uint8_t* rdram, recomp_context* ctx, std::initializer_list<Arg> args) { call(func_8008ECE4, rdram, ctx, args); }
// The page's title: the item's label through `format`, at the top left.
inline void title(uint8_t* rdram, recomp_context* ctx, GuestAddr format, GuestAddr item) {
    at(rdram, ctx, 2, 1);
    print(rdram, ctx, {format, View<DebugMenuItem>(rdram, item)[DebugMenuItem::label].get()});
}
inline void free_page_blocks(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t b = 0; b < DebugPageBlocks.kCount; ++b) {
        heap_release(rdram, ctx, DebugPageBlocks(rdram, b));
        DebugPageBlocks(rdram, b) = 0u;
    }
}

}  // namespace game::debug_page

#endif
