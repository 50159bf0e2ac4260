/*
 * Draws objects built in guest memory with the world-space renderers func_8009B530 and
 * func_8009FC68, then checks the display-list words, vertices and matrix slots they leave behind.
 * A test fills an object with make_object, notes scratch() as the address where the vertices will
 * land, runs the renderer on the list cursor, the object and a camera, and reads the result
 * through commands() and vertex(). The scratch address must be taken before the draw, because
 * drawing moves it on. A test that inspects a second list calls start_list() first, so that
 * commands() covers the new draw alone.
 */
#include <algorithm>
#include <tuple>

#include "game/graphics/quad_renderers.h"

#include "game/graphics/render_pass.h"
#include "graphics/gfx_test_support.h"

using namespace game;
using gfx_test::Cmd;
using gfx_test::GfxTest;
using gfx_test::Vtx;

namespace {

class QuadTest : public GfxTest {
protected:
    // Passed as the renderer's third argument; some tests pass 0 instead to draw without a camera.
    uint32_t camera0() const { return Cameras.at(0); }
    // The 64-byte fixed-point matrix the renderer fills for object o. The 0x01060040 command must
    // point here.
    uint32_t slot(uint32_t o) { return frame_matrix(rdram, o); }
};

// Pins the complete command sequence for the simplest textured case: one image that fits in a
// single load and a single pair of triangles.
TEST_F(QuadTest, SixteenSquareIndexedQuadGivesTheWholeList) {
    make_object(kObject, kKindIndexed8, 16, 16);
    const uint32_t vertices = scratch();
    EXPECT_EQ(run(func_8009B530, {kCursor, kObject, camera0()}), 0);
    // The sizes follow from 16 x 16 bytes. The 0xF3 load moves 256 bytes as 128 16-bit texels, so
    // its last index is 127 (0x7F), and a row of two 64-bit words gives the step 2048 / 2 = 0x400.
    // Tile size is (16 - 1) * 4 = 0x3C each way. Triangle indices are stored times ten: 00 1E 0A
    // is vertices 0, 3, 1. The 0x0106 matrix load pushes, so the 0xBD pop near the end has to
    // balance it.
    const std::vector<Cmd> expected = {
        {0xBA001402, 0}, {0xB9000201, 0}, {0x01060040, slot(kObject)}, {0xBB000001, 0x80008000},
        {0xFCFFFE24, 0xFF30F3FF}, {0xB900031D, 0x00553078}, {0xB6000000, 0x00002000}, {0xB7000000, 0x00000205},
        {0xBA001301, 0x00080000}, {0xBA001102, 0x00040000}, {0xBA001001, 0}, {0xFD100000, kPalette}, {0xE8000000, 0},
        {0xF5000100, 0x07000000}, {0xE6000000, 0}, {0xF0000000, 0x073FC000}, {0xE7000000, 0}, {0xBA000E02, 0x00008000},
        {0xBA000903, 0x00000C00}, {0xBA000C02, 0}, {0x04300040, vertices}, {0xFD500000, kImage},
        {0xF5500000, 0x07080200}, {0xE6000000, 0}, {0xF3000000, 0x0707F400}, {0xE7000000, 0},
        {0xF5480400, 0x00080200}, {0xF2000000, 0x0003C03C}, {0xBF000000, 0x00001E0A}, {0xBF000000, 0x0000141E},
        {0xE7000000, 0}, {0xBD000000, 0}, {0xE7000000, 0}};
    EXPECT_EQ(commands(), expected);
    // Vertices run top left, top right, bottom left, bottom right. The quad is centred on its
    // origin with y upwards, and a texture coordinate is the texel count shifted left by 6: 16 <<
    // 6 = 1024.
    EXPECT_EQ(vertex(vertices), (Vtx{-8, 8, 0, 0, 0, 255, 255, 255, 255}));
    EXPECT_EQ(vertex(vertices + 16), (Vtx{8, 8, 0, 1024, 0, 255, 255, 255, 255}));
    EXPECT_EQ(vertex(vertices + 32), (Vtx{-8, -8, 0, 0, 1024, 255, 255, 255, 255}));
    EXPECT_EQ(vertex(vertices + 48), (Vtx{8, -8, 0, 1024, 1024, 255, 255, 255, 255}));
    // Four vertices of 16 bytes each are taken from the frame's scratch block.
    EXPECT_EQ(scratch(), vertices + 64);
    // Identity world under an identity camera: the slot holds the identity.
    EXPECT_EQ(peek<uint32_t>(slot(kObject)), 0x00010000u);
}

// An indexed image leaves half of the 4,096 bytes of texture memory to its palette, so 2,048 / 64
// bytes gives 32 rows a strip and 100 rows need four strips. Their 16 vertices fit in one vertex
// load.
TEST_F(QuadTest, TallImagesSplitIntoStripsThatFitTmem) {
    make_object(kObject, kKindIndexed8, 64, 100);
    const uint32_t vertices = scratch();
    run(func_8009B530, {kCursor, kObject, camera0()});
    const auto cmds = commands();
    ASSERT_EQ(gfx_test::count_of(cmds, 0x04), 1u);
    ASSERT_EQ(gfx_test::count_of(cmds, 0xF3), 4u);
    std::vector<Cmd> loads, images;
    for (const Cmd& c : cmds) {
        if (c.w0 == 0x04F00100) {
            EXPECT_EQ(c.w1, vertices);
        }
        if ((c.w0 >> 24) == 0xF3) loads.push_back(c);
        if (c.w0 == 0xFD500000) images.push_back(c);
    }
    // 32 rows of 64 bytes are 1,024 16-bit texels, last index 1023; eight words a row give 2048 /
    // 8 = 256.
    EXPECT_EQ(loads[0].w1, 0x073FF100u);  // lrs 1023, dxt 256
    EXPECT_EQ(loads[3].w1, 0x07000000u | 127u << 12 | 256u);  // the last strip of 4 rows
    // The third strip starts at row 64, and each row is 64 bytes.
    EXPECT_EQ(images[2].w1, kImage + 64 * 64);
    // Strips of 32, 32, 32, 4 rows going down from the centre-anchored top at 50.
    EXPECT_EQ(vertex(vertices).y, 50);
    // Byte 32 is the strip's third vertex, its bottom left: 50 - 32 = 18.
    EXPECT_EQ(vertex(vertices + 32).y, 18);
    // Three strips of four 16-byte vertices come before this one, so this is the bottom of the
    // last strip: 50 - 100 = -50.
    EXPECT_EQ(vertex(vertices + 48 * 4 + 32).y, -50);
    // t restarts at every strip because each is loaded as a texture of its own; four rows give 4
    // << 6.
    EXPECT_EQ(vertex(vertices + 48 * 4 + 32).t, 4 << 6);
    EXPECT_EQ(vertex(vertices).x, -32);
    EXPECT_EQ(vertex(vertices + 4 * 16 * 3).z, 0);  // strip rows are not left in z
}

// Without a palette the whole 4,096 bytes are free: 128 bytes a row gives 32 rows, so 40 rows
// split into 32 and 8.
TEST_F(QuadTest, SixteenBitStripsAndMoreThanOneBatch) {
    make_object(kObject, kKindRgba16, 64, 40);
    run(func_8009B530, {kCursor, kObject, camera0()});
    auto cmds = commands();
    std::vector<uint32_t> images;
    // A palette load would use this same first word, so the count of two below also shows that a
    // 16-bit image loads no palette.
    for (const Cmd& c : cmds)
        if (c.w0 == 0xFD100000) images.push_back(c.w1);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1], kImage + 32 * 128);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), Cmd{0xBA000E02, 0}), 1);

    // 8-bit, 128 wide: 16 rows a strip, 20 strips -> batches of 16, 4 vertices each...
    start_list();
    make_object(kObject2, kKindIndexed8, 128, 320);
    run(func_8009B530, {kCursor, kObject2, camera0()});
    cmds = commands();
    std::vector<Cmd> vtx;
    for (const Cmd& c : cmds)
        if ((c.w0 >> 24) == 0x04) vtx.push_back(c);
    // 2,048 / 128 gives 16 rows a strip, hence 20 strips and 80 vertices. A load takes 16
    // vertices, or four strips, so there are five loads.
    ASSERT_EQ(vtx.size(), 5u);
    EXPECT_EQ(vtx[0].w0, 0x04F00100u);
    // Each batch follows the last one directly in scratch memory, 16 vertices of 16 bytes further
    // on.
    EXPECT_EQ(vtx[1].w1, vtx[0].w1 + 16 * 16);
}

