// What the held clock needs of the modules that wait on time.
#ifndef N64OS_CLOCK_INTERNAL_H
#define N64OS_CLOCK_INTERNAL_H

#include "n64os/clock.h"

namespace n64os::detail {

// Waits until the held clock reaches `deadline` or is released; false when woken for exit.
bool wait_on_held_clock(clock::time_point deadline);
// Wakes the sleeps waiting on the held clock (time moved, or exit).
void wake_clock_sleepers();
// Wakes the Timer Thread so that it looks at the clock again.
void wake_timer_thread();

}  // namespace n64os::detail

#endif
