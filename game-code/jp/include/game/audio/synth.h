// The synthesizer of the game's audio library: its heap, list primitives and filter head, the
// client players, and the audio frame that turns every sounding voice into an audio command
// list for the RSP audio microcode. Voices (audio_voice.h) and the filters (audio_loader.h,
// audio_resampler.h, audio_envmixer.h, audio_buses.h) build on these records.
#ifndef GAME_AUDIO_SYNTH_H
#define GAME_AUDIO_SYNTH_H

#include <cstdint>

#include "game/kit/guest.h"
#include "rsp/audio_commands.h"

namespace game {

// Bump allocator over a region its caller owns.
struct AudioHeap {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<uint32_t> heapBase{0x00};
    static constexpr Field<uint32_t> heapNext{0x04};
    static constexpr Field<int32_t> heapLength{0x08};
    static constexpr Field<int32_t> heapCount{0x0C};
};

// Node of every doubly linked list of the audio library; elements embed it at offset 0.
struct ListLink {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<uint32_t> next{0x00};
    static constexpr Field<uint32_t> prev{0x04};
};

struct SynthConfig {
    static constexpr uint32_t kSize = 36;
    static constexpr Field<int32_t> virtualVoices{0x00};
    static constexpr Field<int32_t> physicalVoices{0x04};
    static constexpr Field<int32_t> updateCount{0x08};
    static constexpr Field<uint32_t> dmaSetup{0x10};
    static constexpr Field<uint32_t> audioHeap{0x14};
    static constexpr Field<int32_t> sampleRate{0x18};
    static constexpr Field<uint8_t> effectKind{0x1C};
    static constexpr Field<uint32_t> effectParams{0x20};
};
static_assert(fits<SynthConfig>(SynthConfig::effectParams));

struct Synthesizer {
    static constexpr uint32_t kSize = 76;
    static constexpr Field<uint32_t> playerList{0x00};
    static constexpr SubRecord<ListLink> freeVoices{0x04};
    static constexpr SubRecord<ListLink> busyVoices{0x0C};
    static constexpr SubRecord<ListLink> releasedVoices{0x14};
    static constexpr Field<int32_t> updateTime{0x1C};
    static constexpr Field<int32_t> sampleClock{0x20};
    static constexpr Field<uint32_t> dmaSetup{0x24};
    static constexpr Field<uint32_t> audioHeap{0x28};
    static constexpr Field<uint32_t> freeUpdates{0x2C};
    static constexpr Field<uint32_t> mainBus{0x30};
    static constexpr Field<uint32_t> auxBuses{0x34};
    static constexpr Field<uint32_t> finalFilter{0x38};
    static constexpr Field<int32_t> voiceCount{0x3C};
    static constexpr Field<int32_t> auxBusCount{0x40};
    static constexpr Field<int32_t> sampleRate{0x44};
    static constexpr Field<int32_t> chunkSamples{0x48};
};
static_assert(fits<Synthesizer>(Synthesizer::chunkSamples));

// Head of each client player.
struct SynthPlayer {
    static constexpr uint32_t kSize = 20;
    static constexpr Field<uint32_t> nextPlayer{0x00};
    static constexpr Field<uint32_t> clientData{0x04};
    static constexpr Field<uint32_t> handler{0x08};
    static constexpr Field<int32_t> callTime{0x0C};
    static constexpr Field<int32_t> dueSample{0x10};
};
static_assert(fits<SynthPlayer>(SynthPlayer::dueSample));

// Head of every filter record.
struct AudioFilter {
    static constexpr uint32_t kSize = 20;
    static constexpr Field<uint32_t> source{0x00};
    static constexpr Field<uint32_t> pull{0x04};
    static constexpr Field<uint32_t> setParam{0x08};
    static constexpr Field<int16_t> inBuffer{0x0C};
    static constexpr Field<int16_t> outBuffer{0x0E};
    static constexpr Field<int32_t> filterKind{0x10};
};
static_assert(fits<AudioFilter>(AudioFilter::filterKind));

enum FilterKind : int32_t {
    kFilterLoader = 0,
    kFilterResampler = 1,
    kFilterSave = 3,
    kFilterEnvMixer = 4,
    kFilterEffect = 5,
    kFilterAuxBus = 6,
    kFilterMainBus = 7,
};

// Codes of the parameter handlers and the types of timed voice updates, one numbering.
enum FilterParam : int32_t {
    ParamFreeVoice = 0,
    ParamSetInput = 1,
    ParamAddInput = 2,
    ParamQueueUpdate = 3,
    ParamReset = 4,
    ParamSetWave = 5,
    ParamSetOutput = 6,
    ParamSetPitch = 7,
    ParamUnityPitch = 8,
    ParamStart = 9,
    ParamSetVolume = 11,
    ParamSetPan = 12,
    ParamStartFull = 13,
    ParamStartWave = 14,
    ParamStopVoice = 15,
    ParamSetFxMix = 16,
};

// The one synthesizer; 0 until alInit.
inline constexpr Global<uint32_t> ActiveSynthesizer{0x800ECC20};
// Divisors of the handler-result and ramp-time conversions (microseconds per second).
inline constexpr Global<double> HandlerTimeDivisor{0x800EFF68};
inline constexpr Global<double> RampTimeDivisor{0x800EFF60};

inline constexpr int32_t kChunkSamples = 160;
// Room kept in every chunk for the effect's commands; an effect that could need more is refused.
inline constexpr uint32_t kEffectChunkCommands = 160;

// ---- host-side bounds of the command list ----------------------------------------------------

// The caller of alAudioFrame sets how many bytes its command list holds (the game's lists hold
// 32768); nothing is ever written past them. A voice whose commands would not fit is dropped
// for the chunk, with a warning, so the bus, effect and save commands always fit.
inline constexpr uint32_t kDefaultCommandListBytes = 32768;
void set_audio_command_list_capacity(uint32_t bytes);
uint32_t audio_command_list_capacity();

namespace audio {

// Appends one command at `cmd` (advancing it) when it fits below the current limit; otherwise
// marks the overflow and writes nothing.
void put_command(uint8_t* rdram, GuestAddr& cmd, uint32_t w0, uint32_t w1);
// The aux bus brackets each voice's pull with these: a voice that overflowed is rolled back.
struct VoiceBracket {
    GuestAddr start;
};
VoiceBracket begin_voice_commands(GuestAddr cmd);
// Returns where the list continues: after the voice's commands, or at `start` when dropped.
GuestAddr end_voice_commands(const VoiceBracket& bracket, GuestAddr cmd);

// Calls a filter's pull or parameter handler through its guest address.
GuestAddr pull(uint8_t* rdram, recomp_context* ctx, GuestAddr filter, GuestAddr outp, int32_t n, int32_t time,
               GuestAddr cmd);
void set_param(uint8_t* rdram, recomp_context* ctx, GuestAddr filter, int32_t code, uint32_t value);
// The source's parameter handler, when the filter has a source.
void set_source_param(uint8_t* rdram, recomp_context* ctx, GuestAddr filter, int32_t code, uint32_t value);

// The physical address the microcode takes for a guest address (osVirtualToPhysical).
GuestAddr physical(uint8_t* rdram, recomp_context* ctx, GuestAddr addr);

// Host helpers the translated functions share.
GuestAddr heap_alloc(uint8_t* rdram, GuestAddr heap, int32_t count, int32_t size);
// The synthesizer's own allocations: one that does not fit is a fatal error naming it.
GuestAddr heap_alloc_checked(uint8_t* rdram, GuestAddr heap, int32_t count, int32_t size, const char* what);
void link_after(uint8_t* rdram, GuestAddr node, GuestAddr after);
void unlink(uint8_t* rdram, GuestAddr node);
int32_t time_to_samples(uint8_t* rdram, GuestAddr synth, int32_t microseconds);
void filter_new(uint8_t* rdram, GuestAddr filter, GuestAddr pull, GuestAddr set_param, int32_t kind);

}  // namespace audio
}  // namespace game

extern "C" {
void alInit(uint8_t* rdram, recomp_context* ctx);
void alClose(uint8_t* rdram, recomp_context* ctx);
void alSynNew(uint8_t* rdram, recomp_context* ctx);
void alSynDelete(uint8_t* rdram, recomp_context* ctx);
void alSynAddPlayer(uint8_t* rdram, recomp_context* ctx);
void alAudioFrame(uint8_t* rdram, recomp_context* ctx);
void alHeapInit(uint8_t* rdram, recomp_context* ctx);
void alHeapDBAlloc(uint8_t* rdram, recomp_context* ctx);
void alLink(uint8_t* rdram, recomp_context* ctx);
void alUnlink(uint8_t* rdram, recomp_context* ctx);
void alCopy(uint8_t* rdram, recomp_context* ctx);
void _timeToSamples(uint8_t* rdram, recomp_context* ctx);
void alFilterNew(uint8_t* rdram, recomp_context* ctx);
}

#endif
