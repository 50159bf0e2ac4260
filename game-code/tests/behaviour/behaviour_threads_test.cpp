#include <string>
#include <string_view>
#include <vector>

#include "behaviour/behaviour_fixture.h"
#include "game/behaviour/behaviour_worker.h"
#include "game/kit/log.h"

using namespace game;

namespace {

using Thread = View<BehaviourThread>;

class BehaviourThreadsTest : public BehaviourTest {
protected:
    Thread descriptor(uint32_t addr) { return Thread(rdram, addr); }
    const game::testing::FakeThread& os_thread(uint32_t slot) { return os.threads.at(ThreadSlots(rdram, slot).addr_of(ThreadSlot::thread)); }
    uint8_t slot_state(uint32_t slot) { return ThreadSlots(rdram, slot)[ThreadSlot::state]; }
    void fill_slots() {
        while (run(Thread_CreateSimple, {0x80400000u, 0u, 1}) != kNoFreeSlot) {
        }
    }
};

// Each creator: its entry by area, priority, slot marked for the next mode change, the slot's
// address, the actor word and the running flag, then started.
TEST_F(BehaviourThreadsTest, CreatorsStartTheirThreadOnTheirDescriptor) {
    const uint32_t actor3 = actor(3);
    struct Row {
        const char* what;
        int16_t area_a, area_b;
        std::function<void()> create;
        uint32_t descriptor, entry;
        int32_t priority;
        uint32_t actor_word;
    };
    const uint32_t character = CharacterObject(rdram);
    const std::vector<Row> rows = {
        {"character", 1, 1, [&] { run(func_80048F80); }, CharacterThread, kCharacterEntry, 13, character},
        {"character of the race", 3, 1, [&] { run(func_80048F80); }, CharacterThread, kRaceCharacterEntry, 13, character},
        {"character of the fight", 3, 24, [&] { run(func_80048F80); }, CharacterThread, kFightCharacterEntry, 13, character},
        {"actor 3", 1, 1, [&] { run(func_800490C0, {kActorEntry, actor3}); }, ActorThreads.at(3), kActorEntry, 13, actor3},
        {"worker", 1, 1, [&] { run(func_800491A0); }, WorkerThread, kWorkerEntry, 14, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        run(Thread_Init);
        for (uint32_t s = 0; s < kThreadSlotCount; ++s) ThreadSlots(rdram, s)[ThreadSlot::actor] = 0u;
        CurrentAreaId.set(rdram, r.area_a, r.area_b);
        r.create();
        const Thread d = descriptor(r.descriptor);
        const uint32_t slot = d[BehaviourThread::slot];
        ASSERT_LT(slot, kThreadSlotCount);
        EXPECT_EQ(d[BehaviourThread::priority], r.priority);
        EXPECT_EQ(d[BehaviourThread::slot_address], ThreadSlots.at(slot));
        EXPECT_EQ(d[BehaviourThread::running], 1);
        EXPECT_EQ(ThreadSlots(rdram, slot)[ThreadSlot::actor], r.actor_word);
        EXPECT_EQ(slot_state(slot) & kSlotDestroyAtModeChange, kSlotDestroyAtModeChange);
        EXPECT_EQ(os_thread(slot).entry, r.entry);
        EXPECT_EQ(os_thread(slot).arg, r.descriptor);
        EXPECT_EQ(os_thread(slot).priority, r.priority);
        EXPECT_TRUE(os_thread(slot).started);
    }
}

// Descriptor index 7 has no actor thread (its place is the button masks and the worker).
TEST_F(BehaviourThreadsTest, ActorOfDescriptorSevenGetsNoThread) {
    const uint32_t worker_before = peek<uint32_t>(WorkerThread), mask_before = peek<uint32_t>(0x80180FF4);
    const auto warnings = warning_count();
    run(func_800490C0, {kActorEntry, actor(7)});
    EXPECT_EQ(warning_count(), warnings + 1);
    EXPECT_EQ(run(Thread_GetCreatedThreadsCount), 0);
    EXPECT_EQ(peek<uint32_t>(WorkerThread), worker_before);
    EXPECT_EQ(peek<uint32_t>(0x80180FF4), mask_before);
}

TEST_F(BehaviourThreadsTest, NoFreeSlotStartsNothingAndWritesNothingThroughIt) {
    fill_slots();
    const uint32_t parent = CharacterThread;
    descriptor(parent)[BehaviourThread::priority] = 13;
    for (uint32_t d : {CharacterThread, WorkerThread}) descriptor(d)[BehaviourThread::running] = uint8_t{1};
    const auto warnings = warning_count();
    run(func_80048F80);
    run(func_800491A0);
    for (uint32_t d : {CharacterThread, WorkerThread}) {
        EXPECT_EQ(descriptor(d)[BehaviourThread::running], 0);
        EXPECT_EQ(descriptor(d)[BehaviourThread::slot], kNoFreeSlot);
    }
    const uint32_t heap_probe = heap_alloc(rdram, ctx, 36);
    heap_release(rdram, ctx, heap_probe);
    EXPECT_EQ(run(func_80049230, {parent, kActionCoroutineEntry, 1, 2, 3, CharacterObject(rdram).get()}), 0);
    EXPECT_EQ(CoroutineSlotMask(rdram), 0);
    EXPECT_EQ(CoroutineThreads(rdram, 0), 0u);
    EXPECT_EQ(descriptor(parent)[BehaviourThread::link], 0u) << "the parent keeps no link";
    // The descriptor block went back: the next block of that size is the same one.
    EXPECT_EQ(heap_alloc(rdram, ctx, 36), heap_probe);
    EXPECT_EQ(warning_count(), warnings + 3);
}

// Four coroutines fill the pool in order; a fifth changes nothing; each destruction frees its
// entry, its descriptor and its thread.
TEST_F(BehaviourThreadsTest, CoroutinePool) {
    const uint32_t parent = CharacterThread;
    thread_on(parent, 13);
    const uint32_t who = CharacterObject(rdram);
    std::vector<uint32_t> children;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(run(func_80049230, {parent, kActionCoroutineEntry, 100 + i, 1, -3, who}), 1);
        const uint32_t child = CoroutineThreads(rdram, static_cast<uint32_t>(i));
        ASSERT_NE(child, 0u);
        children.push_back(child);
        EXPECT_EQ(descriptor(parent)[BehaviourThread::link], child);
        const Thread c = descriptor(child);
        EXPECT_EQ(c[BehaviourThread::link], parent);
        EXPECT_EQ(c[BehaviourThread::priority], 12);
        const uint32_t slot = c[BehaviourThread::slot];
        EXPECT_EQ(c[BehaviourThread::slot_address], ThreadSlots.at(slot));
        const View<ThreadSlot> s = ThreadSlots(rdram, slot);
        EXPECT_EQ(s[ThreadSlot::first_arg], 100 + i);
        EXPECT_EQ(s[ThreadSlot::second_arg], 1);
        EXPECT_EQ(s[ThreadSlot::third_arg], -3);
        EXPECT_EQ(s[ThreadSlot::pool_entry], i);
        EXPECT_EQ(s[ThreadSlot::actor], who);
        EXPECT_EQ(os_thread(slot).priority, 12);
        EXPECT_EQ(os_thread(slot).entry, kActionCoroutineEntry);
        EXPECT_TRUE(os_thread(slot).started);
        EXPECT_EQ(slot_state(slot) & kSlotDestroyAtModeChange, kSlotDestroyAtModeChange);
    }
    EXPECT_EQ(CoroutineSlotMask(rdram), 0x0F);
    const int created = run(Thread_GetCreatedThreadsCount);
    EXPECT_EQ(run(func_80049230, {parent, kActionCoroutineEntry, 9, 0, 0, who}), 0);
    EXPECT_EQ(run(Thread_GetCreatedThreadsCount), created);
    EXPECT_EQ(descriptor(parent)[BehaviourThread::link], children[3]);

    // Entry 1 ends: its parent's link names it.
    descriptor(parent)[BehaviourThread::link] = children[1];
    const uint32_t slot1 = descriptor(children[1])[BehaviourThread::slot];
    run(func_80049438, {parent});
    EXPECT_EQ(CoroutineThreads(rdram, 1), 0u);
    EXPECT_EQ(CoroutineSlotMask(rdram), 0x0D);
    EXPECT_TRUE(os_thread(slot1).destroyed);
    EXPECT_EQ(slot_state(slot1), 0);
    // The free entry is taken again first.
    EXPECT_EQ(run(func_80049230, {parent, kActionCoroutineEntry, 7, 0, 0, who}), 1);
    EXPECT_NE(CoroutineThreads(rdram, 1), 0u);
    EXPECT_EQ(CoroutineSlotMask(rdram), 0x0F);
}

// A link the pool no longer lists destroys nothing.
TEST_F(BehaviourThreadsTest, StaleLinkDestroysNothing) {
    const uint32_t parent = CharacterThread;
    thread_on(parent, 13);
    ASSERT_EQ(run(func_80049230, {parent, kActionCoroutineEntry, 1, 0, 0, CharacterObject(rdram).get()}), 1);
    run(func_80049438, {parent});
    const int created = run(Thread_GetCreatedThreadsCount);
    const auto warnings = warning_count();
    run(func_80049438, {parent});
    EXPECT_EQ(run(Thread_GetCreatedThreadsCount), created);
    EXPECT_EQ(warning_count(), warnings + 1);
}

// Where one pass-on sends the frame, by who passes it and which threads run.
TEST_F(BehaviourThreadsTest, PassOnFollowsTheChain) {
    enum Who { kWorker, kCharacter, kActor1, kActor4, kCoroutine };
    struct Row {
        const char* what;
        Who caller;
        bool character_running, actor1_running, actor4_running, coroutine;
        bool held;
        int to;  // -1 = handed back, else the Who whose queue gets the token
    };
    const std::vector<Row> rows = {
        {"worker to the running character", kWorker, true, true, true, true, false, kCharacter},
        {"worker without a character: the smallest actor", kWorker, false, true, true, true, false, kActor1},
        {"worker without a character or actors: the coroutine", kWorker, false, false, false, true, false, kCoroutine},
        {"worker alone hands back", kWorker, false, false, false, false, false, -1},
        {"character to the smallest running actor", kCharacter, true, true, true, true, false, kActor1},
        {"character passes a stopped actor by", kCharacter, true, false, true, true, false, kActor4},
        {"character to the coroutine", kCharacter, true, false, false, true, false, kCoroutine},
        {"the smallest actor to the coroutine, not the other actor", kActor1, true, true, true, true, false, kCoroutine},
        {"an ended actor to a coroutine below it", kActor4, true, false, false, true, false, kCoroutine},
        {"the last hands back", kActor1, true, true, true, false, false, -1},
        {"the coroutine hands back", kCoroutine, true, true, true, true, false, -1},
        {"held: the worker hands back", kWorker, true, true, true, true, true, -1},
        {"held: the character hands back", kCharacter, true, true, true, true, true, -1},
    };
    // Slots: worker 0, character 1, actor thread 1 in slot 2, coroutine 3, actor thread 4 in slot 4.
    const uint32_t coroutine = heap_alloc(rdram, ctx, BehaviourThread::kSize);
    const uint32_t addr[] = {WorkerThread, CharacterThread, ActorThreads.at(1), ActorThreads.at(4), coroutine};
    uint32_t slot[5] = {};
    slot[kWorker] = thread_on(WorkerThread, 14);
    slot[kCharacter] = thread_on(CharacterThread);
    slot[kActor1] = thread_on(ActorThreads.at(1));
    slot[kCoroutine] = thread_on(coroutine, 12);
    slot[kActor4] = thread_on(ActorThreads.at(4));
    ASSERT_LT(slot[kCoroutine], slot[kActor4]);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        descriptor(CharacterThread)[BehaviourThread::running] = uint8_t{r.character_running};
        descriptor(ActorThreads.at(1))[BehaviourThread::running] = uint8_t{r.actor1_running};
        descriptor(ActorThreads.at(4))[BehaviourThread::running] = uint8_t{r.actor4_running};
        CoroutineThreads(rdram, 2) = r.coroutine ? coroutine : 0u;
        GameStateFlags(rdram) = static_cast<int16_t>(r.held ? 0x2 : 0);
        run(func_80049544, {addr[r.caller]});
        const std::vector<uint32_t> back = drain(BehaviourHandoffQueue);
        EXPECT_EQ(back.size(), r.to < 0 ? 1u : 0u);
        for (int w = 0; w < 5; ++w) {
            const std::vector<uint32_t> got = drain(queue_of(slot[w]));
            EXPECT_EQ(got.size(), w == r.to ? 1u : 0u) << "queue of " << w;
            if (!got.empty()) { EXPECT_EQ(got[0], kRetraceRecord); }
        }
    }
}

