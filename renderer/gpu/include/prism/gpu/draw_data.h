#pragma once

// One frame's draw data as the GPU stages read it: the CPU arrays the interpreter appends, the
// draw ranges that say what is new since the last upload, the GPU copies they are uploaded to and
// the buffers the RSP stages compute.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "prism/common/load_records.h"
#include "prism/common/math_types.h"
#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/draw_call.h"
#include "prism/gpu/interop.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_records.h"
#include "rhi/rhi.h"

namespace Prism {

// One matrix group: how the transforms it tags are interpolated between frames.
struct TransformGroup {
    uint32_t id = 0xFFFFFFFFu;
    uint8_t decompose = 1;
    uint8_t positionInterpolation = 2, rotationInterpolation = 2, scaleInterpolation = 2, skewInterpolation = 2,
            perspectiveInterpolation = 2, vertexInterpolation = 0, texcoordInterpolation = 0, tileInterpolation = 2,
            lookAtInterpolation = 2, ordering = 1, aspect = 0, editable = 0;
    bool operator==(const TransformGroup &) const = default;
    // The twelve settings after `decompose`, in field order, as the extended commands encode them.
    void setSettings(const uint8_t settings[12]) {
        uint8_t *fields[12] = {&positionInterpolation, &rotationInterpolation, &scaleInterpolation, &skewInterpolation,
                               &perspectiveInterpolation, &vertexInterpolation, &texcoordInterpolation, &tileInterpolation,
                               &lookAtInterpolation, &ordering, &aspect, &editable};
        for (int i = 0; i < 12; i++) *fields[i] = settings[i];
    }
};

// One recorded TMEM load.
struct LoadOperation {
    enum class Type : int32_t { Tile = 0, Block = 1, TLUT = 2 };
    Type type = Type::Tile;
    LoadTile tile;
    LoadTexture texture;
    uint8_t tileIndex = 0;
    uint16_t uls = 0, ult = 0, lrs = 0, lrt = 0;
};

// The frame's CPU arrays. Element types keep the layouts the GPU reads (a float3 is three floats,
// a colour four bytes from the lowest address).
struct DrawData {
    std::vector<float3> positions;
    std::vector<float3> positionDeltas;
    std::vector<float2> texcoords;
    std::vector<float2> texcoordDeltas;
    std::vector<uint32_t> colors;
    std::vector<uint16_t> viewProjIndices, worldIndices, fogIndices, lightIndices;
    std::vector<uint8_t> lightCounts;
    std::vector<uint16_t> lookAtIndices;
    std::vector<uint32_t> faceIndices;
    std::vector<std::pair<uint32_t, uint32_t>> modifyPositions;
    std::vector<float4> transformedPositions;
    std::vector<float3> screenPositions;
    std::vector<RDPParams> rdpParams;
    std::vector<interop::ExtraParams> extraParams;
    std::vector<RenderParams> renderParams;
    std::vector<float4x4> viewTransforms, projTransforms, viewProjTransforms;
    std::vector<float4x4> worldTransforms;
    std::vector<RDPTile> rdpTiles;
    std::vector<GPUTile> gpuTiles;
    std::vector<DrawCallTile> callTiles;
    std::vector<RSPViewport> viewports;
    std::vector<int16_t> clipRatios;
    std::vector<uint16_t> viewportOrigins;
    std::vector<RSPFog> fogs;
    std::vector<RSPLight> lights;
    std::vector<RSPLookAt> lookAts;
    std::vector<LoadOperation> loadOperations;
    std::vector<float4> rectPositions;
    std::vector<float2> rectTexcoords;
    std::vector<float4> rectColors;
    std::vector<TransformGroup> transformGroups;
    std::vector<uint32_t> worldTransformGroupIndices, viewProjTransformGroupIndices;
    std::vector<uint32_t> worldTransformSegmentedAddresses, worldTransformPhysicalAddresses, worldTransformVertexStarts;
    // Written per output frame by the interpolation processors: the values at the frame's weight
    // and at the weight of the frame before it.
    std::vector<float4x4> interpViewTransforms, interpProjTransforms, interpViewProjTransforms;
    std::vector<float4x4> prevViewTransforms, prevProjTransforms, prevViewProjTransforms;
    std::vector<float4x4> interpWorldTransforms, invTWorldTransforms, prevWorldTransforms;
    std::vector<RSPLookAt> interpLookAts;
    std::vector<RDPTile> interpRdpTiles;

    uint32_t vertexCount() const { return uint32_t(worldIndices.size()); }
};

// Index of each draw range (the arrays the GPU reads).
enum class DrawRange : uint32_t {
    Positions, PositionDeltas, Texcoords, TexcoordDeltas, Colors, ViewProjIndices, WorldIndices, FogIndices,
    LightIndices, LightCounts, LookAtIndices, FaceIndices, ModifyPositions, RDPParams, ExtraParams, RenderParams,
    ViewProjTransforms, WorldTransforms, RDPTiles, GPUTiles, CallTiles, Viewports, Fogs, Lights, LookAts,
    LoadOperations, RectPositions, RectTexcoords, RectColors, Count
};

// The GPU copies of the draw data (buffer pairs 14 and 15 are never written here).
struct DrawBuffers {
    enum : uint32_t {
        Positions, PositionDeltas, Texcoords, TexcoordDeltas, Colors, ViewProjIndices, WorldIndices, FogIndices,
        LightIndices, LightCounts, LookAtIndices, FaceIndices, ModifyPositions, RDPParams, Unused, ExtraParams,
        RenderParams, RDPTiles, GPUTiles, Viewports, Fogs, Lights, LookAts, WorldTransforms, ViewProjTransforms,
        PrevWorldTransforms, InvTWorldTransforms, RectPositions, RectTexcoords, RectColors, Count
    };
    std::array<BufferPair, Count> pairs;
};

struct ComputedBuffer {
    std::unique_ptr<rhi::RenderBuffer> buffer;
    uint64_t allocatedSize = 0;
    uint64_t computedSize = 0;
};

struct OutputBuffers {
    enum : uint32_t { ScreenPositions, Texcoords, Colors, WorldPositions, WorldNormals, WorldVelocities, TestZFaceIndices, Count };
    std::array<ComputedBuffer, Count> buffers;
};

// Grows a GPU-only output buffer to 1.5 times the need, rounded up to 256 bytes; never shrinks.
void updateOutputBuffer(RenderWorker *worker, ComputedBuffer &buffer, uint64_t requiredSize, uint32_t bufferFlags);
inline void nextDrawDataRange(std::pair<uint64_t, uint64_t> &range) { range.first = range.second; }
template <typename T> void adjustVector(std::vector<T> &v, uint64_t size) {
    if (v.capacity() < size) v.reserve(size * 2);
    if (v.size() < size) v.resize(size);
}

} // namespace Prism
