// The status screen's information panel. The list shows the completion flag list seven items a
// page: every item its number, and its name once its flag is set; the highlight pulses on the
// chosen one of the two choices below. The panel swings in and out with the four background
// layers of layer group 0.
#include "game/menus/info_overlay.h"

#include "game/audio/interface.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/loops/sysmain.h"
#include "game/rules/event_flags.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"

using namespace game;
namespace io = game::info_overlay;

namespace {

using Overlay = View<InfoOverlay>;
using Object = View<GfxObject>;

constexpr uint32_t kPanelLayers = 4;
constexpr float kTurnStep = 3.0f;
// Opening runs from 90 down to 0. Closing starts at -3 and goes on down, so the panel turns the
// same way both times.
constexpr float kOpenAngle = 90.0f, kCloseStart = -3.0f;
// The wider masks contain the single ones: 0x810 is 0x800 with kTurning, and 0x48 is 0x40 with
// kSettled.
constexpr uint32_t kSettled = 0x08, kTurning = 0x10, kTurningShown = 0x810, kSettledShown = 0x48;
constexpr float kStickDeadZone = 15.0f;
constexpr int16_t kAlphaTop = 200;
constexpr int32_t kRowX = 20, kNameX = 56, kRowY0 = 17, kRowHeight = 16, kLabelY = 132, kNextX = 85, kCloseX = 136;
constexpr uint32_t kClearedEntry = 16;

struct ChoiceRect {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<int16_t> x{0}, y{2}, w{4}, h{6};
};

Overlay overlay(uint8_t* rdram, GuestAddr addr) { return Overlay(rdram, addr); }

// The four layer objects of group 0, or none when the group holds no objects.
GuestAddr first_layer(uint8_t* rdram) { return LayerGroups(rdram, 0)[LayerGroup::first]; }
Object layer(uint8_t* rdram, GuestAddr first, uint32_t n) { return Object(rdram, first + n * GfxObject::kSize); }

// Clears before it sets, so a bit named in both masks ends up set; bits in neither keep their
// value.
void set_flags(const Object& o, uint32_t clear, uint32_t set) { o[GfxObject::flags] = (o[GfxObject::flags] & ~clear) | set; }

void set_turn(const Object& o, float angle, float scale) {
    o[GfxObject::rot(0)] = angle;
    o[GfxObject::rot(2)] = angle;
    o[GfxObject::scale(0)] = scale;
    o[GfxObject::scale(1)] = scale;
}

// The text sprite follows the first layer's scale and turn (none: it stays flat and whole).
void follow_first_layer(uint8_t* rdram, const Overlay& c, GuestAddr first) {
    const Object text = c[InfoOverlay::text][TextSprite::object];
    const float scale = first != 0 ? layer(rdram, first, 0)[GfxObject::scale(0)].get() : 1.0f;
    text[GfxObject::scale(0)] = scale;
    text[GfxObject::scale(1)] = scale;
    text[GfxObject::rot(0)] = first != 0 ? layer(rdram, first, 0)[GfxObject::rot(0)].get() : 0.0f;
    text[GfxObject::rot(2)] = first != 0 ? layer(rdram, first, 0)[GfxObject::rot(2)].get() : 0.0f;
}

// One step of a turn on every layer: rotation down by 3 x FrameStep, scale from the new angle.
void turn_step(uint8_t* rdram, GuestAddr first, double divisor) {
    const float step = kTurnStep * FrameStep(rdram);
    for (uint32_t n = 0; n < kPanelLayers; ++n) {
        const Object o = layer(rdram, first, n);
        o[GfxObject::rot(0)] -= step;
        o[GfxObject::rot(2)] -= step;
        // Uses the angle just lowered. With a divisor of 180, say, 90 degrees gives 0.5 and 45
        // gives 0.75; an angle of 0 gives full size whatever the divisor, which is why the opening
        // ends at scale 1.
        const float scale = static_cast<float>(1.0 - static_cast<double>(o[GfxObject::rot(0)].get()) / divisor);
        o[GfxObject::scale(0)] = scale;
        o[GfxObject::scale(1)] = scale;
    }
}

void play(uint8_t* rdram, recomp_context* ctx, int32_t sound) { call(func_800B9000, rdram, ctx, {sound}); }

void clear_texture(uint8_t* rdram, recomp_context* ctx, const Overlay& c, int32_t mode) {
    call(func_8008E184, rdram, ctx, {c.addr_of(InfoOverlay::text), mode});
}

GuestAddr rom_of(uint8_t* rdram, recomp_context* ctx, GuestAddr virt) {
    return static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx,
                                      {virt, load<uint32_t>(rdram, EventAssetArea.base_word), load<uint32_t>(rdram, EventAssetArea.rom_word)}));
}

}  // namespace

