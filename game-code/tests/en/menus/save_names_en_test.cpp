// The English image's names through a save: new game, save, slot list and load, the summary's
// fields, codes and text, and the warning when the keyed records reach name B.
#include "game/kit/log.h"
#include "game/rules/rule_records.h"
#include "en/menus/english_save_fixture.h"

using namespace game;
using namespace english_save;
using game::en::SlotSummary;
namespace st = save_state_no;
namespace hs = hotspot_id;

namespace {

// ---- names through a save ---------------------------------------------------------------------

struct NameCase {
    const char* what;
    std::vector<uint8_t> a;  // typed on the board (seven characters end the name by themselves)
    int erase_b;             // characters taken off the default name B
};

TEST_F(EnglishSaveTest, NamesSurviveNewGameSaveSlotListAndLoad) {
    const NameCase cases[] = {
        {"seven-character name A, shorter name B", {30, 31, 32, 33, 34, 35, 36}, 4},
        {"shorter name A, seven-character name B", {40, 41, 42}, 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 0; n < 16; ++n) os.notes[n] = {};
        os.pak_free_pages = 123;
        const std::vector<uint8_t> b(kDefaultB.begin(), kDefaultB.end() - c.erase_b);

        // New game into slot 1: A typed (the seventh character ends it), B the default made shorter.
        begin(false);
        ASSERT_TRUE(reach(st::kTitleMenu));
        ASSERT_TRUE(choose(hs::kPlay, st::kPlaySlot));
        ASSERT_TRUE(choose(hs::kSlot0 + 1, st::kFirstName));
        type(std::vector<uint16_t>(c.a.begin(), c.a.end()));
        if (c.a.size() < 7) {
            ASSERT_TRUE(choose(hs::kOk, st::kFirstNameConfirm));
        }
        ASSERT_TRUE(reach(st::kFirstNameConfirm));
        EXPECT_EQ(peek_bytes(NameString1, text_of(c.a).size()), text_of(c.a));
        ASSERT_TRUE(choose(hs::kYes, st::kSecondName));
        EXPECT_EQ(working_name(true), kDefaultB);
        erase(c.erase_b);
        ASSERT_TRUE(choose(hs::kOk, st::kSecondNameConfirm));
        ASSERT_TRUE(choose(hs::kYes, st::kOptions));
        ASSERT_TRUE(point(hs::kOk));
        frame(kA);
        ASSERT_TRUE(reach(st::kEnd));
        finish();
        const int note = note_of(1);
        ASSERT_GE(note, 0);
        const std::vector<uint8_t> saved = os.notes[note].data;
        run(func_8008C3D4, {kBlock});
        const std::vector<uint8_t> fresh = peek_bytes(kBlock, kSaveNoteBytes);
        EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 7), padded(c.a));
        EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 7, saved.begin() + 10), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 10, saved.begin() + 100), std::vector<uint8_t>(fresh.begin() + 10, fresh.begin() + 100));
        EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 0x651, saved.begin() + 0x658), padded(b));

        // The slot list: the note read back into slot 1's summary.
        begin(false);
        ASSERT_TRUE(reach(st::kTitleMenu));
        EXPECT_EQ(summary(1)[SlotSummary::flags], slot_flag::kSaveThere);
        EXPECT_EQ(name_codes(1, false), padded(c.a));
        EXPECT_EQ(name_codes(1, true), padded(b));

        // Load: the slot's names become the texts again.
        ASSERT_TRUE(choose(hs::kPlay, st::kPlaySlot));
        ASSERT_TRUE(choose(hs::kSlot0 + 1, st::kOptions));
        EXPECT_EQ(peek_bytes(NameString1, text_of(c.a).size()), text_of(c.a));
        EXPECT_EQ(peek_bytes(NameString2, text_of(b).size()), text_of(b));
        ASSERT_TRUE(point(hs::kOk));
        frame(kA);
        ASSERT_TRUE(reach(st::kEnd));
        finish();
        EXPECT_EQ(peek_bytes(NameString1, text_of(c.a).size()), text_of(c.a));
        EXPECT_EQ(peek_bytes(NameString2, text_of(b).size()), text_of(b));

        // Saving the running game turns the texts back into the same codes; bytes 7 to 9 are not
        // the names' and are left alone.
        recomp::guest::fill_guest(rdram, kBlock, 0xAB, kSaveNoteBytes);
        run(fn(0x8008C854), {kBlock});
        const std::vector<uint8_t> again = peek_bytes(kBlock, kSaveNoteBytes);
        EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + 7), padded(c.a));
        EXPECT_EQ(std::vector<uint8_t>(again.begin() + 7, again.begin() + 10), (std::vector<uint8_t>{0xAB, 0xAB, 0xAB}));
        EXPECT_EQ(std::vector<uint8_t>(again.begin() + 0x651, again.begin() + 0x658), padded(b));
    }
}

