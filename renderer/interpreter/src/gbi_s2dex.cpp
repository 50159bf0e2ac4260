// Command tables of the 2D object microcodes, their backgrounds and object texture loads.
#include "prism/interpreter/gbi_s2dex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "prism/interpreter/gbi_extended.h"
#include "prism/interpreter/gbi_f3d.h"
#include "prism/interpreter/gbi_f3dex.h"
#include "prism/interpreter/gbi_f3dex2.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"

namespace Prism {

namespace {

// The position in the array decides which enumerator a value belongs to, so both tables must list
// their eleven values in the same order.
void addConstants(GBI *gbi, const uint32_t (&values)[11]) {
    for (uint32_t i = 0; i < 11; i++) gbi->constants.emplace(F3DENUM(i), values[i]);
}

// Keeps the low 16 bits and reads them as signed, so 40000 becomes -25536. Going through unsigned
// types first keeps the wrap well defined for negative input.
int16_t s16(int64_t v) { return int16_t(uint16_t(uint64_t(v))); }

// Floor division for a positive divisor.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Guest-order fields of a copied object record (host image of guest words).
uint32_t bufferU32(const uint8_t *b, uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, b + offset, 4);
    return v;
}
uint16_t bufferU16(const uint8_t *b, uint32_t offset) {
    uint16_t v;
    // The record is held as 32-bit words in host order, so the two halves of a word sit swapped on
    // a little-endian host: the halfword at guest offset 8 is found at byte 10.
    std::memcpy(&v, b + (offset ^ 2), 2);
    return v;
}

} // namespace

// Opcodes not assigned here keep whatever the map already held. The handlers from the other
// microcodes are reused where the command is shared.
void GBI_S2DEX::setup(GBI *gbi) {
    GBIFunction *m = gbi->map.data();
    m[0x00] = &GBI_EXTENDED::noOpHook;
    m[0x01] = &bg1Cyc;
    m[0x02] = &bgCopy;
    m[0x06] = &GBI_F3D::runDl;
    m[0xAF] = &GBI_F3DEX::loadUCode;
    m[0xB1] = &objRenderMode;
    m[0xB3] = &GBI_F3D::rdpHalf2;
    m[0xB4] = &GBI_F3D::rdpHalf1;
    m[0xB8] = &GBI_F3D::endDl;
    m[0xB9] = &GBI_F3D::setOtherModeL;
    m[0xBA] = &GBI_F3D::setOtherModeH;
    m[0xBC] = &moveWord;
    m[0xC1] = &objLoadTxtr;
    m[0xC2] = &objLoadTxSprite;
    m[0xC3] = &objLoadTxRect;
    m[0xC4] = &objLoadTxRectR;
    // This opcode needs a look at the following command before it can be treated as a rectangle,
    // so it goes through a wrapper and not straight to the RDP handler.
    m[0xE4] = &rdpHalf0;
    m[0xFD] = &GBI_F3D::setTextureImage;
    m[0xFE] = &GBI_F3D::setDepthImage;
    m[0xFF] = &GBI_F3D::setColorImage;
    gbi->resetFromTask = &reset;
    addConstants(gbi, {0, 0x01, 0, 0x02, 0, 0x04, 0x02, 0x200, 0x1000, 0x2000, 0x3000});
}

void GBI_S2DEX2::setup(GBI *gbi) {
    GBIFunction *m = gbi->map.data();
    m[0x05] = &GBI_S2DEX::objLoadTxtr;
    m[0x06] = &GBI_S2DEX::objLoadTxSprite;
    m[0x07] = &GBI_S2DEX::objLoadTxRect;
    m[0x08] = &GBI_S2DEX::objLoadTxRectR;
    m[0x09] = &GBI_S2DEX::bg1Cyc;
    m[0x0A] = &GBI_S2DEX::bgCopy;
    m[0x0B] = &GBI_S2DEX::objRenderMode;
    m[0xDB] = &moveWord;
    m[0xDD] = &GBI_F3DEX::loadUCode;
    m[0xDE] = &GBI_F3D::runDl;
    m[0xDF] = &GBI_F3D::endDl;
    m[0xE0] = &GBI_EXTENDED::noOpHook;
    m[0xE1] = &GBI_F3D::rdpHalf1;
    m[0xE2] = &GBI_F3DEX2::setOtherModeL;
    m[0xE3] = &GBI_F3DEX2::setOtherModeH;
    m[0xE4] = &rdpHalf0;
    m[0xEF] = &GBI_F3DEX2::setOtherMode;
    m[0xF1] = &GBI_F3D::rdpHalf2;
    m[0xFD] = &GBI_F3D::setTextureImage;
    m[0xFE] = &GBI_F3D::setDepthImage;
    m[0xFF] = &GBI_F3D::setColorImage;
    gbi->resetFromTask = &reset;
    gbi->resetFromLoad = &resetFromLoad;
    addConstants(gbi, {0, 0x04, 0, 0x02, 0, 0x01, 0, 0x200000, 0x200, 0x400, 0x600});
}