extern "C" {

// Builds the overlay and returns 0 even when the heap has no room; the caller learns of that from
// func_8008D0CC, which then answers -1. Order matters: the page, the choice and the sprite's size
// are set before the helpers that read them run.
void func_8008CE90(uint8_t* rdram, recomp_context* ctx) {
    call(func_80021FF8, rdram, ctx, {-1, 32, 0x7FFF});
    call(func_80098BF4, rdram, ctx);
    const GuestAddr addr = heap_alloc(rdram, ctx, InfoOverlay::kSize);
    // Stored before the test, so a failed allocation leaves 0 here and the step and teardown
    // functions see that there is no overlay.
    InfoOverlayPointer(rdram) = addr;
    if (addr == 0) {
        warn("information overlay: no heap for its %u-byte context; the overlay ends at once", InfoOverlay::kSize);
        return set_v0(ctx, 0);
    }
    const Overlay c = overlay(rdram, addr);
    // Cleared whole, so teardown finds no block words left from an earlier owner of the memory.
    for (uint32_t off = 0; off < InfoOverlay::kSize; off += 4) store<uint32_t>(rdram, addr + off, 0u);
    c[InfoOverlay::flags] = uint16_t{0};
    c[InfoOverlay::page] = io::kOpening;
    call(func_8008D29C, rdram, ctx, {addr});
    c[InfoOverlay::list_page] = int16_t{0};
    c[InfoOverlay::choice] = int16_t{0};
    c[InfoOverlay::alpha_step] = int16_t{3};

    const Object h = c[InfoOverlay::highlight];
    call(func_8008E2E0, rdram, ctx, {h.addr()});
    h[GfxObject::colour(0)] = int16_t{255};
    h[GfxObject::colour(1)] = int16_t{0};
    h[GfxObject::colour(2)] = int16_t{0};
    call(func_8008DFA8, rdram, ctx, {addr});
    // Replaces the 128 that func_8008E2E0 wrote. The first pulse computes 200 + 3 = 203, holds
    // alpha at 200 and turns the step downwards.
    h[GfxObject::alpha] = kAlphaTop;

    const View<TextSprite> s = c[InfoOverlay::text];
    const Object so = s[TextSprite::object];
    s[TextSprite::width_in] = 256.0f;
    s[TextSprite::height_in] = 168.0f;
    call(func_8001A690, rdram, ctx, {s.addr()});
    so[GfxObject::cameraMask] = uint16_t{8};
    so[GfxObject::pos(0)] = 0.0f;
    so[GfxObject::pos(1)] = 0.0f;
    so[GfxObject::order_key] = 60;
    call(func_8008E358, rdram, ctx, {s.addr()});
    clear_texture(rdram, ctx, c, 0);

    // Can be 0 when the heap is short. It is not tested here but in func_8008DEC8 at each lookup,
    // and names and labels are then left out.
    c[InfoOverlay::text_table] = static_cast<uint32_t>(call(func_8008DD40, rdram, ctx));
    int16_t count = 0;
    while (load<uint8_t>(rdram, CompletionFlagList + static_cast<uint32_t>(count)) != kCompletionListEnd) ++count;
    c[InfoOverlay::item_count] = count;
    set_v0(ctx, 0);
}

// One step of the overlay: 0 while it lives, -1 once there is none or it has finished. The page's
// handler returns the next page; highlight, page change and text follow in that order. The step in
// which the closing turn ends still draws the text and returns 0, and the next call returns -1.
void func_8008D0CC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr addr = InfoOverlayPointer(rdram);
    if (addr == 0) return set_v0(ctx, -1);
    const Overlay c = overlay(rdram, addr);
    const int16_t page = c[InfoOverlay::page];
    if (page == io::kFinished) return set_v0(ctx, -1);
    // The range test has to come before the handler is chosen, because that choice sends whatever
    // is not kOpening or kList to the closing handler.
    if (page < io::kOpening || page > io::kClosing) {
        warn("information overlay: page %d is none of its pages; closed", page);
        c[InfoOverlay::page] = io::kFinished;
        return set_v0(ctx, -1);
    }
    recomp_func_t* handler = page == io::kOpening ? func_8008D45C : page == io::kList ? func_8008D728 : func_8008D9E4;
    const int16_t next = static_cast<int16_t>(call(handler, rdram, ctx, {addr}));
    // func_8008D29C changes this bit further down, so the highlight first shows one step after the
    // list page is entered, and it is drawn once more in the step that starts the closing.
    if ((c[InfoOverlay::flags] & io::kShowHighlight) != 0) {
        const Object h = c[InfoOverlay::highlight];
        call(MtxUtil_PushIdentity, rdram, ctx);
        call(func_8009A14C, rdram, ctx, {h.addr()});
        call(func_800997D8, rdram, ctx, {h.addr()});
        call(MtxUtil_Pop, rdram, ctx);
    }
    // Setup runs on a change alone. Run at each step, it would put the layers back to 90 or -3 and
    // the turn would not end.
    if (next != page) {
        c[InfoOverlay::page] = next;
        call(func_8008D29C, rdram, ctx, {addr});
    }
    call(func_8008DB7C, rdram, ctx, {addr});
    set_v0(ctx, 0);
}

