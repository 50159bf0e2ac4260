// A frame interpreted on the Gfx Thread, handed to the workload queue and drawn by its render
// thread on lavapipe: the frame buffer's own render target is read back.
#include <gtest/gtest.h>

#include <array>

#include "gpu_test_fixture.h"
#include "gpu_upload.h"
#include "interpreter_fixture.h"
#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/raster_shader_cache.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/interpreter/workload_queue.h"

namespace Prism::test {
namespace {

using FrameRenderPassGpu = prism_test::GpuTest;

constexpr uint32_t ColorImage = 0x100000;
constexpr uint32_t Width = 320, Height = 240;

// An F3DEX2 list: a red frame with a blue 80 x 40 rectangle at (40, 20), closed by a full sync.
void writeFrame(GuestImage &image) {
    ListWriter dl{image, SceneLayout::MainList};
    dl.cmd(0xFF000000 | (0 << 21) | (2 << 19) | (Width - 1), ColorImage);
    dl.cmd(0xED000000, ((Width * 4) << 12) | (Height * 4));
    dl.cmd(0xE3000000 | ((32 - 20 - 2) << 8) | 1, 3u << 20); // fill cycle
    dl.cmd(0xF7000000, 0xF801F801);                           // RGBA5551 red, twice
    dl.cmd(0xF6000000 | (((Width - 1) * 4) << 12) | ((Height - 1) * 4), 0);
    dl.cmd(0xF7000000, 0x003F003F); // blue
    dl.cmd(0xF6000000 | ((119 * 4) << 12) | (59 * 4), ((40 * 4) << 12) | (20 * 4));
    dl.cmd(0xE9000000, 0); // full sync
    dl.cmd(0xDF000000, 0);
}

TEST_F(FrameRenderPassGpu, AScriptedFrameLandsInItsFrameBuffersTarget) {
    RenderWorker framebufferWorker(device(), "Framebuffer Graphics", rhi::RenderCommandListType::DIRECT);
    RenderWorker workloadWorker(device(), "Workload Graphics", rhi::RenderCommandListType::DIRECT);
    RenderWorker readWorker(device(), "Read Back", rhi::RenderCommandListType::DIRECT);
    ShaderLibrary library(false, false);
    ASSERT_EQ(library.setupCommonShaders(vd.renderInterface.get(), device()), 0);
    ASSERT_EQ(library.setupMultisamplingShaders(vd.renderInterface.get(), device(), rhi::RenderMultisampling{}), 0);
    std::array<std::unique_ptr<BufferUploader>, 5> uploaders;
    for (auto &u : uploaders) u = std::make_unique<BufferUploader>(device());
    TextureCache textureCache(nullptr, nullptr, 1, nullptr);
    RasterShaderCache shaderCache(1, 1);
    SharedQueueResources shared;

    {
        WorkloadQueue queue;
        WorkloadQueue::External qe;
        qe.device = device();
        qe.worker = &workloadWorker;
        for (int i = 0; i < 3; i++) qe.uploaders[i] = uploaders[2 + i].get();
        qe.sharedResources = &shared;
        qe.rasterShaderCache = &shaderCache;
        qe.textureCache = &textureCache;
        qe.shaderLibrary = &library;
        queue.setup(qe);

        InterpreterFixture f;
        State::External se;
        se.interpreter = f.interpreter.get();
        se.device = device();
        se.framebufferGraphicsWorker = &framebufferWorker;
        se.shaderLibrary = &library;
        se.bufferUploaders[0] = uploaders[0].get();
        se.bufferUploaders[1] = uploaders[1].get();
        se.workloadQueue = &queue;
        se.rasterShaderCache = &shaderCache;
        se.textureCache = &textureCache;
        f.state->setup(se);
        f.select(GBIUCode::F3DEX2);
        writeFrame(f.image);
        f.run(SceneLayout::MainList);
        queue.waitForWorkloadId(f.state->workloadId);
        queue.waitForIdle();

        std::lock_guard lock(shared.renderTargetMutex);
        RenderTarget *target = shared.renderTargetManager.get(RenderTargetKey(ColorImage, Width, 2, Framebuffer::Type::Color));
        ASSERT_FALSE(target->isEmpty());
        ASSERT_GE(target->width, Width);
        ASSERT_GE(target->height, Height);
        const std::vector<uint8_t> pixels = prism_test::readTexture(device(), &readWorker, target->texture.get(), Width, Height, 4);
        const auto at = [&](uint32_t x, uint32_t y) {
            const uint8_t *p = &pixels[(size_t(y) * Width + x) * 4];
            return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
        };
        const std::array<uint8_t, 4> red{255, 0, 0, 255}, blue{0, 0, 255, 255};
        EXPECT_EQ(at(4, 4), red);
        EXPECT_EQ(at(300, 230), red);
        EXPECT_EQ(at(41, 21), blue);
        EXPECT_EQ(at(118, 58), blue);
        EXPECT_EQ(at(130, 40), red);
        // The frame buffer remembers who wrote it last.
        const Framebuffer *fb = shared.framebufferManager.find(ColorImage);
        ASSERT_NE(fb, nullptr);
        EXPECT_EQ(fb->lastWriteType, Framebuffer::Type::Color);
        EXPECT_EQ(shared.drawnColorAddresses.count(ColorImage), 1u);
    }
}

} // namespace
} // namespace Prism::test
