// The draw data a full sync uploads, read back from the GPU: every uploaded array lands whole in
// its own buffer pair, byte for byte as the CPU built it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu_test_fixture.h"
#include "gpu_upload.h"
#include "interpreter_fixture.h"
#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/render_worker.h"

namespace Prism::test {
namespace {

// Where each draw range goes and how many bytes one counted element takes (floats and bytes for
// the arrays counted that way).
struct Destination {
    DrawRange range;
    uint32_t pair;
    size_t unitBytes;
};
constexpr Destination Destinations[] = {
    {DrawRange::Positions, 0, 4},        {DrawRange::PositionDeltas, 1, 4},   {DrawRange::Texcoords, 2, 4},
    {DrawRange::TexcoordDeltas, 3, 4},   {DrawRange::Colors, 4, 1},           {DrawRange::ViewProjIndices, 5, 2},
    {DrawRange::WorldIndices, 6, 2},     {DrawRange::FogIndices, 7, 2},       {DrawRange::LightIndices, 8, 2},
    {DrawRange::LightCounts, 9, 1},      {DrawRange::LookAtIndices, 10, 2},   {DrawRange::FaceIndices, 11, 4},
    {DrawRange::ModifyPositions, 12, 4}, {DrawRange::RDPParams, 13, 128},     {DrawRange::RenderParams, 16, 20},
    {DrawRange::RDPTiles, 17, 64},       {DrawRange::Viewports, 19, 24},      {DrawRange::Fogs, 20, 8},
    {DrawRange::Lights, 21, 48},         {DrawRange::LookAts, 22, 24},        {DrawRange::RectPositions, 27, 4},
    {DrawRange::RectTexcoords, 28, 4},   {DrawRange::RectColors, 29, 4},      {DrawRange::WorldTransforms, 23, 64},
    {DrawRange::ViewProjTransforms, 24, 64},
};

const void *arrayOf(const DrawData &d, DrawRange r) {
    switch (r) {
    case DrawRange::Positions: return d.positions.data();
    case DrawRange::PositionDeltas: return d.positionDeltas.data();
    case DrawRange::Texcoords: return d.texcoords.data();
    case DrawRange::TexcoordDeltas: return d.texcoordDeltas.data();
    case DrawRange::Colors: return d.colors.data();
    case DrawRange::ViewProjIndices: return d.viewProjIndices.data();
    case DrawRange::WorldIndices: return d.worldIndices.data();
    case DrawRange::FogIndices: return d.fogIndices.data();
    case DrawRange::LightIndices: return d.lightIndices.data();
    case DrawRange::LightCounts: return d.lightCounts.data();
    case DrawRange::LookAtIndices: return d.lookAtIndices.data();
    case DrawRange::FaceIndices: return d.faceIndices.data();
    case DrawRange::ModifyPositions: return d.modifyPositions.data();
    case DrawRange::RDPParams: return d.rdpParams.data();
    case DrawRange::RenderParams: return d.renderParams.data();
    case DrawRange::RDPTiles: return d.rdpTiles.data();
    case DrawRange::Viewports: return d.viewports.data();
    case DrawRange::Fogs: return d.fogs.data();
    case DrawRange::Lights: return d.lights.data();
    case DrawRange::LookAts: return d.lookAts.data();
    case DrawRange::RectPositions: return d.rectPositions.data();
    case DrawRange::RectTexcoords: return d.rectTexcoords.data();
    case DrawRange::RectColors: return d.rectColors.data();
    case DrawRange::WorldTransforms: return d.worldTransforms.data();
    case DrawRange::ViewProjTransforms: return d.viewProjTransforms.data();
    default: return nullptr;
    }
}

// Switches lighting, texture-coordinate generation and fog on in the scene's geometry-mode command.
void lightAndFog(GuestImage &image, GBIUCode family) {
    const uint32_t setGeometry = family == GBIUCode::F3DEX2 ? 0xD9000000u : 0xB7000000u;
    for (uint32_t a = SceneLayout::MainList; a < SceneLayout::SubList; a += 8) {
        if (image.r32(a) == setGeometry) image.w32(a + 4, image.r32(a + 4) | 0x00070000u);
    }
}

// A full sync records and submits the frame's uploads: the layer checks their synchronisation too.
class DrawBuffersGpu : public prism_test::GpuTest {
  protected:
    DrawBuffersGpu() { checks = rhi::testing::Checks::WithSynchronisation; }
};

// The scene of two families (fill rectangle, texture rectangle, two lit, fogged perspective
// triangles with generated texture coordinates), full-synced with the framebuffer worker and the two uploaders handed in.
TEST_F(DrawBuffersGpu, FullSyncUploadsEveryArrayIntoItsBuffer) {
    RenderWorker worker(device(), "Framebuffer Graphics", rhi::RenderCommandListType::DIRECT);
    ASSERT_TRUE(worker.isValid());
    BufferUploader drawUploader(device()), transformUploader(device());
    TextureCache cache(nullptr, nullptr, 1, nullptr);
    for (GBIUCode family : {GBIUCode::F3DEX2, GBIUCode::F3DEX}) {
        SCOPED_TRACE(familyName(family));
        InterpreterFixture f;
        f.state->ext.device = device();
        f.state->ext.framebufferGraphicsWorker = &worker;
        f.state->ext.bufferUploaders[0] = &drawUploader;
        f.state->ext.bufferUploaders[1] = &transformUploader;
        f.state->ext.textureCache = &cache;
        writeScene(f.image, family);
        lightAndFog(f.image, family);
        f.select(family);
        f.rsp().setLightCount(1);
        f.run(SceneLayout::MainList);
        ASSERT_EQ(f.submittedCount, 1u);
        const Workload &w = *f.submitted;
        const DrawData &d = w.drawData;
        ASSERT_EQ(d.vertexCount(), 4u);
        ASSERT_EQ(d.faceIndices.size(), 6u);
        ASSERT_EQ(d.rdpParams.size(), 3u);
        ASSERT_EQ(d.rectPositions.size(), 12u);
        ASSERT_EQ(d.worldTransforms.size(), 2u);
        ASSERT_EQ(d.lights.size(), 2u);
        ASSERT_EQ(d.lookAts.size(), 1u);
        ASSERT_EQ(d.fogs.size(), 1u);

        for (const Destination &dest : Destinations) {
            SCOPED_TRACE(int(dest.range));
            const size_t bytes = size_t(w.range(dest.range).second) * dest.unitBytes;
            const BufferPair &pair = w.drawBuffers.pairs[dest.pair];
            ASSERT_NE(pair.defaultBuffer, nullptr) << "every upload creates its buffers, empty or not";
            ASSERT_GE(pair.allocatedSize, bytes);
            const auto *cpu = static_cast<const uint8_t *>(arrayOf(d, dest.range));
            const std::vector<uint8_t> gpu = prism_test::readBuffer(device(), &worker, pair.defaultBuffer.get(), bytes);
            EXPECT_TRUE(bytes == 0 || std::memcmp(gpu.data(), cpu, bytes) == 0);
        }
        // Buffer pairs of arrays that stay on the CPU or are filled while drawing are not made here.
        for (uint32_t untouched : {14u, 15u, 18u, 25u, 26u}) EXPECT_EQ(w.drawBuffers.pairs[untouched].defaultBuffer, nullptr) << untouched;
        // Output buffers for four vertices: 64 bytes of screen positions ask for 256.
        EXPECT_EQ(w.outputBuffers.buffers[OutputBuffers::ScreenPositions].allocatedSize, 256u);
        ASSERT_NE(w.outputBuffers.buffers[OutputBuffers::ScreenPositions].buffer, nullptr);
        EXPECT_EQ(w.outputBuffers.buffers[OutputBuffers::TestZFaceIndices].buffer, nullptr);
    }
}

} // namespace
} // namespace Prism::test
