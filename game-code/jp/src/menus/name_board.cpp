// Drawings of the name entry and the copy: the character board of 87 name characters in two
// pages, the name line with its blinking cursor, and the copy's source and destination digits
// with the mark that moves between them.
#include <algorithm>

#include "game/kit/call.h"
#include "game/menus/save_handlers.h"
#include "game/menus/save_screen.h"
#include "game/system/frame_timing.h"
#include "game/text/console.h"

using namespace game;

namespace {

using Context = View<SaveScreenContext>;

constexpr GuestAddr kEmptyPlace = 0x800EF55Cu, kNameLineColour = 0x800EF560u, kNameCursor = 0x800EF564u,
                    kCopyLineColour = 0x800EF568u, kCopyEmptyPlace = 0x800EF56Cu, kSourceDigit = 0x800EF570u,
                    kDestinationDigit = 0x800EF574u, kCopyMark = 0x800EF578u, kBoardColour = 0x800EF57Cu;
// Five places at this pitch start at 187, 200, 213, 226 and 239. The source digit takes the first,
// the destination digit the last, and the moving mark the three between.
constexpr int32_t kLineY = 130, kLineX = 187, kPlaceStep = 13;  // the copy line's pitch
constexpr float kBlinkTime = 40.0f, kMarkTime = 20.0f;

void text_size_12x14(uint8_t* rdram, recomp_context* ctx) {
    call(func_80090754, rdram, ctx, {uint32_t{kTextFont10}});
    call(func_80090728, rdram, ctx, {uint32_t{kTextFont12x14}});
}
void print(uint8_t* rdram, recomp_context* ctx, std::initializer_list<Arg> args) { call(func_8008ECE4, rdram, ctx, args); }
void copy_pair(uint8_t* rdram, GuestAddr to, GuestAddr from) {
    store_byte(rdram, to, load_byte(rdram, from));
    store_byte(rdram, to + 1, load_byte(rdram, from + 1));
}
void cursor_at(uint8_t* rdram, int32_t x, int32_t y) {
    TextCursorX(rdram) = x;
    TextCursorY(rdram) = y;
}

// No terminator is written here or in copy_pair, so a caller that prints the result must place the
// zero byte itself.
void copy_character(uint8_t* rdram, GuestAddr to, GuestAddr from, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) store_byte(rdram, to + i, load_byte(rdram, from + i));
}

}  // namespace

namespace game::save_handlers {

void draw_name_field(uint8_t* rdram, recomp_context* ctx, const NameLayout& layout) {
    // The arguments are taken out of ctx before the first call, because called functions receive
    // their own arguments through the same registers.
    const Context c(rdram, a0(ctx));
    const GuestAddr codes = a1(ctx);
    const bool blink = a2(ctx) != 0;
    const uint32_t cb = layout.character_bytes, places = layout.codes;
    text_size_12x14(rdram, ctx);
    // After 16 bytes for callees' arguments come 12 bytes for the line and 8 for a single
    // character. The line needs character_bytes * codes + 1 bytes, for example 11 for five
    // two-byte characters, so a longer layout needs a larger frame.
    StackFrame frame(ctx, 16 + 16 + 4);
    const GuestAddr line = frame.addr(16), one = frame.addr(28);
    int32_t n = 0;
    // The result is halved to get the number of characters: 6 means three. Null codes leave n at
    // zero, so the whole line becomes filler.
    if (codes != 0) n = call(func_8008BE0C, rdram, ctx, {line, codes, layout.text_limit}) / 2;
    // The empty places show the filler character.
    for (uint32_t k = static_cast<uint32_t>(std::max(n, 0)); k < places; ++k) copy_character(rdram, line + cb * k, kEmptyPlace, cb);
    store_byte(rdram, line + cb * places, 0);
    print(rdram, ctx, {kNameLineColour, 130u});
    cursor_at(rdram, kLineX, kLineY);
    // One character at a time, each a pixel after the last one's own advance.
    for (uint32_t k = 0; k < places && load_byte(rdram, line + cb * k) != 0; ++k) {
        copy_character(rdram, one, line + cb * k, cb);
        store_byte(rdram, one + cb, 0);
        print(rdram, ctx, {one});
        TextCursorX(rdram) = TextCursorX(rdram) + 1;
    }
    if (!blink) {
        // Clearing both the timer and the flag makes the next blink begin with the character
        // showing, and the cursor appears only after a full blink time.
        c[SaveScreenContext::blink_timer] = 0.0f;
        c[SaveScreenContext::op_flags] &= static_cast<uint16_t>(~save_op::kBlink);
        return;
    }
    float t = c[SaveScreenContext::blink_timer] + FrameStep(rdram);
    // Whole periods are taken off and the rest is kept, so the blink keeps its pace at uneven
    // frame steps. A timer of 41 flips the flag once and leaves 1; 85 flips it twice and leaves 5.
    while (t > kBlinkTime) {
        c[SaveScreenContext::op_flags] ^= save_op::kBlink;
        t -= kBlinkTime;
    }
    c[SaveScreenContext::blink_timer] = t;
    // The cursor keeps a fixed pitch, whatever the characters before it.
    const int32_t place = std::min(n, static_cast<int32_t>(places) - 1);
    cursor_at(rdram, kLineX + layout.field_pitch * place, kLineY);
    if ((c[SaveScreenContext::op_flags] & save_op::kBlink) != 0) {
        print(rdram, ctx, {kNameCursor});
    } else {
        // In the cursor's off phase the place's own content is drawn at the same fixed spot: the
        // filler in an unfinished name, or the last character in a full one.
        copy_character(rdram, one, line + cb * static_cast<uint32_t>(place), cb);
        store_byte(rdram, one + cb, 0);
        print(rdram, ctx, {one});
    }
}

}  // namespace game::save_handlers

