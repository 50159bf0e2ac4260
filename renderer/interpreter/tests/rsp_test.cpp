#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "interpreter_fixture.h"
#include "prism/common/matrix_math.h"

namespace Prism::test {
namespace {

constexpr uint8_t Proj = 0x04, Load = 0x02, Push = 0x01; // F3DEX2 parameter bits

struct RSPFixture : InterpreterFixture {
    RSPFixture() : InterpreterFixture(1u << 20) { select(GBIUCode::F3DEX2); }
    void matrixAt(uint32_t address, const double m[4][4]) { image.fixedMatrix(address, m); }
    void identityAt(uint32_t address) {
        const double id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        image.fixedMatrix(address, id);
    }
};

TEST(RSPTest, AddressTranslation) {
    RSPFixture f;
    RSP &rsp = f.rsp();
    rsp.setSegment(3, 0x00100000);
    EXPECT_EQ(rsp.fromSegmented(0x03000123), 0x00100123u);
    EXPECT_EQ(rsp.fromSegmentedMasked(0x03000123), 0x00100120u);
    EXPECT_EQ(rsp.fromSegmentedMaskedPD(0x03000126), 0x00100124u);
    // Off: bit 31 is ignored and the segment comes from bits 24-27.
    EXPECT_EQ(rsp.fromSegmentedMasked(0x83000123), 0x00100120u);
    f.state->setExtendedRDRAM(true);
    EXPECT_EQ(rsp.fromSegmentedMasked(0x80200123), 0x00200123u);
    EXPECT_EQ(rsp.fromSegmented(0x80200123), 0x80200123u);
}

TEST(RSPTest, ModelviewStack) {
    RSPFixture f;
    RSP &rsp = f.rsp();
    const double scale2[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    f.matrixAt(0x1000, scale2);
    rsp.matrix(0x1000, Load);
    for (int i = 0; i < 40; i++) rsp.matrix(0x1000, Push);
    EXPECT_EQ(rsp.modelMatrixStackSize, 32);
    // Every command multiplies by 2; the pushes past depth 32 multiply the top in place.
    EXPECT_FLOAT_EQ(rsp.modelMatrixStack[31][0][0], std::ldexp(1.0f, 41));
    EXPECT_FLOAT_EQ(rsp.modelMatrixStack[30][0][0], std::ldexp(1.0f, 31));
    rsp.popMatrix(100);
    rsp.matrix(0x1000, Push | Load);
    rsp.matrix(0x1000, Push | Load);
    ASSERT_EQ(rsp.modelMatrixStackSize, 3);
    rsp.modelViewProjChanged = false;
    rsp.popMatrix(5);
    EXPECT_EQ(rsp.modelMatrixStackSize, 1);
    EXPECT_TRUE(rsp.modelViewProjChanged);
    rsp.modelViewProjChanged = false;
    rsp.popMatrix(1);
    EXPECT_FALSE(rsp.modelViewProjChanged);
}

TEST(RSPTest, ProjectionSplit) {
    RSPFixture f;
    RSP &rsp = f.rsp();
    const double half[4][4] = {{1, 0, 0, 0.25}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0.5}};
    f.matrixAt(0x1000, half);
    rsp.matrix(0x1000, Proj | Load);
    EXPECT_FALSE(isMatrixIdentity(rsp.viewMatrixStack[0])) << "decomposed into view and projection";
    const double persp[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -1}, {0, 0, 1, 0}};
    f.matrixAt(0x1100, persp);
    rsp.matrix(0x1100, Proj | Load);
    EXPECT_TRUE(isMatrixIdentity(rsp.viewMatrixStack[0]));
    EXPECT_FLOAT_EQ(rsp.projMatrixStack[0][2][3], -1.0f);
    EXPECT_EQ(rsp.getCurrentProjectionType(), Projection::Type::Perspective);
    // A camera transform multiplied on lands in the view; the identity in the projection.
    const double camera[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}};
    f.matrixAt(0x1200, camera);
    rsp.matrix(0x1200, Proj);
    EXPECT_FLOAT_EQ(rsp.viewMatrixStack[0][3][0], 5.0f);
    f.identityAt(0x1300);
    rsp.matrix(0x1300, Proj);
    EXPECT_FLOAT_EQ(rsp.viewMatrixStack[0][3][0], 5.0f);
    // P[3][3] = 0 and P[1][1] = 0: orthographic.
    const double flat[4][4] = {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, -1}, {0, 0, 1, 0}};
    f.matrixAt(0x1400, flat);
    rsp.matrix(0x1400, Proj | Load);
    EXPECT_EQ(rsp.getCurrentProjectionType(), Projection::Type::Orthographic);
}

