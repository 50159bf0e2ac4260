// The audio manager: the audio thread that wakes on every retrace, builds an audio frame on
// every second one (hands the last finished frame to the audio interface, sizes the new frame
// by the interface's backlog, has the synthesizer write its command list and sends it as an
// RSP audio task through the scheduler) and runs the driver update on every retrace.
#ifndef GAME_AUDIO_MANAGER_H
#define GAME_AUDIO_MANAGER_H

#include <cstdint>

#include "game/kit/guest.h"
#include "game/system/scheduler.h"

namespace game {

struct AudioFrameInfo {
    static constexpr uint32_t kSize = 128;
    static constexpr Field<uint32_t> outputBuffer{0x00};
    static constexpr Field<int16_t> sampleCount{0x04};
    static constexpr SubRecord<SchedulerTask> task{0x08};
    static constexpr Field<int16_t> doneType{0x60};
    static constexpr Field<uint32_t> doneInfo{0x64};
};
static_assert(fits<AudioFrameInfo>(AudioFrameInfo::doneInfo));
static_assert(AudioFrameInfo::task.offset + SchedulerTask::kSize <= AudioFrameInfo::doneType.offset);

inline constexpr GlobalArray<uint32_t, 2> AudioCommandLists{0x801ACB50};
inline constexpr GlobalArray<uint32_t, 3> AudioFrameInfos{0x801ACB58};
inline constexpr GuestAddr AudioReplyQueue = 0x801ACB64u;
inline constexpr GuestAddr AudioReplyQueueMessages = 0x801ACB7Cu;
inline constexpr uint32_t kAudioReplyQueueCapacity = 8;
inline constexpr Global<int32_t> AudioCurrentCommandList{0x801ACC40};
inline constexpr Global<uint32_t> AudioThreadSlotId{0x80153DFC};
inline constexpr Global<int32_t> AudioFrameSamples{0x801ACC34};
inline constexpr Global<int32_t> AudioFrameSamplesMin{0x801ACC38};
inline constexpr Global<int32_t> AudioFrameSamplesMax{0x801ACC3C};

inline constexpr GuestAddr kAudioThreadEntry = 0x800B8A7Cu;
inline constexpr int32_t kAudioThreadPriority = 63;
inline constexpr uint32_t kAudioCommandListBytes = 32768;

// The audio microcode of the game image, as every audio task names it.
inline constexpr GuestAddr kAudioUcodeBoot = 0x800D6B70u;
inline constexpr uint32_t kAudioUcodeBootSize = 0xD0;
inline constexpr GuestAddr kAudioUcode = 0x800D8FB0u;
inline constexpr GuestAddr kAudioUcodeData = 0x800F1620u;
inline constexpr uint32_t kAudioUcodeDataSize = 0x800;

namespace audio {

// The three frame sizes for an output rate: the whole samples of one frame at 30 a second,
// rounded up to a multiple of 16; then that less 16 and plus 96.
struct FrameSizes {
    int32_t nominal, min, max;
};
FrameSizes frame_sizes(int32_t rate);

// The sample count of a frame for the interface's backlog (in samples).
int32_t frame_sample_count(uint8_t* rdram, uint32_t backlog);

}  // namespace audio
}  // namespace game

extern "C" {
void AudioMgr_InitThread(uint8_t* rdram, recomp_context* ctx);
void AudioMgr_AudioThread(uint8_t* rdram, recomp_context* ctx);
void AudioMgr_HandleFrameMsg(uint8_t* rdram, recomp_context* ctx);
void n_alSynFreeFX(uint8_t* rdram, recomp_context* ctx);
void func_800B9568(uint8_t* rdram, recomp_context* ctx);
}

#endif
