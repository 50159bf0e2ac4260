/*
 * Runs the message window: a ring of text addresses, a state machine that types, holds and ends
 * one text after another, and the counter and side panels updated along with it. Callers open the
 * window, queue texts, ask for its progress and close it through small functions that mostly just
 * change shared state and return a code in v0. The visible work happens in frame_update, which
 * reads that state once a frame and moves it from ready to showing and back, or through closing to
 * the rest state. A text keeps its ring slot until it has ended, and a zero slot means that
 * nothing waits.
 */
#include "game/world/message_window.h"

#include <algorithm>
#include <string>

#include "game/audio/interface.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/area_entry.h"
#include "game/loops/game_state.h"
#include "game/resources/model_resources.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"
#include "game/text/format.h"
#include "game/text/renderer.h"
#include "game/text/stacks.h"
#include "game/world/frame_services.h"
#include "game/world/hud.h"

namespace game {

namespace {

namespace ws = window_state;

bool is_open(uint8_t* rdram) { return MessageWindowState(rdram) > ws::kClosedMax; }
// Masking works only while kMessageRingSize is a power of two. It also wraps downwards: index -1
// becomes the last slot.
uint32_t ring_index(int16_t i) { return static_cast<uint32_t>(i) & (kMessageRingSize - 1); }
Ref<uint32_t> read_slot(uint8_t* rdram) { return MessageTextRing(rdram, ring_index(MessageRingRead(rdram))); }
// With a rest state set, closing goes through the fade in frame_update, which then stores that
// rest state; without one the window closes at once.
int16_t rest_or_zero(uint8_t* rdram) { return MessageRestState(rdram) != 0 ? ws::kClosing : int16_t{0}; }

void clear_ring(uint8_t* rdram) {
    for (uint32_t i = 0; i < kMessageRingSize; ++i) MessageTextRing(rdram, i) = 0u;
    MessageRingRead(rdram) = 0;
    MessageRingWrite(rdram) = 0;
}

// Returns 0 when opened, 1 when already open and -1 when CharacterState is 60 or more. Alpha
// restarts from zero only with a rest state, the one case in which frame_update fades it back in.
// A close request left from earlier is dropped, or it would close the new window as soon as its
// ring was empty.
int32_t open_window(uint8_t* rdram, int16_t mode) {
    if (is_open(rdram)) return 1;
    if (CharacterState(rdram) >= 60) return -1;
    MessageWindowMode(rdram) = mode;
    MessageWindowState(rdram) = ws::kReady;
    if (MessageRestState(rdram) != 0) MessageWindowAlpha(rdram) = 0.0f;
    MessagePendingCount(rdram) = 0;
    MessageCloseRequest(rdram) = 0;
    return 0;
}

// Returns -2 when closed, 0 when ready with no text waiting, 1 when the wait timer is running and
// -1 otherwise. The timer is zero while a text is being typed and is set to 1 at its end, so 1
// tells callers that the text can be dismissed.
int32_t query(uint8_t* rdram) {
    const int16_t state = MessageWindowState(rdram);
    if (state <= ws::kClosedMax) return -2;
    if (state == ws::kReady && read_slot(rdram) == 0u) return 0;
    if (MessageWaitTimer(rdram) != 0.0f) return 1;
    return -1;
}

GuestAddr background() { return LayerObjects.at(kBackgroundLayer); }
void set_background_alpha(uint8_t* rdram, float alpha) {
    // Only the low byte is kept, so callers hold alpha between 0 and 255 beforehand; 256 would
    // come out as 0.
    store<int16_t>(rdram, background() + GfxObject::alpha.offset,
                   static_cast<int16_t>(trunc_w(alpha) & 0xFF));
}

// One step of the roll-in: big amounts in tenths, the last ten at once.
void roll_counter(uint8_t* rdram, recomp_context* ctx) {
    if (CounterPending(rdram) == 0) return;
    if (MessageRestState(rdram) != 0 && !CurrentAreaId.is(rdram, 3, 5)) return;
    if ((GameStateFlags(rdram) & game_flag::kTransitionRunning) != 0) return;
    // The sound plays when the timer is at zero, and the timer returns to zero after passing 16,
    // so a long roll repeats it at intervals and not on each step.
    if (CounterTickTimer(rdram) == 0.0f) {
        call(func_800220F4, rdram, ctx, {int32_t{kCounterSound}});
        call(func_800B9000, rdram, ctx, {int32_t{kCounterSound}});
    }
    CounterTickTimer(rdram) += FrameStep(rdram);
    if (CounterTickTimer(rdram) > 16.0f) CounterTickTimer(rdram) = 0.0f;
    const int32_t p = CounterPending(rdram);
    int32_t s;
    // A pending 250 moves 25, then 22 of the remaining 225, and so on down to 99; from there it
    // moves 10 at a time until the last 9 go together.
    if (p > 100 || p < -100) {
        s = p / 10;
        CounterPending(rdram) = p - s;
    } else if (p > 10) {
        s = 10;
        CounterPending(rdram) = p - 10;
    } else if (p < -10) {
        s = -10;
        CounterPending(rdram) = p + 10;
    } else {
        s = p;
        CounterPending(rdram) = 0;
        CounterTickTimer(rdram) = 0.0f;
    }
    // A falling total stops at zero and the rest of the debt is dropped: total 5 with -30 pending
    // ends as 0 and 0.
    if (p < 0 && wrap_add(CounterTotal(rdram), s) < 1) {
        CounterPending(rdram) = 0;
        CounterTotal(rdram) = 0;
        s = 0;
        CounterTickTimer(rdram) = 0.0f;
    }
    CounterTotal(rdram) = wrap_add(CounterTotal(rdram), s);
}

void slide_panels(uint8_t* rdram) {
    const uint16_t options = MessageWindowOptions(rdram);
    int32_t status = StatusPanelSlide(rdram), bar = BarPanelSlide(rdram);
    // Each panel moves 2 units a call, whatever the frame step, towards 0 when its option is set
    // and towards its far position when not. The clamps matter for the odd limit: -32 goes to -33,
    // not -34.
    status = (options & window_option::kStatusPanel) != 0 ? std::max(status - 2, 0) : std::min(status + 2, 26);
    bar = (options & window_option::kBarPanel) != 0 ? std::min(bar + 2, 0) : std::max(bar - 2, -33);
    StatusPanelSlide(rdram) = static_cast<int16_t>(status);
    BarPanelSlide(rdram) = static_cast<int16_t>(bar);
}

// A text as the window types it: the 96-byte copy ended, "%%" printing "%" and any other '%'
// printing as written (texts carry no arguments); everything else (variables, character pairs)
// goes through the game's formatter, one run between two '%' at a time.
void format_message(uint8_t* rdram, recomp_context* ctx, GuestAddr from, GuestAddr dest, uint32_t room) {
    std::string out;
    StackFrame piece(ctx, kMessageCopySize + 8), formatted(ctx, kMessageBufferSize + 8), no_args(ctx, 16);
    for (uint32_t off = 0; off < 16; off += 4) store<uint32_t>(rdram, no_args.addr(off), 0u);
    uint32_t run_length = 0;
    // Appends the collected run to the output. It has to run before a '%' is added, or the sign
    // would land ahead of the text preceding it: "50% off" goes out as "50", "%" and " off".
    auto flush = [&] {
        if (run_length == 0) return;
        store<uint8_t>(rdram, piece.addr(run_length), 0);
        const uint32_t n = format_text(rdram, ctx, formatted.base(), piece.base(), no_args.base(), kMessageBufferSize);
        for (uint32_t i = 0; i < n; ++i) out += static_cast<char>(load<uint8_t>(rdram, formatted.addr(i)));
        run_length = 0;
    };
    for (uint32_t i = 0; i < kMessageCopySize;) {
        const uint8_t b = load<uint8_t>(rdram, from + i);
        if (b == 0) break;
        if (b == '%') {
            flush();
            const bool pair = i + 1 < kMessageCopySize && load<uint8_t>(rdram, from + i + 1) == '%';
            out += '%';
            i += pair ? 2 : 1;
            continue;
        }
        // A character pair stays whole within one run.
        const uint32_t width = b >= 0x80 && i + 1 < kMessageCopySize ? 2 : 1;
        for (uint32_t k = 0; k < width; ++k) store<uint8_t>(rdram, piece.addr(run_length++), load<uint8_t>(rdram, from + i + k));
        i += width;
    }
    flush();
    if (out.size() + 1 > room) {
        warn("message window: text of %zu characters cut to %u", out.size(), room - 1);
        out.resize(room - 1);
    }
    for (uint32_t i = 0; i < out.size(); ++i) store<uint8_t>(rdram, dest + i, static_cast<uint8_t>(out[i]));
    store<uint8_t>(rdram, dest + static_cast<uint32_t>(out.size()), 0);
}

bool text_blocks_present(uint8_t* rdram) {
    if (MessageTextBuffer(rdram) == 0u || MessageTextImage(rdram) == 0u || MessageTextObjects(rdram) == 0u) return false;
    for (GuestAddr w : kMessageTextureWords) {
        if (load<uint32_t>(rdram, w) == 0u) return false;
    }
    return true;
}

void start_text(uint8_t* rdram, recomp_context* ctx, GuestAddr text) {
    if (!text_blocks_present(rdram)) {
        // Without its blocks the window cannot type: the text counts as shown at once.
        warn("message window: no blocks to type into, text 0x%08X not shown", text);
        // Marking the text as done keeps show_step away from type_text, which needs the blocks,
        // and the nonzero timer lets the text be waited out or dismissed like one that was typed.
        MessageTextDone(rdram) = 1;
        MessageTextVisible(rdram) = 0;
        MessageWaitTimer(rdram) = 1.0f;
    } else {
        const GuestAddr image = MessageTextImage(rdram), buffer = MessageTextBuffer(rdram);
        for (uint32_t off = 0; off < kMessageImageBytes; off += 4) store<uint32_t>(rdram, image + off, 0u);
        MessageTextCursor(rdram) = buffer;
        call(func_80090728, rdram, ctx, {kMessageTextFlags});
        // The ring holds only an address, so the caller's text must stay in place until this copy
        // is made.
        call(SysMem_DmaCopy, rdram, ctx, {text, SharedScratch, kMessageCopySize});
        // The limit is the smaller of the nominal size and what the block can really hold.
        const uint32_t room = std::min(kMessageBufferSize, format_capacity(rdram, buffer));
        if (room > 0) format_message(rdram, ctx, SharedScratch, buffer, room);
        call(func_8008EAA8, rdram, ctx, {0, 0});
        MessageTextDone(rdram) = 0;
        MessageTextVisible(rdram) = 0;
        MessageWaitTimer(rdram) = 0.0f;
    }
    MessageWindowState(rdram) = ws::kShowing;
    // Only the count drops here; the ring slot stays filled until show_step ends the text, which
    // is how mode 0 refuses a second text meanwhile.
    MessagePendingCount(rdram) -= 1;
}

void upload_image(uint8_t* rdram) {
    // Index 0 selects the second half of each texture and any other index the first. The objects
    // are pointed at the same half that is filled below, so address and contents change together.
    const bool second = FrameBufferIndex(rdram) == 0;
    const GuestAddr image = MessageTextImage(rdram), objects = MessageTextObjects(rdram);
    GuestAddr half[3];
    for (uint32_t t = 0; t < 3; ++t) {
        half[t] = load<uint32_t>(rdram, kMessageTextureWords[t]) + (second ? kMessageTextureHalf[t] : 0u);
        store<uint32_t>(rdram, objects + GfxObject::kSize * t + GfxObject::texture.offset, half[t]);
    }
    // Each image row is cut into three neighbouring strips, one per texture, with src running on
    // from strip to strip. Copying goes by 4-byte words, so strip widths must be multiples of 4.
    for (uint32_t row = 0; row < kMessageImageRows; ++row) {
        GuestAddr src = image + row * kMessageImageWidth;
        for (uint32_t t = 0; t < 3; ++t) {
            const GuestAddr dst = half[t] + row * kMessageTextureWidth[t];
            for (uint32_t off = 0; off < kMessageTextureWidth[t]; off += 4) {
                store<uint32_t>(rdram, dst + off, load<uint32_t>(rdram, src + off));
            }
            src += kMessageTextureWidth[t];
        }
    }
}

void type_text(uint8_t* rdram, recomp_context* ctx, uint16_t pressed) {
    if ((pressed & ButtonMask_Z(rdram)) != 0) call(func_80090754, rdram, ctx, {uint32_t{kTextReveal}});
    const GuestAddr before = MessageTextCursor(rdram);
    call(Sys_SwapFrameBuffer, rdram, ctx, {MessageTextImage(rdram).get()});
    call(func_8008EC8C, rdram, ctx, {240.0f, 28.0f});
    call(func_8008ECAC, rdram, ctx, {240.0f, 28.0f});
    // The call gets the address of the cursor variable, not its value, so the cursor is read again
    // afterwards. A zero byte under it means that the whole text is typed.
    call(func_80090E58, rdram, ctx, {MessageTextCursor.addr});
    const GuestAddr cursor = MessageTextCursor(rdram);
    if (load<uint8_t>(rdram, cursor) == 0) {
        MessageTextDone(rdram) = 1;
        MessageWaitTimer(rdram) = 1.0f;
    }
    // The copy is skipped in frames where the cursor did not move.
    if (cursor != before) upload_image(rdram);
}

// False when the text ended this frame (its objects are not drawn then).
bool show_step(uint8_t* rdram, recomp_context* ctx, uint16_t pressed) {
    if (MessageTextDone(rdram) == 0) {
        type_text(rdram, ctx, pressed);
        return true;
    }
    const float timer = MessageWaitTimer(rdram);
    // With the timer disabled the text stays up and Z is ignored too; only a timer already at
    // kMessageTextEnd, as func_80031BB0 sets it, gets past this line.
    if (MessageTimerEnabled(rdram) == 0 && timer < kMessageTextEnd) return true;
    const bool z = (pressed & ButtonMask_Z(rdram)) != 0 && MessageAutoAdvance(rdram) == 0;
    if (timer >= kMessageTextEnd || z) {
        // The slot is zeroed before the index moves on, so it counts as free when the ring comes
        // round again. The next text starts from the ready state in a later frame.
        read_slot(rdram) = 0u;
        MessageRingRead(rdram) = static_cast<int16_t>(ring_index(static_cast<int16_t>(MessageRingRead(rdram) + 1)));
        MessageWindowState(rdram) = ws::kReady;
        return false;
    }
    MessageWaitTimer(rdram) = timer + FrameStep(rdram);
    return true;
}

void draw_text_objects(uint8_t* rdram, recomp_context* ctx) {
    // The first call for a text only sets the flag, so its objects appear one frame later.
    if (MessageTextVisible(rdram) == 0) {
        MessageTextVisible(rdram) = 1;
        return;
    }
    const GuestAddr objects = MessageTextObjects(rdram);
    if (objects == 0u) return;
    // The three text objects take over this one flag from the background, so that they agree with
    // it; their other flags are kept.
    const uint32_t shared = load<uint32_t>(rdram, background() + GfxObject::flags.offset) & gfx_flag::kPrimDepth;
    for (uint32_t t = 0; t < 3; ++t) {
        const GuestAddr o = objects + GfxObject::kSize * t;
        const uint32_t flags = load<uint32_t>(rdram, o + GfxObject::flags.offset);
        store<uint32_t>(rdram, o + GfxObject::flags.offset, (flags & ~gfx_flag::kPrimDepth) | shared);
        call(MtxUtil_Identity, rdram, ctx, {0u});
        call(func_8009A14C, rdram, ctx, {o});
        call(func_800997D8, rdram, ctx, {o});
    }
}

void frame_update(uint8_t* rdram, recomp_context* ctx) {
    roll_counter(rdram, ctx);
    slide_panels(rdram);
    const int16_t state0 = MessageWindowState(rdram);
    if (state0 >= ws::kReady && MessageRestState(rdram) != 0) {
        // At a frame step of 1 the fade from 0 to 255 takes 13 frames, 20 at a time with the last
        // one clamped.
        MessageWindowAlpha(rdram) = std::min(MessageWindowAlpha(rdram) + FrameStep(rdram) * 20.0f, 255.0f);
        set_background_alpha(rdram, MessageWindowAlpha(rdram));
    }
    const uint16_t pressed = LatchedPads(rdram, 0)[ControllerRecord::pressed];
    call(MtxUtil_PushIdentity, rdram, ctx);
    call(func_8002DC14, rdram, ctx);
    call(func_8002E414, rdram, ctx);
    call(func_8002ED14, rdram, ctx);
    // State is read afresh because the calls above run after state0 was taken. The branches below
    // test this copy, so a state set in one of them takes effect in the next frame.
    const int16_t state = MessageWindowState(rdram);
    if (state == ws::kClosing || state == ws::kReady || state == ws::kShowing) call(func_8002EC90, rdram, ctx);
    bool draw_text = false;
    if (state == ws::kClosing) {
        float alpha = MessageWindowAlpha(rdram) - FrameStep(rdram) * 20.0f;
        // The window leaves the closing state only once alpha would fall below zero; landing
        // exactly on 0 costs one more frame.
        if (alpha < 0.0f) {
            alpha = 0.0f;
            MessageWindowState(rdram) = int16_t{MessageRestState(rdram).get()};
        }
        MessageWindowAlpha(rdram) = alpha;
        set_background_alpha(rdram, alpha);
    } else if (state == ws::kReady) {
        const GuestAddr text = read_slot(rdram);
        if (text == 0u) {
            // A close request is looked at only when no text waits, so everything already queued
            // is shown first.
            if (MessageCloseRequest(rdram) != 0) {
                MessageCloseRequest(rdram) = 0;
                call(func_8009600C, rdram, ctx);
                MessageWindowState(rdram) = rest_or_zero(rdram);
            }
        } else {
            start_text(rdram, ctx, text);
        }
    } else if (state == ws::kShowing) {
        draw_text = show_step(rdram, ctx, pressed);
    }
    if (draw_text) draw_text_objects(rdram, ctx);
    call(MtxUtil_Pop, rdram, ctx);
}

}  // namespace

}  // namespace game

