#include <vector>

#include "game/graphics/gfx_objects.h"
#include "game/kit/log.h"
#include "game/resources/model_matrices.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_start.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/testing/guest_memory.h"

using namespace game;

namespace {

constexpr uint32_t kSetUp = 0x80300040, kUpdate = 0x80300050, kMissing = 0x80300060;

std::vector<uint32_t>& ran() {
    static std::vector<uint32_t> log;
    return log;
}
void set_up(uint8_t* rdram, recomp_context*) { ran().push_back(0x10000u | SceneRoutineIndex(rdram)); }
void update(uint8_t* rdram, recomp_context*) { ran().push_back(0x20000u | SceneRoutineIndex(rdram)); }

class SceneStartTest : public game::testing::GameTest {
protected:
    SceneStartTest() {
        run(SysMem_HeapInit);
        ran().clear();
        game::testing::register_function(kSetUp, set_up);
        game::testing::register_function(kUpdate, update);
    }
    void entry(uint32_t i, uint32_t setup, uint32_t upd) {
        poke<uint32_t>(kSceneRoutineTable + 4 * i, setup);
        poke<uint32_t>(kSceneUpdateTable + 4 * i, upd);
    }
};

// The index is an unsigned halfword: a0's high bits are dropped and bit 15 reaches entry 32768
// and up; the set-up runs once, and the frame's update then runs the same entry.
TEST_F(SceneStartTest, SetUpOfTheIndexRunsOnceThenItsUpdate) {
    const struct {
        uint32_t a0;
        uint16_t index;
    } cases[] = {{0u, 0}, {7u, 7}, {0x18003u, 0x8003}, {0xFFFE8005u, 0x8005}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a0);
        ran().clear();
        entry(c.index, kSetUp, kUpdate);
        run(func_80043DC0, {c.a0});
        EXPECT_EQ(SceneRoutineIndex(rdram), c.index);
        run(func_80034310);
        EXPECT_EQ(ran(), (std::vector<uint32_t>{0x10000u | c.index, 0x20000u | c.index}));
    }
}

// A table entry that names no translated function (a patched or foreign ROM) is reported once
// and sets nothing up; the area still gets the matrix pool a scene-less area has.
TEST_F(SceneStartTest, AnEntryNamingNoFunctionWarnsOnceAndLeavesAPool) {
    entry(1, kSetUp, kUpdate);
    entry(2, kMissing, kUpdate);
    entry(3, 0u, kUpdate);
    run(func_80043DC0, {1u});
    ModelMatrixPool(rdram) = 0u;
    ModelMatrixCount(rdram) = int16_t{0};
    const unsigned long before = warning_count();
    for (int area = 0; area < 2; ++area) EXPECT_NO_THROW(run(func_80043DC0, {2u}));
    EXPECT_EQ(warning_count(), before + 1) << "once for the same entry";
    EXPECT_EQ(SceneRoutineIndex(rdram), 2);
    EXPECT_NE(ModelMatrixPool(rdram), 0u);
    EXPECT_EQ(ModelMatrixCount(rdram), kSceneFallbackPool);
    EXPECT_NO_THROW(run(func_80043DC0, {3u}));
    EXPECT_EQ(warning_count(), before + 2) << "an empty entry is another";
    EXPECT_EQ(ran(), (std::vector<uint32_t>{0x10001u}));
}

}  // namespace
