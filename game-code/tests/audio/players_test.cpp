// The music player's handler and the sound player: notes, sustain, bend, tempo re-timing,
// stopping, the guards against sequences that never move time on and against lost events;
// sound slots, their envelope steps scaled by pitch, and stops.
#include <gtest/gtest.h>

#include "audio/player_fixture.h"
#include "game/kit/log.h"

namespace {

using namespace game;
using namespace game::testing;

using Pending = std::vector<std::pair<int32_t, int16_t>>;
constexpr GuestAddr kMidiEvent = 0x80304000;

BankFileDesc one_instrument() {
    BankFileDesc s;
    s.envelopes = {{10000, 20000, 30000, 127, 100}, {8000, 16000, 0, 127, 100}, {8000, -1, 100000, 127, 100}};
    s.key_maps = {{0, 127, 0, 127, 60, 0}};
    WaveDesc w;
    w.samples.assign(900, 0);
    w.book.assign(32, 0);
    s.waves = {w};
    s.sounds = {{0, 0, 0, 64, 127}, {1, 0, 0, 0, 127}, {2, 0, 0, 127, 127}};
    InstrumentDesc a, b;
    a.sounds = {0};
    b.sounds = {1, 2};  // the sound effects' own
    s.instruments = {a, b};
    s.banks = {{{0, 1}, -1}};
    return s;
}

class MusicPlayerTest : public PlayerTest {
protected:
    explicit MusicPlayerTest(const BankFileDesc& bank = one_instrument()) {
        load_banks(bank);
        new_music_player(20, 128);
        run(alSeqpSetBank, {kSeqPlayer, MusicBank(rdram).get()});
        music_step();
    }
    GuestAddr queue() const { return kSeqPlayer + SeqPlayer::eventQueue.offset; }
    void midi(uint8_t status, uint8_t b1, uint8_t b2, uint32_t duration = 0) {
        poke<int16_t>(kMidiEvent, QueuedMidi);
        poke<uint8_t>(kMidiEvent + 8, status);
        poke<uint8_t>(kMidiEvent + 9, b1);
        poke<uint8_t>(kMidiEvent + 10, b2);
        poke<uint32_t>(kMidiEvent + 12, duration);
        run(static_5_800C87AC, {kSeqPlayer, kMidiEvent});
    }
    GuestAddr voice_for(uint8_t key) {
        for (GuestAddr s = music()[SeqPlayer::activeStatesHead]; s != 0; s = peek<uint32_t>(s)) {
            if (peek<uint8_t>(s + VoiceState::key.offset) == key) return s;
        }
        return 0;
    }
    Pending of_type(int16_t type) {
        Pending out;
        for (auto p : pending(queue())) {
            if (p.second == type) out.push_back(p);
        }
        return out;
    }
    // A sequence of one track with the given division, given to the player.
    void set_sequence(uint32_t division, const CompressedTrack& t) {
        poke_bytes(kSeqImage, write_compressed_sequence(division, {t}));
        audio::set_sequence_image_bytes(kSeqImage, 0x200);
        run(alCSeqNew, {kSeqReader, kSeqImage});
        run(alSeqpSetSeq, {kSeqPlayer, kSeqReader});
        music_step();
    }
};

TEST_F(MusicPlayerTest, NotesSustainBendAndRequestsWhilePlayingOrNot) {
    midi(0x90, 60, 100);
    EXPECT_EQ(voice_for(60), 0u);  // not playing: the note-on is ignored
    music()[SeqPlayer::state] = Playing;
    midi(0x90, 60, 100);
    const GuestAddr s = voice_for(60);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(of_type(EnvelopeStep), (Pending{{10000, EnvelopeStep}}));
    EXPECT_TRUE(of_type(NoteOff).empty());  // duration 0: no note-off
    midi(0xB0, 64, 127);                        // pedal down
    midi(0x80, 60, 0);
    EXPECT_EQ(peek<uint8_t>(s + VoiceState::notePhase.offset), NoteReleasedSustained);
    EXPECT_TRUE(of_type(NoteEnd).empty());
    midi(0xB0, 64, 0);  // pedal up: released with its envelope's release time
    EXPECT_EQ(peek<uint8_t>(s + VoiceState::notePhase.offset), NoteReleased);
    EXPECT_EQ(of_type(NoteEnd), (Pending{{30000, NoteEnd}}));
    EXPECT_TRUE(of_type(EnvelopeStep).empty());  // released in its attack: no decay step
    midi(0x80, 60, 0);                               // a second note-off finds nothing
    EXPECT_EQ(of_type(NoteEnd).size(), 1u);

    struct Bend {
        uint8_t lo, hi;
        int16_t range;
        int32_t cents;
    };
    for (const Bend& b : {Bend{0, 64, 200, 0}, Bend{0, 0, 200, -200}, Bend{0x7F, 0x7F, 1200, 1199}}) {
        poke<int16_t>(music()[SeqPlayer::channels] + ChannelState::bendRange.offset, b.range);
        midi(0xE0, b.lo, b.hi);
        EXPECT_EQ(peek<float>(music()[SeqPlayer::channels] + ChannelState::bendRatio.offset),
                  audio::cents_to_ratio(rdram, b.cents));
    }
    const unsigned long warnings = warning_count();
    music()[SeqPlayer::bank] = 0u;
    midi(0xC0, 0, 0);  // no bank: ignored, with a warning
    EXPECT_EQ(warning_count(), warnings + 1);
    midi(0x9F, 60, 100);  // channel 15 without an instrument: nothing
    EXPECT_EQ(voice_for(60), s);
}

TEST_F(MusicPlayerTest, TempoChangesRetimeQueuedNoteOffsInWholeTicks) {
    CompressedTrack t;
    t.end(1000);
    set_sequence(100, t);
    EXPECT_EQ(music()[SeqPlayer::microsPerTick], 5000);  // 500000 / 100
    music()[SeqPlayer::state] = Playing;
    midi(0x90, 60, 100, 10);  // note-off after 10 ticks
    midi(0x90, 62, 100, 3);
    EXPECT_EQ(of_type(NoteOff), (Pending{{15000, NoteOff}, {50000, NoteOff}}));
    audio::post_player_event(rdram, ctx, queue(), NoteOff, 0, 0x80400000u, 0, 12345);
    poke<int16_t>(kMidiEvent, QueuedMeta);
    poke<uint32_t>(kMidiEvent + 8, 0xFF510003u);  // 0x03D090 = 250000
    poke<uint32_t>(kMidiEvent + 12, 0xD0900000u);
    run(static_5_800C85DC, {kSeqPlayer, kMidiEvent});
    EXPECT_EQ(music()[SeqPlayer::microsPerTick], 2500);
    // 12345 is 2 whole ticks of the old tempo; the other events keep their times.
    EXPECT_EQ(of_type(NoteOff), (Pending{{5000, NoteOff}, {7500, NoteOff}, {25000, NoteOff}}));
    EXPECT_EQ(of_type(EnvelopeStep), (Pending{{10000, EnvelopeStep}, {10000, EnvelopeStep}}));
    // A tempo and division that truncate to 0 microseconds a tick give 1; a huge one saturates.
    struct Tempo {
        uint32_t division;
        float tempo;
        int32_t mpt;
    };
    for (const Tempo& c : {Tempo{0, 500000.0f, 1}, Tempo{1000000, 100.0f, 1}, Tempo{1, 1e12f, INT32_MIN}}) {
        poke<uint32_t>(kSeqImage + CompressedSeqHeader::division.offset, c.division);
        run(alCSeqNew, {kSeqReader, kSeqImage});
        ctx->f12.fl = c.tempo;
        run(func_800C85A0, {kSeqPlayer});
        EXPECT_EQ(music()[SeqPlayer::microsPerTick], c.mpt == INT32_MIN ? 1 : c.mpt) << c.division;
    }
}

TEST_F(MusicPlayerTest, StopReleasesVoicesAndEndsStopped) {
    CompressedTrack t;
    t.note(0, 0, 60, 100, 0).note(0, 0, 64, 100, 2).end(100000);
    set_sequence(100, t);
    run(alSeqpPlay, {kSeqPlayer});
    music_step();
    ASSERT_EQ(music()[SeqPlayer::state], Playing);
    ASSERT_NE(voice_for(60), 0u);
    ASSERT_NE(voice_for(64), 0u);
    run(alSeqpPlay, {kSeqPlayer});  // already playing: nothing new
    run(alSeqpStop, {kSeqPlayer});
    for (int i = 0; i < 20 && music()[SeqPlayer::state] != Stopped; ++i) music_step();
    EXPECT_EQ(music()[SeqPlayer::state], Stopped);
    EXPECT_EQ(music()[SeqPlayer::activeStatesHead].get(), 0u);
    EXPECT_TRUE(of_type(SequenceDue).empty());
    EXPECT_TRUE(of_type(NoteOff).empty());
    run(alSeqpStop, {kSeqPlayer});  // while stopped: nothing
    music_step();
    EXPECT_EQ(music()[SeqPlayer::state], Stopped);
}

TEST_F(MusicPlayerTest, ASequenceThatNeverMovesTimeOnIsStopped) {
    CompressedTrack t;
    t.loop_start(0);
    const uint32_t mark = t.position();
    t.control(0, 0, 7, 100);
    t.loop_end(0, 0xFF, mark);  // for ever, in no time
    t.end(0);
    set_sequence(96, t);
    const unsigned long warnings = warning_count();
    run(alSeqpPlay, {kSeqPlayer});
    EXPECT_GT(music_step(), 0);
    EXPECT_GT(warning_count(), warnings);
    for (int i = 0; i < 5 && music()[SeqPlayer::state] != Stopped; ++i) music_step();
    EXPECT_EQ(music()[SeqPlayer::state], Stopped);
}

// Twenty notes at once, each with a tremolo and a vibrato: their envelope steps, note-offs,
// oscillator ticks and note ends share the pool of 128 items, which holds them all.
class BusyMusicPlayerTest : public MusicPlayerTest {
protected:
    BusyMusicPlayerTest() : MusicPlayerTest(with_oscillators()) { music()[SeqPlayer::state] = Playing; }
    static BankFileDesc with_oscillators() {
        BankFileDesc b = one_instrument();
        b.envelopes[0].attack_time = 1500000;  // a slow attack: every note's decay step stays queued
        b.instruments[0].tremolo = {TremoloSine, 200, 40, 1};
        b.instruments[0].vibrato = {VibratoSine, 180, 30, 1};
        return b;
    }
    // Twenty notes, note k ending after 2100 + k ticks (488 microseconds each: about a second).
    void start_notes() {
        for (uint8_t k = 0; k < 20; ++k) midi(0x90, static_cast<uint8_t>(40 + k), 100, 2100u + k);
    }
    // Runs the handler on its own clock for `us` microseconds.
    void run_for(int64_t us) {
        for (int64_t t = 0; t < us;) t += music_step();
    }
    size_t active_voices() {
        size_t n = 0;
        for (GuestAddr s = music()[SeqPlayer::activeStatesHead]; s != 0; s = peek<uint32_t>(s)) ++n;
        return n;
    }
};

TEST_F(BusyMusicPlayerTest, EveryNoteOffOfTwentyVoicesWithOscillatorsIsDelivered) {
    start_notes();
    ASSERT_EQ(active_voices(), 20u);
    EXPECT_EQ(of_type(NoteOff).size(), 20u);
    EXPECT_EQ(of_type(EnvelopeStep).size(), 20u);
    EXPECT_EQ(of_type(TremoloTick).size(), 20u);
    EXPECT_EQ(of_type(VibratoTick).size(), 20u);
    // Past the last note-off and its release, every voice has ended and given its oscillators back.
    run_for(2120 * 488 + 30000 + 16000);
    EXPECT_EQ(active_voices(), 0u);
    EXPECT_TRUE(of_type(NoteOff).empty());
    EXPECT_TRUE(of_type(TremoloTick).empty());
    EXPECT_TRUE(of_type(VibratoTick).empty());
    size_t free_oscillators = 0;
    for (GuestAddr o = OscillatorFreeList(rdram); o != 0; o = peek<uint32_t>(o)) ++free_oscillators;
    EXPECT_EQ(free_oscillators, kOscillatorCount);
}

TEST_F(BusyMusicPlayerTest, AFadeUnderTheSameLoadEndsAtItsTarget) {
    start_notes();
    // A fade of thirty steps, one every 33 ms, while the notes, their ticks and their ends run.
    int32_t steps = 0;
    int64_t next_step = 0, now = 0;
    const int32_t step = 0x7FFF / 30;
    for (; steps < 30; ++steps) {
        while (now < next_step) now += music_step();
        run(alSeqpSetVol, {kSeqPlayer, static_cast<uint32_t>(steps == 29 ? 0 : 0x7FFF - (steps + 1) * step)});
        next_step += 33333;
    }
    for (int i = 0; i < 4; ++i) music_step();
    EXPECT_EQ(music()[SeqPlayer::volume], 0);
}

// ---- the sound player ------------------------------------------------------------------------

class SoundPlayerTest : public PlayerTest {
protected:
    SoundPlayerTest() {
        img = load_banks(one_instrument());
        new_sound_player(20, 128);
    }
    GuestAddr sound(int i) { return MusicBank(rdram) - img.bank_offsets[0] + img.sound_offsets[i]; }
    GuestAddr slot(int i) { return sounds()[SoundPlayer::sounds] + SoundState::kSize * i; }
    GuestAddr queue() const { return kSndPlayer + SoundPlayer::eventQueue.offset; }
    int32_t state(int i) { return peek<int32_t>(slot(i) + SoundState::state.offset); }
    // The handler's calls on a clock: each runs at `now` and returns the time to the next.
    void step() { now += sound_step(); }
    // When the first queued event of `type` is due, -1 when none is.
    int64_t due(int16_t type) {
        const int64_t next = now;  // the pending event is due at the next call
        if (sounds()[SoundPlayer::pendingEvent][AudioEvent::type] == type) return next;
        for (auto [t, ty] : pending(queue())) {
            if (ty == type) return next + t;  // t: from the pending event's time
        }
        return -1;
    }
    void step_past(int16_t type) {
        for (int i = 0; i < 1000 && due(type) >= 0; ++i) step();
    }
    int64_t now = 0;
    BankImage img;
};

TEST_F(SoundPlayerTest, SlotsAllocateLowestFirstAndFreeOnlyWhenStopped) {
    for (int i = 0; i < 20; ++i) ASSERT_EQ(run(alSndpAllocate, {kSndPlayer, sound(0)}), i);
    EXPECT_EQ(run(alSndpAllocate, {kSndPlayer, sound(0)}), -1);
    EXPECT_EQ(peek<int16_t>(slot(3) + SoundState::volume.offset), 0x7FFF);
    run(alSndpSetSound, {kSndPlayer, 7});
    run(alSndpDeallocate, {kSndPlayer, 5});
    EXPECT_EQ(sounds()[SoundPlayer::target], 7);
    run(alSndpDeallocate, {kSndPlayer, 7});
    EXPECT_EQ(sounds()[SoundPlayer::target], -1);
    EXPECT_EQ(run(alSndpAllocate, {kSndPlayer, sound(1)}), 5);
    // A target outside the slots: nothing posted, a warning.
    const unsigned long warnings = warning_count();
    const size_t before = pending(queue()).size();
    for (int32_t t : {-1, 20, 0x7FFF}) {
        run(alSndpSetSound, {kSndPlayer, t});
        run(alSndpPlay, {kSndPlayer});
        run(alSndpStop, {kSndPlayer});
        run(alSndpSetVol, {kSndPlayer, 100});
    }
    EXPECT_EQ(pending(queue()).size(), before);
    EXPECT_EQ(warning_count(), warnings + 9);
}

TEST_F(SoundPlayerTest, EnvelopeStepsScaleWithPitch) {
    struct Case {
        float pitch;
        int sound;
        int32_t attack, decay, release;  // the scaled times
    };
    // Envelope 0: attack 10000, decay 20000, release 30000; envelope 1: 8000, 16000, release 0.
    const Case cases[] = {{1.0f, 0, 10000, 20000, 30000}, {2.0f, 0, 5000, 10000, 15000}, {2.0f, 1, 4000, 8000, 0}};
    for (const Case& c : cases) {
        const int s = run(alSndpAllocate, {kSndPlayer, sound(c.sound)});
        ASSERT_GE(s, 0);
        run(alSndpSetSound, {kSndPlayer, s});
        run(alSndpSetPitch, {kSndPlayer, float_bits(c.pitch)});
        run(alSndpPlay, {kSndPlayer});
        const int64_t play = due(SoundPlay);
        step_past(SoundPlay);
        EXPECT_EQ(state(s), Playing);
        const int64_t decay = due(SoundDecay);
        EXPECT_EQ(decay - play, c.attack) << c.pitch;
        step_past(SoundDecay);
        const int64_t stop = due(SoundStop);
        EXPECT_EQ(stop - decay, c.decay) << c.pitch;
        step_past(SoundStop);
        if (c.release != 0) {
            EXPECT_EQ(state(s), Stopping);
            EXPECT_EQ(due(SoundEnd) - stop, c.release) << c.pitch;
            run(alSndpDeallocate, {kSndPlayer, s});  // not while stopping
            EXPECT_NE(peek<uint32_t>(slot(s) + SoundState::sound.offset), 0u);
            step_past(SoundEnd);
        }
        EXPECT_EQ(state(s), Stopped) << c.pitch;
        EXPECT_EQ(due(SoundEnd), -1);
        run(alSndpDeallocate, {kSndPlayer, s});
    }
    // A held sound (decay -1) stays until stopped; a pitch below the floor is taken as
    // 1/32768, and its release of 0.1 s then saturates.
    const int h = run(alSndpAllocate, {kSndPlayer, sound(2)});
    run(alSndpSetSound, {kSndPlayer, h});
    run(alSndpSetPitch, {kSndPlayer, float_bits(0.0f)});
    run(alSndpPlay, {kSndPlayer});
    step_past(SoundPlay);
    EXPECT_EQ(peek<float>(slot(h) + SoundState::pitch.offset), static_cast<float>(kSoundPitchFloor));
    step_past(SoundDecay);
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(state(h), Playing);
    EXPECT_EQ(due(SoundStop), -1);
    run(alSndpStop, {kSndPlayer});
    const int64_t stop = due(SoundStop);
    step_past(SoundStop);
    EXPECT_EQ(due(SoundEnd) - stop, kLongestDelta);
    EXPECT_EQ(state(h), Stopping);
}

}  // namespace
