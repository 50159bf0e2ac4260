/*
 * Sets up an image quad in emulated memory, scrolls and draws it, then reads back what the draw
 * left there. The set-up stores the corners, image and size and takes two command buffers from the
 * heap. Each draw adds the scroll step, writes four vertices at the frame scratch cursor and fills
 * the buffer that the frame buffer index selects. The tests therefore call set_up, scroll and draw
 * in that order, then find the vertices from kScratch and the commands through the quad's
 * display_list word.
 */
#include <vector>

#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/world/image_blitter.h"

using namespace game;

namespace {

constexpr uint32_t kQuad = 0x80300000, kImage = 0x80301000, kScratch = 0x80310000;

class BlitterTest : public game::testing::GameTest {
protected:
    // The heap must be ready before any set_up, which allocates the command buffers from it.
    BlitterTest() {
        run(SysMem_HeapInit);
        run(MtxUtil_InitStack);
        FrameScratchCursor(rdram) = kScratch;
        FrameBufferIndex(rdram) = 0;
    }
    // The default corners span 256 units each way, the dx = 256 of the vertex sums below. The
    // sizes travel as raw float bits because the call takes integer arguments.
    void set_up(float w, float h, int16_t x0 = -128, int16_t y0 = -128, int16_t x1 = 128, int16_t y1 = 128) {
        run(func_8003276C, {kQuad, static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                            static_cast<int32_t>(y1), kImage, float_bits(w), float_bits(h)});
    }
    void scroll(float ds, float dt) { run(func_80032844, {kQuad, float_bits(ds), float_bits(dt)}); }
    void draw() { run(func_8003288C, {kQuad}); }
    View<ImageQuad> quad() { return View<ImageQuad>(rdram, kQuad); }
    // Two words per command, read from the list the latest draw chose, so call it after draw().
    std::vector<uint32_t> commands() {
        std::vector<uint32_t> w;
        const uint32_t buf = quad()[ImageQuad::display_list];
        for (uint32_t i = 0; i < 2 * kImageQuadCommands; ++i) w.push_back(peek<uint32_t>(buf + 4 * i));
        return w;
    }
};

TEST_F(BlitterTest, MaskIsLog2OfAQuarterWhenAPowerOfTwo) {
    // The mask is log2(size) - 1: 64 gives 5 and 2 gives 0. Sizes that are no power of two give 0
    // (48), and so does 1024, although it is one.
    const struct {
        float size;
        uint32_t mask;
    } cases[] = {{64, 5}, {32, 4}, {48, 0}, {1024, 0}, {4, 1}, {512, 8}, {2, 0}, {8, 2}};
    for (const auto& c : cases) EXPECT_EQ(image_quad_mask(c.size), c.mask) << c.size;
}

TEST_F(BlitterTest, DrawWritesThirteenCommandsOfTheImage) {
    set_up(64.0f, 32.0f);
    EXPECT_EQ(quad()[ImageQuad::flags], kImageQuadFlags);
    EXPECT_EQ(quad()[ImageQuad::cameraMask], 8);
    scroll(0.5f, 0.5f);
    draw();
    // Height 32 gives mask 4 in the upper field, width 64 gives mask 5 in the lower one.
    const uint32_t masks = 4u << 14 | 5u << 4;
    // The vertex address goes in as it is, the image address without its top three bits. 2047 is
    // 64 x 32 - 1, and the size command holds width - 1 and height - 1, each times 4.
    const std::vector<uint32_t> want = {
        0xBB000001, 0x80008000, 0x04300040, kScratch,   0xFD100000, kImage & 0x1FFFFFFF,
        0xF5100000, 0x07000000 | masks, 0xE6000000, 0, 0xF3000000, 0x07000000 | 2047u << 12 | 128u,
        0xE7000000, 0, 0xF5100000 | 16u << 9, masks, 0xF2000000, (63u * 4) << 12 | (31u * 4),
        0xBF000000, 0x1E0A, 0xBF000000, 0x141E, 0xE7000000, 0, 0xB8000000, 0};
    EXPECT_EQ(commands(), want);
    EXPECT_EQ(quad()[ImageQuad::display_list], quad()[ImageQuad::buffer(0)]);
    // Four vertices of 16 bytes each; the second draw's vertices follow the first's, hence 128
    // below.
    EXPECT_EQ(FrameScratchCursor(rdram), kScratch + 64);
    // The other frame buffer's frames get the other list.
    FrameBufferIndex(rdram) = 1;
    draw();
    EXPECT_EQ(quad()[ImageQuad::display_list], quad()[ImageQuad::buffer(1)]);
    EXPECT_EQ(FrameScratchCursor(rdram), kScratch + 128);
}

TEST_F(BlitterTest, FourVerticesForEachWidth) {
    struct Case {
        float w;
        int16_t s_a, s_b;
    };
    // dx = 256, S = 0.5 after the first draw: sA = (256 / W + 0.5) x 64, sB = (256 + 0.5) x 64
    // (16,416); tA = (256 / 32 + 0.5) x 64 = 544.
    const Case cases[] = {{64.0f, 288, 16416}, {48.0f, static_cast<int16_t>((256.0f / 48.0f + 0.5f) * 64.0f), 16416},
                          {1024.0f, 48, 16416}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        FrameScratchCursor(rdram) = kScratch;
        // Setting up again must also clear the scroll position: each case expects S = 0.5, not a
        // sum over the cases.
        set_up(c.w, 32.0f);
        scroll(0.5f, 0.5f);
        draw();
        const struct {
            // Vertex order: top left, top right, bottom left, bottom right.
            int16_t x, y, s, t;
        } want[4] = {{-128, -128, c.s_a, 544}, {128, -128, c.s_b, 544}, {-128, 128, c.s_a, 16416}, {128, 128, c.s_b, 16416}};
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t v = kScratch + 16 * i;
            EXPECT_EQ(peek<int16_t>(v + 0), want[i].x) << i;
            EXPECT_EQ(peek<int16_t>(v + 2), want[i].y) << i;
            EXPECT_EQ(peek<int16_t>(v + 4), 0) << i;
            EXPECT_EQ(peek<int16_t>(v + 8), want[i].s) << i;
            EXPECT_EQ(peek<int16_t>(v + 10), want[i].t) << i;
            EXPECT_EQ(peek<uint32_t>(v + 12), 0xFFFFFFFFu) << i;
        }
    }
}

