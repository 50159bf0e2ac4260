// The 46.875 MHz count and OS timers: conversions, order of expiry, periodic re-arming, setting
// an active timer again, expiries beyond the clock's range, and shutdown of the Timer Thread.
#include <gmock/gmock.h>

#include <dirent.h>

#include <fstream>
#include <limits>
#include <thread>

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

class TimersTest : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        MessageQueueControl control;
        control.requeue_timer = true;
        set_message_queue_control(control);
        init_timers(rdram);
        queue = create_queue(16);
        slot = alloc(4);
    }
    int32_t timer() { return alloc(0x20); }
    // Delivers pending messages and counts what the queue holds.
    int32_t held() {
        dequeue_external_messages(rdram);
        return word(queue + 0x08);
    }
    std::vector<int32_t> drain() {
        std::vector<int32_t> out;
        while (osRecvMesg(rdram, queue, slot, OS_MESG_NOBLOCK) == 0) out.push_back(word(slot));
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
    auto since = std::chrono::duration_cast<std::chrono::microseconds>(time_since_start()).count();
    uint64_t expected = static_cast<uint64_t>(since) * 46875 / 1000;
    uint64_t count = osGetTime();
    EXPECT_NEAR(static_cast<double>(count), static_cast<double>(expected), 5.0 * ticks_per_ms);
    uint32_t count32 = osGetCount();
    EXPECT_LT(static_cast<uint32_t>(osGetTime()) - count32, 5 * ticks_per_ms) << "the count is the time's low word";
    osSetTime(0);
    EXPECT_LT(osGetTime(), 5 * ticks_per_ms);
    osSetTime(1'000'000'000'000);
    EXPECT_GE(osGetTime(), 1'000'000'000'000u);
}

TEST_F(TimersTest, TimersFireInExpiryOrderWithEqualExpiriesByAddress) {
    int32_t low = timer(), high = timer(), early = timer();
    uint64_t now = osGetTime();
    detail::arm_timer_at(rdram, high, now + 40 * ticks_per_ms, 0, queue, 3);
    detail::arm_timer_at(rdram, low, now + 40 * ticks_per_ms, 0, queue, 2);
    detail::arm_timer_at(rdram, early, now + 20 * ticks_per_ms, 0, queue, 1);
    ASSERT_TRUE(wait_until([&] { return held() == 3; }));
    EXPECT_THAT(drain(), ::testing::ElementsAre(1, 2, 3));
    EXPECT_EQ(active_timer_count(), 0u);
}

TEST_F(TimersTest, PeriodicTimerFiresAfterItsIntervalAndEveryIntervalAfter) {
    int32_t t = timer();
    auto armed = std::chrono::steady_clock::now();
    osSetTimer(rdram, t, 0, 20 * ticks_per_ms, queue, 9);
    EXPECT_EQ(g::load_u64(rdram, static_cast<uint32_t>(t + 0x08)), 20 * ticks_per_ms);
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(held(), 0);
    ASSERT_TRUE(wait_until([&] { return held() >= 3; }));
    EXPECT_GE(std::chrono::steady_clock::now() - armed, 60ms);
    osStopTimer(rdram, t);
    ASSERT_TRUE(wait_until([] { return active_timer_count() == 0; }));
    int32_t after_stop = held();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(held(), after_stop);
}

TEST_F(TimersTest, SettingAnActiveTimerAgainReplacesItsSetting) {
    int32_t t = timer();
    osSetTimer(rdram, t, 10'000 * ticks_per_ms, 0, queue, 1);
    osSetTimer(rdram, t, 20 * ticks_per_ms, 0, queue, 2);
    ASSERT_TRUE(wait_until([&] { return held() == 1; }));
    EXPECT_THAT(drain(), ::testing::ElementsAre(2));
    EXPECT_TRUE(wait_until([] { return active_timer_count() == 0; })) << "the earlier setting is still armed";

    // Moved far out before it fires, then stopped: nothing is posted and nothing stays armed.
    osSetTimer(rdram, t, 30 * ticks_per_ms, 0, queue, 3);
    osSetTimer(rdram, t, 10'000 * ticks_per_ms, 0, queue, 4);
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(held(), 0);
    EXPECT_EQ(active_timer_count(), 1u);
    osStopTimer(rdram, t);
    EXPECT_TRUE(wait_until([] { return active_timer_count() == 0; }));
}

TEST_F(TimersTest, ExpiryBeyondTheClockNeverFiresAndBlocksNothing) {
    int32_t never = timer(), periodic_never = timer(), soon = timer();
    osSetTimer(rdram, never, max_u64 - 16, 0, queue, 1);
    osSetTimer(rdram, periodic_never, 5 * ticks_per_ms, max_u64 - 16, queue, 2);
    osSetTimer(rdram, soon, 30 * ticks_per_ms, 0, queue, 3);
    ASSERT_TRUE(wait_until([&] { return held() == 2; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_THAT(drain(), ::testing::ElementsAre(2, 3)) << "a wrapped expiry fired at once";
    EXPECT_EQ(active_timer_count(), 2u);
}

TEST_F(TimersTest, StoppedTimerPostsNothing) {
    int32_t t = timer();
    osSetTimer(rdram, t, 30 * ticks_per_ms, 0, queue, 1);
    osStopTimer(rdram, t);
    osStopTimer(rdram, timer());  // not armed: nothing happens
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(held(), 0);
    EXPECT_EQ(active_timer_count(), 0u);
}

TEST_F(TimersTest, ShutdownEndsTheTimerThread) {
    osSetTimer(rdram, timer(), 0, ticks_per_ms, queue, 1);
    ASSERT_TRUE(wait_until([&] { return held() > 0; }));
    EXPECT_TRUE(thread_named("Timer Thread"));
    shut_down();
    EXPECT_FALSE(thread_named("Timer Thread")) << "the Timer Thread outlives shutdown";
}

TEST_F(TimersTest, SleepsReturnAtOnceForPastDeadlines) {
    auto before = std::chrono::steady_clock::now();
    sleep_until(before - 1s);
    sleep_milliseconds(0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5ms);
    sleep_milliseconds(20);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 20ms);
}

}  // namespace
}  // namespace n64os::testing
