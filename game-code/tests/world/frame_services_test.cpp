/*
 * Checks the hand-off of a frame from the main thread to the worker, the worker's wait for the
 * next frame, and the per-frame copy of the pads. No second thread runs: when the tested code
 * blocks on an empty queue, os.on_block takes the next step from the script, and that step posts
 * messages or changes state as the other side would. With no step left the call ends in
 * WouldBlock, which is how a test sees that the code is still waiting. Steps must therefore be
 * queued before the call.
 */
#include <deque>
#include <functional>
#include <vector>

#include "game/loops/game_state.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "game/testing/fixture.h"
#include "game/world/frame_services.h"

using namespace game;
using game::testing::WouldBlock;

namespace {

// Guest addresses of message records; the queues carry the address, and the halfword stored there
// by the constructor tells the kind.
constexpr uint32_t kWorkerDoneRecord = 0x80300000, kOtherRecord = 0x80300010;

// The worker thread's slot and descriptor on the fake console; the hand-off queue created as the
// scheduler's bring-up creates it.
class FrameServicesTest : public game::testing::GameTest {
protected:
    FrameServicesTest() {
        run(SysMem_HeapInit);
        run(Thread_Init);
        const uint32_t control = static_cast<uint32_t>(run(Thread_CreateExtended, {0x80300100u, 14}));
        // Thread_CreateExtended returns its own descriptor, so it is copied word by word to
        // WorkerThread, where worker_slot() and the tests look for it.
        for (uint32_t off = 0; off < ThreadControl::kSize; off += 4) poke<uint32_t>(WorkerThread + off, peek<uint32_t>(control + off));
        run(func_800C1154, {worker_slot(), kSlotQueueCapacity});
        run(osCreateMesgQueue_recomp, {BehaviourHandoffQueue, BehaviourHandoffQueueBuffer, 8u});
        poke<int16_t>(kRetraceRecord, kMsgRetrace);
        poke<int16_t>(kWorkerDoneRecord, kMsgWorkerDone);
        poke<int16_t>(kOtherRecord, 2);
        os.on_block = [this](uint32_t) {
            if (script.empty()) return;
            // The step is taken off the script before it runs, so each one answers a single block.
            auto step = std::move(script.front());
            script.pop_front();
            step();
        };
    }
    // The descriptor's first byte is the slot index.
    uint32_t worker_slot() { return peek<uint8_t>(WorkerThread); }
    uint32_t worker_queue() { return ThreadSlots.at(worker_slot()) + ThreadSlot::queue.offset; }
    uint32_t frame_word() { return peek<uint32_t>(ThreadSlots.at(worker_slot()) + ThreadSlot::frame_word.offset); }
    // Stands for one displayed frame; the wait compares messages against this counter moving on.
    void flip() { FrameCounter(rdram) += 1u; }

