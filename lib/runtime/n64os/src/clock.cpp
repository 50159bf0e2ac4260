/*
 * Lets the runtime's clock be frozen, stepped forward and released while sleepers and timers
 * follow it. The held time and the held flag change under held_mutex but can be read without it. A
 * change is published first, and the waiters are woken after the lock is dropped.
 */
#include "n64os/clock.h"

#include <condition_variable>
#include <mutex>

#include "clock_internal.h"
#include "n64os/lifecycle.h"

namespace n64os {

namespace {

using steady = std::chrono::steady_clock;

// The held time as a count of the monotonic clock's ticks since its epoch.
std::atomic<steady::rep> held_count{0};
// Never destroyed: a sleeper may still wait on them while static data is torn down.
std::mutex& held_mutex = *new std::mutex;
std::condition_variable& held_moved = *new std::condition_variable;

void wake_everything_waiting_on_time() {
    detail::wake_clock_sleepers();
    detail::wake_timer_thread();
}

}  // namespace

steady::time_point detail::held_time() noexcept {
    return steady::time_point(steady::duration(held_count.load(std::memory_order_acquire)));
}

void hold_clock() {
    std::lock_guard lock(held_mutex);
    if (detail::clock_held.load()) return;
    // Stored before the flag, so a reader that sees the clock held also sees this time.
    held_count.store(steady::now().time_since_epoch().count(), std::memory_order_release);
    detail::clock_held.store(true, std::memory_order_release);
}

void advance_clock_to(clock::time_point to) {
    {
        std::lock_guard lock(held_mutex);
        // Held time does not run backwards: at 10 s, a request for 8 s or 10 s changes nothing and
        // wakes nobody.
        if (!detail::clock_held.load() || to <= detail::held_time()) return;
        held_count.store(to.time_since_epoch().count(), std::memory_order_release);
    }
    wake_everything_waiting_on_time();
}

void advance_clock(clock::duration by) { advance_clock_to(detail::held_time() + by); }

void release_clock() {
    {
        std::lock_guard lock(held_mutex);
        detail::clock_held.store(false, std::memory_order_release);
    }
    wake_everything_waiting_on_time();
}

bool clock_is_held() { return detail::clock_held.load(std::memory_order_acquire); }

bool detail::wait_on_held_clock(clock::time_point deadline) {
    std::unique_lock lock(held_mutex);
    held_moved.wait(lock, [&] { return !clock_held.load() || held_time() >= deadline || exit_requested(); });
    return !exit_requested();
}

// Taking and dropping the mutex first means a sleeper that has just tested its condition is
// already waiting when the notification comes, so the wake-up is not lost.
void detail::wake_clock_sleepers() {
    { std::lock_guard lock(held_mutex); }
    held_moved.notify_all();
}

}  // namespace n64os
