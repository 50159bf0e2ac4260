/*
 * Exercises a zone's cell map, four bits per cell: building it from tile masks held in ROM,
 * filling rectangles, reading the cell under a point, and drawing the tile models around a point.
 * The fixture places the masks, tile grid and field record in emulated memory. Building stores the
 * map's address in the record, fills find the map through CurrentTileField, and reads are handed
 * the address. A build therefore comes before any fill or read, except where a missing map is the
 * subject. The drawing test needs no map and works from the tile bytes alone.
 */
#include <vector>

#include "game/graphics/dl_objects.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/standins.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "game/scenes/scene_3d_helpers.h"
#include "game/scenes/zone_map.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"

using namespace game;

namespace {

constexpr uint32_t kAreaRom = 0x10000, kAreaVirtual = 0x80A00000;
// The grid has 0x100 bytes before the field record starts, so a square grid larger than 16 x 16
// tiles would overwrite kField.
constexpr uint32_t kMaskTable = 0x80300000, kGrid = 0x80300100, kField = 0x80300200;

// A 60-byte mask whose first rows are given and the rest clear.
std::vector<uint8_t> mask(const std::vector<std::vector<uint8_t>>& rows) {
    // The 60 bytes are 20 rows of 3. Only the leading 20 bits of a row stand for cells; the low
    // nibble of the third byte is padding.
    std::vector<uint8_t> m(kTileMaskBytes, 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t i = 0; i < 3; ++i) m[3 * r + i] = rows[r][i];
    }
    return m;
}

class ZoneMapTest : public game::testing::GameTest {
protected:
    ZoneMapTest() : rom(0x20000) {
        run(SysMem_HeapInit);
        create_dma_queue();
        // The two bases tie a mask's pointer to its ROM bytes: the pointer less kAreaVirtual plus
        // kAreaRom, so kAreaVirtual + 0x40 means ROM offset 0x10040.
        ModelAssetRomBase(rdram) = kAreaRom;
        ModelAssetVirtualBase(rdram) = kAreaVirtual;
        // Mask 0: the edge rows of the Part's examples; mask 1: every cell set.
        rom.bytes(kAreaRom, mask({{0xC0, 0x00, 0x00}, {0x80, 0x00, 0x10}, {0x00, 0x00, 0x0F}}));
        std::vector<uint8_t> full(kTileMaskBytes);
        // Twenty set bits are FF FF F0. Mask 0 takes 60 (0x3C) bytes, so it ends before this one
        // starts at 0x40.
        for (size_t r = 0; r < 20; ++r) full[3 * r] = full[3 * r + 1] = 0xFF, full[3 * r + 2] = 0xF0;
        rom.bytes(kAreaRom + 0x40, full);
        use_rom(rom);
        poke<uint32_t>(kMaskTable + 0, kAreaVirtual);
        poke<uint32_t>(kMaskTable + 4, kAreaVirtual + 0x40);
        poke<uint32_t>(kMaskTable + 8, 0u);  // tile 2: no mask
        // The record's first word points to the tile bytes; the word at + 4 receives the map's
        // address from the build.
        poke<uint32_t>(kField, kGrid);
        CurrentTileField(rdram) = kField;
    }
    // Builds an n x n field from its tile bytes.
    uint32_t build(uint32_t n, const std::vector<uint8_t>& tiles) {
        poke_bytes(kGrid, tiles);
        // Each tile becomes 20 rows of 10 bytes, so n = 8 gives 160 rows of 80 bytes, 12800 in
        // total.
        run(func_80043F14, {n, n, kMaskTable, kField});
        return peek<uint32_t>(kField + 4);
    }
    // Corners are cell numbers and both ends are included. row_bytes must match the built map, 10
    // for each tile across, or rows would land at the wrong offsets.
    void fill(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t v, uint32_t row_bytes) {
        run(func_80044248, {x0, y0, x1, y1, v, row_bytes});
    }
    // Floats are passed as their bit patterns in 32-bit argument words. x selects the column and z
    // the row; the result is the cell's nibble, 0 to 15, where 15 means blocked.
    int32_t read(uint32_t map, float x, float z, uint32_t row_bytes, float cell = 10.0f) {
        return run(func_800346E4, {map, float_bits(cell), float_bits(cell), float_bits(x), float_bits(z), row_bytes});
    }
    game::testing::RomBuilder rom;
};

