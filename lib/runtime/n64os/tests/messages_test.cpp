// Message queues: the ring of messages, blocking and non-blocking forms, and the external queue
// through which host threads reach game threads (delivery, re-queue flags, bounded retention,
// an idle loop that sleeps while retained messages wait).
#include <gmock/gmock.h>
#include <sys/resource.h>

#include <atomic>
#include <thread>

#include "n64os/messages.h"
#include "n64os/threads.h"
#include "os_test_support.h"
#include "recomp/guest_memory.h"

namespace n64os::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace g = recomp::guest;

constexpr int32_t mq_valid_count = 0x08;
constexpr int32_t mq_first = 0x0C;

EventLog events;

int32_t word(int32_t address) { return static_cast<int32_t>(g::load_u32(guest_memory(), static_cast<uint32_t>(address))); }

// The game programs' control: retain timer, SP, SI and DP messages; drop AI, VI and PI ones.
MessageQueueControl game_control() {
    MessageQueueControl c;
    c.requeue_timer = c.requeue_sp = c.requeue_si = c.requeue_dp = true;
    return c;
}

class MessagesTest : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        events.clear();
        set_message_queue_control(game_control());
        slot = alloc(4);
    }
    // Receives without blocking; the message, or nullopt when the queue is empty.
    std::optional<int32_t> receive(int32_t queue) {
        if (osRecvMesg(rdram, queue, slot, OS_MESG_NOBLOCK) != 0) return std::nullopt;
        return word(slot);
    }
    int32_t slot = 0;
};

