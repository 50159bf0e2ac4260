// The patrolled maze's frame on what the scene routine table pairs with it, the tile field's
// set-up: which of the set-up's records the frame reads as it expects, and where the two
// disagree (the cell values and the destination records).
#include <array>
#include <vector>

#include "game/behaviour/character_state.h"
#include "game/kit/heap.h"
#include "game/loops/area_views.h"
#include "game/resources/model_resources.h"
#include "game/scenes/scene_setups.h"
#include "game/scenes/tile_field_walk.h"
#include "game/system/sysmem.h"
#include "scenes/tile_layout_support.h"
#include "scenes/patrol_test_support.h"

using namespace game;
using namespace game::patrol;
using namespace game::tile_layout;

namespace {

constexpr uint32_t kAreaRom = 0x10000, kAreaVirtual = 0x80A00000;
constexpr uint32_t kMaskBlocked = kAreaVirtual + 0x100;  // every cell of the tile a wall
constexpr uint32_t kData = 0x803C0000;                   // the layouts' lists
constexpr float kStartZ = 1230.0f;

uint32_t rom_of(uint32_t virt) { return kAreaRom + (virt - kAreaVirtual); }

using tile_layout_test::Layout;

class PatrolSetupTest : public patrol_test::PatrolTest {
protected:
    PatrolSetupTest() {
        ModelAssetRomBase(rdram) = kAreaRom;
        ModelAssetVirtualBase(rdram) = kAreaVirtual;
        std::vector<uint8_t> full(kTileMaskBytes);
        for (size_t r = 0; r < 20; ++r) full[3 * r] = full[3 * r + 1] = 0xFF, full[3 * r + 2] = 0xF0;
        rom.bytes(rom_of(kMaskBlocked), full);
        poke<uint32_t>(kMaskTable + 4, kMaskBlocked);
        for (uint32_t i = 0; i < 8; ++i) rom.bytes(rom_of(tile_layout::kTexts + 24 * i), std::vector<uint8_t>(24, static_cast<uint8_t>('a' + i)));
        StartZ(rdram) = kStartZ;
        Speed(rdram) = 1.0f;
        WalkerDepthScale(rdram) = 1.0f;
        FigureDepthScale(rdram) = 1.0f;
    }

