#include <cmath>
#include <vector>

#include "audio/driver_fixture.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/rules/rule_engine.h"
#include "game/scenes/scene_3d_helpers.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/tile_map_walk_setup.h"
#include "game/scenes/tile_maze_setup.h"
#include "game/scenes/tile_maze_walk.h"
#include "game/scenes/zone_map.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"
#include "game/testing/game_image.h"
#include "game/world/character.h"

using namespace game;
using namespace game::maze;

namespace {

constexpr uint32_t kAreaRom = 0x10000, kAreaVirtual = 0x80A00000;
constexpr uint32_t kList = 0x80700000;  // the frame's display list, past everything else
constexpr float kStartX = 75.0f, kStartZ = 75.0f;

// The maze as its set-up leaves it on level 1, with an empty maze map (every tile mask empty),
// the creature and the beacon moved out of the way, and a documented set of the game data's
// constants; the frame runs at one retrace a frame.
class TileMazeWalkTest : public game::testing::AudioDriverTest {
protected:
    TileMazeWalkTest() {
        run(MtxUtil_InitStack);
        game::testing::write_resource_constants(rdram);
        ModelAssetRomBase(rdram) = kAreaRom;
        ModelAssetVirtualBase(rdram) = kAreaVirtual;
        rom.bytes(kAreaRom, std::vector<uint8_t>(kTileMaskBytes, 0));
        use_rom(rom);
        for (uint32_t t = 0; t < 20; ++t) poke<uint32_t>(kTilePatterns + 4 * t, kAreaVirtual);
        for (uint32_t i = 0; i < 16; ++i) {
            poke<uint8_t>(kFirstLayout + i, 0);
            poke<uint8_t>(kLaterLayout + i, 0);
        }
        poke<uint8_t>(kTileOfLayout, 0);
        poke<float>(0x800EEED0, kStartX);
        poke<float>(0x800EEED4, kStartZ);
        poke<uint32_t>(ProcessTypeTable + ProcessType::kSize * kSoundEmitterType, 0x80031D94u);
        poke<uint32_t>(ProcessTypeTable + ProcessType::kSize * kSoundEmitterType + 4, 0x80031FF4u);
        for (int32_t id : {int32_t{kCreatureSound}, int32_t{kGoalSound}, int32_t{kGateSound}}) sound(id, {40, ScriptEnd});
        MazeOrbitRadians(rdram) = 3.14159265358979323846 / 180.0;
        for (const Global<double>* k : {&BeaconAlphaGate, &BeaconAlphaRise, &BeaconAlphaFall, &BeaconGreenGate, &BeaconGreenRise,
                                        &BeaconGreenFall, &BeaconBlueGate, &BeaconBlueRise, &BeaconBlueFall, &BeaconSwellX,
                                        &BeaconSwellY, &BeaconSwellZ}) {
            (*k)(rdram) = 0.1;
        }
        MazeEyeRetreat(rdram) = 0.5;
        FrameStep(rdram) = 1.0f;
        FrameCounter(rdram) = 3;
        SceneGoalRecord(rdram) = 0u;
        set_up(1, 0);
    }
    // The set-up, with the creature and the beacon out of the way unless `park` is false.
    void set_up(int16_t entry, uint8_t found, bool park = true) {
        AreaEntryIndex(rdram) = entry;
        SceneFoundCount(rdram) = found;
        run(func_80047808);
        if (!park) return;
        park_creature();
        park_beacon();
    }
    void park_creature() {
        if (SceneCreature(rdram) != 0) View<MazeCreature>(rdram, SceneCreature(rdram))[MazeCreature::state] = kCreatureGone;
    }
    void park_beacon() {
        if (SceneGoalRecord(rdram) != 0) View<MazeGoal>(rdram, SceneGoalRecord(rdram))[MazeGoal::beacon_x] = 0.0f;
    }
    void place_creature(float x, float z, uint8_t state) {
        const View<MazeCreature> c(rdram, SceneCreature(rdram));
        c[MazeCreature::x] = static_cast<int16_t>(x);
        c[MazeCreature::z] = static_cast<int16_t>(z);
        c[MazeCreature::state] = state;
    }
    void place_beacon(float x, float z) {
        ASSERT_NE(SceneCatchTarget(rdram), 0u);
        View<MazeGoal>(rdram, SceneGoalRecord(rdram))[MazeGoal::beacon_x] = x;
        View<MazeBeacon>(rdram, SceneCatchTarget(rdram))[MazeBeacon::z] = static_cast<int16_t>(z);
    }
    // One frame with the stick at (x, y); the matrix stack is as deep after it as before.
    void frame(float sx = 0.0f, float sy = 0.0f) {
        LatchedPad0StickX(rdram) = sx;
        LatchedPad0StickY(rdram) = sy;
        MainDisplayListCursor(rdram) = kList;
        run(func_80099768);
        run(func_800AFB28);
        const int32_t depth = MatrixStackFree(rdram);
        run(func_80040D08);
        ASSERT_EQ(MatrixStackFree(rdram), depth);
        FrameCounter(rdram) = FrameCounter(rdram) + 1;
    }
    void frames(int n, float sx = 0.0f, float sy = 0.0f) {
        for (int i = 0; i < n; ++i) frame(sx, sy);
    }
    // Maze cell (column, row) of 10 units set to v.
    void set_cell(uint32_t column, uint32_t row, uint8_t v) {
        const uint32_t map = View<TileField>(rdram, CurrentTileField(rdram))[TileField::map];
        const uint32_t at = map + row * 40 + column / 2;
        const uint8_t b = peek<uint8_t>(at);
        poke<uint8_t>(at, column % 2 == 0 ? static_cast<uint8_t>((b & 0x0F) | v << 4) : static_cast<uint8_t>((b & 0xF0) | v));
    }
    int16_t action() { return CharacterLastAction(rdram); }
    bool goal_locked(uint32_t goal) { return (peek<uint32_t>(goal - SysMemBlock::kSize + SysMemBlock::flags.offset) & kBlockLocked) != 0; }
};

TEST_F(TileMazeWalkTest, TheSetUpLeavesAFreeWalkFacingNorth) {
    EXPECT_EQ(action(), kFree);
    EXPECT_EQ(SceneAvatarX(rdram), kStartX);
    EXPECT_EQ(SceneAvatarZ(rdram), kStartZ);
    EXPECT_EQ(SceneStep(rdram), kStanding);
    frame();
    EXPECT_EQ(SceneAvatarX(rdram), kStartX) << "no stick, no move";
    EXPECT_EQ(SceneAvatarZ(rdram), kStartZ);
    const View<SceneLookAtRecord> look = SceneLookAt(rdram);
    EXPECT_EQ(look[SceneLookAtRecord::at(0)], kStartX);
    EXPECT_NEAR(look[SceneLookAtRecord::eye(2)], kStartZ + 25.0f, 1e-3f) << "the eye stands behind the avatar, heading 0";
    EXPECT_NEAR(look[SceneLookAtRecord::eye(0)], kStartX, 1e-3f);
}

// A push forward walks 10 units a step at a frame step a frame, toward -z at heading 0; held,
// the walk goes on without a standing frame, until the cell ahead is a wall: then it stops at
// once with the standing image, and the push starts nothing more.
TEST_F(TileMazeWalkTest, StepsOfTenUnitsUntilAWall) {
    frame(0.0f, 80.0f);
    EXPECT_EQ(SceneTimer(rdram), 10.0f);
    frames(10);
    EXPECT_NEAR(SceneAvatarZ(rdram), kStartZ - 10.0f, 1e-3f);
    EXPECT_NEAR(SceneAvatarX(rdram), kStartX, 1e-3f);
    EXPECT_EQ(SceneTimer(rdram), 0.0f);
    EXPECT_EQ(SceneStep(rdram), kStanding) << "standing once the step is done";

    set_cell(7, 3, kWallCell);  // z 30-39: the probe 4 units ahead meets it at z 44
    std::vector<uint16_t> images;
    for (int i = 0; i < 40; ++i) {
        frame(0.0f, 80.0f);
        if (images.empty() || images.back() != SceneStep(rdram)) images.push_back(SceneStep(rdram));
    }
    EXPECT_NEAR(SceneAvatarZ(rdram), 44.0f, 0.01f) << "21 units: three walks, the last cut short";
    EXPECT_EQ(SceneTimer(rdram), 0.0f);
    EXPECT_EQ(images, (std::vector<uint16_t>{kStanding, kWalking, kStanding})) << "walking from the frame after the push, no stop until the wall";
}

// The soft limit turns a held sideways or backward push into one turn: right subtracts 90
// degrees (and counts the right total), left adds 90, back adds 180, ten degrees a frame.
TEST_F(TileMazeWalkTest, AHeldPushTurnsOnce) {
    const struct {
        const char* what;
        float sx, sy, heading;
        float right_total, left_total;
    } cases[] = {
        {"right", 80.0f, 0.0f, 315.0f, 90.0f, 0.0f},
        {"left", -80.0f, 0.0f, 135.0f, 0.0f, 90.0f},
        {"back", 0.0f, -80.0f, 225.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneAvatarHeading(rdram) = 45.0f;
        SceneTurnTotalRight(rdram) = 0.0f;
        SceneTurnTotalLeft(rdram) = 0.0f;
        frame();  // the soft limit forgets the last push
        int turning = 0;
        bool turn_image = false;
        for (int i = 0; i < 40; ++i) {
            const float before = SceneAvatarHeading(rdram);
            frame(c.sx, c.sy);
            turning += SceneAvatarHeading(rdram) != before;
            turn_image = turn_image || SceneStep(rdram) == kTurning;
        }
        EXPECT_EQ(SceneAvatarHeading(rdram), c.heading);
        EXPECT_EQ(turning, c.sy < 0.0f ? 18 : 9) << "ten degrees a frame, one turn only";
        EXPECT_TRUE(turn_image);
        EXPECT_EQ(SceneStep(rdram), kStanding) << "standing once the turn is done";
        EXPECT_EQ(SceneTurnTotalRight(rdram), c.right_total);
        EXPECT_EQ(SceneTurnTotalLeft(rdram), c.left_total);
        EXPECT_EQ(SceneAvatarZ(rdram), kStartZ) << "turning walks nowhere";
        frame();
    }
}

// A turn under way blocks walks and further turns until it ends; a heading resting on 0 or 360
// alternates between the two.
TEST_F(TileMazeWalkTest, ATurnBlocksWalksAndTheHeadingWrapsOnceAFrame) {
    frame(80.0f, 0.0f);
    EXPECT_EQ(SceneAuxB(rdram), 90.0f);
    for (int i = 0; i < 9; ++i) {
        frame(0.0f, 80.0f);
        if (SceneAuxB(rdram) != 0.0f) {
            EXPECT_EQ(SceneTimer(rdram), 0.0f) << "frame " << i;
        }
    }
    EXPECT_EQ(SceneAvatarHeading(rdram), 270.0f);
    EXPECT_EQ(SceneAuxB(rdram), 0.0f);
    EXPECT_EQ(SceneTimer(rdram), 10.0f) << "the walk starts in the frame the turn ends";

    SceneTimer(rdram) = 0.0f;
    SceneAvatarHeading(rdram) = 0.0f;
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        frame();
        seen.push_back(SceneAvatarHeading(rdram));
    }
    EXPECT_EQ(seen, (std::vector<float>{360.0f, 0.0f, 360.0f, 0.0f}));
}

// A special cell or the creature up close starts an approach: the eye closes in by 2 a frame
// and, at 1, the meeting area (10, 7) is asked for with the item counted; the eye backs away.
TEST_F(TileMazeWalkTest, ACreatureOrASpecialCellAsksForTheMeetingArea) {
    const struct {
        const char* what;
        bool creature;
        float walk;
    } cases[] = {{"special cell", false, 50.0f}, {"creature", true, 100.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_up(1, 4);
        SceneAvatarX(rdram) = kStartX;
        SceneAvatarZ(rdram) = kStartZ;
        SceneAvatarHeading(rdram) = 0.0f;
        if (c.creature) {
            place_creature(kStartX, kStartZ - 40.0f, kCreatureRoaming);
        } else {
            set_cell(7, 7, 6);  // the probe's cell (z 71)
        }
        NextAreaId.set(rdram, 0, 0);
        frame();
        EXPECT_EQ(action(), kApproach);
        EXPECT_EQ(SceneTimer(rdram), c.walk - 1.0f) << "the approach walks from its first frame";
        if (!c.creature) {
            EXPECT_EQ(SceneCellValue(rdram), 6);
        }
        if (c.creature) {
            EXPECT_EQ(View<MazeCreature>(rdram, SceneCreature(rdram))[MazeCreature::state], kCreatureMet);
        }
        int n = 1;
        while (action() == kApproach && n < 100) {
            frame();
            ++n;
        }
        EXPECT_EQ(action(), kMet);
        // 25 down to 1 at 2 a frame; the creature is met before the state step, the cell after it.
        EXPECT_EQ(n, c.creature ? 12 : 13);
        EXPECT_EQ(NextAreaId.a(rdram), static_cast<int16_t>(0x800A));
        EXPECT_EQ(NextAreaId.b(rdram), 7);
        EXPECT_EQ(SceneFoundCount(rdram), 5);
        EXPECT_EQ(SceneSelection(rdram), 1 * 10 + 4 - 10);
        EXPECT_EQ(SceneCameraDistance(rdram), 1.0f);
        frame(0.0f, 80.0f);
        EXPECT_EQ(SceneCameraDistance(rdram), 1.5f) << "the eye backs away";
        EXPECT_EQ(action(), kMet) << "the stick does nothing now";
    }
}

// Back from the meeting with items found, the set-up snaps the avatar to its cell (x 435 to
// 470) and keeps the heading.
TEST_F(TileMazeWalkTest, BackFromAMeetingTheAvatarSnapsToItsCell) {
    SceneAvatarX(rdram) = 435.0f;
    SceneAvatarHeading(rdram) = 0.0f;
    set_cell(43, 7, 4);
    frame();
    while (action() == kApproach) frame();
    ASSERT_EQ(action(), kMet);
    EXPECT_EQ(SceneAvatarX(rdram), 435.0f);
    const float z = SceneAvatarZ(rdram);
    SceneAvatarHeading(rdram) = 90.0f;
    set_up(AreaEntryIndex(rdram), SceneFoundCount(rdram));
    EXPECT_EQ(SceneAvatarX(rdram), 470.0f);
    EXPECT_EQ(SceneAvatarZ(rdram), static_cast<float>(static_cast<int32_t>(z) / 200 * 200 + 70));
    EXPECT_EQ(SceneAvatarHeading(rdram), 90.0f);
    EXPECT_EQ(action(), kFree);
}

// The exit cell asks for event 57 through the fade (type 15), lets the goal record go and
// walks the avatar out while the eye backs away; the next entry makes a goal record of its own.
TEST_F(TileMazeWalkTest, TheExitAsksForEvent57AndLetsTheGoalRecordGo) {
    const uint32_t goal = SceneGoalRecord(rdram);
    ASSERT_TRUE(goal_locked(goal));
    set_cell(7, 7, kExitCell);
    NextAreaId.set(rdram, 3, 4);
    frame();
    EXPECT_EQ(action(), kLeaving);
    EXPECT_EQ(EventNumber(rdram), kExitEvent);
    EXPECT_EQ(AreaTransitionType(rdram), 15);
    EXPECT_EQ(NextAreaId.a(rdram), static_cast<int16_t>(0x8003));
    EXPECT_EQ(NextAreaId.b(rdram), 4);
    EXPECT_FALSE(goal_locked(goal));
    EXPECT_EQ(SceneTimer(rdram), 69.0f) << "70 units, the first walked in the same frame";
    EXPECT_EQ(SceneCameraDistance(rdram), 26.0f);
    frames(69, 0.0f, -80.0f);
    EXPECT_NEAR(SceneAvatarZ(rdram), kStartZ - 70.0f, 0.01f) << "the stick cannot turn it";
    EXPECT_EQ(SceneCameraDistance(rdram), 95.0f);

    set_up(1, 3);
    EXPECT_NE(SceneGoalRecord(rdram), 0u);
    EXPECT_NE(SceneGoalRecord(rdram), goal) << "the let-go record is not taken back";
    EXPECT_TRUE(goal_locked(SceneGoalRecord(rdram)));
}

// With exactly ten items found the beacon pulses green, and reaching it (within 10 units)
// asks for the next level's area (12, 7), counts the level up, draws three random bytes and
// spins the avatar up for 72 frames; with fewer it pulses blue and leads nowhere.
TEST_F(TileMazeWalkTest, TenItemsThenTheBeaconLeadToTheNextLevel) {
    const struct {
        const char* what;
        uint8_t found;
        int16_t state;
        bool goal;
    } cases[] = {{"nine", 9, kFree, false}, {"ten", 10, kFree, true}, {"ten, the goal held", 10, kGoalHeld, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_up(1, 0);
        SceneFoundCount(rdram) = c.found;
        CharacterLastAction(rdram) = c.state;
        place_beacon(kStartX + 6.0f, kStartZ);
        const View<GfxObject> b(rdram, SceneCatchTarget(rdram) + MazeBeacon::kObject);
        NextAreaId.set(rdram, 0, 0);
        RandomSeed(rdram) = 77;
        uint32_t bytes[3];
        for (uint32_t& v : bytes) v = static_cast<uint32_t>(run(guRandom)) & 0xFF;
        RandomSeed(rdram) = 77;
        frame();
        EXPECT_GE(b[GfxObject::prim_colour(3)], 100) << "the alpha pulses above 100";
        EXPECT_LE(b[GfxObject::prim_colour(3)], 355);
        if (c.found == kAllFound) {
            EXPECT_NE(b[GfxObject::prim_colour(1)], 0) << "green";
            EXPECT_EQ(b[GfxObject::prim_colour(2)], 0);
        } else {
            EXPECT_EQ(b[GfxObject::prim_colour(1)], 0);
            EXPECT_NE(b[GfxObject::prim_colour(2)], 0) << "blue";
        }
        if (!c.goal) {
            EXPECT_EQ(NextAreaId.a(rdram), 0);
            EXPECT_EQ(AreaEntryIndex(rdram), 1);
            continue;
        }
        EXPECT_EQ(NextAreaId.a(rdram), static_cast<int16_t>(0x800C));
        EXPECT_EQ(NextAreaId.b(rdram), 7);
        EXPECT_EQ(AreaEntryIndex(rdram), 2);
        EXPECT_EQ(SceneFoundCount(rdram), 0);
        const View<TransitionBlock> t = TransitionParams(rdram);
        EXPECT_EQ(t[TransitionBlock::word_a], bytes[0]);
        EXPECT_EQ(t[TransitionBlock::word_b], bytes[1]);
        EXPECT_EQ(t[TransitionBlock::word_c], bytes[2]);
        EXPECT_EQ(action(), kGoal);
        EXPECT_EQ(View<MazeGoal>(rdram, SceneGoalRecord(rdram))[MazeGoal::spin], kGoalSpin - 10) << "the spin begins at once";
        int n = 1;
        while (action() == kGoal && n < 200) {
            frame();
            ++n;
        }
        EXPECT_EQ(n, 72);
        EXPECT_EQ(action(), kFree);
        EXPECT_EQ(SceneAvatarY(rdram), 26.0f + 36.0f) << "half a frame step a frame";
        EXPECT_EQ(std::fmod(SceneAvatarHeading(rdram), 360.0f), 0.0f) << "two whole turns";
    }
}

// The next level after the goal: the area change runs the set-up again with the counted level,
// which never puts the avatar in cell (0, 0), spins it once on arrival and has no beacon.
TEST_F(TileMazeWalkTest, TheNextLevelNeverStartsInTheCornerCell) {
    for (uint32_t seed = 1; seed < 16; ++seed) {
        SCOPED_TRACE(seed);
        set_up(1, 0);
        SceneFoundCount(rdram) = kAllFound;
        place_beacon(kStartX, kStartZ);
        RandomSeed(rdram) = seed;
        frame();
        ASSERT_EQ(AreaEntryIndex(rdram), 2);
        set_up(AreaEntryIndex(rdram), SceneFoundCount(rdram));
        EXPECT_FALSE(SceneAvatarX(rdram) == 70.0f && SceneAvatarZ(rdram) == 70.0f);
        EXPECT_EQ(action(), kSpin);
        EXPECT_EQ(SceneCatchTarget(rdram), 0u);
        int n = 0;
        while (action() == kSpin && n < 100) {
            frame();
            ++n;
        }
        EXPECT_EQ(n, 36) << "one turn";
    }
}

// Volume by distance (16 units or closer is the cap, nothing past 400) and pan by side; the
// emitter restarts once the gap is waited out.
TEST_F(TileMazeWalkTest, TheCreatureIsHeardByDistanceAndSide) {
    const struct {
        float dx, dz;
        int16_t volume, pan;
    } cases[] = {{0.0f, 0.0f, 0x7FFF, 63},     {0.0f, -16.0f, 0x7FFF, 63}, {0.0f, -100.0f, 27392, 63},
                 {0.0f, -400.0f, 8192, 63},    {0.0f, -401.0f, 0, 63},     {300.0f, 0.0f, 27392 - 12800, 127},
                 {-300.0f, 0.0f, 14592, 0},    {60.0f, 0.0f, 29952, 93}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << ", " << c.dz);
        SceneAvatarX(rdram) = 500.0f;
        SceneAvatarZ(rdram) = 500.0f;
        place_creature(500.0f + c.dx, 500.0f + c.dz, kCreatureMet);
        frame();
        EXPECT_EQ(CreatureVolume(rdram), c.volume);
        EXPECT_EQ(CreaturePan(rdram), c.pan);
    }
}

// Without an emitter the wait grows by the frame step; past the gap a new one starts, and a
// running one resets the wait with a new gap of 10 to 19.
TEST_F(TileMazeWalkTest, TheCreaturesSoundRestartsAfterItsGap) {
    place_creature(kStartX, kStartZ - 100.0f, kCreatureMet);
    SceneCreatureSoundGap(rdram) = 3.0f;
    CreatureSoundWaited(rdram) = 0.0f;
    LastCreatedProcess(rdram) = 0u;
    frames(3);
    EXPECT_EQ(CreatureSoundWaited(rdram), 3.0f) << "no emitter yet: waiting";
    EXPECT_EQ(LastCreatedProcess(rdram), 0u);
    frame();
    EXPECT_NE(LastCreatedProcess(rdram), 0u) << "the gap is waited out: a new emitter";
    frame();
    EXPECT_EQ(CreatureSoundWaited(rdram), 0.0f) << "a running emitter resets the wait";
    const float gap = SceneCreatureSoundGap(rdram);
    EXPECT_TRUE(gap >= 10.0f && gap <= 19.0f) << gap;
}

// On level 2 the gate opens for the avatar once all ten items are found (2 a frame up to 30),
// stays open while it is near and closes behind it.
TEST_F(TileMazeWalkTest, TheLevelTwoGateOpensWithAllItemsFound) {
    const struct {
        int16_t level;
        uint8_t found;
        bool opens;
    } cases[] = {{2, 10, true}, {2, 9, false}, {1, 10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << ", found " << int{c.found});
        set_up(c.level, c.found);
        CharacterLastAction(rdram) = kFree;
        SceneAvatarX(rdram) = 70.0f;
        SceneAvatarZ(rdram) = 80.0f;
        const View<MazeGate> g(rdram, SceneGate(rdram));
        std::vector<uint16_t> states{g[MazeGate::state]};
        for (int i = 0; i < 20; ++i) {
            frame();
            if (g[MazeGate::state] != states.back()) states.push_back(g[MazeGate::state]);
        }
        if (!c.opens) {
            EXPECT_EQ(states, (std::vector<uint16_t>{kGateShut}));
            continue;
        }
        EXPECT_EQ(states, (std::vector<uint16_t>{kGateShut, kGateOpening, kGateOpen}));
        EXPECT_EQ(g[MazeGate::opening], 30.0f);
        SceneAvatarZ(rdram) = 200.0f;
        frames(20);
        EXPECT_EQ(g[MazeGate::state], kGateShut);
        EXPECT_EQ(g[MazeGate::opening], 0.0f);
    }
}

// A set-up on a short heap leaves record words 0; the frame skips whatever needs them, with
// every other part still running, and never writes through a 0 word.
TEST_F(TileMazeWalkTest, FramesSkipWhatAMissingRecordHolds) {
    const struct {
        const char* what;
        const Global<uint32_t>* word;
    } cases[] = {{"lights", &SceneRecord},         {"goal", &SceneGoalRecord},  {"beacon", &SceneCatchTarget},
                 {"creature", &SceneCreature},     {"gate", &SceneGate},        {"gate model", &SceneDisplayLists},
                 {"avatar", &SceneAvatarObject},   {"maze map", &CurrentTileField}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Level 2 has the gate, level 3 the beacon.
        for (int16_t level : {int16_t{2}, int16_t{3}}) {
            SCOPED_TRACE(level);
            set_up(level, 9, false);
            place_creature(700.0f, 700.0f, kCreatureRoaming);
            if (SceneCatchTarget(rdram) != 0) place_beacon(470.0f, 470.0f);
            (*c.word)(rdram) = 0u;
            CharacterLastAction(rdram) = kFree;
            SceneAvatarX(rdram) = 75.0f;
            SceneAvatarZ(rdram) = 75.0f;
            SceneAvatarHeading(rdram) = 0.0f;
            frames(3, 0.0f, 80.0f);
            frames(20);
            if (c.word == &CurrentTileField) {
                EXPECT_EQ(SceneAvatarZ(rdram), 75.0f) << "no maze map: every cell is a wall";
            } else {
                EXPECT_LT(SceneAvatarZ(rdram), 75.0f) << "the avatar walks";
            }
        }
    }
    // Nothing at all: the frames run on the words the set-up left.
    for (uint32_t size : {65536u, 4096u, 256u, 16u, 8u}) {
        while (heap_alloc(rdram, ctx, size) != 0) {
        }
    }
    SceneGoalRecord(rdram) = 0u;
    EXPECT_NO_THROW(set_up(2, 0));
    EXPECT_EQ(SceneCreature(rdram), 0u);
    EXPECT_NO_THROW(frames(80, 80.0f, 80.0f));
    EXPECT_EQ(action(), kFree) << "the arrival spin ends without its counter";
}

TEST_F(TileMazeWalkTest, AFullMatrixStackSkipsTheFrame) {
    while (run(MtxUtil_PushIdentity) != -1) {
    }
    const unsigned long before = warning_count();
    const int32_t depth = MatrixStackFree(rdram);
    LatchedPad0StickY(rdram) = 80.0f;
    run(func_80040D08);
    EXPECT_EQ(MatrixStackFree(rdram), depth);
    EXPECT_GT(warning_count(), before);
    EXPECT_EQ(SceneTimer(rdram), 0.0f) << "no walk starts";
}

}  // namespace
