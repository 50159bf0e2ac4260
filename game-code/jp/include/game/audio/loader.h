// The sample loader, first filter of each physical voice: fetches the wave's bytes through the
// DMA cache, loads them into DMEM and decodes ADPCM there, following the wave's loop and
// clearing what lies past its end. Its decoder states live in RDRAM for the microcode.
#ifndef GAME_AUDIO_LOADER_H
#define GAME_AUDIO_LOADER_H

#include <cstdint>

#include "game/audio/synth.h"
#include "game/kit/guest.h"

namespace game {

struct LoadFilter {
    static constexpr uint32_t kSize = 72;
    static constexpr SubRecord<AudioFilter> filterHead{0x00};
    static constexpr Field<uint32_t> decodeState{0x14};
    static constexpr Field<uint32_t> loopState{0x18};
    static constexpr Field<uint32_t> loopStart{0x1C};
    static constexpr Field<uint32_t> loopEnd{0x20};
    static constexpr Field<int32_t> loopCount{0x24};
    static constexpr Field<uint32_t> wave{0x28};
    static constexpr Field<int32_t> bookBytes{0x2C};
    static constexpr Field<uint32_t> dmaProc{0x30};
    static constexpr Field<uint32_t> dmaState{0x34};
    static constexpr Field<int32_t> samplePos{0x38};
    static constexpr Field<int32_t> frameOffset{0x3C};
    static constexpr Field<int32_t> firstDecode{0x40};
    static constexpr Field<uint32_t> readAddr{0x44};
};
static_assert(fits<LoadFilter>(LoadFilter::readAddr));

// The bank records the loader reads.
struct WaveTable {
    static constexpr uint32_t kSize = 20;
    static constexpr Field<uint32_t> base{0x00};
    static constexpr Field<int32_t> len{0x04};
    static constexpr Field<uint8_t> type{0x08};
    static constexpr Field<uint32_t> loop{0x0C};
    static constexpr Field<uint32_t> book{0x10};
};
static_assert(fits<WaveTable>(WaveTable::book));
inline constexpr uint8_t kWaveAdpcm = 0;
inline constexpr uint8_t kWaveRaw16 = 1;

struct AdpcmBook {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<int32_t> order{0x00};
    static constexpr Field<int32_t> npredictors{0x04};
    static constexpr uint32_t book = 0x08;
};

// An ADPCM loop (start, end, count, decoder state at the start); a raw loop is its first
// three words.
struct AdpcmLoop {
    static constexpr uint32_t kSize = 44;
    static constexpr Field<uint32_t> start{0x00};
    static constexpr Field<uint32_t> end{0x04};
    static constexpr Field<int32_t> count{0x08};
    static constexpr uint32_t state = 0x0C;
};
inline constexpr uint32_t kAdpcmFrameBytes = 9;

// Handlers kept in the filter record, called through the function lookup.
inline constexpr GuestAddr kAlAdpcmPull = 0x800D1A00u;
inline constexpr GuestAddr kAlRaw16Pull = 0x800D1A40u;
inline constexpr GuestAddr kAlLoadParam = 0x800D1A80u;

}  // namespace game

extern "C" {
void alLoadNew(uint8_t* rdram, recomp_context* ctx);
void alLoadParam(uint8_t* rdram, recomp_context* ctx);
void alAdpcmPull(uint8_t* rdram, recomp_context* ctx);
void alRaw16Pull(uint8_t* rdram, recomp_context* ctx);
void func_800D0750(uint8_t* rdram, recomp_context* ctx);  // the loader's decode step
}

#endif
