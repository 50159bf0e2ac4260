/*
 * Interprets a byte string that mixes characters with control codes, draws the characters through
 * the font routines and can reveal them over several calls. func_80090E58 takes the address of a
 * word holding the text pointer, runs a Renderer from there and writes back where it stopped, so
 * the next call resumes at that point. Cursor, colours, flags, speed and reveal timer live in text
 * globals and outlast the call, while the Renderer's own counters start afresh. The font routines
 * move the cursor, and the line wrapping depends on that.
 */
#include "game/text/renderer.h"

#include "game/system/frame_timing.h"
#include "game/text/glyph_raster.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/text/console.h"
#include "game/text/format.h"
#include "game/text/stacks.h"

using namespace game;

namespace {

constexpr uint8_t kFullWidthSpace[2] = {0xA1, 0xA1};

int32_t area_width(uint8_t* rdram) { return trunc_w(TextAreaWidth(rdram).get()); }
int32_t area_height(uint8_t* rdram) { return trunc_w(TextAreaHeight(rdram).get()); }

// Does not check the bottom of the area; its callers run wrap_vertically afterwards.
void next_line(uint8_t* rdram) {
    TextCursorX(rdram) = 0;
    TextCursorY(rdram) += TextCellHeight(rdram).get();
}

// Returns to the top when a whole cell no longer fits. With height 240 and cell 16, y = 224 stays
// and y = 240 becomes 0.
void wrap_vertically(uint8_t* rdram) {
    if (area_height(rdram) < wrap_add(TextCursorY(rdram), TextCellHeight(rdram))) TextCursorY(rdram) = 0;
}

// One-byte characters in the 12x14 mode are drawn as their full-width forms.
int32_t full_width_code(uint8_t* rdram, uint8_t c) {
    uint8_t first, second;
    if (c < 0x20) {
        first = kFullWidthSpace[0];
        second = kFullWidthSpace[1];
    } else if (c <= 0x40) {
        // Two bytes per character from 0x20 on: 0x21 reads the pair at offset 2.
        const GuestAddr pair = kFullWidthPairs + 2u * (c - 0x20u);
        first = load_byte(rdram, pair);
        second = load_byte(rdram, pair + 1);
    } else {
        // Callers pass codes below 0x80, so the sum stays within a byte: 'A' (0x41) becomes the
        // pair 0xA3 0xC1.
        first = 0xA3;
        second = static_cast<uint8_t>(c + 0x80);
    }
    // Keeps the code within 15 bits, the same range that a two-byte character gives in element().
    return euc_pair_to_linear(first, second) & 0x7FFF;
}

// The first matching flag selects the routine, so the order of the tests matters when several are
// set; with none set the 8x8 font is used. The width passed on is also the cursor advance in
// func_80093B30 and func_80091A04.
void draw_glyph(uint8_t* rdram, recomp_context* ctx, int32_t code) {
    const uint16_t flags = TextFlags(rdram);
    const int32_t width = TextCellWidth(rdram), height = TextCellHeight(rdram);
    if ((flags & kTextFont6x12) != 0) {
        call(func_80094230, rdram, ctx, {code, width, height});
    } else if ((flags & kTextFont16) != 0) {
        call(func_80093B30, rdram, ctx, {code, width});
    } else if ((flags & kTextFont10) != 0) {
        call(func_80091E34, rdram, ctx, {code, width});
    } else if ((flags & kTextFont12x14) != 0) {
        // Shares the routine of the 6x12 font but passes half the cell width: a 24-pixel cell
        // gives 12.
        call(func_80094230, rdram, ctx, {code, div_s32(width, 2), height});
    } else {
        call(func_80091A04, rdram, ctx, {code, width});
    }
}

class Renderer {
public:
    Renderer(uint8_t* rdram, recomp_context* ctx) : rdram_(rdram), ctx_(ctx) {}

    // Draws from `text` until the end or the reveal stop; returns where it stopped.
    GuestAddr run(GuestAddr text) {
        while (byte(text) != 0) {
            if (pending_ != 0 && (TextFlags(rdram_) & kTextReveal) != 0) {
                // With delay 3 and frame step 1, a glyph is drawn, the timer goes from 3 to 2 and
                // the call ends. The next two calls bring it to 0, and the one after that draws
                // again.
                const float timer = TextRevealTimer(rdram_);
                if (timer > 0.0f) {
                    if (!stepped_) TextRevealTimer(rdram_) = timer - FrameStep(rdram_);
                    stepped_ = true;
                    break;
                }
                // Reloaded before drawing, so the wait applies to the element after this one. A
                // delay of 0 lets the loop carry on without stopping.
                TextRevealTimer(rdram_) = static_cast<float>(current_speed_delay(rdram_));
            }
            // Cleared first so that, after element(), it tells whether this element asks for a
            // wait. Most control codes do not, so they run in the same call as the glyph that
            // follows.
            pending_ = 0;
            if (!element(text)) break;
            ++text;
            // Tested after the element so that a speed code selecting this index takes effect at
            // once.
            if (TextSpeedIndex(rdram_) == kSpeedNoWait) pending_ = 0;
            ++count_;
        }
        return text;
    }