// Ends the overlay; with no context it does nothing. The text sprite lies inside the context and
// the table's address is kept there, so both are dealt with before the context is released.
void func_8008D23C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr addr = InfoOverlayPointer(rdram);
    if (addr != 0) {
        const Overlay c = overlay(rdram, addr);
        call(func_8001AE90, rdram, ctx, {c.addr_of(InfoOverlay::text)});
        heap_release(rdram, ctx, c[InfoOverlay::text_table]);
        heap_release(rdram, ctx, addr);
    }
    set_v0(ctx, 0);
}

// Sets up the page stored in the context, at creation and at each page change. The per-step
// handlers take over from the angles and flags written here. A page without a case, such as
// kFinished, needs no setup.
void func_8008D29C(uint8_t* rdram, recomp_context* ctx) {
    const Overlay c = overlay(rdram, a0(ctx));
    const Object text = c[InfoOverlay::text][TextSprite::object];
    const GuestAddr first = first_layer(rdram);
    switch (c[InfoOverlay::page].get()) {
        case io::kOpening: {
            const float scale = static_cast<float>(1.0 - static_cast<double>(kOpenAngle) / InfoOpenScale(rdram));
            if (first != 0) {
                for (uint32_t n = 0; n < kPanelLayers; ++n) {
                    set_turn(layer(rdram, first, n), kOpenAngle, scale);
                    set_flags(layer(rdram, first, n), kSettled, kTurningShown);
                }
            }
            set_flags(text, kSettled, kTurningShown);
            break;
        }
        case io::kList:
            c[InfoOverlay::flags] |= io::kShowHighlight;
            break;
        case io::kClosing:
            if (first != 0) {
                for (uint32_t n = 0; n < kPanelLayers; ++n) {
                    const Object o = layer(rdram, first, n);
                    o[GfxObject::rot(0)] = kCloseStart;
                    o[GfxObject::rot(2)] = kCloseStart;
                    set_flags(o, kSettledShown, kTurning);
                }
            }
            set_flags(text, kSettledShown, kTurning);
            c[InfoOverlay::flags] &= static_cast<uint16_t>(~io::kShowHighlight);
            break;
        default:
            break;
    }
    set_v0(ctx, 0);
}

