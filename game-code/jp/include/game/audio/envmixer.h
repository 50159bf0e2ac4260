// The envelope mixer, top filter and control point of each physical voice: applies the queued
// parameter updates at their sample times, cutting the chunk into sub-frames, and mixes each
// sub-frame into the main and aux buffers with ramped left/right gains.
#ifndef GAME_AUDIO_ENVMIXER_H
#define GAME_AUDIO_ENVMIXER_H

#include <cstdint>

#include "game/audio/synth.h"
#include "game/kit/guest.h"

namespace game {

struct EnvMixerFilter {
    static constexpr uint32_t kSize = 76;
    static constexpr SubRecord<AudioFilter> filterHead{0x00};
    static constexpr Field<uint32_t> mixState{0x14};
    static constexpr Field<int16_t> pan{0x18};
    static constexpr Field<int16_t> volume{0x1A};
    static constexpr Field<int16_t> curLeft{0x1C};
    static constexpr Field<int16_t> curRight{0x1E};
    static constexpr Field<int16_t> dryGain{0x20};
    static constexpr Field<int16_t> wetGain{0x22};
    static constexpr Field<uint16_t> leftRateFrac{0x24};
    static constexpr Field<int16_t> leftRateInt{0x26};
    static constexpr Field<int16_t> leftTarget{0x28};
    static constexpr Field<uint16_t> rightRateFrac{0x2A};
    static constexpr Field<int16_t> rightRateInt{0x2C};
    static constexpr Field<int16_t> rightTarget{0x2E};
    static constexpr Field<int32_t> rampPos{0x30};
    static constexpr Field<int32_t> rampLength{0x34};
    static constexpr Field<int32_t> firstMix{0x38};
    static constexpr Field<uint32_t> queueHead{0x3C};
    static constexpr Field<uint32_t> queueTail{0x40};
    static constexpr Field<uint32_t> unused44{0x44};
    static constexpr Field<int32_t> running{0x48};
};
static_assert(fits<EnvMixerFilter>(EnvMixerFilter::running));

// Gain table of pan and effect mix (128 s16), and the rate computation's log table and
// constants (game data).
inline constexpr GlobalArray<int16_t, 128> PanGainTable{0x800ECEE0};
inline constexpr GlobalArray<double, 8> RateLogTable{0x800ECFE0};
inline constexpr Global<double> RateLogScale{0x800F0310};
inline constexpr Global<double> RateFractionScale{0x800F0318};

inline constexpr GuestAddr kAlEnvmixerPull = 0x800D1B40u;
inline constexpr GuestAddr kAlEnvmixerParam = 0x800D1B80u;

namespace audio {
// The ramp rate between two gains over a ramp: integer part returned, fraction stored.
int16_t ramp_rate(uint8_t* rdram, double vol, double tgt, int32_t count, uint16_t& frac);
// The gain a ramp reaches after `samples` when its rate applies once per 8 samples.
float ramp_estimate(float v, int32_t samples, int16_t rate_int, uint16_t rate_frac);
}  // namespace audio

}  // namespace game

extern "C" {
void alEnvmixerNew(uint8_t* rdram, recomp_context* ctx);
void alEnvmixerParam(uint8_t* rdram, recomp_context* ctx);
void alEnvmixerPull(uint8_t* rdram, recomp_context* ctx);
void static_5_800D13E4(uint8_t* rdram, recomp_context* ctx);  // one sub-frame of the pull
void static_5_800D167C(uint8_t* rdram, recomp_context* ctx);  // gain estimate
void func_800D1214(uint8_t* rdram, recomp_context* ctx);      // ramp rate
void _frexpf(uint8_t* rdram, recomp_context* ctx);
void _ldexpf(uint8_t* rdram, recomp_context* ctx);
}

#endif
