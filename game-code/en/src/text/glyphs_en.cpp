// The English image's text cells and glyph plotters: 8-pixel cells for the 12 x 14 font, and
// glyphs of 8 columns whose advance is the width byte each glyph record holds (the second byte
// of its first row), not the caller's step.
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/text/console.h"
#include "game/text/glyph_raster.h"
#include "game/text/renderer.h"

using namespace game;

namespace {

constexpr uint32_t kColumns = 8;

// The glyph's own width, or `fallback` for a width of 0 or past the 8 columns (and for a glyph
// without a record, which draws nothing yet still moves the cursor).
int32_t glyph_width(uint8_t* rdram, const GlyphFont& font, int32_t index, int32_t fallback) {
    const GuestAddr record = glyph_record(font, index);
    if (record == 0) return fallback;
    const int32_t w = load_byte(rdram, record + 1);
    return w >= 1 && w <= static_cast<int32_t>(kColumns) ? w : fallback;
}

}  // namespace

extern "C" {

void func_80090A7C(uint8_t* rdram, recomp_context*) { set_text_cell_size(rdram, 8); }

void func_80091E34(uint8_t* rdram, recomp_context* ctx) {
    const int32_t index = static_cast<int32_t>(a0(ctx));
    const GlyphFont font{FontData10x10(rdram), 32, 32, 2, 10, kColumns};
    const int32_t advance = glyph_width(rdram, font, index, 8);
    draw_glyph(rdram, font, index, false);
    advance_text_cursor(rdram, advance);
}

void func_80094230(uint8_t* rdram, recomp_context* ctx) {
    const int32_t index = static_cast<int32_t>(a0(ctx)), step = static_cast<int32_t>(a1(ctx));
    const GuestAddr data = FontData12Row(rdram);
    if (index < kFirstFullWidthGlyph) {
        draw_glyph(rdram, {data, 0, 12, 1, 12, 8}, index, false);
        advance_text_cursor(rdram, step);
        return;
    }
    const GlyphFont font{data, 192, 24, 2, 12, kColumns};
    const bool doubled = text_doubled(rdram);
    // Normal size plots half the width twice over, so an odd width loses its last pixel
    // (width 1 advances 0); double size advances twice the width.
    const int32_t half = doubled ? glyph_width(rdram, font, index, 8) : glyph_width(rdram, font, index, 8) / 2;
    draw_glyph(rdram, font, index, doubled);
    advance_text_cursor(rdram, wrap_mul(half, 2));
}

}  // extern "C"
