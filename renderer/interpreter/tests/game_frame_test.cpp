// Game-frame matching: scenes from projections, pairing of scenes, transforms (by id, by call and
// score), vertex and texture-coordinate deltas, tile scrolls and look-ats between two game frames.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame_builder.h"

namespace Prism::test {
namespace {

constexpr uint32_t Automatic = 0xFFFFFFFFu;

TransformGroup group(uint32_t id, uint8_t ordering = 1) {
    TransformGroup g;
    g.id = id;
    g.ordering = ordering;
    return g;
}

TEST(GameFrame, SetGroupsProjectionsIntoScenesByCameraAndFramebuffer) {
    FrameRing r;
    Workload &w = r[2];
    w.pointLights.resize(2);
    const uint32_t cam = addCamera(w, at(0)), other = addCamera(w, at(5));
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
    frame.matched = true;
    const uint32_t slot = 2;
    frame.set(r.ring, &slot, 1);
    EXPECT_FALSE(frame.matched);
    EXPECT_EQ(frame.workloadIndices, std::vector<uint32_t>{2});
    ASSERT_EQ(frame.perspectiveScenes.size(), 4u);
    auto where = [](const GameScene &s) {
        std::vector<std::pair<uint32_t, uint32_t>> v;
        for (const auto &p : s.projections) v.emplace_back(p.framebufferPairIndex, p.projectionIndex);
        return v;
    };
    using V = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(where(frame.perspectiveScenes[0]), (V{{0, 0}, {0, 1}, {0, 3}, {2, 0}}));
    EXPECT_EQ(where(frame.perspectiveScenes[1]), (V{{0, 2}}));
    EXPECT_EQ(where(frame.perspectiveScenes[2]), (V{{1, 0}}));
    EXPECT_EQ(where(frame.perspectiveScenes[3]), (V{{3, 0}}));
    ASSERT_EQ(frame.orthographicScenes.size(), 1u);
    EXPECT_EQ(where(frame.orthographicScenes[0]), (V{{0, 4}}));
    // Point lights go to perspective projections only.
    EXPECT_EQ(w.fbPairs[0].projections[0].pointLightCount, 2u);
    EXPECT_EQ(w.fbPairs[0].projections[4].pointLightCount, 0u);
    ASSERT_EQ(frame.map.workloads.size(), 4u);
    for (const auto &wm : frame.map.workloads) EXPECT_FALSE(wm.mapped);
}

TEST(GameFrame, ScenesPairByTheClosestCamera) {
    struct Case {
        const char *name;
        float3 previous[2], current[2];
        uint32_t partners[2]; // previous matrix index of each current scene's view
    };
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
    for (auto [slot, count] : {std::pair{0u, 2u}, std::pair{1u, 2u}, std::pair{2u, 3u}}) {
        Workload &w = r[slot];
        const uint32_t ordered = addGroup(w, group(7, 0)), none = addGroup(w, group(0));
        for (uint32_t i = 0; i < count; i++) addTransform(w, at(float(i)), ordered);
        addTransform(w, at(9), none);
    }
    FramePair f;
    f.next(r.ring, 0);
    EXPECT_FALSE(f.next(r.ring, 1).map.workloads[1].transforms[1].matched);
    const GameFrame &frame = f.next(r.ring, 2);
    const auto &t = frame.map.workloads[2].transforms;
    ASSERT_EQ(t.size(), 5u);
    EXPECT_TRUE(t[1].matched);
    EXPECT_EQ(t[1].prevIndex, 1u);
    EXPECT_TRUE(t[2].matched);
    EXPECT_EQ(t[2].prevIndex, 2u);
    EXPECT_FALSE(t[3].matched) << "a third transform of id 7 has no partner";
    EXPECT_FALSE(t[4].matched) << "id 0 is never matched";
    EXPECT_EQ(r[2].unidentifiedTransforms, std::vector<uint32_t>{4});
}

TEST(GameFrame, AutomaticTransformsPairThroughCallsByLowestScore) {
    FrameRing r;
    // Two calls of one render state, one transform each: every pairing is a candidate.
    auto build = [&](uint32_t slot, float first, float second, bool mirrorSecond) {
        Workload &w = r[slot];
        addPair(w);
        Projection &p = addProjection(w, Projection::Type::Perspective, addCamera(w, at(0)));
        addTransform(w, at(first));
        float4x4 m = at(second);
        if (mirrorSecond) m[0].x = -1;
        addTransform(w, m);
        addCall(p, 1, 1);
        addCall(p, 2, 2);
        addCall(p, 2, 1); // spans nothing
    };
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
        uint8_t vertex, texcoord;
        float3 previousPosition;
        float2 previousTexcoord;
        bool extraVertex;
        bool positionsModified, texcoordsModified;
        float3 positionDelta;
        float2 texcoordDelta;
    };
    const float3 p{1, 2, 3};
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
        if (c.extraVertex) {
            addTransform(r[0], at(0), 0, {c.previousPosition, c.previousPosition}, {c.previousTexcoord, c.previousTexcoord});
        } else {
            addTransform(r[0], at(0), 0, {c.previousPosition}, {c.previousTexcoord});
        }
        GameFrame frame;
        GameFrameMap::WorkloadMap wm;
        wm.transforms.resize(2);
        wm.prevTransformsMatched.resize(2);
        ModifiedBuffers modified;
        frame.matchTransform(r[1], r[0], wm, nullptr, 1, 1, modified);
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
        float first, second, third;
        float delta, origin;
        bool changed;
    };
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
            w.drawData.callTiles.back().tmemHashOrID = 0x1234;
        }
        FramePair f;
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
    constexpr uint32_t TextureGen = 0x20000 | 0x40000;
    FrameRing r;
    for (auto [slot, mode, x] : {std::tuple{0u, TextureGen, 0.0f}, std::tuple{1u, TextureGen, 0.5f}, std::tuple{2u, 0x20000u, 1.0f},
                                 std::tuple{3u, 0x20000u, 1.5f}}) {
        Workload &w = r[slot];
        addPair(w);
        addCall(addProjection(w, Projection::Type::Perspective, addCamera(w, at(0))), 1, 0, mode);
        w.drawData.lookAts.push_back({float3(9, 9, 9), float3(9, 9, 9)});
        w.drawData.lookAts.push_back({float3(x, 0, 0), float3(0, x, 0)});
        w.drawData.faceIndices.push_back(0);
        w.drawData.lookAtIndices.push_back(1 << 2);
    }
    FramePair f;
    f.next(r.ring, 0);
    const GameFrameMap::LookAtMap &m = f.next(r.ring, 1).map.workloads[1].lookAts[1];
    EXPECT_TRUE(f.lookAtsChanged);
    EXPECT_TRUE(m.matched);
    EXPECT_EQ(m.deltaX[0], 0.5f);
    EXPECT_EQ(m.deltaY[1], 0.5f);
    EXPECT_FALSE(f.next(r.ring, 2).map.workloads[2].lookAts[1].matched) << "the earlier call did not generate texcoords";
    f.next(r.ring, 3);
    EXPECT_FALSE(f.lookAtsChanged);
}

