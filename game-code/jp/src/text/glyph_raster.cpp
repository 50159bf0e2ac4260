/*
 * Draws bitmap glyphs into a pixel buffer in console RAM, one font bit per pixel. draw_glyph finds
 * the glyph's record, builds a Plotter that reads the text globals once, and sends it each row's
 * pixels as linear indices counted from the buffer start. Rows are not clipped: a pixel past the
 * right edge lands on the next line, and just the ends of the target stop a write. The font entry
 * points draw first and then move the cursor; the last two plot into a buffer given by the caller.
 */
#include "game/text/glyph_raster.h"

#include <algorithm>

#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/text/console.h"

using namespace game;

namespace {

// Colour of a palette index. An index past the palette reads the words that follow it, as
// the console does; one that would leave RAM is transparent.
uint16_t palette_colour(const uint8_t* rdram, int32_t index) {
    // Unsigned arithmetic lets a negative index wrap: -1 gives the address two bytes before the
    // palette, and it also fails the kCount test below.
    const GuestAddr addr = TextPalette.addr + 2u * static_cast<uint32_t>(index);
    if (static_cast<uint32_t>(index) < TextPalette.kCount) return load<uint16_t>(rdram, addr);
    // Both bytes of the colour must fit in RAM. The fallback 0 has its alpha bit clear, so
    // resolve() rejects the pixel.
    return in_console_ram(addr) && addr + 2 <= kRamEnd ? load<uint16_t>(rdram, addr) : uint16_t{0};
}

// The text pixel plotter with the console's words read once. Pixels land only inside the
// target: trunc(width) x trunc(height) pixels from the buffer, inside RAM.
class Plotter {
public:
    // The gradient replaces a single palette index, graded_: the alternate colour when
    // kTextGradientOnBackground is set, otherwise the text colour.
    Plotter(uint8_t* rdram, GuestAddr buffer)
        : rdram_(rdram),
          buffer_(buffer),
          flags_(TextFlags(rdram)),
          gradient_base_(TextGradientBase(rdram)),
          graded_((flags_ & kTextGradientOnBackground) != 0 ? TextAltColorIndex(rdram) : TextColorIndex(rdram)),
          bytes_per_pixel_((flags_ & kText8BitTarget) != 0 ? 1u : 2u) {
        // Negative sizes count as 0. The 64-bit product cannot overflow even when both sizes
        // saturate; 320 x 240 gives 76800 pixels.
        const int64_t w = std::max(0, trunc_w_saturate(TextAreaWidth(rdram)));
        const int64_t h = std::max(0, trunc_w_saturate(TextAreaHeight(rdram)));
        // A buffer outside RAM leaves room for 0 pixels, so put() refuses every write. With 100
        // bytes left before the end of RAM, a 16-bit target gets 50 pixels.
        const int64_t room = in_console_ram(buffer) ? (kRamEnd - buffer) / bytes_per_pixel_ : 0;
        pixels_ = std::min(w * h, room);
    }

    void plot(int32_t c, int32_t row, int32_t index) const {
        uint16_t colour;
        if (!resolve(c, row, colour)) return;
        put(c, colour, index);
    }

    // Fills a 2x2 block: index 10 with stride 320 writes 10, 11, 330 and 331. Each pixel is
    // checked separately, so a block across the end is drawn in part.
    void plot_block(int32_t c, int32_t row, int32_t index, int32_t stride) const {
        uint16_t colour;
        if (!resolve(c, row, colour)) return;
        put(c, colour, index);
        put(c, colour, wrap_add(index, 1));
        put(c, colour, wrap_add(index, stride));
        put(c, colour, wrap_add(wrap_add(index, stride), 1));
    }

private:
    // Steps shared by both plotters: the gradient, the colour, its alpha bit. `c` becomes the
    // index written to an 8-bit target.
    bool resolve(int32_t& c, int32_t row, uint16_t& colour) const {
        // Done before the palette lookup so that the colour and the index stored in an 8-bit
        // target agree. A base of 16 on row 3 gives index 19.
        if (c == graded_ && (flags_ & kTextGradient) != 0) c = wrap_add(gradient_base_, row);
        colour = palette_colour(rdram_, c);
        // A clear alpha bit skips the pixel and leaves the target unchanged, for 8-bit targets
        // too.
        return (colour & 1u) != 0;
    }

    void put(int32_t c, uint16_t colour, int32_t index) const {
        if (index < 0 || index >= pixels_) return;
        if (bytes_per_pixel_ == 1) {
            // Keeps the low byte of the index: 0x105 is stored as 0x05.
            store<uint8_t>(rdram_, buffer_ + static_cast<uint32_t>(index), static_cast<uint8_t>(c));
        } else {
            store<uint16_t>(rdram_, buffer_ + 2u * static_cast<uint32_t>(index), colour);
        }
    }

