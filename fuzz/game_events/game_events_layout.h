// The event target's input: eight tables from the front (the two key tables, script data,
// program indexes and program data), each padded or cut to its size, then the choices.
#ifndef TEZO_FUZZ_GAME_EVENTS_LAYOUT_H
#define TEZO_FUZZ_GAME_EVENTS_LAYOUT_H

#include <cstddef>

namespace tezo::fuzz::events {

inline constexpr size_t kTableBytes[8] = {0x60, 0x200, 0x40, 0x100, 0x60, 0x200, 0x40, 0x100};

}  // namespace tezo::fuzz::events

#endif
