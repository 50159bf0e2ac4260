/*
 * Builds sound data as byte vectors from plain descriptions: instrument banks with their samples,
 * sequence archives, compressed sequences and one-track MIDI files. Each file is assembled in a
 * Writer, which appends big-endian values and can go back to overwrite a word. The bank writer
 * leaves zeros where one record refers to another and fills them in once the offsets are known.
 * The track builders append events call by call, so the calls must come in playing order;
 * write_compressed_sequence and write_midi_file then wrap the finished bytes.
 */
#include "game/testing/audio_data.h"

#include <stdexcept>

namespace game::testing {

namespace {

// Values are split by shifts, high byte first, so the result does not depend on the host's byte
// order.
class Writer {
public:
    std::vector<uint8_t> out;

    uint32_t here() const { return static_cast<uint32_t>(out.size()); }
    // Pads relative to the start of `out`, so the alignment holds in memory only if the file is
    // loaded at an address aligned at least as well.
    void align(uint32_t n) {
        while (out.size() % n != 0) out.push_back(0);
    }
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v >> 8));
        u8(static_cast<uint8_t>(v));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v >> 16));
        u16(static_cast<uint16_t>(v));
    }
    // Overwrites four bytes that must already be there; it does not grow `out`. Callers first
    // append a zero word to reserve the place.
    void put32(uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
};

// Accepts -1 as "no reference", whose word stays 0 in the file. The check runs while records are
// laid out, so the unchecked lookup in the final patch loop stays in range.
template <typename T>
void check_index(int i, const std::vector<T>& list, const char* what) {
    if (i < -1 || i >= static_cast<int>(list.size())) throw std::out_of_range(what);
}

}  // namespace

