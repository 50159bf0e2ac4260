/*
 * Runs the tile scene's set-up on layouts written into a test ROM and checks what it builds in
 * guest memory: the walker's place and sprite, the tile field with its zone map, the linked lists
 * of items and figures, the marker list and the texts. A test describes its layouts first, then
 * set_up() stores the variant and runs the routine. Results are read back through the scene's
 * pointer words, and zone cells through the game's own lookup. Words the set-up should replace or
 * keep are given recognisable values beforehand.
 */
#include <vector>

#include "audio/driver_fixture.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/log.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/scenes/model_viewer.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_setups.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/tile_field_walk.h"
#include "game/scenes/zone_map.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"
#include "scenes/tile_layout_support.h"
#include "game/world/character.h"
#include "game/world/message_window.h"

using namespace game;
using namespace game::tile_layout;

namespace {

constexpr uint32_t kAreaRom = 0x10000, kAreaVirtual = 0x80A00000;
constexpr uint32_t kMaskBlocked = kAreaVirtual + 0x100;  // every cell 15
constexpr uint32_t kData = 0x803C0000;                   // the layouts' lists
constexpr uint32_t kWindowObjects = 0x803C8000, kTextObjects = 0x803CA000;

// Turns an address in the area's virtual range into its ROM offset. For example kMaskBlocked,
// 0x80A00100, lies at 0x10100.
uint32_t rom_of(uint32_t virt) { return kAreaRom + (virt - kAreaVirtual); }

using tile_layout_test::Layout;

// The constructor supplies what the set-up reads besides the layouts: the address bases, one tile
// mask, eight texts, the float constants and the window and text objects.
class TileSetupTest : public game::testing::AudioDriverTest {
protected:
    TileSetupTest() {
        run(MtxUtil_InitStack);
        ModelAssetRomBase(rdram) = kAreaRom;
        ModelAssetVirtualBase(rdram) = kAreaVirtual;
        std::vector<uint8_t> full(kTileMaskBytes);
        // A mask row is 20 cells of one bit each, held in 3 bytes: 8 + 8 + 4 bits, so the last
        // byte is 0xF0. Row 1 starts at byte 3.
        for (size_t r = 0; r < 20; ++r) full[3 * r] = full[3 * r + 1] = 0xFF, full[3 * r + 2] = 0xF0;
        rom.bytes(rom_of(kMaskBlocked), full);
        // Makes this the mask for grid value 1, so a layout blocks a whole tile by writing 1 in
        // its grid.
        poke<uint32_t>(kMaskTable + 4, kMaskBlocked);
        for (uint32_t i = 0; i < 8; ++i) {
            // Each text is 24 equal letters, 'a' to 'h', with no terminator. They lie back to back
            // in ROM, which the buffer check at the end of the first test depends on.
            std::vector<uint8_t> text(24, static_cast<uint8_t>('a' + i));
            rom.bytes(rom_of(tile_layout::kTexts + 24 * i), text);
        }
        StartZ(rdram) = 1230.0f;
        Speed(rdram) = 3.5f;
        WalkerDepthScale(rdram) = 0.75f;
        FigureDepthScale(rdram) = 0.5f;
        // Each object starts with one low flag bit. The first test expects 0x8241 and 0x8242
        // afterwards, which shows that the set-up adds 0x8240 and keeps the bits already there.
        for (uint32_t i = 0; i < 4; ++i) poke<uint32_t>(kWindowObjects + GfxObject::kSize * i + 0xC0, 0x1u);
        for (uint32_t i = 0; i < 3; ++i) poke<uint32_t>(kTextObjects + GfxObject::kSize * i + 0xC0, 0x2u);
        LayerGroups(rdram, 2)[LayerGroup::first] = kWindowObjects;
        MessageTextObjects(rdram) = kTextObjects;
    }