void GBI_S2DEX::reset(State *state) { state->rsp->objRenderMode = 0; }

void GBI_S2DEX2::reset(State *state) {
    RSP &rsp = *state->rsp;
    rsp.objRenderMode = 0;
    // Clearing the status words makes the next record with a nonzero flag load its texture again,
    // because a zero word can match only a zero flag.
    std::memset(rsp.s2dStructBuffer, 0, sizeof(rsp.s2dStructBuffer));
    std::memset(rsp.objStatus, 0, sizeof(rsp.objStatus));
}

void GBI_S2DEX2::resetFromLoad(State *state) { reset(state); }

void GBI_S2DEX::moveWord(State *state, DisplayList **cursor) {
    // A write whose index field is 8 is dropped here; other indices go to the shared handler. This
    // table's index is in the low byte of the first word.
    if ((*cursor)->p0(0, 8) != 8) GBI_F3D::moveWord(state, cursor);
}

void GBI_S2DEX2::moveWord(State *state, DisplayList **cursor) {
    // The same filter as in S2DEX, but the index is read from bit 16 upwards in this command
    // layout.
    if ((*cursor)->p0(16, 8) != 8) GBI_F3DEX2::moveWord(state, cursor);
}

namespace {

// Peeks at the command after the current one and draws a texture rectangle only if its top byte is
// the expected opcode. The range test comes first so that a list ending here is not read past its
// end. With any other follower the command does nothing.
void rdpHalf0With(State *state, DisplayList **cursor, uint32_t nextOpcode) {
    DisplayList *next = *cursor + 1;
    if (state->commandInRange(next) && (next->w0 >> 24) == nextOpcode) GBI_RDP::texrect(state, cursor);
}

} // namespace

// 0xB4 and 0xE1 are the opcodes that the respective tables bind to rdpHalf1.
void GBI_S2DEX::rdpHalf0(State *state, DisplayList **cursor) { rdpHalf0With(state, cursor, 0xB4); }
void GBI_S2DEX2::rdpHalf0(State *state, DisplayList **cursor) { rdpHalf0With(state, cursor, 0xE1); }

void GBI_S2DEX::objRenderMode(State *state, DisplayList **cursor) { state->rsp->setObjRenderMode((*cursor)->w1); }

namespace {

void objectLoad(State *state, DisplayList **cursor) {
    RSP &rsp = *state->rsp;
    // The low byte holds the length less one: 0x17 gives 24 bytes, exactly the record decoded
    // below, while 0xFF wraps round to 0.
    const uint32_t count = (((*cursor)->w0 & 0xFF) + 1) & 0xFF;
    // The mask keeps a 24-bit address and rounds it down to a multiple of 8.
    const uint32_t address = rsp.fromSegmentedMasked((*cursor)->w1) & 0xFFFFF8;
    if (!state->memory.copyHost(address, rsp.s2dStructBuffer, count)) {
        std::fprintf(stderr, "[Prism] Object record at 0x%08X (%u bytes) is outside guest memory; nothing loaded\n", address, count);
        return;
    }
    const uint8_t *b = rsp.s2dStructBuffer;
    GBI_S2DEX::uObjTxtr record;
    record.type = bufferU32(b, 0);
    record.image = bufferU32(b, 4);
    record.tmem = bufferU16(b, 8);
    record.tsize = bufferU16(b, 10);
    record.tline = bufferU16(b, 12);
    record.sid = bufferU16(b, 14);
    record.flag = bufferU32(b, 16);
    record.mask = bufferU32(b, 20);
    GBI_S2DEX::objectTextureLoad(state, record);
}

} // namespace

