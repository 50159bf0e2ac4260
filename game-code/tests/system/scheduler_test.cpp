#include "game/system/frame_timing.h"
#include "game/graphics/display_list.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/log.h"
#include "game/system/mathutil.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/standins.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/system/thread.h"

using namespace game;
using game::testing::GameTest;

namespace {

constexpr uint32_t kSched = 0x80153E30;
constexpr uint32_t kAudioTask = 0x80300000;
constexpr uint32_t kAudioReplyQueue = 0x80300100, kAudioReplyBuffer = 0x80300120;

class SchedulerTest : public GameTest {
protected:
    SchedulerTest() {
        run(SysMem_HeapInit);
        run(Thread_Init);
        create_dma_queue();
        EXPECT_EQ(run(Thread_CreateSimple, {0x80000450u, 0x800F1918u, 10}), 0);
        poke<uint32_t>(MainThreadSlotId.addr, 0);
        run(InitScheduler, {0u, 1u});
        EXPECT_EQ(run(func_800985BC, {0u}), 0);
        poke<int32_t>(GfxSetupPending.addr, -1);
        run(func_800BDC70, {0u, 60u, 100u, 1u});
        run(osCreateMesgQueue_recomp, {kAudioReplyQueue, kAudioReplyBuffer, 4u});
    }

    uint32_t main_queue() { return ThreadSlots.at(0) + 0x82D0; }
    void retrace() { run(Scheduler_HandleVideoMesg, {kSched}); }
    void sp_done() { run(Scheduler_HandleRspMesg, {kSched}); }
    void dp_done() { run(Scheduler_HandleRdpMesg, {kSched}); }
    uint32_t sched_word(uint32_t offset) { return peek<uint32_t>(kSched + offset); }

    // A frame as the frame loops build it: preamble, full sync, task, flip.
    int32_t post_frame() {
        run(Main_GfxInit);
        run(Main_GfxSetSegments, {MainDisplayListCursor.addr});
        run(Main_GfxFullSync);
        const uint32_t start = peek<uint32_t>(MainDisplayListStart.addr);
        const int32_t r = run(CreateGfxTask, {start, peek<uint32_t>(MainDisplayListCursor.addr) - start});
        run(func_80099450);
        return r;
    }

    void post_audio_task() {
        poke<uint32_t>(kAudioTask + 0x08, 2);            // flags
        poke<uint32_t>(kAudioTask + 0x10, 2);            // OSTask type: audio
        poke<uint32_t>(kAudioTask + 0x50, kAudioReplyQueue);
        poke<uint32_t>(kAudioTask + 0x54, 0xA0D10);
        os.send(kSched + 0x98, kAudioTask, false);
    }

