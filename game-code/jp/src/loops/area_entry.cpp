/*
 * Sets up the area the game is about to enter and reports success or failure in v0. One Entry
 * object runs the sequence: it winds down the old event, resets model and projection state,
 * settles which area is meant, finds that area's directory record and walks its set-up stream. The
 * stream is read strictly forward, as five header words, the view data, a list of process types
 * ended by 0xFFFF and, in view mode 1, a scene word, so the reading steps cannot change places.
 * The steps talk to each other through flag words in guest memory, and the event bit is cleared
 * last because most later choices depend on it.
 */
#include "game/loops/area_entry.h"

#include "game/loops/area_views.h"
#include "game/events/event_data.h"
#include "game/audio/music.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/character_state.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/graphics/layers.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/loops/process.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/graphics/screen_state.h"
#include "game/residents/capture_layer.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/frame_rect_wipe.h"
#include "game/residents/registry.h"
#include "game/residents/screen_capture.h"
#include "game/scenes/prop_list.h"
#include "game/scenes/scene_start.h"
#include "game/standins.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "recomp/guest_memory.h"
#include "game/world/character.h"
#include "game/world/hud.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

constexpr uint16_t kEnd = 0xFFFF;
constexpr int32_t kWindowProcessType = 16;
constexpr uint16_t kSkippedWithoutEvent = 19;
constexpr int32_t kTextSpriteResident = 1;
// Types are registered in this order; the three transition constants below must stay members of
// this list.
constexpr int32_t kTransitionResidents[] = {15, 14, 13, 12, 11};
constexpr int32_t kClipRectTransition = 14, kFrameRectTransition = 12, kCaptureTransition = 11;
constexpr uint32_t kAreaScratchEntries = 200;
constexpr uint32_t kSmallPool = 60, kLargePool = 512;

// GameStateFlags, AreaStateFlags and AreaTransitionFlags bits only area entry uses.
constexpr int16_t kEntryEventPending = 0x0200, kKeepCameraLimits = 0x2000;
// These two belong to AreaStateFlags. 0x2000 is also kKeepCameraLimits in GameStateFlags, so a bit
// tested against the wrong word gives an answer that looks valid.
constexpr int16_t kSaveAreaNext = 0x2000, kEventHeld = 0x4000;
constexpr int16_t kByClipRect = 0x0001, kByFrameRect = 0x0002, kByCapture = 0x0004, kByNothing = 0x0008;
constexpr uint32_t kWideCameraFlag = 0x200;

// Window sets: the first record and the one with ids (1, 2).
constexpr uint32_t kWindowRecords = kWindowImageTableBytes / AreaImageRecord::kSize;
constexpr uint32_t kWindowUnits = 1024;
constexpr uint32_t kWindowFlags = 0x4000004C;
constexpr int32_t kWindowOrderKey = 180;
constexpr float kWindowDepthOffset = -10.0f;
constexpr uint32_t kWindowCameraMask = 8;

// Guest locals: the received message, the stream cursor word, a window record and the first
// words of a set's layer data.
struct EntryFrame {
    // The first 0x10 bytes are the argument area that o32 callees may write to, so locals start
    // above it. Then come two words, the record at 0x18, and 16 bytes for the probe, of which
    // load_window_set fills 8.
    static constexpr uint32_t kSize = 0x10 + 8 + AreaImageRecord::kSize + 16;
    static constexpr uint32_t message = 0x10;
    static constexpr uint32_t cursor = 0x14;
    static constexpr uint32_t record = 0x18;
    static constexpr uint32_t probe = record + AreaImageRecord::kSize;
};

void clear_flags(uint8_t* rdram, const Global<int16_t>& word, int16_t bits) { word(rdram) = static_cast<int16_t>(word(rdram) & ~bits); }
bool has(uint8_t* rdram, const Global<int16_t>& word, int16_t bit) { return (word(rdram) & bit) != 0; }

class Entry {
public:
    Entry(uint8_t* rdram, recomp_context* ctx) : rdram_(rdram), ctx_(ctx), frame_(ctx, EntryFrame::kSize) {}