// At a FrameStep of 1, thirty calls take the angle from 90 to 0, and the thirty-first settles the
// panel and returns kList. Without layers there is nothing to turn, so the first call settles.
void func_8008D45C(uint8_t* rdram, recomp_context* ctx) {
    const Overlay c = overlay(rdram, a0(ctx));
    const GuestAddr first = first_layer(rdram);
    if (first != 0 && layer(rdram, first, 0)[GfxObject::rot(0)] > 0.0f) {
        turn_step(rdram, first, InfoOpeningScale(rdram));
        follow_first_layer(rdram, c, first);
        return set_v0(ctx, io::kOpening);
    }
    if (first != 0) {
        for (uint32_t n = 0; n < kPanelLayers; ++n) {
            const Object o = layer(rdram, first, n);
            // A step can pass 0: at a FrameStep of 4 it takes off 12, and the angle goes from 6 to
            // -6. Angle and scale are therefore set outright.
            set_turn(o, 0.0f, 1.0f);
            set_flags(o, kTurning, kSettledShown);
        }
    }
    const Object text = c[InfoOverlay::text][TextSprite::object];
    set_flags(text, kTurningShown, kSettledShown);
    follow_first_layer(rdram, c, first);
    text[GfxObject::scale(0)] = 1.0f;
    text[GfxObject::scale(1)] = 1.0f;
    set_v0(ctx, io::kList);
}

void func_8008D728(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr addr = a0(ctx);
    const Overlay c = overlay(rdram, addr);
    call(func_8008E0A8, rdram, ctx, {addr});
    call(func_8008E380, rdram, ctx, {addr});
    // Second half of a page turn. Mode 1 wipes one buffer, the one the frame buffer index names at
    // that moment, so the step after a turn wipes once more. Done after the press is handled, this
    // would use up a request made in the same step.
    if ((c[InfoOverlay::flags] & io::kClearAgain) != 0) {
        clear_texture(rdram, ctx, c, 1);
        c[InfoOverlay::flags] &= static_cast<uint16_t>(~io::kClearAgain);
    }
    const uint16_t pressed = c[InfoOverlay::pressed];
    if ((pressed & (ButtonMask_A(rdram) | ButtonMask_Z(rdram))) != 0) {
        if (c[InfoOverlay::choice] == 1) {
            play(rdram, ctx, io::kSoundClose);
            return set_v0(ctx, io::kClosing);
        }
        play(rdram, ctx, io::kSoundNext);
        clear_texture(rdram, ctx, c, 1);
        c[InfoOverlay::flags] |= io::kClearAgain;
        // Wraps when the next page would start at or past the count. With seven rows and 20 items,
        // page 2 starts at 14 and is shown, while page 3 would start at 21 and becomes 0.
        int16_t index = static_cast<int16_t>(c[InfoOverlay::list_page] + 1);
        if (index * io::kRowsPerPage >= c[InfoOverlay::item_count]) index = 0;
        c[InfoOverlay::list_page] = index;
    }
    // B closes whichever choice is lit. It is tested after the confirm buttons, so B together with
    // A on the first choice turns the page and then closes.
    if ((pressed & ButtonMask_B(rdram)) != 0) {
        play(rdram, ctx, io::kSoundClose);
        return set_v0(ctx, io::kClosing);
    }
    const uint16_t dirs = c[InfoOverlay::directions];
    // The directions stay set while the pad or stick is held; that is no problem, as the choice is
    // assigned and not stepped. With both bits set left wins, being tested last.
    if ((dirs & ButtonMask_DRight(rdram)) != 0) c[InfoOverlay::choice] = int16_t{1};
    if ((dirs & ButtonMask_DLeft(rdram)) != 0) c[InfoOverlay::choice] = int16_t{0};
    call(func_8008DFA8, rdram, ctx, {addr});
    set_v0(ctx, io::kList);
}