TEST_F(QuadTest, UntexturedQuadUsesTheObjectColour) {
    make_object(kObject, kKindUntextured, 10, 6, gfx_flag::kTranslucent);
    // With 0 here the quad hangs from its top left corner, which puts the last vertex at (10, -6)
    // instead of centring it.
    poke<uint16_t>(kObject + 0x114, 0);
    // The colours are 16-bit fields of which the low byte reaches the vertex: 0x110 becomes 0x10.
    // Values above 255 are used to show that.
    for (uint32_t i = 0; i < 3; ++i) poke<int16_t>(kObject + GfxObject::colour(i).offset, static_cast<int16_t>(0x110 + i));
    poke<int16_t>(kObject + GfxObject::alpha.offset, 100);
    const uint32_t vertices = scratch();
    run(func_8009B530, {kCursor, kObject, 0u});
    // No palette, image or tile command appears: the list goes from the drawing state straight to
    // the vertices and two triangles.
    const std::vector<Cmd> expected = {
        {0xBA001402, 0}, {0xB9000201, 0}, {0x01060040, slot(kObject)}, {0xBB000000, 0}, {0xFCFFFFFF, 0xFFFE793C},
        {0xB900031D, 0x00504A50}, {0xB7000000, 0x205}, {0x04300040, vertices}, {0xBF000000, 0x1E0A},
        {0xBF000000, 0x141E}, {0xBD000000, 0}, {0xE7000000, 0}};
    EXPECT_EQ(commands(), expected);
    EXPECT_EQ(vertex(vertices + 48), (Vtx{10, -6, 0, 10 << 6, 6 << 6, 0x10, 0x11, 0x12, 100}));
}

