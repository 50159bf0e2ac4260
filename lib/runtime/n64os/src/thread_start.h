// Starts of game threads from host threads that are no game threads, carried to the processor
// as external messages: only the game thread holding the processor may link a thread into the
// running queue.
#ifndef N64OS_THREAD_START_H
#define N64OS_THREAD_START_H

#include <cstdint>

namespace n64os::detail {

// Queues the start of the thread whose record is at `thread` (messages.cpp).
void post_thread_start(int32_t thread);
// Delivers such a start: links the thread into the running queue unless it ended or already
// runs or waits (threads.cpp). Called by the game thread holding the processor.
void start_posted_thread(uint8_t* rdram, int32_t thread);

}  // namespace n64os::detail

#endif
