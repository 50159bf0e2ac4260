// The RDP command handlers and their table entries, in display-list and raw form.
#include "prism/interpreter/rdp.h"

namespace Prism {

// Fills the RDP part of a command table and unpacks each command into a call on the RDP. With hle
// true the opcodes gain 0xC0, so 0x24 lands in slot 0xE4, and a textured rectangle takes its
// texture data from two follow-up commands. With hle false they keep their raw numbers, triangles
// are added, and that data sits in the next word pair. Family setups run after this one and may
// replace entries.
void GBI_RDP::setup(GBI *gbi, bool hle) {
    const uint32_t base = hle ? 0xC0 : 0x00;
    const auto set = [&](uint32_t op, GBIFunction f) { gbi->map[base | op] = f; };
    gbi->map[0x00] = &noOp;
    if (!hle) {
        for (uint32_t op = 0x08; op <= 0x0F; op++) gbi->map[op] = &tri;
    }
    set(0x24, hle ? &texrect : &texrectLLE);
    set(0x25, hle ? &texrectFlip : &texrectFlipLLE);
    set(0x26, &loadSync);
    set(0x27, &pipeSync);
    set(0x28, &tileSync);
    set(0x29, &fullSync);
    set(0x2A, &setKeyGB);
    set(0x2B, &setKeyR);
    set(0x2C, &setConvert);
    set(0x2D, &setScissor);
    set(0x2E, &setPrimDepth);
    set(0x2F, &setOtherMode);
    set(0x30, &loadTLUT);
    set(0x32, &setTileSize);
    set(0x33, &loadBlock);
    set(0x34, &loadTile);
    set(0x35, &setTile);
    set(0x36, &fillRect);
    set(0x37, &setFillColor);
    set(0x38, &setFogColor);
    set(0x39, &setBlendColor);
    set(0x3A, &setPrimColor);
    set(0x3B, &setEnvColor);
    set(0x3C, &setCombine);
    set(0x3D, &setTextureImage);
    set(0x3E, &setDepthImage);
    set(0x3F, &setColorImage);
}

void GBI_RDP::noOp(State *, DisplayList **) {}

// RDP triangles vary in length with the shade, texture and depth data they carry, so the decoder
// returns the new cursor instead of leaving a fixed step.
void GBI_RDP::tri(State *state, DisplayList **cursor) {
    *cursor = decodeTriangles(state, *cursor, 256);
}

namespace {

void texrectCommon(State *state, DisplayList **cursor, bool flip) {
    const DisplayList *c = *cursor;
    // The upper left corner is in w1 and the lower right in w0. Coordinates are in quarter pixels,
    // so 0x500 is 320 pixels.
    const int32_t ulx = int32_t(c->p1(12, 12)), uly = int32_t(c->p1(0, 12));
    const int32_t lrx = int32_t(c->p0(12, 12)), lry = int32_t(c->p0(0, 12));
    const uint8_t tile = uint8_t(c->p1(24, 3));
    // The texture coordinates and steps follow in the next two commands.
    if (!state->nextCommand(cursor)) return;
    // Only w1 of each follow-up command carries data. c still points at the first command while
    // the cursor moves on, and if a follow-up cannot be had the rectangle is not drawn.
    const int16_t s = int16_t((*cursor)->p1(16, 16)), t = int16_t((*cursor)->p1(0, 16));
    if (!state->nextCommand(cursor)) return;
    const int16_t dsdx = int16_t((*cursor)->p1(16, 16)), dtdy = int16_t((*cursor)->p1(0, 16));
    state->rdp->drawTexRect(ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip);
}

void texrectLLECommon(State *state, DisplayList **cursor, bool flip) {
    const DisplayList *c = *cursor;
    const int32_t ulx = int32_t(c->p1(12, 12)), uly = int32_t(c->p1(0, 12));
    const int32_t lrx = int32_t(c->p0(12, 12)), lry = int32_t(c->p0(0, 12));
    const uint8_t tile = uint8_t(c->p1(24, 3));
    // The raw form packs the start coordinates and both steps into the one pair after the command,
    // so here w0 is data as well, unlike in texrectCommon.
    const DisplayList *second = c + 1;
    state->rdp->drawTexRect(ulx, uly, lrx, lry, tile, int16_t(second->p0(16, 16)), int16_t(second->p0(0, 16)),
                            int16_t(second->p1(16, 16)), int16_t(second->p1(0, 16)), flip);
}

} // namespace

void GBI_RDP::texrect(State *state, DisplayList **cursor) { texrectCommon(state, cursor, false); }
void GBI_RDP::texrectFlip(State *state, DisplayList **cursor) { texrectCommon(state, cursor, true); }
void GBI_RDP::texrectLLE(State *state, DisplayList **cursor) { texrectLLECommon(state, cursor, false); }
void GBI_RDP::texrectFlipLLE(State *state, DisplayList **cursor) { texrectLLECommon(state, cursor, true); }
void GBI_RDP::loadSync(State *, DisplayList **) {}
void GBI_RDP::pipeSync(State *, DisplayList **) {}
void GBI_RDP::tileSync(State *, DisplayList **) {}

void GBI_RDP::fullSync(State *state, DisplayList **cursor) {
    // When the frame cannot be spent, neither the sync nor the interrupt takes place.
    if (!state->spendFrame(cursor)) return;
    state->fullSync();
    // Raised after the sync, so that the interrupt does not announce work that is still to be
    // finished.
    state->dpInterrupt();
}

// Green's center, scale and width come first, then blue's. Each group takes two bytes from w1 and
// its twelve-bit width from w0.
void GBI_RDP::setKeyGB(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rdp->setKeyGB(c->p1(24, 8), c->p1(16, 8), c->p0(12, 12), c->p1(8, 8), c->p1(0, 8), c->p0(0, 12));
}

void GBI_RDP::setKeyR(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rdp->setKeyR(c->p1(8, 8), c->p1(0, 8), c->p1(16, 12));
}

// Six nine-bit values are passed as raw fields of 0 to 511, with no sign extension here. The third
// straddles the words: a low nibble of 3 in w0 and top five bits of 2 in w1 give 3 * 32 + 2 = 98.
void GBI_RDP::setConvert(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rdp->setConvert(int32_t(c->p0(13, 9)), int32_t(c->p0(4, 9)), int32_t((c->p0(0, 4) << 5) | c->p1(27, 5)),
                           int32_t(c->p1(18, 9)), int32_t(c->p1(9, 9)), int32_t(c->p1(0, 9)));
}

// The upper left corner is in w0 and the lower right in w1, the reverse of the rectangle commands.
void GBI_RDP::setScissor(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rdp->setScissor(uint8_t(c->p1(24, 2)), int32_t(c->p0(12, 12)), int32_t(c->p0(0, 12)), int32_t(c->p1(12, 12)),
                           int32_t(c->p1(0, 12)));
}

void GBI_RDP::setPrimDepth(State *state, DisplayList **cursor) {
    state->rdp->setPrimDepth(uint16_t((*cursor)->p1(16, 16)), uint16_t((*cursor)->p1(0, 16)));
}

// Serves slot 0xEF in the F3D and F3DEX tables; GBI_F3DEX2 puts its own handler there, which goes
// through the RSP.
void GBI_RDP::setOtherMode(State *state, DisplayList **cursor) {
    state->rdp->setOtherMode((*cursor)->p0(0, 24), (*cursor)->w1);
}

// loadTLUT, setTileSize, loadBlock and loadTile share one layout: the tile in bits 24 to 26 of w1,
// two twelve-bit fields in w0 and two more in w1.
void GBI_RDP::loadTLUT(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rdp->loadTLUT(uint8_t(c->p1(24, 3)), uint16_t(c->p0(12, 12)), uint16_t(c->p0(0, 12)), uint16_t(c->p1(12, 12)),
                         uint16_t(c->p1(0, 12)));
}

void GBI_RDP::setTileSize(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rdp->setTileSize(uint8_t(c->p1(24, 3)), uint16_t(c->p0(12, 12)), uint16_t(c->p0(0, 12)),
                            uint16_t(c->p1(12, 12)), uint16_t(c->p1(0, 12)));
}

// The last field is the step that advances the line counter, not a bottom edge as in loadTile.
void GBI_RDP::loadBlock(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rdp->loadBlock(uint8_t(c->p1(24, 3)), uint16_t(c->p0(12, 12)), uint16_t(c->p0(0, 12)), uint16_t(c->p1(12, 12)),
                          uint16_t(c->p1(0, 12)));
}

void GBI_RDP::loadTile(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rdp->loadTile(uint8_t(c->p1(24, 3)), uint16_t(c->p0(12, 12)), uint16_t(c->p0(0, 12)), uint16_t(c->p1(12, 12)),
                         uint16_t(c->p1(0, 12)));
}

// The arguments do not follow bit order: after the palette, wrap mode, mask and shift each come as
// a pair, T before S, although the S fields occupy the low ten bits of w1.
void GBI_RDP::setTile(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rdp->setTile(uint8_t(c->p1(24, 3)), uint8_t(c->p0(21, 3)), uint8_t(c->p0(19, 2)), uint16_t(c->p0(9, 9)),
                        uint16_t(c->p0(0, 9)), uint8_t(c->p1(20, 4)), uint8_t(c->p1(18, 2)), uint8_t(c->p1(8, 2)),
                        uint8_t(c->p1(14, 4)), uint8_t(c->p1(4, 4)), uint8_t(c->p1(10, 4)), uint8_t(c->p1(0, 4)));
}

// The corners are stored lower right first, in w0, and handed on upper left first.
void GBI_RDP::fillRect(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rdp->fillRect(int32_t(c->p1(12, 12)), int32_t(c->p1(0, 12)), int32_t(c->p0(12, 12)), int32_t(c->p0(0, 12)));
}

void GBI_RDP::setFillColor(State *state, DisplayList **cursor) { state->rdp->setFillColor((*cursor)->w1); }
void GBI_RDP::setFogColor(State *state, DisplayList **cursor) { state->rdp->setFogColor((*cursor)->w1); }
void GBI_RDP::setBlendColor(State *state, DisplayList **cursor) { state->rdp->setBlendColor((*cursor)->w1); }

// The low byte of w0 is the level-of-detail fraction and bits 8 to 12 the minimum level; the color
// fills w1.
void GBI_RDP::setPrimColor(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rdp->setPrimColor(uint8_t(c->p0(0, 8)), uint8_t(c->p0(8, 5)), c->w1);
}

void GBI_RDP::setEnvColor(State *state, DisplayList **cursor) { state->rdp->setEnvColor((*cursor)->w1); }

void GBI_RDP::setCombine(State *state, DisplayList **cursor) {
    // w0 goes into the low half and w1 into the high half, the reverse of their order in the
    // command. The opcode byte is not masked off and stays in bits 24 to 31.
    state->rdp->setCombine(uint64_t((*cursor)->w0) | (uint64_t((*cursor)->w1) << 32));
}

// The address goes to the RDP as sent. The F3D, F3DEX and F3DEX2 setups replace all three image
// commands with handlers that pass it to the RSP.
void GBI_RDP::setTextureImage(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    state->rdp->setTextureImage(uint8_t(c->p0(21, 3)), uint8_t(c->p0(19, 2)), uint16_t(c->p0(0, 12) + 1), c->w1);
}

void GBI_RDP::setDepthImage(State *state, DisplayList **cursor) { state->rdp->setDepthImage((*cursor)->w1); }

void GBI_RDP::setColorImage(State *state, DisplayList **cursor) {
    const DisplayList *c = *cursor;
    // The width is stored less one, so a field of 0x13F means 320.
    state->rdp->setColorImage(uint8_t(c->p0(21, 3)), uint8_t(c->p0(19, 2)), uint16_t(c->p0(0, 12) + 1), c->w1);
}

} // namespace Prism