TEST(GameFrame, ExtraWorkloadsStayUnmapped) {
    FrameRing r;
    for (uint32_t slot = 0; slot < 4; slot++) addTransform(r[slot], at(float(slot)), addGroup(r[slot], group(5, 0)));
    GameFrame first, prev, cur;
    const uint32_t zero = 0, one = 1, two[2] = {2, 3};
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
    EXPECT_TRUE(cur.map.workloads[3].transforms.empty());
}

TEST(GameFrame, MotionHistoryCarriesAlongMatches) {
    // A transform moving 1 a frame with the position decided by its motion: the first matched
    // step has no history and is not interpolated, the next ones continue it and are.
    FrameRing r;
    FramePair f;
    for (uint32_t frame = 0; frame < 6; frame++) {
        Workload &w = r[frame % 4];
        w.reset();
        TransformGroup g = group(3, 0);
        g.positionInterpolation = 2;
        addTransform(w, at(float(frame)), addGroup(w, g));
        f.next(r.ring, frame % 4);
        if (frame < 2) continue;
        const GameFrameMap::TransformMap &m = f.current().map.workloads[frame % 4].transforms[1];
        EXPECT_TRUE(m.matched) << frame;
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
        EXPECT_EQ(e.rigidBody.decompositionEnabled, c.decomposed || !c.matched) << c.name;
        EXPECT_EQ(e.rigidBody.interpolateLinear, c.matched && !c.decomposed) << c.name << ": automatic views always move";
    }
}

} // namespace
} // namespace Prism::test
