// The string renderer: draws one text at the console cursor, interpreting control codes and
// sequences, wrapping inside the text area, and revealing glyphs one at a time across calls.
#ifndef GAME_TEXT_RENDERER_H
#define GAME_TEXT_RENDERER_H

#include "game/kit/guest.h"

namespace game {

// The EUC-JP pairs of the full-width forms of ' ' to '@' (game data).
inline constexpr GuestAddr kFullWidthPairs = 0x800E4C60u;

// The cell size TextFlags select, the 12 x 14 font's (not doubled) cell `cell_width_12x14`
// wide: 12 for the two-byte glyphs of the Japanese image, 8 for the English image's.
void set_text_cell_size(uint8_t* rdram, int32_t cell_width_12x14);

}  // namespace game

extern "C" {
void func_80090A7C(uint8_t* rdram, recomp_context* ctx);  // cell size from TextFlags
void func_80090E58(uint8_t* rdram, recomp_context* ctx);  // draw the text a word points at
}

#endif
