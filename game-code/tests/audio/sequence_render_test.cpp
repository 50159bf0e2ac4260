// Music through the whole chain: a compressed sequence written by the kit (two tracks, a
// phrase repeat, a tempo change, a loop sent back once) plays a C4-C5 scale on a sine
// instrument from a bank file loaded from the ROM; every frame's commands run in the microcode
// and the output is measured: pitch of every note, onsets, the loop, the envelope; and a
// vibrato's swing.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/player_fixture.h"
#include "game/kit/mips_math.h"

namespace {

using namespace game;
using namespace game::testing;

constexpr double kRate = 22050.0;
constexpr uint32_t kPeriod = 80;  // the wave's own pitch: 275.625 Hz
constexpr uint8_t kBaseKey = 61;
constexpr int32_t kAttack = 20000, kDecay = 200000, kRelease = 50000;
constexpr uint32_t kDivision = 96;

double db(double ratio) { return 20.0 * std::log10(ratio); }

BankFileDesc sine_bank(std::array<uint8_t, 4> vibrato = {}) {
    BankFileDesc desc;
    desc.envelopes.push_back({kAttack, kDecay, kRelease, 127, 64});
    desc.key_maps.push_back({0, 127, 0, 127, kBaseKey, 0});
    desc.waves.push_back(sine_wave_desc(kPeriod, 25));
    desc.sounds.push_back({0, 0, 0, 64, 127});
    InstrumentDesc inst;
    inst.sounds = {0};
    inst.vibrato = vibrato;
    desc.instruments.push_back(inst);
    desc.banks.push_back({{0}, -1});
    return desc;
}

std::vector<int16_t> left(const std::vector<int16_t>& stereo, size_t from, size_t to) {
    std::vector<int16_t> out;
    for (size_t i = from; i < to && 2 * i < stereo.size(); ++i) out.push_back(stereo[2 * i]);
    return out;
}

size_t onset_after(const std::vector<int16_t>& stereo, size_t from) {
    for (size_t i = from; 2 * i < stereo.size(); ++i) {
        if (stereo[2 * i] != 0) return i;
    }
    return SIZE_MAX;
}

class SequenceRender : public PlayerTest {};

TEST_F(SequenceRender, AScaleWithALoopAndATempoChangePlaysInTuneAndOnTime) {
    load_banks(sine_bank());
    ASSERT_NE(MusicBank(rdram).get(), 0u);
    new_music_player();

    // Track 0: C D E F looped once more, then G A B C; notes of 80 ticks every 96.
    CompressedTrack melody;
    melody.loop_start(0);
    const uint32_t mark = melody.position();
    const uint8_t first[] = {60, 62, 64, 65}, second[] = {67, 69, 71, 72};
    for (int i = 0; i < 4; ++i) melody.note(i == 0 ? 0 : 96, 0, first[i], 127, 80);
    melody.loop_end(96, 1, mark);
    for (int i = 0; i < 4; ++i) melody.note(i == 0 ? 0 : 96, 0, second[i], 127, 80);
    melody.end(96);
    // Track 1: volume held at 127 every 48 ticks (two of them repeated as a phrase), then the
    // tempo goes from the default 500000 to 400000 microseconds a quarter at tick 576.
    CompressedTrack conductor;
    conductor.control(0, 0, 7, 127);
    const uint32_t phrase = conductor.position();
    conductor.control(48, 0, 7, 127);  // running status: 3 bytes
    conductor.repeat(phrase, 3).repeat(phrase, 3);
    conductor.tempo(576 - 144, 400000).end(0);
    play_sequence(write_compressed_sequence(kDivision, {melody, conductor}));

    const std::vector<int16_t> out = render(185);
    EXPECT_EQ(music()[SeqPlayer::state], Stopped);

    const int32_t old_mpt = 500000 / kDivision, new_mpt = static_cast<int32_t>(400000.0f / kDivision);
    auto micros = [&](uint32_t tick) {
        return tick <= 576 ? double(tick) * old_mpt : 576.0 * old_mpt + double(tick - 576) * new_mpt;
    };
    const uint8_t keys[] = {60, 62, 64, 65, 60, 62, 64, 65, 67, 69, 71, 72};
    size_t search = 0;
    for (uint32_t n = 0; n < 12; ++n) {
        const uint32_t tick = 96 * n;
        const double expect_sample = micros(tick) * kRate / 1e6;
        const size_t onset = onset_after(out, search);
        ASSERT_NE(onset, SIZE_MAX) << "note " << n;
        EXPECT_NEAR(double(onset), expect_sample, 160.0) << "note " << n << " onset";
        const double hz = rsp::test::zero_crossing_hz(left(out, onset + 900, onset + 6000), kRate);
        const double expect_hz = kRate / kPeriod * std::pow(2.0, (keys[n] - kBaseKey) / 12.0);
        EXPECT_NEAR(hz / expect_hz, 1.0, 0.005) << "note " << n << " key " << int(keys[n]);
        // The note's end: silent again before the next onset.
        const double end_sample = (micros(tick + 80) + kRelease + 5000) * kRate / 1e6;
        search = static_cast<size_t>(end_sample);
        EXPECT_LT(rsp::test::rms(left(out, search, search + 200), 0, 200), 1.0) << "note " << n << " ended";
    }
    EXPECT_EQ(onset_after(out, search), SIZE_MAX) << "nothing after the last note";

    // The first note's envelope: the attack level, then the decay to its level.
    const size_t onset = onset_after(out, 0);
    auto level_at = [&](double ms) {
        const size_t c = onset + static_cast<size_t>(ms * kRate / 1000.0);
        const std::vector<int16_t> l = left(out, c - 128, c + 128);
        return rsp::test::rms(l, 0, l.size()) * std::sqrt(2.0);
    };
    // Gains of the voice-state formula: 31505 at the attack level, 15877 at the decay level,
    // squared by the mixer (v x v >> 15); the table's pan 64 gain for the left side. Ramps
    // move by a constant factor, a straight line in dB.
    const double pan = std::round(32767.0 * std::cos(64.0 / 127.0 * M_PI / 2.0)) / 32767.0;
    auto mixed = [](double gain) { return std::floor(gain * gain / 32768.0) / 32768.0; };
    const double attack_amp = 12000.0 * mixed(31505) * pan;
    const double decay_db = db(mixed(15877) / mixed(31505));
    EXPECT_NEAR(db(level_at(kAttack / 1000.0 + 6) / attack_amp), decay_db * 6 / 200, 1.0);
    EXPECT_NEAR(db(level_at(kAttack / 1000.0 + 100) / attack_amp), decay_db * 100 / 200, 1.0);
    EXPECT_NEAR(db(level_at(kAttack / 1000.0 + 230) / attack_amp), decay_db, 1.0);
    EXPECT_NEAR(db(level_at(380) / attack_amp), decay_db, 1.0);
}

TEST_F(SequenceRender, ASquareVibratoSwingsByTheOscillatorsCents) {
    // Square vibrato: rate 226 switches every 30 x 16 ms; depth 144 gives 2^(144/24) = 64 cents.
    load_banks(sine_bank({0x81, 226, 144, 1}));
    new_music_player();
    CompressedTrack t;
    t.note(0, 0, kBaseKey, 127, 0).end(400);
    play_sequence(write_compressed_sequence(kDivision, {t}));
    const std::vector<int16_t> out = render(70);

    const float cents_f = call_f(AudioDriver_DepthToCents, rdram, ctx, {144});
    const int32_t cents = trunc_w(cents_f);
    EXPECT_EQ(cents, 64);
    const double low = call_f(alCents2Ratio, rdram, ctx, {-cents});
    const double high = call_f(alCents2Ratio, rdram, ctx, {cents});
    const double base_hz = kRate / kPeriod;
    // Starts high; the first update (after 16384 us) goes low, then high again 480 ms later.
    const double first_update = 16384e-6, half = 30 * 16000e-6;
    const double windows[][2] = {{first_update + 0.1, low},
                                 {first_update + half + 0.1, high},
                                 {first_update + 2 * half + 0.1, low}};
    for (const auto& w : windows) {
        const size_t from = static_cast<size_t>(w[0] * kRate);
        const double hz = rsp::test::zero_crossing_hz(left(out, from, from + 4000), kRate);
        EXPECT_NEAR(hz / (base_hz * w[1]), 1.0, 0.002) << "at " << w[0] << " s";
    }
    EXPECT_NEAR(high / low, std::pow(2.0, 128.0 / 1200.0), 1e-4);
}

}  // namespace
