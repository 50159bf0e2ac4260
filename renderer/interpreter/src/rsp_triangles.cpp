// RSP model: indexed triangles, vertex edits, conditional branches and the vertex depth test.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"

namespace Prism {

namespace {

// Quarter-pixel bounds of a screen position; false for a position with no finite value
// (a vertex with w at or near 0), which then adds no drawn area.
bool screenBounds(const float3 &p, int32_t &minX, int32_t &minY, int32_t &maxX, int32_t &maxY) {
    int32_t x0, y0, x1, y1;
    // Within 2^29 pixels, scaling by 4 is exact and the quarter-pixel ceiling fits in 32 bits.
    if (__builtin_fabsf(p.x) < 536870912.0f && __builtin_fabsf(p.y) < 536870912.0f) {
        const int32_t tx = int32_t(p.x), ty = int32_t(p.y);
        x0 = int32_t(p.x * 4.0f);
        y0 = int32_t(p.y * 4.0f);
        x1 = (tx + (float(tx) < p.x ? 1 : 0)) * 4;
        y1 = (ty + (float(ty) < p.y ? 1 : 0)) * 4;
    } else if (!truncateToInt32(p.x * 4.0f, x0) || !truncateToInt32(p.y * 4.0f, y0) ||
               !truncateToInt32(std::ceil(p.x) * 4.0f, x1) || !truncateToInt32(std::ceil(p.y) * 4.0f, y1)) {
        return false;
    }
    minX = std::min(minX, x0);
    minY = std::min(minY, y0);
    maxX = std::max(maxX, x1);
    maxY = std::max(maxY, y1);
    return true;
}

// Quarter-pixel bounds of a triangle's screen positions, as screenBounds of each corner in turn
// gives them; false when a corner has no finite value. Truncation and the ceiling keep order, so
// within 2^29 pixels the bounds of the corners' least and greatest coordinates are the same.
bool triangleBounds(const float3 &p0, const float3 &p1, const float3 &p2, FixedRect &bounds) {
    constexpr float Near = 536870912.0f;
    if (__builtin_fabsf(p0.x) < Near && __builtin_fabsf(p0.y) < Near && __builtin_fabsf(p1.x) < Near &&
        __builtin_fabsf(p1.y) < Near && __builtin_fabsf(p2.x) < Near && __builtin_fabsf(p2.y) < Near) {
        const float minX = std::min(std::min(p0.x, p1.x), p2.x), maxX = std::max(std::max(p0.x, p1.x), p2.x);
        const float minY = std::min(std::min(p0.y, p1.y), p2.y), maxY = std::max(std::max(p0.y, p1.y), p2.y);
        const int32_t tx = int32_t(maxX), ty = int32_t(maxY);
        bounds.ulx = int32_t(minX * 4.0f);
        bounds.uly = int32_t(minY * 4.0f);
        bounds.lrx = (tx + (float(tx) < maxX ? 1 : 0)) * 4;
        bounds.lry = (ty + (float(ty) < maxY ? 1 : 0)) * 4;
        return true;
    }
    return screenBounds(p0, bounds.ulx, bounds.uly, bounds.lrx, bounds.lry) &&
           screenBounds(p1, bounds.ulx, bounds.uly, bounds.lrx, bounds.lry) &&
           screenBounds(p2, bounds.ulx, bounds.uly, bounds.lrx, bounds.lry);
}

} // namespace

void RSP::drawIndexedTri(uint32_t a, uint32_t b, uint32_t c, bool rawIndices) {
    // The triangle and the projection it may append.
    if (!state->spendRecords(2)) {
        return;
    }
    const uint32_t mode = geometryMode();
    if ((mode & cullBothMask) == cullBothMask) {
        return;
    }
    Workload &workload = state->workload();
    DrawData &dd = workload.drawData;
    uint32_t corners[3] = {a, b, c};
    if ((mode & cullBothMask) == cullFrontMask) {
        std::swap(corners[0], corners[2]);
    }
    // Resolve the corners first: slots index the 256-entry cache, and the cache can still name
    // vertices of an earlier workload that no longer exist in this one's draw data.
    uint32_t indices[3];
    const uint32_t vertexCount = dd.vertexCount();
    for (int i = 0; i < 3; i++) {
        if (!rawIndices && corners[i] >= MaxVertices) {
            return;
        }
        indices[i] = rawIndices ? corners[i] : vertexIndices[corners[i]];
        if (indices[i] >= vertexCount) {
            return;
        }
    }

    RDP &rdp = *state->rdp;
    if (rdp.colorImageChanged || rdp.depthImageChanged) {
        rdp.checkFramebufferPair();
    }
    const Projection::Type type = getCurrentProjectionType();
    if (!workload.currentFramebufferPair().inProjection(curViewProjIndex, type)) {
        state->flush();
        addCurrentProjection(type);
    }
    DrawCall &call = state->drawCall;
    if (call.textureOn != bool(texture.on) || call.textureTile != texture.tile || call.textureLevels != texture.levels) {
        call.textureOn = texture.on;
        call.textureTile = texture.tile;
        call.textureLevels = texture.levels;
        state->updateDrawStatusAttribute(DrawAttribute::Texture);
    }
    // Unchanged state, the usual case, is told by the flags alone.
    if (state->drawStatus.isChanged() && state->checkDrawState()) {
        state->loadDrawState();
    }

    // A corner without finite coordinates leaves the call's texture bounds alone.
    float minS = INFINITY, minT = INFINITY, maxS = -INFINITY, maxT = -INFINITY;
    uint16_t minTransform = call.minTransformIndex, maxTransform = call.maxTransformIndex;
    for (int i = 0; i < 3; i++) {
        if (!rawIndices) {
            usedVertexBits.set(corners[i]);
        }
        const uint32_t v = indices[i];
        const float2 &tc = dd.texcoords[v];
        if (__builtin_isfinite(tc.x) && __builtin_isfinite(tc.y)) {
            minS = std::min(minS, tc.x);
            minT = std::min(minT, tc.y);
            maxS = std::max(maxS, tc.x);
            maxT = std::max(maxT, tc.y);
        }
        dd.faceIndices.push_back(v);
        minTransform = std::min(minTransform, dd.worldIndices[v]);
        maxTransform = std::max(maxTransform, dd.worldIndices[v]);
    }
    call.minTransformIndex = minTransform;
    call.maxTransformIndex = maxTransform;
    // The tiles already hold the bounds of the call's earlier triangles (truncation and the
    // ceiling keep order): only a triangle reaching past them changes the tiles.
    if (minS <= maxS) {
        float2 &least = state->callTexcoordMin, &greatest = state->callTexcoordMax;
        if (minS < least.x || minT < least.y || maxS > greatest.x || maxT > greatest.y) {
            least = {std::min(least.x, minS), std::min(least.y, minT)};
            greatest = {std::max(greatest.x, maxS), std::max(greatest.y, maxT)};
            rdp.updateCallTexcoordBounds(minS, minT, maxS, maxT);
        }
    }

    const float3 &p0 = dd.screenPositions[indices[0]], &p1 = dd.screenPositions[indices[1]], &p2 = dd.screenPositions[indices[2]];
    bool visible = true;
    if (mode & cullBothMask) {
        const float d = (p2.x - p0.x) * (p1.y - p0.y) - (p2.y - p0.y) * (p1.x - p0.x);
        visible = !(d < 0.0f);
    }
    const FixedRect &scissor = rdp.scissor();
    if (visible && !scissor.isNull()) {
        FramebufferPair &pair = workload.currentFramebufferPair();
        pair.scissorRect.merge(scissor);
        FixedRect bounds;
        if (triangleBounds(p0, p1, p2, bounds)) {
            const FixedRect r = bounds.intersection(scissor);
            if (!r.isNull()) {
                pair.drawColorRect.merge(r);
                if (otherMode().L & 0x20) {
                    pair.drawDepthRect.merge(r);
                }
            }
        }
    }
    call.triangleCount++;
}

void RSP::modifyVertex(uint16_t slot, uint16_t where, uint32_t value) {
    if (slot >= MaxVertices || !state->spendVertices(1)) {
        return;
    }
    DrawData &dd = state->workload().drawData;
    uint32_t i = vertexIndices[slot];
    if (i >= dd.vertexCount()) {
        return;
    }
    if (usedVertexBits.test(slot)) {
        // Triangles already drawn keep the old values: edit a copy.
        dd.positions.push_back(dd.positions[i]);
        dd.positionDeltas.push_back(dd.positionDeltas[i]);
        dd.colors.push_back(dd.colors[i]);
        dd.texcoords.push_back(dd.texcoords[i]);
        dd.texcoordDeltas.push_back(dd.texcoordDeltas[i]);
        dd.viewProjIndices.push_back(dd.viewProjIndices[i]);
        dd.fogIndices.push_back(dd.fogIndices[i]);
        dd.lightIndices.push_back(dd.lightIndices[i]);
        dd.lookAtIndices.push_back(dd.lookAtIndices[i]);
        dd.lightCounts.push_back(dd.lightCounts[i]);
        dd.transformedPositions.push_back(dd.transformedPositions[i]);
        dd.screenPositions.push_back(dd.screenPositions[i]);
        dd.worldIndices.push_back(dd.worldIndices[i]);
        i = dd.vertexCount() - 1;
        vertexIndices[slot] = i;
        usedVertexBits.reset(slot);
    }
    switch (where) {
    case 0x10: {
        const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
        std::memcpy(&dd.colors[i], bytes, 4);
        dd.fogIndices[i] = 0;
        dd.lightIndices[i] = 0;
        dd.lightCounts[i] = 0;
        break;
    }
    case 0x14:
        dd.texcoords[i] = {float(int16_t(value >> 16)) / 32.0f, float(int16_t(value)) / 32.0f};
        dd.lookAtIndices[i] = 0;
        break;
    case 0x18:
        dd.modifyPositions.emplace_back(2 * i, value);
        dd.screenPositions[i].x = float(int16_t(value >> 16)) / 4.0f;
        dd.screenPositions[i].y = float(int16_t(value)) / 4.0f;
        break;
    case 0x1C:
        dd.modifyPositions.emplace_back(2 * i + 1, value);
        dd.screenPositions[i].z = float(double(value) * 0x1p-16);
        break;
    default:
        break;
    }
}

void RSP::branchZ(uint32_t address, uint16_t slot, uint32_t zValue, DisplayList **cursor) {
    bool taken = state->enhancementConfig->f3dex.forceBranch || forceBranchFlag;
    if (!taken) {
        // The slot field is 11 bits wide but the cache holds 256 vertices.
        const DrawData &dd = state->workload().drawData;
        if (slot >= MaxVertices || vertexIndices[slot] >= dd.screenPositions.size()) {
            return;
        }
        const float z = dd.screenPositions[vertexIndices[slot]].z * 1024.0f;
        taken = float(double(zValue) * 0x1p-16) > z;
    }
    if (taken) {
        state->branchTo(cursor, fromSegmentedMasked(address));
    }
}

void RSP::branchW(uint32_t address, uint16_t slot, uint32_t wValue, DisplayList **cursor) {
    bool taken = state->enhancementConfig->f3dex.forceBranch || forceBranchFlag;
    if (!taken) {
        const DrawData &dd = state->workload().drawData;
        if (slot >= MaxVertices || vertexIndices[slot] >= dd.transformedPositions.size()) {
            return;
        }
        taken = float(wValue) > dd.transformedPositions[vertexIndices[slot]].w;
    }
    if (taken) {
        state->branchTo(cursor, fromSegmentedMasked(address));
    }
}

void RSP::vertexTestZ(uint8_t slot) {
    vertexTestZMode = 1;
    vertexTestZIndex = vertexIndices[slot];
    state->updateDrawStatusAttribute(DrawAttribute::Extended);
    drawIndexedTri(slot, slot, slot, false);
    vertexTestZMode = 0;
    state->updateDrawStatusAttribute(DrawAttribute::Extended);
}

void RSP::endVertexTestZ() {
    vertexTestZMode = 2;
    state->updateDrawStatusAttribute(DrawAttribute::Extended);
    drawIndexedTri(vertexTestZIndex, vertexTestZIndex, vertexTestZIndex, true);
    vertexTestZMode = 0;
    state->updateDrawStatusAttribute(DrawAttribute::Extended);
}

} // namespace Prism
