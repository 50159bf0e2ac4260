// The standard MIDI file reader (format 0, one track, tick division) and the support code of
// the player built on it, which shares the sequence players' records and routines. Nothing in
// the game creates such a player; the image holds no event handler for it. Every read
// stays inside the image's given length: a read past it ends the sequence.
#ifndef GAME_AUDIO_MIDISEQ_H
#define GAME_AUDIO_MIDISEQ_H

#include <cstdint>

#include "game/audio/seqplayer.h"
#include "game/kit/guest.h"

namespace game {

struct MidiSeq {
    static constexpr uint32_t kSize = 28;
    static constexpr Field<uint32_t> image{0x00};
    static constexpr Field<uint32_t> trackStart{0x04};
    static constexpr Field<uint32_t> readPos{0x08};
    static constexpr Field<int32_t> elapsedTicks{0x0C};
    static constexpr Field<int32_t> length{0x10};
    static constexpr Field<float> quarterNotesPerTick{0x14};
    static constexpr Field<int16_t> division{0x18};
    static constexpr Field<int16_t> runningStatus{0x1A};
};

struct MidiSeqMarker {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<uint32_t> readPos{0x00};
    static constexpr Field<int32_t> ticks{0x04};
    static constexpr Field<int32_t> eventTicks{0x08};
    static constexpr Field<int16_t> runningStatus{0x0C};
};

struct MidiSeqPlayer {
    static constexpr uint32_t kSize = 136;
    static constexpr Field<uint32_t> loopStart{0x7C};
    static constexpr Field<uint32_t> loopEnd{0x80};
    static constexpr Field<int32_t> loopCount{0x84};
};

inline constexpr uint32_t kMidiHeaderTag = 0x4D546864;  // "MThd"
inline constexpr uint32_t kMidiTrackTag = 0x4D54726B;   // "MTrk"
// Stored in the player's head; no function of the image lies there.
inline constexpr GuestAddr kMidiSeqPlayerHandler = 0x800D2FECu;
inline constexpr Global<double> MidiSecondsToMicros{0x800F0610};
inline constexpr Global<double> MidiMicrosPerSecond{0x800F0618};

}  // namespace game

extern "C" {
void alSeqNew(uint8_t* rdram, recomp_context* ctx);
void func_800D6868(uint8_t* rdram, recomp_context* ctx);      // next 32-bit value
void static_5_800D68B8(uint8_t* rdram, recomp_context* ctx);  // next 16-bit value
void static_5_800D63E8(uint8_t* rdram, recomp_context* ctx);  // next variable-length number
void alSeqNextEvent(uint8_t* rdram, recomp_context* ctx);
void __alSeqNextDelta(uint8_t* rdram, recomp_context* ctx);
void alSeqGetLoc(uint8_t* rdram, recomp_context* ctx);
void alSeqSetLoc(uint8_t* rdram, recomp_context* ctx);
void alSeqGetTicks(uint8_t* rdram, recomp_context* ctx);
void alSeqNewMarker(uint8_t* rdram, recomp_context* ctx);
void alSeqTicksToSec(uint8_t* rdram, recomp_context* ctx);
void alSeqSecToTicks(uint8_t* rdram, recomp_context* ctx);
void alSeqpNew(uint8_t* rdram, recomp_context* ctx);
void __postNextSeqEvent(uint8_t* rdram, recomp_context* ctx);
void func_800D252C(uint8_t* rdram, recomp_context* ctx);  // tempo meta of the MIDI player
void func_800D27CC(uint8_t* rdram, recomp_context* ctx);  // MIDI messages of the MIDI player
}

#endif