void GBI_S2DEX::objLoadTxtr(State *state, DisplayList **cursor) { objectLoad(state, cursor); }
void GBI_S2DEX::objLoadTxSprite(State *state, DisplayList **cursor) { objectLoad(state, cursor); }
void GBI_S2DEX::objLoadTxRect(State *state, DisplayList **cursor) { objectLoad(state, cursor); }
void GBI_S2DEX::objLoadTxRectR(State *state, DisplayList **cursor) { objectLoad(state, cursor); }

// Skips the load if the status word says the texture is already in TMEM; otherwise records the new
// status, points the RDP at the image and loads through tile 7.
void GBI_S2DEX::objectTextureLoad(State *state, const uObjTxtr &R) {
    RSP &rsp = *state->rsp;
    RDP &rdp = *state->rdp;
    // The microcode's records use status words 0, 4, 8 and 12; a larger offset names none, so
    // such a texture is loaded every time and no status is kept.
    if (R.sid < 16) {
        uint32_t &word = rsp.objStatus[R.sid / 4];
        // With mask 0xFF and flag 0x05, the first load leaves 0x05 in the low byte and the next
        // identical record returns here. A flag with bits outside the mask can never match, so
        // that record loads every time.
        if ((word & R.mask) == R.flag) {
            return;
        }
        // Replaces just the masked bits, so that textures sharing a status word under different
        // masks do not disturb each other.
        word = (R.flag & R.mask) | (word & ~R.mask);
    }
    rdp.setTextureImage(0, 2, uint16_t(R.tsize + 1), rsp.fromSegmented(R.image));
    // This byte of the type is sign-extended to serve as a mask for the row length: 0xFC becomes
    // -4, and 0 turns the row length off.
    const int32_t s = int8_t(uint8_t(R.type >> 16));
    // Builds the fields in the layout of a tile command and the next line unpacks them. Type
    // 0x00FC1034 with tsize 31 gives size 2 and (32 & -4) << 7 = 4096, which read from bit 9 is a
    // line of 8 TMEM words.
    const uint32_t e = ((R.type << 8) & 0xFF0000u) | R.tmem | (uint32_t((int32_t(R.tsize) + 1) & s) << 7);
    rdp.setTile(7, uint8_t(e >> 21), uint8_t((e >> 19) & 3), uint16_t((e >> 9) & 0x1FF), uint16_t(e & 0x1FF), 0, 0, 0, 0, 0, 0, 0);
    const uint32_t x = (uint32_t(R.tsize) << 14) | R.tline;
    // The right coordinate is tsize * 4 with the top four bits of tline ORed in, cut to 12 bits:
    // tsize 31 and a small tline give 124. The low 12 bits of tline become the bottom coordinate
    // of a tile load or the last argument of a block load.
    const uint16_t lrs = uint16_t((x & 0xFFFFFF) >> 12), low = uint16_t(R.tline & 0xFFF);
    switch (R.type & 0x3F) {
    case 0x30: rdp.loadTLUT(7, 0, 0, lrs, 0); break;
    case 0x33: rdp.loadBlock(7, 0, 0, lrs, low); break;
    case 0x34: rdp.loadTile(7, 0, 0, lrs, low); break;
    default: break;
    }
}

// Decodes the record shared by both background commands. Frame positions are signed because a
// frame may start left of or above the screen; sizes are unsigned.
GBI_S2DEX::uObjScaleBg_t GBI_S2DEX::readBackground(const State *state, uint32_t a) {
    const GuestMemory &m = state->memory;
    uObjScaleBg_t b;
    b.imageX = m.readU16(a + 0);
    b.imageW = m.readU16(a + 2);
    b.frameX = m.readS16(a + 4);
    b.frameW = m.readU16(a + 6);
    b.imageY = m.readU16(a + 8);
    b.imageH = m.readU16(a + 10);
    b.frameY = m.readS16(a + 12);
    b.frameH = m.readU16(a + 14);
    b.imagePtr = m.readU32(a + 16);
    b.imageLoad = m.readU16(a + 20);
    b.imageFmt = m.readU8(a + 22);
    b.imageSiz = m.readU8(a + 23);
    b.imagePal = m.readU16(a + 24);
    b.imageFlip = m.readU16(a + 26);
    b.scaleW = m.readU16(a + 28);
    b.scaleH = m.readU16(a + 30);
    b.imageYorig = int32_t(m.readU32(a + 32));
    return b;
}

