// The interpolation processors' values for one output frame: world matrices, views and
// projections (with the horizontal factor of a wider display), look-ats and tile scrolls.

#include <gtest/gtest.h>

#include "frame_builder.h"
#include "prism/interpreter/interpolation_processors.h"

namespace Prism::test {
namespace {

// Compares element by element with an absolute tolerance of 1e-4. EXPECT rather than ASSERT, so
// one run reports every element that differs, with its row and column.
void expectMatrixNear(const float4x4 &a, const float4x4 &b, const char *what) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) EXPECT_NEAR(a[i][j], b[i][j], 1e-4f) << what << " [" << i << "][" << j << "]";
    }
}

TEST(InterpolationProcessors, WorldMatricesOfMatchedAndUnmatchedTransforms) {
    MovingFrames m;
    // Neither setup nor upload is called in these tests: processing fills the arrays in DrawData
    // without a device.
    TransformProcessor processor;
    processor.process(m.params<TransformProcessor::ProcessParams>(0.25f, 0.5f));
    // A reference into the workload, so after the second process call below it shows the new
    // values.
    const DrawData &d = m.r[1].drawData;
    // Guards the indexing that follows; entry 1 is the matched transform and entry 2 the unmatched
    // one.
    ASSERT_EQ(d.interpWorldTransforms.size(), 3u);
    // The matched transform goes from x = 0 to x = 10. Weight 0.5 gives 5 for the frame being
    // drawn and weight 0.25 gives 2.5 for the one before it.
    expectMatrixNear(d.interpWorldTransforms[1], at(5), "matched, at 0.5");
    expectMatrixNear(d.prevWorldTransforms[1], at(2.5f), "matched, at 0.25");
    // The inverse belongs to the interpolated matrix: a translation by 5 is undone by -5, not by
    // the -10 of the game frame's own matrix.
    expectMatrixNear(d.invTWorldTransforms[1], pmath::transpose(at(-5)), "inverse transpose");
    expectMatrixNear(d.interpWorldTransforms[2], at(50), "unmatched");
    expectMatrixNear(d.prevWorldTransforms[2], at(50), "unmatched, previous");

    // Without a previous frame every workload draws its own matrices as both values.
    processor.process(m.params<TransformProcessor::ProcessParams>(0.25f, 0.5f, false));
    expectMatrixNear(d.interpWorldTransforms[1], at(10), "no previous frame");
    expectMatrixNear(d.prevWorldTransforms[1], at(10), "no previous frame, previous");
}

TEST(InterpolationProcessors, ViewsMoveAndProjectionsWidenForTheDisplay) {
    MovingFrames m;
    ProjectionProcessor processor;
    auto p = m.params<ProjectionProcessor::ProcessParams>(0.25f, 0.5f);
    // A 16:9 display is 4/3 times as wide as a 4:3 one, so the horizontal scale becomes 1 / (4/3)
    // = 0.75 of its value.
    p.aspectRatioScale = 4.0f / 3.0f;
    processor.process(p);
    const DrawData &d = m.r[1].drawData;
    expectMatrixNear(d.interpViewTransforms[1], at(5), "view at 0.5");
    expectMatrixNear(d.prevViewTransforms[1], at(2.5f), "view at 0.25");
    EXPECT_FLOAT_EQ(d.interpProjTransforms[1][0][0], 0.75f) << "a full-width 3D view is narrowed for a 16:9 display";
    EXPECT_FLOAT_EQ(d.prevProjTransforms[1][0][0], 0.75f);
    // The product has to be built from the interpolated view and the already narrowed projection,
    // in that order.
    expectMatrixNear(d.interpViewProjTransforms[1], mul(d.interpViewTransforms[1], d.interpProjTransforms[1]), "view times projection");

    // A debugger camera replaces the view of its scene and turns interpolation off.
    MovingFrames debug(true);
    processor.process(debug.params<ProjectionProcessor::ProcessParams>(0.25f, 0.5f));
    // Both values are the debugger's 77, so the camera shows no movement between output frames.
    expectMatrixNear(debug.r[1].drawData.interpViewTransforms[1], at(77), "debugger view");
    expectMatrixNear(debug.r[1].drawData.prevViewTransforms[1], at(77), "debugger view, previous");
}