    void layout(uint32_t l, const Layout& lay) { tile_layout_test::put_layout(rdram, rom, kAreaRom, kAreaVirtual, kData, l, lay); }
    void set_up(int16_t variant) {
        use_rom(rom);
        AreaEntryIndex(rdram) = variant;
        run(func_80046980);
    }
    // Stands the avatar `gap` units past the far edge of cell (column, row), facing it along -z.
    void before(uint32_t column, uint32_t row, float gap) {
        SceneAvatarX(rdram) = 10.0f * static_cast<float>(column) + 5.0f;
        SceneAvatarZ(rdram) = 10.0f * static_cast<float>(row + 1) + gap;
        SceneAvatarHeading(rdram) = 0.0f;
        SceneAuxA(rdram) = SceneAuxB(rdram) = SceneTimer(rdram) = 0.0f;
        PatrolActionState(rdram) = kFree;
    }
};

// Layout 0 with a wall tile, four numbered rectangles, a gate, a decoration and two walkers.
Layout sample() {
    Layout lay;
    lay.grid[8 * 2 + 2] = 1;  // tile (2, 2): x and z 400 to 600 walled
    lay.rectangles = {{40, 100, 40, 100}, {50, 100, 50, 100}, {60, 100, 60, 100}, {70, 100, 70, 100}};
    lay.exits = {{7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}};
    lay.items = {{470, 1130, 0, 1}};
    lay.markers = {{470, 1180, 0, 0}};
    lay.figures = {{470, 1030, 0}, {300, 1000, 90}};
    return lay;
}

// Camera distance 1.0, the avatar's place, the tile and maze maps, the walkers, the gates, the
// decorations, the model table and the avatar's sprite read as the frame expects them.
TEST_F(PatrolSetupTest, TheSetUpsFieldWalkersGatesAndDecorationsDriveTheFrame) {
    layout(0, sample());
    set_up(0);
    EXPECT_FLOAT_EQ(SceneCameraDistance(rdram), 1.0f);
    EXPECT_EQ(PatrolActionState(rdram), kFree);
    EXPECT_FLOAT_EQ(SceneTimer(rdram), 0.0f);
    EXPECT_EQ(SceneStep(rdram), kStanding);
    EXPECT_EQ(CreaturePan(rdram), 0);
    EXPECT_EQ(ProjectionNear(rdram), 2);
    const GuestAddr first = SceneMarkers(rdram);
    ASSERT_NE(first, 0u);
    const GuestAddr second = walker_at(first)[PatrolWalker::next];
    ASSERT_EQ(second, first + PatrolWalker::kSize) << "464 bytes apart, chained at +0x1C8";
    const GuestAddr gate = SceneGate(rdram);
    ASSERT_NE(gate, 0u);
    const GuestAddr lists = SceneDisplayLists(rdram);
    ASSERT_NE(lists, 0u);

    const int32_t depth = MatrixStackFree(rdram);
    frame();
    EXPECT_EQ(MatrixStackFree(rdram), depth);
    // The avatar at (470, 40, 1230) looks along -z: the gate 100 ahead shows its leaves, model
    // 1 (its kind) and model 4, the decoration 50 ahead its model 6 (id 0 + 6).
    EXPECT_EQ(queued_lists(), (std::vector<GuestAddr>{peek<uint32_t>(lists + 4), peek<uint32_t>(lists + 16), peek<uint32_t>(lists + 24)}));
    EXPECT_EQ(TileDrawGrid(rdram), peek<uint32_t>(CurrentTileField(rdram)));
    // Walkers patrol from the figures: heading 0 walks -z, heading 90 walks -x, 1.5 a frame.
    EXPECT_FLOAT_EQ(walker_at(first)[PatrolWalker::z], 1028.5f);
    EXPECT_NEAR(walker_at(second)[PatrolWalker::x], 298.5f, 1e-4);
    EXPECT_EQ(walker_at(second)[PatrolWalker::image], patrol_walker::kSide) << "its side to the camera";
    // The wall tile's cells are walls to the avatar.
    before(45, 59, 3.0f);  // z 603: the tile ends at 600
    frame(0.0f, 80.0f);
    EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), 603.0f);
    EXPECT_FLOAT_EQ(SceneTimer(rdram), 0.0f);
    // The gate (kind 1) opens before the avatar.
    SceneAvatarX(rdram) = 470.0f;
    SceneAvatarZ(rdram) = 1140.0f;
    frame();
    EXPECT_EQ(gate_at(gate)[PatrolGate::state], patrol_gate::kOpening);
}