// The frame wait passes the frame on in chain mode only, then waits for the next frame.
TEST_F(BehaviourThreadsTest, FrameWaitPassesOnInChainModeOnly) {
    const uint32_t slot = thread_on(WorkerThread, 14);
    for (uint32_t sync : {1u, 0u}) {
        SCOPED_TRACE(sync);
        BehaviourSyncFlag(rdram) = sync;
        frames.drive(slot, 1);
        EXPECT_FALSE(frames.run(rdram, ctx, func_800499B0, {WorkerThread})) << "one frame ends the wait";
        EXPECT_EQ(frames.frames(), 1);
        EXPECT_EQ(drain(BehaviourHandoffQueue).size(), sync);
    }
}

// Run and wait in chain mode: the caller leaves the scheduler's clients, starts the coroutine,
// passes every frame on until the coroutine's end, then destroys it and registers again.
TEST_F(BehaviourThreadsTest, RunAndWaitUntilTheCoroutineEnds) {
    make_all_queues();
    const uint32_t slot = thread_on(CharacterThread);
    run(func_80098754, {slot});
    const uint32_t who = CharacterObject(rdram);
    std::vector<std::string> seen;
    uint32_t child = 0;
    frames.drive(slot, 3);
    frames.each_frame = [&](int n) {
        child = CoroutineThreads(rdram, 0);
        seen.push_back("frame " + std::to_string(n) + (slot_state(slot) & kSlotSchedulerClient ? " client" : " no client"));
        // Each pass-on before this frame gave the token to the coroutine, the smallest below 100.
        const uint32_t cslot = peek<uint8_t>(child);
        EXPECT_EQ(drain(queue_of(cslot)).size(), 1u) << n;
    };
    frames.message = [](int n) { return n == 3 ? CoroutineEndMessage : kRetraceRecord; };
    EXPECT_FALSE(frames.run(rdram, ctx, func_8004BA04, {37, 0, 1, who}));
    EXPECT_EQ(frames.frames(), 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"frame 1 no client", "frame 2 no client", "frame 3 no client"}));
    ASSERT_NE(child, 0u);
    EXPECT_EQ(CoroutineThreads(rdram, 0), 0u);
    EXPECT_EQ(CoroutineSlotMask(rdram), 0);
    EXPECT_NE(slot_state(slot) & kSlotSchedulerClient, 0) << "registered again";
    EXPECT_EQ(os.pending(queue_of(slot)), 0);
}

