#include "prism/common/timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace std::chrono;

namespace Prism {
namespace {

TEST(TimerTest, ClockIsMonotonic) {
    // A wall-clock step backwards must not stall anything that paces on these readings.
    static_assert(Clock::is_steady);
    const TimePoint first = Timer::current();
    const TimePoint second = Timer::current();
    EXPECT_LE(first, second);
    EXPECT_NE(first, TimePoint{});
}

TEST(TimerTest, DeltaTruncatesTowardZero) {
    const TimePoint t0 = Timer::current();
    EXPECT_EQ(Timer::deltaMicroseconds(t0, t0 + nanoseconds(1999)), 1);
    EXPECT_EQ(Timer::deltaMicroseconds(t0 + nanoseconds(1999), t0), -1);
    EXPECT_EQ(Timer::deltaMicroseconds(t0, t0 + nanoseconds(999)), 0);
}

TEST(TimerTest, SleepStepStatistics) {
    // Run on a fresh thread so the statistics start from their initial values.
    std::thread([] {
        Timer::SleepStatistics s = Timer::sleepStatistics();
        EXPECT_EQ(s.fixedSleepTotalCount, 1u);
        EXPECT_DOUBLE_EQ(s.fixedSleepEstimate, 0.0001);

        // A time point in the past (and the "never" time point) returns at once, statistics untouched.
        Timer::preciseSleepUntil(Timer::current() - milliseconds(5));
        Timer::preciseSleepUntil(TimePoint{});
        EXPECT_EQ(Timer::sleepStatistics().fixedSleepTotalCount, 1u);

        // 0.05 ms left is below the initial estimate: spin only, no step counted.
        const TimePoint target = Timer::current() + microseconds(50);
        Timer::preciseSleepUntil(target);
        EXPECT_GE(Timer::current(), target);
        EXPECT_EQ(Timer::sleepStatistics().fixedSleepTotalCount, 1u);

        // A 5 ms step (thread descheduled) is not counted.
        Timer::countSleepStep(0.005);
        s = Timer::sleepStatistics();
        EXPECT_EQ(s.fixedSleepTotalCount, 1u);
        EXPECT_DOUBLE_EQ(s.mean, 0.0001);
        EXPECT_DOUBLE_EQ(s.m2, 0.0);

        // Welford: one step of 0.3 ms -> n = 2, mean 0.2 ms, m2 = 0.0002 * 0.0001.
        Timer::countSleepStep(0.0003);
        s = Timer::sleepStatistics();
        EXPECT_EQ(s.fixedSleepTotalCount, 2u);
        EXPECT_NEAR(s.mean, 0.0002, 1e-12);
        EXPECT_NEAR(s.m2, 0.0002 * 0.0001, 1e-15);
        EXPECT_NEAR(s.fixedSleepEstimate, 0.0002 + 2.0 * std::sqrt(0.0002 * 0.0001), 1e-12);
    }).join();
}

TEST(TimerTest, PreciseSleepWakesAtOrAfterDeadline) {
    std::thread([] {
        const TimePoint target = Timer::current() + milliseconds(3);
        Timer::preciseSleepUntil(target);
        const TimePoint woke = Timer::current();
        EXPECT_GE(woke, target);
        // The last stretch is a spin, so lateness is only scheduling noise on a loaded machine.
        EXPECT_LT(woke - target, milliseconds(50));
    }).join();
}

TEST(ProfilingTimerTest, RingWrapsAndAverages) {
    ProfilingTimer timer(120);
    ASSERT_EQ(timer.size(), 120u);
    for (int i = 0; i < 120; i++) {
        timer.log(1.0);
    }
    EXPECT_EQ(timer.index(), 0u);
    timer.log(121.0);
    EXPECT_EQ(timer.index(), 1u);
    EXPECT_DOUBLE_EQ(timer.data()[0], 121.0);
    EXPECT_DOUBLE_EQ(timer.average(), (119.0 + 121.0) / 120.0);
    timer.clear();
    EXPECT_EQ(timer.index(), 0u);
    EXPECT_DOUBLE_EQ(timer.average(), 0.0);
}

TEST(ProfilingTimerTest, AccumulatesAndLogs) {
    ProfilingTimer timer(4);
    EXPECT_FALSE(timer.running());
    timer.logAndRestart();
    EXPECT_LT(timer.data()[0], 100.0); // the first call logs about 0 (allowing for preemption)
    EXPECT_TRUE(timer.running());

    ProfilingTimer work(4);
    work.start();
    std::this_thread::sleep_for(milliseconds(2));
    work.end();
    EXPECT_FALSE(work.running());
    work.end(); // ending a stopped timer adds nothing
    work.log();
    EXPECT_GE(work.data()[0], 2.0);
    EXPECT_LT(work.data()[0], 1000.0);
    work.reset();
    work.log();
    EXPECT_DOUBLE_EQ(work.data()[1], 0.0);

    // A ring shortened below the index keeps logging inside the ring.
    work.log(5.0);
    work.setCount(2);
    work.log(7.0);
    EXPECT_DOUBLE_EQ(work.data()[0], 7.0);
    EXPECT_EQ(work.index(), 1u);
}

TEST(ElapsedTimerTest, MeasuresForward) {
    ElapsedTimer timer;
    std::this_thread::sleep_for(milliseconds(1));
    EXPECT_GE(timer.elapsedMicroseconds(), 1000);
    EXPECT_GE(timer.elapsedMilliseconds(), 1.0);
    EXPECT_NEAR(timer.elapsedSeconds(), timer.elapsedMilliseconds() / 1000.0, 0.01);
    timer.reset();
    EXPECT_LT(timer.elapsedMicroseconds(), 1000000);
}

} // namespace
} // namespace Prism
