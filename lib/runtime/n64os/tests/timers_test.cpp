// The 46.875 MHz count and OS timers: conversions, order of expiry, periodic re-arming, setting
// an active timer again, expiries beyond the clock's range, sleeps, and shutdown of the Timer
// Thread. Time is the test's own: it holds the clock and moves it.
#include <gmock/gmock.h>

#include <dirent.h>

#include <atomic>
#include <fstream>
#include <limits>
#include <thread>

#include "n64os/lifecycle.h"
#include "n64os/messages.h"
#include "n64os/threads.h"
#include "n64os/timers.h"
#include "os_test_support.h"
#include "recomp/guest_memory.h"
#include "timers_internal.h"

namespace n64os::testing {
namespace {

using namespace std::chrono_literals;
namespace g = recomp::guest;

static_assert(clock::is_steady, "the count, the VI clock and timers must not follow wall-clock steps");

constexpr uint64_t ticks_per_ms = count_ticks_per_second / 1000;
constexpr uint64_t max_u64 = std::numeric_limits<uint64_t>::max();

int32_t word(int32_t address) { return static_cast<int32_t>(g::load_u32(guest_memory(), static_cast<uint32_t>(address))); }

bool thread_named(const std::string& name) {
    DIR* dir = opendir("/proc/self/task");
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string comm_name;
        if (std::getline(comm, comm_name) && comm_name == name) found = true;
    }
    closedir(dir);
    return found;
}

// Every test holds the clock: time moves only when the test advances it.
class TimersTest : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        hold_time();
        MessageQueueControl control;
        control.requeue_timer = true;
        set_message_queue_control(control);
        init_timers(rdram);
        queue = create_queue(16);
        slot = alloc(4);
    }
    int32_t timer() { return alloc(0x20); }
    static uint64_t ticks_since_start() { return nanoseconds_to_ticks(static_cast<uint64_t>(time_since_start().count())); }
    // Delivers pending messages and counts what the queue holds.
    int32_t held() {
        dequeue_external_messages(rdram);
        return word(queue + 0x08);
    }
    std::vector<int32_t> drain() {
        dequeue_external_messages(rdram);
        std::vector<int32_t> out;
        while (osRecvMesg(rdram, queue, slot, OS_MESG_NOBLOCK) == 0) out.push_back(word(slot));
        return out;
    }
    // What the timers have posted up to the present of the held clock: a probe timer due now
    // fires after every timer due at or before it, and nothing later can fire on a held clock.
    std::vector<int32_t> posted_until_now() {
        constexpr int32_t probe_message = 0x7E57;
        int32_t probe = timer();
        detail::arm_timer_at(rdram, probe, ticks_since_start(), 0, queue, probe_message);
        std::vector<int32_t> out;
        bool probed = false;
        EXPECT_TRUE(wait_until([&] {
            for (int32_t m : drain()) {
                if (m == probe_message) {
                    probed = true;
                } else {
                    out.push_back(m);
                }
            }
            return probed;
        }));
        return out;
    }
    int32_t queue = 0;
    int32_t slot = 0;
};