    int32_t run();

private:
    int32_t fn(recomp_func_t* f, std::initializer_list<Arg> args = {}) { return call(f, rdram_, ctx_, args); }
    void wait_one();
    bool event_data_loaded();
    void wind_down_event();
    void register_transition_residents(bool persistent);
    void entry_event();
    bool read(uint16_t& out);
    int32_t missing(const char* what);
    bool read_header();
    bool load_window_sets();
    int32_t load_window_set(uint32_t first_layer);
    bool create_listed_processes();
    bool scene_and_pool();
    void cameras();
    void arm_transition();

    uint8_t* rdram_;
    recomp_context* ctx_;
    StackFrame frame_;
    // Guest address of the next unread stream word; 0 until run() has found the directory record.
    GuestAddr stream_ = 0;
};

// A frame's task can outlast the loop's quiet retraces on a loaded host, so its reply may be the
// message taken here: it is counted as the loop counts it, or a later wait for the frames in
// flight (the flag viewer's) would wait for it for good.
void Entry::wait_one() {
    // The message is dereferenced only after a range check, so a word that is no guest pointer is
    // consumed and otherwise ignored.
    const GuestAddr slot = MainThreadSlotId(rdram_);
    fn(Thread_ReceiveMsgInThread, {slot, frame_.addr(EntryFrame::message), 1u});
    const GuestAddr message = load<uint32_t>(rdram_, frame_.addr(EntryFrame::message));
    if (!recomp::guest::is_valid_range(message, 2) || load<int16_t>(rdram_, message) != kMsgSerial) return;
    fn(func_80099520);
    const Ref<uint32_t> in_flight = ThreadSlots(rdram_, slot % kThreadSlotCount)[ThreadSlot::frame_word];
    // The test for zero keeps the unsigned counter from wrapping to 0xFFFFFFFF.
    if (in_flight != 0u) in_flight -= 1u;
}

// A missing controller, a null data pointer and a record outside guest memory all count as not
// loaded, so the flag is read only from a whole record.
bool Entry::event_data_loaded() {
    const GuestAddr controller = static_cast<uint32_t>(fn(func_800045AC, {kEventControllerType}));
    if (controller == 0) return false;
    const GuestAddr data = View<Process>(rdram_, controller)[Process::event_data];
    if (data == 0 || !recomp::guest::is_valid_range(data, EventControlRecord::kSize)) return false;
    return (View<EventControlRecord>(rdram_, data)[EventControlRecord::bits] & control_bit::kProgramLoaded) != 0;
}

// A running or held event takes the short path. Otherwise an event is closed only if both the
// current and the previous number are set and they differ or the event's program is loaded: 5
// after 3 goes on, 5 after 5 needs the loaded program, and -1 on either side returns at once.
void Entry::wind_down_event() {
    if (has(rdram_, GameStateFlags, game_flag::kEventRunning) || has(rdram_, AreaStateFlags, kEventHeld)) {
        clear_flags(rdram_, AreaStateFlags, kEventHeld);
        fn(func_8000BB00);
        return;
    }
    const int16_t event = EventNumber(rdram_), previous = PreviousEventNumber(rdram_);
    const bool both_set = event >= 0 && previous >= 0;
    if (!(both_set && (event != previous || event_data_loaded()))) return;
    const GuestAddr controller = static_cast<uint32_t>(fn(func_800045AC, {kEventControllerType}));
    if (controller != 0) {
        fn(func_8000C3B0, {controller});
        // The held bit was clear when this path was chosen, so this matters only if the call above
        // has set it.
        clear_flags(rdram_, AreaStateFlags, kEventHeld);
        View<Process>(rdram_, controller)[Process::state] |= process_state::kRunning;
        fn(func_8000BB00);
        // Puts back the number read at the start, whatever the calls left there; run() copies it
        // to PreviousEventNumber afterwards.
        EventNumber(rdram_) = event;
    }
    // Reached even when there is no controller, so a frame rectangle or capture transition in
    // progress is still dealt with.
    for (int32_t type : {kFrameRectTransition, kCaptureTransition}) {
        const GuestAddr p = static_cast<uint32_t>(fn(func_80016074, {type}));
        if (p != 0 && (View<Process>(rdram_, p)[Process::state] & process_state::kTransitionBits) != 0) fn(func_80019F4C, {p});
    }
}

