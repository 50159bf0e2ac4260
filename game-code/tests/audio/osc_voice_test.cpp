// Oscillators, and the channel and voice state the sequence players share.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "audio/player_fixture.h"
#include "game/kit/log.h"

namespace {

using namespace game;
using namespace game::testing;

constexpr GuestAddr kStateOut = 0x80304000, kValue = 0x80304010;

class OscillatorTest : public GameTest {
protected:
    OscillatorTest() {
        write_audio_constants(rdram);
        write_math_constants(rdram);
        run(AudioDriver_SetupOsc, {0x80304100u});
    }
    // Returns the microseconds until the first update, delay x 16384: a delay of 3 gives 49152.
    // The -99 put in first tells a written value from one left alone.
    int32_t start(uint8_t kind, uint8_t rate, uint8_t depth, uint8_t delay) {
        poke<float>(kValue, -99.0f);
        return run(AudioDriver_InitOsc, {kStateOut, kValue, uint32_t{kind}, uint32_t{rate}, uint32_t{depth}, uint32_t{delay}});
    }
    std::pair<float, int32_t> update() {
        poke<float>(kValue, -99.0f);
        const int32_t next = run(AudioDriver_UpdateOsc, {peek<uint32_t>(kStateOut), kValue});
        return {peek<float>(kValue), next};
    }
    float ratio(int32_t cents) { return run_f(alCents2Ratio, {cents}); }
};

TEST_F(OscillatorTest, ShapesStartAndStepAsTheirKindsSay) {
    struct Case {
        const char* what;
        uint8_t kind, rate, depth;
        float first;
        std::vector<std::pair<float, int32_t>> updates;
    };
    const float r2 = ratio(2);
    // Square and saw shapes take 256 - rate steps: rate 200 holds each square level for 56 x 16000
    // microseconds, and 254 takes a saw from end to end in 2. Tremolo goes down from 127 by depth,
    // so a depth of 30 in 2 steps moves 15 at a time: 97, 112, 127. The sine swings by 10 about
    // the middle, 127 - 20 / 2 = 117. Vibrato cents double every 24 of depth: 24 gives 2 cents and
    // 144 gives 2^6 = 64. An unknown kind writes no value.
    const Case cases[] = {
        {"square tremolo", 2, 200, 40, 127.0f, {{87.0f, 16000 * 56}, {127.0f, 16000 * 56}, {87.0f, 16000 * 56}}},
        {"saw-up tremolo", 4, 254, 30, 97.0f, {{112.0f, 16000}, {127.0f, 16000}, {97.0f, 16000}}},
        {"saw-down tremolo", 3, 254, 30, 127.0f, {{112.0f, 16000}, {97.0f, 16000}, {127.0f, 16000}}},
        {"sine tremolo", 1, 255, 20, 117.0f, {{127.0f, 16000}, {117.0f, 16000}, {107.0f, 16000}, {117.0f, 16000}}},
        {"square vibrato", 0x81, 255, 24, r2, {{ratio(-2), 16000}, {r2, 16000}}},
        {"saw-down vibrato", 0x82, 254, 24, r2, {{r2, 16000}, {ratio(0), 16000}, {ratio(-2), 16000}, {r2, 16000}}},
        {"saw-up vibrato", 0x83, 254, 24, ratio(-2), {{ratio(-2), 16000}, {ratio(0), 16000}, {r2, 16000}}},
        {"sine vibrato", 0x80, 255, 144, 1.0f, {{ratio(64), 16000}, {ratio(0), 16000}, {ratio(-64), 16000}}},
        {"unknown kind", 7, 0, 0, -99.0f, {{-99.0f, 16000}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(start(c.kind, c.rate, c.depth, 3), 3 << 14) << c.what;
        EXPECT_FLOAT_EQ(peek<float>(kValue), c.first) << c.what;
        for (size_t i = 0; i < c.updates.size(); ++i) {
            const auto [v, next] = update();
            EXPECT_NEAR(v, c.updates[i].first, 1e-4) << c.what << " update " << i;
            EXPECT_EQ(next, c.updates[i].second) << c.what << " update " << i;
        }
        run(AudioDriver_StopOsc, {peek<uint32_t>(kStateOut)});
    }
}

TEST_F(OscillatorTest, PoolDepthsAndCents) {
    const float base = peek<float>(CentsBase.addr);
    EXPECT_EQ(run_f(AudioDriver_DepthToCents, {0}), 1.0f);
    EXPECT_EQ(run_f(AudioDriver_DepthToCents, {1}), base);
    // Grouped as repeated squaring multiplies, since the floats are compared exactly.
    EXPECT_EQ(run_f(AudioDriver_DepthToCents, {3}), base * (base * base));
    // A start with delay 0 writes its value and leaves the record in the pool.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(start(2, 0, 10, 0), 0);
    EXPECT_FLOAT_EQ(peek<float>(kValue), 127.0f);
    // The 100 starts above outnumber the 40 records, so this loop could not succeed if they had
    // kept theirs.
    for (uint32_t i = 0; i < kOscillatorCount; ++i) ASSERT_EQ(start(1, 0, 10, 1), 1 << 14) << i;
    // A refused start must touch neither output, so both hold marks: 0xDEAD here and the -99 from
    // start().
    poke<uint32_t>(kStateOut, 0xDEAD);
    EXPECT_EQ(start(1, 0, 10, 1), 0);  // all 40 in use
    EXPECT_EQ(peek<uint32_t>(kStateOut), 0xDEADu);
    EXPECT_EQ(peek<float>(kValue), -99.0f);

    EXPECT_EQ(ratio(0), 1.0f);
    EXPECT_NEAR(ratio(1200), 2.0f, 2e-4);
    EXPECT_NEAR(ratio(-1200), 0.5f, 1e-4);
    // Builds the expected value by repeated squaring: 7 is binary 111, giving b x b^2 x b^4. The
    // exact comparison needs the same order of multiplications.
    float down = 1, b = peek<float>(CentRatioDown.addr);
    for (int n = 7; n; n >>= 1, b *= b) {
        if (n & 1) down *= b;
    }
    EXPECT_EQ(ratio(-7), down);  // the reciprocal constant, not 1 / ratio(7)
    EXPECT_EQ(ratio(INT_MIN), 0.0f);  // ends, with the far end of the range
}

// ---- channel and voice state -----------------------------------------------------------------

class VoiceStateTest : public PlayerTest {
protected:
    VoiceStateTest() {
        BankFileDesc s;
        s.envelopes = {{10000, 20000, 30000, 127, 100}};
        // The maps ascend by key, and by velocity within the same keys, as a binary search needs.
        // They leave no gap: keys 0-59 are split at velocity 64, then come 60-71 and 72-127 at any
        // velocity.
        s.key_maps = {{0, 63, 0, 59, 48, 0}, {64, 127, 0, 59, 48, 0}, {0, 127, 60, 71, 60, 0}, {0, 127, 72, 127, 72, 0}};
        WaveDesc w;
        w.samples.assign(90, 0);
        w.book.assign(32, 0);
        s.waves = {w};
        s.sounds = {{0, 0, 0, 0, 127}, {0, 1, 0, 127, 127}, {0, 2, 0, 64, 127}, {0, 3, 0, 64, 127}};
        InstrumentDesc a;
        a.sounds = {0, 1, 2, 3};
        a.pan = 20;
        a.volume = 100;
        a.priority = 9;
        a.bend_range = 1200;
        InstrumentDesc perc;
        perc.sounds = {2};
        perc.pan = 90;
        s.instruments = {a, perc};
        // Two empty slots come first, so the channels' instrument has to be searched for.
        s.banks = {{{-1, -1, 0}, 1}};
        img = load_banks(s);
        new_music_player(4, 64);
        run(__initFromBank, {kSeqPlayer, MusicBank(rdram).get()});
    }
    GuestAddr chan(uint32_t c) { return music()[SeqPlayer::channels] + ChannelState::kSize * c; }
    GuestAddr file() { return MusicBank(rdram) - img.bank_offsets[0]; }
    BankImage img;
};

TEST_F(VoiceStateTest, ChannelsTakeTheFirstInstrumentAndPercussionOnNine) {
    const GuestAddr inst = file() + img.instrument_offsets[0], perc = file() + img.instrument_offsets[1];
    for (uint32_t c = 0; c < 16; ++c) {
        const GuestAddr ch = chan(c);
        // Index 9 is the tenth MIDI channel, percussion by convention. perc sets neither priority
        // nor bend range above, and its channel shows 5 and 200 for them.
        EXPECT_EQ(peek<uint32_t>(ch), c == 9 ? perc : inst) << c;
        EXPECT_EQ(peek<uint8_t>(ch + ChannelState::pan.offset), c == 9 ? 90 : 20);
        EXPECT_EQ(peek<uint8_t>(ch + ChannelState::priority.offset), c == 9 ? 5 : 9);
        EXPECT_EQ(peek<int16_t>(ch + ChannelState::bendRange.offset), c == 9 ? 200 : 1200);
        EXPECT_EQ(peek<float>(ch + ChannelState::bendRatio.offset), 1.0f);
        EXPECT_EQ(peek<uint8_t>(ch + ChannelState::sustain.offset), 0);
    }
    // Sound lookup by key and velocity (binary search over the key maps).
    struct Case {
        uint8_t key, velocity;
        int sound;
    };
    // 40/10 and 40/100 differ only in velocity and land on either side of the split. 59/64 sits on
    // two edges at once, the last key and the first velocity of its map.
    for (const Case& c : {Case{40, 10, 0}, Case{40, 100, 1}, Case{65, 1, 2}, Case{100, 127, 3}, Case{59, 64, 1}}) {
        EXPECT_EQ(run(__lookupSoundQuick, {kSeqPlayer, uint32_t{c.key}, uint32_t{c.velocity}, 0u}),
                  static_cast<int32_t>(file() + img.sound_offsets[c.sound]))
            << int(c.key) << "/" << int(c.velocity);
    }
    EXPECT_EQ(run(__lookupSoundQuick, {kSeqPlayer, 40u, 10u, 99u}), 0);  // no such channel
}

TEST_F(VoiceStateTest, GainPanRampAndTheVoiceLists) {
    const GuestAddr s = run(__mapVoice, {kSeqPlayer, 60u, 127u, 3u});
    ASSERT_NE(s, 0u);
    EXPECT_EQ(peek<uint32_t>(s + VoiceState::clientWord.offset), s);
    const View<VoiceState> vs(rdram, s);
    vs[VoiceState::sound] = file() + img.sound_offsets[2];
    vs[VoiceState::tremoloLevel] = uint8_t{127};
    vs[VoiceState::envelopeLevel] = uint8_t{127};
    poke<uint8_t>(chan(3) + ChannelState::volume.offset, 127);
    // Velocity, tremolo, envelope and channel volume are all 127 here, and the gain comes to
    // 31505, a little under 32767.
    EXPECT_EQ(run(__vsVol, {s, kSeqPlayer}), 31505);
    struct Pan {
        uint8_t sample, channel, out;
    };
    // Pan is sample + channel - 64, clamped to 0-127: 64 + 20 - 64 = 20, 100 + 100 - 64 = 136
    // becomes 127, and 0 + 0 - 64 becomes 0.
    for (const Pan& p : {Pan{0, 0, 0}, Pan{127, 127, 127}, Pan{64, 20, 20}, Pan{100, 100, 127}}) {
        poke<uint8_t>(file() + img.sound_offsets[2] + SoundRecord::samplePan.offset, p.sample);
        poke<uint8_t>(chan(3) + ChannelState::pan.offset, p.channel);
        EXPECT_EQ(run(__vsPan, {s, kSeqPlayer}), p.out);
    }
    vs[VoiceState::envelopeEndTime] = 5000;
    EXPECT_EQ(run(__vsDelta, {s, 1000}), 4000);
    // At 6000 the end time of 5000 has passed, and the ramp gets a positive 1000 instead of -1000.
    EXPECT_EQ(run(__vsDelta, {s, 6000}), 1000);
    // Lookup skips released notes; unmapping frees the state; the list keeps its order.
    const GuestAddr t = run(__mapVoice, {kSeqPlayer, 60u, 100u, 3u});
    // Both notes have key 60 on channel 3, and the one mapped first is found first.
    EXPECT_EQ(run(__lookupVoice, {kSeqPlayer, 60u, 3u}), static_cast<int32_t>(s));
    vs[VoiceState::notePhase] = uint8_t{NoteReleased};
    EXPECT_EQ(run(__lookupVoice, {kSeqPlayer, 60u, 3u}), static_cast<int32_t>(t));
    run(__unmapVoice, {kSeqPlayer, s + VoiceState::voice});
    EXPECT_EQ(music()[SeqPlayer::activeStatesHead].get(), t);
    EXPECT_EQ(music()[SeqPlayer::activeStatesTail].get(), t);
    run(__unmapVoice, {kSeqPlayer, t + VoiceState::voice});
    EXPECT_EQ(music()[SeqPlayer::activeStatesTail].get(), 0u);
    // Four successes here show that both unmapped states can be used again.
    for (int i = 0; i < 4; ++i) EXPECT_NE(run(__mapVoice, {kSeqPlayer, 1u, 1u, 0u}), 0);
    EXPECT_EQ(run(__mapVoice, {kSeqPlayer, 1u, 1u, 0u}), 0);  // 4 states only
}

TEST_F(VoiceStateTest, ReleaseDropsThePendingDecayAndStopKillsOnlyLateEnds) {
    const GuestAddr s = run(__mapVoice, {kSeqPlayer, 60u, 127u, 0u});
    const GuestAddr v = s + VoiceState::voice;
    const GuestAddr queue = kSeqPlayer + SeqPlayer::eventQueue.offset;
    View<VoiceState>(rdram, s)[VoiceState::envelopeStage] = uint8_t{EnvAttack};
    // The last argument is the time from now. Release has to drop this envelope step, while the
    // wake posted next shows that other events keep their time.
    audio::post_player_event(rdram, ctx, queue, EnvelopeStep, v, 20000, 0, 10000);
    audio::post_player_event(rdram, ctx, queue, FrameWake, 0, 0, 0, 30000);
    run(__seqpReleaseVoice, {kSeqPlayer, v, 40000});
    // pending() lists times from now, not gaps: with the step at 10000 gone the wake is still due
    // at 30000, and release has added the note's end at 40000.
    EXPECT_EQ(pending(queue), (std::vector<std::pair<int32_t, int16_t>>{{30000, FrameWake}, {40000, NoteEnd}}));
    EXPECT_EQ(View<VoiceState>(rdram, s)[VoiceState::envelopeStage], EnvRelease);
    EXPECT_EQ(run(__voiceNeedsNoteKill, {kSeqPlayer, v, 50000}), 0);  // ends within the kill time
    // Unlike the call above, this one changes the queue: the end at 40000 lies past 30000 and is
    // taken out, so the same question asked again finds no end at all.
    EXPECT_EQ(run(__voiceNeedsNoteKill, {kSeqPlayer, v, 30000}), 1);  // later: its end is removed
    EXPECT_EQ(pending(queue), (std::vector<std::pair<int32_t, int16_t>>{{30000, FrameWake}}));
    EXPECT_EQ(run(__voiceNeedsNoteKill, {kSeqPlayer, v, 30000}), 1);  // none queued
}

}  // namespace
