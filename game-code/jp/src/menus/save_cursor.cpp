// The save screen's cursor: moved by the stick like a pointer or gliding to a target, the
// hotspot list it is tested against, the hotspots of the state's texts and of the name board,
// the marker boxes and the pulsing highlight frame, and the filtered button word of the frame.
#include <cmath>

#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/menus/save_screen.h"
#include "game/residents/text_sprites.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

using Context = View<SaveScreenContext>;
using Hotspot = View<SaveScreenHotspot>;
namespace sf = save_flag;

// Moves the save screen's cursor and tells the rest of the screen what it points at and which
// buttons count. Input travels through the context: func_8008CC08 copies the latched pad into it,
// and func_80089BA4 then moves the cursor, filters the button word, animates the cursor sprite and
// tests the hotspots in that order. The hotspot list is an array closed by a record whose id is
// kHotspotEnd; func_800897A8 adds to it and the two lookups stop at that mark. Since lookups take
// the first match, the order in which hotspots are added decides between overlapping ones.
constexpr Global<double> CursorRateX{0x800EF5D0}, CursorRateY{0x800EF5D8};
constexpr float kDeadZone = 5.0f;
// A glide is spread over 30 units of FrameStep, not 30 calls: from 100 to 160 the step is 2 per
// unit, so a FrameStep of 2 moves the cursor by 4 in one call.
constexpr float kGlideFrames = 30.0f;
constexpr uint32_t kCursorIdle = 0x710229, kCursorPress = 0x71022A, kCursorAnimation = 83;

Hotspot hotspot(const Context& c, uint32_t i) { return c.at(SaveScreenContext::hotspots, i); }

void copy_hotspot(uint8_t* rdram, GuestAddr to, const Hotspot& from) {
    copy_guest_bytes(rdram, to, from.addr(), SaveScreenHotspot::kSize);
}

// Where the text sprite's texture starts on the screen (its top-left corner).
void sprite_corner(uint8_t* rdram, const Context& c, int32_t& left, int32_t& top) {
    const GuestAddr s = c[SaveScreenContext::text_sprite];
    // Without a text sprite a fixed corner stands in. It equals what the formula below gives for a
    // 256 by 168 sprite centred on 0, 0.
    if (s == 0) {
        left = -128;
        top = 84;
        return;
    }
    const float x = load<float>(rdram, s + GfxObject::pos(0).offset), y = load<float>(rdram, s + GfxObject::pos(1).offset);
    const float w = load<float>(rdram, s + TextSprite::width_in.offset), h = load<float>(rdram, s + TextSprite::height_in.offset);
    // Screen y grows upward here, so the left edge is half a width below x while the top edge is
    // half a height above y.
    left = trunc_w_saturate(x - w / 2.0f);
    top = trunc_w_saturate(h / 2.0f + y);
}

// Goes through the guest calling convention: the first four arguments travel in registers and x1,
// y1 and data on the stack, which is why func_800897A8 reads those three with stack_arg 0 to 2.
void append(uint8_t* rdram, recomp_context* ctx, const Context& c, uint16_t id, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t data) {
    call(func_800897A8, rdram, ctx, {c.addr(), uint32_t{id}, x0, y0, x1, y1, uint32_t{data}});
}

// The sign of the step tells from which side the target is approached. A zero step takes the
// second branch, where a value already equal to its target counts as arrived, so an axis that
// needs no movement doesn't hold up the glide.
bool axis_arrived(float step, float value, float target) { return step > 0.0f ? value >= target : value <= target; }

void move_axis(uint8_t* rdram, const Context& c, Field<float> pos, float stick, const Global<double>& rate, int16_t lo, int16_t hi) {
    // A deflection of exactly 5 still counts as rest; beyond it the full deflection is used,
    // without subtracting the dead zone.
    if (std::fabs(stick) <= kDeadZone) return;
    float v = c[pos];
    // The rate is a divisor, so a larger rate means a slower cursor. A stick at 40 moves the
    // cursor by 80 / rate for each unit of FrameStep.
    v = static_cast<float>(static_cast<double>(v) + static_cast<double>(stick) * 2.0 / rate(rdram).get() * static_cast<double>(FrameStep(rdram).get()));
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    c[pos] = v;
}

}  // namespace