// Can run twice in one entry, from entry_event and again from run(), each time starting with
// func_80015E50 before the five types.
void Entry::register_transition_residents(bool persistent) {
    fn(func_80015E50);
    for (int32_t type : kTransitionResidents) fn(func_80015E94, {type});
    if (persistent) fn(func_800161E0);
}

void Entry::entry_event() {
    fn(func_80004654, {kEventControllerType});
    // run() cleared this bit earlier, so finding it set means that something called since then has
    // raised it. Without it no event is waiting and the area ids stay as they are.
    if (!has(rdram_, GameStateFlags, kEntryEventPending)) return;
    wait_one();
    register_transition_residents(true);
    // The frame rectangle bit wins over the capture bit, the same order as in arm_transition, so
    // the frame time is 30 when both are set.
    if (!has(rdram_, AreaTransitionFlags, kByFrameRect) && has(rdram_, AreaTransitionFlags, kByCapture)) {
        TransitionCaptureA(rdram_) = 60.0f;
        TransitionCaptureB(rdram_) = 15.0f;
        TransitionFrameTime(rdram_) = 60.0f;
    }
    if (has(rdram_, AreaTransitionFlags, kByFrameRect)) TransitionFrameTime(rdram_) = 30.0f;
    wait_one();
    fn(func_8000BDDC, {static_cast<uint32_t>(fn(func_800045AC, {kEventControllerType}))});
    wait_one();
    // The top bit of each id is masked off: 0x8007 becomes 7. This has to come before run() looks
    // up the directory record, which uses CurrentAreaId.
    CurrentAreaId.set(rdram_, static_cast<int16_t>(NextAreaId.a(rdram_) & 0x7FFF), static_cast<int16_t>(NextAreaId.b(rdram_) & 0x7FFF));
    if (!has(rdram_, AreaStateFlags, kEventHeld)) {
        fn(func_8000BB00);
    } else {
        fn(func_8000BC7C);
        fn(func_80004510);
        // With this bit arm_transition picks the capture transition, unless the clip or frame
        // rectangle bit is set as well.
        AreaTransitionFlags(rdram_) |= kByCapture;
        AreaStateFlags(rdram_) |= area_flag::kForceFade;
    }
    clear_flags(rdram_, AreaStateFlags, kEventHeld);
    // Cleared here so that the later tests in run(), scene_and_pool and cameras react only to a
    // request raised after this point.
    clear_flags(rdram_, GameStateFlags, kEntryEventPending);
    CharacterState(rdram_) = 0;
    wait_one();
}

// The set-up stream lies in the game's data; a stream that runs past RAM counts as missing.
bool Entry::read(uint16_t& out) {
    // Both bytes of the word are checked. On failure neither the output nor the stream position
    // changes.
    if (!in_console_ram(stream_) || !in_console_ram(stream_ + 1)) return false;
    out = load<uint16_t>(rdram_, stream_);
    stream_ += 2;
    return true;
}

// Logs the area and hands back the failure code, so callers can return it directly. The code must
// be nonzero, since load_window_sets tests the result against 0.
int32_t Entry::missing(const char* what) {
    warn("area entry (%d, %d): %s", CurrentAreaId.a(rdram_).get(), CurrentAreaId.b(rdram_).get(), what);
    return kAreaEntryFailed;
}

bool Entry::read_header() {
    // All five words are read before any global is written, so a stream that ends early leaves the
    // area settings untouched.
    uint16_t w[5] = {};
    for (uint16_t& word : w) {
        if (!read(word)) return false;
    }
    AreaViewMode(rdram_) = static_cast<int16_t>(w[0] & 0x7FFF);
    // 0xFFFF means no style given and is stored as 0.
    AreaWindowStyle(rdram_) = static_cast<int16_t>(w[1] == kEnd ? 0 : w[1]);
    AreaSetupWord(rdram_) = uint32_t{w[2]};
    // Saved before the switch below so the two ids can be compared later. A fourth word of 0xFFFF
    // keeps the current music and leaves them equal; the complement used below can never equal the
    // current id, for example ~12 is -13.
    PreviousBgmId(rdram_) = CurrentBgmId(rdram_).get();
    if (static_cast<int16_t>(w[3]) != -1) {
        CurrentBgmId(rdram_) = int32_t{static_cast<int16_t>(w[3])};
        // Not playing: the area-BGM step starts it again.
        if ((fn(func_800BB578) & 7) != 2) PreviousBgmId(rdram_) = ~CurrentBgmId(rdram_);
    }
    clear_flags(rdram_, AreaStateFlags, area_flag::kFadeBgmOut);
    if (static_cast<int16_t>(w[4]) != -1) AreaStateFlags(rdram_) |= area_flag::kFadeBgmOut;
    return true;
}

