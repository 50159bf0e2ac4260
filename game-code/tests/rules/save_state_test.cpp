/*
 * Tests packing the rule state into a save image with func_8005F410 and restoring it with
 * func_8005FC18, which returns 1 on success and 0 on refusal. Most tests record state(), pack,
 * scramble the live state, unpack and compare. Others fix the byte layout of the image, corrupt
 * single bytes to see how far a refused restore gets, and load node tables up to the segment's
 * limit. The last test needs no guest memory and checks that overlapping test data is rejected.
 */
#include <random>

#include "game/rules/save_state.h"
#include "rules/rule_test_support.h"

using namespace game;
using game::testing::RuleData;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kImage = 0x80310000u;

class SaveStateTest : public RuleTest {
protected:
    SaveStateTest() {
        data.nodes.clear();
        // Record k gets key 3k + 1 and follow-up k % 4, so the expected values below can be worked
        // out from the index.
        for (int16_t k = 0; k < 300; ++k) data.nodes.push_back({static_cast<int16_t>(3 * k + 1), static_cast<uint8_t>(k % 4)});
        initialise(data);
        // The 0xEE fill covers the image and 16 guard bytes on either side, so a byte the packer
        // leaves alone can be recognised.
        poke_bytes(kImage - 16, Bytes(kSaveStateBytes + 32, 0xEE));
    }
    // Every byte this state consists of, in a fixed order (the state the image carries).
    Bytes state() {
        Bytes out = peek_bytes(EventFlags.addr, 64);
        out.push_back(RunBumpCount(rdram));
        for (uint32_t i = 0; i < 4; ++i) out.push_back(RuleDataStamp(rdram, i));
        const Bytes params = peek_bytes(CharacterParamsPointer(rdram), 84);
        out.insert(out.end(), params.begin(), params.end());
        for (const CharacterTableWord& t : kCharacterTableWords) {
            const Bytes table = peek_bytes(peek<uint32_t>(t.pointer_word), 18 * t.saved_records);
            out.insert(out.end(), table.begin(), table.end());
        }
        const Bytes records = peek_bytes(KeyedRecordTable(rdram), 6 * KeyedRecordCount(rdram));
        // Records are six bytes apart, but the first five are compared; the sixth is left out. The
        // record part therefore takes 5 bytes per record and comes last, which the refusal test
        // relies on to split the result.
        for (size_t i = 0; i < records.size(); i += 6) out.insert(out.end(), records.begin() + i, records.begin() + i + 5);
        return out;
    }
    // Leaves the stamp, the keys and the follow-ups alone: they belong to the loaded rule data,
    // and an image whose stamp or follow-ups disagree with it is refused.
    void scramble(uint32_t seed) {
        std::mt19937 rng(seed);
        auto byte = [&] { return static_cast<uint8_t>(rng()); };
        for (uint32_t i = 0; i < 64; ++i) EventFlags(rdram, i) = byte();
        RunBumpCount(rdram) = byte();
        for (uint32_t k = 0; k < 42; ++k) set_param(k, static_cast<int16_t>(rng()));
        for (const CharacterTableWord& t : kCharacterTableWords) {
            const uint32_t table = peek<uint32_t>(t.pointer_word);
            for (uint32_t b = 0; b < 18 * t.saved_records; ++b) poke<uint8_t>(table + b, byte());
        }
        for (uint32_t j = 0; j < KeyedRecordCount(rdram); ++j) {
            View<KeyedRecord> r(rdram, record(j));
            // The image keeps two bits of class and four of count. Larger values would be cut off
            // by the pack, and the restored state could not equal the saved one.
            r[KeyedRecord::last_class] = static_cast<uint8_t>(rng() % 4);
            r[KeyedRecord::act_count] = static_cast<uint8_t>(rng() % 16);
        }
    }
    RuleData data;
};