BankImage write_bank_file(const BankFileDesc& desc) {
    BankImage img;
    Writer w;
    w.u16(0x4231);
    w.u16(static_cast<uint16_t>(desc.banks.size()));
    const uint32_t bank_list = w.here();
    // One zero word a bank, overwritten with the bank's offset when its record is laid out.
    for (size_t i = 0; i < desc.banks.size(); ++i) w.u32(0);

    // Lay the records out first; every reference is filled once all offsets are known.
    struct Fix {
        uint32_t at;
        int index;
        // Points at the whole vector, not at an element: most of these vectors are still empty
        // when the reference is noted, and their elements move as they grow.
        const std::vector<uint32_t>* offsets;
    };
    std::vector<Fix> fixes;
    for (size_t i = 0; i < desc.banks.size(); ++i) {
        const BankDesc& b = desc.banks[i];
        w.align(4);
        img.bank_offsets.push_back(w.here());
        // Banks are written in list order, so their own offsets can be patched at once; only
        // references to later records need a Fix.
        w.put32(bank_list + 4 * static_cast<uint32_t>(i), w.here());
        w.u16(static_cast<uint16_t>(b.instruments.size()));
        w.u16(0);
        w.u32(0);
        check_index(b.percussion, desc.instruments, "percussion instrument");
        // The Fix must be noted before its placeholder is written, because here() is then the
        // placeholder's own position.
        fixes.push_back({w.here(), b.percussion, &img.instrument_offsets});
        w.u32(0);
        for (int inst : b.instruments) {
            check_index(inst, desc.instruments, "instrument");
            fixes.push_back({w.here(), inst, &img.instrument_offsets});
            w.u32(0);
        }
    }
    for (const InstrumentDesc& in : desc.instruments) {
        w.align(4);
        img.instrument_offsets.push_back(w.here());
        w.u8(in.volume);
        w.u8(in.pan);
        w.u8(in.priority);
        w.u8(0);
        for (uint8_t b : in.tremolo) w.u8(b);
        for (uint8_t b : in.vibrato) w.u8(b);
        w.u16(static_cast<uint16_t>(in.bend_range));
        // The count tells a reader how many sound references follow, so it must match the loop
        // below.
        w.u16(static_cast<uint16_t>(in.sounds.size()));
        for (int s : in.sounds) {
            check_index(s, desc.sounds, "sound");
            fixes.push_back({w.here(), s, &img.sound_offsets});
            w.u32(0);
        }
    }
    for (const SoundDesc& s : desc.sounds) {
        w.align(4);
        img.sound_offsets.push_back(w.here());
        check_index(s.envelope, desc.envelopes, "envelope");
        check_index(s.key_map, desc.key_maps, "key map");
        check_index(s.wave, desc.waves, "wave");
        fixes.push_back({w.here(), s.envelope, &img.envelope_offsets});
        w.u32(0);
        fixes.push_back({w.here(), s.key_map, &img.key_map_offsets});
        w.u32(0);
        fixes.push_back({w.here(), s.wave, &img.wave_offsets});
        w.u32(0);
        w.u8(s.sample_pan);
        w.u8(s.sample_volume);
        w.u8(0);
        w.u8(0);
    }
    for (const EnvelopeDesc& e : desc.envelopes) {
        w.align(4);
        img.envelope_offsets.push_back(w.here());
        w.u32(static_cast<uint32_t>(e.attack_time));
        w.u32(static_cast<uint32_t>(e.decay_time));
        w.u32(static_cast<uint32_t>(e.release_time));
        w.u8(e.attack_volume);
        w.u8(e.decay_volume);
        w.u16(0);
    }
    for (const KeyMapDesc& k : desc.key_maps) {
        w.align(4);
        img.key_map_offsets.push_back(w.here());
        for (uint8_t b : {k.velocity_min, k.velocity_max, k.key_min, k.key_max, k.key_base}) w.u8(b);
        w.u8(static_cast<uint8_t>(k.detune));
    }
    for (const WaveDesc& wv : desc.waves) {
        while (img.samples.size() % 16 != 0) img.samples.push_back(0);
        // Samples go to a buffer of their own, each wave starting on a 16-byte boundary there. A
        // 20-byte first wave puts the second at 32, while the length stored for the first stays
        // 20.
        img.sample_offsets.push_back(static_cast<uint32_t>(img.samples.size()));
        img.samples.insert(img.samples.end(), wv.samples.begin(), wv.samples.end());
        w.align(4);
        const uint32_t wave = w.here();
        // The wave record is 20 bytes: sample offset, length, type with padding, then the loop
        // word at 0x0C and the book word at 0x10. Both stay 0 unless patched below.
        img.wave_offsets.push_back(wave);
        w.u32(img.sample_offsets.back());
        w.u32(static_cast<uint32_t>(wv.samples.size()));
        w.u8(wv.type);
        w.u8(0);
        w.u16(0);
        w.u32(0);  // loop
        w.u32(0);  // book
        uint32_t loop = 0, book = 0;
        // The microcode moves the decoder state and the coefficients by DMA, 8-byte units:
        // both start on 16-byte boundaries.
        if (wv.loop) {
            w.align(16);
            // Four bytes of padding and the three loop words make 16, which puts the state on the
            // boundary. A wave record at 0x100 ends at 0x114; aligning gives 0x120, the loop
            // starts at 0x124 and its state at 0x130.
            if (wv.type == 0) w.out.resize(w.out.size() + 4);
            loop = w.here();
            w.u32(wv.loop->start);
            w.u32(wv.loop->end);
            w.u32(static_cast<uint32_t>(wv.loop->count));
            if (wv.type == 0) {
                for (int16_t s : wv.loop->state) w.u16(static_cast<uint16_t>(s));
            }
            w.put32(wave + 0x0C, loop);
        }
        if (wv.type == 0) {
            w.align(16);
            // Same idea for the book: eight bytes of padding plus the order and predictor count
            // make 16, so the coefficients start aligned.
            w.out.resize(w.out.size() + 8);
            book = w.here();
            const int32_t per_predictor = wv.order * 8;
            w.u32(static_cast<uint32_t>(wv.order));
            // Order 2 means 16 coefficients a predictor, so a book of 32 gives 2 predictors. An
            // order of 0 writes 0 rather than dividing by zero.
            w.u32(per_predictor > 0 ? static_cast<uint32_t>(wv.book.size() / per_predictor) : 0u);
            for (int16_t c : wv.book) w.u16(static_cast<uint16_t>(c));
            w.put32(wave + 0x10, book);
        }
        // Pushed for each wave, 0 when it has no loop or book, so these lists keep the same
        // indices as the waves.
        img.loop_offsets.push_back(loop);
        img.book_offsets.push_back(book);
    }
    // Runs after the last record, when the offset lists are complete. An index of -1 is skipped
    // and leaves its word 0.
    for (const Fix& f : fixes) {
        if (f.index >= 0) w.put32(f.at, (*f.offsets)[static_cast<size_t>(f.index)]);
    }
    w.align(16);
    img.file = std::move(w.out);
    return img;
}

