// RSP model: indexed triangles, vertex edits, conditional branches and the vertex depth test.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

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

using Floats = float __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));

// Every lane's magnitude below `limit` (a positive float's bits); NaN fails, as its bits are
// greater than any finite value's.
inline bool allBelow(Floats v, int32_t limit) {
    const Ints below = ((Ints)v & 0x7FFFFFFF) < limit;
    return _mm_movemask_ps(_mm_castsi128_ps(__m128i(below))) == 0xF;
}

// Truncates every lane (in range of 32 bits) and rounds lanes 2 and 3 up to their ceilings: the
// bounds [least, least, greatest, greatest] of two axes.
inline Ints truncateLeastCeilGreatest(Floats v) {
    const Ints down = __builtin_convertvector(v, Ints);
    const Ints ceilLanes = {0, 0, -1, -1};
    // Exact: a value of 2^23 or more is whole, so converting back loses nothing.
    return down - ((__builtin_convertvector(down, Floats) < v) & ceilLanes);
}

// The three corners' (x, y) as [p0, p1] and [p2, p2].
inline void cornerPairs(const float3 &p0, const float3 &p1, const float3 &p2, Floats &first, Floats &second) {
    first = Floats{p0.x, p0.y, p1.x, p1.y};
    second = Floats{p2.x, p2.y, p2.x, p2.y};
}

// Quarter-pixel bounds [ulx, uly, lrx, lry] of a triangle's screen positions, as screenBounds of
// each corner in turn gives them; false when a corner has no finite value. Truncation and the
// ceiling keep order, so within 2^29 pixels the bounds of the corners' least and greatest
// coordinates are the same.
bool triangleBounds(const float3 &p0, const float3 &p1, const float3 &p2, Ints &bounds) {
    Floats first, second;
    cornerPairs(p0, p1, p2, first, second);
    constexpr int32_t Near = 0x4E000000; // 2^29
    if (allBelow(first, Near) && allBelow(second, Near)) {
        // No NaN here: a zero's sign, the only thing the order of comparisons could change,
        // truncates alike.
        const Floats least = __builtin_ia32_minps(first, second), greatest = __builtin_ia32_maxps(first, second);
        const Floats leastXY = __builtin_ia32_minps(least, __builtin_shufflevector(least, least, 2, 3, 0, 1));
        const Floats greatestXY = __builtin_ia32_maxps(greatest, __builtin_shufflevector(greatest, greatest, 2, 3, 0, 1));
        // Within 2^29 pixels, scaling by 4 is exact and the quarter-pixel ceiling fits in 32 bits.
        const Floats v = __builtin_shufflevector(leastXY, greatestXY, 0, 1, 4, 5) * Floats{4.0f, 4.0f, 1.0f, 1.0f};
        const Ints greatestLanes = {0, 0, -1, -1};
        const Ints r = truncateLeastCeilGreatest(v), twice = r + (r & greatestLanes);
        bounds = twice + (twice & greatestLanes);
        return true;
    }
    FixedRect b;
    const bool drawn = screenBounds(p0, b.ulx, b.uly, b.lrx, b.lry) && screenBounds(p1, b.ulx, b.uly, b.lrx, b.lry) &&
                       screenBounds(p2, b.ulx, b.uly, b.lrx, b.lry);
    bounds = Ints{b.ulx, b.uly, b.lrx, b.lry};
    return drawn;
}

// Each corner with finite texture coordinates as [s, t, -s, -t] into a running minimum: it then
// holds the least and, negated, the greatest coordinates. A corner with a coordinate that is not
// finite takes no part.
inline void addTexcoords(const float2 &t, Floats &running) {
    const Floats signs = {1.0f, 1.0f, -1.0f, -1.0f};
    constexpr int32_t Infinity = 0x7F800000;
    const Floats v = Floats{t.x, t.y, t.x, t.y};
    if (allBelow(v, Infinity)) {
        running = __builtin_ia32_minps(v * signs, running);
    }
}

