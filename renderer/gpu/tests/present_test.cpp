// A present to a swap chain in an SDL window (under Xvfb in CI), read back through a screenshot
// of the X screen: the video-interface pass draws a source image over the whole window.
#include <gtest/gtest.h>

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/shader_records.h"
#include "rhi_testing/validated_device.h"
#include "screenshot.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using prism_test::Screenshot;
using prism_test::takeScreenshot;

// Draws a small two-colour texture with the library's nearest video-interface pipeline into a
// borderless window's swap chain, presents it and compares screen pixels with the texel values.
// The round of acquire, draw, present and screenshot repeats until the colours match or 20
// attempts have passed. The window is then resized, and one more image is acquired and presented
// at the new size. Device objects live in an inner block that closes before the device is
// destroyed, and the validation messages taken after that become test failures.
TEST(SwapChainPresent, VideoInterfaceImageReachesTheScreen) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "window tests run under Xvfb (xvfb-run)";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The position matters as much as the size: the screenshot covers the screen, so window pixel
    // (24, 32) is read at screen pixel (64, 62).
    const int winW = 96, winH = 64, winX = 40, winY = 30;
    // Without a border the drawn area starts at the window's own corner, which the sampling
    // coordinates below rely on.
    SDL_Window *window = SDL_CreateWindow("Prism present test", winX, winY, winW, winH, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    rhi::testing::ValidatedDevice vd;
    ASSERT_TRUE(vd.create(window));
    {
        // Locals of this block are released in reverse order, so the swap chain goes before the
        // worker whose queue made it, and both go before vd.destroy().
        rhi::RenderDevice *device = vd.device.get();
        Prism::RenderWorker worker(device, "Present Graphics", rhi::RenderCommandListType::DIRECT);
        Prism::ShaderLibrary library(false, false);
        ASSERT_EQ(library.setupCommonShaders(vd.renderInterface.get(), device), 0);
        auto swapChain = worker.commandQueue->createSwapChain({window}, 2, rhi::RenderFormat::B8G8R8A8_UNORM, 0);
        ASSERT_NE(swapChain, nullptr);
        ASSERT_FALSE(swapChain->isEmpty());
        EXPECT_EQ(swapChain->getWidth(), uint32_t(winW));
        EXPECT_EQ(swapChain->getHeight(), uint32_t(winH));
        // One acquire semaphore is enough, because worker.wait() sees the submission that consumes
        // it finish before the next acquire.
        auto acquire = device->createCommandSemaphore();
        std::vector<std::unique_ptr<rhi::RenderCommandSemaphore>> release;
        // One release semaphore per image: the fence does not cover the present that waits on it,
        // so a semaphore is signalled again only after its own image has been acquired again.
        for (uint32_t i = 0; i < swapChain->getTextureCount(); i++) release.push_back(device->createCommandSemaphore());

        // A 4 x 4 source image, two colours side by side, shown at gamma 1.
        const uint32_t sw = 4, sh = 4;
        std::vector<uint8_t> texels(sw * sh * 4);
        for (uint32_t y = 0; y < sh; y++) {
            for (uint32_t x = 0; x < sw; x++) {
                uint8_t *t = &texels[(y * sw + x) * 4];
                // Columns 0 and 1 become (255, 128, 0), columns 2 and 3 (0, 64, 255). Red and blue
                // differ within each colour, so swapping them on the way to the BGRA swap chain
                // would show.
                const bool left = x < sw / 2;
                t[0] = left ? 255 : 0;
                t[1] = left ? 128 : 64;
                t[2] = left ? 0 : 255;
                t[3] = 255;
            }
        }
        auto source = device->createTexture(rhi::RenderTextureDesc::Texture2D(sw, sh, 1, rhi::RenderFormat::R8G8B8A8_UNORM));
        auto upload = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(texels.size()));
        memcpy(upload->map(), texels.data(), texels.size());
        rhi::RenderDescriptorSetDesc setDesc;
        // The texture sits at binding 1 and the sampler at binding 2, while setTexture below
        // counts descriptors from 0. The sampler is part of the range itself, so it needs no write
        // of its own.
        setDesc.ranges = {{rhi::RenderDescriptorRangeType::TEXTURE, 1, 1, nullptr},
                          {rhi::RenderDescriptorRangeType::SAMPLER, 1, 2, library.samplerLibrary.nearest.borderBorder.get()}};
        auto set = device->createDescriptorSet(setDesc);
        ASSERT_TRUE(source && upload && set);
        set->setTexture(0, source.get(), rhi::RenderTextureLayout::SHADER_READ);

        bool matched = false;
        // A presented image can take a while to show on the X screen, so the whole round is
        // retried. With the 100 ms delay the attempts span at least two seconds.
        for (int attempt = 0; attempt < 20 && !matched; attempt++) {
            SDL_PumpEvents();
            uint32_t index = 0;
            ASSERT_TRUE(swapChain->acquireTexture(acquire.get(), &index));
            rhi::RenderTexture *image = swapChain->getTexture(index);
            rhi::RenderFramebufferDesc fbDesc;
            fbDesc.colorAttachments = {image};
            // The framebuffer belongs to the image just acquired and lives to the end of the
            // iteration, past worker.wait(), so the GPU has finished with it when it is released.
            auto framebuffer = device->createFramebuffer(fbDesc);
            ASSERT_NE(framebuffer, nullptr);
            auto *list = worker.commandList.get();
            list->begin();
            // The upload is recorded once; later attempts depend on the source staying in
            // SHADER_READ.
            if (attempt == 0) {
                list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier{source.get(), rhi::RenderTextureLayout::COPY_DEST});
                rhi::RenderTextureCopyLocation loc;
                loc.texture = source.get();
                loc.buffer = upload.get();
                list->copyBufferToTexture(loc, rhi::RenderBox{0, 0, 0, sw, sh, 1});
                list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{source.get(), rhi::RenderTextureLayout::SHADER_READ});
            }
            list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{image, rhi::RenderTextureLayout::COLOR_WRITE});
            list->setFramebuffer(framebuffer.get());
            const float black[4] = {0, 0, 0, 1};
            // A pixel the draw fails to cover stays black and cannot pass for either expected
            // colour.
            list->clearColor(0, black);
            list->setPipeline(library.videoInterfaceNearest.pipeline.get());
            list->setGraphicsPipelineLayout(library.videoInterfaceNearest.pipelineLayout.get());
            list->setGraphicsDescriptorSet(set.get(), 0);
            Prism::VideoInterfaceCB cb;
            cb.videoResolution = {float(sw), float(sh)};
            cb.textureResolution = {float(sw), float(sh)};
            cb.gamma = 1.0f;
            list->setGraphicsPushConstants(0, &cb);
            list->setViewports(rhi::RenderViewport{0, 0, float(winW), float(winH), 0, 1});
            list->setScissors(rhi::RenderRect{0, 0, winW, winH});
            // No vertex buffer is bound: the three vertices come from the vertex shader.
            list->drawInstanced(3, 1, 0, 0);
            list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{image, rhi::RenderTextureLayout::PRESENT});
            list->end();
            const rhi::RenderCommandList *lists[] = {list};
            rhi::RenderCommandSemaphore *waits[] = {acquire.get()};
            rhi::RenderCommandSemaphore *signals[] = {release[index].get()};
            // The GPU waits for the acquired image, then signals the semaphore the present waits
            // on, and the fence lets the CPU wait for the draw.
            worker.commandQueue->executeCommandLists(lists, 1, waits, 1, signals, 1, worker.commandFence.get());
            worker.wait();
            ASSERT_TRUE(swapChain->present(index, signals, 1));
            SDL_Delay(100);

            Screenshot shot;
            ASSERT_TRUE(takeScreenshot(shot)) << "import (ImageMagick) could not read the screen";
            ASSERT_GE(shot.width, uint32_t(winX + winW));
            // Samples are taken at a quarter and three quarters of the width, screen x 64 and 112
            // at y 62, well away from the colour edge at the window's middle. The third, at (156,
            // 114), lies outside the window.
            const auto leftPixel = shot.at(winX + winW / 4, winY + winH / 2);
            const auto rightPixel = shot.at(winX + 3 * winW / 4, winY + winH / 2);
            const auto outside = shot.at(winX + winW + 20, winY + winH + 20);
            // The match is exact, without tolerance, which needs gamma 1 and nearest sampling. The
            // outside pixel rules out a screen filled with the left colour.
            matched = leftPixel == std::array<uint8_t, 3>{255, 128, 0} && rightPixel == std::array<uint8_t, 3>{0, 64, 255} && outside != leftPixel;
            if (!matched && attempt == 19) {
                ADD_FAILURE() << "screen shows " << int(leftPixel[0]) << "," << int(leftPixel[1]) << "," << int(leftPixel[2]) << " and " << int(rightPixel[0])
                              << "," << int(rightPixel[1]) << "," << int(rightPixel[2]);
            }
        }
        EXPECT_TRUE(matched);
        // The worker's fence does not cover the last present, so the device is idled before the
        // swap chain's images are replaced.
        device->waitIdle();

        // A resized window: the swap chain notices and takes the new size.
        SDL_SetWindowSize(window, 80, 50);
        // The X server applies the new size asynchronously, so this polls for up to about 200 ms;
        // running out of polls is reported by the check after the loop.
        for (int i = 0; i < 20 && !swapChain->needsResize(); i++) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        EXPECT_TRUE(swapChain->needsResize());
        EXPECT_TRUE(swapChain->resize());
        EXPECT_EQ(swapChain->getWidth(), 80u);
        EXPECT_EQ(swapChain->getHeight(), 50u);
        EXPECT_FALSE(swapChain->needsResize());
        while (release.size() < swapChain->getTextureCount()) release.push_back(device->createCommandSemaphore());
        uint32_t index = 0;
        EXPECT_TRUE(swapChain->acquireTexture(acquire.get(), &index));
        ASSERT_NE(swapChain->getTexture(index), nullptr);
        // Checks the image itself, not just the size the swap chain reports.
        EXPECT_EQ(swapChain->getTexture(index)->getDesc().width, 80u);
        // Leave the acquired image presentable so nothing of it is pending at destruction.
        {
            worker.commandList->begin();
            worker.commandList->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{swapChain->getTexture(index), rhi::RenderTextureLayout::PRESENT});
            worker.commandList->end();
            const rhi::RenderCommandList *lists[] = {worker.commandList.get()};
            rhi::RenderCommandSemaphore *waits[] = {acquire.get()};
            rhi::RenderCommandSemaphore *signals[] = {release[index].get()};
            worker.commandQueue->executeCommandLists(lists, 1, waits, 1, signals, 1, worker.commandFence.get());
            worker.wait();
            EXPECT_TRUE(swapChain->present(index, signals, 1));
        }
        device->waitIdle();
    }
    // The device goes before the window it was created with, and messages are taken afterwards so
    // that those raised by destruction count too.
    vd.destroy();
    for (auto &m : vd.takeMessages()) ADD_FAILURE() << "validation: " << m;
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
