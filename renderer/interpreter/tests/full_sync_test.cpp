// The full sync: shader-description flags of each call, the texture-tile check, the per-call
// records and texture uploads, and a frame of several pairs closed and handed over.

#include <gtest/gtest.h>

#include <functional>

#include "interpreter_fixture.h"
#include "prism/gpu/shader_description.h"
#include "prism/texture_cache/texture_cache.h"
#include "prism/common/tmem_hasher.h"
#include "texture_cache_probe.h"

namespace Prism::test {
namespace {

constexpr uint32_t OneCycle = 0, TwoCycle = 1u << 20, Copy = 2u << 20, TextureLOD = 1u << 16, ForceBlend = 1u << 14;

uint32_t blender(uint32_t p0, uint32_t a0, uint32_t m0, uint32_t b0, uint32_t p1, uint32_t a1, uint32_t m1, uint32_t b1) {
    return p0 << 30 | p1 << 28 | a0 << 26 | a1 << 24 | m0 << 22 | m1 << 20 | b0 << 18 | b1 << 16;
}

TEST(FullSync, BlenderAnalysis) {
    struct Case {
        const char *name;
        uint32_t otherModeL, otherModeH, cycles;
        bool unsupported;
    };
    const uint32_t standard = blender(0, 0, 1, 0, 0, 0, 1, 0);
    const Case cases[] = {
        {"two cycle, both blending with memory", standard | ForceBlend, TwoCycle, 1, false},
        {"the same with A = 1 in the first cycle", blender(0, 1, 1, 0, 0, 0, 1, 0) | ForceBlend, TwoCycle, 2, false},
        {"the same with A = 1 in the second cycle", blender(0, 0, 1, 0, 0, 1, 1, 0) | ForceBlend, TwoCycle, 2, false},
        {"memory colour first in the first cycle", blender(1, 0, 1, 0, 0, 0, 1, 0) | ForceBlend, TwoCycle, 0, false},
        {"memory colour first, blended with the input", blender(1, 0, 0, 0, 0, 0, 1, 0) | ForceBlend, TwoCycle, 0, true},
        {"two cycle without force blend passes the first cycle", standard, TwoCycle, 0, false},
        {"first cycle fog, second blends", blender(3, 0, 3, 0, 0, 0, 1, 0) | ForceBlend, TwoCycle, 0, false},
        {"memory in M0 but B0 set", blender(0, 0, 1, 1, 0, 0, 1, 0) | ForceBlend, TwoCycle, 0, true},
        {"second cycle without memory", blender(0, 0, 1, 0, 0, 0, 0, 0) | ForceBlend, TwoCycle, 0, true},
        {"one cycle overflowing with memory", blender(0, 0, 1, 1, 0, 0, 0, 0) | ForceBlend, OneCycle, 0, true},
        {"one cycle standard blend", standard | ForceBlend, OneCycle, 0, false},
        {"one cycle without force blend", blender(0, 0, 1, 1, 0, 0, 0, 0), OneCycle, 0, false},
        {"copy", standard | ForceBlend, Copy, 0, false},
    };
    for (const Case &c : cases) {
        bool unsupported = false;
        EXPECT_EQ(blenderApproximation(c.otherModeL, c.otherModeH, unsupported), c.cycles) << c.name;
        EXPECT_EQ(unsupported, c.unsupported) << c.name;
    }
}

// A frame of one texture rectangle (or what the case draws instead) over a 32 x 16 RGBA16 tile,
// full-synced; the handed-over workload is kept.
struct SyncScene : InterpreterFixture {
    SyncScene() : InterpreterFixture(1u << 20) {
        rdp().setColorImage(0, 2, 320, 0x80000);
        rdp().setDepthImage(0xA0000);
        rdp().setScissor(0, 0, 0, 1280, 960);
        rdp().setCombine(1u << 5);
        tile(0, 2, 0, 2, 0);
    }
    void tile(uint8_t cms, uint8_t masks, uint8_t cmt, uint8_t maskt, uint8_t index, uint8_t fmt = 0) {
        rdp().setTile(index, fmt, 2, 8, 0, 0, cmt, cms, maskt, masks, 0, 0);
        rdp().setTileSize(index, 0, 0, 31 * 4, 15 * 4);
    }
    void rect(int16_t dsdx = 1024) { rdp().drawTexRect(0, 0, 64, 64, 0, 0, 0, dsdx, 1024, false); }
    const GameCall &sync() {
        state->fullSync();
        return *callsOf(submitted->fbPairs[0])[0].game;
    }
};

TEST(FullSync, DescriptionFlags) {
    using F = uint32_t;
    struct Case {
        const char *name;
        std::function<void(SyncScene &)> setUp;
        F mask, expected;
    };
    const F TileBits = RenderFlag::DynamicTiles | 0x1FE00u | 0x7F80000u;
    const auto sampler = [](F s0, F s1) { return s0 << RenderFlag::Tile0NativeSamplerShift | s1 << RenderFlag::Tile1NativeSamplerShift; };
    const auto modes = [](F cms0, F cmt0, F cms1, F cmt1) {
        return cms0 << RenderFlag::Tile0CmsShift | cmt0 << RenderFlag::Tile0CmtShift | cms1 << RenderFlag::Tile1CmsShift |
               cmt1 << RenderFlag::Tile1CmtShift;
    };
    const Case cases[] = {
        {"a rectangle: rect, NoN and smooth, no culling", [](SyncScene &s) { s.rect(); },
         RenderFlag::Rect | RenderFlag::NoN | RenderFlag::Culling | RenderFlag::SmoothShade,
         RenderFlag::Rect | RenderFlag::NoN | RenderFlag::SmoothShade},
        {"three-point filtering on", [](SyncScene &s) { s.rect(); }, RenderFlag::LinearFiltering, 0},
        {"three-point filtering off", [](SyncScene &s) { s.state->userConfig->threePointFiltering = false; s.rect(); }, RenderFlag::LinearFiltering,
         RenderFlag::LinearFiltering},
        {"forced true bilerp", [](SyncScene &s) { s.rdp().forceTrueBilerp(2); s.rect(); }, RenderFlag::LinearFiltering,
         RenderFlag::LinearFiltering},
        {"bilerp where bilinear, bilinear", [](SyncScene &s) { s.rdp().forceTrueBilerp(1); s.rdp().setOtherMode(0x2000, 0); s.rect(); },
         RenderFlag::LinearFiltering, RenderFlag::LinearFiltering},
        {"bilerp where bilinear, point", [](SyncScene &s) { s.rdp().forceTrueBilerp(1); s.rect(); }, RenderFlag::LinearFiltering, 0},
        {"one cycle reads texel 0", [](SyncScene &s) { s.rect(); }, RenderFlag::UsesTexture0 | RenderFlag::UsesTexture1,
         RenderFlag::UsesTexture0},
        {"one cycle reads texel 1", [](SyncScene &s) { s.rdp().setCombine(2u << 5); s.rect(); },
         RenderFlag::UsesTexture0 | RenderFlag::UsesTexture1, RenderFlag::UsesTexture1},
        {"two cycle exchanges the second cycle's texels",
         [](SyncScene &s) { s.rdp().setOtherMode(TwoCycle, 0); s.rdp().setCombine(1u << 5); s.rect(); },
         RenderFlag::UsesTexture0 | RenderFlag::UsesTexture1, RenderFlag::UsesTexture1},
        {"copy reads texture 0", [](SyncScene &s) { s.rdp().setOtherMode(Copy, 0); s.rdp().setCombine(0); s.rect(4096); },
         RenderFlag::UsesTexture0 | RenderFlag::UsesTexture1, RenderFlag::UsesTexture0},
        {"upscale none", [](SyncScene &s) { s.state->userConfig->upscale2D = UserConfiguration::Upscale2D::Original; s.rect(); }, RenderFlag::Upscale2D, 0},
        {"upscale all", [](SyncScene &s) { s.state->userConfig->upscale2D = UserConfiguration::Upscale2D::All; s.rect(); }, RenderFlag::Upscale2D, RenderFlag::Upscale2D},
        {"scaled only, one texel a pixel", [](SyncScene &s) { s.state->userConfig->upscale2D = UserConfiguration::Upscale2D::ScaledOnly; s.rect(1024); }, RenderFlag::Upscale2D, 0},
        {"scaled only, scaled", [](SyncScene &s) { s.state->userConfig->upscale2D = UserConfiguration::Upscale2D::ScaledOnly; s.rect(2048); }, RenderFlag::Upscale2D, RenderFlag::Upscale2D},
        {"forced upscale", [](SyncScene &s) { s.state->userConfig->upscale2D = UserConfiguration::Upscale2D::Original; s.rdp().forceUpscale2D(true); s.rect(); }, RenderFlag::Upscale2D,
         RenderFlag::Upscale2D},
        {"LOD without scaling", [](SyncScene &s) { s.rdp().setOtherMode(TextureLOD, 0); s.rect(); }, RenderFlag::UpscaleLOD, 0},
        {"LOD with scaling set", [](SyncScene &s) { s.state->enhancementConfig->textures.scaleLOD = true; s.rdp().setOtherMode(TextureLOD, 0); s.rect(); },
         RenderFlag::UpscaleLOD, RenderFlag::UpscaleLOD},
        {"LOD with forced scaling", [](SyncScene &s) { s.rdp().forceScaleLOD(true); s.rdp().setOtherMode(TextureLOD, 0); s.rect(); },
         RenderFlag::UpscaleLOD, RenderFlag::UpscaleLOD},
        {"sample count", [](SyncScene &s) { s.state->updateRenderFlagSampleCount(4); s.rect(); }, 3u << RenderFlag::SampleCountShift,
         2u << RenderFlag::SampleCountShift},
        {"one tile fills both slots", [](SyncScene &s) { s.tile(2, 5, 1, 4, 0); s.rect(); }, TileBits,
         modes(2, 1, 2, 1) | sampler(1 + 3 * 2 + 1, 1 + 3 * 2 + 1)},
        {"two tiles without LOD", [](SyncScene &s) {
             s.rdp().setOtherMode(TwoCycle, 0);
             s.rdp().setCombine((1u << 20) | (1u << 5)); // texel 0 in both cycles: two tiles
             s.tile(2, 5, 1, 4, 0);
             s.tile(0, 3, 0, 3, 1);
             s.rect();
         },
         TileBits, modes(2, 1, 0, 0) | sampler(1 + 3 * 2 + 1, 1)},
        {"LOD over tiles of one kind", [](SyncScene &s) {
             s.rdp().setOtherMode(TextureLOD, 0);
             s.tile(2, 5, 2, 4, 0);
             s.tile(2, 5, 2, 4, 1);
             const float4 p[3] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}};
             const float2 t[3] = {{0, 0}, {8, 0}, {0, 8}};
             const float4 c[3] = {};
             s.rdp().drawTris(1, p, t, c, 0, 1);
         },
         TileBits, modes(2, 2, 2, 2) | sampler(1 + 3 * 2 + 2, 1 + 3 * 2 + 2)},
        {"LOD over tiles of two formats", [](SyncScene &s) {
             s.rdp().setOtherMode(TextureLOD, 0);
             s.tile(2, 5, 2, 4, 0);
             s.tile(2, 5, 2, 4, 1, 3);
             const float4 p[3] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}};
             const float2 t[3] = {{0, 0}, {8, 0}, {0, 8}};
             const float4 c[3] = {};
             s.rdp().drawTris(1, p, t, c, 0, 1);
         },
         TileBits, RenderFlag::DynamicTiles},
        {"no tiles", [](SyncScene &s) { s.rdp().setCombine(0); s.rect(); }, TileBits, 0},
        {"a tile beyond TMEM samples raw TMEM", [](SyncScene &s) { s.tile(0, 7, 0, 7, 0); s.rect(); }, RenderFlag::RawTMEM,
         RenderFlag::RawTMEM},
        {"blender cycles", [](SyncScene &s) { s.rdp().setOtherMode(TwoCycle, blender(0, 1, 1, 0, 0, 0, 1, 0) | ForceBlend); s.rect(); },
         RenderFlag::BlenderApproximationMask, 2u << RenderFlag::BlenderApproximationShift},
    };
    for (const Case &c : cases) {
        SyncScene s;
        c.setUp(s);
        const GameCall &call = s.sync();
        EXPECT_EQ(call.shaderDesc.flags & c.mask, c.expected) << c.name << " flags " << std::hex << call.shaderDesc.flags;
        const DrawData &dd = s.submitted->drawData;
        ASSERT_EQ(dd.renderParams.size(), 1u) << c.name;
        EXPECT_EQ(dd.renderParams[0].flags, call.shaderDesc.flags) << c.name;
        EXPECT_EQ(dd.renderParams[0].omL, call.callDesc.otherModeL) << c.name;
        EXPECT_EQ(dd.rdpParams.size(), 1u) << c.name;
        EXPECT_EQ(dd.extraParams.size(), 1u) << c.name;
    }
}