TEST_F(SaveStateTest, PackScrambleUnpackRestoresTheState) {
    scramble(1);
    const Bytes saved = state();
    run(func_8005F410, {kImage});
    scramble(2);
    // Makes sure the second scramble really changed something; otherwise an unpack that did
    // nothing would pass.
    ASSERT_NE(state(), saved);
    EXPECT_EQ(run(func_8005FC18, {kImage}), 1);
    EXPECT_EQ(state(), saved);
}

TEST_F(SaveStateTest, LayoutOfTheImage) {
    set_param(0, 0x1234);
    set_param(41, -2);
    EventFlags(rdram, 0) = 0x81;
    EventFlags(rdram, 63) = 0x42;
    RunBumpCount(rdram) = 9;
    View<KeyedRecord>(rdram, record(2))[KeyedRecord::act_count] = 15;   // follow-up 2, class 3
    View<KeyedRecord>(rdram, record(1))[KeyedRecord::act_count] = 0x17;  // only the low four bits
    run(func_8005F410, {kImage});
    const Bytes image = peek_bytes(kImage, kSaveStateBytes);
    EXPECT_EQ(image[0x6E], 0x12);
    EXPECT_EQ(image[0x6F], 0x34);
    // Parameter 41 is the last, at 2 * 41 = 82, and -2 is 0xFFFE. The 84 parameter bytes end at
    // 0xC2, where the keyed bytes begin.
    EXPECT_EQ(image[0x6E + 82], 0xFF);
    EXPECT_EQ(image[0x6E + 83], 0xFE);
    // A keyed byte is follow-up << 6 | count << 2 | class. Record 2 gives 2, 15, 3 = 0xBF; record
    // 1 gives 1, 7, 3 = 0x5F, its count 0x17 cut to 7.
    EXPECT_EQ(image[0xC2 + 2], 0xBF);
    EXPECT_EQ(image[0xC2 + 1], 0x5F);
    EXPECT_EQ(image[0xC2 + 0], 0x03);
    EXPECT_EQ(image[0xC2 + 299], 0xC3);
    EXPECT_EQ(image[0xC2 + 300], 0xEE);  // past the records: not written
    EXPECT_EQ(image[0x16E6], 0x81);
    EXPECT_EQ(image[0x1725], 0x42);
    EXPECT_EQ(image[0x1726], 9);
    // The record count as a big-endian word, 0x12C = 300, followed by the four stamp bytes.
    EXPECT_EQ(Bytes(image.begin() + 0x1728, image.begin() + 0x1730), (Bytes{0, 0, 1, 0x2C, 0x52, 0x44, 0x01, 0x07}));
    // Each table from record 0, its slots big-endian, as many records as the layout holds.
    const uint32_t offsets[] = {0x0AF2, 0x0D0E, 0x0D56, 0x0C24, 0x0CD8, 0x0C48, 0x10A4, 0x1548, 0x13E0, 0x0A86, 0x0ABC};
    for (uint32_t t = 0; t < kCharacterTableCount; ++t) {
        // Checks the first and the last saved record, each at slot 8, the last of nine two-byte
        // slots, so a wrong offset, stride or record count shows up.
        for (uint32_t r : {0u, kCharacterTableWords[t].saved_records - 1}) {
            const int16_t v = RuleData::table_value(t, r, 8);
            const uint32_t at = offsets[t] + 18 * r + 16;
            EXPECT_EQ(image[at], static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8)) << t;
            EXPECT_EQ(image[at + 1], static_cast<uint8_t>(v)) << t;
        }
    }
    // The bytes other writers own, and the guards around the buffer.
    for (uint32_t at : {0x00u, 0x09u, 0x0Au, 0x63u, 0x64u, 0x65u, 0x66u, 0x67u, 0x68u, 0x6Bu, 0x6Cu, 0x6Du, 0x1727u}) {
        EXPECT_EQ(image[at], 0xEE) << std::hex << at;
    }
    for (uint32_t at = 0x1730; at < kSaveStateBytes; ++at) ASSERT_EQ(image[at], 0xEE) << std::hex << at;
    EXPECT_EQ(peek_bytes(kImage - 16, 16), Bytes(16, 0xEE));
    EXPECT_EQ(peek_bytes(kImage + kSaveStateBytes, 16), Bytes(16, 0xEE));
}

