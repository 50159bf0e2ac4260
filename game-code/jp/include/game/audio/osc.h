// The music player's oscillators: tremolo (a volume on 0..127) and vibrato (a pitch ratio),
// sine, square and saw shapes, from a pool of 40 records the player's callbacks start, update
// and stop.
#ifndef GAME_AUDIO_OSC_H
#define GAME_AUDIO_OSC_H

#include <cstdint>

#include "game/kit/guest.h"

namespace game {

// The top bit parts the two families: tremolo kinds are 1 to 4, vibrato kinds 0x80 to 0x83. The
// low bits do not line up by shape (0x81 is a square, 1 a sine), so masking off the top bit does
// not give a common shape number.
enum OscillatorKind : uint8_t {
    TremoloSine = 1,
    TremoloSquare = 2,
    TremoloSawDown = 3,
    TremoloSawUp = 4,
    VibratoSine = 0x80,
    VibratoSquare = 0x81,
    VibratoSawDown = 0x82,
    VibratoSawUp = 0x83,
};

struct OscillatorState {
    static constexpr uint32_t kSize = 20;
    static constexpr Field<uint32_t> next{0x00};
    static constexpr Field<uint8_t> kind{0x04};
    static constexpr Field<uint8_t> squareState{0x05};
    static constexpr Field<uint16_t> period{0x06};
    static constexpr Field<uint16_t> counter{0x08};
    // Parameters by kind.
    static constexpr Field<uint8_t> byteC{0x0C};
    static constexpr Field<uint8_t> byteD{0x0D};
    static constexpr Field<uint8_t> byteE{0x0E};
    // The parameter fields overlap: byteC to byteE, floatC and wordC share the word at 0x0C, and
    // float10 and word10 are the same word. Writing one form overwrites the others, so `kind` has
    // to decide which form is read.
    static constexpr Field<float> floatC{0x0C};
    static constexpr Field<float> float10{0x10};
    static constexpr Field<int32_t> wordC{0x0C};
    static constexpr Field<int32_t> word10{0x10};
};
static_assert(fits<OscillatorState>(OscillatorState::word10));

inline constexpr uint32_t kOscillatorCount = 40;
inline constexpr GlobalRecords<OscillatorState, kOscillatorCount> Oscillators{0x801AE278};
inline constexpr Global<uint32_t> OscillatorFreeList{0x801AE270};
inline constexpr Global<float> CentsBase{0x800EFDC4};
inline constexpr Global<double> TremoloSineFactor{0x800EFDC8};
inline constexpr Global<double> VibratoSineFactor{0x800EFDD0};

// Guest code addresses rather than host pointers, because the player's oscInit, oscUpdate and
// oscStop are 32-bit words in guest memory.
inline constexpr GuestAddr kAudioDriverInitOsc = 0x800BB640u;
inline constexpr GuestAddr kAudioDriverUpdateOsc = 0x800BBBBCu;
inline constexpr GuestAddr kAudioDriverStopOsc = 0x800BC4A4u;

}  // namespace game

extern "C" {
void AudioDriver_SetupOsc(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_InitOsc(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_UpdateOsc(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_StopOsc(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_DepthToCents(uint8_t* rdram, recomp_context* ctx);
}

#endif
