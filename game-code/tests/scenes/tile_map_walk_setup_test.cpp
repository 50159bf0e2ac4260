/*
 * Runs the set-up func_8004629C on a small made-up ROM and guest memory and checks the scene words
 * and the tile field it leaves. The fixture's constructor fills the tables the set-up reads,
 * set_up picks the map and the entry through the area words and runs it, and cell reads the marked
 * map back through CurrentTileField. The tests cover the start by entry, the marked exits and
 * zones, and a heap with no room left.
 */
#include <vector>

#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/resources/model_resources.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/tile_map_walk_setup.h"
#include "game/scenes/zone_map.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/testing/game_image.h"
#include "game/testing/rom_builder.h"

using namespace game;
using namespace game::tile_walk;

namespace {

constexpr uint32_t kAreaRom = 0x10000, kAreaVirtual = 0x80A00000;
constexpr uint32_t kEntries = 0x80300000, kZones = 0x80300100;

// Map 1 (area id b = 2): its tile map of tile 0 everywhere, an empty mask, an entry list of two
// records and two zones; map 0 has no zones.
class TileMapWalkSetUpTest : public game::testing::GameTest {
protected:
    TileMapWalkSetUpTest() : rom(0x20000) {
        run(SysMem_HeapInit);
        run(MtxUtil_InitStack);
        create_dma_queue();
        game::testing::write_math_constants(rdram);
        game::testing::write_resource_constants(rdram);
        // These bases pair ROM offset kAreaRom with guest address kAreaVirtual, so an address put
        // in a table must use the same offset as its bytes in the ROM: the mask written at
        // kAreaRom + 0x100 is pointed to as kAreaVirtual + 0x100.
        ModelAssetRomBase(rdram) = kAreaRom;
        ModelAssetVirtualBase(rdram) = kAreaVirtual;
        rom.bytes(kAreaRom, std::vector<uint8_t>(kMapBytes, 0));
        rom.bytes(kAreaRom + 0x100, std::vector<uint8_t>(kTileMaskBytes, 0));
        use_rom(rom);
        poke<uint32_t>(kTilePatterns, kAreaVirtual + 0x100);
        for (uint32_t m = 0; m < 2; ++m) poke<uint32_t>(kTileMaps + 4 * m, kAreaVirtual);
        poke<uint32_t>(kEntryLists + 4, kEntries);
        // Three halfwords a record: x, z, heading. The heading is signed: -135 is stored as 0xFF79
        // and has to come back as -135.0.
        const uint16_t entries[] = {300, 400, 45, 500, 600, static_cast<uint16_t>(-135)};
        for (uint32_t i = 0; i < 6; ++i) poke<uint16_t>(kEntries + 2 * i, entries[i]);
        poke<uint8_t>(kZoneCounts + 0, 0);
        poke<uint8_t>(kZoneCounts + 1, 2);
        poke<uint32_t>(kZoneLists + 4, kZones);
        // Four halfwords a zone: first column, row, last column, row, with both ends included.
        // Zone i is marked with the value i + 3.
        const uint16_t zones[] = {20, 30, 21, 31, 40, 50, 40, 50};
        for (uint32_t i = 0; i < 8; ++i) poke<uint16_t>(kZones + 2 * i, zones[i]);
        poke<uint32_t>(kSceneWords + 4, 0x80123450u);
        poke<float>(0x800EEEB4, 777.0f);
        poke<float>(0x800EEEB8, 888.0f);
    }
    void set_up(int16_t area_b, int16_t entry) {
        NextAreaId.set(rdram, 3, area_b);
        AreaEntryIndex(rdram) = entry;
        run(func_8004629C);
    }
    // Two cells share a byte, the even column in the high half: column 21 of row 31 is the low
    // half of byte 31 * kMazeRowBytes + 10.
    uint32_t cell(uint32_t column, uint32_t row) {
        const uint32_t map = View<TileField>(rdram, CurrentTileField(rdram))[TileField::map];
        const uint8_t b = peek<uint8_t>(map + row * kMazeRowBytes + column / 2);
        return column % 2 == 0 ? b >> 4 : b & 0xF;
    }
    game::testing::RomBuilder rom;
};

TEST_F(TileMapWalkSetUpTest, TheEntryPicksTheStart) {
    const struct {
        const char* what;
        int16_t entry;
        float heading, x, z;
    } cases[] = {
        {"entry 0: the west end", 0, -90.0f, 110.0f, 777.0f},
        {"entry 1: the east end", 1, 90.0f, 1480.0f, 888.0f},
        {"entry 2: the list's first record", 2, 45.0f, 300.0f, 400.0f},
        {"entry 3 with the area's request bit", static_cast<int16_t>(0x8003), -135.0f, 500.0f, 600.0f},
    };
    // The list's records start at entry 2, so 0x8003 without its top bit is entry 3 and picks
    // record 1. Heading, x and z differ in every case, so a value left by the case before would
    // fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_up(static_cast<int16_t>(0x8002), c.entry);  // map 1, the request bit masked off
        EXPECT_EQ(SceneAvatarHeading(rdram), c.heading);
        EXPECT_EQ(SceneAvatarX(rdram), c.x);
        EXPECT_EQ(SceneAvatarZ(rdram), c.z);
        EXPECT_EQ(SceneAvatarY(rdram), 20.0f);
        EXPECT_EQ(SceneRecord(rdram), 0x80123450u);
        EXPECT_EQ(SceneCameraDistance(rdram), 25.0f);
        EXPECT_EQ(SceneStep(rdram), 0x27);
        EXPECT_EQ(SceneGroupParts(rdram), 3);
        EXPECT_NE(SceneGroupObjects(rdram), 0u);
        EXPECT_NE(SceneAvatarObject(rdram), 0u);
        EXPECT_EQ(ProjectionNear(rdram), 1);
    }
}