// Turns on from -3 until the first layer's angle is no longer above the limit from game data, then
// returns kFinished. The layers keep the last angle they reached; without layers the first call
// finishes.
void func_8008D9E4(uint8_t* rdram, recomp_context* ctx) {
    const Overlay c = overlay(rdram, a0(ctx));
    const GuestAddr first = first_layer(rdram);
    if (first != 0 && static_cast<double>(layer(rdram, first, 0)[GfxObject::rot(0)].get()) > InfoCloseLimit(rdram)) {
        turn_step(rdram, first, InfoClosingScale(rdram));
        follow_first_layer(rdram, c, first);
        return set_v0(ctx, io::kClosing);
    }
    set_v0(ctx, io::kFinished);
}

void func_8008DB7C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr addr = a0(ctx);
    const Overlay c = overlay(rdram, addr);
    const View<TextSprite> s = c[InfoOverlay::text];
    call(func_8001ABEC, rdram, ctx, {s.addr()});
    const int32_t count = c[InfoOverlay::item_count];
    for (int32_t i = 0; i < io::kRowsPerPage; ++i) {
        // Index over the whole list: row 2 of page 1 is 1 x 7 + 2 = 9, printed as 10. The last
        // page can be short, so the loop stops at the count.
        const int32_t n = c[InfoOverlay::list_page] * io::kRowsPerPage + i;
        if (n >= count) break;
        const int32_t y = kRowHeight * i + kRowY0;
        TextCursorX(rdram) = kRowX;
        TextCursorY(rdram) = y;
        call(func_8008ECE4, rdram, ctx, {kInfoNumberFormat, io::kNumberColour, n + 1});
        const uint8_t flag = load<uint8_t>(rdram, CompletionFlagList + static_cast<uint32_t>(n));
        if (call(func_8005F064, rdram, ctx, {uint32_t{flag}}) != 0) {
            TextCursorX(rdram) = kNameX;
            call(func_8008DE78, rdram, ctx, {addr, n, io::kNameColour});
        }
    }
    TextCursorX(rdram) = kNextX;
    TextCursorY(rdram) = kLabelY;
    call(func_8008DE78, rdram, ctx, {addr, io::kNextLabel, io::kNumberColour});
    TextCursorX(rdram) = kCloseX;
    TextCursorY(rdram) = kLabelY;
    call(func_8008DE78, rdram, ctx, {addr, io::kCloseLabel, io::kNumberColour});
    const Object so = s[TextSprite::object];
    const GuestAddr palette = so[GfxObject::palette];
    if (palette != 0) store<uint16_t>(rdram, palette + 2 * kClearedEntry, 0);
    call(func_8001ACDC, rdram, ctx, {s.addr()});
    // Done in each step on whatever page, so the settled flags func_8008D45C gives the text object
    // last just until here: kSettled goes off again, 0x10 and 0x800 come on.
    set_flags(so, kSettled, kTurningShown);
    call(func_8001ADBC, rdram, ctx, {s.addr()});
    set_v0(ctx, 0);
}

// Builds the table of text addresses, or returns 0. There are two levels: InfoTextTable holds
// addresses, and the word found at each of them is the address of a text. The result belongs to
// the caller, and func_8008D23C releases it with the overlay.
void func_8008DD40(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr result = heap_alloc(rdram, ctx, io::kTableBytes), scratch = heap_alloc(rdram, ctx, io::kTableBytes);
    if (result == 0 || scratch == 0) {
        warn("information overlay: no heap for its text table; the items show their numbers only");
        heap_release(rdram, ctx, result);
        heap_release(rdram, ctx, scratch);
        return set_v0(ctx, 0);
    }
    call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, InfoTextTable), scratch, io::kTableBytes});
    bool ended = false;
    // The first zero word ends the table for good: for words p, q, 0, r the result has two entries
    // and zeros from the third on.
    for (uint32_t i = 0; i < io::kTableWords; ++i) {
        const uint32_t word = load<uint32_t>(rdram, scratch + 4 * i);
        ended = ended || word == 0;
        if (ended) {
            // What the table does not name stays empty rather than as allocated.
            store<uint32_t>(rdram, result + 4 * i, 0u);
            continue;
        }
        call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, word), result + 4 * i, 4u});
    }
    heap_release(rdram, ctx, scratch);
    set_v0_u(ctx, result);
}