extern "C" {

void func_8008BC70(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    text_size_12x14(rdram, ctx);
    print(rdram, ctx, {kBoardColour, 128u});
    uint32_t code = (c[SaveScreenContext::flags] & save_flag::kSecondSet) != 0 ? kBoardCharacters : 0;
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr buf = frame.addr(16);
    for (int32_t b = 0; b < 2; ++b) {
        for (int32_t r = 0; r < 9; ++r) {
            for (int32_t col = 0; col < 5; ++col) {
                // Three of the 2 * 9 * 5 = 90 cells stay blank, which leaves 87 characters. The
                // skip comes before ++code, so the character table has no entries for the gaps.
                if ((b == 0 && r == 7 && (col == 1 || col == 3)) || (b == 1 && r == 0 && col == 2)) continue;
                // The second page lies 86 pixels right of the first: its last column is at 4 * 16
                // + 6 + 86 = 156.
                cursor_at(rdram, col * 16 + 6 + 86 * b, r * 15 + 5);
                copy_pair(rdram, buf, kNameCharacterTable + 2 * code);
                store_byte(rdram, buf + 2, 0);
                print(rdram, ctx, {buf});
                ++code;
            }
        }
    }
}

void func_8008BA24(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    float t = c[SaveScreenContext::blink_timer] + FrameStep(rdram);
    int16_t d = c[SaveScreenContext::copy_mark];
    // The mark steps through 0, 1, 2, 3 and back to 0, one step per 20 units of frame step. It
    // shares blink_timer with the name line's cursor.
    while (t > kMarkTime) {
        d = static_cast<int16_t>((d + 1) % 4);
        t -= kMarkTime;
    }
    c[SaveScreenContext::blink_timer] = t;
    c[SaveScreenContext::copy_mark] = d;
    print(rdram, ctx, {kCopyLineColour, 130u});
    StackFrame frame(ctx, 16 + 16);
    const GuestAddr line = frame.addr(16);
    for (uint32_t k = 0; k < 5; ++k) copy_pair(rdram, line + 2 * k, kCopyEmptyPlace);
    store_byte(rdram, line + 10, 0);
    cursor_at(rdram, kLineX, kLineY);
    print(rdram, ctx, {line});
    const auto digit = [&](GuestAddr base, int16_t slot, int32_t x) {
        cursor_at(rdram, x, kLineY);
        copy_pair(rdram, line, base);
        // The slot number is added to the character's second byte, so slot 0 shows the base
        // character and slot 2 the one two codes later.
        store_byte(rdram, line + 1, static_cast<uint8_t>(load_byte(rdram, line + 1) + slot));
        print(rdram, ctx, {line});
    };
    digit(kSourceDigit, c[SaveScreenContext::chosen_slot], kLineX);
    digit(kDestinationDigit, c[SaveScreenContext::copy_destination], 239);
    // Steps 0 to 2 put the mark at 200, 213 and 226, moving from source to destination; step 3 is
    // a pause without a mark.
    if (d != 3) {
        cursor_at(rdram, 200 + kPlaceStep * d, kLineY);
        print(rdram, ctx, {kCopyMark});
    }
}

}  // extern "C"
