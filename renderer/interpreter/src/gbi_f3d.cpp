// Command tables of the original 3D microcode family and its three derived builds.
#include "prism/interpreter/gbi_f3d.h"

#include "prism/interpreter/gbi_extended.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"

namespace Prism {

// Installs handlers in a GBI's opcode-indexed map and turns the two words of each command, w0 and
// w1, into calls on the RSP. The three derived setups run the base setup first and then overwrite
// single slots, so that order has to stay. Data passes between commands through State: the
// half-word handlers park w1 there, and runDl and endDl share its return-address stack. Triangle
// handlers only supply a lambda that decodes one command; drawTriangleCommands hands it the run to
// draw into.
void GBI_F3D::setConstants(GBI *gbi) {
    gbi->constants = {{F3DENUM::G_MTX_MODELVIEW, 0},      {F3DENUM::G_MTX_PROJECTION, 0x01},
                      {F3DENUM::G_MTX_MUL, 0},            {F3DENUM::G_MTX_LOAD, 0x02},
                      {F3DENUM::G_MTX_NOPUSH, 0},         {F3DENUM::G_MTX_PUSH, 0x04},
                      {F3DENUM::G_TEXTURE_ENABLE, 0x02},  {F3DENUM::G_SHADING_SMOOTH, 0x200},
                      {F3DENUM::G_CULL_FRONT, 0x1000},    {F3DENUM::G_CULL_BACK, 0x2000},
                      {F3DENUM::G_CULL_BOTH, 0x3000}};
}

// Writes only the slots it names. fillFamily has already run GBI_RDP::setup on the same map, so
// the entries for 0xFD to 0xFF replace RDP handlers with ones that go through the RSP.
void GBI_F3D::setup(GBI *gbi) {
    GBIFunction *m = gbi->map.data();
    m[0x00] = &GBI_EXTENDED::noOpHook;
    m[0x01] = &matrix;
    m[0x03] = &moveMem;
    m[0x04] = &vertex;
    m[0x06] = &runDl;
    m[0x09] = &sprite2DBase;
    m[0xB3] = &rdpHalf2;
    m[0xB4] = &rdpHalf1;
    m[0xB5] = &quad;
    m[0xB6] = &clearGeometryMode;
    m[0xB7] = &setGeometryMode;
    m[0xB8] = &endDl;
    m[0xB9] = &setOtherModeL;
    m[0xBA] = &setOtherModeH;
    m[0xBB] = &texture;
    m[0xBC] = &moveWord;
    m[0xBD] = &popMatrix;
    m[0xBE] = &cullDl;
    m[0xBF] = &tri1;
    m[0xC0] = &GBI_RDP::noOp;
    m[0xFD] = &setTextureImage;
    m[0xFE] = &setDepthImage;
    m[0xFF] = &setColorImage;
    gbi->resetFromTask = &reset;
    // Null here, while F3DEX and F3DEX2 install a function, so code calling through this pointer
    // has to test it first.
    gbi->resetFromLoad = nullptr;
    setConstants(gbi);
}

// GBI_F3DEX::setup installs this as both of its reset functions, so a change here reaches that
// family too.
void GBI_F3D::reset(State *state) {
    state->rsp->setLookAtVectors({0, 1, 0}, {1, 0, 0});
    state->rsp->setFog(256, 0);
}

// The parameter byte passes through unchanged, with the bit values listed in setConstants: 0x06 is
// a modelview load (0x02) with a push (0x04).
void GBI_F3D::matrix(State *state, DisplayList **cursor) {
    state->rsp->matrix((*cursor)->w1, uint8_t((*cursor)->p0(16, 8)));
}

void GBI_F3D::moveMem(State *state, DisplayList **cursor) {
    const uint32_t index = (*cursor)->p0(16, 8);
    const uint32_t address = (*cursor)->w1;
    RSP &rsp = *state->rsp;
    switch (index) {
    case 0x80:
        rsp.setViewport(address);
        break;
    // The lower index fills slot 1 and the higher one slot 0, the reverse of the numbering.
    case 0x82:
        rsp.setLookAt(1, address);
        break;
    case 0x84:
        rsp.setLookAt(0, address);
        break;
    case 0x9E:
        rsp.forceMatrix(address);
        // The forced matrix arrives as four moves; the first carries the address.
        for (int i = 0; i < 3; i++) {
            // Moving the cursor consumes the follow-up moves, so they are not met again as
            // commands of their own. When no further command can be had, the handler leaves at
            // once.
            if (!state->nextCommand(cursor)) return;
        }
        break;
    default:
        // Eight lights sit on the even indices: 0x86 is light 0, 0x8A is light 2 and 0x94 is light
        // 7. Odd indices and those outside the range are ignored.
        if (index >= 0x86 && index <= 0x94 && (index & 1) == 0) {
            rsp.setLight(uint8_t((index - 0x86) / 2), address);
        }
        break;
    }
}

// The count is stored less one, so its four bits cover 1 to 16. A byte of 0x32 in bits 16 to 23
// loads four vertices starting at slot 2.
void GBI_F3D::vertex(State *state, DisplayList **cursor) {
    state->rsp->setVertex((*cursor)->w1, (*cursor)->p0(20, 4) + 1, (*cursor)->p0(16, 4));
}

void GBI_F3D::runDl(State *state, DisplayList **cursor) {
    // A clear bit 16 is a call and a set one a plain branch, which leaves the stack alone. The
    // push has to come before branchTo, because it saves the cursor that branchTo then overwrites.
    if ((*cursor)->p0(16, 1) == 0 && !state->pushReturnAddress(*cursor)) {
        state->abortTask(cursor, "[Prism] Display list calls nest deeper than %u; ending the task\n", state->maxCallDepth);
        return;
    }
    state->branchTo(cursor, state->rsp->fromSegmentedMasked((*cursor)->w1));
}

void GBI_F3D::sprite2DBase(State *, DisplayList **) {}

void GBI_F3D::rdpHalf2(State *state, DisplayList **cursor) { state->rdpHalf2Word = (*cursor)->w1; }

// GBI_F3DEX::branchZ and GBI_F3DEX::loadUCode read this word later, so the command that stores it
// has to precede theirs.
void GBI_F3D::rdpHalf1(State *state, DisplayList **cursor) { state->rdpHalf1Word = (*cursor)->w1; }

// Indices are stored times ten, and the two triangles share the diagonal from the first to the
// third corner. A w1 of 0x000A141E holds 0, 10, 20 and 30, which draws (0, 1, 2) and (0, 2, 3).
void GBI_F3D::quad(State *state, DisplayList **cursor) {
    drawTriangleCommands(state, cursor, [](RSP::TriangleRun &run, const DisplayList &c) {
        const uint32_t a = c.p1(24, 8) / 10, b = c.p1(16, 8) / 10, d = c.p1(8, 8) / 10, e = c.p1(0, 8) / 10;
        run.draw(a, b, d);
        run.draw(a, d, e);
    });
}

void GBI_F3D::clearGeometryMode(State *state, DisplayList **cursor) { state->rsp->clearGeometryMode((*cursor)->w1); }

void GBI_F3D::setGeometryMode(State *state, DisplayList **cursor) { state->rsp->setGeometryMode((*cursor)->w1); }

// Takes up again at the address a calling runDl pushed. A list entered by a plain branch pushed
// nothing, so its end returns to the caller of the list that branched.
void GBI_F3D::endDl(State *state, DisplayList **cursor) { *cursor = state->popReturnAddress(); }

// Length and shift are used as sent. GBI_F3DEX2 has a different encoding and converts it to this
// same pair.
void GBI_F3D::setOtherModeL(State *state, DisplayList **cursor) {
    state->rsp->setOtherModeL((*cursor)->p0(0, 8), (*cursor)->p0(8, 8), (*cursor)->w1);
}

void GBI_F3D::setOtherModeH(State *state, DisplayList **cursor) {
    state->rsp->setOtherModeH((*cursor)->p0(0, 8), (*cursor)->p0(8, 8), (*cursor)->w1);
}

void GBI_F3D::texture(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rsp->setTexture(uint8_t(c->p0(8, 3)), uint8_t(c->p0(11, 3)), uint8_t(c->p0(0, 8)), uint16_t(c->p1(16, 16)),
                           uint16_t(c->p1(0, 16)));
}

void GBI_F3D::moveWord(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    const uint32_t index = c->p0(0, 8);
    const uint32_t offset = c->p0(8, 16);
    RSP &rsp = *state->rsp;
    switch (index) {
    case 2:
        // The word holds 32 times one more than the light count, and the cast drops any high
        // marker bits: 0x80000060 shifts to 0x4000003, and less one its low byte is 2.
        rsp.setLightCount(uint8_t((c->w1 >> 5) - 1));
        break;
    case 4:
        // Edges lie eight bytes apart from offset 4, so offset 12 is edge 1.
        rsp.setClipRatioEdge(uint8_t((offset - 4) >> 3), int16_t(c->w1));
        break;
    case 6:
        // Bits 10 to 13 of w0 are the offset divided by four: offset 0x18 selects segment 6.
        rsp.setSegment(c->p0(10, 4), c->w1);
        break;
    case 8:
        rsp.setFog(int16_t(c->p1(16, 16)), int16_t(c->p1(0, 16)));
        break;
    case 10:
        // Lights are 32 bytes apart here, against 24 in F3DEX2. Offsets 0x40 and 0x44 both name
        // light 2.
        rsp.setLightColor(uint8_t(offset >> 5), c->w1);
        break;
    case 12:
        // A vertex takes 40 bytes, so offset 96 means byte 16 of vertex 2.
        rsp.modifyVertex(uint16_t(offset / 40), uint16_t(offset % 40), c->w1);
        break;
    default:
        break;
    }
}

void GBI_F3D::popMatrix(State *state, DisplayList **cursor) {
    // Zero is the modelview value in setConstants. A projection value of 1 pops nothing.
    if ((*cursor)->w1 == 0) {
        state->rsp->popMatrix(1);
    }
}

void GBI_F3D::cullDl(State *, DisplayList **) {}

void GBI_F3D::tri1(State *state, DisplayList **cursor) {
    drawTriangleCommands(state, cursor, [](RSP::TriangleRun &run, const DisplayList &c) {
        run.draw(c.p1(16, 8) / 10, c.p1(8, 8) / 10, c.p1(0, 8) / 10);
    });
}

void GBI_F3D::setTextureImage(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    // The width is stored less one: a field of 319 means 320. The widest, 4096, still fits the
    // 16-bit argument.
    state->rsp->setTextureImage(uint8_t(c->p0(21, 3)), uint8_t(c->p0(19, 2)), uint16_t(c->p0(0, 12) + 1), c->w1);
}

void GBI_F3D::setDepthImage(State *state, DisplayList **cursor) { state->rsp->setDepthImage((*cursor)->w1); }

void GBI_F3D::setColorImage(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rsp->setColorImage(uint8_t(c->p0(21, 3)), uint8_t(c->p0(19, 2)), uint16_t(c->p0(0, 12) + 1), c->w1);
}

void GBI_F3DGOLDEN::setup(GBI *gbi) {
    GBI_F3D::setup(gbi);
    gbi->map[0xB1] = &triX;
    // Replaces popMatrix, so 0xBC and 0xBD both reach moveWord in this family.
    gbi->map[0xBD] = &GBI_F3D::moveWord;
}

// Packs up to four triangles, each with two 4-bit indices in w1 and its third in w0. With w1
// 0x2110 and w0 ending in 0x0032 it draws (0, 1, 2) and (1, 2, 3), then stops because nothing is
// left of w1. A triangle whose first two indices are zero is still drawn if a later one has a
// nonzero byte.
void GBI_F3DGOLDEN::triX(State *state, DisplayList **cursor) {
    uint32_t a = (*cursor)->w1;
    uint32_t b = (*cursor)->w0;
    while (a != 0) {
        state->rsp->drawIndexedTri(a & 0xF, (a >> 4) & 0xF, b & 0xF);
        b >>= 4;
        a >>= 8;
    }
}

void GBI_F3DPD::setup(GBI *gbi) {
    GBI_F3D::setup(gbi);
    gbi->map[0x04] = &vertex;
    gbi->map[0x07] = &vertexColor;
    // Borrows only the packed triangles; 0xBD keeps popMatrix from the base table, unlike in
    // GBI_F3DGOLDEN.
    gbi->map[0xB1] = &GBI_F3DGOLDEN::triX;
}

void GBI_F3DPD::vertex(State *state, DisplayList **cursor) {
    state->rsp->setVertexPD((*cursor)->w1, (*cursor)->p0(20, 4) + 1, (*cursor)->p0(16, 4));
}

void GBI_F3DPD::vertexColor(State *state, DisplayList **cursor) { state->rsp->setVertexColorPD((*cursor)->w1); }

void GBI_F3DWAVE::setup(GBI *gbi) {
    GBI_F3D::setup(gbi);
    gbi->map[0x04] = &vertex;
    gbi->map[0xB1] = &tri2;
    // The half-word commands sit one opcode lower than in the base table. Slot 0xB4 is cleared
    // below because the base setup left rdpHalf1 there.
    gbi->map[0xB2] = &GBI_F3D::rdpHalf2;
    gbi->map[0xB3] = &GBI_F3D::rdpHalf1;
    gbi->map[0xB4] = nullptr;
    gbi->map[0xB5] = &quad;
    gbi->map[0xBF] = &tri1;
}

// The count is stored as is, not less one, and the first slot is stored times five: a byte of 10
// means slot 2.
void GBI_F3DWAVE::vertex(State *state, DisplayList **cursor) {
    state->rsp->setVertex((*cursor)->w1, (*cursor)->p0(9, 7), (*cursor)->p0(16, 8) / 5);
}

void GBI_F3DWAVE::tri1(State *state, DisplayList **cursor) {
    drawTriangleCommands(state, cursor, [](RSP::TriangleRun &run, const DisplayList &c) {
        run.draw(c.p1(16, 8) / 5, c.p1(8, 8) / 5, c.p1(0, 8) / 5);
    });
}

// The triangle in w0 is drawn before the one in w1. Indices are stored times five, so bytes 5, 10
// and 15 name slots 1, 2 and 3.
void GBI_F3DWAVE::tri2(State *state, DisplayList **cursor) {
    drawTriangleCommands(state, cursor, [](RSP::TriangleRun &run, const DisplayList &c) {
        run.draw(c.p0(16, 8) / 5, c.p0(8, 8) / 5, c.p0(0, 8) / 5);
        run.draw(c.p1(16, 8) / 5, c.p1(8, 8) / 5, c.p1(0, 8) / 5);
    });
}

void GBI_F3DWAVE::quad(State *state, DisplayList **cursor) {
    drawTriangleCommands(state, cursor, [](RSP::TriangleRun &run, const DisplayList &c) {
        const uint32_t a = c.p1(24, 8) / 5, b = c.p1(16, 8) / 5, d = c.p1(8, 8) / 5, e = c.p1(0, 8) / 5;
        run.draw(a, b, d);
        run.draw(a, d, e);
    });
}

} // namespace Prism
