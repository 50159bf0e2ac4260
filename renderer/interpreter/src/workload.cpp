/*
 * Collects what one submission draws, namely framebuffer pairs, their projections and the vertex
 * and state arrays, and prepares it for the GPU. begin() empties everything and sets the id;
 * drawing then appends to drawData and opens pairs through addFramebufferPair. drawRanges tracks
 * which part of each array is new: updateDrawDataRanges moves the ends to the current sizes,
 * uploadDrawData sends the parts between start and end, and nextDrawDataRanges prepares the ranges
 * for the following batch. The output buffers are sized from the same arrays and counters.
 */
#include "prism/interpreter/workload.h"

#include <algorithm>
#include <iterator>

namespace Prism {

namespace {

// Ends the recursion of the overload below. clear() keeps a vector's capacity, so a reused
// workload does not allocate its arrays anew for each submission.
template <typename T> void clearAll(std::vector<T> &v) { v.clear(); }
template <typename T, typename... Rest> void clearAll(std::vector<T> &v, Rest &...rest) {
    v.clear();
    clearAll(rest...);
}

} // namespace

Workload::Workload() = default;

void Workload::begin(uint64_t id) {
    // reset() zeroes submissionId, so the id has to be assigned after it.
    reset();
    submissionId = id;
}

void Workload::reset() {
    submissionId = 0;
    fbPairCount = 0;
    fbPairSubmittedCount = 0;
    gameCallCount = 0;
    viRate = 0;
    workloadId = 0;
    testZIndexCount = 0;
    ditherNoiseStrength = 1.0f;
    commandWarnings.clear();
    spriteCommands.clear();
    pointLights.clear();
    fbChangePool.reset();
    fbStorage.reset();
    transformAddressMap.clear();
    transformIdMap.clear();
    unidentifiedTransforms.clear();
    // The first pair exists and is clean although fbPairCount is 0.
    adjustVector(fbPairs, 1);
    fbPairs[0].reset();
    resetDrawData();
    // Relies on the enum order of the output buffers; a new one between these two names is reset
    // as well. The test index buffer lies outside the range.
    for (uint32_t i = OutputBuffers::ScreenPositions; i <= OutputBuffers::WorldVelocities; i++) {
        outputBuffers.buffers[i].computedSize = 0;
    }
    // The ranges start at 0 although resetDrawData has already added the neutral entries, so these
    // are sent with the first upload.
    resetDrawDataRanges();
}

// Empties the arrays and puts the neutral entries back. An array added to DrawData must be listed
// here too, or it would carry old contents into the next workload.
void Workload::resetDrawData() {
    DrawData &d = drawData;
    clearAll(d.positions, d.positionDeltas, d.screenPositions);
    clearAll(d.texcoords, d.texcoordDeltas, d.rectTexcoords);
    clearAll(d.colors, d.faceIndices, d.worldTransformGroupIndices, d.viewProjTransformGroupIndices, d.worldTransformSegmentedAddresses,
             d.worldTransformPhysicalAddresses, d.worldTransformVertexStarts);
    clearAll(d.viewProjIndices, d.worldIndices, d.fogIndices, d.lightIndices, d.lookAtIndices, d.viewportOrigins);
    clearAll(d.lightCounts);
    clearAll(d.modifyPositions);
    clearAll(d.transformedPositions, d.rectPositions, d.rectColors);
    clearAll(d.rdpParams);
    clearAll(d.extraParams);
    clearAll(d.renderParams);
    clearAll(d.viewTransforms, d.projTransforms, d.viewProjTransforms, d.worldTransforms);
    clearAll(d.rdpTiles);
    clearAll(d.gpuTiles);
    clearAll(d.callTiles);
    clearAll(d.viewports);
    clearAll(d.clipRatios);
    clearAll(d.fogs);
    clearAll(d.lights);
    clearAll(d.lookAts);
    clearAll(d.loadOperations);
    clearAll(d.transformGroups);

    // Index 0 of every projection, transform and group array is a neutral entry.
    d.clipRatios.insert(d.clipRatios.end(), {1, 1, -1, -1});
    d.viewports.push_back({float3(1.0f, 1.0f, 1.0f), float3(0.0f, 0.0f, 0.0f)});
    d.viewTransforms.push_back(float4x4());
    d.projTransforms.push_back(float4x4());
    d.viewProjTransforms.push_back(float4x4());
    // The group index, both addresses and the vertex start of a world transform live in parallel
    // arrays. Each gets its own entry 0 below so that one index fits them all.
    d.worldTransforms.push_back(float4x4());
    d.transformGroups.push_back(TransformGroup());
    d.worldTransformGroupIndices.push_back(0);
    d.viewProjTransformGroupIndices.push_back(0);
    d.worldTransformSegmentedAddresses.push_back(0);
    d.worldTransformPhysicalAddresses.push_back(0);
    d.worldTransformVertexStarts.push_back(0);
    d.viewportOrigins.push_back(0);
}

void Workload::resetDrawDataRanges() { drawRanges.fill({0, 0}); }

// Sizes are counted in the elements the GPU buffers are made of, not in vector entries: 100
// positions of three floats make 300. The list must follow the order of DrawRange, because
// position alone links a size to its range.
void Workload::updateDrawDataRanges() {
    const DrawData &d = drawData;
    const uint64_t sizes[uint32_t(DrawRange::Count)] = {
        d.positions.size() * 3, d.positionDeltas.size() * 3, d.texcoords.size() * 2, d.texcoordDeltas.size() * 2, d.colors.size() * 4,
        d.viewProjIndices.size(), d.worldIndices.size(), d.fogIndices.size(), d.lightIndices.size(), d.lightCounts.size(),
        d.lookAtIndices.size(), d.faceIndices.size(), d.modifyPositions.size() * 2, d.rdpParams.size(), d.extraParams.size(),
        d.renderParams.size(), d.viewProjTransforms.size(), d.worldTransforms.size(), d.rdpTiles.size(), d.gpuTiles.size(),
        d.callTiles.size(), d.viewports.size(), d.fogs.size(), d.lights.size(), d.lookAts.size(), d.loadOperations.size(),
        d.rectPositions.size() * 4, d.rectTexcoords.size() * 2, d.rectColors.size() * 4};
    // The start of the range is left alone, so data not yet uploaded stays inside it.
    for (uint32_t i = 0; i < uint32_t(DrawRange::Count); i++) drawRanges[i].second = sizes[i];
}

void Workload::nextDrawDataRanges() {
    for (auto &range : drawRanges) nextDrawDataRange(range);
}

void Workload::uploadDrawData(RenderWorker *worker, BufferUploader *uploader) {
    using F = rhi::RenderFormat;
    namespace Flag = rhi::RenderBufferFlag;
    // One row per GPU buffer. The stride is the size of one range element, so positions have 4
    // bytes for a float rather than 12 for a vertex, and views lists up to two typed formats with
    // UNKNOWN as filler.
    struct Entry {
        DrawRange range;
        size_t stride;
        uint32_t flags;
        uint32_t pair;
        F views[2];
    };
    static constexpr uint32_t Formatted = Flag::FORMATTED, FormattedStorage = Flag::FORMATTED | Flag::STORAGE;
    // Ranges without a row, such as CallTiles or LoadOperations, are not uploaded by this method.
    // Colours are given two views so that the same bytes can be read as unsigned or signed.
    static constexpr Entry Entries[] = {
        {DrawRange::Positions, 4, Formatted, DrawBuffers::Positions, {F::R32_FLOAT, F::UNKNOWN}},
        {DrawRange::PositionDeltas, 4, Formatted, DrawBuffers::PositionDeltas, {F::R32_FLOAT, F::UNKNOWN}},
        {DrawRange::Texcoords, 4, Formatted, DrawBuffers::Texcoords, {F::R32_FLOAT, F::UNKNOWN}},
        {DrawRange::TexcoordDeltas, 4, Formatted, DrawBuffers::TexcoordDeltas, {F::R32_FLOAT, F::UNKNOWN}},
        {DrawRange::Colors, 1, FormattedStorage, DrawBuffers::Colors, {F::R8_UINT, F::R8_SINT}},
        {DrawRange::ViewProjIndices, 2, FormattedStorage, DrawBuffers::ViewProjIndices, {F::R16_UINT, F::UNKNOWN}},
        {DrawRange::WorldIndices, 2, FormattedStorage, DrawBuffers::WorldIndices, {F::R16_UINT, F::UNKNOWN}},
        {DrawRange::FogIndices, 2, FormattedStorage, DrawBuffers::FogIndices, {F::R16_UINT, F::UNKNOWN}},
        {DrawRange::LightIndices, 2, FormattedStorage, DrawBuffers::LightIndices, {F::R16_UINT, F::UNKNOWN}},
        {DrawRange::LightCounts, 1, FormattedStorage, DrawBuffers::LightCounts, {F::R8_UINT, F::UNKNOWN}},
        {DrawRange::LookAtIndices, 2, FormattedStorage, DrawBuffers::LookAtIndices, {F::R16_UINT, F::UNKNOWN}},
        {DrawRange::FaceIndices, 4, Flag::INDEX | Flag::STORAGE, DrawBuffers::FaceIndices, {F::UNKNOWN, F::UNKNOWN}},
        {DrawRange::ModifyPositions, 4, Formatted, DrawBuffers::ModifyPositions, {F::R32_UINT, F::UNKNOWN}},
        {DrawRange::RDPParams, sizeof(RDPParams), Flag::STORAGE, DrawBuffers::RDPParams, {F::UNKNOWN, F::UNKNOWN}},
        {DrawRange::RenderParams, sizeof(RenderParams), Flag::STORAGE, DrawBuffers::RenderParams, {F::UNKNOWN, F::UNKNOWN}},
        {DrawRange::RDPTiles, sizeof(RDPTile), Flag::STORAGE, DrawBuffers::RDPTiles, {F::UNKNOWN, F::UNKNOWN}},
        {DrawRange::Viewports, sizeof(RSPViewport), Flag::STORAGE, DrawBuffers::Viewports, {F::UNKNOWN, F::UNKNOWN}},
        {DrawRange::Fogs, sizeof(RSPFog), Flag::STORAGE, DrawBuffers::Fogs, {F::UNKNOWN, F::UNKNOWN}},
        {DrawRange::Lights, sizeof(RSPLight), Flag::STORAGE, DrawBuffers::Lights, {F::UNKNOWN, F::UNKNOWN}},
        {DrawRange::LookAts, sizeof(RSPLookAt), Flag::STORAGE, DrawBuffers::LookAts, {F::UNKNOWN, F::UNKNOWN}},
        {DrawRange::RectPositions, 4, Flag::VERTEX, DrawBuffers::RectPositions, {F::UNKNOWN, F::UNKNOWN}},
        {DrawRange::RectTexcoords, 4, Flag::VERTEX, DrawBuffers::RectTexcoords, {F::UNKNOWN, F::UNKNOWN}},
        {DrawRange::RectColors, 4, Flag::VERTEX, DrawBuffers::RectColors, {F::UNKNOWN, F::UNKNOWN}},
    };
    const DrawData &d = drawData;
    // Must list the arrays in the same order as Entries. The assertion below compares the lengths
    // and would not notice two swapped rows.
    const void *sources[] = {d.positions.data(),      d.positionDeltas.data(), d.texcoords.data(),   d.texcoordDeltas.data(),
                             d.colors.data(),         d.viewProjIndices.data(), d.worldIndices.data(), d.fogIndices.data(),
                             d.lightIndices.data(),   d.lightCounts.data(),    d.lookAtIndices.data(), d.faceIndices.data(),
                             d.modifyPositions.data(), d.rdpParams.data(),     d.renderParams.data(), d.rdpTiles.data(),
                             d.viewports.data(),      d.fogs.data(),           d.lights.data(),       d.lookAts.data(),
                             d.rectPositions.data(),  d.rectTexcoords.data(),  d.rectColors.data()};
    static_assert(std::size(sources) == std::size(Entries));
    // The upload list is built once per workload and only its ranges change afterwards.
    if (uploads.size() != std::size(Entries)) {
        uploads.resize(std::size(Entries));
        for (size_t i = 0; i < std::size(Entries); i++) {
            const Entry &e = Entries[i];
            BufferUploader::Upload &u = uploads[i];
            u.stride = e.stride;
            u.bufferFlags = e.flags;
            // Points into this workload's own buffers and is kept across calls, so the workload
            // must stay at its address once the list is built.
            u.bufferPair = &drawBuffers.pairs[e.pair];
            for (F view : e.views) {
                if (view != F::UNKNOWN) u.formats.push_back(view);
            }
        }
    }
    // The data pointers are renewed at each call because a vector may have moved its storage while
    // growing. With 100 new vertices the position entry runs from 0 to 300 at 4 bytes each.
    for (size_t i = 0; i < std::size(Entries); i++) {
        const auto &r = range(Entries[i].range);
        uploads[i].data = sources[i];
        uploads[i].begin = size_t(r.first);
        uploads[i].end = size_t(r.second);
    }
    uploader->submit(worker, uploads);
}

void Workload::updateOutputBuffers(RenderWorker *worker) {
    namespace Flag = rhi::RenderBufferFlag;
    const uint64_t n = drawData.worldIndices.size();
    // Bytes per buffer in the order of the OutputBuffers enum, with one world index standing for
    // one vertex. For 1000 vertices the first needs 16000 bytes and the second 8000. The last
    // holds 4-byte indices, so 10 tested triangles need 30 * 4 = 120.
    const uint64_t required[OutputBuffers::Count] = {16 * n, 8 * n, 16 * n, 16 * n, 16 * n, 16 * n, 4 * uint64_t(testZIndexCount)};
    const uint32_t flags[OutputBuffers::Count] = {Flag::VERTEX, Flag::VERTEX, Flag::VERTEX, 0, 0, 0, Flag::INDEX | Flag::STORAGE};
    for (uint32_t i = 0; i < OutputBuffers::Count; i++) {
        updateOutputBuffer(worker, outputBuffers.buffers[i], required[i], flags[i]);
    }
}

// Marks the first group of outputs as not computed while keeping the buffers themselves.
// resetWorldOutputBuffers does the same for the world-space group, so either can be recomputed
// alone.
void Workload::resetRSPOutputBuffers() {
    for (uint32_t i = OutputBuffers::ScreenPositions; i <= OutputBuffers::Colors; i++) outputBuffers.buffers[i].computedSize = 0;
}

void Workload::resetWorldOutputBuffers() {
    for (uint32_t i = OutputBuffers::WorldPositions; i <= OutputBuffers::WorldVelocities; i++) outputBuffers.buffers[i].computedSize = 0;
}

// The index must be below fbPairCount; it is not checked here, and the same holds for both indices
// of projectionInput.
PairInput Workload::pairInput(uint32_t pairIndex) const {
    const FramebufferPair &pair = fbPairs[pairIndex];
    PairInput input;
    input.colorSiz = pair.colorImage.siz;
    input.drawRect = pair.drawRect;
    input.projectionCount = pair.projectionCount;
    return input;
}

ProjectionInput Workload::projectionInput(uint32_t pairIndex, uint32_t projectionIndex) const {
    const Projection &projection = fbPairs[pairIndex].projections[projectionIndex];
    ProjectionInput input;
    input.type = projection.type;
    input.transformsIndex = projection.transformsIndex;
    input.scissorRect = projection.scissorRect;
    // Borrowed from the projection, not copied. The pointer is good until the projection gains
    // calls or is reset, so it should be used while the workload is no longer being filled.
    input.gameCalls = projection.gameCalls.data();
    input.gameCallCount = projection.gameCallCount;
    return input;
}

// Opens a pair for the given images and returns whether the count grew. False means that the last
// pair had nothing in it and was taken over for the new images.
bool Workload::addFramebufferPair(uint32_t colorAddress, uint8_t colorFmt, uint8_t colorSiz, uint16_t colorWidth, uint32_t depthAddress) {
    bool added = true;
    if (fbPairCount > 0 && fbPairs[fbPairCount - 1].isEmpty()) {
        // An empty pair is reused; if it was already closed it is open again.
        added = false;
        // With 3 pairs, all submitted, the submitted count drops to 2, so the reused pair is
        // handled again. A lower count stays as it is.
        fbPairSubmittedCount = std::min(fbPairSubmittedCount, fbPairCount - 1);
    } else {
        fbPairCount++;
        adjustVector(fbPairs, fbPairCount);
    }
    // Taken after the vector was adjusted, since growing may move the pairs and would leave an
    // earlier reference dangling.
    FramebufferPair &pair = fbPairs[fbPairCount - 1];
    // The reset comes before the images are set, as a reused slot may still hold values from its
    // former use.
    pair.reset();
    pair.colorImage = {colorAddress, colorFmt, colorSiz, colorWidth};
    pair.depthImageAddress = depthAddress;
    return added;
}

} // namespace Prism