// Loads the window record copied into the frame from `first_layer` on; 0, or 1 when it does
// not fit its group or cannot be loaded.
int32_t Entry::load_window_set(uint32_t first_layer) {
    const View<AreaImageRecord> r(rdram_, frame_.addr(EntryFrame::record));
    const GuestAddr probe = frame_.addr(EntryFrame::probe);
    // The layer offset counts 16-bit units, hence the factor of 2. The first halfword fetched is
    // the number of layers in the set.
    fn(SysMem_DmaCopy, {WindowLayerStreamRom(rdram_) + 2 * r[AreaImageRecord::layer_offset], probe, 8u});
    const uint32_t count = load<uint16_t>(rdram_, probe);
    // Layers come in groups of four and a set may not cross into the next: from layer 10, three
    // layers give 2 + 3 = 5 and are refused, while from 8 or 12 up to four fit.
    if (first_layer % 4 + count > 4) return missing("a window set passes its group's last layer");
    // Passes the copy in the frame, because the table it came from is already freed.
    const int32_t loaded = fn(func_800A66EC, {first_layer, r.addr(), kWindowUnits, 1u, kWindowFlags, kWindowOrderKey,
                                              float_bits(kWindowDepthOffset), kWindowCameraMask});
    if (loaded < 0) return missing("a window set could not be loaded");
    return 0;
}

// The first pass takes the table's first record for layer 8 on, the second searches for ids (1, 2)
// for layer 12 on. Each pass loads the table afresh and frees it before loading the set, so the
// table's heap block is not held during the load.
bool Entry::load_window_sets() {
    for (int pass = 0; pass < 2; ++pass) {
        const GuestAddr table = static_cast<uint32_t>(fn(SysMem_HeapAlloc, {kWindowImageTableBytes}));
        if (table == 0) {
            missing("no heap for the window table");
            return false;
        }
        fn(SysMem_DmaCopy, {WindowDataRomBase(rdram_).get(), table, kWindowImageTableBytes});
        GuestAddr found = 0;
        if (pass == 0) {
            found = table;
        } else {
            for (uint32_t i = 0; i < kWindowRecords; ++i) {
                const View<AreaImageRecord> r(rdram_, table + AreaImageRecord::kSize * i);
                // An image of 0 ends the table early; the loop bound stops the search when there
                // is no such record.
                if (r[AreaImageRecord::image] == 0) break;
                if (r[AreaImageRecord::id1] == 1 && r[AreaImageRecord::id2] == 2) {
                    found = r.addr();
                    break;
                }
            }
        }
        if (found != 0) {
            // The record must be copied out before the free below, as found points into the table.
            for (uint32_t b = 0; b < AreaImageRecord::kSize; ++b) store_byte(rdram_, frame_.addr(EntryFrame::record) + b, load_byte(rdram_, found + b));
        }
        fn(SysMem_Free, {table});
        if (found == 0) {
            missing("the window table has no set (1, 2)");
            return false;
        }
        if (load_window_set(pass == 0 ? 8u : 12u) != 0) return false;
    }
    return true;
}

// Creates processes in stream order up to the 0xFFFF mark, leaving the stream just past it, where
// scene_and_pool reads. If the stream runs out first, the processes made so far remain.
bool Entry::create_listed_processes() {
    for (;;) {
        uint16_t type = 0;
        if (!read(type)) return false;
        if (type == kEnd) return true;
        // Type 19 is read and dropped when there is no event, so the words after it stay aligned.
        if (type == kSkippedWithoutEvent && EventNumber(rdram_) == -1) continue;
        fn(func_80004654, {uint32_t{type}});
    }
}

