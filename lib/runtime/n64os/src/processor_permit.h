// A game thread's permission to run translated code. Only the thread's own host thread waits on
// it; whoever hands the processor over posts it.
//
// A hand-over to a host thread that sleeps in the kernel costs a wake-up system call and the
// scheduler's latency, many times a hand-over to a thread that still spins. Game threads wait in
// bursts (a frame's chain of hand-overs comes back within microseconds) and between bursts for a
// whole frame. So the waiter spins first, for twice the mean of its own recent waits: a thread
// whose waits end soon is caught spinning, one that waits for frames sleeps almost at once. At
// most a share of the machine's cores are taken by spinning game threads.
#ifndef N64OS_PROCESSOR_PERMIT_H
#define N64OS_PROCESSOR_PERMIT_H

#include <atomic>
#include <chrono>
#include <cstdint>

#include "lightweight_semaphore.h"

namespace n64os::detail {

// How many game threads may spin (or run after a spin) at the same time; the others sleep at once.
class SpinBudget {
public:
    explicit SpinBudget(int limit) : limit_(limit) {}
    SpinBudget(const SpinBudget&) = delete;
    SpinBudget& operator=(const SpinBudget&) = delete;

    // The budget the game threads share: half the host's hardware threads (none on one core,
    // where a spinner would only hold up the thread that is to post it).
    static SpinBudget& shared();

    bool enter() {
        if (spinning_.fetch_add(1, std::memory_order_relaxed) < limit_) return true;
        spinning_.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    void leave() { spinning_.fetch_sub(1, std::memory_order_relaxed); }
    int spinning() const { return spinning_.load(std::memory_order_relaxed); }

private:
    std::atomic<int> spinning_{0};
    const int limit_;
};

// On a cache line of its own: the owner spins on it, and only its poster should disturb it.
class alignas(64) ProcessorPermit {
public:
    // Nanoseconds of a monotonic clock.
    using Clock = int64_t (*)();
    static constexpr int64_t shortest_spin_ns = 2'000;
    static constexpr int64_t longest_spin_ns = 400'000;
    static constexpr int64_t initial_mean_wait_ns = longest_spin_ns / 4;
    // A pause round takes well under a microsecond: a gap this long between two clock readings
    // is the host scheduler's doing.
    static constexpr int64_t descheduled_gap_ns = 50'000;

    explicit ProcessorPermit(SpinBudget& budget = SpinBudget::shared(), Clock clock = steady_ns)
        : budget_(budget), clock_(clock) {}
    ProcessorPermit(const ProcessorPermit&) = delete;
    ProcessorPermit& operator=(const ProcessorPermit&) = delete;

    void post() { semaphore_.signal(); }

    // A thread that was caught spinning keeps its place in the budget while it runs, so that a
    // chain of quick hand-overs touches no shared count; it gives the place up when it sleeps.
    ~ProcessorPermit() {
        if (in_budget_) budget_.leave();
    }

    void wait() {
        if (semaphore_.try_wait()) return;
        const int64_t start = clock_();
        const int64_t window = window_ns_.load(std::memory_order_relaxed);
        if (!in_budget_) in_budget_ = budget_.enter();
        if (in_budget_) {
            if (spin(start, window)) return learn(clock_() - start);
            budget_.leave();
            in_budget_ = false;
        }
        semaphore_.wait();
        if (descheduled_) {
            // Spin no more until a run of short waits brings the mean back.
            descheduled_ = false;
            mean_wait_ns_ = 2 * longest_spin_ns;
            window_ns_.store(shortest_spin_ns, std::memory_order_relaxed);
            return;
        }
        learn(clock_() - start);
    }

    // What the next wait spins for at most.
    int64_t spin_window_ns() const { return window_ns_.load(std::memory_order_relaxed); }
    // The owner sleeps in the kernel (nothing was posted when it stopped spinning).
    bool owner_sleeps() const { return semaphore_.has_sleeping_waiter(); }

    static int64_t steady_ns() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    static void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    // True when the permit was taken before the window ran out. The spinner pauses, and never
    // yields: a yielded core comes back only when the host's scheduler chooses, which on a busy
    // host is later than a wake-up from sleep. The clock is read every few rounds only: it costs
    // more than a look at the count. A long gap between two readings means the host took the
    // core away: there are fewer free cores than spinners, so spinning costs more than it saves.
    bool spin(int64_t start, int64_t window) {
        int64_t last = start;
        for (uint32_t round = 1;; ++round) {
            if (semaphore_.try_wait()) return true;
            cpu_relax();
            if (round % 8 == 0) {
                const int64_t now = clock_();
                if (now - start >= window) return semaphore_.try_wait();
                if (now - last >= descheduled_gap_ns) {
                    descheduled_ = true;
                    return semaphore_.try_wait();
                }
                last = now;
            }
        }
    }

    // A running mean of the waits (each counted as at most twice the longest window, so that one
    // frame-long wait moves it no further than a few short ones bring it back), over about the
    // last eight waits. Twice the mean is the window, unless that is past the longest window: a
    // thread whose waits are that long sleeps at once instead of spinning most of each away.
    void learn(int64_t waited) {
        const int64_t sample = waited < 2 * longest_spin_ns ? waited : 2 * longest_spin_ns;
        const int64_t mean = mean_wait_ns_ + (sample - mean_wait_ns_) / 8;
        mean_wait_ns_ = mean;
        window_ns_.store(window_for(mean), std::memory_order_relaxed);
    }
    static constexpr int64_t window_for(int64_t mean) {
        return 2 * mean > longest_spin_ns ? shortest_spin_ns : 2 * mean < shortest_spin_ns ? shortest_spin_ns : 2 * mean;
    }

    // The spin happens here, with the learned window: the semaphore itself does not spin.
    LightweightSemaphore semaphore_{0, 0};
    SpinBudget& budget_;
    const Clock clock_;
    // Written only by the owner's waits (the window is read by tests from other threads). A new
    // thread expects waits of a quarter of the longest window.
    int64_t mean_wait_ns_ = initial_mean_wait_ns;
    bool in_budget_ = false;
    bool descheduled_ = false;
    std::atomic<int64_t> window_ns_{window_for(initial_mean_wait_ns)};
};

}  // namespace n64os::detail

#endif
