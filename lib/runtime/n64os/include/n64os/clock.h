// The clock the emulation keeps time by: the host's monotonic clock, or, while a test holds it, a
// time that stands still until the test moves it. The count, the OS timers, the retrace clock and
// the sleeps all read it, so a test that holds it decides exactly when each of them happens.
#ifndef N64OS_CLOCK_H
#define N64OS_CLOCK_H

#include <atomic>
#include <chrono>

namespace n64os {

namespace detail {
inline std::atomic<bool> clock_held{false};
std::chrono::steady_clock::time_point held_time() noexcept;
}  // namespace detail

struct clock {
    using duration = std::chrono::steady_clock::duration;
    using rep = duration::rep;
    using period = duration::period;
    // Same epoch as the monotonic clock: time points mix freely with steady_clock's.
    using time_point = std::chrono::steady_clock::time_point;
    static constexpr bool is_steady = true;

    static time_point now() noexcept {
        if (detail::clock_held.load(std::memory_order_acquire)) [[unlikely]]
            return detail::held_time();
        return std::chrono::steady_clock::now();
    }
};

// For tests. Holding stops the clock at the present; advancing moves it forward and wakes the
// sleeps, the Timer Thread and the VI Thread whose time has come; releasing returns to the
// monotonic clock. Hold before the emulation threads start and release after they are joined, so
// no thread sees time step back.
void hold_clock();
void advance_clock(clock::duration by);
// Moves a held clock forward to `to` (nothing when it is already there or later).
void advance_clock_to(clock::time_point to);
void release_clock();
bool clock_is_held();

}  // namespace n64os

#endif
