// The English image's names through a save and its name-entry and slot screens, on the save
// screen's test world with an English name table: seven one-byte codes a name, name B at block
// 0x651 and summary 9, the summary's small fields as bytes.
#include <algorithm>

#include "game/en/save_names.h"
#include "game/kit/log.h"
#include "game/menus/save_names.h"
#include "game/rules/rule_records.h"
#include "menus/save_screen_fixture.h"

using namespace game;
using game::en::SlotSummary;
namespace st = save_state_no;
namespace hs = hotspot_id;

namespace {

// The English table's entry n starts with byte 0x21 + n, except one entry that repeats entry
// 5's byte (a table may give two codes one character).
constexpr uint32_t kRepeated = 150, kRepeatedOf = 5;
constexpr uint8_t character_of(uint32_t code) { return static_cast<uint8_t>(0x21 + (code == kRepeated ? kRepeatedOf : code)); }

std::vector<uint8_t> text_of(const std::vector<uint8_t>& codes) {
    std::vector<uint8_t> t;
    for (uint8_t c : codes) {
        if (c == kNameEnd) break;
        t.push_back(character_of(c));
    }
    t.push_back(0);
    return t;
}

std::vector<uint8_t> padded(std::vector<uint8_t> codes) {
    codes.resize(7, kNameEnd);
    return codes;
}

const std::vector<uint8_t> kDefaultA = {1, 2, 3, 4, 5, 6, 7};
const std::vector<uint8_t> kDefaultB = {10, 11, 12, 13, 14, 15, 16};

class EnglishSaveTest : public SaveScreenTest {
protected:
    static constexpr uint32_t kBlock = 0x803D0000u;
    static constexpr uint32_t kSummary = 0x803D2000u;

    EnglishSaveTest() {
        for (uint32_t n = 0; n < kNameCharacters; ++n) {
            poke<uint8_t>(kNameCharacterTable + 2 * n, character_of(n));
            poke<uint8_t>(kNameCharacterTable + 2 * n + 1, 0x7E);
        }
        poke_bytes(kDefaultFirstName, kDefaultA);
        poke_bytes(kDefaultSecondName, kDefaultB);
        // The summaries as the English start-up reset leaves them.
        run(func_80083EAC);
        en::reset_keyed_record_warning();
    }

    recomp_func_t* fn(uint32_t vram) { return get_function(static_cast<int32_t>(vram)); }

    // A save as a new game packs it, with these names, options, counter and completion.
    std::vector<uint8_t> english_save(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint8_t options,
                                      int16_t counter, uint16_t completion) {
        run(func_8008C3D4, {kBlock});
        std::vector<uint8_t> d = peek_bytes(kBlock, kSaveNoteBytes);
        const auto pa = padded(a), pb = padded(b);
        std::copy(pa.begin(), pa.end(), d.begin());
        std::copy(pb.begin(), pb.end(), d.begin() + en::block::kNameB);
        d[save_buffer::kOptions] = options;
        d[save_buffer::kParameter32] = static_cast<uint8_t>(counter >> 8);
        d[save_buffer::kParameter32 + 1] = static_cast<uint8_t>(counter);
        d[save_buffer::kCompletion] = static_cast<uint8_t>(completion >> 8);
        d[save_buffer::kCompletion + 1] = static_cast<uint8_t>(completion);
        return d;
    }
    std::vector<uint8_t> working_name(bool second) {
        return peek_bytes(screen().addr_of(SaveScreenContext::working) + (second ? SlotSummary::name_b.offset : SlotSummary::name_a.offset), 7);
    }
    View<SlotSummary> summary(uint32_t slot) { return View<SlotSummary>(rdram, PakSlotSummaries.at(slot)); }
    std::vector<uint8_t> name_codes(uint32_t slot, bool second) {
        return peek_bytes(summary(slot).addr() + (second ? SlotSummary::name_b.offset : SlotSummary::name_a.offset), 7);
    }
    void erase(int times) {
        for (int i = 0; i < times; ++i) frame(kB);
    }
};

// ---- names through a save ---------------------------------------------------------------------

struct NameCase {
    const char* what;
    std::vector<uint8_t> a;  // typed on the board; empty: the default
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
        if (c.a.size() < 7) ASSERT_TRUE(choose(hs::kOk, st::kFirstNameConfirm));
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