// Only mode 1 has a scene word in the stream. run() adds 2 to the mode while an event runs, so an
// area listed as mode 1 arrives here as 3 and reads none. A named scene is started without the
// pool call made on the other paths.
bool Entry::scene_and_pool() {
    auto wide_window_objects = [&] {
        for (uint32_t i = 0; i < 4; ++i) {
            View<GfxObject>(rdram_, LayerGroups(rdram_, 2)[LayerGroup::first] + GfxObject::kSize * i)[GfxObject::flags] |= kWideCameraFlag;
        }
    };
    const int16_t mode = AreaViewMode(rdram_);
    if (mode == 1) {
        uint16_t scene = 0;
        if (!read(scene)) return false;
        if (scene != kEnd) {
            fn(func_80043DC0, {uint32_t{scene}});
            DrawListFlags(rdram_) |= kDrawListFlagCameraDepth;
        } else if (has(rdram_, GameStateFlags, kEntryEventPending)) {
            AreaViewFlag(rdram_) = 0;
            fn(func_800AF060, {kLargePool});
            wide_window_objects();
            // Turns mode 1 into 3, the value the area would have had with an event already
            // running.
            AreaViewMode(rdram_) = static_cast<int16_t>(mode + 2);
        } else {
            fn(func_800AF060, {kSmallPool});
        }
    } else if (mode == 3 && has(rdram_, GameStateFlags, game_flag::kEventRunning)) {
        AreaViewFlag(rdram_) = 0;
        fn(func_800AF060, {kLargePool});
        wide_window_objects();
    } else {
        fn(func_800AF060, {kSmallPool});
    }
    return true;
}

void Entry::cameras() {
    if (!has(rdram_, GameStateFlags, kKeepCameraLimits)) {
        for (uint32_t c : {4u, 5u, 6u}) {
            Cameras(rdram_, c)[CameraRecord::scissor_req(1)] = 26.0f;
            Cameras(rdram_, c)[CameraRecord::scissor_req(3)] = 194.0f;
        }
    }
    // Must follow the loop above, which would otherwise overwrite it. Camera 5 is narrowed to a
    // strip one line high: a top of 2 gives a bottom of 3.
    if (has(rdram_, GameStateFlags, kEntryEventPending)) {
        const float top = ClipRect.y_min(rdram_) + ViewOffset.y(rdram_);
        Cameras(rdram_, 5)[CameraRecord::scissor_req(1)] = top;
        Cameras(rdram_, 5)[CameraRecord::scissor_req(3)] = top + 1.0f;
    }
}

// The request bits are tried in a fixed order, so 0x0006 gives the frame rectangle and not the
// capture. With no bit set, the type becomes a fade, or stays as it was if an event is running.
// The bits are then cleared so that they do not carry over to the next entry.
void Entry::arm_transition() {
    const int16_t by = AreaTransitionFlags(rdram_);
    if ((by & kByClipRect) != 0) {
        AreaTransitionType(rdram_) = kClipRectTransition;
    } else if ((by & kByFrameRect) != 0) {
        AreaTransitionType(rdram_) = kFrameRectTransition;
    } else if ((by & kByCapture) != 0) {
        AreaTransitionType(rdram_) = kCaptureTransition;
    } else if ((by & kByNothing) != 0) {
        AreaTransitionType(rdram_) = kNoTransition;
    } else if (!has(rdram_, GameStateFlags, game_flag::kEventRunning)) {
        AreaTransitionType(rdram_) = kFadeTransition;
    }
    AreaTransitionFlags(rdram_) = 0;
    const bool event = has(rdram_, GameStateFlags, game_flag::kEventRunning);
    switch (AreaTransitionType(rdram_)) {
        case kCaptureTransition:
            // Under an event the timings already stored are passed on; otherwise these defaults
            // replace them.
            if (!event) {
                TransitionCaptureA(rdram_) = 60.0f;
                TransitionCaptureB(rdram_) = 15.0f;
                TransitionFrameTime(rdram_) = 60.0f;
            }
            fn(func_8001A040, {6u, 5u, float_bits(TransitionCaptureA(rdram_)), float_bits(TransitionCaptureB(rdram_)),
                               float_bits(TransitionFrameTime(rdram_))});
            break;
        case kFrameRectTransition:
            if (!event) TransitionFrameTime(rdram_) = 30.0f;
            fn(func_80017B80, {FrameRectTransitionArg(rdram_).get(), float_bits(TransitionFrameTime(rdram_))});
            break;
        case kFadeTransition: {
            const float speed = TransitionFadeSpeed(rdram_);
            // The fade needs a positive speed: 0 is replaced by the default and -4 becomes 4.
            if (speed == 0.0f) {
                TransitionFadeSpeed(rdram_) = kFadeSpeed;
            } else if (speed < 0.0f) {
                TransitionFadeSpeed(rdram_) = -speed;
            }
            fn(func_80016620, {TransitionParams.addr});
            // Has to follow the call, which is given the address of these parameters.
            reset_transition_params(rdram_);
            break;
        }
        default:
            break;
    }
    // Set for every type, including the clip rectangle and no transition, which start nothing in
    // the switch.
    GameStateFlags(rdram_) |= game_flag::kTransitionRunning;
}

