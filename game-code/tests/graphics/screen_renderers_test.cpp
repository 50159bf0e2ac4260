/*
 * Checks the renderers that draw images, piece streams and block layers as screen rectangles
 * (func_8009DB6C, func_800A19B0, func_800A9564), and func_800A735C, which draws the same kind of
 * layer as quads in the world. A shared base fixture sets up a camera under which positions
 * convert to pixels by simple sums, and each fixture built on it adds the guest data its renderer
 * reads. Tests place an object, adjust fields, draw, and compare the commands. Field changes come
 * after place() or layer(), since those set the object up afresh.
 */
#include "game/graphics/screen_renderers.h"

#include "game/graphics/quad_renderers.h"
#include "game/graphics/render_pass.h"
#include "graphics/gfx_test_support.h"

using namespace game;
using gfx_test::Cmd;
using gfx_test::GfxTest;

namespace {

// With identity matrices and the projection plane at 100, an object at depth 100 has one unit to a
// pixel, and its origin (0, 0) falls on the screen centre (160, 120). The expected rectangles in
// these tests rest on that.
class ScreenImageTestBase : public GfxTest {
protected:
    ScreenImageTestBase() {
        const View<MtxF> projection(rdram, FrameProjection.addr);
        const View<MtxF> view(rdram, Cameras.at(0) + CameraRecord::view.offset);
        for (uint32_t i = 0; i < 16; ++i) projection[MtxF::word(i)] = 0u, view[MtxF::word(i)] = 0u;
        for (uint32_t d = 0; d < 4; ++d) projection[MtxF::at(d, d)] = 1.0f, view[MtxF::at(d, d)] = 1.0f;
        // Alpha is multiplied by this factor over 255, so 255 leaves the object's own alpha as it
        // is.
        poke<float>(Cameras.at(0) + CameraRecord::alphaFactor.offset, 255.0f);
    }
    // An image whose origin sits at (x, y, z) in view space; the projection plane is at 100.
    void place(uint32_t o, int16_t kind, int16_t w, int16_t h, uint32_t flags, float x, float y, float z = 100.0f) {
        // make_object takes the depth; x and y are then written into the translation row of the
        // world matrix.
        make_object(o, kind, w, h, flags, z);
        poke<float>(o + GfxObject::world.offset + MtxF::at(3, 0).offset, x);
        poke<float>(o + GfxObject::world.offset + MtxF::at(3, 1).offset, y);
    }
    int32_t draw(uint32_t o, float sx = 1.0f, float sy = 1.0f) {
        // The floats travel as raw bits in integer arguments. The last two before the camera are
        // the scales, and a scale of 0 stands for 1.
        return run(func_8009DB6C, {kCursor, o, float_bits(0.0f), float_bits(0.0f), float_bits(sx), float_bits(sy), Cameras.at(0)});
    }
    // The commands after the primitive-depth pair.
    std::vector<Cmd> drawn() {
        auto cmds = commands();
        EXPECT_GE(cmds.size(), 2u);
        // Just the opcode is checked here; the depth value has its own cases in
        // BlendingDepthAndScale.
        EXPECT_EQ(cmds[1].w0, 0xEE000000u);
        return {cmds.begin() + 2, cmds.end()};
    }
};

class ScreenImageTest : public ScreenImageTestBase {};

// The 18 commands that come before the first texel load of an indexed image, shared by the image
// and piece tests. Six of them load the palette, so a 16-bit image has 12 here and its first load
// sits at index 12.
std::vector<Cmd> indexed8_state(uint32_t palette) {
    return {{0xBA001402, 0}, {0xBB000001, 0x80008000}, {0xFCFFFFFF, 0xFFFCF279}, {0xB900031D, 0x00553078},
            {0xB7000000, 0x00000205}, {0xBA001301, 0}, {0xBA001102, 0}, {0xBA001001, 0},
            {0xFD100000, palette}, {0xE8000000, 0}, {0xF5000100, 0x07000000}, {0xE6000000, 0},
            {0xF0000000, 0x073FC000}, {0xE7000000, 0}, {0xBA000E02, 0x00008000}, {0xE7000000, 0},
            {0xBA000903, 0x00000C00}, {0xBA000C02, 0}};
}

// The palette leaves 2,048 bytes for texels, so 64-byte rows go 32 to a band, and each band is a
// load and a rectangle of its own.
TEST_F(ScreenImageTest, TallImageIsDrawnInBandsThatFitTmem) {
    place(kObject, kKindIndexed8, 64, 100, 0, 0.0f, 0.0f);
    EXPECT_EQ(draw(kObject), 0);
    std::vector<Cmd> expected = indexed8_state(kPalette);
    // The words that change from band to band; the rest of the 12 commands stay fixed.
    struct Band {
        uint32_t row, tile_masks, load, size, rect0, rect1;
    };
    // Rows 32, 32, 32, 4: s mask 6 (64 wide), t masks 5, 5, 5, 2; 128..192 across, 70..170 down.
    const Band bands[] = {{0, 0x00014160, 0x073FF100, 0x000FC07C, 0xE4300198, 0x00200118},
                          {32, 0x00014160, 0x073FF100, 0x000FC07C, 0xE4300218, 0x00200198},
                          {64, 0x00014160, 0x073FF100, 0x000FC07C, 0xE4300298, 0x00200218},
                          {96, 0x00008160, 0x0707F100, 0x000FC00C, 0xE43002A8, 0x00200298}};
    // Rectangle edges are in quarter pixels, lower right corner first. In the first band 0x300 and
    // 0x198 are 192 and 102, 0x200 and 0x118 are 128 and 70. The last band loads 4 x 64 bytes as
    // 128 16-bit texels (last index 0x7F) and ends at 0x2A8 / 4 = 170.
    for (const Band& b : bands) {
        const std::vector<Cmd> band = {{0xFD500000, kImage + 64 * b.row},
                                       {0xF5500000, 0x07040000 | b.tile_masks},
                                       {0xE6000000, 0},
                                       {0xF3000000, b.load},
                                       {0xE7000000, 0},
                                       {0xF5481000, 0x00040000 | b.tile_masks},
                                       {0xF2000000, b.size},
                                       {0xE6000000, 0},
                                       {b.rect0, b.rect1},
                                       {0xB4000000, 0},
                                       {0xB3000000, 0x04000400},
                                       {0xE7000000, 0}};
        expected.insert(expected.end(), band.begin(), band.end());
    }
    expected.push_back({0xE7000000, 0});
    EXPECT_EQ(drawn(), expected);
    // After a whole image this word holds the image's address; after a piece stream, as tested
    // further down, it holds the address of the end marker.
    EXPECT_EQ(peek<uint32_t>(0x801A72E0), kImage);
}

TEST_F(ScreenImageTest, RgbaAndFourBitLoads) {
    // 16-bit: 2,048 texels a band is 32 rows of 64; 4-bit: the same rows, a fixed load step.
    place(kObject, kKindRgba16, 64, 40, 0, 0.0f, 0.0f);
    draw(kObject);
    auto cmds = drawn();
    // No palette is loaded for 16-bit texels, so the lookup mode is written as 0.
    EXPECT_EQ(cmds[8], (Cmd{0xBA000E02, 0}));
    EXPECT_EQ(cmds[12], (Cmd{0xFD100000, kImage}));
    EXPECT_EQ(cmds[13], (Cmd{0xF5100000, 0x07054160}));
    EXPECT_EQ(cmds[15], (Cmd{0xF3000000, 0x077FF080}));  // lrs 2047, dxt 128
    // The line is 64 x 2 / 8 = 16 words, stored shifted left by 9: 0x2000.
    EXPECT_EQ(cmds[17], (Cmd{0xF5102000, 0x00054160}));
    // Each band is 12 commands long, so the second one starts at 24. Its texels are 32 rows of 128
    // bytes further on.
    EXPECT_EQ(cmds[24], (Cmd{0xFD100000, kImage + 32 * 128}));
    EXPECT_EQ(cmds[27], (Cmd{0xF3000000, 0x071FF080}));  // 8 rows: lrs 511
    start_list();
    place(kObject, 0, 64, 40, 0, 0.0f, 0.0f);
    draw(kObject);
    cmds = drawn();
    // 16 colours: last index 15, times 4, is 0x3C.
    EXPECT_EQ(cmds[12], (Cmd{0xF0000000, 0x0703C000}));
    EXPECT_EQ(cmds[18], (Cmd{0xFD500000, kImage}));
    // 32 rows of 32 bytes make 512 16-bit texels, last index 511. The step and the line below do
    // not follow the width for this kind.
    EXPECT_EQ(cmds[21], (Cmd{0xF3000000, 0x071FF800}));  // lrs 511, dxt 0x800
    EXPECT_EQ(cmds[23], (Cmd{0xF5400000, 0x00054160}));  // line 0
    EXPECT_EQ(cmds[30], (Cmd{0xFD500000, kImage + 32 * 32}));
}

TEST_F(ScreenImageTest, PlacementAndClipping) {
    // What one placement should write. Loads and rectangles are counted apart, because a band can
    // be loaded and still draw nothing.
    struct Case {
        const char* what;
        float x, y, z;
        uint32_t flags;
        uint16_t anchor;
        size_t rects;        // texrects written
        size_t loads;        // band loads written (state commands present when > 0 or marked)
        bool state;          // state commands and final sync written
        uint32_t rect1, s_t;  // first texrect's w1 and its s/t word
    };
    // Worked from a 64 x 32 image: centred, its corner is (128, 104), in quarter pixels 0x200 and
    // 0x1A0. Moved to x = -150 it starts at -22, so it is cut at 0 and s starts 22 texels in, 22 *
    // 32 = 704. Off to either side nothing is written; above the screen the state and load still
    // go out, as rows are tested band by band.
    const Case cases[] = {
        {"centred", 0, 0, 100, 0, 4, 1, 1, true, 0x002001A0, 0},
        {"right of the screen", 400, 0, 100, 0, 4, 0, 0, false, 0, 0},
        {"left of the screen", -400, 0, 100, 0, 4, 0, 0, false, 0, 0},
        {"above the screen", 0, 1000, 100, 0, 4, 0, 1, true, 0, 0},
        {"left part off screen", -150, 0, 100, 0, 4, 1, 1, true, 0x000001A0, 704u << 16},
        {"mirrored both ways", 0, 0, 100, 0x3, 4, 1, 1, true, 0x002001A0, 2048u << 16 | 32u * 32},
        {"anchor 9 acts as 0", 0, 0, 100, 0, 9, 1, 1, true, 0x002801E0, 0},
        {"bottom right", 0, 0, 100, 0, 8, 1, 1, true, 0x00180160, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_list();
        place(kObject, kKindIndexed8, 64, 32, c.flags, c.x, c.y, c.z);
        poke<uint16_t>(kObject + GfxObject::anchor.offset, c.anchor);
        EXPECT_EQ(draw(kObject), 0);
        const auto cmds = drawn();
        EXPECT_EQ(gfx_test::count_of(cmds, 0xE4), c.rects);
        EXPECT_EQ(gfx_test::count_of(cmds, 0xF3), c.loads);
        EXPECT_EQ(!cmds.empty(), c.state);
        // The s and t word comes in the command right after the rectangle, so the loop stops one
        // short of the end.
        for (size_t i = 0; i + 1 < cmds.size(); ++i) {
            if ((cmds[i].w0 >> 24) != 0xE4) continue;
            EXPECT_EQ(cmds[i].w1, c.rect1);
            EXPECT_EQ(cmds[i + 1].w1, c.s_t);
        }
    }
}

TEST_F(ScreenImageTest, SizesThatDrawNothing) {
    // A row of 4,096 bytes exceeds the 2,048 available, so no band can hold even one row. The
    // others have no height, a negative height or a negative width.
    const std::pair<int16_t, int16_t> sizes[] = {{4096, 16}, {64, 0}, {64, -5}, {-64, 16}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        start_list();
        // A negative scale turns a negative width into a positive extent.
        place(kObject, kKindIndexed8, w, h, 0, 0.0f, 0.0f);
        if (w < 0) poke<float>(kObject + GfxObject::scale(0).offset, -1.0f);
        EXPECT_EQ(draw(kObject), 0);
        const auto cmds = drawn();
        EXPECT_EQ(gfx_test::count_of(cmds, 0xF3), 0u);
        EXPECT_EQ(gfx_test::count_of(cmds, 0xE4), 0u);
        // Two outcomes are accepted: nothing at all, or state commands closed by a sync.
        if (!cmds.empty()) {
            EXPECT_EQ(cmds.back(), (Cmd{0xE7000000, 0}));
        }
    }
}

TEST_F(ScreenImageTest, BlendingDepthAndScale) {
    // Translucent with the pass-through blender winning; alpha scaled by the camera.
    place(kObject, kKindIndexed8, 16, 16, 0x20 | 0x8000 | 0x4, 0.0f, 0.0f);
    poke<int16_t>(kObject + GfxObject::alpha.offset, 200);
    // Half of 255, so an alpha of 200 is drawn as 200 * 127.5 / 255 = 100.
    poke<float>(Cameras.at(0) + CameraRecord::alphaFactor.offset, 127.5f);
    draw(kObject);
    auto cmds = drawn();
    EXPECT_EQ(cmds[2], (Cmd{0xFA000000, 100}));
    EXPECT_EQ(cmds[3], (Cmd{0xFCFF97FF, 0xFF2CFE7F}));
    EXPECT_EQ(cmds[4], (Cmd{0xB900031D, 0x0F0A0233}));
    // The primitive colour at index 2 pushes the later state commands along by one, so the filter
    // setting is at 18, not 17.
    EXPECT_EQ(cmds[18], (Cmd{0xBA000C02, 0x00002000}));

    // Depth: the view z, or the fixed depth from the near plane unless cancelled.
    ProjectionParams(rdram, 1) = 0.5f;
    // The view depth of 100 is written negated in the upper half. Flag 0x200 takes the projection
    // parameter instead, 0.5 * 32768 = 16384, and 0x20000 cancels that again.
    const std::pair<uint32_t, uint32_t> depths[] = {{0, static_cast<uint32_t>(-100) << 16}, {0x200, 16384u << 16},
                                                    {0x200 | 0x20000, static_cast<uint32_t>(-100) << 16}};
    for (auto [flags, w1] : depths) {
        start_list();
        place(kObject, kKindIndexed8, 16, 16, flags, 0.0f, 0.0f);
        draw(kObject);
        EXPECT_EQ(commands()[1], (Cmd{0xEE000000, w1})) << flags;
    }

    // Twice as far: half the size unless fixed; a scale of 0 takes the default of 1.
    const std::tuple<uint32_t, float, uint32_t> scales[] = {
        {0, 1.0f, 0x08000800}, {0x40, 1.0f, 0x04000400}, {0, 0.0f, 0x08000800}, {0, 2.0f, 0x04000400}};
    // Steps are texels per pixel with 0x400 as one. At depth 200 the image shrinks to 100 / 200 =
    // half, so the step doubles to 0x800. Flag 0x40 ignores the distance, and a scale of 2 makes
    // up for it.
    for (auto [flags, s, steps] : scales) {
        start_list();
        place(kObject, kKindIndexed8, 16, 16, flags, 0.0f, 0.0f, 200.0f);
        draw(kObject, s, s);
        cmds = drawn();
        ASSERT_EQ(gfx_test::count_of(cmds, 0xB3), 1u);
        // The list ends with the step word, the band's sync and the closing sync, hence three from
        // the end.
        EXPECT_EQ(cmds[cmds.size() - 3].w1, steps) << flags << " " << s;
    }

    // Near the projection plane the position is taken at factor 1, the size keeps the exact one.
    start_list();
    // At 100.5 the factor is about 0.995. The centre stays at 160 + 100 = 260, but the half width
    // becomes 31.84, so the left edge is 228.16. Using the factor for the position as well would
    // give about 227.66.
    place(kObject, kKindIndexed8, 64, 32, 0, 100.0f, 0.0f, 100.5f);
    draw(kObject);
    cmds = drawn();
    for (const Cmd& c : cmds)
        if ((c.w0 >> 24) == 0xE4) {
            EXPECT_EQ(c.w1 >> 12, 912u);
        }  // (228.16 x 4); unsnapped 910
}

// 64 bytes hold eight commands, fewer than the state alone needs. The cursor must end exactly at
// the end of the buffer, not past it.
TEST_F(ScreenImageTest, ListOverflowParksTheCursor) {
    place(kObject, kKindIndexed8, 64, 100, 0, 0.0f, 0.0f);
    start_list(kList + kDisplayListBufferSize - 64);
    draw(kObject);
    EXPECT_EQ(cursor(), kList + kDisplayListBufferSize);
}

TEST_F(ScreenImageTest, FullMatrixStackKeepsTheCallersEntry) {
    place(kObject, kKindIndexed8, 64, 100, 0, 0.0f, 0.0f);
    draw(kObject);
    const auto reference = commands();
    start_list();
    // PushCopy returns -1 once no entry is free, which leaves the stack full for the draw.
    while (run(MtxUtil_PushCopy) != -1) {
    }
    const uint32_t top = MatrixStackCurrent(rdram);
    // A marker in the caller's top entry; it must still be there after the draw.
    poke<float>(top, 7.0f);
    draw(kObject);
    // Screen rectangles refer to no matrix slot or vertices, so the two lists can be compared
    // whole, addresses included.
    EXPECT_EQ(commands(), reference);
    EXPECT_EQ(MatrixStackCurrent(rdram), top);
    EXPECT_EQ(peek<float>(top), 7.0f);
}

}  // namespace

namespace {

// Writers for the piece records of func_800A19B0. A record starts with x, y, width and height as
// signed halfwords; after it come either the texels themselves or, under flag 0x1000, their
// address.
class ScreenPiecesTest : public ScreenImageTestBase {
protected:
    // Writes a piece record at `at` (inline texels of `bytes` follow) and returns the next.
    uint32_t piece(uint32_t at, int16_t x, int16_t y, int16_t w, int16_t h, uint32_t bytes) {
        // The texel bytes are stepped over without being written: the tests look at commands and
        // addresses, not at pixels.
        poke<int16_t>(at, x);
        poke<int16_t>(at + 2, y);
        poke<int16_t>(at + 4, w);
        poke<int16_t>(at + 6, h);
        return at + 8 + bytes;
    }
    uint32_t address_piece(uint32_t at, int16_t x, int16_t y, int16_t w, int16_t h, uint32_t texels) {
        // The address takes the place where inline texels would start, so a record is 12 bytes
        // whatever the piece's size.
        piece(at, x, y, w, h, 0);
        poke<uint32_t>(at + 8, texels);
        return at + 12;
    }
    // The marker stands where the next record's x would be.
    void end(uint32_t at) { poke<int16_t>(at, -32768); }
    int32_t draw_pieces(uint32_t o) {
        return run(func_800A19B0, {kCursor, o, float_bits(0.0f), float_bits(0.0f), float_bits(1.0f), float_bits(1.0f), Cameras.at(0)});
    }
};

TEST_F(ScreenPiecesTest, PiecesAreLoadedWholeAndHiddenOnesSkipped) {
    place(kObject, kKindIndexed8, 0, 0, 0, 0.0f, 0.0f);
    // Centre (160, 120) plus (-8, -4) gives the corner (152, 116). Piece y grows downwards, so the
    // eight rows end at 124.
    uint32_t at = piece(kImage, -8, -4, 16, 8, 128);
    at = piece(at, 400, 0, 8, 2, 16);  // right of the screen: nothing, but its texels are passed
    at = piece(at, 0, 4, 0, 5, 0);     // no area
    // The last piece's texels begin 8 bytes past this, which shows that the two pieces before it
    // were stepped over by the right amount although neither was drawn.
    const uint32_t last = at;
    at = piece(at, 8, 0, 8, 4, 32);
    end(at);
    EXPECT_EQ(draw_pieces(kObject), 0);
    std::vector<Cmd> expected = indexed8_state(kPalette);
    const std::vector<Cmd> pieces = {
        {0xFD500000, kImage + 8}, {0xF5500000, 0x0704C140}, {0xE6000000, 0}, {0xF3000000, 0x0703F400},
        {0xE7000000, 0}, {0xF5480400, 0x0004C140}, {0xF2000000, 0x0003C01C}, {0xE6000000, 0},
        {0xE42A01F0, 0x002601D0}, {0xB4000000, 0}, {0xB3000000, 0x04000400}, {0xE7000000, 0},
        {0xFD500000, last + 8}, {0xF5500000, 0x07048130}, {0xE6000000, 0}, {0xF3000000, 0x0700F800},
        {0xE7000000, 0}, {0xF5480200, 0x00048130}, {0xF2000000, 0x0001C00C}, {0xE6000000, 0},
        {0xE42C01F0, 0x002A01E0}, {0xB4000000, 0}, {0xB3000000, 0x04000400}, {0xE7000000, 0},
        {0xE7000000, 0}};
    expected.insert(expected.end(), pieces.begin(), pieces.end());
    EXPECT_EQ(drawn(), expected);
    // The cursor has read the marker's halfword and stands just after it, while the word checked
    // next still points at the marker.
    EXPECT_EQ(peek<uint32_t>(PieceCursor.addr), at + 2);
    EXPECT_EQ(peek<uint32_t>(0x801A72E0), at);
}

TEST_F(ScreenPiecesTest, MirroredPiecesAndTexelAddresses) {
    // Mirrored about the origin: 10..30 becomes -30..-10 with s from 20; flipped rows 0..16 go up.
    place(kObject, kKindRgba16, 0, 0, 0x1 | 0x2 | 0x1000, 0.0f, 0.0f);
    // Mirroring turns 10..30 into -30..-10, which is 130..150 on screen; flipping turns rows 0..16
    // into 104..120. Sampling starts at the far edges, s at 20 * 32 = 640 and t at 16 * 32 = 512.
    uint32_t at = address_piece(kImage, 10, 0, 20, 16, 0x80320000);
    at = address_piece(at, 0, 0, -4, 4, 0x80321000);  // no area: skipped, the next record still read
    at = address_piece(at, 0, 0, 2, 2, 0x80322000);
    end(at);
    draw_pieces(kObject);
    const auto cmds = drawn();
    ASSERT_EQ(gfx_test::count_of(cmds, 0xE4), 2u);
    EXPECT_EQ(cmds[12], (Cmd{0xFD100000, 0x80320000}));
    EXPECT_EQ(cmds[20], (Cmd{0xE4000000 | 150u * 4 << 12 | 120u * 4, 130u * 4 << 12 | 104u * 4}));
    EXPECT_EQ(cmds[21], (Cmd{0xB4000000, 640u << 16 | 512u}));
    // The first piece fills entries 12 to 23, so the next one drawn starts at 24; the piece
    // without area left nothing between them.
    EXPECT_EQ(cmds[24], (Cmd{0xFD100000, 0x80322000}));
}

TEST_F(ScreenPiecesTest, BrokenAndEmptyStreams) {
    // One stream given as raw halfwords, with the return value and whether state commands are
    // expected. An untextured kind fails with -1 after the depth commands have been written.
    struct Case {
        const char* what;
        int16_t kind;
        uint32_t flags;
        std::vector<int16_t> words;  // records (w x h texels of zero follow inline ones)
        bool state;
        size_t rects;
        int32_t result;
    };
    const Case cases[] = {
        {"empty list", kKindIndexed8, 0, {-32768}, true, 0, 0},
        {"untextured kind", kKindUntextured, 0, {0, 0, 4, 4, -32768}, false, 0, -1},
        {"negative inline size ends the stream", kKindIndexed8, 0, {0, 0, -4, 4, 0, 0, 4, 4, -32768}, true, 0, 0},
        {"4-bit inline texels take two bytes each", 0, 0, {0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, -32768}, true, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_list();
        place(kObject, c.kind, 0, 0, c.flags, 0.0f, 0.0f);
        // Texels are part of the words. A 2 x 2 four-bit piece is followed by four halfwords, as
        // each inline texel takes two bytes; a wrong step would misread the second header.
        for (size_t i = 0; i < c.words.size(); ++i) poke<int16_t>(kImage + 2 * i, c.words[i]);
        EXPECT_EQ(draw_pieces(kObject), c.result);
        const auto cmds = drawn();
        EXPECT_EQ(!cmds.empty(), c.state);
        EXPECT_EQ(gfx_test::count_of(cmds, 0xE4), c.rects);
    }
    // No end marker within reach: nothing beyond the depth.
    start_list();
    place(kObject, kKindIndexed8, 0, 0, 0x1000, 0.0f, 0.0f);
    // About 50,000 bytes of small pieces that would otherwise be drawn, so the empty result comes
    // from the lack of an end marker.
    for (uint32_t i = 0; i < 4200; ++i) address_piece(kImage + 12 * i, 0, 0, 1, 1, kImage);
    draw_pieces(kObject);
    EXPECT_TRUE(drawn().empty());
}

}  // namespace

namespace {

// Sets up a two-level map. The strip map names a strip for each position, and a strip lists eight
// blocks from top to bottom, each 64 x 32 texels in the pool. A strip is therefore 64 wide and 256
// high.
class ScreenLayerTest : public ScreenImageTestBase {
protected:
    // Separate guest areas, so the map, the block lists, the palettes and the pool do not overlap
    // at the sizes used here.
    static constexpr uint32_t kStripMap = 0x80320000, kBlocks = 0x80321000, kPool = 0x80330000, kPalettes = 0x80328000;
    // A layer of `across` x `down` strips; strip s holds blocks 8s+10.. and takes palette 1.
    void layer(int16_t mode, int16_t across, int16_t down, uint32_t flags = 0, float x = 0.0f, float y = 0.0f) {
        place(kObject, mode, 0, 0, 0x10000008 | flags, x, y);
        poke<int16_t>(kObject + GfxObject::map_width.offset, across);
        poke<int16_t>(kObject + GfxObject::map_height.offset, down);
        // Strip 0 holds blocks 10 to 17, so its fourth block is the empty one and must be left out
        // by the tests that keep this value.
        poke<int32_t>(kObject + GfxObject::empty_tile.offset, 13);
        poke<int16_t>(kObject + GfxObject::palette_count.offset, 8);
        poke<int16_t>(kObject + GfxObject::palette_base.offset, 0);
        poke<uint32_t>(kObject + GfxObject::texture.offset, kPool);
        poke<uint32_t>(kObject + GfxObject::palette.offset, kPalettes);
        poke<uint32_t>(kObject + GfxObject::chunk_map.offset, kStripMap);
        poke<uint32_t>(kObject + GfxObject::chunk_bands.offset, kBlocks);
        for (int s = 0; s < across * down; ++s) {
            // The low bits number the strip, and the top digit is a palette offset that adds to
            // the object's base.
            poke<uint16_t>(kStripMap + 2 * s, static_cast<uint16_t>(0x1000 | s));
            for (int k = 0; k < 8; ++k) poke<uint16_t>(kBlocks + 16 * s + 2 * k, static_cast<uint16_t>(8 * s + 10 + k));
        }
    }
    int32_t draw_layer(float sx = 1.0f) {
        return run(func_800A9564, {kCursor, kObject, float_bits(0.0f), float_bits(0.0f), float_bits(sx), float_bits(sx), Cameras.at(0)});
    }
};

TEST_F(ScreenLayerTest, OneStripIsWalkedTopToBottom) {
    layer(kKindIndexed8, 1, 1);
    // The block's palette offset adds to the strip's: 1 + 1 = 2.
    poke<uint16_t>(kBlocks + 2 * 5, 0x1000 | 15);  // palette 2
    poke<uint16_t>(kBlocks + 2 * 7, 0x8000 | 17);  // mirrored
    draw_layer();
    std::vector<Cmd> expected = {{0xBA001402, 0}, {0xBB000001, 0x80008000}, {0xFCFFFFFF, 0xFFFCF279},
                                 {0xB900031D, 0x00553078}, {0xB7000000, 0x00000205}, {0xBA001301, 0}, {0xBA001102, 0},
                                 {0xBA001001, 0}, {0xBA000903, 0x00000C00}, {0xBA000C02, 0}};
    // Palettes lie 512 bytes apart, 256 colours of two bytes.
    const auto palette = [&](uint32_t p) {
        const std::vector<Cmd> c = {{0xFD100000, kPalettes + 512 * p}, {0xE8000000, 0}, {0xF5000100, 0x07000000},
                                    {0xE6000000, 0}, {0xF0000000, 0x073FC000}, {0xE7000000, 0}, {0xBA000E02, 0x00008000},
                                    {0xE7000000, 0}};
        expected.insert(expected.end(), c.begin(), c.end());
    };
    // Column 0 only (64 wide, 128..192 on screen); rows 0..224, the first clipped by 8.
    const auto block = [&](uint32_t b, uint32_t k, uint32_t s) {
        // The 256-high strip is centred on the 240-line screen, so it starts at -8. Block k covers
        // 32k - 8 to 32k + 24, cut to 0 and 240; the first therefore starts 8 rows in, t = 8 * 32
        // = 256.
        const uint32_t yl = k == 0 ? 0 : (32 * k - 8) * 4, yh = std::min(32 * k + 24, 240u) * 4;
        const std::vector<Cmd> c = {{0xFD500000, kPool + 2048 * b}, {0xF5500000, 0x07094160}, {0xE6000000, 0},
                                    {0xF3000000, 0x073FF100}, {0xE7000000, 0}, {0xF5481000, 0x00094160},
                                    {0xF2000000, 0x000FC07C}, {0xE4300000 | yh, 0x00200000 | yl},
                                    {0xB4000000, s << 16 | (k == 0 ? 256u : 0u)}, {0xB3000000, 0x04000400},
                                    {0xE7000000, 0}};
        expected.insert(expected.end(), c.begin(), c.end());
    };
    // A palette is loaded when it differs from the one in use: once at the start, again for block
    // 15, and once more on the way back to 1.
    palette(1);
    block(10, 0, 0);
    block(11, 1, 0);
    block(12, 2, 0);  // block 13 is the empty one
    block(14, 4, 0);
    palette(2);
    block(15, 5, 0);
    palette(1);
    block(16, 6, 0);
    // A mirrored block samples from its right edge: 64 * 32 = 2048.
    block(17, 7, 2048);
    expected.push_back({0xBB000000, 0});
    expected.push_back({0xE7000000, 0});
    EXPECT_EQ(drawn(), expected);
}

TEST_F(ScreenLayerTest, WalkCoversTheVisibleWindow) {
    // Five strips: columns 0..256 drawn, 8 rows each, one 16-bit load a block.
    layer(kKindRgba16, 5, 1);
    draw_layer();
    auto cmds = drawn();
    // Five strips of eight blocks make 40, less the empty one.
    EXPECT_EQ(gfx_test::count_of(cmds, 0xE4), 39u);  // strip 0 holds the empty block 13
    EXPECT_EQ(gfx_test::count_of(cmds, 0xF0), 0u);
    EXPECT_EQ(cmds[10], (Cmd{0xBA000E02, 0}));
    // A 16-bit block is 64 x 32 x 2 = 4,096 bytes, twice the spacing of the 8-bit pool.
    EXPECT_EQ(cmds[12], (Cmd{0xFD100000, kPool + 4096 * 10}));
    EXPECT_EQ(cmds[13], (Cmd{0xF5100000, 0x07054160}));
    EXPECT_EQ(cmds[15], (Cmd{0xF3000000, 0x077FF080}));

    // Other modes: a 16-colour palette, no block load, the rectangles kept.
    start_list();
    layer(0, 1, 1);
    draw_layer();
    cmds = drawn();
    EXPECT_EQ(gfx_test::count_of(cmds, 0xF0), 1u);
    EXPECT_EQ(gfx_test::count_of(cmds, 0xF3), 0u);
    EXPECT_EQ(gfx_test::count_of(cmds, 0xE4), 7u);

    // Moved far right and down: blocks off screen to the right write nothing, below one sync.
    start_list();
    // The left edge lands at 160 + 200 - 32 = 328, past the 320 pixels of the screen.
    layer(kKindRgba16, 1, 1, 0, 200.0f, 0.0f);
    draw_layer();
    cmds = drawn();
    EXPECT_EQ(gfx_test::count_of(cmds, 0xE4), 0u);
    // Ten state commands, two for the palette choice and two to close.
    EXPECT_EQ(cmds.size(), 14u);  // state, the first palette choice and the closing pair
    start_list();
    layer(kKindRgba16, 1, 1, 0, 0.0f, -300.0f);
    draw_layer();
    cmds = drawn();
    EXPECT_EQ(gfx_test::count_of(cmds, 0xE4), 0u);

    // No palettes: never a palette load.
    start_list();
    layer(kKindIndexed8, 1, 1);
    poke<int16_t>(kObject + GfxObject::palette_count.offset, 0);
    draw_layer();
    EXPECT_EQ(gfx_test::count_of(drawn(), 0xF0), 0u);

    // Primitive colour from the object's colour and the drawing alpha.
    start_list();
    layer(kKindRgba16, 1, 1, 0x20);
    // Only the low byte of a colour is kept: 0x112 becomes 0x12. The camera's alpha factor of 255
    // leaves the 0x78 unchanged.
    poke<int16_t>(kObject + GfxObject::colour(0).offset, 0x112);
    poke<int16_t>(kObject + GfxObject::colour(1).offset, 0x34);
    poke<int16_t>(kObject + GfxObject::colour(2).offset, 0x56);
    poke<int16_t>(kObject + GfxObject::alpha.offset, 0x78);
    draw_layer();
    cmds = drawn();
    EXPECT_EQ(cmds[2], (Cmd{0xFA000000, 0x12345678}));
    EXPECT_EQ(cmds[4], (Cmd{0xB900031D, 0x0F0A0233}));
}

}  // namespace

namespace {

// Draws the same maps as vertex quads through the object's matrix. func_800A735C takes no position
// or scale arguments; the placement comes from the object.
class TileLayerTest : public ScreenLayerTest {
protected:
    int32_t draw_tiles() { return run(func_800A735C, {kCursor, kObject, Cameras.at(0)}); }
    // The 13 commands ahead of the first palette choice, so palette or tile commands start at
    // index 13.
    std::vector<Cmd> state() {
        return {{0xBA001402, 0}, {0xB9000201, 0}, {0xB6000000, 0x00010000},
                {0x01060040, frame_matrix(rdram, kObject) & 0x1FFFFFFF}, {0xBB000001, 0x80008000},
                {0xFCFFFE24, 0xFF30F3FF}, {0xB900031D, 0x00553078}, {0xB7000000, 0x00000205},
                {0xBA001301, 0x00080000}, {0xBA001102, 0}, {0xBA001001, 0}, {0xBA000903, 0x00000C00},
                {0xBA000C02, 0}};
    }
};

TEST_F(TileLayerTest, OneChunkIsDrawnAsBatchesOfQuads) {
    layer(kKindIndexed8, 1, 1, 0, 0.0f, 0.0f);
    // Replaces the flags that layer() set, dropping its 0x8 and keeping the map flag.
    poke<uint32_t>(kObject + GfxObject::flags.offset, 0x10000000);
    poke<float>(kObject + GfxObject::world_z.offset, 0.0f);
    poke<uint16_t>(kBlocks + 2 * 5, 0x1000 | 15);  // palette 2
    const uint32_t vertices = scratch();
    EXPECT_EQ(draw_tiles(), 0);
    std::vector<Cmd> expected = state();
    const auto add = [&](const std::vector<Cmd>& c) { expected.insert(expected.end(), c.begin(), c.end()); };
    const auto palette = [&](uint32_t p) {
        add({{0xFD100000, kPalettes + 512 * p}, {0xE8000000, 0}, {0xF5000100, 0x07000000}, {0xE6000000, 0},
             {0xF0000000, 0x073FC000}, {0xE7000000, 0}, {0xBA000E02, 0x00008000}, {0xE7000000, 0}});
    };
    // i is the quad's place within its batch. Its four vertices start at 4i, and indices are
    // stored times ten, hence 40i; the triangles are 0, 3, 1 and 0, 2, 3 as for a single quad.
    const auto tile = [&](uint32_t b, uint32_t i) {
        add({{0xFD500000, (kPool + 2048 * b) & 0x1FFFFFFF}, {0xF5500000, 0x07094160}, {0xE6000000, 0},
             {0xF3000000, 0x073FF100}, {0xE7000000, 0}, {0xF5481000, 0x00094160}, {0xF2000000, 0x000FC07C},
             {0xBF000000, (40 * i) << 16 | (40 * i + 30) << 8 | (40 * i + 10)},
             {0xBF000000, (40 * i) << 16 | (40 * i + 20) << 8 | (40 * i + 30)}, {0xE7000000, 0}});
    };
    // Rows 0..224 of the one column; band 13 (row 96) is empty.
    palette(1);
    // A batch's vertices are loaded once, ahead of its tiles: 16 vertices for four quads.
    add({{0x04F00100, vertices}});
    tile(10, 0), tile(11, 1), tile(12, 2), tile(14, 3);
    palette(2);
    palette(1);
    // The last batch has three quads: 12 vertices, 192 bytes, starting 4 x 64 bytes after the
    // first.
    add({{0x04B000C0, vertices + 256}});
    tile(15, 0), tile(16, 1), tile(17, 2);
    add({{0xBD000000, 0}, {0xE7000000, 0}});
    EXPECT_EQ(commands(), expected);
    // Seven quads of 64 bytes; the empty band takes no vertices.
    EXPECT_EQ(scratch(), vertices + 7 * 64);
    using gfx_test::Vtx;
    // The 64 x 256 map is centred on the origin, so it starts at (-32, 128). Coordinates are
    // texels shifted left by 6: 64 gives 0x1000 and 32 gives 0x800.
    EXPECT_EQ(vertex(vertices), (Vtx{-32, 128, 0, 0, 0, 255, 255, 255, 255}));
    EXPECT_EQ(vertex(vertices + 48), (Vtx{32, 96, 0, 0x1000, 0x800, 255, 255, 255, 255}));
    // Fifth quad, top right vertex. The empty band at row 96 was skipped, so this is row 160: 128
    // - 160 = -32.
    EXPECT_EQ(vertex(vertices + 4 * 64 + 16), (Vtx{32, -32, 0, 0x1000, 0, 255, 255, 255, 255}));  // row 160
}

TEST_F(TileLayerTest, WindowsPalettesAndOtherModes) {
    // Two chunks down: all nine rows of the window lie on the map, batches of 4, 4 and 1.
    layer(0, 1, 2);
    poke<uint32_t>(kObject + GfxObject::flags.offset, 0x10000000);
    poke<uint16_t>(kStripMap + 2, 0x1001);
    // No block has this number, so every band counts as filled.
    poke<int32_t>(kObject + GfxObject::empty_tile.offset, 999);
    draw_tiles();
    auto cmds = commands();
    std::vector<uint32_t> vertex_words;
    for (const Cmd& c : cmds)
        if ((c.w0 >> 24) == 0x04) vertex_words.push_back(c.w0);
    EXPECT_EQ(vertex_words, (std::vector<uint32_t>{0x04F00100, 0x04F00100, 0x04300040}));
    EXPECT_EQ(gfx_test::count_of(cmds, 0xF3), 0u);  // no tile layout for this mode: no loads
    // Nine quads of two triangles: the quads are drawn although this mode loads no texels.
    EXPECT_EQ(gfx_test::count_of(cmds, 0xBF), 18u);
    EXPECT_EQ(gfx_test::count_of(cmds, 0xF0), 1u);
    // Palettes keep their 512-byte spacing even when just 16 colours are loaded.
    EXPECT_EQ(cmds[13], (Cmd{0xFD100000, kPalettes + 512}));
    EXPECT_EQ(cmds[17], (Cmd{0xF0000000, 0x0703C000}));

    // The palette sum wraps at 8 before the count check; the count caps it.
    const std::tuple<int16_t, int16_t, uint32_t> palettes[] = {{6, 8, 2}, {1, 2, 1}};  // base, count, expected (band offset 1)
    // Base, strip offset 3 and band offset 1 are added. 6 + 3 + 1 = 10 wraps to 2, which is below
    // the count of 8. 1 + 3 + 1 = 5 is not below the count of 2, so the last palette, 1, is taken.
    for (auto [base, count, expect] : palettes) {
        start_list();
        layer(kKindIndexed8, 1, 1);
        poke<uint32_t>(kObject + GfxObject::flags.offset, 0x10000000);
        poke<int16_t>(kObject + GfxObject::palette_base.offset, base);
        poke<int16_t>(kObject + GfxObject::palette_count.offset, count);
        poke<uint16_t>(kStripMap, 0x3000);  // offset 3
        for (int k = 0; k < 8; ++k) poke<uint16_t>(kBlocks + 2 * k, static_cast<uint16_t>(0x1000 | (20 + k)));
        draw_tiles();
        cmds = commands();
        EXPECT_EQ(gfx_test::count_of(cmds, 0xF0), 1u) << base;
        EXPECT_EQ(cmds[13], (Cmd{0xFD100000, kPalettes + 512 * expect})) << base;
        // After 13 state commands, eight for the palette and one vertex load, the first tile is at
        // index 22.
        EXPECT_EQ(cmds[22], (Cmd{0xFD500000, (kPool + 2048 * 20) & 0x1FFFFFFF}));
    }

    // Every band empty: the state and the closing pair.
    start_list();
    layer(kKindIndexed8, 1, 1, 0x800 | 0x20 | 0x8000);
    poke<uint32_t>(kObject + GfxObject::flags.offset, 0x10000000 | 0x800 | 0x20 | 0x8000);
    // The bands below are all 0 as well, so each one matches the empty tile.
    poke<int32_t>(kObject + GfxObject::empty_tile.offset, 0);
    for (int k = 0; k < 8; ++k) poke<uint16_t>(kBlocks + 2 * k, 0);
    draw_tiles();
    cmds = commands();
    // 13 state commands and the closing pair, with no palette or vertex load between them.
    ASSERT_EQ(cmds.size(), 15u);
    EXPECT_EQ(cmds[6], (Cmd{0xB900031D, 0x0F0A0233}));
    EXPECT_EQ(cmds[7], (Cmd{0xB7000000, 0x00002205}));

    // Map tables outside guest memory: no tiles, in either placement.
    for (recomp_func_t* f : {func_800A735C, func_800A9564}) {
        start_list();
        layer(kKindIndexed8, 1, 1);
        poke<uint32_t>(kObject + GfxObject::chunk_map.offset, 0x00001000);
        // The world renderer needs the flags without 0x8, as in the tests above; the screen
        // renderer runs on those that layer() set.
        if (f == func_800A735C) {
            poke<uint32_t>(kObject + GfxObject::flags.offset, 0x10000000);
            draw_tiles();
        } else {
            draw_layer();
        }
        cmds = commands();
        EXPECT_EQ(gfx_test::count_of(cmds, 0xF3), 0u);
        // Quads show up as triangles in one renderer and as rectangles in the other, so the sum
        // covers both.
        EXPECT_EQ(gfx_test::count_of(cmds, 0xBF) + gfx_test::count_of(cmds, 0xE4), 0u);
    }

    // Out of vertices: the frame is dropped.
    start_list();
    layer(kKindIndexed8, 1, 1);
    poke<uint32_t>(kObject + GfxObject::flags.offset, 0x10000000);
    // Room for eight vertices, or two quads, while the seven filled bands need 28.
    poke<uint32_t>(FrameScratchCursor.addr, frame_scratch_end(rdram, scratch()) - 128);
    draw_tiles();
    EXPECT_EQ(cursor(), kList + kDisplayListBufferSize);
}

}  // namespace
