// The event threads: start-up and renderer checks, the VI clock and its messages, the video
// state and the registers the renderer sees, graphics and audio tasks, configuration changes,
// callbacks and error reporting.
#include <gmock/gmock.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "n64os/callbacks.h"
#include "n64os/events.h"
#include "n64os/lifecycle.h"
#include "n64os/messages.h"
#include "n64os/timers.h"
#include "os_test_support.h"
#include "recomp/guest_memory.h"
#include "recording_renderer.h"

namespace n64os::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
namespace g = recomp::guest;
using renderer::VI_H_START;
using renderer::VI_ORIGIN;
using renderer::VI_STATUS;
using renderer::VI_V_INTR;
using renderer::VI_WIDTH;
using renderer::VI_Y_SCALE;

// Runs the real event threads against a held clock, a recording renderer and recording callbacks.
// A test moves the clock or submits a task, waits until the threads have reacted, and then
// compares what was recorded or posted to guest queues. Recordings live in renderer_record() and
// in the fixture's Observed, which other threads write, so shared lists are read under a mutex or
// after the writer is done. Later tests leave that fixture: they start the events with a renderer
// that is not valid, or call the error reporting directly.
int32_t word(int32_t address) { return static_cast<int32_t>(g::load_u32(guest_memory(), static_cast<uint32_t>(address))); }

// Linux lists one directory per thread and keeps its name in comm, cut to 15 characters, so a
// longer name could not be found here. A thread that ends during the walk fails to open and is
// skipped. The entry for the parent directory leads to the process's own comm, which merely adds
// that name again.
std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    DIR* dir = opendir("/proc/self/task");
    while (dirent* entry = readdir(dir)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name)) names.push_back(name);
    }
    closedir(dir);
    return names;
}

// What the VI callback and the RSP runner saw.
struct Observed {
    // Guards everything below except the atomic counter, which is raised without the lock.
    std::mutex mutex;
    std::vector<uint64_t> vi_ticks;  // total_vis at each callback
    std::vector<std::string> rsp_threads;
    std::vector<uint32_t> rsp_types;
    // External messages waiting while the latest task was still running; a message posted too
    // early would be counted here.
    size_t pending_after_run = 0;
    std::atomic<int> gfx_init_calls{0};
};
// The callbacks are plain functions without a context argument, so they find the running test's
// recordings through this pointer. It must be set before the event threads start, and its target
// must outlive their last callback.
Observed* observed = nullptr;

void on_vi_tick() {
    std::lock_guard lock(observed->mutex);
    observed->vi_ticks.push_back(get_total_vis());
}

// Runs in place of the RSP microcode, on whichever thread handles the task, and notes that
// thread's name.
bool run_recorded_task(uint8_t*, const OSTask* task) {
    std::lock_guard lock(observed->mutex);
    observed->rsp_threads.push_back(current_thread_name());
    observed->rsp_types.push_back(task->type);
    observed->pending_after_run = pending_external_message_count();
    return true;
}

