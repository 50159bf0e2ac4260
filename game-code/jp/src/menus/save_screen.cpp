// The save screen's entries for the event-scene loop (start, frame, mode change, end), its
// state changes (at once or behind a fade, each through a mode change of the loop), entering a
// state, the cursor bounds, the pak summaries' reset and the event a game continues with.
#include <algorithm>
#include <array>

#include "game/audio/interface.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/lookup.h"
#include "game/loops/event_scene.h"
#include "game/loops/game_state.h"
#include "game/menus/save_screen.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/registry.h"
#include "game/residents/text_sprites.h"
#include "game/resources/sprite_assets.h"
#include "game/rules/event_flags.h"
#include "game/system/boot.h"
#include "game/system/thread.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

using Context = View<SaveScreenContext>;
namespace sf = save_flag;
namespace st = save_state_no;

// Indexes kSpritePartCounts and is also the number handed to func_8008A964, so the idle, text and
// cursor sets share one sprite and one part count.
constexpr uint32_t kScreenSprite = 113;
constexpr uint32_t kCursorIdle = 0x710229, kCursorAnimation = 83;
constexpr float kTextWidth = 256.0f, kTextHeight = 168.0f;
constexpr uint16_t kTextCameraMask = 16;
constexpr int32_t kTextOrderKey = 20;
constexpr uint16_t kWindowHold = 0x1;
constexpr int16_t kLoopStarted = 0x0001;
// Enter handlers may move the state on; a chain longer than the states is a loop.
constexpr uint32_t kMaxEnterChain = kSaveStates + 1;

// The values are word positions in a state's handler row, so their order has to match the guest
// table: kUpdate is read at row + 4 and kDraw at row + 8. They also pick the slot in warned().
enum Handler : uint32_t { kEnter, kUpdate, kDraw };

// One warning per handler the table names without a translated function, per screen.
std::array<bool, kSaveStates * 3>& warned() {
    // Three slots per state, indexed state * 3 + which: the draw handler of state 4 uses slot 14.
    // The array outlives a screen, so func_800831E0 clears it at the start.
    static std::array<bool, kSaveStates * 3> w{};
    return w;
}

// The sign is tested before any cast to unsigned, because a negative state would otherwise turn
// into a huge table index.
bool valid_state(int32_t s) { return s >= 0 && s < static_cast<int32_t>(kSaveStates); }

// Null covers three cases that callers treat alike by making no call: a state out of range, a zero
// entry in the row, and an address that find_function does not know. Only the last one warns.
recomp_func_t* handler(uint8_t* rdram, int16_t state, Handler which) {
    if (!valid_state(state)) return nullptr;
    const View<SaveStateHandlers> row = SaveScreenStateTable(rdram, static_cast<uint32_t>(state));
    const uint32_t addr = load<uint32_t>(rdram, row.addr() + 4 * which);
    if (addr == 0) return nullptr;
    recomp_func_t* f = find_function(addr);
    if (f == nullptr && !warned()[state * 3 + which]) {
        warned()[state * 3 + which] = true;
        warn("save screen: state %d's handler 0x%08X is no game function; it is skipped", state, addr);
    }
    return f;
}

// An invalid state reads row 0 instead of memory outside the table.
View<SaveStateInfo> info(uint8_t* rdram, int16_t state) { return SaveScreenStateInfo(rdram, valid_state(state) ? static_cast<uint32_t>(state) : 0u); }

// func_8008AAA8 gives the object an order key of 60 among its defaults, so the key of 20 has to be
// stored after that call.
void init_box(uint8_t* rdram, recomp_context* ctx, GuestAddr object, int16_t r, int16_t g, int16_t b) {
    call(func_8008AAA8, rdram, ctx, {object, 1u, 1u});
    const View<GfxObject> o(rdram, object);
    o[GfxObject::colour(0)] = r;
    o[GfxObject::colour(1)] = g;
    o[GfxObject::colour(2)] = b;
    o[GfxObject::order_key] = 20;
}

