// Event registrations shared by the message and event modules.
#ifndef N64OS_EVENTS_INTERNAL_H
#define N64OS_EVENTS_INTERNAL_H

#include <chrono>
#include <cstdint>
#include <mutex>

#include "n64os/messages.h"

namespace n64os::detail {

struct EventRegistration {
    int32_t queue = 0;
    int32_t message = 0;
};

// How late the VI Thread woke for its last retrace (a diagnostic for benchmarks).
std::chrono::nanoseconds last_retrace_lateness();

// Guards the registrations, the video states against the game's setters, and every post of a
// registered message.
std::mutex& event_message_mutex();

// Registration of SP, SI, AI or DP (under the mutex).
EventRegistration& event_registration(EventMessageSource source);

// Posts the registered message of `source` (caller holds the mutex).
void post_registered_locked(EventMessageSource source);

}  // namespace n64os::detail

#endif
