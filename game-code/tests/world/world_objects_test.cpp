/*
 * Runs the game's world-object routines on the emulated memory and compares the outcome with
 * expected lists. Objects live in one linked pool list: held ones first, then those lying in
 * areas, grouped by area. Beside the list the routines keep a count for each kind, the head and
 * length of the current area's run, a draw slot in each node, and a cursor into the held part that
 * the bar is filled from. The tests change the list through create, add, move and delete calls,
 * then read it back with list(), which also checks links and counts.
 */
#include <functional>
#include <string>
#include <vector>

#include "game/graphics/gfx_setup.h"
#include "game/kit/log.h"
#include "game/world/world_objects.h"
#include "world/world_test_support.h"

using namespace game;
using Names = std::vector<std::string>;

namespace {

// The list operations one after another on one pool, each row checked for the whole list (order,
// links, kind counts), the current area's run and the held-object bar.
TEST_F(WorldTest, ListOperationsKeepOrderLinksCountsRunAndBar) {
    // The 0 ends the starting kinds, so the two 9s are not taken. Each kind goes in front of the
    // one before, which turns 3, 5 into the list 5, 3.
    poke_bytes(StartingHeldKinds, {3, 5, 0, 9, 9});
    run(func_8002856C, {0});
    // Nine nodes but eight runs, because the two 3s are neighbours and share one bar entry.
    const Names held8 = {"15", "14", "13", "12", "11", "10", "3", "3", "5"};
    auto with = [](Names a, const Names& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    uint32_t sixth = 0;
    struct Row {
        const char* what;
        std::function<void()> op;
        Names list;
        int16_t area_count;
        std::string area_head;  // "" = no run
        std::vector<uint8_t> bar;
    };
    // Each row starts from the state the row above left, so inserting or moving a row changes what
    // later rows must expect. Adding a held 3 to the list 5, 3 gives 3, 3, 5: the new node joins
    // its kind and the whole run comes to the front. The bar shows this only after a refresh.
    const std::vector<Row> rows = {
        {"boot", [] {}, {"5", "3"}, 0, "", {5, 3, 0, 0, 0, 0, 0, 0}},
        {"create here", [&] { create(1, 1, 7, 10.0f); }, {"5", "3", "7@1,1"}, 1, "7@1,1", {5, 3, 0, 0, 0, 0, 0, 0}},
        {"create elsewhere", [&] { create(2, 1, 8); }, {"5", "3", "7@1,1", "8@2,1"}, 1, "7@1,1", {5, 3, 0, 0, 0, 0, 0, 0}},
        {"create here behind", [&] { create(1, 1, 9); }, {"5", "3", "7@1,1", "9@1,1", "8@2,1"}, 2, "7@1,1", {5, 3, 0, 0, 0, 0, 0, 0}},
        {"delete the run's head", [&] { run(func_800299C4, {nth(2)}); }, {"5", "3", "9@1,1", "8@2,1"}, 1, "9@1,1", {5, 3, 0, 0, 0, 0, 0, 0}},
        {"delete the only node", [&] { run(func_800299C4, {nth(2)}); }, {"5", "3", "8@2,1"}, 0, "", {5, 3, 0, 0, 0, 0, 0, 0}},
        {"add a held kind", [&] { add_held(3); }, {"3", "3", "5", "8@2,1"}, 0, "", {5, 3, 0, 0, 0, 0, 0, 0}},
        {"refresh", [&] { run(func_80029ED8); }, {"3", "3", "5", "8@2,1"}, 0, "", {3, 5, 0, 0, 0, 0, 0, 0}},
        {"refresh at 7 runs",
         [&] {
             for (int16_t k : {10, 11, 12, 13, 14}) add_held(k);
             // Seven runs fill entries 0 to 6. The 99 marks entry 7 and is expected to survive,
             // since the refresh leaves the entry behind the last run alone.
             HeldKindBar(rdram, 7) = 99;
             run(func_80029ED8);
         },
         {"14", "13", "12", "11", "10", "3", "3", "5", "8@2,1"}, 0, "", {14, 13, 12, 11, 10, 3, 5, 99}},
        {"refresh at 8 runs",
         [&] {
             add_held(15);
             run(func_80029ED8);
         },
         with(held8, {"8@2,1"}), 0, "", {15, 14, 13, 12, 11, 10, 3, 5}},
        {"scroll forward one run",
         [&] {
             // The routine only returns the new cursor, so the caller has to store it. From 14 on
             // there are seven runs, and the last bar entry keeps the 5 of the previous refresh.
             HeldListCursor(rdram) = static_cast<uint32_t>(run(func_8002A22C, {0, 1}));
             run(func_80029ED8);
         },
         with(held8, {"8@2,1"}), 0, "", {14, 13, 12, 11, 10, 3, 5, 5}},
        {"scroll back one run",
         [&] {
             HeldListCursor(rdram) = static_cast<uint32_t>(run(func_8002A22C, {1, 2}));
             run(func_80029ED8);
         },
         with(held8, {"8@2,1"}), 0, "", {15, 14, 13, 12, 11, 10, 3, 5}},
        {"prune on area entry",
         [&] {
             // Area entry drops only the object in (4, 1). The other three stay, sorted by area
             // ids and not by creation order, and the held objects are untouched.
             create(3, 5, 16);
             create(4, 1, 17);
             create(1, 4, 18);
             create(0, 3, 19);
             run(func_8002856C, {1});
         },
         with(held8, {"19@0,3", "18@1,4", "8@2,1", "16@3,5"}), 0, "", {15, 14, 13, 12, 11, 10, 3, 5}},
        {"a sixth area object",
         [&] {
             // The loop leaves the node of kind 25 in sixth, the one that finds no free draw slot.
             for (int16_t k = 20; k <= 25; ++k) sixth = create(1, 1, k);
         },
         with(held8, {"19@0,3", "20@1,1", "21@1,1", "22@1,1", "23@1,1", "24@1,1", "25@1,1", "18@1,4", "8@2,1", "16@3,5"}),
         6, "20@1,1", {15, 14, 13, 12, 11, 10, 3, 5}},
        // Created with the held ids, an object goes after every held one (not after the cursor
        // as an added held object does), takes no draw slot and leaves the bar to a refresh.
        {"create held",
         [&] {
             const uint32_t n = create(kHeldArea, 0, 2, 5.0f);
             ASSERT_NE(n, 0u);
             EXPECT_EQ(peek<uint8_t>(n + WorldObject::drawSlot.offset), kNoDrawSlot);
         },
         with(held8, {"2", "19@0,3", "20@1,1", "21@1,1", "22@1,1", "23@1,1", "24@1,1", "25@1,1", "18@1,4", "8@2,1", "16@3,5"}),
         6, "20@1,1", {15, 14, 13, 12, 11, 10, 3, 5}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.op();
        EXPECT_EQ(list(), r.list);
        EXPECT_EQ(AreaObjectCount(rdram), r.area_count);
        const uint32_t head = AreaObjectList(rdram);
        // Without a run the head is 0, which is no node, so describe must not be called on it.
        EXPECT_EQ(head == 0 ? std::string() : describe(head), r.area_head);
        EXPECT_EQ(bar(), r.bar);
    }
    // Five slots for six objects: the sixth has none, and its sprite cannot be set.
    std::vector<int> slots;
    // Following next is enough here because the area's objects lie side by side in the list.
    for (uint32_t n = AreaObjectList(rdram), i = 0; i < 6; ++i, n = peek<uint32_t>(n + WorldObject::next.offset)) {
        slots.push_back(peek<uint8_t>(n + WorldObject::drawSlot.offset));
    }
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 4, 255}));
    EXPECT_EQ(run(func_80029538, {sixth, 0x143u, 0u}), -1);
    // Deleting one of the five frees its slot for the next object of the area.
    run(func_800299C4, {AreaObjectList(rdram).get()});
    // The deleted head had slot 0. The new object gets it, while the older object without a slot
    // does not move up.
    EXPECT_EQ(peek<uint8_t>(create(1, 1, 26) + WorldObject::drawSlot.offset), 0);
}