    // Messages waiting on the main thread's queue, as record types (replies count as -1).
    std::vector<int> drain_main_queue() {
        std::vector<int> types;
        const uint32_t word = 0x80300200;
        while (os.recv(main_queue(), word, false) == 0) {
            const uint32_t record = peek<uint32_t>(word);
            const bool reply = record >= ThreadSlots.at(0) + 0x80BC && record < ThreadSlots.at(0) + 0x80FC;
            types.push_back(reply ? -1 : peek<int16_t>(record));
        }
        return types;
    }
};

TEST_F(SchedulerTest, FrameTasksCarry0x63AndAlternate) {
    ASSERT_EQ(post_frame(), 0);
    ASSERT_EQ(post_frame(), 0);
    retrace();
    // Both posted tasks were appended; the first took both units.
    ASSERT_EQ(os.started_tasks.size(), 1u);
    const uint32_t slot = ThreadSlots.at(0);
    EXPECT_EQ(os.started_tasks[0], slot + 0x8000 + 88 + 0x10);  // task 1 first (FrameBufferIndex 0)
    EXPECT_EQ(peek<uint32_t>(slot + 0x8000 + 88 + 0x08), 0x63u);
    EXPECT_EQ(peek<uint32_t>(slot + 0x8058 + 0x10), 1u);                 // graphics
    EXPECT_EQ(peek<uint32_t>(slot + 0x8058 + 0x10 + 0x30), 0x80191B08u);  // first frame's list
    EXPECT_EQ(peek<uint32_t>(slot + 0x8058 + 0x0C), 0x801DA800u);         // drawn buffer
    sp_done();
    EXPECT_TRUE(os.swaps.empty());  // the RDP part is still outstanding
    dp_done();
    ASSERT_EQ(os.swaps.size(), 1u);
    EXPECT_EQ(os.swaps[0], 0x801DA800u);
    // The next task waits until the swap has happened at a retrace.
    EXPECT_EQ(os.started_tasks.size(), 1u);
    os.vi_current_fb = os.vi_next_fb;
    retrace();
    ASSERT_EQ(os.started_tasks.size(), 2u);
    EXPECT_EQ(os.started_tasks[1], slot + 0x8000 + 0x10);
    EXPECT_EQ(peek<uint32_t>(slot + 0x8000 + 0x10 + 0x30), 0x80189B08u);
    // Replies arrived on the main thread's queue, retraces too.
    const auto types = drain_main_queue();
    EXPECT_EQ(std::count(types.begin(), types.end(), -1), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), 1), 2);
}

TEST_F(SchedulerTest, ReplyPrecedesTheSwapAndUnblanksOnce) {
    poke<uint32_t>(UnblankOnSwap.addr, 1);
    post_frame();
    retrace();
    drain_main_queue();
    sp_done();
    dp_done();
    EXPECT_EQ(os.vi_calls, (std::vector<std::string>{"black 1", "black 0", "swap"}));
    EXPECT_EQ(drain_main_queue(), (std::vector<int>{-1}));
    os.vi_current_fb = os.vi_next_fb;
    post_frame();
    retrace();
    sp_done();
    dp_done();
    EXPECT_EQ(os.vi_calls.back(), "swap");
    EXPECT_EQ(std::count(os.vi_calls.begin(), os.vi_calls.end(), "black 0"), 1);
}

TEST_F(SchedulerTest, AudioGoesFirstAndAsksRunningGraphicsToYield) {
    post_audio_task();
    post_frame();
    retrace();
    ASSERT_EQ(os.started_tasks.size(), 1u);
    EXPECT_EQ(os.started_tasks[0], kAudioTask + 0x10);
    sp_done();  // audio done: the graphics task needs both units and gets them now
    ASSERT_EQ(os.started_tasks.size(), 2u);
    EXPECT_EQ(os.pending(kAudioReplyQueue), 1);

    // Audio arriving while graphics is on the RSP: the retrace requests a yield.
    post_audio_task();
    retrace();
    const uint32_t gfx = sched_word(0x294);
    EXPECT_EQ(peek<uint32_t>(gfx + 4) & kStateYieldRequested, kStateYieldRequested);
    EXPECT_EQ(os.yield_requests, 1);
    // The runtime never yields: the graphics task completes normally, then audio runs.
    sp_done();
    EXPECT_EQ(os.started_tasks.back(), kAudioTask + 0x10);
    dp_done();
    EXPECT_EQ(os.swaps.size(), 1u);
}

TEST_F(SchedulerTest, RetraceRecordFollowsSystemFlags) {
    run(func_80098BB8);  // bit 0
    run(func_80098C1C);  // bit 1
    retrace();
    retrace();
    retrace();
    EXPECT_EQ(drain_main_queue(), (std::vector<int>{1, 5, 5}));
    EXPECT_EQ(peek<uint32_t>(SystemFlags.addr) & 0x3u, 0x1u);
    EXPECT_EQ(peek<uint32_t>(SystemFlags.addr) & 0x8u, 0x8u);
    run(func_80098BF4);
    retrace();
    EXPECT_EQ(drain_main_queue(), (std::vector<int>{1}));
}