// A sprite with no parts needs no arrays and is not counted as a failure. The count is taken from
// the sprite table and not from the set, because func_8008A964 zeroes the set's own count when an
// allocation fails.
bool set_missing(uint8_t* rdram, const View<SpriteSet>& s) {
    return load_byte(rdram, kSpritePartCounts + kScreenSprite) != 0 && (s[SpriteSet::objects] == 0 || s[SpriteSet::records] == 0);
}

// Returns 0 when the fade was started; func_80088DF4 takes any other value to mean that there is
// no overlay. A change of -16 covers the screen ahead of a state change and 16 uncovers it
// afterwards.
int32_t arm_fade(uint8_t* rdram, recomp_context* ctx, float change) {
    // The request starts 16 bytes up because the MIPS o32 convention leaves the lowest 16 bytes of
    // a caller's frame to the callee for its register arguments.
    StackFrame frame(ctx, 16 + FadeRequest::kSize);
    const View<FadeRequest> r(rdram, frame.addr(16));
    r[FadeRequest::change] = change;
    for (uint32_t i = 0; i < 3; ++i) r[FadeRequest::colour(i)] = 0;
    r[FadeRequest::width] = 320;
    r[FadeRequest::height] = 240;
    r[FadeRequest::x_offset] = 0.0f;
    r[FadeRequest::y] = 10.0f;
    r[FadeRequest::z] = 0.0f;
    r[FadeRequest::order_key] = 1000;
    const int32_t armed = call(func_80016620, rdram, ctx, {r.addr()});
    AreaTransitionType(rdram) = kFadeTransition;
    return armed;
}

// Looks the overlay's process up again on every call instead of keeping its address, so an overlay
// that has gone in the meantime ends the wait.
bool fade_finished(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr p = static_cast<GuestAddr>(call(func_80016074, rdram, ctx, {kResidentFadeOverlay}));
    // Without the overlay there is nothing to wait for.
    if (p == 0) return true;
    return (View<Process>(rdram, p)[Process::state] & process_state::kExitFinished) != 0;
}

// The caller must have stored the wanted state in requested. The current state does not change
// here: func_80083E28 takes requested over once the loop's mode change arrives.
void request_mode(uint8_t* rdram, recomp_context* ctx, const Context& c) {
    const View<SaveStateInfo> i = info(rdram, c[SaveScreenContext::requested]);
    c[SaveScreenContext::requested_mode] = i[SaveStateInfo::mode].get();
    c[SaveScreenContext::requested_sub_mode] = i[SaveStateInfo::sub_mode].get();
    const int32_t sent = call(func_8008B494, rdram, ctx, {int32_t{i[SaveStateInfo::mode].get()}, int32_t{i[SaveStateInfo::sub_mode].get()}});
    c[SaveScreenContext::flags] |= sf::kChangeRequested;
    // A lost mode change would leave the screen waiting for it for ever.
    if (sent != 0) c[SaveScreenContext::op_flags] |= save_op::kModeChangeRepost;
}

// Sends a refused mode change again; the flag goes once the main thread's queue takes it.
void repost_mode_change(uint8_t* rdram, recomp_context* ctx, const Context& c) {
    if ((c[SaveScreenContext::op_flags] & save_op::kModeChangeRepost) == 0) return;
    const uint32_t slot = load<uint8_t>(rdram, MainThreadControl);
    // Only the message is posted again, since func_8008B494 stored the mode pair before the queue
    // refused it. While the queue stays full the flag stays set and the next frame tries once
    // more.
    if (call(Thread_SendMesgNoBlock, rdram, ctx, {slot, ModeChangeMessage, 0u}) == 0) {
        c[SaveScreenContext::op_flags] &= static_cast<uint16_t>(~save_op::kModeChangeRepost);
    }
}

// Releases the texts first and the list last, because the addresses of the texts are read out of
// the list itself.
void free_text_list(uint8_t* rdram, recomp_context* ctx, GuestAddr list, uint32_t bound) {
    if (list == 0) return;
    // A zero entry normally ends the list; the bound stops the walk when no zero is found.
    for (uint32_t i = 0; i < bound; ++i) {
        const GuestAddr t = load<uint32_t>(rdram, list + 4 * i);
        if (t == 0) break;
        heap_release(rdram, ctx, t);
    }
    heap_release(rdram, ctx, list);
}

