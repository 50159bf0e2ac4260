/*
 * Runs the game's main thread as a message loop: func_80000C90 takes one message at a time and
 * hands it to the handler for its type. A retrace builds, draws and submits one frame, then asks
 * func_800020A8 whether the area changes; if so, the loop posts the area-entry message to itself.
 * Area entry first drains the outstanding tasks, then resets timing and clients, and may hand over
 * to a mode area. The handlers share the area ids and flag words in guest memory, while the task
 * count, the queue and an owed entry sit in LoopThread.
 */
#include "game/loops/main_loop.h"
#include "game/scenes/props.h"
#include "game/scenes/scene_dispatch.h"

#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/graphics/cameras.h"
#include "game/system/controller.h"
#include "game/loops/event_scene.h"
#include "game/loops/frame_loop.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/menus/save_screen.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/graphics/layers.h"
#include "game/loops/map_navigation.h"
#include "game/system/mathutil.h"
#include "game/resources/model_matrices.h"
#include "game/system/mtxutil.h"
#include "game/system/os_imports.h"
#include "game/loops/process.h"
#include "game/graphics/render_pass.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/resources/sprite_assets.h"
#include "game/audio/interface.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/registry.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/standins.h"
#include "game/world/world_object_frame.h"
#include "game/world/debug_overlays.h"
#include "game/loops/status_screen.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "recomp/guest_memory.h"
#include "game/world/frame_services.h"
#include "game/world/message_window.h"

namespace game {

namespace {

inline constexpr uint32_t kSpriteRecordSize = 64;
inline constexpr GuestAddr kLayerObjectsGroup0 = 0x801A7340u, kLayerObjectsGroup1 = 0x801A78C0u;
inline constexpr int32_t kViewTransitionResident = 13;
inline constexpr int32_t kFadeResident = 15;
// The count starts again at each finished task, so these retraces have to follow the last
// completion.
inline constexpr uint32_t kQuietRetraces = 5;
inline constexpr uint32_t kMenuBgmFade = 42;

// The loop's guest locals: its own area-entry message, the pause indicator (object and sprite
// record), the copy of view group 0's first object and the received message word.
struct LoopFrame {
    // The sum has to cover the offsets below, each of which starts where the previous block ends.
    // A new local needs both an offset and a term here. The first 0x10 bytes stay unassigned:
    // under the MIPS o32 convention a callee may store its four register arguments there.
    static constexpr uint32_t kSize = 0x10 + SysMessage::kSize + GfxObject::kSize + kSpriteRecordSize + GfxObject::kSize + 8;
    static constexpr uint32_t area_entry = 0x10;
    static constexpr uint32_t indicator = area_entry + SysMessage::kSize;
    static constexpr uint32_t indicator_sprite = indicator + GfxObject::kSize;
    static constexpr uint32_t view_copy = indicator_sprite + kSpriteRecordSize;
    static constexpr uint32_t received = view_copy + GfxObject::kSize;
};

// The main thread with the loop's own locals.
class LoopThread : public MainThread {
public:
    // The base class is given the address of the `received` word in this frame. Only a reference
    // to the frame is kept, so the frame must outlive the thread object.
    LoopThread(uint8_t* rdram, recomp_context* ctx, GuestAddr control, const StackFrame& frame)
        : MainThread(rdram, ctx, control, frame.addr(LoopFrame::received)), rdram_(rdram), frame_(frame) {}