TEST_F(WorldTest, UnlinkingAloneKeepsTheNodesLinksDeletingClearsThem) {
    const uint32_t a = create(2, 2, 4), b = create(2, 2, 5), c = create(2, 2, 6);
    // Unlinking joins a and c but leaves b's own prev and next as they were, so b still points at
    // its old neighbours.
    run(func_80029394, {b});
    EXPECT_EQ(peek<uint32_t>(b + WorldObject::prev.offset), a);
    EXPECT_EQ(peek<uint32_t>(b + WorldObject::next.offset), c);
    EXPECT_EQ(peek<uint32_t>(a + WorldObject::next.offset), c);
    EXPECT_EQ(peek<uint32_t>(c + WorldObject::prev.offset), a);
    // The second argument is the node that b goes behind, which restores the order 4, 5, 6.
    run(func_800291B4, {b, a});
    EXPECT_EQ(list(), (Names{"4@2,2", "5@2,2", "6@2,2"}));
    run(func_800299C4, {b});
    EXPECT_EQ(peek<uint32_t>(b + WorldObject::prev.offset), 0u);
    EXPECT_EQ(peek<uint32_t>(b + WorldObject::next.offset), 0u);
    EXPECT_EQ(peek<int16_t>(b + WorldObject::kind.offset), 0);
    EXPECT_EQ(list(), (Names{"4@2,2", "6@2,2"}));
}