bool in_game_pair(uint8_t* rdram) { return MenuScreenMode.is(rdram, kSaveMode, kInGameSaveSubMode); }

// A failure and a new game have fixed events. Every other outcome leaves the choice to
// func_80083F28, which goes by the event flags.
int16_t event_for(uint8_t* rdram, recomp_context* ctx, int16_t outcome) {
    if (outcome == save_outcome::kFailed) return kEventFailed;
    if (outcome == save_outcome::kNewGame) return kEventNewGame;
    return static_cast<int16_t>(call(func_80083F28, rdram, ctx));
}

// The start's allocations; false when any failed (each one warns).
bool set_up(uint8_t* rdram, recomp_context* ctx, const Context& c) {
    // A failure does not stop the set-up. The remaining fields still get their values, and
    // func_80083AD0 later releases whatever was obtained.
    bool ok = true;
    for (const SubRecord<SpriteSet> s : {SaveScreenContext::idle_set, SaveScreenContext::text_set, SaveScreenContext::cursor_set}) {
        // The call stands ahead of the test on ok, so all three sets are initialised even when the
        // first one fails.
        call(func_8008A964, rdram, ctx, {c.addr_of(s), kScreenSprite});
        ok = ok && !set_missing(rdram, c[s]);
    }
    c[SaveScreenContext::cursor_x] = 0.0f;
    c[SaveScreenContext::cursor_y] = 0.0f;
    const View<SpriteSet> cursor = c[SaveScreenContext::cursor_set];
    // The load writes through both arrays, so it needs them and at least one part.
    if (cursor[SpriteSet::objects] != 0 && cursor[SpriteSet::records] != 0 && cursor[SpriteSet::parts] != 0) {
        c[SaveScreenContext::cursor_result] = static_cast<int16_t>(
            call(func_800B202C, rdram, ctx,
                 {cursor.addr_of(SpriteSet::objects), cursor.addr_of(SpriteSet::records), kCursorIdle, kCursorAnimation, 0.0f, 0.0f, 0u}));
        // The load's result becomes the number of parts that func_8008B108 draws; a negative
        // result draws nothing.
        cursor[SpriteSet::drawn] = c[SaveScreenContext::cursor_result].get();
    }
    c[SaveScreenContext::flags] |= sf::kCursorShown;

    const View<GfxObject> h = c[SaveScreenContext::highlight];
    call(func_8008AAA8, rdram, ctx, {h.addr(), 1u, 1u});
    h[GfxObject::colour(0)] = int16_t{255};
    h[GfxObject::colour(2)] = int16_t{0};
    h[GfxObject::colour(1)] = h[GfxObject::colour(2)].get();
    // Replaces the order key of 60 that func_8008AAA8 has just stored.
    h[GfxObject::order_key] = 20;
    for (uint32_t n = 0; n < 4; ++n) {
        const GuestAddr m = c.at(SaveScreenContext::markers, n).addr();
        init_box(rdram, ctx, m, 0, 127, 255);
        // The markers start hidden one by one. The kMarkersShown flag is a second condition, which
        // decides whether the frame draws the four at all.
        View<GfxObject>(rdram, m)[GfxObject::flags] |= gfx_flag::kHidden;
    }

    const GuestAddr sprite = heap_alloc(rdram, ctx, TextSprite::kSize);
    c[SaveScreenContext::text_sprite] = sprite;
    if (sprite == 0) {
        warn("save screen: no heap for its text sprite");
        ok = false;
    } else {
        // func_8008A674 reads these two fields back to work out how many texture bytes to clear.
        store<float>(rdram, sprite + TextSprite::width_in.offset, kTextWidth);
        store<float>(rdram, sprite + TextSprite::height_in.offset, kTextHeight);
        call(func_8001A690, rdram, ctx, {sprite});
        const View<GfxObject> o(rdram, sprite);
        o[GfxObject::cameraMask] = kTextCameraMask;
        o[GfxObject::pos(0)] = 0.0f;
        o[GfxObject::pos(1)] = 0.0f;
        o[GfxObject::order_key] = kTextOrderKey;
        call(func_8008C0A4, rdram, ctx, {sprite});
    }
    call(func_8008ABB4, rdram, ctx, {c.addr()});
    call(func_8008AD88, rdram, ctx, {c.addr()});
    // func_800831E0 clears op_flags just before this function runs, so a set bit here was raised
    // during this set-up and not left from earlier.
    if ((c[SaveScreenContext::op_flags] & save_op::kStartFailed) != 0) ok = false;

    c[SaveScreenContext::message_shown] = int16_t{-1};
    c[SaveScreenContext::copy_mark] = int16_t{0};
    // Only a provisional value: when this function returns false, func_800831E0 overwrites the
    // outcome.
    c[SaveScreenContext::outcome] = save_outcome::kNormal;
    for (uint32_t s = 0; s < kSaveSlots; ++s) c[SaveScreenContext::slot_copy(s)] = 0u;
    const GuestAddr buffer = heap_alloc(rdram, ctx, kSaveNoteBytes);
    c[SaveScreenContext::buffer] = buffer;
    if (buffer == 0) {
        warn("save screen: no heap for its save buffer");
        ok = false;
    }
    c[SaveScreenContext::blink_timer] = 0.0f;
    c[SaveScreenContext::highlight_alpha] = 128.0f;
    c[SaveScreenContext::highlight_change] = 5.0f;
    return ok;
}

}  // namespace

