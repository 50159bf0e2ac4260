/*
 * Queues objects with add() and runs the frame's drawing pass func_8009A664, then reads back which
 * objects it drew, in what order and under what state. The pass walks the cameras from 7 down to
 * 0, writes a viewport, scissor and matrix block for each, and hands the objects to the renderers
 * that their flags select. Queueing again within a test calls func_80099768 first, and
 * start_list() so that commands() shows the latest pass alone.
 */
#include <algorithm>

#include "game/graphics/render_pass.h"

#include "game/graphics/dl_objects.h"
#include "game/graphics/quad_renderers.h"
#include "game/graphics/scene_lighting.h"
#include "graphics/gfx_test_support.h"

using namespace game;
using gfx_test::Cmd;
using gfx_test::GfxTest;

namespace {

// Helpers that cut the pass's list into parts, so a test can compare a camera block or the
// sequence of objects without spelling out every command.
class RenderPassTest : public GfxTest {
protected:
    // The camera block the pass emits for camera c.
    std::vector<Cmd> camera_block(uint32_t c) {
        const uint32_t r = Cameras.at(c);
        // Scissor edges are in quarter pixels: 0x50, 0x08, 0x4B0 and 0x384 mean 20 to 300 across
        // and 2 to 225 down. The viewport depends on the current buffer slot, so the block is
        // worked out when called.
        return {{0x03800010, r + CameraRecord::viewport(buffer_slot(rdram))},
                {0xED050008, 0x004B0384},
                {0xE7000000, 0},
                {0x01020040, frame_matrix(rdram, r) & 0x1FFFFFFF}};
    }
    std::vector<Cmd> slice(const std::vector<Cmd>& v, size_t from, size_t n) {
        // The end is clamped to the list, so asking for more than is left returns the rest; from
        // itself must lie within the list.
        return {v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(std::min(v.size(), from + n))};
    }
    // The objects whose matrix slot the pass referenced, in order.
    std::vector<uint32_t> drawn(const std::vector<Cmd>& cmds) {
        // An object's matrix slots lie in the first 128 bytes of its record, so clearing the low
        // seven bits gives the object's address. Slots written with the top address bits cleared,
        // as the piece renderer does, would not compare equal to it.
        std::vector<uint32_t> out;
        for (const Cmd& c : cmds)
            if (c.w0 == 0x01060040) out.push_back(c.w1 & ~0x7Fu);
        return out;
    }
};

TEST_F(RenderPassTest, EmptyListsEmitNothing) {
    run(func_8009A664, {kCursor});
    EXPECT_TRUE(commands().empty());
}

TEST_F(RenderPassTest, OneObjectOfCameraThree) {
    make_object(kObject, kKindUntextured, 8, 8);
    add(kObject, 1.0f);
    run(func_8009A664, {kCursor});
    const auto cmds = commands();
    size_t at = 0;
    EXPECT_EQ(cmds[at++], (Cmd{0xE7000000, 0}));  // no lights or fog set: the sync alone
    // The index steps through the list exactly, so an extra or absent command under one camera
    // fails the checks of those after it.
    for (int32_t c = 7; c >= 0; --c) {
        EXPECT_EQ(slice(cmds, at, 4), camera_block(static_cast<uint32_t>(c))) << "camera " << c;
        at += 4;
        EXPECT_EQ(cmds[at++], (Cmd{0xB6000000, 0x00020000})) << "camera " << c;
        if (c == 3) {
            EXPECT_EQ(cmds[at], (Cmd{0xBA001402, 0}));
            at += 12;  // the untextured quad
        }
    }
    // Ten commands are requested but three expected, which also proves that nothing follows. The
    // closing scissor opens the full screen: 0x500 / 4 = 320 by 0x3C0 / 4 = 240.
    EXPECT_EQ(slice(cmds, at, 10), (std::vector<Cmd>{{0x03800010, 0x80156BB0}, {0xED000000, 0x005003C0}, {0xE7000000, 0}}));
    // The pass empties the list, so nothing is carried over to the next one.
    EXPECT_EQ(DrawListCount1(rdram), 0);
}

TEST_F(RenderPassTest, DrawingOrderOfBothLists) {
    const uint32_t objs[3] = {kObject, kObject2, kObject3};
    // Neither ascending nor descending, so drawing in the order of queueing fails in both
    // directions.
    const float depths[3] = {5.0f, 1.0f, 3.0f};
    for (uint32_t reverse : {0u, kDrawListFlagReverse}) {
        for (uint32_t second : {0u, gfx_flag::kTranslucent}) {
            start_list();
            run(func_80099768);
            DrawListFlags(rdram) = reverse;
            for (uint32_t i = 0; i < 3; ++i) {
                make_object(objs[i], kKindRgba16, 8, 8, second);
                add(objs[i], depths[i]);
            }
            run(func_8009A664, {kCursor});
            const auto d = drawn(commands());
            ASSERT_EQ(d.size(), 3u);
            // List 1 from the greatest depth unless reversed; list 2 always from the smallest.
            const bool ascending = second != 0 || reverse != 0;
            const std::vector<uint32_t> expected =
                ascending ? std::vector<uint32_t>{kObject2, kObject3, kObject} : std::vector<uint32_t>{kObject, kObject3, kObject2};
            EXPECT_EQ(d, expected) << reverse << " " << second;
        }
    }
    DrawListFlags(rdram) = 0u;
}

TEST_F(RenderPassTest, LightingChangesOnlyWhenTheStateFlips) {
    make_object(kObject, kKindUntextured, 8, 8, gfx_flag::kLit, 3.0f);
    make_object(kObject2, kKindUntextured, 8, 8, gfx_flag::kLit, 2.0f);
    make_object(kObject3, kKindUntextured, 8, 8, 0, 1.0f);
    for (uint32_t o : {kObject, kObject2, kObject3}) poke<uint16_t>(o + GfxObject::cameraMask.offset, 1);
    add(kObject, 3.0f), add(kObject2, 2.0f), add(kObject3, 1.0f);
    run(func_8009A664, {kCursor});
    const auto cmds = commands();
    // Eight of each, one per camera: lighting goes on at the first lit object, stays on for the
    // second and goes off at the unlit third. Switching for every object would give more.
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), Cmd{0xB7000000, 0x00020000}), 8);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), Cmd{0xB6000000, 0x00020000}), 8);
}