namespace game {

// The last record is left out of the search because an addition needs the record after the end
// mark for the new mark. With the mark in the last record, or with no mark at all, there is no
// room; func_800897A8 uses the same bound.
bool hotspot_room(const View<SaveScreenContext>& c) {
    for (uint32_t i = 0; i + 1 < kHotspotRecords; ++i) {
        if (c.at(SaveScreenContext::hotspots, i)[SaveScreenHotspot::id] == kHotspotEnd) return true;
    }
    return false;
}

void copy_guest_bytes(uint8_t* rdram, GuestAddr to, GuestAddr from, uint32_t bytes) {
    uint32_t i = 0;
    // Or-ing the addresses shows a low bit set in either one, so the word loop runs only when both
    // are multiples of four.
    if (((to | from) & 3u) == 0) {
        for (; i + 4 <= bytes; i += 4) store<uint32_t>(rdram, to + i, load<uint32_t>(rdram, from + i));
    }
    // Continues where the word loop stopped: 14 aligned bytes are three words and then two single
    // bytes. Unaligned copies run through here from the start.
    for (; i < bytes; ++i) store_byte(rdram, to + i, load_byte(rdram, from + i));
}

}  // namespace game

extern "C" {

// Returns the filtered button word in v0 and leaves the context's pressed field as it was, so
// callers that want the filter must use the returned value.
void func_80089BA4(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    uint16_t flags = c[SaveScreenContext::flags];
    const float step = FrameStep(rdram);
    // The stick has no effect during a glide, and the min and max bounds are not applied to it
    // either; the glide target alone decides where the cursor ends.
    if ((flags & sf::kGliding) != 0) {
        float x = c[SaveScreenContext::cursor_x], y = c[SaveScreenContext::cursor_y];
        const float sx = c[SaveScreenContext::glide_step_x], sy = c[SaveScreenContext::glide_step_y];
        const float tx = c[SaveScreenContext::glide_x], ty = c[SaveScreenContext::glide_y];
        x += sx * step;
        y += sy * step;
        const bool ax = axis_arrived(sx, x, tx), ay = axis_arrived(sy, y, ty);
        // Snapping to the target absorbs overshoot: from 100 to 160 with step 2 and a FrameStep of
        // 4, the eighth call reaches 164 and is set back to 160. An axis that arrives first is
        // snapped again on later calls until the other one arrives.
        if (ax) x = tx;
        if (ay) y = ty;
        c[SaveScreenContext::cursor_x] = x;
        c[SaveScreenContext::cursor_y] = y;
        // The local copy is updated together with the context because the button filter below
        // tests it; in the call that completes the glide, the glide no longer blocks the buttons.
        if (ax && ay) c[SaveScreenContext::flags] = flags = static_cast<uint16_t>(flags & ~sf::kGliding);
    } else {
        move_axis(rdram, c, SaveScreenContext::cursor_x, c[SaveScreenContext::stick_x], CursorRateX, c[SaveScreenContext::min_x], c[SaveScreenContext::max_x]);
        move_axis(rdram, c, SaveScreenContext::cursor_y, c[SaveScreenContext::stick_y], CursorRateY, c[SaveScreenContext::min_y], c[SaveScreenContext::max_y]);
    }

    uint16_t word = c[SaveScreenContext::pressed];
    const int32_t window = call(func_80031AC8, rdram, ctx);
    const int16_t state = c[SaveScreenContext::state];
    // The state indexes a table, so it is range-checked first; a state outside the table is
    // treated as having message -1.
    const int16_t message = state >= 0 && state < static_cast<int16_t>(kSaveStates)
                                ? SaveScreenStateInfo(rdram, static_cast<uint32_t>(state))[SaveStateInfo::message].get()
                                : int16_t{-1};
    const int16_t shown = c[SaveScreenContext::message_shown];
    // A, Z and B are dropped in three cases: another message than the state's own is shown and the
    // window call gives nonzero, the state's own message is shown and the call gives -1, or a
    // glide is running. With shown and message both 7, a result of 1 keeps the buttons and -1
    // drops them. Other buttons pass through.
    if ((shown != message && window != 0) || (shown == message && window == -1) || (flags & sf::kGliding) != 0) {
        word &= static_cast<uint16_t>(~(ButtonMask_A(rdram) | ButtonMask_Z(rdram) | ButtonMask_B(rdram)));
    }

    const float x = c[SaveScreenContext::cursor_x], y = c[SaveScreenContext::cursor_y];
    const View<SpriteSet> cursor = c[SaveScreenContext::cursor_set];
    // The object and record addresses and the part count must all be nonzero before the animation
    // calls and the position loop may use them.
    if (cursor[SpriteSet::objects] != 0 && cursor[SpriteSet::records] != 0 && cursor[SpriteSet::parts] != 0) {
        const GuestAddr objects = cursor.addr_of(SpriteSet::objects), records = cursor.addr_of(SpriteSet::records);
        int32_t r;
        // Tests the filtered word, so a press that the screen ignores doesn't start the press
        // animation either.
        if ((word & (ButtonMask_A(rdram) | ButtonMask_Z(rdram))) != 0) {
            r = call(func_800B202C, rdram, ctx, {objects, records, kCursorPress, kCursorAnimation, x, y, 0u});
        } else {
            // A cursor whose last load failed has no frames to step; it waits for the next press.
            r = c[SaveScreenContext::cursor_result];
            if (r >= 0) {
                r = call(func_800B2748, rdram, ctx, {objects, records});
                // A negative result from stepping the current animation switches the cursor to the
                // idle one, which is also how it leaves the press animation.
                if (r < 0) r = call(func_800B202C, rdram, ctx, {objects, records, kCursorIdle, kCursorAnimation, x, y, 0u});
            }
        }
        c[SaveScreenContext::cursor_result] = static_cast<int16_t>(r);
        cursor[SpriteSet::drawn] = static_cast<int16_t>(r);
        const uint32_t parts = cursor[SpriteSet::parts];
        // The position is written to every part on each call, because stepping the animation is
        // given no coordinates.
        for (uint32_t i = 0; i < parts; ++i) {
            const View<GfxObject> o(rdram, cursor[SpriteSet::objects] + GfxObject::kSize * i);
            o[GfxObject::pos(0)] = x;
            o[GfxObject::pos(1)] = y;
        }
    }

    // The first 16 bytes are the area the calling convention reserves for a callee's register
    // arguments; the hotspot copy has to start above it.
    StackFrame frame(ctx, 16 + SaveScreenHotspot::kSize + 4);
    const Hotspot hit(rdram, frame.addr(16));
    // The hit test must follow the movement, as it reads the cursor position from the context. On
    // a miss the local record is never filled, so its data may be read only after a nonzero
    // result. Bit 2 in data marks a hotspot that can be hit but gets no highlight.
    if (call(func_8008A518, rdram, ctx, {hit.addr(), c.addr()}) == 0 || (hit[SaveScreenHotspot::data] & 2u) != 0) {
        c[SaveScreenContext::flags] &= static_cast<uint16_t>(~sf::kHighlightShown);
    } else {
        // The frame object is positioned by the corner x0, y0 and sized by the differences: x0 =
        // -40 and x1 = 40 give a width of 80.
        const View<GfxObject> h = c[SaveScreenContext::highlight];
        h[GfxObject::pos(0)] = static_cast<float>(hit[SaveScreenHotspot::x0].get());
        h[GfxObject::pos(1)] = static_cast<float>(hit[SaveScreenHotspot::y0].get());
        h[GfxObject::size_w] = static_cast<int16_t>(hit[SaveScreenHotspot::x1] - hit[SaveScreenHotspot::x0]);
        h[GfxObject::size_h] = static_cast<int16_t>(hit[SaveScreenHotspot::y1] - hit[SaveScreenHotspot::y0]);
        c[SaveScreenContext::flags] |= sf::kHighlightShown;
    }
    set_v0(ctx, word);
}

// Takes a snapshot of pad 0. func_80089BA4 reads only this snapshot, so it acts on old input
// unless this runs first.
void func_8008CC08(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    const View<ControllerRecord> pad = LatchedPads(rdram, 0);
    c[SaveScreenContext::stick_x] = pad[ControllerRecord::stick_x].get();
    c[SaveScreenContext::stick_y] = pad[ControllerRecord::stick_y].get();
    c[SaveScreenContext::pressed] = pad[ControllerRecord::pressed].get();
}

// Fixes the step from the cursor's position at the time of the call. Calling it again during a
// glide starts a new one from wherever the cursor is, again lasting 30 units.
void func_80089B04(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    const int16_t x = static_cast<int16_t>(a1(ctx)), y = static_cast<int16_t>(a2(ctx));
    c[SaveScreenContext::glide_x] = x;
    c[SaveScreenContext::glide_y] = y;
    c[SaveScreenContext::glide_step_x] = (static_cast<float>(x) - c[SaveScreenContext::cursor_x]) / kGlideFrames;
    c[SaveScreenContext::glide_step_y] = (static_cast<float>(y) - c[SaveScreenContext::cursor_y]) / kGlideFrames;
    c[SaveScreenContext::flags] |= sf::kGliding;
}

// Turns the current end mark into the new record and makes the next record the end mark. The list
// must already hold an end mark; coordinates are cut to 16 bits.
void func_800897A8(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    const uint16_t id = static_cast<uint16_t>(a1(ctx));
    for (uint32_t i = 0; i + 1 < kHotspotRecords; ++i) {
        const Hotspot h = hotspot(c, i);
        if (h[SaveScreenHotspot::id] != kHotspotEnd) continue;
        h[SaveScreenHotspot::id] = id;
        h[SaveScreenHotspot::x0] = static_cast<int16_t>(a2(ctx));
        h[SaveScreenHotspot::y0] = static_cast<int16_t>(a3(ctx));
        h[SaveScreenHotspot::x1] = static_cast<int16_t>(stack_arg(rdram, ctx, 0));
        h[SaveScreenHotspot::y1] = static_cast<int16_t>(stack_arg(rdram, ctx, 1));
        h[SaveScreenHotspot::data] = static_cast<uint16_t>(stack_arg(rdram, ctx, 2));
        // The mark moves one record up, which is why the loop stops one short of the array.
        // Without it the lookups would run on into stale records.
        hotspot(c, i + 1)[SaveScreenHotspot::id] = kHotspotEnd;
        return;
    }
    // The list itself is left unchanged, so the hotspots already in it keep working.
    warn("save screen: the hotspot list is full; hotspot 0x%04X is left out", id);
}

// Looks a hotspot up by id and copies it to the caller's record. It returns 1 with the first
// match, or 0 with the destination untouched; asking for kHotspotEnd gives 0, because the end test
// comes first.
void func_800898D8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr to = a0(ctx);
    const Context c(rdram, a1(ctx));
    const uint16_t id = static_cast<uint16_t>(a2(ctx));
    for (uint32_t i = 0; i < kHotspotRecords; ++i) {
        const Hotspot h = hotspot(c, i);
        const uint16_t hid = h[SaveScreenHotspot::id];
        if (hid == kHotspotEnd) break;
        if (hid == id) {
            copy_hotspot(rdram, to, h);
            return set_v0(ctx, 1);
        }
    }
    set_v0(ctx, 0);
}