// Draws an unscaled background. It first tries to do so with one load and one rectangle, and
// failing that cuts the image into strips that each fit in TMEM.
void GBI_S2DEX::bgCopy(State *state, DisplayList **cursor) {
    RSP &rsp = *state->rsp;
    RDP &rdp = *state->rdp;
    const uint32_t address = rsp.fromSegmentedMasked((*cursor)->w1);
    const uObjScaleBg_t B = readBackground(state, address);
    const uint8_t siz = B.imageSiz;
    if (siz > 3) {
        std::fprintf(stderr, "[Prism] Background at 0x%08X has texel size %u; not drawn\n", address, uint32_t(siz));
        return;
    }
    rsp.setTextureImage(B.imageFmt, siz, uint16_t(B.imageW >> 2), rsp.fromSegmented(B.imagePtr));
    const uint16_t line = uint16_t(B.imageW >> (siz + 2 - (siz == 3 ? 1 : 0)));
    const uint8_t palette = uint8_t(B.imagePal & 0xFF);
    rdp.setTile(7, B.imageFmt, siz, line, 0, palette, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, B.imageFmt, siz, line, 0, palette, 0, 0, 0, 0, 0, 0);
    // Sizes are in quarter texels and the corners are inclusive, hence the 4 taken off: imageW
    // 1280 gives 1276, which is texel 319.
    const uint16_t lrs = uint16_t(B.imageW - 4), lrt = uint16_t(B.imageH - 4);
    const int32_t x0 = B.frameX, x1 = int32_t(B.frameX) + B.frameW - 4;
    // Starts from 0: the replacement check leaves it untouched when it names no texture.
    uint64_t hash = 0;
    if (state->enhancementConfig->s2dex.framebufferFastPath) {
        const bool replaced = rdp.loadTileReplacementCheck(7, 0, 0, lrs, lrt, siz, B.imageFmt, B.imageLoad, B.imagePal, hash);
        if (replaced || rdp.loadTileCopyCheck(7, 0, 0, lrs, lrt)) {
            state->startSpriteCommand(hash);
            // The hash goes on tile 0, the tile being drawn, and is cleared right after the
            // rectangle so that later draws with this tile do not pick up the replacement.
            rdp.setTileReplacementHash(0, hash);
            rdp.setTileSize(0, 0, 0, lrs, lrt);
            rdp.loadTile(7, 0, 0, lrs, lrt);
            // 4096 is a horizontal step of 4.0, as copy mode moves four pixels per cycle; 1024 is
            // a vertical step of 1.0.
            rdp.drawTexRect(x0, B.frameY, x1, int32_t(B.frameY) + B.frameH - 4, 0, 0, 0, 4096, 1024, false);
            rdp.clearTileReplacementHash(0);
            state->endSpriteCommand();
            return;
        }
        state->startSpriteCommand(hash);
    }
    // Here the halfword read as scaleH is not a scale but the strip height in quarter rows.
    // Colour-indexed images, format 2, get half of it because the upper half of TMEM is kept for
    // palettes.
    const int32_t per = B.scaleH / (B.imageFmt == 2 ? 2 : 1);
    if (per == 0) {
        std::fprintf(stderr, "[Prism] Copy background at 0x%08X loads no rows per strip; strips not drawn\n", address);
    } else {
        // Set once for all strips: each strip is loaded to the same place in TMEM and drawn from
        // texture row 0.
        rdp.setTileSize(0, 0, 0, lrs, uint16_t(per - 4));
        if (B.imageH >= per) {
            // For 240 rows and strips of 24, imageH 960 over per 96 gives 10. Strip 1 then loads
            // rows from 96 to 188 and draws them 96 quarter pixels below frameY.
            const int32_t strips = B.imageH / per;
            for (int32_t i = 0; i < strips; i++) {
                const int32_t a = i * per;
                rdp.loadTile(7, 0, uint16_t(a), lrs, uint16_t(per + a - 4));
                rdp.drawTexRect(x0, int32_t(B.frameY) + a, x1, int32_t(B.frameY) + a + per - 4, 0, 0, 0, 4096, 1024, false);
            }
        }
    }
    state->endSpriteCommand();
}

