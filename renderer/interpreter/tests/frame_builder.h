// Workloads built by hand for game-frame matching and the interpolation processors: cameras,
// transform groups, world transforms with their vertices, projections and their calls, in the
// ring of four the render thread keeps.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>

#include "prism/interpreter/game_frame.h"

namespace Prism::test {

struct FrameRing {
    std::array<std::unique_ptr<Workload>, 4> owned;
    WorkloadRing ring{};

    FrameRing() {
        for (uint32_t i = 0; i < 4; i++) {
            owned[i] = std::make_unique<Workload>();
            owned[i]->reset();
            ring[i] = owned[i].get();
        }
    }
    Workload &operator[](uint32_t slot) { return *owned[slot]; }
};

inline uint32_t addGroup(Workload &w, const TransformGroup &group) {
    w.drawData.transformGroups.push_back(group);
    return uint32_t(w.drawData.transformGroups.size() - 1);
}

// A view and projection pair; returns its matrix index.
inline uint32_t addCamera(Workload &w, const float4x4 &view, const float4x4 &proj = float4x4(), uint32_t group = 0) {
    DrawData &d = w.drawData;
    d.viewTransforms.push_back(view);
    d.projTransforms.push_back(proj);
    d.viewProjTransforms.push_back(mul(view, proj));
    // Covers the 320x240 screen.
    d.viewports.push_back({float3(160, 120, 511), float3(160, 120, 511)});
    d.clipRatios.insert(d.clipRatios.end(), {1, 1, -1, -1});
    d.viewportOrigins.push_back(2048);
    d.viewProjTransformGroupIndices.push_back(group);
    return uint32_t(d.viewTransforms.size() - 1);
}

// A world transform and its vertices; returns its index.
inline uint32_t addTransform(Workload &w, const float4x4 &m, uint32_t group = 0, std::initializer_list<float3> positions = {},
                             std::initializer_list<float2> texcoords = {}) {
    DrawData &d = w.drawData;
    d.worldTransforms.push_back(m);
    d.worldTransformGroupIndices.push_back(group);
    d.worldTransformVertexStarts.push_back(d.vertexCount());
    auto tc = texcoords.begin();
    for (const float3 &p : positions) {
        d.positions.push_back(p);
        d.positionDeltas.push_back(float3(0, 0, 0));
        d.texcoords.push_back(tc != texcoords.end() ? *tc++ : float2(0, 0));
        d.texcoordDeltas.push_back(float2(0, 0));
        d.worldIndices.push_back(uint16_t(d.worldTransforms.size() - 1));
    }
    return uint32_t(d.worldTransforms.size() - 1);
}

inline FramebufferPair &addPair(Workload &w, uint32_t color = 0x100000, uint32_t depth = 0x200000, bool usesDepth = false) {
    w.fbPairCount++;
    adjustVector(w.fbPairs, w.fbPairCount);
    FramebufferPair &pair = w.fbPairs[w.fbPairCount - 1];
    pair.reset();
    pair.colorImage = {color, 0, 2, 320};
    pair.depthImageAddress = depth;
    pair.depthRead = pair.depthWrite = usesDepth;
    pair.drawRect = FixedRect(0, 0, 320 * 4, 240 * 4);
    return pair;
}

inline constexpr FixedRect FullScreen{0, 0, 320 * 4, 240 * 4};

// A projection of the workload's last pair; returns it.
inline Projection &addProjection(Workload &w, Projection::Type type, uint32_t camera, FixedRect scissor = FullScreen) {
    FramebufferPair &pair = w.fbPairs[w.fbPairCount - 1];
    Projection &p = pair.projections[pair.changeProjection(camera, type)];
    p.scissorRect = scissor;
    return p;
}

// A call drawing with world transforms first..last (none when last < first).
inline GameCall &addCall(Projection &p, uint16_t first, uint16_t last, uint32_t geometryMode = 0, uint32_t tileIndex = 0,
                         uint32_t tileCount = 0, uint32_t faceIndexStart = 0) {
    GameCall call;
    call.callDesc.minTransformIndex = first;
    call.callDesc.maxTransformIndex = last;
    call.callDesc.triangleCount = 1;
    call.callDesc.geometryMode = geometryMode;
    call.callDesc.tileIndex = tileIndex;
    call.callDesc.tileCount = tileCount;
    call.faceIndexStart = faceIndexStart;
    p.addGameCall(call);
    return p.gameCalls[p.gameCallCount - 1];
}

// The render thread's two game frames: each new workload becomes the current frame and is
// matched against the one before.
struct FramePair {
    GameFrame frames[2];
    uint32_t cur = 0;
    bool velocitiesUploaded = false, tilesChanged = false, lookAtsChanged = false;

    GameFrame &current() { return frames[cur]; }
    GameFrame &previous() { return frames[cur ^ 1]; }
    // Without an uploader nothing may need uploading.
    GameFrame &next(const WorkloadRing &ring, uint32_t slot, RenderWorker *worker = nullptr, BufferUploader *uploader = nullptr) {
        cur ^= 1;
        frames[cur].set(ring, &slot, 1);
        frames[cur].match(worker, ring, frames[cur ^ 1], uploader, velocitiesUploaded, tilesChanged, lookAtsChanged);
        return frames[cur];
    }
};

inline float4x4 at(float x, float y = 0, float z = 0) { return matrixTranslation({x, y, z}); }

// Two game frames (slots 0 then 1) of one perspective scene whose camera and one world transform
// move from x = 0 to x = 10, both always interpolated; a second transform stands still. With a
// worker and uploader the moving transform's vertex moves too, and matching uploads its delta.
struct MovingFrames {
    FrameRing r;
    FramePair f;

    explicit MovingFrames(bool debuggerCamera = false, RenderWorker *worker = nullptr, BufferUploader *uploader = nullptr) {
        for (uint32_t slot : {0u, 1u}) {
            Workload &w = r[slot];
            const float x = slot == 0 ? 0.0f : 10.0f;
            TransformGroup always;
            always.positionInterpolation = 1;
            always.vertexInterpolation = uploader != nullptr ? 1 : 0;
            addTransform(w, at(x), addGroup(w, always), {float3(x, 1, 2)});
            addTransform(w, at(50));
            addPair(w);
            Projection &p = addProjection(w, Projection::Type::Perspective, addCamera(w, at(x)));
            addCall(p, 1, 1);
            w.debuggerCamera.enabled = debuggerCamera && slot == 1;
            w.debuggerCamera.viewMatrix = at(77);
            w.debuggerCamera.projMatrix = float4x4();
        }
        f.next(r.ring, 0, worker, uploader);
        f.next(r.ring, 1, worker, uploader);
    }
    template <typename P> P params(float prevWeight, float curWeight, bool withPrevious = true) {
        P p;
        p.workloads = &r.ring;
        p.curFrame = &f.current();
        p.prevFrame = withPrevious ? &f.previous() : nullptr;
        p.prevFrameWeight = prevWeight;
        p.curFrameWeight = curWeight;
        return p;
    }
};

} // namespace Prism::test
