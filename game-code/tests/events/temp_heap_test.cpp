/*
 * Runs the temp heap's layout, alloc, free and mark calls on guest memory and judges them by
 * return values, header words and the block list left behind. Sizes are counted in units of 16
 * bytes, and a block's count includes its own 16-byte header. The list runs from the address in
 * TempHeapBase to the end mark in TempHeapEnd, and walk() turns it into a vector while checking
 * its links. A pool has to be laid out before allocations can succeed; one test leaves that step
 * out on purpose. Fixed cases pin exact splits and merges, and a seeded random run checks the
 * general rules.
 */
#include <random>

#include "events/event_test_support.h"

using namespace game;
using game::testing::EventTest;

namespace {

class TempHeapTest : public EventTest {
protected:
    // A data pointer lies 16 bytes past its header, so p - 16 is the header, with the unit count
    // at +8 and the flags at +12.
    uint32_t units_of(uint32_t p) { return peek<uint32_t>(p - 16 + 8); }
    uint32_t flags_of(uint32_t p) { return peek<uint32_t>(p - 16 + 12); }
    uint32_t next_of(uint32_t header) { return peek<uint32_t>(header + 4); }
    int32_t release(uint32_t p) { return run(TempHeap_Free, {p}); }

    // The blocks tile the pool in address order, each linked both ways (the end mark's prev is
    // not kept up to date: nothing reads it). Returns (header, units, in use).
    struct Block {
        uint32_t header, units;
        bool used;
    };
    // Uses EXPECT rather than ASSERT because gtest's fatal checks need a function that returns
    // void; a broken list is reported and the walk goes on.
    std::vector<Block> walk() {
        std::vector<Block> blocks;
        const uint32_t base = peek<uint32_t>(TempHeapBase.addr), end = peek<uint32_t>(TempHeapEnd.addr);
        // The first block has no predecessor and must hold its own address as prev, hence prev
        // starts at base.
        uint32_t h = base, prev = base;
        // The cap ends the walk if damaged links form a ring that never reaches the end mark.
        while (h != end && blocks.size() < 10000) {
            EXPECT_EQ(peek<uint32_t>(h), prev) << std::hex << h;
            const uint32_t units = peek<uint32_t>(h + 8);
            // The next link and the unit count must agree: a block of 3 units at h is followed by
            // a header at h + 48.
            EXPECT_EQ(next_of(h), h + 16 * units) << std::hex << h;
            EXPECT_GT(units, 0u);
            blocks.push_back({h, units, (peek<uint32_t>(h + 12) & kTempBlockUsed) != 0});
            prev = h;
            h = next_of(h);
        }
        EXPECT_EQ(h, end);
        return blocks;
    }
};

TEST_F(TempHeapTest, LayoutAllocFreeCases) {
    // Each case lays a fresh pool out, runs its steps and checks the block list that results.
    enum Op { kAlloc, kFree, kClearInUse };  // the last forges a free block beside a free one
    struct Step {
        Op op;
        // The index counts every kAlloc step of the case, failed ones included, since those are
        // stored as 0.
        uint32_t arg;  // bytes to allocate, or index of an earlier allocation to free
        int64_t want;  // units taken (alloc; -1 = none) or the free's result
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::pair<uint32_t, bool>> blocks;  // units, in use
    };
    // Units are ((bytes + 15) >> 4) + 1, so 17 bytes take 2 data units plus the header, 3 in all.
    // The pool's 0x14FF units always add up: after blocks of 2, 3 and 2 units, 0x14F8 remain. In
    // the forged case a 5-unit free block gives up 2 units, and its remaining 3 join the 0x14FA
    // behind them to make 0x14FD. The largest request that fits is 0x14FE0 bytes, while 0x14FF0
    // would need 0x1500 units. For 0xFFFFFFF8 the 32-bit sum would wrap to a single unit, yet the
    // request must fail.
    const std::vector<Case> cases = {
        {"layout", {}, {{0x14FF, false}}},
        {"alloc 0 takes the header alone", {{kAlloc, 0, 1}}, {{1, true}, {0x14FE, false}}},
        {"alloc 1 and 16 take two units", {{kAlloc, 1, 2}, {kAlloc, 16, 2}}, {{2, true}, {2, true}, {0x14FB, false}}},
        {"alloc 17 takes three", {{kAlloc, 17, 3}}, {{3, true}, {0x14FC, false}}},
        {"exact fit writes no remainder", {{kAlloc, 16, 2}, {kAlloc, 32, 3}, {kAlloc, 16, 2}, {kFree, 1, 0}, {kAlloc, 32, 3}},
         {{2, true}, {3, true}, {2, true}, {0x14F8, false}}},
        {"split beside a free block merges the remainder", {{kAlloc, 64, 5}, {kClearInUse, 0, 0}, {kAlloc, 16, 2}},
         {{2, true}, {0x14FD, false}}},
        {"split before a used block",
         {{kAlloc, 64, 5}, {kAlloc, 16, 2}, {kAlloc, 16, 2}, {kFree, 1, 0}, {kFree, 0, 0}, {kAlloc, 16, 2}},
         {{2, true}, {5, false}, {2, true}, {0x14F6, false}}},
        {"free between two free blocks leaves one", {{kAlloc, 16, 2}, {kAlloc, 16, 2}, {kAlloc, 16, 2}, {kAlloc, 16, 2}, {kFree, 0, 0}, {kFree, 2, 0}, {kFree, 1, 0}},
         {{6, false}, {2, true}, {0x14F7, false}}},
        {"double free", {{kAlloc, 16, 2}, {kFree, 0, 0}, {kFree, 0, -1}}, {{0x14FF, false}}},
        {"a size whose units wrap finds no block", {{kAlloc, 0xFFFFFFF8u, -1}, {kAlloc, 0xFFFFFFFFu, -1}, {kAlloc, 0x14FF0, -1}},
         {{0x14FF, false}}},
        {"the whole pool", {{kAlloc, 0x14FE0, 0x14FF}, {kAlloc, 0, -1}}, {{0x14FF, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(SysMem_HeapInit);
        const uint32_t area = lay_out_pool();
        std::vector<uint32_t> taken;
        for (const Step& s : c.steps) {
            if (s.op == kAlloc) {
                const uint32_t p = temp_alloc(s.arg);
                if (s.want < 0) {
                    EXPECT_EQ(p, 0u) << s.arg;
                } else {
                    ASSERT_NE(p, 0u) << s.arg;
                    EXPECT_EQ(units_of(p), static_cast<uint32_t>(s.want)) << s.arg;
                    EXPECT_EQ(flags_of(p) & kTempBlockUsed, kTempBlockUsed);
                }
                taken.push_back(p);
            } else if (s.op == kClearInUse) {
                // The flags word is at header + 12, which is p - 4. Clearing it directly leaves
                // two free neighbours, a state that release() would have merged away.
                poke<uint32_t>(taken.at(s.arg) - 4, 0u);
            } else {
                EXPECT_EQ(release(taken.at(s.arg)), s.want) << "free of allocation " << s.arg;
            }
        }
        EXPECT_EQ(peek<uint32_t>(TempHeapBase.addr), area);
        EXPECT_EQ(peek<uint32_t>(TempHeapEnd.addr), area + 0x14FF0);
        std::vector<std::pair<uint32_t, bool>> got;
        for (const Block& b : walk()) got.emplace_back(b.units, b.used);
        EXPECT_EQ(got, c.blocks);
    }
}

TEST_F(TempHeapTest, AllocBeforeAnyLayoutFindsNothing) {
    // Even a request for 0 bytes needs a header unit, so it fails too when there is no pool.
    EXPECT_EQ(temp_alloc(0), 0u);
    EXPECT_EQ(temp_alloc(16), 0u);
}

TEST_F(TempHeapTest, DataSitsJustPastItsHeaderAndMarkSetsOnlyInUseBlocks) {
    const uint32_t area = lay_out_pool();
    const uint32_t a = temp_alloc(0), b = temp_alloc(40);
    EXPECT_EQ(a, area + 16);
    // The first block is a bare header, so its data address, area + 16, is also where the second
    // header starts.
    EXPECT_EQ(b, area + 32);
    run(TempHeap_Mark, {b, 0x1234u});
    EXPECT_EQ(flags_of(b), kTempBlockUsed | kTempBlockMarked);
    EXPECT_EQ(release(b), 0);
    // The header of b stays in place after the free because the block before it is in use, so its
    // flags can still be read.
    EXPECT_EQ(flags_of(b), kTempBlockMarked);  // other bits stay
    run(TempHeap_Mark, {b});
    EXPECT_EQ(flags_of(b), kTempBlockMarked);
}

TEST_F(TempHeapTest, LayingOutAgainDropsEverything) {
    const uint32_t area = lay_out_pool();
    for (int i = 0; i < 10; ++i) temp_alloc(100);
    run(TempHeap_Init, {area, kEventHeapBytes});
    ASSERT_EQ(walk().size(), 1u);
    // This request needs all 0x14FF units, so it succeeds only if none of the ten earlier blocks
    // still holds space.
    EXPECT_EQ(temp_alloc(0x14FE0), area + 16);
}

TEST_F(TempHeapTest, RandomRunsKeepTheBlockInvariants) {
    // A fixed seed makes the run repeatable, as the standard defines the output of mt19937
    // exactly.
    std::mt19937 rng(52);
    lay_out_pool(0x4000);
    std::vector<uint32_t> live;
    uint32_t failed = 0;
    for (int step = 0; step < 3000; ++step) {
        // Two steps in five free a block and the others allocate, so the number of live blocks
        // drifts upward until the pool runs short.
        if (!live.empty() && rng() % 5 < 2) {
            const size_t i = rng() % live.size();
            ASSERT_EQ(release(live[i]), 0);
            live.erase(live.begin() + static_cast<long>(i));
        } else {
            const uint32_t bytes = rng() % 3 == 0 ? rng() % 1024 : rng() % 64;
            const uint32_t p = temp_alloc(bytes);
            // A failed allocation is legal only when no free block is large enough; 100 bytes, for
            // example, need 8 units.
            if (p == 0) {
                ++failed;
                // No free block was large enough.
                for (const Block& b : walk()) EXPECT_TRUE(b.used || b.units < ((bytes + 15) >> 4) + 1);
                continue;
            }
            EXPECT_GE(units_of(p) * 16, bytes + 16);
            for (uint32_t q : live) EXPECT_NE(p, q);
            live.push_back(p);
        }
        if (step % 50 == 0) {
            const std::vector<Block> blocks = walk();
            // No two free blocks side by side, and every live block is in use.
            for (size_t i = 1; i < blocks.size(); ++i) EXPECT_FALSE(!blocks[i].used && !blocks[i - 1].used);
            size_t used = 0;
            for (const Block& b : blocks) used += b.used;
            EXPECT_EQ(used, live.size());
        }
    }
    EXPECT_GT(failed, 0u);  // the pool was filled at times
    // With everything released, merging must bring the pool back to one block, whatever order the
    // blocks were taken in.
    for (uint32_t p : live) ASSERT_EQ(release(p), 0);
    ASSERT_EQ(walk().size(), 1u);
}

}  // namespace