TEST_F(SaveStateTest, UnpackWritesNothingOutsideItsState) {
    run(func_8005F410, {kImage});
    const Bytes image = peek_bytes(kImage, kSaveStateBytes);
    EXPECT_EQ(run(func_8005FC18, {kImage}), 1);
    // Unpacking reads the image and must leave it byte for byte as it was.
    EXPECT_EQ(peek_bytes(kImage, kSaveStateBytes), image);
}

TEST_F(SaveStateTest, ASaveOfOtherRuleDataIsRefusedAfterItsPartialRestore) {
    scramble(3);
    run(func_8005F410, {kImage});
    const Bytes packed = peek_bytes(kImage, kSaveStateBytes);
    const Bytes saved = state();
    struct Case {
        const char* what;
        uint32_t at;
        uint8_t value;
        // Tells whether all records are restored before the refusal. The count of 301 is refused
        // with all 300 already written, a wrong stamp before the first one.
        bool records_restored;
    } cases[] = {
        {"last stamp byte", 0x172F, 0x08, false},
        {"first stamp byte", 0x172C, 0x00, false},
        {"keyed byte 5's follow-up", 0xC2 + 5, 0x00, false},
        {"record count", 0x172B, 0x2D, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the good image with one byte changed, and from a live state that
        // differs from the saved one.
        poke_bytes(kImage, packed);
        poke<uint8_t>(kImage + c.at, c.value);
        scramble(4);
        const Bytes records_before = peek_bytes(KeyedRecordTable(rdram), 6 * 300);
        EXPECT_EQ(run(func_8005FC18, {kImage}), 0);
        const Bytes after = state();
        // Flags, run count and stamp bytes, parameters and tables are restored whatever follows.
        const size_t fixed = after.size() - 5 * 300;
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + fixed, saved.begin()));
        const Bytes records = peek_bytes(KeyedRecordTable(rdram), 6 * 300);
        // Record 5 has follow-up 1, so a byte of 0x00 does not match it: records 0 to 4 are
        // already restored and the rest keep their scrambled values.
        const uint32_t restored = c.records_restored ? 300 : c.at == 0xC2 + 5 ? 5 : 0;
        for (uint32_t j = 0; j < 300; ++j) {
            // The saved state holds 5 bytes per record and raw memory 6, so record 5 starts 25
            // bytes into one and 30 into the other.
            const Bytes& want = j < restored ? Bytes(saved.begin() + fixed + 5 * j, saved.begin() + fixed + 5 * j + 5)
                                             : Bytes(records_before.begin() + 6 * j, records_before.begin() + 6 * j + 5);
            ASSERT_EQ(Bytes(records.begin() + 6 * j, records.begin() + 6 * j + 5), want) << j;
        }
    }
}

TEST_F(SaveStateTest, TablesShorterThanTheLayoutStayInsideTheirBlocks) {
    RuleData shorter = data;
    // With one row per table, scramble and unpack still write saved_records rows, so the blocks
    // must have room for the layout, not just for the rows loaded.
    for (auto& t : shorter.tables) t.count = 1;
    initialise(shorter);
    scramble(5);
    const Bytes saved = state();
    run(func_8005F410, {kImage});
    scramble(6);
    EXPECT_EQ(run(func_8005FC18, {kImage}), 1);
    EXPECT_EQ(state(), saved);
    // Another initialisation finds the heap intact: the blocks' headers were not overrun.
    const int32_t free_space = run(SysMem_GetFreeSpace);
    run(func_8005D150);
    // Equal free space means this initialisation gave back as much as it took.
    EXPECT_EQ(run(SysMem_GetFreeSpace), free_space);
}