using namespace game;

extern "C" {

void func_80031874(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, open_window(rdram, 1)); }
void func_8003168C(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, open_window(rdram, 0)); }

void func_800319B0(uint8_t* rdram, recomp_context* ctx) {
    const int16_t mode = MessageWindowMode(rdram), state = MessageWindowState(rdram);
    // Mode 1 takes texts while another is showing. It makes no test for a full ring, so callers
    // must keep unread texts within kMessageRingSize.
    if (mode == 1 && (state < window_state::kReady || state > window_state::kShowing)) return set_v0(ctx, -1);
    if (mode == 0) {
        // Mode 0 allows one text at a time: the slot written last must be empty again and the
        // window ready. With the write index at 0, the slot checked is the last in the ring.
        const uint32_t before = ring_index(static_cast<int16_t>(MessageRingWrite(rdram) - 1));
        if (MessageTextRing(rdram, before) != 0u || state != window_state::kReady) return set_v0(ctx, -1);
    }
    // A null text fills no slot but is still counted as pending and returns 0.
    if (a0(ctx) != 0) {
        MessageTextRing(rdram, ring_index(MessageRingWrite(rdram))) = a0(ctx);
        MessageRingWrite(rdram) = static_cast<int16_t>(ring_index(static_cast<int16_t>(MessageRingWrite(rdram) + 1)));
    }
    MessagePendingCount(rdram) += 1;
    set_v0(ctx, 0);
}

