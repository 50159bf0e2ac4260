// Matching a game-shaped frame against the one before (the work the render thread adds per game
// frame once interpolation is on) and the four interpolation processors for one in-between frame
// (the CPU work an interpolated frame adds before it is recorded like a real one), each with host
// allocations per frame once the frame shape has settled.
//
// The frame: one camera, 64 objects of 16 vertices, each with its own automatic world transform
// and two textured calls; objects come in 8 render states, so each call has 8 candidates of equal
// hash in the previous frame. Every frame moves each object and the camera a little. The
// matching benchmark also takes the worst case of the display-list benchmark's frame: 240
// objects of one render state, so every call has 240 candidates of equal hash.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "frame_builder.h"
#include "prism/interpreter/interpolation_processors.h"

#include "../allocation_counter.h"

using bench_support::allocations;

namespace {

using namespace Prism;
using namespace Prism::test;

constexpr uint32_t VerticesPerObject = 16;

void buildFrame(Workload &w, float step, uint32_t objects, uint32_t renderStates) {
    w.reset();
    addPair(w);
    Projection &p = addProjection(w, Projection::Type::Perspective, addCamera(w, at(step, 0, -100)));
    for (uint32_t o = 0; o < objects; o++) {
        const float x = float(o % 8) * 20.0f + step, y = float(o / 8) * 20.0f;
        const uint32_t t = addTransform(w, at(x, y));
        DrawData &d = w.drawData;
        for (uint32_t v = 0; v < VerticesPerObject; v++) {
            d.positions.push_back(float3(float(v), float(v * 2), 0));
            d.positionDeltas.push_back(float3(0, 0, 0));
            d.texcoords.push_back(float2(float(v) * 32, step * 4));
            d.texcoordDeltas.push_back(float2(0, 0));
            d.worldIndices.push_back(uint16_t(t));
        }
        for (uint32_t c = 0; c < 2; c++) {
            RDPTile tile;
            tile.masks = tile.maskt = 32;
            tile.ult = step * 4;
            tile.lrt = tile.ult + 124;
            d.rdpTiles.push_back(tile);
            d.callTiles.emplace_back();
            GameCall &call = addCall(p, uint16_t(t), uint16_t(t), 0, uint32_t(d.rdpTiles.size() - 1), 1);
            call.callDesc.colorCombiner[0] = o % renderStates;
            call.callDesc.otherModeL = c;
        }
    }
}

struct Frames {
    FrameRing ring;
    FramePair pair;
    uint32_t frame = 0;
    uint32_t objects, renderStates;

    explicit Frames(uint32_t objects = 64, uint32_t renderStates = 8) : objects(objects), renderStates(renderStates) {
        // Fill the ring and let the match lists reach their size.
        for (uint32_t i = 0; i < 8; i++) next();
    }
    void next() {
        const uint32_t slot = frame & 3;
        buildFrame(ring[slot], float(frame), objects, renderStates);
        pair.next(ring.ring, slot);
        frame++;
    }
};

// Arguments: objects, render states.
void BM_MatchGameFrame(benchmark::State &state) {
    Frames f(uint32_t(state.range(0)), uint32_t(state.range(1)));
    // The newest game frame is built and matched against the one before, again and again.
    const uint32_t slot = (f.frame - 1) & 3;
    uint64_t allocated = 0;
    for (auto _ : state) {
        const uint64_t before = allocations.load(std::memory_order_relaxed);
        f.pair.current().set(f.ring.ring, &slot, 1);
        f.pair.current().match(nullptr, f.ring.ring, f.pair.previous(), nullptr, f.pair.velocitiesUploaded, f.pair.tilesChanged,
                               f.pair.lookAtsChanged);
        allocated += allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(f.pair.current().map.workloads[slot].transforms.data());
    }
    state.counters["matched"] = double(std::count_if(f.pair.current().map.workloads[slot].transforms.begin(),
                                                     f.pair.current().map.workloads[slot].transforms.end(),
                                                     [](const auto &t) { return t.matched; }));
    state.counters["allocs/frame"] = double(allocated) / double(state.iterations());
}
BENCHMARK(BM_MatchGameFrame)->Args({64, 8})->Args({240, 1})->Unit(benchmark::kMicrosecond);

void BM_InterpolatedFrameProcessors(benchmark::State &state) {
    Frames f;
    ProjectionProcessor projections;
    TransformProcessor transforms;
    LookAtProcessor lookAts;
    TileProcessor tiles;
    ProjectionProcessor::ProcessParams p;
    p.workloads = &f.ring.ring;
    p.curFrame = &f.pair.current();
    p.prevFrame = &f.pair.previous();
    p.aspectRatioScale = 4.0f / 3.0f;
    uint64_t allocated = 0;
    float weight = 0.25f;
    for (auto _ : state) {
        p.prevFrameWeight = weight - 0.25f;
        p.curFrameWeight = weight;
        const uint64_t before = allocations.load(std::memory_order_relaxed);
        projections.process(p);
        transforms.process(p);
        lookAts.process(p);
        tiles.process(p);
        allocated += allocations.load(std::memory_order_relaxed) - before;
        weight = weight >= 1.0f ? 0.25f : weight + 0.25f;
    }
    state.counters["allocs/frame"] = double(allocated) / double(state.iterations());
}
BENCHMARK(BM_InterpolatedFrameProcessors)->Unit(benchmark::kMicrosecond);

} // namespace