// Moving a node out of the current area's run updates the run as deleting does; moving one in
// enters it.
TEST_F(WorldTest, MovingUpdatesTheCurrentRun) {
    // This entry call sets up the draw slots that the slot checks below depend on.
    run(func_8002856C, {1});
    const uint32_t a = create(1, 1, 4), b = create(1, 1, 5);
    // The run's head leaves for (2, 1): b becomes the head, the length drops to 1, and slot 0 is
    // given back.
    run(func_80029E48, {a, 2, 1});
    EXPECT_EQ(list(), (Names{"5@1,1", "4@2,1"}));
    EXPECT_EQ(AreaObjectCount(rdram), 1);
    EXPECT_EQ(AreaObjectList(rdram), b);
    EXPECT_EQ(peek<uint8_t>(a + WorldObject::drawSlot.offset), kNoDrawSlot);
    EXPECT_EQ(DrawSlotInUse(rdram, 0), 0);
    run(func_80029E48, {b, 3, 3});
    EXPECT_EQ(AreaObjectCount(rdram), 0);
    EXPECT_EQ(AreaObjectList(rdram), 0u);
    // Coming back into the current area starts a new run with a as its head, and a takes the
    // lowest free slot, 0.
    run(func_80029E48, {a, 1, 1});
    EXPECT_EQ(list(), (Names{"4@1,1", "5@3,3"}));
    EXPECT_EQ(AreaObjectCount(rdram), 1);
    EXPECT_EQ(AreaObjectList(rdram), a);
    EXPECT_EQ(peek<uint8_t>(a + WorldObject::drawSlot.offset), 0);
}

TEST_F(WorldTest, CursorAtTheListEndStaysAndDeletingTheLastHeldKindScrollsBack) {
    for (int16_t k : {1, 2, 3}) add_held(k);  // 3, 2, 1
    HeldListCursor(rdram) = nth(2);           // the last node of the list
    // On the last node neither direction moves the cursor; both calls return the node they started
    // from.
    EXPECT_EQ(static_cast<uint32_t>(run(func_8002A22C, {0, 1})), nth(2));
    EXPECT_EQ(static_cast<uint32_t>(run(func_8002A22C, {1, 2})), nth(2));
    // The cursor's own node goes: the cursor steps back to the node before it.
    run(func_800299C4, {nth(2)});
    EXPECT_EQ(HeldListCursor(rdram), nth(1));
    EXPECT_EQ(list(), (Names{"3", "2"}));
}