extern "C" {

// Prepares the context and enters the first state directly, without a mode change. On a failure it
// returns early and leaves a trace for func_80083700 to find: a null context pointer or the
// kStartFailed bit.
void func_800831E0(uint8_t* rdram, recomp_context* ctx) {
    warned().fill(false);
    const bool in_game = in_game_pair(rdram);
    const GuestAddr addr = heap_alloc(rdram, ctx, SaveScreenContext::kSize);
    SaveScreenContextPointer(rdram) = addr;
    // Done ahead of the allocation check, so that a kSaveDone left from an earlier screen is gone
    // on the failing paths too.
    MenuModeFlags(rdram) = static_cast<int16_t>((MenuModeFlags(rdram) & ~(menu_flag::kSaveDone | kMenuSkipSave)) | kLoopStarted);
    if (addr == 0) {
        // Nothing to run on: the first frame ends the screen as a failure of its side.
        warn("save screen: no heap for its context; the screen ends");
        return;
    }
    // Zeroed pointers let set_up stop halfway in effect: func_80083AD0 sees zero, not stale heap
    // contents, in each field that was not filled.
    recomp::guest::fill_guest(rdram, addr, 0, SaveScreenContext::kSize);
    const Context c(rdram, addr);
    c.at(SaveScreenContext::hotspots, 0)[SaveScreenHotspot::id] = kHotspotEnd;
    // -1 means that no fade is running; func_80088F50 does nothing in that phase.
    c[SaveScreenContext::fade_phase] = int16_t{-1};
    if (in_game) {
        // Assigned and not or-ed in, so it has to come before set_up, which adds kCursorShown to
        // the same field.
        c[SaveScreenContext::flags] = sf::kInGame;
        c[SaveScreenContext::state] = st::kCheckInGame;
    } else {
        c[SaveScreenContext::flags] = uint16_t{0};
        c[SaveScreenContext::state] = st::kCheckTitle;
        call(AudioGeneral_PlayBGM, rdram, ctx, {int32_t{kTitleMusic}});
    }
    // Must precede set_up, which reads kStartFailed back from this field.
    c[SaveScreenContext::op_flags] = uint16_t{0};
    if (!set_up(rdram, ctx, c)) {
        warn("save screen: not everything it needs could be allocated; the screen ends");
        c[SaveScreenContext::op_flags] |= save_op::kStartFailed;
        // In game, kNormal lets the event flags choose how play goes on. From the title, kFailed
        // leads to the fixed kEventFailed.
        c[SaveScreenContext::outcome] = in_game ? save_outcome::kNormal : save_outcome::kFailed;
        return;
    }
    call(func_8003168C, rdram, ctx);
    // Needs the finished set-up, because entering a state clears the text sprite's textures.
    call(func_80088CC4, rdram, ctx, {addr});
    call(func_80031C34, rdram, ctx, {uint32_t{kWindowHold}});
}

// Runs one frame: pending mode change, fade step, drawing into the text sprite, input, the state's
// update, then the visible objects. A different state returned by the update is only requested at
// the very end.
void func_80083700(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr addr = SaveScreenContextPointer(rdram);
    // A start that failed is reported as done on each frame, and nothing in the context beyond
    // op_flags is touched.
    if (addr == 0 || (Context(rdram, addr)[SaveScreenContext::op_flags] & save_op::kStartFailed) != 0) {
        MenuModeFlags(rdram) |= menu_flag::kSaveDone;
        return;
    }
    const Context c(rdram, addr);
    repost_mode_change(rdram, ctx, c);
    // The fade advances only while kFading is set. When it reports completion the flag goes at
    // once, so the update below already runs in this same frame.
    if ((c[SaveScreenContext::flags] & sf::kFading) != 0 && call(func_80088F50, rdram, ctx, {addr}) != 0) {
        c[SaveScreenContext::flags] &= static_cast<uint16_t>(~sf::kFading);
    }
    call(func_8008AF5C, rdram, ctx, {addr});
    // Read once, so that the draw handler, the update handler and the comparison at the end of the
    // frame all refer to the same state.
    const int16_t state = c[SaveScreenContext::state];
    const GuestAddr sprite = c[SaveScreenContext::text_sprite];
    // A text sprite that got no texture (its creation warned) is not drawn into.
    const bool textured = load<uint32_t>(rdram, sprite + GfxObject::buf_block(0).offset) != 0 &&
                          load<uint32_t>(rdram, sprite + GfxObject::buf_block(1).offset) != 0;
    recomp_func_t* draw = textured ? handler(rdram, state, kDraw) : nullptr;
    if (draw != nullptr) {
        call(func_8001ABEC, rdram, ctx, {sprite});
        call(draw, rdram, ctx, {addr});
        const GuestAddr palette = load<uint32_t>(rdram, sprite + GfxObject::palette.offset);
        // Clears the halfword 0x20 bytes into the palette. It comes after the draw handler, so the
        // zero stands whatever that handler stored there.
        if (palette != 0) store<uint16_t>(rdram, palette + 0x20, 0);
        call(func_8001ACDC, rdram, ctx, {sprite});
        call(func_8001ADBC, rdram, ctx, {sprite});
    }
    call(func_8008CC08, rdram, ctx, {addr});
    // Called during a fade as well, although the result is then passed to nobody.
    const uint16_t input = static_cast<uint16_t>(call(func_80089BA4, rdram, ctx, {addr}));
    int16_t next = state;
    // Skipping the update during a fade keeps next equal to state, so a second change cannot be
    // requested while the first is still under way.
    if ((c[SaveScreenContext::flags] & sf::kFading) == 0) {
        if (recomp_func_t* update = handler(rdram, state, kUpdate)) {
            next = static_cast<int16_t>(call(update, rdram, ctx, {addr, uint32_t{input}}));
            // The result becomes a table index later on, so a number out of range is dropped here
            // and the state remains.
            if (!valid_state(next)) {
                warn("save screen: state %d asked for state %d; it stays", state, next);
                next = state;
            }
        }
    }
    call(func_8008A808, rdram, ctx, {addr});
    // Taken after the update handler and func_8008A808, so that an object they show or hide is
    // already right in this frame.
    const uint16_t flags = c[SaveScreenContext::flags];
    if ((flags & sf::kTextShown) != 0) call(func_8008B108, rdram, ctx, {c.addr_of(SaveScreenContext::text_set)});
    if ((flags & sf::kIdleShown) != 0) call(func_8008B108, rdram, ctx, {c.addr_of(SaveScreenContext::idle_set)});
    if ((flags & sf::kMarkersShown) != 0) {
        for (uint32_t n = 0; n < 4; ++n) call(func_8008B18C, rdram, ctx, {c.at(SaveScreenContext::markers, n).addr()});
    }
    if ((flags & sf::kHighlightShown) != 0) call(func_8008B1D8, rdram, ctx, {addr, c.addr_of(SaveScreenContext::highlight)});
    if ((flags & sf::kCursorShown) != 0) call(func_8008B108, rdram, ctx, {c.addr_of(SaveScreenContext::cursor_set)});
    if (next != state) {
        c[SaveScreenContext::requested] = next;
        // A result of 0 means a fade was armed and func_80088F50 will send the request later. A
        // result of 1 means the mode change has already been requested, and there is no fade to
        // step.
        if (call(func_80088DF4, rdram, ctx, {addr}) == 0) c[SaveScreenContext::flags] |= sf::kFading;
    }
}

// Expects the new state in requested. Returns 0 when the change waits behind a fade and 1 when it
// was requested at once.
void func_80088DF4(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    if ((c[SaveScreenContext::flags] & sf::kImmediate) == 0) {
        if (arm_fade(rdram, ctx, -16.0f) == 0) {
            c[SaveScreenContext::fade_phase] = int16_t{0};
            return set_v0(ctx, 0);
        }
        // No fade overlay to cover the change: it is made at once.
        warn("save screen: no fade overlay; the state change is made at once");
    }
    request_mode(rdram, ctx, c);
    // kImmediate counts for one change only; the next one fades again unless the flag is set anew.
    c[SaveScreenContext::flags] &= static_cast<uint16_t>(~sf::kImmediate);
    set_v0(ctx, 1);
}

// Takes at most one phase per call: 0 waits until the screen is covered, 1 requests the mode
// change, 2 starts the uncovering fade, 3 waits for it and 4 finishes. Returns 1 from phase 4
// alone, and 0 otherwise.
void func_80088F50(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    int32_t complete = 0;
    switch (c[SaveScreenContext::fade_phase]) {
        case 0:
            if (fade_finished(rdram, ctx)) c[SaveScreenContext::fade_phase] = int16_t{1};
            break;
        case 1:
            // Reached only after the covering fade has finished, so the old state's picture is
            // hidden when the change is requested.
            request_mode(rdram, ctx, c);
            c[SaveScreenContext::fade_phase] = int16_t{2};
            break;
        case 2:
            // The result is not needed: if the overlay has gone, fade_finished returns true in
            // phase 3 and the sequence still reaches its end.
            arm_fade(rdram, ctx, 16.0f);
            c[SaveScreenContext::fade_phase] = int16_t{3};
            break;
        case 3:
            if (fade_finished(rdram, ctx)) c[SaveScreenContext::fade_phase] = int16_t{4};
            break;
        case 4:
            c[SaveScreenContext::fade_phase] = int16_t{-1};
            complete = 1;
            break;
        default:
            break;
    }
    set_v0(ctx, complete);
}

void func_8008B494(uint8_t* rdram, recomp_context* ctx) {
    // Stored before the message goes out, so the new pair is in place when the main thread
    // receives it. It stays stored when the queue is full.
    MenuScreenMode.set(rdram, static_cast<int16_t>(a0(ctx)), static_cast<int16_t>(a1(ctx)));
    const uint32_t slot = load<uint8_t>(rdram, MainThreadControl);
    // 0 when the main thread's queue took the message, -1 when it was full.
    set_v0(ctx, call(Thread_SendMesgNoBlock, rdram, ctx, {slot, ModeChangeMessage, 0u}));
}

// Handles the arrival of the mode change: requested becomes the current state and its entry runs.
// Returns 0 on all paths, including those without a usable context.
void func_80083E28(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, 0);
    const GuestAddr addr = SaveScreenContextPointer(rdram);
    if (addr == 0) return;
    const Context c(rdram, addr);
    if ((c[SaveScreenContext::op_flags] & save_op::kStartFailed) != 0) return;
    c[SaveScreenContext::flags] &= static_cast<uint16_t>(~sf::kChangeRequested);
    // Must come before the next line, which overwrites the state being left.
    c[SaveScreenContext::previous] = c[SaveScreenContext::state].get();
    c[SaveScreenContext::state] = c[SaveScreenContext::requested].get();
    call(func_80088CC4, rdram, ctx, {addr});
    // Set again because the calls made while entering the state may have left another value in v0.
    set_v0(ctx, 0);
}