TEST_F(QuadTest, MirrorFlipAnchorsAndConstantSize) {
    make_object(kObject, kKindUntextured, 10, 6, gfx_flag::kMirror | gfx_flag::kFlip);
    poke<uint16_t>(kObject + 0x114, 0);
    const uint32_t vertices = scratch();
    run(func_8009B530, {kCursor, kObject, 0u});
    // The second vertex is the right-hand edge, which mirroring moves from 10 to -10; below, the
    // third vertex is the lower edge, which flipping moves from -6 to 6.
    EXPECT_EQ(vertex(vertices + 16).x, -10);
    EXPECT_EQ(vertex(vertices + 32).y, 6);
    // Anchors above 8 place the quad as anchor 0 does.
    for (auto [anchor, x, y] : {std::tuple{8u, -10, 6}, {1u, -5, 0}, {9u, 0, 0}, {0xFFFFu, 0, 0}}) {
        // The result is the quad's top left corner relative to the origin. Anchor 8 puts the
        // origin at the bottom right, so the corner lies a full width left and a full height up,
        // at (-10, 6). Anchor 1 is the middle of the top edge: (-5, 0).
        const Corner c = anchor_corner(anchor, 10, 6);
        EXPECT_EQ(c.x, x) << anchor;
        EXPECT_EQ(c.y, y) << anchor;
    }
    // Constant size: at twice the screen distance the quad is drawn at twice its scale.
    make_object(kObject2, kKindUntextured, 10, 6, gfx_flag::kConstantSize, 200.0f);
    run(func_8009B530, {kCursor, kObject2, camera0()});
    EXPECT_EQ(peek<uint32_t>(slot(kObject2)), 0x00020000u);
}

