/*
 * Runs the race's set-up, func_80048764, and checks what it leaves behind: the race record, scene
 * words, markers, display lists and music. The fixture supplies what the set-up reads, namely a
 * matrix stack, a parameter block, the start speed and a model list, so a test changes just its
 * own input before the run. Results are reached through pointer words such as SceneRecord, which
 * stay 0 when the heap refuses a block.
 */
#include <vector>

#include "audio/driver_fixture.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_matrices.h"
#include "game/scenes/circuit_race_setup.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_words.h"
#include "game/system/mtxutil.h"

using namespace game;

namespace {

class CircuitRaceSetUpTest : public game::testing::AudioDriverTest {
protected:
    CircuitRaceSetUpTest() {
        run(MtxUtil_InitStack);
        params = heap_alloc(rdram, ctx, 84);
        CharacterParamsPointer(rdram) = params;
        poke<float>(race::StartSpeed.addr, 7.5f);
        // A list that opens with 0xFFFF holds no models, so a test that wants some has to write
        // its own before the set-up.
        models({0xFFFF});
    }
    void models(const std::vector<uint16_t>& list) {
        // Entries past the given list become 0, so nothing of an earlier list is left in the eight
        // halfwords.
        for (uint32_t i = 0; i < 8; ++i) poke<uint16_t>(race::kModelList + 2 * i, i < list.size() ? list[i] : 0u);
    }
    Ref<int16_t> speed_param() { return Ref<int16_t>(rdram, params + 2 * race::kSpeedParameter); }
    uint32_t params = 0;
};

TEST_F(CircuitRaceSetUpTest, BuildsTheRaceRecordsAndStartsTheMusic) {
    speed_param() = 2500;
    run(func_80048764);
    const uint32_t state = SceneRecord(rdram);
    ASSERT_NE(state, 0u);
    const View<RaceState> s(rdram, state);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s[RaceState::angle(i)], 0.0f);
        EXPECT_EQ(s[RaceState::speed(i)], 7.5f);
    }
    EXPECT_EQ(s[RaceState::parameter], 2501);
    EXPECT_EQ(ModelMatrixCount(rdram), 6);
    EXPECT_EQ(ProjectionFar(rdram), 10000);
    EXPECT_EQ(ProjectionNear(rdram), 4);
    EXPECT_EQ(SceneStep(rdram), 0);
    EXPECT_EQ(SceneState(rdram), 1);
    EXPECT_EQ(SceneAuxA(rdram), 500.0f);
    EXPECT_EQ(SceneLookAt(rdram)[SceneLookAtRecord::up(1)], 1.0f);
    EXPECT_EQ(SceneLookAt(rdram)[SceneLookAtRecord::scale(2)], 1.0f);
    const uint32_t markers = SceneMarkers(rdram);
    ASSERT_NE(markers, 0u);
    // Marker records are 16 bytes long, so record 4 starts at offset 64; the value is the first
    // float in it.
    const struct {
        uint32_t record;
        float first;
    } marks[] = {{0, 2525.0f}, {4, 3125.0f}, {5, -20.0f}, {21, -340.0f}};
    for (const auto& m : marks) EXPECT_EQ(peek<float>(markers + 16 * m.record), m.first) << m.record;
    EXPECT_NE(SceneDisplayLists(rdram), 0u) << "allocated though the model list is empty";
    EXPECT_NE(HeadingSprite(rdram), 0u);
    EXPECT_EQ(CurrentBgmId(rdram), static_cast<int32_t>(race::kMusic));
}

TEST_F(CircuitRaceSetUpTest, TheSpeedParameterStaysInItsLimitsAndGrowsEachRace) {
    // The race takes the parameter plus 1, held between 2000 and 3650: 1998 gives 1999 and is
    // raised to 2000, 3650 gives 3651 and is cut to 3650. The stored parameter grows by 180
    // without a limit and wraps at 16 bits: 32700 + 180 = 32880, which reads as -32656.
    const struct {
        int16_t own, want, own_after;
    } cases[] = {{0, 2000, 180},       {1998, 2000, 2178}, {1999, 2000, 2179}, {2500, 2501, 2680},
                 {3649, 3650, 3829},   {3650, 3650, 3830}, {32700, 3650, -32656}};
    for (const auto& c : cases) {
        speed_param() = c.own;
        run(func_80048764);
        EXPECT_EQ(View<RaceState>(rdram, SceneRecord(rdram))[RaceState::parameter], c.want) << c.own;
        EXPECT_EQ(speed_param(), c.own_after) << c.own;
    }
}

TEST_F(CircuitRaceSetUpTest, ModelListFillsAtMostItsSevenEntries) {
    // Eight models without an end mark, so the set-up has to stop by its own count.
    models({1, 2, 3, 4, 5, 6, 7, 8});
    run(func_80048764);
    const uint32_t lists = SceneDisplayLists(rdram);
    ASSERT_NE(lists, 0u);
    for (uint32_t i = 0; i < race::kModels; ++i) EXPECT_NE(peek<uint32_t>(lists + 4 * i), 0u) << i;
}

// On a full heap every block is refused: the words stay 0, the set-up warns and goes on.
TEST_F(CircuitRaceSetUpTest, OnAFullHeapTheWordsStayZero) {
    // Sizes go down so that each pass fills the gaps the larger one could not use.
    for (uint32_t size : {65536u, 4096u, 256u, 16u, 8u}) {
        while (heap_alloc(rdram, ctx, size) != 0) {
        }
    }
    const unsigned long before = warning_count();
    EXPECT_NO_THROW(run(func_80048764));
    EXPECT_GT(warning_count(), before);
    EXPECT_EQ(SceneRecord(rdram), 0u);
    EXPECT_EQ(SceneDisplayLists(rdram), 0u);
    EXPECT_EQ(SceneMarkers(rdram), 0u);
}

}  // namespace
