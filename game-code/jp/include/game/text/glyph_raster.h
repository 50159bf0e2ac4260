// Software glyph rasterisers: 1-bit font rows from guest memory, every pixel of the glyph box
// through the text pixel plotter into the console's target buffer (16-bit colours, or 8-bit
// palette indices), then the cursor moves right.
#ifndef GAME_GLYPH_RASTER_H
#define GAME_GLYPH_RASTER_H

#include "game/kit/guest.h"

namespace game {

inline constexpr Global<uint32_t> FontData8x8{0x8015F810};
inline constexpr Global<uint32_t> FontData8x8Second{0x8015F868};
inline constexpr Global<uint32_t> FontData10x10{0x8015F870};
inline constexpr Global<uint32_t> FontData12x12{0x8015F874};
inline constexpr Global<uint32_t> FontData16x16{0x8015F878};
inline constexpr Global<uint32_t> FontData12Row{0x8015F880};

// The fonts of the game image the text initialisation points at.
inline constexpr GuestAddr kImageFont8x8 = 0x800EAAC0u;
inline constexpr GuestAddr kImageFont8x8Second = 0x800EAEC0u;
inline constexpr GuestAddr kImageFont10x10 = 0x800E4CB0u;

// The 12-row font: 256 narrow glyphs of 12 bytes, then full-width glyphs of 24 bytes from
// index 192 on (the first in use, 320, sits right after the narrow ones).
inline constexpr int32_t kFirstFullWidthGlyph = 255;

// One font's glyph records, for the plotters of both images.
struct GlyphFont {
    GuestAddr data;     // the FontData word's value
    int32_t first;      // index of the font's first glyph
    uint32_t size;      // bytes per glyph
    uint32_t row_bytes;
    uint32_t rows;
    uint32_t width;     // pixels per row
};

// Address of glyph `index`'s record, or 0 when the font word is 0 or the record leaves RAM.
GuestAddr glyph_record(const GlyphFont& font, int32_t index);
// Draws one glyph box at the text cursor (doubled: 2x2 blocks); nothing for a record
// glyph_record refuses.
void draw_glyph(uint8_t* rdram, const GlyphFont& font, int32_t index, bool doubled);
void advance_text_cursor(uint8_t* rdram, int32_t pixels);
bool text_doubled(uint8_t* rdram);

}  // namespace game

extern "C" {
void func_80091A04(uint8_t* rdram, recomp_context* ctx);  // 8x8 glyph
void func_80091E34(uint8_t* rdram, recomp_context* ctx);  // 10x10 glyph
void func_80093B30(uint8_t* rdram, recomp_context* ctx);  // 16x16 glyph
void func_80094230(uint8_t* rdram, recomp_context* ctx);  // 12-row glyph, narrow or full-width
void func_8009230C(uint8_t* rdram, recomp_context* ctx);  // 12x12 glyph
void func_80090784(uint8_t* rdram, recomp_context* ctx);  // plot one pixel
void func_800908A0(uint8_t* rdram, recomp_context* ctx);  // plot a 2x2 block
}

#endif