TEST_F(TileMapWalkSetUpTest, TheExitsAndTheMapsZonesAreMarked) {
    set_up(2, 0);
    ASSERT_NE(CurrentTileField(rdram), 0u);
    const struct {
        uint32_t column, row, value;
    } cells[] = {{150, 86, 1}, {150, 88, 1}, {150, 89, 0}, {9, 65, 2}, {9, 67, 2}, {10, 66, 0},
                 {20, 30, 3},  {21, 31, 3},  {22, 31, 0},  {40, 50, 4}, {41, 50, 0}};
    for (const auto& c : cells) EXPECT_EQ(cell(c.column, c.row), c.value) << c.column << ", " << c.row;
    set_up(1, 0);  // map 0: no zone records
    EXPECT_EQ(cell(20, 30), 0u);
    EXPECT_EQ(cell(150, 87), 1u);
    EXPECT_EQ(cell(9, 66), 2u);
}

// On a full heap nothing is made: the words stay 0, the set-up warns and goes on.
TEST_F(TileMapWalkSetUpTest, OnAFullHeapTheWordsStayZero) {
    // Going down in size fills the gaps the larger blocks could not use, until not even 8 bytes
    // can be had. The warnings are counted only afterwards, so the failed requests made here do
    // not count.
    for (uint32_t size : {65536u, 4096u, 256u, 16u, 8u}) {
        while (heap_alloc(rdram, ctx, size) != 0) {
        }
    }
    const unsigned long before = warning_count();
    EXPECT_NO_THROW(set_up(2, 2));
    EXPECT_GT(warning_count(), before);
    EXPECT_EQ(CurrentTileField(rdram), 0u);
    EXPECT_EQ(SceneGroupObjects(rdram), 0u);
    EXPECT_EQ(SceneAvatarObject(rdram), 0u);
    EXPECT_EQ(SceneAvatarX(rdram), 300.0f) << "the start is still set";
}

}  // namespace
