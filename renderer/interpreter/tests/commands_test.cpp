// Decoding of single family commands, the extended commands and the list walk itself.
#include <gtest/gtest.h>

#include "interpreter_fixture.h"
#include "prism/interpreter/gbi_extended.h"

namespace Prism::test {
namespace {

// Low bits of the word that makes a no-op the hook command. The F3D lists use it bare and the
// F3DEX2 list adds 0xE0 in the top byte. One wrong bit, as in Mark ^ 1, leaves the command a plain
// no-op.
constexpr uint32_t Mark = GBI_EXTENDED::NoOpMark;

// Each block builds its own fixture, so no RSP state leaks from one family into the next. A block
// writes its list into the memory image, presets state the list itself cannot reach, runs it and
// then reads the RSP or the draw data.
TEST(FamilyCommandsTest, Decoding) {
    {
        InterpreterFixture f(1u << 20);
        f.select(GBIUCode::F3DEX2);
        ListWriter dl{f.image, 0x1000};
        // The end slot sits in bits 1 to 7 and the count in bits 12 to 19, so the first slot is 8
        // - 4 = 4. Slots 4 to 7 then refer to draw data vertices 0 to 3, which the checks on slots
        // 4 and 7 confirm.
        dl.cmd(0x01000000 | (4 << 12) | (8 << 1), 0x2000); // 4 vertices ending at slot 8
        // The amount is in bytes and a matrix takes 64, so 128 / 64 = 2 levels come off the preset
        // 4.
        dl.cmd(0xD8000000, 128);                           // pop two matrices
        dl.cmd(0xDC00000A | (2u << 8), 0x3000);            // look-at X
        // The offset field counts units of 8 bytes and an entry takes 24: 9 * 8 = 72 is entry 3.
        // The first two entries are the look-at vectors, which leaves light 1. In the command
        // before, 2 * 8 = 16 still lies in entry 0.
        dl.cmd(0xDC00000A | (9u << 8), 0x3000);            // light 1
        dl.cmd(0xDF000000, 0);
        f.image.w32(0x3000, 0x11223300);
        // Both moves read the same memory. Byte 8 is the x direction, and (100, 0, 0) has to come
        // out normalised as (1, 0, 0) for the look-at.
        f.image.w8(0x3008, 100);
        // The list pushes nothing, so the depth is set by hand to give the pop something to
        // remove.
        f.rsp().modelMatrixStackSize = 4;
        f.run(0x1000);
        EXPECT_EQ(f.rsp().vertexIndices[4], 0u);
        EXPECT_EQ(f.rsp().vertexIndices[7], 3u);
        EXPECT_EQ(f.rsp().modelMatrixStackSize, 2);
        EXPECT_EQ(f.rsp().lookAt[0], float3(1, 0, 0));
        EXPECT_EQ(f.rsp().lights[1].col(1), 0x22);
    }
    {
        InterpreterFixture f(1u << 20);
        f.select(GBIUCode::F3D);
        ListWriter dl{f.image, 0x1000};
        // The high nibble of 0x30 is the count less one, 3 + 1 = 4, and the low nibble is the
        // first slot. 0x40 is the length, 4 vertices of 16 bytes.
        dl.cmd(0x04300040, 0x2000);                        // 4 vertices at slot 0
        // This family stores each triangle slot multiplied by 10, so 10, 20 and 30 are slots 1, 2
        // and 3.
        dl.cmd(0xBF000000, (10u << 16) | (20u << 8) | 30u); // slots 1, 2, 3
        dl.cmd(0xBD000000, 1);                             // projection pop: nothing
        // The offset is slot * 40 + attribute, and 83 = 2 * 40 + 3. The triangle above already
        // uses vertex 2, so slot 2 must move on to a fresh copy, index 4 after the loaded 0 to 3.
        // Editing in place would change a face that has been recorded.
        dl.cmd(0xBC000000 | (83u << 8) | 12, 0x01020304);  // slot 2, attribute 3: copy rule only
        dl.cmd(0xB8000000, 0);
        f.rsp().modelMatrixStackSize = 2;
        f.run(0x1000);
        const DrawData &dd = f.drawData();
        ASSERT_EQ(dd.faceIndices.size(), 3u);
        EXPECT_EQ(dd.faceIndices[0], 1u);
        EXPECT_EQ(dd.faceIndices[2], 3u);
        EXPECT_EQ(f.rsp().modelMatrixStackSize, 2);
        EXPECT_EQ(f.rsp().vertexIndices[2], 4u) << "a used vertex is copied before any edit";
    }
    {
        InterpreterFixture f(1u << 20);
        f.select(GBIUCode::F3DWAVE);
        ListWriter dl{f.image, 0x1000};
        dl.cmd(0xB4000000, 0x1111);  // cleared entry: skipped
        // Half 2 is checked for zero as well, which shows that 0xB3 writes the first half here and
        // does not touch the second.
        dl.cmd(0xB3000000, 0x2222);  // half 1 in this family
        dl.cmd(0xB8000000, 0);
        f.run(0x1000);
        EXPECT_EQ(f.state->rdpHalf1Word, 0x2222u);
        EXPECT_EQ(f.state->rdpHalf2Word, 0u);
    }
    {
        InterpreterFixture f(1u << 20);
        f.select(GBIUCode::F3DGOLDEN);
        ListWriter dl{f.image, 0x1000};
        dl.cmd(0x04300040, 0x2000);
        // One command holds four triangles in nibbles. The first takes 1 and 2 from the second
        // word and 3 from the low nibble of the first. The other three are all zeros and must add
        // no faces, so the list ends up with three indices.
        dl.cmd(0xB1000003, 0x00000021);
        dl.cmd(0xB8000000, 0);
        f.run(0x1000);
        EXPECT_EQ(f.drawData().faceIndices, (std::vector<uint32_t>{1, 2, 3}));
    }
}

// Each colour command marks one point of the walk: if its colour channel reads 1.0 afterwards, the
// cursor got there.
TEST(InterpreterLoopTest, CursorRules) {
    InterpreterFixture f(1u << 20);
    f.select(GBIUCode::F3D);
    // A list whose first command ends it runs that one command.
    ListWriter end{f.image, 0x1000};
    end.cmd(0xB8000000, 0);
    f.run(0x1000);
    EXPECT_EQ(f.state->displayListCount, 1u);
    // Opcodes without a handler are skipped; calls return to the command after the call.
    ListWriter dl{f.image, 0x2000};
    dl.cmd(0x55000000, 0);
    // The called list sets red of the blend colour. The alpha of the environment colour is set
    // after the call, so it shows that the walk came back to the right place.
    dl.cmd(0x06000000, 0x3000);
    dl.cmd(0xFB000000, 0x000000FF);
    dl.cmd(0xB8000000, 0);
    ListWriter sub{f.image, 0x3000};
    sub.cmd(0xF9000000, 0xFF000000);
    sub.cmd(0xB8000000, 0);
    f.run(0x2000);
    EXPECT_FLOAT_EQ(f.rdp().blendColorStack[0].x, 1.0f);
    EXPECT_FLOAT_EQ(f.rdp().envColorStack[0].w, 1.0f);
    // The count goes up once per run and not per nested call: two runs give 2 although the second
    // one also entered the list at 0x3000.
    EXPECT_EQ(f.state->displayListCount, 2u);
    EXPECT_TRUE(f.state->returnAddressStack.empty());
}

// One long list, because what matters is how the commands follow each other: a multi-command entry
// that consumed too few or too many commands would upset the checks on those after it.
TEST(ExtendedCommandsTest, HookAndDispatch) {
    InterpreterFixture f(1u << 20);
    f.select(GBIUCode::F3D);
    ListWriter dl{f.image, 0x1000};
    dl.cmd(Mark ^ 1, (1u << 28) | 0xE8);       // not marked: nothing
    // The top nibble of the second word picks the action: 1 sets the opcode, 2 turns it off, 3
    // calls a list. The opcode is the low byte, so 0xFF00 gives 0.
    dl.cmd(Mark, (1u << 28) | 0x0000FF00);     // opcode 0: the same as off
    dl.cmd(Mark, (1u << 28) | 0xE8);           // extended commands at 0xE8
    dl.cmd(0xE8000000 | 52, 0);                // index out of the map: ignored
    dl.cmd(0xE8000000 | 2, (1u << 3) | 1u);    // texture rectangle V1 over three commands
    // The corners are signed 16-bit values. Shifting the sign-extended -8 left by 16 drops the
    // upper ones and leaves 0xFFF8 in the high half, which must be read back as -8.
    dl.cmd(uint32_t(int16_t(-8)) << 16 | 16, (100u << 16) | 80u);
    dl.cmd((32u << 16) | 0, (1024u << 16) | 1024u);
    // If the rectangle left one of its two operand commands behind, that word would run as a
    // command of its own. The fill colour arriving shows that the walk resumes here.
    dl.cmd(0xF7000000, 0xABCD);                // runs normally after them
    dl.cmd(0xE8000000 | 27, 0);                // push combine
    // This lands on the pushed level, so after the pop the combine value reads 0 again and the
    // stack size is back to 1.
    dl.cmd(0xFC000000, 0x1234);
    dl.cmd(0xE8000000 | 28, 0);                // pop combine
    dl.cmd(0xE8000000 | 47, 1);                // near clipping on
    dl.cmd(0xE8000000 | 12, 9);                // matrix group 9, push, editable
    dl.cmd((1u << 19) | 1u, 0);
    // The push above takes the world group stack from 1 to 2 and this brings it back to 1.
    dl.cmd(0xE8000000 | 13, 1);                // pop one world group
    dl.cmd(Mark, (3u << 28) | 0x3000);         // call 0x3000 through the hook
    dl.cmd(Mark, (2u << 28));                  // off
    dl.cmd(0xB8000000, 0);
    ListWriter sub{f.image, 0x3000};
    sub.cmd(0xFB000000, 0x44);
    sub.cmd(0xB8000000, 0);
    // Set before the run so that the near clipping command has something to clear. Otherwise the
    // check below could pass without it.
    f.rsp().noN = true;
    f.run(0x1000);
    EXPECT_FALSE(f.state->taskAborted);
    EXPECT_EQ(f.interpreter->extendedOpCode, 0);
    EXPECT_EQ(f.rdp().fillColorStack[0], 0xABCDu);
    EXPECT_EQ(f.rdp().combineStackSize, 1);
    EXPECT_EQ(f.rdp().combine(), 0u);
    EXPECT_FALSE(f.rsp().noN);
    EXPECT_EQ(f.rsp().worldGroupStackSize, 1);
    EXPECT_FLOAT_EQ(f.rdp().envColorStack[0].w, 0x44 / 255.0f);
    // The rectangle may still be pending after the run, so it is flushed before the calls of the
    // pair are counted.
    f.state->flush();
    const auto calls = callsOf(f.workload().currentFramebufferPair());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call().rect, FixedRect(-8, 16, 100, 80));
    EXPECT_EQ(calls[0].call().textureTile, 1);
    EXPECT_EQ(calls[0].call().rectLeftOrigin, 1);