TEST_F(SchedulerTest, ClientFlagsDecideWhoHearsWhat) {
    ASSERT_EQ(run(Thread_CreateSimple, {0x80001000u, 0u, 13}), 1);  // worker
    ASSERT_EQ(run(Thread_CreateSimple, {0x80001000u, 0u, 63}), 2);  // audio
    EXPECT_EQ(run(func_80098754, {1u}), 0);
    EXPECT_EQ(run(func_80098688, {2u}), 0);
    const uint32_t worker_q = ThreadSlots.at(1) + 0x82D0, audio_q = ThreadSlots.at(2) + 0x82D0;
    retrace();
    EXPECT_EQ(os.pending(worker_q), 0);
    EXPECT_EQ(os.pending(audio_q), 1);
    EXPECT_EQ(os.pending(main_queue()), 1);
    run(func_800974C0, {kSched});  // the worker kick
    EXPECT_EQ(os.pending(worker_q), 1);
    run(func_80098868);  // queue reset: the audio thread's queue is kept
    EXPECT_EQ(os.pending(worker_q), 0);
    EXPECT_EQ(os.pending(main_queue()), 0);
    EXPECT_EQ(os.pending(audio_q), 1);
    // Unregistering takes the client out; a second unregister answers -1.
    EXPECT_EQ(run(func_800989BC, {1u}), 0);
    EXPECT_EQ(run(func_80098AD8, {1u}), -1);
    run(func_800974C0, {kSched});
    EXPECT_EQ(os.pending(worker_q), 0);
    EXPECT_EQ(run(func_800984F0, {7u}), -1);  // not created
}

TEST_F(SchedulerTest, RegisteringTwiceIsRefusedAndTheListStaysFinite) {
    const unsigned long warnings = warning_count();
    EXPECT_EQ(run(func_800985BC, {0u}), -1);
    EXPECT_EQ(run(func_80097150, {kSched, ThreadSlots.at(0) + 0x80B0, main_queue()}), -1);
    retrace();
    EXPECT_EQ(drain_main_queue(), (std::vector<int>{1}));  // one record, not two, and no endless walk
    EXPECT_EQ(warning_count(), warnings);
    EXPECT_EQ(peek<uint32_t>(ThreadSlots.at(0) + 0x80B0), 0u);  // its next link: the list ends
}

TEST_F(SchedulerTest, RspOnlyGraphicsTaskLeavesTheListWhenDone) {
    const uint32_t slot = ThreadSlots.at(0);
    const uint32_t rsp_only = slot + 0x8000;
    poke<uint32_t>(rsp_only + 0x08, 0x02);
    poke<uint32_t>(rsp_only + 0x10, 1);
    poke<uint32_t>(rsp_only + 0x50, main_queue());
    poke<uint32_t>(rsp_only + 0x54, slot + 0x80BC);
    os.send(kSched + 0x98, rsp_only, false);
    retrace();
    ASSERT_EQ(os.started_tasks.size(), 1u);
    sp_done();
    EXPECT_EQ(sched_word(0x288), 0u);  // off the graphics list
    // A later frame task still gets both units.
    post_frame();
    retrace();
    EXPECT_EQ(os.started_tasks.size(), 2u);
}

TEST_F(SchedulerTest, FrameStepFollowsTheRetraceCounts) {
    run(func_80098820);
    struct Frame {
        int retraces;
        float step;
        int32_t result;
    } frames[] = {{1, 1.0f, 0}, {1, 1.0f, 0}, {3, 2.0f, -1}, {2, 2.5f, -1}, {0, 2.5f, 0}};
    for (const Frame& f : frames) {
        for (int i = 0; i < f.retraces; ++i) retrace();
        EXPECT_EQ(run(func_80099520), f.result) << f.retraces;
        EXPECT_EQ(peek<float>(FrameStep.addr), f.step) << f.retraces;
    }
}

