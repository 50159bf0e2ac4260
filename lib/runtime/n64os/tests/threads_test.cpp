// Game threads: queue order, hand-over by priority, priority changes, stop and destroy, the host
// table behind the records, thread names, the one-thread-at-a-time rule, starts from other host
// threads, each thread's own locals and shutdown.
#include <gmock/gmock.h>

#include <atomic>
#include <fstream>
#include <random>
#include <thread>

#include "n64os/lifecycle.h"
#include "n64os/messages.h"
#include "n64os/threads.h"
#include "os_test_support.h"
#include "recomp/guest_memory.h"

namespace n64os::testing {
namespace {

using ::testing::ElementsAre;
namespace g = recomp::guest;

constexpr int32_t rec_priority = 0x04;
constexpr int32_t rec_queue = 0x08;
constexpr int32_t rec_context = 0x20;

EventLog events;

int32_t word(int32_t address) { return static_cast<int32_t>(g::load_u32(guest_memory(), static_cast<uint32_t>(address))); }
void set_word(int32_t address, int32_t value) {
    g::store_u32(guest_memory(), static_cast<uint32_t>(address), static_cast<uint32_t>(value));
}

// Shared values of one scenario (translated test functions cannot capture).
struct Scenario {
    int32_t queue = 0;
    int32_t queue2 = 0;
    int32_t threads[8] = {};
    std::atomic<bool> done{false};
};
Scenario* scenario = nullptr;

class ThreadsTest : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        events.clear();
        scenario = &state;
    }
    void TearDown() override {
        OsTest::TearDown();
        // A scenario that names threads may be ended before it puts the names back.
        threads::set_callbacks({});
    }
    Scenario state;
};

// Blocks the calling game thread for good.
void park(uint8_t* rdram) {
    osRecvMesg(rdram, scenario->queue2 != 0 ? scenario->queue2 : scenario->queue, 0, OS_MESG_BLOCK);
}

void log_priority(uint8_t* rdram, recomp_context*) { events.add(std::to_string(osGetThreadPri(rdram, 0))); }
void log_argument(uint8_t*, recomp_context* ctx) { events.add("T" + std::to_string(static_cast<int32_t>(ctx->r4))); }

TEST_F(ThreadsTest, QueueKeepsDescendingPriorityNewestFirstAmongEquals) {
    int32_t head = alloc(4);
    int32_t a = alloc(0x40), b = alloc(0x40), c = alloc(0x40);
    set_word(a + rec_priority, 10);
    set_word(b + rec_priority, 20);
    set_word(c + rec_priority, 10);
    thread_queue_insert(rdram, head, a);
    thread_queue_insert(rdram, head, b);
    thread_queue_insert(rdram, head, c);
    EXPECT_EQ(word(c + rec_queue), head);

    EXPECT_TRUE(thread_queue_remove(rdram, head, c));
    EXPECT_EQ(word(c + rec_queue), 0) << "a removed thread must be on no queue";
    EXPECT_FALSE(thread_queue_remove(rdram, head, c));
    EXPECT_FALSE(thread_queue_remove(rdram, 0, a));
    thread_queue_insert(rdram, head, c);

    EXPECT_EQ(thread_queue_pop(rdram, head), b);
    EXPECT_EQ(thread_queue_pop(rdram, head), c);
    EXPECT_EQ(thread_queue_pop(rdram, head), a);
    EXPECT_EQ(word(a + rec_queue), 0);
    EXPECT_TRUE(thread_queue_empty(rdram, head));
    EXPECT_EQ(thread_queue_pop(rdram, head), 0);
}

// Addresses the game hands over are formed in wrapping 32-bit arithmetic: a stack at the very
// start of guest memory is no signed overflow.
TEST_F(ThreadsTest, RecordFieldsAtTheEdgesOfTheAddressSpaceWrap) {
    const int32_t thread = alloc(0x1B0);
    const int32_t stack_top = static_cast<int32_t>(0x80000008u);
    osCreateThread(rdram, thread, 7, static_cast<int32_t>(0x80000200u), 0, stack_top, 10);
    EXPECT_EQ(static_cast<uint32_t>(word(thread + 0x28)), 0x7FFFFFF8u);
    // A queue record just below guest memory: its count field lies at the start of it.
    set_word(static_cast<int32_t>(0x80000004u), 0);
    EXPECT_EQ(osRecvMesg(rdram, 0x7FFFFFFC, 0, OS_MESG_NOBLOCK), -1);
}

