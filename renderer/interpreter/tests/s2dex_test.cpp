// The 2D object microcodes on guest-memory records: object texture loads and the copied and
// scaled backgrounds, against load and rectangle sequences worked out from their rules.
#include <gtest/gtest.h>

#include <xxhash.h>

#include "interpreter_fixture.h"
#include "prism/texture_cache/texture_cache.h"
#include "prism/interpreter/gbi_s2dex.h"

namespace Prism::test {
namespace {

constexpr uint32_t List = 0x10000, Record = 0x20000, Image = 0x200000;

struct Background {
    uint16_t imageX = 0, imageW = 64 * 4;
    int16_t frameX = 0;
    uint16_t frameW = 64 * 4, imageY = 0, imageH = 32 * 4;
    int16_t frameY = 0;
    uint16_t frameH = 32 * 4;
    uint32_t imagePtr = Image;
    uint16_t imageLoad = 0x33;
    uint8_t imageFmt = 0, imageSiz = 2;
    uint16_t imagePal = 0, imageFlip = 0, scaleW = 1024, scaleH = 1024;
    int32_t imageYorig = 0;

    void write(GuestImage &g, uint32_t a) const {
        g.w16(a + 0, imageX);
        g.w16(a + 2, imageW);
        g.w16(a + 4, uint16_t(frameX));
        g.w16(a + 6, frameW);
        g.w16(a + 8, imageY);
        g.w16(a + 10, imageH);
        g.w16(a + 12, uint16_t(frameY));
        g.w16(a + 14, frameH);
        g.w32(a + 16, imagePtr);
        g.w16(a + 20, imageLoad);
        g.w8(a + 22, imageFmt);
        g.w8(a + 23, imageSiz);
        g.w16(a + 24, imagePal);
        g.w16(a + 26, imageFlip);
        g.w16(a + 28, scaleW);
        g.w16(a + 30, scaleH);
        g.w32(a + 32, uint32_t(imageYorig));
    }
};

struct Load {
    uint32_t address;
    uint16_t tmem, line, uls, ult, lrs, lrt;
    bool operator==(const Load &) const = default;
};
struct Rect {
    int32_t ulx, uly, lrx, lry;
    float s, t;
    int16_t dsdx, dtdy;
    bool operator==(const Rect &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Load &l) {
    return o << "{0x" << std::hex << l.address << std::dec << " tmem " << l.tmem << " line " << l.line << " " << l.uls << "," << l.ult << "-"
             << l.lrs << "," << l.lrt << "}";
}
std::ostream &operator<<(std::ostream &o, const Rect &r) {
    return o << "{" << r.ulx << "," << r.uly << "-" << r.lrx << "," << r.lry << " st " << r.s << "," << r.t << " d " << r.dsdx << "," << r.dtdy << "}";
}

struct S2DEXScene : InterpreterFixture {
    TextureCache cache{nullptr, nullptr, 0, nullptr};

