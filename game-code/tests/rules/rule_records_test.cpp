/*
 * Tests the searches over the keyed record table and the two updates of a record's last class and
 * act count. The fixture loads six nodes, alters one record and points the rule node buffer at
 * scratch memory. The searches take their key from a0, while the updates take it from that buffer,
 * so current_node must come before an update.
 */
#include "rules/rule_test_support.h"

using namespace game;
using game::testing::RuleData;

namespace {

class RuleRecordsTest : public RuleTest {
protected:
    RuleRecordsTest() {
        RuleData data;
        data.nodes = {{-5, 1}, {3, 2}, {7, 3}, {12, 0}, {40, 1}, {1885, 2}};
        initialise(data);
        // record() follows the table pointer, so this has to come after initialise. Key 3 now
        // differs from the fresh records, which hold class 3 and count 0.
        View<KeyedRecord>(rdram, record(1))[KeyedRecord::last_class] = 2;
        View<KeyedRecord>(rdram, record(1))[KeyedRecord::act_count] = 9;
        RuleNodeBuffer(rdram) = 0x80300000u;
    }
    void current_node(int16_t key) { poke<int16_t>(0x80300000u, key); }
    View<KeyedRecord> rec(uint32_t j) { return View<KeyedRecord>(rdram, record(j)); }
};

TEST_F(RuleRecordsTest, SearchesFindEveryKeyAndNothingBetween) {
    // The low 16 bits of a0 are the key, taken as signed: 0xFFFB finds -5 and 0x10003 finds 3. The
    // absent keys lie below, between and above the stored ones.
    struct Case {
        uint32_t a0;
        int32_t index, last_class, act_count, follow_up;
    } cases[] = {
        {uint32_t(-5), 0, 3, 0, 1}, {0xFFFB, 0, 3, 0, 1},        {3, 1, 2, 9, 2},          {0x10003, 1, 2, 9, 2},
        {1885, 5, 3, 0, 2},         {12, 3, 3, 0, 0},           {4, -1, -1, -1, -1},      {uint32_t(-6), -1, -1, -1, -1},
        {1886, -1, -1, -1, -1},     {0xFFFF, -1, -1, -1, -1},   {0, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a0);
        EXPECT_EQ(run(func_80061840, {c.a0}), c.index);
        EXPECT_EQ(run(func_80061348, {c.a0}), c.last_class);
        EXPECT_EQ(run(func_80061488, {c.a0}), c.act_count);
        EXPECT_EQ(run(func_800615C8, {c.a0}), c.follow_up);
        // This search returns the record's guest address, so a miss is 0 instead of -1.
        EXPECT_EQ(static_cast<uint32_t>(run(func_80061708, {c.a0})), c.index < 0 ? 0u : record(uint32_t(c.index)));
    }
}

TEST_F(RuleRecordsTest, EveryIndexOfEveryTableSizeIsFound) {
    for (uint32_t n = 0; n <= 9; ++n) {
        KeyedRecordCount(rdram) = n;
        for (uint32_t j = 0; j < 6; ++j) {
            const int16_t key = rec(j)[KeyedRecord::key];
            // With n = 2, key 3 is found at index 1, but key 7 is not found although its record is
            // still in memory.
            EXPECT_EQ(run(func_80061840, {int32_t(key)}), j < n ? int32_t(j) : -1) << n << " " << j;
        }
    }
}

TEST_F(RuleRecordsTest, ActCountStopsAtFifteen) {
    current_node(12);
    // Key 12 is record 3, the value returned even on the five calls after the count has reached
    // 15.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(run(func_80061030, {99}), 3);
    EXPECT_EQ(rec(3)[KeyedRecord::act_count], 15);
    rec(3)[KeyedRecord::act_count] = 20;  // only a damaged save gives this
    run(func_80061030);
    EXPECT_EQ(rec(3)[KeyedRecord::act_count], 15);
}

TEST_F(RuleRecordsTest, UpdatesUseTheWorkingCopysKeyNotA0) {
    current_node(7);
    // Here a0 is the new class and its low byte is stored: 0x102 becomes 2.
    EXPECT_EQ(run(func_800611EC, {0x102}), 2);
    EXPECT_EQ(rec(2)[KeyedRecord::last_class], 2);
    EXPECT_EQ(rec(3)[KeyedRecord::last_class], 3);
    // 12 is the key of record 3, yet record 2 is the one counted up, since the buffer holds 7.
    EXPECT_EQ(run(func_80061030, {12}), 2);
    EXPECT_EQ(rec(2)[KeyedRecord::act_count], 1);
    EXPECT_EQ(rec(3)[KeyedRecord::act_count], 0);
    // An absent key changes nothing.
    current_node(8);
    const auto before = peek_bytes(record(0), 6 * 6);
    EXPECT_EQ(run(func_800611EC, {1}), -1);
    EXPECT_EQ(run(func_80061030), -1);
    EXPECT_EQ(peek_bytes(record(0), 6 * 6), before);
}

}  // namespace
