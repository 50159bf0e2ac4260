// Game-frame matching: scenes from projections, pairing of scenes, transforms (by id, by call and
// score), vertex and texture-coordinate deltas, tile scrolls and look-ats between two game frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "frame_builder.h"

namespace Prism::test {
namespace {

// Group id that the view test uses for pairing without an explicit id: such views are expected to
// match, but not to be decomposed.
constexpr uint32_t Automatic = 0xFFFFFFFFu;

// Tests that expect repeated ids to pair in the order they were added pass an ordering of 0; the
// default of 1 serves where order plays no part.
TransformGroup group(uint32_t id, uint8_t ordering = 1) {
    TransformGroup g;
    g.id = id;
    g.ordering = ordering;
    return g;
}

// Each projection is filed by camera and by the images of its framebuffer pair, and the expected
// lists name members as {framebuffer pair, projection within that pair}. The projection index
// restarts at 0 with each addPair, so {2, 0} is the first projection of the third pair.
TEST(GameFrame, SetGroupsProjectionsIntoScenesByCameraAndFramebuffer) {
    FrameRing r;
    Workload &w = r[2];
    w.pointLights.resize(2);
    const uint32_t cam = addCamera(w, at(0)), other = addCamera(w, at(5));
    // Comparisons with NaN are false, so a test of the form "difference above a limit" lets this
    // camera through, and it joins the first scene it is compared with.
    float4x4 nan = at(0);
    nan[3].x = std::numeric_limits<float>::quiet_NaN();
    const uint32_t nanCam = addCamera(w, nan);
    addPair(w, 0x100000, 0x200000, true);
    addProjection(w, Projection::Type::Perspective, cam);        // scene 0
    addProjection(w, Projection::Type::Perspective, cam);        // scene 0
    addProjection(w, Projection::Type::Perspective, other);      // scene 1: another camera
    addProjection(w, Projection::Type::Perspective, nanCam);     // scene 0: NaN does not reject
    addProjection(w, Projection::Type::Orthographic, cam);       // orthographic scene 0
    addProjection(w, Projection::Type::Rectangle, cam);          // no scene
    addPair(w, 0x100000, 0x300000, true);
    addProjection(w, Projection::Type::Perspective, cam);        // scene 2: another depth image
    addPair(w, 0x100000, 0x300000, false);
    addProjection(w, Projection::Type::Perspective, cam);        // scene 0: depth unused
    addPair(w, 0x180000, 0x200000, false);
    addProjection(w, Projection::Type::Perspective, cam);        // scene 3: another colour image

    GameFrame frame;
    // Set by hand so the check below proves that set() clears the result of an earlier match.
    frame.matched = true;
    // A slot other than 0 shows that workloadIndices holds ring slots and not positions within the
    // game frame.
    const uint32_t slot = 2;
    frame.set(r.ring, &slot, 1);
    EXPECT_FALSE(frame.matched);
    EXPECT_EQ(frame.workloadIndices, std::vector<uint32_t>{2});
    ASSERT_EQ(frame.perspectiveScenes.size(), 4u);
    // Reduces a scene to its index pairs, so that one comparison covers both the membership and
    // the order of the projections.
    auto where = [](const GameScene &s) {
        std::vector<std::pair<uint32_t, uint32_t>> v;
        for (const auto &p : s.projections) v.emplace_back(p.framebufferPairIndex, p.projectionIndex);
        return v;
    };
    using V = std::vector<std::pair<uint32_t, uint32_t>>;
    // The last member, {2, 0}, comes from a pair whose depth address differs from that of pair 0.
    // It still belongs here because that pair does not use depth; pair 1 has the same addresses
    // with depth in use and opens scene 2.
    EXPECT_EQ(where(frame.perspectiveScenes[0]), (V{{0, 0}, {0, 1}, {0, 3}, {2, 0}}));
    EXPECT_EQ(where(frame.perspectiveScenes[1]), (V{{0, 2}}));
    EXPECT_EQ(where(frame.perspectiveScenes[2]), (V{{1, 0}}));
    EXPECT_EQ(where(frame.perspectiveScenes[3]), (V{{3, 0}}));
    ASSERT_EQ(frame.orthographicScenes.size(), 1u);
    EXPECT_EQ(where(frame.orthographicScenes[0]), (V{{0, 4}}));
    // Point lights go to perspective projections only.
    EXPECT_EQ(w.fbPairs[0].projections[0].pointLightCount, 2u);
    EXPECT_EQ(w.fbPairs[0].projections[4].pointLightCount, 0u);
    // The map has an entry for each of the four ring slots although the frame holds one workload,
    // so it is indexed by slot. After set() alone, no entry is mapped yet.
    ASSERT_EQ(frame.map.workloads.size(), 4u);
    for (const auto &wm : frame.map.workloads) EXPECT_FALSE(wm.mapped);
}

TEST(GameFrame, ScenesPairByTheClosestCamera) {
    struct Case {
        const char *name;
        float3 previous[2], current[2];
        // These indices start at 1, because entry 0 of the view arrays is not one of the cameras
        // added here.
        uint32_t partners[2]; // previous matrix index of each current scene's view
    };
    // In the swapped case the current camera at x = 101 is 1 away from the previous one at x =
    // 100, which is matrix 2, and 101 away from the other, so the partners come out as {2, 1}. The
    // far case shows that distance alone does not prevent a match when there is a single
    // candidate.
    const Case cases[] = {
        {"swapped scenes", {{0, 0, 0}, {100, 0, 0}}, {{101, 0, 0}, {1, 0, 0}}, {2, 1}},
        // Every pairing differs by 2: the lower current index, then the lower previous index wins.
        {"equal scores", {{0, 0, 1}, {0, 0, -1}}, {{1, 0, 0}, {0, 1, 0}}, {1, 2}},
        {"one scene each, far apart", {{0, 0, 0}, {0, 0, 0}}, {{1000, 50, -20}, {1000, 50, -20}}, {1, 1}},
    };
    for (const Case &c : cases) {
        FrameRing r;
        for (auto [slot, cameras] : {std::pair{0u, c.previous}, std::pair{1u, c.current}}) {
            Workload &w = r[slot];
            addPair(w);
            for (int i = 0; i < 2; i++) {
                addProjection(w, Projection::Type::Perspective, addCamera(w, at(cameras[i].x, cameras[i].y, cameras[i].z)));
            }
        }
        // The first next() has no earlier game frame to match against; the second one matches slot
        // 1 as current against slot 0 as previous.
        FramePair f;
        f.next(r.ring, 0);
        const GameFrame &frame = f.next(r.ring, 1);
        ASSERT_TRUE(frame.map.workloads[1].mapped) << c.name;
        EXPECT_EQ(frame.map.workloads[1].prevWorkloadIndex, 0u) << c.name;
        const auto &vp = frame.map.workloads[1].viewProjections;
        // With one camera the second projection shares the first one's scene and takes its entry.
        for (uint32_t i = 0; i < 2; i++) {
            EXPECT_TRUE(vp[i + 1].matched) << c.name;
            EXPECT_EQ(vp[i + 1].prevIndex, c.partners[i]) << c.name << " projection " << i;
        }
    }
}

TEST(GameFrame, TransformsPairByIdInOrderAndNeverWithoutId) {
    // A workload's ids are listed when it is matched as the current one, so the first workload
    // of a run has none: ids pair from the third frame on.
    FrameRing r;
    // Two, two and three transforms of id 7: the last step has one more than the frame before it,
    // which leaves exactly one without a partner.
    for (auto [slot, count] : {std::pair{0u, 2u}, std::pair{1u, 2u}, std::pair{2u, 3u}}) {
        Workload &w = r[slot];
        const uint32_t ordered = addGroup(w, group(7, 0)), none = addGroup(w, group(0));
        for (uint32_t i = 0; i < count; i++) addTransform(w, at(float(i)), ordered);
        addTransform(w, at(9), none);
    }
    FramePair f;
    f.next(r.ring, 0);
    // Both frames hold id 7, yet nothing pairs, since slot 0 was never the current side of a match
    // and so has no list of ids.
    EXPECT_FALSE(f.next(r.ring, 1).map.workloads[1].transforms[1].matched);
    const GameFrame &frame = f.next(r.ring, 2);
    const auto &t = frame.map.workloads[2].transforms;
    // Three transforms of id 7, one of id 0, and entry 0, which exists before the test adds
    // anything. The added transforms therefore start at index 1.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_TRUE(t[1].matched);
    EXPECT_EQ(t[1].prevIndex, 1u);
    EXPECT_TRUE(t[2].matched);
    EXPECT_EQ(t[2].prevIndex, 2u);
    EXPECT_FALSE(t[3].matched) << "a third transform of id 7 has no partner";
    EXPECT_FALSE(t[4].matched) << "id 0 is never matched";
    // Index 4 is the transform of the group with id 0, the one added last. It is recorded as
    // unidentified in the workload itself, not in the frame map.
    EXPECT_EQ(r[2].unidentifiedTransforms, std::vector<uint32_t>{4});
}

TEST(GameFrame, AutomaticTransformsPairThroughCallsByLowestScore) {
    FrameRing r;
    // Two calls of one render state, one transform each: every pairing is a candidate.
    auto build = [&](uint32_t slot, float first, float second, bool mirrorSecond) {
        // Transforms get no group here, so they can pair only through the calls that use them. The
        // first call covers transform 1 and the second covers transform 2; since both have the
        // same state, their order in the list must not decide the pairing.
        Workload &w = r[slot];
        addPair(w);
        Projection &p = addProjection(w, Projection::Type::Perspective, addCamera(w, at(0)));
        addTransform(w, at(first));
        float4x4 m = at(second);
        // Negating one axis of an unrotated matrix makes its determinant negative, which is what
        // mirrored means here. The position is left alone, so closeness cannot explain a missing
        // match.
        if (mirrorSecond) m[0].x = -1;
        addTransform(w, m);
        addCall(p, 1, 1);
        addCall(p, 2, 2);
        addCall(p, 2, 1); // spans nothing
    };
    // Positions swap places between frames: x = 11 is 11 away from 0 but 1 away from 10, and x = 1
    // is 1 away from 0 but 9 away from 10. Pairing by index would give 1 to 1 and 2 to 2, so the
    // expected 2 and 1 prove that the score decides.
    build(0, 0, 10, false);
    build(1, 11, 1, false);
    build(2, 0, 10, false);
    build(3, 11, 1, true);
    FramePair f;
    f.next(r.ring, 0);
    const auto &t = f.next(r.ring, 1).map.workloads[1].transforms;
    EXPECT_TRUE(t[1].matched);
    EXPECT_EQ(t[1].prevIndex, 2u) << "x = 11 is nearest x = 10";
    EXPECT_TRUE(t[2].matched);
    EXPECT_EQ(t[2].prevIndex, 1u);

    f.next(r.ring, 2);
    const auto &m = f.next(r.ring, 3).map.workloads[3].transforms;
    EXPECT_TRUE(m[1].matched);
    EXPECT_EQ(m[1].prevIndex, 2u);
    EXPECT_FALSE(m[2].matched) << "a mirrored transform is never paired by score, and x = 0 is taken";
}

TEST(GameFrame, VertexAndTexcoordDeltas) {
    struct Case {
        const char *name;
        // Texcoord mode 0 yields no deltas, 1 yields them whether or not positions move, and 2
        // yields them only while the positions are unchanged. Vertex mode 0 leaves the position
        // deltas at zero.
        uint8_t vertex, texcoord;
        float3 previousPosition;
        float2 previousTexcoord;
        bool extraVertex;
        // The two flags follow different rules. Positions count as modified only when some
        // position differs, whereas texcoords count as modified whenever their mode is on and the
        // vertex counts agree, even if each delta is zero.
        bool positionsModified, texcoordsModified;
        float3 positionDelta;
        float2 texcoordDelta;
    };
    const float3 p{1, 2, 3};
    // With a wrap point of 8092 and previous texcoords of {500, 500}, the raw steps are 8000 and
    // 3000. The first is nearer to one whole period, so it becomes 8000 - 8092 = -92; the second
    // is under half a period (4046) and stays 3000.
    const float2 uv{8500, 3500};
    const Case cases[] = {
        {"unchanged", 1, 1, p, uv, false, false, true, {0, 0, 0}, {0, 0}},
        {"moved", 1, 0, {0, 0, 0}, uv, false, true, false, {1, 2, 3}, {0, 0}},
        {"across the wrap point, and not", 0, 1, p, {500, 500}, false, false, true, {0, 0, 0}, {-92, 3000}},
        {"texcoords held back while positions move", 1, 2, {0, 0, 0}, {500, 500}, false, true, true, {1, 2, 3}, {0, 0}},
        {"texcoords with unchanged positions", 0, 2, p, {500, 500}, false, false, true, {0, 0, 0}, {-92, 3000}},
        {"vertex counts differ", 1, 1, {0, 0, 0}, {500, 500}, true, false, false, {0, 0, 0}, {0, 0}},
    };
    for (const Case &c : cases) {
        FrameRing r;
        r[1].texcoordWrap = float4(8092, 8092, 0, 0);
        TransformGroup g;
        g.vertexInterpolation = c.vertex;
        g.texcoordInterpolation = c.texcoord;
        addTransform(r[1], at(0), addGroup(r[1], g), {p}, {uv});
        // Two previous vertices against one current vertex cannot be compared one to one, so both
        // deltas must stay zero and neither flag may be set.
        if (c.extraVertex) {
            addTransform(r[0], at(0), 0, {c.previousPosition, c.previousPosition}, {c.previousTexcoord, c.previousTexcoord});
        } else {
            addTransform(r[0], at(0), 0, {c.previousPosition}, {c.previousTexcoord});
        }
        GameFrame frame;
        GameFrameMap::WorkloadMap wm;
        // matchTransform() is called directly, without set() or match(), so the test has to size
        // the arrays it writes to. Two entries cover index 0 and the single transform added to
        // each workload.
        wm.transforms.resize(2);
        wm.prevTransformsMatched.resize(2);
        ModifiedBuffers modified;
        frame.matchTransform(r[1], r[0], wm, nullptr, 1, 1, modified);
        // Expected in each case, including the one with differing vertex counts: the pairing of
        // the transforms is recorded separately from whether vertex deltas can be formed.
        EXPECT_TRUE(wm.transforms[1].matched) << c.name;
        EXPECT_EQ(modified.positionsModified, c.positionsModified) << c.name;
        EXPECT_EQ(modified.texcoordsModified, c.texcoordsModified) << c.name;
        EXPECT_EQ(r[1].drawData.positionDeltas[0], c.positionDelta) << c.name;
        EXPECT_EQ(r[1].drawData.texcoordDeltas[0], c.texcoordDelta) << c.name;
    }
}

TEST(GameFrame, WrapCorrectionSkipsUnusableWrapPoints) {
    // The wrap point comes from an extended command and may be 0; a step far beyond 32 bits of
    // wrap periods must not overflow.
    struct Case {
        const char *name;
        float wrap, current, previous, delta;
    };
    // An unusable wrap point must leave the raw step, 8500 - 500 = 8000. In the huge case 6e9 is a
    // whole number of periods of 1, more than 32 bits can count, and reduces to 0. In the negative
    // case 500 - 8500 = -8000 is nearer to minus one period, so it becomes -8000 + 8092 = 92.
    const Case cases[] = {
        {"no wrap point", 0, 8500, 500, 8000},
        {"infinite wrap point", std::numeric_limits<float>::infinity(), 8500, 500, 8000},
        {"wrap point not a number", std::numeric_limits<float>::quiet_NaN(), 8500, 500, 8000},
        {"huge step", 1, 6e9f, 0, 0},
        {"negative step", 8092, 500, 8500, 92},
    };
    for (const Case &c : cases) {
        FrameRing r;
        TransformGroup g;
        g.texcoordInterpolation = 1;
        r[1].texcoordWrap = float4(c.wrap, c.wrap, 0, 0);
        // Only x changes between the frames; y is 0 on both sides, so x alone shows the effect of
        // the wrap point.
        addTransform(r[1], at(0), addGroup(r[1], g), {float3(0, 0, 0)}, {float2(c.current, 0)});
        addTransform(r[0], at(0), 0, {float3(0, 0, 0)}, {float2(c.previous, 0)});
        GameFrame frame;
        GameFrameMap::WorkloadMap wm;
        wm.transforms.resize(2);
        wm.prevTransformsMatched.resize(2);
        ModifiedBuffers modified;
        frame.matchTransform(r[1], r[0], wm, nullptr, 1, 1, modified);
        EXPECT_EQ(r[1].drawData.texcoordDeltas[0].x, c.delta) << c.name;
    }
}

TEST(GameFrame, TileScrollKeepsItsStepAcrossTheMask) {
    struct Case {
        const char *name;
        uint32_t mask, clamp;
        // Tile positions in three consecutive frames. The first two establish a step, and the
        // third shows whether that step is replaced or kept.
        float first, second, third;
        float delta, origin;
        // Follows whether the tile moved and not whether a step was found: the unmasked tile drops
        // from 120 to 0 and counts as changed although its delta is 0.
        bool changed;
    };
    // The expected origin is the third position minus the step carried over from the second frame,
    // not minus the new step. For 92, 100, 110 the carried step is 8 and the new one is 10, so the
    // origin is 110 - 8 = 102. For 92, 100, 180 the jump of 80 is too large to be taken as a step,
    // so 8 stays and the origin is 180 - 8 = 172.
    const Case cases[] = {
        {"wraps from 120 to 0", 32, 0, 112, 120, 0, 8, -8, true},
        {"moves by another step", 32, 0, 92, 100, 110, 10, 102, true},
        {"jumps by half the mask or more", 32, 0, 92, 100, 180, 8, 172, true},
        {"clamped tiles do not wrap", 32, 1, 112, 120, 0, 8, -8, true},
        {"no mask keeps the inherited step", 0, 0, 112, 120, 0, 0, 0, true},
        {"still", 32, 0, 120, 120, 120, 0, 120, false},
    };
    for (const Case &c : cases) {
        FrameRing r;
        uint32_t slot = 0;
        for (float uls : {c.first, c.second, c.third}) {
            Workload &w = r[slot++];
            addTransform(w, at(0));
            addPair(w);
            addCall(addProjection(w, Projection::Type::Perspective, addCamera(w, at(0))), 1, 1, 0, 0, 1);
            RDPTile tile;
            tile.masks = c.mask;
            tile.cms = c.clamp;
            tile.uls = uls;
            w.drawData.rdpTiles.push_back(tile);
            w.drawData.callTiles.emplace_back();
            // One value for all three frames keeps the texture the same, so the scroll position is
            // the only thing that varies.
            w.drawData.callTiles.back().tmemHashOrID = 0x1234;
        }
        FramePair f;
        // Three steps are needed: the second frame measures a step with no history, and the third
        // is the first that can inherit one.
        for (uint32_t s = 0; s < 3; s++) f.next(r.ring, s);
        const GameFrameMap::TileMap &m = f.current().map.workloads[2].tiles[0];
        EXPECT_TRUE(m.matched) << c.name;
        EXPECT_EQ(m.delta[0], c.delta) << c.name;
        EXPECT_EQ(m.origin[0], c.origin) << c.name;
        EXPECT_EQ(f.tilesChanged, c.changed) << c.name;
    }
}

TEST(GameFrame, TilesPairOnlyWithTheSameLayoutAndTexture) {
    struct Case {
        const char *name;
        // Mode 2 requires equal texture hashes, mode 1 ignores the hash but still requires the
        // same layout, and mode 0 leaves tiles unmatched.
        uint8_t tileInterpolation;
        uint64_t previousHash;
        uint32_t previousFmt;
        bool matched;
    };
    const Case cases[] = {
        {"same texture", 2, 1, 0, true},
        {"other texture", 2, 2, 0, false},
        {"other texture, hashes not compared", 1, 2, 0, true},
        {"other format", 1, 1, 3, false},
        {"tiles not interpolated", 0, 1, 0, false},
    };
    for (const Case &c : cases) {
        FrameRing r;
        for (uint32_t slot : {0u, 1u}) {
            Workload &w = r[slot];
            TransformGroup g;
            g.tileInterpolation = c.tileInterpolation;
            addTransform(w, at(0), addGroup(w, g));
            addPair(w);
            addCall(addProjection(w, Projection::Type::Perspective, addCamera(w, at(0))), 1, 1, 0, 0, 1);
            RDPTile tile;
            // The current tile stays at format 0 and hash 1 in each case, so a failed match can
            // only come from the previous side or from the interpolation mode.
            tile.fmt = slot == 0 ? c.previousFmt : 0;
            w.drawData.rdpTiles.push_back(tile);
            w.drawData.callTiles.emplace_back();
            w.drawData.callTiles.back().tmemHashOrID = slot == 0 ? c.previousHash : 1;
        }
        FramePair f;
        f.next(r.ring, 0);
        EXPECT_EQ(f.next(r.ring, 1).map.workloads[1].tiles[0].matched, c.matched) << c.name;
    }
}

TEST(GameFrame, LookAtsOfTextureGenerationPair) {
    // Both bits must be set for look-ats to pair. Slots 2 and 3 keep only 0x20000 and serve as the
    // negative cases.
    constexpr uint32_t TextureGen = 0x20000 | 0x40000;
    FrameRing r;
    for (auto [slot, mode, x] : {std::tuple{0u, TextureGen, 0.0f}, std::tuple{1u, TextureGen, 0.5f}, std::tuple{2u, 0x20000u, 1.0f},
                                 std::tuple{3u, 0x20000u, 1.5f}}) {
        Workload &w = r[slot];
        addPair(w);
        // The range from 1 to 0 spans no transform, so the look-ats must pair through the matched
        // calls themselves and not through transforms.
        addCall(addProjection(w, Projection::Type::Perspective, addCamera(w, at(0))), 1, 0, mode);
        // Entry 0 is the same in each slot and is not referenced by any vertex; the test follows
        // entry 1, whose values move with x.
        w.drawData.lookAts.push_back({float3(9, 9, 9), float3(9, 9, 9)});
        w.drawData.lookAts.push_back({float3(x, 0, 0), float3(0, x, 0)});
        w.drawData.faceIndices.push_back(0);
        // The index is stored shifted left by two, so 4 selects look-at 1. The call reaches it
        // through its face index, which names vertex 0, and then through that vertex's entry in
        // this array.
        w.drawData.lookAtIndices.push_back(1 << 2);
    }
    FramePair f;
    f.next(r.ring, 0);
    const GameFrameMap::LookAtMap &m = f.next(r.ring, 1).map.workloads[1].lookAts[1];
    EXPECT_TRUE(f.lookAtsChanged);
    EXPECT_TRUE(m.matched);
    // The delta is current minus previous, 0.5 - 0, taken per component: the x vector moves in
    // component 0 and the y vector in component 1.
    EXPECT_EQ(m.deltaX[0], 0.5f);
    EXPECT_EQ(m.deltaY[1], 0.5f);
    EXPECT_FALSE(f.next(r.ring, 2).map.workloads[2].lookAts[1].matched) << "the earlier call did not generate texcoords";
    f.next(r.ring, 3);
    // The look-at still moves from 1.0 to 1.5 here, but neither call has both bits set, so the
    // movement must not be reported.
    EXPECT_FALSE(f.lookAtsChanged);
}

TEST(GameFrame, ExtraWorkloadsStayUnmapped) {
    FrameRing r;
    for (uint32_t slot = 0; slot < 4; slot++) addTransform(r[slot], at(float(slot)), addGroup(r[slot], group(5, 0)));
    // Three game frames are needed because ids pair only against a workload that has itself been
    // matched as current. Matching prev against first gives slot 1 its list of ids, which cur then
    // relies on.
    GameFrame first, prev, cur;
    const uint32_t zero = 0, one = 1, two[2] = {2, 3};
    // Starting from true shows that match() writes these results itself, also when there is
    // nothing to report.
    bool uploaded = true, tiles = true, lookAts = true;
    first.set(r.ring, &zero, 1);
    prev.set(r.ring, &one, 1);
    prev.match(nullptr, r.ring, first, nullptr, uploaded, tiles, lookAts);
    cur.set(r.ring, two, 2);
    cur.match(nullptr, r.ring, prev, nullptr, uploaded, tiles, lookAts);
    EXPECT_FALSE(uploaded) << "nothing modified: the uploader is not called";
    EXPECT_TRUE(cur.matched);
    EXPECT_TRUE(cur.map.workloads[2].mapped);
    EXPECT_EQ(cur.map.workloads[2].prevWorkloadIndex, 1u);
    EXPECT_TRUE(cur.map.workloads[2].transforms[1].matched);
    EXPECT_FALSE(cur.map.workloads[3].mapped) << "paired by position: the second workload has no partner";
    // An unmapped workload has no transform entries at all, so code reading the map has to test
    // mapped before it indexes transforms.
    EXPECT_TRUE(cur.map.workloads[3].transforms.empty());
}

TEST(GameFrame, MotionHistoryCarriesAlongMatches) {
    // A transform moving 1 a frame with the position decided by its motion: the first matched
    // step has no history and is not interpolated, the next ones continue it and are.
    FrameRing r;
    FramePair f;
    for (uint32_t frame = 0; frame < 6; frame++) {
        // Six frames run through four slots, so frames 4 and 5 reuse slots 0 and 1. Without the
        // reset, their old transforms would stay in front of the new one and index 1 would name
        // the wrong transform. The previous frame sits in another slot and is not disturbed.
        Workload &w = r[frame % 4];
        w.reset();
        TransformGroup g = group(3, 0);
        g.positionInterpolation = 2;
        addTransform(w, at(float(frame)), addGroup(w, g));
        f.next(r.ring, frame % 4);
        // Frame 0 has no predecessor, and frame 1 follows a workload without a list of ids, so
        // frame 2 is the first that can match.
        if (frame < 2) continue;
        const GameFrameMap::TransformMap &m = f.current().map.workloads[frame % 4].transforms[1];
        EXPECT_TRUE(m.matched) << frame;
        // Frame 2 measures a velocity of 2 - 1 = 1 but has nothing to compare it with. From frame
        // 3 on, the previous velocity is also 1, the motion continues, and interpolation is
        // switched on. This holds across the reuse of slots, so the history travels with the match
        // and not with the slot.
        EXPECT_EQ(m.rigidBody.interpolateLinear, frame > 2) << frame;
        EXPECT_EQ(m.rigidBody.linearVelocity.x, 1.0f) << frame;
    }
}

TEST(GameFrame, ViewsPairByGroupId) {
    struct Case {
        const char *name;
        uint32_t currentId, previousId;
        bool matched, decomposed;
    };
    const Case cases[] = {
        {"automatic", Automatic, Automatic, true, false},
        {"same id", 4, 4, true, true},
        {"other id", 4, 5, false, false},
        {"no id", 0, 0, false, false},
    };
    for (const Case &c : cases) {
        FrameRing r;
        for (auto [slot, id] : {std::pair{0u, c.previousId}, std::pair{1u, c.currentId}}) {
            Workload &w = r[slot];
            addPair(w);
            addProjection(w, Projection::Type::Perspective, addCamera(w, at(float(slot)), float4x4(), addGroup(w, group(id))));
        }
        FramePair f;
        f.next(r.ring, 0);
        const auto &e = f.next(r.ring, 1).map.workloads[1].viewProjections[1];
        EXPECT_EQ(e.matched, c.matched) << c.name;
        // An unmatched entry is expected to have decomposition enabled as well, so the automatic
        // view is the one case where the flag must be off.
        EXPECT_EQ(e.rigidBody.decompositionEnabled, c.decomposed || !c.matched) << c.name;
        EXPECT_EQ(e.rigidBody.interpolateLinear, c.matched && !c.decomposed) << c.name << ": automatic views always move";
    }
}


namespace shared_hash {

constexpr uint32_t TextureGenBoth = 0x20000 | 0x40000;

// A frame whose calls mostly share two render states, so each call hash has dozens of calls on
// either side: transforms on a coarse grid (many equal scores, several at one place), some
// mirrored, some with a zero axis or far away; groups automatic, ordered by id, unordered or
// without id; tiles of two layouts and two textures, compared or not; look-ats of texture
// generation.
void build(Workload &w, uint32_t seed) {
    // The seed fixes the whole sequence, so runs with different limits match identical workloads.
    // Any added or moved pick() shifts every later value and gives different scenes.
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
    w.reset();
    addPair(w);
    Projection &p = addProjection(w, Projection::Type::Perspective, addCamera(w, at(float(seed % 3))));
    TransformGroup groups[6];
    groups[1].tileInterpolation = 1;
    groups[2] = group(7);
    groups[3] = group(7, 0);
    groups[4] = group(0);
    groups[5].vertexInterpolation = 1;
    groups[5].texcoordInterpolation = 2;
    groups[5].positionInterpolation = 1;
    for (const TransformGroup &g : groups) addGroup(w, g);
    const uint32_t transforms = 60 + pick(30);
    for (uint32_t t = 0; t < transforms; t++) {
        // Eight x positions and three y positions make 24 cells for 60 to 89 transforms, so some
        // cells must hold several. Ties are therefore frequent, and the order in which they are
        // settled becomes visible.
        float4x4 m = at(float(pick(8) * 2), float(pick(3)), 0);
        const uint32_t odd = pick(40);
        if (odd == 0) m[0].x = -1;               // mirrored
        if (odd == 1) m[1] = float4(0, 0, 0, 0); // no y axis
        // The square of 1e30 is beyond the range of a float, so a squared distance taken in float
        // becomes infinite.
        if (odd == 2) m[3].x = 1e30f;            // far away
        // Six in ten go to index 0 or 5 at two to one, and the rest are spread evenly over all
        // six. Index 0 gets about 47 percent, index 5 about 27 percent, and the others about 7
        // percent each.
        const uint32_t g = pick(10) < 6 ? (pick(3) == 0 ? 5 : 0) : pick(6);
        const float v = float(pick(2));
        addTransform(w, m, g, {float3(v, 1, 2), float3(3, v, 4)}, {float2(v * 8, 0), float2(1, v)});
    }
    DrawData &d = w.drawData;
    for (uint32_t t = 0; t < 12; t++) {
        RDPTile tile;
        tile.fmt = pick(4) == 0 ? 1 : 0;
        tile.masks = tile.maskt = 32;
        tile.uls = float(pick(4) * 4);
        tile.ult = float(pick(4) * 4);
        d.rdpTiles.push_back(tile);
        d.callTiles.emplace_back();
        d.callTiles.back().tmemHashOrID = 1 + pick(2);
    }
    // Consecutive frames have consecutive seeds, so seed % 2 alternates and each look-at shifts by
    // 1 in x from frame to frame.
    for (uint32_t l = 0; l < 4; l++) d.lookAts.push_back({float3(float(l + seed % 2), 0, 0), float3(0, float(l), 0)});
    // Has to follow the transforms, because they add the vertices that this loop counts; each
    // vertex needs its own entry.
    for (uint32_t v = 0; v < d.vertexCount(); v++) d.lookAtIndices.push_back(uint16_t(pick(4) << 2));
    const uint32_t calls = 100 + pick(40);
    for (uint32_t c = 0; c < calls; c++) {
        // A normal call covers one to three transforms, cut off at the last one. For an empty span
        // the last index is one below the first; the test for first > 0 keeps 0 - 1 from wrapping
        // round to 65535.
        const uint16_t first = uint16_t(pick(transforms));
        // Now and then a call spanning no transform.
        const uint16_t last = pick(30) == 0 && first > 0 ? uint16_t(first - 1) : uint16_t(std::min<uint32_t>(first + pick(3), transforms - 1));
        d.faceIndices.push_back(pick(d.vertexCount()));
        GameCall &call = addCall(p, first, last, pick(5) == 0 ? TextureGenBoth : 0, pick(12), pick(3),
                                 uint32_t(d.faceIndices.size() - 1));
        // Two combiner values make the two common states. Of 100 calls about 80 have no texture
        // generation, so roughly 40 share each state, and pairing them with as many in the
        // previous frame gives some 1600 candidates.
        call.callDesc.colorCombiner[0] = pick(2);
    }
}

// Everything matching wrote for one workload, compared bit for bit.
struct Snapshot {
    std::vector<uint32_t> words;
    std::vector<bool> flags;