TEST(FullSync, TextureTileChecksAndWarnings) {
    const char *Horizontal = "Texture tile #0: The tile uses horizontal clamp, but the left coordinate is a higher value than the right "
                             "coordinate. Only one column of pixels can be used.";
    {
        // Clamped S with its right edge left of its left edge: one warning, in developer mode only.
        for (bool developer : {false, true}) {
            SyncScene s;
            s.state->userConfig->developerMode = developer;
            s.rdp().setTile(0, 0, 2, 8, 0, 0, 0, 2, 0, 0, 0, 0);
            s.rdp().setTileSize(0, 40, 0, 20, 15 * 4);
            s.rect();
            s.sync();
            const auto &warnings = s.submitted->commandWarnings;
            ASSERT_EQ(warnings.size(), developer ? 1u : 0u);
            if (developer) {
                EXPECT_EQ(warnings[0].message, Horizontal);
                EXPECT_EQ(warnings[0].indexType, CommandWarning::IndexType::CallTile);
                EXPECT_EQ(warnings[0].indices[0], 0u);
            }
        }
    }
    {
        // Wrapped with 8192-texel masks: the sample size shrinks to the coordinates used (16 x 16)
        // and the tile fits TMEM again.
        SyncScene s;
        s.state->userConfig->developerMode = true;
        s.rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 13, 13, 0, 0);
        s.rdp().setTileSize(0, 0, 0, 31 * 4, 15 * 4);
        s.rdp().drawTexRect(0, 0, 64, 64, 0, 0, 0, 1024, 1024, false);
        s.sync();
        const DrawCallTile &t = s.submitted->drawData.callTiles[0];
        EXPECT_EQ(t.sampleWidth, 16);
        EXPECT_EQ(t.sampleHeight, 16);
        EXPECT_FALSE(t.exceedsTMEM);
        EXPECT_TRUE(s.submitted->commandWarnings.empty());
    }
    {
        // Coordinates left of the tile's origin sample at least one texel (not 65,531 of them),
        // and 80 rows keep the tile beyond TMEM: the TMEM warning.
        SyncScene s;
        s.state->userConfig->developerMode = true;
        s.rdp().setTile(0, 0, 2, 8, 0, 0, 0, 2, 13, 0, 0, 0);
        s.rdp().setTileSize(0, 40, 0, 100, 15 * 4);
        s.rdp().drawTexRect(0, 0, 16, 320, 0, 0, 0, 1024, 1024, false);
        s.sync();
        const DrawCallTile &t = s.submitted->drawData.callTiles[0];
        EXPECT_EQ(t.sampleWidth, 1);
        EXPECT_EQ(t.sampleHeight, 80);
        EXPECT_TRUE(t.exceedsTMEM);
        ASSERT_EQ(s.submitted->commandWarnings.size(), 1u);
        EXPECT_EQ(s.submitted->commandWarnings[0].message.rfind("Texture tile #0: The tile can sample more bytes", 0), 0u);
    }
    {
        // Tile copies: one as large as the sampled area serves the tile; a smaller one does not.
        for (uint16_t copyWidth : {uint16_t(16), uint16_t(8)}) {
            SyncScene s;
            s.rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 13, 13, 0, 0);
            s.rect();
            s.state->flush();
            DrawCallTile &t = s.drawData().callTiles[0];
            t.tileCopyUsed = true;
            t.tmemHashOrID = 77;
            t.tileCopyWidth = copyWidth;
            t.tileCopyHeight = 16;
            s.sync();
            const DrawCallTile &after = s.submitted->drawData.callTiles[0];
            EXPECT_EQ(after.tileCopyUsed, copyWidth == 16) << copyWidth;
            // Served by the copy, or sampling 16 x 16 texels of TMEM: within TMEM either way.
            EXPECT_FALSE(after.exceedsTMEM) << copyWidth;
            EXPECT_EQ(after.sampleWidth, copyWidth == 16 ? 8192 : 16) << copyWidth;
            EXPECT_EQ(after.tmemHashOrID == 77, copyWidth == 16) << "a copy too small gives way to TMEM";
        }
    }
}

