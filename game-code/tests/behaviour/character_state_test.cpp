/*
 * Each test fills a RuleData, has the character state initialised from it in emulated memory, and
 * reads the result back through the guest addresses. The accepted cases go through initialise,
 * while the refused ones use install and then run func_8005D150 themselves, so that the exit
 * happens inside the assertion. Between them they cover start values, table placement, node lookup
 * by key, heap use over repeated runs, and the limits on the rule data.
 */
#include "game/loops/game_state.h"
#include "rules/rule_test_support.h"

using namespace game;
using game::testing::RuleData;

namespace {

class CharacterStateTest : public RuleTest {};

TEST_F(CharacterStateTest, StartValues) {
    // Every word is first given a value other than the one expected below, so an initialisation
    // that skipped one would show.
    BehaviourSyncFlag(rdram) = 1;
    CharacterObject(rdram) = 0x80200000;
    CharacterStartMotion(rdram) = 5;
    CharacterPlacementMode(rdram) = 2;
    RunBumpCount(rdram) = 4;
    AreaOneEntryLatch(rdram) = 1;
    CharacterResetWord(rdram) = 9;
    RuleData data;
    initialise(data);
    EXPECT_EQ(BehaviourSyncFlag(rdram), 0u);
    EXPECT_EQ(CharacterObject(rdram), 0u);
    EXPECT_EQ(CharacterStartMotion(rdram), 31);
    EXPECT_EQ(CharacterPlacementMode(rdram), 0);
    EXPECT_EQ(RunBumpCount(rdram), 0);
    EXPECT_EQ(AreaOneEntryLatch(rdram), 0u);
    EXPECT_EQ(CharacterResetWord(rdram), 0u);
    for (uint32_t i = 0; i < kCharacterParamCount; ++i) {
        // Parameters 0, 1, 28 and 29 start at 300, 32 at 1 and 33 at 3; the rest must be zero.
        const int16_t want = (i == 0 || i == 1 || i == 28 || i == 29) ? 300 : i == 32 ? 1 : i == 33 ? 3 : 0;
        EXPECT_EQ(param(i), want) << i;
    }
    EXPECT_EQ(KeyedRecordCount(rdram), data.nodes.size());
    EXPECT_EQ(RuleNodeTableSize(rdram), 18 * data.nodes.size());
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(RuleDataStamp(rdram, i), data.stamp[i]);
    for (uint32_t j = 0; j < data.nodes.size(); ++j) {
        const View<KeyedRecord> r(rdram, record(j));
        EXPECT_EQ(r[KeyedRecord::key], data.nodes[j].key);
        EXPECT_EQ(r[KeyedRecord::last_class], 3);
        EXPECT_EQ(r[KeyedRecord::act_count], 0);
        EXPECT_EQ(r[KeyedRecord::follow_up], data.nodes[j].follow_up);
    }
}

TEST_F(CharacterStateTest, TablesAreCopiedWherePointerWordsSay) {
    RuleData data;
    // Shuffle which table goes where and how long it is: table 0 names the last word, and so on.
    for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
        // Table 0 gets 5 records and the last entry's pointer word, table 1 gets 6 and the one
        // before it. An initialisation that assumed the listed order would fill the wrong tables.
        data.tables[i] = {5 + i, kCharacterTableWords[kCharacterTableCount - 1 - i].pointer_word};
    }
    // A table without records must still get a block, which the non-zero pointer check below
    // relies on.
    data.tables[3].count = 0;
    initialise(data);
    for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
        const CharacterTableWord& word = kCharacterTableWords[kCharacterTableCount - 1 - i];
        const uint32_t table = peek<uint32_t>(word.pointer_word);
        ASSERT_NE(table, 0u);
        // A table is at least saved_records long even when the rule data gives fewer; the records
        // past the given count must read as zero.
        const uint32_t records = std::max(data.tables[i].count, word.saved_records);
        for (uint32_t r = 0; r < records; ++r) {
            for (uint32_t s = 0; s < ReactionKeySet::kSlots; ++s) {
                const int16_t want = r < data.tables[i].count ? RuleData::table_value(i, r, s) : 0;
                ASSERT_EQ(peek<int16_t>(table + 18 * r + 2 * s), want) << i << " " << r << " " << s;
            }
        }
    }
}

TEST_F(CharacterStateTest, EmptyNodeTable) {
    RuleData data;
    data.nodes.clear();
    initialise(data);
    EXPECT_EQ(KeyedRecordCount(rdram), 0u);
    // With no nodes the table pointer is still set, and a lookup gives -1.
    EXPECT_NE(KeyedRecordTable(rdram), 0u);
    EXPECT_EQ(run(func_80061840, {3}), -1);
}

