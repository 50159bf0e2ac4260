// The compressed sequence reader and the MIDI file reader: events, timing across tracks,
// running status, phrase repeats, loop markers, and every read kept inside the image.
#include <gtest/gtest.h>

#include "audio/player_fixture.h"
#include "game/audio/midiseq.h"
#include "game/kit/log.h"

namespace {

using namespace game;
using namespace game::testing;

// Each block has fixed room: an event has 16 bytes before kDelta, just enough for a note's 4-byte
// duration at +12. The image comes last, so its length can vary without touching the others.
constexpr GuestAddr kReader = 0x80304000, kEvent = 0x80304200, kDelta = 0x80304210, kImage = 0x80305000,
                    kMarker = 0x80304300;

// Fields that a type doesn't use stay 0, because whole lists are compared with ==. ticks is the
// delta from the event before it, and duration doubles as the tempo value of a tempo event.
struct Ev {
    int16_t type;
    uint32_t ticks;
    uint8_t status, b1, b2;
    uint32_t duration;
    bool operator==(const Ev&) const = default;
};
// The bytes are widened to int, since a stream prints uint8_t as a character.
std::ostream& operator<<(std::ostream& o, const Ev& e) {
    return o << "{" << e.type << " @" << e.ticks << " " << int(e.status) << " " << int(e.b1) << " " << int(e.b2) << " d"
             << e.duration << "}";
}

class ReaderTest : public GameTest {
protected:
    ReaderTest() { write_audio_constants(rdram); }
    // The length is registered before alCSeqNew runs, so the reader's bound is known from its
    // first read of the header.
    void load(const std::vector<uint8_t>& image) {
        poke_bytes(kImage, image);
        audio::set_sequence_image_bytes(kImage, static_cast<uint32_t>(image.size()));
        run(alCSeqNew, {kReader, kImage});
    }
    // Events until the sequence ends (or `most`), each after asking for its delta.
    std::vector<Ev> events(size_t most = 64) {
        std::vector<Ev> out;
        while (out.size() < most && run(__alCSeqNextDelta, {kReader, kDelta}) == 1) {
            const uint32_t due = peek<uint32_t>(kDelta);
            run(alCSeqNextEvent, {kReader, kEvent});
            Ev e{peek<int16_t>(kEvent), peek<uint32_t>(kEvent + 4), 0, 0, 0, 0};
            EXPECT_EQ(e.ticks, due);
            // kEvent is reused for every event, so the other types keep their zeros instead of
            // picking up whatever bytes lie there.
            if (e.type == SequenceMidi || e.type == SequenceTempo) {
                e.status = peek<uint8_t>(kEvent + 8);
                e.b1 = peek<uint8_t>(kEvent + 9);
                e.b2 = peek<uint8_t>(kEvent + 10);
                if ((e.status & 0xF0) == 0x90) e.duration = peek<uint32_t>(kEvent + 12);
                // The byte at +10 is left out of the comparison. The tempo follows from +11, high
                // byte first: 0x07, 0xA1, 0x20 give 0x07A120, which is 500000 microseconds a
                // quarter.
                if (e.type == SequenceTempo) e.b2 = 0;
                if (e.type == SequenceTempo) e.duration = (peek<uint8_t>(kEvent + 11) << 16) |
                                                             (peek<uint8_t>(kEvent + 12) << 8) | peek<uint8_t>(kEvent + 13);
            }
            out.push_back(e);
        }
        return out;
    }
};

TEST_F(ReaderTest, TracksMergeInTickOrderWithTheirEncodings) {
    CompressedTrack a, b;
    // 0x3F00 in 7-bit groups is 0x7E then 0x00; with the continuation bit the first byte becomes
    // 0xFE, the byte that also opens a phrase repeat. A literal one is therefore written twice.
    a.note(0, 0, 60, 100, 0x3F00).note(10, 0, 62, 0xFE & 0x7F, 200).program(5, 1, 7).message(0, 0xD1, {33})
        .pitch_bend(0, 1, 0x2000).end(20);
    b.tempo(10, 0x07A120).control(0, 2, 7, 90).control(3, 2, 10, 0).end(0);
    load(write_compressed_sequence(96, {a, b}));
    EXPECT_FLOAT_EQ(peek<float>(kReader + CompressedSeq::quarterNotesPerTick.offset), 1.0f / 96);
    // Deltas count from the previous merged event, not the previous one in the track. The program
    // change is 5 ticks after tick 10 in its own track, but 2 after the other track's end at 13.
    // Only the last track to finish gives SequenceEnd; the earlier one gives TrackEnd.
    const std::vector<Ev> expect = {
        {SequenceMidi, 0, 0x90, 60, 100, 0x3F00},  // the duration's first byte is 0xFE, escaped
        {SequenceMidi, 10, 0x90, 62, 0x7E, 200},  // running status still reads velocity and duration
        {SequenceTempo, 0, 0xFF, 0x51, 0, 0x07A120},  // same tick: the lower track first
        {SequenceMidi, 0, 0xB2, 7, 90, 0},
        {SequenceMidi, 3, 0xB2, 10, 0, 0},
        {TrackEnd, 0, 0, 0, 0, 0},
        {SequenceMidi, 2, 0xC1, 7, 0, 0},  // program change: one data byte
        {SequenceMidi, 0, 0xD1, 33, 0, 0},
        {SequenceMidi, 0, 0xE1, 0, 64, 0},
        {SequenceEnd, 20, 0, 0, 0, 0},
    };
    EXPECT_EQ(events(), expect);
    EXPECT_EQ(run(__alCSeqNextDelta, {kReader, kDelta}), 0);
    // 0 + 10 + 3 + 2 + 20 over the merged events.
    EXPECT_EQ(run(alCSeqGetTicks, {kReader}), 35);  // the last event's tick
}

TEST_F(ReaderTest, PhraseRepeatsEscapesAndLoopMarkers) {
    CompressedTrack t;
    t.raw({0x00, 0x90, 0xFE, 0xFE, 0x40, 0x00});  // key 0xFE escaped (read as 0xFE & data)
    const uint32_t phrase = t.position();
    t.note(5, 0, 61, 90, 0);
    t.repeat(phrase, 5);  // delta 5, running status: key, velocity, duration (5 bytes)
    t.loop_start(1);
    // Taken after the loop start, so a jump back doesn't read that marker again: LoopStart is seen
    // once, while LoopEnd is seen twice, once jumping and once passing on.
    const uint32_t mark = t.position();
    t.note(2, 0, 70, 80, 0);
    t.loop_end(0, 1, mark);  // the section plays twice
    t.end(0);
    load(write_compressed_sequence(48, {t}));
    const std::vector<Ev> ev = events();
    const std::vector<int> keys_expected = {0xFE, 61, 61, 70, 70};
    std::vector<int> keys;
    for (const Ev& e : ev) {
        if (e.type == SequenceMidi) keys.push_back(e.b1);
    }
    EXPECT_EQ(keys, keys_expected);
    ASSERT_EQ(ev.back().type, SequenceEnd);
    EXPECT_EQ(std::count_if(ev.begin(), ev.end(), [](const Ev& e) { return e.type == LoopEnd; }), 2);
    EXPECT_EQ(std::count_if(ev.begin(), ev.end(), [](const Ev& e) { return e.type == LoopStart; }), 1);
    // The marker holds its authored count again, for the next pass.
    const uint32_t track = peek<uint32_t>(kImage);
    // The first word of the image is track 0's offset. The track's last 3 bytes are its end event;
    // the 6 before them are the loop's authored count, its running count and a 4-byte jump
    // distance. The reader counts down in the image itself, which is why the second byte is
    // checked.
    const GuestAddr marker = kImage + track + t.bytes().size() - 3 - 6;
    EXPECT_EQ(peek<uint8_t>(marker), 1);
    EXPECT_EQ(peek<uint8_t>(marker + 1), 1);
}

TEST_F(ReaderTest, ReadsAndJumpsOutsideTheImageEndTheTrack) {
    struct Case {
        const char* what;
        CompressedTrack track;
        size_t cut;  // bytes taken off the image's end
    };
    std::vector<Case> cases;
    {
        CompressedTrack t;
        t.note(0, 0, 60, 100, 10).note(4, 0, 62, 100, 10);  // no end of track
        cases.push_back({"no end", t, 0});
    }
    {
        CompressedTrack t;
        t.note(0, 0, 60, 100, 10).repeat(0, 10);  // the phrase begins before the track... in the header
        // This asks for 16 bytes from 0x4000 bytes back, much further than the whole image is
        // long.
        t.raw({0xFE, 0x40, 0x00, 0x10});          // and one before the image
        cases.push_back({"back reference before the image", t, 0});
    }
    {
        CompressedTrack t;
        t.note(0, 0, 60, 100, 10);
        t.loop_end(0, 0xFF, 0xFFFF0000u);  // jumps far past the end
        cases.push_back({"loop outside", t, 0});
    }
    {
        CompressedTrack t;
        t.note(0, 0, 60, 100, 10).end(0);
        // Four bytes take away the 3-byte end event and the note's last byte, its duration, so the
        // reader runs out inside an event.
        cases.push_back({"cut in the middle", t, 4});
    }
    for (Case& c : cases) {
        std::vector<uint8_t> image = write_compressed_sequence(96, {c.track});
        // This comes to 0x44 + track length - cut, where 0x44 is the header: 16 track offsets and
        // the division, 4 bytes each. Padding after the track must go, or a read past the track's
        // end would still fall inside the image.
        const size_t keep = image.size() - c.cut - (image.size() - 0x44 - c.track.bytes().size());
        image.resize(keep);
        // Whatever follows the image in memory must not be read: fill it with notes.
        poke_bytes(kImage + static_cast<uint32_t>(image.size()), std::vector<uint8_t>(64, 0x90));
        // The warning count is a running total, so it is noted before load, which may already
        // warn.
        const unsigned long warnings = warning_count();
        load(image);
        const std::vector<Ev> ev = events(100);
        ASSERT_FALSE(ev.empty()) << c.what;
        EXPECT_EQ(ev.back().type, SequenceEnd) << c.what;
        EXPECT_LT(ev.size(), 10u) << c.what;
        EXPECT_GT(warning_count(), warnings) << c.what;
        // Loop counts are written back into the image, so the bytes behind it are checked for
        // writes too.
        EXPECT_EQ(peek_bytes(kImage + static_cast<uint32_t>(image.size()), 64), std::vector<uint8_t>(64, 0x90)) << c.what;
    }
}

TEST_F(ReaderTest, MarkersAndTimeConversions) {
    CompressedTrack t;
    t.note(0, 0, 60, 100, 0).note(96, 0, 62, 100, 0).note(96, 0, 64, 100, 0).end(96);
    load(write_compressed_sequence(96, {t}));
    run(alCSeqNewMarker, {kReader, kMarker, 150});
    // Just before the event that reached 150 ticks (the third note, at 192).
    EXPECT_EQ(peek<uint32_t>(kMarker + CompressedSeqMarker::elapsedTicks.offset), 96u);
    run(alCSeqSetLoc, {kReader, kMarker});
    // The marker stands after the second note, so only the third note and the sequence end are
    // left.
    const std::vector<Ev> rest = events();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].b1, 64);
    // 96 ticks at 500000 microseconds a quarter are half a second.
    EXPECT_FLOAT_EQ(run_f(alCSeqTicksToSec, {kReader, 96, 500000}), 0.5f);
    ctx->r5 = S32(float_bits(0.25f));
    EXPECT_EQ(run(alCSeqSecToTicks, {kReader, float_bits(0.25f), 500000}), 48);
    // A negative time isn't scaled like a positive one: the result is -1, not -48.
    EXPECT_EQ(run(alCSeqSecToTicks, {kReader, float_bits(-0.25f), 500000}), -1);
}