// 64 four-bit texels are 32 bytes, or four 64-bit words, a row. The load step is 2048 / 4 = 512
// and the tile line is 4.
TEST_F(QuadTest, FourBitQuadsTakeTheirLoadFromTheWidth) {
    make_object(kObject, 0, 64, 8);
    run(func_8009B530, {kCursor, kObject, camera0()});
    std::vector<Cmd> tiles;
    for (const Cmd& c : commands()) {
        if ((c.w0 >> 24) == 0xF3) {
            EXPECT_EQ(c.w1, 0x07000000u | 127u << 12 | 512u);  // 32 bytes a row: dxt 512
        }
        // The mask drops the line field, so a tile with the wrong line is still collected and then
        // fails the exact check below.
        if ((c.w0 & 0xFFF00000) == 0xF5400000) tiles.push_back(c);
        if ((c.w0 >> 24) == 0xF0) {
            // A 16-colour palette: the last index is 15, stored as 15 * 4 = 0x3C. A 256-colour one
            // has 0x3FC in the same place.
            EXPECT_EQ(c.w1, 0x0703C000u);
        }
    }
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].w0, 0xF5400000u | 4u << 9);  // line of 4 words
}

// Adds a writer for the piece streams that func_8009FC68 reads. A record is four signed halfwords,
// x, y, width and height, followed by its texels, and an x of -32768 ends the stream.
class PieceTest : public QuadTest {
protected:
    // Pieces of w x h inline 8-bit texels at x = 10 i, y = 0; then the end marker.
    uint32_t write_stream(uint32_t at, const std::vector<std::pair<int16_t, int16_t>>& sizes) {
        uint32_t p = at;
        int16_t x = 0;
        for (auto [w, h] : sizes) {
            for (int16_t v : {x, int16_t{0}, w, h}) poke<int16_t>(p, v), p += 2;
            // A piece without positive area carries no texels, so the next header follows at once.
            // The sizes used in these tests give even byte counts, which keeps every header on a
            // halfword boundary.
            if (w > 0 && h > 0) p += static_cast<uint32_t>(w * h);
            x = static_cast<int16_t>(x + 10);
        }
        poke<int16_t>(p, -32768);
        return p;
    }
};

TEST_F(PieceTest, FivePiecesDrawAsBatchesOfFourAndOne) {
    make_object(kObject, kKindIndexed8, 0, 0, gfx_flag::kPieces);
    write_stream(kImage, {{2, 2}, {32, 4}, {128, 2}, {256, 2}, {48, 2}});
    const uint32_t vertices = scratch();
    EXPECT_EQ(run(func_8009FC68, {kCursor, kObject, camera0()}), 0);
    const auto cmds = commands();
    std::vector<Cmd> vtx, tiles;
    for (const Cmd& c : cmds) {
        if ((c.w0 >> 24) == 0x04) vtx.push_back(c);
        // The palette load also goes through tile 7, so its fixed word 0xF5000100 is left out to
        // keep one entry for each piece.
        if ((c.w0 >> 24) == 0xF5 && (c.w1 >> 24) == 0x07 && c.w0 != 0xF5000100) tiles.push_back(c);
    }
    ASSERT_EQ(vtx.size(), 2u);
    // This renderer writes addresses with the top three bits cleared, whereas func_8009B530 writes
    // them whole.
    EXPECT_EQ(vtx[0], (Cmd{0x04F00100, vertices & 0x1FFFFFFF}));
    // The first batch used 4 pieces x 4 vertices x 16 bytes = 256 bytes, and the fifth piece comes
    // straight after it.
    EXPECT_EQ(vtx[1], (Cmd{0x04300040, (vertices + 256) & 0x1FFFFFFF}));
    ASSERT_EQ(tiles.size(), 5u);
    // Pairs of s and t masks. 2, 4, 32, 128 and 256 give their base-two logarithms 1, 2, 5, 7 and
    // 8, while 48 gives 0.
    const uint32_t masks[5][2] = {{1, 1}, {5, 2}, {7, 1}, {8, 1}, {0, 1}};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(tiles[i].w1, 0x07080200u | masks[i][1] << 14 | masks[i][0] << 4) << i;
    EXPECT_EQ(cmds.back(), (Cmd{0xE7000000, 0}));
    EXPECT_EQ(cmds[cmds.size() - 2], (Cmd{0xBD000000, 0}));
    // Inline texels: the second piece's image follows the first header and its 4 bytes.
    std::vector<uint32_t> images;
    for (const Cmd& c : cmds)
        if (c.w0 == 0xFD500000) images.push_back(c.w1);
    // Past the first header (8 bytes), its 2 x 2 texels (4) and the second header (8).
    EXPECT_EQ(images[1], (kImage + 8 + 4 + 8) & 0x1FFFFFFF);
    // 33 takes the mask of 32 although 48 takes none, so this is not a plain power-of-two test;
    // these cases hold that behaviour in place.
    EXPECT_EQ(piece_mask(33), 5u);
    EXPECT_EQ(piece_mask(512), 0u);
    EXPECT_EQ(piece_mask(1), 0u);
}