// The set-up numbers its rectangles 1, 2, 3, ...: the frame reads 3 as the maze's exit and every
// other value v as a marked cell with destination record v - 1, where the tile field's walk
// goes to (3, 73) for 1 and 2 and takes record v - 3 for the rest.
TEST_F(PatrolSetupTest, TheSetUpsRectanglesAreReadAsExitAndMarkedCells) {
    layout(0, sample());
    set_up(0);
    SceneMarkers(rdram) = 0u;  // the walkers are not what is shown here
    const struct {
        uint32_t column;
        uint16_t value;
        bool exit;
        int16_t entry;  // byte +2 of exit-table record value - 1
    } cases[] = {{40, 1, false, 9}, {50, 2, false, 12}, {60, 3, true, -1}, {70, 4, false, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        before(c.column, 100, 3.0f);
        AreaEntryIndex(rdram) = -1;
        EventNumber(rdram) = 0;
        NextAreaId.set(rdram, 3, 4);
        frame();
        if (c.exit) {
            EXPECT_EQ(PatrolActionState(rdram), kLeaving);
            EXPECT_EQ(EventNumber(rdram), kExitEvent);
            continue;
        }
        for (int i = 0; i < 10; ++i) frame();
        ASSERT_EQ(PatrolActionState(rdram), kEntering);
        EXPECT_EQ(SceneCellValue(rdram), c.value);
        for (int i = 0; i < 80 && PatrolActionState(rdram) != kAway; ++i) frame();
        EXPECT_EQ(PatrolActionState(rdram), kAway);
        EXPECT_EQ(NextAreaId.a(rdram), static_cast<int16_t>(0x800C));
        EXPECT_EQ(NextAreaId.b(rdram), 6);
        EXPECT_EQ(AreaEntryIndex(rdram), c.entry);
    }
}

// Any other entry point: action state 4 and 70 units to walk, then the message of the entry
// point from the set-up's text table.
TEST_F(PatrolSetupTest, BackFromTheSideAreaTheSetUpsTextShows) {
    layout(1, sample());
    const struct {
        int16_t entry;
        uint32_t text;
    } cases[] = {{2, 1}, {3, 1}, {static_cast<int16_t>(0x8002), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        SceneAvatarX(rdram) = 470.0f;
        SceneAvatarZ(rdram) = kStartZ;
        SceneAvatarHeading(rdram) = 0.0f;
        set_up(c.entry);
        EXPECT_EQ(PatrolActionState(rdram), kBack);
        EXPECT_FLOAT_EQ(SceneTimer(rdram), kReturnWalk);
        EXPECT_FLOAT_EQ(SceneCameraDistance(rdram), 1.0f);
        for (uint32_t i = 0; i < kMessageRingSize; ++i) MessageTextRing(rdram, i) = 0u;
        int n = 0;
        while (PatrolActionState(rdram) == kBack && n < 200) {
            frame();
            ++n;
        }
        std::vector<uint32_t> texts;
        for (uint32_t i = 0; i < kMessageRingSize; ++i)
            if (MessageTextRing(rdram, i) != 0) texts.push_back(MessageTextRing(rdram, i));
        if (c.entry >= 0) {
            EXPECT_EQ(n, 71);
            EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), kStartZ - 70.0f);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], peek<uint32_t>(SceneTextTable(rdram) + 4 * c.text));
            EXPECT_EQ(peek<uint8_t>(texts[0]), 'a' + c.text);
        } else {
            // Bit 15 is the set-up's to drop; the frame halves the whole s16 and finds no text.
            EXPECT_TRUE(texts.empty());
        }
    }
}

// A set-up on a full heap leaves its words 0: the frame runs on what there is.
TEST_F(PatrolSetupTest, AfterASetUpOnAFullHeapTheFrameSkipsWhatIsMissing) {
    layout(0, sample());
    std::vector<GuestAddr> held;
    for (uint32_t size : {0x10000u, 0x1000u, 0x100u, 0x10u}) {
        for (GuestAddr a = heap_alloc(rdram, ctx, size); a != 0; a = heap_alloc(rdram, ctx, size)) held.push_back(a);
    }
    set_up(0);
    EXPECT_EQ(CurrentTileField(rdram), 0u);
    EXPECT_EQ(SceneMarkers(rdram), 0u);
    EXPECT_EQ(SceneGate(rdram), 0u);
    EXPECT_EQ(SceneCreature(rdram), 0u);
    EXPECT_EQ(SceneDisplayLists(rdram), 0u);
    const int32_t depth = MatrixStackFree(rdram);
    for (int i = 0; i < 10; ++i) frame(0.0f, 80.0f);
    EXPECT_EQ(MatrixStackFree(rdram), depth);
    EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), kStartZ) << "no maze map: walls everywhere";
    for (GuestAddr a : held) run(SysMem_Free, {a});
}

}  // namespace