    GuestAddr area_entry() const { return frame_.addr(LoopFrame::area_entry); }
    GuestAddr indicator() const { return frame_.addr(LoopFrame::indicator); }
    GuestAddr indicator_sprite() const { return frame_.addr(LoopFrame::indicator_sprite); }
    GuestAddr view_copy() const { return frame_.addr(LoopFrame::view_copy); }
    // The retraces a held-back thread has not taken yet can fill the queue; a refused entry is
    // posted again once the loop has taken a message, or every frame would wait for it for good.
    void post_area_entry() {
        // The flag goes up even if the post is refused, and on_retrace builds no frame while it is
        // set. Nothing new is drawn from the old area while the entry waits.
        GameStateFlags(rdram_) |= game_flag::kAreaEntryPending;
        entry_owed_ = !post(area_entry());
    }
    void post_owed_entry() {
        // A second refusal leaves the entry owed, so the attempt is repeated on each turn of the
        // loop until the queue accepts it.
        if (entry_owed_) entry_owed_ = !post(area_entry());
    }

private:
    uint8_t* rdram_;
    const StackFrame& frame_;
    bool entry_owed_ = false;
};

struct LoopState {
    // Tells the pause path in on_retrace whether the indicator holds a sprite to free or still
    // needs its object initialised.
    bool indicator_loaded = false;
    // Flips on each paused retrace while L is held on the second pad, so that the game steps on
    // every other one.
    bool step_toggle = false;
};

// The operands are widened to int for the masking and the result is narrowed again: flags 0x0007
// without bits 0x0002 gives 0x0005.
int16_t flags_without(int16_t flags, int16_t bits) { return static_cast<int16_t>(flags & ~bits); }

void clear_game_flags(uint8_t* rdram, int16_t bits) { GameStateFlags(rdram) = flags_without(GameStateFlags(rdram), bits); }
void clear_area_flags(uint8_t* rdram, int16_t bits) { AreaStateFlags(rdram) = flags_without(AreaStateFlags(rdram), bits); }

bool game_flag_set(uint8_t* rdram, int16_t bit) { return (GameStateFlags(rdram) & bit) != 0; }

// Bit 15 of both halves is dropped on the way, so 0x8007 in NextAreaId becomes area 7 and a marker
// in that bit never reaches CurrentAreaId.
void current_from_next(uint8_t* rdram) {
    CurrentAreaId.set(rdram, static_cast<int16_t>(NextAreaId.a(rdram) & 0x7FFF), static_cast<int16_t>(NextAreaId.b(rdram) & 0x7FFF));
}

// The added kAreaRequest bit makes the first half differ from a current id without that bit, which
// is how func_800020A8 notices the request.
void request_area_select(uint8_t* rdram) {
    NextAreaId.set(rdram, static_cast<int16_t>(AreaSelectId.a(rdram) | kAreaRequest), AreaSelectId.b(rdram));
}

// on_area_entry copies the current id into AreaSelectId, so a difference here means that one of
// the two has been changed since the last entry.
bool area_differs_from_select(uint8_t* rdram) {
    return CurrentAreaId.a(rdram) != AreaSelectId.a(rdram) || CurrentAreaId.b(rdram) != AreaSelectId.b(rdram);
}

// The pause indicator's sprite and placement fields; the object is initialised (or its sprite
// freed) by the caller.
void load_indicator(uint8_t* rdram, recomp_context* ctx, LoopThread& t, LoopState& st) {
    call(func_800B1B04, rdram, ctx, {t.indicator(), t.indicator_sprite()});
    // The two floats are passed as raw bit patterns because they travel in integer argument slots.
    call(func_800B1F0C, rdram, ctx,
         {t.indicator(), t.indicator_sprite(), kPauseSprite, kPausePalette, float_bits(0.0f), float_bits(0.0f), 0u});
    const View<GfxObject> o(rdram, t.indicator());
    o[GfxObject::flags] |= 0x208u;
    // This is the largest signed 32-bit value, so no other signed key can sort beyond the
    // indicator.
    o[GfxObject::order_key] = 0x7FFFFFFF;
    o[GfxObject::cameraMask] = static_cast<uint16_t>(call(func_800AD774, rdram, ctx, {2u}));
    st.indicator_loaded = true;
}

// Sets the level to zero and the speed to the positive kFadeSpeed, the opposite sign to the one
// func_800020A8 uses when leaving an area. Without the resident, neither value is touched.
void refill_fade_level(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t fade = find_resident(rdram, ctx, kFadeResident);
    if (fade == 0) return;
    View<FadeOverlay>(rdram, fade)[FadeOverlay::level] = 0.0f;
    TransitionFadeSpeed(rdram) = kFadeSpeed;
}

// The mode areas: map navigation, the menu screen and the save screen run their own loops
// from here and come back through a fresh area entry.
void enter_mode_area(uint8_t* rdram, recomp_context* ctx, LoopThread& t) {
    // In any other area nothing here matches and the entry simply ends. In each branch the queue
    // is emptied before the new entry is posted; the other way round, the entry would be thrown
    // away with the stale messages.
    if (CurrentAreaId.is(rdram, 7, 1) || CurrentAreaId.is(rdram, 7, 2)) {
        call(func_80098BF4, rdram, ctx);
        call(func_800077A0, rdram, ctx, {t.control()});
        t.empty_queue();
        t.post_area_entry();
    } else if (CurrentAreaId.is(rdram, 11, 24)) {
        MenuScreenMode.set(rdram, 11, 24);
        AreaStateFlags(rdram) |= area_flag::kMenuArea;
        call(func_80098BF4, rdram, ctx);
        call(func_80005880, rdram, ctx, {t.control()});
        // Takes over whatever NextAreaId holds when the screen returns. A current id left at 11,
        // 24 would lead the posted entry straight back into this branch.
        current_from_next(rdram);
        GameStateFlags(rdram) |= game_flag::kAreaEntryPending;
        AreaTransitionFlags(rdram) = 0;
        clear_area_flags(rdram, area_flag::kMenuArea);
        refill_fade_level(rdram, ctx);
        t.empty_queue();
        t.post_area_entry();
    } else if (CurrentAreaId.is(rdram, 11, 25)) {
        // With kMenuSkipSave set no screen is opened: the event number comes from func_80083F28
        // and play goes to area 1, 1. Both ids are set alike, so func_800020A8 sees no further
        // difference between them.
        if ((MenuModeFlags(rdram) & kMenuSkipSave) == 0) {
            MenuScreenMode.set(rdram, 11, 25);
            call(func_80098BF4, rdram, ctx);
            call(func_80005880, rdram, ctx, {t.control()});
            current_from_next(rdram);
            refill_fade_level(rdram, ctx);
        } else {
            EventNumber(rdram) = static_cast<int16_t>(call(func_80083F28, rdram, ctx));
            NextAreaId.set(rdram, 1, 1);
            CurrentAreaId.set(rdram, 1, 1);
        }
        GameStateFlags(rdram) |= game_flag::kAreaEntryPending;
        AreaTransitionFlags(rdram) = 0;
        t.empty_queue();
        t.post_area_entry();
    }
}

// A failed area entry parks the thread for good; the screen keeps its last picture.
void on_area_entry(uint8_t* rdram, recomp_context* ctx, LoopThread& t, LoopState& st) {
    // Works in three stages: wait until nothing is in flight, load the area, then reset everything
    // again before play resumes.
    call(func_80098BF4, rdram, ctx);
    // Five quiet retraces mean an empty pipeline on the console, not behind a slower renderer.
    // The entry frees what the frames are drawn from, clears the frame word and resets the
    // scheduler's clients, so it also waits for the frame in flight (its reply would never come
    // after the reset) and for a frame task the scheduler still holds (the next frames would
    // rewrite the list it is drawing).
    for (uint32_t quiet = 0; quiet < kQuietRetraces || t.tasks_in_flight() != 0 || frame_task_out(rdram, t.slot());) {
        // Messages are consumed here without running their handlers, so no new frame is started
        // during the wait. Three retraces, a finished task and five more retraces satisfy the
        // quiet count, as the completion puts it back to zero. Types other than these three are
        // dropped.
        const int16_t type = t.receive();
        if (type == kMsgRetrace || type == kMsgAltRetrace) {
            ++quiet;
        } else if (type == kMsgTaskDone) {
            t.task_done();
            quiet = 0;
        }
    }
    t.reset_timing();
    t.reset_clients();
    st.indicator_loaded = false;
    // A result of 1 is the failure case; the thread is parked here and the steps below are not
    // reached.
    if (call(func_80002F20, rdram, ctx) == 1) game_pause_self(rdram);

    // load_indicator expects an initialised object, so this call has to come first.
    call(func_80099E2C, rdram, ctx, {t.indicator()});
    load_indicator(rdram, ctx, t, st);

    // The second round of resets discards the messages and timing that built up during the load,
    // so the first frame does not inherit them.
    t.clear_tasks();
    t.reset_timing();
    t.reset_clients();
    t.empty_queue();
    t.clear_control_word();
    AreaSelectId.copy_from(rdram, CurrentAreaId);
    // Has to come last: the entry it may post would be lost if the queue were emptied after it.
    enter_mode_area(rdram, ctx, t);
}

void on_view_change(uint8_t* rdram, recomp_context* ctx, LoopThread& t) {
    // The body runs before the test, so one message is taken even with no task in flight. Messages
    // other than a finished task are dropped while draining.
    do {
        if (t.receive() == kMsgTaskDone) t.task_done();
    } while (t.tasks_in_flight() != 0);
    call(func_80005460, rdram, ctx);
    const GuestAddr first = LayerGroups(rdram, 0)[LayerGroup::first];
    // The first object of group 0 is saved before func_80005124 runs, because its position is
    // needed afterwards.
    call(SysMem_Copy8, rdram, ctx, {t.view_copy(), first, GfxObject::kSize});
    call(func_80005124, rdram, ctx, {int32_t{ViewRequestAreaId.a(rdram).get()}, int32_t{ViewRequestAreaId.b(rdram).get()}});
    // The pointer is read again rather than reused, since the call above may have put another
    // object array in the group. Only axes 0 and 1 are carried over; the third keeps its new
    // value.
    const GuestAddr now_first = LayerGroups(rdram, 0)[LayerGroup::first];
    for (uint32_t axis : {0u, 1u}) {
        store<float>(rdram, now_first + GfxObject::pos(axis).offset, load<float>(rdram, t.view_copy() + GfxObject::pos(axis).offset));
    }
    // Next and current id are set to the same area, so the next frame does not take the view
    // change for an area change.
    NextAreaId.copy_from(rdram, ViewRequestAreaId);
    CurrentAreaId.copy_from(rdram, ViewRequestAreaId);
    t.clear_tasks();
    t.empty_queue();
    t.reset_timing();
    t.clear_control_word();
}

// Start counts only if no blocking flag is set. An event number of zero or more also refuses the
// pause, except in debug mode.
bool pause_requested(uint8_t* rdram) {
    if ((AreaStateFlags(rdram) & area_flag::kNoPause) != 0 || (SystemFlags(rdram) & 1u) != 0) return false;
    if (game_flag_set(rdram, game_flag::kNoPause) || game_flag_set(rdram, game_flag::kTransitionRunning)) return false;
    if ((LatchedPad0Pressed(rdram) & ButtonMask_Start(rdram)) == 0) return false;
    return EventNumber(rdram) < 0 || game_flag_set(rdram, game_flag::kDebugMode);
}

void on_retrace(uint8_t* rdram, recomp_context* ctx, LoopThread& t, LoopState& st) {
    // At most two tasks are ever in flight: with one outstanding another frame is built, with two
    // the retrace is skipped, including the controller read.
    if (game_flag_set(rdram, game_flag::kAreaEntryPending) || t.tasks_in_flight() > 1) return;
    BehaviourSyncFlag(rdram) = 1u;
    call(func_80032380, rdram, ctx);
    // Set again because func_80032380 may have changed it; the rest of the frame starts from 1
    // either way.
    BehaviourSyncFlag(rdram) = 1u;
    FrameStartStamp(rdram) = FrameCounter(rdram).get();
    // The list has to be opened before the drawing calls below and is handed over by
    // submit_frame_list near the end.
    begin_frame_list(rdram, ctx);
    if (game_flag_set(rdram, game_flag::kDebugOverlay)) call(func_80033788, rdram, ctx);
    call(func_80032604, rdram, ctx);
    call(func_8000262C, rdram, ctx, {kLayerObjectsGroup0, kLayerObjectsGroup1});
    call(func_80002824, rdram, ctx);
    if (AreaViewMode(rdram) == 1) call(func_80034310, rdram, ctx);
    call(func_8004DEA4, rdram, ctx);
    call(func_800305A4, rdram, ctx);
    call(func_8002A39C, rdram, ctx);
    call(func_80082958, rdram, ctx);
    standins::after_props_frame(rdram, ctx);
    draw_object_list(rdram, ctx);

    if (pause_requested(rdram)) {
        call(func_80098BB8, rdram, ctx);
        // Starting from false makes the first paused retrace with L held on the second pad a
        // stepping one.
        st.step_toggle = false;
        call(func_80021FF8, rdram, ctx, {-1, 32, 0x3FFF});
        // A loaded indicator gives its sprite back before loading again; otherwise the object is
        // initialised. Either way load_indicator finds it ready.
        if (st.indicator_loaded) {
            call(func_800B1BC8, rdram, ctx, {t.indicator(), t.indicator_sprite()});
        } else {
            call(func_80099E2C, rdram, ctx, {t.indicator()});
        }
        load_indicator(rdram, ctx, t, st);
    }

    render_with_carried_object(rdram, ctx);
    call(func_8001635C, rdram, ctx);
    call(func_800BE684, rdram, ctx);

    // Tested after the pause branch, so a change to this bit made there already shows in the same
    // frame.
    if ((SystemFlags(rdram) & 1u) != 0) {
        const View<GfxObject> o(rdram, t.indicator());
        call(MtxUtil_PushIdentity, rdram, ctx);
        o[GfxObject::pos(0)] = kPauseX;
        // The height is written afresh each frame, so the shift below is added once and does not
        // build up. A result of -2 leaves the indicator at kPauseY.
        o[GfxObject::pos(1)] = kPauseY;
        if (call(func_80031AC8, rdram, ctx) != -2) o[GfxObject::pos(1)] += kPauseWindowShift;
        call(func_8009A14C, rdram, ctx, {t.indicator()});
        call(func_800997D8, rdram, ctx, {t.indicator()});
        call(MtxUtil_Pop, rdram, ctx);
    }

    render_draw_lists(rdram, ctx);
    // A refused task (no reply will come) is not counted, or two refusals would stop drawing.
    const bool queued = submit_frame_list(rdram, ctx);
    t.read_controllers();
    call(func_80099450, rdram, ctx);
    // Runs before the area check, so a transition that has ended loses its running flag before a
    // new one can be started and flagged.
    call(func_80001F54, rdram, ctx);
    if (call(func_800020A8, rdram, ctx, {0u}) == kAreaChanged) t.post_area_entry();
    // Counting after the post is harmless to the entry: its message is received only after this
    // handler returns, and on_area_entry then waits for this task too.
    if (queued) t.task_queued();
}

void on_task_done(uint8_t* rdram, recomp_context* ctx, LoopThread& t) {
    // A reply that arrives after the count was cleared is not counted, which keeps the count from
    // dropping below zero.
    if (t.tasks_in_flight() != 0) {
        t.task_done();
        stamp_retrace_time(rdram, ctx);
    }
    if (game_flag_set(rdram, game_flag::kStatusScreen)) {
        call(func_800065BC, rdram, ctx, {t.control()});
        if (area_differs_from_select(rdram)) request_area_select(rdram);
    }
    if (game_flag_set(rdram, game_flag::kEventScene)) {
        // Set after the status-screen test above, so that screen is not opened by this message; if
        // the flag is still set at the next finished task, it opens then.
        GameStateFlags(rdram) |= game_flag::kStatusScreen;
        call(func_80005880, rdram, ctx, {t.control()});
    }
}

void on_paused_retrace(uint8_t* rdram, recomp_context* ctx, LoopThread& t, LoopState& st) {
    call(func_80032604, rdram, ctx);
    // Read once up front, so every test below sees the same buttons even though the controllers
    // are read again on the way.
    const uint16_t pressed = LatchedPad0Pressed(rdram);
    // Play resumes only with no task outstanding; the signed comparison also treats a count below
    // zero as none. Clearing tasks, queue and timing lets the first frame start fresh.
    if (static_cast<int32_t>(t.tasks_in_flight()) <= 0 && (pressed & ButtonMask_Start(rdram)) != 0) {
        call(func_80021FF8, rdram, ctx, {-1, 32, 0x7FFF});
        call(func_80098BF4, rdram, ctx);
        t.clear_tasks();
        t.empty_queue();
        t.reset_timing();
        t.read_controllers();
        return;
    }
    if (!game_flag_set(rdram, game_flag::kDebugMode)) {
        t.read_controllers();
        return;
    }
    // The branches are exclusive and the first match wins: L on the first pad steps once per
    // press, L held on the second pad steps repeatedly, and R on the first pad opens the
    // inspector.
    if ((pressed & ButtonMask_L(rdram)) != 0) {
        t.reset_clients();
        call(func_80098C1C, rdram, ctx);
        t.reset_timing();
        t.read_controllers();
        st.step_toggle = false;
    } else if ((LatchedPad1Held(rdram) & ButtonMask_L(rdram)) != 0) {
        st.step_toggle = !st.step_toggle;
        // With L held from the start of the pause, the first retrace turns the toggle on and
        // steps, the second turns it off and does nothing, and the third steps again.
        if (st.step_toggle) {
            t.reset_clients();
            call(func_80098C1C, rdram, ctx);
            t.read_controllers();
        }
    } else if ((pressed & ButtonMask_R(rdram)) != 0) {
        GameStateFlags(rdram) |= static_cast<int16_t>(game_flag::kInspector | game_flag::kStatusScreen);
        call(func_80098CD8, rdram, ctx);
        call(func_80098BF4, rdram, ctx);
        t.reset_timing();
        t.reset_clients();
        t.clear_tasks();
        t.empty_queue();
        call(func_800065BC, rdram, ctx, {t.control()});
        call(func_80098CFC, rdram, ctx);
        call(func_80098BB8, rdram, ctx);
        call(func_80098C1C, rdram, ctx);
        t.reset_clients();
        t.reset_timing();
        // A newly selected area takes precedence. Otherwise a re-entry of the same area is turned
        // into a request bit on the next id, and the flag is cleared because that bit now carries
        // the request.
        if (area_differs_from_select(rdram)) {
            request_area_select(rdram);
            call(func_80098BF4, rdram, ctx);
            t.reset_timing();
        } else if (game_flag_set(rdram, game_flag::kReenterArea)) {
            clear_game_flags(rdram, game_flag::kReenterArea);
            NextAreaId.a(rdram) |= kAreaRequest;
            call(func_80098BF4, rdram, ctx);
            t.reset_timing();
        }
        t.read_controllers();
    } else {
        t.read_controllers();
    }
}

// Sets `count` pixels one apart from `first`, none outside the buffer.
void paint(uint8_t* rdram, GuestAddr buffer, uint32_t first, uint32_t count, uint32_t step) {
    constexpr uint32_t kPixels = 320 * 240;
    // A pixel is two bytes wide. Starting at pixel 76799 with step 1 and count 4, only one pixel
    // is written, as the next index reaches the limit of 76800.
    for (uint32_t i = 0, p = first; i < count && p < kPixels; ++i, p += step) store<uint16_t>(rdram, buffer + 2 * p, kHaltPixel);
}

void halt_bands(uint8_t* rdram, recomp_context* ctx, GuestAddr fb) {
    for (uint32_t k = 0; k < 16; ++k) {
        paint(rdram, fb, 0, 4, 1);
        // Source and destination overlap by design: copying upwards in 8-byte units, the four
        // painted pixels repeat themselves along the row. A row is 640 bytes, or 80 units, so the
        // first pass copies 79 more after the painted one.
        call(SysMem_Copy64, rdram, ctx, {fb + 8, fb, 80 * (k + 1) - 1});
        // Each band is 0x2800 bytes, or 16 rows, and 15 bands make up the 240 rows. Every pass
        // adds one row per band, until the sixteenth closes the gaps.
        for (uint32_t band = 1; band < 15; ++band) call(SysMem_Copy64, rdram, ctx, {fb + 0x2800 * band, fb, 80 * (k + 1)});
        // On the console, the write-back moves the pixels from the data cache to the memory the
        // video hardware reads. The repeats take up time between the passes.
        for (int i = 0; i < 300; ++i) call(osWritebackDCacheAll_recomp, rdram, ctx);
    }
}

// The dither offsets come from the game's data: one that leaves its cell is not drawn.
void halt_dither(uint8_t* rdram, GuestAddr fb) {
    for (uint32_t k = 0; k < 64; ++k) {
        for (uint32_t x = 0; x < 320; x += 64) {
            for (uint32_t y = 0; y < 240; y += 8) {
                for (uint32_t j = 0; j <= k; ++j) {
                    const uint32_t d = load<uint16_t>(rdram, HaltDitherTable + 2 * j);
                    // An offset counts pixels from the corner of the cell: 645 is row 2, column 5.
                    // Eight pixels 8 apart then cover columns 5 to 61 of a block 64 wide. With row
                    // and column below 8, the last block ends at column 319 of row 239.
                    if (d / 320 >= 8 || d % 320 >= 8) continue;
                    paint(rdram, fb, y * 320 + x + d, 8, 8);
                }
            }
        }
    }
}

void halt_columns(uint8_t* rdram, recomp_context* ctx, GuestAddr fb) {
    for (uint32_t k = 0; k < 6; ++k) {
        // 12800 groups of 6 pixels are exactly the 76800 of the screen, and the sixth pass fills
        // each group. A row of 320 is not a multiple of 6, so the groups shift from row to row and
        // line up again every third row.
        for (uint32_t group = 0; group < 12800; ++group) paint(rdram, fb, 6 * group, k + 1, 1);
    }
    for (int i = 0; i < 800; ++i) call(osWritebackDCacheAll_recomp, rdram, ctx);
}

}  // namespace

}  // namespace game

