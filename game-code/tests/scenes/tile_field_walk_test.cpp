#include <cmath>
#include <vector>

#include "audio/driver_fixture.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/character_state.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/menus/menu_actor.h"
#include "game/resources/model_matrices.h"
#include "game/scenes/scene_3d_helpers.h"
#include "game/scenes/model_viewer.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/tile_field_walk.h"
#include "game/scenes/zone_map.h"
#include "game/standins.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"
#include "game/testing/game_image.h"
#include "game/world/character.h"

using namespace game;

namespace {

constexpr uint32_t kList = 0x803C0000, kExits = 0x803CF000;
constexpr float kStart = 405.0f;  // the middle of cell (40, 40)

class WalkTest : public game::testing::AudioDriverTest {
protected:
    WalkTest() {
        run(MtxUtil_InitStack);
        game::testing::write_math_constants(rdram);
        run(func_800AF060, {12u});
        WalkYawSnap(rdram) = 90.0;
        WalkOrbitRadians(rdram) = M_PI / 180.0;
        HoverBobRateX(rdram) = 0.1;
        HoverBobRateY(rdram) = 0.1;
        HoverTurnLimit(rdram) = 360.0;
        HoverTurnDown(rdram) = 360.0;
        HoverTurnUp(rdram) = 360.0;
        HoverBudgetALimit(rdram) = 360.0;
        HoverBudgetADown(rdram) = 360.0;
        HoverBudgetBLimit(rdram) = 360.0;
        HoverBudgetBDown(rdram) = 360.0;
        // An 8 x 8 field of open ground.
        const GuestAddr field = heap_alloc(rdram, ctx, TileField::kSize);
        const GuestAddr grid = heap_alloc(rdram, ctx, 64);
        for (uint32_t i = 0; i < 64; ++i) poke<uint8_t>(grid + i, kNoTile);
        poke<uint32_t>(field, grid);
        CurrentTileField(rdram) = field;
        run(func_80043F14, {8u, 8u, 0x803CE000u, field});
        map = peek<uint32_t>(field + 4);
        // Exit table: zone c at 3 (c - 3).
        poke_bytes(kExits + 3 * (5 - 3), {7, 8, 9});
        SceneRecord(rdram) = kExits;
        SceneCameraDistance(rdram) = 1.0f;
        ScenePosX(rdram) = kStart;
        ScenePosY(rdram) = 40.0f;
        ScenePosZ(rdram) = kStart;
        SceneTurnY(rdram) = 0.0f;
        SceneStep(rdram) = walk::kStanding;
        CharacterLastAction(rdram) = 0;
        CharacterState(rdram) = walk::kIdle;
        NextAreaId.set(rdram, 3, 4);
    }
    // Sets the zone of cell (column, row).
    void zone(uint32_t column, uint32_t row, uint8_t v) {
        const GuestAddr b = map + column / 2 + row * 80;
        const uint8_t old = peek<uint8_t>(b);
        poke<uint8_t>(b, column % 2 != 0 ? static_cast<uint8_t>((old & 0xF0) | v) : static_cast<uint8_t>((old & 0x0F) | v << 4));
    }
    // One frame with the stick at (x, y).
    void frame(float x = 0.0f, float y = 0.0f) {
        run(func_800B9CEC);
        LatchedPad0StickX(rdram) = x;
        LatchedPad0StickY(rdram) = y;
        MainDisplayListCursor(rdram) = kList;
        run(func_800AFB28);
        run(func_8003D180);
        ++frames;
    }
    std::vector<int32_t> sounds() {
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < kSoundRequestCount; ++i) {
            if (SoundRequests(rdram, i)[SoundRequest::flags] != 0) ids.push_back(SoundSlots(rdram, i)[SoundSlot::soundId]);
        }
        return ids;
    }
    GuestAddr map = 0;
    int frames = 0;
};

// At yaw 0 the walker faces -z. One push starts a 10-unit step, taken 2 units a frame; a held
// push walks step after step.
TEST_F(WalkTest, APushForwardWalksOneTenUnitStepTwoUnitsAFrame) {
    frame(0.0f, 80.0f);
    EXPECT_FLOAT_EQ(SceneTimer(rdram), 10.0f);
    EXPECT_EQ(CharacterState(rdram), walk::kWalkingState);
    std::vector<float> zs;
    for (int i = 0; i < 6; ++i) {
        frame();
        zs.push_back(ScenePosZ(rdram));
    }
    EXPECT_EQ(zs, (std::vector<float>{403.0f, 401.0f, 399.0f, 397.0f, 395.0f, 395.0f}));
    EXPECT_FLOAT_EQ(ScenePosX(rdram), kStart);
    EXPECT_EQ(SceneStep(rdram), walk::kStanding);
    EXPECT_EQ(CharacterState(rdram), walk::kIdle);
    // Held: the next step starts as the last ends.
    for (int i = 0; i < 11; ++i) frame(0.0f, 80.0f);
    EXPECT_FLOAT_EQ(ScenePosZ(rdram), 375.0f);
    EXPECT_EQ(SceneStep(rdram), walk::kWalking);
}

