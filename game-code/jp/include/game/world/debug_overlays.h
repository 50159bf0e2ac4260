// Two developer displays: the heap line (frame timing, heap use and the game's flag words in
// the resident text sprite) and the event-flag viewer, which holds the main thread on the flag
// the event program is about to test and lets the pad set or clear it.
#ifndef GAME_WORLD_DEBUG_OVERLAYS_H
#define GAME_WORLD_DEBUG_OVERLAYS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// Format strings in the game's constant data.
namespace overlay_format {
inline constexpr GuestAddr kFrame = 0x800EE890u, kHeapUsed = 0x800EE8ACu, kHeapFree = 0x800EE8CCu,
                           kFlagsTitle = 0x800EE8F0u, kFlagWord = 0x800EE900u, kLineEnd = 0x800EE90Cu,
                           kFlagNumber = 0x800EE910u, kFlagSet = 0x800EE930u, kFlagClear = 0x800EE93Cu,
                           kFlagState = 0x800EE948u, kFlagKeys = 0x800EE958u;
}

}  // namespace game

extern "C" {
void func_80033788(uint8_t* rdram, recomp_context* ctx);  // the heap line
void func_800338D0(uint8_t* rdram, recomp_context* ctx);  // the event-flag viewer
}

#endif