    // Stores the bit pattern because comparing floats would hide differences: 0 and -0 compare
    // equal, while a NaN is unequal even to itself and would make identical runs fail.
    void add(float x) {
        uint32_t u;
        std::memcpy(&u, &x, 4);
        words.push_back(u);
    }
    void add(const float4 &v) {
        for (int i = 0; i < 4; i++) add(v[i]);
    }
    void add(const float3 &v) {
        for (int i = 0; i < 3; i++) add(v[i]);
    }
    Snapshot(const GameFrameMap::WorkloadMap &m, const Workload &w, const FramePair &f) {
        for (const auto &t : m.transforms) {
            flags.insert(flags.end(), {t.matched, t.rigidBody.interpolateLinear, t.rigidBody.interpolateRotation,
                                       t.rigidBody.interpolateScale, t.rigidBody.interpolateSkew, t.rigidBody.decompositionEnabled});
            words.push_back(t.prevIndex);
            add(t.rigidBody.linearVelocity);
            // The decompositions are addressed through latestDecomposition, so the translation
            // recorded is the most recent one whichever position it is stored in.
            add(t.rigidBody.decompositions[t.rigidBody.latestDecomposition].translation);
        }
        for (const auto &t : m.tiles) {
            flags.push_back(t.matched);
            for (int i = 0; i < 4; i++) add(t.delta[i]), add(t.origin[i]);
        }
        for (const auto &l : m.lookAts) {
            flags.push_back(l.matched);
            for (int i = 0; i < 4; i++) add(l.deltaX[i]), add(l.deltaY[i]);
        }
        // The marks on the previous side are compared too, so a run that claims a different
        // partner shows up there as well as in prevIndex.
        for (const auto *v : {&m.prevTransformsMatched, &m.prevTilesMatched, &m.prevLookAtsMatched}) {
            flags.insert(flags.end(), v->begin(), v->end());
        }
        for (const float3 &d : w.drawData.positionDeltas) add(d);
        for (const float2 &d : w.drawData.texcoordDeltas) add(d.x), add(d.y);
        flags.insert(flags.end(), {f.tilesChanged, f.lookAtsChanged});
    }
    bool operator==(const Snapshot &) const = default;
};

// Six game frames matched in a chain with the given listing limit.
std::vector<Snapshot> matchChain(uint32_t seed, size_t limit, size_t &matched) {
    const size_t saved = GameFrame::listedPairLimit;
    GameFrame::listedPairLimit = limit;
    FrameRing r;
    FramePair f;
    std::vector<Snapshot> out;
    matched = 0;
    for (uint32_t frame = 0; frame < 6; frame++) {
        const uint32_t slot = frame % 4;
        // Six frames fit within the spacing of 16, so chains of different seeds share no workload:
        // seed 1 uses 16 to 21 and seed 2 uses 32 to 37.
        build(r[slot], seed * 16 + frame);
        const GameFrameMap::WorkloadMap &m = f.next(r.ring, slot).map.workloads[slot];
        // Copied at once, since the next steps overwrite the frame map and, after four frames, the
        // ring slot as well.
        out.emplace_back(m, r[slot], f);
        matched += size_t(std::count_if(m.transforms.begin(), m.transforms.end(), [](const auto &t) { return t.matched; }));
    }
    GameFrame::listedPairLimit = saved;
    return out;
}

} // namespace shared_hash

TEST(GameFrame, CallsSharingOneHashMatchAsWhenEveryPairIsListed) {
    for (uint32_t seed = 1; seed <= 12; seed++) {
        size_t listedMatches = 0, blockMatches = 0, usualMatches = 0;
        const auto listed = shared_hash::matchChain(seed, std::numeric_limits<size_t>::max(), listedMatches);
        const auto blocks = shared_hash::matchChain(seed, 0, blockMatches);
        // matchChain() has restored the limit by now, so this reads the normal value and not the 0
        // of the run before.
        const auto usual = shared_hash::matchChain(seed, GameFrame::listedPairLimit, usualMatches);
        // Guards against an empty success: three chains that matched nothing would also be equal.
        EXPECT_GT(listedMatches, 100u) << "seed " << seed;
        for (size_t frame = 0; frame < listed.size(); frame++) {
            EXPECT_TRUE(blocks[frame] == listed[frame]) << "every bucket and block walked, seed " << seed << " frame " << frame;
            EXPECT_TRUE(usual[frame] == listed[frame]) << "large buckets walked, seed " << seed << " frame " << frame;
        }
    }
}

} // namespace
} // namespace Prism::test