    explicit S2DEXScene(GBIUCode family = GBIUCode::S2DEX2) {
        select(family);
        state->ext.textureCache = &cache;
        state->enhancementConfig->s2dex.framebufferFastPath = false;
        for (uint32_t a = Image; a < Image + 0x10000; a++) image.host[a] = uint8_t(a * 13 + 7);
    }
    void runCommand(uint32_t w0, uint32_t w1, uint32_t end = 0xDF000000) {
        ListWriter list{image, List};
        list.cmd(w0, w1);
        list.cmd(end, 0);
        run(List);
    }
    std::vector<Load> loads() const {
        std::vector<Load> out;
        for (const LoadOperation &op : state->workload().drawData.loadOperations) {
            out.push_back({op.texture.address, op.tile.tmem, op.tile.line, op.uls, op.ult, op.lrs, op.lrt});
        }
        return out;
    }
    std::vector<Rect> rects() {
        state->flush();
        std::vector<Rect> out;
        const Workload &w = state->workload();
        // Rectangle vertices are consecutive, three a triangle, in call order.
        uint32_t vertex = 0;
        for (uint32_t p = 0; p < std::max(w.fbPairCount, 1u); p++) {
            for (const CallView &view : callsOf(w.fbPairs[p])) {
                const DrawCall &c = view.call();
                const float2 st = w.drawData.rectTexcoords[vertex];
                vertex += 3 * c.triangleCount;
                out.push_back({c.rect.ulx, c.rect.uly, c.rect.lrx, c.rect.lry, st.x, st.y, c.rectDsdx, c.rectDtdy});
            }
        }
        return out;
    }
};

TEST(S2DEXObjects, TextureLoadsFollowTheStatusWords) {
    S2DEXScene s;
    // A tile load of 32 texels by 16 rows at TMEM word 64, owning status bit 0x10 of word 4.
    const uint32_t type = 0x34 | (0x10u << 8) | (0x02u << 16);
    const auto writeRecord = [&](uint16_t sid, uint32_t flag) {
        s.image.w32(Record + 0, type);
        s.image.w32(Record + 4, Image);
        s.image.w16(Record + 8, 64);
        s.image.w16(Record + 10, 31);
        s.image.w16(Record + 12, 15 * 4);
        s.image.w16(Record + 14, sid);
        s.image.w32(Record + 16, flag);
        s.image.w32(Record + 20, 0x10);
    };
    writeRecord(4, 0x10);
    s.runCommand(0x05000017, Record);
    s.runCommand(0x05000017, Record);
    ASSERT_EQ(s.loads().size(), 1u);
    EXPECT_EQ(s.state->rsp->objStatus[1], 0x10u);
    // e = type bits 8-15 at 16-23, the TMEM word, and (tsize + 1) masked by the sign of bits 16-23, shifted by 7.
    const uint32_t e = (0x10u << 16) | 64 | ((32u & 2u) << 7);
    const LoadTile &tile = s.rdp().tiles[7];
    EXPECT_EQ(tile.fmt, e >> 21);
    EXPECT_EQ(tile.siz, (e >> 19) & 3);
    EXPECT_EQ(tile.line, (e >> 9) & 0x1FF);
    EXPECT_EQ(tile.tmem, e & 0x1FF);
    EXPECT_EQ(s.loads()[0], (Load{Image, uint16_t(e & 0x1FF), uint16_t((e >> 9) & 0x1FF), 0, 0, uint16_t(((31u << 14) | 60u) >> 12), 60}));
    EXPECT_EQ(s.rdp().texture.width, 32);
    // Another flag value owns the bit again: loaded once more. A status offset of 16 or more
    // names no status word: loaded every time, no status kept.
    writeRecord(4, 0);
    s.runCommand(0x07000017, Record);
    EXPECT_EQ(s.loads().size(), 2u);
    EXPECT_EQ(s.state->rsp->objStatus[1], 0u);
    writeRecord(16, 0x10);
    s.runCommand(0x06000017, Record);
    s.runCommand(0x08000017, Record);
    EXPECT_EQ(s.loads().size(), 4u);
    for (uint32_t w : s.state->rsp->objStatus) EXPECT_EQ(w, 0u);

    // The first family with its own opcodes; its task reset keeps the status words.
    S2DEXScene one(GBIUCode::S2DEX);
    one.image.host = s.image.host;
    writeRecord(0, 0x10);
    one.image.host = s.image.host;
    one.runCommand(0xC1000017, Record, 0xB8000000);
    one.runCommand(0xC1000017, Record, 0xB8000000);
    EXPECT_EQ(one.loads().size(), 1u);
    // Blocks and palettes load through their own commands.
    s.image.w32(Record + 0, 0x33);
    s.image.w16(Record + 14, 20);
    s.runCommand(0x05000017, Record);
    EXPECT_EQ(s.state->workload().drawData.loadOperations.back().type, LoadOperation::Type::Block);
    s.image.w32(Record + 0, 0x30);
    s.runCommand(0x05000017, Record);
    EXPECT_EQ(s.state->workload().drawData.loadOperations.back().type, LoadOperation::Type::TLUT);
}

TEST(S2DEXBackgrounds, CopyBackgroundInStrips) {
    for (GBIUCode family : {GBIUCode::S2DEX, GBIUCode::S2DEX2}) {
        S2DEXScene s(family);
        Background b;
        b.frameX = 10 * 4;
        b.frameY = 20 * 4;
        b.imageH = 36 * 4; // four whole strips of 8 rows; the rest stays undrawn
        b.frameH = 36 * 4;
        b.scaleH = 8 * 4;
        b.write(s.image, Record);
        s.runCommand(family == GBIUCode::S2DEX ? 0x02000000 : 0x0A000000, Record, family == GBIUCode::S2DEX ? 0xB8000000 : 0xDF000000);
        std::vector<Load> loads;
        std::vector<Rect> rects;
        for (int i = 0; i < 4; i++) {
            const uint16_t a = uint16_t(i * 32);
            loads.push_back({Image, 0, 16, 0, a, 252, uint16_t(a + 28)});
            rects.push_back({40, 80 + a, 40 + 256 - 4, 80 + a + 28, 0, 0, 4096, 1024});
        }
        EXPECT_EQ(s.loads(), loads);
        EXPECT_EQ(s.rects(), rects);
        EXPECT_EQ(s.rdp().tiles[0].lrt, 28);
    }
}

TEST(S2DEXBackgrounds, CopyBackgroundFastPathWithAReplacement) {
    S2DEXScene s;
    s.state->enhancementConfig->s2dex.framebufferFastPath = true;
    Background b;
    b.imagePal = 0x0003;
    b.write(s.image, Record);
    // The replacement is named by the background's 4096 guest bytes, then siz, fmt, load and palette words.
    std::vector<uint8_t> bytes(s.image.host.begin() + Image, s.image.host.begin() + Image + 4096);
    bytes.insert(bytes.end(), {2, 0, 0x33, 0x00, 0x03, 0x00});
    addResolvedReplacement(s.cache, XXH3_64bits(bytes.data(), bytes.size()));
    s.state->spriteCallCount = 99;
    s.runCommand(0x0A000000, Record);
    EXPECT_EQ(s.loads(), (std::vector<Load>{{Image, 0, 16, 0, 0, 252, 124}}));
    EXPECT_EQ(s.rects(), (std::vector<Rect>{{0, 0, 252, 124, 0, 0, 4096, 1024}}));
    EXPECT_EQ(s.rdp().tileReplacementHashes[0], 0u);
    EXPECT_EQ(s.state->spriteCommandId, 0u);
    EXPECT_EQ(s.rdp().tiles[0].palette, 3);

    // Without a replacement or a frame buffer under it, the strips are drawn as a sprite.
    S2DEXScene plain;
    plain.state->enhancementConfig->s2dex.framebufferFastPath = true;
    b.scaleH = 16 * 4;
    b.write(plain.image, Record);
    plain.runCommand(0x0A000000, Record);
    EXPECT_EQ(plain.loads().size(), 2u);
    EXPECT_EQ(plain.rects().size(), 2u);

    // A frame buffer under the image takes the single load as well.
    S2DEXScene drawn;
    drawn.state->enhancementConfig->s2dex.framebufferFastPath = true;
    drawn.state->framebufferManager.get(Image, 2, 64, 32).lastWriteTimestamp = 1;
    // Made by hand, not by a frame: no guest-memory check of it before the list.
    drawn.state->checkRDRAMPending = false;
    b.write(drawn.image, Record);
    drawn.runCommand(0x0A000000, Record);
    EXPECT_EQ(drawn.loads().size(), 1u);
    EXPECT_EQ(drawn.state->framebufferOperations.size(), 1u);
}

TEST(S2DEXBackgrounds, BadCopyBackgroundsDrawNothing) {
    Background zeroStrips;
    zeroStrips.scaleH = 0; // no rows per strip
    Background bigTexels;
    bigTexels.imageSiz = 5;
    Background tinyImage; // height below one row: the replacement range wraps to 16,383 rows, past guest memory
    tinyImage.imageH = 2;
    tinyImage.imageW = tinyImage.frameW = 256 * 4;
    for (bool fastPath : {false, true}) {
        for (const Background *b : {&zeroStrips, &bigTexels, &tinyImage}) {
            S2DEXScene s;
            s.state->enhancementConfig->s2dex.framebufferFastPath = fastPath;
            b->write(s.image, Record);
            // A replacement check that names no texture leaves the sprite id 0: no sprite starts.
            s.state->spriteCallCount = 99;
            s.runCommand(0x0A000000, Record);
            EXPECT_TRUE(s.rects().empty());
            EXPECT_EQ(s.state->spriteCommandId, 0u);
            if (b == &tinyImage) {
                EXPECT_EQ(s.state->spriteCallCount, 99u);
            }
        }
    }
}

TEST(S2DEXBackgrounds, ScaledBackgroundBands) {
    struct Case {
        const char *name;
        Background b;
        std::vector<Load> loads;
        std::vector<Rect> rects;
    };
    Background unscaled;
    Background flipped = unscaled;
    flipped.imageFlip = 1;
    Background wrapping = unscaled;
    wrapping.imageY = 16 * 32; // starts at image row 16: the rows wrap to the top
    Background half = unscaled;
    half.frameW = 32 * 4;
    half.frameH = 16 * 4;
    half.scaleW = half.scaleH = 2048;
    const Case cases[] = {
        {"unscaled", unscaled, {{Image, 0, 17, 0, 0, 256, 119}, {Image + 30 * 128, 0, 17, 0, 0, 256, 7}},
         {{0, 0, 252, 120, 0, 0, 1024, 1024}, {0, 120, 252, 124, 0, 0, 1024, 1024}}},
        {"flipped", flipped, {{Image, 0, 17, 0, 0, 256, 119}, {Image + 30 * 128, 0, 17, 0, 0, 256, 7}},
         {{4, 0, 256, 120, -63, 0, 1024, 1024}, {4, 120, 256, 124, -63, 0, 1024, 1024}}},
        {"wrapping",
         wrapping,
         {{Image + 16 * 128, 0, 17, 0, 0, 256, 55}, {Image, 34, 17, 0, 0, 256, 63}, {Image + 30 * 128, 0, 17, 0, 0, 256, 7}},
         {{0, 0, 252, 56, 0, 0, 1024, 1024}, {0, 56, 252, 124, 0, 0, 1024, 1024}}},
        {"half size", half, {{Image, 0, 17, 0, 0, 256, 119}}, {{0, 0, 124, 60, 0, 0, 2048, 2048}}},
    };
    for (const Case &c : cases) {
        S2DEXScene s;
        c.b.write(s.image, Record);
        s.runCommand(0x09000000, Record);
        EXPECT_EQ(s.loads(), c.loads) << c.name;
        EXPECT_EQ(s.rects(), c.rects) << c.name;
        EXPECT_EQ(s.rdp().tiles[0].cms, 1) << c.name;
        EXPECT_EQ(s.rdp().tiles[0].masks, 15) << c.name;
    }
}

TEST(S2DEXBackgrounds, ScaledBackgroundFastPathAndClipping) {
    S2DEXScene s;
    s.state->enhancementConfig->s2dex.framebufferFastPath = true;
    Background b;
    b.write(s.image, Record);
    // 32 rows of 128 bytes and one of 17 words: the bytes the single load would read.
    std::vector<uint8_t> bytes(s.image.host.begin() + Image, s.image.host.begin() + Image + 32 * 128 + 17 * 8);
    bytes.insert(bytes.end(), {2, 0, 0x33, 0x00, 0x00, 0x00});
    addResolvedReplacement(s.cache, XXH3_64bits(bytes.data(), bytes.size()));
    s.runCommand(0x09000000, Record);
    EXPECT_EQ(s.loads(), (std::vector<Load>{{Image, 0, 17, 0, 0, 256, 128}}));
    EXPECT_EQ(s.rects(), (std::vector<Rect>{{0, 0, 252, 124, 0, 0, 1024, 1024}}));

    // Entirely right of the scissor: nothing, not even a sprite.
    S2DEXScene clipped;
    clipped.state->enhancementConfig->s2dex.framebufferFastPath = true;
    clipped.rdp().setScissor(0, 0, 0, 320 * 4, 240 * 4);
    b.frameX = 400 * 4;
    b.write(clipped.image, Record);
    clipped.state->spriteCallCount = 99;
    clipped.runCommand(0x09000000, Record);
    EXPECT_TRUE(clipped.loads().empty());
    EXPECT_TRUE(clipped.rects().empty());
    EXPECT_EQ(clipped.state->spriteCallCount, 99u);

    // Bilinear object filtering over point-sampled other modes loads no extra row with the fix on.
    S2DEXScene bilerp;
    bilerp.rsp().setObjRenderMode(0x08);
    Background c;
    c.write(bilerp.image, Record);
    bilerp.runCommand(0x09000000, Record);
    EXPECT_EQ(bilerp.loads().front().lrt, 119);
    S2DEXScene unfixed;
    unfixed.state->enhancementConfig->s2dex.fixBilerpMismatch = false;
    unfixed.rsp().setObjRenderMode(0x08);
    c.write(unfixed.image, Record);
    unfixed.runCommand(0x09000000, Record);
    EXPECT_EQ(unfixed.rdp().tiles[7].line, 17);
    EXPECT_EQ(unfixed.loads().front().lrt, (512 / 17 - 1 + 1) * 4 - 1);
}

TEST(S2DEXBackgrounds, BadScaledBackgroundsDrawNothing) {
    Background emptyImage;
    emptyImage.imageW = 0;
    Background emptyRows;
    emptyRows.imageH = 0;
    Background bigTexels;
    bigTexels.imageSiz = 4;
    Background noRowFits; // a palette image so wide that one row needs more than the low half of TMEM
    noRowFits.imageFmt = 2;
    noRowFits.imageSiz = 2;
    noRowFits.imageW = 20000;
    noRowFits.frameW = 20000;
    for (const Background *b : {&emptyImage, &emptyRows, &bigTexels, &noRowFits}) {
        S2DEXScene s;
        b->write(s.image, Record);
        s.runCommand(0x09000000, Record);
        EXPECT_TRUE(s.loads().empty());
        EXPECT_TRUE(s.rects().empty());
    }
}

TEST(S2DEXCommands, TableAndTextureRectangles) {
    S2DEXScene s;
    const GBI &gbi = *s.interpreter->currentGBI;
    EXPECT_EQ(gbi.map[0x0A], &GBI_S2DEX::bgCopy);
    EXPECT_EQ(gbi.map[0xE4], &GBI_S2DEX2::rdpHalf0);
    EXPECT_EQ(gbi.constants.at(F3DENUM::G_MTX_PROJECTION), 0x04u);
    EXPECT_EQ(gbi.constants.at(F3DENUM::G_SHADING_SMOOTH), 0x200000u);
    // A texture rectangle split over three commands.
    ListWriter list{s.image, List};
    list.cmd(0xE4000000 | (40u << 12) | 32u, (8u << 12) | 8u);
    list.cmd(0xE1000000, 0);
    list.cmd(0xF1000000, (1024u << 16) | 1024u);
    list.cmd(0x0B000000, 0x08);
    list.cmd(0xDF000000, 0);
    s.run(List);
    EXPECT_EQ(s.rects(), (std::vector<Rect>{{8, 8, 40, 32, 0, 0, 1024, 1024}}));
    EXPECT_EQ(s.rsp().objRenderMode, 0x08u);
}

} // namespace
} // namespace Prism::test
