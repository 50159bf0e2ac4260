// RSP model: construction, addresses, matrices, projections, matrix groups and modes.
#include "prism/interpreter/rsp.h"

#include <cmath>
#include <cstring>

#include "prism/common/fixed_matrix.h"
#include "prism/common/matrix_math.h"
#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/rdp.h"

namespace Prism {

RSP::RSP(State *state) {
    // Every member starts from zero before the reset values are applied.
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
    // Stored after the memset, which would otherwise zero the pointer again.
    this->state = state;
    // Default entries may differ from zeroed bytes. reset() rebuilds just entry 0, so the deeper
    // entries get their defaults here.
    for (uint32_t i = 0; i < GroupStackSize; i++) {
        worldGroupStack[i] = TransformGroup();
        projGroupStack[i] = TransformGroup();
    }
    reset();
}

// Brings each stack back to one entry. Accessors read index size - 1, so a size must never fall
// below 1. The masks and noN that setGBI() fills in are left as they are.
void RSP::reset() {
    // The matrices become all zero, not identity, so multiplying onto the model stack before a
    // load still gives zero.
    for (float4x4 &m : modelMatrixStack) {
        for (int r = 0; r < 4; r++) m[r] = float4(0.0f);
    }
    std::memset(modelMatrixSegmentedAddressStack, 0, sizeof(modelMatrixSegmentedAddressStack));
    std::memset(modelMatrixPhysicalAddressStack, 0, sizeof(modelMatrixPhysicalAddressStack));
    modelMatrixStackSize = 1;
    // Clearing the bottom entries is enough, as pushProjectionMatrix() copies into a higher entry
    // before it becomes the top.
    for (float4x4 *stack : {viewMatrixStack, projMatrixStack, viewProjMatrixStack, invViewProjMatrixStack}) {
        for (int r = 0; r < 4; r++) stack[0][r] = float4(0.0f);
    }
    projectionMatrixStackSize = 1;
    curViewProjIndex = 0;
    curWorldIndex = 0;
    curFogIndex = 0;
    curLightIndex = 0;
    curLookAtIndex = 0;
    curLightCount = 0;
    projectionChanged = false;
    invViewProjValid = false;
    viewportChanged = false;
    for (int r = 0; r < 4; r++) modelViewProjMatrix[r] = float4(0.0f);
    modelViewProjChanged = false;
    modelViewProjInserted = false;
    // -1 stands until addCurrentProjection() stores a real index.
    currentProjectionIndex = -1;
    viewportStack[0] = RSPViewport();
    viewportStackSize = 1;
    clipRatios[0] = 1;
    clipRatios[1] = 1;
    clipRatios[2] = -1;
    clipRatios[3] = -1;
    std::memset(vertices, 0, sizeof(vertices));
    std::memset(vertexIndices, 0, sizeof(vertexIndices));
    usedVertexBits.reset();
    std::memset(lights, 0, sizeof(lights));
    lightCount = 0;
    lastFogIndex = 0;
    lastLightsIndex = 0;
    lastLightsCount = 0;
    lastLookAtIndex = 0;
    vertexColorPDAddress = 0;
    fogChanged = true;
    lightsChanged = false;
    lookAtChanged = true;
    lookAt[0] = float3();
    lookAt[1] = float3();
    otherModeStack[0] = {0, 0x00080CFF};
    otherModeStackSize = 1;
    geometryModeStack[0] = 0x00800000;
    geometryModeStackSize = 1;
    texture = Texture();
    fog = interop::RSPFog();
    std::memset(segments, 0, sizeof(segments));
    clearExtended();
}

// Returns the extended state to its defaults. Both group stacks shrink to one default entry, and
// their indices go back to 0.
void RSP::clearExtended() {
    viewportAlignOrigin = 0x0800;
    viewportAlignOffsetX = 0;
    viewportAlignOffsetY = 0;
    viewportOriginStack[0] = 0x0800;
    vertexTestZMode = 0;
    vertexTestZIndex = 0;
    worldGroupStack[0] = TransformGroup();
    worldGroupStackSize = 1;
    worldGroupChanged = false;
    worldGroupIndex = 0;
    projGroupStack[0] = TransformGroup();
    projGroupStackSize = 1;
    projGroupChanged = false;
    projGroupIndex = 0;
    viewMatrixFloat = float4x4();
    projMatrixFloat = float4x4();
    viewProjMatrixFloat = float4x4();
    viewProjMatrixFloat3x3 = float3x3();
    invViewMatrixFloat = float4x4();
    invProjMatrixFloat = float4x4();
    invViewProjMatrixFloat = float4x4();
    for (int i = 0; i < 2; i++) {
        vertexSegmentDataAddresses[i] = 0;
        vertexSegmentBaseAddresses[i] = 0;
        vertexSegmentEnabled[i] = false;
    }
    forceBranchFlag = false;
}

// Bits 24 to 27 pick the segment and the low 24 bits are the offset: with segments[6] =
// 0x00200000, 0x06001234 gives 0x00201234. The sum is not masked or aligned, unlike in
// fromSegmentedMasked().
uint32_t RSP::fromSegmented(uint32_t address) const {
    // With extended RDRAM, a set top bit marks an address that is already resolved, so the segment
    // table is skipped.
    if (state->extended.extendedRDRAM && (address & 0x80000000u)) {
        return address;
    }
    return segments[(address >> 24) & 0xF] + (address & 0xFFFFFF);
}

// Gives the address used to read guest memory, cut to 24 bits and rounded down to 8 bytes: a sum
// of 0x0020123C becomes 0x00201238. Extended addresses lose their top bit instead and are neither
// cut nor aligned.
uint32_t RSP::fromSegmentedMasked(uint32_t address) const {
    if (state->extended.extendedRDRAM) {
        if (address & 0x80000000u) {
            return address - 0x80000000u;
        }
        const uint32_t sum = segments[(address >> 24) & 0xF] + (address & 0xFFFFFF);
        // The segment base itself may be an extended address. With segments[2] = 0x81000000,
        // address 0x02000010 sums to 0x81000010 and gives 0x01000010, which a 24-bit cut would
        // have reduced to 0x000010.
        return (sum & 0x80000000u) ? sum - 0x80000000u : sum & 0xFFFFF8;
    }
    return (segments[(address >> 24) & 0xF] + (address & 0xFFFFFF)) & 0xFFFFF8;
}

// Same steps as fromSegmentedMasked(), but aligned to 4 bytes: a sum of 0x0020123C stays whole
// here, where the other rounds it down to 0x00201238.
uint32_t RSP::fromSegmentedMaskedPD(uint32_t address) const {
    if (state->extended.extendedRDRAM) {
        if (address & 0x80000000u) {
            return address - 0x80000000u;
        }
        const uint32_t sum = segments[(address >> 24) & 0xF] + (address & 0xFFFFFF);
        return (sum & 0x80000000u) ? sum - 0x80000000u : sum & 0xFFFFFC;
    }
    return (segments[(address >> 24) & 0xF] + (address & 0xFFFFFF)) & 0xFFFFFC;
}

// The index wraps to the sixteen slots. The base is kept whole, including the top bit that the
// masked lookups test after adding the offset.
void RSP::setSegment(uint32_t index, uint32_t address) { segments[index & 0xF] = address; }

void RSP::setGBI(const GBI *gbi) {
    noN = gbi->flags.noN;
    const auto constant = [gbi](F3DENUM id) {
        const auto it = gbi->constants.find(id);
        // A constant the GBI does not define becomes 0, so a test such as `params & pushMask` is
        // then never true.
        return it == gbi->constants.end() ? 0u : it->second;
    };
    projMask = constant(F3DENUM::G_MTX_PROJECTION);
    loadMask = constant(F3DENUM::G_MTX_LOAD);
    pushMask = constant(F3DENUM::G_MTX_PUSH);
    shadingSmoothMask = constant(F3DENUM::G_SHADING_SMOOTH);
    cullFrontMask = constant(F3DENUM::G_CULL_FRONT);
    cullBothMask = constant(F3DENUM::G_CULL_BOTH);
}

// Reads a fixed-point matrix and applies it. If the copy fails, no stack or flag changes. The
// address is passed on unresolved because matrixCommon() records both of its forms.
void RSP::matrix(uint32_t address, uint8_t params) {
    FixedMatrix fm;
    if (!state->memory.copyHost(fromSegmentedMasked(address), &fm, sizeof(fm))) {
        return;
    }
    matrixCommon(fm.toMatrix4x4(), address, params);
}

namespace {

bool readFloatMatrix(const GuestMemory &memory, uint32_t address, float4x4 &m) {
    // The whole 64-byte range is checked before the first read, so `m` is either filled completely
    // or left alone.
    if (!memory.valid(address, 64)) {
        return false;
    }
    for (int i = 0; i < 16; i++) {
        // Row by row, four bytes per element: i = 6 reads offset 24 into row 1, column 2.
        m[i / 4][i % 4] = memory.readF32(address + 4 * uint32_t(i));
    }
    return true;
}

} // namespace

void RSP::matrixFloat(uint32_t address, uint8_t params) {
    float4x4 m;
    if (!readFloatMatrix(state->memory, fromSegmentedMasked(address), m)) {
        return;
    }
    matrixCommon(m, address, params);
}

// Shared end of the fixed-point and float paths. A new matrix multiplies from the left, so it acts
// on a vertex before what the stack already holds. The push bit matters for the model stack alone;
// the projection stack grows through pushProjectionMatrix().
void RSP::matrixCommon(const float4x4 &m, uint32_t segmentedAddress, uint8_t params) {
    if (params & projMask) {
        const int t = projectionMatrixStackSize - 1;
        if (params & loadMask) {
            // The combined matrix is kept next to separate view and projection parts. A load
            // recognised as a view-projection product is split; otherwise the whole matrix counts
            // as projection and the view part becomes a default matrix.
            viewProjMatrixStack[t] = m;
            if (isMatrixViewProj(m)) {
                matrixDecomposeViewProj(m, viewMatrixStack[t], projMatrixStack[t]);
            } else {
                projMatrixStack[t] = m;
                viewMatrixStack[t] = float4x4();
            }
        } else {
            viewProjMatrixStack[t] = mul(m, viewProjMatrixStack[t]);
            // An affine matrix that is not the identity is taken as camera movement and goes to
            // the view part; anything else goes to the projection part. The combined matrix above
            // takes both kinds.
            if (isMatrixAffine(m) && !isMatrixIdentity(m)) {
                viewMatrixStack[t] = mul(m, viewMatrixStack[t]);
            } else {
                projMatrixStack[t] = mul(m, projMatrixStack[t]);
            }
        }
        // These are the addresses of the latest matrix applied, not of the first load.
        // addCurrentProjection() files the transform under the physical one, which lets matrixId()
        // find it by address.
        projectionMatrixSegmentedAddressStack[t] = segmentedAddress;
        projectionMatrixPhysicalAddressStack[t] = fromSegmentedMasked(segmentedAddress);
        projectionChanged = true;
        invViewProjValid = false;
    } else {
        // The top is copied so that a multiply below builds on its parent. On a full stack the
        // push is dropped and the matrix is applied to the current top. The addresses need no
        // copy, as they are overwritten below.
        if ((params & pushMask) && modelMatrixStackSize <= int32_t(ModelStackSize - 1)) {
            modelMatrixStack[modelMatrixStackSize] = modelMatrixStack[modelMatrixStackSize - 1];
            modelMatrixStackSize++;
        }
        const int t = modelMatrixStackSize - 1;
        modelMatrixStack[t] = (params & loadMask) ? m : mul(m, modelMatrixStack[t]);
        modelMatrixSegmentedAddressStack[t] = segmentedAddress;
        modelMatrixPhysicalAddressStack[t] = fromSegmentedMasked(segmentedAddress);
    }
    // Either branch changes a factor of the combined matrix, so the cached product is out of date.
    modelViewProjChanged = true;
}

// The bottom entry always stays: with three entries, a count of 5 pops two and ignores the rest.
// The product is marked out of date when something was really popped.
void RSP::popMatrix(uint32_t count) {
    bool popped = false;
    while (count > 0 && modelMatrixStackSize > 1) {
        modelMatrixStackSize--;
        count--;
        popped = true;
    }
    if (popped) {
        modelViewProjChanged = true;
    }
}

// The six projection stacks share one size and must be copied together. No changed flag is raised,
// since the new top equals the old one. A push on a full stack is ignored.
void RSP::pushProjectionMatrix() {
    if (projectionMatrixStackSize > int32_t(StackSize - 1)) {
        return;
    }
    const int t = projectionMatrixStackSize - 1;
    viewMatrixStack[t + 1] = viewMatrixStack[t];
    projMatrixStack[t + 1] = projMatrixStack[t];
    viewProjMatrixStack[t + 1] = viewProjMatrixStack[t];
    invViewProjMatrixStack[t + 1] = invViewProjMatrixStack[t];
    projectionMatrixSegmentedAddressStack[t + 1] = projectionMatrixSegmentedAddressStack[t];
    projectionMatrixPhysicalAddressStack[t + 1] = projectionMatrixPhysicalAddressStack[t];
    projectionMatrixStackSize++;
}

void RSP::popProjectionMatrix() {
    if (projectionMatrixStackSize <= 1) {
        return;
    }
    projectionMatrixStackSize--;
    modelViewProjChanged = true;
    projectionChanged = true;
    // There is one validity flag for the top entry, not one per entry, so a pop has to clear it.
    invViewProjValid = false;
}

// Overwrites two neighbouring 16-bit halves of a matrix in place. Offsets 0xFF80 to 0xFFBF reach
// the model matrix, 0xFFC0 to 0xFFFF the view-projection, and 0x0000 to 0x003F the combined
// matrix.
void RSP::insertMatrix(uint32_t offset, uint32_t value) {
    offset &= 0xFFFF;
    // Adding 0x80 with 16-bit wrap turns the three windows into one range from 0 to 0xBF, so plain
    // comparisons can tell them apart.
    const uint32_t o = (offset + 0x80) & 0xFFFF;
    float4x4 *target = nullptr;
    uint32_t d = 0;
    if (o > 0xBF) {
        return;
    } else if (o >= 0x80) {
        target = &modelViewProjMatrix;
        d = offset;
        // Marks the combined matrix as written by hand. computeModelViewProj() clears the mark,
        // because its product replaces the inserted words.
        modelViewProjInserted = true;
    } else if (o >= 0x40) {
        target = &viewProjMatrixStack[projectionMatrixStackSize - 1];
        d = (offset + 64) & 0xFFFF;
        projectionChanged = true;
        invViewProjValid = false;
    } else {
        target = &modelMatrixStack[modelMatrixStackSize - 1];
        d = (offset + 128) & 0xFFFF;
    }
    // The first 32 bytes hold the sixteen integer halves, the last 32 the fractions, two bytes
    // each in row order. For d = 8 the row is 1 and the column 0: the value's upper half goes to
    // column 0, its lower half to column 1.
    if (d <= 31) {
        const uint32_t row = d >> 3, column = (d >> 1) & 3;
        FixedMatrix::modifyMatrix4x4Integer(*target, row, column, int16_t(value >> 16));
        FixedMatrix::modifyMatrix4x4Integer(*target, row, (column + 1) & 3, int16_t(value));
    } else {
        // Past the integer block the same layout repeats: d = 36 becomes 4, which is row 0, column
        // 2.
        d -= 32;
        const uint32_t row = d >> 3, column = (d >> 1) & 3;
        FixedMatrix::modifyMatrix4x4Fraction(*target, row, column, uint16_t(value >> 16));
        FixedMatrix::modifyMatrix4x4Fraction(*target, row, (column + 1) & 3, uint16_t(value));
    }
}

// Replaces the combined matrix directly and leaves the stacks as they are.
void RSP::forceMatrix(uint32_t address) {
    FixedMatrix fm;
    if (!state->memory.copyHost(fromSegmentedMasked(address), &fm, sizeof(fm))) {
        return;
    }
    modelViewProjMatrix = fm.toMatrix4x4();
    // The loaded matrix counts as current; leaving the flag set would mark it as waiting for a
    // recompute from the stacks.
    modelViewProjChanged = false;
    modelViewProjInserted = true;
}

void RSP::computeModelViewProj() {
    modelViewProjMatrix = mul(modelMatrixStack[modelMatrixStackSize - 1], viewProjMatrixStack[projectionMatrixStackSize - 1]);
    modelViewProjChanged = false;
    modelViewProjInserted = false;
}

void RSP::specialComputeModelViewProj() { computeModelViewProj(); }

// `target` and `inverse` refer to members of `rsp`, so they must be written before the combined
// matrices below are rebuilt from viewMatrixFloat and projMatrixFloat. A failed read leaves
// everything unchanged.
void setExtendedMatrixFloat(RSP &rsp, uint32_t address, float4x4 &target, float4x4 &inverse) {
    float4x4 m;
    if (!readFloatMatrix(rsp.state->memory, rsp.fromSegmentedMasked(address), m)) {
        return;
    }
    target = m;
    inverse = inverseMatrix(m);
    rsp.viewProjMatrixFloat = mul(rsp.viewMatrixFloat, rsp.projMatrixFloat);
    rsp.viewProjMatrixFloat3x3 = extract3x3(rsp.viewProjMatrixFloat);
    rsp.invViewProjMatrixFloat = inverseMatrix(rsp.viewProjMatrixFloat);
    // addCurrentProjection() multiplies these inverses into what it records, so a new projection
    // entry is needed even when the stacks did not change.
    rsp.projectionChanged = true;
    rsp.modelViewProjChanged = true;
    rsp.lightsChanged = true;
    rsp.lookAtChanged = true;
}

void RSP::setViewMatrixFloat(uint32_t address) { setExtendedMatrixFloat(*this, address, viewMatrixFloat, invViewMatrixFloat); }

void RSP::setProjectionMatrixFloat(uint32_t address) {
    setExtendedMatrixFloat(*this, address, projMatrixFloat, invProjMatrixFloat);
}

// Records the current projection in the workload's draw data, appending only what changed since
// the last call, then selects it in the current framebuffer pair.
void RSP::addCurrentProjection(Projection::Type type) {
    DrawData &dd = state->workload().drawData;
    if (projGroupChanged) {
        // The size before the push is the index of the new entry. The group goes first because the
        // projection entry below stores projGroupIndex.
        projGroupIndex = uint32_t(dd.transformGroups.size());
        dd.transformGroups.push_back(projGroupStack[projGroupStackSize - 1]);
        projGroupChanged = false;
    }
    Workload &workload = state->workload();
    if (projectionChanged || viewportChanged) {
        const int t = projectionMatrixStackSize - 1;
        // The arrays below grow together, so this one index serves them all. clipRatios takes four
        // values per entry: entry 3 starts at element 12.
        curViewProjIndex = uint16_t(dd.viewTransforms.size());
        // The map's value is the position the group index is about to take, so this must come
        // before the push_back on viewProjTransformGroupIndices.
        workload.transformAddressMap.insert(projectionMatrixPhysicalAddressStack[t],
                                            uint32_t(dd.viewProjTransformGroupIndices.size()));
        // Multiplying by the inverses from the left takes the extended float matrices back out of
        // stack matrices that start with them.
        dd.viewTransforms.push_back(mul(invViewMatrixFloat, viewMatrixStack[t]));
        dd.projTransforms.push_back(mul(invProjMatrixFloat, projMatrixStack[t]));
        dd.viewProjTransforms.push_back(mul(invViewProjMatrixFloat, viewProjMatrixStack[t]));
        dd.viewProjTransformGroupIndices.push_back(projGroupIndex);
        dd.viewports.push_back(viewportStack[viewportStackSize - 1]);
        dd.viewportOrigins.push_back(viewportOriginStack[viewportStackSize - 1]);
        dd.clipRatios.insert(dd.clipRatios.end(), {clipRatios[0], clipRatios[1], clipRatios[2], clipRatios[3]});
        projectionChanged = false;
        viewportChanged = false;
    }
    // Runs even when nothing was appended, as the projection type can differ while the index stays
    // the same.
    currentProjectionIndex = int32_t(workload.currentFramebufferPair().changeProjection(curViewProjIndex, type));
}

// Works in two ways: it edits groups already recorded for a matrix address, or it sets the group
// on top of the world or projection stack for what is drawn next.
void RSP::matrixId(uint32_t id, bool push, bool proj, bool decompose, const uint8_t settings[12], bool editGroup,
                   bool editByAddress) {
    if (editGroup && editByAddress) {
        DrawData &dd = state->workload().drawData;
        // One address may have been recorded several times, and each match is visited. For a
        // projection, `i` is the position that addCurrentProjection() stored in the map.
        state->workload().transformAddressMap.forEqual(fromSegmentedMasked(id), [&](uint32_t i) {
            uint32_t groupIndex;
            if (proj && i < dd.viewProjTransformGroupIndices.size()) {
                groupIndex = dd.viewProjTransformGroupIndices[i];
            } else if (i < dd.worldTransformGroupIndices.size()) {
                groupIndex = dd.worldTransformGroupIndices[i];
            } else {
                return;
            }
            if (groupIndex >= dd.transformGroups.size()) {
                return;
            }
            TransformGroup &group = dd.transformGroups[groupIndex];
            // Groups not marked editable keep their settings. An edit changes decompose and the
            // settings, never the id.
            if (group.editable != 1) {
                return;
            }
            group.decompose = decompose;
            group.setSettings(settings);
        });
        return;
    }
    TransformGroup *stack = proj ? projGroupStack : worldGroupStack;
    int32_t &size = proj ? projGroupStackSize : worldGroupStackSize;
    // The parent is not copied: id, decompose and settings are all assigned below. On a full stack
    // the top entry is overwritten instead.
    if (push && size <= int32_t(GroupStackSize - 1)) {
        size++;
    }
    TransformGroup &entry = stack[size - 1];
    entry.id = id;
    entry.decompose = decompose;
    entry.setSettings(settings);
    (proj ? projGroupChanged : worldGroupChanged) = true;
}

// The flag makes the uncovered group be appended again as a new entry. The bottom group is never
// popped.
void RSP::popMatrixId(uint8_t count, bool proj) {
    int32_t &size = proj ? projGroupStackSize : worldGroupStackSize;
    while (count > 0 && size > 1) {
        size--;
        count--;
        (proj ? projGroupChanged : worldGroupChanged) = true;
    }
}

void RSP::setGeometryMode(uint32_t bits) {
    geometryModeStack[geometryModeStackSize - 1] |= bits;
    state->updateDrawStatusAttribute(DrawAttribute::GeometryMode);
}

void RSP::clearGeometryMode(uint32_t bits) {
    geometryModeStack[geometryModeStackSize - 1] &= ~bits;
    state->updateDrawStatusAttribute(DrawAttribute::GeometryMode);
}

// The AND comes first, so a bit that is both cleared and set ends up set: mode 0x5 with mask 0x4
// and bits 0x3 gives 0x7.
void RSP::modifyGeometryMode(uint32_t andMask, uint32_t orBits) {
    uint32_t &mode = geometryModeStack[geometryModeStackSize - 1];
    mode = (mode & andMask) | orBits;
    state->updateDrawStatusAttribute(DrawAttribute::GeometryMode);
}

// The new top equals the old one, so the draw status needs no update; popGeometryMode() can change
// the mode and does report it.
void RSP::pushGeometryMode() {
    if (geometryModeStackSize <= int32_t(StackSize - 1)) {
        geometryModeStack[geometryModeStackSize] = geometryModeStack[geometryModeStackSize - 1];
        geometryModeStackSize++;
    }
}

void RSP::popGeometryMode() {
    if (geometryModeStackSize > 1) {
        geometryModeStackSize--;
        state->updateDrawStatusAttribute(DrawAttribute::GeometryMode);
    }
}

// The stack top and the RDP hold the same pair of words, so each change of the top is passed on.
void RSP::setOtherMode(uint32_t high, uint32_t low) {
    OtherMode &top = otherModeStack[otherModeStackSize - 1];
    top.H = high;
    top.L = low;
    state->rdp->setOtherMode(high, low);
}

namespace {

// Mask of `length` bits at `shift`, cut to 32 bits. The fields come from a command and reach
// 255, so lengths and shifts of 64 or more are clamped instead of shifting out of range.
uint32_t otherModeMask(uint32_t length, uint32_t shift) {
    if (length == 0 || shift >= 32) {
        return 0;
    }
    // The 64-bit type lets a length of 32 give a full mask. Bits pushed past bit 31 are lost in
    // the cast: length 8 at shift 28 gives 0xF0000000.
    const uint64_t bits = length >= 64 ? ~0ull : ((1ull << length) - 1);
    return uint32_t(bits << shift);
}

} // namespace

// `data` must already sit at its final bit position, since it is neither shifted nor masked. With
// L = 0x00080CFF, length 2, shift 0 and data 1, the result is 0x00080CFD.
void RSP::setOtherModeL(uint32_t length, uint32_t shift, uint32_t data) {
    OtherMode &top = otherModeStack[otherModeStackSize - 1];
    top.L = (top.L & ~otherModeMask(length, shift)) | data;
    state->rdp->setOtherMode(top.H, top.L);
}

void RSP::setOtherModeH(uint32_t length, uint32_t shift, uint32_t data) {
    OtherMode &top = otherModeStack[otherModeStackSize - 1];
    top.H = (top.H & ~otherModeMask(length, shift)) | data;
    state->rdp->setOtherMode(top.H, top.L);
}

void RSP::pushOtherMode() {
    if (otherModeStackSize <= int32_t(StackSize - 1)) {
        otherModeStack[otherModeStackSize] = otherModeStack[otherModeStackSize - 1];
        otherModeStackSize++;
    }
}

void RSP::popOtherMode() {
    if (otherModeStackSize > 1) {
        otherModeStackSize--;
        // The RDP still holds the popped words, so the uncovered pair is sent to it again.
        state->rdp->setOtherMode(otherMode().H, otherMode().L);
    }
}

void RSP::setObjRenderMode(uint32_t mode) {
    objRenderMode = mode;
    state->updateDrawStatusAttribute(DrawAttribute::ObjRenderMode);
}

void RSP::setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t sc, uint16_t tc) {
    // The level number becomes a count: level 0 is stored as 1. No draw status is raised here,
    // because TriangleRun::draw() compares the texture with the draw call and raises it there.
    texture = {tile, uint8_t(level + 1), on, sc, tc};
}