// Runs the choice of the horizontal factor through a table, with a projection whose scale is 2 on
// both axes.
TEST(InterpolationProcessors, HorizontalFactorOfEachProjection) {
    struct Case {
        const char *name;
        uint8_t aspect;
        float aspectRatioScale;
        FixedRect scissor;
        uint16_t viewportOrigin;
        float factor;
    };
    // Scissor coordinates carry two fraction bits, hence the factor 4: the HUD is 100 x 20 pixels.
    // The other rectangle stays default-constructed and serves as the null scissor.
    const FixedRect hud{0, 0, 100 * 4, 20 * 4}, none;
    // Rows are best read in pairs. Scale, scissor, viewport origin and aspect mode 1 each change
    // one input of the first row. Mode 2 narrows the same HUD that mode 0 leaves alone, and the
    // last row shows that a null scissor wins even over mode 2.
    const Case cases[] = {
        {"full-width 3D", 0, 4.0f / 3.0f, FullScreen, 2048, 0.75f},
        {"same aspect ratio", 0, 1.0f, FullScreen, 2048, 1.0f},
        {"partial-width HUD", 0, 4.0f / 3.0f, hud, 2048, 1.0f},
        {"aligned viewport", 0, 4.0f / 3.0f, FullScreen, 100, 1.0f},
        {"always widened", 2, 4.0f / 3.0f, hud, 2048, 0.75f},
        {"never widened", 1, 4.0f / 3.0f, FullScreen, 2048, 1.0f},
        {"null scissor keeps the plain copy", 2, 4.0f / 3.0f, none, 2048, 1.0f},
    };
    for (const Case &c : cases) {
        // A new ring and frame pair for each case, so no camera, group or match carries over.
        FrameRing r;
        Workload &w = r[0];
        TransformGroup g;
        g.aspect = c.aspect;
        const uint32_t cam = addCamera(w, float4x4(), matrixScale(2.0f), addGroup(w, g));
        w.drawData.viewportOrigins[cam] = c.viewportOrigin;
        addPair(w);
        addProjection(w, Projection::Type::Perspective, cam, c.scissor);
        FramePair f;
        f.next(r.ring, 0);
        ProjectionProcessor processor;
        ProjectionProcessor::ProcessParams p;
        p.workloads = &r.ring;
        p.curFrame = &f.current();
        p.aspectRatioScale = c.aspectRatioScale;
        processor.process(p);
        // With a factor of 0.75 the horizontal scale is 2 * 0.75 = 1.5, while the vertical one
        // stays 2 in every case.
        EXPECT_FLOAT_EQ(w.drawData.interpProjTransforms[cam][0][0], 2.0f * c.factor) << c.name;
        EXPECT_FLOAT_EQ(w.drawData.interpProjTransforms[cam][1][1], 2.0f) << c.name;
    }
}

TEST(InterpolationProcessors, LookAtsAndTilesBetweenTheirMatchedValues) {
    // A tile scrolling by 8 a frame: its step is known from the third frame on.
    FrameRing r;
    // The slots hold uls 100, 108 and 116 with lrs 64 higher, and look-ats of x = 0, 1, 2 and y =
    // 0, 2, 4.
    for (uint32_t slot : {0u, 1u, 2u}) {
        Workload &w = r[slot];
        addTransform(w, at(0));
        addPair(w);
        addCall(addProjection(w, Projection::Type::Perspective, addCamera(w, at(0))), 1, 1, 0x20000 | 0x40000, 0, 1);
        w.drawData.lookAts.push_back({float3(float(slot), 0, 0), float3(0, 2.0f * slot, 0)});
        w.drawData.faceIndices.push_back(0);
        w.drawData.lookAtIndices.push_back(0);
        RDPTile tile;
        tile.masks = 32;
        tile.uls = 100.0f + 8.0f * slot;
        tile.lrs = tile.uls + 64;
        tile.fmt = 2;
        w.drawData.rdpTiles.push_back(tile);
        w.drawData.callTiles.emplace_back();
    }
    FramePair f;
    // Matched in slot order, so slot 2 ends as the current frame and slot 1 as the previous one.
    for (uint32_t slot : {0u, 1u, 2u}) f.next(r.ring, slot);
    ASSERT_TRUE(f.tilesChanged);
    ASSERT_TRUE(f.lookAtsChanged);
    const DrawData &d = r[2].drawData;
    LookAtProcessor lookAts;
    TileProcessor tiles;
    // Weight 0 must give slot 1's values and weight 1 those of slot 2. At 0.25 the tile is at 108
    // + 2 = 110 and the look-at at x = 1.25, y = 2.5. The same processors run for each weight, so
    // a result that built on the last one would fail.
    for (float weight : {0.0f, 0.25f, 1.0f}) {
        InterpolationProcessParams p;
        p.workloads = &r.ring;
        p.curFrame = &f.current();
        p.prevFrame = &f.previous();
        p.curFrameWeight = weight;
        lookAts.process(p);
        tiles.process(p);
        EXPECT_FLOAT_EQ(d.interpLookAts[0].x.x, 1.0f + weight) << weight;
        EXPECT_FLOAT_EQ(d.interpLookAts[0].y.y, 2.0f + 2.0f * weight) << weight;
        EXPECT_FLOAT_EQ(d.interpRdpTiles[0].uls, 108.0f + 8.0f * weight) << weight;
        EXPECT_FLOAT_EQ(d.interpRdpTiles[0].lrs, 172.0f + 8.0f * weight) << weight;
        EXPECT_EQ(d.interpRdpTiles[0].fmt, 2u) << "other members stay";
    }
}

} // namespace
} // namespace Prism::test
