// What the rest of the game calls to make music and sound: start, fade, ramp and stop the BGM,
// play and stop sound effects, and the sound emitter, a process that plays a sound and repeats
// it up to twice more, more quietly, before it ends.
#ifndef GAME_AUDIO_INTERFACE_H
#define GAME_AUDIO_INTERFACE_H

#include <cstdint>

#include "game/kit/guest.h"
#include "game/loops/process.h"

namespace game {

// The sound emitter's use of its process record.
struct SoundEmitter {
    static constexpr uint32_t kSize = Process::kSize;
    static constexpr Field<uint32_t> flags{0x1A0};
    static constexpr Field<int32_t> emitterMode{0x1A8};
    static constexpr Field<int32_t> emitterSoundId{0x1AC};
    static constexpr Field<float> repeatTimer{0x1E8};
    static constexpr Field<float> repeatInterval{0x1EC};
    static constexpr Field<float> emitterVolume{0x1F0};
    static constexpr Field<float> emitterPan{0x1F4};
    static constexpr uint32_t kFloatsStart = 0x1E8, kFloatsEnd = 0x208;
    static constexpr Field<uint16_t> playCount{0x208};
    static constexpr uint32_t emitterRequests = 0x20C;  // 8 words
};
static_assert(fits<SoundEmitter>(SoundEmitter::playCount));
static_assert(SoundEmitter::emitterRequests + 8 * 4 <= SoundEmitter::kSize);

inline constexpr int32_t kSoundEmitterType = 20;
inline constexpr int32_t kEmitterNoRepeats = 0x100;
inline constexpr uint32_t kEmitterPlays = 3;

namespace audio {
// Frames between an emitter's plays for a volume: 0 (no repeats) near full volume, up to 16.
float emitter_interval(int32_t volume);
}  // namespace audio

}  // namespace game

extern "C" {
void AudioGeneral_PlayBGM(uint8_t* rdram, recomp_context* ctx);
void func_800B8F6C(uint8_t* rdram, recomp_context* ctx);  // play a BGM, volume left alone
void AudioGeneral_BGMFadeOut(uint8_t* rdram, recomp_context* ctx);
void AudioGeneral_BGMFadeIn(uint8_t* rdram, recomp_context* ctx);
void func_80021FF8(uint8_t* rdram, recomp_context* ctx);  // music volume ramp
void AudioMgr_StopMusic(uint8_t* rdram, recomp_context* ctx);
void func_800B9000(uint8_t* rdram, recomp_context* ctx);  // play a sound effect
void func_8002206C(uint8_t* rdram, recomp_context* ctx);  // play one with volume and pan
void func_800220F4(uint8_t* rdram, recomp_context* ctx);  // stop by id
void func_80022124(uint8_t* rdram, recomp_context* ctx);  // stop all
void func_80031C90(uint8_t* rdram, recomp_context* ctx);  // start an emitter sound
void func_80031D94(uint8_t* rdram, recomp_context* ctx);  // emitter init
void func_80031E3C(uint8_t* rdram, recomp_context* ctx);  // emitter first play
void func_80031FF4(uint8_t* rdram, recomp_context* ctx);  // emitter update
}

#endif