void RSP::setFog(int16_t mul, int16_t offset) {
    fog = {float(mul), float(offset)};
    fogChanged = true;
}

void RSP::setLight(uint8_t index, uint32_t address) {
    // Light numbers come from command fields wider than the eight slots.
    if (index >= MaxLights) {
        return;
    }
    const uint32_t a = fromSegmentedMasked(address);
    // All 16 bytes are checked first, so a slot is never left half written.
    if (!state->memory.valid(a, 16)) {
        return;
    }
    for (uint32_t i = 0; i < 16; i++) lights[index].bytes[i] = state->memory.readU8(a + i);
    lightsChanged = true;
}

void RSP::setLightColor(uint8_t index, uint32_t color) {
    if (index >= MaxLights) {
        return;
    }
    // The colour is stored twice, highest byte first: 0x11223344 puts 0x11 in bytes 0 and 4, and
    // 0x44 in bytes 3 and 7. Bytes 8 and up keep their values.
    for (int i = 0; i < 4; i++) {
        const uint8_t b = uint8_t(color >> (24 - 8 * i));
        lights[index].bytes[i] = b;
        lights[index].bytes[4 + i] = b;
    }
    lightsChanged = true;
}

void RSP::setLightCount(uint8_t count) {
    // Slot `lightCount` holds the ambient light, so at most seven directional lights fit.
    lightCount = count < MaxLights ? count : MaxLights - 1;
    lightsChanged = true;
}