// Finds the first hotspot under the cursor, with all four edges included. A record needs x0 <= x1
// and y0 <= y1 to be hit at all, and the destination is written only when the result is 1.
void func_8008A518(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr to = a0(ctx);
    const Context c(rdram, a1(ctx));
    const float x = c[SaveScreenContext::cursor_x], y = c[SaveScreenContext::cursor_y];
    for (uint32_t i = 0; i < kHotspotRecords; ++i) {
        const Hotspot h = hotspot(c, i);
        if (h[SaveScreenHotspot::id] == kHotspotEnd) break;
        if (static_cast<float>(h[SaveScreenHotspot::x0].get()) <= x && x <= static_cast<float>(h[SaveScreenHotspot::x1].get()) &&
            static_cast<float>(h[SaveScreenHotspot::y0].get()) <= y && y <= static_cast<float>(h[SaveScreenHotspot::y1].get())) {
            copy_hotspot(rdram, to, h);
            return set_v0(ctx, 1);
        }
    }
    set_v0(ctx, 0);
}

void func_80089170(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    int32_t left = 0, top = 0;
    sprite_corner(rdram, c, left, top);
    const int16_t state = c[SaveScreenContext::state];
    StackFrame frame(ctx, 16 + 56);
    const GuestAddr text = frame.addr(16);
    for (uint32_t i = 0; i < kMaxElementRows; ++i) {
        const View<SaveElementRow> row(rdram, SaveScreenElementTable + SaveElementRow::kSize * i);
        const int16_t s = row[SaveElementRow::state];
        if (s == -1) break;
        // Only rows of the current state with flag bit 1 become hotspots; the rest of the table is
        // still walked, since the rows of a state need not be adjacent.
        if (s != state || (row[SaveElementRow::flags] & 1u) == 0) continue;
        const uint16_t id = static_cast<uint16_t>(row[SaveElementRow::text_id].get());
        const int32_t length = call(func_8008B388, rdram, ctx, {text, c.addr(), uint32_t{id}});
        // The box is computed from the text length with fixed cells: 5 by 10 for labels, 6 by 12
        // for other texts. Eight characters make 40 by 10 or 48 by 12.
        const bool label = id >= kLabelBase;
        const int32_t width = length * (label ? 5 : 6), height = label ? 10 : 12;
        // Row positions count right and down from the sprite's corner. With the corner at -128,
        // 84, a row at 28, 50 and eight 6 by 12 characters give x from -100 to -52 and y from 22
        // to 34.
        const int32_t x0 = left + row[SaveElementRow::x], y1 = top - row[SaveElementRow::y];
        // The row's flags become the hotspot's data, so a row with bit 2 set is selectable but not
        // highlighted.
        append(rdram, ctx, c, id, x0, y1 - height, x0 + width, y1, row[SaveElementRow::flags]);
    }
}

