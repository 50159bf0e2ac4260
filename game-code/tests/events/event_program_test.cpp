/*
 * Checks how event programs are found, built and interpreted. func_8000C584 loads a numbered
 * program into the pool, func_8000C778 builds one from the current script key, and func_8000CC44
 * runs either kind until an event or the end, leaving key and area in the control record. That
 * record also holds the position in the program, so a second run goes on behind the last event.
 * Failure cases compare the number of used pool blocks before and after, to show that nothing
 * stays allocated.
 */
#include "events/event_test_support.h"
#include "game/rules/event_flags.h"

using namespace game;
using game::testing::be_words;
using game::testing::event_rom_of;
using game::testing::EventTest;
using game::testing::KeyedScript;
using game::testing::NumberedProgram;
using game::testing::RomBuilder;
using game::testing::write_programs;
using game::testing::write_scripts;

namespace {

constexpr uint16_t EV = 0xC000, SEP = 0xC001, IF = 0xC002, ELSE = 0xC003, ENDIF = 0xC004, JUMP = 0xC005, END = 0xC006;

// The control record itself lives in the pool, so lay_out_pool must come before its allocation.
class EventProgramTest : public EventTest {
protected:
    EventProgramTest() {
        lay_out_pool();
        rec_ = temp_alloc(EventControlRecord::kSize);
        reset_record();
    }
    // Sets the values that the cases expect when a run stores nothing: key 0, 0, 0 and area -1,
    // -1.
    void reset_record() {
        const View<EventControlRecord> r = record();
        r[EventControlRecord::area_a] = int16_t{-1};
        r[EventControlRecord::area_b] = int16_t{-1};
        for (auto k : {EventControlRecord::key0, EventControlRecord::key1, EventControlRecord::key2}) r[k] = int16_t{0};
    }
    View<EventControlRecord> record() { return View<EventControlRecord>(rdram, rec_); }
    int32_t load(int32_t number) { return run(func_8000C584, {rec_, static_cast<uint32_t>(number)}); }
    int32_t run_program() { return run(func_8000CC44, {rec_}); }
    std::vector<int16_t> key() {
        const View<EventControlRecord> r = record();
        return {r[EventControlRecord::key0], r[EventControlRecord::key1], r[EventControlRecord::key2]};
    }
    std::pair<int16_t, int16_t> area() { return {record()[EventControlRecord::area_a], record()[EventControlRecord::area_b]}; }
    void set_flag(int32_t f, bool on) { run(on ? func_8005F0DC : func_8005F268, {f}); }
    // The free blocks and used blocks of the pool, as a count of used ones.
    int used_blocks() {
        // Walks the block chain from base to end: the word at +4 is the next header, and bit 0 of
        // the word at +12 marks a used block. The control record counts too, so only differences
        // between two calls mean anything.
        int used = 0;
        for (uint32_t h = peek<uint32_t>(TempHeapBase.addr); h != peek<uint32_t>(TempHeapEnd.addr); h = peek<uint32_t>(h + 4)) {
            used += (peek<uint32_t>(h + 12) & 1u) != 0;
        }
        return used;
    }