int32_t Entry::run() {
    // Stays set until the end of a successful entry; the failure returns below leave before it is
    // cleared.
    GameStateFlags(rdram_) |= game_flag::kAreaEntryPending;
    fn(func_80098820);
    fn(func_800C0A40);
    wind_down_event();

    fn(func_800BCB54);
    // The purge freed the pool and the blocks the model free lists name.
    ModelMatrixPool(rdram_) = 0u;
    ModelMatrixCount(rdram_) = 0;
    ModelMatrixHalf(rdram_) = 0u;
    ModelMatrixUsed(rdram_) = 0;
    reset_model_free_lists(rdram_);
    fn(func_800BDC70, {0u, kAreaScratchEntries, 0u, 1u});
    DrawListFlags(rdram_) = 0u;
    DrawListFlagMask(rdram_) = 0xFFFFFFFFu;
    for (const auto& f : {ViewStartA, ViewStartB, ViewStartC}) f(rdram_) = 1.0f;
    ProjectionFov(rdram_) = 90.0f;
    ProjectionNear(rdram_) = 5;
    ProjectionFar(rdram_) = 200;
    clear_flags(rdram_, GameStateFlags, static_cast<int16_t>(kEntryEventPending | game_flag::kNoPause));
    // Runs after wind_down_event, which compares the two numbers; copying earlier would make them
    // always equal there. A negative number is not copied, so the last real event is remembered.
    if (EventNumber(rdram_) >= 0) PreviousEventNumber(rdram_) = EventNumber(rdram_).get();
    // Two id pairs are placeholders. (0, 0) becomes area (7, 1) with the opening event, and
    // (0x100, 0x100) becomes (1, 1) with the previous event: if that was 12, EventNumber becomes
    // 12 again.
    if (CurrentAreaId.is(rdram_, 0, 0)) {
        CurrentAreaId.set(rdram_, 7, 1);
        EventNumber(rdram_) = kOpeningEvent;
        PreviousEventNumber(rdram_) = kOpeningEvent;
    } else if (CurrentAreaId.is(rdram_, 0x100, 0x100)) {
        CurrentAreaId.set(rdram_, 1, 1);
        EventNumber(rdram_) = PreviousEventNumber(rdram_).get();
    }
    fn(func_80099F90, {0.0f, -4.0f});
    fn(func_80004510);

    // May replace CurrentAreaId, so the directory lookup has to wait for it.
    if (!has(rdram_, GameStateFlags, game_flag::kEventRunning)) entry_event();
    if (has(rdram_, AreaStateFlags, kSaveAreaNext)) MenuModeFlags(rdram_) |= kMenuSkipSave;

    const GuestAddr record = static_cast<uint32_t>(
        fn(func_80004410, {int32_t{CurrentAreaId.a(rdram_).get()}, int32_t{CurrentAreaId.b(rdram_).get()}}));
    if (record == 0) return missing("no directory record");
    stream_ = View<AreaDirectoryRecord>(rdram_, record)[AreaDirectoryRecord::stream];
    if (!read_header()) return missing("set-up stream runs past memory");
    AreaViewFlag(rdram_) = static_cast<int16_t>(0x8000);
    DrawListFlags(rdram_) |= kDrawListFlagReverse;
    // Shifts mode 0 to 2 and 1 to 3 during an event. The reverse flag is then dropped for 1 and 3
    // only, so the test below must see the shifted mode.
    if (has(rdram_, GameStateFlags, game_flag::kEventRunning)) AreaViewMode(rdram_) = static_cast<int16_t>(AreaViewMode(rdram_) + 2);
    if (AreaViewMode(rdram_) == 1 || AreaViewMode(rdram_) == 3) DrawListFlags(rdram_) &= ~kDrawListFlagReverse;

    // The callee takes the address of a guest word, so the stream position goes through the frame
    // and is read back after the call; without that, the process list would be read from the wrong
    // place.
    const GuestAddr cursor = frame_.addr(EntryFrame::cursor);
    store<uint32_t>(rdram_, cursor, stream_);
    if (fn(func_80004CD4, {cursor, 0u}) == kViewSetMissing) return kAreaEntryFailed;
    stream_ = load<uint32_t>(rdram_, cursor);
    fn(func_80004ADC);
    if (!load_window_sets()) return kAreaEntryFailed;

    fn(func_8002856C, {1u});
    fn(func_8002F5C4, {int32_t{AreaWindowStyle(rdram_).get()}});
    if (!has(rdram_, GameStateFlags, game_flag::kEventRunning)) register_transition_residents(has(rdram_, GameStateFlags, kEntryEventPending));
    fn(func_80015FB4, {kTextSpriteResident});
    fn(func_80015E94, {kTextSpriteResident});
    // The unsigned cast shuts out negative styles: -1 compares as 65535.
    if (AreaViewMode(rdram_) == 0 && static_cast<uint16_t>(AreaWindowStyle(rdram_)) <= 1) fn(func_80004654, {kWindowProcessType});
    CharacterLastAction(rdram_) = 0;
    CharacterIdleTime(rdram_) = 0.0f;
    BehaviourSyncFlag(rdram_) = 1u;
    fn(func_8005E19C);
    fn(func_8005D800);
    fn(func_8005E474);
    fn(func_800821A0);
    if (!create_listed_processes()) return missing("set-up stream runs past memory");
    if (!scene_and_pool()) return missing("set-up stream runs past memory");
    cameras();
    arm_transition();
    // From here on both ids name the same area, until another is requested.
    NextAreaId.copy_from(rdram_, CurrentAreaId);
    // Must come after scene_and_pool and arm_transition, which still need to know whether an event
    // was running on entry.
    clear_flags(rdram_, GameStateFlags, static_cast<int16_t>(game_flag::kEventRunning | game_flag::kReenterArea | game_flag::kAreaEntryPending));
    BehaviourSyncFlag(rdram_) = 1u;
    return 0;
}

}  // namespace

extern "C" {

void func_80004410(uint8_t* rdram, recomp_context* ctx) {
    uint32_t count = AreaDirectoryCount(rdram);
    // The number of whole records that fit before the end of RAM. A larger stored count is cut to
    // this, so the search cannot leave memory.
    const uint32_t room = (kRamEnd - AreaDirectoryRecords) / AreaDirectoryRecord::kSize;
    if (count > room) {
        warn("area directory: %u records would pass the end of memory; %u read", count, room);
        count = room;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const View<AreaDirectoryRecord> r(rdram, AreaDirectoryRecords + AreaDirectoryRecord::kSize * i);
        // The first record with both ids wins if there are duplicates; v0 is its guest address, or
        // 0 when none matches.
        if (r[AreaDirectoryRecord::id1] == a0(ctx) && r[AreaDirectoryRecord::id2] == a1(ctx)) return set_v0_u(ctx, r.addr());
    }
    set_v0(ctx, 0);
}

// Each call builds a new Entry, so no stream position or frame contents carry over from one area
// to the next.
void func_80002F20(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, Entry(rdram, ctx).run()); }

}  // extern "C"