TEST_F(MessagesTest, JamStoresInFrontOfTheOldest) {
    int32_t q = create_queue(2);
    ASSERT_EQ(osSendMesg(rdram, q, 1, OS_MESG_NOBLOCK), 0);
    ASSERT_EQ(osJamMesg(rdram, q, 2, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(word(q + mq_first), 1);
    EXPECT_EQ(receive(q), 2);
    EXPECT_EQ(word(q + mq_first), 0);
    EXPECT_EQ(receive(q), 1);
    EXPECT_EQ(receive(q), std::nullopt);
}

TEST_F(MessagesTest, FullAndEmptyQueuesRefuseNonBlockingCalls) {
    int32_t q = create_queue(1);
    EXPECT_EQ(osRecvMesg(rdram, q, slot, OS_MESG_NOBLOCK), -1);
    EXPECT_EQ(osSendMesg(rdram, q, 5, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(osSendMesg(rdram, q, 6, OS_MESG_NOBLOCK), -1);
    EXPECT_EQ(osJamMesg(rdram, q, 7, OS_MESG_NOBLOCK), -1);
    // Any flag other than 1 does not block.
    EXPECT_EQ(osSendMesg(rdram, q, 8, 2), -1);
    // A receive without a slot consumes the message.
    EXPECT_EQ(osRecvMesg(rdram, q, 0, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(word(q + mq_valid_count), 0);
}

TEST_F(MessagesTest, DamagedQueueRecordTakesNothing) {
    // No room for messages, yet a negative count claims it is not full.
    int32_t q = create_queue(0);
    g::store_u32(rdram, static_cast<uint32_t>(q + mq_valid_count), 0xFFFFFFFFu);
    EXPECT_EQ(osSendMesg(rdram, q, 1, OS_MESG_NOBLOCK), -1);
    EXPECT_EQ(osJamMesg(rdram, q, 2, OS_MESG_NOBLOCK), -1);
    EXPECT_EQ(osRecvMesg(rdram, q, slot, OS_MESG_NOBLOCK), -1);
}

TEST_F(MessagesTest, MessagesWrapAroundTheRing) {
    int32_t q = create_queue(3);
    for (int32_t round = 0; round < 4; ++round) {
        for (int32_t m = 0; m < 3; ++m) ASSERT_EQ(osSendMesg(rdram, q, round * 10 + m, OS_MESG_NOBLOCK), 0);
        for (int32_t m = 0; m < 3; ++m) EXPECT_EQ(receive(q), round * 10 + m);
    }
}

TEST_F(MessagesTest, HostThreadSendPostsExternallyAndReturnsAtOnce) {
    int32_t q = create_queue(2);
    ASSERT_EQ(osSendMesg(rdram, q, 1, OS_MESG_NOBLOCK), 0);
    int32_t result = -5;
    std::thread([&] { result = osSendMesg(rdram, q, 2, OS_MESG_BLOCK); }).join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(word(q + mq_valid_count), 1) << "host threads never touch guest queues";
    EXPECT_EQ(pending_external_message_count(), 1u);
    // The next OS call of a game thread delivers it.
    EXPECT_EQ(receive(q), 1);
    EXPECT_EQ(receive(q), 2);
}

struct SourceCase {
    EventMessageSource source;
    bool retained;
};

TEST_F(MessagesTest, FullTargetsRetainOrDropBySource) {
    const SourceCase cases[] = {{EventMessageSource::Timer, true}, {EventMessageSource::SP, true},
                                {EventMessageSource::SI, true},    {EventMessageSource::AI, false},
                                {EventMessageSource::VI, false},   {EventMessageSource::PI, false},
                                {EventMessageSource::DP, true}};
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.source));
        int32_t q = create_queue(1);
        ASSERT_EQ(osSendMesg(rdram, q, 100, OS_MESG_NOBLOCK), 0);
        enqueue_external_message_src(q, 200, false, c.source);
        dequeue_external_messages(rdram);
        EXPECT_EQ(retained_message_count(), c.retained ? 1u : 0u);
        EXPECT_EQ(receive(q), 100);
        // The retained message arrives at the next OS call once there is room.
        EXPECT_EQ(receive(q), c.retained ? std::optional<int32_t>(200) : std::nullopt);
        EXPECT_EQ(retained_message_count(), 0u);
    }
    // Queue 0 means nobody registered: nothing is posted.
    enqueue_external_message_src(0, 1, false, EventMessageSource::SP);
    EXPECT_EQ(pending_external_message_count(), 0u);
}

TEST_F(MessagesTest, RetainedMessagesKeepTheirOrder) {
    int32_t q = create_queue(1);
    ASSERT_EQ(osSendMesg(rdram, q, 0, OS_MESG_NOBLOCK), 0);
    for (int32_t m = 1; m <= 3; ++m) enqueue_external_message_src(q, m, false, EventMessageSource::SP);
    for (int32_t m = 0; m <= 3; ++m) EXPECT_EQ(receive(q), m);
}

TEST_F(MessagesTest, RetainedMessagesAreBoundedPerQueueAndSource) {
    int32_t full = create_queue(1);
    int32_t other = create_queue(1);
    ASSERT_EQ(osSendMesg(rdram, full, 0, OS_MESG_NOBLOCK), 0);
    ASSERT_EQ(osSendMesg(rdram, other, 0, OS_MESG_NOBLOCK), 0);
    ::testing::internal::CaptureStderr();
    // A periodic timer aimed at a queue nobody drains.
    for (int32_t m = 0; m < 200; ++m) {
        enqueue_external_message_src(full, m, false, EventMessageSource::Timer);
        dequeue_external_messages(rdram);
    }
    enqueue_external_message_src(full, 1000, false, EventMessageSource::SP);
    enqueue_external_message_src(other, 2000, false, EventMessageSource::Timer);
    dequeue_external_messages(rdram);
    std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(retained_message_count(), max_retained_per_queue_and_source + 2)
        << "the bound is per target queue and source";
    EXPECT_THAT(warnings, HasSubstr("[WARN] Dropped Timer message"));
    // The oldest retained timer messages survive, in order.
    EXPECT_EQ(receive(full), 0);
    EXPECT_EQ(receive(full), 0);
    EXPECT_EQ(receive(full), 1);
}

TEST_F(MessagesTest, EventRegistrationsTakeOnlyTheConsoleEventCodes) {
    int32_t q = create_queue(4);
    osSetEventMesg(rdram, OS_EVENT_SI, q, 55);
    osSetEventMesg(rdram, 7, q, 66);  // not an event the emulation raises
    send_si_message();
    EXPECT_EQ(receive(q), 55);
    EXPECT_EQ(receive(q), std::nullopt);
}

TEST_F(MessagesTest, BlockedSenderContinuesWhenRoomAppears) {
    static int32_t queue;
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        queue = t->create_queue(1);
        t->start_idle_thread();
        osSendMesg(rdram, queue, 1, OS_MESG_NOBLOCK);
        osStartThread(rdram, t->create_thread(5, 0, [](uint8_t* rdram, recomp_context*) {
            events.add("sending");
            int32_t result = osSendMesg(rdram, queue, 2, OS_MESG_BLOCK);
            events.add("sent " + std::to_string(result));
        }, 20));
        events.add("receiving");
        osRecvMesg(rdram, queue, 0, OS_MESG_BLOCK);
        events.add("received");
        osRecvMesg(rdram, queue, 0, OS_MESG_BLOCK);
        events.add("received again");
        osRecvMesg(rdram, queue, 0, OS_MESG_BLOCK);
    });
    ASSERT_TRUE(wait_until([] { return events.size() == 5; }));
    EXPECT_THAT(events.entries(), ElementsAre("sending", "receiving", "sent 0", "received", "received again"));
}

double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(MessagesTest, IdleLoopSleepsWhileRetainedMessagesWait) {
    static int32_t undrained;
    static int32_t woken;
    static std::atomic<bool> parked;
    parked = false;
    run_boot([](uint8_t* rdram, recomp_context*) {
        OsTest* t = OsTest::current();
        undrained = t->create_queue(1);
        woken = t->create_queue(1);
        osSendMesg(rdram, undrained, 0, OS_MESG_NOBLOCK);
        t->start_idle_thread();
        parked = true;
        osRecvMesg(rdram, woken, 0, OS_MESG_BLOCK);
        events.add("woken");
    });
    ASSERT_TRUE(wait_until([] { return parked.load(); }));
    // A timer message the full queue cannot take: the idle thread must not spin on it.
    enqueue_external_message_src(undrained, 1, false, EventMessageSource::Timer);
    ASSERT_TRUE(wait_until([] { return retained_message_count() == 1; }));
    double before = process_cpu_seconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    double used = process_cpu_seconds() - before;
    EXPECT_LT(used, 0.08) << "the idle loop busy-waited for " << used << " s of 0.4 s";
    // A new message still reaches the game through the idle loop.
    enqueue_external_message_src(woken, 2, false, EventMessageSource::VI);
    EXPECT_TRUE(wait_until([] { return events.size() == 1; }));
}

}  // namespace
}  // namespace n64os::testing
