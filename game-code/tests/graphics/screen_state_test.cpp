// Cameras, the clip rectangle, line colours and the scene's lights and fog.
#include <array>
#include <tuple>

#include "game/graphics/scene_lighting.h"
#include "graphics/gfx_test_support.h"

using namespace game;
using gfx_test::Cmd;
using gfx_test::GfxTest;

namespace {

using ScreenTest = GfxTest;

// Exercises the camera, clip-rectangle, line-colour, light and fog routines by running them on
// shared game memory, then checking return values, stored fields and the display-list words they
// wrote. Routines that draw take kCursor and append commands; commands() reads the list back, and
// start_list() begins a new one so that a later check sees only new words. Steps inside a test
// build on the state left by earlier ones, so reordering them changes the expected numbers.
// Scissor and rectangle edges appear in the command words as quarter pixels.
TEST_F(ScreenTest, CameraInitialisationAndEmit) {
    const View<CameraRecord> c = Cameras(rdram, 5);
    EXPECT_EQ(c[CameraRecord::camera_bit].get(), 32u);
    EXPECT_EQ(c[CameraRecord::flags_allowed].get(), 0xFFFFFFFFu);
    EXPECT_EQ(c[CameraRecord::alphaFactor].get(), 255.0f);
    EXPECT_EQ(c[CameraRecord::scissor(2)].get(), 300);
    EXPECT_EQ(peek<int16_t>(FullScreenViewport + 4), 511);
    EXPECT_EQ(peek<int16_t>(kCameraObjectB + GfxObject::alpha.offset), 255);

    EXPECT_EQ(run(func_800AD1E4, {kCursor, 0u}), 0);
    const uint32_t vp = Cameras.at(0) + CameraRecord::viewport(buffer_slot(rdram));
    // The scissor words unpack to 0x050/4 = 20, 0x008/4 = 2, 0x4B0/4 = 300 and 0x384/4 = 225, so
    // the camera's default scissor is (20, 2) to (300, 225).
    EXPECT_EQ(commands(), (std::vector<Cmd>{{0x03800010, vp}, {0xED050008, 0x004B0384}, {0xE7000000, 0}}));
    Cameras(rdram, 0)[CameraRecord::vp_center_x] = 160.4f;
    run(func_800AD1E4, {kCursor, 0u});
    // The viewport holds the centre doubled as an integer: 160.4 gives 320, where rounding 320.8
    // would give 321.
    EXPECT_EQ(peek<int16_t>(vp + 8), 320);
    // Scissor requests are cut to the clip rectangle and the screen.
    for (uint32_t k = 0; k < 4; ++k) Cameras(rdram, 1)[CameraRecord::scissor_req(k)] = std::array{-10.0f, -10.0f, 400.0f, 300.0f}[k];
    run(func_800AD1E4, {kCursor, 1u});
    EXPECT_EQ(commands().back(), (Cmd{0xE7000000, 0}));
    // The request from (-10, -10) to (400, 300) comes out as (0, 0) to (320, 240): 0x500/4 = 320
    // and 0x3C0/4 = 240.
    EXPECT_EQ(commands()[commands().size() - 2], (Cmd{0xED000000, 0x005003C0}));

    const uint32_t before = cursor();
    // Valid camera indices end at 7. A bad index must return -1 without appending a command, hence
    // the cursor comparison after the loop.
    for (int32_t bad : {8, -1, 0x7FFFFFFF}) {
        EXPECT_EQ(run(func_800AD1E4, {kCursor, bad}), -1);
        EXPECT_EQ(run(func_800AD5EC, {bad}), -1);
        EXPECT_EQ(run(func_800AD680, {bad}), -1);
    }
    EXPECT_EQ(cursor(), before);
}

TEST_F(ScreenTest, CameraStoresAndBits) {
    run(MtxUtil_PushIdentity);
    run(MtxUtil_TranslateLocal, {5.0f, 0.0f, 0.0f});
    const uint32_t top = MatrixStackCurrent(rdram);
    EXPECT_EQ(run(func_800AD5EC, {2u}), 0);
    const View<MtxF> view(rdram, Cameras.at(2) + CameraRecord::view.offset);
    // func_800AD5EC stores the inverse of the current matrix, so a translation of 5 becomes -5,
    // while func_800AD680 below stores the matrix unchanged. Neither may move the stack top or
    // alter its entry; byte 48 is the fourth row's first float.
    EXPECT_EQ(view[MtxF::at(3, 0)].get(), -5.0f);
    EXPECT_EQ(MatrixStackCurrent(rdram), top);
    EXPECT_EQ(peek<float>(top + 48), 5.0f);
    EXPECT_EQ(run(func_800AD680, {2u}), 0);
    EXPECT_EQ(view[MtxF::at(3, 0)].get(), 5.0f);
    // With the stack full the stores still work and leave the caller's entry as it was.
    while (peek<int32_t>(MatrixStackFree.addr) > 0) run(MtxUtil_PushCopy);
    EXPECT_EQ(run(func_800AD5EC, {4u}), 0);
    EXPECT_EQ(Cameras(rdram, 4)[CameraRecord::view][MtxF::at(3, 0)].get(), -5.0f);
    EXPECT_EQ(peek<float>(MatrixStackCurrent(rdram) + 48), 5.0f);
    run(MtxUtil_InitStack);

    // An index from 0 to 7 maps to 1 << index; anything else falls back to camera 3's bit, 8.
    for (auto [in, out] : {std::pair{3, 8}, {9, 8}, {-1, 8}, {0, 1}, {7, 128}}) EXPECT_EQ(run(func_800AD774, {in}), out) << in;
    // The reverse mapping takes the lowest set bit among the low eight, so 0x30 gives 4 and 0x81
    // gives 0. With none of those bits set, as for 0 or 0x100, the answer is 3.
    for (auto [in, out] : {std::pair{0x30u, 4}, {0u, 3}, {0x100u, 3}, {0x81u, 0}}) EXPECT_EQ(run(func_800AD70C, {in}), out) << in;
}

TEST_F(ScreenTest, ClipRectangleAndScissor) {
    ViewOffset.x(rdram) = 10.0f;
    ViewOffset.y(rdram) = 5.0f;
    ClipRect.x_min(rdram) = 20.0f, ClipRect.y_min(rdram) = 2.0f, ClipRect.x_max(rdram) = 300.0f, ClipRect.y_max(rdram) = 225.0f;
    run(func_800AC0A4, {0, 0, 320, 240});
    // The horizontal view offset is added and the vertical one subtracted: 20 + 10 = 30, but 2 - 5
    // = -3. The negative edge stays in the record until func_800AC524 raises it to 0 while
    // emitting the scissor.
    EXPECT_EQ(ClipRect.x0(rdram).get(), 30.0f);
    EXPECT_EQ(ClipRect.y0(rdram).get(), -3.0f);
    EXPECT_EQ(ClipRect.x1(rdram).get(), 310.0f);
    EXPECT_EQ(ClipRect.y1(rdram).get(), 220.0f);
    run(func_800AC524, {kCursor});
    EXPECT_EQ(ClipRect.y0(rdram).get(), 0.0f);
    EXPECT_EQ(commands(), (std::vector<Cmd>{{0xED078000, 0x004D8370}, {0xE7000000, 0}}));

    start_list();
    // The last two floats go in as raw bits because the MIPS o32 convention passes only the first
    // two leading float arguments in float registers.
    run(func_800ABEDC, {12.75f, 0.0f, float_bits(100.0f), float_bits(100.0f)});
    EXPECT_EQ(ClipRect.x_min(rdram).get(), 12.75f);
    EXPECT_EQ(ClipRect.x0(rdram).get(), 22.75f);
    ViewOffset.x(rdram) = 0.0f;
    ClipRect.x0(rdram) = 12.75f;
    run(func_800AC524, {kCursor});
    // The fraction is dropped before scaling to quarter pixels: 12.75 becomes 12 * 4 = 48, not 51.
    EXPECT_EQ(commands()[0].w0 >> 12 & 0xFFF, 48u);

    run(func_800ABE54);
    EXPECT_EQ(ClipRect.x1(rdram).get(), 319.0f);
    EXPECT_EQ(ClipRect.y_max(rdram).get(), 225.0f);
}

TEST_F(ScreenTest, LineColoursAndTheFrameBufferClear) {
    run(func_800ABAC8);
    EXPECT_EQ(BgLineColors(rdram, 239)[BgLineColor::colour(3)].get(), 0x0001);
    run(func_800ABB58, {230, 20, 0x1F801});
    EXPECT_EQ(BgLineColors(rdram, 229)[BgLineColor::colour(0)].get(), 0x0001);
    EXPECT_EQ(BgLineColors(rdram, 239)[BgLineColor::colour(2)].get(), 0xF801);
    const uint16_t guard = 0x5A5A;
    poke<uint16_t>(BgLineColors.addr - 2, guard);
    for (auto [first, count] : {std::pair{241, 1}, {0, 241}, {240, 5}, {-1, 10}, {-100, 200}, {5, -3}}) {
        run(func_800ABB58, {first, count, 0x1234});
    }
    EXPECT_EQ(peek<uint16_t>(BgLineColors.addr - 2), guard);
    for (uint32_t y = 0; y < 230; ++y) ASSERT_EQ(BgLineColors(rdram, y)[BgLineColor::colour(0)].get(), 0x0001) << y;

    run(func_800ABB58, {0, 10, 0xF801});
    run(func_800ABB58, {10, 230, 0x003F});
    poke<uint32_t>(DrawFrameBuffer.addr, 0x801DA800);
    run(func_800ABC30, {kCursor});
    EXPECT_EQ(commands(), (std::vector<Cmd>{{0xFF10013F, 0x001DA800},
                                            {0xBA001402, 0x00300000},
                                            {0xF7000000, 0xF801F801},
                                            {0xF6000000 | 1276u << 12 | 10u << 2, 0},
                                            {0xE7000000, 0},
                                            {0xF7000000, 0x003F003F},
                                            {0xF6000000 | 1276u << 12 | 239u << 2, 10u << 2},
                                            {0xE7000000, 0}}));
}

TEST_F(ScreenTest, LightsAndFog) {
    const uint32_t source = 0x80320000;
    // Each byte holds its offset plus one, so a copied byte reveals where it came from. The 120
    // bytes are 8 for the ambient light plus 7 * 16 for the largest light set.
    for (uint32_t i = 0; i < 120; ++i) poke<uint8_t>(source + i, static_cast<uint8_t>(i + 1));
    poke<uint8_t>(0x801A8DA0 + 24, 0xEE);
    EXPECT_EQ(run(func_800A5624, {0, source}), 0);
    EXPECT_EQ(peek<uint8_t>(0x801A8DA0 + 24), 0xEE);  // 24 bytes for no lights
    run(func_800A5854, {kCursor});
    // A count of zero still loads one light, giving the same list as a count of one below. The
    // first command carries (1 + 1) * 32 = 0x40, and the ambient light goes in the slot after the
    // last directional one.
    const std::vector<Cmd> one = {{0xBC000002, 0x80000040}, {0x03860010, 0x801A8DA8}, {0x03880010, 0x801A8DA0}, {0xE7000000, 0}};
    EXPECT_EQ(commands(), one);
    start_list();
    run(func_800A5624, {1, source});
    run(func_800A5854, {kCursor});
    EXPECT_EQ(commands(), one);

    start_list();
    run(func_800A5624, {7, source});
    EXPECT_EQ(peek<uint8_t>(0x801A8E17), 120);
    // Eight lights are refused and the stored count stays 7, so the next emit still describes the
    // earlier set.
    EXPECT_EQ(run(func_800A5624, {8, source + 1}), -1);
    EXPECT_EQ(peek<int32_t>(SceneLightCount.addr), 7);
    run(func_800A5854, {kCursor});
    auto cmds = commands();
    ASSERT_EQ(cmds.size(), 10u);
    EXPECT_EQ(cmds[0], (Cmd{0xBC000002, 0x80000100}));
    EXPECT_EQ(cmds[8], (Cmd{0x03940010, 0x801A8DA0}));

    // Far is capped at 999 and near is held at least one below it. Equal distances would leave a
    // zero range to divide by in the fog factors.
    for (auto [near, far, n, f] : {std::tuple{1000, 1000, 998, 999}, {999, 999, 998, 999}, {994, 1000, 994, 999}}) {
        EXPECT_EQ(run(func_800A57C4, {near, far, 0, 192, 255, 255}), 0);
        EXPECT_EQ(FogNear(rdram).get(), n);
        EXPECT_EQ(FogFar(rdram).get(), f);
    }
    start_list();
    SceneLightingFlags(rdram) = kSceneFogSet;
    run(func_800A5854, {kCursor});
    // The last loop case, 994 to 999, supplies these factors: 128000 / 5 = 25600 = 0x6400, and
    // (500 - 994) * 256 / 5 = -25292, which is 0x9D34 in 16 bits. No light commands appear
    // although seven are loaded, because only the fog flag is set.
    EXPECT_EQ(commands(), (std::vector<Cmd>{{0xBC000008, 0x64009D34}, {0xF8000000, 0x00C0FFFF}, {0xE7000000, 0}}));

    // A negative count is kept but loads nothing.
    start_list();
    run(func_800A5624, {-2, source});
    SceneLightingFlags(rdram) = kSceneLightsSet;
    run(func_800A5854, {kCursor});
    EXPECT_EQ(commands(), (std::vector<Cmd>{{0xE7000000, 0}}));
}

}  // namespace