TEST_F(WorldTest, PoolExhaustionDropsNewHeldObjectsWithAWarning) {
    // One pool node serves as the list head, so 69 objects fill the pool. The kinds cycle through
    // 1 to 40 to stay inside the count table.
    for (int i = 0; i < 69; ++i) ASSERT_NE(create(5, 5, static_cast<int16_t>(1 + i % 40)), 0u);
    EXPECT_EQ(create(5, 5, 1), 0u);
    // Adding a held object returns no node to test, so the raised warning count and the unchanged
    // list size show the refusal.
    const unsigned long warnings = warning_count();
    add_held(2);
    EXPECT_GT(warning_count(), warnings);
    EXPECT_EQ(list().size(), 69u);
}

// A kind outside the count table would count into the words beside it: the display-list
// cursor's top byte (44), the area run's length (48), the byte below the table (-2).
TEST_F(WorldTest, KindsOutsideTheTableAreRefused) {
    run(func_8002856C, {1});
    const uint32_t cursor = 0x80123456u;
    MainDisplayListCursor(rdram) = cursor;
    // The table has one byte a kind, and kind -2 falls on 0x801A1B16, so kind 0 would be at
    // 0x801A1B18. Known values in the neighbouring words reveal a stray count.
    poke<uint16_t>(0x801A1B16, 0x1234);
    // Kind 41 is the highest one accepted, so creating it checks the upper edge from the inside.
    const uint32_t good = create(1, 1, 41);
    ASSERT_NE(good, 0u);
    for (int16_t kind : {int16_t{44}, int16_t{48}, int16_t{-2}, int16_t{0}, int16_t{127}}) {
        SCOPED_TRACE(kind);
        const unsigned long warnings = warning_count();
        EXPECT_EQ(create(1, 1, kind), 0u);
        add_held(kind);
        EXPECT_GT(warning_count(), warnings);
    }
    EXPECT_EQ(MainDisplayListCursor(rdram), cursor);
    EXPECT_EQ(AreaObjectCount(rdram), 1);
    EXPECT_EQ(peek<uint16_t>(0x801A1B16), 0x1234);
    EXPECT_EQ(list(), (Names{"41@1,1"}));
    run(func_800299C4, {good});
    EXPECT_EQ(WorldObjectKindCounts(rdram, 41), 0);
    EXPECT_EQ(MainDisplayListCursor(rdram), cursor);
}

TEST_F(WorldTest, NoHeapForTheDrawSlotsLeavesObjectsWithoutSlots) {
    // Takes all but 16 bytes of the reported free space, so the slot allocation during area entry
    // fails.
    ASSERT_NE(run(SysMem_HeapAlloc, {static_cast<uint32_t>(run(SysMem_GetFreeSpace)) - 16u}), 0);
    const unsigned long warnings = warning_count();
    run(func_8002856C, {1});
    EXPECT_GT(warning_count(), warnings);
    const uint32_t n = create(1, 1, 4);
    EXPECT_EQ(peek<uint8_t>(n + WorldObject::drawSlot.offset), kNoDrawSlot);
    // The object still counts in the area's run; only drawing is lost, and setting its sprite
    // returns -1.
    EXPECT_EQ(AreaObjectCount(rdram), 1);
    EXPECT_EQ(run(func_80029538, {n, 0x143u, 0u}), -1);
}