    int32_t count() const { return count_; }

private:
    uint8_t byte(GuestAddr addr) const { return load_byte(rdram_, addr); }

    // Processes the element at `text`, leaving it on the element's last byte. False when the
    // text ends inside it (a lone first byte of a pair), with `text` on the end.
    bool element(GuestAddr& text) {
        const uint8_t b = byte(text);
        switch (b) {
            // The parameter is read without a test for 0, so a zero byte here is a value and not
            // the end of the text.
            case 0x01: TextTabWidth(rdram_) = byte(++text); return true;
            case 0x02: TextColorIndex(rdram_) = byte(++text); return true;
            case 0x03: TextAltColorIndex(rdram_) = byte(++text); return true;
            case 0x04: TextGradientBase(rdram_) = byte(++text); return true;
            case 0x05:
            case 0x06: {
                // High byte first: 0x01 0x20 gives 0x0120. Code 0x05 sets these flags and 0x06
                // clears them.
                const uint16_t bits = static_cast<uint16_t>(byte(text + 1) << 8 | byte(text + 2));
                text += 2;
                if (b == 0x05) {
                    TextFlags(rdram_) |= bits;
                } else {
                    TextFlags(rdram_) &= static_cast<uint16_t>(~bits);
                }
                return true;
            }
            case 0x09: tab(); return true;
            case 0x0A:
                next_line(rdram_);
                wrap_vertically(rdram_);
                return true;
            case 0x0D: TextCursorX(rdram_) = 0; return true;
            case 0xE1: {
                const uint8_t n = byte(++text);
                if (n == 0xFF) {
                    call(func_80096250, rdram_, ctx_);
                } else {
                    // Colour numbers in the text start at 1, the table at 0, so n = 1 selects
                    // entry 0.
                    call(func_80096198, rdram_, ctx_, {static_cast<uint32_t>(n - 1) & 0xFFFFu});
                }
                return true;
            }
            default: break;
        }
        // Bytes 0xE2 to 0xEF are all taken as speed codes, so none of them can begin a two-byte
        // character.
        if (b >= 0xE2 && b <= 0xEF) {
            speed_sequence(text);
            return true;
        }
        if (b >= 0x80) {
            const uint8_t second = byte(text + 1);
            if (second == 0) {  // a lone first byte ends the text
                ++text;
                return false;
            }
            ++text;
            // The pair 0xB0 0xA1 gives code 0x30A1.
            glyph(text, (b & 0x7F) << 8 | second);
            return true;
        }
        // Unhandled control bytes such as 0x07 also arrive here and are drawn as characters; the
        // 12x14 mode turns them into spaces.
        const int32_t code = (TextFlags(rdram_) & kTextFont12x14) != 0 ? full_width_code(rdram_, b) : b;
        glyph(text, code);
        return true;
    }

    // Moves to the next tab stop, a full tab when already on one. With cell width 8 and tab 4, x =
    // 40 is cell 5, so 3 cells are added and x becomes 64. A tab width of 0 returns early because
    // it would be a zero divisor.
    void tab() {
        const int32_t tab = TextTabWidth(rdram_), width = TextCellWidth(rdram_), x = TextCursorX(rdram_);
        if (tab == 0) return;
        const int32_t cells = wrap_sub(tab, rem_s32(div_s32(x, width), tab));
        TextCursorX(rdram_) = wrap_add(x, wrap_mul(width, cells));
    }

