// The audio set-up at start-up: the audio heap taken from the game heap, the output rate and
// frame sizes, the synthesizer, the DMA cache's buffers, the command lists and frame records;
// then the driver: banks, the sequence directory, the music player with its oscillators, the
// sound player and the sound-effect pools.
#ifndef GAME_AUDIO_SETUP_H
#define GAME_AUDIO_SETUP_H

#include <cstdint>

#include "game/kit/guest.h"

namespace game {

inline constexpr GuestAddr SynthesizerRecord = 0x801ACBA0u;
inline constexpr GuestAddr SynthConfigRecord = 0x801ACBF0u;
inline constexpr Global<uint32_t> MusicPlayer{0x801AE824};
inline constexpr Global<uint32_t> MusicSequence{0x801AE828};
inline constexpr Global<uint32_t> MusicSequenceData{0x801AE82C};
inline constexpr Global<uint32_t> SoundPlayerRecord{0x801AE850};
inline constexpr Global<int32_t> AudioDriverTick{0x801AE854};
// The sound-test screens' selected sound id.
inline constexpr Global<uint32_t> SoundTestSelection{0x801ACC48};

inline constexpr int32_t kAudioHeapBytes = 390000;
inline constexpr int32_t kAudioOutputRate = 22050;
inline constexpr int32_t kAudioVoices = 24;
inline constexpr int32_t kAudioParamUpdates = 128;
inline constexpr uint8_t kAudioEffectKind = 2;
inline constexpr int32_t kMusicVoices = 20, kMusicEvents = 128, kSoundCount = 20, kSoundEvents = 128;
inline constexpr uint8_t kMusicChannels = 16, kMusicErrorMask = 7;
inline constexpr uint32_t kMusicPlayerBytes = 124, kMusicReaderBytes = 248, kSoundPlayerBytes = 84;

}  // namespace game

extern "C" {
void func_800B84F0(uint8_t* rdram, recomp_context* ctx);  // the audio set-up
void AudioDriver_Init(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_InitSeqPlayer(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_InitSoundPlayer(uint8_t* rdram, recomp_context* ctx);
}

#endif