    // Writes layout l into the ROM image and its lists at kData. Call it before set_up(), which
    // reads them.
    void layout(uint32_t l, const Layout& lay) { tile_layout_test::put_layout(rdram, rom, kAreaRom, kAreaVirtual, kData, l, lay); }
    void set_up(int16_t variant) {
        use_rom(rom);
        // The set-up takes its variant from this word and not from an argument, so it must be
        // stored before the run.
        AreaEntryIndex(rdram) = variant;
        run(func_80046980);
    }
    // The tile field's first word points at its copy of the grid and its second at the zone map.
    uint32_t map() { return peek<uint32_t>(CurrentTileField(rdram) + 4); }
    // The 4-bit cell (column, row) of the zone map.
    int32_t cell(uint32_t column, uint32_t row) {
        // Cells are 10 units wide, and the lookup takes a position, so the middle of the cell is
        // asked for: cell (20, 20) becomes (205, 205). That keeps clear of the cell edges.
        return run(func_800346E4, {map(), float_bits(10.0f), float_bits(10.0f), float_bits(10.0f * column + 5.0f),
                                   float_bits(10.0f * row + 5.0f), 80u});
    }
};

TEST_F(TileSetupTest, VariantZeroPlacesTheWalkerAndBuildsTheFieldAndItsLists) {
    Layout lay;
    // The grid has 8 tiles a row, so index 9 is 8 * 1 + 1. A tile covers 20 cells each way, which
    // puts the blocked cells at 20 to 39 in both directions.
    lay.grid[9] = 1;  // tile (1, 1) blocked
    // Three rectangles numbered in order, a fourth over the first ORs 4 into its 1.
    lay.rectangles = {{0, 0, 3, 0}, {10, 5, 11, 5}, {100, 150, 100, 150}, {2, 0, 5, 0}};
    // Coordinates are 16-bit words in the layout. The cast stores -30 as its bit pattern, and the
    // set-up must read it back as signed.
    lay.items = {{100, 200, static_cast<uint16_t>(-30), 7}, {5, 6, 8, 9}};
    lay.markers = {{11, 12, static_cast<uint16_t>(-13), 2}};
    lay.figures = {{-1, 2, 3}, {4, 5, -6}};
    layout(0, lay);
    // Variant 0 must replace this position and the gate word below, so both get values that can't
    // pass for the result.
    ScenePosX(rdram) = 1.0f;
    SceneGate(rdram) = 0x12345678u;
    set_up(0);

    EXPECT_FLOAT_EQ(ScenePosX(rdram), 470.0f);
    EXPECT_FLOAT_EQ(ScenePosY(rdram), 40.0f);
    EXPECT_FLOAT_EQ(ScenePosZ(rdram), 1230.0f);
    EXPECT_FLOAT_EQ(SceneTurnY(rdram), 0.0f);
    EXPECT_FLOAT_EQ(SceneSpeed(rdram), 3.5f);
    EXPECT_EQ(CharacterLastAction(rdram), 0);
    EXPECT_FLOAT_EQ(SceneTimer(rdram), 0.0f);
    EXPECT_FLOAT_EQ(SceneCameraDistance(rdram), 1.0f);
    EXPECT_EQ(SceneStep(rdram), walk::kStanding);
    EXPECT_EQ(SceneState(rdram), 0);
    EXPECT_FLOAT_EQ(PlacedModelRadius(rdram), 100.0f);
    EXPECT_EQ(ProjectionNear(rdram), 2);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(peek<float>(SceneLookAt.addr + 0x18 + 4 * i), 1.0f);
        EXPECT_FLOAT_EQ(peek<float>(SceneLookAt.addr + 0x24 + 4 * i), i == 1 ? 1.0f : 0.0f);
    }
    // The last window object and the last text object are checked, so the flag loops must reach
    // the end of both arrays.
    EXPECT_EQ(peek<uint32_t>(kWindowObjects + GfxObject::kSize * 3 + 0xC0), 0x8241u);
    EXPECT_EQ(peek<uint32_t>(kTextObjects + GfxObject::kSize * 2 + 0xC0), 0x8242u);