void func_80031AC8(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, query(rdram)); }

// Ends a fully typed text early. The timer is moved to its end value and show_step does the rest
// in the next frame; in any other situation the result is -1 and nothing changes.
void func_80031BB0(uint8_t* rdram, recomp_context* ctx) {
    if (query(rdram) != 1) return set_v0(ctx, -1);
    MessageWaitTimer(rdram) = kMessageTextEnd;
    set_v0(ctx, 0);
}

// Closes without waiting: queued texts are dropped, including one being shown. Returns 1 if the
// window was closed already.
void func_80031728(uint8_t* rdram, recomp_context* ctx) {
    if (!is_open(rdram)) return set_v0(ctx, 1);
    clear_ring(rdram);
    MessageWindowState(rdram) = rest_or_zero(rdram);
    call(func_8009600C, rdram, ctx);
    set_v0(ctx, 0);
}

// Closes only an idle window; if a text is waiting or showing, it returns -1 and leaves everything
// alone.
void func_80031914(uint8_t* rdram, recomp_context* ctx) {
    if (MessageWindowState(rdram) != window_state::kReady || read_slot(rdram) != 0u) return set_v0(ctx, -1);
    MessageWindowState(rdram) = rest_or_zero(rdram);
    call(func_8009600C, rdram, ctx);
    set_v0(ctx, 0);
}

