// The compressed sequence player (the game's music player) and the channel and voice state it
// shares with the MIDI player: a synthesizer client whose handler runs everything from its
// timed event queue (sequence events, envelope steps, note ends, oscillator ticks, requests).
#ifndef GAME_AUDIO_SEQPLAYER_H
#define GAME_AUDIO_SEQPLAYER_H

#include <cstdint>

#include "game/audio/evtq.h"
#include "game/audio/synth.h"
#include "game/audio/voice.h"
#include "game/kit/guest.h"

namespace game {

// Event types of the sequence players.
enum PlayerEventType : int16_t {
    // These values go into the 16-bit AudioEvent::type of records in guest memory, so they are
    // fixed numbers, not a free sequence: 8 and 11 are left out, and closing the gaps would change
    // what a queued event means.
    SequenceDue = 0,
    SequenceMidi = 1,
    QueuedMidi = 2,
    SequenceTempo = 3,
    SequenceEnd = 4,
    NoteEnd = 5,
    EnvelopeStep = 6,
    QueuedMeta = 7,
    FrameWake = 9,
    PlayerVolume = 10,
    ChannelPriority = 12,
    SetSequence = 13,
    SetBank = 14,
    Play = 15,
    Stop = 16,
    StopRequest = 17,
    TrackEnd = 18,
    LoopStart = 19,
    LoopEnd = 20,
    NoteOff = 21,
    TremoloTick = 22,
    VibratoTick = 23,
};

enum PlayerState : int32_t { Stopped = 0, Playing = 1, Stopping = 2 };

// MidiSeqPlayer relies on this layout: its own fields begin at 0x7C, which is 124, the size of
// this record. A field added at the end here would land on its loopStart.
struct SeqPlayer {
    static constexpr uint32_t kSize = 124;
    // Has to stay at offset 0, so that the player's address is also the address of its SynthPlayer
    // when it is registered as a synthesizer client.
    static constexpr SubRecord<SynthPlayer> head{0x00};
    static constexpr Field<uint32_t> synth{0x14};
    static constexpr Field<uint32_t> sequence{0x18};
    static constexpr Field<int32_t> currentTime{0x1C};
    static constexpr Field<uint32_t> bank{0x20};
    static constexpr Field<int32_t> microsPerTick{0x24};
    static constexpr Field<int32_t> timeToNextCall{0x28};
    static constexpr Field<int32_t> state{0x2C};
    // Sixteen bits, so at most 16 channels can have a bit of their own, although channelCount
    // could hold more.
    static constexpr Field<uint16_t> channelMask{0x30};
    static constexpr Field<int16_t> volume{0x32};
    static constexpr Field<uint8_t> channelCount{0x34};
    static constexpr Field<uint8_t> errorMask{0x35};
    static constexpr SubRecord<AudioEvent> pendingEvent{0x38};
    static constexpr SubRecord<EventQueue> eventQueue{0x48};
    // Not a separate field but a view into eventQueue: 0x48 plus the pendingList offset 0x08 is
    // 0x50, the first word of that list link. Writing it would change the queue itself.
    static constexpr Field<uint32_t> firstPending{0x50};
    static constexpr Field<int32_t> wakeInterval{0x5C};
    static constexpr Field<uint32_t> channels{0x60};
    // Active states form a singly linked list through VoiceState::next, with a tail for appending.
    // Taking out the last state must also move the tail back, or the next append would hang off a
    // state that has left the list.
    static constexpr Field<uint32_t> activeStatesHead{0x64};
    static constexpr Field<uint32_t> activeStatesTail{0x68};
    static constexpr Field<uint32_t> freeVoiceStates{0x6C};
    static constexpr Field<uint32_t> oscInit{0x70};
    static constexpr Field<uint32_t> oscUpdate{0x74};
    static constexpr Field<uint32_t> oscStop{0x78};
};
static_assert(fits<SeqPlayer>(SeqPlayer::oscStop));

struct SeqPlayerConfig {
    static constexpr uint32_t kSize = 28;
    static constexpr Field<int32_t> voiceCount{0x00};
    // Sizes the fixed event pool: 64 events, for example, need 64 x 28 = 1792 bytes of queue
    // items. Once all are pending, further posts fail until an item is freed.
    static constexpr Field<int32_t> eventCount{0x04};
    static constexpr Field<uint8_t> channelCount{0x08};
    static constexpr Field<uint8_t> errorMask{0x09};
    static constexpr Field<uint32_t> heap{0x0C};
    static constexpr Field<uint32_t> oscInit{0x10};
    static constexpr Field<uint32_t> oscUpdate{0x14};
    static constexpr Field<uint32_t> oscStop{0x18};
};
static_assert(fits<SeqPlayerConfig>(SeqPlayerConfig::oscStop));

// Records lie in an array at SeqPlayer::channels, 16 bytes apart, so channel 3 starts 48 bytes in.
// The index has to be below channelCount; audio::channel_state checks this and gives 0 otherwise,
// which callers must test before using a field.
struct ChannelState {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<uint32_t> instrument{0x00};
    static constexpr Field<int16_t> bendRange{0x04};
    static constexpr Field<uint8_t> reserved{0x06};
    static constexpr Field<uint8_t> pan{0x07};
    static constexpr Field<uint8_t> priority{0x08};
    static constexpr Field<uint8_t> volume{0x09};
    static constexpr Field<uint8_t> effectMix{0x0A};
    static constexpr Field<uint8_t> sustain{0x0B};
    static constexpr Field<float> bendRatio{0x0C};
};

enum EnvelopeStage : uint8_t { EnvAttack = 0, EnvDecay = 1, EnvRelease = 3 };
enum NotePhase : uint8_t { NoteHeld = 0, NoteSustained = 2, NoteReleased = 3, NoteReleasedSustained = 4 };

struct VoiceState {
    static constexpr uint32_t kSize = 56;
    static constexpr Field<uint32_t> next{0x00};
    // The voice is embedded, not pointed to, so its address is the state's plus 4. Code given only
    // the voice gets back to the state by subtracting 4, which ties this offset to such code.
    // clientWord at 0x14 lies inside the voice, 0x10 from its start.
    static constexpr uint32_t voice = 0x04;  // the SynthVoice
    static constexpr Field<uint32_t> clientWord{0x14};
    static constexpr Field<uint32_t> sound{0x20};
    static constexpr Field<int32_t> envelopeEndTime{0x24};
    static constexpr Field<float> pitchRatio{0x28};
    // Kept apart from pitchRatio so that vibrato can change or end (a ratio of 1.0) without losing
    // the note's own pitch.
    static constexpr Field<float> vibratoRatio{0x2C};
    static constexpr Field<uint8_t> envelopeLevel{0x30};
    static constexpr Field<uint8_t> channel{0x31};
    static constexpr Field<uint8_t> key{0x32};
    static constexpr Field<uint8_t> velocity{0x33};
    static constexpr Field<uint8_t> envelopeStage{0x34};
    static constexpr Field<uint8_t> notePhase{0x35};
    static constexpr Field<uint8_t> tremoloLevel{0x36};
    static constexpr Field<uint8_t> oscFlags{0x37};
};
static_assert(fits<VoiceState>(VoiceState::oscFlags));
// Separate bits of VoiceState::oscFlags: a voice with both oscillators holds 3, and ending one
// must clear its bit alone.
inline constexpr uint8_t kOscTremolo = 1, kOscVibrato = 2;

// The guest address of func_800C8FDC, in the form new_sequence_player takes its handler; the MIDI
// player has a different one.
inline constexpr GuestAddr kSeqPlayerHandler = 0x800C8FDCu;
inline constexpr Global<float> DefaultTempo{0x800F01A4};
// One cent as a frequency ratio, and its reciprocal.
inline constexpr Global<float> CentRatioUp{0x800F0200};
inline constexpr Global<float> CentRatioDown{0x800F0204};
// At this rate 100 ticks last 48800 microseconds. With ticks_to_micros, deltas of 4400582 ticks or
// more saturate at kLongestDelta.
inline constexpr int32_t kStartMicrosPerTick = 488;
// In microseconds, as the event queue's deltas are: 16 ms between wakes.
inline constexpr int32_t kPlayerWakeInterval = 16000;
inline constexpr int32_t kStopKillTime = 50000;

namespace audio {

// Raises the one-cent ratio to the power of `cents`, using the reciprocal constant for negative
// values: 1200 gives about 2.0, -1200 about 0.5, and 0 gives 1.0.
float cents_to_ratio(uint8_t* rdram, int32_t cents);
// The per-channel record of a player, 0 for a channel it does not have.
GuestAddr channel_state(uint8_t* rdram, GuestAddr player, uint32_t channel);
// Here the state comes before the player, while most functions below take the player first. Both
// are GuestAddr, so the compiler does not catch a swap.
int16_t voice_gain(uint8_t* rdram, GuestAddr state, GuestAddr player);
uint8_t voice_pan(uint8_t* rdram, GuestAddr state, GuestAddr player);
int32_t voice_ramp(uint8_t* rdram, GuestAddr state, int32_t time);
// Key, velocity and channel are all uint8_t, so a wrong order compiles silently. lookup_voice has
// no velocity, and its channel moves up to third place after the player.
GuestAddr map_voice(uint8_t* rdram, GuestAddr player, uint8_t key, uint8_t velocity, uint8_t channel);
GuestAddr lookup_voice(uint8_t* rdram, GuestAddr player, uint8_t key, uint8_t channel);
// `voice` is the embedded SynthVoice, not the start of its VoiceState. The list has no back links,
// so unlinking needs the state before it, found by walking from activeStatesHead.
void unmap_voice(uint8_t* rdram, GuestAddr player, GuestAddr voice);
GuestAddr lookup_sound(uint8_t* rdram, GuestAddr player, uint8_t key, uint8_t velocity, uint8_t channel);
void release_voice(uint8_t* rdram, recomp_context* ctx, GuestAddr player, GuestAddr voice, int32_t release);
bool voice_needs_note_kill(uint8_t* rdram, GuestAddr player, GuestAddr voice, int32_t kill);
// Takes `ctx` because oscStop is a guest address, and calling it needs the guest registers.
void stop_oscillators(uint8_t* rdram, recomp_context* ctx, GuestAddr player, GuestAddr state);
void init_from_bank(uint8_t* rdram, GuestAddr player, GuestAddr bank);
void reset_channel(uint8_t* rdram, GuestAddr player, uint32_t channel);
void set_channel_instrument(uint8_t* rdram, GuestAddr player, GuestAddr instrument, uint32_t channel);
// Posts a player event built by `fill` (on the guest stack); false when the queue had no room.
bool post_player_event(uint8_t* rdram, recomp_context* ctx, GuestAddr queue, int16_t type, uint32_t w1, uint32_t w2,
                       uint32_t w3, int32_t delta);
// The MIDI message handler both sequence players share; `note_offs` schedules the durations'.
void handle_midi(uint8_t* rdram, recomp_context* ctx, GuestAddr player, GuestAddr event, bool note_offs);
// Sets up a sequence player record (what both players share) and registers it.
void new_sequence_player(uint8_t* rdram, recomp_context* ctx, GuestAddr player, GuestAddr config, GuestAddr handler);

}  // namespace audio
}  // namespace game