namespace {

// Loads one band of image rows for bg1Cyc. It holds references to the RDP and the background
// record, so it must not outlive the call that built it.
struct BandLoad {
    RDP &rdp;
    const GBI_S2DEX::uObjScaleBg_t &B;
    // Start address of the image, bytes per image row, and byte offset of the first visible word
    // within a row.
    uint32_t base, stride, xBytes;
    int32_t imageRows;
    // TMEM words taken by one loaded row.
    uint16_t line;
    // Rows loaded beyond the band for the filter to blend with, 0 or 1.
    int32_t extra;
    // 1 if the visible run of a row passes the image's right edge, otherwise 0. It is subtracted
    // from row counts, so it has to stay 0 or 1.
    uint32_t xWraps;

    void image(uint32_t address) const {
        // Texels smaller than 32 bits are loaded as 16-bit ones, which is why the width is the
        // stride in halfwords: a row of 160 bytes gives 80.
        const uint8_t lsiz = B.imageSiz == 3 ? 3 : 2;
        rdp.setTextureImage(0, lsiz, uint16_t(stride >> 1), address);
    }
    void tile(uint32_t tmem) const {
        rdp.setTile(7, 0, B.imageSiz == 3 ? 3 : 2, line, uint16_t(tmem), 0, 0, 0, 0, 0, 0, 0);
    }
    // Loads start at texture coordinate 0, so the image address alone selects what is read and the
    // tile's TMEM word selects where it lands.
    void load(uint16_t lrs, int32_t lrt) const { rdp.loadTile(7, 0, 0, lrs, B.imageSiz == 3 ? 0 : uint16_t(lrt)); }

    // Loads load + extra image rows into TMEM from word 0, splitting where the rows pass the
    // image's bottom or a row's run passes its right edge.
    void operator()(uint32_t &src, int32_t &rowsLeft, int32_t loadRows) const {
        // One TMEM word is four 16-bit texels, or 16 quarter texels. A line of 21 words gives 320,
        // the first texel of the last word, and the load takes that word whole.
        const uint16_t lrs = uint16_t(((line - 1) & 0xFFF) << 4);
        const int32_t total = loadRows + extra;
        const int32_t before = rowsLeft;
        // A run past the right edge simply continues into the next image row in memory, which is
        // the wrap wanted. Only the image's last row has no successor, so with xWraps set it is
        // left out of the plain rows.
        const int32_t until = s16(int64_t(before) - int64_t(xWraps));
        if (total <= until) {
            image(src);
            load(lrs, total * 4 - 1);
            // Advances by loadRows and not by total, because the extra filter row is also the
            // first row of the next band.
            src += stride * uint32_t(loadRows);
            rowsLeft -= loadRows;
            return;
        }
        // Rows past the bottom come from the top of the image. This part is loaded first because
        // it may spill into a row that a later load must overwrite.
        if (total - before > 0) {
            uint32_t a = base + xBytes;
            int32_t m = before;
            const bool odd = (before & 1) != 0;
            // Odd TMEM rows are stored with their word halves swapped, so a load has to begin on
            // an even row. With 3 rows left and 5 wanted, it starts at row 2 and loads three rows;
            // row 2 is put right by the loads below.
            if (odd) {
                a = ((a - stride) & 0xFFFFFF) | (base & 0xFF000000u);
                m = before - 1;
            }
            tile(uint32_t(line) * uint32_t(m));
            image(a);
            load(lrs, (total + (odd ? 1 : 0) - before) * 4 - 1);
        }
        if (xWraps == 1) {
            const uint32_t e = (stride - xBytes) >> 3;
            uint32_t a1 = src + uint32_t(until) * stride, a2 = base;
            int32_t m = until;
            // Same even-row rule as above: for an odd row both pieces are loaded two rows high,
            // and the plain load that follows rewrites the upper one.
            const bool odd = (until & 1) != 0;
            if (odd) {
                a1 -= stride;
                a2 = (base & 0xFF000000u) | ((base - stride) & 0xFFFFFF);
                m = until - 1;
            }
            tile(uint32_t(line) * uint32_t(m) + e);
            image(a2);
            load(uint16_t(((line - 1 - e) & 0xFFF) << 4), ((odd ? 1 : 0) + 1) * 4 - 1);
            tile(uint32_t(line) * uint32_t(m));
            image(a1);
            load(uint16_t(((e - 1) & 0xFFF) << 4), odd ? 7 : 3);
        }
        // Tile 7 must point at word 0 again, both for the load below and for the next call, whose
        // plain path does not set the tile.
        tile(0);
        if (until >= 1) {
            image(src);
            load(lrs, until * 4 - 1);
        }
        rowsLeft -= loadRows;
        // The band reached the bottom, so the next one starts from the top. With 3 rows left, 5
        // loaded and 60 in the image, 58 remain and src is two rows down.
        if (rowsLeft < 1) {
            rowsLeft = imageRows + before - loadRows;
            src = uint32_t(loadRows - before) * stride + xBytes + base;
        } else {
            src += uint32_t(loadRows) * stride;
        }
    }
};

} // namespace