void func_8008DE78(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr addr = a0(ctx);
    const uint32_t index = a1(ctx), colour = a2(ctx);
    StackFrame frame(ctx, 40);
    // func_8008DEC8 can write kTextBytes + 1 bytes here, so the frame has to grow with that
    // constant.
    const GuestAddr buffer = frame.addr(0);
    if (call(func_8008DEC8, rdram, ctx, {buffer, addr, index}) < 0) return set_v0(ctx, 0);
    call(func_8008ECE4, rdram, ctx, {kInfoTextFormat, colour, buffer});
    set_v0(ctx, 0);
}

// v0 = the text's length, or -1 when the table names no text at that index.
void func_8008DEC8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr buffer = a0(ctx);
    const Overlay c = overlay(rdram, a1(ctx));
    const uint32_t index = a2(ctx);
    const GuestAddr table = c[InfoOverlay::text_table];
    const uint32_t text = (table != 0 && index < io::kTableWords) ? load<uint32_t>(rdram, table + 4 * index) : 0u;
    if (text == 0) {
        store<uint8_t>(rdram, buffer, 0);
        return set_v0(ctx, -1);
    }
    // Copies a fixed size whatever the text's length, then cuts at the first zero or line feed:
    // ABC followed by a line feed gives length 3. With neither present the length is kTextBytes,
    // and the terminator goes right behind the copied bytes.
    call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, text), buffer, io::kTextBytes});
    uint32_t length = io::kTextBytes;
    for (uint32_t i = 0; i < io::kTextBytes; ++i) {
        const uint8_t b = load<uint8_t>(rdram, buffer + i);
        if (b == 0 || b == '\n') {
            length = i;
            break;
        }
    }
    store<uint8_t>(rdram, buffer + length, 0);
    set_v0_u(ctx, length);
}

void func_8008DFA8(uint8_t* rdram, recomp_context* ctx) {
    const Overlay c = overlay(rdram, a0(ctx));
    const int16_t choice = c[InfoOverlay::choice];
    // The mask keeps the index to 0 or 1; choice 1 reads 8 bytes into the table.
    const View<ChoiceRect> r(rdram, InfoChoiceRects + ChoiceRect::kSize * static_cast<uint32_t>(choice & 1));
    const Object h = c[InfoOverlay::highlight];
    h[GfxObject::pos(0)] = static_cast<float>(r[ChoiceRect::x].get());
    h[GfxObject::pos(1)] = static_cast<float>(r[ChoiceRect::y].get());
    h[GfxObject::size_w] = r[ChoiceRect::w].get();
    h[GfxObject::size_h] = r[ChoiceRect::h].get();
    set_v0(ctx, 0);
}

void func_8008E0A8(uint8_t* rdram, recomp_context* ctx) {
    const Overlay c = overlay(rdram, a0(ctx));
    const Object h = c[InfoOverlay::highlight];
    // Used at a turning point alone, so a change in FrameStep reaches the pulse when alpha next
    // passes 0 or 200. A FrameStep of 2 gives a step of 6.
    const int16_t step = static_cast<int16_t>(trunc_w_saturate(kTurnStep * FrameStep(rdram)));
    int32_t alpha = h[GfxObject::alpha] + c[InfoOverlay::alpha_step];
    // Passing an end holds alpha there and reverses it: from 2 with a step of -3 the sum is -1, so
    // alpha becomes 0 and the step positive. Landing exactly on 0 or 200 reverses one step later.
    if (alpha < 0) {
        alpha = 0;
        c[InfoOverlay::alpha_step] = step;
    }
    if (alpha > kAlphaTop) {
        alpha = kAlphaTop;
        c[InfoOverlay::alpha_step] = static_cast<int16_t>(-step);
    }
    h[GfxObject::alpha] = static_cast<int16_t>(alpha);
    set_v0(ctx, 0);
}