// Whole texel bounds [minS, minT, maxS, maxT] of a running minimum (least ones truncated,
// greatest ones rounded up, beyond 32 bits saturated); false when no corner had finite
// coordinates.
bool texelBounds(Floats running, Ints &out) {
    if (!(running[0] < __builtin_inff())) {
        return false;
    }
    const Floats v = running * Floats{1.0f, 1.0f, -1.0f, -1.0f};
    if (allBelow(v, 0x4F000000)) { // 2^31
        out = truncateLeastCeilGreatest(v);
        return true;
    }
    int32_t s0 = 0, t0 = 0, s1 = 0, t1 = 0, unused = 0;
    truncateAndCeilToInt32(v[0], s0, unused);
    truncateAndCeilToInt32(v[1], t0, unused);
    truncateAndCeilToInt32(v[2], unused, s1);
    truncateAndCeilToInt32(v[3], unused, t1);
    out = Ints{s0, t0, s1, t1};
    return true;
}

} // namespace

void RSP::TriangleRun::lookUpWorkload() {
    mergeBounds();
    workload = &state.workload();
    pair = nullptr;
    const DrawData &dd = workload->drawData;
    vertexCount = dd.vertexCount();
    worldIndices = dd.worldIndices.data();
    texcoords = dd.texcoords.data();
    screenPositions = dd.screenPositions.data();
}

// Truncation and rounding up keep order, so the texel bounds of the run's least and greatest
// coordinates are the union of each triangle's; the tiles already hold every bound merged before,
// so those of triangles within them change nothing either way. A box's union with others, cut to
// the scissor, is the union of each box cut to it, for the boxes that reach into it.
void RSP::TriangleRun::mergeBounds() {
    Floats least;
    std::memcpy(&least, texcoordLeast, sizeof(least));
    Ints texels;
    if (texelBounds(least, texels)) {
        int32_t *held = state.callTexelBounds;
        if (texels[0] < held[0] || texels[1] < held[1] || texels[2] > held[2] || texels[3] > held[3]) {
            held[0] = std::min(held[0], texels[0]);
            held[1] = std::min(held[1], texels[1]);
            held[2] = std::max(held[2], texels[2]);
            held[3] = std::max(held[3], texels[3]);
            rdp.updateCallTexelBounds(texels[0], texels[1], texels[2], texels[3]);
        }
        for (float &f : texcoordLeast) f = __builtin_inff();
    }
    if (scissored) {
        pair->scissorRect.merge(anyVisible ? scissor : FixedRect());
        const FixedRect union_(drawn[0], drawn[1], drawn[2], drawn[3]);
        if (!union_.isNull()) {
            const FixedRect r = union_.intersection(scissor);
            pair->drawColorRect.merge(r);
            if (rsp.otherMode().L & 0x20) {
                pair->drawDepthRect.merge(r);
            }
            drawn[0] = drawn[1] = INT32_MAX;
            drawn[2] = drawn[3] = INT32_MIN;
        }
        scissored = false;
        anyVisible = false;
    }
}