    std::deque<std::function<void()>> script;
};

TEST_F(FrameServicesTest, FreeModeReturnsAtOnce) {
    BehaviourSyncFlag(rdram) = 0u;
    run(func_80032380);
    EXPECT_EQ(os.pending(BehaviourHandoffQueue), 0);
    EXPECT_EQ(os.pending(worker_queue()), 0) << "the worker is no scheduler client here";
}

// Chained: the frame goes to the worker, and the hand-off returns once the chain has handed it
// back, with every message the chain posted taken.
TEST_F(FrameServicesTest, ChainedModeWaitsForTheLastPostAndEmptiesTheQueue) {
    BehaviourSyncFlag(rdram) = 1u;
    int blocked = 0;
    // Runs only once the hand-off blocks, so finding one message on the worker's queue here proves
    // the frame was sent before the wait began.
    script.push_back([&] {
        ++blocked;
        EXPECT_EQ(os.pending(worker_queue()), 1) << "the frame went to the worker first";
        os.send(BehaviourHandoffQueue, kRetraceRecord, false);
        // The second post is one more than needed to wake the caller. Left in the queue, it would
        // let the next hand-off through without waiting.
        os.send(BehaviourHandoffQueue, kRetraceRecord, false);
    });
    run(func_80032380);
    EXPECT_EQ(blocked, 1);
    EXPECT_EQ(os.pending(BehaviourHandoffQueue), 0);
    // With nothing handed back the main thread stays in the hand-off.
    EXPECT_THROW(run(func_80032380), WouldBlock);
}

TEST_F(FrameServicesTest, WaitCountsOneFramePerFlip) {
    struct Row {
        const char* what;
        std::vector<std::function<void()>> steps;
        bool wakes;
    };
    auto post = [this](uint32_t record) { return [this, record] { os.send(worker_queue(), record, false); }; };
    // Flip and post happen in one step, so the counter has already moved when the message is
    // received.
    auto flip_then = [this](std::function<void()> f) { return [this, f] { flip(); f(); }; };
    auto hold = [this] { SystemFlags(rdram) |= kSystemFlagHoldFrames; };
    // Steps run one per block. In "stale first, then a flip" the first retrace finds the counter
    // unchanged and is consumed, the wait blocks again, and the second step flips and posts, which
    // wakes it with a count of 1.
    const std::vector<Row> rows = {
        {"a retrace before any flip is consumed", {post(kRetraceRecord)}, false},
        {"a retrace after a flip wakes", {flip_then(post(kRetraceRecord))}, true},
        {"worker done after a flip wakes", {flip_then(post(kWorkerDoneRecord))}, true},
        {"other messages are dropped", {flip_then(post(kOtherRecord))}, false},
        {"no frame counts while held", {[=] { hold(); }, flip_then(post(kRetraceRecord))}, false},
        {"stale first, then a flip", {post(kRetraceRecord), flip_then(post(kRetraceRecord))}, true},
        {"two posts of one frame wake once",
         {flip_then([=] {
             // All three messages are waiting when the call wakes. The count must still be 1 and
             // the queue empty, so the spare ones are taken without counting.
             post(kRetraceRecord)();
             post(kRetraceRecord)();
             post(kWorkerDoneRecord)();
         })},
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A row that wakes early can leave steps behind, and the held row leaves its flag set;
        // neither may reach the next row.
        script.clear();
        SystemFlags(rdram) = 0u;
        while (os.pending(worker_queue()) > 0) os.recv(worker_queue(), 0, false);
        // A stale record already waiting is consumed without counting either.
        os.send(worker_queue(), kRetraceRecord, false);
        for (const auto& s : r.steps) script.push_back(s);
        bool woke = true;
        try {
            run(func_80032410, {WorkerThread});
        } catch (const WouldBlock&) {
            woke = false;
        }
        EXPECT_EQ(woke, r.wakes);
        // The loop never resets this word, so a row expecting 0 right after one that ended at 1
        // also shows that the wait starts its count afresh.
        EXPECT_EQ(frame_word(), r.wakes ? 1u : 0u);
        EXPECT_EQ(os.pending(worker_queue()), 0);
    }
}

TEST_F(FrameServicesTest, PadLatch) {
    // Each halfword field differs from held by its own bit and each float has its own offset, so a
    // copy between wrong fields shows. Pad 2 first gets held 0x300, pressed 0x301, repeat 0x302,
    // reference 0x304, stick 30 and -30, timer 31 and ranges 32 and 33.
    auto raw = [&](uint32_t pad, uint32_t absent, uint16_t held, float x) {
        const View<ControllerRecord> r = Controllers(rdram, pad);
        r[ControllerRecord::absent] = absent;
        r[ControllerRecord::held] = held;
        r[ControllerRecord::pressed] = uint16_t(held ^ 1u);
        r[ControllerRecord::repeat] = uint16_t(held ^ 2u);
        r[ControllerRecord::repeat_reference] = uint16_t(held ^ 4u);
        r[ControllerRecord::repeat_timer] = x + 1.0f;
        r[ControllerRecord::stick_x] = x;
        r[ControllerRecord::stick_y] = -x;
        r[ControllerRecord::range_x] = x + 2.0f;
        r[ControllerRecord::range_y] = x + 3.0f;
    };
    for (uint32_t pad = 0; pad < 4; ++pad) raw(pad, 0, static_cast<uint16_t>(0x100 * (pad + 1)), 10.0f * static_cast<float>(pad + 1));
    run(func_80032604);
    for (uint32_t pad = 0; pad < 4; ++pad) {
        // Compares the whole 40-byte record, not just the fields named above.
        EXPECT_EQ(peek_bytes(LatchedPads.at(pad), 40), peek_bytes(Controllers.at(pad), 40)) << pad;
    }
    // Pad 2 pulled out: what it reports is cleared, what it kept stays from the last latch.
    raw(2, kPadAbsent, 0x7777, 99.0f);
    run(func_80032604);
    const View<ControllerRecord> l = LatchedPads(rdram, 2);
    EXPECT_EQ(l[ControllerRecord::absent], kPadAbsent);
    EXPECT_EQ(l[ControllerRecord::held], 0);
    EXPECT_EQ(l[ControllerRecord::pressed], 0);
    EXPECT_EQ(l[ControllerRecord::repeat], 0);
    EXPECT_EQ(l[ControllerRecord::stick_x], 0.0f);
    EXPECT_EQ(l[ControllerRecord::stick_y], 0.0f);
    // These four still hold the first latch's values. Copying the new record would give 0x7773,
    // 100, 101 and 102, and clearing it would give 0.
    EXPECT_EQ(l[ControllerRecord::repeat_reference], uint16_t(0x300 ^ 4u));
    EXPECT_EQ(l[ControllerRecord::repeat_timer], 31.0f);
    EXPECT_EQ(l[ControllerRecord::range_x], 32.0f);
    EXPECT_EQ(l[ControllerRecord::range_y], 33.0f);
    EXPECT_EQ(LatchedPad0Held(rdram), 0x100) << "the other pads latch as before";
    // Back again: its whole record is copied, the absent word included.
    raw(2, 0, 0x0042, 5.0f);
    run(func_80032604);
    // The latched absent word was kPadAbsent until now, so equal bytes also prove that it is
    // written back to 0.
    EXPECT_EQ(peek_bytes(LatchedPads.at(2), 40), peek_bytes(Controllers.at(2), 40));
}

}  // namespace
