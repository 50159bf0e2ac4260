// Sound-effect requests: eight request/slot pairs that game code takes for a sound id and the
// driver advances 30 times a second, running each sound's script and pushing changed
// parameters to the sound player; sounds are freed through a release queue once the player
// reports them stopped.
#ifndef GAME_AUDIO_SFX_H
#define GAME_AUDIO_SFX_H

#include <cstdint>

#include "game/kit/guest.h"

namespace game {

struct SoundRequest {
    static constexpr uint32_t kSize = 28;
    static constexpr Field<uint32_t> slot{0x00};
    static constexpr Field<uint32_t> flags{0x04};
    static constexpr Field<int32_t> pitch{0x08};
    static constexpr Field<int32_t> targetVolume{0x0C};
    static constexpr Field<int32_t> currentVolume{0x10};
    static constexpr Field<int32_t> age{0x14};
    static constexpr Field<uint16_t> volumeStep{0x18};
    static constexpr Field<uint8_t> pan{0x1A};
    static constexpr Field<uint8_t> spare{0x1B};
};
static_assert(fits<SoundRequest>(SoundRequest::spare));

struct SoundSlot {
    static constexpr uint32_t kSize = 52;
    static constexpr Field<int32_t> index{0x00};
    static constexpr Field<int32_t> wait{0x04};
    static constexpr Field<int32_t> soundId{0x08};
    static constexpr Field<uint32_t> script{0x0C};
    static constexpr Field<uint32_t> loopStart{0x10};
    static constexpr Field<uint32_t> mark{0x14};
    static constexpr Field<int16_t> handle{0x18};
    static constexpr Field<uint32_t> dirty{0x1C};
    static constexpr Field<int32_t> soundNumber{0x20};
    static constexpr Field<int32_t> scriptPitch{0x24};
    static constexpr Field<int32_t> requestPitch{0x28};
    static constexpr Field<int16_t> volume{0x2C};
    static constexpr Field<int16_t> loopCount{0x2E};
    static constexpr Field<uint8_t> fxMix{0x30};
    static constexpr Field<uint8_t> pan{0x31};
    static constexpr Field<uint8_t> group{0x32};
};
static_assert(fits<SoundSlot>(SoundSlot::group));

struct SoundReleaseEntry {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<int16_t> handle{0x00};
    static constexpr Field<int32_t> state{0x04};
};

// The sound table's entry: the script and the exclusive group of a sound id.
struct SoundTableEntry {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<uint32_t> script{0x00};
    static constexpr Field<uint8_t> group{0x04};
};

inline constexpr uint32_t kSoundRequestCount = 8;
inline constexpr uint32_t kSoundReleaseCount = 16;
inline constexpr GlobalRecords<SoundRequest, kSoundRequestCount> SoundRequests{0x801AE598};
inline constexpr GlobalRecords<SoundSlot, kSoundRequestCount> SoundSlots{0x801AE678};
inline constexpr GlobalRecords<SoundReleaseEntry, kSoundReleaseCount> SoundReleases{0x801AE1F0};
inline constexpr Global<int32_t> SoundStatus{0x800E8CF4};
inline constexpr GuestAddr SoundTable = 0x800EA144u;
// The two divisors of the pushed pitch ratio (game data).
inline constexpr Global<float> SoundPitchDivisor1{0x800EFDBC};
inline constexpr Global<float> SoundPitchDivisor2{0x800EFDC0};

// Request flags.
inline constexpr uint32_t kRequestAllocated = 0x01, kRequestRunning = 0x02, kRequestFreeAtEnd = 0x04;
// Slot dirty bits.
inline constexpr uint32_t kDirtyPitch = 0x01, kDirtyVolume = 0x02, kDirtyPan = 0x04, kDirtyFxMix = 0x08,
                          kDirtyPlay = 0x10;
// SoundStatus bits.
inline constexpr int32_t kSoundReleasesPending = 0x100, kSoundRequestsRunning = 0x200;
// Release entry states.
inline constexpr int32_t kReleaseFree = 0, kReleaseStop = 1, kReleaseWaitStopped = 2;

enum SoundScriptWord : uint16_t {
    ScriptSelectSound = 0x4000,
    ScriptSetPitch = 0x4001,
    ScriptSetVolume = 0x4002,
    ScriptSetPan = 0x4003,
    ScriptSetFxMix = 0x4004,
    ScriptPlay = 0x4005,
    ScriptStopSound = 0x4006,
    ScriptEnd = 0x4007,
    ScriptLoopBegin = 0x4008,
    ScriptLoopEnd = 0x4009,
    ScriptAddPitch = 0x400A,
    ScriptWaitSound = 0x400B,
    ScriptSetMark = 0x400C,
    ScriptGotoMark = 0x400D,
    ScriptAddVolume = 0x400E,
    ScriptSetGroup = 0x400F,
};

// The most script words one request runs in one update; the rest counts as its end.
inline constexpr uint32_t kScriptStepLimit = 65536;

}  // namespace game

extern "C" {
void func_800B9CEC(uint8_t* rdram, recomp_context* ctx);  // initialisation
void func_800BADA8(uint8_t* rdram, recomp_context* ctx);  // allocate -> index or -1
void func_800BB448(uint8_t* rdram, recomp_context* ctx);  // allocate -> request or 0
void func_800BB4B4(uint8_t* rdram, recomp_context* ctx);  // start
void func_800BB24C(uint8_t* rdram, recomp_context* ctx);  // stop by id -> 0
void func_800BB4DC(uint8_t* rdram, recomp_context* ctx);  // stop by id
void func_800BB16C(uint8_t* rdram, recomp_context* ctx);  // group stop
void AudioDriver_DeallocSound(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_RequestSoundDealloc(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_ProcessSoundDeallocRequests(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_InitSoundDeallocRequests(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_UpdateSounds(uint8_t* rdram, recomp_context* ctx);
void func_800B9DD4(uint8_t* rdram, recomp_context* ctx);  // step every running request
void func_800B9F48(uint8_t* rdram, recomp_context* ctx);  // step one request
void func_800BA244(uint8_t* rdram, recomp_context* ctx);  // one script command
void func_800B9E88(uint8_t* rdram, recomp_context* ctx);  // push every running request
void func_800BA748(uint8_t* rdram, recomp_context* ctx);  // push one request
}

#endif