TEST_F(SchedulerTest, OverlongDisplayListIsRefusedAndOthersAreUnchanged) {
    run(Main_GfxInit);
    const uint32_t start = peek<uint32_t>(MainDisplayListStart.addr);
    // Exactly 32 KiB is allowed, one more command is not.
    EXPECT_EQ(run(CreateGfxTask, {start, 0x8000u}), 0);
    const unsigned long warnings = warning_count();
    EXPECT_EQ(run(CreateGfxTask, {start, 0x8008u}), -1);
    EXPECT_EQ(warning_count(), warnings + 1);
    EXPECT_EQ(os.pending(kSched + 0x98), 1);
    // The full sync does not write past the buffer either.
    poke<uint32_t>(MainDisplayListCursor.addr, start + 0x8000 - 8);
    const auto other = peek_bytes(0x80199B08 - 8, 24);
    run(Main_GfxFullSync);
    EXPECT_EQ(peek_bytes(0x80199B08 - 8, 24), other);
    // The frame is refused, whatever size it claims.
    EXPECT_TRUE(frame_list_refused());
    EXPECT_EQ(run(CreateGfxTask, {start, peek<uint32_t>(MainDisplayListCursor.addr) - start}), -1);
    EXPECT_EQ(os.pending(kSched + 0x98), 1);
}

TEST_F(SchedulerTest, MissingFrameScratchDrawsNothing) {
    run(SysMem_HeapInit);  // a fresh heap, then take it all
    ASSERT_NE(run(SysMem_HeapAlloc, {1789920u}), 0);
    const unsigned long warnings = warning_count();
    run(func_80099660, {100u});
    EXPECT_GT(warning_count(), warnings);
    EXPECT_EQ(peek<uint32_t>(FrameScratchCursor.addr), 0u);
    EXPECT_EQ(post_frame(), -1);
    EXPECT_EQ(os.pending(kSched + 0x98), 0);
}

TEST_F(SchedulerTest, TaskThatCanNeverStartIsDropped) {
    const uint32_t slot = ThreadSlots.at(0);
    const uint32_t odd = slot + 0x8000;
    poke<uint32_t>(odd + 0x08, 0x05);
    poke<uint32_t>(odd + 0x10, 1);
    poke<uint32_t>(odd + 0x50, main_queue());
    poke<uint32_t>(odd + 0x54, slot + 0x80BC);
    os.send(kSched + 0x98, odd, false);
    retrace();
    EXPECT_EQ(sched_word(0x288), 0u);
    EXPECT_TRUE(os.started_tasks.empty());
}

}  // namespace

namespace {

TEST_F(SchedulerTest, FrameTaskStillInFlightIsNotReused) {
    ASSERT_EQ(post_frame(), 0);
    ASSERT_EQ(post_frame(), 0);
    // Two frames ahead: the first task record is still queued.
    const unsigned long warnings = warning_count();
    EXPECT_EQ(post_frame(), -1);
    EXPECT_EQ(warning_count(), warnings + 1);
    // Both earlier tasks run and answer; then their records are free again.
    retrace();
    sp_done();
    dp_done();
    os.vi_current_fb = os.vi_next_fb;
    retrace();
    sp_done();
    dp_done();
    EXPECT_EQ(post_frame(), 0);
}

TEST_F(SchedulerTest, ClientMarkerAndPriorityLookup) {
    const uint32_t client = ThreadSlots.at(0) + 0x80B0;
    EXPECT_EQ(run(func_80098894, {0u}), 0);
    EXPECT_EQ(peek<uint32_t>(client + 8), kClientMainThread | kClientMarker);
    EXPECT_EQ(run(func_80098928, {0u}), 0);
    EXPECT_EQ(peek<uint32_t>(client + 8), kClientMainThread);
    EXPECT_EQ(run(func_800993AC, {client}), 10);
    EXPECT_EQ(run(func_800993AC, {0x80300000u}), -1);
    EXPECT_EQ(run(func_80098894, {9u}), -1);
}

}  // namespace