TEST_F(CharacterStateTest, OnlyTheCountedNodesOfALargerTableAreUsed) {
    RuleData data;
    data.node_count = 3;
    initialise(data);
    EXPECT_EQ(RuleNodeTableSize(rdram), RuleNode::kSize * data.nodes.size());
    // Key 12 is found at index 2, the last of the three counted nodes. Key 40 gives -1 although
    // the stored size still covers the whole table.
    EXPECT_EQ(run(func_80061840, {12}), 2);
    EXPECT_EQ(run(func_80061840, {40}), -1);
}

TEST_F(CharacterStateTest, RepeatedInitialisationLeavesTheHeapAsTheFirstDid) {
    initialise();
    const int32_t free_after_first = run(SysMem_GetFreeSpace);
    // A block lost in each round would add up over a hundred rounds and lower the free space.
    for (int i = 0; i < 100; ++i) {
        run(func_8005F01C);
        run(func_8005D150);
    }
    EXPECT_EQ(run(SysMem_GetFreeSpace), free_after_first);
    EXPECT_EQ(param(0), 300);
}

TEST_F(CharacterStateTest, ReinitialisationFreesTheRecordThePointerHoldsNow) {
    initialise();
    // The stats editor's fresh record replaces the first; that is the one the next run frees.
    const uint32_t first = CharacterParamsPointer(rdram);
    const uint32_t replacement = static_cast<uint32_t>(run(func_8005D2B0));
    CharacterParamsPointer(rdram) = replacement;
    run(func_8005D150);
    // A block's header is the 16 bytes before it, with the flag word at offset 12, so 4 bytes
    // before the data.
    auto flags = [&](uint32_t block) { return peek<uint32_t>(block - 16 + 12); };
    EXPECT_EQ(flags(first) & (kBlockUsed | kBlockLocked), kBlockUsed | kBlockLocked);  // the editor's now
    const uint32_t now = CharacterParamsPointer(rdram);
    EXPECT_NE(now, first);
    // Freed, or freed and taken again for the new record.
    EXPECT_TRUE(now == replacement || (flags(replacement) & kBlockUsed) == 0);
}

TEST_F(CharacterStateTest, RuleDataTheSaveImageCannotHoldIsRefused) {
    struct Case {
        const char* what;
        void (*change)(RuleData&);
        const char* message;
    } cases[] = {
        {"2,501 nodes", [](RuleData& d) { d.node_count = 2501; d.node_table_size = 18 * 2501; }, "2501 reaction nodes"},
        {"a negative count", [](RuleData& d) { d.node_count = 0xFFFFFFFFu; }, "reaction nodes"},
        {"a short node table", [](RuleData& d) { d.node_table_size = 18 * 5 - 1; }, "node table of 89 bytes"},
        {"an unknown pointer word", [](RuleData& d) { d.tables[4].pointer_word = 0x80180648; }, "character table 4: 0x80180648"},
        {"a pointer word twice", [](RuleData& d) { d.tables[6].pointer_word = d.tables[2].pointer_word; }, "named twice"},
        {"a count whose size wraps", [](RuleData& d) { d.tables[0].count = 0x0E38E38Fu; }, "character table 0: 238609295 records"},
    };
    // In the wrapping case 238609295 records of 18 bytes make 4294967310, which is 14 in 32 bits,
    // so a check on the byte size alone would let it pass.
    for (const Case& c : cases) {
        RuleData data;
        c.change(data);
        install(data);
        // The exit happens in a child process, so the remaining cases still run.
        EXPECT_EXIT(run(func_8005D150), ::testing::ExitedWithCode(1), c.message) << c.what;
    }
}

TEST_F(CharacterStateTest, TheLargestAcceptedRuleDataInitialises) {
    RuleData data;
    data.nodes.clear();
    // Node k has key 2k and class k & 3, so the last, 2499, has key 4998 and class 3. One node
    // more is refused.
    for (int16_t k = 0; k < 2500; ++k) data.nodes.push_back({static_cast<int16_t>(2 * k), static_cast<uint8_t>(k & 3)});
    data.nodes_over_header = true;
    initialise(data);
    EXPECT_EQ(run(func_80061840, {4998}), 2499);
    EXPECT_EQ(run(func_800615C8, {4998}), 3);
}

TEST_F(CharacterStateTest, AFullHeapIsAFatalErrorNamingTheBlock) {
    install(RuleData{});
    // Take all the heap.
    while (run(SysMem_HeapAllocMark, {0x10000u}) != 0) {
    }
    // The large requests leave gaps smaller than themselves; these small ones use them up until
    // nothing is granted.
    while (run(SysMem_HeapAllocMark, {16u}) != 0) {
    }
    EXPECT_EXIT(run(func_8005D150), ::testing::ExitedWithCode(1), "no room for a character table");
}

}  // namespace
