/*
 * Builds one well-formed file for each of the three readers and puts the selector byte in front.
 * Descriptions are filled in first, the test writers turn them into file bytes, and tagged() adds
 * the byte that the target takes modulo 3. The seeds cover both played wave types, loops, a
 * repeated phrase and several MIDI message kinds.
 */
#include "fuzz_support.h"
#include "game/testing/audio_data.h"

using namespace game::testing;

namespace {
tezo::fuzz::Bytes tagged(uint8_t kind, const std::vector<uint8_t>& file) {
    tezo::fuzz::Bytes out{kind};
    out.insert(out.end(), file.begin(), file.end());
    return out;
}
}  // namespace

void tezo::fuzz::write_seeds(Seeds& seeds) {
    BankFileDesc s;
    s.envelopes = {{1000, 2000, 3000, 127, 64}};
    s.key_maps = {{0, 127, 0, 59, 48, 0}, {0, 127, 60, 127, 72, 3}};
    WaveDesc adpcm;
    adpcm.samples.assign(90, 0);
    adpcm.book.assign(32, 0);
    adpcm.loop = LoopDesc{16, 64, -1, {}};
    WaveDesc raw;
    raw.type = 1;
    raw.samples.assign(64, 0);
    raw.loop = LoopDesc{0, 32, 2, {}};
    s.waves = {adpcm, raw};
    s.sounds = {{0, 0, 0}, {0, 1, 1}};
    InstrumentDesc a;
    a.sounds = {0, 1, -1};
    a.vibrato = {0x80, 200, 40, 1};
    s.instruments = {a, a};
    s.banks = {{{-1, 0, 1}, 1}, {{1}, -1}};
    seeds.add("bank.bin", tagged(0, write_bank_file(s).file));

    CompressedTrack t0, t1;
    t0.loop_start(0);
    // Taken after loop_start, so the loop_end below refers to the first event inside the loop and
    // not to the loop's own start.
    const uint32_t mark = t0.position();
    t0.note(0, 0, 60, 100, 90).note(96, 0, 0xFE & 0x7F, 100, 0x3F00).control(10, 0, 64, 127);
    t0.loop_end(5, 1, mark).program(0, 1, 3).pitch_bend(4, 1, 0x1234).end(10);
    const uint32_t phrase = t1.position();
    t1.control(0, 2, 7, 100).control(12, 2, 10, 30).repeat(phrase, 4).tempo(40, 400000).end(0);
    seeds.add("sequence.bin", tagged(1, write_compressed_sequence(96, {t0, t1})));

    MidiTrack m;
    m.tempo(0, 500000).message(0, 0x90, {60, 100}).message(96, 0x90, {60, 0}, true).message(0, 0xC0, {4})
        .message(10, 0xE0, {0, 64}).end(0);
    seeds.add("midi.bin", tagged(2, write_midi_file(96, m)));
}