TEST_F(ThreadsTest, DamagedQueueChainIsReportedNotWalkedForever) {
    int32_t head = alloc(4);
    int32_t a = alloc(0x40), b = alloc(0x40);
    set_word(a + rec_priority, 10);
    set_word(b + rec_priority, 10);
    set_word(head, a);
    set_word(a, b);
    set_word(b, a);  // a loop
    EXPECT_THROW(thread_queue_remove(rdram, head, alloc(0x40)), std::runtime_error);
}

TEST_F(ThreadsTest, RunnableThreadsRunByPriority) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        t->start_idle_thread();
        for (int32_t pri : {10, 20, 15}) osStartThread(rdram, t->create_thread(5, 0, log_priority, pri));
        events.add("boot waits");
        park(rdram);
    }, 50);
    ASSERT_TRUE(wait_until([] { return events.size() == 4; }));
    EXPECT_THAT(events.entries(), ElementsAre("boot waits", "20", "15", "10"));
}

TEST_F(ThreadsTest, EqualPriorityStartDoesNotSwitchAndNewestRunsFirst) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        t->start_idle_thread();
        osStartThread(rdram, t->create_thread(5, 0, log_argument, 10, 1));
        events.add("started T1");
        osStartThread(rdram, t->create_thread(6, 0, log_argument, 10, 2));
        events.add("started T2");
        park(rdram);
    });
    ASSERT_TRUE(wait_until([] { return events.size() == 4; }));
    EXPECT_THAT(events.entries(), ElementsAre("started T1", "started T2", "T2", "T1"));
}

TEST_F(ThreadsTest, HigherPriorityThreadRunsBeforeStartReturns) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        t->start_idle_thread();
        osStartThread(rdram, t->create_thread(5, 0, log_argument, 20, 1));
        events.add("start returned");
        park(rdram);
    });
    ASSERT_TRUE(wait_until([] { return events.size() == 2; }));
    EXPECT_THAT(events.entries(), ElementsAre("T1", "start returned"));
}

TEST_F(ThreadsTest, PriorityChangesSwitchAtOnce) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        t->start_idle_thread();
        // Raising a queued thread above the caller.
        int32_t raised = t->create_thread(5, 0, log_argument, 5, 1);
        osStartThread(rdram, raised);
        events.add("raise");
        osSetThreadPri(rdram, raised, 20);
        events.add("after raise");
        // Lowering oneself below a queued thread.
        osStartThread(rdram, t->create_thread(6, 0, log_argument, 8, 2));
        events.add("lower");
        osSetThreadPri(rdram, 0, 5);
        events.add("after lower");
        // Unchanged priority: no switch even with an equal thread queued.
        osStartThread(rdram, t->create_thread(7, 0, log_argument, 5, 3));
        osSetThreadPri(rdram, 0, 5);
        events.add("unchanged");
        park(rdram);
    });
    ASSERT_TRUE(wait_until([] { return events.size() == 8; }));
    EXPECT_THAT(events.entries(),
                ElementsAre("raise", "T1", "after raise", "lower", "T2", "after lower", "unchanged", "T3"));
}

void receive_and_log(uint8_t* rdram, recomp_context* ctx) {
    osRecvMesg(rdram, scenario->queue, 0, OS_MESG_BLOCK);
    events.add("R" + std::to_string(static_cast<int32_t>(ctx->r4)));
    park(rdram);
}