// The most nodes the segment holds: every keyed record and every table row is read as the
// segment has it, and a pack of the fresh state is restored.
TEST_F(SaveStateTest, TheLargestNodeTableLoadsAsWrittenAndItsFreshPackRestores) {
    RuleData full;
    full.nodes.clear();
    for (uint32_t k = 0; k < RuleData::kNodeRoom; ++k) full.nodes.push_back({static_cast<int16_t>(2 * k), static_cast<uint8_t>(k % 4)});
    initialise(full);
    // Stops here on a wrong count, since the loop below reads a record for every node.
    ASSERT_EQ(KeyedRecordCount(rdram), RuleData::kNodeRoom);
    int wrong = 0;
    for (uint32_t j = 0; j < RuleData::kNodeRoom; ++j) {
        const View<KeyedRecord> r(rdram, record(j));
        if (r[KeyedRecord::key] != full.nodes[j].key || r[KeyedRecord::follow_up] != full.nodes[j].follow_up) {
            // Just the first four mismatches are printed, but all are counted. int{} makes the
            // follow-up print as a number instead of a character.
            if (wrong++ < 4) ADD_FAILURE() << "keyed record " << j << ": key " << r[KeyedRecord::key].get() << ", follow-up " << int{r[KeyedRecord::follow_up].get()};
        }
    }
    EXPECT_EQ(wrong, 0);
    for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
        const uint32_t table = peek<uint32_t>(full.tables[i].pointer_word);
        for (uint32_t r = 0; r < full.tables[i].count; ++r) {
            for (uint32_t s = 0; s < ReactionKeySet::kSlots; ++s) ASSERT_EQ(peek<int16_t>(table + 18 * r + 2 * s), RuleData::table_value(i, r, s)) << i << " " << r << " " << s;
        }
    }
    run(func_8005F410, {kImage});
    EXPECT_EQ(run(func_8005FC18, {kImage}), 1);
}

// Test data whose regions would lie over each other is refused when it is laid out, naming both.
TEST(RuleDataLayout, RegionsThatWouldOverlapAreRefused) {
    struct Row {
        const char* name;
        uint32_t nodes;
        size_t bank0_text;  // characters of one message of bank 0
        const char* named;
    };
    // The node rows exceed the room for nodes; the text row is as long as the whole gap before the
    // block table.
    const Row rows[] = {
        {"one node past the room", RuleData::kNodeRoom + 1, 0, "the node table overlaps the header"},
        {"the save's most keyed records", kMaxKeyedRecords, 0, "the node table overlaps the header"},
        {"a bank-0 text into its block table", 5, RuleData::kBank0Table - RuleData::kBank0Data - RuleData::kBank0TextStart, "message bank 0's texts overlaps message bank 0's block table"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        RuleData data;
        data.nodes.clear();
        for (uint32_t k = 0; k < r.nodes; ++k) data.nodes.push_back({static_cast<int16_t>(k), 0});
        if (r.bank0_text != 0) data.messages0 = {{std::string(r.bank0_text, 'x')}};
        try {
            (void)data.rom();
            // Reached only if rom() did not throw.
            ADD_FAILURE() << "laid out";
        } catch (const std::logic_error& e) {
            // The message must name the expected pair of regions, so a refusal for another reason
            // does not pass.
            EXPECT_NE(std::string(e.what()).find(r.named), std::string::npos) << e.what();
        }
    }
    // What fits is laid out.
    RuleData fits;
    // All nodes share key 1, which does not matter here: the data is laid out but not loaded.
    fits.nodes.assign(RuleData::kNodeRoom, {1, 0});
    // Two characters shorter than the refused text above, and accepted.
    fits.messages0 = {{std::string(RuleData::kBank0Table - RuleData::kBank0Data - RuleData::kBank0TextStart - 2, 'x')}};
    EXPECT_NO_THROW((void)fits.rom());
}

}  // namespace