void func_8008E184(uint8_t* rdram, recomp_context* ctx) {
    const View<TextSprite> s(rdram, a0(ctx));
    const Object o = s[TextSprite::object];
    const int32_t mode = static_cast<int32_t>(a1(ctx));
    const int32_t w = trunc_w_saturate(s[TextSprite::width_in]), h = trunc_w_saturate(s[TextSprite::height_in]);
    // One byte a pixel: 256 x 168 makes 43008 bytes a buffer. A width or height that is not
    // positive gives 0 and nothing is cleared.
    const uint32_t bytes = (w > 0 && h > 0) ? static_cast<uint32_t>(w) * static_cast<uint32_t>(h) : 0u;
    auto clear = [&](GuestAddr texture) {
        if (texture == 0) return;
        uint32_t i = 0;
        for (; i + 4 <= bytes; i += 4) store<uint32_t>(rdram, texture + i, 0u);
        for (; i < bytes; ++i) store<uint8_t>(rdram, texture + i, 0);
    };
    if (mode == 0) {
        clear(o[GfxObject::buf_block(0)]);
        clear(o[GfxObject::buf_block(1)]);
    } else {
        clear(o[GfxObject::buf_block(FrameBufferIndex(rdram) & 1u)]);
    }
    set_v0(ctx, 0);
}

void func_8008E2E0(uint8_t* rdram, recomp_context* ctx) {
    const Object h(rdram, a0(ctx));
    call(func_80099E2C, rdram, ctx, {h.addr()});
    h[GfxObject::flags] = 0x10000u;
    h[GfxObject::kind] = int16_t{3};
    h[GfxObject::anchor] = uint16_t{6};
    h[GfxObject::order_key] = 60;
    h[GfxObject::cameraMask] = uint16_t{8};
    h[GfxObject::alpha] = int16_t{128};
    set_v0(ctx, 0);
}

void func_8008E358(uint8_t* rdram, recomp_context* ctx) {
    const Object o = View<TextSprite>(rdram, a0(ctx))[TextSprite::object];
    const GuestAddr palette = o[GfxObject::palette];
    if (palette != 0) {
        store<uint16_t>(rdram, palette + 2 * io::kNameColour, io::kNameRgba);
        store<uint16_t>(rdram, palette + 2 * io::kNumberColour, io::kNumberRgba);
    }
    set_v0(ctx, 0);
}

// The pad goes before the stick, which counts when no direction is held on the pad.
void func_8008E380(uint8_t* rdram, recomp_context* ctx) {
    const Overlay c = overlay(rdram, a0(ctx));
    const uint16_t held = LatchedPad0Held(rdram);
    const uint16_t pad = ButtonMask_DDown(rdram) | ButtonMask_DUp(rdram) | ButtonMask_DRight(rdram) | ButtonMask_DLeft(rdram);
    uint16_t dirs = 0;
    if ((held & pad) != 0) {
        dirs = held;
    } else {
        const float x = LatchedPad0StickX(rdram), y = LatchedPad0StickY(rdram);
        // Exactly 15 does nothing and 16 counts. A diagonal push sets two bits.
        if (x > kStickDeadZone) dirs |= ButtonMask_DRight(rdram);
        if (x < -kStickDeadZone) dirs |= ButtonMask_DLeft(rdram);
        if (y > kStickDeadZone) dirs |= ButtonMask_DUp(rdram);
        if (y < -kStickDeadZone) dirs |= ButtonMask_DDown(rdram);
    }
    c[InfoOverlay::directions] = dirs;
    c[InfoOverlay::pressed] = LatchedPad0Pressed(rdram);
    set_v0(ctx, 0);
}

void func_8008E510(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t first = static_cast<uint16_t>(a0(ctx)), second = static_cast<uint16_t>(a1(ctx));
    for (GuestAddr e = PairTable;; e += 4) {
        // Tested before the load, so a table without its end marker stops the search at the edge
        // of memory.
        if (e + 4 > kRamEnd) {
            warn("pair table: no end marker before the end of memory; no match");
            return set_v0(ctx, 0);
        }
        const uint16_t a = load<uint16_t>(rdram, e);
        if (a == kPairTableEnd) return set_v0(ctx, 0);
        if (a == first && load<uint16_t>(rdram, e + 2) == second) return set_v0(ctx, 1);
    }
}

}  // extern "C"
