// Command table of the extended 3D microcode family.
#include "prism/interpreter/gbi_f3dex.h"

#include "prism/interpreter/gbi_extended.h"
#include "prism/interpreter/gbi_f3d.h"
#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"

namespace Prism {

// Fills the table of the extended family, borrowing the GBI_F3D handlers whose command layout
// still fits and supplying its own for the rest. Vertex indices are stored doubled here, so their
// fields start one bit up. branchZ and loadUCode depend on an earlier rdpHalf1 command, whose word
// they read from the shared State. One reset function serves both the task and the load hook.
void GBI_F3DEX::setup(GBI *gbi) {
    GBIFunction *m = gbi->map.data();
    m[0x00] = &GBI_EXTENDED::noOpHook;
    m[0x01] = &GBI_F3D::matrix;
    m[0x03] = &GBI_F3D::moveMem;
    m[0x04] = &vertex;
    m[0x06] = &GBI_F3D::runDl;
    m[0x09] = &GBI_F3D::sprite2DBase;
    m[0xAF] = &loadUCode;
    m[0xB0] = &branchZ;
    m[0xB1] = &tri2;
    m[0xB2] = &modifyVertex;
    m[0xB3] = &GBI_F3D::rdpHalf2;
    m[0xB4] = &GBI_F3D::rdpHalf1;
    m[0xB5] = &quad;
    m[0xB6] = &GBI_F3D::clearGeometryMode;
    m[0xB7] = &GBI_F3D::setGeometryMode;
    m[0xB8] = &GBI_F3D::endDl;
    m[0xB9] = &GBI_F3D::setOtherModeL;
    m[0xBA] = &GBI_F3D::setOtherModeH;
    m[0xBB] = &GBI_F3D::texture;
    m[0xBC] = &GBI_F3D::moveWord;
    m[0xBD] = &GBI_F3D::popMatrix;
    m[0xBE] = &cullDl;
    m[0xBF] = &tri1;
    m[0xC0] = &GBI_RDP::noOp;
    m[0xFD] = &GBI_F3D::setTextureImage;
    m[0xFE] = &GBI_F3D::setDepthImage;
    m[0xFF] = &GBI_F3D::setColorImage;
    gbi->resetFromTask = &GBI_F3D::reset;
    gbi->resetFromLoad = &GBI_F3D::reset;
    GBI_F3D::setConstants(gbi);
}

// The first slot is stored doubled, so 0x04 in bits 16 to 23 means slot 2. The six-bit count is
// used as is, from 0 to 63.
void GBI_F3DEX::vertex(State *state, DisplayList **cursor) {
    state->rsp->setVertex((*cursor)->w1, (*cursor)->p0(10, 6), (*cursor)->p0(17, 7));
}

void GBI_F3DEX::loadUCode(State *state, DisplayList **cursor) {
    state->ext.interpreter->loadUCodeGBI((*cursor)->w1, state->rdpHalf1Word, false);
}

// The parked word and the cursor both go to the RSP, since a taken branch has to redirect the
// cursor. The vertex index drops its low bit: a stored 6 is vertex 3.
void GBI_F3DEX::branchZ(State *state, DisplayList **cursor) {
    state->rsp->branchZ(state->rdpHalf1Word, uint16_t((*cursor)->p0(1, 11)), (*cursor)->w1, cursor);
}

// Each word carries one triangle in its low three bytes: 0x02, 0x04 and 0x06 name slots 1, 2 and
// 3. The one in w0 is drawn first.
void GBI_F3DEX::tri2(State *state, DisplayList **cursor) {
    drawTriangleCommands(state, cursor, [](RSP::TriangleRun &run, const DisplayList &c) {
        run.draw(c.p0(17, 7), c.p0(9, 7), c.p0(1, 7));
        run.draw(c.p1(17, 7), c.p1(9, 7), c.p1(1, 7));
    });
}

// Vertex and byte offset come as separate fields, where GBI_F3D::moveWord has to divide one offset
// by 40 to get them.
void GBI_F3DEX::modifyVertex(State *state, DisplayList **cursor) {
    state->rsp->modifyVertex(uint16_t((*cursor)->p0(1, 15)), uint16_t((*cursor)->p0(16, 8)), (*cursor)->w1);
}

// All four corners come from w1 and are split along the diagonal from the first to the third.
void GBI_F3DEX::quad(State *state, DisplayList **cursor) {
    drawTriangleCommands(state, cursor, [](RSP::TriangleRun &run, const DisplayList &c) {
        const uint32_t a = c.p1(25, 7), b = c.p1(17, 7), d = c.p1(9, 7), e = c.p1(1, 7);
        run.draw(a, b, d);
        run.draw(a, d, e);
    });
}

void GBI_F3DEX::cullDl(State *, DisplayList **) {}

void GBI_F3DEX::tri1(State *state, DisplayList **cursor) {
    drawTriangleCommands(state, cursor, [](RSP::TriangleRun &run, const DisplayList &c) {
        run.draw(c.p1(17, 7), c.p1(9, 7), c.p1(1, 7));
    });
}

} // namespace Prism