// Enters the current state and follows any moves its entry handler makes. If state 2's entry sets
// state 5 and that entry changes nothing, the loop makes two passes and the cursor bounds come
// from state 5.
void func_80088CC4(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    call(func_8008A674, rdram, ctx, {c[SaveScreenContext::text_sprite].get()});
    for (uint32_t chain = 0; chain < kMaxEnterChain; ++chain) {
        const int16_t state = c[SaveScreenContext::state];
        call(func_8008A788, rdram, ctx, {c.addr()});
        // Empties the list ahead of the entry handler, so hotspots of the previous state cannot
        // reach the new bounds.
        c.at(SaveScreenContext::hotspots, 0)[SaveScreenHotspot::id] = kHotspotEnd;
        // The end state runs no entry handler and gets no bounds; it only tells the loop that the
        // screen is done.
        if (state == st::kEnd) {
            MenuModeFlags(rdram) |= menu_flag::kSaveDone;
            return;
        }
        if (recomp_func_t* enter = handler(rdram, state, kEnter)) call(enter, rdram, ctx, {c.addr()});
        // An unchanged state means the chain has settled. The bounds are computed only now because
        // they can depend on hotspots the entry has filled in.
        if (c[SaveScreenContext::state] == state) {
            call(func_8008997C, rdram, ctx, {c.addr()});
            return;
        }
        if (!valid_state(c[SaveScreenContext::state])) {
            warn("save screen: state %d's entry moved to state %d; it stays", state, c[SaveScreenContext::state].get());
            // Puts the old state back; the next pass enters it again, and kMaxEnterChain limits
            // how often that can repeat.
            c[SaveScreenContext::state] = state;
        }
    }
    warn("save screen: the states' entries keep moving on; the last one stays");
    call(func_8008997C, rdram, ctx, {c.addr()});
}

