/*
 * Checks four helpers of the 3D scenes: a limit on a pushed x/y pair, the drawing of map tiles
 * around a point, a lookup in a layered bitmap and the catching of an object. Each wrapper in the
 * fixture puts its arguments where the game function expects them and hands back the result, read
 * from game memory, the return value or the log. The limit and the catch keep state in game memory
 * between calls, so their steps depend on order or reset that state first.
 */
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/kit/log.h"
#include "game/resources/model_resources.h"
#include "game/scenes/scene_3d_helpers.h"
#include "game/scenes/zone_map.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/testing/game_image.h"

using namespace game;

namespace {

constexpr uint32_t kX = 0x80300000, kY = 0x80300004;
constexpr uint32_t kTileMap = 0x80300100, kPack = 0x80300200, kField = 0x80300400;
constexpr uint32_t kBitmap = 0x80310000, kCatch = 0x80308000;
// Tile t's placed-model list: an address in no heap block, which the model drawer names in its
// warning, so the drawn tiles can be read off in order.
constexpr uint32_t tile_list(uint32_t t) { return 0x80380000u + 0x100u * t; }

class Scene3dTest : public game::testing::GameTest {
protected:
    // The limit remembers earlier pushes in SceneBoundsFlags, so each test starts with that memory
    // empty.
    Scene3dTest() {
        run(SysMem_HeapInit);
        game::testing::write_math_constants(rdram);
        SceneBoundsFlags(rdram) = 0;
    }
    // The game function takes two addresses and changes the values in place, so the result is read
    // back from where the input was written.
    std::pair<float, float> limit(float x, float y) {
        poke<float>(kX, x);
        poke<float>(kY, y);
        run(func_80034048, {kX, kY});
        return {peek<float>(kX), peek<float>(kY)};
    }
    // The tiles drawn for a point of a 4 x 3 map of 10 x 10 cells, in drawing order.
    std::vector<uint32_t> drawn(float x, float z, uint16_t columns = 4, uint16_t rows = 3) {
        ::testing::internal::CaptureStderr();
        // Floats that follow an integer argument travel as raw bits in integer registers, as in
        // the MIPS o32 convention; hence float_bits for all four here.
        run(func_800349C0, {kTileMap, float_bits(10.0f), float_bits(10.0f), float_bits(x), float_bits(z), uint32_t{columns},
                            uint32_t{rows}});
        const std::string err = ::testing::internal::GetCapturedStderr();
        std::vector<uint32_t> tiles;
        const std::regex list("list 0x([0-9A-F]{8}) lies in no heap block");
        for (auto it = std::sregex_iterator(err.begin(), err.end(), list); it != std::sregex_iterator(); ++it) {
            // Turns the logged address back into a tile number: 0x80380600 is 0x600 past tile 0,
            // which makes it tile 6. Matches come in log order, so the drawing order is kept.
            tiles.push_back((static_cast<uint32_t>(std::stoul((*it)[1], nullptr, 16)) - tile_list(0)) / 0x100u);
        }
        return tiles;
    }
    // Two leading floats go in float registers and the third as bits, so x and y are passed
    // plainly and z is not.
    int32_t occupied(float x, float y, float z) { return run(func_80034CA0, {x, y, float_bits(z)}); }
    int32_t catch_at(float x, float y, float z, float r) { return run(func_80034E9C, {x, y, float_bits(z), float_bits(r)}); }
};

TEST_F(Scene3dTest, SoftLimitPassesAPushOnceAndForwardAlways) {
    struct Step {
        const char* what;
        float x, y, want_x, want_y;
    };
    const std::vector<Step> steps = {
        {"x jumps to 60: kept once", 60.0f, 0.0f, 60.0f, 0.0f},
        {"held at 60: zero", 60.0f, 0.0f, 0.0f, 0.0f},
        {"back inside clears the memory", 10.0f, 0.0f, 10.0f, 0.0f},
        {"the next excursion passes once again", 60.0f, 0.0f, 60.0f, 0.0f},
        {"sideways 60 zeroes a backward -10 first", 60.0f, -10.0f, 0.0f, 0.0f},
        {"-60 is the other side's memory", -60.0f, 0.0f, -60.0f, 0.0f},
        {"held at -60", -60.0f, 0.0f, 0.0f, 0.0f},
        {"backward -60 passes once", 0.0f, -60.0f, 0.0f, -60.0f},
        {"held backward", 0.0f, -60.0f, 0.0f, 0.0f},
        {"forward is never limited", 0.0f, 80.0f, 0.0f, 80.0f},
        {"forward held", 0.0f, 80.0f, 0.0f, 80.0f},
        {"exactly 50 is inside", 50.0f, -50.0f, 50.0f, -50.0f},
    };
    // The steps form one sequence: what a step returns depends on the pushes before it. The first
    // 60 passes and is remembered, the second gives 0, and the 10 clears the memory so that a
    // later 60 passes again.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const auto [x, y] = limit(s.x, s.y);
        EXPECT_EQ(x, s.want_x);
        EXPECT_EQ(y, s.want_y);
    }
    // 0xF8 sets the five upper bits and leaves the low three clear. A push of zero takes the path
    // that clears the limit's memory, which must not touch the others.
    SceneBoundsFlags(rdram) = 0xF8;
    limit(0.0f, 0.0f);
    EXPECT_EQ(SceneBoundsFlags(rdram), 0xF8) << "bits 3-7 are not the limit's";
}

