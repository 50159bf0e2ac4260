// The services that pace every frame loop: the hand-off of the frame to the behaviour threads,
// the behaviour threads' wait for the next frame, and the latch that freezes the pads once a
// frame.
#ifndef GAME_WORLD_FRAME_SERVICES_H
#define GAME_WORLD_FRAME_SERVICES_H

#include "game/kit/guest.h"
#include "game/loops/game_state.h"
#include "game/system/controller.h"
#include "game/system/scheduler_clients.h"

namespace game {

// The pads as the game reads them for the rest of a frame are LatchedPads (game/loops/game_state.h).
inline constexpr uint32_t kPadAbsent = 0xFFFFFFFFu;

// The queue the last behaviour thread of the chain hands the frame back through is
// BehaviourHandoffQueue (game/system/scheduler_clients.h, which creates it).
// The worker thread's descriptor (its slot byte first); the stand-in worker runs on it until
// the behaviour threads land.
inline constexpr GuestAddr WorkerThread = 0x80180FF8u;
// The scheduler's retrace record, the one message passed along the chain.
inline constexpr GuestAddr kRetraceRecord = 0x80153E30u;
// Message types that count as a new frame for a waiting behaviour thread.
inline constexpr int16_t kMsgWorkerDone = 6;  // beside the retrace type, kMsgRetrace
// While set in SystemFlags, no frame is counted.
inline constexpr uint32_t kSystemFlagHoldFrames = 0x20;

}  // namespace game

extern "C" {
void func_80032380(uint8_t* rdram, recomp_context* ctx);  // hand the frame to the behaviour threads
void func_80032410(uint8_t* rdram, recomp_context* ctx);  // a behaviour thread waits for the next frame
void func_80032604(uint8_t* rdram, recomp_context* ctx);  // latch the pads
}

#endif