// Uses a fixed area of -140 to 123 by -53 to 94, unless the state's bounds_kind is 1; then the
// bounds enclose its hotspots.
void func_8008997C(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    int16_t min_x = -140, min_y = -53, max_x = 123, max_y = 94;
    if (info(rdram, c[SaveScreenContext::state])[SaveStateInfo::bounds_kind] == 1) {
        // The limits start swapped so that the first hotspot pulls them in. Hotspots spanning x 10
        // to 50 and -30 to 20 give min_x = -30 and max_x = 50. An empty list leaves the swapped
        // values.
        min_x = 123;
        min_y = 94;
        max_x = -140;
        max_y = -53;
        for (uint32_t i = 0; i < kHotspotRecords; ++i) {
            const View<SaveScreenHotspot> h = c.at(SaveScreenContext::hotspots, i);
            if (h[SaveScreenHotspot::id] == kHotspotEnd) break;
            min_x = std::min<int16_t>(min_x, h[SaveScreenHotspot::x0]);
            min_y = std::min<int16_t>(min_y, h[SaveScreenHotspot::y0]);
            max_x = std::max<int16_t>(max_x, h[SaveScreenHotspot::x1]);
            max_y = std::max<int16_t>(max_y, h[SaveScreenHotspot::y1]);
        }
    }
    c[SaveScreenContext::min_x] = min_x;
    c[SaveScreenContext::min_y] = min_y;
    c[SaveScreenContext::max_x] = max_x;
    c[SaveScreenContext::max_y] = max_y;
}

