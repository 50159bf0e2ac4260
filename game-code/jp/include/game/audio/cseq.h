// The compressed MIDI sequence reader: up to 16 tracks whose note-ons carry their durations,
// with phrase repeats (back references) and loop markers, read one event at a time, the
// earliest of all tracks first. Every read and write stays inside the image: the image's
// length is kept host-side, and a track that would leave it ends there, with a warning.
#ifndef GAME_AUDIO_CSEQ_H
#define GAME_AUDIO_CSEQ_H

#include <cstdint>

#include "game/kit/guest.h"

namespace game {

inline constexpr uint32_t kSeqTracks = 16;

struct CompressedSeqHeader {
    static constexpr uint32_t kSize = 0x44;
    static constexpr uint32_t trackOffset = 0x00;
    static constexpr Field<uint32_t> division{0x40};
};

struct CompressedSeq {
    static constexpr uint32_t kSize = 248;
    static constexpr Field<uint32_t> header{0x00};
    static constexpr Field<uint32_t> activeTracks{0x04};
    static constexpr Field<float> quarterNotesPerTick{0x08};
    static constexpr Field<uint32_t> elapsedTicks{0x0C};
    static constexpr Field<uint32_t> lastStepTicks{0x10};
    static constexpr Field<uint32_t> stepPending{0x14};
    static constexpr uint32_t trackPos = 0x18;       // 16 words
    static constexpr uint32_t repeatPos = 0x58;      // 16 words
    static constexpr uint32_t repeatLeft = 0x98;     // 16 bytes
    static constexpr uint32_t runningStatus = 0xA8;  // 16 bytes
    static constexpr uint32_t trackDue = 0xB8;       // 16 words
};

struct CompressedSeqMarker {
    static constexpr uint32_t kSize = 236;
    static constexpr Field<uint32_t> activeTracks{0x00};
    static constexpr Field<uint32_t> elapsedTicks{0x04};
    static constexpr Field<uint32_t> lastStepTicks{0x08};
    static constexpr uint32_t trackPos = 0x0C;
    static constexpr uint32_t repeatPos = 0x4C;
    static constexpr uint32_t repeatLeft = 0x8C;
    static constexpr uint32_t runningStatus = 0x9C;
    static constexpr uint32_t trackDue = 0xAC;
};

// The f64 factors of the tick and second conversions (microseconds per second).
inline constexpr Global<double> SeqSecondsToMicros{0x800F01F0};
inline constexpr Global<double> SeqMicrosPerSecond{0x800F01F8};

// The driver's sequence buffer: the longest image a reader takes when nobody said otherwise.
inline constexpr uint32_t kSequenceBufferBytes = 0x3000;

namespace audio {

// The length of the image at `image`; alCSeqNew takes it (default kSequenceBufferBytes).
void set_sequence_image_bytes(GuestAddr image, uint32_t bytes);

}  // namespace audio
}  // namespace game

extern "C" {
void alCSeqNew(uint8_t* rdram, recomp_context* ctx);
void alCSeqNextEvent(uint8_t* rdram, recomp_context* ctx);
void __alCSeqNextDelta(uint8_t* rdram, recomp_context* ctx);
void func_800CA320(uint8_t* rdram, recomp_context* ctx);       // next byte of a track
void static_5_800CA3E4(uint8_t* rdram, recomp_context* ctx);   // variable-length number of a track
void alCSeqGetLoc(uint8_t* rdram, recomp_context* ctx);
void alCSeqSetLoc(uint8_t* rdram, recomp_context* ctx);
void alCSeqNewMarker(uint8_t* rdram, recomp_context* ctx);
void alCSeqGetTicks(uint8_t* rdram, recomp_context* ctx);
void alCSeqSecToTicks(uint8_t* rdram, recomp_context* ctx);
void alCSeqTicksToSec(uint8_t* rdram, recomp_context* ctx);
}

#endif