// ---- the MIDI file reader ----------------------------------------------------------------------

constexpr GuestAddr kMidi = 0x80304400;

class MidiReaderTest : public GameTest {
protected:
    MidiReaderTest() { write_audio_constants(rdram); }
    bool load(const std::vector<uint8_t>& file) {
        poke_bytes(kImage, file);
        // Cleared first because a non-zero trackStart is the sign of acceptance; a value left by
        // an earlier good file would make a refused one look accepted.
        poke<uint32_t>(kMidi + MidiSeq::trackStart.offset, 0);
        run(alSeqNew, {kMidi, kImage, static_cast<int32_t>(file.size())});
        return peek<uint32_t>(kMidi + MidiSeq::trackStart.offset) != 0;
    }
};

TEST_F(MidiReaderTest, FormatChecksEventsMarkersAndConversions) {
    MidiTrack t;
    // The final `true` leaves out the status byte, so the reader must supply 0x90 from the note
    // before.
    t.tempo(0, 600000).message(0, 0x90, {60, 100}).message(48, 0x90, {60, 0}, true).message(0, 0xC0, {5})
        .message(48, 0x80, {62, 0}).end(0);
    const std::vector<uint8_t> good = write_midi_file(96, t);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool accepted;
    };
    // A division with its top bit set counts SMPTE frames: 0xE7 is -25, for 25 frames a second,
    // and 0x28 is 40 ticks a frame. It gives no ticks per quarter note to convert with.
    std::vector<uint8_t> smpte = write_midi_file(static_cast<int16_t>(0xE728), t);
    // Twelve bytes end inside the 14-byte header chunk: format and track count are there, the
    // division is not.
    const Case cases[] = {
        {"format 0", good, true},
        {"format 1", write_midi_file(96, t, 1), false},
        {"two tracks", write_midi_file(96, t, 0, 2), false},
        {"SMPTE division", smpte, false},
        {"not a MIDI file", std::vector<uint8_t>(good.rbegin(), good.rend()), false},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 12), false},
    };
    for (const Case& c : cases) EXPECT_EQ(load(c.file), c.accepted) << c.what;

    ASSERT_TRUE(load(good));
    EXPECT_FLOAT_EQ(peek<float>(kMidi + MidiSeq::quarterNotesPerTick.offset), 1.0f / 96);
    std::vector<std::pair<int16_t, uint32_t>> seen;
    std::vector<uint8_t> statuses;
    while (run(__alSeqNextDelta, {kMidi, kDelta}) == 1) {
        run(alSeqNextEvent, {kMidi, kEvent});
        seen.emplace_back(peek<int16_t>(kEvent), peek<uint32_t>(kEvent + 4));
        statuses.push_back(peek<uint8_t>(kEvent + 8));
    }
    const std::vector<std::pair<int16_t, uint32_t>> expect = {{SequenceTempo, 0}, {SequenceMidi, 0},
                                                              {SequenceMidi, 48}, {SequenceMidi, 0},
                                                              {SequenceMidi, 48}, {SequenceEnd, 0}};
    EXPECT_EQ(seen, expect);
    EXPECT_EQ(statuses[2], 0x90);  // running status
    EXPECT_EQ(statuses[3], 0xC0);
    EXPECT_EQ(run(alSeqGetTicks, {kMidi}), 96);

    ASSERT_TRUE(load(good));
    // The note at tick 48 is the first event to reach 40. The marker keeps both the tick before
    // it, 0, and its own, so after alSeqSetLoc the next event is that note with its full delta of
    // 48.
    run(alSeqNewMarker, {kMidi, kMarker, 40});
    EXPECT_EQ(peek<int32_t>(kMarker + MidiSeqMarker::ticks.offset), 0);
    EXPECT_EQ(peek<int32_t>(kMarker + MidiSeqMarker::eventTicks.offset), 48);
    run(alSeqSetLoc, {kMidi, kMarker});
    run(alSeqNextEvent, {kMidi, kEvent});
    EXPECT_EQ(peek<uint32_t>(kEvent + 4), 48u);
    EXPECT_FLOAT_EQ(run_f(alSeqTicksToSec, {kMidi, 96, 600000}), 0.6f);
    EXPECT_EQ(run(alSeqSecToTicks, {kMidi, float_bits(1.2f), 600000}), 192);
    // Reading on past the end gives the end, not the bytes after the image.
    poke<int32_t>(kMidi + MidiSeq::readPos.offset, static_cast<int32_t>(kImage + good.size() - 1));
    // One byte is left, enough for a delta at most, so no event can be read whole.
    run(alSeqNextEvent, {kMidi, kEvent});
    EXPECT_EQ(peek<int16_t>(kEvent), SequenceEnd);
}

}  // namespace