std::vector<uint8_t> write_sequence_file(const std::vector<std::vector<uint8_t>>& sequences) {
    Writer w;
    w.u16(0x5331);
    w.u16(static_cast<uint16_t>(sequences.size()));
    uint32_t offset = static_cast<uint32_t>(4 + 8 * sequences.size());
    // The offsets are worked out before any data is written, so this rounding must match the
    // align(16) in the second loop. Two sequences make a 20-byte table, so the first starts at 32;
    // if it is 20 bytes long, the next starts at 64.
    offset = (offset + 15u) & ~15u;
    for (const auto& s : sequences) {
        w.u32(offset);
        w.u32(static_cast<uint32_t>(s.size()));
        offset = (offset + static_cast<uint32_t>(s.size()) + 15u) & ~15u;
    }
    for (const auto& s : sequences) {
        w.align(16);
        w.out.insert(w.out.end(), s.begin(), s.end());
    }
    return w.out;
}

// 0xFE introduces a back reference (see repeat), so a literal 0xFE is written twice to tell them
// apart.
void CompressedTrack::put(uint8_t b) {
    bytes_.push_back(b);
    if (b == 0xFE) bytes_.push_back(0xFE);
}

// Seven bits a byte, highest group first, with bit 7 set on all but the last: 300 becomes 0x82
// 0x2C. The do-while gives 0 one byte, and five groups cover 32 bits. Bytes go through put()
// because a continuation byte can itself be 0xFE.
void CompressedTrack::number(uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1) put(static_cast<uint8_t>(groups[--n] | 0x80));
    put(groups[0]);
}

// With running status on, a status equal to the previous one is left out. Events that are not
// channel messages set last_status_ to 0, which makes the next message write its status again.
void CompressedTrack::status(uint8_t s) {
    if (!running_ || s != last_status_) put(s);
    last_status_ = s;
}

CompressedTrack& CompressedTrack::message(uint32_t delta, uint8_t st, std::vector<uint8_t> data) {
    number(delta);
    status(st);
    for (uint8_t b : data) put(b);
    return *this;
}

CompressedTrack& CompressedTrack::note(uint32_t delta, uint8_t channel, uint8_t key, uint8_t velocity,
                                       uint32_t duration) {
    message(delta, static_cast<uint8_t>(0x90 | channel), {key, velocity});
    // The duration follows the velocity inside the same event, so a note needs no separate
    // note-off.
    number(duration);
    return *this;
}

CompressedTrack& CompressedTrack::note_off(uint32_t delta, uint8_t channel, uint8_t key) {
    return message(delta, static_cast<uint8_t>(0x80 | channel), {key, 0});
}

CompressedTrack& CompressedTrack::control(uint32_t delta, uint8_t channel, uint8_t controller, uint8_t value) {
    return message(delta, static_cast<uint8_t>(0xB0 | channel), {controller, value});
}

CompressedTrack& CompressedTrack::program(uint32_t delta, uint8_t channel, uint8_t program) {
    return message(delta, static_cast<uint8_t>(0xC0 | channel), {program});
}

CompressedTrack& CompressedTrack::pitch_bend(uint32_t delta, uint8_t channel, uint16_t value) {
    // Low seven bits first: 0x2000 is sent as 0x00, 0x40. Bits above the fourteenth are dropped.
    return message(delta, static_cast<uint8_t>(0xE0 | channel),
                   {static_cast<uint8_t>(value & 0x7F), static_cast<uint8_t>((value >> 7) & 0x7F)});
}

CompressedTrack& CompressedTrack::tempo(uint32_t delta, uint32_t micros) {
    number(delta);
    // Unlike MidiTrack::tempo, no length byte follows the type. Only the low 24 bits are kept:
    // 500000 becomes 07 A1 20.
    for (uint8_t b : {uint8_t{0xFF}, uint8_t{0x51}, static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                      static_cast<uint8_t>(micros)}) {
        put(b);
    }
    last_status_ = 0;
    return *this;
}

