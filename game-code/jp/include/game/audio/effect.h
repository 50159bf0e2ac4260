// The effect: the aux bus's wet signal folded to mono into a circular delay buffer, and a
// network of delay lines over it (feed-forward, feedback, an optional low-pass and chorus per
// line) whose outputs return in the aux signal; a parameter table of the game's data
// describes the network. All the work is microcode commands written here.
#ifndef GAME_AUDIO_EFFECT_H
#define GAME_AUDIO_EFFECT_H

#include <cstdint>

#include "game/audio/synth.h"
#include "game/kit/guest.h"

namespace game {

struct EffectFilter {
    static constexpr uint32_t kSize = 44;
    static constexpr SubRecord<AudioFilter> filterHead{0x00};
    static constexpr Field<uint32_t> delayBase{0x14};
    static constexpr Field<uint32_t> delayInput{0x18};
    static constexpr Field<uint32_t> delayLength{0x1C};
    static constexpr Field<uint32_t> lines{0x20};
    static constexpr Field<uint8_t> lineCount{0x24};
    static constexpr Field<uint32_t> lineParamHandler{0x28};
};
static_assert(fits<EffectFilter>(EffectFilter::lineParamHandler));

struct DelayLine {
    static constexpr uint32_t kSize = 40;
    static constexpr Field<uint32_t> inputTap{0x00};
    static constexpr Field<uint32_t> outputTap{0x04};
    static constexpr Field<int16_t> feedForward{0x08};
    static constexpr Field<int16_t> feedBack{0x0A};
    static constexpr Field<int16_t> outGain{0x0C};
    static constexpr Field<float> modStep{0x10};
    static constexpr Field<float> modPhase{0x14};
    static constexpr Field<int32_t> modOffset{0x18};
    static constexpr Field<float> modDepth{0x1C};
    static constexpr Field<uint32_t> lowPass{0x20};
    static constexpr Field<uint32_t> chorus{0x24};
};
static_assert(fits<DelayLine>(DelayLine::chorus));

struct LowPassFilter {
    static constexpr uint32_t kSize = 48;
    static constexpr Field<int16_t> cutoff{0x00};
    static constexpr Field<int16_t> lpGain{0x02};
    static constexpr uint32_t lpCoeffs = 0x08;  // 16 x s16
    static constexpr Field<uint32_t> lpState{0x28};
    static constexpr Field<int32_t> lpFirst{0x2C};
};
static_assert(fits<LowPassFilter>(LowPassFilter::lpFirst));

// The parameter table: line count, delay length, then 8 words a line.
inline constexpr uint32_t kEffectTableHeaderWords = 2;
inline constexpr uint32_t kEffectLineWords = 8;
inline constexpr uint32_t kChorusRecordBytes = 52;

// The table of each effect kind (kind 6 takes the configuration's own).
inline constexpr GuestAddr kEffectTables[] = {0x800ECEB8, 0x800ECD50, 0x800ECDB8, 0x800ECE68, 0x800ECE90, 0x800ECE40};
inline constexpr uint8_t kCustomEffect = 6;
// The longest delay buffer an effect table may ask for (a minute at the output rate).
inline constexpr int32_t kMaxEffectDelaySamples = 60 * 22050;
// Chorus depth divisors (game data): at creation and for a line parameter change.
inline constexpr Global<double> ChorusDepthDivisor{0x800F02C8};
inline constexpr Global<double> ChorusDepthParamDivisor{0x800F0600};

inline constexpr GuestAddr kAlFxPull = 0x800D1D40u;
inline constexpr GuestAddr kAlFxParam = 0x800D1D80u;
inline constexpr GuestAddr kAlFxParamHdl = 0x800D1DC0u;

// DMEM buffers of the lines and the chorus read.
inline constexpr uint32_t kDmemEffectA = 0x000, kDmemEffectB = 0x140, kDmemChorusRead = 0x280;

namespace audio {
// The most commands one chunk of an effect with `lines` delay lines writes.
uint32_t effect_chunk_commands(uint32_t lines);
}  // namespace audio

}  // namespace game

extern "C" {
void alSynAllocFX(uint8_t* rdram, recomp_context* ctx);
void alFxNew(uint8_t* rdram, recomp_context* ctx);
void alFxParam(uint8_t* rdram, recomp_context* ctx);
void alFxParamHdl(uint8_t* rdram, recomp_context* ctx);
void alFxPull(uint8_t* rdram, recomp_context* ctx);
void _saveBuffer(uint8_t* rdram, recomp_context* ctx);
void _loadBuffer(uint8_t* rdram, recomp_context* ctx);
void _loadOutputBuffer(uint8_t* rdram, recomp_context* ctx);
void _filterBuffer(uint8_t* rdram, recomp_context* ctx);
void _doModFunc(uint8_t* rdram, recomp_context* ctx);
void _init_lpfilter(uint8_t* rdram, recomp_context* ctx);
}

#endif