// A tile copy read in another format is reinterpreted every frame: each frame's operation reads
// that frame's copy and the draw samples its result, never the result of an earlier frame, and no
// id serves two copies of one frame.
TEST(FullSync, ReinterpretationsBelongToTheirFrame) {
    SyncScene s;
    TileCopyIds &ids = s.state->tileCopyIds;
    for (uint32_t frame = 0; frame < 3; frame++) {
        SCOPED_TRACE(frame);
        // As two loads from frame buffers would: the copy the draw reads, and another.
        const uint64_t source = ids.issue(16, 16), other = ids.issue(16, 16);
        s.rdp().setTile(0, 3, 2, 8, 0, 0, 0, 0, 13, 13, 0, 0); // read as 16-bit IA
        s.rdp().setTileSize(0, 0, 0, 15 * 4, 15 * 4);
        s.rect();
        s.state->flush();
        DrawCallTile &t = s.drawData().callTiles[0];
        t.tileCopyUsed = true;
        t.tmemHashOrID = source;
        t.tileCopyWidth = 16;
        t.tileCopyHeight = 16;
        t.reinterpretTile = true;
        t.reinterpretSiz = 2;
        t.reinterpretFmt = 0; // the frame buffer's 16-bit RGBA
        s.sync();
        const std::vector<FramebufferOperation> &ops = s.submitted->fbPairs[0].framebufferOperations;
        ASSERT_EQ(ops.size(), 1u) << "no reinterpretation this frame";
        ASSERT_EQ(ops[0].type, FramebufferOperation::Type::Reinterpret);
        EXPECT_EQ(ops[0].reinterpret.srcTileCopyId, source);
        const uint64_t result = ops[0].reinterpret.dstTileCopyId;
        EXPECT_NE(result, source);
        EXPECT_NE(result, other);
        EXPECT_EQ(s.submitted->drawData.callTiles[0].tmemHashOrID, result);
    }
}

