// RSP model: the world-transform step, vertex loads, lights, fog and texture generation.
#include <cmath>
#include <cstring>

#include "prism/common/matrix_math.h"
#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"

namespace Prism {

void RSP::appendWorldTransform(const float4x4 &m) {
    Workload &workload = state->workload();
    DrawData &dd = workload.drawData;
    const int t = modelMatrixStackSize - 1;
    curWorldIndex = uint16_t(dd.worldTransforms.size());
    dd.worldTransforms.push_back(m);
    workload.transformAddressMap.insert(modelMatrixPhysicalAddressStack[t], uint32_t(dd.worldTransformGroupIndices.size()));
    dd.worldTransformGroupIndices.push_back(worldGroupIndex);
    dd.worldTransformSegmentedAddresses.push_back(modelMatrixSegmentedAddressStack[t]);
    dd.worldTransformPhysicalAddresses.push_back(modelMatrixPhysicalAddressStack[t]);
    dd.worldTransformVertexStarts.push_back(dd.vertexCount());
}

void RSP::worldTransformStep() {
    DrawData &dd = state->workload().drawData;
    if (worldGroupChanged) {
        worldGroupIndex = uint32_t(dd.transformGroups.size());
        dd.transformGroups.push_back(worldGroupStack[worldGroupStackSize - 1]);
        worldGroupChanged = false;
    }
    if (modelViewProjChanged) {
        computeModelViewProj();
        appendWorldTransform(mul(modelMatrixStack[modelMatrixStackSize - 1], viewProjMatrixFloat));
    } else if (modelViewProjInserted) {
        modelViewProjInserted = false;
        const int p = projectionMatrixStackSize - 1;
        if (!invViewProjValid) {
            invViewProjMatrixStack[p] = inverseMatrix(viewProjMatrixStack[p]);
            invViewProjValid = true;
        }
        appendWorldTransform(mul(mul(modelViewProjMatrix, invViewProjMatrixStack[p]), viewProjMatrixFloat));
    }
    if (currentProjectionIndex < 0 || projectionChanged || viewportChanged) {
        state->flush();
        addCurrentProjection(getCurrentProjectionType());
    }
}

namespace {

// A load names whole cache slots and lies inside guest memory, or nothing of it is read.
bool loadFits(const GuestMemory &m, uint32_t address, uint32_t count, uint32_t firstSlot, uint32_t stride) {
    return firstSlot < RSP::MaxVertices && firstSlot + count <= RSP::MaxVertices && m.valid(address, uint64_t(count) * stride);
}

// The fields every vertex form keeps at the same offsets: position at 0, texture coordinates at 8.
void readPositionAndTexcoord(const GuestMemory &m, uint32_t v, RSP::Vertex &dst) {
    dst.x = m.readS16(v);
    dst.y = m.readS16(v + 2);
    dst.z = m.readS16(v + 4);
    dst.s = m.readS16(v + 8);
    dst.t = m.readS16(v + 10);
}

// The flag word at 6 and the colour bytes at 12 of the 16- and 24-byte forms.
void readFlagAndColor(const GuestMemory &m, uint32_t v, RSP::Vertex &dst) {
    dst.flag = m.readU16(v + 6);
    for (uint32_t c = 0; c < 4; c++) dst.color[c] = m.readU8(v + 12 + c);
}

} // namespace

void RSP::setVertex(uint32_t address, uint32_t count, uint32_t firstSlot) {
    const uint32_t a = fromSegmentedMasked(address);
    if (!loadFits(state->memory, a, count, firstSlot, 16)) {
        return;
    }
    const GuestMemory &m = state->memory;
    if ((a & 3) == 0) {
        // Whole guest words (the range is checked above): each halfword and byte is a part of one.
        const uint8_t *src = m.data() + a;
        for (uint32_t i = 0; i < count; i++) {
            uint32_t w[4];
            std::memcpy(w, src + 16 * i, 16);
            Vertex &dst = vertices[firstSlot + i];
            dst.x = int16_t(w[0] >> 16);
            dst.y = int16_t(w[0]);
            dst.z = int16_t(w[1] >> 16);
            dst.flag = uint16_t(w[1]);
            dst.s = int16_t(w[2] >> 16);
            dst.t = int16_t(w[2]);
            for (uint32_t c = 0; c < 4; c++) dst.color[c] = uint8_t(w[3] >> (24 - 8 * c));
        }
    } else {
        for (uint32_t i = 0; i < count; i++) {
            Vertex &dst = vertices[firstSlot + i];
            readPositionAndTexcoord(m, a + 16 * i, dst);
            readFlagAndColor(m, a + 16 * i, dst);
        }
    }
    setVertexCommon<true, 16>(a, firstSlot, firstSlot + count);
}

void RSP::setVertexPD(uint32_t address, uint32_t count, uint32_t firstSlot) {
    const uint32_t a = fromSegmentedMaskedPD(address);
    if (!loadFits(state->memory, a, count, firstSlot, 12)) {
        return;
    }
    const GuestMemory &m = state->memory;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t v = a + 12 * i;
        Vertex &dst = vertices[firstSlot + i];
        readPositionAndTexcoord(m, v, dst);
        const uint32_t colorAddress = vertexColorPDAddress + m.readU8(v + 7);
        for (uint32_t c = 0; c < 4; c++) dst.color[c] = m.readU8(colorAddress + c);
    }
    setVertexCommon<true, 12>(a, firstSlot, firstSlot + count);
}