    uint32_t rec_ = 0;
};

// Program data starts this far into the data (so absolute offsets differ from buffer offsets).
constexpr uint32_t kFirst = 0x40;

TEST_F(EventProgramTest, ProgramsStopAtTheirEventOrEndWord) {
    struct Case {
        const char* what;
        std::vector<uint16_t> words;
        std::vector<int32_t> flags_set;
        int32_t result;
        std::vector<int16_t> key;
        std::pair<int16_t, int16_t> area;
    };
    // The marker event: key 2, 2, 2 with area 3, 3 shows that the run got past whatever stood in
    // front of it.
    const std::vector<uint16_t> ev2 = {EV, 2, 2, 2, SEP, 3, 3};
    auto with = [](std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // JUMP takes a byte offset into the program data as a high and a low word. kFirst + 12 is six
    // words in, just behind END 8, 8, so the marker plays. kFirst + 40 lies beyond a program of
    // ten words, or 20 bytes. The nested cases give the inner IF a set flag, so an inner block
    // wrongly entered would show up as a 1, 1, 1 or 4, 4, 4 key.
    const std::vector<Case> cases = {
        {"false block without else", with({IF, 5, EV, 1, 1, 1, SEP, 9, 9, ENDIF}, ev2), {}, 0, {2, 2, 2}, {3, 3}},
        {"false block with else", with({IF, 5, EV, 1, 1, 1, SEP, 9, 9, ELSE}, with(ev2, {ENDIF})), {}, 0, {2, 2, 2}, {3, 3}},
        {"true block", with({IF, 5, EV, 1, 1, 1, SEP, 9, 9, ELSE}, with(ev2, {ENDIF})), {5}, 0, {1, 1, 1}, {9, 9}},
        {"else reached from a true block skips its nested blocks",
         with({IF, 5, SEP, ELSE, EV, 1, 1, 1, SEP, 9, 9, IF, 7, EV, 4, 4, 4, SEP, 4, 4, ENDIF, ENDIF}, ev2), {5, 7}, 0, {2, 2, 2}, {3, 3}},
        {"nested blocks inside a false block",
         {IF, 5, IF, 6, EV, 1, 1, 1, SEP, 9, 9, ELSE, EV, 4, 4, 4, SEP, 4, 4, ENDIF, ELSE, EV, 5, 5, 5, SEP, 5, 5, ENDIF}, {6}, 0, {5, 5, 5}, {5, 5}},
        {"jump forward by data offset", with({JUMP, 0, kFirst + 12, END, 8, 8}, ev2), {}, 0, {2, 2, 2}, {3, 3}},
        {"jump past the program ends it", with({JUMP, 0, kFirst + 40}, ev2), {}, -1, {0, 0, 0}, {-1, -1}},
        {"jumping back for ever ends it", with({SEP, IF, 5, ENDIF, JUMP, 0, kFirst}, ev2), {}, -1, {0, 0, 0}, {-1, -1}},
        {"end word", {SEP, ENDIF, 0x1234, END, 7, 8, EV, 1, 1, 1, SEP, 9, 9}, {}, -1, {0, 0, 0}, {7, 8}},
        {"running out of words", {SEP, ENDIF, 0x0042}, {}, -1, {0, 0, 0}, {-1, -1}},
        {"an event word cut short", {EV, 1, 1}, {}, -1, {0, 0, 0}, {-1, -1}},
        {"size 0", {}, {}, -1, {0, 0, 0}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RomBuilder rom(kRomSize);
        // Program 13 follows directly, so a size that ran on into it would fail the length check
        // below.
        write_programs(rom, {{12, c.words}, {13, {END, 1, 1}}}, kFirst);
        use_rom(rom);
        // Run before the case's flags are set, so that flags 5 to 7 do not carry over from the
        // case before.
        run(func_8005F01C);
        for (int32_t f : c.flags_set) set_flag(f, true);
        reset_record();
        ASSERT_EQ(load(12), 0);
        EXPECT_EQ(record()[EventControlRecord::program_offset], kFirst);
        // Two bytes a word: the ten words of the jump past the program give 20, and an empty
        // program gives 0.
        EXPECT_EQ(record()[EventControlRecord::end] - record()[EventControlRecord::program], 2 * c.words.size());
        EXPECT_EQ(run_program(), c.result);
        EXPECT_EQ(key(), c.key);
        EXPECT_EQ(area(), c.area);
        // Given back so that the loads do not pile up in the pool over the cases.
        run(TempHeap_Free, {record()[EventControlRecord::program].get()});
    }
}

// A jump to an offset in front of the loaded program ends the run, however the memory there
// reads as program words.
TEST_F(EventProgramTest, AJumpBeforeTheProgramEndsTheRun) {
    RomBuilder rom(kRomSize);
    write_programs(rom, {{12, {JUMP, 0, kFirst - 32}}}, kFirst);
    use_rom(rom);
    // Seven words need 14 bytes. With the block header and rounding, the next block's data starts
    // 32 bytes further on, which the ASSERT below confirms; the jump to kFirst - 32 therefore
    // points exactly at this decoy.
    const uint32_t decoy = temp_alloc(14);
    ASSERT_EQ(load(12), 0);
    ASSERT_EQ(record()[EventControlRecord::program], decoy + 32);
    words_at(decoy, {EV, 7, 7, 7, SEP, 7, 7});  // 32 bytes before the program's data
    // Had the jump been followed, the run would give 0 with key 7, 7, 7.
    EXPECT_EQ(run_program(), -1);
    EXPECT_EQ(key(), (std::vector<int16_t>{0, 0, 0}));
    EXPECT_EQ(area(), (std::pair<int16_t, int16_t>{-1, -1}));
}

TEST_F(EventProgramTest, LoadFindsNumbersInBothSetsAndRefusesOthers) {
    RomBuilder rom(kRomSize);
    write_programs(rom, {{3, {END, 1, 1}}, {7, {EV, 4, 5, 6, SEP, 1, 2}}});
    // The second call fills the second set, so 612 is found only if the search goes on after the
    // first.
    write_programs(rom, {{500, {END, 5, 5}}, {612, {EV, 600, 1, 1, SEP, 8, 9}}});
    use_rom(rom);
    EXPECT_EQ(load(7), 0);
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(key(), (std::vector<int16_t>{4, 5, 6}));
    EXPECT_EQ(load(612), 0);
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(key(), (std::vector<int16_t>{600, 1, 1}));
    // Counted after the two successful loads, whose blocks are still held. The refused numbers
    // fall in a gap (4), between the sets (499), past the end (613), and at or below zero.
    const int before = used_blocks();
    for (int32_t n : {4, 499, 613, 0, -1}) EXPECT_EQ(load(n), -1) << n;
    EXPECT_EQ(used_blocks(), before);
}

// Index entries out of order give a size near 4 GiB: no block is found for it.
TEST_F(EventProgramTest, ASizeFromEntriesOutOfOrderLoadsNothing) {
    RomBuilder rom(kRomSize);
    // Program 12 starts at 0x100 and the next entry at 0xF0. The unsigned difference is
    // 0xFFFFFFF0, so the size is huge rather than negative.
    const std::vector<uint16_t> index = {12, 0, 0, 0x100, 0xFFFF, 0, 0, 0x0F0};
    rom.bytes(event_rom_of(kEventTables[0].index), be_words(index));
    use_rom(rom);
    const int before = used_blocks();
    EXPECT_EQ(load(12), -1);
    EXPECT_EQ(used_blocks(), before);
}

TEST_F(EventProgramTest, BuildingFromTheKeyPlaysTheScriptInItsOwnArea) {
    RomBuilder rom(kRomSize);
    // Script 9 comes first so that the lookup has to pass over an entry that does not match. In
    // script 10 the EV is not the first word, so it has to be searched for.
    write_scripts(rom, {{9, 9, 9, {SEP}}, {10, 1, 2, {0xC00B, EV, 5, 6, 0xC00C, SEP}}, {11, 0, 0, {0xC009, 0, SEP, EV, 1, 1, SEP}}}, 3);
    write_scripts(rom, {{700, 1, 2, {EV, 70, 71, SEP}}});
    use_rom(rom);
    // The current area becomes the END of the built program: when the script's event is over, the
    // game returns to 21, 22.
    CurrentAreaId.set(rdram, 21, 22);
    // Key 10 is in the first set of scripts and 700 in the second.
    for (int16_t k0 : {int16_t{10}, int16_t{700}}) {
        SCOPED_TRACE(k0);
        EventScriptKey(rdram, 0) = k0;
        EventScriptKey(rdram, 1) = 1;
        EventScriptKey(rdram, 2) = 2;
        reset_record();
        ASSERT_EQ(run(func_8000C778, {rec_}), 0);
        const uint32_t program = record()[EventControlRecord::program];
        const int16_t a = k0 == 10 ? 5 : 70, b = k0 == 10 ? 6 : 71;
        // Ten words, 20 bytes: the event with the key, the area taken from the script's EV, and
        // the END.
        EXPECT_EQ(peek_words(program, 10),
                  (std::vector<uint16_t>{EV, uint16_t(k0), 1, 2, SEP, uint16_t(a), uint16_t(b), END, 21, 22}));
        EXPECT_EQ(record()[EventControlRecord::end], program + 20);
        EXPECT_EQ(run_program(), 0);
        EXPECT_EQ(key(), (std::vector<int16_t>{k0, 1, 2}));
        EXPECT_EQ(area(), (std::pair<int16_t, int16_t>{a, b}));
        // The same record runs on behind the event and reaches END, so the result is now -1.
        EXPECT_EQ(run_program(), -1);
        EXPECT_EQ(area(), (std::pair<int16_t, int16_t>{21, 22}));
    }
}

TEST_F(EventProgramTest, BuildingFailsWithoutAnEventBlockAndLeavesNoBlock) {
    RomBuilder rom(kRomSize);
    // Script 11 has its EV only after the closing SEP, 12 has none, and 13 breaks off after one of
    // the two area words. Key 14 has no script at all.
    write_scripts(rom, {{11, 0, 0, {0xC009, 0, SEP, EV, 1, 1, SEP}}, {12, 0, 0, {0xC009, 0, 0xC00A}}, {13, 0, 0, {0xC009, EV, 4}}});
    use_rom(rom);
    const int before = used_blocks();
    for (int16_t k0 : {int16_t{11}, int16_t{12}, int16_t{13}, int16_t{14}}) {
        SCOPED_TRACE(k0);
        EventScriptKey(rdram, 0) = k0;
        EventScriptKey(rdram, 1) = 0;
        EventScriptKey(rdram, 2) = 0;
        EXPECT_EQ(run(func_8000C778, {rec_}), -1);
        // Checked for each key, so a block taken before the failure was noticed must have been
        // given back.
        EXPECT_EQ(used_blocks(), before);
    }
}

}  // namespace
