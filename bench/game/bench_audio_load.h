// The busy music the audio benchmarks play: a bank whose instrument has a tremolo and a vibrato
// (a looping ADPCM sine) beside a held sound for effects (sound number 0x0100), and a sequence
// of 16 tracks, one a channel, looping for ever; and the thread's CPU clock.
#ifndef BENCH_GAME_BENCH_AUDIO_LOAD_H
#define BENCH_GAME_BENCH_AUDIO_LOAD_H

#include <time.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio_test_kit.h"
#include "game/testing/audio_data.h"

namespace game::bench {

// CPU time of the calling thread, for parts of one benchmark iteration timed apart.
inline double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline testing::BankImage busy_bank() {
    using namespace testing;
    BankFileDesc desc;
    desc.envelopes = {{5000, 100000, 20000, 127, 90}, {5000, -1, 20000, 127, 100}};
    desc.key_maps = {{0, 127, 0, 127, 60, 0}};
    const double w = 2 * M_PI / 80;
    std::vector<int16_t> pcm(80 * 60);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(w * double(i))));
    WaveDesc wave;
    wave.book = rsp::test::sine_codebook(w);
    const rsp::test::AdpcmEncoded enc = rsp::test::adpcm_encode(pcm, wave.book);
    wave.samples = enc.bytes;
    LoopDesc loop{1280, 1280 + 2000, -1, {}};
    for (uint32_t i = 0; i < 16; ++i) loop.state[i] = enc.decoded[1280 + i];
    wave.loop = loop;
    desc.waves = {wave};
    desc.sounds = {{0, 0, 0}, {1, 0, 0}};
    InstrumentDesc inst;
    inst.sounds = {0};
    inst.tremolo = {1, 200, 40, 1};
    inst.vibrato = {0x80, 220, 96, 2};
    InstrumentDesc effects;
    effects.sounds = {1};
    desc.instruments = {inst, effects};
    desc.banks = {{{0, 1}, -1}};
    return write_bank_file(desc);
}

// A note every 48 ticks lasting `note_ticks` (past 48 two sound at once on each channel), the
// volume and pan changing every 6 ticks, 96 ticks a quarter at 250000 microseconds; a send to
// the effect of `effect_send` when it is not 0.
inline std::vector<uint8_t> busy_sequence(uint32_t note_ticks, uint8_t effect_send) {
    using namespace testing;
    std::vector<CompressedTrack> tracks(16);
    for (uint8_t ch = 0; ch < 16; ++ch) {
        CompressedTrack& t = tracks[ch];
        t.tempo(0, 250000);
        if (effect_send != 0) t.control(0, ch, 91, effect_send);
        t.loop_start(0);
        const uint32_t mark = t.position();
        for (int bar = 0; bar < 4; ++bar) {
            t.note(0, ch, static_cast<uint8_t>(48 + ch + 2 * bar), 100, note_ticks);
            for (int k = 0; k < 8; ++k) {
                t.control(6, ch, static_cast<uint8_t>(k % 2 == 0 ? 7 : 10), static_cast<uint8_t>(60 + 8 * k));
            }
        }
        t.loop_end(0, 0xFF, mark).end(0);
    }
    return write_compressed_sequence(96, tracks);
}

}  // namespace game::bench

#endif