void RSP::setVertexEXV1(uint32_t address, uint32_t count, uint32_t firstSlot) {
    const uint32_t a = fromSegmentedMasked(address);
    if (!loadFits(state->memory, a, count, firstSlot, 24)) {
        return;
    }
    const GuestMemory &m = state->memory;
    DrawData &dd = state->workload().drawData;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t v = a + 24 * i;
        Vertex &dst = vertices[firstSlot + i];
        readPositionAndTexcoord(m, v, dst);
        readFlagAndColor(m, v, dst);
        const int16_t px = m.readS16(v + 16), py = m.readS16(v + 18), pz = m.readS16(v + 20);
        dd.positionDeltas.push_back({float(dst.x - px), float(dst.y - py), float(dst.z - pz)});
        dd.texcoordDeltas.push_back({0.0f, 0.0f});
    }
    setVertexCommon<false, 24>(a, firstSlot, firstSlot + count);
}

void RSP::appendLightRecord(uint32_t slot, bool pointLighting) {
    const Light &l = lights[slot];
    interop::RSPLight r;
    r.col = {l.col(0) / 255.0f, l.col(1) / 255.0f, l.col(2) / 255.0f};
    r.colc = {l.colc(0) / 255.0f, l.colc(1) / 255.0f, l.colc(2) / 255.0f};
    if (pointLighting && l.kc() != 0) {
        r.posDir = {float(l.pos(0)), float(l.pos(1)), float(l.pos(2))};
        r.kc = l.kc();
        r.kl = l.kl();
        r.kq = l.kq();
    } else {
        r.posDir = mul(float3(float(l.dir(0)), float(l.dir(1)), float(l.dir(2))), viewProjMatrixFloat3x3);
    }
    state->workload().drawData.lights.push_back(r);
}

