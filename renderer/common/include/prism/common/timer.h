#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Prism {

// Clock of every renderer timer. It is monotonic: a wall-clock step must never stall the
// presentation that paces on these readings. A default-constructed time point means "never".
using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

struct Timer {
    // Per-thread sleep statistics of preciseSleepUntil (Welford's running mean and variance).
    struct SleepStatistics {
        uint64_t fixedSleepTotalCount = 1;
        double mean = 0.0001;
        double m2 = 0.0;
        double fixedSleepEstimate = 0.0001;
    };

    static void initialize();
    static TimePoint current();
    static int64_t deltaMicroseconds(TimePoint begin, TimePoint end);
    // Returns at or after timePoint: short sleeps while the remaining time is comfortably longer
    // than a sleep step is expected to take, then a spin for the exact wake-up.
    static void preciseSleepUntil(TimePoint timePoint);

    // The calling thread's statistics, and the step accounting preciseSleepUntil applies to them.
    static SleepStatistics sleepStatistics();
    static void countSleepStep(double observedSeconds);
};

class ElapsedTimer {
public:
    ElapsedTimer();
    void reset();
    int64_t elapsedMicroseconds() const;
    double elapsedMilliseconds() const;
    double elapsedSeconds() const;

private:
    TimePoint startTime;
};

// A ring of timing samples in milliseconds for the profiling plots.
class ProfilingTimer {
public:
    ProfilingTimer() = default;
    explicit ProfilingTimer(size_t count);
    void setCount(size_t count);
    void clear();
    void reset();
    void start();
    void end();
    void log();
    void log(double milliseconds);
    void logAndRestart();
    uint32_t index() const { return sampleIndex; }
    size_t size() const { return samples.size(); }
    const double *data() const { return samples.data(); }
    double average() const;
    bool running() const { return startTime != TimePoint{}; }

private:
    void advance();

    std::vector<double> samples;
    uint32_t sampleIndex = 0;
    double accumulatedTime = 0.0;
    TimePoint startTime{};
};

} // namespace Prism