TEST_F(EnglishSaveTest, SummaryFieldsFromABlock) {
    const std::vector<uint8_t> a = {1, 2, 3, 4, 5, 6, 7}, b = {8, 9};
    // Options: stick code 2, text rate code 1, flag 1.
    const std::vector<uint8_t> block = english_save(a, b, 0x23, 0x1234, 0x012A);
    poke_bytes(kBlock, block);
    recomp::guest::fill_guest(rdram, kSummary, 0, SlotSummary::kSize);
    store<uint16_t>(rdram, kSummary, slot_flag::kUsable);
    run(fn(0x8008C558), {kSummary, kBlock});
    const View<SlotSummary> s(rdram, kSummary);
    EXPECT_EQ(s[SlotSummary::flags], slot_flag::kSaveThere);
    EXPECT_EQ(peek_bytes(kSummary + 2, 7), a);
    EXPECT_EQ(peek_bytes(kSummary + 9, 7), padded(b));
    EXPECT_EQ(s[SlotSummary::counter], 0x1234);
    EXPECT_EQ(s[SlotSummary::percent], 0x2A);  // the completion's low byte
    EXPECT_EQ(s[SlotSummary::text_rate_code], 1);
    EXPECT_EQ(s[SlotSummary::saved_flag_code], 1);
    EXPECT_EQ(s[SlotSummary::stick_code], 2);

    // The options byte back from the summary; the names back into a block.
    recomp::guest::fill_guest(rdram, kBlock, 0, kSaveNoteBytes);
    run(fn(0x8008C528), {kBlock, kSummary});
    EXPECT_EQ(peek<uint8_t>(kBlock + save_buffer::kOptions), 0x23);
    run(fn(0x8008C4AC), {kBlock, kSummary});
    EXPECT_EQ(peek_bytes(kBlock, 10), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 0, 0, 0}));
    EXPECT_EQ(peek_bytes(kBlock + 0x651, 8), (std::vector<uint8_t>{8, 9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}));

    // Applying the summary: names as text, the options mapped to the game's settings.
    run(fn(0x8008C6E0), {kSummary});
    EXPECT_EQ(peek_bytes(NameString1, 8), text_of(a));
    EXPECT_EQ(peek_bytes(NameString2, 3), text_of(b));
    EXPECT_EQ(TextDefaultSpeedIndex(rdram), kTextRates[1]);
    EXPECT_EQ(SavedOptionFlag(rdram), 1u);
    EXPECT_EQ(MoveSpeedSetting(rdram), kStickSettings[2]);
}

TEST_F(EnglishSaveTest, AClearedSummaryIsAnEmptySlot) {
    for (uint32_t slot = 0; slot < kSaveSlots; ++slot) {
        recomp::guest::fill_guest(rdram, summary(slot).addr(), 0x5A, SlotSummary::kSize);
        run(fn(0x8008C0D8), {summary(slot).addr()});
        EXPECT_EQ(summary(slot)[SlotSummary::flags], 0);
        EXPECT_EQ(peek_bytes(summary(slot).addr() + 2, 14), std::vector<uint8_t>(14, 0xFF));
        EXPECT_EQ(summary(slot)[SlotSummary::counter], 1);
        EXPECT_EQ(peek_bytes(summary(slot).addr() + 0x12, 4), std::vector<uint8_t>(4, 0));
    }
    EXPECT_EQ(run(func_8008C160), 0);
    EXPECT_EQ(run(func_8008C1F0), 0);
}