using namespace game;

extern "C" {

// Thread entry point, with the thread's control address in a0; it does not return. The first entry
// is posted before the loop starts, so the area is set up through the same path as later changes.
void func_80000C90(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(ctx, LoopFrame::kSize);
    LoopThread t(rdram, ctx, a0(ctx), frame);
    LoopState st;
    EventCounter(rdram) = 0u;
    // The type is the first halfword of a message. Both messages get theirs once here, before
    // either can be posted from this loop.
    store<int16_t>(rdram, t.area_entry(), kMsgAreaEntry);
    store<int16_t>(rdram, ModeChangeMessage, kMsgModeChange);
    t.reset_timing();
    t.reset_clients();
    t.post_area_entry();
    for (;;) {
        // Tried before each receive: the previous turn has taken a message out, which may have
        // made room for an entry refused earlier.
        t.post_owed_entry();
        switch (t.receive()) {
            case kMsgRetrace: on_retrace(rdram, ctx, t, st); break;
            case kMsgTaskDone: on_task_done(rdram, ctx, t); break;
            case kMsgPreNmi: call(func_800029BC, rdram, ctx); break;
            case kMsgAltRetrace: on_paused_retrace(rdram, ctx, t, st); break;
            case kMsgAreaEntry: on_area_entry(rdram, ctx, t, st); break;
            case kMsgModeChange: on_view_change(rdram, ctx, t); break;
            default: break;
        }
    }
}

// Called once per built frame; it returns kAreaChanged in v0 when the current id has been switched
// and 0 while there is nothing to do or the transition is still going. A transition whose resident
// cannot be found holds back the change.
void func_800020A8(uint8_t* rdram, recomp_context* ctx) {
    const int32_t transition = AreaTransitionType(rdram);
    uint32_t process = 0;
    if (transition != kNoTransition) {
        process = find_resident(rdram, ctx, transition);
        if (process == 0) {
            set_v0(ctx, 0);
            return;
        }
    }
    const bool reenter = game_flag_set(rdram, game_flag::kReenterArea);
    if (NextAreaId.a(rdram) == CurrentAreaId.a(rdram) && NextAreaId.b(rdram) == CurrentAreaId.b(rdram) && !reenter) {
        set_v0(ctx, 0);
        return;
    }
    // A re-entry keeps the current area and only strips bit 15 from its id; an ordinary change
    // takes over the next id.
    auto change = [&] {
        if (!reenter) {
            current_from_next(rdram);
        } else {
            CurrentAreaId.set(rdram, static_cast<int16_t>(CurrentAreaId.a(rdram) & 0x7FFF), static_cast<int16_t>(CurrentAreaId.b(rdram) & 0x7FFF));
            clear_game_flags(rdram, game_flag::kReenterArea);
        }
    };
    if (game_flag_set(rdram, game_flag::kEventRunning) || transition == kNoTransition) {
        current_from_next(rdram);
        set_v0(ctx, kAreaChanged);
        return;
    }
    const uint32_t state = View<Process>(rdram, process)[Process::state];
    // Checked before the running bit, so a process with both bits set counts as finished.
    if ((state & process_state::kExitFinished) != 0) {
        change();
        set_v0(ctx, kAreaChanged);
        return;
    }
    if ((state & process_state::kRunning) != 0) {
        set_v0(ctx, 0);
        return;
    }
    // Reached only when the transition process is neither running nor finished, that is, when
    // leaving begins. The previous id has to be saved before change() overwrites the current one.
    PreviousAreaId.copy_from(rdram, CurrentAreaId);
    PreviousAreaExitWord(rdram) = AreaExitWord(rdram).get();
    if ((AreaStateFlags(rdram) & area_flag::kFadeBgmOut) != 0) {
        clear_area_flags(rdram, area_flag::kFadeBgmOut);
        call(AudioGeneral_BGMFadeOut, rdram, ctx, {kMenuBgmFade});
    }
    // Bit 15 is masked off in local copies so that a request marker does not spoil the comparison;
    // the stored ids keep it for the later calls.
    const int16_t na = static_cast<int16_t>(NextAreaId.a(rdram) & 0x7FFF), nb = static_cast<int16_t>(NextAreaId.b(rdram) & 0x7FFF);
    const int16_t ca = static_cast<int16_t>(CurrentAreaId.a(rdram) & 0x7FFF), cb = static_cast<int16_t>(CurrentAreaId.b(rdram) & 0x7FFF);
    if ((ca == 1 && cb == 3 && na == 2 && nb == 1) || (ca == 2 && cb == 1 && na == 1 && nb == 3)) {
        clear_area_flags(rdram, area_flag::kFadeBgmOut);
        call(AudioGeneral_BGMFadeOut, rdram, ctx, {kMenuBgmFade});
    }
    if ((AreaStateFlags(rdram) & area_flag::kForceFade) != 0) {
        clear_area_flags(rdram, area_flag::kForceFade);
        AreaTransitionType(rdram) = kFadeTransition;
    }
    if (AreaTransitionType(rdram) == kFadeTransition) {
        const float speed = TransitionFadeSpeed(rdram);
        // Makes the speed negative whatever it was: 0 becomes -kFadeSpeed, 0.25 becomes -0.25, and
        // a negative speed stays as it is.
        if (speed == 0.0f) {
            TransitionFadeSpeed(rdram) = -kFadeSpeed;
        } else if (speed > 0.0f) {
            TransitionFadeSpeed(rdram) = -speed;
        }
        call(func_80016620, rdram, ctx, {TransitionParams.addr});
        GameStateFlags(rdram) |= game_flag::kTransitionRunning;
        // The fade only starts here. The area id is switched by a later call, once the resident
        // reports that the exit has finished.
        set_v0(ctx, 0);
        return;
    }
    // Other transitions switch the area at once and play on into the new one; func_80001F54 clears
    // the running flag when their process is done.
    change();
    GameStateFlags(rdram) |= game_flag::kTransitionRunning;
    set_v0(ctx, kAreaChanged);
}

void func_80001F54(uint8_t* rdram, recomp_context* ctx) {
    // The request waits until no event is running. It is used up even when the track id is
    // negative, in which case nothing is played.
    if (!game_flag_set(rdram, game_flag::kEventRunning) && (AreaStateFlags(rdram) & area_flag::kStartBgm) != 0) {
        clear_area_flags(rdram, area_flag::kStartBgm);
        if (CurrentBgmId(rdram) >= 0) call(AudioGeneral_PlayBGM, rdram, ctx, {CurrentBgmId(rdram).get()});
    }
    if (!game_flag_set(rdram, game_flag::kTransitionRunning)) {
        set_v0(ctx, -1);
        return;
    }
    const int32_t transition = AreaTransitionType(rdram);
    if (transition == kNoTransition) {
        clear_game_flags(rdram, game_flag::kTransitionRunning);
        set_v0(ctx, 0);
        return;
    }
    const uint32_t process = find_resident(rdram, ctx, transition);
    // Returns 0 only on the call that clears the running flag. If the process cannot be found, the
    // flag stays and the result is -1, as it is during a transition.
    if (process != 0 && (View<Process>(rdram, process)[Process::state] & process_state::kTransitionBits) == 0) {
        clear_game_flags(rdram, game_flag::kTransitionRunning);
        set_v0(ctx, 0);
        return;
    }
    set_v0(ctx, -1);
}

void func_8000262C(uint8_t* rdram, recomp_context* ctx) {
    // A null argument leaves the group's current array in place, so either group can be replaced
    // on its own.
    if (a0(ctx) != 0) LayerGroups(rdram, 0)[LayerGroup::first] = a0(ctx);
    if (a1(ctx) != 0) LayerGroups(rdram, 1)[LayerGroup::first] = a1(ctx);
    auto draw_group = [&](uint32_t group) {
        const GuestAddr first = LayerGroups(rdram, group)[LayerGroup::first];
        for (uint32_t i = 0; i < 4; ++i) {
            const GuestAddr o = first + i * GfxObject::kSize;
            const View<GfxObject> v(rdram, o);
            if ((v[GfxObject::flags] & gfx_flag::kLayer) == 0) continue;
            call(MtxUtil_PushIdentity, rdram, ctx);
            call(func_800A7230, rdram, ctx, {o});
            // Rotations do not commute, so the order Z, Y, X is part of the result. The push and
            // pop around them keep one object's matrix from reaching the next.
            call(MtxUtil_RotateZ, rdram, ctx, {v[GfxObject::rot(2)].get()});
            call(MtxUtil_RotateY, rdram, ctx, {v[GfxObject::rot(1)].get()});
            call(MtxUtil_RotateX, rdram, ctx, {v[GfxObject::rot(0)].get()});
            call(func_800997D8, rdram, ctx, {o});
            call(MtxUtil_Pop, rdram, ctx);
        }
    };
    draw_group(0);
    // The second group is drawn, after the first, only while the view transition is running;
    // otherwise it stays hidden.
    const uint32_t view_transition = find_resident(rdram, ctx, kViewTransitionResident);
    if (view_transition != 0 && (View<Process>(rdram, view_transition)[Process::state] & process_state::kRunning) != 0) {
        draw_group(1);
    }
}

void func_800029BC(uint8_t* rdram, recomp_context* ctx) {
    call(osSetIntMask_recomp, rdram, ctx, {1u});
    const GuestAddr fb = static_cast<uint32_t>(call(osViGetCurrentFramebuffer_recomp, rdram, ctx));
    // Two bytes for each of 320 by 240 pixels make 153600 bytes. Parking the thread on failure
    // also keeps the painting below from running on a bad address.
    if (!recomp::guest::is_valid_range(fb, 320 * 240 * 2)) {
        warn("halt: the shown frame buffer 0x%08X is not in memory; nothing painted", fb);
        game_pause_self(rdram);
    }
    // The cast to unsigned keeps the remainder between 0 and 2; a signed -1 would give -1 instead
    // of one of the three cases.
    switch (static_cast<uint32_t>(call(guRandom, rdram, ctx)) % 3) {
        case 0: halt_bands(rdram, ctx, fb); break;
        case 1: halt_dither(rdram, fb); break;
        default: halt_columns(rdram, ctx, fb); break;
    }
    game_pause_self(rdram);
}

}  // extern "C"