TEST_F(ThreadsTest, RaisingAWaitingThreadResortsItsWaitingList) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        scenario->queue2 = t->create_queue(1);
        t->start_idle_thread();
        int32_t r1 = t->create_thread(5, 0, receive_and_log, 5, 1);
        int32_t r2 = t->create_thread(6, 0, receive_and_log, 6, 2);
        osStartThread(rdram, r1);
        osStartThread(rdram, r2);
        // Let both block on the queue, then take the processor back.
        osSetThreadPri(rdram, 0, 1);
        osSetThreadPri(rdram, 0, 30);
        EXPECT_EQ(thread_queue_peek(rdram, scenario->queue), r2);
        osSetThreadPri(rdram, r1, 7);
        EXPECT_EQ(thread_queue_peek(rdram, scenario->queue), r1);
        EXPECT_EQ(word(r1 + rec_queue), scenario->queue);
        osSendMesg(rdram, scenario->queue, 1, OS_MESG_NOBLOCK);
        events.add("sent");
        park(rdram);
    }, 30);
    ASSERT_TRUE(wait_until([] { return events.size() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_THAT(events.entries(), ElementsAre("sent", "R1")) << "one send wakes only the head of the waiting list";
}

TEST_F(ThreadsTest, EndedThreadIgnoresStartAndPriorityChanges) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        int32_t idle = t->start_idle_thread();
        int32_t ended = t->create_thread(5, 0, log_argument, 20, 1);
        osStartThread(rdram, ended);  // runs and returns at once
        EXPECT_EQ(word(ended + rec_context), 0);
        osSetThreadPri(rdram, ended, 30);
        osStartThread(rdram, ended);
        EXPECT_EQ(osGetThreadPri(rdram, ended), 20);
        EXPECT_EQ(word(ended + rec_queue), 0);
        EXPECT_EQ(thread_queue_peek(rdram, running_queue), idle) << "the ended thread was linked again";
        events.add("checked");
        park(rdram);
    });
    ASSERT_TRUE(wait_until([] { return events.size() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_THAT(events.entries(), ElementsAre("T1", "checked"));
}

TEST_F(ThreadsTest, DestroyedWaitingThreadEndsAndIsNeverLinkedAgain) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        scenario->queue2 = t->create_queue(1);
        t->start_idle_thread();
        int32_t waiter = t->create_thread(5, 0, receive_and_log, 20, 1);
        osStartThread(rdram, waiter);  // blocks on the queue
        EXPECT_EQ(thread_queue_peek(rdram, scenario->queue), waiter);
        osDestroyThread(rdram, waiter);
        EXPECT_EQ(word(waiter + rec_context), 0);
        EXPECT_EQ(word(waiter + rec_queue), 0);
        EXPECT_TRUE(thread_queue_empty(rdram, scenario->queue));
        osSetThreadPri(rdram, waiter, 25);
        EXPECT_TRUE(thread_queue_empty(rdram, scenario->queue)) << "a priority change re-linked a destroyed thread";
        EXPECT_EQ(osSendMesg(rdram, scenario->queue, 7, OS_MESG_NOBLOCK), 0);
        scenario->threads[0] = waiter;
        events.add("destroyed");
        park(rdram);
    });
    ASSERT_TRUE(wait_until([] { return events.size() == 1; }));
    // boot, idle, and nothing else once the destroyed thread was reclaimed.
    EXPECT_TRUE(wait_until([] { return live_game_thread_count() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_THAT(events.entries(), ElementsAre("destroyed"));
    EXPECT_EQ(word(scenario->queue + 0x08), 1) << "the message stays in the queue";
}

TEST_F(ThreadsTest, DestroyingANeverStartedThreadEndsItWithoutRunningIt) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        t->start_idle_thread();
        int32_t never = t->create_thread(5, 0, log_argument, 20, 9);
        osDestroyThread(rdram, never);
        events.add("destroyed");
        park(rdram);
    });
    ASSERT_TRUE(wait_until([] { return events.size() == 1; }));
    EXPECT_TRUE(wait_until([] { return live_game_thread_count() == 2; }));
    EXPECT_THAT(events.entries(), ElementsAre("destroyed"));
}

TEST_F(ThreadsTest, ReturningThreadHandsOverAndIsReclaimed) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        t->start_idle_thread();
        osStartThread(rdram, t->create_thread(5, 0, log_argument, 5, 1));
        events.add("boot waits");
        park(rdram);
    });
    ASSERT_TRUE(wait_until([] { return events.size() == 2; }));
    EXPECT_TRUE(wait_until([] { return live_game_thread_count() == 2; }));
    EXPECT_THAT(events.entries(), ElementsAre("boot waits", "T1"));
}