TEST(RSPTest, InsertMatrixOffsets) {
    RSPFixture f;
    RSP &rsp = f.rsp();
    rsp.insertMatrix(0x0000, (3u << 16) | 0xFFFF);
    EXPECT_FLOAT_EQ(rsp.modelViewProjMatrix[0][0], 3.0f);
    EXPECT_FLOAT_EQ(rsp.modelViewProjMatrix[0][1], -1.0f);
    EXPECT_TRUE(rsp.modelViewProjInserted);
    rsp.insertMatrix(0x0020, 0x8000u << 16);
    EXPECT_FLOAT_EQ(rsp.modelViewProjMatrix[0][0], 3.5f);
    EXPECT_FLOAT_EQ(rsp.modelViewProjMatrix[0][1], -1.0f);
    rsp.insertMatrix(0xFFC0, 2u << 16);
    EXPECT_FLOAT_EQ(rsp.viewProjMatrixStack[0][0][0], 2.0f);
    EXPECT_TRUE(rsp.projectionChanged);
    rsp.insertMatrix(0xFF80, 4u << 16);
    EXPECT_FLOAT_EQ(rsp.modelMatrixStack[0][0][0], 4.0f);
    const float4x4 before = rsp.modelViewProjMatrix;
    rsp.insertMatrix(0x0040, 0xFFFFFFFF);
    EXPECT_EQ(rsp.modelViewProjMatrix[0], before[0]);
}