CompressedTrack& CompressedTrack::loop_start(uint32_t delta) {
    number(delta);
    for (uint8_t b : {0xFF, 0x2E, 0x00, 0xFF}) put(b);
    last_status_ = 0;
    return *this;
}

CompressedTrack& CompressedTrack::loop_end(uint32_t delta, uint8_t count, uint32_t mark) {
    number(delta);
    put(0xFF);
    put(0x2D);
    // Measured from the end of the six bytes about to be written, with FF 2D already counted. At
    // position 40 with mark 10, the event ends at 46 and the distance is 36. Doubling a 0xFE among
    // those bytes would break the fixed 6.
    const uint32_t back = position() + 6 - mark;
    for (uint8_t b : {count, count, static_cast<uint8_t>(back >> 24), static_cast<uint8_t>(back >> 16),
                      static_cast<uint8_t>(back >> 8), static_cast<uint8_t>(back)}) {
        bytes_.push_back(b);  // read directly, never through the phrase decoder
    }
    last_status_ = 0;
    return *this;
}

CompressedTrack& CompressedTrack::end(uint32_t delta) {
    number(delta);
    put(0xFF);
    put(0x2F);
    return *this;
}

CompressedTrack& CompressedTrack::repeat(uint32_t from, uint8_t count) {
    // The distance runs back from the 0xFE marker itself: from 8 at position 20 gives 12, written
    // FE 00 0C and the count. It has to fit in 16 bits.
    const uint32_t back = position() - from;
    bytes_.insert(bytes_.end(), {0xFE, static_cast<uint8_t>(back >> 8), static_cast<uint8_t>(back), count});
    return *this;
}

// Adds bytes without doubling 0xFE and without touching last_status_, so the caller must supply
// encoded data.
CompressedTrack& CompressedTrack::raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<uint8_t> write_compressed_sequence(uint32_t division, const std::vector<CompressedTrack>& tracks) {
    if (tracks.size() > 16) throw std::out_of_range("more than 16 tracks");
    Writer w;
    // The header has a fixed 16 track offsets; those of absent tracks stay 0. With the division it
    // takes 68 bytes, so the first track starts at 68.
    for (int i = 0; i < 16; ++i) w.u32(0);
    w.u32(division);
    for (size_t i = 0; i < tracks.size(); ++i) {
        w.align(4);
        w.put32(4 * static_cast<uint32_t>(i), w.here());
        w.out.insert(w.out.end(), tracks[i].bytes().begin(), tracks[i].bytes().end());
    }
    w.align(4);
    return w.out;
}

// Same encoding as in CompressedTrack, but 0xFE has no special meaning here and is not doubled.
void MidiTrack::number(uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1) bytes_.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    bytes_.push_back(groups[0]);
}

MidiTrack& MidiTrack::message(uint32_t delta, uint8_t status, std::vector<uint8_t> data, bool running_status) {
    number(delta);
    // The caller decides on running status; nothing checks that the previous event had the same
    // status.
    if (!running_status) bytes_.push_back(status);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

MidiTrack& MidiTrack::meta(uint32_t delta, uint8_t type, const std::vector<uint8_t>& data) {
    number(delta);
    bytes_.push_back(0xFF);
    bytes_.push_back(type);
    number(static_cast<uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

MidiTrack& MidiTrack::tempo(uint32_t delta, uint32_t micros) {
    return meta(delta, 0x51, {static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                              static_cast<uint8_t>(micros)});
}

MidiTrack& MidiTrack::end(uint32_t delta) { return meta(delta, 0x2F, {}); }

// One track chunk is written whatever `tracks` says; `format` and `tracks` only set the header
// fields.
std::vector<uint8_t> write_midi_file(int16_t division, const MidiTrack& track, uint16_t format, uint16_t tracks) {
    Writer w;
    w.u32(0x4D546864);
    // Length of the header body: the three 16-bit fields that follow.
    w.u32(6);
    w.u16(format);
    w.u16(tracks);
    w.u16(static_cast<uint16_t>(division));
    w.u32(0x4D54726B);
    w.u32(static_cast<uint32_t>(track.bytes().size()));
    w.out.insert(w.out.end(), track.bytes().begin(), track.bytes().end());
    return w.out;
}

}  // namespace game::testing