TEST_F(ThreadsTest, StartingAStartedThreadAgainDoesNotLinkItTwice) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        int32_t idle = t->start_idle_thread();
        int32_t twice = t->create_thread(5, 0, log_argument, 5, 1);
        osStartThread(rdram, twice);
        osStartThread(rdram, twice);
        EXPECT_EQ(thread_queue_pop(rdram, running_queue), twice);
        EXPECT_EQ(thread_queue_peek(rdram, running_queue), idle);
        schedule_running_thread(rdram, twice);
        events.add("boot waits");
        park(rdram);
    });
    ASSERT_TRUE(wait_until([] { return events.size() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_THAT(events.entries(), ElementsAre("boot waits", "T1"));
}

TEST_F(ThreadsTest, StoppedThreadContinuesWhenStartedAgain) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        t->start_idle_thread();
        int32_t stopper = t->create_thread(5, 0, [](uint8_t* rdram, recomp_context*) {
            events.add("W1");
            osStopThread(rdram, 0);
            events.add("W2");
        }, 20);
        osStartThread(rdram, stopper);
        events.add("boot");
        osStopThread(rdram, stopper);  // another thread: no effect
        osStartThread(rdram, stopper);
        events.add("after");
        park(rdram);
    });
    ASSERT_TRUE(wait_until([] { return events.size() == 4; }));
    EXPECT_THAT(events.entries(), ElementsAre("W1", "boot", "W2", "after"));
}

