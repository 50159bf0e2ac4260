// The resampler, middle filter of each physical voice: pulls as many input samples as the
// pitch ratio needs (carrying the fraction between pulls) and writes the interpolation command.
#ifndef GAME_AUDIO_RESAMPLER_H
#define GAME_AUDIO_RESAMPLER_H

#include <cstdint>

#include "game/audio/synth.h"
#include "game/kit/guest.h"

namespace game {

struct ResampleFilter {
    static constexpr uint32_t kSize = 52;
    static constexpr SubRecord<AudioFilter> filterHead{0x00};
    static constexpr Field<uint32_t> resampleState{0x14};
    static constexpr Field<float> ratio{0x18};
    static constexpr Field<int32_t> unity{0x1C};
    static constexpr Field<float> fraction{0x20};
    static constexpr Field<int32_t> firstResample{0x24};
    static constexpr Field<uint32_t> unused28{0x28};
    static constexpr Field<uint32_t> unused2C{0x2C};
    static constexpr Field<int32_t> running{0x30};
};
static_assert(fits<ResampleFilter>(ResampleFilter::running));

// The highest pitch ratio and what a higher one plays at (game data).
inline constexpr Global<double> ResamplePitchBound{0x800F02F8};
inline constexpr Global<float> ResamplePitchClamp{0x800F0300};

// DMEM offset at which the loader leaves the resampler's input.
inline constexpr int16_t kResamplerInput = 0x140;

inline constexpr GuestAddr kAlResamplePull = 0x800D1AC0u;
inline constexpr GuestAddr kAlResampleParam = 0x800D1B00u;

}  // namespace game

extern "C" {
void alResampleNew(uint8_t* rdram, recomp_context* ctx);
void alResampleParam(uint8_t* rdram, recomp_context* ctx);
void alResamplePull(uint8_t* rdram, recomp_context* ctx);
}

#endif
