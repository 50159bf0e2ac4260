// The audio DMA cache: 96 RAM buffers of 2048 bytes, each holding one stretch of the ROM, that
// serve the sample loaders' fetches; buffers idle for seven frames return to the free list at
// the start of the next frame. Also the driver's plain synchronous ROM copy.
#ifndef GAME_AUDIO_DMA_H
#define GAME_AUDIO_DMA_H

#include <cstdint>

#include "game/kit/guest.h"

namespace game {

struct AudioDmaBuffer {
    static constexpr uint32_t kSize = 20;
    static constexpr Field<uint32_t> next{0x00};
    static constexpr Field<uint32_t> prev{0x04};
    static constexpr Field<int32_t> romStart{0x08};
    static constexpr Field<uint32_t> lastFrame{0x0C};
    static constexpr Field<uint32_t> data{0x10};
};
static_assert(fits<AudioDmaBuffer>(AudioDmaBuffer::data));

struct AudioDmaStateRecord {
    static constexpr uint32_t kSize = 12;
    static constexpr Field<uint8_t> initialised{0x00};
    static constexpr Field<uint32_t> firstUsed{0x04};
    static constexpr Field<uint32_t> firstFree{0x08};
};

inline constexpr uint32_t kAudioDmaBufferCount = 96;
inline constexpr int32_t kAudioDmaBufferBytes = 2048;
inline constexpr uint32_t kPiIoMessageBytes = 24;

inline constexpr GlobalRecords<AudioDmaBuffer, kAudioDmaBufferCount> AudioDmaBuffers{0x801ADA38};
inline constexpr GlobalRecord<AudioDmaStateRecord> AudioDmaState{0x801ACC90};
inline constexpr Global<int32_t> AudioDmaIssued{0x801ACF98};
inline constexpr GuestAddr AudioDmaQueue = 0x801ACFA0u;
inline constexpr GuestAddr AudioDmaQueueMessages = 0x801ACFB8u;
inline constexpr GuestAddr AudioDmaIoMessages = 0x801AD138u;
inline constexpr GuestAddr AudioCopyQueue = 0x801AE1B8u;
inline constexpr GuestAddr AudioCopyQueueMessages = 0x801AE1D0u;
inline constexpr GuestAddr AudioCopyIoMessage = 0x801AE1D8u;
inline constexpr Global<uint32_t> AudioFrameCounter{0x801ACC9C};

inline constexpr GuestAddr kAudioDmaSetup = 0x800B937Cu;
inline constexpr GuestAddr kAudioDmaProc = 0x800B9068u;

// A 2048-byte guest block of zeros that serves a request when every buffer was used in the
// current frame (the audio set-up provides it; without one such a request takes the least
// recently used buffer anyway).
void set_audio_dma_silence_block(GuestAddr block);

}  // namespace game

extern "C" {
void func_800B937C(uint8_t* rdram, recomp_context* ctx);  // DMA set-up: returns the DmaProc
void func_800B9068(uint8_t* rdram, recomp_context* ctx);  // DmaProc: ROM bytes for the loader
void AudioMgr_ClearAudioDMA(uint8_t* rdram, recomp_context* ctx);
void AudioDmaCopy(uint8_t* rdram, recomp_context* ctx);
}

#endif