TEST_F(PieceTest, OffsetsMirrorDepthAndFogModes) {
    make_object(kObject, kKindIndexed8, 0, 0,
                gfx_flag::kPieces | gfx_flag::kMirror | gfx_flag::kPrimDepth | gfx_flag::kFog | gfx_flag::kCullBack);
    // The high half is filled with a different value to show that the renderer reads the low 16
    // bits alone.
    poke<int32_t>(kObject + GfxObject::origin_x.offset, 0x1234FFFB);  // low half -5
    poke<int16_t>(kImage, 10), poke<int16_t>(kImage + 2, 0), poke<int16_t>(kImage + 4, 20), poke<int16_t>(kImage + 6, 2);
    // One header of 8 bytes and 20 x 2 = 40 texel bytes come before the end marker.
    poke<int16_t>(kImage + 8 + 40, -32768);
    ProjectionParams(rdram, 1) = 0.25f;
    const uint32_t vertices = scratch();
    run(func_8009FC68, {kCursor, kObject, camera0()});
    const auto cmds = commands();
    EXPECT_EQ(cmds[0], (Cmd{0xBA001402, 0x00100000}));
    EXPECT_EQ(cmds[1], (Cmd{0xB9000201, 4}));
    // The depth is the projection parameter scaled to 15 bits: 0.25 * 32768 = 8192, held in the
    // upper half of the word.
    EXPECT_EQ(cmds[2], (Cmd{0xEE000000, 8192u << 16}));
    EXPECT_EQ(cmds[3], (Cmd{0x01060040, slot(kObject) & 0x1FFFFFFF}));
    // The usual geometry bits 0x205 with back-face culling (0x2000) and fog (0x10000) added.
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), Cmd{0xB7000000, 0x00012205}), cmds.end());
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), Cmd{0xB900031D, 0xC8113078}), cmds.end());
    // The origin is added before mirroring: 10 - 5 = 5 becomes -5, and the right edge 30 - 5 = 25
    // becomes -25.
    EXPECT_EQ(vertex(vertices).x, -5);
    EXPECT_EQ(vertex(vertices + 16).x, -25);
    poke<int16_t>(kObject + GfxObject::kind.offset, kKindUntextured);
    const uint32_t before = cursor();
    // Pieces need a texture, so an untextured kind is refused with -1 and must leave the list
    // cursor untouched.
    EXPECT_EQ(run(func_8009FC68, {kCursor, kObject, camera0()}), -1);
    EXPECT_EQ(cursor(), before);
}

