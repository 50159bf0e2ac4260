// The sound player: single sounds of a bank on synthesizer voices, each slot with its own
// volume, pan, pitch and effect mix, running its envelope (attack, decay, release, or a held
// sustain) from the player's timed event queue.
#ifndef GAME_AUDIO_SNDPLAYER_H
#define GAME_AUDIO_SNDPLAYER_H

#include <cstdint>

#include "game/audio/evtq.h"
#include "game/audio/voice.h"
#include "game/kit/guest.h"

namespace game {

enum SoundEventType : int16_t {
    SoundPlay = 0,
    SoundStop = 1,
    SoundPan = 2,
    SoundVolume = 3,
    SoundPitch = 4,
    SoundWake = 5,
    SoundDecay = 6,
    SoundEnd = 7,
    SoundFxMix = 8,
};

struct SoundPlayer {
    static constexpr uint32_t kSize = 84;
    static constexpr SubRecord<SynthPlayer> head{0x00};
    static constexpr SubRecord<EventQueue> eventQueue{0x14};
    static constexpr Field<uint32_t> firstPending{0x1C};
    static constexpr SubRecord<AudioEvent> pendingEvent{0x28};
    static constexpr Field<uint32_t> synth{0x38};
    static constexpr Field<int32_t> target{0x3C};
    static constexpr Field<uint32_t> sounds{0x40};
    static constexpr Field<int32_t> soundCount{0x44};
    static constexpr Field<int32_t> wakeInterval{0x48};
    static constexpr Field<int32_t> timeToNextCall{0x4C};
    static constexpr Field<int32_t> currentTime{0x50};
};
static_assert(fits<SoundPlayer>(SoundPlayer::currentTime));

struct SoundState {
    static constexpr uint32_t kSize = 48;
    static constexpr uint32_t voice = 0x00;
    static constexpr Field<uint32_t> sound{0x1C};
    static constexpr Field<int16_t> priority{0x20};
    static constexpr Field<float> pitch{0x24};
    static constexpr Field<int32_t> state{0x28};
    static constexpr Field<int16_t> volume{0x2C};
    static constexpr Field<uint8_t> pan{0x2E};
    static constexpr Field<uint8_t> effectMix{0x2F};
};

struct SoundPlayerConfig {
    static constexpr uint32_t kSize = 12;
    static constexpr Field<int32_t> soundCount{0x00};
    static constexpr Field<int32_t> eventCount{0x04};
    static constexpr Field<uint32_t> heap{0x08};
};

inline constexpr GuestAddr kSoundPlayerHandler = 0x800C98CCu;
// Scaled times above this become 0x7FFFFFFF; pitches below the floor become the replacement.
inline constexpr Global<double> SoundLongestTime{0x800F01B0};
inline constexpr Global<double> SoundPitchFloor{0x800F01E0};
inline constexpr Global<float> SoundPitchReplacement{0x800F01E8};

}  // namespace game

extern "C" {
void alSndpNew(uint8_t* rdram, recomp_context* ctx);
void alSndpAllocate(uint8_t* rdram, recomp_context* ctx);
void alSndpDeallocate(uint8_t* rdram, recomp_context* ctx);
void alSndpSetSound(uint8_t* rdram, recomp_context* ctx);
void alSndpGetState(uint8_t* rdram, recomp_context* ctx);
void alSndpPlay(uint8_t* rdram, recomp_context* ctx);
void alSndpStop(uint8_t* rdram, recomp_context* ctx);
void alSndpSetPitch(uint8_t* rdram, recomp_context* ctx);
void alSndpSetVol(uint8_t* rdram, recomp_context* ctx);
void alSndpSetPan(uint8_t* rdram, recomp_context* ctx);
void alSndpSetFXMix(uint8_t* rdram, recomp_context* ctx);
void func_800C98CC(uint8_t* rdram, recomp_context* ctx);  // the player's handler
void func_800C9840(uint8_t* rdram, recomp_context* ctx);  // removes a slot's queued events
}

#endif