TEST_F(RenderPassTest, ChainsAndTheirCameras) {
    // Kind 3 chain: every member by the strip renderer, with the camera only under 0x10000.
    make_object(kObject, kKindUntextured, 8, 8);
    make_object(kObject2, kKindUntextured, 8, 8, gfx_flag::kConstantSize, 200.0f);
    // The head alone is queued; the second object is reached through the link.
    poke<uint32_t>(kObject + GfxObject::next.offset, kObject2);
    add(kObject, 1.0f);
    run(func_8009A664, {kCursor});
    // Without a camera the constant size takes the world z directly: 200 / 100.
    EXPECT_EQ(drawn(commands()), (std::vector<uint32_t>{kObject, kObject2}));
    EXPECT_EQ(peek<uint32_t>(frame_matrix(rdram, kObject2)), 0x00020000u);

    // A textured chain stops at a link outside guest memory.
    start_list();
    run(func_80099768);
    make_object(kObject, kKindRgba16, 8, 8);
    make_object(kObject2, kKindRgba16, 8, 8);
    poke<uint32_t>(kObject + GfxObject::next.offset, kObject2);
    // 0x1000 is no guest address, so the walk must stop after drawing the second object, not
    // follow the link.
    poke<uint32_t>(kObject2 + GfxObject::next.offset, 0x00001000);
    add(kObject, 1.0f);
    run(func_8009A664, {kCursor});
    EXPECT_EQ(drawn(commands()), (std::vector<uint32_t>{kObject, kObject2}));

    // A ring is drawn once round.
    start_list();
    run(func_80099768);
    // The first object still links to the second, so this closes the loop.
    poke<uint32_t>(kObject2 + GfxObject::next.offset, kObject);
    add(kObject, 1.0f);
    run(func_8009A664, {kCursor});
    EXPECT_EQ(drawn(commands()), (std::vector<uint32_t>{kObject, kObject2}));
}

TEST_F(RenderPassTest, DispatchByFlags) {
    make_object(kObject, kKindRgba16, 8, 8, gfx_flag::kPieces);
    // A stream of just the end marker has no quads, but the renderer still loads the object's
    // matrix, and that is what shows it was chosen.
    poke<int16_t>(kImage, -32768);
    make_object(kObject2, kKindRgba16, 8, 8, gfx_flag::kDisplayListObject);
    poke<uint32_t>(kObject2 + GfxObject::display_list.offset, 0x80350000);
    poke<uint32_t>(kObject2 + GfxObject::setup_list.offset, 0);
    add(kObject, 2.0f), add(kObject2, 1.0f);
    run(func_800A41B4, {4u});
    // The record is made with an identity on top of the matrix stack, which is removed again
    // before the pass runs.
    run(MtxUtil_PushIdentity);
    const uint32_t record = static_cast<uint32_t>(run(func_800A42C8, {0x80360000u, 8u}));
    run(MtxUtil_Pop);
    ASSERT_NE(record, 0u);
    run(func_8009A664, {kCursor});
    const auto cmds = commands();
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), Cmd{0x01060040, frame_matrix(rdram, kObject) & 0x1FFFFFFF}), cmds.end());
    // List addresses go out with the top bits cleared: 0x80350000 becomes 0x00350000.
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), Cmd{0x06000000, 0x00350000}), cmds.end());
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), Cmd{0x06000000, 0x00360000}), cmds.end());
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), Cmd{0xFCFFFE04, 0xFF10F3FF}), 1);
}

TEST_F(RenderPassTest, PrimitiveDepth) {
    // The depth is cut towards zero and placed in the upper half: 1000.7 gives 1000 (0x3E8), and
    // -1.5 gives -1 (0xFFFF), not -2.
    for (auto [depth, w1] : {std::pair{1000.7f, 0x03E80000u}, {-1.5f, 0xFFFF0000u}}) {
        start_list();
        EXPECT_EQ(run(func_8009A084, {kCursor, float_bits(depth)}), 0);
        EXPECT_EQ(commands(), (std::vector<Cmd>{{0xB9000201, 4}, {0xEE000000, w1}}));
    }
}

}  // namespace
