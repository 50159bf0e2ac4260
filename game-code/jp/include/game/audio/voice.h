// Voices of the synthesizer: the physical voices (each a loader, resampler and envelope mixer)
// that clients' voices hold, their hand-out and stealing by priority, and the timed parameter
// updates every voice operation queues on its physical voice's envelope mixer.
#ifndef GAME_AUDIO_VOICE_H
#define GAME_AUDIO_VOICE_H

#include <cstdint>

#include "game/audio/synth.h"
#include "game/kit/guest.h"

namespace game {

struct VoiceConfig {
    static constexpr uint32_t kSize = 6;
    static constexpr Field<int16_t> cfgPriority{0x00};
    static constexpr Field<int16_t> cfgFxBus{0x02};
    static constexpr Field<uint8_t> cfgUnity{0x04};
};

// A client's voice (inside its note or sound record).
struct SynthVoice {
    static constexpr uint32_t kSize = 28;
    static constexpr SubRecord<ListLink> voiceLink{0x00};
    static constexpr Field<uint32_t> physVoice{0x08};
    static constexpr Field<uint32_t> waveTable{0x0C};
    static constexpr Field<uint32_t> clientWord{0x10};
    static constexpr Field<int16_t> voiceState{0x14};
    static constexpr Field<int16_t> voicePriority{0x16};
    static constexpr Field<int16_t> fxBus{0x18};
    static constexpr Field<int16_t> unityPitch{0x1A};
};
static_assert(fits<SynthVoice>(SynthVoice::unityPitch));

struct PhysicalVoice {
    static constexpr uint32_t kSize = 220;
    static constexpr SubRecord<ListLink> pvLink{0x00};
    static constexpr Field<uint32_t> owner{0x08};
    static constexpr Field<uint32_t> control{0x0C};
    static constexpr uint32_t loader = 0x10;
    static constexpr uint32_t resampler = 0x58;
    static constexpr uint32_t envMixer = 0x8C;
    static constexpr Field<int32_t> stealDelay{0xD8};
};
static_assert(fits<PhysicalVoice>(PhysicalVoice::stealDelay));

// Samples from a steal until the new owner's updates apply; the old note fades over the first
// 448 of them.
inline constexpr int32_t kStealDelay = 512;
inline constexpr int32_t kStealFade = kStealDelay - 64;

struct ParamUpdate {
    static constexpr uint32_t kSize = 28;
    static constexpr Field<uint32_t> nextUpdate{0x00};
    static constexpr Field<int32_t> updateSample{0x04};
    static constexpr Field<int16_t> updateType{0x08};
    static constexpr Field<int16_t> updateUnity{0x0A};
    static constexpr Field<uint32_t> updateValue{0x0C};
    static constexpr Field<uint32_t> updateValue2{0x10};
    // The full start's own layout after the unity word.
    static constexpr Field<float> startPitch{0x0C};
    static constexpr Field<int16_t> startVolume{0x10};
    static constexpr Field<uint8_t> startPan{0x12};
    static constexpr Field<uint8_t> startFxMix{0x13};
    static constexpr Field<int32_t> startRamp{0x14};
    static constexpr Field<uint32_t> startWave{0x18};
};
static_assert(fits<ParamUpdate>(ParamUpdate::startWave));

namespace audio {

// Host side of the voices: frees that waited for a parameter record (see alSynFreeVoice).
void reset_pending_frees(uint32_t capacity);
// Called whenever a record returns to the free list: a waiting free takes it at once.
void queue_pending_frees(uint8_t* rdram, recomp_context* ctx, GuestAddr synth);
uint32_t pending_free_count();

}  // namespace audio
}  // namespace game

extern "C" {
void __allocParam(uint8_t* rdram, recomp_context* ctx);
void __freeParam(uint8_t* rdram, recomp_context* ctx);
void _allocatePVoice(uint8_t* rdram, recomp_context* ctx);
void _freePVoice(uint8_t* rdram, recomp_context* ctx);
void _collectPVoices(uint8_t* rdram, recomp_context* ctx);
void alSynAllocVoice(uint8_t* rdram, recomp_context* ctx);
void alSynFreeVoice(uint8_t* rdram, recomp_context* ctx);
void alSynStartVoice(uint8_t* rdram, recomp_context* ctx);
void alSynStartVoiceParams(uint8_t* rdram, recomp_context* ctx);
void alSynStopVoice(uint8_t* rdram, recomp_context* ctx);
void alSynSetVol(uint8_t* rdram, recomp_context* ctx);
void alSynSetPitch(uint8_t* rdram, recomp_context* ctx);
void alSynSetPan(uint8_t* rdram, recomp_context* ctx);
void alSynSetFXMix(uint8_t* rdram, recomp_context* ctx);
void alSynSetPriority(uint8_t* rdram, recomp_context* ctx);
}

#endif
