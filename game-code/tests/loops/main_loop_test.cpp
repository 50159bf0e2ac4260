#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/audio/music.h"
#include "game/system/boot.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/text/glyph_raster.h"
#include "game/graphics/layers.h"
#include "game/loops/main_loop.h"
#include "game/system/mathutil.h"
#include "game/loops/process.h"
#include "game/menus/info_overlay.h"
#include "game/menus/menu_screen.h"
#include "game/menus/save_screen.h"
#include "game/rules/event_flags.h"
#include "game/residents/registry.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/standins.h"
#include "game/loops/sysmain.h"
#include "game/system/sysmem.h"
#include "game/testing/area_world.h"
#include "game/testing/fixture.h"
#include "loops/main_thread_fixture.h"
#include "resources/sprite_test_support.h"
#include "game/text/format.h"
#include "game/system/thread.h"
#include "game/world/message_window.h"

using namespace game;
using game::testing::GameTest;
using game::testing::ThreadParked;
using game::testing::WouldBlock;
namespace standins = game::standins;

namespace {

constexpr uint32_t kSched = 0x80153E30;
constexpr uint32_t kRetraceRecord = kSched + 0x00, kPreNmiRecord = kSched + 0x20, kPausedRecord = kSched + 0x40;
// The pause sprite in the ROM's sprite area: one part showing one image, every pixel its number.
constexpr uint16_t kPauseImage = 9;
constexpr uint8_t kPauseWidth = 16, kPauseHeight = 8;

// The main thread on the fake console: SysMain's start-up done, then the loop driven by a
// script of messages that runs whenever the loop waits on an empty queue.
class MainLoopTest : public MainThreadTest {
protected:
    MainLoopTest() {
        sprite_test::SpriteRom sprites(rom);
        sprites.headers({{kPauseSprite, 0, 0, 0, 0, 1, 0}});
        sprites.part_list(0, {0});
        sprites.animation(0, 0, {sprite_test::show(kPauseImage)});
        sprites.image(kPauseImage, kPauseWidth, kPauseHeight);
        sprites.palette(kPausePalette);
        game::testing::AreaWorld areas = simple_areas({{1, 1}, {11, 25}});
        areas.image_set(3, 4, {.layers = 2});
        areas.area(3, 4, game::testing::AreaWorld::stream({.images = {{3, 4}}, .processes = {kEntryMarkerType}}));
        install_areas(areas, rom);
        sysmain_startup(rdram, ctx, MainThreadControl);
        os.on_block = [this](uint32_t queue) {
            if (queue != main_queue() || script.empty()) return;
            auto step = std::move(script.front());
            script.pop_front();
            step();
        };
    }

