// Hooks between the lifecycle and the modules that own queues and state.
#ifndef N64OS_LIFECYCLE_INTERNAL_H
#define N64OS_LIFECYCLE_INTERNAL_H

#include "lightweight_semaphore.h"

namespace n64os::detail {

LightweightSemaphore& graphics_shutdown_ready();

// Wakes the emulation's blocking waits so they see the exit flag (each module closes its queues).
void wake_all_for_exit();
void wake_messages_for_exit();
void wake_events_for_exit();
void wake_timers_for_exit();
void wake_threads_for_exit();

void join_timer_thread();

void reset_modules_for_restart();
void reset_messages();
void reset_events();
void reset_timers();
void reset_threads();
void reset_audio_input();

}  // namespace n64os::detail

#endif