void func_80089584(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    int32_t left = 0, top = 0;
    sprite_corner(rdram, c, left, top);
    uint32_t j = 0;
    for (int32_t b = 0; b < 2; ++b) {
        for (int32_t r = 0; r < 9; ++r) {
            for (int32_t col = 0; col < 5; ++col) {
                // The three empty cells of the board are skipped before j advances, so ids stay
                // consecutive: 43 in the first block, 44 in the second, which starts at
                // kFirstCharacter + 43.
                if ((b == 0 && r == 7 && (col == 1 || col == 3)) || (b == 1 && r == 0 && col == 2)) continue;
                // Boxes are 16 wide on a pitch of 16, so neighbours share an edge, which goes to
                // the left one as it was added first. Rows are 14 high on a pitch of 15. The first
                // cell of the second block has px 92 and py 5: x from left + 90 to left + 106, y
                // from top - 18 to top - 4.
                const int32_t px = col * 16 + 6 + 86 * b, py = r * 15 + 5;
                append(rdram, ctx, c, static_cast<uint16_t>(hotspot_id::kFirstCharacter + j), left + px - 2, top - py - 13, left + px + 14,
                       top - py + 1, 1);
                ++j;
            }
        }
    }
}

void func_8008A368(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    const int16_t x0 = static_cast<int16_t>(a1(ctx)), y0 = static_cast<int16_t>(a2(ctx));
    const int16_t x1 = static_cast<int16_t>(a3(ctx)), y1 = static_cast<int16_t>(stack_arg(rdram, ctx, 0));
    const uint32_t n = stack_arg(rdram, ctx, 1);
    // The number is unsigned, so a negative argument becomes a large value and is refused here
    // too, before it can index the markers.
    if (n >= 4) return warn("save screen: there is no marker box %d", static_cast<int32_t>(n));
    const View<GfxObject> m = c.at(SaveScreenContext::markers, n);
    m[GfxObject::pos(0)] = static_cast<float>(x0);
    m[GfxObject::pos(1)] = static_cast<float>(y0);
    m[GfxObject::size_w] = static_cast<int16_t>(x1 - x0);
    m[GfxObject::size_h] = static_cast<int16_t>(y1 - y0);
    m[GfxObject::flags] &= ~gfx_flag::kHidden;
    c[SaveScreenContext::flags] |= sf::kMarkersShown;
}