// Reads a direction from the signed bytes 8 to 10 and scales it to length 1: (0, 0, 127) becomes
// (0, 0, 1). Index 1 fills the second slot, any other index the first.
void RSP::setLookAt(uint8_t index, uint32_t address) {
    const uint32_t a = fromSegmentedMasked(address);
    if (!state->memory.valid(a, 16)) {
        return;
    }
    float3 d(float(int8_t(state->memory.readU8(a + 8))), float(int8_t(state->memory.readU8(a + 9))),
             float(int8_t(state->memory.readU8(a + 10))));
    const float len = pmath::length(d);
    // A zero vector is stored as it is, which avoids dividing by zero.
    if (len > 0.0f) {
        d = d / len;
    }
    lookAt[index == 1 ? 1 : 0] = d;
    lookAtChanged = true;
}

// Stores both vectors as given; unlike setLookAt(), it does not normalise them.
void RSP::setLookAtVectors(float3 x, float3 y) {
    lookAt[0] = x;
    lookAt[1] = y;
    lookAtChanged = true;
}

void RSP::setClipRatioEdge(uint8_t edge, int16_t ratio) {
    // The edge comes from a move-word offset; only four clip words exist.
    if (edge >= 4) {
        return;
    }
    clipRatios[edge] = ratio;
    // Clip ratios are recorded in the same step as the viewport, so this flag gets them into the
    // draw data.
    viewportChanged = true;
}

