// The Japanese image's text cells and glyph plotters of the 10-row and 12-row fonts: 10 and 12
// columns a glyph, advanced by the caller's step.
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/text/console.h"
#include "game/text/glyph_raster.h"
#include "game/text/renderer.h"

using namespace game;

extern "C" {

void func_80090A7C(uint8_t* rdram, recomp_context*) { set_text_cell_size(rdram, 12); }

void func_80091E34(uint8_t* rdram, recomp_context* ctx) {
    draw_glyph(rdram, {FontData10x10(rdram), 32, 32, 2, 10, 10}, static_cast<int32_t>(a0(ctx)), false);
    advance_text_cursor(rdram, static_cast<int32_t>(a1(ctx)));
}

void func_80094230(uint8_t* rdram, recomp_context* ctx) {
    const int32_t index = static_cast<int32_t>(a0(ctx)), step = static_cast<int32_t>(a1(ctx));
    const GuestAddr data = FontData12Row(rdram);
    if (index < kFirstFullWidthGlyph) {
        draw_glyph(rdram, {data, 0, 12, 1, 12, 8}, index, false);
        advance_text_cursor(rdram, step);
    } else {
        draw_glyph(rdram, {data, 192, 24, 2, 12, 12}, index, text_doubled(rdram));
        advance_text_cursor(rdram, wrap_mul(step, 2));
    }
}

}  // extern "C"