TEST_F(Scene3dTest, TileBlockDrawsTheCellsAroundThePointInRowOrder) {
    // Cell (column, row) holds tile row * 4 + column, and word t of the pack points to tile t's
    // list, so a drawn tile's number also tells its cell.
    for (uint32_t t = 0; t < 12; ++t) {
        poke<uint8_t>(kTileMap + t, static_cast<uint8_t>(t));
        poke<uint32_t>(kPack + 4 * t, tile_list(t));
    }
    // An empty cell inside the map must be skipped without ending its row: around (1, 1), tiles 8
    // to 10 still follow 5.
    poke<uint8_t>(kTileMap + 6, kNoTile);  // cell (2, 1)
    ModelDataPack(rdram) = kPack;
    const struct {
        const char* what;
        float x, z;
        std::vector<uint32_t> tiles;
    } cases[] = {
        {"corner (0, 0): four", 5.0f, 5.0f, {0, 1, 4, 5}},
        {"inner (1, 1): nine but the empty one", 15.0f, 15.0f, {0, 1, 2, 4, 5, 8, 9, 10}},
        {"last corner (3, 2)", 35.0f, 25.0f, {7, 10, 11}},
        {"right of the map: only its last column", 45.0f, 5.0f, {3, 7}},
        {"left of the map (column 0xFFFF): nothing", -15.0f, 5.0f, {}},
        {"far below the map: nothing", 5.0f, 1000.0f, {}},
    };
    // The point's cell comes from dividing by the cell size, and the cells one step around it are
    // drawn where they exist. (35, 25) is cell (3, 2): columns 2 to 4 and rows 1 to 3 leave 6, 7,
    // 10 and 11, and 6 is the empty one. At x = -15 the column wraps to 0xFFFF, so not even column
    // 0 is drawn.
    for (const auto& c : cases) EXPECT_EQ(drawn(c.x, c.z), c.tiles) << c.what;
    // These globals keep the arguments of the latest call, so they are checked before the empty
    // map is drawn. TileDrawRow equals the column count, 4.
    EXPECT_EQ(TileDrawGrid(rdram), kTileMap);
    EXPECT_EQ(TileDrawRow(rdram), 4);
    EXPECT_EQ(TileDrawWidth(rdram), 10.0f);
    EXPECT_EQ(TileDrawDepth(rdram), 10.0f);
    EXPECT_EQ(drawn(5.0f, 5.0f, 0, 0), std::vector<uint32_t>{}) << "an empty map";
}