// ---- codes and text ---------------------------------------------------------------------------

struct CodesCase {
    const char* what;
    std::vector<uint8_t> codes;
    uint32_t limit;
    int32_t count;
    std::vector<uint8_t> text;
};

TEST_F(EnglishSaveTest, CodesToText) {
    const CodesCase cases[] = {
        {"seven codes", {0, 1, 2, 3, 4, 5, 6}, 14, 14, {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0}},
        {"the end mark", {0, 1, 0xFF, 3}, 14, 4, {0x21, 0x22, 0}},
        {"the limit", {0, 1, 2, 3}, 4, 4, {0x21, 0x22, 0}},
        {"the last code of the board's second page", {173, 0xFF}, 14, 2, {0x21 + 173, 0}},
        // Past the board's 174 codes lie other game data: the code ends the name.
        {"a code past the table", {0, 1, 174, 2}, 14, 4, {0x21, 0x22, 0}},
        {"a damaged code", {200, 1}, 14, 0, {0}},
    };
    // Bytes past the table are format characters, which the slot list must never print.
    poke_bytes(kNameCharacterTable + 2 * kNameCharacters, std::vector<uint8_t>(2 * 82, '%'));
    for (const CodesCase& c : cases) {
        SCOPED_TRACE(c.what);
        poke_bytes(kSummary, c.codes);
        recomp::guest::fill_guest(rdram, kBlock, 0xCC, 16);
        EXPECT_EQ(run(fn(0x8008BE0C), {kBlock, kSummary, c.limit}), c.count);
        EXPECT_EQ(peek_bytes(kBlock, c.text.size()), c.text);
    }
}

struct TextCase {
    const char* what;
    std::vector<uint8_t> text;
    int32_t count;
    std::vector<uint8_t> codes;
};

TEST_F(EnglishSaveTest, TextToCodes) {
    const TextCase cases[] = {
        {"seven characters", {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0}, 7, {0, 1, 2, 3, 4, 5, 6}},
        {"a short text", {0x30, 0x31, 0}, 2, {15, 16, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"more than seven", {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0}, 7, {0, 1, 2, 3, 4, 5, 6}},
        // Two entries start with one byte: the lower code.
        {"a repeated character", {character_of(kRepeated), 0}, 1, {kRepeatedOf, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        // A byte no entry starts with ends the conversion.
        {"a byte the table lacks", {0x21, 0x01, 0x22, 0}, 1, {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"an empty text", {0}, 0, std::vector<uint8_t>(7, 0xFF)},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        poke_bytes(kSummary, c.text);
        recomp::guest::fill_guest(rdram, kBlock, 0xCC, 16);
        EXPECT_EQ(run(fn(0x8008BEE0), {kBlock, kSummary, 7u}), c.count);
        EXPECT_EQ(peek_bytes(kBlock, 8), [&] {
            auto w = c.codes;
            w.push_back(0xCC);
            return w;
        }());
    }
}

// Name B shares bytes with the keyed records past 1,423 of them: a warning once a run.
TEST_F(EnglishSaveTest, MoreKeyedRecordsThanRoomBeforeNameBWarnOnce) {
    const uint32_t kept = KeyedRecordCount(rdram);
    for (uint32_t f : {0x8008C854u, 0x8008C4ACu}) {
        en::reset_keyed_record_warning();
        KeyedRecordCount(rdram) = 1423u;
        const unsigned long before = warning_count();
        run(fn(f), {kBlock, kSummary});
        EXPECT_EQ(warning_count(), before) << std::hex << f;
        KeyedRecordCount(rdram) = 1424u;
        run(fn(f), {kBlock, kSummary});
        EXPECT_EQ(warning_count(), before + 1) << std::hex << f;
        run(fn(f), {kBlock, kSummary});
        EXPECT_EQ(warning_count(), before + 1) << std::hex << f;
        KeyedRecordCount(rdram) = kept;
    }
}

}  // namespace
