// World objects on the fake console: the heap for the draw slots, the current area, and a
// reading of the whole list that checks its links and counts on the way.
#ifndef GAME_TESTS_WORLD_TEST_SUPPORT_H
#define GAME_TESTS_WORLD_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "game/loops/game_state.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/world/world_objects.h"

class WorldTest : public game::testing::GameTest {
protected:
    WorldTest() {
        using namespace game;
        run(SysMem_HeapInit);
        create_dma_queue();
        CurrentAreaId.set(rdram, 1, 1);
        run(func_80028468);
        AreaObjectCount(rdram) = 0;
    }

    // One node as the list holds it: "k@a,b" ("k" alone for a held one).
    std::string describe(uint32_t n) {
        using W = game::WorldObject;
        const int16_t k = peek<int16_t>(n + W::kind.offset), a = peek<int16_t>(n + W::areaId1.offset),
                      b = peek<int16_t>(n + W::areaId2.offset);
        if (a == game::kHeldArea && b == 0) return std::to_string(k);
        return std::to_string(k) + "@" + std::to_string(a) + "," + std::to_string(b);
    }

    // The list from the head, checked as it is read: every prev names the node before, every
    // node in the list is marked used, the kind counts match the nodes of each kind.
    std::vector<std::string> list() {
        using namespace game;
        using W = WorldObject;
        std::vector<std::string> out;
        std::vector<int> counts(kMaxObjectKind + 1, 0);
        uint32_t before = kWorldListHead;
        for (uint32_t n = peek<uint32_t>(kWorldListHead + W::next.offset); n != 0; n = peek<uint32_t>(n + W::next.offset)) {
            EXPECT_EQ(peek<uint32_t>(n + W::prev.offset), before) << describe(n);
            EXPECT_NE(WorldObjectNodeUsed(rdram, (n - kWorldListHead) / W::kSize), 0) << describe(n);
            const int16_t k = peek<int16_t>(n + W::kind.offset);
            if (k >= 1 && k <= kMaxObjectKind) ++counts[static_cast<size_t>(k)];
            out.push_back(describe(n));
            before = n;
            if (out.size() > kWorldObjectNodes) {
                ADD_FAILURE() << "the list comes round again";
                break;
            }
        }
        for (uint32_t k = 1; k <= static_cast<uint32_t>(kMaxObjectKind); ++k) {
            EXPECT_EQ(WorldObjectKindCounts(rdram, k), counts[k]) << "kind " << k;
        }
        return out;
    }

    std::vector<uint8_t> bar() {
        std::vector<uint8_t> b;
        for (uint32_t i = 0; i < game::kHeldBarEntries; ++i) b.push_back(game::HeldKindBar(rdram, i));
        return b;
    }

    uint32_t create(int16_t a, int16_t b, int16_t kind, float x = 0.0f, float y = 0.0f) {
        return static_cast<uint32_t>(run(func_800298A4, {int32_t{a}, int32_t{b}, int32_t{kind}, x, y}));
    }
    void add_held(int16_t kind) { run(func_80029C8C, {int32_t{kind}}); }
    // The node at a position of the list (0 = first after the head).
    uint32_t nth(size_t i) {
        uint32_t n = peek<uint32_t>(game::kWorldListHead + game::WorldObject::next.offset);
        while (i-- > 0 && n != 0) n = peek<uint32_t>(n + game::WorldObject::next.offset);
        return n;
    }
};

#endif
