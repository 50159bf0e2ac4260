// The event queue and the bank and sequence files: posting order, flushing, a full queue
// dropping posts; loading from the ROM, patching once, and refusing files
// whose counts, offsets or records do not fit.
#include <gtest/gtest.h>

#include "audio/player_fixture.h"
#include "game/kit/log.h"

namespace {

using namespace game;
using namespace game::testing;

// kEvent serves both posting and taking. A queue must therefore keep its own copy: post()
// overwrites the record every time, and drain() still gets the earlier types back.
constexpr GuestAddr kQueue = 0x80304000, kItems = 0x80304100, kEvent = 0x80304080;

class EventQueueTest : public GameTest {
protected:
    void make(int32_t items) { run(alEvtqNew, {kQueue, kItems, items}); }
    // delta counts from now, while drain() returns the gaps between events: posts at 100 and 50
    // come back as 50 and 50.
    void post(int16_t type, int32_t delta) {
        poke<int16_t>(kEvent, type);
        run(alEvtqPostEvent, {kQueue, kEvent, delta});
    }
    // (type, delta) of every event taken until the queue is empty.
    std::vector<std::pair<int16_t, int32_t>> drain() {
        std::vector<std::pair<int16_t, int32_t>> out;
        for (;;) {
            // An empty queue answers with type -1 and delta 0, so -1 ends the loop and cannot be a
            // test event's type.
            const int32_t d = run(alEvtqNextEvent, {kQueue, kEvent});
            const int16_t t = peek<int16_t>(kEvent);
            if (t == -1) {
                EXPECT_EQ(d, 0);
                return out;
            }
            out.emplace_back(t, d);
        }
    }
};

TEST_F(EventQueueTest, PostsComeOutInDueOrderWithDeltas) {
    struct Case {
        std::vector<std::pair<int16_t, int32_t>> posts;
        int16_t flush_type;
        std::vector<std::pair<int16_t, int32_t>> out;
    };
    // A flush_type of -2 means no flush. An event's delta runs from the event before it, so a
    // removed one hands its own on: posts at 10, 20 and 35 lie 10, 10 and 15 apart, and flushing
    // both type 3 events leaves type 5 due at 10 + 10 + 15 = 35.
    const Case cases[] = {
        {{{1, 100}, {2, 50}}, -2, {{2, 50}, {1, 50}}},
        {{{1, 100}, {2, 100}}, -2, {{1, 100}, {2, 0}}},                       // equal times: posting order
        {{{1, 10}, {2, 30}, {3, EventAtEnd}}, -2, {{1, 10}, {2, 20}, {3, 0}}},  // at the end, delta 0
        {{{3, 10}, {5, 30}}, 3, {{5, 30}}},                                   // flushed delta passes on
        {{{3, 10}, {3, 20}, {5, 35}}, 3, {{5, 35}}},
        {{}, -2, {}},
    };
    for (const Case& c : cases) {
        make(8);
        for (const auto& [t, d] : c.posts) post(t, d);
        if (c.flush_type != -2) run(alEvtqFlushType, {kQueue, static_cast<int32_t>(c.flush_type)});
        EXPECT_EQ(drain(), c.out);
    }
    make(4);
    post(1, 5);
    post(2, 6);
    run(alEvtqFlush, {kQueue});
    EXPECT_TRUE(drain().empty());
}

// Every item takes a post; only a queue without a free item drops one.
TEST_F(EventQueueTest, OnlyAFullQueueDropsAPost) {
    make(0);
    post(1, 10);
    EXPECT_TRUE(drain().empty());
    make(4);
    poke<int16_t>(kEvent, 7);
    // The fourth post still finds the last free item and the fifth finds none. The count of 4
    // below shows that the refused post left nothing behind.
    for (int32_t i = 1; i <= 4; ++i) {
        EXPECT_TRUE(audio::event_queue_has_room(rdram, kQueue)) << i;
        EXPECT_TRUE(audio::post_event(rdram, kQueue, kEvent, i)) << i;
    }
    EXPECT_FALSE(audio::event_queue_has_room(rdram, kQueue));
    EXPECT_FALSE(audio::post_event(rdram, kQueue, kEvent, 5));
    EXPECT_EQ(drain().size(), 4u);
    // Tick products saturate below the at-end marker and never go negative.
    EXPECT_EQ(audio::ticks_to_micros(1000, 5208), 5208000);
    // 2^20 x 2^20 is 2^40, past 32 bits, so the product has to be clamped before it is narrowed.
    EXPECT_EQ(audio::ticks_to_micros(1 << 20, 1 << 20), kLongestDelta);
    EXPECT_EQ(audio::ticks_to_micros(-5, 100), 0);
}

// ---- bank files ------------------------------------------------------------------------------

BankFileDesc shared_bank() {
    // Both instruments and wave 0 are each reached by two paths. A loader that patched once per
    // reference instead of once per record would move their offsets twice.
    BankFileDesc s;
    s.envelopes = {{1000, 2000, 3000, 100, 50}};
    // Each map gives a velocity range, then a key range: keys 0-59 fall in the first and 60-127 in
    // the second, at any velocity.
    s.key_maps = {{0, 127, 0, 59, 48, 0}, {0, 127, 60, 127, 72, -5}};
    WaveDesc adpcm;
    adpcm.samples.assign(90, 0x11);
    adpcm.book.assign(32, 0);  // no loop: the book still moves
    WaveDesc raw;
    raw.type = 1;
    raw.samples.assign(64, 0x22);  // no loop: the loop word stays 0
    WaveDesc looped = adpcm;
    looped.loop = LoopDesc{16, 80, -1, {}};
    s.waves = {adpcm, raw, looped};
    s.sounds = {{0, 0, 0, 60, 100}, {0, 1, 0, 70, 90}, {0, 1, 1}, {0, 0, 2}};  // wave 0 shared
    InstrumentDesc a;
    a.sounds = {0, 1};
    InstrumentDesc b;
    // The -1 leaves a zero entry in the middle, so the loader has to go on past it to reach sound
    // 3.
    b.sounds = {2, -1, 3};
    s.instruments = {a, b};
    s.banks = {{{-1, 0, 1, 0}, 1}};  // empty first slot, instrument 0 twice, percussion = 1
    return s;
}

class BankTest : public PlayerTest {};

TEST_F(BankTest, LoadingPatchesEverySharedRecordOnceAndKeepsEmptyEntries) {
    const BankImage img = load_banks(shared_bank());
    const GuestAddr bank = MusicBank(rdram);
    ASSERT_NE(bank, 0u);
    // The start of the loaded file is found backwards, from the patched bank pointer less the
    // bank's offset. Every address expected below is this start plus an offset from the image.
    const GuestAddr file = bank - img.bank_offsets[0];
    auto at = [&](uint32_t off) { return file + off; };
    EXPECT_EQ(peek<uint8_t>(bank + InstrumentBank::patched.offset), 1);
    // Offset 0 means no entry and must stay 0; adding the file's start would turn the empty slot
    // into a pointer to the file header.
    EXPECT_EQ(peek<uint32_t>(bank + InstrumentBank::instruments), 0u);
    EXPECT_EQ(peek<uint32_t>(bank + InstrumentBank::instruments + 4), at(img.instrument_offsets[0]));
    EXPECT_EQ(peek<uint32_t>(bank + InstrumentBank::instruments + 8), at(img.instrument_offsets[1]));
    EXPECT_EQ(peek<uint32_t>(bank + InstrumentBank::percussion.offset), at(img.instrument_offsets[1]));
    const GuestAddr inst_b = at(img.instrument_offsets[1]);
    EXPECT_EQ(peek<uint32_t>(inst_b + Instrument::sounds + 4), 0u);  // the empty sound slot
    EXPECT_EQ(audio::first_instrument(rdram, bank), at(img.instrument_offsets[0]));
    for (size_t k = 0; k < img.sound_offsets.size(); ++k) {
        const GuestAddr snd = at(img.sound_offsets[k]);
        EXPECT_EQ(peek<uint32_t>(snd + SoundRecord::envelope.offset), at(img.envelope_offsets[0])) << k;
        EXPECT_EQ(peek<uint8_t>(snd + SoundRecord::patched.offset), 1) << k;
    }
    EXPECT_EQ(peek<uint32_t>(at(img.sound_offsets[1]) + SoundRecord::keyMap.offset), at(img.key_map_offsets[1]));
    for (size_t w = 0; w < img.wave_offsets.size(); ++w) {
        const GuestAddr wave = at(img.wave_offsets[w]);
        // The shared wave's base moved by the sample base once.
        EXPECT_EQ(peek<uint32_t>(wave + WaveTable::base.offset), kMusicSamplesRom + img.sample_offsets[w]) << w;
        EXPECT_EQ(peek<uint32_t>(wave + WaveTable::book.offset), img.book_offsets[w] ? at(img.book_offsets[w]) : 0u) << w;
        EXPECT_EQ(peek<uint32_t>(wave + WaveTable::loop.offset), img.loop_offsets[w] ? at(img.loop_offsets[w]) : 0u) << w;
    }
    EXPECT_NE(SoundBank(rdram).get(), 0u);
}

TEST_F(BankTest, FilesThatDoNotFitAreRefusedWithAWarning) {
    struct Case {
        const char* what;
        uint32_t offset;  // from the file's start (or a record's, below)
        std::vector<uint8_t> bytes;
    };
    const BankImage img = write_bank_file(shared_bank());
    // Guest data is big-endian, so the high byte goes first whatever the host's order.
    const auto be32 = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    };
    // Each entry spoils one field of a good file. The 16-bit counts try both signs: 0xFFFF is -1,
    // and 0x7FFF is 32767 entries, more than the file can hold. The offset 0xFFFFFFFC tests the
    // bounds sum: with a record's size added in 32 bits it wraps round to a small number that
    // would seem to fit.
    const Case cases[] = {
        {"negative bank count", 2, {0xFF, 0xFF}},
        {"bank count past the file", 2, {0x7F, 0xFF}},
        {"bank outside", 4, be32(0x100000)},
        {"negative instrument count", img.bank_offsets[0], {0x80, 0x00}},
        {"instrument outside", img.bank_offsets[0] + 12, be32(0x7FFFFFF0)},
        {"negative sound count", img.instrument_offsets[0] + 14, {0xFF, 0xFE}},
        {"sound count past the file", img.instrument_offsets[0] + 14, {0x7F, 0x00}},
        {"sound outside", img.instrument_offsets[0] + 16, be32(0xFFFFFFFC)},
        {"envelope outside", img.sound_offsets[0], be32(0x8000)},
        {"misaligned wave", img.sound_offsets[0] + 8, be32(2)},
        {"book too large", img.book_offsets[0], be32(9)},  // 9 x 2 x 16 > 256
        {"negative order", img.book_offsets[0], be32(0xFFFFFFFF)},
        {"negative predictor count", img.book_offsets[0] + 4, be32(0x80000000)},
        {"loop outside", img.wave_offsets[2] + 12, be32(0x7FFFF)},
        {"instrument marked patched", img.instrument_offsets[0] + 3, {1}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = img.file;
        std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + c.offset);
        rom_image.bytes(kMusicBankRom, file);
        load_rom();
        const unsigned long warnings = warning_count();
        // Read before the load, which moves heapNext on: the file is about to be placed here, and
        // with MusicBank left 0 there is no pointer to find it by afterwards.
        const GuestAddr buffer = peek<uint32_t>(AudioHeapRecord + AudioHeap::heapNext.offset);
        run(AudioDriver_LoadBanks);
        EXPECT_EQ(MusicBank(rdram).get(), 0u) << c.what;
        EXPECT_GT(warning_count(), warnings) << c.what;
        // Nothing was patched: the loaded file is the ROM's.
        EXPECT_EQ(peek_bytes(buffer, file.size()), file) << c.what;
    }
    // The revision mark: no instruments either.
    std::vector<uint8_t> file = img.file;
    // The rest of the file still fits, so the changed mark alone causes the refusal.
    file[1] = 0x32;
    rom_image.bytes(kMusicBankRom, file);
    load_rom();
    run(AudioDriver_LoadBanks);
    EXPECT_EQ(MusicBank(rdram).get(), 0u);
}

