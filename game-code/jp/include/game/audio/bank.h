// The bank files (instruments, sounds, envelopes, key maps, wave tables) and the sequence
// file's directory: their records, the loading at start-up and the patching that turns the
// files' offsets into guest and ROM addresses. The files come from the ROM: a bank whose
// counts, offsets or records do not fit its file is refused whole, with a warning.
#ifndef GAME_AUDIO_BANK_H
#define GAME_AUDIO_BANK_H

#include <cstdint>

#include "game/audio/loader.h"
#include "game/kit/guest.h"

namespace game {

struct BankFile {
    static constexpr uint32_t kSize = 4;  // then bankCount words
    static constexpr Field<int16_t> revision{0x00};
    static constexpr Field<int16_t> bankCount{0x02};
    static constexpr uint32_t banks = 0x04;
};
inline constexpr int16_t kBankRevision = 0x4231;

struct InstrumentBank {
    static constexpr uint32_t kSize = 12;  // then instrumentCount words
    static constexpr Field<int16_t> instrumentCount{0x00};
    static constexpr Field<uint8_t> patched{0x02};
    static constexpr Field<uint32_t> percussion{0x08};
    static constexpr uint32_t instruments = 0x0C;
};

struct Instrument {
    static constexpr uint32_t kSize = 16;  // then soundCount words
    static constexpr Field<uint8_t> volume{0x00};
    static constexpr Field<uint8_t> pan{0x01};
    static constexpr Field<uint8_t> priority{0x02};
    static constexpr Field<uint8_t> patched{0x03};
    static constexpr Field<uint8_t> tremoloKind{0x04};
    static constexpr Field<uint8_t> tremoloRate{0x05};
    static constexpr Field<uint8_t> tremoloDepth{0x06};
    static constexpr Field<uint8_t> tremoloDelay{0x07};
    static constexpr Field<uint8_t> vibratoKind{0x08};
    static constexpr Field<uint8_t> vibratoRate{0x09};
    static constexpr Field<uint8_t> vibratoDepth{0x0A};
    static constexpr Field<uint8_t> vibratoDelay{0x0B};
    static constexpr Field<int16_t> bendRange{0x0C};
    static constexpr Field<int16_t> soundCount{0x0E};
    static constexpr uint32_t sounds = 0x10;
};

struct SoundRecord {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<uint32_t> envelope{0x00};
    static constexpr Field<uint32_t> keyMap{0x04};
    static constexpr Field<uint32_t> wave{0x08};
    static constexpr Field<uint8_t> samplePan{0x0C};
    static constexpr Field<uint8_t> sampleVolume{0x0D};
    static constexpr Field<uint8_t> patched{0x0E};
};

struct Envelope {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<int32_t> attackTime{0x00};
    static constexpr Field<int32_t> decayTime{0x04};
    static constexpr Field<int32_t> releaseTime{0x08};
    static constexpr Field<uint8_t> attackVolume{0x0C};
    static constexpr Field<uint8_t> decayVolume{0x0D};
};

struct KeyMap {
    static constexpr uint32_t kSize = 6;
    static constexpr Field<uint8_t> velocityMin{0x00};
    static constexpr Field<uint8_t> velocityMax{0x01};
    static constexpr Field<uint8_t> keyMin{0x02};
    static constexpr Field<uint8_t> keyMax{0x03};
    static constexpr Field<uint8_t> keyBase{0x04};
    static constexpr Field<int8_t> detune{0x05};
};

// The wave table's patched flag (the loader's view, WaveTable, has the rest).
inline constexpr Field<uint8_t> kWavePatched{0x09};
inline constexpr uint32_t kRawLoopBytes = 12;
// DMEM holds 256 bytes of codebook: order x predictors x 8 coefficients of 2 bytes.
inline constexpr int32_t kAdpcmBookAreaBytes = 256;

struct SeqFileHeader {
    static constexpr uint32_t kSize = 4;  // then sequenceCount entries of 8 bytes
    static constexpr Field<int16_t> revision{0x00};
    static constexpr Field<int16_t> sequenceCount{0x02};
    static constexpr uint32_t entries = 0x04;
    static constexpr uint32_t kEntryBytes = 8;
};

inline constexpr uint32_t kSequenceFileRom = 0x730E80;
inline constexpr uint32_t kMusicBankRom = 0x756140;
inline constexpr uint32_t kMusicSamplesRom = 0x759610;
inline constexpr uint32_t kSoundBankRom = 0x785F70;
inline constexpr uint32_t kSoundSamplesRom = 0x78AB70;
inline constexpr int32_t kMusicBankBytes = kMusicSamplesRom - kMusicBankRom;
inline constexpr int32_t kSoundBankBytes = kSoundSamplesRom - kSoundBankRom;
// The sequence file runs up to the music bank; its directory must fit there.
inline constexpr uint32_t kSequenceFileBytes = kMusicBankRom - kSequenceFileRom;

inline constexpr GuestAddr AudioHeapRecord = 0x801ACF88u;
inline constexpr Global<uint32_t> MusicBank{0x801AE818};
inline constexpr Global<uint32_t> SoundBank{0x801AE81C};
inline constexpr Global<uint32_t> SequenceDirectory{0x801AE820};
inline constexpr Global<int32_t> SequenceCount{0x801AE830};

namespace audio {

// The size of the bank file loaded at `file`, which alBnkfNew bounds every record by (the
// loader records it; a file of unknown size is refused).
void set_bank_file_bytes(GuestAddr file, int32_t bytes);
// Checks a loaded, unpatched bank file: every bank, instrument, sound, envelope, key map,
// wave table, book and loop inside the file, no record already marked patched, and every book
// within the codebook area. Returns false with a warning naming the first fault.
bool bank_file_is_sound(uint8_t* rdram, GuestAddr file, int32_t bytes);
// The first non-empty instrument of a bank, 0 when it has none.
GuestAddr first_instrument(uint8_t* rdram, GuestAddr bank);

}  // namespace audio
}  // namespace game

extern "C" {
void AudioDriver_LoadBanks(uint8_t* rdram, recomp_context* ctx);
void AudioDriver_LoadSequences(uint8_t* rdram, recomp_context* ctx);
void alBnkfNew(uint8_t* rdram, recomp_context* ctx);
void static_5_800C82F0(uint8_t* rdram, recomp_context* ctx);  // patches one instrument
void alSeqFileNew(uint8_t* rdram, recomp_context* ctx);
}

#endif