// Empties the queue but keeps the window open and ready for new texts, even if it was closing.
void func_800317E4(uint8_t* rdram, recomp_context* ctx) {
    if (!is_open(rdram)) return set_v0(ctx, 1);
    clear_ring(rdram);
    MessageWindowState(rdram) = window_state::kReady;
    set_v0(ctx, 0);
}

// Leaves the closing to frame_update, which acts on the request once the ring has run empty.
// Returns -2 if the window is not open.
void func_80031B6C(uint8_t* rdram, recomp_context* ctx) {
    if (!is_open(rdram)) return set_v0(ctx, -2);
    MessageCloseRequest(rdram) = 1;
    set_v0(ctx, 0);
}

void func_80031C04(uint8_t* rdram, recomp_context* ctx) {
    MessageWindowOptions(rdram) |= static_cast<uint16_t>(a0(ctx));
    set_v0(ctx, MessageWindowOptions(rdram));
}

// The argument names the bits to clear, not those to keep; the result is the options after the
// change.
void func_80031C34(uint8_t* rdram, recomp_context* ctx) {
    MessageWindowOptions(rdram) &= static_cast<uint16_t>(~a0(ctx));
    set_v0(ctx, MessageWindowOptions(rdram));
}

void func_80031C6C(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, MessageWindowOptions(rdram)); }

void func_800305A4(uint8_t* rdram, recomp_context* ctx) { frame_update(rdram, ctx); }

}  // extern "C"