TEST_F(ThreadsTest, RecordsHoldCheckedHandlesNotHostPointers) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        int32_t idle = t->start_idle_thread();
        // A damaged context word names no thread: start and destroy do nothing.
        int32_t damaged = t->create_thread(5, 0, log_argument, 20, 1);
        int32_t handle = word(damaged + rec_context);
        EXPECT_NE(handle, 0);
        EXPECT_EQ(word(damaged + rec_context + 4), 0);
        set_word(damaged + rec_context, 0x41414141);
        osStartThread(rdram, damaged);
        osDestroyThread(rdram, damaged);
        // A stale handle (its thread ended, the slot reused) names no thread either.
        int32_t first = t->create_thread(6, 0, log_argument, 20, 2);
        int32_t first_handle = word(first + rec_context);
        osStartThread(rdram, first);  // runs and ends
        EXPECT_TRUE(wait_until([] { return live_game_thread_count() == 3; }, std::chrono::seconds(2)));
        int32_t reuser = t->create_thread(7, 0, log_argument, 20, 3);
        EXPECT_EQ(word(reuser + rec_context) & 0xFFFF, first_handle & 0xFFFF) << "the slot is reused";
        set_word(first + rec_context, first_handle);
        osStartThread(rdram, first);
        // Nor does another record's handle.
        set_word(first + rec_context, word(reuser + rec_context));
        osStartThread(rdram, first);
        EXPECT_EQ(thread_queue_peek(rdram, running_queue), idle);
        // Put the damaged record right so that shutdown can end its thread.
        set_word(damaged + rec_context, handle);
        events.add("checked");
        park(rdram);
    });
    ASSERT_TRUE(wait_until([] { return events.size() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_THAT(events.entries(), ElementsAre("T2", "checked"));
}

std::string own_thread_name() {
    std::ifstream comm("/proc/thread-self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST_F(ThreadsTest, HostThreadsCarryGameThreadNames) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        t->start_idle_thread();
        osStartThread(rdram, t->create_thread(7, 0, [](uint8_t*, recomp_context*) { events.add(own_thread_name()); }, 20));
        threads::set_callbacks({[](const uint8_t*, int32_t) { return std::string("GameThread"); }});
        osStartThread(rdram, t->create_thread(8, 0, [](uint8_t*, recomp_context*) { events.add(own_thread_name()); }, 20));
        park(rdram);
    });
    ASSERT_TRUE(wait_until([] { return events.size() == 2; }));
    EXPECT_THAT(events.entries(), ElementsAre("Game Thread 7", "GameThread"));

    std::string long_name;
    std::thread([&] {
        set_native_thread_name("Game Start Thread");
        long_name = own_thread_name();
    }).join();
    EXPECT_EQ(long_name, "Game Start Thre");
}

// Many threads at several priorities hand the processor around through messages, priority
// changes and external messages from a host thread; at no moment may two of them run
// translated code.
std::atomic<int> holders{0};
std::atomic<int> overlaps{0};
std::atomic<int> finished_workers{0};
constexpr int stress_workers = 12;
constexpr int stress_rounds = 400;
int32_t worker_queues[stress_workers];
// Set by the boot thread once worker_queues is filled; the host pump reads the queues only after.
std::atomic<bool> worker_queues_ready{false};

void enter_translated() {
    if (holders.fetch_add(1) != 0) overlaps.fetch_add(1);
    // Widen the window a second runner would fall into.
    for (int i = 0; i < 50; ++i) __builtin_ia32_pause();
}
void leave_translated() { holders.fetch_sub(1); }

void stress_worker(uint8_t* rdram, recomp_context* ctx) {
    const int self = static_cast<int>(ctx->r4);
    std::minstd_rand random(static_cast<unsigned>(self) + 1);
    enter_translated();
    for (int round = 0; round < stress_rounds; ++round) {
        int32_t other = worker_queues[random() % stress_workers];
        int action = static_cast<int>(random() % 5);
        leave_translated();
        switch (action) {
            case 0: osSendMesg(rdram, other, self, OS_MESG_NOBLOCK); break;
            case 1: osJamMesg(rdram, other, self, OS_MESG_NOBLOCK); break;
            case 2: osRecvMesg(rdram, worker_queues[self], 0, OS_MESG_BLOCK); break;
            case 3: osSetThreadPri(rdram, 0, 5 + static_cast<int32_t>(random() % 4) * 5); break;
            default: osRecvMesg(rdram, worker_queues[self], 0, OS_MESG_NOBLOCK); break;
        }
        enter_translated();
    }
    leave_translated();
    finished_workers.fetch_add(1);
}

TEST_F(ThreadsTest, ExactlyOneGameThreadRunsAtATime) {
    holders = 0;
    overlaps = 0;
    finished_workers = 0;
    worker_queues_ready = false;
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        t->start_idle_thread();
        for (int i = 0; i < stress_workers; ++i) worker_queues[i] = t->create_queue(4);
        worker_queues_ready = true;
        for (int i = 0; i < stress_workers; ++i)
            osStartThread(rdram, t->create_thread(10 + i, 0, stress_worker, 5 + (i % 4) * 5, i));
        park(rdram);
    }, 40);
    // Host events keep waking the blocked workers, as retraces and timers do.
    std::atomic<bool> pumping{true};
    std::thread pump([&] {
        unsigned i = 0;
        while (pumping && !worker_queues_ready) std::this_thread::yield();
        while (pumping) {
            enqueue_external_message(worker_queues[i++ % stress_workers], 0, false, false);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    bool all_done = wait_until([] { return finished_workers.load() == stress_workers; }, std::chrono::seconds(30));
    pumping = false;
    pump.join();
    EXPECT_TRUE(all_done);
    EXPECT_EQ(overlaps.load(), 0);
}

TEST_F(ThreadsTest, ShutdownStopsTheThreadHoldingTheProcessor) {
    static std::atomic<int32_t> counter;
    // The host side watches this, not guest memory, while the game thread runs.
    static std::atomic<int32_t> rounds;
    counter = 0;
    rounds = 0;
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        counter = t->alloc(4);
        t->start_idle_thread();
        // Others wait for the processor while this one keeps it.
        for (int i = 0; i < 3; ++i) osStartThread(rdram, t->create_thread(5 + i, 0, log_argument, 5, i));
        for (;;) {
            set_word(counter, word(counter) + 1);
            rounds.fetch_add(1);
            osSendMesg(rdram, scenario->queue, 0, OS_MESG_NOBLOCK);
        }
    });
    ASSERT_TRUE(wait_until([] { return rounds.load() > 1000; }));
    shut_down();
    EXPECT_EQ(live_game_thread_count(), 0u);
    int32_t stopped_at = word(counter);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(word(counter), stopped_at) << "a game thread still writes guest memory after shutdown";
}

// A destroyed thread unwinds on its own stack, and does so before the destroying call returns:
// nothing of it runs beside the thread that destroyed it.
struct UnwindWitness {
    ~UnwindWitness() { events.add("unwound"); }
};
void wait_holding_a_witness(uint8_t* rdram, recomp_context*) {
    UnwindWitness witness;
    events.add("waits");
    osRecvMesg(rdram, scenario->queue2, 0, OS_MESG_BLOCK);
    events.add("received");
}