    // The full sync turns extended commands off for the next frame.
    f.interpreter->extendedOpCode = 0xE8;
    f.state->fullSync();
    EXPECT_EQ(f.interpreter->extendedOpCode, 0);
}

// The manager gathers directional lights by direction and estimates a sun from them. The test
// covers no lights, merging, point lights, very many directions and ambient light, and calls
// reset() to separate the later stages.
TEST(LightManagerTest, SunEstimate) {
    InterpreterFixture f(64u << 10);
    RSP &rsp = f.rsp();
    LightManager lights;
    // Writes the raw light bytes: colour in 0 to 2, kc in 3 and the signed direction in 8 to 10. A
    // kc other than zero is what makes light 3 below a point light.
    const auto setLight = [&](int i, uint8_t r, uint8_t g, uint8_t b, int8_t x, int8_t y, int8_t z, uint8_t kc) {
        uint8_t *bytes = rsp.lights[i].bytes;
        bytes[0] = r, bytes[1] = g, bytes[2] = b, bytes[3] = kc;
        bytes[8] = uint8_t(x), bytes[9] = uint8_t(y), bytes[10] = uint8_t(z);
    };
    // With no lights gathered a default direction (0.5, 1, 0) is used. Its length is 1.118, so at
    // distance 1000 the position is 500 / 1.118 = 447.2 and 1000 / 1.118 = 894.4. The direction
    // field itself stays unnormalised.
    interop::PointLight sun = lights.estimatedSunLight(2.0f, 1000.0f);
    EXPECT_NEAR(sun.position.x, 447.2136f, 1e-3f);
    EXPECT_NEAR(sun.position.y, 894.4272f, 1e-3f);
    EXPECT_EQ(sun.direction, float3(0.5f, 1.0f, 0.0f));
    EXPECT_NEAR(sun.diffuseColor.x, 1.6f, 1e-6f);
    EXPECT_NEAR(sun.specularColor.z, 0.6f, 1e-6f);
    EXPECT_FLOAT_EQ(sun.pointRadius, 10.0f);
    EXPECT_EQ(sun.groupBits, 1u);

    setLight(0, 255, 0, 0, 10, 20, 30, 0);
    setLight(1, 0, 0, 255, 10, 20, 30, 0);
    // Black adds no weight but still gets an entry for its direction, hence two entries after the
    // four calls.
    setLight(2, 0, 0, 0, 1, 1, 1, 0);
    setLight(3, 255, 255, 255, 5, 5, 5, 1);
    lights.processLight(f.state.get(), 0, false);
    lights.processLight(f.state.get(), 1, false);
    lights.processLight(f.state.get(), 2, false);
    lights.processLight(f.state.get(), 3, true); // a point light with point lighting on: ignored
    ASSERT_EQ(lights.dirLights.size(), 2u);
    // Red and blue share a direction and weigh 1 each. The sun colour is their weighted mean, (1,
    // 0, 0) and (0, 0, 1) giving 0.5 in red and in blue.
    EXPECT_FLOAT_EQ(lights.dirLights[0].weightSum, 2.0f);
    sun = lights.estimatedSunLight(1.0f, 100.0f);
    EXPECT_FLOAT_EQ(sun.diffuseColor.x, 0.5f);
    EXPECT_FLOAT_EQ(sun.diffuseColor.z, 0.5f);
    // With point lighting off the same light counts as directional. Its (5, 5, 5) points the same
    // way as the (1, 1, 1) of light 2 and still gets a third entry, so raw directions are
    // compared.
    lights.processLight(f.state.get(), 3, false);
    EXPECT_EQ(lights.dirLights.size(), 3u);
    // White weighs 3 as the sum of its channels and beats the 2 of the red and blue entry. Green
    // at full 1.0 shows that the heaviest entry is used alone, since a blend with the other would
    // lower it.
    EXPECT_FLOAT_EQ(lights.estimatedSunLight(1.0f, 100.0f).diffuseColor.y, 1.0f);
    // Every distinct direction keeps its own sum; a repeated one adds to its first entry.
    lights.reset();
    for (uint32_t d = 0; d < 70000; d++) {
        // The bytes of d form the direction, and z becomes 1 from 65536 on, so all 70000
        // directions differ. The count is above 65536 to go past what a 16-bit index could hold.
        setLight(4, 10, 10, 10, int8_t(d), int8_t(d >> 8), int8_t(d >> 16 ? 1 : 0), 0);
        lights.processDirLight(f.state.get(), 4);
    }
    ASSERT_EQ(lights.dirLights.size(), 70000u);
    // The direction (5, 0, 0) was made by d = 5, so the weight goes to entry 5 and entry 6 keeps
    // its original sum for comparison.
    setLight(4, 200, 200, 200, 5, 0, 0, 0);
    lights.processDirLight(f.state.get(), 4);
    EXPECT_EQ(lights.dirLights.size(), 70000u);
    EXPECT_GT(lights.dirLights[5].weightSum, lights.dirLights[6].weightSum);
    lights.reset();
    // reset() cleared the manager and not the RSP, so lights 0 and 1 are still red and blue. Their
    // mean (0.5, 0, 0.5) times intensity 2 gives (1, 0, 1).
    lights.processAmbientLight(f.state.get(), 0);
    lights.processAmbientLight(f.state.get(), 1);
    EXPECT_EQ(lights.estimatedAmbientLight(2.0f), float3(1, 0, 1));
    lights.reset();
    // With nothing gathered the mean has no divisor, and the result must be black.
    EXPECT_EQ(lights.estimatedAmbientLight(1.0f), float3(0, 0, 0));
}

} // namespace
} // namespace Prism::test