    // The byte after the code chooses the action. 0xFF and 0x01 return early and ask for no wait;
    // other values are speed indices and end with a restarted timer.
    void speed_sequence(GuestAddr& text) {
        const uint8_t a = byte(++text);
        if (a == 0xFF) {
            call(func_80090DC0, rdram_, ctx_);
            return;
        }
        if (a == 0x01) {
            TextFlags(rdram_) ^= kTextDouble;
            call(func_80090A7C, rdram_, ctx_);
            return;
        }
        if (a == 0x06) {
            // The top bit of the first byte is dropped, so the delay is never negative: 0x80 0x05
            // gives 5 and 0x81 0x2C gives 300.
            const int16_t delay = static_cast<int16_t>((byte(text + 1) & 0x7F) << 8 | byte(text + 2));
            text += 2;
            // Stored as table entry 6, since the code below goes on to select speed index 6.
            TextSpeedTable(rdram_, 6) = delay;
            TextRevealTimer(rdram_) = static_cast<float>(delay);
        }
        // A set toggle means this speed is already on, so the same code opens a span the first
        // time and closes it the second, bringing back the earlier speed.
        if (a < TextSpeedToggles.kCount && TextSpeedToggles(rdram_, a) != 0) {
            call(func_80090D34, rdram_, ctx_, {static_cast<uint32_t>(a)});
        } else {
            call(func_80090C94, rdram_, ctx_, {static_cast<uint32_t>(a)});
        }
        // Read after the push or pop, so the wait uses the speed now in force.
        TextRevealTimer(rdram_) = static_cast<float>(current_speed_delay(rdram_));
        ++pending_;
        stepped_ = false;
    }

    // Takes the position by reference because it may also consume a line break that follows the
    // character.
    void glyph(GuestAddr& text, int32_t code) {
        ++pending_;
        const int32_t width = TextCellWidth(rdram_);
        // A two-byte character takes two cells in this font, while the check after the previous
        // glyph ensured room for one. With area 320 and cell 6, x = 312 needs 324 and moves to the
        // next line.
        if ((TextFlags(rdram_) & kTextFont6x12) != 0 && code > 0xFF) {
            if (area_width(rdram_) < wrap_add(TextCursorX(rdram_), wrap_mul(2, width))) next_line(rdram_);
            wrap_vertically(rdram_);
        }
        draw_glyph(rdram_, ctx_, code);
        // Breaks the line as soon as the next cell would not fit, so the cursor is ready for the
        // next glyph.
        if (area_width(rdram_) < wrap_add(TextCursorX(rdram_), width)) {
            next_line(rdram_);
            const uint8_t after = byte(text + 1);
            if (after == 0x0A || after == 0x0D) ++text;  // one line break, not two
        }
        wrap_vertically(rdram_);
    }

    uint8_t* rdram_;
    recomp_context* ctx_;
    // Nonzero when a wait is due before the next element. It starts at 1 so that a call made
    // during a delay stops before drawing anything.
    int32_t pending_ = 1;
    bool stepped_ = false;
    // Counts processed elements, control codes included, and not just characters.
    int32_t count_ = 0;
};

}  // namespace

namespace game {

// Sets the cell from the font flags, 8x8 when none is set. kTextKeepCell leaves the present size
// alone. Doubling changes the 12x14 cell alone, to 24x28, and then the width argument is ignored.
void set_text_cell_size(uint8_t* rdram, int32_t cell_width_12x14) {
    const uint16_t flags = TextFlags(rdram);
    if ((flags & kTextKeepCell) != 0) return;
    int32_t width = 8, height = 8;
    if ((flags & kTextFont16) != 0) {
        width = height = 16;
    } else if ((flags & kTextFont10) != 0) {
        width = height = 10;
    } else if ((flags & kTextFont12x14) != 0) {
        const bool doubled = (flags & kTextDouble) != 0;
        width = doubled ? 24 : cell_width_12x14;
        height = doubled ? 28 : 14;
    } else if ((flags & kTextFont6x12) != 0) {
        width = 6;
        height = 12;
    }
    TextCellWidth(rdram) = width;
    TextCellHeight(rdram) = height;
}

}  // namespace game

extern "C" {

void func_80090E58(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr word = a0(ctx);
    call(func_80090A7C, rdram, ctx);
    const float stride = TextRowStrideX(rdram);
    // The bias is added to every row start in row_start. When rows are not a full area width
    // apart, it moves the glyph back by one cell of rows: cell 8 and stride 2 give -16.
    if (TextAreaWidth(rdram) == stride) {
        TextRowBias(rdram) = 0;
    } else {
        TextRowBias(rdram) = trunc_w(static_cast<float>(wrap_sub(0, TextCellWidth(rdram))) * stride);
    }
    Renderer renderer(rdram, ctx);
    const GuestAddr stop = renderer.run(load<uint32_t>(rdram, word));
    store<uint32_t>(rdram, word, stop);
    // At the end of the text no delay is left over, so the next text can start at once.
    if (load_byte(rdram, stop) == 0) TextRevealTimer(rdram) = 0.0f;
    set_v0(ctx, renderer.count());
}

}  // extern "C"
