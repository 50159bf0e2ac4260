// The filters above the voices: the aux bus gathers every voice's envelope mixer, the main bus
// mixes the aux (or effect) signal into the main buffers, and the save filter interleaves the
// main buffers into the frame's output. Together they fix the DMEM work buffers.
#ifndef GAME_AUDIO_BUSES_H
#define GAME_AUDIO_BUSES_H

#include <cstdint>

#include "game/audio/synth.h"
#include "game/kit/guest.h"

namespace game {

// DMEM work buffers (offsets from the microcode's buffer base), 160 samples each.
inline constexpr uint32_t kDmemMainLeft = 0x440;
inline constexpr uint32_t kDmemMainRight = 0x580;
inline constexpr uint32_t kDmemAuxLeft = 0x6C0;
inline constexpr uint32_t kDmemAuxRight = 0x800;

struct AuxBusFilter {
    static constexpr uint32_t kSize = 76;
    static constexpr SubRecord<AudioFilter> filterHead{0x00};
    static constexpr Field<int32_t> inputCount{0x14};
    static constexpr Field<int32_t> inputMax{0x18};
    static constexpr Field<uint32_t> inputs{0x1C};
    static constexpr uint32_t effect = 0x20;
};

struct MainBusFilter {
    static constexpr uint32_t kSize = 32;
    static constexpr SubRecord<AudioFilter> filterHead{0x00};
    static constexpr Field<int32_t> inputCount{0x14};
    static constexpr Field<int32_t> inputMax{0x18};
    static constexpr Field<uint32_t> inputs{0x1C};
};
static_assert(fits<MainBusFilter>(MainBusFilter::inputs));

struct SaveFilter {
    static constexpr uint32_t kSize = 28;
    static constexpr SubRecord<AudioFilter> filterHead{0x00};
    static constexpr Field<uint32_t> outputAddr{0x14};
    static constexpr Field<int32_t> saveFirst{0x18};
};
static_assert(fits<SaveFilter>(SaveFilter::saveFirst));

inline constexpr GuestAddr kAlAuxBusPull = 0x800D1BC0u;
inline constexpr GuestAddr kAlAuxBusParam = 0x800D1C00u;
inline constexpr GuestAddr kAlMainBusPull = 0x800D1C40u;
inline constexpr GuestAddr kAlMainBusParam = 0x800D1C80u;
inline constexpr GuestAddr kAlSavePull = 0x800D1CC0u;
inline constexpr GuestAddr kAlSaveParam = 0x800D1D00u;

}  // namespace game

extern "C" {
void alAuxBusNew(uint8_t* rdram, recomp_context* ctx);
void alAuxBusParam(uint8_t* rdram, recomp_context* ctx);
void alAuxBusPull(uint8_t* rdram, recomp_context* ctx);
void alMainBusNew(uint8_t* rdram, recomp_context* ctx);
void alMainBusParam(uint8_t* rdram, recomp_context* ctx);
void alMainBusPull(uint8_t* rdram, recomp_context* ctx);
void alSaveNew(uint8_t* rdram, recomp_context* ctx);
void alSaveParam(uint8_t* rdram, recomp_context* ctx);
void alSavePull(uint8_t* rdram, recomp_context* ctx);
}

#endif
