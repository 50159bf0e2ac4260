// The graphics objects' display lists run through the renderer's interpreter, as the game's
// frames reach it: no command it warns about, and the triangles each renderer sends.
#include "game/graphics/dl_objects.h"
#include "game/graphics/quad_renderers.h"
#include "game/graphics/render_pass.h"
#include "game/graphics/scene_lighting.h"
#include "graphics/gfx_test_support.h"
#include "prism/interpreter/interpreter.h"

#include <algorithm>

using namespace game;
using gfx_test::GfxTest;

namespace {

// Sums over the workloads a frame hands over, so a frame split into several still gives one total
// to compare.
struct Interpreted {
    std::vector<std::string> warnings;
    int32_t triangles = 0;
    size_t draw_calls = 0;
    size_t loads = 0;
};

// Tests queue and render their objects between begin_frame, which writes the commands the scene
// draws under, and end_frame_and_run, which closes the list and interprets it. Without that
// closing the list would have no end command for the interpreter to stop at.
class InterpreterTest : public GfxTest {
protected:
    static constexpr uint32_t kProjection = 0x80322000;
    static constexpr uint32_t kZImage = 0x803DA800;

    // Frame preamble the frame set-up writes, then the scene, then the frame's end.
    void begin_frame() {
        // The float matrix at 0x80322100 is just the source of the conversion; the list points at
        // the fixed-point copy at kProjection. The diagonal scales map x from -160..160 and y from
        // -120..120 to -1..1, a 320 x 240 view centred on the origin.
        const View<MtxF> p(rdram, 0x80322100);
        run(MtxUtil_Identity, {p.addr()});
        p[MtxF::at(0, 0)] = 1.0f / 160.0f, p[MtxF::at(1, 1)] = 1.0f / 120.0f, p[MtxF::at(2, 2)] = -1.0f / 1000.0f;
        run(MtxUtil_MtxFToMtx, {p.addr(), kProjection});
        DisplayList list(rdram, kCursor);
        // Image addresses go in without the 0x80000000 base, and the width is stored less one:
        // 0x13F is 319.
        list.add(0xFF10013F, 0x001DA800);
        list.add(0xFE000000, kZImage - 0x80000000);
        // Scissor corners count quarter pixels: 0x500 is 320 x 4 and 0x3C0 is 240 x 4.
        list.add(0xED000000, 0x005003C0);
        list.add(0x01030040, kProjection & 0x1FFFFFFF);
    }
    Interpreted end_frame_and_run() {
        {
            DisplayList list(rdram, kCursor);
            list.add(0xE9000000, 0);
            list.add(0xB8000000, 0);
        }
        uint32_t mi = 0;
        Prism::State state(rdram, 8u << 20, &mi, nullptr);
        Prism::Interpreter interpreter;
        interpreter.setup(&state);
        state.reset();
        state.setExtendedRDRAM(true);
        Interpreted out;
        // Runs for each workload handed over during processing and once more, by hand, for the
        // state's current workload after the flush.
        auto collect = [&](const Prism::Workload& w) {
            for (const auto& warning : w.commandWarnings) out.warnings.push_back(warning.message);
            out.loads += w.drawData.loadOperations.size();
            // A pair count of 0 still has the first pair looked at.
            const uint32_t pairs = std::max(w.fbPairCount, 1u);
            for (uint32_t p = 0; p < pairs; ++p) {
                const Prism::FramebufferPair& pair = w.fbPairs[p];
                for (uint32_t j = 0; j < pair.projectionCount; ++j) {
                    for (uint32_t g = 0; g < pair.projections[j].gameCallCount; ++g) {
                        out.triangles += pair.projections[j].gameCalls[g].callDesc.triangleCount;
                        ++out.draw_calls;
                    }
                }
            }
        };
        // Set before processing starts, or a workload handed over in the middle of the list would
        // be missing from the totals.
        state.workloadQueue().onHandOver = collect;
        interpreter.selectGBI(interpreter.gbiManager.getGBIForFamily(Prism::GBIUCode::F3D, Prism::GBIFlags()));
        // The interpreter takes an offset into rdram, so a list at 0x80191B08 starts at 0x191B08.
        const uint32_t start = list_start_ - 0x80000000u;
        interpreter.processDisplayLists(start, state.commandAt(start));
        state.spInterrupt();
        state.flush();
        collect(state.workload());
        return out;
    }
};

TEST_F(InterpreterTest, RenderersSceneGivesItsTrianglesWithoutWarnings) {
    // Lights and fog, a strip quad, a tall strip quad, a piece quad, an untextured chain,
    // a display-list object and a prepared list.
    const uint32_t lights = 0x80323000;
    for (uint32_t i = 0; i < 40; ++i) poke<uint8_t>(lights + i, 0x40);
    run(func_800A5624, {2, lights});
    run(func_800A57C4, {994, 1000, 0, 192, 255, 255});
    make_object(kObject, kKindIndexed8, 16, 16, 0, 50.0f);
    make_object(kObject2, kKindRgba16, 64, 100, gfx_flag::kTranslucent, 60.0f);
    make_object(kObject3, kKindIndexed8, 0, 0, gfx_flag::kPieces | gfx_flag::kFog, 70.0f);
    uint32_t p = kImage;
    // Each piece record is four halfwords and 64 texel bytes, 72 bytes in all, for an 8 x 8 image
    // at one byte a texel. The texels are stepped over, as the triangle count does not depend on
    // them.
    for (int16_t i = 0; i < 5; ++i) {
        for (int16_t v : {static_cast<int16_t>(8 * i), int16_t{0}, int16_t{8}, int16_t{8}}) poke<int16_t>(p, v), p += 2;
        p += 64;
    }
    // Ends the piece data: -32768 stands where the first halfword of a sixth piece would be.
    poke<int16_t>(p, -32768);
    poke<uint32_t>(kObject3 + GfxObject::texture.offset, kImage);
    poke<uint32_t>(kObject2 + GfxObject::texture.offset, 0x80200000);
    const uint32_t chain = 0x80300600, chained = 0x80300800;
    make_object(chain, kKindUntextured, 20, 20, gfx_flag::kLit | gfx_flag::kCameraChain, 40.0f);
    make_object(chained, kKindUntextured, 10, 10);
    // The chained object is never added itself; it is drawn through the head's next pointer and
    // accounts for one of the final 2s in the triangle count.
    poke<uint32_t>(chain + GfxObject::next.offset, chained);
    const uint32_t model = 0x80324000;  // a model list that ends at once
    // With an end command as its whole content, the model adds no triangles for the display-list
    // object or the prepared list, yet both still run through the interpreter.
    poke<uint32_t>(model, 0xB8000000);
    poke<uint32_t>(model + 4, 0);
    begin_frame();
    const uint32_t dl_object = 0x80300A00;
    run(func_800A424C, {dl_object, model});
    for (uint32_t o : {kObject, kObject2, kObject3, chain, dl_object}) add(o, 50.0f);
    // The record pool has to exist before func_800A42C8 can queue a prepared list; without a pool
    // that call answers 0.
    run(func_800A41B4, {2u});
    run(MtxUtil_PushIdentity);
    run(func_800A42C8, {model, 8u});
    run(MtxUtil_Pop);

    run(func_8009A664, {kCursor});
    const Interpreted out = end_frame_and_run();
    EXPECT_TRUE(out.warnings.empty()) << (out.warnings.empty() ? "" : out.warnings.front());
    // 2 (16 x 16) + 4 strips x 2 (64 x 100 at 16 bits: 32 rows a strip) + 5 pieces x 2 + 2 + 2.
    EXPECT_EQ(out.triangles, 2 + 4 * 2 + 5 * 2 + 2 + 2);
    // Lower bounds, because loads beyond the images themselves, such as palettes, may be counted
    // too. The images need one load for the 16 x 16 quad, four for the strips and five for the
    // pieces.
    EXPECT_GE(out.draw_calls, 5u);
    EXPECT_GE(out.loads, 1u + 4 + 5);
}

TEST_F(InterpreterTest, FrameClearAndCameraBlocks) {
    begin_frame();
    run(func_800ABAC8);
    // Recolouring part of the line table leaves two runs of equal colour. The camera blocks that
    // follow add no draw call of their own.
    run(func_800ABB58, {0, 120, 0xF801});
    run(func_800ABC30, {kCursor});
    run(func_800AD1E4, {kCursor, 3u});
    run(func_800AC524, {kCursor});
    const Interpreted out = end_frame_and_run();
    EXPECT_TRUE(out.warnings.empty()) << (out.warnings.empty() ? "" : out.warnings.front());
    EXPECT_EQ(out.draw_calls, 2u);  // one fill rectangle per run of lines
}

TEST_F(InterpreterTest, ScreenImageAndTileLayer) {
    // A screen-placed 64 x 100 image (four bands) and a one-chunk tile layer of seven tiles.
    const View<MtxF> projection(rdram, 0x801601E0), view(rdram, Cameras.at(0) + CameraRecord::view.offset);
    run(MtxUtil_Identity, {projection.addr()});
    run(MtxUtil_Identity, {view.addr()});
    make_object(kObject, kKindIndexed8, 64, 100, gfx_flag::kScreenPlaced, 100.0f);
    make_object(kObject2, kKindRgba16, 0, 0, gfx_flag::kLayer, 50.0f);
    const uint32_t map = 0x80320000, bands = 0x80321000;
    poke<int16_t>(kObject2 + GfxObject::map_width.offset, 1);
    poke<int16_t>(kObject2 + GfxObject::map_height.offset, 1);
    // Tile 3 is the empty one, so of the eight band entries 0 to 7 written below, seven are drawn:
    // seven loads and 7 x 2 triangles.
    poke<int32_t>(kObject2 + GfxObject::empty_tile.offset, 3);
    poke<int16_t>(kObject2 + GfxObject::palette_count.offset, 1);
    poke<uint32_t>(kObject2 + GfxObject::texture.offset, 0x80200000);
    poke<uint32_t>(kObject2 + GfxObject::chunk_map.offset, map);
    poke<uint32_t>(kObject2 + GfxObject::chunk_bands.offset, bands);
    // The single map entry selects chunk 0, whose eight entries start at the beginning of the
    // bands.
    poke<uint16_t>(map, 0);
    for (uint16_t k = 0; k < 8; ++k) poke<uint16_t>(bands + 2 * k, k);
    begin_frame();
    for (uint32_t o : {kObject, kObject2}) add(o, 50.0f);
    run(func_8009A664, {kCursor});
    const Interpreted out = end_frame_and_run();
    EXPECT_TRUE(out.warnings.empty()) << (out.warnings.empty() ? "" : out.warnings.front());
    // Four rectangles of two triangles each and seven quads.
    EXPECT_EQ(out.triangles, 4 * 2 + 7 * 2);
    EXPECT_EQ(out.loads, 4u + 1 + 7);  // bands, the image's palette, tiles
}

}  // namespace