TEST_F(BlitterTest, SixtyFourSquareLoadIsClampedTo2048Texels) {
    set_up(64.0f, 64.0f);
    scroll(0.0f, 0.0f);
    draw();
    // 64 x 64 is 4096 texels, yet the count field stays at 2047, the same as for 64 x 32.
    EXPECT_EQ(commands()[11], 0x07000000u | 2047u << 12 | 128u);
    // x1 < x0: still the absolute width; the vertices keep their edges.
    set_up(64.0f, 64.0f, 100, 0, -100, 50);
    scroll(0.0f, 0.0f);
    FrameScratchCursor(rdram) = kScratch;
    draw();
    EXPECT_EQ(peek<int16_t>(kScratch), 100);
    EXPECT_EQ(peek<int16_t>(kScratch + 16), -100);
    // The second vertex's S: (|-100 - 100| + 0) x 64 = 12800.
    EXPECT_EQ(peek<int16_t>(kScratch + 16 + 8), 200 * 64);
}

TEST_F(BlitterTest, ScrollWrapsOnceADrawInBothDirections) {
    set_up(64.0f, 32.0f);
    scroll(0.5f, -0.5f);
    draw();
    EXPECT_FLOAT_EQ(quad()[ImageQuad::s], 0.5f);
    EXPECT_FLOAT_EQ(quad()[ImageQuad::t], 31.5f) << "-0.5 corrected by H";
    // With the draw above this makes 128 draws, and 128 x 0.5 = 64.0 exactly. The next sum, 64.5,
    // is above W and loses 64.
    for (int i = 1; i < 128; ++i) draw();
    EXPECT_FLOAT_EQ(quad()[ImageQuad::s], 64.0f) << "not above W yet";
    draw();
    EXPECT_FLOAT_EQ(quad()[ImageQuad::s], 0.5f) << "the 129th draw";
}

// With no room for the command buffers the set-up keeps neither, and the draw writes nothing
// (its list word stays 0) instead of writing through address 0; the test image lists nothing.
TEST_F(BlitterTest, MissingCommandBuffersDrawNothing) {
    // Large blocks go first, then the remaining gaps down to 64 bytes. One list of 13 commands
    // needs 104 bytes, so neither buffer can fit afterwards.
    while (heap_alloc(rdram, ctx, 0x10000) != 0) {
    }
    while (heap_alloc(rdram, ctx, 64) != 0) {
    }
    const unsigned long warnings = warning_count();
    set_up(64.0f, 32.0f);
    EXPECT_GT(warning_count(), warnings);
    EXPECT_EQ(quad()[ImageQuad::buffer(0)], 0u);
    EXPECT_EQ(quad()[ImageQuad::buffer(1)], 0u);
    scroll(0.5f, 0.5f);
    EXPECT_NO_THROW(draw());
    EXPECT_EQ(quad()[ImageQuad::display_list], 0u);
    // An unmoved cursor shows that the draw took no room for vertices either.
    EXPECT_EQ(FrameScratchCursor(rdram), kScratch);
    EXPECT_NO_THROW(run(func_80033614));
    EXPECT_EQ(View<ImageQuad>(rdram, kTestImageQuad)[ImageQuad::display_list], 0u);
}

}  // namespace
