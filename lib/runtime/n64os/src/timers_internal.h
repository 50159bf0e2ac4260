// Arming a timer at an absolute expiry (in count ticks since start); osSetTimer's workings.
#ifndef N64OS_TIMERS_INTERNAL_H
#define N64OS_TIMERS_INTERNAL_H

#include <cstdint>

namespace n64os::detail {

// Shrinks the calling thread's timer slack so that its sleeps end on time.
void use_precise_sleeps();

void arm_timer_at(uint8_t* rdram, int32_t timer, uint64_t expiry, uint64_t interval, int32_t queue, int32_t message);

}  // namespace n64os::detail

#endif
