// The non-fatal function lookup: for guest addresses that come from game data (type tables,
// page tables), where an address without a translated function must be refused, not end the
// program as get_function does.
#ifndef GAME_KIT_LOOKUP_H
#define GAME_KIT_LOOKUP_H

#include <cstdint>

#include "recomp.h"

namespace game {

// The translated function at vram, or null. The game programs ask the runtime's lookup; the
// test kit serves its registry.
recomp_func_t* find_function(uint32_t vram);

}  // namespace game

#endif