    // The scheduler's reply for a finished frame: its task record free again.
    void task_done() {
        for (uint32_t k = 0; k < 2; ++k) poke<uint32_t>(ThreadSlots.at(0) + 0x8000 + 88 * k + 4, 0);
        post(ThreadSlots.at(0) + 0x80BC);
    }
    void then(std::function<void()> step) { script.push_back(std::move(step)); }
    void retraces(int n) {
        for (int i = 0; i < n; ++i) then([this] { post(kRetraceRecord); });
    }
    // An entry without transition: its quiet retraces, then one frame and its reply, whose
    // area-BGM step ends the transition; the pause may be granted from the next frame on.
    void enter_and_settle() {
        poke<int16_t>(AreaTransitionFlags.addr, 8);
        retraces(6);
        then([this] { task_done(); });
    }
    // Runs the loop until the script is done and it waits again.
    void run_loop() { EXPECT_THROW(run(func_80000C90, {MainThreadControl}), WouldBlock); }
    int frames() { return static_cast<int>(BehaviourLogicCalls(rdram).get()); }
    // The pause indicator, a local of the loop: the object on the main thread's stack that the
    // sprite load gave the pause image and the pause palette (0 when none has them).
    uint32_t indicator() {
        auto holds = [&](uint32_t block, size_t size, uint8_t value) {
            return recomp::guest::is_valid_range(block, static_cast<uint32_t>(size)) && peek_bytes(block, size) == std::vector<uint8_t>(size, value);
        };
        for (uint32_t o = kStackTop - 0x2000; o + GfxObject::kSize <= kStackTop; o += 4) {
            const View<GfxObject> obj(rdram, o);
            const uint32_t image = obj[GfxObject::texture];
            if (image != 0 && obj[GfxObject::buf_block(0)] == image && holds(image, kPauseWidth * kPauseHeight, kPauseImage) &&
                holds(obj[GfxObject::palette], 512, kPausePalette)) {
                return o;
            }
        }
        return 0;
    }
    uint32_t free_space() { return static_cast<uint32_t>(run(SysMem_GetFreeSpace)); }
    void press(uint16_t pad0_pressed, uint16_t pad1_held = 0) {
        poke<uint16_t>(Controllers.at(0) + 6, pad0_pressed);
        poke<uint16_t>(Controllers.at(1) + 4, pad1_held);
    }
    bool paused() { return (peek<uint32_t>(SystemFlags.addr) & 1u) != 0; }
    // A ramp from the current volume over 32 music updates.
    bool bgm_ramp_to(int32_t volume) {
        return MusicVolumeTarget(rdram) == volume && MusicVolumeStep(rdram) == 0x7FFF / 32 && MusicStopAtTarget(rdram) == 0;
    }

