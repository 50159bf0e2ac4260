#include <gtest/gtest.h>

#include "interpreter_fixture.h"

namespace Prism::test {
namespace {

// A raw RDP stream: images, scissor, modes, combiner, a fill rectangle, a tile, a raw texture
// rectangle and two raw triangles (the second with shade, texture and depth), then a full sync.
std::vector<uint32_t> rawStream() {
    std::vector<uint32_t> w = {
        0x3F100000 | (320 - 1), 0x00100000,          // colour image 16-bit, 320 wide
        0x3E000000, 0x00140000,                       // depth image
        0x2D000000, (1280u << 12) | 960u,             // scissor
        0x2F300000, 0x00000020,                       // other modes: fill cycle, depth update
        0x37000000, 0xFFFF0001,                       // fill colour
        0x36000000 | (400u << 12) | 300u, (40u << 12) | 20u, // fill rectangle
        0x2F080CFF, 0x00552078,                       // one-cycle
        0x3C121824, 0xFF33FFFF,                       // combiner
        0x35100000 | (8 << 9), 0x01000000,            // tile 1
        0x32000000, 0x0107C07C,                       // tile size
        0x24000000 | (200u << 12) | 200u, 0x01000000 | (100u << 12) | 100u, // texture rectangle, tile 1
        (32u << 16) | 64u, (1024u << 16) | 1024u,     //   its coordinates and steps
        0x08000000 | (40 * 4), ((20 * 4) << 16) | (10 * 4), 30u << 16, 0, 10u << 16, 0, 20u << 16, 0, // triangle
    };
    // Shaded, textured triangle with depth (22 words).
    std::vector<uint32_t> tri(44, 0);
    tri[0] = 0x0F000000 | (1 << 16) | (60 * 4);
    tri[1] = ((50 * 4) << 16) | (20 * 4);
    tri[2] = 80u << 16;
    tri[4] = 40u << 16;
    tri[5] = 0x8000; // DxHDy 0.5
    tri[6] = 40u << 16;
    // Shade: integer parts R=200 G=100 B=50 A=255, DrDe = 1.
    tri[8] = (200u << 16) | 100u;
    tri[9] = (50u << 16) | 255u;
    tri[16] = 1u << 16;
    // Texture: S = 2.0, T = 4.0, W = 1.0 integer parts; DsDx = 0.5.
    tri[24] = (2u << 16) | 4u;
    tri[25] = 1u << 16;
    tri[26] = 0u << 16;
    tri[30] = 0x8000u << 16;
    // Depth: Z = 0.25 of the range, DzDe = 1.0.
    tri[40] = 0x20000000;
    tri[42] = 0x00010000;
    w.insert(w.end(), tri.begin(), tri.end());
    w.insert(w.end(), {0x29000000, 0});
    return w;
}

struct RawResult {
    std::vector<float4> positions, colors;
    std::vector<float2> texcoords;
    std::vector<int32_t> triangles;
    std::vector<FixedRect> rects;
    uint32_t fullSyncs = 0;
};

RawResult runRaw(const std::vector<uint32_t> &words, const std::vector<uint32_t> &cuts) {
    InterpreterFixture f(64u << 10);
    constexpr uint32_t Base = 0x1000;
    for (size_t i = 0; i < words.size(); i++) f.image.w32(Base + 4 * uint32_t(i), words[i]);
    const uint32_t end = Base + 4 * uint32_t(words.size());
    uint32_t from = Base;
    std::vector<uint32_t> points = cuts;
    points.push_back(end);
    for (uint32_t to : points) {
        f.interpreter->processRDPLists(from, f.state->commandAt(from),
                                       reinterpret_cast<DisplayList *>(f.image.data() + to));
        from = to;
    }
    RawResult r;
    r.fullSyncs = f.submittedCount;
    if (!f.submitted) return r;
    const DrawData &dd = f.submitted->drawData;
    r.positions = dd.rectPositions;
    r.colors = dd.rectColors;
    r.texcoords = dd.rectTexcoords;
    for (const CallView &c : callsOf(f.submitted->fbPairs[f.submitted->fbPairCount - 1])) {
        r.triangles.push_back(c.call().triangleCount);
        r.rects.push_back(c.call().rect);
    }
    return r;
}

void expectSame(const RawResult &a, const RawResult &b) {
    EXPECT_EQ(a.fullSyncs, b.fullSyncs);
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.colors, b.colors);
    EXPECT_EQ(a.texcoords, b.texcoords);
    EXPECT_EQ(a.triangles, b.triangles);
    EXPECT_EQ(a.rects, b.rects);
}

TEST(RDPTest, CommandLengths) {
    InterpreterFixture f(64u << 10);
    const uint8_t *lengths = f.rdp().commandWordLengths;
    const uint8_t triangles[8] = {4, 6, 12, 14, 12, 14, 20, 22};
    for (int op = 0; op < 8; op++) EXPECT_EQ(lengths[0x08 + op], triangles[op]);
    EXPECT_EQ(lengths[0x24], 2);
    EXPECT_EQ(lengths[0x25], 2);
    EXPECT_EQ(lengths[0xE4], 1);
    EXPECT_EQ(lengths[0x3F], 1);
}

TEST(RDPTest, RawStreamDecodes) {
    const RawResult r = runRaw(rawStream(), {});
    ASSERT_EQ(r.fullSyncs, 1u);
    // The two triangles use different tiles, so each is its own draw call.
    ASSERT_EQ(r.triangles, (std::vector<int32_t>{2, 2, 1, 1}));
    EXPECT_EQ(r.rects[0], FixedRect(40, 20, 403, 303)) << "fill mode makes the corner inclusive";
    EXPECT_EQ(r.rects[1], FixedRect(100, 100, 200, 200));
    // Quad (12 vertices for two rectangles) then two triangles of 3 vertices.
    ASSERT_EQ(r.positions.size(), 18u);
    // Flat triangle: top (xH(10), 10), bottom (xH(40), 40), middle (30, 20); no shade, texture or depth.
    EXPECT_EQ(r.positions[12], float4(10, 10, 0, 1));
    EXPECT_EQ(r.positions[13], float4(10, 40, 0, 1));
    EXPECT_EQ(r.positions[14], float4(30, 20, 0, 1));
    EXPECT_EQ(r.colors[12], float4(0.0f));
    EXPECT_EQ(r.texcoords[12], float2(0, 0));
    // Shaded triangle: xH advances 0.5 per row from y = 20.
    EXPECT_EQ(r.positions[15].x, 40.0f);
    EXPECT_EQ(r.positions[16].x, 60.0f);
    EXPECT_EQ(r.positions[17].x, 80.0f);
    EXPECT_FLOAT_EQ(r.colors[15].x, 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(r.colors[16].x, 240.0f / 255.0f); // DrDe 1 over 40 rows
    EXPECT_FLOAT_EQ(r.colors[15].w, 1.0f);
    // Perspective correction is on (other-mode H bit 19): (S, T) / W, and w from W.
    EXPECT_FLOAT_EQ(r.texcoords[15].x, 2.0f * 1024.0f);
    EXPECT_FLOAT_EQ(r.texcoords[15].y, 4.0f * 1024.0f);
    EXPECT_FLOAT_EQ(r.positions[15].w, 65536000.0f);
    EXPECT_FLOAT_EQ(r.positions[15].z, 0.25f);
}

TEST(RDPTest, SplitStreamsGiveTheSameResult) {
    const std::vector<uint32_t> words = rawStream();
    const RawResult whole = runRaw(words, {});
    const uint32_t end = 0x1000 + 4 * uint32_t(words.size());
    for (uint32_t cut = 0x1000; cut <= end; cut += 8) {
        SCOPED_TRACE(cut);
        expectSame(runRaw(words, {cut}), whole);
    }
    // Three pieces: every command cut at every pair of boundaries, including the 22-word
    // triangle held across three calls.
    for (uint32_t a = 0x1000 + 8; a < end; a += 24) {
        for (uint32_t b = a; b < end; b += 16) {
            SCOPED_TRACE(std::to_string(a) + "," + std::to_string(b));
            expectSame(runRaw(words, {a, b}), whole);
        }
    }
}

TEST(RDPTest, RectangleRules) {
    InterpreterFixture f(64u << 10);
    RDP &rdp = f.rdp();
    rdp.setColorImage(0, 2, 320, 0x10000);
    rdp.setScissor(0, 0, 0, 1280, 960);
    const auto calls = [&] { return callsOf(f.workload().currentFramebufferPair()).size(); };

    // Within a pixel of the scissor edge: snapped; two pixels away: left alone.
    rdp.fillRect(0, 0, 1277, 957);
    rdp.fillRect(0, 0, 1272, 952);
    f.state->flush();
    ASSERT_EQ(calls(), 2u);
    EXPECT_EQ(callsOf(f.workload().currentFramebufferPair())[0].call().rect, FixedRect(0, 0, 1280, 960));
    EXPECT_EQ(callsOf(f.workload().currentFramebufferPair())[1].call().rect, FixedRect(0, 0, 1272, 952));
    f.state->enhancementConfig->rect.fixLRWithScissor = false;
    rdp.fillRect(0, 0, 1277, 957);
    f.state->flush();
    EXPECT_EQ(callsOf(f.workload().currentFramebufferPair())[2].call().rect, FixedRect(0, 0, 1277, 957));

    // An empty rectangle draws nothing and closes nothing.
    f.state->drawCall.triangleCount = 0;
    rdp.drawTexRect(100, 100, 100, 200, 0, 0, 0, 1024, 1024, false);
    EXPECT_EQ(f.state->drawCall.triangleCount, 0u);
    f.state->flush();
    EXPECT_EQ(calls(), 3u);

    // Two texture rectangles with the same state are two draw calls.
    rdp.drawTexRect(0, 0, 64, 64, 0, 0, 0, 1024, 1024, false);
    rdp.drawTexRect(0, 0, 64, 64, 0, 0, 0, 1024, 1024, false);
    f.state->flush();
    EXPECT_EQ(calls(), 5u);

    // Flipped: s follows the screen's y axis. 16 x 8 pixels, s step 1, t step 2 texels a pixel.
    DrawData &dd = f.drawData();
    size_t base = dd.rectTexcoords.size();
    rdp.drawTexRect(0, 0, 64, 32, 0, 0, 0, 1024, 2048, false);
    EXPECT_EQ(dd.rectTexcoords[base + 3], float2(16, 16));
    base = dd.rectTexcoords.size();
    rdp.drawTexRect(0, 0, 64, 32, 0, 0, 0, 1024, 2048, true);
    EXPECT_EQ(dd.rectTexcoords[base + 3], float2(8, 32));
    EXPECT_EQ(dd.rectTexcoords[base + 1], float2(0, 32));

    // Copy mode: dsdx of 4.0 steps one texel per pixel and the corner is inclusive.
    rdp.setOtherMode(0x00200000, 0);
    base = dd.rectTexcoords.size();
    rdp.drawTexRect(0, 0, 60, 28, 0, 0, 0, 4096, 1024, false);
    EXPECT_EQ(dd.rectTexcoords[base + 3], float2(16, 8));
    rdp.setOtherMode(0, 0);

    // Half outside the scissor: texture bounds only for the visible part (of a call whose
    // combiner samples texel 0).
    rdp.setCombine(1u << 5);
    rdp.setScissor(0, 0, 0, 128, 128);
    f.state->flush();
    rdp.drawTexRect(64, 64, 192, 192, 0, 0, 0, 1024, 1024, false);
    const DrawCall &call = f.state->drawCall;
    ASSERT_EQ(call.tileCount, 1u);
    const DrawCallTile &tile = dd.callTiles[call.tileIndex];
    EXPECT_EQ(tile.minS, 0);
    EXPECT_EQ(tile.maxS, 16);
    EXPECT_EQ(tile.maxT, 16);
    // Wholly outside: the bounds (shared by the calls of unchanged state) do not grow.
    const DrawCallTile before = tile;
    rdp.drawTexRect(400, 400, 500, 500, 0, 0, 0, 1024, 1024, false);
    EXPECT_EQ(f.state->drawCall.tileIndex, call.tileIndex);
    EXPECT_EQ(dd.callTiles[call.tileIndex].maxS, before.maxS);
    EXPECT_EQ(dd.callTiles[call.tileIndex].minS, before.minS);
}

TEST(RDPTest, StateStacksAndImages) {
    InterpreterFixture f(64u << 10);
    RDP &rdp = f.rdp();
    f.state->drawStatus.clearChanges();
    rdp.setCombine(0);
    EXPECT_FALSE(f.state->drawStatus.isChanged()) << "the same combiner marks nothing";
    rdp.pushCombine();
    rdp.setCombine(0x1234);
    EXPECT_TRUE(f.state->drawStatus.isChanged());
    f.state->drawStatus.clearChanges();
    rdp.popCombine();
    EXPECT_EQ(rdp.combine(), 0u);
    EXPECT_TRUE(f.state->drawStatus.isChanged(DrawAttribute::Combine));
    for (int i = 0; i < 20; i++) rdp.pushEnvColor();
    EXPECT_EQ(rdp.envColorStackSize, 16);
    for (int i = 0; i < 20; i++) rdp.popEnvColor();
    EXPECT_EQ(rdp.envColorStackSize, 1);
    rdp.setPrimColor(128, 16, 0xFF8000FF);
    EXPECT_EQ(rdp.primLODStack[0], float2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(rdp.primColorStack[0].y, 128.0f / 255.0f);

    // Repeating the colour image opens no new pair.
    rdp.setColorImage(0, 2, 320, 0x100000);
    rdp.checkFramebufferPair();
    rdp.setColorImage(0, 2, 320, 0x100000);
    EXPECT_FALSE(rdp.colorImageChanged);
    // Address masking with and without extended addressing.
    rdp.setColorImage(0, 2, 320, 0x81000000);
    EXPECT_EQ(rdp.colorImage.address, 0u);
    f.state->setExtendedRDRAM(true);
    rdp.setColorImage(0, 2, 320, 0x81000000);
    EXPECT_EQ(rdp.colorImage.address, 0x01000000u);

    // Scissor aligned to the right edge: origin 1024 of a 320-wide image, 40 pixels in.
    ExtendedAlignment a;
    a.leftOrigin = 1024;
    a.leftOffset = -160;
    rdp.setColorImage(0, 2, 320, 0x100000);
    rdp.setScissor(0, 0, 0, 100, 100, a);
    EXPECT_EQ(rdp.scissor().ulx, 1280 - 160);
    a.leftBound = 0;
    a.rightBound = 1000;
    rdp.setScissor(0, 0, 0, 100, 100, a);
    EXPECT_EQ(rdp.scissor().ulx, 1000);

    // Tile fields through the command.
    ListWriter dl{f.image, 0x1000};
    dl.cmd(0xF5000000 | (2u << 21) | (1u << 19) | (16u << 9) | 256u,
           (3u << 24) | (5u << 20) | (2u << 18) | (4u << 14) | (1u << 10) | (1u << 8) | (5u << 4) | 2u);
    dl.cmd(0xF4000000 | (4u << 12) | 8u, (3u << 24) | (124u << 12) | 60u);
    dl.cmd(0xF4000000 | (8u << 12), (3u << 24) | (4u << 12));   // right edge left of the left edge
    dl.cmd(0xF3000000, (3u << 24) | (2047u << 12) | 0x800u);    // block load
    dl.cmd(0xF0000000, (3u << 24) | (60u << 12));               // TLUT load
    dl.cmd(0xB8000000, 0);
    f.select(GBIUCode::F3D);
    f.run(0x1000);
    const LoadTile &t = rdp.tiles[3];
    EXPECT_EQ(t.fmt, 2);
    EXPECT_EQ(t.siz, 1);
    EXPECT_EQ(t.line, 16);
    EXPECT_EQ(t.tmem, 256);
    EXPECT_EQ(t.palette, 5);
    EXPECT_EQ(t.cmt, 2);
    EXPECT_EQ(t.maskt, 4);
    EXPECT_EQ(t.shiftt, 1);
    EXPECT_EQ(t.cms, 1);
    EXPECT_EQ(t.masks, 5);
    EXPECT_EQ(t.shifts, 2);
    const std::vector<LoadOperation> &loads = f.workload().drawData.loadOperations;
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[0].type, LoadOperation::Type::Tile);
    EXPECT_EQ(loads[0].tile.lrs, 124);
    EXPECT_EQ(loads[1].type, LoadOperation::Type::Block);
    EXPECT_EQ(loads[1].lrt, 0x800);
    EXPECT_EQ(loads[2].type, LoadOperation::Type::TLUT);
}

} // namespace
} // namespace Prism::test
