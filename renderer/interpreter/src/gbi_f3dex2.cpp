// Command tables of the second-generation 3D microcode family and its derived builds.
#include "prism/interpreter/gbi_f3dex2.h"

#include <algorithm>

#include "prism/interpreter/gbi_extended.h"
#include "prism/interpreter/gbi_f3d.h"
#include "prism/interpreter/gbi_f3dex.h"
#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"

namespace Prism {

// Builds the tables of the second-generation family, where opcodes are renumbered and many w0
// fields move; handlers whose layout still fits come from GBI_F3D and GBI_F3DEX. The derived
// builds run GBI_F3DEX2::setup first and then replace one slot each. Most handlers unpack w0 and
// w1 into one RSP call, while special1 also consults the flags of the interpreter's current GBI.
// The matrix constants are not interchangeable with those of F3D: push and projection trade the
// values 0x01 and 0x04.
void GBI_F3DEX2::setConstants(GBI *gbi) {
    gbi->constants = {{F3DENUM::G_MTX_MODELVIEW, 0},        {F3DENUM::G_MTX_PROJECTION, 0x04},
                      {F3DENUM::G_MTX_MUL, 0},              {F3DENUM::G_MTX_LOAD, 0x02},
                      {F3DENUM::G_MTX_NOPUSH, 0},           {F3DENUM::G_MTX_PUSH, 0x01},
                      {F3DENUM::G_TEXTURE_ENABLE, 0},       {F3DENUM::G_SHADING_SMOOTH, 0x200000},
                      {F3DENUM::G_CULL_FRONT, 0x200},       {F3DENUM::G_CULL_BACK, 0x400},
                      {F3DENUM::G_CULL_BOTH, 0x600}};
}

// Slot 0x00 is not written, so it keeps the no-op from GBI_RDP::setup. The entries for 0xEF and
// 0xFD to 0xFF replace RDP handlers with ones that go through the RSP.
void GBI_F3DEX2::setup(GBI *gbi) {
    GBIFunction *m = gbi->map.data();
    m[0x01] = &vertex;
    m[0x02] = &GBI_F3DEX::modifyVertex;
    m[0x03] = &GBI_F3DEX::cullDl;
    m[0x04] = &GBI_F3DEX::branchZ;
    m[0x05] = &tri1;
    m[0x06] = &tri2;
    m[0x07] = &quad;
    m[0x08] = &line3D;
    m[0xD5] = &special1;
    m[0xD6] = &dmaIO;
    m[0xD7] = &texture;
    m[0xD8] = &popMatrix;
    m[0xD9] = &geometryMode;
    m[0xDA] = &matrix;
    m[0xDB] = &moveWord;
    m[0xDC] = &moveMem;
    m[0xDD] = &GBI_F3DEX::loadUCode;
    m[0xDE] = &GBI_F3D::runDl;
    m[0xDF] = &GBI_F3D::endDl;
    m[0xE0] = &GBI_EXTENDED::noOpHook;
    m[0xE1] = &GBI_F3D::rdpHalf1;
    m[0xE2] = &setOtherModeL;
    m[0xE3] = &setOtherModeH;
    m[0xEF] = &setOtherMode;
    m[0xF1] = &GBI_F3D::rdpHalf2;
    m[0xFD] = &GBI_F3D::setTextureImage;
    m[0xFE] = &GBI_F3D::setDepthImage;
    m[0xFF] = &GBI_F3D::setColorImage;
    gbi->resetFromTask = &reset;
    gbi->resetFromLoad = &reset;
    setConstants(gbi);
}

// Touches neither the look-at vectors nor the fog, both of which GBI_F3D::reset sets.
void GBI_F3DEX2::reset(State *state) { state->rsp->setClipRatioAll(2); }

// The command names the slot after the last one instead of the first: a count of 4 with an end of
// 6 fills slots 2 to 5.
void GBI_F3DEX2::vertex(State *state, DisplayList **cursor) {
    const uint32_t n = (*cursor)->p0(12, 8);
    const uint32_t end = (*cursor)->p0(1, 7);
    // An end slot below the count names no slot range; the unsigned difference would wrap.
    if (end < n) {
        return;
    }
    state->rsp->setVertex((*cursor)->w1, n, end - n);
}

// The indices are in w0, where GBI_F3DEX::tri1 takes them from w1.
void GBI_F3DEX2::tri1(State *state, DisplayList **cursor) {
    drawTriangleCommands(state, cursor, [](RSP::TriangleRun &run, const DisplayList &c) {
        run.draw(c.p0(17, 7), c.p0(9, 7), c.p0(1, 7));
    });
}

void GBI_F3DEX2::tri2(State *state, DisplayList **cursor) {
    drawTriangleCommands(state, cursor, [](RSP::TriangleRun &run, const DisplayList &c) {
        run.draw(c.p0(17, 7), c.p0(9, 7), c.p0(1, 7));
        run.draw(c.p1(17, 7), c.p1(9, 7), c.p1(1, 7));
    });
}

// A quad arrives as two complete triangles, one in each word, so there is no diagonal to split
// along as in GBI_F3DEX::quad.
void GBI_F3DEX2::quad(State *state, DisplayList **cursor) { tri2(state, cursor); }

void GBI_F3DEX2::line3D(State *, DisplayList **) {}

void GBI_F3DEX2::special1(State *state, DisplayList **cursor) {
    const GBI *gbi = state->ext.interpreter != nullptr ? state->ext.interpreter->currentGBI : nullptr;
    // The flag belongs to the identified instance, not the family, so two programs sharing this
    // table can differ here. Both pointers may be null, in which case the command does nothing.
    if (gbi != nullptr && gbi->flags.computeMVP && (*cursor)->p0(0, 8) == 1) {
        state->rsp->specialComputeModelViewProj();
    }
}

void GBI_F3DEX2::dmaIO(State *, DisplayList **) {}

// Differs from GBI_F3D::texture only in the third field, which starts at bit 1 and is seven bits
// wide.
void GBI_F3DEX2::texture(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rsp->setTexture(uint8_t(c->p0(8, 3)), uint8_t(c->p0(11, 3)), uint8_t(c->p0(1, 7)), uint16_t(c->p1(16, 16)),
                           uint16_t(c->p1(0, 16)));
}

// The word counts bytes of 64-byte matrices: 0x80 pops two, and a value below 64 gives a count of
// zero.
void GBI_F3DEX2::popMatrix(State *state, DisplayList **cursor) { state->rsp->popMatrix((*cursor)->w1 >> 6); }

void GBI_F3DEX2::geometryMode(State *state, DisplayList **cursor) {
    state->rsp->modifyGeometryMode((*cursor)->p0(0, 24), (*cursor)->w1);
}

// With a pushMask of 0x01, the push value in setConstants, a byte of 0x02 becomes 0x03, a load
// with a push.
void GBI_F3DEX2::matrix(State *state, DisplayList **cursor) {
    // The push bit is sent inverted.
    state->rsp->matrix((*cursor)->w1, uint8_t((*cursor)->p0(0, 8) ^ state->rsp->pushMask));
}

// Index and offset trade places compared with GBI_F3D::moveWord: the index is in bits 16 to 23 and
// the offset in the low half.
void GBI_F3DEX2::moveWord(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    const uint32_t index = c->p0(16, 8);
    const uint32_t offset = c->p0(0, 16);
    RSP &rsp = *state->rsp;
    switch (index) {
    case 0:
        rsp.insertMatrix(offset, c->w1);
        break;
    case 2:
        // Each light counts for 24 bytes, so 48 means two. Without the clamp, a word of 6144 would
        // give 256 and the cast would turn that into 0.
        rsp.setLightCount(uint8_t(std::min<uint32_t>(c->w1 / 24, 255)));
        break;
    case 4:
        rsp.setClipRatioEdge(uint8_t((offset - 4) >> 3), int16_t(c->w1));
        break;
    case 6:
        rsp.setSegment(c->p0(2, 4), c->w1);
        break;
    case 8:
        rsp.setFog(int16_t(c->p1(16, 16)), int16_t(c->p1(0, 16)));
        break;
    case 10:
        rsp.setLightColor(uint8_t(std::min<uint32_t>(offset / 24, 255)), c->w1);
        break;
    case 12:
        // A zero word passes true, and any other word passes false.
        rsp.setModelViewProjChanged(c->w1 == 0);
        break;
    default:
        break;
    }
}

void GBI_F3DEX2::moveMem(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    const uint32_t index = c->p0(0, 8);
    RSP &rsp = *state->rsp;
    switch (index) {
    case 8:
        rsp.setViewport(c->w1);
        break;
    case 10: {
        // The field counts units of eight bytes, and the modulo keeps the offset below 256.
        // Entries are 24 bytes long, the first two being look-at vectors: field 3 is offset 24,
        // look-at 1, and field 9 is offset 72, entry 3, light 1.
        const uint32_t o = (c->p0(8, 8) * 8) % 256;
        const uint32_t n = o / 24;
        if (o < 48) {
            rsp.setLookAt(uint8_t(n), c->w1);
        } else {
            rsp.setLight(uint8_t(n - 2), c->w1);
        }
        break;
    }
    case 14:
        // One command carries the matrix, so there are no follow-up moves to step over as in
        // GBI_F3D::moveMem.
        rsp.forceMatrix(c->w1);
        break;
    default:
        break;
    }
}

// The command stores the length less one and counts the shift from the top of the word. A length
// field of 28 with a shift field of 0 becomes 29 bits at shift 3. The signed arithmetic and the
// clamp turn fields that add up to more than 31 into shift 0 instead of a wrapped value.
void GBI_F3DEX2::setOtherModeL(State *state, DisplayList **cursor) {
    const uint32_t len = (*cursor)->p0(0, 8), sft = (*cursor)->p0(8, 8);
    const int32_t shift = std::max<int32_t>(0, 31 - int32_t(sft) - int32_t(len));
    state->rsp->setOtherModeL(len + 1, uint32_t(shift), (*cursor)->w1);
}

// Same conversion as setOtherModeL: a length field of 1 and a shift field of 10 become two bits at
// shift 20.
void GBI_F3DEX2::setOtherModeH(State *state, DisplayList **cursor) {
    const uint32_t len = (*cursor)->p0(0, 8), sft = (*cursor)->p0(8, 8);
    const int32_t shift = std::max<int32_t>(0, 31 - int32_t(sft) - int32_t(len));
    state->rsp->setOtherModeH(len + 1, uint32_t(shift), (*cursor)->w1);
}

void GBI_F3DEX2::setOtherMode(State *state, DisplayList **cursor) {
    state->rsp->setOtherMode((*cursor)->p0(0, 24), (*cursor)->w1);
}

void GBI_F3DZEX2::setup(GBI *gbi) {
    GBI_F3DEX2::setup(gbi);
    // Has to follow the base setup, which puts branchZ in this slot.
    gbi->map[0x04] = &branchW;
}

// Takes its target from rdpHalf1Word as branchZ does, but reads a seven-bit vertex index instead
// of eleven bits.
void GBI_F3DZEX2::branchW(State *state, DisplayList **cursor) {
    state->rsp->branchW(state->rdpHalf1Word, uint16_t((*cursor)->p0(1, 7)), (*cursor)->w1, cursor);
}

void GBI_L3DEX2::setup(GBI *gbi) {
    GBI_F3DEX2::setup(gbi);
    gbi->map[0x08] = &line3D;
}

void GBI_L3DEX2::line3D(State *, DisplayList **) {}

} // namespace Prism