namespace Prism::test {
namespace {

TEST(ExtendedCommandsTest, MatricesVerticesAndAlignment) {
    InterpreterFixture f(1u << 20);
    f.select(GBIUCode::F3DEX2);
    // Float matrices: a view translation and a modelview scale.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    // Matrices act on row vectors, so the translation (1, 2, 3) stands in the last row.
    const float model[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    for (uint32_t i = 0; i < 16; i++) {
        f.image.wf(0x2000 + 4 * i, view[i]);
        f.image.wf(0x2100 + 4 * i, model[i]);
    }
    // One extended vertex with a previous position.
    const int16_t vertex[12] = {10, 20, 30, 0, 0, 0, 0, 0, 7, 15, 33, 0};
    // Words 0 to 2 are the position and words 8 to 10 the previous one. The delta is current minus
    // previous: (10 - 7, 20 - 15, 30 - 33) = (3, 5, -3).
    for (uint32_t i = 0; i < 12; i++) f.image.w16(0x2200 + 2 * i, uint16_t(vertex[i]));
    ListWriter dl{f.image, 0x1000};
    dl.cmd(0xE0000000 | Mark, (1u << 28) | 0xE8);
    dl.cmd(0xE8000000 | 46, 0x2000);                    // view matrix
    dl.cmd(0xE8000000 | 48, 0x02 | 0x01);               // float modelview: load, no push
    dl.cmd(0, 0x2100);
    // The slot given here is the first one to fill, while the family's own vertex command gives
    // the end slot.
    dl.cmd(0xE8000000 | 20, (1u << 8) | 5u);            // one vertex into slot 5
    dl.cmd(0, 0x2200);
    dl.cmd(0xE8000000 | 8, (512u << 12) | 1024u);       // scissor alignment with bounds
    // The cast to uint16_t keeps the sign extension of -4 out of the bits above the field.
    dl.cmd((uint32_t(uint16_t(int16_t(-4))) << 16) | 8u, (16u << 16) | 0u);
    dl.cmd((0u << 16) | 0u, (640u << 16) | 480u);
    dl.cmd(0xE8000000 | 7, 1024u);                      // viewport alignment to the right edge
    dl.cmd((uint32_t(uint16_t(int16_t(-8))) << 16) | 4u, 0);
    // The wrap point is given in quarters: -8 / 4 = -2 and 16 / 4 = 4.
    dl.cmd(0xE8000000 | 50, (uint32_t(uint16_t(int16_t(-8))) << 16) | 16u);
    dl.cmd(0xDF000000, 0);
    f.run(0x1000);
    ASSERT_FALSE(f.state->taskAborted);
    RSP &rsp = f.rsp();
    EXPECT_FLOAT_EQ(rsp.viewMatrixFloat[3][2], -10.0f);
    EXPECT_FLOAT_EQ(rsp.invViewMatrixFloat[3][2], 10.0f);
    // The list loads no projection, so the product shows the view translation alone.
    EXPECT_FLOAT_EQ(rsp.viewProjMatrixFloat[3][2], -10.0f);
    EXPECT_FLOAT_EQ(rsp.modelMatrixStack[0][0][0], 2.0f);
    const DrawData &dd = f.drawData();
    // The world transform is the modelview times the extended view-projection.
    ASSERT_FALSE(dd.worldTransforms.empty());
    // The order of the product matters: with the view applied first, the model's scale would
    // double the -10 and give -20 + 3 = -17.
    EXPECT_FLOAT_EQ(dd.worldTransforms.back()[3][2], 3.0f - 10.0f);
    EXPECT_EQ(rsp.vertexIndices[5], dd.vertexCount() - 1);
    EXPECT_EQ(dd.positionDeltas.back(), float3(3, 5, -3));
    const ExtendedAlignment &a = f.rdp().scissorAlign;
    EXPECT_EQ(a.leftOrigin, 1024);
    EXPECT_EQ(a.rightOrigin, 512);
    EXPECT_EQ(a.leftOffset, -4);
    EXPECT_EQ(a.topOffset, 8);
    EXPECT_EQ(a.rightOffset, 16);
    EXPECT_EQ(a.rightBound, 640);
    EXPECT_EQ(a.bottomBound, 480);
    EXPECT_EQ(rsp.viewportAlignOrigin, 1024);
    EXPECT_EQ(rsp.viewportAlignOffsetX, -8);
    EXPECT_EQ(rsp.viewportAlignOffsetY, 4);
    EXPECT_EQ(f.state->extended.texcoordWrapPoint, float4(-2.0f, 4.0f, 0.0f, 0.0f));
}

TEST(FamilyCommandsTest, ForcedMatrixSkipsItsMoves) {
    InterpreterFixture f(1u << 20);
    f.select(GBIUCode::F3D);
    const double m[4][4] = {{3, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    f.image.fixedMatrix(0x2000, m);
    ListWriter dl{f.image, 0x1000};
    // The first move already reads the whole 64-byte matrix from 0x2000. Were the next three taken
    // as matrices of their own, they would start 16, 32 and 48 bytes in and replace it with wrong
    // rows.
    dl.cmd(0x039E0010, 0x2000);
    dl.cmd(0x039E0010, 0x2010); // the three further moves of the same matrix
    dl.cmd(0x039E0010, 0x2020);
    dl.cmd(0x039E0010, 0x2030);
    // Comes right after the last skipped move: if one command too many were skipped, the
    // environment alpha would not be set.
    dl.cmd(0xFB000000, 0x000000FF);
    dl.cmd(0xB8000000, 0);
    f.run(0x1000);
    EXPECT_FLOAT_EQ(f.rsp().modelViewProjMatrix[0][0], 3.0f);
    EXPECT_TRUE(f.rsp().modelViewProjInserted);
    EXPECT_FLOAT_EQ(f.rdp().envColorStack[0].w, 1.0f);
}

} // namespace
} // namespace Prism::test

namespace Prism::test {
namespace {

// Two loads are made by hand before the scene runs, and the sun estimate is switched on. The
// submitted workload is then checked for both, and the current one for having been emptied.
TEST(FrameStateTest, FullSyncReplaysLoadsAndAddsTheSun) {
    InterpreterFixture f;
    writeScene(f.image, GBIUCode::F3DEX2);
    f.select(GBIUCode::F3DEX2);
    f.state->estimateSunLight = true;
    f.state->sunLightIntensity = 2.0f;
    f.state->sunLightDistance = 1000.0f;
    f.rdp().loadTile(0, 0, 0, 60, 60);
    // Moving the tile first gives the block load its own TMEM address. Loads are remembered by
    // that address, so entry 256 must be the block and not the earlier tile load.
    f.rdp().tiles[0].tmem = 256;
    f.rdp().loadBlock(0, 0, 0, 100, 0x800);
    f.run(SceneLayout::MainList);
    ASSERT_TRUE(f.submitted);
    const FramebufferPair &pair = f.submitted->fbPairs[0];
    // Both loads came before the first call, which owns them and replays them.
    EXPECT_EQ(callsOf(pair)[0].call().loadIndex, 0u);
    EXPECT_EQ(callsOf(pair)[0].call().loadCount, 2u);
    EXPECT_EQ(f.rdp().tmemLoadOperations[256].type, LoadOperation::Type::Block);
    uint32_t suns = 0;
    for (uint32_t i = 0; i < pair.projectionCount; i++) {
        if (pair.projections[i].type == Projection::Type::Perspective) {
            // The sun belongs to perspective projections; the others must stay without a point
            // light. The 894.4 is the default direction at distance 1000, and the intensity does
            // not affect it.
            ASSERT_EQ(pair.projections[i].pointLightCount, 1u);
            EXPECT_NEAR(pair.projections[i].pointLights[0].position.y, 894.4272f, 1e-3f);
            suns++;
        } else {
            EXPECT_EQ(pair.projections[i].pointLightCount, 0u);
        }
    }
    EXPECT_EQ(suns, 1u);
    // The next frame starts from an empty workload.
    EXPECT_EQ(f.workload().drawData.vertexCount(), 0u);
    EXPECT_TRUE(f.workload().drawData.loadOperations.empty());
}

} // namespace
} // namespace Prism::test