// A blocked zone ahead stops the walk at once and refuses new steps; turns still work.
TEST_F(WalkTest, ABlockedZoneAheadStopsTheStepAndRefusesTheNext) {
    for (uint32_t c = 30; c < 50; ++c) zone(c, 39, walk::kBlocked);
    frame(0.0f, 80.0f);
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_FLOAT_EQ(ScenePosZ(rdram), 403.0f) << "the cell 4 units ahead turned blocked after one 2-unit move";
    EXPECT_FLOAT_EQ(SceneTimer(rdram), 0.0f);
    EXPECT_EQ(SceneStep(rdram), walk::kStanding);
    for (int i = 0; i < 5; ++i) frame(0.0f, 80.0f);
    EXPECT_FLOAT_EQ(ScenePosZ(rdram), 403.0f);
    EXPECT_FLOAT_EQ(SceneTimer(rdram), 0.0f);
    frame(80.0f, 0.0f);
    EXPECT_FLOAT_EQ(SceneAuxB(rdram), 90.0f);
}

// The walker's edge of the map reads blocked: it never walks off the field.
TEST_F(WalkTest, TheEdgeOfTheMapIsBlocked) {
    // 4 units ahead of z 3.5 lies outside the map.
    ScenePosZ(rdram) = 3.5f;
    for (int i = 0; i < 8; ++i) frame(0.0f, 80.0f);
    EXPECT_FLOAT_EQ(ScenePosZ(rdram), 3.5f);
    EXPECT_FLOAT_EQ(SceneTimer(rdram), 0.0f);
    EXPECT_EQ(NextAreaId.a(rdram), 3);
}

TEST_F(WalkTest, TurnsTakeTenDegreesAFrameOncePerPush) {
    const struct {
        const char* what;
        float x, y;
        std::vector<float> yaws;
        int16_t state;
        uint16_t step;
    } cases[] = {
        {"right", 80.0f, 0.0f, {350, 340, 330, 320, 310, 300, 290, 280, 270, 270, 270}, walk::kQuarterTurn, walk::kTurning},
        {"left", -80.0f, 0.0f, {10, 20, 30, 40, 50, 60, 70, 80, 90, 90, 90}, walk::kQuarterTurn, walk::kTurning},
        {"back", 0.0f, -80.0f, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}, walk::kAboutTurn, walk::kTurning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneTurnY(rdram) = 0.0f;
        CharacterState(rdram) = walk::kIdle;
        SceneAuxA(rdram) = SceneAuxB(rdram) = 0.0f;
        frame(0.0f, 0.0f);  // the push ends
        frame(c.x, c.y);
        EXPECT_EQ(sounds(), std::vector<int32_t>{walk::kTurnSound});
        EXPECT_EQ(CharacterState(rdram), c.state);
        std::vector<float> yaws;
        // Held: read as no push after its first frame.
        for (size_t i = 0; i < c.yaws.size(); ++i) {
            frame(c.x, c.y);
            yaws.push_back(SceneTurnY(rdram));
            if (i == 0) { EXPECT_EQ(SceneStep(rdram), c.step); }
        }
        EXPECT_EQ(yaws, c.yaws);
    }
    // The about-turn ends at 180 degrees and the hover state goes back to idle.
    for (int i = 0; i < 8; ++i) frame(0.0f, -80.0f);
    EXPECT_FLOAT_EQ(SceneTurnY(rdram), 180.0f);
    EXPECT_EQ(CharacterState(rdram), walk::kIdle);
}

TEST_F(WalkTest, WithNoTurnLeftTheYawSnapsToAQuarterTurn) {
    const struct {
        float yaw, snapped;
    } cases[] = {{135.5f, 90.0f}, {180.7f, 180.7f}, {89.9f, 0.0f}, {359.0f, 270.0f}, {90.0f, 90.0f}};
    for (const auto& c : cases) {
        SceneTurnY(rdram) = c.yaw;
        frame();
        EXPECT_FLOAT_EQ(SceneTurnY(rdram), c.snapped) << c.yaw;
    }
    // Not while turning.
    SceneTurnY(rdram) = 45.0f;
    SceneAuxA(rdram) = 30.0f;
    frame();
    EXPECT_FLOAT_EQ(SceneTurnY(rdram), 55.0f);
}