TEST_F(TimersTest, CountConversionsSaturateInsteadOfWrapping) {
    EXPECT_EQ(nanoseconds_to_ticks(1'000'000'000), 46'875'000u);
    EXPECT_EQ(nanoseconds_to_ticks(999), 0u);
    EXPECT_EQ(nanoseconds_to_ticks(max_u64), max_u64);
    EXPECT_EQ(ticks_to_microseconds(46'875'000), 1'000'000u);
    EXPECT_EQ(ticks_to_microseconds(max_u64), static_cast<uint64_t>(static_cast<unsigned __int128>(max_u64) * 1000 / 46875));
}

TEST_F(TimersTest, CountFollowsTimeSinceStart) {
    const uint64_t since = static_cast<uint64_t>(time_since_start().count());
    EXPECT_EQ(osGetTime(), nanoseconds_to_ticks(since));
    advance_clock(1s);
    EXPECT_EQ(osGetTime(), nanoseconds_to_ticks(since + 1'000'000'000));
    EXPECT_EQ(osGetCount(), static_cast<uint32_t>(osGetTime())) << "the count is the time's low word";
    osSetTime(0);
    EXPECT_EQ(osGetTime(), 0u);
    advance_clock(2ms);
    EXPECT_EQ(osGetTime(), nanoseconds_to_ticks(since + 1'002'000'000) - nanoseconds_to_ticks(since + 1'000'000'000));
    osSetTime(1'000'000'000'000);
    EXPECT_EQ(osGetTime(), 1'000'000'000'000u);
}

TEST_F(TimersTest, TimersFireInExpiryOrderWithEqualExpiriesByAddress) {
    int32_t low = timer(), high = timer(), early = timer();
    uint64_t now = ticks_since_start();
    detail::arm_timer_at(rdram, high, now + 40 * ticks_per_ms, 0, queue, 3);
    detail::arm_timer_at(rdram, low, now + 40 * ticks_per_ms, 0, queue, 2);
    detail::arm_timer_at(rdram, early, now + 20 * ticks_per_ms, 0, queue, 1);
    advance_clock(40ms);
    ASSERT_TRUE(wait_until([&] { return held() == 3; }));
    EXPECT_THAT(drain(), ::testing::ElementsAre(1, 2, 3));
    EXPECT_TRUE(wait_until([] { return active_timer_count() == 0; }));
}

TEST_F(TimersTest, PeriodicTimerFiresAfterItsIntervalAndEveryIntervalAfter) {
    int32_t t = timer();
    osSetTimer(rdram, t, 0, 20 * ticks_per_ms, queue, 9);
    EXPECT_EQ(g::load_u64(rdram, static_cast<uint32_t>(t + 0x08)), 20 * ticks_per_ms);
    advance_clock(19ms);
    EXPECT_THAT(posted_until_now(), ::testing::IsEmpty()) << "fired before its interval";
    advance_clock(1ms);
    EXPECT_THAT(posted_until_now(), ::testing::ElementsAre(9));
    // Re-armed from the firing time: once per interval, however far the clock moves in steps.
    for (int i = 0; i < 3; ++i) {
        advance_clock(10ms);
        EXPECT_THAT(posted_until_now(), ::testing::IsEmpty());
        advance_clock(10ms);
        EXPECT_THAT(posted_until_now(), ::testing::ElementsAre(9));
    }
    osStopTimer(rdram, t);
    ASSERT_TRUE(wait_until([] { return active_timer_count() == 0; }));
    advance_clock(100ms);
    EXPECT_THAT(posted_until_now(), ::testing::IsEmpty()) << "fired after being stopped";
}

TEST_F(TimersTest, SettingAnActiveTimerAgainReplacesItsSetting) {
    int32_t t = timer();
    osSetTimer(rdram, t, 10'000 * ticks_per_ms, 0, queue, 1);
    osSetTimer(rdram, t, 20 * ticks_per_ms, 0, queue, 2);
    advance_clock(20ms);
    EXPECT_THAT(posted_until_now(), ::testing::ElementsAre(2));
    EXPECT_TRUE(wait_until([] { return active_timer_count() == 0; })) << "the earlier setting is still armed";

    // Moved far out before it fires, then stopped: nothing is posted and nothing stays armed.
    osSetTimer(rdram, t, 30 * ticks_per_ms, 0, queue, 3);
    osSetTimer(rdram, t, 10'000 * ticks_per_ms, 0, queue, 4);
    advance_clock(80ms);
    EXPECT_THAT(posted_until_now(), ::testing::IsEmpty());
    EXPECT_TRUE(wait_until([] { return active_timer_count() == 1; }));
    osStopTimer(rdram, t);
    EXPECT_TRUE(wait_until([] { return active_timer_count() == 0; }));
    advance_clock(10'000ms);
    EXPECT_THAT(posted_until_now(), ::testing::IsEmpty());
}

TEST_F(TimersTest, ExpiryBeyondTheClockNeverFiresAndBlocksNothing) {
    int32_t never = timer(), periodic_never = timer(), soon = timer();
    osSetTimer(rdram, never, max_u64 - 16, 0, queue, 1);
    osSetTimer(rdram, periodic_never, 5 * ticks_per_ms, max_u64 - 16, queue, 2);
    osSetTimer(rdram, soon, 30 * ticks_per_ms, 0, queue, 3);
    advance_clock(30ms);
    EXPECT_THAT(posted_until_now(), ::testing::ElementsAre(2, 3)) << "a wrapped expiry fired at once";
    advance_clock(std::chrono::hours(24 * 365));
    EXPECT_THAT(posted_until_now(), ::testing::IsEmpty());
    EXPECT_TRUE(wait_until([] { return active_timer_count() == 2; }));
}

TEST_F(TimersTest, StoppedTimerPostsNothing) {
    int32_t t = timer();
    osSetTimer(rdram, t, 30 * ticks_per_ms, 0, queue, 1);
    osStopTimer(rdram, t);
    osStopTimer(rdram, timer());  // not armed: nothing happens
    advance_clock(80ms);
    EXPECT_THAT(posted_until_now(), ::testing::IsEmpty());
    EXPECT_TRUE(wait_until([] { return active_timer_count() == 0; }));
}

TEST_F(TimersTest, ShutdownEndsTheTimerThread) {
    osSetTimer(rdram, timer(), 0, ticks_per_ms, queue, 1);
    advance_clock(1ms);
    ASSERT_TRUE(wait_until([&] { return held() > 0; }));
    EXPECT_TRUE(thread_named("Timer Thread"));
    shut_down();
    // The joined thread's entry can outlast the join for a moment: wait for it to go.
    EXPECT_TRUE(wait_until([] { return !thread_named("Timer Thread"); })) << "the Timer Thread outlives shutdown";
}

TEST_F(TimersTest, SleepsFollowTheHeldClock) {
    sleep_until(clock::now() - 1s);
    sleep_milliseconds(0);
    const auto deadline = clock::now() + 20ms;
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        sleep_until(deadline);
        woke = true;
    });
    advance_clock(19ms);
    std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(woke) << "woke before the held clock reached the deadline";
    advance_clock(1ms);
    EXPECT_TRUE(wait_until([&] { return woke.load(); }));
    sleeper.join();

    // A relative sleep counts from when it begins, which the test cannot see: it ends once the
    // clock has moved at least its length.
    const auto start = clock::now();
    std::atomic<bool> slept{false};
    std::thread relative([&] {
        sleep_milliseconds(20);
        slept = true;
    });
    while (!slept) {
        advance_clock(1ms);
        std::this_thread::sleep_for(1ms);
    }
    relative.join();
    EXPECT_GE(clock::now() - start, 20ms);

    // A sleep on a held clock ends when exit is requested.
    std::thread stuck([] { sleep_milliseconds(1'000'000); });
    request_exit();
    stuck.join();
}

TEST(Sleeps, EndAtOrAfterTheirDeadlineOnTheHostClock) {
    ASSERT_FALSE(clock_is_held());
    auto before = std::chrono::steady_clock::now();
    sleep_until(before - 1s);
    sleep_milliseconds(0);
    sleep_milliseconds(20);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 20ms);
    const auto deadline = clock::now() + 5ms;
    sleep_until(deadline);
    EXPECT_GE(std::chrono::steady_clock::now(), deadline);
}

}  // namespace
}  // namespace n64os::testing
