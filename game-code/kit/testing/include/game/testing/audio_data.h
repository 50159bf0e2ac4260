// Writers of the game's audio data as it lies in the ROM, for tests and harness images: bank
// files (instruments, sounds, key maps, envelopes, wave tables, ADPCM books and loops) with
// their sample data, the sequence file with its directory, compressed sequences (tracks with
// running status, note durations, phrase repeats, loop markers and tempo changes) and format-0
// MIDI files. Everything is big-endian bytes with file-relative offsets, as the loader patches.
#ifndef GAME_TESTING_AUDIO_DATA_H
#define GAME_TESTING_AUDIO_DATA_H

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace game::testing {

// ---- bank files ------------------------------------------------------------------------------

struct EnvelopeDesc {
    int32_t attack_time = 0, decay_time = 0, release_time = 0;  // microseconds
    uint8_t attack_volume = 127, decay_volume = 127;
};

struct KeyMapDesc {
    uint8_t velocity_min = 0, velocity_max = 127, key_min = 0, key_max = 127, key_base = 60;
    int8_t detune = 0;
};

struct LoopDesc {
    uint32_t start = 0, end = 0;
    int32_t count = -1;
    std::array<int16_t, 16> state{};  // the decoder's state at the start (ADPCM)
};

struct WaveDesc {
    uint8_t type = 0;                  // 0 ADPCM, 1 raw 16-bit
    std::vector<uint8_t> samples;      // the bytes in the sample data
    int32_t order = 2;                 // ADPCM codebook shape
    std::vector<int16_t> book;         // order x 8 coefficients per predictor
    std::optional<LoopDesc> loop;
};

struct SoundDesc {
    int envelope = 0, key_map = 0, wave = 0;  // indices into the file's lists
    uint8_t sample_pan = 64, sample_volume = 127;
};

struct InstrumentDesc {
    uint8_t volume = 127, pan = 64, priority = 5;
    std::array<uint8_t, 4> tremolo{};  // kind, rate, depth, delay
    std::array<uint8_t, 4> vibrato{};
    int16_t bend_range = 200;
    std::vector<int> sounds;  // indices into the file's sounds; -1 writes an empty entry
};

struct BankDesc {
    std::vector<int> instruments;  // indices into the file's instruments; -1 writes an empty entry
    int percussion = -1;
};

struct BankFileDesc {
    std::vector<EnvelopeDesc> envelopes;
    std::vector<KeyMapDesc> key_maps;
    std::vector<WaveDesc> waves;
    std::vector<SoundDesc> sounds;
    std::vector<InstrumentDesc> instruments;
    std::vector<BankDesc> banks;
};

// A written bank file and where each record lies in it (offsets from the file's start).
struct BankImage {
    std::vector<uint8_t> file;
    std::vector<uint8_t> samples;  // the sample data that follows the file in the ROM
    std::vector<uint32_t> bank_offsets, instrument_offsets, sound_offsets, envelope_offsets, key_map_offsets,
        wave_offsets, book_offsets, loop_offsets;  // a wave without loop has loop offset 0
    std::vector<uint32_t> sample_offsets;         // each wave's samples in `samples`
};
BankImage write_bank_file(const BankFileDesc& desc);

// ---- the sequence file -----------------------------------------------------------------------

// The directory (revision, count, offset and length of each) followed by the sequences.
std::vector<uint8_t> write_sequence_file(const std::vector<std::vector<uint8_t>>& sequences);

// ---- compressed sequences --------------------------------------------------------------------

class CompressedTrack {
public:
    // Leaves the status byte out when it repeats the last one (until a meta clears it).
    explicit CompressedTrack(bool running_status = true) : running_(running_status) {}

    CompressedTrack& note(uint32_t delta, uint8_t channel, uint8_t key, uint8_t velocity, uint32_t duration);
    CompressedTrack& note_off(uint32_t delta, uint8_t channel, uint8_t key);
    CompressedTrack& control(uint32_t delta, uint8_t channel, uint8_t controller, uint8_t value);
    CompressedTrack& program(uint32_t delta, uint8_t channel, uint8_t program);
    CompressedTrack& pitch_bend(uint32_t delta, uint8_t channel, uint16_t value);  // 0x2000 = centre
    CompressedTrack& message(uint32_t delta, uint8_t status, std::vector<uint8_t> data);
    CompressedTrack& tempo(uint32_t delta, uint32_t micros_per_quarter);
    CompressedTrack& loop_start(uint32_t delta);
    // Back to `mark` (a position() taken earlier) `count` more times; 0xFF loops for ever.
    CompressedTrack& loop_end(uint32_t delta, uint8_t count, uint32_t mark);
    CompressedTrack& end(uint32_t delta);
    // A phrase code: `count` bytes (0 = 256) copied from the track's own bytes at `from`.
    CompressedTrack& repeat(uint32_t from, uint8_t count);
    // Bytes as they stand (no escaping of 0xFE).
    CompressedTrack& raw(const std::vector<uint8_t>& bytes);

    uint32_t position() const { return static_cast<uint32_t>(bytes_.size()); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void put(uint8_t b);  // through the phrase decoder: 0xFE is escaped
    void number(uint32_t v);
    void status(uint8_t s);

    std::vector<uint8_t> bytes_;
    bool running_;
    uint8_t last_status_ = 0;
};

// The header (16 track offsets, division) then the tracks, each 4-byte aligned.
std::vector<uint8_t> write_compressed_sequence(uint32_t division, const std::vector<CompressedTrack>& tracks);

// ---- standard MIDI files ---------------------------------------------------------------------

class MidiTrack {
public:
    MidiTrack& message(uint32_t delta, uint8_t status, std::vector<uint8_t> data, bool running_status = false);
    MidiTrack& tempo(uint32_t delta, uint32_t micros_per_quarter);
    MidiTrack& meta(uint32_t delta, uint8_t type, const std::vector<uint8_t>& data);
    MidiTrack& end(uint32_t delta);
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void number(uint32_t v);
    std::vector<uint8_t> bytes_;
};

// "MThd", format 0, one track, the division; "MTrk" and the track.
std::vector<uint8_t> write_midi_file(int16_t division, const MidiTrack& track, uint16_t format = 0,
                                     uint16_t tracks = 1);

}  // namespace game::testing

#endif
