// The renderer's extended commands: the marked no-op hook and the command map behind the
// extended opcode.
#include "prism/interpreter/gbi_extended.h"

#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"

namespace Prism {

GBIFunction GBI_EXTENDED::Map[GBI_EXTENDED::CommandCount] = {};

namespace {

int32_t s16(uint32_t v) { return int32_t(int16_t(uint16_t(v))); }

// Reads the command after the current one; false when the list ends there.
bool next(State *state, DisplayList **cursor, const DisplayList *&out) {
    if (!state->nextCommand(cursor)) return false;
    out = *cursor;
    return true;
}

void noOp(State *, DisplayList **) {}
void print(State *, DisplayList **) {}

void texrectV1(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor, *n = nullptr, *t = nullptr;
    ExtendedAlignment a;
    a.leftOrigin = uint16_t(c->p1(3, 12));
    a.rightOrigin = uint16_t(c->p1(15, 12));
    const uint8_t tile = uint8_t(c->p1(0, 3));
    const bool flip = c->p1(7, 1);
    if (!next(state, cursor, n) || !next(state, cursor, t)) return;
    state->rdp->drawTexRect(s16(n->p0(16, 16)), s16(n->p0(0, 16)), s16(n->p1(16, 16)), s16(n->p1(0, 16)), tile,
                            int16_t(t->p0(16, 16)), int16_t(t->p0(0, 16)), int16_t(t->p1(16, 16)),
                            int16_t(t->p1(0, 16)), flip, a);
}

void fillrectV1(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor, *n = nullptr;
    ExtendedAlignment a;
    a.leftOrigin = uint16_t(c->p1(0, 12));
    a.rightOrigin = uint16_t(c->p1(12, 12));
    if (!next(state, cursor, n)) return;
    state->rdp->fillRect(s16(n->p0(16, 16)), s16(n->p0(0, 16)), s16(n->p1(16, 16)), s16(n->p1(0, 16)), a);
}

void setViewportV1(State *state, DisplayList **cursor) {
    const uint16_t origin = uint16_t((*cursor)->p1(0, 12));
    const DisplayList *n = nullptr;
    if (!next(state, cursor, n)) return;
    state->rsp->setViewport(n->w1, origin, 0, 0);
}

void setScissorV1(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor, *n = nullptr;
    ExtendedAlignment a;
    const uint8_t mode = uint8_t(c->p1(0, 2));
    a.leftOrigin = uint16_t(c->p1(2, 12));
    a.rightOrigin = uint16_t(c->p1(14, 12));
    if (!next(state, cursor, n)) return;
    state->rdp->setScissor(mode, s16(n->p0(16, 16)), s16(n->p0(0, 16)), s16(n->p1(16, 16)), s16(n->p1(0, 16)), a);
}

bool readAlignment(State *state, DisplayList **cursor, ExtendedAlignment &a) {
    const DisplayList *c = *cursor, *n = nullptr;
    a.leftOrigin = uint16_t(c->p1(0, 12));
    a.rightOrigin = uint16_t(c->p1(12, 12));
    if (!next(state, cursor, n)) return false;
    a.leftOffset = s16(n->p0(16, 16));
    a.topOffset = s16(n->p0(0, 16));
    a.rightOffset = s16(n->p1(16, 16));
    a.bottomOffset = s16(n->p1(0, 16));
    return true;
}

void setRectAlignV1(State *state, DisplayList **cursor) {
    ExtendedAlignment a;
    if (readAlignment(state, cursor, a)) state->rdp->setRectAlign(a);
}

void setViewportAlignV1(State *state, DisplayList **cursor) {
    const uint16_t origin = uint16_t((*cursor)->p1(0, 12));
    const DisplayList *n = nullptr;
    if (!next(state, cursor, n)) return;
    state->rsp->setViewportAlign(origin, int16_t(n->p0(16, 16)), int16_t(n->p0(0, 16)));
}

void setScissorAlignV1(State *state, DisplayList **cursor) {
    ExtendedAlignment a;
    const DisplayList *t = nullptr;
    if (!readAlignment(state, cursor, a) || !next(state, cursor, t)) return;
    a.leftBound = int32_t(t->p0(16, 16));
    a.topBound = int32_t(t->p0(0, 16));
    a.rightBound = int32_t(t->p1(16, 16));
    a.bottomBound = int32_t(t->p1(0, 16));
    state->rdp->setScissorAlign(a);
}

void setRefreshRateV1(State *state, DisplayList **cursor) { state->setRefreshRate(uint16_t((*cursor)->p1(0, 16))); }
void vertexZTestV1(State *state, DisplayList **cursor) { state->rsp->vertexTestZ(uint8_t((*cursor)->p1(0, 8))); }
void endVertexZTestV1(State *state, DisplayList **) { state->rsp->endVertexTestZ(); }
void matrixGroupV1(State *state, DisplayList **cursor) { GBI_EXTENDED::matrixGroupCommand(state, cursor, false, false); }
void popMatrixGroupV1(State *state, DisplayList **cursor) {
    state->rsp->popMatrixId(uint8_t((*cursor)->p1(0, 8)), (*cursor)->p0(8, 1));
}
void forceUpscale2DV1(State *state, DisplayList **cursor) { state->rdp->forceUpscale2D((*cursor)->p1(0, 1)); }
void forceTrueBilerpV1(State *state, DisplayList **cursor) { state->rdp->forceTrueBilerp(uint8_t((*cursor)->p1(0, 2))); }
void forceScaleLODV1(State *state, DisplayList **cursor) { state->rdp->forceScaleLOD((*cursor)->p1(0, 1)); }
void forceBranchV1(State *state, DisplayList **cursor) { state->rsp->forceBranch((*cursor)->p1(0, 1)); }
void setRenderToRAMV1(State *state, DisplayList **cursor) { state->setRenderToRAM(uint8_t((*cursor)->p1(0, 1))); }
void editGroupByAddressV1(State *state, DisplayList **cursor) { GBI_EXTENDED::matrixGroupCommand(state, cursor, true, true); }

void vertexV1(State *state, DisplayList **cursor) {
    const uint32_t count = (*cursor)->p1(8, 8), first = (*cursor)->p1(0, 8);
    const DisplayList *n = nullptr;
    if (!next(state, cursor, n)) return;
    state->rsp->setVertexEXV1(n->w1, count, first);
}

void pushViewportV1(State *state, DisplayList **) { state->rsp->pushViewport(); }
void popViewportV1(State *state, DisplayList **) { state->rsp->popViewport(); }
void pushScissorV1(State *state, DisplayList **) { state->rdp->pushScissor(); }
void popScissorV1(State *state, DisplayList **) { state->rdp->popScissor(); }
void pushOtherModeV1(State *state, DisplayList **) { state->rsp->pushOtherMode(); }
void popOtherModeV1(State *state, DisplayList **) { state->rsp->popOtherMode(); }
void pushCombineV1(State *state, DisplayList **) { state->rdp->pushCombine(); }
void popCombineV1(State *state, DisplayList **) { state->rdp->popCombine(); }
void pushProjectionMatrixV1(State *state, DisplayList **) { state->rsp->pushProjectionMatrix(); }
void popProjectionMatrixV1(State *state, DisplayList **) { state->rsp->popProjectionMatrix(); }
void pushEnvColorV1(State *state, DisplayList **) { state->rdp->pushEnvColor(); }
void popEnvColorV1(State *state, DisplayList **) { state->rdp->popEnvColor(); }
void pushBlendColorV1(State *state, DisplayList **) { state->rdp->pushBlendColor(); }
void popBlendColorV1(State *state, DisplayList **) { state->rdp->popBlendColor(); }
void pushFogColorV1(State *state, DisplayList **) { state->rdp->pushFogColor(); }
void popFogColorV1(State *state, DisplayList **) { state->rdp->popFogColor(); }
void pushFillColorV1(State *state, DisplayList **) { state->rdp->pushFillColor(); }
void popFillColorV1(State *state, DisplayList **) { state->rdp->popFillColor(); }
void pushPrimColorV1(State *state, DisplayList **) { state->rdp->pushPrimColor(); }
void popPrimColorV1(State *state, DisplayList **) { state->rdp->popPrimColor(); }
void pushGeometryModeV1(State *state, DisplayList **) { state->rsp->pushGeometryMode(); }
void popGeometryModeV1(State *state, DisplayList **) { state->rsp->popGeometryMode(); }
void setDitherNoiseStrengthV1(State *state, DisplayList **cursor) {
    state->setDitherNoiseStrength(float((*cursor)->p1(0, 16)) / 1024.0f);
}
void setRDRAMExtendedV1(State *state, DisplayList **cursor) { state->setExtendedRDRAM((*cursor)->p1(0, 1)); }
void setProjectionMatrixFloatV1(State *state, DisplayList **cursor) { state->rsp->setProjectionMatrixFloat((*cursor)->w1); }
void setViewMatrixFloatV1(State *state, DisplayList **cursor) { state->rsp->setViewMatrixFloat((*cursor)->w1); }
void setNearClippingV1(State *state, DisplayList **cursor) { state->rsp->setNoN((*cursor)->p1(0, 1) == 0); }

void matrixFloatV1(State *state, DisplayList **cursor) {
    const uint8_t params = uint8_t((*cursor)->p1(0, 8) ^ state->rsp->pushMask);
    const DisplayList *n = nullptr;
    if (!next(state, cursor, n)) return;
    state->rsp->matrixFloat(n->w1, params);
}

void setVertexSegmentV1(State *state, DisplayList **cursor) {
    const bool enabled = (*cursor)->p1(0, 1);
    const uint32_t index = (*cursor)->p1(1, 4);
    const DisplayList *n = nullptr;
    if (!next(state, cursor, n)) return;
    state->rsp->setVertexSegmentV1(enabled, index, n->w0, n->w1);
}

void setTexcoordWrapPointV1(State *state, DisplayList **cursor) {
    state->setTexcoordWrapPoint(int16_t((*cursor)->p1(16, 16)), int16_t((*cursor)->p1(0, 16)));
}

void setRectAspectV1(State *state, DisplayList **cursor) { state->rdp->setRectAspect(uint8_t((*cursor)->p1(0, 2))); }

} // namespace

void GBI_EXTENDED::initialize() {
    static constexpr GBIFunction handlers[CommandCount] = {
        noOp, print, texrectV1, fillrectV1, setViewportV1, setScissorV1, setRectAlignV1, setViewportAlignV1,
        setScissorAlignV1, setRefreshRateV1, vertexZTestV1, endVertexZTestV1, matrixGroupV1, popMatrixGroupV1,
        forceUpscale2DV1, forceTrueBilerpV1, forceScaleLODV1, forceBranchV1, setRenderToRAMV1, editGroupByAddressV1,
        vertexV1, pushViewportV1, popViewportV1, pushScissorV1, popScissorV1, pushOtherModeV1, popOtherModeV1,
        pushCombineV1, popCombineV1, pushProjectionMatrixV1, popProjectionMatrixV1, pushEnvColorV1, popEnvColorV1,
        pushBlendColorV1, popBlendColorV1, pushFogColorV1, popFogColorV1, pushFillColorV1, popFillColorV1,
        pushPrimColorV1, popPrimColorV1, pushGeometryModeV1, popGeometryModeV1, setDitherNoiseStrengthV1,
        setRDRAMExtendedV1, setProjectionMatrixFloatV1, setViewMatrixFloatV1, setNearClippingV1, matrixFloatV1,
        setVertexSegmentV1, setTexcoordWrapPointV1, setRectAspectV1};
    for (uint32_t i = 0; i < CommandCount; i++) Map[i] = handlers[i];
}

void GBI_EXTENDED::noOpHook(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    if (c->p0(0, 24) != NoOpMark) {
        return;
    }
    const uint32_t operation = c->p1(28, 4);
    const uint32_t value = c->p1(0, 28);
    switch (operation) {
    case 0:
        // Lets the game detect the renderer; the address comes from the list, so the write is checked.
        state->memory.writeU32(state->rsp->fromSegmentedMasked(value), 1);
        break;
    case 1:
        state->enableExtendedGBI(uint8_t(value & 0xFF));
        break;
    case 2:
        state->disableExtendedGBI();
        break;
    case 3:
        if (!state->pushReturnAddress(*cursor)) {
            state->abortTask(cursor, "[Prism] Display list calls nest deeper than %u; ending the task\n",
                             state->maxCallDepth);
            return;
        }
        state->branchTo(cursor, state->rsp->fromSegmentedMasked(value));
        break;
    case 4:
        state->branchTo(cursor, state->rsp->fromSegmentedMasked(value));
        break;
    default:
        break;
    }
}

void GBI_EXTENDED::extendedOp(State *state, DisplayList **cursor) {
    const uint32_t index = (*cursor)->p0(0, 24);
    if (index >= CommandCount || Map[index] == nullptr) {
        return;
    }
    Map[index](state, cursor);
}

void GBI_EXTENDED::matrixGroupCommand(State *state, DisplayList **cursor, bool editGroup, bool editByAddress) {
    const uint32_t id = (*cursor)->w1;
    if (!state->nextCommand(cursor)) return;
    const uint32_t w = (*cursor)->w0;
    const auto bits = [w](uint32_t offset, uint32_t count) { return uint8_t((w >> offset) & ((1u << count) - 1)); };
    const uint8_t settings[12] = {bits(3, 2), bits(5, 2), bits(7, 2), bits(9, 2), bits(11, 2), bits(13, 2),
                                  bits(22, 2), bits(15, 2), bits(24, 2), bits(17, 2), bits(20, 2), bits(19, 1)};
    state->rsp->matrixId(id, bits(0, 1), bits(1, 1), bits(2, 1), settings, editGroup, editByAddress);
}

} // namespace Prism