// Picks the following event and gives back what the start allocated. Everything needed from the
// context is read before the context itself is released.
void func_80083AD0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr addr = SaveScreenContextPointer(rdram);
    NextAreaId.set(rdram, 1, 1);
    if (addr == 0) {
        MenuModeFlags(rdram) &= static_cast<int16_t>(~kMenuSkipSave);
        // With no context there is no stored outcome, so the menu's mode pair decides, with the
        // same result as in func_800831E0's failure path.
        EventNumber(rdram) = event_for(rdram, ctx, in_game_pair(rdram) ? save_outcome::kNormal : save_outcome::kFailed);
        return;
    }
    const Context c(rdram, addr);
    // A copy, because kInGame is still tested after the context has been released.
    const uint16_t flags = c[SaveScreenContext::flags];
    if ((flags & sf::kNoSlot) != 0) {
        MenuModeFlags(rdram) |= kMenuSkipSave;
    } else {
        MenuModeFlags(rdram) &= static_cast<int16_t>(~kMenuSkipSave);
    }
    EventNumber(rdram) = event_for(rdram, ctx, c[SaveScreenContext::outcome]);
    for (const SubRecord<SpriteSet> s : {SaveScreenContext::idle_set, SaveScreenContext::text_set, SaveScreenContext::cursor_set}) {
        call(func_8008AA44, rdram, ctx, {c.addr_of(s)});
    }
    heap_release(rdram, ctx, c[SaveScreenContext::message_addrs]);
    // The bound is one more than the number of words in kMessageIndexBytes, which leaves room for
    // a closing zero entry.
    free_text_list(rdram, ctx, c[SaveScreenContext::message_texts], kMessageIndexBytes / 4 + 1);
    heap_release(rdram, ctx, c[SaveScreenContext::label_addrs]);
    free_text_list(rdram, ctx, c[SaveScreenContext::label_texts], kLabelIndexBytes / 4 + 1);
    const GuestAddr sprite = c[SaveScreenContext::text_sprite];
    if (sprite != 0) {
        // Runs while the sprite's memory is still allocated, since it works on the sprite that the
        // next line releases.
        call(func_8001AE90, rdram, ctx, {sprite});
        heap_release(rdram, ctx, sprite);
    }
    for (uint32_t s = 0; s < kSaveSlots; ++s) heap_release(rdram, ctx, c[SaveScreenContext::slot_copy(s)]);
    heap_release(rdram, ctx, c[SaveScreenContext::buffer]);
    // Last of the releases, because the other addresses are read from this block.
    heap_release(rdram, ctx, addr);
    call(func_80031728, rdram, ctx);
    call(func_80031C04, rdram, ctx, {uint32_t{kWindowHold}});
    // The start plays the title music only outside the game, so only that case fades it out.
    if ((flags & sf::kInGame) == 0) call(AudioGeneral_BGMFadeOut, rdram, ctx, {32});
}

// Returns the pak data to a blank state: status flags, free note count and the summary of each
// save slot.
void func_80083EAC(uint8_t* rdram, recomp_context* ctx) {
    store<uint32_t>(rdram, PakStatusFlags.addr, 0u);
    PakFreeNotes(rdram) = int16_t{0};
    for (uint32_t n = 0; n < kSaveSlots; ++n) call(func_8008C0D8, rdram, ctx, {PakSlotSummaries.at(n)});
}

// Walks a list of halfword pairs, a flag and then its event, 4 bytes apart: pair 2 has its flag at
// offset 8 and its event at 10. The first flag found set wins, so the list order is the priority.
void func_80083F28(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < kMaxEventPairs; ++i) {
        const int16_t flag = load<int16_t>(rdram, SaveScreenEventList + 4 * i);
        // -1 closes the list; kMaxEventPairs stops the walk if there is no such entry.
        if (flag == -1) break;
        if (call(func_8005F064, rdram, ctx, {int32_t{flag}}) != 0) return set_v0(ctx, load<int16_t>(rdram, SaveScreenEventList + 4 * i + 2));
    }
    set_v0(ctx, kNoEvent);
}

}  // extern "C"
