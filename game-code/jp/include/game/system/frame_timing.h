// The game-wide frame words shared by the scheduler clients, the frame set-up and every
// module that moves things per frame.
#ifndef GAME_FRAME_TIMING_H
#define GAME_FRAME_TIMING_H

#include "game/kit/guest.h"

namespace game {

inline constexpr Global<float> FrameStep{0x8018257C};         // retraces this frame stands for
inline constexpr Global<uint32_t> FrameCounter{0x8018258C};   // +1 at every buffer flip
inline constexpr GlobalArray<float, 2> RetraceCountRing{0x80182538};
inline constexpr Global<int32_t> RetraceCountRingIndex{0x80182554};
inline constexpr Global<uint16_t> FrameBufferIndex{0x801824FC};
inline constexpr Global<uint32_t> DrawFrameBuffer{0x801824DC};
inline constexpr Global<uint32_t> ShownFrameBuffer{0x801824D0};
inline constexpr Global<int32_t> FlipPending{0x80182528};
inline constexpr Global<uint64_t> RetraceTime{0x801819A8};
inline constexpr Global<uint32_t> FlipInterval{0x8018251C};
inline constexpr Global<uint32_t> SystemFlags{0x801A72DC};
inline constexpr Global<uint32_t> MainThreadSlotId{0x80153DF8};

inline constexpr GuestAddr kColourBuffer0 = 0x801DA800u;
inline constexpr GuestAddr kColourBuffer1 = 0x80200000u;

}  // namespace game

#endif