TEST_F(PieceTest, EmptyAndBrokenStreams) {
    make_object(kObject, kKindIndexed8, 0, 0, gfx_flag::kPieces);
    // Pieces of no area are skipped; the others still draw.
    write_stream(kImage, {{0, 4}, {8, 8}, {4, 0}});
    run(func_8009FC68, {kCursor, kObject, camera0()});
    auto cmds = commands();
    EXPECT_EQ(gfx_test::count_of(cmds, 0xF3), 1u);
    EXPECT_EQ(gfx_test::count_of(cmds, 0xBF), 2u);
    // A negative inline size ends the stream where it stands.
    start_list();
    // With inline texels the size is what locates the next header. A negative one leaves no way
    // on, so the third piece is not drawn.
    write_stream(kImage, {{8, 8}, {-4, 4}, {8, 8}});
    run(func_8009FC68, {kCursor, kObject, camera0()});
    EXPECT_EQ(gfx_test::count_of(commands(), 0xF3), 1u);
    // Under image addresses the stream still steps over a negative piece.
    start_list();
    // Here each record is 12 bytes, a header and a texel address, whatever its size. That is why a
    // bad size need not stop the walk.
    poke<uint32_t>(kObject + GfxObject::flags.offset, gfx_flag::kPieces | gfx_flag::kPieceAddresses);
    uint32_t p = kImage;
    for (auto [w, h] : {std::pair<int16_t, int16_t>{8, 8}, {-4, 4}, {8, 8}}) {
        for (int16_t v : {int16_t{0}, int16_t{0}, w, h}) poke<int16_t>(p, v), p += 2;
        poke<uint32_t>(p, kPalette), p += 4;
    }
    poke<int16_t>(p, -32768);
    run(func_8009FC68, {kCursor, kObject, camera0()});
    EXPECT_EQ(gfx_test::count_of(commands(), 0xF3), 2u);
    // A stream without its end marker draws nothing at all.
    start_list();
    // Fills 64 KB with halfwords of 1, so no header can be read as the end marker. Not even the
    // state commands may remain in the list.
    for (uint32_t i = 0; i < 0x10000; i += 4) poke<uint32_t>(kImage + i, 0x00010001u);
    run(func_8009FC68, {kCursor, kObject, camera0()});
    EXPECT_TRUE(commands().empty());
}

TEST_F(PieceTest, BillboardKeepsTheObjectsOwnOrientation) {
    make_object(kObject, kKindIndexed8, 0, 0, gfx_flag::kPieces | gfx_flag::kBillboard);
    write_stream(kImage, {{2, 2}});
    // A camera turned a quarter about z and moved; the object at (3, 4, 5).
    const View<MtxF> cam(rdram, Cameras.at(0) + CameraRecord::view.offset);
    for (uint32_t i = 0; i < 16; ++i) cam[MtxF::word(i)] = 0u;
    // Vectors are rows multiplied from the left, so x turns into y and y into -x, with a move of 1
    // along x after that.
    cam[MtxF::at(0, 1)] = 1.0f, cam[MtxF::at(1, 0)] = -1.0f, cam[MtxF::at(2, 2)] = 1.0f, cam[MtxF::at(3, 3)] = 1.0f;
    cam[MtxF::at(3, 0)] = 1.0f;
    // Stores the fixed-point form in the camera's slot as well, so that both copies of the camera
    // matrix agree.
    run(MtxUtil_MtxFToMtx, {cam.addr(), frame_matrix(rdram, Cameras.at(0))});
    const View<MtxF> world(rdram, kObject + GfxObject::world.offset);
    world[MtxF::at(3, 0)] = 3.0f, world[MtxF::at(3, 1)] = 4.0f, world[MtxF::at(3, 2)] = 5.0f;
    run(func_8009FC68, {kCursor, kObject, camera0()});
    const uint32_t out = 0x80320000;
    // Converted back to floating point for comparison. The values are whole numbers, which 16.16
    // fixed point holds exactly.
    run(MtxUtil_MtxToMtxF, {slot(kObject), out});
    const View<MtxF> m(rdram, out);
    EXPECT_EQ(m[MtxF::at(0, 0)].get(), 1.0f);  // rotation of the world (identity) kept, the camera's removed
    EXPECT_EQ(m[MtxF::at(0, 1)].get(), 0.0f);
    // (3, 4, 5) turned is (-4, 3, 5), and the camera's move of 1 makes it (-3, 3, 5).
    EXPECT_EQ(m[MtxF::at(3, 0)].get(), -3.0f);  // world x camera translation: (3,4) turned, plus 1
    EXPECT_EQ(m[MtxF::at(3, 1)].get(), 3.0f);
    EXPECT_EQ(m[MtxF::at(3, 2)].get(), 5.0f);
}