    std::deque<std::function<void()>> script;
    game::testing::RomBuilder rom;
};

TEST_F(MainLoopTest, OwnAreaEntryFirstThenFiveQuietRetraces) {
    post(kRetraceRecord);  // stale: the clients' queues are emptied before the loop posts its own
    poke<uint32_t>(SystemFlags.addr, 3);
    bool waited_in_entry = false;
    then([&] {
        waited_in_entry = (peek<uint32_t>(SystemFlags.addr) & 3u) == 0 && area_entries() == 0 &&
                          (peek<int16_t>(GameStateFlags.addr) & game_flag::kAreaEntryPending) != 0;
        post(kRetraceRecord);
    });
    retraces(3);
    then([&] { task_done(); });  // a completion starts the count again
    retraces(4);
    int entries_before_fifth = -1;
    then([&] {
        entries_before_fifth = area_entries();
        post(kRetraceRecord);
    });
    run_loop();
    EXPECT_TRUE(waited_in_entry);
    EXPECT_EQ(entries_before_fifth, 0);
    EXPECT_EQ(area_entries(), 1);
    EXPECT_EQ(peek<int16_t>(GameStateFlags.addr) & game_flag::kAreaEntryPending, 0);
    EXPECT_EQ(frame_word(), 0u);
    EXPECT_EQ(frames(), 0);
    EXPECT_NE(indicator(), 0u);
    EXPECT_EQ(peek<int32_t>(indicator() + 0xC8), 0x7FFFFFFF);
    EXPECT_EQ(peek<uint16_t>(indicator() + 0xC4), 4);
    EXPECT_EQ(peek<uint32_t>(indicator() + 0xC0) & 0x208u, 0x208u);
}

// A renderer slower than five retraces: the entry waits until the scheduler has taken back the
// frame task still out, so that no later frame writes into the list the task is drawing.
TEST_F(MainLoopTest, AreaEntryWaitsForTheFrameTaskStillOut) {
    const uint32_t task_state = ThreadSlots.at(0) + 0x8000 + 88 * 1 + 4;
    poke<uint32_t>(task_state, kStateRspOutstanding | kStateRdpOutstanding);
    retraces(12);
    int entries_while_out = -1;
    then([&] {
        entries_while_out = area_entries();
        // The scheduler's side: both units done, the task record free, its reply sent.
        task_done();
    });
    retraces(4);
    int entries_before_fifth = -1;
    then([&] {
        entries_before_fifth = area_entries();
        post(kRetraceRecord);
    });
    run_loop();
    EXPECT_EQ(entries_while_out, 0);
    EXPECT_EQ(entries_before_fifth, 0);
    EXPECT_EQ(area_entries(), 1);
    EXPECT_EQ(frame_word(), 0u);
}

// On a loaded host the retraces can fill the main thread's queue while a frame is built; the
// area entry that frame asks for must still come.
TEST_F(MainLoopTest, AreaEntryAskedWhileTheQueueIsFullStillRuns) {
    enter_and_settle();
    bool fill_once = false;
    const auto handoff = os.queue_hooks[BehaviourHandoffQueue];
    os.queue_hooks[BehaviourHandoffQueue] = [&, handoff] {
        handoff();
        if (!std::exchange(fill_once, false)) return;
        while (os.send(main_queue(), kRetraceRecord, false) == 0) {
        }
    };
    then([&] {
        ASSERT_EQ(area_entries(), 1);
        NextAreaId.set(rdram, 3, 4);
        poke<int16_t>(AreaTransitionFlags.addr, 8);
        fill_once = true;
        post(kRetraceRecord);
    });
    retraces(5);
    then([&] { task_done(); });  // the entry waits for that frame's reply
    retraces(5);
    run_loop();
    EXPECT_EQ(area_entries(), 2);
    EXPECT_TRUE(CurrentAreaId.is(rdram, 3, 4));
    EXPECT_EQ(peek<int16_t>(GameStateFlags.addr) & game_flag::kAreaEntryPending, 0);
}

// The entry frees what the frames are drawn from and resets the scheduler's clients: it waits
// for the frame in flight, however many retraces that frame's task takes on a loaded host.
TEST_F(MainLoopTest, AreaEntryWaitsForTheFrameInFlight) {
    enter_and_settle();
    then([&] {
        NextAreaId.set(rdram, 3, 4);
        poke<int16_t>(AreaTransitionFlags.addr, 8);
        post(kRetraceRecord);
    });
    retraces(6);
    int entries_in_flight = -1;
    uint32_t in_flight = 0;
    then([&] {
        entries_in_flight = area_entries();
        in_flight = frame_word();
        task_done();
    });
    retraces(5);
    run_loop();
    EXPECT_EQ(in_flight, 1u);
    EXPECT_EQ(entries_in_flight, 1);
    EXPECT_EQ(area_entries(), 2);
    EXPECT_TRUE(CurrentAreaId.is(rdram, 3, 4));
    EXPECT_EQ(frame_word(), 0u);
}

TEST_F(MainLoopTest, NoFrameWithTwoTasksInFlight) {
    retraces(5);
    std::vector<std::pair<int, uint32_t>> seen;
    auto note = [&] { seen.push_back({frames(), frame_word()}); };
    for (int i = 0; i < 3; ++i) {
        then([&] { note(); post(kRetraceRecord); });
    }
    then([&] { note(); task_done(); });
    then([&] { note(); post(kRetraceRecord); });
    then([&] { note(); });
    run_loop();
    EXPECT_EQ(seen, (std::vector<std::pair<int, uint32_t>>{{0, 0}, {1, 1}, {2, 2}, {2, 2}, {2, 1}, {3, 2}}));
}

TEST_F(MainLoopTest, StandInLogsStayEmptyWhileNothingRecords) {
    // Twenty frames as a test records them, then 10,000 as a program runs them.
    constexpr int kRecorded = 20, kProgram = 10000;
    int drawn = 0, recorded_frames = 0;
    // Each retrace draws a frame; its task is taken and done at the next wait.
    os.on_block = [&](uint32_t queue) {
        if (queue != main_queue() || drawn >= kRecorded + kProgram) return;
        if (frame_word() == 0) return post(kRetraceRecord);
        if (++drawn == kRecorded) {
            recorded_frames = frames();
            reset_log();
            standins::set_recording(false);
        }
        poke<int32_t>(kSchedulerCommands + 8, 0);  // the scheduler took the task
        task_done();
    };
    run_loop();
    standins::set_recording(true);
    EXPECT_EQ(drawn, kRecorded + kProgram);
    EXPECT_GE(recorded_frames, kRecorded - 6) << "the per-frame stand-ins ran";
    EXPECT_TRUE(standins::calls().empty()) << standins::calls().size() << " calls kept";
}

TEST_F(MainLoopTest, PauseRefusedOutsideDebugAndGrantedWithoutEvent) {
    const uint16_t start = peek<uint16_t>(ButtonMask_Start.addr);
    struct Row {
        int16_t event;
        int16_t debug;
        int32_t window;
        bool pauses;
        float y;
    };
    for (const Row& r : {Row{12, 0, -2, false, 0}, Row{-2, 0, -2, true, -42.0f}, Row{-2, 0, 30, true, -36.0f},
                         Row{12, game_flag::kDebugMode, -2, true, -42.0f}}) {
        reset_log();
        MusicVolumeTarget(rdram) = 0;
        poke<uint32_t>(SystemFlags.addr, 0);
        // The last row's frame has been drawn: the entry waits for no task.
        for (uint32_t k = 0; k < 2; ++k) poke<uint32_t>(ThreadSlots.at(0) + 0x8000 + 88 * k + 4, 0);
        script.clear();
        // The loop starts again: no frame of the previous row is in flight.
        poke<uint32_t>(ThreadSlots.at(0) + 0x82EC, 0);
        enter_and_settle();
        uint32_t free_before = 0;
        then([&] {
            free_before = free_space();
            // The window as the row has it: closed, or open with nothing to show.
            poke<int16_t>(MessageWindowState.addr, r.window == -2 ? int16_t{0} : window_state::kReady);
            poke<int16_t>(EventNumber.addr, r.event);
            poke<int16_t>(GameStateFlags.addr, static_cast<int16_t>(peek<int16_t>(GameStateFlags.addr) | r.debug));
            press(start);
            post(kRetraceRecord);
        });
        run_loop();
        SCOPED_TRACE(r.event);
        EXPECT_EQ(paused(), r.pauses);
        EXPECT_EQ(bgm_ramp_to(0x3FFF), r.pauses);
        // The indicator loaded at the area entry is freed before it is loaded again.
        EXPECT_EQ(free_space(), free_before);
        if (r.pauses) {
            ASSERT_NE(indicator(), 0u);
            EXPECT_EQ(peek<float>(indicator() + 0xCC), -88.0f);
            EXPECT_EQ(peek<float>(indicator() + 0xD0), r.y);
        }
        poke<int16_t>(GameStateFlags.addr, static_cast<int16_t>(peek<int16_t>(GameStateFlags.addr) & ~game_flag::kDebugMode));
        press(0);
    }
}

TEST_F(MainLoopTest, ResumeWaitsForTheTaskInFlight) {
    const uint16_t start = peek<uint16_t>(ButtonMask_Start.addr);
    enter_and_settle();
    then([&] {
        press(start);
        post(kRetraceRecord);
    });
    bool paused_with_task = false, still_paused = false;
    then([&] {
        paused_with_task = paused() && frame_word() == 1;
        post(kPausedRecord);
    });
    then([&] {
        still_paused = paused();
        task_done();
    });
    then([&] {
        press(start);  // each controller read replaces the records
        post(kPausedRecord);
    });
    run_loop();
    EXPECT_TRUE(paused_with_task);
    EXPECT_TRUE(still_paused);
    EXPECT_FALSE(paused());
    EXPECT_TRUE(bgm_ramp_to(0x7FFF));
    EXPECT_EQ(frame_word(), 0u);
}

TEST_F(MainLoopTest, SlowMotionDrawsOneFrameInThreeRetraces) {
    const uint16_t start = peek<uint16_t>(ButtonMask_Start.addr), l = peek<uint16_t>(ButtonMask_L.addr);
    enter_and_settle();
    then([&] {
        poke<int16_t>(GameStateFlags.addr, static_cast<int16_t>(peek<int16_t>(GameStateFlags.addr) | game_flag::kDebugMode));
        press(start);
        post(kRetraceRecord);
    });
    int frames_at_pause = 0;
    std::vector<int> kinds;  // 1 frame retrace, 5 paused retrace, as the scheduler sends them
    for (int i = 0; i < 9; ++i) {
        then([&, i] {
            if (i == 0) frames_at_pause = frames();
            task_done();
        });
        then([&] {
            // The scheduler: bit 1 lets one frame retrace through and clears itself.
            const uint32_t f = peek<uint32_t>(SystemFlags.addr);
            const bool step = (f & 2u) != 0;
            poke<uint32_t>(SystemFlags.addr, f & ~2u);
            kinds.push_back(step ? 1 : 5);
            press(0, l);  // each controller read replaces the records
            post(step ? kRetraceRecord : kPausedRecord);
        });
    }
    run_loop();
    EXPECT_EQ(kinds, (std::vector<int>{5, 1, 5, 5, 1, 5, 5, 1, 5}));
    EXPECT_EQ(frames() - frames_at_pause, 3);
    EXPECT_TRUE(paused());
}

TEST_F(MainLoopTest, SaveAreaWithSkipRestartsTheFirstArea) {
    // The save screen's event list: the first pair whose flag is set names the event.
    for (auto [i, flag, event] : {std::tuple{0u, 9, 66}, {1u, 3, 77}, {2u, -1, 0}}) {
        poke<int16_t>(SaveScreenEventList + 4 * i, static_cast<int16_t>(flag));
        poke<int16_t>(SaveScreenEventList + 4 * i + 2, static_cast<int16_t>(event));
    }
    run(func_8005F0DC, {3});
    SaveScreenContextPointer(rdram) = 0u;
    poke<int16_t>(MenuModeFlags.addr, kMenuSkipSave);
    CurrentAreaId.set(rdram, 11, 25);
    retraces(5);
    run_loop();
    EXPECT_EQ(SaveScreenContextPointer(rdram), 0u);  // no save screen ran
    EXPECT_EQ(peek<int16_t>(EventNumber.addr), 77);
    EXPECT_TRUE(CurrentAreaId.is(rdram, 1, 1));
    EXPECT_TRUE(NextAreaId.is(rdram, 1, 1));
    // The entry was posted again and waits for its quiet retraces.
    EXPECT_NE(peek<int16_t>(GameStateFlags.addr) & game_flag::kAreaEntryPending, 0);
}

TEST_F(MainLoopTest, ViewChangeWaitsForTheTasksInFlight) {
    retraces(5);
    then([&] { post(kRetraceRecord); });
    bool old_view_while_in_flight = false;
    then([&] {
        LayerObjects(rdram, 0)[GfxObject::pos(0)] = 12.5f;
        LayerObjects(rdram, 0)[GfxObject::pos(1)] = -3.0f;
        ViewRequestAreaId.set(rdram, 3, 4);
        post(ModeChangeMessage);
    });
    then([&] {
        old_view_while_in_flight = (LayerObjects(rdram, 0)[GfxObject::flags] & gfx_flag::kLayer) != 0 &&
                                   (LayerObjects(rdram, 1)[GfxObject::flags] & gfx_flag::kLayer) == 0;
        task_done();
    });
    run_loop();
    EXPECT_TRUE(old_view_while_in_flight);
    // The view of (3, 4) has two layers; its first keeps the old first layer's position.
    EXPECT_NE(LayerObjects(rdram, 1)[GfxObject::flags] & gfx_flag::kLayer, 0u);
    EXPECT_EQ(LayerObjects(rdram, 0)[GfxObject::pos(0)], 12.5f);
    EXPECT_EQ(LayerObjects(rdram, 0)[GfxObject::pos(1)], -3.0f);
    EXPECT_TRUE(CurrentAreaId.is(rdram, 3, 4));
    EXPECT_TRUE(NextAreaId.is(rdram, 3, 4));
    EXPECT_EQ(frame_word(), 0u);
}

TEST_F(MainLoopTest, TaskDoneEntersTheRequestedScreens) {
    retraces(5);
    then([&] { post(kRetraceRecord); });
    then([&] {
        CurrentAreaId.set(rdram, 4, 2);  // as if the status screen had changed the area
        poke<int16_t>(GameStateFlags.addr, static_cast<int16_t>(peek<int16_t>(GameStateFlags.addr) | game_flag::kStatusScreen));
        task_done();
    });
    // The information overlay: 30 opening steps and the settling frame, B on the list, nine
    // closing steps, the frame that ends the turn and the last one; then its reply.
    InfoOpenScale(rdram) = 90.0;
    InfoOpeningScale(rdram) = 90.0;
    InfoClosingScale(rdram) = -90.0;
    InfoCloseLimit(rdram) = -30.0;
    std::vector<int16_t> pages;  // the overlay's page before frames 31 and 43
    for (int i = 0; i < 43; ++i) {
        then([this, i, &pages] {
            if (i == 31 || i == 42) pages.push_back(View<InfoOverlay>(rdram, InfoOverlayPointer(rdram))[InfoOverlay::page]);
            poke<uint16_t>(Controllers.at(0) + 6, i == 31 ? peek<uint16_t>(ButtonMask_B.addr) : uint16_t{0});
            next_frame();
        });
    }
    then([&] { task_done(); });
    then([&] {
        // A pair no menu page sets up: the menu screen ends in its first frame.
        MenuScreenMode.set(rdram, 11, 23);
        MenuShownMode(rdram) = -7;
        poke<int16_t>(GameStateFlags.addr, static_cast<int16_t>(peek<int16_t>(GameStateFlags.addr) | game_flag::kEventScene));
        task_done();
    });
    uint32_t flags_in_scene = 0;
    then([&] {
        flags_in_scene = static_cast<uint16_t>(peek<int16_t>(GameStateFlags.addr));
        post(kRetraceRecord);
    });
    then([&] { task_done(); });
    then([&] { task_done(); });
    run_loop();
    // The overlay showed its list, closed on B and ended with its last frame.
    EXPECT_EQ(pages, (std::vector<int16_t>{info_overlay::kList, info_overlay::kFinished}));
    EXPECT_EQ(NextAreaId.a(rdram), static_cast<int16_t>(0x8001));
    EXPECT_EQ(NextAreaId.b(rdram), 1);
    EXPECT_EQ(MenuShownMode(rdram), 11);  // the menu screen ran
    EXPECT_EQ(MenuLabelsA(rdram, 0), 0u);  // and was torn down
    EXPECT_EQ(flags_in_scene & 0x44u, 0x44u);  // the status-screen bit set on the way in
    EXPECT_EQ(peek<int16_t>(GameStateFlags.addr) & (game_flag::kEventScene | game_flag::kStatusScreen), 0);
    EXPECT_EQ(frame_word(), 0u);
}

// The area-change step with a fade, and the forced music fade between two areas.
TEST_F(MainLoopTest, FadeTransitionAndTheForcedMusicFade) {
    run(func_80015E50);
    ASSERT_EQ(run(func_80015E94, {kFadeTransition}), 0);
    const uint32_t fade = static_cast<uint32_t>(run(func_80016074, {kFadeTransition}));
    poke<int32_t>(AreaTransitionType.addr, kFadeTransition);
    CurrentAreaId.set(rdram, 1, 3);
    NextAreaId.set(rdram, static_cast<int16_t>(0x8002), 1);
    poke<float>(TransitionFadeSpeed.addr, 4.0f);
    EXPECT_EQ(run(func_800020A8, {0u}), 0);
    EXPECT_EQ(peek<float>(TransitionFadeSpeed.addr), -4.0f);
    EXPECT_EQ(peek<uint32_t>(fade + 0x1A8) & 1u, 1u);  // armed
    EXPECT_EQ(peek<float>(fade + 0x1EC), -4.0f);
    poke<uint32_t>(fade + 0x1A8, 1);  // the fade runs
    // (1, 3) to (2, 1) with bit 0x0002 clear: the music fades out over 42 updates and stops.
    EXPECT_EQ(MusicStopAtTarget(rdram), 1);
    EXPECT_EQ(MusicVolumeStep(rdram), 0x7FFF / 42);
    EXPECT_NE(peek<int16_t>(GameStateFlags.addr) & game_flag::kTransitionRunning, 0);
    EXPECT_TRUE(PreviousAreaId.is(rdram, 1, 3));
    EXPECT_EQ(run(func_800020A8, {0u}), 0);  // still running
    EXPECT_EQ(run(func_80001F54), -1);
    poke<uint32_t>(fade + 0x1A8, 2);  // exit finished
    EXPECT_EQ(run(func_800020A8, {0u}), 1);
    EXPECT_TRUE(CurrentAreaId.is(rdram, 2, 1));
    poke<uint32_t>(fade + 0x1A8, 0);
    EXPECT_EQ(run(func_80001F54), 0);
    EXPECT_EQ(peek<int16_t>(GameStateFlags.addr) & game_flag::kTransitionRunning, 0);
    // No resident of the transition type: no change at all.
    run(func_80015E50);
    NextAreaId.set(rdram, static_cast<int16_t>(0x8005), 1);
    EXPECT_EQ(run(func_800020A8, {0u}), 0);
    EXPECT_TRUE(CurrentAreaId.is(rdram, 2, 1));
}

// The 64 offsets of an 8x8 cell, in an order of their own.
void write_dither_table(uint8_t* rdram) {
    for (uint32_t r = 0; r < 8; ++r) {
        for (uint32_t c = 0; c < 8; ++c) store<uint16_t>(rdram, HaltDitherTable + 2 * (8 * ((r * 3 + c * 5) % 8) + c), static_cast<uint16_t>(r * 320 + c));
    }
}

// guRandom's next value modulo 3 picks the pattern; each leaves every pixel at 0x0001.
TEST_F(MainLoopTest, HaltPaintsEveryPixelInEachPattern) {
    write_dither_table(rdram);
    std::vector<uint16_t> offsets;
    for (uint32_t j = 0; j < 64; ++j) offsets.push_back(peek<uint16_t>(HaltDitherTable + 2 * j));
    std::sort(offsets.begin(), offsets.end());
    ASSERT_EQ(std::unique(offsets.begin(), offsets.end()), offsets.end());
    os.vi_current_fb = kColourBuffer1;
    for (uint32_t pattern = 0; pattern < 3; ++pattern) {
        uint32_t seed = 0;
        for (;; ++seed) {
            poke<uint32_t>(RandomSeed.addr, seed);
            if (static_cast<uint32_t>(run(guRandom)) % 3 == pattern) break;
        }
        poke<uint32_t>(RandomSeed.addr, seed);
        for (uint32_t p = 0; p < 320 * 240; ++p) poke<uint16_t>(kColourBuffer1 + 2 * p, 0x1234);
        poke<uint16_t>(kColourBuffer1 + kFrameBufferBytes, 0xBEEF);
        EXPECT_THROW(run(func_800029BC), ThreadParked);
        uint32_t off = 0;
        for (uint32_t p = 0; p < 320 * 240; ++p) off += peek<uint16_t>(kColourBuffer1 + 2 * p) != kHaltPixel;
        EXPECT_EQ(off, 0u) << "pattern " << pattern;
        EXPECT_EQ(peek<uint16_t>(kColourBuffer1 + kFrameBufferBytes), 0xBEEF);
    }
}

TEST_F(MainLoopTest, PreNmiHaltsTheLoop) {
    write_dither_table(rdram);
    os.vi_current_fb = kColourBuffer1;
    retraces(5);  // the entry's quiet wait drops it
    then([&] { post(kPreNmiRecord); });
    EXPECT_THROW(run(func_80000C90, {MainThreadControl}), ThreadParked);
    EXPECT_EQ(peek<uint16_t>(kColourBuffer1 + 2 * (320 * 240 - 1)), kHaltPixel);
}

}  // namespace
