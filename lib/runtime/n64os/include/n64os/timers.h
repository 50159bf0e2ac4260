// The console's 46.875 MHz count and OS timers, and the sleeps the runtime uses. Every time is
// measured on the emulation's clock (n64os/clock.h) from the moment the program started.
#ifndef N64OS_TIMERS_H
#define N64OS_TIMERS_H

#include <chrono>
#include <cstdint>

#include "n64os/clock.h"

namespace n64os {

using OSTime = uint64_t;

inline constexpr uint64_t count_ticks_per_second = 46'875'000;

// Conversions between host durations and count ticks, saturating at the top of the range.
uint64_t nanoseconds_to_ticks(uint64_t nanoseconds);
uint64_t ticks_to_microseconds(uint64_t ticks);

clock::time_point get_start();
std::chrono::nanoseconds time_since_start();
uint32_t get_speed_multiplier();

uint32_t osGetCount();
void osSetCount(uint32_t count);
OSTime osGetTime();
void osSetTime(OSTime time);
// Arms the timer at guest address `timer`: it fires after `countdown` ticks (after `interval`
// when countdown is 0) and then every `interval` ticks (0: once). An expiry beyond the clock's
// range never fires. Setting an active timer again replaces its previous setting.
int32_t osSetTimer(uint8_t* rdram, int32_t timer, OSTime countdown, OSTime interval, int32_t queue,
                   int32_t message);
int32_t osStopTimer(uint8_t* rdram, int32_t timer);

// Starts the Timer Thread (joined by join_event_threads at shutdown).
void init_timers(uint8_t* rdram);
// Timers currently armed on the Timer Thread.
size_t active_timer_count();

// Sleeps that long (0 returns at once); interrupted sleeps continue with the remaining time.
void sleep_milliseconds(uint64_t milliseconds);
// Sleeps until the clock reaches `deadline`; returns at once for a past point. On a held clock
// the sleep also ends when exit is requested.
void sleep_until(clock::time_point deadline);

}  // namespace n64os

#endif
