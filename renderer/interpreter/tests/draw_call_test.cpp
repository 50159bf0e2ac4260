// Draw-call assembly: how many tiles a call samples, the RDP tile records and native samplers its
// tiles get, and the small records around a draw call.

#include <gtest/gtest.h>

#include "interpreter_fixture.h"

namespace Prism::test {
namespace {

constexpr uint32_t OneCycle = 0, TwoCycle = 1u << 20, Copy = 2u << 20, Fill = 3u << 20, TextureLOD = 1u << 16;

TEST(DrawCalls, TileCountFollowsCycleTypeAndCombinerTexels) {
    struct Case {
        const char *name;
        uint32_t otherModeH, w0, w1;
        uint8_t levels;
        uint32_t tiles;
    };
    const Case cases[] = {
        {"texture LOD takes the level count", TextureLOD | TwoCycle, 0, 0, 3, 3},
        {"copy", Copy, 0, 0, 1, 1},
        {"fill", Fill, 1u << 5, 0, 1, 0},
        {"one cycle without texels", OneCycle, 0, 0, 1, 0},
        {"one cycle, second colour A texel 0", OneCycle, 1u << 5, 0, 1, 1},
        {"one cycle, second alpha D texel 1", OneCycle, 0, 2u, 1, 1},
        {"one cycle ignores the first cycle", OneCycle, 1u << 20, 0, 1, 0},
        {"one cycle, colour C texel 0 alpha", OneCycle, 8u, 0, 1, 1},
        {"two cycle, texel 0 then texel 1", TwoCycle, (1u << 20) | (2u << 5), 0, 1, 1},
        {"two cycle, texel 0 in the second cycle", TwoCycle, 1u << 5, 0, 1, 2},
        {"two cycle, texel 1 alpha as the first C", TwoCycle, 9u << 15, 0, 1, 2},
        {"two cycle, alpha 7 refers to nothing", TwoCycle, 7u << 12, 7u << 12, 1, 0},
    };
    for (const Case &c : cases) {
        DrawCall call;
        call.otherModeH = c.otherModeH;
        call.colorCombiner[0] = c.w0;
        call.colorCombiner[1] = c.w1;
        call.textureLevels = c.levels;
        EXPECT_EQ(drawCallTileCount(call), c.tiles) << c.name;
    }
}

TEST(DrawCalls, AttributeNamesAndRectangleScale) {
    EXPECT_STREQ(DrawCall::attributeName(DrawAttribute::Texture), "Texture");
    EXPECT_STREQ(DrawCall::attributeName(DrawAttribute::Extended), "Extended");
    EXPECT_STREQ(DrawCall::attributeName(DrawAttribute::ExtendedFlags), "Unknown");
    EXPECT_STREQ(DrawCall::attributeName(DrawAttribute(3)), "Unknown");
    const struct {
        int16_t dsdx, dtdy;
        bool identity;
    } scales[] = {{1024, 1024, true}, {-1024, 1024, true}, {1024, -1024, true}, {1024, 2048, false}, {0, 0, false}, {4096, 1024, false}};
    for (const auto &s : scales) {
        DrawCall call;
        call.rectDsdx = s.dsdx;
        call.rectDtdy = s.dtdy;
        EXPECT_EQ(call.identityRectScale(), s.identity) << s.dsdx << " " << s.dtdy;
    }
}

// One texture rectangle sampling tile 0 as set up by the case.
struct TileScene : InterpreterFixture {
    TileScene() : InterpreterFixture(1u << 20) {
        rdp().setColorImage(0, 2, 320, 0x80000);
        rdp().setScissor(0, 0, 0, 1280, 960);
        rdp().setCombine(1u << 5);
    }
    const RDPTile &draw(uint8_t fmt, uint8_t siz, uint16_t line, uint8_t cms, uint8_t masks, uint8_t cmt, uint8_t maskt, uint16_t uls,
                        uint16_t lrs, uint16_t ult = 0, uint16_t lrt = 15 * 4) {
        rdp().setTile(0, fmt, siz, line, 0, 0, cmt, cms, maskt, masks, 0, 0);
        rdp().setTileSize(0, uls, ult, lrs, lrt);
        rdp().drawTexRect(0, 0, 64, 64, 0, 0, 0, 1024, 1024, false);
        return drawData().rdpTiles[state->drawCall.tileIndex];
    }
    const DrawCallTile &callTile() { return drawData().callTiles[state->drawCall.tileIndex]; }
};

TEST(DrawCalls, NativeSamplersAndAddressingOfTiles) {
    struct Case {
        const char *name;
        uint8_t cms, masks, cmt, maskt;
        uint16_t lrs;
        uint32_t sampler, cms32, cmt32;
    };
    const Case cases[] = {
        // A clamped region exactly the mask's size qualifies: clamp in S, T without a mask clamps.
        {"clamped 32 texels, mask 5", 2, 5, 0, 0, 31 * 4, 1 + 3 * 2 + 2, 2, 2},
        {"clamped 32 texels, mask 6", 2, 6, 0, 0, 31 * 4, 0, 2, 2},
        {"wrap and mirror", 0, 5, 1, 4, 31 * 4, 1 + 3 * 0 + 1, 0, 1},
        {"mirror without a mask clamps", 1, 0, 0, 3, 31 * 4, 1 + 3 * 2 + 0, 3, 0},
        // The clamp bit is ORed in: a clamped axis without a mask stays at 2, never 4.
        {"clamp without a mask", 2, 0, 2, 0, 31 * 4, 1 + 3 * 2 + 2, 2, 2},
    };
    for (const Case &c : cases) {
        TileScene s;
        const RDPTile &t = s.draw(0, 2, 8, c.cms, c.masks, c.cmt, c.maskt, 0, c.lrs);
        EXPECT_EQ(t.nativeSampler, c.sampler) << c.name;
        EXPECT_EQ(t.cms, c.cms32) << c.name;
        EXPECT_EQ(t.cmt, c.cmt32) << c.name;
        EXPECT_EQ(t.masks, c.masks ? 1u << c.masks : 0u) << c.name;
        EXPECT_EQ(t.stride, 64u) << c.name;
        EXPECT_EQ(t.lrs, float(c.lrs)) << c.name;
    }
}

TEST(DrawCalls, TileRecordsSizesAndTMEMLimits) {
    {
        // A tile without a line is invalid and its record stays zero.
        TileScene s;
        const RDPTile &t = s.draw(0, 2, 0, 0, 0, 0, 0, 0, 31 * 4);
        EXPECT_FALSE(s.callTile().valid);
        EXPECT_EQ(t.stride, 0u);
        EXPECT_EQ(t.cms, 0u);
    }
    {
        // 64 x 64 RGBA16 wraps: 63 rows of 128 bytes and one more row need 8 KiB.
        TileScene s;
        s.draw(0, 2, 16, 0, 6, 0, 6, 0, 15 * 4);
        EXPECT_TRUE(s.callTile().valid);
        EXPECT_EQ(s.callTile().sampleWidth, 64);
        EXPECT_EQ(s.callTile().sampleHeight, 64);
        EXPECT_EQ(s.callTile().lineWidth, 64u);
        EXPECT_TRUE(s.callTile().exceedsTMEM);
    }
    {
        // A clamped 32 x 16 tile fits.
        TileScene s;
        s.draw(0, 2, 8, 2, 6, 2, 6, 0, 31 * 4);
        EXPECT_EQ(s.callTile().sampleWidth, 32);
        EXPECT_EQ(s.callTile().sampleHeight, 16);
        EXPECT_FALSE(s.callTile().exceedsTMEM);
    }
    {
        // RGBA32 (and palettes) halve the limit: 33 rows of 64 bytes.
        TileScene s;
        s.draw(0, 3, 8, 2, 0, 2, 0, 0, 31 * 4, 0, 32 * 4);
        EXPECT_EQ(s.callTile().lineWidth, 32u);
        EXPECT_TRUE(s.callTile().exceedsTMEM);
    }
    {
        // Texture off (a triangle command's state): the record is clamped at its upper-left texel.
        TileScene s;
        s.rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 5, 5, 0, 0);
        s.rdp().setTileSize(0, 8, 12, 31 * 4, 15 * 4);
        s.state->drawCall.textureOn = 0;
        s.state->drawCall.tileCount = 0;
        s.state->updateDrawStatusAttribute(DrawAttribute::Texture);
        s.state->loadDrawState();
        const RDPTile &t = s.drawData().rdpTiles[s.state->drawCall.tileIndex];
        EXPECT_EQ(t.lrs, 8.0f);
        EXPECT_EQ(t.lrt, 12.0f);
        EXPECT_EQ(t.cms, 2u);
        EXPECT_EQ(t.cmt, 2u);
    }
}

TEST(DrawCalls, StateChangesFlushOnceAndLoadsJoinTheNextCall) {
    TileScene s;
    RDP &rdp = s.rdp();
    rdp.drawTexRect(0, 0, 64, 64, 0, 0, 0, 1024, 1024, false);
    // Two changes between draws: one flush, both reloaded.
    rdp.setPrimColor(0, 0, 0xFF000080);
    rdp.setEnvColor(0x00FF0040);
    rdp.setTextureImage(0, 2, 32, 0x40000);
    rdp.setTile(7, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.loadBlock(7, 0, 0, 255, 0x400);
    rdp.loadBlock(7, 0, 0, 255, 0x400);
    rdp.drawTexRect(0, 0, 64, 64, 0, 0, 0, 1024, 1024, false);
    s.state->flush();
    // A change without a draw makes no call.
    rdp.setFogColor(0x12345678);
    s.state->flush();
    const auto calls = callsOf(s.workload().currentFramebufferPair());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].call().callIndex, 0u);
    EXPECT_EQ(calls[1].call().callIndex, 1u);
    EXPECT_EQ(calls[0].call().loadCount, 0u);
    EXPECT_EQ(calls[1].call().loadIndex, 0u);
    EXPECT_EQ(calls[1].call().loadCount, 2u);
    EXPECT_FLOAT_EQ(calls[1].call().rdpParams.primColor.x, 1.0f);
    EXPECT_FLOAT_EQ(calls[1].call().rdpParams.envColor.y, 1.0f);
    // A call keeps the changes that closed it.
    EXPECT_TRUE(calls[0].call().drawStatus.isChanged(DrawAttribute::PrimColor));
    EXPECT_TRUE(calls[0].call().drawStatus.isChanged(DrawAttribute::EnvColor));
    EXPECT_FALSE(calls[1].call().drawStatus.isChanged());
    EXPECT_EQ(s.workload().gameCallCount, 2u);
}

} // namespace
} // namespace Prism::test