// Draws a scaled, scrolling background. It clips the frame to the scissor, finds the matching
// image position, works out how many image rows fit in TMEM, then loads and draws band by band.
// Screen values are in quarter pixels, image positions in 1/32 texels, and scales have 1024 as
// 1.0.
void GBI_S2DEX::bg1Cyc(State *state, DisplayList **cursor) {
    RSP &rsp = *state->rsp;
    RDP &rdp = *state->rdp;
    const uint32_t address = rsp.fromSegmentedMasked((*cursor)->w1);
    const uObjScaleBg_t B = readBackground(state, address);
    // The zero sizes must be refused here, since the wrapping below divides by the image's width
    // and height.
    if (B.imageSiz > 3 || B.imageW == 0 || B.imageH == 0) {
        std::fprintf(stderr, "[Prism] Scaled background at 0x%08X has texel size %u and size %ux%u; not drawn\n", address,
                     uint32_t(B.imageSiz), uint32_t(B.imageW), uint32_t(B.imageH));
        return;
    }
    // Scale, the part of the frame the image covers, and its clipping by the scissor.
    const int64_t scaleW = B.scaleW != 0 ? B.scaleW : 1, scaleH = B.scaleH != 0 ? B.scaleH : 1;
    // Frame width the image does not reach. An imageW of 1280 at scale 1024 covers (1280 - 1) & ~3
    // = 1276, so a frameW of 1280 leaves 4.
    const int64_t exW = std::max<int64_t>(0, int64_t(B.frameW) - ((((int64_t(B.imageW) << 10) / scaleW) - 1) & ~int64_t(3)));
    const int64_t exH = std::max<int64_t>(0, int64_t(B.frameH) - ((((int64_t(B.imageH) << 10) / scaleH) - 1) & ~int64_t(3)));
    const int64_t fW = B.frameW - exW, fH = B.frameH - exH;
    const bool flip = (B.imageFlip & 1) != 0;
    // A mirrored image sits against the frame's right edge, so the uncovered part moves to the
    // left.
    const int64_t fX = B.frameX + (flip ? exW : 0);
    const FixedRect &sc = rdp.scissor();
    const int64_t cL = std::max<int64_t>(0, sc.ulx - fX), cT = std::max<int64_t>(0, sc.uly - B.frameY);
    const int64_t cR = std::max<int64_t>(0, fX + fW - sc.lrx), cB = std::max<int64_t>(0, B.frameY + fH - sc.lry);
    const int32_t visW = s16(fW - cL - cR), visH = s16(fH - cT - cB);
    if (visW < 1 || visH < 1) {
        return;
    }
    const int64_t x0 = fX + cL, y0 = B.frameY + cT, x1 = x0 + visW;
    const uint32_t objBit3 = (rsp.objRenderMode >> 3) & 1;
    int32_t extra;
    // Object mode bit 3 asks for the filter's extra row and column. With the bit clear there is
    // none, and with it set and bilinear filtering on there is one. If the bit is set without that
    // filter, the configuration decides.
    if ((rdp.otherMode.H & 0x3000) == 0x2000 || objBit3 == 0) extra = int32_t(objBit3);
    else extra = state->enhancementConfig->s2dex.fixBilerpMismatch ? 0 : 1;
    // Quarter pixels times scale, shifted by 7, gives 1/32 texels: 1280 * 1024 >> 7 is 10240, or
    // 320 texels.
    const int64_t visWi = (visW * scaleW) >> 7;

    // Image position of the visible corner, wrapped into the image.
    int64_t ix = B.imageX + (((flip ? cR : cL) * scaleW) >> 7);
    int64_t iy = B.imageY + ((cT * scaleH) >> 7);
    int64_t yo = B.imageYorig;
    const int64_t imageW8 = int64_t(B.imageW) * 8, imageH8 = int64_t(B.imageH) * 8;
    // Each full image width passed moves the position one row down, 32 units. The origin moves by
    // the same amount here and in the vertical wrap, so iy - yo, which places the bands, does not
    // change.
    if (ix >= imageW8) {
        const int64_t k = ix / imageW8;
        ix -= k * imageW8;
        iy += 32 * k;
        yo += 32 * k;
    }
    if (iy >= imageH8) {
        const int64_t k = iy / imageH8;
        iy -= k * imageH8;
        yo -= k * imageH8;
    }

    // TMEM layout: how many image rows one load holds.
    const int64_t unit = 512 >> B.imageSiz;
    // TMEM has 512 words, of which a colour-indexed image may use the lower 256.
    int64_t words = B.imageFmt == 2 ? 256 : 512, need;
    if (B.imageSiz == 3) {
        words = 480;
        need = 10240;
    } else {
        need = std::min<int64_t>(imageW8, extra * 32 + ((scaleW * B.frameW) >> 7));
    }
    // Rounds up to whole words and adds one, since the first visible texel can lie inside a word.
    // At size 1, unit is 256 and a need of 10240 gives 41 words, so a load holds 512 / 41 = 12
    // rows, less the extra one.
    const uint16_t line = uint16_t(((unit - 1 + need) / unit + 1) & 0xFFFF);
    const int32_t rowsPerLoad = line == 0 ? 0 : s16(words / line - extra);
    if (rowsPerLoad < 1) {
        std::fprintf(stderr, "[Prism] Scaled background at 0x%08X fits no image row in TMEM; not drawn\n", address);
        return;
    }

    // Bands of screen rows, in rows x 1024.
    const int64_t step = (int64_t(rowsPerLoad) << 20) / scaleH;
    // Bands are counted from the image's origin and not from the visible top, so their seams stay
    // on the same image rows as the background scrolls. With 11 rows per load at scale 1024, a
    // start 20 rows down lies in band 1, 9 rows in.
    int64_t p = floorDiv((iy - yo) * 32, scaleH) * 1024;
    const int64_t k = floorDiv(p, step);
    const int64_t q = step * k;
    int64_t startRow = k * rowsPerLoad + (yo >> 5);
    // Removes only the whole rows of the band's start; its fraction is added back when acc is set
    // up.
    p -= q & ~int64_t(0x3FF);
    const int64_t r = (p >> 10) * scaleH;
    const int32_t into = int32_t(r >> 10);
    // Fraction of an image row at which the first band starts, in 1/32 texels.
    int16_t tFrac = int16_t((r >> 5) & 0x1F);
    const int32_t imageRows = B.imageH >> 2;
    startRow = s16(startRow + into);
    if (startRow < 0) startRow += imageRows;
    else if (startRow >= imageRows) startRow -= imageRows;

    const uint32_t base = rsp.fromSegmented(B.imagePtr);
    const uint32_t stride = uint32_t((imageW8 / unit) * 8);
    const int64_t sFrac = ix & (unit - 1);
    const uint32_t xBytes = uint32_t(((ix / unit) & 0x1FFF) * 8);
    const uint32_t rowX = base + xBytes;
    uint32_t src = uint32_t(startRow) * stride + rowX;
    // Tile 0 mirrors, so a negative coordinate reads the texel at its positive counterpart.
    // Starting at -(sFrac + visWi) and stepping forward therefore walks the row from right to
    // left.
    const int16_t sOffset = s16(flip ? -(sFrac + visWi) : sFrac);

    const uint8_t lsiz = B.imageSiz == 3 ? 3 : 2;
    rdp.setTile(7, 0, lsiz, line, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, B.imageFmt, B.imageSiz, line, 0, uint8_t(B.imagePal & 0xFF), 1, 1, 15, 15, 0, 0);

    if (state->enhancementConfig->s2dex.framebufferFastPath) {
        rdp.setTextureImage(0, lsiz, uint16_t(stride >> 1), src);
        const uint16_t uls = uint16_t(sOffset), ult = uint16_t(tFrac), lrs = uint16_t(sOffset + B.imageW), lrt = uint16_t(tFrac + B.imageH);
        rdp.setTileSize(0, uls, ult, lrs, lrt);
        uint64_t hash = 0;
        const bool replaced = rdp.loadTileReplacementCheck(7, uls, ult, lrs, lrt, B.imageSiz, B.imageFmt, B.imageLoad, B.imagePal, hash);
        if (replaced || rdp.loadTileCopyCheck(7, uls, ult, lrs, lrt)) {
            state->startSpriteCommand(hash);
            rdp.setTileReplacementHash(0, hash);
            rdp.loadTile(7, uls, ult, lrs, lrt);
            // Rounds the top down to a whole pixel, as the band loop does with y0 >> 2.
            const int32_t top = int32_t(y0) & ~3;
            rdp.drawTexRect(int32_t(x0), top, int32_t(x1), top + visH, 0, sOffset, tFrac, int16_t(scaleW), int16_t(scaleH), false);
            rdp.clearTileReplacementHash(0);
            state->endSpriteCommand();
            return;
        }
        state->startSpriteCommand(hash);
    }

    // The fast path may have moved tile 0's origin to the visible corner; the bands pass their
    // offsets in the rectangle and need it at 0.
    rdp.setTileSize(0, 0, 0, 0, 0);
    int32_t rowsLeft = s16(imageRows - startRow);
    if ((visH >> 2) != 0) {
        const uint32_t xWraps = ix + extra * 32 + visWi >= imageW8 ? 1 : 0;
        const BandLoad bandLoad{rdp, B, base, stride, xBytes, imageRows, line, extra, xWraps};
        int32_t rowsToGo = visH >> 2;
        int32_t y = int32_t(y0 >> 2);
        // Screen rows left in the first band, times 1024, including the fraction left out of p.
        int64_t acc = (q & 0x3FF) + step - p;
        int32_t load = rowsPerLoad - into;
        for (;;) {
            const int32_t n = int32_t(acc >> 10);
            // When the image is shrunk a lot, a band can cover no whole screen row. Its image rows
            // are skipped, wrapping at the bottom, and its share of a row is added to the next
            // band.
            if (n < 1) {
                rowsLeft -= load;
                if (rowsLeft < 1) {
                    const int32_t before = rowsLeft;
                    rowsLeft += imageRows;
                    src = rowX - uint32_t(before) * stride;
                } else {
                    src += uint32_t(load) * stride;
                }
                acc += step;
            } else {
                const int32_t remain = rowsToGo - n;
                int32_t draw = n;
                if (remain < 0) {
                    draw = rowsToGo;
                    // The last band loads just the rows it needs, plus one for rounding. With 11
                    // rows loaded for 11 screen rows and 6 still to draw at scale 1024, it loads
                    // 11 + 1 - 5 = 7.
                    load = std::min<int32_t>(rowsPerLoad, int32_t(load + 1 + ((remain * scaleH) >> 10)));
                }
                // Has to precede the rectangle, as every band reuses the same TMEM.
                bandLoad(src, rowsLeft, load);
                rdp.drawTexRect(int32_t(x0), y << 2, int32_t(x1), (y + draw) << 2, 0, sOffset, tFrac, int16_t(scaleW), int16_t(scaleH), false);
                if (remain < 1) {
                    break;
                }
                // Carries the fraction over so that rounding does not drift from band to band.
                acc = (acc & 0x3FF) + step;
                rowsToGo -= n;
                y += draw;
            }
            // Only the first band can start partway through; those after it begin on a row
            // boundary and load in full.
            tFrac = 0;
            load = rowsPerLoad;
        }
    }
    state->endSpriteCommand();
}

} // namespace Prism
