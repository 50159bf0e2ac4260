// Every behaviour thread of the game waits for its next frame through the game's frame wait,
// or, while it waits on its action's coroutine, by receiving the next frame's message itself;
// both by direct calls. The harness program is linked with each reference to those two
// functions sent through here, so a scenario can see which thread gets each frame, on the
// game's own bodies as on its own; the game's functions run as ever.
#ifndef HARNESS_FRAME_WAIT_TAP_H
#define HARNESS_FRAME_WAIT_TAP_H

#include <cstdint>

#include "recomp.h"

namespace harness {

// Runs on the waiting thread with the descriptor it passed, once the frame wait has returned:
// the thread has its next frame. Null (the default) leaves the frame wait alone.
using FrameWaitObserver = void (*)(uint8_t* rdram, recomp_context* ctx, uint32_t descriptor);
void set_frame_wait_observer(FrameWaitObserver observer);

// Runs on the receiving thread once a receive from a thread slot's queue has returned, with
// the slot number and the guest address the message word was stored at. Null by default.
using ReceiveObserver = void (*)(uint8_t* rdram, recomp_context* ctx, uint32_t slot, uint32_t message);
void set_receive_observer(ReceiveObserver observer);

}  // namespace harness

#endif