// Broadcast mode: the coroutine is destroyed after the caller's next frame, ended or not.
TEST_F(BehaviourThreadsTest, RunAndWaitInBroadcastModeLastsOneFrame) {
    BehaviourSyncFlag(rdram) = 0u;
    const uint32_t slot = thread_on(CharacterThread);
    frames.drive(slot, 5);
    EXPECT_FALSE(frames.run(rdram, ctx, func_8004BA04, {37, 0, 1, CharacterObject(rdram).get()}));
    EXPECT_EQ(frames.frames(), 1);
    EXPECT_EQ(CoroutineSlotMask(rdram), 0);
    EXPECT_EQ(drain(BehaviourHandoffQueue).size(), 0u);
}

// An actor's run-and-wait uses its own descriptor; with the pool full it returns at once,
// registered again and destroying nothing.
TEST_F(BehaviourThreadsTest, RunAndWaitWithThePoolFullRunsNothing) {
    const uint32_t a = actor(2);
    const uint32_t slot = thread_on(ActorThreads.at(2));
    run(func_80098754, {slot});
    CoroutineSlotMask(rdram) = 0x0F;
    const int created = run(Thread_GetCreatedThreadsCount);
    os.send(queue_of(slot), kRetraceRecord, false);
    const auto warnings = warning_count();
    frames.drive(slot, 0);
    EXPECT_FALSE(frames.run(rdram, ctx, func_8004BA04, {5, 0, 0, a}));
    EXPECT_EQ(warning_count(), warnings + 1);
    EXPECT_EQ(run(Thread_GetCreatedThreadsCount), created);
    EXPECT_EQ(CoroutineSlotMask(rdram), 0x0F);
    EXPECT_NE(slot_state(slot) & kSlotSchedulerClient, 0);
    EXPECT_EQ(os.pending(queue_of(slot)), 0);
}