    // The field: the grid copied, the blocked tile's cells, the rectangles.
    ASSERT_NE(CurrentTileField(rdram), 0u);
    EXPECT_EQ(peek_bytes(peek<uint32_t>(CurrentTileField(rdram)), 64), lay.grid);
    ASSERT_NE(map(), 0u);
    // Two opposite corners of the blocked tile and the free cell just left of it fix the tile's
    // borders.
    EXPECT_EQ(cell(20, 20), 15);
    EXPECT_EQ(cell(39, 39), 15);
    EXPECT_EQ(cell(19, 20), 0);
    // Zone n is rectangle n counted from 1. Columns 2 and 3 lie in the first and the fourth, so
    // they hold 1 | 4 = 5, while columns 4 and 5 lie in the fourth alone and hold 4.
    const struct {
        uint32_t column, row;
        int32_t zone;
    } zones[] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 5}, {3, 0, 5}, {4, 0, 4}, {5, 0, 4}, {6, 0, 0},
                 {10, 5, 2}, {11, 5, 2}, {12, 5, 0}, {100, 150, 3}, {101, 150, 0}};
    for (const auto& z : zones) EXPECT_EQ(cell(z.column, z.row), z.zone) << z.column << ", " << z.row;
    EXPECT_EQ(SceneRecord(rdram), kData + 0x380);

    // The walker's sprite.
    ASSERT_NE(WalkerSprite(rdram), 0u);
    ASSERT_NE(WalkerSpriteRecord(rdram), 0u);
    const View<GfxObject> walker(rdram, WalkerSprite(rdram));
    EXPECT_EQ(walker[GfxObject::cameraMask], 32);
    EXPECT_FLOAT_EQ(walker[GfxObject::scale(2)], 0.75f);
    EXPECT_EQ(walker[GfxObject::order_key], 0);

    // Eight models, the items, the markers, the figures and the texts.
    ASSERT_NE(SceneDisplayLists(rdram), 0u);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_NE(peek<uint32_t>(SceneDisplayLists(rdram) + 4 * i), 0u) << i;
    // Items are 24-byte records linked through the word at 0x14, with 0 in the last. Each holds
    // its position as three floats and the layout's fourth value at 0x12.
    const GuestAddr item = SceneGate(rdram);
    ASSERT_NE(item, 0x12345678u);
    EXPECT_FLOAT_EQ(peek<float>(item + 0), 100.0f);
    EXPECT_FLOAT_EQ(peek<float>(item + 4), 200.0f);
    EXPECT_FLOAT_EQ(peek<float>(item + 8), -30.0f);
    EXPECT_EQ(peek<uint16_t>(item + 0x12), 7);
    EXPECT_EQ(peek<uint32_t>(item + 0x14), item + 24);
    EXPECT_EQ(peek<uint16_t>(item + 24 + 0x12), 9);
    EXPECT_EQ(peek<uint32_t>(item + 24 + 0x14), 0u);
    const GuestAddr marker = SceneCreature(rdram);
    ASSERT_NE(marker, 0u);
    // The layout's third value comes first here: {11, 12, -13} is stored as -13, 11, 12.
    EXPECT_FLOAT_EQ(peek<float>(marker + 0), -13.0f);
    EXPECT_FLOAT_EQ(peek<float>(marker + 4), 11.0f);
    EXPECT_FLOAT_EQ(peek<float>(marker + 8), 12.0f);
    EXPECT_EQ(peek<uint8_t>(marker + 0xC), 8);
    // Markers are 16-byte records without links. A record with 0xFF at 0xC ends the list.
    EXPECT_EQ(peek<uint8_t>(marker + 16 + 0xC), 0xFF);
    const GuestAddr figure = SceneMarkers(rdram);
    ASSERT_NE(figure, 0u);
    EXPECT_FLOAT_EQ(peek<float>(figure + 0), -1.0f);
    EXPECT_FLOAT_EQ(peek<float>(figure + 464 + 8), -6.0f);
    EXPECT_EQ(peek<uint32_t>(figure + 0x18), 101u);
    // Figures are 464 bytes each and linked through the word at 0x1C8. Each has its graphics
    // object inside it, from 0x28 on.
    EXPECT_EQ(peek<uint32_t>(figure + 0x1C8), figure + 464);
    EXPECT_EQ(peek<uint32_t>(figure + 464 + 0x1C8), 0u);
    EXPECT_EQ(peek<uint32_t>(figure + 0x28 + 0xC0) & 0x2004u, 0x2004u);
    // This is the 0.5 the fixture stored as FigureDepthScale.
    EXPECT_FLOAT_EQ(peek<float>(figure + 0x28 + 0xFC), 0.5f);
    ASSERT_NE(SceneTextTable(rdram), 0u);
    for (uint32_t i = 0; i < 8; ++i) {
        const GuestAddr text = peek<uint32_t>(SceneTextTable(rdram) + 4 * i);
        ASSERT_NE(text, 0u);
        EXPECT_EQ(peek<uint8_t>(text), 'a' + i);
        // Each buffer holds 40 bytes: the start of the next text follows.
        if (i < 7) {
            // The eighth text is left out of this check because the fixture puts no text after it.
            EXPECT_EQ(peek<uint8_t>(text + 24), 'a' + i + 1);
        }
    }
}