// A ratio of 2 gives 2, 2, -2, -2, the same sign order as in reset().
void RSP::setClipRatioAll(int16_t ratio) {
    clipRatios[0] = ratio;
    clipRatios[1] = ratio;
    clipRatios[2] = int16_t(-ratio);
    clipRatios[3] = int16_t(-ratio);
    viewportChanged = true;
}

void RSP::setNoN(bool value) {
    if (value != noN) {
        // The flush comes before the change, so that triangles gathered so far are closed off
        // under the old value.
        state->flush();
        noN = value;
    }
}

void RSP::setViewport(uint32_t address) { setViewport(address, viewportAlignOrigin, viewportAlignOffsetX, viewportAlignOffsetY); }

void RSP::setViewport(uint32_t address, uint16_t origin, int16_t offsetX, int16_t offsetY) {
    const uint32_t a = fromSegmentedMasked(address);
    if (!state->memory.valid(a, 16)) {
        return;
    }
    const GuestMemory &m = state->memory;
    const int16_t sx = m.readS16(a), sy = m.readS16(a + 2), sz = m.readS16(a + 4);
    const int16_t tx = m.readS16(a + 8), ty = m.readS16(a + 10), tz = m.readS16(a + 12);
    RSPViewport &vp = viewportStack[viewportStackSize - 1];
    // X and y are in quarter pixels and z in 1/1024 steps: a raw x scale of 640 becomes 160, a raw
    // z of 511 about 0.499.
    vp.scale = {float(sx) / 4.0f, float(sy) / 4.0f, float(sz) / 1024.0f};
    // The origin move and the offsets are applied before the division, so the offsets are in
    // quarter pixels too: an offset of 8 shifts the viewport by 2 pixels.
    vp.translate = {float(state->rdp->movedFromOrigin(tx, origin) + offsetX) / 4.0f, float(ty + offsetY) / 4.0f,
                    float(tz) / 1024.0f};
    // Kept beside the viewport because addCurrentProjection() records both from the same stack
    // index.
    viewportOriginStack[viewportStackSize - 1] = origin;
    viewportChanged = true;
}

