// Music sequencing: the driver tick, and the music update that follows the sequence player,
// starts a requested BGM once the old one has stopped (loading its sequence from the ROM into
// the one sequence buffer) and moves the music volume step by step toward its target.
#ifndef GAME_AUDIO_MUSIC_H
#define GAME_AUDIO_MUSIC_H

#include <cstdint>

#include "game/kit/guest.h"

namespace game {

enum MusicStateValue : int32_t {
    MusicIdle = 1,
    MusicPlaying = 2,
    MusicStopping = 4,
};

inline constexpr Global<int32_t> MusicState{0x800E8CF0};
inline constexpr Global<int32_t> MusicStopDelay{0x801AE834};
inline constexpr Global<int32_t> RequestedBgmId{0x801AE838};
inline constexpr Global<int32_t> PlayingBgmId{0x801AE83C};
inline constexpr Global<int32_t> MusicVolume{0x801AE840};
inline constexpr Global<int32_t> MusicVolumeSent{0x801AE844};
inline constexpr Global<int32_t> MusicVolumeStep{0x801AE848};
inline constexpr Global<int32_t> MusicVolumeTarget{0x801AE84C};
inline constexpr Global<int32_t> MusicStopAtTarget{0x800E8CF8};
inline constexpr Global<int32_t> MusicRampBusy{0x800E8CFC};

// 16 bytes per BGM id; the first word names the sequence.
inline constexpr GuestAddr BgmTable = 0x800EA5BCu;
inline constexpr uint32_t kBgmEntryBytes = 16;

inline constexpr int32_t kMusicStopUpdates = 4;
inline constexpr int32_t kMusicRampBusy = 0x10;
inline constexpr int32_t kFullVolume = 0x7FFF;

}  // namespace game

extern "C" {
void AudioDriver_Update(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_UpdateSequence(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_UpdateSeqID(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_StopSeqplayer(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_ConfigSeqPlayerVolume(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_SetSeqVolume(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_GetSequence(uint8_t* rdram, recomp_context* ctx);
void func_800BB578(uint8_t* rdram, recomp_context* ctx);  // AudioStatus
}

#endif