TEST_F(TileSetupTest, OtherVariantsKeepThePlaceAndWalkInFromTheEntrance) {
    Layout first, second, last;
    first.rectangles = {{0, 0, 0, 0}};
    second.rectangles = {{40, 40, 41, 40}};
    last.rectangles = {{0, 0, 1, 0}, {2, 0, 3, 0}};
    layout(0, first);
    layout(1, second);
    layout(7, last);
    // Two variants share a layout: 2 reads layout 1, and both 14 and 15 read layout 7. Bit 0x8000
    // is ignored, so 0x8002 acts as 2. Variant 14 also gets zone 3 in column 20, rows 145 to 148,
    // which 15 lacks.
    const struct {
        int16_t variant;
        std::vector<std::array<uint32_t, 3>> cells;  // column, row, zone
    } cases[] = {
        {2, {{40, 40, 1}, {41, 40, 1}, {0, 0, 0}}},
        {static_cast<int16_t>(0x8002), {{40, 40, 1}, {0, 0, 0}}},
        {14, {{0, 0, 1}, {2, 0, 2}, {20, 145, 3}, {20, 148, 3}, {21, 145, 0}, {20, 149, 0}, {20, 144, 0}}},
        {15, {{0, 0, 1}, {2, 0, 2}, {20, 145, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        // Unlike variant 0, these variants must leave x, z and the turn alone. The height is still
        // set to 40.
        ScenePosX(rdram) = 12.0f;
        ScenePosZ(rdram) = 34.0f;
        SceneTurnY(rdram) = 90.0f;
        // Nonzero words show the difference between a list word that is left alone and one that is
        // cleared.
        SceneGate(rdram) = 0x80123450u;
        SceneMarkers(rdram) = 1u;
        SceneCreature(rdram) = 1u;
        set_up(c.variant);
        EXPECT_FLOAT_EQ(ScenePosX(rdram), 12.0f);
        EXPECT_FLOAT_EQ(ScenePosZ(rdram), 34.0f);
        EXPECT_FLOAT_EQ(SceneTurnY(rdram), 90.0f);
        EXPECT_FLOAT_EQ(ScenePosY(rdram), 40.0f);
        EXPECT_EQ(CharacterLastAction(rdram), 4);
        EXPECT_FLOAT_EQ(SceneTimer(rdram), 70.0f);
        for (const auto& z : c.cells) EXPECT_EQ(cell(z[0], z[1]), static_cast<int32_t>(z[2])) << z[0] << ", " << z[1];
        // Empty lists: the items' word stays, the markers and figures are none.
        EXPECT_EQ(SceneGate(rdram), 0x80123450u);
        EXPECT_EQ(SceneMarkers(rdram), 0u);
        EXPECT_EQ(SceneCreature(rdram), 0u);
    }
}

// A variant past the game data's layouts reads no table past its end: no field (the walker is
// blocked everywhere), no lists, a warning.
TEST_F(TileSetupTest, AVariantPastTheLayoutsSetsUpNoField) {
    // A leftover pointer must be cleared, or the walk would go on using the field of an earlier
    // scene.
    CurrentTileField(rdram) = 0x80100000u;
    SceneMarkers(rdram) = 1u;
    const unsigned long warnings = warning_count();
    set_up(0x40);
    EXPECT_GT(warning_count(), warnings);
    EXPECT_EQ(CurrentTileField(rdram), 0u);
    EXPECT_EQ(SceneRecord(rdram), 0u);
    EXPECT_EQ(SceneMarkers(rdram), 0u);
    // With no zone map the lookup answers 15, the same value as a blocked cell.
    EXPECT_EQ(run(func_800346E4, {0u, float_bits(10.0f), float_bits(10.0f), float_bits(5.0f), float_bits(5.0f), 80u}), 15);
    // The texts don't depend on the layout, so they are loaded even here.
    EXPECT_NE(SceneTextTable(rdram), 0u);
}

}  // namespace