TEST_F(WorldTest, KindLookups) {
    // Bitmaps: kind k is bit 7 - ((k-1) & 7) of byte (k-1) >> 3.
    poke_bytes(ObjectKindBounceBits, {0x80, 0x01, 0, 0, 0, 0xFF});
    // A set bit turns the filter off: kinds 1 and 18 give 0, and a clear bit gives 0x2000.
    poke_bytes(ObjectKindFilterBits, {0x80, 0x00, 0x40, 0, 0, 0});
    poke<float>(ObjectKindSettleSpeed + 4 * 7, 3.5f);
    poke<float>(CarryScaleDefault.addr, 0.25f);
    struct Row {
        int16_t kind;
        int32_t bounce;
        uint32_t filter;
    };
    for (const Row& r : {Row{1, 1, 0}, Row{16, 1, 0x2000}, Row{2, 0, 0x2000}, Row{18, 0, 0}, Row{0, 0, 0x2000},
                         Row{42, 0, 0}, Row{44, 0, 0}}) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(run(func_8002BBE8, {int32_t{r.kind}}), r.bounce);
        const uint32_t buffer = 0x80300000, word = 0x80300100;
        // The routine gets the address of a write pointer. It stores two words where that points
        // and moves it on by 8.
        poke<uint32_t>(word, buffer);
        run(func_8002BC84, {word, int32_t{r.kind}});
        EXPECT_EQ(peek<uint32_t>(buffer), 0xBA000C02u);
        EXPECT_EQ(peek<uint32_t>(buffer + 4), r.kind > 41 ? 0u : r.filter);
        EXPECT_EQ(peek<uint32_t>(word), buffer + 8);
    }
    EXPECT_EQ(run_f(func_8002BB9C, {7}), 3.5f);
    // Kind 42 is one past the table, so these three calls return the defaults.
    EXPECT_EQ(run_f(func_8002BB9C, {42}), 8.0f);
    EXPECT_EQ(run_f(func_8002BB50, {42}), 1.0f);
    EXPECT_EQ(run_f(func_8002BB04, {42}), 0.25f);
    for (int16_t k : {8, 25, 31, 36, 39}) EXPECT_EQ(run(func_800294D4, {int32_t{k}}), 7) << k;
    for (int16_t k : {1, 24, 35, 40}) EXPECT_EQ(run(func_800294D4, {int32_t{k}}), 6) << k;
    poke<double>(ScaledSpeedDivisor.addr, 4.0);
    // 8 * 3 / 4 = 6 is returned as it is. In the next call 1 * 3 / 4 = 0.75 lies below the third
    // argument, so that limit, 2, comes back.
    EXPECT_EQ(run_f(func_80028400, {8.0f, 3.0f, float_bits(1.0f)}), 6.0f);
    EXPECT_EQ(run_f(func_80028400, {1.0f, 3.0f, float_bits(2.0f)}), 2.0f);
}

TEST_F(WorldTest, FirstCachedKindMissingFromTheBar) {
    struct Row {
        std::vector<int16_t> keys;
        std::vector<uint8_t> bar;
        int32_t want;
    };
    // The result is the index of the first key not on the bar, wherever the others stand on it, or
    // 8 when none is missing. A key of 0 counts as missing even though the bar holds zeros too, so
    // the first row gives 2.
    for (const Row& r : {Row{{4, 5, 0, 0, 0, 0, 0, 0}, {4, 5, 0, 0, 0, 0, 0, 0}, 2}, Row{{4, 6, 5, 1, 2, 3, 7, 8}, {4, 5, 1, 2, 3, 7, 8, 0}, 1},
                         Row{{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}, 8}}) {
        for (uint32_t i = 0; i < 8; ++i) {
            HeldKindCacheKeys(rdram, i) = r.keys[i];
            HeldKindBar(rdram, i) = r.bar[i];
        }
        EXPECT_EQ(run(func_8002A028), r.want);
    }
}

TEST_F(WorldTest, HeldCountsByKind) {
    for (int16_t k : {3, 3, 4}) add_held(k);
    // An object of kind 3 lying in an area must not raise the held count, which stays at 2.
    create(1, 3, 3);
    EXPECT_EQ(run(func_800290EC, {3}), 2);
    EXPECT_EQ(run(func_800290EC, {4}), 1);
    EXPECT_EQ(run(func_800290EC, {5}), 0);
}

}  // namespace