extern "C" {
// Arguments and results of these entry points travel in the guest registers of `ctx`, so the
// prototypes show neither their number nor their order. The functions in `audio` take the same
// kind of values as typed parameters.
void alCSPNew(uint8_t* rdram, recomp_context* ctx);
void func_800C8FDC(uint8_t* rdram, recomp_context* ctx);       // the player's handler
void alSeqpSetSeq(uint8_t* rdram, recomp_context* ctx);
void alSeqpSetBank(uint8_t* rdram, recomp_context* ctx);
void alSeqpPlay(uint8_t* rdram, recomp_context* ctx);
void alSeqpSetVol(uint8_t* rdram, recomp_context* ctx);
void alSeqpStop(uint8_t* rdram, recomp_context* ctx);
void __CSPPostNextSeqEvent(uint8_t* rdram, recomp_context* ctx);
void func_800C85A0(uint8_t* rdram, recomp_context* ctx);       // microseconds per tick from a tempo
void static_5_800C85DC(uint8_t* rdram, recomp_context* ctx);   // meta events
void static_5_800C87AC(uint8_t* rdram, recomp_context* ctx);   // MIDI messages

void __initChanState(uint8_t* rdram, recomp_context* ctx);
void __resetPerfChanState(uint8_t* rdram, recomp_context* ctx);
void __setInstChanState(uint8_t* rdram, recomp_context* ctx);
void __initFromBank(uint8_t* rdram, recomp_context* ctx);
void __vsVol(uint8_t* rdram, recomp_context* ctx);
void __vsPan(uint8_t* rdram, recomp_context* ctx);
void __vsDelta(uint8_t* rdram, recomp_context* ctx);
void __mapVoice(uint8_t* rdram, recomp_context* ctx);
void __lookupVoice(uint8_t* rdram, recomp_context* ctx);
void __unmapVoice(uint8_t* rdram, recomp_context* ctx);
void __lookupSoundQuick(uint8_t* rdram, recomp_context* ctx);
void __seqpReleaseVoice(uint8_t* rdram, recomp_context* ctx);
void __voiceNeedsNoteKill(uint8_t* rdram, recomp_context* ctx);
void __seqpStopOsc(uint8_t* rdram, recomp_context* ctx);
void alCents2Ratio(uint8_t* rdram, recomp_context* ctx);
}

#endif
