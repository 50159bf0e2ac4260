/*
 * Runs the maze set-up func_80047808 for different levels and item counts and checks the records,
 * map cells and start positions it makes. The fixture lays out an empty maze, set_up passes the
 * level in AreaEntryIndex and the items in SceneFoundCount, and cell and tile read the results
 * through the scene words. State carries over between set-ups within a test: the goal record and
 * the avatar's place left by one call are input to the next, so the order of calls matters.
 */
#include <vector>

#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/area_views.h"
#include "game/resources/model_resources.h"
#include "game/scenes/scene_3d_helpers.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/tile_map_walk_setup.h"
#include "game/scenes/tile_maze_setup.h"
#include "game/scenes/zone_map.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/testing/game_image.h"
#include "game/testing/rom_builder.h"
#include "game/world/character.h"

using namespace game;
using namespace game::maze;

namespace {

constexpr uint32_t kAreaRom = 0x10000, kAreaVirtual = 0x80A00000;

// Every layout value is tile 0 and every tile's mask is empty: the maze map holds only what the
// set-up marks.
class TileMazeSetUpTest : public game::testing::GameTest {
protected:
    TileMazeSetUpTest() : rom(0x20000) {
        run(SysMem_HeapInit);
        run(MtxUtil_InitStack);
        create_dma_queue();
        game::testing::write_math_constants(rdram);
        game::testing::write_resource_constants(rdram);
        ModelAssetRomBase(rdram) = kAreaRom;
        ModelAssetVirtualBase(rdram) = kAreaVirtual;
        rom.bytes(kAreaRom, std::vector<uint8_t>(kTileMaskBytes, 0));
        use_rom(rom);
        // All twenty patterns point at the one empty mask, so whichever tile a layout picks adds
        // nothing to the map.
        for (uint32_t t = 0; t < 20; ++t) poke<uint32_t>(kTilePatterns + 4 * t, kAreaVirtual);
        for (uint32_t i = 0; i < 16; ++i) {
            poke<uint8_t>(kFirstLayout + i, 0);
            poke<uint8_t>(kLaterLayout + i, 0);
        }
        poke<uint8_t>(kTileOfLayout, 0);
        // The fixed start of level 1, x then z. Neither value has the form 200 * n + 70 of a
        // cell's start point, so a start that was drawn or snapped cannot pass for it.
        poke<float>(0x800EEED0, 123.0f);
        poke<float>(0x800EEED4, 456.0f);
        SceneGoalRecord(rdram) = 0u;
    }
    // Both words are input and output: entry 0 comes back as 1, and the count may be cleared, so a
    // test has to pass them again for each call.
    void set_up(int16_t entry, uint8_t found) {
        AreaEntryIndex(rdram) = entry;
        SceneFoundCount(rdram) = found;
        run(func_80047808);
    }
    // A row is 40 bytes of two cells each, 80 columns, with the even column in the high half. Cell
    // (5, 9) is the low half of byte 9 * 40 + 2 = 362.
    uint32_t cell(uint32_t column, uint32_t row) {
        const uint32_t map = View<TileField>(rdram, CurrentTileField(rdram))[TileField::map];
        const uint8_t b = peek<uint8_t>(map + row * 40 + column / 2);
        return column % 2 == 0 ? b >> 4 : b & 0xF;
    }
    uint8_t tile(uint32_t i) { return peek<uint8_t>(SceneGoalRecord(rdram) + MazeGoal::kTiles + i); }
    game::testing::RomBuilder rom;
};

TEST_F(TileMazeSetUpTest, LevelOneStartsFixedWithTheExitTileAndABeacon) {
    set_up(0, 4);
    EXPECT_EQ(AreaEntryIndex(rdram), 1) << "entry 0 is level 1";
    EXPECT_EQ(SceneFoundCount(rdram), 0);
    EXPECT_EQ(SceneAvatarX(rdram), 123.0f);
    EXPECT_EQ(SceneAvatarZ(rdram), 456.0f);
    EXPECT_EQ(SceneAvatarHeading(rdram), 0.0f);
    EXPECT_EQ(SceneAvatarY(rdram), 26.0f);
    ASSERT_NE(SceneGoalRecord(rdram), 0u);
    EXPECT_EQ(tile(15), kExitTile);
    EXPECT_EQ(tile(0), 0);
    ASSERT_NE(SceneCatchTarget(rdram), 0u);
    const View<MazeGoal> goal(rdram, SceneGoalRecord(rdram));
    // The goal record keeps the beacon's x as a float and the beacon itself as a halfword, hence
    // the cast before comparing.
    EXPECT_EQ(View<MazeBeacon>(rdram, SceneCatchTarget(rdram))[MazeBeacon::x], static_cast<int16_t>(goal[MazeGoal::beacon_x]));
    const View<MazeGate> gate(rdram, SceneGate(rdram));
    EXPECT_EQ(gate[MazeGate::x], 70.0f);
    EXPECT_EQ(gate[MazeGate::z], 95.0f);
    EXPECT_EQ(SceneCameraDistance(rdram), 25.0f);
    EXPECT_EQ(ProjectionNear(rdram), 1);
    // The gap is drawn at random and no seed is set here, so only its range can be checked.
    const float gap = SceneCreatureSoundGap(rdram);
    EXPECT_TRUE(gap >= 5.0f && gap <= 9.0f) << gap;
}

// Level 2 never starts the avatar or the creature in cell (0, 0); it spins the avatar once, has
// no beacon, and its gate row is an exit with all ten items found, a wall block otherwise.
TEST_F(TileMazeSetUpTest, LevelTwoStartsAtRandomAwayFromTheCorner) {
    // Level 1 runs first so that level 2 finds a goal record to take over, and a beacon word that
    // it has to clear.
    set_up(0, 0);
    for (uint32_t seed = 1; seed < 13; ++seed) {
        SCOPED_TRACE(seed);
        RandomSeed(rdram) = seed;
        // Odd seeds arrive with nothing found and draw a new place. Even seeds return with all
        // items and stay in the cell that the seed before them drew, so the checks on x and z hold
        // for both.
        const uint8_t found = seed % 2 == 0 ? uint8_t{kAllFound} : uint8_t{0};
        set_up(2, found);
        const float x = SceneAvatarX(rdram), z = SceneAvatarZ(rdram);
        EXPECT_FALSE(x == 70.0f && z == 70.0f);
        EXPECT_TRUE(x == 70.0f || x == 270.0f || x == 470.0f) << x;
        const View<MazeCreature> c(rdram, SceneCreature(rdram));
        EXPECT_FALSE(c[MazeCreature::x] == 70 && c[MazeCreature::z] == 70);
        EXPECT_FALSE(c[MazeCreature::x] == static_cast<int16_t>(x) && c[MazeCreature::z] == static_cast<int16_t>(z));
        EXPECT_EQ(c[MazeCreature::state], found == kAllFound ? 2 : 0);
        if (found == 0) {
            // A fresh arrival spins; a return with the items keeps its place (snapped).
            EXPECT_EQ(CharacterLastAction(rdram), kSpinAction);
            EXPECT_EQ(View<MazeGoal>(rdram, SceneGoalRecord(rdram))[MazeGoal::spin], kArrivalSpin);
        }
        EXPECT_EQ(SceneCatchTarget(rdram), 0u) << "no beacon on level 2";
        EXPECT_EQ(tile(0), kEntryTile);
        // At 10 units a cell the gate at x 70, z 95 stands in column 7, row 9. The exit covers
        // columns 6 and 7 there, while the wall block reaches from column 5 to 8 and down into row
        // 10; the cells checked for 0 lie just outside.
        if (found == kAllFound) {
            EXPECT_EQ(cell(6, 9), 1u);
            EXPECT_EQ(cell(7, 9), 1u);
            EXPECT_EQ(cell(5, 9), 0u);
        } else {
            EXPECT_EQ(cell(5, 9), 15u);
            EXPECT_EQ(cell(8, 10), 15u);
            EXPECT_EQ(cell(9, 10), 0u);
        }
    }
}

TEST_F(TileMazeSetUpTest, ReturningWithItemsFoundSnapsToTheCellAndKeepsTheHeading) {
    set_up(0, 0);
    const uint32_t goal = SceneGoalRecord(rdram);
    // Read before the second set-up, which works on the same record: read afterwards, a newly
    // drawn beacon would agree with itself.
    const float bx = View<MazeGoal>(rdram, goal)[MazeGoal::beacon_x];
    SceneAvatarX(rdram) = 435.0f;
    SceneAvatarZ(rdram) = 90.0f;
    SceneAvatarHeading(rdram) = 270.0f;
    set_up(1, 3);
    // Cells are 200 units wide and the avatar stands 70 into one: 435 / 200 is 2, giving 2 * 200 +
    // 70 = 470, and z 90 falls in cell 0, giving 70.
    EXPECT_EQ(SceneAvatarX(rdram), 470.0f);
    EXPECT_EQ(SceneAvatarZ(rdram), 70.0f);
    EXPECT_EQ(SceneAvatarHeading(rdram), 270.0f);
    EXPECT_EQ(SceneGoalRecord(rdram), goal) << "the locked record is kept";
    EXPECT_EQ(View<MazeBeacon>(rdram, SceneCatchTarget(rdram))[MazeBeacon::x], static_cast<int16_t>(bx)) << "its beacon too";
}

// A later level whose goal record is not there (the word is 0, or another scene's block is in
// it) makes its own; nothing is written through the word's old value.
TEST_F(TileMazeSetUpTest, ALaterLevelWithoutItsGoalRecordMakesOne) {
    const uint32_t other = heap_alloc(rdram, ctx, 64);
    // A known pattern over the whole block, so that a write of any other value through the old
    // word shows up in the comparison after both passes.
    for (uint32_t i = 0; i < 64; i += 4) poke<uint32_t>(other + i, 0x11111111u);
    for (uint32_t word : {0u, other}) {
        SceneGoalRecord(rdram) = word;
        set_up(3, 0);
        EXPECT_NE(SceneGoalRecord(rdram), 0u);
        EXPECT_NE(SceneGoalRecord(rdram), other);
        EXPECT_EQ(tile(0), kEntryTile);
        ASSERT_NE(SceneCatchTarget(rdram), 0u) << "level 3 has a beacon, picked afresh";
    }
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(peek<uint32_t>(other + i), 0x11111111u);
}

TEST_F(TileMazeSetUpTest, OnAFullHeapTheWordsStayZero) {
    for (uint32_t size : {65536u, 4096u, 256u, 16u, 8u}) {
        while (heap_alloc(rdram, ctx, size) != 0) {
        }
    }
    // The constructor left the goal word 0, so the set-up has to ask for a record and fail. The
    // beacon is not checked because level 2 has none in any case.
    const unsigned long before = warning_count();
    EXPECT_NO_THROW(set_up(2, 0));
    EXPECT_GT(warning_count(), before);
    EXPECT_EQ(SceneGoalRecord(rdram), 0u);
    EXPECT_EQ(CurrentTileField(rdram), 0u);
    EXPECT_EQ(SceneCreature(rdram), 0u);
    EXPECT_EQ(SceneGate(rdram), 0u);
}

}  // namespace