TEST_F(WalkTest, ZonesAheadOpenTheirExits) {
    struct Case {
        const char* what;
        uint8_t zone;
        int16_t area_a, area_b, page, entry;
    };
    const Case cases[] = {
        {"zone 1", 1, static_cast<int16_t>(0x8003), 73, 1, -1},
        {"zone 2", 2, static_cast<int16_t>(0x8003), 73, 0, -1},
        {"zone 5 by the table", 5, static_cast<int16_t>(0x8007), 8, -1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CharacterLastAction(rdram) = 0;
        SceneTimer(rdram) = 0.0f;
        SceneCameraDistance(rdram) = 1.0f;
        ScenePosZ(rdram) = kStart;
        NextAreaId.set(rdram, 3, 4);
        ChoicePageKey(rdram) = -1;
        AreaEntryIndex(rdram) = -1;
        AreaTransitionType(rdram) = -1;
        CharacterPlacementMode(rdram) = 0;
        zone(40, 40, c.zone);
        frame();
        EXPECT_EQ(NextAreaId.a(rdram), c.area_a);
        EXPECT_EQ(NextAreaId.b(rdram), c.area_b);
        EXPECT_EQ(ChoicePageKey(rdram), c.page);
        EXPECT_EQ(AreaEntryIndex(rdram), c.entry);
        EXPECT_EQ(CharacterPlacementMode(rdram), c.entry >= 0 ? 1 : 0);
        EXPECT_EQ(AreaTransitionType(rdram), 15);
        EXPECT_EQ(CharacterLastAction(rdram), 1);
        // The 50-unit walk out starts in the same frame.
        EXPECT_FLOAT_EQ(SceneTimer(rdram), 48.0f);
        // Leaving: the stick counts no more, the camera pulls back a unit a frame, the walker
        // walks on.
        frame(80.0f, 0.0f);
        frame(80.0f, 0.0f);
        EXPECT_FLOAT_EQ(SceneAuxB(rdram), 0.0f);
        EXPECT_FLOAT_EQ(SceneCameraDistance(rdram), 3.0f);
        EXPECT_NEAR(ScenePosZ(rdram), kStart - 6.0f, 1e-3);
        EXPECT_EQ(CharacterLastAction(rdram), 1);
        zone(40, 40, 0);
        zone(40, 39, 0);
    }
}

// A zone that names an exit while the layout has no exit table: a warning, no exit.
TEST_F(WalkTest, AnExitZoneWithoutATableOpensNothing) {
    SceneRecord(rdram) = 0u;
    zone(40, 40, 6);
    const unsigned long warnings = warning_count();
    frame();
    frame();
    EXPECT_EQ(warning_count(), warnings + 1);
    EXPECT_EQ(NextAreaId.a(rdram), 3);
    EXPECT_EQ(CharacterLastAction(rdram), 0);
}

// The frame draws the tiles around the walker through the grid drawer, views the walker from
// the camera yaw, and leaves the matrix stack as it found it.
TEST_F(WalkTest, TheCameraOrbitsTheWalkerAndTheTilesAroundItAreDrawn) {
    game::standins::set_recording(true);
    game::standins::reset();
    const int32_t free_before = MatrixStackFree(rdram);
    SceneCameraDistance(rdram) = 100.0f;
    SceneTurnY(rdram) = 90.0f;
    frame();
    EXPECT_NEAR(peek<float>(SceneLookAt.addr + 0xC), kStart + 100.0f, 1e-3);
    EXPECT_NEAR(peek<float>(SceneLookAt.addr + 0x14), kStart, 1e-3);
    EXPECT_FLOAT_EQ(peek<float>(SceneLookAt.addr + 0x0), kStart);
    EXPECT_FLOAT_EQ(peek<float>(SceneLookAt.addr + 0x8), kStart);
    EXPECT_EQ(MatrixStackFree(rdram), free_before);
    EXPECT_FLOAT_EQ(TileDrawWidth(rdram), 200.0f);
    EXPECT_EQ(TileDrawRow(rdram), 8u);
    EXPECT_EQ(TileDrawGrid(rdram), peek<uint32_t>(CurrentTileField(rdram)));
    EXPECT_EQ(HoverParts(rdram), -1) << "no hovering sprite was given";
    game::standins::set_recording(false);
}

}  // namespace

namespace {

// The scenes' stick filter: while x is pushed past 50 a negative y reads 0; back and sideways
// pushes keep their value only on the frame they start; forward is never latched.
TEST_F(WalkTest, StickFilterPassesBackAndSidewaysPushesOnce) {
    const GuestAddr sx = 0x803CE800, sy = sx + 4;
    auto filter = [&](float x, float y) {
        poke<float>(sx, x);
        poke<float>(sy, y);
        run(func_80034048, {sx, sy});
        return std::pair<float, float>{peek<float>(sx), peek<float>(sy)};
    };
    using P = std::pair<float, float>;
    const struct {
        float x, y;
        P out;
    } frames[] = {
        {0, 80, {0, 80}},   {0, 80, {0, 80}},      // forward, held: always
        {0, -80, {0, -80}}, {0, -80, {0, 0}},      // back: once
        {0, 0, {0, 0}},     {0, -80, {0, -80}},    // let go and pushed again
        {80, 0, {80, 0}},   {80, 0, {0, 0}},       // right: once
        {-80, 0, {-80, 0}}, {-80, 0, {0, 0}},      // left straight after: once
        {70, -30, {70, 0}}, {-70, -60, {-70, 0}},  // sideways: y below 0 reads 0
    };
    for (size_t i = 0; i < std::size(frames); ++i) EXPECT_EQ(filter(frames[i].x, frames[i].y), frames[i].out) << i;
}

}  // namespace