namespace {

TEST_F(SchedulerTest, BringUpCreatesQueuesRecordsAndEvents) {
    EXPECT_EQ(peek<int16_t>(kSched + 0x00), 1);
    EXPECT_EQ(peek<int16_t>(kSched + 0x20), 4);
    EXPECT_EQ(peek<int16_t>(kSched + 0x40), 5);
    EXPECT_EQ(peek<int16_t>(CoroutineEndMessage), 6);
    EXPECT_EQ(peek<int16_t>(BehaviourHandOffMessage), 2);
    EXPECT_EQ(peek<int32_t>(BehaviourHandoffQueue + 0x10), 8);
    EXPECT_EQ(os.events.at(4), (std::pair<uint32_t, uint32_t>{kSched + 0x60, 667}));
    EXPECT_EQ(os.events.at(9), (std::pair<uint32_t, uint32_t>{kSched + 0x60, 668}));
    EXPECT_EQ(os.events.at(14), (std::pair<uint32_t, uint32_t>{kSched + 0x60, 669}));
    EXPECT_EQ(os.vi_queue, kSched + 0x60);
    EXPECT_EQ(os.vi_message, 666u);
    EXPECT_EQ(os.vi_retrace_count, 1u);
    run(CreateSchedulerThread);
    const auto& t = os.threads.at(kSched + 0xD0);
    EXPECT_EQ(t.id, 4);
    EXPECT_EQ(t.priority, 64);
    EXPECT_EQ(t.stack_top, 0x801560E0u);
    EXPECT_EQ(t.entry, 0x8009756Cu);
    EXPECT_TRUE(t.started);
}

TEST_F(SchedulerTest, ThreadLoopDispatchesAndAdvancesTheRandomSequence) {
    ASSERT_EQ(run(Thread_CreateSimple, {0x80001000u, 0u, 13}), 1);
    ASSERT_EQ(run(func_80098754, {1u}), 0);  // a worker: no retraces, but pre-NMI
    poke<uint32_t>(RandomSeed.addr, 0);
    os.send(kSched + 0x60, 666, false);
    os.send(kSched + 0x60, 669, false);
    os.send(kSched + 0x60, 12345, false);  // ignored
    EXPECT_THROW(run(Scheduler_Thread, {kSched}), game::testing::WouldBlock);
    EXPECT_EQ(peek<uint32_t>(RandomSeed.addr), 1u);  // one draw: the retrace
    EXPECT_EQ(drain_main_queue(), (std::vector<int>{1, 4}));
    const uint32_t word = 0x80300200;
    ASSERT_EQ(os.recv(ThreadSlots.at(1) + 0x82D0, word, false), 0);
    EXPECT_EQ(peek<int16_t>(peek<uint32_t>(word)), 4);
}

TEST_F(SchedulerTest, YieldedGraphicsTaskReturnsToTheHeadAndRestarts) {
    os.tasks_yield = true;
    post_frame();
    retrace();
    const uint32_t gfx = sched_word(0x294);
    post_audio_task();
    retrace();  // yield requested
    sp_done();  // the task yielded: back to the head, the audio task takes the RSP
    EXPECT_EQ(peek<uint32_t>(gfx + 4) & kStateYielded, kStateYielded);
    EXPECT_EQ(sched_word(0x288), gfx);
    EXPECT_EQ(os.started_tasks.back(), kAudioTask + 0x10);
    os.tasks_yield = false;
    sp_done();  // audio done: the yielded task restarts on the RSP, its RDP part still running
    EXPECT_EQ(os.started_tasks.back(), gfx + 0x10);
    EXPECT_EQ(sched_word(0x288), 0u);
    sp_done();
    dp_done();
    EXPECT_EQ(os.swaps.size(), 1u);
}

}  // namespace
