/*
 * Two atomic flags and a semaphore carry a run's start, exit and graphics shutdown between
 * threads, and a restart resets all three before the modules.
 */
#include "n64os/lifecycle.h"

#include <atomic>

#include "lifecycle_internal.h"

namespace n64os {

namespace {
std::atomic<bool> exited{false};
std::atomic<bool> game_started{false};
}  // namespace

detail::LightweightSemaphore& detail::graphics_shutdown_ready() {
    static LightweightSemaphore semaphore;
    return semaphore;
}

bool exit_requested() noexcept { return exited.load(std::memory_order_acquire); }

void request_exit() noexcept {
    // Set before the wake-up: a waiter woken earlier could find the flag still false and block
    // again.
    exited.store(true, std::memory_order_release);
    detail::wake_all_for_exit();
}

bool is_game_started() noexcept { return game_started.load(std::memory_order_acquire); }
void set_game_started(bool started) noexcept { game_started.store(started, std::memory_order_release); }

void signal_graphics_shutdown_ready() noexcept { detail::graphics_shutdown_ready().signal(); }

void reset_for_restart() noexcept {
    exited.store(false);
    game_started.store(false);
    // Drains left-over signals, which would end the next run's wait too early.
    while (detail::graphics_shutdown_ready().try_wait()) {
    }
    detail::reset_modules_for_restart();
}

}  // namespace n64os