// Leaves the current viewport alone; the values take effect at the next setViewport() call that
// passes just an address.
void RSP::setViewportAlign(uint16_t origin, int16_t offsetX, int16_t offsetY) {
    viewportAlignOrigin = origin;
    viewportAlignOffsetX = offsetX;
    viewportAlignOffsetY = offsetY;
}

// The viewport and its origin share one size and must be copied together.
void RSP::pushViewport() {
    if (viewportStackSize <= int32_t(StackSize - 1)) {
        viewportStack[viewportStackSize] = viewportStack[viewportStackSize - 1];
        viewportOriginStack[viewportStackSize] = viewportOriginStack[viewportStackSize - 1];
        viewportStackSize++;
    }
}

void RSP::popViewport() {
    if (viewportStackSize > 1) {
        viewportStackSize--;
        viewportChanged = true;
    }
}

void RSP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    // The RDP gets the unmasked address, so an extended top bit and the low bits are preserved.
    state->rdp->setColorImage(fmt, siz, width, fromSegmented(address));
}

void RSP::setDepthImage(uint32_t address) { state->rdp->setDepthImage(fromSegmented(address)); }

void RSP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    state->rdp->setTextureImage(fmt, siz, width, fromSegmented(address));
}

void RSP::setVertexSegmentV1(bool enabled, uint32_t index, uint32_t dataAddress, uint32_t baseAddress) {
    // Only two vertex segments exist; the command's field is four bits wide.
    if (index >= 2) {
        return;
    }
    // Both addresses are stored as given, without a segment lookup.
    vertexSegmentEnabled[index] = enabled;
    vertexSegmentDataAddresses[index] = dataAddress;
    vertexSegmentBaseAddresses[index] = baseAddress;
}

// Resolved with the segment table as it is now; a later setSegment() does not move the stored
// address.
void RSP::setVertexColorPD(uint32_t address) { vertexColorPDAddress = fromSegmentedMasked(address); }

} // namespace Prism