TEST_F(Scene3dTest, OccupancyReadsTheBitOfThePointAndNothingOutsideTheLayers) {
    // The scales turn a point into indices: y / 100 is the layer, x / 400 the byte in a row and z
    // / 50 the row. Each bit of a byte covers 50 units of x, the highest bit first.
    poke<double>(OccupancyLayerScale.addr, 1.0 / 100.0);
    poke<double>(OccupancyColumnScale.addr, 1.0 / 400.0);
    poke<double>(OccupancyRowScale.addr, 1.0 / 50.0);
    for (uint32_t i = 0; i < kOccupancyLayers * kOccupancyLayerBytes; i += 4) poke<uint32_t>(kBitmap + i, 0u);
    poke<uint32_t>(kField + 4, kBitmap);
    CurrentTileField(rdram) = kField;
    poke<uint8_t>(kBitmap + 0, 0x81);                                     // layer 0, row 0, x 0-49 and 350-399
    // For (2100, 250, 150) the layer is 2, the row 3 and the byte 5. The 100 units left of x
    // select bit 2 from the top, 0x80 >> 2 = 0x20.
    poke<uint8_t>(kBitmap + 2 * kOccupancyLayerBytes + 3 * 20 + 5, 0x20);  // layer 2, row 3, x 2100-2149
    poke<uint8_t>(kBitmap + 7 * kOccupancyLayerBytes + 159 * 20 + 19, 0x01);  // the last bit of the map
    const struct {
        float x, y, z;
        int32_t want;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 1},     {49.9f, 50.0f, 49.0f, 1}, {50.0f, 0.0f, 0.0f, 0},   {399.0f, 0.0f, 0.0f, 1},
        {350.0f, 0.0f, 0.0f, 1},   {349.0f, 0.0f, 0.0f, 0},  {2100.0f, 250.0f, 150.0f, 1}, {2150.0f, 250.0f, 150.0f, 0},
        {2100.0f, 150.0f, 150.0f, 0}, {7999.0f, 799.0f, 7999.0f, 1},
        // Outside the eight layers of 160 rows of 20 bytes.
        {8000.0f, 0.0f, 0.0f, 0},  {0.0f, 800.0f, 0.0f, 0},  {0.0f, 0.0f, 8000.0f, 0}, {-400.0f, 0.0f, 0.0f, 0},
        {0.0f, -100.0f, 0.0f, 0},  {0.0f, 0.0f, -50.0f, 0},
    };
    // The negative cases lie a whole byte, layer or row below zero, so their index is -1 and not a
    // fraction that truncates to 0.
    for (const auto& c : cases) EXPECT_EQ(occupied(c.x, c.y, c.z), c.want) << c.x << ", " << c.y << ", " << c.z;
    CurrentTileField(rdram) = 0u;
    EXPECT_EQ(occupied(0.0f, 0.0f, 0.0f), 0) << "no map";
}

TEST_F(Scene3dTest, CatchTakesAFreeReadyObjectWithinBothRadii) {
    const View<CatchTarget> t(rdram, kCatch);
    SceneCatchTarget(rdram) = kCatch;
    const struct {
        const char* what;
        uint8_t state;
        float readiness, x, radius;
        int32_t want;
    } cases[] = {
        {"touching", catch_target::kFree, 6.0f, 20.0f, 5.0f, 1},
        {"just apart", catch_target::kFree, 6.0f, 20.5f, 5.0f, 0},
        {"already caught", catch_target::kCaught, 6.0f, 0.0f, 5.0f, 0},
        {"not ready (5.0)", catch_target::kFree, 5.0f, 0.0f, 5.0f, 0},
    };
    // With a radius of 5 a distance of 20 is caught and 20.5 is not, so touching counts and the
    // object itself reaches about 15. The last two cases sit at distance 0, which leaves state or
    // readiness as the only reason to refuse; readiness must be above 5.0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything is written anew for each case, because a catch leaves the object in kCaught
        // and would make the later cases fail for that reason.
        t[CatchTarget::pos(0)] = 0.0f;
        t[CatchTarget::pos(1)] = 3.0f;
        t[CatchTarget::pos(2)] = 0.0f;
        t[CatchTarget::readiness] = c.readiness;
        t[CatchTarget::state] = c.state;
        EXPECT_EQ(catch_at(c.x, 3.0f, 0.0f, c.radius), c.want);
        // A catch marks the object as caught; a refusal leaves its state alone.
        EXPECT_EQ(t[CatchTarget::state], c.want == 1 ? catch_target::kCaught : c.state);
    }
    SceneCatchTarget(rdram) = 0u;
    EXPECT_EQ(catch_at(0.0f, 0.0f, 0.0f, 5.0f), 0) << "no catchable object";
}

}  // namespace