    uint8_t* rdram_;
    GuestAddr buffer_;
    uint16_t flags_;
    int32_t gradient_base_;
    int32_t graded_;
    uint32_t bytes_per_pixel_;
    // Exclusive upper bound for a pixel index, counted in pixels and not bytes.
    int64_t pixels_ = 0;
};

// Pixel index of the first pixel of glyph row `r` (2r for a doubled glyph), in single
// precision as the console computes it.
int32_t row_start(uint8_t* rdram, int32_t r) {
    // Keep the order of the additions, since each one rounds. Cursor (5, 10), width 320, row
    // stride 320, bias 0 and r = 2 give 3200 + 640 + 5 = 3845.
    const float y = static_cast<float>(TextCursorY(rdram).get()) * TextAreaWidth(rdram);
    const float across = static_cast<float>(r) * TextRowStrideX(rdram);
    const float sum = (y + across) + static_cast<float>(TextCursorX(rdram).get());
    return trunc_w(sum + static_cast<float>(TextRowBias(rdram).get()));
}

}  // namespace

namespace game {

// A font word of 0, or a glyph outside RAM, has no record: nothing is drawn.
GuestAddr glyph_record(const GlyphFont& font, int32_t index) {
    if (font.data == 0) return 0;
    // With first 32 and size 32, character 65 is at data + 33 * 32 = data + 1056.
    const GuestAddr glyph = font.data + static_cast<uint32_t>(wrap_sub(index, font.first)) * font.size;
    if (!in_console_ram(glyph) || glyph + font.size > kRamEnd || glyph + font.size < glyph) return 0;
    return glyph;
}

// Set bits use the text colour and clear bits the alternate one, so the background is painted as
// well unless its palette entry has no alpha bit.
void draw_glyph(uint8_t* rdram, const GlyphFont& font, int32_t index, bool doubled) {
    const GuestAddr glyph = glyph_record(font, index);
    if (glyph == 0) return;
    const Plotter plotter(rdram, TextTargetBuffer(rdram));
    const int32_t color = TextColorIndex(rdram), alt = TextAltColorIndex(rdram);
    const int32_t stride = trunc_w(TextAreaWidth(rdram).get());
    for (uint32_t r = 0; r < font.rows; ++r) {
        const GuestAddr row = glyph + r * font.row_bytes;
        // A one-byte row moves to the high byte, so bit 0x8000 is the leftmost pixel for both row
        // sizes: 0x81 becomes 0x8100, which sets k = 0 and k = 7.
        uint32_t bits = static_cast<uint32_t>(load_byte(rdram, row)) << 8;
        if (font.row_bytes == 2) bits |= load_byte(rdram, row + 1);
        const int32_t p = row_start(rdram, static_cast<int32_t>(doubled ? 2 * r : r));
        for (uint32_t k = 0; k < font.width; ++k) {
            const int32_t c = (bits & (0x8000u >> k)) != 0 ? color : alt;
            if (doubled) {
                plotter.plot_block(c, static_cast<int32_t>(r), wrap_add(p, static_cast<int32_t>(2 * k)), stride);
            } else {
                plotter.plot(c, static_cast<int32_t>(r), wrap_add(p, static_cast<int32_t>(k)));
            }
        }
    }
}

void advance_text_cursor(uint8_t* rdram, int32_t pixels) { TextCursorX(rdram) += pixels; }

bool text_doubled(uint8_t* rdram) { return (TextFlags(rdram) & kTextDouble) != 0; }

}  // namespace game

extern "C" {

void func_80091A04(uint8_t* rdram, recomp_context* ctx) {
    const bool second = (TextFlags(rdram) & kTextSecondFont) != 0;
    // The second font's records start at character 32, the first font's at 0: character 65 is
    // record 33 or record 65.
    const GlyphFont font{second ? FontData8x8Second(rdram).get() : FontData8x8(rdram).get(), second ? 32 : 0, 8, 1, 8, 8};
    draw_glyph(rdram, font, static_cast<int32_t>(a0(ctx)), false);
    advance_text_cursor(rdram, static_cast<int32_t>(a1(ctx)));
}

void func_80093B30(uint8_t* rdram, recomp_context* ctx) {
    draw_glyph(rdram, {FontData16x16(rdram), 32, 32, 2, 16, 16}, static_cast<int32_t>(a0(ctx)), false);
    advance_text_cursor(rdram, static_cast<int32_t>(a1(ctx)));
}

void func_8009230C(uint8_t* rdram, recomp_context* ctx) {
    // The record is 32 bytes, of which 12 rows of 2 bytes are read. The advance in a1 is used as
    // given, even for a doubled glyph.
    draw_glyph(rdram, {FontData12x12(rdram), 32, 32, 2, 12, 12}, static_cast<int32_t>(a0(ctx)), text_doubled(rdram));
    advance_text_cursor(rdram, static_cast<int32_t>(a1(ctx)));
}

void func_80090784(uint8_t* rdram, recomp_context* ctx) {
    Plotter(rdram, a2(ctx)).plot(static_cast<int32_t>(a0(ctx)), static_cast<int32_t>(a1(ctx)), static_cast<int32_t>(a3(ctx)));
}

void func_800908A0(uint8_t* rdram, recomp_context* ctx) {
    // The fifth argument, the stride, comes from the stack because the first four fill the
    // argument registers.
    Plotter(rdram, a2(ctx)).plot_block(static_cast<int32_t>(a0(ctx)), static_cast<int32_t>(a1(ctx)),
                                       static_cast<int32_t>(a3(ctx)), static_cast<int32_t>(stack_arg(rdram, ctx, 0)));
}

}  // extern "C"
