#include "prism/common/timer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace Prism {

namespace {

thread_local Timer::SleepStatistics sleepStats;

constexpr long SleepStepNanoseconds = 100000;
constexpr double UncountedStepSeconds = 0.002;

void sleepOneStep() {
    timespec request{0, SleepStepNanoseconds};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR) {
        request = remaining;
    }
}

double secondsBetween(TimePoint begin, TimePoint end) {
    return std::chrono::duration<double>(end - begin).count();
}

} // namespace

void Timer::initialize() {}

TimePoint Timer::current() { return Clock::now(); }

int64_t Timer::deltaMicroseconds(TimePoint begin, TimePoint end) {
    const int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(end - begin).count();
    return nanoseconds / 1000;
}

Timer::SleepStatistics Timer::sleepStatistics() { return sleepStats; }

void Timer::countSleepStep(double observedSeconds) {
    // Long steps (the thread was descheduled) say nothing about a normal step's cost.
    if (!(observedSeconds < UncountedStepSeconds)) {
        return;
    }
    SleepStatistics &s = sleepStats;
    s.fixedSleepTotalCount++;
    const double n = double(s.fixedSleepTotalCount);
    const double delta = observedSeconds - s.mean;
    s.mean += delta / n;
    s.m2 += delta * (observedSeconds - s.mean);
    s.fixedSleepEstimate = s.mean + 2.0 * std::sqrt(s.m2 / (n - 1.0));
}

void Timer::preciseSleepUntil(TimePoint timePoint) {
    TimePoint now = current();
    if (timePoint <= now) {
        return;
    }
    double remaining = secondsBetween(now, timePoint);
    TimePoint stepStart = current();
    while (remaining > sleepStats.fixedSleepEstimate) {
        sleepOneStep();
        const TimePoint stepEnd = current();
        const double observed = secondsBetween(stepStart, stepEnd);
        countSleepStep(observed);
        remaining -= observed;
        stepStart = stepEnd;
    }
    while (current() < timePoint) {
    }
}

ElapsedTimer::ElapsedTimer() : startTime(Timer::current()) {}

void ElapsedTimer::reset() { startTime = Timer::current(); }

int64_t ElapsedTimer::elapsedMicroseconds() const { return Timer::deltaMicroseconds(startTime, Timer::current()); }

double ElapsedTimer::elapsedMilliseconds() const { return double(elapsedMicroseconds()) / 1000.0; }

double ElapsedTimer::elapsedSeconds() const { return double(elapsedMicroseconds()) / 1000000.0; }

ProfilingTimer::ProfilingTimer(size_t count) : samples(count, 0.0) {}

void ProfilingTimer::setCount(size_t count) { samples.assign(count, 0.0); }

void ProfilingTimer::clear() {
    std::fill(samples.begin(), samples.end(), 0.0);
    sampleIndex = 0;
    accumulatedTime = 0.0;
}

void ProfilingTimer::reset() { accumulatedTime = 0.0; }

void ProfilingTimer::start() { startTime = Timer::current(); }

void ProfilingTimer::end() {
    if (running()) {
        accumulatedTime += double(Timer::deltaMicroseconds(startTime, Timer::current())) / 1000.0;
    }
    startTime = TimePoint{};
}

void ProfilingTimer::advance() {
    sampleIndex = samples.empty() ? 0 : uint32_t((sampleIndex + 1) % samples.size());
}

void ProfilingTimer::log() { log(accumulatedTime); }

void ProfilingTimer::log(double milliseconds) {
    // A ring shortened by setCount restarts from its first sample.
    if (samples.empty()) {
        return;
    }
    if (sampleIndex >= samples.size()) {
        sampleIndex = 0;
    }
    samples[sampleIndex] = milliseconds;
    advance();
}

void ProfilingTimer::logAndRestart() {
    if (!running()) {
        accumulatedTime = 0.0;
        startTime = Timer::current();
    }
    const double elapsed = double(Timer::deltaMicroseconds(startTime, Timer::current())) / 1000.0;
    log(elapsed + accumulatedTime);
    accumulatedTime = 0.0;
    startTime = Timer::current();
}

double ProfilingTimer::average() const {
    double sum = 0.0;
    for (double s : samples) {
        sum += s;
    }
    return sum / double(samples.size());
}

} // namespace Prism