// A frame in guest memory: a fill rectangle clears a 16-bit colour image, which the next pair uses
// as its depth image under two-cycle textured, depth-tested triangles; then a second pair of
// triangles.
TEST(FullSync, FrameOfPairsIsClosedAndHandedOver) {
    InterpreterFixture f(2u << 20);
    TextureCache cache(nullptr, nullptr, 1, nullptr);
    f.state->ext.textureCache = &cache;
    RDP &rdp = f.rdp();
    constexpr uint32_t Color = 0x100000, Depth = 0x140000, Texels = 0x180000;
    for (uint32_t a = 0; a < 0x1000; a++) f.image.w8(Texels + a, uint8_t(a * 7 + 1));
    rdp.setScissor(0, 0, 0, 320 * 4, 240 * 4);
    // Pair 0: the fill.
    rdp.setColorImage(0, 2, 320, Depth);
    rdp.setOtherMode(3u << 20, 0);
    rdp.setFillColor(0xFFFCFFFC);
    rdp.fillRect(0, 0, 319 * 4, 239 * 4);
    // Pair 1: two textured triangles in two-cycle mode, depth compared and written.
    rdp.setColorImage(0, 2, 320, Color);
    rdp.setDepthImage(Depth);
    rdp.setOtherMode(TwoCycle, 0x30 | blender(0, 0, 1, 0, 0, 0, 1, 0) | ForceBlend);
    rdp.setCombine((1u << 20) | (2u << 5)); // texel 0 in the first cycle, texel 1 in the second: one tile
    rdp.setTextureImage(0, 2, 32, Texels);
    rdp.setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.loadTile(7, 0, 0, 31 * 4, 15 * 4);
    rdp.setTile(0, 0, 2, 8, 0, 0, 2, 2, 0, 0, 0, 0);
    rdp.setTileSize(0, 0, 0, 31 * 4, 15 * 4);
    const float4 p[6] = {{10, 10, 0.5f, 1}, {40, 10, 0.5f, 1}, {10, 30, 0.5f, 1}, {40, 10, 0.5f, 1}, {40, 30, 0.5f, 1}, {10, 30, 0.5f, 1}};
    const float2 t[6] = {{0, 0}, {31, 0}, {0, 15}, {31, 0}, {31, 15}, {0, 15}};
    const float4 c[6] = {};
    rdp.drawTris(2, p, t, c, 0, 0);
    // A second call: another combiner, the same tile.
    rdp.setCombine((1u << 20));
    rdp.drawTris(1, p, t, c, 0, 0);
    f.state->fullSync();

    ASSERT_NE(f.submitted, nullptr);
    const Workload &w = *f.submitted;
    ASSERT_EQ(w.fbPairCount, 2u);
    EXPECT_EQ(w.fbPairSubmittedCount, 2u);
    const FramebufferPair &fill = w.fbPairs[0], &scene = w.fbPairs[1];
    EXPECT_EQ(fill.flushReason, FramebufferPair::FlushReason::ColorImageChanged);
    EXPECT_EQ(scene.flushReason, FramebufferPair::FlushReason::DisplayListsProcessed);
    EXPECT_TRUE(fill.fillRectOnly);
    EXPECT_EQ(fill.pairFlags, FramebufferPair::ColorUsedAsDepth) << "its colour image is the next pair's depth image";
    EXPECT_EQ(scene.pairFlags, 0);
    EXPECT_TRUE(scene.depthRead);
    EXPECT_TRUE(scene.depthWrite);
    EXPECT_FALSE(scene.fillRectOnly);

    const auto fillCalls = callsOf(fill), sceneCalls = callsOf(scene);
    ASSERT_EQ(fillCalls.size(), 1u);
    ASSERT_EQ(sceneCalls.size(), 2u);
    EXPECT_EQ(fillCalls[0].call().callIndex, 0u);
    EXPECT_EQ(sceneCalls[0].call().callIndex, 1u);
    EXPECT_EQ(sceneCalls[1].call().callIndex, 2u);
    EXPECT_EQ(w.gameCallCount, 3u);
    // Rectangle and RDP-triangle calls count in raw vertices: 6, then 6, then 3.
    EXPECT_EQ(fillCalls[0].game->rectVertexStart, 0u);
    EXPECT_EQ(sceneCalls[0].game->rectVertexStart, 6u);
    EXPECT_EQ(sceneCalls[1].game->rectVertexStart, 12u);

    // Flags from the rules: the fill is a rectangle without textures; the triangles blend with
    // memory in both cycles (one blender cycle), read texture 0 (first cycle) and texture 1 (the
    // second cycle's texel 1 exchanged to texture 0: both bits), clamp without masks.
    const uint32_t fillFlags = RenderFlag::Rect | RenderFlag::NoN | RenderFlag::SmoothShade | RenderFlag::Upscale2D;
    EXPECT_EQ(fillCalls[0].game->shaderDesc.flags, fillFlags);
    const uint32_t clampBoth = 2u << RenderFlag::Tile0CmsShift | 2u << RenderFlag::Tile0CmtShift | 2u << RenderFlag::Tile1CmsShift |
                               2u << RenderFlag::Tile1CmtShift;
    const uint32_t sampler = (1 + 3 * 2 + 2) << RenderFlag::Tile0NativeSamplerShift | (1 + 3 * 2 + 2) << RenderFlag::Tile1NativeSamplerShift;
    EXPECT_EQ(sceneCalls[0].game->shaderDesc.flags, RenderFlag::NoN | RenderFlag::SmoothShade | 1u << RenderFlag::BlenderApproximationShift |
                                                        RenderFlag::UsesTexture0 | RenderFlag::Upscale2D | clampBoth | sampler);
    EXPECT_EQ(sceneCalls[1].game->shaderDesc.flags & RenderFlag::UsesTexture1, 0u);

    // One tile for the first call, one for the second (its combiner changed).
    const DrawData &dd = w.drawData;
    ASSERT_EQ(dd.callTiles.size(), 2u);
    ASSERT_EQ(dd.rdpTiles.size(), 2u);
    EXPECT_EQ(dd.gpuTiles.size(), 2u);
    const RDPTile &r = dd.rdpTiles[0];
    EXPECT_EQ(r.stride, 64u);
    EXPECT_EQ(r.lrs, float(31 * 4));
    EXPECT_EQ(r.lrt, float(15 * 4));
    EXPECT_EQ(r.cms, 2u);
    EXPECT_EQ(r.shifts, 1.0f);
    const DrawCallTile &ct = dd.callTiles[0];
    EXPECT_TRUE(ct.valid);
    EXPECT_EQ(ct.sampleWidth, 32);
    EXPECT_EQ(ct.sampleHeight, 16);
    EXPECT_FALSE(ct.hasTexcoords()) << "RDP triangles record no texture coordinates";
    // The texture is the tile's version-5 hash over what the load left in TMEM.
    const uint64_t hash = TMEMHasher::hash(f.rdp().tmem, ct.tile, 32, 16, 0, 5);
    EXPECT_EQ(ct.tmemHashOrID, hash);
    EXPECT_EQ(dd.callTiles[1].tmemHashOrID, hash);
    ASSERT_EQ(TextureCacheProbe::uploads(cache).size(), 1u) << "decoded once; the second call names the same texture";
    EXPECT_EQ(TextureCacheProbe::uploads(cache)[0].hash, hash);
    EXPECT_TRUE(TextureCacheProbe::uploads(cache)[0].needsDecode);
    // Every range now starts past what was uploaded.
    for (uint32_t i = 0; i < uint32_t(DrawRange::Count); i++) EXPECT_EQ(w.drawRanges[i].first, w.drawRanges[i].second) << i;
    EXPECT_EQ(w.range(DrawRange::RectPositions).second, 15u * 4);
    EXPECT_EQ(w.range(DrawRange::RenderParams).second, 3u);
    EXPECT_EQ(w.workloadId, 1u);
    EXPECT_EQ(f.state->workloadQueue().cursors.write, 1u);
    // The extended settings return to their defaults for the next frame.
    EXPECT_EQ(f.state->extended.renderToRAM, 0xFF);
    EXPECT_EQ(f.state->extended.refreshRate, 0xFFFF);
    EXPECT_EQ(f.state->extended.texcoordWrapPoint, float4(8092.0f, 8092.0f, 0, 0));
}

