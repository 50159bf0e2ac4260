/*
 * Gathers what a display list draws into a workload and hands that workload over at each full
 * sync. Register changes mark drawStatus; checkDrawState then flushes the triangles collected
 * under the old state, and loadDrawState copies the new state into the open draw call. flush
 * appends that call to the current framebuffer pair, and fullSync closes the workload, passes it
 * to a callback and starts an empty one. The command helpers keep the list cursor inside guest
 * memory and within a budget, and a task that leaves either is ended through abortTask.
 */
#include "prism/interpreter/frame_state.h"

#include <cstdio>

#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"

namespace Prism {

// The projections array keeps its old entries and just the count drops to zero. Entries at or past
// projectionCount are stale until changeProjection resets them.
void FramebufferPair::reset() {
    colorImageAddress = 0;
    colorImageFmt = 0;
    colorImageSiz = 0;
    colorImageWidth = 0;
    depthImageAddress = 0;
    depthRead = false;
    depthWrite = false;
    scissorRect.reset();
    drawColorRect.reset();
    drawDepthRect.reset();
    projectionCount = 0;
    drawCalls.clear();
}

// Compares with the latest projection alone. Going back to an earlier one therefore opens a new
// entry, which keeps projections in drawing order.
bool FramebufferPair::inProjection(uint32_t viewProjIndex, Projection::Type type) const {
    return projectionCount > 0 && projections[projectionCount - 1].transformsIndex == viewProjIndex &&
           projections[projectionCount - 1].type == type;
}

// Reuses a stale slot where there is one and grows the array otherwise, then returns the index of
// the new projection. With a count of 2 and 3 slots, slot 2 is reset, 2 is returned and the count
// becomes 3.
uint32_t FramebufferPair::changeProjection(uint32_t viewProjIndex, Projection::Type type) {
    if (projectionCount < projections.size()) {
        projections[projectionCount].reset();
    } else {
        projections.emplace_back();
    }
    // Taken after the array may have grown, since growing can move the entries.
    Projection &p = projections[projectionCount];
    p.type = type;
    p.transformsIndex = viewProjIndex;
    return projectionCount++;
}

// Draw calls hold offsets into these arrays, such as faceIndexStart, rawVertexStart and tileIndex.
// Clearing them makes such offsets meaningless, so it goes together with dropping the draw calls.
void DrawData::clear() {
    positions.clear();
    velocities.clear();
    texcoords.clear();
    texcoordVelocities.clear();
    colors.clear();
    viewProjIndices.clear();
    worldIndices.clear();
    fogIndices.clear();
    lightIndices.clear();
    lookAtIndices.clear();
    lightCounts.clear();
    faceIndices.clear();
    modifyPositions.clear();
    clipPositions.clear();
    screenPositions.clear();
    viewTransforms.clear();
    projTransforms.clear();
    viewProjTransforms.clear();
    worldTransforms.clear();
    rspViewports.clear();
    viewportClipRatios.clear();
    viewportOrigins.clear();
    rspFogs.clear();
    rspLights.clear();
    rspLookAts.clear();
    transformGroups.clear();
    worldTransformGroupIndices.clear();
    viewProjTransformGroupIndices.clear();
    worldTransformSegmentedAddresses.clear();
    worldTransformPhysicalAddresses.clear();
    worldTransformVertexStarts.clear();
    triPosFloats.clear();
    triTcFloats.clear();
    triColorFloats.clear();
    callTiles.clear();
}

CommandWarning CommandWarning::format(const char *fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    // Text longer than 511 characters is cut to fit the buffer with its terminator.
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    CommandWarning warning;
    warning.message = text;
    return warning;
}

Workload::Workload() { reset(); }

void Workload::reset() {
    framebufferPairCount = 0;
    drawData.clear();
    loadOperations.clear();
    commandWarnings.clear();
    transformAddressMap.clear();
    framebufferStorage.reset();
    framebufferChangePool.reset();
    // A workload has at least one pair from the start, so code that asks for the current pair
    // finds one even before a color image is set.
    addFramebufferPair(0, 0, 0, 0, 0);
}

void Workload::addFramebufferPair(uint32_t colorAddress, uint8_t colorFmt, uint8_t colorSiz, uint16_t colorWidth,
                                  uint32_t depthAddress) {
    // A last pair that is still empty is overwritten instead of followed by another: two image
    // changes in a row without a draw leave one pair with the second set of addresses. The zero
    // test comes first because index -1 would otherwise be read.
    if (framebufferPairCount == 0 || !framebufferPairs[framebufferPairCount - 1].empty()) {
        if (framebufferPairCount == framebufferPairs.size()) {
            framebufferPairs.emplace_back();
        }
        framebufferPairCount++;
    }
    FramebufferPair &pair = framebufferPairs[framebufferPairCount - 1];
    pair.reset();
    pair.colorImageAddress = colorAddress;
    pair.colorImageFmt = colorFmt;
    pair.colorImageSiz = colorSiz;
    pair.colorImageWidth = colorWidth;
    pair.depthImageAddress = depthAddress;
}

State::State(uint8_t *rdram, uint32_t rdramSize, uint32_t *miInterruptRegister, void (*checkInterrupts)())
    : rdram(rdram), memory(rdram, rdramSize), miInterruptRegister(miInterruptRegister), checkInterrupts(checkInterrupts) {
    rsp = std::make_unique<RSP>(this);
    rdp = std::make_unique<RDP>(this);
    rdp->reset();
    // All bits set means that everything counts as changed, so the first draw loads the full
    // state, including a range of tiles.
    drawStatus = ~0u;
}

// Defined here because destroying the RSP and RDP through their smart pointers needs their
// complete types, which the includes above provide.
State::~State() = default;

void State::setup(Interpreter *i) { i->setup(this); }

void State::reset() {
    displayListAddress = 0;
    displayListCounter = 0;
    rsp->reset();
    rdp->reset();
}

// Gives null unless the address is a multiple of 4 and the whole command fits in guest memory.
// Callers must test the result before reading it.
DisplayList *State::commandAt(uint32_t address) {
    if ((address & 3) != 0 || !memory.valid(address, sizeof(DisplayList))) {
        return nullptr;
    }
    return reinterpret_cast<DisplayList *>(rdram + address);
}

// The order of the tests matters: each subtraction is made after the test that keeps it from going
// below zero. The size is computed in 64 bits so that a large count cannot wrap. At offset 8 of 24
// bytes, the commands may take up to 16.
bool State::commandInRange(const DisplayList *command, uint32_t count) const {
    const auto p = reinterpret_cast<uintptr_t>(command);
    const auto base = reinterpret_cast<uintptr_t>(memory.data());
    return p >= base && (p - base) % 4 == 0 && p - base <= memory.bytes() &&
           uint64_t(count) * sizeof(DisplayList) <= memory.bytes() - (p - base);
}

// The cursor moves after the next command has been checked. On failure abortTask sets it to null,
// so the caller must not read through it once this returns false.
bool State::nextCommand(DisplayList **cursor) {
    DisplayList *next = *cursor + 1;
    if (!commandInRange(next)) {
        abortTask(cursor, "[Prism] Display list command runs past the end of guest memory; ending the task\n");
        return false;
    }
    *cursor = next;
    return true;
}

void State::branchTo(DisplayList **cursor, uint32_t address) {
    DisplayList *target = commandAt(address);
    if (target == nullptr) {
        abortTask(cursor, "[Prism] Display list branches to 0x%08X outside guest memory; ending the task\n", address);
        return;
    }
    // The cursor is parked on jumpPad while the real destination waits in jumpTarget. The pad is
    // not in guest memory, so the target has to be picked up from there before stepping on with
    // nextCommand.
    jumpTarget = target;
    *cursor = &jumpPad;
}

// Ends the task for all callers at once: the cursor becomes null, pending returns are dropped so
// nothing resumes an outer list, and taskAborted makes later budget requests fail. A null cursor
// is accepted for callers that have none at hand.
void State::abortTask(DisplayList **cursor, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    if (cursor != nullptr) *cursor = nullptr;
    returnAddressStack.clear();
    taskAborted = true;
}

void State::startTaskBudget() {
    budget.commands = 0;
    budget.vertices = 0;
    budget.records = 0;
}

bool State::spendCommand(DisplayList **cursor) {
    // Counts first and compares afterwards, so exactly maxCommands commands run: with a limit of
    // 10 the tenth passes and the eleventh ends the task.
    if (++budget.commands <= budget.maxCommands) return true;
    abortTask(cursor, "[Prism] Display list ran past %llu commands; ending the task\n",
              (unsigned long long)budget.maxCommands);
    return false;
}

bool State::spendVertices(uint64_t count) {
    return spendFromBudget(budget.vertices, budget.maxVertices, count, "loaded", "vertices");
}

bool State::spendRecords(uint64_t count) {
    return spendFromBudget(budget.records, budget.maxRecords, count, "added", "draw records");
}

// Shared by vertices and draw records. Reaching the limit exactly is allowed: with 90 of 100 used,
// 10 more pass and 11 do not. No cursor is available here, so the caller has to stop on false.
// After an abort it fails at once, without counting or printing again.
bool State::spendFromBudget(uint64_t &used, uint64_t limit, uint64_t count, const char *verb, const char *what) {
    if (taskAborted) return false;
    used += count;
    if (used <= limit) return true;
    abortTask(nullptr, "[Prism] Display list %s more than %llu %s; ending the task\n", verb, (unsigned long long)limit, what);
    return false;
}

// Returns true when loadDrawState has to follow. Collected triangles are flushed first because
// they belong to the state they were drawn with, and loading would overwrite it.
bool State::checkDrawState() {
    if (drawStatus == 0) {
        return false;
    }
    if (drawCall.triangleCount > 0) {
        flush();
    }
    return true;
}

void State::loadDrawState() {
    DrawCall &c = drawCall;
    c.combine = rdp->combine();
    c.otherModeL = rdp->otherMode.L;
    c.otherModeH = rdp->otherMode.H;
    c.geometryMode = rsp->geometryMode();
    // The current value of each stack is its last entry, so the stack sizes must be at least 1
    // here.
    c.primColor = rdp->primColorStack[rdp->primColorStackSize - 1];
    c.envColor = rdp->envColorStack[rdp->envColorStackSize - 1];
    c.fogColor = rdp->fogColorStack[rdp->fogColorStackSize - 1];
    c.blendColor = rdp->blendColorStack[rdp->blendColorStackSize - 1];
    c.fillColor = rdp->fillColorStack[rdp->fillColorStackSize - 1];
    c.scissor = rdp->scissor();
    c.scissorMode = rdp->scissorModeStack[rdp->scissorStackSize - 1];
    c.extendedFlags = rdp->extendedFlags;
    c.vertexTestZMode = rsp->vertexTestZMode;
    c.lightCount = rsp->lightCount;
    for (int i = 0; i < 8; i++) c.tiles[i] = rdp->tiles[i];
    // A texture change gives the call a new range at the end of callTiles. With 10 tiles present
    // and 3 levels, tileIndex is 10, tileCount is 3 and the array grows to 13. Zero levels count
    // as one tile, and with texturing off the range is empty.
    if (drawStatus & (1u << uint32_t(DrawAttribute::Texture))) {
        DrawData &dd = currentWorkload.drawData;
        c.tileIndex = uint32_t(dd.callTiles.size());
        c.tileCount = c.textureOn ? (c.textureLevels > 0 ? c.textureLevels : 1) : 0;
        dd.callTiles.resize(dd.callTiles.size() + c.tileCount);
    }
    // Cleared last, after the Texture bit has been read. Until something marks a change,
    // checkDrawState returns false and triangles keep joining the same call.
    drawStatus = 0;
}

// Stores a copy of the open call in the current pair and prepares the original for the triangles
// that follow. Without triangles it does nothing, so callers may flush at any boundary without
// making empty calls.
void State::flush() {
    DrawCall &c = drawCall;
    if (c.triangleCount <= 0) {
        return;
    }
    FramebufferPair &pair = currentWorkload.currentFramebufferPair();
    c.cullBothMask = rsp->cullBothMask;
    c.shadingSmoothMask = rsp->shadingSmoothMask;
    c.noN = rsp->noN;
    if (pair.projectionCount > 0) {
        c.projectionIndex = pair.projectionCount - 1;
        c.projectionType = pair.projections[c.projectionIndex].type;
    }
    pair.drawCalls.push_back(c);
    // Lit calls report their lights to the projection they are drawn in, which fullSync later uses
    // to estimate a sun light. The ambient light sits right after the others: with a lightCount of
    // 2, lights 0 and 1 are processed and 2 is the ambient one.
    if ((c.geometryMode & RSP::G_LIGHTING) && pair.projectionCount > 0) {
        const bool pointLighting = interpreter != nullptr && interpreter->currentGBI != nullptr &&
                                   interpreter->currentGBI->flags.pointLighting && (c.geometryMode & RSP::G_POINT_LIGHTING);
        LightManager &lights = pair.projections[pair.projectionCount - 1].lightManager;
        for (uint32_t i = 0; i < rsp->lightCount; i++) lights.processLight(this, uint8_t(i), pointLighting);
        lights.processAmbientLight(this, uint8_t(rsp->lightCount));
    }
    spriteDrawCallCount++;

    // The next draw call starts where this one ended, with the same state and fresh tiles.
    DrawData &dd = currentWorkload.drawData;
    c.triangleCount = 0;
    c.faceIndexStart = uint32_t(dd.faceIndices.size());
    c.rawVertexStart = uint32_t(dd.triPosFloats.size());
    c.rawVertexCount = 0;
    // An empty range, with the minimum above the maximum, so the first matrix index used can set
    // both ends.
    c.minWorldMatrix = UINT16_MAX;
    c.maxWorldMatrix = 0;
    c.rect.reset();
    c.tileIndex = uint32_t(dd.callTiles.size());
    dd.callTiles.resize(dd.callTiles.size() + c.tileCount);
}

// Returns false at the depth limit and leaves the stack as it was, which keeps lists that call
// themselves from growing it without end.
bool State::pushReturnAddress(DisplayList *command) {
    if (returnAddressStack.size() >= maxCallDepth) {
        return false;
    }
    returnAddressStack.push_back(command);
    return true;
}

// Null means there is no caller to go back to.
DisplayList *State::popReturnAddress() {
    if (returnAddressStack.empty()) {
        return nullptr;
    }
    DisplayList *top = returnAddressStack.back();
    returnAddressStack.pop_back();
    return top;
}

void State::enableExtendedGBI(uint8_t opCode) {
    if (interpreter != nullptr) interpreter->extendedOpCode = opCode;
}

void State::disableExtendedGBI() {
    if (interpreter != nullptr) interpreter->extendedOpCode = 0;
}

void State::submitFramebufferPair(FlushReason reason) {
    submittedPairCount++;
    lastSubmitReason = reason;
    // Copies loaded while the pair was built belong to it from now on.
    framebufferManager.synchronizeRegionsTMEM();
}

void State::checkRDRAM() {
    if (!rdramCheckPending) {
        return;
    }
    // Cleared up front so the check runs once per workload. Further calls return at once until
    // fullSync sets the flag again.
    rdramCheckPending = false;
    const RDRAMView view = rdramView();
    framebufferManager.storeRAM(currentWorkload.framebufferStorage, view, currentWorkload.currentFramebufferPairIndex());
    framebufferManager.checkRAM(view, changedFramebuffers, true);
    if (changedFramebuffers.empty()) {
        return;
    }
    framebufferManager.uploadRAM(framebufferWorker, changedFramebuffers.data(), changedFramebuffers.size(), currentWorkload.framebufferChangePool,
                                 view, true, ramOperations, ramDiscards, shaderLibrary);
    // Applied and then emptied, so that the next check does not carry out the same discards again.
    framebufferManager.performDiscards(ramDiscards);
    ramDiscards.clear();
    framebufferOperations.insert(framebufferOperations.end(), ramOperations.begin(), ramOperations.end());
}

void State::startSpriteCommand(uint64_t id) {
    if (id == currentSpriteId) {
        return;
    }
    // Flushing keeps triangles of two sprite commands out of one draw call. It must come before
    // the counter is zeroed, because flush adds one for the call it closes and that call belongs
    // to the earlier command.
    flush();
    spriteDrawCallCount = 0;
    currentSpriteId = id;
}

void State::endSpriteCommand() {
    if (currentSpriteId == 0) {
        return;
    }
    // The last triangles are closed while the command's id is still set. Id 0 stands for no
    // command, so ending twice has no effect.
    flush();
    currentSpriteId = 0;
}

void State::fullSyncFramebufferPairTiles(Workload &workload, FramebufferPair &pair, uint32_t &loadIndex,
                                         uint32_t &callIndex) {
    for (; loadIndex < workload.loadOperations.size(); loadIndex++) {
        const LoadOperation &op = workload.loadOperations[loadIndex];
        // The mask keeps the index within 512 entries, so an address of 600 lands in entry 88. A
        // later load at the same entry replaces the earlier one.
        rdp->tmemLoadOperations[op.tile.tmem & 511] = op;
        switch (op.type) {
        case LoadOperation::Type::Tile: rdp->loadTileOperation(op.tile, op.texture, false); break;
        case LoadOperation::Type::Block: rdp->loadBlockOperation(op.tile, op.texture, false); break;
        case LoadOperation::Type::TLUT: rdp->loadTLUTOperation(op.tile, op.texture, false); break;
        }
        replayedLoadCount++;
    }
    callIndex += uint32_t(pair.drawCalls.size());
}

// Flushes first so that the last triangles are part of the workload. Tile loads and light
// estimates have to be finished before the callback sees it, and the tracking reset follows the
// hashing that depends on it.
void State::fullSync() {
    flush();
    fullSyncCount++;
    uint32_t loadIndex = 0;
    for (uint32_t p = 0; p < currentWorkload.framebufferPairCount; p++) {
        FramebufferPair &pair = currentWorkload.framebufferPairs[p];
        uint32_t callIndex = 0;
        fullSyncFramebufferPairTiles(currentWorkload, pair, loadIndex, callIndex);
        if (!sunLightEnabled) {
            continue;
        }
        for (uint32_t i = 0; i < pair.projectionCount; i++) {
            Projection &projection = pair.projections[i];
            if (projection.type == Projection::Type::Perspective) {
                // The estimate uses the lights that flush gathered for this projection. Other
                // projection types are left alone.
                projection.addPointLight(projection.lightManager.estimatedSunLight(sunLightIntensity, sunLightDistance));
            }
        }
    }
    const RDRAMView view = rdramView();
    // The hashes of the frame buffers used this frame are what the GPU left; any later change of
    // their bytes comes from the CPU. Then a new frame of tracking starts.
    framebufferManager.hashTracking(view);
    framebufferManager.resetTracking();
    framebufferManager.clearUsedTileCopies();
    framebufferManager.resetOperations();
    rdramCheckPending = true;
    currentWorkload.id = ++lastWorkloadId;
    if (onWorkloadSubmitted) {
        // The workload is reset as soon as this returns, so the receiver has to take what it needs
        // during the call.
        onWorkloadSubmitted(currentWorkload);
    }
    // A fresh workload: nothing recorded in the last one may be referenced again.
    currentWorkload.reset();
    drawCall = DrawCall();
    // The arrays that earlier indices pointed into are now empty. Marking all state as changed,
    // here and in the flags below, makes the next draw store its matrices, lights and tiles again
    // instead of reusing old indices.
    drawStatus = ~0u;
    rsp->modelViewProjChanged = true;
    rsp->projectionChanged = true;
    rsp->currentProjectionIndex = -1;
    rsp->fogChanged = true;
    rsp->lightsChanged = true;
    rsp->lookAtChanged = true;
    rsp->worldGroupChanged = true;
    rsp->projGroupChanged = true;
    if (interpreter != nullptr) interpreter->extendedOpCode = 0;
    rsp->clearExtended();
    rdp->clearExtended();
}

void State::clearExtended() {
    refreshRate = 0;
    renderToRAM = 0;
    ditherNoiseStrength = 1.0f;
    texcoordWrapPoint = float2();
    rsp->clearExtended();
    rdp->clearExtended();
}

void State::spInterrupt() {
    // Sets one bit and keeps the others: a register holding 0x20 becomes 0x21. The bit is set
    // before the callback so that the callback can see it. Either pointer may be null, which skips
    // its half.
    if (miInterruptRegister != nullptr) *miInterruptRegister |= 0x01;
    if (checkInterrupts != nullptr) checkInterrupts();
}

void State::dpInterrupt() {
    if (miInterruptRegister != nullptr) *miInterruptRegister |= 0x20;
    if (checkInterrupts != nullptr) checkInterrupts();
}

// Raw draws use transform index 0. Consecutive ones of the same type share a projection, and a new
// entry is opened when the type or the previous index differs.
void State::beginRawProjection(Projection::Type type) {
    FramebufferPair &pair = currentWorkload.currentFramebufferPair();
    if (!pair.inProjection(0, type)) {
        pair.changeProjection(0, type);
    }
}

} // namespace Prism