TEST(RSPTest, VertexLoadsAndSharedRecords) {
    RSPFixture f;
    RSP &rsp = f.rsp();
    DrawData &dd = f.drawData();
    rsp.setVertex(0x2000, 32, 224);
    EXPECT_EQ(dd.vertexCount(), 32u);
    rsp.setVertex(0x2000, 33, 224);
    rsp.setVertex(0x2000, 1, 256);
    EXPECT_EQ(dd.vertexCount(), 32u);

    // Right after reset the lights have not changed: a lit load appends none.
    rsp.setGeometryMode(RSP::G_LIGHTING | RSP::G_FOG);
    rsp.setVertex(0x2000, 2, 0);
    EXPECT_EQ(dd.lights.size(), 0u);
    EXPECT_EQ(dd.lightCounts.back(), 0);
    const size_t worlds = dd.worldTransforms.size();
    rsp.setLightCount(2);
    rsp.setVertex(0x2000, 2, 0);
    EXPECT_EQ(dd.lights.size(), 3u);
    EXPECT_EQ(dd.lightCounts.back(), 3);
    rsp.setVertex(0x2000, 2, 2);
    EXPECT_EQ(dd.lights.size(), 3u);
    EXPECT_EQ(dd.fogs.size(), 1u);
    EXPECT_EQ(dd.worldTransforms.size(), worlds) << "unchanged matrices share one world transform";
    EXPECT_EQ(dd.fogIndices.back(), 1);

    // Texture generation needs lighting.
    rsp.setTexture(0, 0, 1, 0x8000, 0x4000);
    rsp.clearGeometryMode(RSP::G_LIGHTING);
    rsp.setGeometryMode(RSP::G_TEXTURE_GEN);
    f.image.w16(0x2008, 64);
    rsp.setVertex(0x2000, 1, 0);
    EXPECT_EQ(dd.lookAtIndices.back(), 0);
    EXPECT_FLOAT_EQ(dd.texcoords.back().x, 1.0f);
    rsp.setGeometryMode(RSP::G_LIGHTING | RSP::G_TEXTURE_GEN_LINEAR);
    rsp.setVertex(0x2000, 1, 0);
    EXPECT_EQ(dd.lookAtIndices.back(), 3);
    EXPECT_EQ(dd.texcoords.back(), float2(0x8000, 0x4000));

    // Viewport in quarter pixels and depth units.
    const int16_t vp[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (int i = 0; i < 8; i++) f.image.w16(0x3000 + 2 * uint32_t(i), uint16_t(vp[i]));
    rsp.setViewport(0x3000);
    EXPECT_EQ(rsp.viewportStack[0].scale, float3(160, 120, 0.4990234375f));
    EXPECT_EQ(rsp.viewportStack[0].translate, float3(160, 120, 0.4990234375f));
    rsp.viewportChanged = false;
    rsp.popViewport();
    EXPECT_FALSE(rsp.viewportChanged);

    rsp.setLightColor(3, 0x11223344);
    EXPECT_EQ(rsp.lights[3].col(0), 0x11);
    EXPECT_EQ(rsp.lights[3].colc(2), 0x33);
}

TEST(RSPTest, VertexTexcoordsAreTheirScaledCoordinatesBitForBit) {
    // A coordinate times its scale over 2^21, rounded once to float: the zero of a negative
    // coordinate at scale 0 keeps its sign, and the extreme products round as doubles do.
    RSPFixture f;
    RSP &rsp = f.rsp();
    DrawData &dd = f.drawData();
    struct Case {
        int16_t s, t;
        uint16_t sc, tc;
    };
    const Case cases[] = {
        {-5, 7, 0, 0x8000},         // -0 in s
        {9, -32768, 0x8000, 0},     // -0 in t
        {-32768, 32767, 0xFFFF, 0xFFFF},
        {32767, -32767, 0xFFFF, 0x7FFF},
        {12345, -23457, 0xABCD, 0x1235}, // products needing more than a float's digits
        {0, -1, 1, 1},
    };
    for (const Case &c : cases) {
        f.image.w16(0x2008, uint16_t(c.s));
        f.image.w16(0x200A, uint16_t(c.t));
        rsp.setTexture(0, 0, 1, c.sc, c.tc);
        rsp.setVertex(0x2000, 1, 0);
        const float s = float(double(c.s) * double(c.sc) / 2097152.0), t = float(double(c.t) * double(c.tc) / 2097152.0);
        const float2 got = dd.texcoords.back();
        EXPECT_EQ(std::signbit(got.x), std::signbit(s)) << c.s << " x " << c.sc;
        EXPECT_EQ(std::signbit(got.y), std::signbit(t)) << c.t << " x " << c.tc;
        EXPECT_EQ(got.x, s) << c.s << " x " << c.sc;
        EXPECT_EQ(got.y, t) << c.t << " x " << c.tc;
    }
}

TEST(RSPTest, TrianglesEditsAndBranches) {
    RSPFixture f;
    RSP &rsp = f.rsp();
    DrawData &dd = f.drawData();
    f.rdp().setScissor(0, 0, 0, 1280, 960);
    for (uint32_t v = 0; v < 4; v++) {
        f.image.w16(0x2000 + 16 * v, uint16_t(int16_t(v * 10)));
        f.image.w16(0x2000 + 16 * v + 2, uint16_t(int16_t(v == 1 ? 10 : 0)));
    }
    rsp.setVertex(0x2000, 4, 0);
    const uint32_t base = rsp.vertexIndices[0];

    // Front culling alone reverses the corner order.
    rsp.modifyGeometryMode(0, 0x200);
    rsp.drawIndexedTri(0, 1, 2);
    EXPECT_EQ(std::vector<uint32_t>(dd.faceIndices.end() - 3, dd.faceIndices.end()),
              (std::vector<uint32_t>{base + 2, base + 1, base}));

    // A colour edit of an unused vertex is in place; of a used one it makes a copy.
    rsp.modifyVertex(3, 0x10, 0xAABBCCDD);
    EXPECT_EQ(rsp.vertexIndices[3], base + 3);
    const uint32_t count = dd.vertexCount();
    rsp.modifyVertex(2, 0x10, 0x01020304);
    EXPECT_EQ(rsp.vertexIndices[2], count);
    EXPECT_EQ(dd.vertexCount(), count + 1);
    EXPECT_NE(dd.colors[base + 2], dd.colors[count]);
    rsp.modifyVertex(2, 0x1C, 0x00010000);
    EXPECT_FLOAT_EQ(dd.screenPositions[count].z, 1.0f);
    ASSERT_EQ(dd.modifyPositions.size(), 1u);
    EXPECT_EQ(dd.modifyPositions[0].first, 2 * count + 1);

    // Depth branch: taken when the value is farther than the vertex.
    dd.screenPositions[rsp.vertexIndices[0]].z = 0.0005f;
    dd.screenPositions[rsp.vertexIndices[1]].z = 0.001f;
    ListWriter target{f.image, 0x4000};
    target.cmd(0xDF000000, 0);
    DisplayList *cursor = f.state->commandAt(0x1000);
    rsp.branchZ(0x4000, 0, 0x00010000, &cursor);
    EXPECT_EQ(cursor, &f.state->jumpPad);
    EXPECT_EQ(f.state->jumpTarget, f.state->commandAt(0x4000));
    cursor = f.state->commandAt(0x1000);
    rsp.branchZ(0x4000, 1, 0x00010000, &cursor);
    EXPECT_EQ(cursor, f.state->commandAt(0x1000));
    f.state->enhancementConfig->f3dex.forceBranch = true;
    rsp.branchW(0x4000, 1, 0, &cursor);
    EXPECT_EQ(cursor, &f.state->jumpPad);

    // A null scissor: the triangle counts but adds no bounds.
    f.state->flush();
    f.workload().currentFramebufferPair().drawColorRect.reset();
    f.rdp().scissorStack[0].reset();
    rsp.modifyGeometryMode(0, 0);
    rsp.drawIndexedTri(0, 1, 3);
    EXPECT_EQ(f.state->drawCall.triangleCount, 1);
    EXPECT_TRUE(f.workload().currentFramebufferPair().drawColorRect.isNull());

    // Before any microcode set the cull masks every triangle is dropped.
    InterpreterFixture bare(1u << 20);
    bare.rsp().setVertex(0x0, 3, 0);
    bare.rsp().drawIndexedTri(0, 1, 2);
    EXPECT_TRUE(bare.drawData().faceIndices.empty());
}

// A triangle widens its call's tile bounds to the truncated smallest and the ceiled largest
// coordinate of its corners; a corner with a non-finite coordinate adds neither of its two.
TEST(RSPTest, TriangleTextureBoundsSkipNonFiniteCorners) {
    RSPFixture f;
    RSP &rsp = f.rsp();
    DrawData &dd = f.drawData();
    f.rdp().setScissor(0, 0, 0, 1280, 960);
    f.rdp().setCombine(1u << 5); // samples texel 0: the call has one tile
    rsp.setVertex(0x2000, 8, 0);
    const uint32_t base = rsp.vertexIndices[0];
    struct Case {
        float2 corners[3];
        int32_t minS, minT, maxS, maxT;
    };
    const Case cases[] = {
        // The third corner's t of 100 is dropped with its NaN s.
        {{{-2.5f, 3.75f}, {7.25f, -1.5f}, {NAN, 100.0f}}, -2, -1, 8, 4},
        // Beyond 32 bits a coordinate saturates; an infinite one is dropped.
        {{{1e12f, 0.5f}, {-INFINITY, -50.0f}, {0.0f, -0.25f}}, 0, 0, INT32_MAX, 1},
        // No finite corner: the bounds stay empty.
        {{{NAN, 0.0f}, {0.0f, INFINITY}, {-INFINITY, NAN}}, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
    };
    for (const Case &c : cases) {
        // A state change opens a new call with fresh tile bounds.
        f.state->updateDrawStatusAttribute(DrawAttribute::Combine);
        for (uint32_t i = 0; i < 3; i++) dd.texcoords[base + i] = c.corners[i];
        rsp.drawIndexedTri(0, 1, 2);
        const DrawCall &call = f.state->drawCall;
        ASSERT_EQ(call.tileCount, 1u);
        const DrawCallTile &tile = dd.callTiles[call.tileIndex];
        EXPECT_EQ(tile.minS, c.minS);
        EXPECT_EQ(tile.minT, c.minT);
        EXPECT_EQ(tile.maxS, c.maxS);
        EXPECT_EQ(tile.maxT, c.maxT);
    }
}

TEST(RSPTest, TriangleTextureBoundsCoverEveryTriangleOfTheirCall) {
    // Each call's tile bounds take in every triangle of that call and nothing of the call before,
    // whichever triangle reaches furthest: triangles inside the bounds so far, beyond them on one
    // side, and a later call whose triangles lie wholly inside the earlier call's bounds.
    RSPFixture f;
    RSP &rsp = f.rsp();
    DrawData &dd = f.drawData();
    f.rdp().setScissor(0, 0, 0, 1280, 960);
    f.rdp().setCombine(1u << 5); // samples texel 0: the call has one tile
    rsp.setVertex(0x2000, 8, 0);
    const uint32_t base = rsp.vertexIndices[0];
    using Triangle = std::array<float2, 3>;
    struct Call {
        std::vector<Triangle> triangles;
        int32_t minS, minT, maxS, maxT;
    };
    const Call calls[] = {
        {{{{{0.5f, 1.5f}, {10.25f, 2.0f}, {4.0f, 20.75f}}},
          {{{2.0f, 3.0f}, {3.0f, 4.0f}, {5.0f, 6.0f}}},       // inside the first
          {{{-7.5f, 5.0f}, {1.0f, 1.0f}, {2.0f, 2.0f}}},       // reaches past it in s only
          {{{1.0f, 2.0f}, {9.0f, 30.5f}, {1.0f, 1.0f}}}},      // and in t only
         -7, 1, 11, 31},
        {{{{{3.0f, 4.0f}, {5.5f, 6.5f}, {4.0f, 5.0f}}}}, 3, 4, 6, 7},
    };
    for (const Call &c : calls) {
        // A state change opens a new call with fresh tile bounds.
        f.state->updateDrawStatusAttribute(DrawAttribute::Combine);
        for (const Triangle &t : c.triangles) {
            for (uint32_t i = 0; i < 3; i++) dd.texcoords[base + i] = t[i];
            rsp.drawIndexedTri(0, 1, 2);
        }
        const DrawCall &call = f.state->drawCall;
        ASSERT_EQ(call.tileCount, 1u);
        ASSERT_EQ(call.triangleCount, c.triangles.size());
        const DrawCallTile &tile = dd.callTiles[call.tileIndex];
        EXPECT_EQ(tile.minS, c.minS);
        EXPECT_EQ(tile.minT, c.minT);
        EXPECT_EQ(tile.maxS, c.maxS);
        EXPECT_EQ(tile.maxT, c.maxT);
    }
}

// A triangle wholly outside the scissor adds nothing to the drawn area, though a triangle of the
// same command reaches into it; the drawn area is the reaching triangle's, cut to the scissor.
TEST(RSPTest, ATriangleOutsideTheScissorAddsNoDrawnArea) {
    RSPFixture f;
    f.rdp().scissorStack[0] = FixedRect(400, 300, 600, 500);
    f.rsp().setVertex(0x2000, 6, 0);
    DrawData &dd = f.drawData();
    const uint32_t base = f.rsp().vertexIndices[0];
    const float3 corners[6] = {{90.0f, 80.0f, 0.5f},  {110.25f, 80.0f, 0.5f}, {90.0f, 100.5f, 0.5f},
                               {160.0f, 80.0f, 0.5f}, {170.0f, 80.0f, 0.5f},  {160.0f, 140.0f, 0.5f}};
    for (uint32_t i = 0; i < 6; i++) dd.screenPositions[base + i] = corners[i];
    ListWriter list{f.image, 0x8000};
    list.cmd(0x06000204, 0x00060A08);
    list.cmd(0xDF000000, 0);
    f.run(0x8000);
    const FramebufferPair &pair = f.workload().currentFramebufferPair();
    EXPECT_EQ(f.state->drawCall.triangleCount, 2u);
    const FixedRect &r = pair.drawColorRect;
    EXPECT_EQ((std::array<int32_t, 4>{r.ulx, r.uly, r.lrx, r.lry}), (std::array<int32_t, 4>{400, 320, 444, 404}));
}

// Triangle commands that follow one another are drawn as one run, which merges its texture and
// screen bounds once: a run must leave what the same triangles leave one command at a time (a
// no-op between the commands breaks the run). Corners cover off-screen, culled, non-finite and
// huge positions and coordinates.
TEST(RSPTest, ARunOfTriangleCommandsLeavesWhatItsTrianglesLeaveOneByOne) {
    struct Case {
        FixedRect scissor;
        uint32_t cull;
        uint32_t otherModeL;
    };
    const Case cases[] = {
        {{0, 0, 1280, 960}, 0, 0x20},
        {{400, 300, 600, 500}, 0x400, 0x20}, // a small scissor, back faces culled
        {{0, 0, 1280, 960}, 0x200, 0},       // front faces culled, no depth writes
        {{}, 0, 0x20},                       // a null scissor
    };
    XorShift next{99};
    const auto value = [&](float scale) {
        switch (next() % 32) {
        case 0: return NAN;
        case 1: return -INFINITY;
        case 2: return 3e9f;
        default: return (float(next() % 20001) / 10000.0f - 0.3f) * scale;
        }
    };
    for (const Case &c : cases) {
        for (int round = 0; round < 16; round++) {
            struct Outcome {
                FixedRect scissorRect, color, depth;
                std::vector<uint32_t> faces;
                uint32_t triangles;
                int32_t held[4];
                DrawCallTile tile;
            };
            std::vector<float3> screen(24);
            std::vector<float2> texcoords(24);
            // Eight small clusters of three vertices: most triangles take one cluster's corners,
            // so some lie wholly outside a small scissor.
            for (uint32_t i = 0; i < 24; i++) {
                if (i % 3 == 0) {
                    const float x = value(160.0f), y = value(120.0f);
                    for (uint32_t k = 0; k < 3; k++) screen[i + k] = {x, y, 0.5f};
                }
                screen[i].x += value(8.0f);
                screen[i].y += value(8.0f);
                texcoords[i] = {value(64.0f), value(64.0f)};
            }
            // Two corner-slot triples a command, each slot doubled as the command stores it.
            const auto slot = [&](uint32_t cluster) { return (next() % 4 == 0 ? next() % 24 : cluster * 3 + next() % 3) * 2; };
            const auto corners = [&] {
                const uint32_t cluster = next() % 8;
                return slot(cluster) << 16 | slot(cluster) << 8 | slot(cluster);
            };
            std::vector<std::pair<uint32_t, uint32_t>> commands;
            // Short runs: the union of many triangles soon covers the whole scissor.
            const uint32_t count = 1 + next() % 4;
            for (uint32_t t = 0; t < count; t++) commands.emplace_back(0x06000000 | corners(), corners());
            const auto draw = [&](bool oneByOne) {
                RSPFixture f;
                f.rdp().scissorStack[0] = c.scissor;
                f.rdp().setCombine(1u << 5); // samples texel 0: the call has one tile
                f.rsp().setOtherMode(0, c.otherModeL);
                f.rsp().modifyGeometryMode(0, c.cull);
                f.rsp().setVertex(0x2000, 24, 0);
                DrawData &dd = f.drawData();
                const uint32_t base = f.rsp().vertexIndices[0];
                for (uint32_t i = 0; i < 24; i++) {
                    dd.screenPositions[base + i] = screen[i];
                    dd.texcoords[base + i] = texcoords[i];
                }
                ListWriter list{f.image, 0x8000};
                for (const auto &[w0, w1] : commands) {
                    list.cmd(w0, w1);
                    if (oneByOne) list.cmd(0x00000000, 0); // no-op
                }
                list.cmd(0xDF000000, 0);
                f.run(0x8000);
                const FramebufferPair &pair = f.workload().currentFramebufferPair();
                const DrawCall &call = f.state->drawCall;
                Outcome o{pair.scissorRect, pair.drawColorRect, pair.drawDepthRect, dd.faceIndices, call.triangleCount, {}, {}};
                std::copy(std::begin(f.state->callTexelBounds), std::end(f.state->callTexelBounds), o.held);
                EXPECT_EQ(call.tileCount, 1u);
                if (call.tileCount == 1) o.tile = dd.callTiles[call.tileIndex];
                return o;
            };
            const Outcome run = draw(false), single = draw(true);
            // Only what lies inside the scissor is drawn.
            EXPECT_TRUE(run.color.isNull() || c.scissor.fullyInside(run.color));
            const auto rect = [](const FixedRect &r) { return std::array<int32_t, 4>{r.ulx, r.uly, r.lrx, r.lry}; };
            EXPECT_EQ(rect(run.scissorRect), rect(single.scissorRect));
            EXPECT_EQ(rect(run.color), rect(single.color));
            EXPECT_EQ(rect(run.depth), rect(single.depth));
            EXPECT_EQ(run.faces, single.faces);
            EXPECT_EQ(run.triangles, single.triangles);
            EXPECT_TRUE(std::equal(std::begin(run.held), std::end(run.held), std::begin(single.held)));
            EXPECT_EQ((std::array<int32_t, 4>{run.tile.minS, run.tile.minT, run.tile.maxS, run.tile.maxT}),
                      (std::array<int32_t, 4>{single.tile.minS, single.tile.minT, single.tile.maxS, single.tile.maxT}));
        }
    }
}

TEST(RSPTest, MatrixGroupsEditByAddress) {
    RSPFixture f;
    RSP &rsp = f.rsp();
    f.identityAt(0x1000);
    const uint8_t editable[12] = {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1};
    rsp.matrixId(7, true, false, true, editable, false, false);
    rsp.matrix(0x1000, Load);
    rsp.setVertex(0x2000, 1, 0);
    DrawData &dd = f.drawData();
    ASSERT_EQ(dd.transformGroups.size(), 2u) << "the neutral group and the loaded one";
    EXPECT_EQ(dd.transformGroups[1].id, 7u);
    const uint8_t changed[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    rsp.matrixId(0x1100, false, false, false, changed, true, true); // no transform at this address
    EXPECT_EQ(dd.transformGroups[1].positionInterpolation, 1);
    rsp.matrixId(0x1000, false, false, false, changed, true, true);
    EXPECT_EQ(dd.transformGroups[1].positionInterpolation, 0);
    EXPECT_EQ(dd.transformGroups[1].decompose, 0);
    EXPECT_EQ(dd.transformGroups[1].id, 7u);
    rsp.popMatrixId(10, false);
    EXPECT_EQ(rsp.worldGroupStackSize, 1);
}

} // namespace
} // namespace Prism::test