// A message that is not the end counts as a frame and is passed on.
TEST_F(BehaviourThreadsTest, ActorRunAndWaitPassesOtherMessagesOn) {
    const uint32_t a = actor(2);
    make_all_queues();
    const uint32_t slot = thread_on(ActorThreads.at(2));
    poke<int16_t>(0x80300010u, 2);
    frames.drive(slot, 3);
    frames.message = [](int n) { return n == 1 ? 0x80300010u : n == 2 ? kRetraceRecord : CoroutineEndMessage; };
    int handed_back = 0;
    frames.each_frame = [&](int) { handed_back += static_cast<int>(drain(BehaviourHandoffQueue).size()); };
    EXPECT_FALSE(frames.run(rdram, ctx, func_8004BA04, {5, 0, 0, a}));
    EXPECT_EQ(frames.frames(), 3);
    // The coroutine takes each of the three frames; the actor never hands back.
    EXPECT_EQ(handed_back, 0);
    EXPECT_EQ(CoroutineSlotMask(rdram), 0);
}

}  // namespace

namespace {

// A body on the frame driver: the worker registers, then takes one step a frame and passes
// each frame on (here straight back: no character runs).
TEST_F(BehaviourThreadsTest, WorkerBodyTakesOneStepAFrame) {
    const uint32_t slot = thread_on(WorkerThread, 14);
    std::vector<uint32_t> handed_back, steps;
    WorkerLastFrame(rdram) = 0xFFFFFFFFu;
    frames.drive(slot, 3);
    frames.each_frame = [&](int) {
        handed_back.push_back(static_cast<uint32_t>(drain(BehaviourHandoffQueue).size()));
        steps.push_back(WorkerLastFrame(rdram));
    };
    EXPECT_TRUE(frames.run(rdram, ctx, func_8004D768, {WorkerThread}));
    EXPECT_EQ(frames.frames(), 3);
    EXPECT_NE(slot_state(slot) & kSlotSchedulerClient, 0) << "the body registered";
    steps.push_back(WorkerLastFrame(rdram));
    EXPECT_EQ(steps, (std::vector<uint32_t>{0, 1, 2, 3})) << "one step per frame, by FrameCounter";
    EXPECT_EQ(handed_back, (std::vector<uint32_t>{1, 1, 1}));
}

}  // namespace
