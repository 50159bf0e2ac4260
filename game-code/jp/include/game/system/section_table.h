// The translated image of the Japanese game: every function by guest address, and the
// section table the game program registers with the runtime's function lookup.
#ifndef GAME_SECTION_TABLE_H
#define GAME_SECTION_TABLE_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "recomp.h"

namespace game {

struct GameFunction {
    uint32_t vram;
    recomp_func_t* func;
};

// Every translated function of the image, stand-ins of not yet translated neighbours included.
std::span<const GameFunction> jp_functions();

// What the game program hands to recomp::overlays::register_overlays: the two code sections
// (entry at 0x80000400, main at 0x80000450) and the image's section count.
struct ImageSections {
    SectionTableEntry* code_sections;
    size_t num_code_sections;
    size_t total_num_sections;
};
ImageSections jp_section_table();

}  // namespace game

#endif
