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
        EXPECT_GE(Timer::current(), target);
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
    // Measured spans lie between what an outer timer saw before and after.
    ElapsedTimer outer;
    ProfilingTimer timer(4);
    EXPECT_FALSE(timer.running());
    timer.logAndRestart();
    EXPECT_LE(timer.data()[0], outer.elapsedMilliseconds()); // the first call logs about 0
    EXPECT_TRUE(timer.running());

    ProfilingTimer work(4);
    outer.reset();
    work.start();
    std::this_thread::sleep_for(milliseconds(2));
    work.end();
    const double spanned = outer.elapsedMilliseconds();
    EXPECT_FALSE(work.running());
    work.end(); // ending a stopped timer adds nothing
    work.log();
    EXPECT_GE(work.data()[0], 2.0);
    EXPECT_LE(work.data()[0], spanned);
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
    // Read in order, each reading is at least the one before, whatever the unit.
    const double ms = timer.elapsedMilliseconds();
    const double s = timer.elapsedSeconds();
    const int64_t us = timer.elapsedMicroseconds();
    EXPECT_GE(ms, 1.0);
    EXPECT_GE(s * 1000.0, ms - 1e-9);
    EXPECT_GE(static_cast<double>(us) / 1000.0, s * 1000.0 - 1e-9);
    // A reset starts again: nothing older than an outer timer started just before it.
    ElapsedTimer outer;
    timer.reset();
    const int64_t since_reset = timer.elapsedMicroseconds();
    EXPECT_LE(since_reset, outer.elapsedMicroseconds());
}

} // namespace
} // namespace Prism