TEST_F(ZoneMapTest, BuildExpandsMaskRowsIntoCellPairs) {
    // 2 x 2: mask 0, no tile, mask 1, a tile without a mask.
    const uint32_t map = build(2, {0, 255, 1, 2});
    ASSERT_NE(map, 0u);
    constexpr uint32_t kRow = 20;  // 2 tiles x 10 bytes
    // Each mask bit turns into a nibble, F when set, with the left cell in the high half. In 80 00
    // 10, bit 0 gives F0 in byte 0 and bit 19 gives 0F in byte 9. Offsets count 20 map rows per
    // tile row, so the fourth tile starts at 20 x 20 + 10 = 410.
    const struct {
        const char* what;
        uint32_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"0xC0 0x00 0x00", 0, {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"0x80 0x00 0x10", kRow, {0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F}},
        {"0x00 0x00 0x0F: the last bits are not read", 2 * kRow, std::vector<uint8_t>(10, 0)},
        {"no tile", 10, std::vector<uint8_t>(10, 0)},
        {"mask 1 in the second tile row", 20 * kRow, std::vector<uint8_t>(10, 0xFF)},
        {"mask 1, its last row", 39 * kRow, std::vector<uint8_t>(10, 0xFF)},
        {"a tile without a mask", 20 * kRow + 10, std::vector<uint8_t>(10, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(peek_bytes(map + c.offset, 10), c.bytes) << c.what;
}

TEST_F(ZoneMapTest, FillOrsOddColumnsIntoLowAndEvenIntoHighNibbles) {
    // With no tiles at all the map starts as zeros, so a nonzero nibble can only come from a fill.
    const uint32_t map = build(8, std::vector<uint8_t>(64, 255));
    // Column 3 is odd and lands in the low half of byte 3 / 2 = 1; column 4 is even and lands in
    // the high half of byte 2.
    fill(3, 0, 4, 0, 5, 80);
    EXPECT_EQ(peek_bytes(map, 4), (std::vector<uint8_t>{0x00, 0x05, 0x50, 0x00}));
    // The extra rectangle of variant 14: only the high nibble of byte 10 of rows 145-148.
    fill(20, 145, 20, 148, 3, 80);
    // Rows 144 and 149 lie just outside the rectangle and would reveal a range that is one row too
    // long.
    for (uint32_t row : {144u, 145u, 148u, 149u}) {
        EXPECT_EQ(peek<uint8_t>(map + row * 80 + 10), row >= 145 && row <= 148 ? 0x30 : 0x00) << row;
        EXPECT_EQ(peek<uint8_t>(map + row * 80 + 11), 0) << row;
    }
    // A blocked cell stays blocked; last below first fills nothing.
    poke<uint8_t>(map + 100 * 80, 0xFF);
    fill(0, 100, 1, 100, 6, 80);
    EXPECT_EQ(peek<uint8_t>(map + 100 * 80), 0xFF);
    // The first call has its columns reversed, the second its rows.
    fill(5, 3, 4, 3, 7, 80);
    fill(0, 9, 4, 8, 7, 80);
    EXPECT_EQ(peek_bytes(map + 3 * 80, 4), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(peek_bytes(map + 8 * 80, 4), std::vector<uint8_t>(4, 0));
}

TEST_F(ZoneMapTest, ReadTakesTheCellUnderThePoint) {
    const uint32_t map = build(8, std::vector<uint8_t>(64, 255));
    poke<uint8_t>(map + 0, 0xA7);
    // Row 2, byte 3 holds columns 6 and 7. The point (60, 25) falls in column 6 and reads the high
    // nibble 4; (79, 29.9) falls in column 7 and reads the low nibble C.
    poke<uint8_t>(map + 2 * 80 + 3, 0x4C);
    const struct {
        float x, z;
        int32_t cell;
    } cases[] = {{0.0f, 0.0f, 0xA}, {15.0f, 0.0f, 0x7}, {9.9f, 5.0f, 0xA}, {60.0f, 25.0f, 0x4}, {79.0f, 29.9f, 0xC}};
    for (const auto& c : cases) EXPECT_EQ(read(map, c.x, c.z, 80), c.cell) << c.x << ", " << c.z;
}

// The map's edges: the ROM's rectangles are clipped to the map, a point outside reads blocked,
// and the heap block after the map is never touched.
TEST_F(ZoneMapTest, FillsAndReadsAtAndPastTheEdgesStayInsideTheMap) {
    const uint32_t map = build(8, std::vector<uint8_t>(64, 255));
    const uint32_t after = heap_alloc(rdram, ctx, 256);
    ASSERT_NE(after, 0u);
    // A value of 2 spilling into this pattern would turn 0x11 into 0x13, 0x31 or 0x33, so even
    // half a byte written past the map shows.
    for (uint32_t i = 0; i < 256; ++i) poke<uint8_t>(after + i, 0x11);
    const unsigned long warnings = warning_count();
    // Only columns and rows 150 to 159 remain after clipping, and the clipping logs a warning. The
    // last byte written is 159 x 80 + 79 = 12799, the map's final one.
    fill(150, 150, 200, 400, 2, 80);
    EXPECT_GT(warning_count(), warnings);
    EXPECT_EQ(peek<uint8_t>(map + 159 * 80 + 79), 0x22) << "the last cell pair inside";
    EXPECT_EQ(peek<uint8_t>(map + 150 * 80 + 75), 0x22);
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(peek<uint8_t>(after + i), 0x11) << i;
    // 1599 / 10 gives cell 159, the last; 1600 gives 160, already outside. Plain truncation would
    // put z = -0.5 in row 0, which holds 0, so the expected 15 shows that negative points are not
    // taken for the first row.
    const struct {
        float x, z;
        int32_t cell;
    } cases[] = {{1599.0f, 1599.0f, 0x2}, {1600.0f, 10.0f, 15}, {10.0f, 1600.0f, 15}, {1610.0f, 1605.0f, 15},
                 {-5.0f, 10.0f, 15},      {10.0f, -0.5f, 15},  {5000.0f, 5000.0f, 15}};
    // Cells of 10 units: 160 cells across (80 bytes), 160 rows.
    for (const auto& c : cases) EXPECT_EQ(read(map, c.x, c.z, 80), c.cell) << c.x << ", " << c.z;
}

TEST_F(ZoneMapTest, NoMapReadsBlockedAndFillsNothing) {
    poke<uint32_t>(kField + 4, 0u);
    const unsigned long warnings = warning_count();
    EXPECT_NO_THROW(fill(0, 0, 3, 3, 1, 80));
    EXPECT_GT(warning_count(), warnings);
    EXPECT_EQ(read(0u, 10.0f, 10.0f, 80), 15);
}

// The tile block around a point: each tile inside the grid whose byte names a model is drawn at
// (column x width, 0, row x depth) with that model of the loaded pack; no tile (255) and places
// past the grid's edges draw nothing.
TEST_F(ZoneMapTest, TheTilesAroundAPointDrawTheirModelsAtTheirPlaces) {
    constexpr uint32_t kLists = 0x80390000;  // model t's display list at kLists + 0x10 t
    run(MtxUtil_InitStack);
    run(func_800AF060, {12u});
    run(func_800A41B4, {64u});
    // Every point in front of the eye is kept.
    VisibilityNear(rdram) = -1.0e6f;
    VisibilityFar(rdram) = 1.0e6f;
    VisibilitySlope(rdram) = 1.0f;
    PlacedModelRadius(rdram) = 1.0e6f;
    std::vector<uint8_t> tiles(64);
    // The tile number equals the grid index, column + 8 x row, so a drawn model tells which place
    // it came from. Place (2, 3), index 26, is then emptied.
    for (uint32_t i = 0; i < 64; ++i) tiles[i] = static_cast<uint8_t>(i);
    tiles[2 + 3 * 8] = kNoTile;
    poke_bytes(kGrid, tiles);
    const uint32_t pack = heap_alloc(rdram, ctx, 4 * 64);
    const uint32_t dls = heap_alloc(rdram, ctx, 4 * 64);
    for (uint32_t t = 0; t < 64; ++t) {
        const uint32_t placed = heap_alloc(rdram, ctx, 16);
        for (uint32_t i = 0; i < 16; ++i) poke<uint8_t>(placed + i, 0);
        // Entry t carries t at 0xC, the same index as its display list in the second table. That
        // is how the address in a draw record leads back to the tile.
        poke<uint16_t>(placed + 0xC, static_cast<uint16_t>(t));
        poke<uint16_t>(placed + 0xE, 1);
        poke<uint32_t>(pack + 4 * t, placed);
        poke<uint32_t>(dls + 4 * t, kLists + 0x10 * t);
    }
    ModelDataPack(rdram) = pack;
    ModelListPack(rdram) = dls;
    ModelListPackCount(rdram) = uint16_t{64};
    struct Drawn {
        uint32_t tile;
        float x, z;
        bool operator<(const Drawn& o) const { return tile < o.tile; }
        bool operator==(const Drawn& o) const { return tile == o.tile && x == o.x && z == o.z; }
    };
    auto draw = [&](float x, float z) {
        // The count is cleared first so that records left by an earlier draw are not collected
        // again.
        PreparedListCount(rdram) = 0;
        run(func_80099768);
        run(func_800349C0, {kGrid, float_bits(200.0f), float_bits(200.0f), float_bits(x), float_bits(z), 8u, 8u});
        std::vector<Drawn> out;
        for (int32_t i = 0; i < PreparedListCount(rdram); ++i) {
            const uint32_t r = PreparedListPool(rdram) + DlDrawRecord::kSize * static_cast<uint32_t>(i);
            // The display list address is turned back into a tile number. The floats at 0x30 and
            // 0x38 of the matrix at 0x80 are its x and z translation.
            out.push_back({(peek<uint32_t>(r + DlDrawRecord::display_list.offset) - kLists) / 0x10, peek<float>(r + 0x80 + 0x30),
                           peek<float>(r + 0x80 + 0x38)});
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<Drawn> middle = draw(450.0f, 650.0f);  // tile (2, 3)
    std::vector<Drawn> want;
    // The block is three tiles square around column 450 / 200 = 2, row 650 / 200 = 3. Rows form
    // the outer loop so that the list is in tile order, as the sorted result is.
    for (uint32_t row = 2; row <= 4; ++row) {
        for (uint32_t col = 1; col <= 3; ++col) {
            if (col == 2 && row == 3) continue;
            want.push_back({col + 8 * row, 200.0f * col, 200.0f * row});
        }
    }
    EXPECT_EQ(middle, want);
    EXPECT_EQ(draw(50.0f, 50.0f), (std::vector<Drawn>{{0, 0, 0}, {1, 200, 0}, {8, 0, 200}, {9, 200, 200}})) << "the corner";
    // The point is in the last tile, (7, 7), so only columns and rows 6 and 7 are left. The first
    // is 6 + 8 x 6 = 54, at 6 x 200 = 1200.
    EXPECT_EQ(draw(1550.0f, 1550.0f), (std::vector<Drawn>{{54, 1200, 1200}, {55, 1400, 1200}, {62, 1200, 1400}, {63, 1400, 1400}}));
    EXPECT_TRUE(draw(5000.0f, 5000.0f).empty()) << "far past the grid";
    // Even for a point in row 25 the row counter ends at 8, the grid's row count.
    EXPECT_EQ(TileDrawRow(rdram), 8u);
    EXPECT_FLOAT_EQ(TileDrawDepth(rdram), 200.0f);
}

}  // namespace