// A list's refresh rate is outside input: it is held to the range a user's target rate has, so
// a rate of 1 cannot ask for a frame per display refresh in one workload.
TEST(FullSync, ListRefreshRateIsClampedToTheUsersRange) {
    struct Case {
        uint16_t given;
        uint32_t workloadRate;
    };
    for (const Case c : {Case{1, 10}, Case{0, 10}, Case{10, 10}, Case{60, 60}, Case{1000, 1000}, Case{5000, 1000}, Case{0xFFFE, 1000}}) {
        SyncScene s;
        s.state->setRefreshRate(c.given);
        s.rect();
        s.sync();
        EXPECT_EQ(s.submitted->viRate, c.workloadRate) << c.given;
    }
}

TEST(FullSync, SpriteCommandsAreRecordedWithTheirCalls) {
    SyncScene s;
    s.state->endSpriteCommand(); // none running: nothing
    s.state->startSpriteCommand(42);
    s.rect();
    s.state->startSpriteCommand(42); // the same id: no flush, the count goes on
    s.rect();
    s.state->endSpriteCommand();
    s.state->startSpriteCommand(43); // flushes nothing, records nothing
    s.state->endSpriteCommand();
    s.sync();
    ASSERT_EQ(s.submitted->spriteCommands.size(), 1u);
    const SpriteCommand &c = s.submitted->spriteCommands[0];
    EXPECT_EQ(c.commandId, 42u);
    EXPECT_EQ(c.gameCallCount, 2u);
    EXPECT_EQ(c.fbPairIndex, 0u);
    EXPECT_EQ(c.projectionIndex, 0u);
    EXPECT_EQ(c.gameCallIndex, 0u);
}

TEST(FullSync, ExtendedDefaultsAndInterrupts) {
    InterpreterFixture f(1u << 16);
    const State::Extended &e = f.state->extended;
    EXPECT_EQ(e.renderToRAM, 0xFF);
    EXPECT_EQ(e.refreshRate, 0xFFFF);
    EXPECT_EQ(e.texcoordWrapPoint, float4(8092.0f, 8092.0f, 0, 0));
    EXPECT_FLOAT_EQ(f.state->sunLightIntensity, 1.5f);
    EXPECT_FLOAT_EQ(f.state->sunLightDistance, 25000.0f);
    EXPECT_EQ(f.state->drawStatus.bits, AllDrawAttributes);
    f.state->setTexcoordWrapPoint(-4, 10);
    EXPECT_EQ(e.texcoordWrapPoint, float4(-1.0f, 2.5f, 0, 0));
    f.state->updateRenderFlagSampleCount(8);
    f.state->updateRenderFlagSampleCount(16);
    EXPECT_EQ(f.state->renderFlagSampleCount, 3u) << "16 samples keep the previous value";
    f.miInterrupt = 0x01;
    f.state->dpInterrupt();
    EXPECT_EQ(f.miInterrupt, 0x21u);
}

} // namespace
} // namespace Prism::test
