// A game thread's permission to run translated code. Only the thread's own host thread waits on
// it; whoever hands the processor over posts it.
//
// A hand-over to a host thread that sleeps in the kernel costs a wake-up system call and the
// scheduler's latency, many times a hand-over to a thread that still spins. Game threads wait in
// bursts (a frame's chain of hand-overs comes back within microseconds) and between bursts for a
// whole frame. So the waiter spins first, for a window learned from its own recent waits: a wait
// that ended within the longest window widens it to twice that wait, so the next one like it is
// caught spinning; a longer wait halves it, so a thread that waits for frames soon spins only
// briefly. At most a share of the machine's cores spin at once.
#ifndef N64OS_PROCESSOR_PERMIT_H
#define N64OS_PROCESSOR_PERMIT_H

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "lightweight_semaphore.h"

namespace n64os::detail {

// How many waiters may spin at the same time; the others sleep at once.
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

class ProcessorPermit {
public:
    // Nanoseconds of a monotonic clock.
    using Clock = int64_t (*)();
    static constexpr int64_t shortest_spin_ns = 2'000;
    static constexpr int64_t longest_spin_ns = 200'000;
    // Past this much of the window the spinner yields its core at every round.
    static constexpr int64_t pause_ns = 50'000;

    explicit ProcessorPermit(SpinBudget& budget = SpinBudget::shared(), Clock clock = steady_ns)
        : budget_(budget), clock_(clock) {}
    ProcessorPermit(const ProcessorPermit&) = delete;
    ProcessorPermit& operator=(const ProcessorPermit&) = delete;

    void post() { semaphore_.signal(); }

    void wait() {
        if (semaphore_.try_wait()) return;
        const int64_t start = clock_();
        const int64_t window = window_ns_.load(std::memory_order_relaxed);
        if (budget_.enter()) {
            const bool taken = spin(start, window);
            budget_.leave();
            if (taken) return learn(clock_() - start, window);
        }
        semaphore_.wait();
        learn(clock_() - start, window);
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

    // True when the permit was taken before the window ran out. The first rounds only pause; after
    // them each round yields the core, so that on a busy host the spinner gives way to the thread
    // that holds the processor (or to anything else) instead of taking its time slice. The clock
    // is read every few rounds only: it costs more than a look at the count.
    bool spin(int64_t start, int64_t window) {
        bool yielding = false;
        for (uint32_t round = 1;; ++round) {
            if (semaphore_.try_wait()) return true;
            if (yielding) {
                sched_yield();
            } else {
                cpu_relax();
            }
            if (round % 8 == 0) {
                const int64_t spun = clock_() - start;
                if (spun >= window) return semaphore_.try_wait();
                yielding = spun >= pause_ns;
            }
        }
    }

    void learn(int64_t waited, int64_t window) {
        int64_t next;
        if (waited <= longest_spin_ns) {
            next = waited * 2 > window ? waited * 2 : window;
            if (next > longest_spin_ns) next = longest_spin_ns;
        } else {
            next = window / 2;
        }
        if (next < shortest_spin_ns) next = shortest_spin_ns;
        window_ns_.store(next, std::memory_order_relaxed);
    }

    // The spin happens here, with the learned window: the semaphore itself does not spin.
    LightweightSemaphore semaphore_{0, 0};
    SpinBudget& budget_;
    const Clock clock_;
    // Written only by the owner's waits; read by tests from other threads.
    std::atomic<int64_t> window_ns_{longest_spin_ns};
};

}  // namespace n64os::detail

#endif