TEST_F(BankTest, SequenceDirectoryOffsetsBecomeRomAddresses) {
    struct Case {
        int16_t count;
        int32_t expect;
    };
    const std::vector<uint8_t> a(100, 1), b(40, 2);
    const std::vector<uint8_t> dir = write_sequence_file({a, b});
    // Only 2 matches the entries present. The bytes of -1 are 0xFFFF, and 0x7FFF entries would run
    // past the file; both give a count of 0.
    for (const Case& c : {Case{2, 2}, Case{0, 0}, Case{-1, 0}, Case{0x7FFF, 0}}) {
        std::vector<uint8_t> d = dir;
        d[2] = uint8_t(c.count >> 8);
        d[3] = uint8_t(c.count);
        rom_image.bytes(kSequenceFileRom, d);
        load_rom();
        run(AudioDriver_LoadSequences);
        EXPECT_EQ(SequenceCount(rdram).get(), c.expect) << c.count;
        const GuestAddr h = SequenceDirectory(rdram);
        if (c.expect == 2) {
            // An entry is an address and a length, from byte 4 on. The header takes 4 + 2 x 8 = 20
            // bytes and the data starts at the next multiple of 16, 0x20. The 100 bytes of a are
            // padded to 112, which puts b at 0x20 + 112, while the length stays 100.
            EXPECT_EQ(peek<uint32_t>(h + 4), kSequenceFileRom + 0x20);
            EXPECT_EQ(peek<uint32_t>(h + 8), 100u);
            EXPECT_EQ(peek<uint32_t>(h + 12), kSequenceFileRom + 0x20 + 112);
            EXPECT_EQ(peek<uint32_t>(h + 16), 40u);
        }
    }
}

}  // namespace
