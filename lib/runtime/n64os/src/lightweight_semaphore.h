// A counting semaphore that spins briefly on an atomic count before sleeping in the kernel, so a
// hand-over to a thread that is still spinning costs no system call.
#ifndef N64OS_LIGHTWEIGHT_SEMAPHORE_H
#define N64OS_LIGHTWEIGHT_SEMAPHORE_H

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <stdexcept>

namespace n64os::detail {

class LightweightSemaphore {
public:
    explicit LightweightSemaphore(int initial = 0, int spin_count = 10000)
        : count_(initial), spin_count_(spin_count) {
        if (sem_init(&sema_, 0, 0) != 0) throw std::runtime_error("sem_init failed");
    }
    ~LightweightSemaphore() { sem_destroy(&sema_); }
    LightweightSemaphore(const LightweightSemaphore&) = delete;
    LightweightSemaphore& operator=(const LightweightSemaphore&) = delete;

    void signal(int n = 1) {
        int old = count_.fetch_add(n, std::memory_order_release);
        int to_release = -old < n ? -old : n;
        for (int i = 0; i < to_release; ++i) sem_post(&sema_);
    }

    bool try_wait() {
        int old = count_.load(std::memory_order_relaxed);
        while (old > 0) {
            if (count_.compare_exchange_weak(old, old - 1, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
        }
        return false;
    }

    // A waiter has stopped spinning and sleeps in the kernel (or is about to).
    bool has_sleeping_waiter() const { return count_.load(std::memory_order_relaxed) < 0; }

    void wait() {
        if (spin_then_try()) return;
        if (count_.fetch_sub(1, std::memory_order_acquire) > 0) return;
        while (sem_wait(&sema_) != 0) {
            // EINTR: keep waiting.
        }
    }

    // False on timeout.
    bool wait_for(std::chrono::nanoseconds timeout) {
        if (spin_then_try()) return true;
        if (count_.fetch_sub(1, std::memory_order_acquire) > 0) return true;
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        int64_t ns = deadline.tv_nsec + (timeout.count() > 0 ? timeout.count() : 0);
        deadline.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
        deadline.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        for (;;) {
            if (sem_clockwait(&sema_, CLOCK_MONOTONIC, &deadline) == 0) return true;
            if (errno == EINTR) continue;
            break;
        }
        // Timed out: withdraw our waiter slot, unless a signal raced in and posted the kernel
        // semaphore for us, in which case consume that post.
        int old = count_.load(std::memory_order_relaxed);
        for (;;) {
            if (old < 0) {
                if (count_.compare_exchange_weak(old, old + 1, std::memory_order_relaxed)) return false;
            } else {
                while (sem_wait(&sema_) != 0) {
                }
                return true;
            }
        }
    }

private:
    // A short spin (microseconds): a thread posted while still spinning continues without a
    // system call, and a long wait costs little CPU before it sleeps.
    bool spin_then_try() {
        for (int i = 0; i < spin_count_; ++i) {
            if (count_.load(std::memory_order_relaxed) > 0 && try_wait()) return true;
            std::atomic_signal_fence(std::memory_order_acq_rel);
        }
        return try_wait();
    }

    std::atomic<int> count_;
    int spin_count_;
    sem_t sema_;
};

}  // namespace n64os::detail

#endif