void RSP::TriangleRun::draw(uint32_t a, uint32_t b, uint32_t c, bool rawIndices) {
    // The triangle and the projection it may append.
    if (!state.spendRecords(2)) {
        return;
    }
    const uint32_t mode = rsp.geometryMode(), cullBoth = rsp.cullBothMask;
    if ((mode & cullBoth) == cullBoth) {
        return;
    }
    if (workload == nullptr) {
        lookUpWorkload();
    }
    uint32_t corners[3] = {a, b, c};
    if ((mode & cullBoth) == rsp.cullFrontMask) {
        std::swap(corners[0], corners[2]);
    }
    // Resolve the corners first: slots index the 256-entry cache, and the cache can still name
    // vertices of an earlier workload that no longer exist in this one's draw data.
    uint32_t indices[3];
    for (int i = 0; i < 3; i++) {
        if (!rawIndices && corners[i] >= MaxVertices) {
            return;
        }
        indices[i] = rawIndices ? corners[i] : rsp.vertexIndices[corners[i]];
        if (indices[i] >= vertexCount) {
            return;
        }
    }

    // Any change of state below may read the bounds merged so far, and may add a frame-buffer
    // pair, a projection or a workload: the next triangle looks them up again and checks
    // everything.
    bool changed = false;
    if (rdp.colorImageChanged || rdp.depthImageChanged) {
        mergeBounds();
        rdp.checkFramebufferPair();
        changed = true;
    }
    if (changed || !projectionHeld) {
        const Projection::Type type = rsp.getCurrentProjectionType();
        if (!workload->currentFramebufferPair().inProjection(rsp.curViewProjIndex, type)) {
            mergeBounds();
            state.flush();
            rsp.addCurrentProjection(type);
            changed = true;
        }
    }
    DrawCall &call = state.drawCall;
    const Texture &texture = rsp.texture;
    if (call.textureOn != bool(texture.on) || call.textureTile != texture.tile || call.textureLevels != texture.levels) {
        call.textureOn = texture.on;
        call.textureTile = texture.tile;
        call.textureLevels = texture.levels;
        state.updateDrawStatusAttribute(DrawAttribute::Texture);
    }
    // Unchanged state, the usual case, is told by the flags alone.
    if (state.drawStatus.isChanged()) {
        mergeBounds();
        if (state.checkDrawState()) {
            state.loadDrawState();
        }
        changed = true;
    }
    if (changed || pair == nullptr) {
        pair = &workload->currentFramebufferPair();
    }
    projectionHeld = !changed;

    const uint32_t i0 = indices[0], i1 = indices[1], i2 = indices[2];
    if (!rawIndices) {
        rsp.usedVertexBits[corners[0]] = true;
        rsp.usedVertexBits[corners[1]] = true;
        rsp.usedVertexBits[corners[2]] = true;
    }
    const uint16_t w0 = worldIndices[i0], w1 = worldIndices[i1], w2 = worldIndices[i2];
    call.minTransformIndex = std::min(call.minTransformIndex, std::min(w0, std::min(w1, w2)));
    call.maxTransformIndex = std::max(call.maxTransformIndex, std::max(w0, std::max(w1, w2)));
    std::vector<uint32_t> &faces = workload->drawData.faceIndices;
    faces.push_back(i0);
    faces.push_back(i1);
    faces.push_back(i2);
    Floats least;
    std::memcpy(&least, texcoordLeast, sizeof(least));
    addTexcoords(texcoords[i0], least);
    addTexcoords(texcoords[i1], least);
    addTexcoords(texcoords[i2], least);
    std::memcpy(texcoordLeast, &least, sizeof(least));

    const float3 &p0 = screenPositions[i0], &p1 = screenPositions[i1], &p2 = screenPositions[i2];
    bool visible = true;
    if (mode & cullBoth) {
        const float d = (p2.x - p0.x) * (p1.y - p0.y) - (p2.y - p0.y) * (p1.x - p0.x);
        visible = !(d < 0.0f);
    }
    const FixedRect &sc = rdp.scissor();
    if (!sc.isNull()) {
        scissor = sc;
        scissored = true;
        anyVisible = anyVisible || visible;
        // A box reaches into the scissor when it is not null and each of its edges lies on the
        // scissor's side of the opposite edge; only such boxes of visible triangles join the
        // union. Worked in four lanes, without a branch.
        Ints b;
        const bool bounded = triangleBounds(p0, p1, p2, b);
        const Ints s = {sc.ulx, sc.uly, sc.lrx, sc.lry};
        const Ints upperLeft = __builtin_shufflevector(b, s, 0, 1, 4, 5), lowerRight = __builtin_shufflevector(s, b, 2, 3, 6, 7);
        // A lane comparison gives all ones where it holds.
        const Ints outside = (upperLeft > lowerRight) | (b > __builtin_shufflevector(b, b, 2, 3, 2, 3));
        const bool joins = visible && bounded && _mm_movemask_ps(_mm_castsi128_ps(__m128i(outside))) == 0;
        Ints united;
        std::memcpy(&united, drawn, sizeof(united));
        const Ints upperLanes = {-1, -1, 0, 0};
        const Ints take = ((united > b) & upperLanes) | ((b > united) & ~upperLanes);
        const Ints chosen = joins ? take : Ints{};
        united = (b & chosen) | (united & ~chosen);
        std::memcpy(drawn, &united, sizeof(united));
    }
    call.triangleCount++;
    if (changed) {
        workload = nullptr;
    }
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