// Every test holds the clock: a retrace happens when the test moves the clock to its time.
class EventsTest : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        // Hold the clock before preinit() starts the VI Thread, or real time could add retraces no
        // test asked for.
        hold_time();
        observed = &seen;
        renderer_record().reset();
        // The callbacks have to be in place before preinit(), because start-up already creates the
        // renderer, calls the graphics init callback and makes a first VI tick.
        set_callbacks({nullptr, run_recorded_task}, {create_recording_renderer, nullptr}, {}, {}, {},
                      {on_vi_tick, [] { observed->gfx_init_calls++; }}, {}, {});
        MessageQueueControl control;
        control.requeue_sp = control.requeue_dp = true;
        set_message_queue_control(control);
        preinit(rdram, nullptr);
        slot = alloc(4);
    }
    void TearDown() override {
        // The base class goes first, while the callbacks are still installed.
        OsTest::TearDown();
        set_callbacks({}, {}, {}, {}, {}, {}, {}, {});
        // The graphics configuration is global and would otherwise carry over into the next test.
        renderer::set_graphics_config({});
    }
    std::vector<int32_t> drain(int32_t queue) {
        // Messages from the event threads wait in an external list; they have to be moved into the
        // guest queues before a receive can find them.
        dequeue_external_messages(rdram);
        std::vector<int32_t> out;
        while (osRecvMesg(rdram, queue, slot, OS_MESG_NOBLOCK) == 0) out.push_back(word(slot));
        return out;
    }
    // A video mode record whose registers are all distinct.
    int32_t make_mode(uint32_t control) {
        int32_t mode = alloc(80);
        // Word i holds 0x1000 + i, so a register in the renderer's hands shows which word it came
        // from: 0x1002 is word 2. Word 1 is then overwritten with the control value.
        for (uint32_t i = 0; i < 20; ++i) g::store_u32(rdram, static_cast<uint32_t>(mode) + 4 * i, 0x1000 + i);
        g::store_u32(rdram, static_cast<uint32_t>(mode) + 4, control);
        return mode;
    }
    size_t tick_count() {
        std::lock_guard lock(seen.mutex);
        return seen.vi_ticks.size();
    }
    // Waits until the VI Thread is done with its ticks so far (the first one comes at start-up)
    // and the Gfx Thread has handled the screen update of each.
    void settle() {
        EXPECT_TRUE(wait_until([&] {
            size_t ticks = tick_count();
            // Zero ticks would equal zero screens, so the first tick is asked for explicitly. The
            // wait cannot succeed while the renderer holds its screen updates back.
            return ticks > 0 && renderer_record().screen_count() == ticks;
        }));
    }
    // Moves the clock to the time of the next retrace and waits for the VI Thread's tick.
    void tick() {
        // Both counts are taken before the clock moves; afterwards the VI Thread may already have
        // ticked.
        const size_t before = tick_count();
        const uint64_t vis = get_total_vis();
        // Rounded up to the first nanosecond that belongs to the next retrace. With a count of 1
        // this is 16666667 ns; one nanosecond less, times 60, would stay below a second and no
        // retrace would be due.
        advance_clock_to(get_start() + std::chrono::nanoseconds((vis * 1'000'000'000 + 59) / 60));
        EXPECT_TRUE(wait_until([&] { return tick_count() > before; }));
    }
    // `n` retraces, settling after each.
    void retrace(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Settling before each tick gives every screen update time to be handled, so none is
            // replaced by a newer one and the screens can be counted.
            settle();
            tick();
        }
        settle();
    }
    Observed seen;
    int32_t slot = 0;
};

TEST_F(EventsTest, StartUpNamesTheEventThreadsAndReadiesTheRenderer) {
    for (const char* name : {"Gfx Thread", "SP Task Thread", "VI Thread", "Timer Thread", "Thread Cleaner"}) {
        // A thread takes its name once it is running, so the name may appear a little after
        // start-up returns.
        EXPECT_TRUE(wait_until([&] {
            auto names = thread_names();
            return std::find(names.begin(), names.end(), name) != names.end();
        })) << name;
    }
    EXPECT_EQ(renderer_record().created_on, "Gfx Thread");
    EXPECT_EQ(seen.gfx_init_calls.load(), 1);
    // The two checks below do not wait, so shut_down() must return with the renderer already shut
    // down and destroyed.
    shut_down();
    EXPECT_TRUE(renderer_record().shut_down);
    EXPECT_TRUE(renderer_record().destroyed);
}

TEST_F(EventsTest, RetracesFollowTheClockFromStart) {
    retrace(20);
    // The count is the number of whole sixtieths of a second since start, plus one. The held clock
    // keeps both sides at the same moment.
    EXPECT_EQ(get_total_vis(), static_cast<uint64_t>(time_since_start().count()) * 60 / 1'000'000'000 + 1);
    std::lock_guard lock(seen.mutex);
    // 20 retraces and the tick at start-up.
    ASSERT_EQ(seen.vi_ticks.size(), 21u);
    for (size_t i = 2; i < seen.vi_ticks.size(); ++i) EXPECT_EQ(seen.vi_ticks[i], seen.vi_ticks[i - 1] + 1) << i;
}

TEST_F(EventsTest, IdleScreenUpdatesAlternateTheDummyFrameBuffers) {
    retrace(4);
    auto screens = renderer_record().screen_list();
    ASSERT_EQ(screens.size(), 5u);
    // The first update carries the registers of the tick before the first one: none yet.
    std::vector<uint32_t> origins;
    for (size_t i = 1; i < 5; ++i) origins.push_back(screens[i][VI_ORIGIN]);
    const uint32_t a = 0x00700000 + 0x280, b = 0x00725800 + 0x280;
    // Either buffer may come first; what counts is that they take turns.
    EXPECT_TRUE(origins == std::vector<uint32_t>({a, b, a, b}) || origins == std::vector<uint32_t>({b, a, b, a}));
    EXPECT_EQ(screens[1][VI_STATUS], 0x311Eu);
    EXPECT_EQ(screens[1][VI_WIDTH], 320u);
}

TEST_F(EventsTest, SwappedFrameBufferIsCurrentAfterARetraceAndShownOneLater) {
    // Let the start-up tick finish first, so that the next retrace is the first one to see the new
    // mode and buffer.
    settle();
    set_game_started(true);
    int32_t mode = make_mode(0x3016);
    osViSetMode(rdram, mode);
    osViSwapBuffer(rdram, static_cast<int32_t>(0x80200000u));
    EXPECT_EQ(osViGetNextFramebuffer(), 0x80200000u);
    EXPECT_NE(osViGetCurrentFramebuffer(), 0x80200000u) << "current before any retrace";
    // The first retrace makes the swapped buffer current, but the screen update it sends still
    // carries the registers from before. The second one shows it.
    retrace();
    EXPECT_EQ(osViGetCurrentFramebuffer(), 0x80200000u);
    // The address loses its 0x80000000 base and gains the field origin: 0x00200000 + 0x100A =
    // 0x0020100A.
    const uint32_t origin = 0x00200000 + 0x1000 + 10;  // field 0 origin is word 10 of the record
    for (const auto& screen : renderer_record().screen_list()) EXPECT_NE(screen[VI_ORIGIN], origin);
    retrace();
    auto shown = renderer_record().screen_list().back();
    EXPECT_EQ(shown[VI_ORIGIN], origin);
    EXPECT_EQ(shown[VI_STATUS], 0x3016u);
    EXPECT_EQ(shown[VI_WIDTH], 0x1000u + 2);
    EXPECT_EQ(shown[VI_V_INTR], 0x1000u + 14);
    EXPECT_EQ(shown[VI_H_START], 0x1000u + 7);
    EXPECT_EQ(shown[VI_Y_SCALE], 0x1000u + 11);
}

TEST_F(EventsTest, BlackAndRepeatLineChangeTheComputedRegisters) {
    set_game_started(true);
    osViSetMode(rdram, make_mode(0x3016));
    osViSwapBuffer(rdram, static_cast<int32_t>(0x80200000u));
    osViBlack(1);
    osViRepeatLine(1);
    // One retrace to take the settings over, a second one to show them.
    retrace(2);
    auto shown = renderer_record().screen_list().back();
    EXPECT_EQ(shown[VI_ORIGIN], 0x00200000u) << "repeat line shows the frame buffer without the field origin";
    EXPECT_EQ(shown[VI_H_START], 0u);
    EXPECT_EQ(shown[VI_Y_SCALE], 0u);
}

TEST_F(EventsTest, SpecialFeaturesEditTheControlWord) {
    struct Case {
        uint32_t features;
        uint32_t control;
    };
    const uint32_t base = 0x0000321E;
    // With the base 0x321E the expected words are 0x3216, 0x320A and 0x1301E: the first two cases
    // clear bits, the third also sets one.
    const Case cases[] = {{0x02, base & ~0x08u}, {0x08 | 0x20, base & ~0x14u}, {0x40, (base & ~0x300u) | 0x10000}};
    set_game_started(true);
    int32_t mode = make_mode(base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        // Setting the mode again brings back the base control word, so the cases do not add up.
        // The second result, for example, has the 0x08 bit that the first case cleared.
        osViSetMode(rdram, mode);
        osViSetSpecialFeatures(c.features);
        retrace(2);
        EXPECT_EQ(renderer_record().screen_list().back()[VI_STATUS], c.control);
    }
}

TEST_F(EventsTest, RetraceCountSpacesViMessagesAndAiComesEveryTick) {
    int32_t vi = create_queue(64), ai = create_queue(64);
    osViSetEvent(rdram, vi, 0x11, 2);
    osSetEventMesg(rdram, OS_EVENT_AI, ai, 0x22);
    // Three retraces are more than the spacing of two, so a message would have come if the game's
    // start did not matter.
    retrace(3);
    EXPECT_TRUE(drain(vi).empty()) << "no VI message before a game is started";
    EXPECT_TRUE(drain(ai).empty()) << "no AI message before a game is started";
    set_game_started(true);
    retrace(11);
    // Neither queue can fill up with room for 64, so the counts are exact.
    EXPECT_EQ(drain(ai).size(), 11u);
    // The first retrace after the start posts at once, then every second one.
    EXPECT_EQ(drain(vi).size(), 6u);
}

TEST_F(EventsTest, LateTickHappensAtOnceWithoutReplayingMissedRetraces) {
    retrace(2);
    const size_t before = tick_count();
    const uint64_t vis = get_total_vis();
    // The VI Thread wakes 250 ms late: one tick, and the count jumps to the present.
    advance_clock(250ms);
    ASSERT_TRUE(wait_until([&] { return tick_count() == before + 1; }));
    // 250 ms at 60 retraces a second are 15. The clock stood at the start of a retrace, so no
    // fraction is left to change the result.
    EXPECT_EQ(get_total_vis() - vis, 15u);
    retrace(2);
    std::lock_guard lock(seen.mutex);
    // One late tick and two regular ones; replaying would have added 14 more.
    ASSERT_EQ(seen.vi_ticks.size(), before + 3) << "missed retraces were replayed";
    EXPECT_EQ(seen.vi_ticks[before + 1], vis + 16);
    EXPECT_EQ(seen.vi_ticks[before + 2], vis + 17);
}

TEST_F(EventsTest, GraphicsTaskPostsSpBeforeTheDisplayListAndDpAfter) {
    set_game_started(true);
    int32_t q = create_queue(8);
    osSetEventMesg(rdram, OS_EVENT_SP, q, 0x51);
    osSetEventMesg(rdram, OS_EVENT_DP, q, 0x52);
    int32_t task = alloc(64);
    // Distinct words again: data_ptr is word 12 and so 0x10C, yield_data_size is word 15 and so
    // 0x10F.
    for (uint32_t i = 0; i < 16; ++i) g::store_u32(rdram, static_cast<uint32_t>(task) + 4 * i, 0x100 + i);
    g::store_u32(rdram, static_cast<uint32_t>(task), M_GFXTASK);
    submit_rsp_task(rdram, task);
    submit_rsp_task(rdram, task);
    ASSERT_TRUE(wait_until([] {
        std::lock_guard lock(renderer_record().mutex);
        return renderer_record().tasks.size() == 2;
    }));
    // Two messages for each of the two tasks. This needs its own wait, since the last DP message
    // follows the display list recorded above. Nothing may be drained before, or the count would
    // never reach 4.
    ASSERT_TRUE(wait_until([&] { return pending_external_message_count() == 4; }));
    std::lock_guard lock(renderer_record().mutex);
    const RecordedTask& first = renderer_record().tasks[0];
    EXPECT_EQ(first.pending_messages, 1u) << "the SP message is posted before send_dl, the DP message after";
    EXPECT_EQ(first.thread, "Gfx Thread");
    EXPECT_EQ(first.task.type, 1u);
    EXPECT_EQ(first.task.data_ptr, 0x10Cu);
    EXPECT_EQ(first.task.yield_data_size, 0x10Fu);
    // Two tasks were sent, yet the call is expected once.
    EXPECT_EQ(renderer_record().instant_present_calls, 1);
}

// A display slower than the retraces must not pile screen updates up in front of graphics tasks:
// at most one waits, carrying the newest registers.
TEST_F(EventsTest, ASlowDisplayKeepsAtMostOneScreenUpdateAheadOfATask) {
    set_game_started(true);
    renderer_record().set_hold_screens(true);
    // A failed ASSERT leaves the test at once. The destructor then still frees the renderer, which
    // would otherwise keep the Gfx Thread stuck during tear-down.
    struct Release {
        ~Release() { renderer_record().set_hold_screens(false); }
    } release;
    ASSERT_TRUE(wait_until([] { return renderer_record().screen_count() >= 1; }));
    // This uses tick() and not retrace(), because settling would wait for screen updates that the
    // display is holding back.
    for (int i = 0; i < 10; ++i) tick();  // the display is stuck inside one update meanwhile
    int32_t task = alloc(64);
    for (uint32_t i = 0; i < 16; ++i) g::store_u32(rdram, static_cast<uint32_t>(task) + 4 * i, 0);
    g::store_u32(rdram, static_cast<uint32_t>(task), M_GFXTASK);
    submit_rsp_task(rdram, task);
    const size_t held = renderer_record().screen_count();
    renderer_record().set_hold_screens(false);
    ASSERT_TRUE(wait_until([] {
        std::lock_guard lock(renderer_record().mutex);
        return renderer_record().tasks.size() == 1;
    }));
    std::lock_guard lock(renderer_record().mutex);
    // Start-up and the ten ticks make 11 updates. If one was held, the task may find at most 2
    // before it, not all 11.
    EXPECT_LE(renderer_record().tasks[0].screens_before, held + 1);
}

TEST_F(EventsTest, GraphicsTaskMessagesArriveInOrder) {
    int32_t q = create_queue(8);
    osSetEventMesg(rdram, OS_EVENT_SP, q, 0x51);
    osSetEventMesg(rdram, OS_EVENT_DP, q, 0x52);
    int32_t task = alloc(64);
    g::store_u32(rdram, static_cast<uint32_t>(task), M_GFXTASK);
    submit_rsp_task(rdram, task);
    // The game is not marked as started here: unlike the VI and AI messages, those of a task do
    // not depend on it.
    ASSERT_TRUE(wait_until([&] { return pending_external_message_count() == 2; }));
    EXPECT_THAT(drain(q), ::testing::ElementsAre(0x51, 0x52));
}

TEST_F(EventsTest, AudioTasksRunOnTheSpTaskThread) {
    int32_t q = create_queue(8);
    osSetEventMesg(rdram, OS_EVENT_SP, q, 0x61);
    int32_t task = alloc(64);
    g::store_u32(rdram, static_cast<uint32_t>(task), M_AUDTASK);
    submit_rsp_task(rdram, task);
    ASSERT_TRUE(wait_until([&] { return pending_external_message_count() == 1; }));
    EXPECT_THAT(drain(q), ::testing::ElementsAre(0x61));
    std::lock_guard lock(seen.mutex);
    EXPECT_THAT(seen.rsp_threads, ::testing::ElementsAre("SP Task Thread"));
    EXPECT_THAT(seen.rsp_types, ::testing::ElementsAre(2u));
    // Zero while the task ran and one afterwards, so the message cannot have been posted first.
    EXPECT_EQ(seen.pending_after_run, 0u) << "the SP message follows the task";
    // An audio task must not reach the renderer as well.
    EXPECT_TRUE(renderer_record().tasks.empty());
}

TEST_F(EventsTest, ConfigurationChangesReachTheRendererAndPickTheFrameRate) {
    renderer::GraphicsConfig config;
    config.settings[6] = renderer::RefreshRateManual;
    config.settings[8] = 30;
    renderer::set_graphics_config(config);
    // The configuration is handed to the renderer on another thread, so its arrival has to be
    // waited for.
    ASSERT_TRUE(wait_until([] {
        std::lock_guard lock(renderer_record().mutex);
        return renderer_record().configs.size() == 1;
    }));
    EXPECT_EQ(renderer_record().configs[0].settings[8], 30);
    // The argument is the game's own rate. The manual setting replaces it with 30, the display
    // setting with the renderer's 75, and the setting 0 further down returns it unchanged.
    EXPECT_EQ(get_target_framerate(20), 30u);
    config.settings[6] = renderer::RefreshRateDisplay;
    renderer::set_graphics_config(config);
    EXPECT_TRUE(wait_until([] { return get_target_framerate(20) == 75u; }))
        << "the display rate the renderer reported: " << get_target_framerate(20);
    config.settings[6] = 0;
    renderer::set_graphics_config(config);
    EXPECT_EQ(get_target_framerate(20), 20u);
}

TEST_F(EventsTest, DisplayListEventsFireOnceForTheirKind) {
    int32_t q = create_queue(8);
    // Events 1 and 2 belong to the same display list but to different kinds, 0 and 2. Event 3
    // names a list that is never submitted, and event 4 marks the end of the last task.
    osExQueueDisplaylistEvent(q, 1, 0x80300000u, 0);
    osExQueueDisplaylistEvent(q, 2, 0x80300000u, 2);
    osExQueueDisplaylistEvent(q, 3, 0x80400000u, 0);
    osExQueueDisplaylistEvent(q, 4, 0x80500000u, 0);
    int32_t task = alloc(64), last = alloc(64);
    g::store_u32(rdram, static_cast<uint32_t>(task), M_GFXTASK);
    // Offset 0x30 is word 12, the task's data_ptr, which is compared with the address an event was
    // queued for.
    g::store_u32(rdram, static_cast<uint32_t>(task) + 0x30, 0x80300000u);
    g::store_u32(rdram, static_cast<uint32_t>(last), M_GFXTASK);
    g::store_u32(rdram, static_cast<uint32_t>(last) + 0x30, 0x80500000u);
    submit_rsp_task(rdram, task);
    // The second run of the same list must post nothing, because its events are used up by the
    // first.
    submit_rsp_task(rdram, task);
    // Tasks run in order: once the last task's event is posted, the first two are done.
    submit_rsp_task(rdram, last);
    std::vector<int32_t> posted;
    ASSERT_TRUE(wait_until([&] {
        // Draining empties the queue, so the messages are gathered over several attempts instead
        // of being compared within one.
        for (int32_t m : drain(q)) posted.push_back(m);
        return !posted.empty() && posted.back() == 4;
    }));
    EXPECT_THAT(posted, ::testing::ElementsAre(1, 2, 4));
}

// Start-up stops on a renderer that is not valid, with the message for its setup result.
class RendererFailureTest : public OsTest {};

TEST_F(RendererFailureTest, InvalidRendererStopsStartUpWithItsMessage) {
    struct Case {
        int32_t result;
        const char* message;
    };
    const Case cases[] = {
        {1, "An error has been encountered on startup: Failed to load dynamic libraries."},
        {2, "An error has been encountered on startup: Vulkan is not supported on this platform."},
        {3, "An error has been encountered on startup: Unable to initialize Vulkan.\nPlease make sure"},
        {4, "An error has been encountered on startup: Unable to find compatible graphics device."},
        {0, ""},  // reports success yet is not valid: start-up still stops, without a message
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        renderer_record().reset();
        renderer_record().valid = false;
        renderer_record().setup_result = c.result;
        // Installed before init_events(), which creates the renderer on the way.
        renderer::set_callbacks({create_recording_renderer, nullptr});
        ::testing::internal::CaptureStderr();
        EXPECT_THROW(init_events(rdram, nullptr), std::runtime_error);
        std::string err = ::testing::internal::GetCapturedStderr();
        // Every text contains the empty string, so the case without a message needs an exact
        // comparison.
        if (*c.message != 0) {
            EXPECT_THAT(err, HasSubstr(c.message));
        } else {
            EXPECT_EQ(err, "");
        }
        // The exception leaves threads behind that were already started. They must end before the
        // renderer's destruction can be checked and before the next case starts new ones.
        join_event_threads();
        EXPECT_TRUE(renderer_record().destroyed);
        // Makes the runtime ready to start again for the next case.
        reset_for_restart();
        init_thread_cleanup();
    }
    renderer::set_callbacks({});
}

TEST(ErrorReporting, GraphicsApiNames) {
    EXPECT_EQ(renderer::get_graphics_api_name(renderer::GraphicsApi::Auto), "Auto");
    EXPECT_EQ(renderer::get_graphics_api_name(renderer::GraphicsApi::D3D12), "D3D12");
    EXPECT_EQ(renderer::get_graphics_api_name(renderer::GraphicsApi::Vulkan), "Vulkan");
    EXPECT_EQ(renderer::get_graphics_api_name(renderer::GraphicsApi::Metal), "Metal");
    // A value outside the enumeration gets a fixed text.
    EXPECT_EQ(renderer::get_graphics_api_name(static_cast<renderer::GraphicsApi>(7)), "[Unknown graphics API]");
    // A registered name callback takes precedence over the built-in names.
    renderer::set_callbacks({nullptr, [](renderer::GraphicsApi) { return std::string("Own"); }});
    EXPECT_EQ(renderer::get_graphics_api_name(renderer::GraphicsApi::Vulkan), "Own");
    renderer::set_callbacks({});
}

TEST(ErrorReporting, MessageBoxWritesStderrAndCallsTheCallback) {
    // Static, so that the lambda can reach it without a capture.
    static std::string shown;
    error_handling::set_callbacks({[](const char* text) { shown = text; }});
    ::testing::internal::CaptureStderr();
    error_handling::message_box("boom");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "boom\n");
    EXPECT_EQ(shown, "boom");
    // Without a callback the text must still go to stderr.
    error_handling::set_callbacks({});
    ::testing::internal::CaptureStderr();
    error_handling::message_box("still printed");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "still printed\n");
}

TEST(ErrorReportingDeathTest, QuickExitPrintsWhereAndEndsWithTheStatus) {
    // In this style the child process runs the test program afresh instead of continuing from a
    // fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The arguments are file, line, function and exit status, while the printed text puts the
    // status first.
    EXPECT_EXIT(error_handling::quick_exit("a", 12, "f", 3), ::testing::ExitedWithCode(3),
                "Exiting with exit status '3'. Function f, at file a:12\n");
}

TEST(ErrorReportingDeathTest, MissingRenderCallbackIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A callback left over from an earlier test would keep the fatal path from being taken.
    renderer::set_callbacks({});
    // Both the message and the place of the exit go to stderr; the pattern skips whatever stands
    // between them.
    EXPECT_EXIT(renderer::create_render_context(nullptr, nullptr, false), ::testing::ExitedWithCode(1),
                "The mandatory render callback `create_render_context` was not registered\n(.|\n)*"
                "Function create_render_context");
}

}  // namespace
}  // namespace n64os::testing