// With no free entry to push, the renderer still has to work out its matrix and then leave the
// caller's top entry as it was. The first draw, with room on the stack, supplies the reference.
TEST_F(QuadTest, FullMatrixStackStillDrawsTheObjectAndKeepsTheCallersEntry) {
    make_object(kObject, kKindIndexed8, 16, 16);
    run(func_8009B530, {kCursor, kObject, camera0()});
    const auto expected = commands();
    const uint32_t expected_slot = peek<uint32_t>(slot(kObject) + 48);
    while (peek<int32_t>(MatrixStackFree.addr) > 0) run(MtxUtil_PushCopy);
    const uint32_t top = MatrixStackCurrent(rdram);
    // Makes the top entry differ from a plain identity, so that overwriting it would show.
    run(MtxUtil_TranslateLocal, {1.0f, 2.0f, 3.0f});
    std::vector<uint32_t> before;
    for (uint32_t i = 0; i < 16; ++i) before.push_back(peek<uint32_t>(top + 4 * i));
    poke<uint32_t>(slot(kObject) + 48, 0);
    start_list(kList + 0x1000);
    run(func_8009B530, {kCursor, kObject, camera0()});
    auto again = commands();
    // Entries 2 and 20 hold the matrix and vertex addresses, which may differ between the two
    // draws. Every other word has to match.
    again[2].w1 = expected[2].w1;
    again[20].w1 = expected[20].w1;  // vertices come later in the scratch block
    EXPECT_EQ(again, expected);
    EXPECT_EQ(peek<uint32_t>(slot(kObject) + 48), expected_slot);
    EXPECT_EQ(MatrixStackCurrent(rdram), top);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(peek<uint32_t>(top + 4 * i), before[i]) << i;
}

TEST_F(QuadTest, ListAndScratchOverflowsDropTheFrame) {
    make_object(kObject, kKindIndexed8, 16, 16);
    // A list that reaches the end of its buffer is parked there and the frame refused: the
    // closing sync adds nothing.
    start_list(kList + kDisplayListBufferSize - 64);
    // 64 bytes hold eight commands, while this quad takes 33.
    run(func_8009B530, {kCursor, kObject, camera0()});
    EXPECT_EQ(cursor(), kList + kDisplayListBufferSize);
    EXPECT_TRUE(frame_list_refused());
    run(Main_GfxFullSync);
    EXPECT_EQ(cursor(), kList + kDisplayListBufferSize);
    // Out of vertices: the same.
    start_list();
    // Zero would mean that no scratch block was found, and the subtraction below would be
    // meaningless.
    const uint32_t end = frame_scratch_end(rdram, scratch());
    ASSERT_NE(end, 0u);
    // Leaves room for two vertices where the quad needs four.
    poke<uint32_t>(FrameScratchCursor.addr, end - 32);
    run(func_8009B530, {kCursor, kObject, camera0()});
    EXPECT_EQ(cursor(), kList + kDisplayListBufferSize);
    // A failed request must not take part of the space.
    EXPECT_EQ(scratch(), end - 32);
    // No scratch at all: no vertices either.
    start_list();
    poke<uint32_t>(FrameScratchCursor.addr, 0);
    run(func_8009B530, {kCursor, kObject, camera0()});
    EXPECT_EQ(cursor(), kList + kDisplayListBufferSize);
    // A list outside the frame's buffers keeps what it had.
    start_list(0x80330000);
    // The cursor must end at this list's own start, not at the end of the frame buffer as in the
    // cases above.
    run(func_8009B530, {kCursor, kObject, camera0()});
    EXPECT_EQ(cursor(), 0x80330000u);
}

}  // namespace