TEST_F(ThreadsTest, ADestroyedThreadUnwindsBeforeTheDestroyReturns) {
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        scenario->queue2 = t->create_queue(1);
        t->start_idle_thread();
        int32_t victim = t->create_thread(5, 0, wait_holding_a_witness, 20);
        osStartThread(rdram, victim);
        osDestroyThread(rdram, victim);
        events.add("destroy returned");
        osSendMesg(rdram, scenario->queue2, 0, OS_MESG_NOBLOCK);
        events.add("sent");
        scenario->done = true;
        osRecvMesg(rdram, scenario->queue, 0, OS_MESG_BLOCK);
    });
    ASSERT_TRUE(wait_until([] { return scenario->done.load(); }));
    EXPECT_TRUE(wait_until([] { return live_game_thread_count() == 2; }));
    EXPECT_THAT(events.entries(), ElementsAre("waits", "unwound", "destroy returned", "sent"));
}

// A host thread that is no game thread (the entry code) starts threads while a game thread runs:
// they take their turn by priority at the running thread's next OS call, never beside it.
std::atomic<int> host_start_stage{0};

TEST_F(ThreadsTest, StartsFromAnotherHostThreadTakeTheirTurnByPriority) {
    host_start_stage = 0;
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        t->start_idle_thread();
        scenario->threads[0] = t->create_thread(5, 0, log_argument, 20, 1);
        scenario->threads[1] = t->create_thread(6, 0, log_argument, 5, 2);
        host_start_stage = 1;
        while (host_start_stage.load() != 2) std::this_thread::yield();
        events.add("boot calls");
        osRecvMesg(rdram, scenario->queue, 0, OS_MESG_NOBLOCK);
        events.add("boot returns");
        park(rdram);
    });
    ASSERT_TRUE(wait_until([] { return host_start_stage.load() == 1; }));
    osStartThread(rdram, scenario->threads[0]);
    osStartThread(rdram, scenario->threads[1]);
    host_start_stage = 2;
    ASSERT_TRUE(wait_until([] { return events.size() == 4; }));
    EXPECT_THAT(events.entries(), ElementsAre("boot calls", "T1", "boot returns", "T2"));
}

// Each game thread has its own copy of a GameThreadLocal across hand-overs; so has every other
// host thread.
GameThreadLocal<int>& local_number() {
    static GameThreadLocal<int> number;
    return number;
}

void keep_a_local_across_a_wait(uint8_t* rdram, recomp_context*) {
    events.add("worker first sees " + std::to_string(local_number().get()));
    local_number().get() = 3;
    osRecvMesg(rdram, scenario->queue2, 0, OS_MESG_BLOCK);
    events.add("worker sees " + std::to_string(local_number().get()));
}

TEST_F(ThreadsTest, EachGameThreadHasItsOwnLocalCopy) {
    local_number().get() = 11;
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        scenario->queue = t->create_queue(1);
        scenario->queue2 = t->create_queue(1);
        t->start_idle_thread();
        local_number().get() = 7;
        osStartThread(rdram, t->create_thread(5, 0, keep_a_local_across_a_wait, 20));
        events.add("boot sees " + std::to_string(local_number().get()));
        local_number().get() = 8;
        osSendMesg(rdram, scenario->queue2, 0, OS_MESG_NOBLOCK);
        events.add("boot sees " + std::to_string(local_number().get()));
        park(rdram);
    });
    ASSERT_TRUE(wait_until([] { return events.size() == 4; }));
    EXPECT_THAT(events.entries(),
                ElementsAre("worker first sees 0", "boot sees 7", "worker sees 3", "boot sees 8"));
    EXPECT_EQ(local_number().get(), 11) << "the test's host thread has a copy of its own";
    std::thread([] { EXPECT_EQ(local_number().get(), 0); }).join();
}

using ThreadsDeathTest = ThreadsTest;

TEST_F(ThreadsDeathTest, BlockingWithNothingLeftToRunIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            run_boot([](uint8_t* rdram, recomp_context*) {
                // No idle thread: nobody can take the processor.
                osRecvMesg(rdram, OsTest::current()->create_queue(1), 0, OS_MESG_BLOCK);
            });
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));  // until the fatal exit
        },
        ::testing::ExitedWithCode(1), "No threads left to run!");
}

}  // namespace
}  // namespace n64os::testing