// A negative number hides all four markers, 0 to 3 hides that one, and larger numbers hide none.
// kMarkersShown stays set, since only the objects' own flags change.
void func_8008A46C(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    const int32_t n = static_cast<int32_t>(a1(ctx));
    for (uint32_t i = 0; i < 4; ++i) {
        if (n < 0 || static_cast<uint32_t>(n) == i) c.at(SaveScreenContext::markers, i)[GfxObject::flags] |= gfx_flag::kHidden;
    }
}

void func_8008B1D8(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    const GuestAddr object = a1(ctx);
    float alpha = c[SaveScreenContext::highlight_alpha];
    float change = c[SaveScreenContext::highlight_change];
    alpha += change * FrameStep(rdram);
    // Clamping along with the reversal keeps the next step inside the range: 126 with a change of
    // 4 becomes 128 and -4, then 124. Reversing alone could leave alpha outside after a shorter
    // frame and flip the direction again.
    if (alpha > 128.0f) {
        alpha = 128.0f;
        change = -change;
    }
    if (alpha < 0.0f) {
        alpha = 0.0f;
        change = -change;
    }
    c[SaveScreenContext::highlight_alpha] = alpha;
    c[SaveScreenContext::highlight_change] = change;
    // The object gets a whole number while the context keeps the fraction, so slow changes still
    // add up.
    store<int16_t>(rdram, object + GfxObject::alpha.offset, static_cast<int16_t>(trunc_w_saturate(alpha)));
    call(func_8008B18C, rdram, ctx, {object});
}

}  // extern "C"
