/*
 * Checks the 512 event flags, kept as bits in 64 guest bytes, and the completion percentage
 * derived from them. Setting or clearing a flag recomputes the percentage from a byte list of flag
 * numbers, and a set may also raise one of the milestone flags from 202 on. Tests poke bytes
 * directly where they need flags to change without that recomputation. The fixture clears the
 * flags and empties the list first, so a test names the flags that count before it sets any.
 */
#include "rules/rule_test_support.h"

using namespace game;

namespace {

class EventFlagsTest : public RuleTest {
protected:
    EventFlagsTest() {
        run(func_8005F01C);
        list({});
    }
    // Adds the end mark itself, so callers pass flag numbers alone. Entries are single bytes, and
    // 254 is still an ordinary flag number.
    void list(const std::vector<uint8_t>& flags) {
        std::vector<uint8_t> bytes = flags;
        bytes.push_back(kCompletionListEnd);
        poke_bytes(CompletionFlagList, bytes);
    }
    std::vector<uint8_t> flag_bytes() { return peek_bytes(EventFlags.addr, 64); }
};

// Flags count from 1: flag n is bit (n - 1) % 8 of byte (n - 1) / 8. For 100 that is 99, so byte
// 12 and bit 3. Whole-array compares also catch a stray write to another byte.
TEST_F(EventFlagsTest, FlagsLiveAtTheirBits) {
    struct Case {
        int32_t flag;
        uint32_t byte;
        uint8_t bit;
    } cases[] = {{1, 0, 0}, {8, 0, 7}, {9, 1, 0}, {100, 12, 3}, {512, 63, 7}};
    for (const Case& c : cases) {
        run(func_8005F01C);
        run(func_8005F0DC, {c.flag});
        std::vector<uint8_t> want(64, 0);
        want[c.byte] = static_cast<uint8_t>(1u << c.bit);
        EXPECT_EQ(flag_bytes(), want) << c.flag;
        EXPECT_TRUE(flag(c.flag));
        run(func_8005F268, {c.flag});
        EXPECT_EQ(flag_bytes(), std::vector<uint8_t>(64, 0)) << c.flag;
        EXPECT_FALSE(flag(c.flag));
    }
}

TEST_F(EventFlagsTest, NumbersWithoutABitReadClearAndWriteNothing) {
    for (int32_t n : {0, -1, 513, 0x7FFFFFFF}) {
        // The bytes at both ends are filled, so a clear that slipped onto a neighbouring flag
        // would show there, and a stray set would show in the zero bytes between them.
        poke<uint8_t>(EventFlags.addr, 0xFF);
        poke<uint8_t>(EventFlags.addr + 63, 0xFF);
        EXPECT_FALSE(flag(n)) << n;
        run(func_8005F0DC, {n});
        run(func_8005F268, {n});
        std::vector<uint8_t> want(64, 0);
        want[0] = want[63] = 0xFF;
        EXPECT_EQ(flag_bytes(), want) << n;
    }
    // The percentage is still recomputed.
    list({1, 9});
    poke<uint8_t>(EventFlags.addr, 0);
    // A stale 77 makes the recomputation visible: neither flag 1 nor flag 9 is set, so it must
    // become 0.
    CompletionPercent(rdram) = 77;
    run(func_8005F0DC, {0});
    EXPECT_EQ(CompletionPercent(rdram), 0);
}

// The share is counted over list entries, not over different flags: {10, 10, 11} with 10 set is 2
// of 3, so 66. An empty list gives 0 instead of dividing by zero.
TEST_F(EventFlagsTest, PercentageTruncatesAndCountsRepeats) {
    struct Case {
        std::vector<uint8_t> list;
        std::vector<int32_t> set;
        int32_t percent;
    } cases[] = {{{10, 11, 12}, {10}, 33}, {{10, 11, 12}, {10, 12}, 66}, {{10, 10, 11}, {10}, 66},
                 {{10, 11, 12}, {10, 11, 12}, 100}, {{}, {}, 0}, {{254}, {254}, 100}};
    for (const Case& c : cases) {
        run(func_8005F01C);
        list(c.list);
        for (int32_t f : c.set) run(func_8005F0DC, {f});
        EXPECT_EQ(run(func_8005F31C), c.percent);
        // Without a set call the stored percentage is not recomputed in that row, so the returned
        // value alone is compared.
        if (!c.set.empty()) {
            EXPECT_EQ(CompletionPercent(rdram), c.percent);
        }
    }
}

TEST_F(EventFlagsTest, OneSetRaisesAtMostOneMilestone) {
    list({1, 2, 3, 4, 5});
    for (int32_t f : {1, 2}) run(func_8005F0DC, {f});
    EXPECT_EQ(CompletionPercent(rdram), 40);
    EXPECT_FALSE(flag(202));
    // Poke two more so that the next set lifts 40 to 80 percent.
    poke<uint8_t>(EventFlags.addr, peek<uint8_t>(EventFlags.addr) | 0x04);
    run(func_8005F0DC, {4});
    EXPECT_EQ(CompletionPercent(rdram), 80);
    EXPECT_TRUE(flag(202));
    EXPECT_FALSE(flag(203));
    // Setting a set flag again still lets the next milestone come.
    run(func_8005F0DC, {4});
    EXPECT_TRUE(flag(203));
    EXPECT_FALSE(flag(204));
    // Clearing lowers the percentage and leaves the milestones.
    run(func_8005F268, {1});
    EXPECT_EQ(CompletionPercent(rdram), 60);
    EXPECT_TRUE(flag(202));
    EXPECT_TRUE(flag(203));
}

TEST_F(EventFlagsTest, SettingAMilestoneRecomputesNothing) {
    list({1, 2});
    run(func_8005F0DC, {1});
    EXPECT_TRUE(flag(202));
    EXPECT_EQ(CompletionPercent(rdram), 50);
    poke<uint8_t>(EventFlags.addr, 0x03);  // now 100 percent, not yet computed
    // Flag 203 is itself a milestone. Were the percentage recomputed here, it would jump to 100
    // and flag 204 could rise from inside the raising of another milestone.
    run(func_8005F0DC, {203});
    EXPECT_TRUE(flag(203));
    EXPECT_FALSE(flag(204));
    EXPECT_EQ(CompletionPercent(rdram), 50);
    // Flag 2 is already set through the poke, yet setting it again is what brings the percentage
    // up to date.
    run(func_8005F0DC, {2});
    EXPECT_EQ(CompletionPercent(rdram), 100);
    EXPECT_TRUE(flag(204));
}

TEST_F(EventFlagsTest, ClearingTheFlagsClearsThePercentage) {
    for (uint32_t i = 0; i < 64; ++i) poke<uint8_t>(EventFlags.addr + i, 0xA5);
    CompletionPercent(rdram) = 55;
    run(func_8005F01C);
    EXPECT_EQ(flag_bytes(), std::vector<uint8_t>(64, 0));
    EXPECT_EQ(CompletionPercent(rdram), 0);
}

}  // namespace