template <bool zeroVelocities, uint32_t stride>
void RSP::setVertexCommon(uint32_t address, uint32_t firstSlot, uint32_t endSlot) {
    // Charged before anything is added: the vertices, and the transforms, projection and lights
    // this load may append.
    if (!state->spendVertices(endSlot > firstSlot ? endSlot - firstSlot : 0) || !state->spendRecords(lightCount + 4)) {
        return;
    }
    worldTransformStep();
    DrawData &dd = state->workload().drawData;
    const uint32_t mode = geometryMode();

    if (mode & G_LIGHTING) {
        if (lightsChanged) {
            const GBI *gbi = state->ext.interpreter != nullptr ? state->ext.interpreter->currentGBI : nullptr;
            const bool pointLighting = gbi != nullptr && gbi->flags.pointLighting && (mode & G_POINT_LIGHTING);
            lastLightsIndex = uint32_t(dd.lights.size());
            lastLightsCount = lightCount + 1;
            for (uint32_t i = 0; i <= lightCount; i++) appendLightRecord(i, pointLighting);
            state->updateDrawStatusAttribute(DrawAttribute::Lights);
            lightsChanged = false;
        }
        curLightIndex = uint16_t(lastLightsIndex);
        curLightCount = uint8_t(lastLightsCount);
    } else {
        curLightIndex = 0;
        curLightCount = 0;
    }

    if (mode & G_FOG) {
        if (fogChanged) {
            lastFogIndex = uint32_t(dd.fogs.size());
            dd.fogs.push_back(fog);
            fogChanged = false;
        }
        curFogIndex = uint16_t(lastFogIndex + 1);
    } else {
        curFogIndex = 0;
    }

    const bool texgen = (mode & G_LIGHTING) && (mode & G_TEXTURE_GEN);
    if (texgen) {
        if (lookAtChanged) {
            lastLookAtIndex = uint32_t(dd.lookAts.size());
            dd.lookAts.push_back({mul(lookAt[0], viewProjMatrixFloat3x3), mul(lookAt[1], viewProjMatrixFloat3x3)});
            lookAtChanged = false;
        }
        curLookAtIndex = uint16_t(1u | ((mode & G_TEXTURE_GEN_LINEAR) ? 2u : 0u) | (lastLookAtIndex << 2));
    } else {
        curLookAtIndex = 0;
    }

    // One pass appends to every array: each append stores its array's end and the next one
    // loads it again, so the arrays' appends overlap instead of waiting on one another.
    const uint32_t base = dd.vertexCount();
    const uint32_t count = endSlot - firstSlot;
    // A coordinate times its scale fits in 32 bits exactly, and the one rounding, to float, is
    // the same before or after the power-of-two scaling, so the integer product gives what a
    // product of doubles gives; but for a zero scale, where the doubles keep a negative
    // coordinate's sign on the zero.
    const int32_t sc = texture.sc, tc = texture.tc;
    const bool wholeProducts = sc != 0 && tc != 0;
    const auto scaled = [](int16_t c, int32_t scale, bool whole) {
        return whole ? float(c * scale) * 0x1p-21f : float(double(c) * double(scale) * 0x1p-21);
    };
    const float2 generated = {float(texture.sc), float(texture.tc)};
    for (uint32_t i = firstSlot; i < endSlot; i++) {
        const Vertex &v = vertices[i];
        dd.positions.push_back({float(v.x), float(v.y), float(v.z)});
        uint32_t color;
        std::memcpy(&color, v.color, 4);
        dd.colors.push_back(color);
        dd.viewProjIndices.push_back(curViewProjIndex);
        dd.worldIndices.push_back(curWorldIndex);
        dd.fogIndices.push_back(curFogIndex);
        dd.lightIndices.push_back(curLightIndex);
        dd.lightCounts.push_back(curLightCount);
        dd.lookAtIndices.push_back(curLookAtIndex);
        vertexIndices[i] = base + (i - firstSlot);
        usedVertexBits.reset(i);
        if constexpr (zeroVelocities) {
            dd.positionDeltas.push_back({0.0f, 0.0f, 0.0f});
            dd.texcoordDeltas.push_back({0.0f, 0.0f});
        }
        dd.texcoords.push_back(texgen ? generated : float2(scaled(v.s, sc, wholeProducts), scaled(v.t, tc, wholeProducts)));
    }

    readExtendedVertexSegment<stride>(address, firstSlot, endSlot, base, 0, dd.positions);
    readExtendedVertexSegment<stride>(address, firstSlot, endSlot, base, 1, dd.positionDeltas);

    using Lanes = float __attribute__((vector_size(16)));
    const float4x4 &mvp = modelViewProjMatrix;
    const Lanes row0 = {mvp[0].x, mvp[0].y, mvp[0].z, mvp[0].w}, row1 = {mvp[1].x, mvp[1].y, mvp[1].z, mvp[1].w};
    const Lanes row2 = {mvp[2].x, mvp[2].y, mvp[2].z, mvp[2].w}, row3 = {mvp[3].x, mvp[3].y, mvp[3].z, mvp[3].w};
    const RSPViewport &vp = viewportStack[viewportStackSize - 1];
    const Lanes scale = {vp.scale.x, vp.scale.y, vp.scale.z, 0.0f}, translate = {vp.translate.x, vp.translate.y, vp.translate.z, 0.0f};
    for (uint32_t k = base; k < base + count; k++) {
        const float3 &p = dd.positions[k];
        // The row-vector product in the order mul() sums it (w is 1, so the last row is added
        // as it stands).
        const Lanes c = row0 * p.x + row1 * p.y + row2 * p.z + row3;
        dd.transformedPositions.push_back({c[0], c[1], c[2], c[3]});
        // w can be 0 or tiny: the quotients are then non-finite, and every later use of screen
        // positions as integers tests for that.
        // The three quotients in one division (each lane rounds as its own would).
        const Lanes q = Lanes{c[0], -c[1], c[2], 1.0f} / Lanes{c[3], c[3], c[3], c[3]};
        const Lanes s = q * scale + translate;
        dd.screenPositions.push_back({s[0], s[1], s[2]});
    }
}

template <uint32_t stride>
void RSP::readExtendedVertexSegment(uint32_t address, uint32_t firstSlot, uint32_t endSlot, uint32_t dstIndex,
                                    uint32_t segment, std::vector<float3> &out) {
    if (!vertexSegmentEnabled[segment]) {
        return;
    }
    const uint32_t data = fromSegmentedMasked(vertexSegmentDataAddresses[segment]);
    const uint32_t base = fromSegmentedMasked(vertexSegmentBaseAddresses[segment]);
    // A load below the segment's base has no entry in it; the unsigned difference would wrap.
    if (address < base) {
        return;
    }
    const uint64_t first = (address - base) / stride;
    const uint32_t count = endSlot - firstSlot;
    const uint64_t start = uint64_t(data) + 12 * first;
    if (start > UINT32_MAX || !state->memory.valid(uint32_t(start), uint64_t(count) * 12) ||
        uint64_t(dstIndex) + count > out.size()) {
        return;
    }
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t a = uint32_t(start) + 12 * k;
        out[dstIndex + k] = {state->memory.readF32(a), state->memory.readF32(a + 4), state->memory.readF32(a + 8)};
    }
}

template void RSP::setVertexCommon<true, 16>(uint32_t, uint32_t, uint32_t);
template void RSP::setVertexCommon<true, 12>(uint32_t, uint32_t, uint32_t);
template void RSP::setVertexCommon<false, 24>(uint32_t, uint32_t, uint32_t);

} // namespace Prism
