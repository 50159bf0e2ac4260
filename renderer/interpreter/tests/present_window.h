// Test support for the presentation threads in an SDL window (Xvfb) on lavapipe with validation
// on: a swap chain a test can make look minimised, NTSC-style VI registers, the window with its
// device and present queue, a read-back of every image the present thread shows, and the whole
// chain of Gfx Thread, render thread and present thread over one State.
#pragma once

#include <gtest/gtest.h>

#include "interpreter_fixture.h"
#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/raster_shader_cache.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/vi_renderer.h"
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/shared_queue_resources.h"
#include "prism/interpreter/state.h"
#include "prism/interpreter/workload_queue.h"
#include "rhi_testing/validated_device.h"

#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace Prism::test {

// Passes everything to the real swap chain; a test can make it look minimised or ask for a
// resize of the same size.
class TestSwapChain : public rhi::RenderSwapChain {
  public:
    explicit TestSwapChain(rhi::RenderSwapChain *inner) : inner(inner) {}
    std::atomic<bool> empty{false};
    mutable std::atomic<bool> forceResize{false};

    bool present(uint32_t i, rhi::RenderCommandSemaphore **s, uint32_t n) override { return inner->present(i, s, n); }
    void wait() override { inner->wait(); }
    bool resize() override {
        forceResize = false;
        return inner->resize();
    }
    bool needsResize() const override { return forceResize.load() || inner->needsResize(); }
    void setVsyncEnabled(bool v) override { inner->setVsyncEnabled(v); }
    bool isVsyncEnabled() const override { return inner->isVsyncEnabled(); }
    uint32_t getWidth() const override { return inner->getWidth(); }
    uint32_t getHeight() const override { return inner->getHeight(); }
    rhi::RenderTexture *getTexture(uint32_t i) override { return inner->getTexture(i); }
    uint32_t getTextureCount() const override { return inner->getTextureCount(); }
    bool acquireTexture(rhi::RenderCommandSemaphore *s, uint32_t *i) override { return inner->acquireTexture(s, i); }
    rhi::RenderWindow getWindow() const override { return inner->getWindow(); }
    bool isEmpty() const override { return empty.load() || inner->isEmpty(); }
    uint32_t getRefreshRate() const override { return inner->getRefreshRate(); }

  private:
    rhi::RenderSwapChain *inner;
};

// NTSC-style registers showing a 320 x 240 RGBA16 image at `framebuffer`.
inline VI ntscVI(uint32_t framebuffer) {
    VI vi;
    vi.status = 2;
    vi.width = 320;
    vi.origin = framebuffer + 640;
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = (37u << 16) | (37u + 474u);
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

// A borderless SDL window with a validated device on it (synchronisation checked too), the shader
// library, a present worker, the swap chain and a present queue drawing into it.
struct PresentWindowRig {
    SDL_Window *window = nullptr;
    rhi::testing::ValidatedDevice vd;
    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<ShaderLibrary> library;
    std::unique_ptr<rhi::RenderSwapChain> realSwapChain;
    std::unique_ptr<TestSwapChain> swapChain;
    SharedQueueResources shared;
    std::unique_ptr<PresentQueue> queue;

    // Everything but the queue's thread; check HasFatalFailure() after it.
    void open(int x, int y, int width, int height) {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "window tests run under Xvfb (xvfb-run)";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("Prism present test", x, y, width, height, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ASSERT_TRUE(vd.create(window, rhi::testing::Checks::WithSynchronisation));
        worker = std::make_unique<RenderWorker>(vd.device.get(), "Present Graphics", rhi::RenderCommandListType::DIRECT);
        library = std::make_unique<ShaderLibrary>(false, false);
        ASSERT_EQ(library->setupCommonShaders(vd.renderInterface.get(), vd.device.get()), 0);
        ASSERT_EQ(library->setupMultisamplingShaders(vd.renderInterface.get(), vd.device.get(), rhi::RenderMultisampling{}), 0);
        realSwapChain = worker->commandQueue->createSwapChain({window}, 2, rhi::RenderFormat::B8G8R8A8_UNORM, 0);
        ASSERT_NE(realSwapChain, nullptr);
        swapChain = std::make_unique<TestSwapChain>(realSwapChain.get());
        shared.userConfig.filtering = UserConfiguration::Filtering::Nearest;
        queue = std::make_unique<PresentQueue>();
    }
    void startPresentQueue(WorkloadQueue *workloads = nullptr) {
        PresentQueue::External external;
        external.device = vd.device.get();
        external.swapChain = swapChain.get();
        external.presentGraphicsWorker = worker.get();
        external.workloadQueue = workloads;
        external.sharedResources = &shared;
        external.shaderLibrary = library.get();
        queue->setup(external);
    }
    // Stops the queue and frees everything; a validation message fails the test.
    void close() {
        if (queue) queue->stop();
        if (vd.device) vd.device->waitIdle();
        queue.reset();
        {
            std::lock_guard lock(shared.targetsMutex);
            shared.interpolationTargets.clear();
            shared.renderTargetManager.destroyAll();
            shared.framebufferManager.framebuffers.clear();
        }
        swapChain.reset();
        realSwapChain.reset();
        library.reset();
        worker.reset();
        vd.destroy();
        for (auto &m : vd.takeMessages()) ADD_FAILURE() << "validation: " << m;
        if (window != nullptr) SDL_DestroyWindow(window);
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// One image the present thread showed, in the swap chain's B8G8R8A8 order.
struct ShownImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bgra;
    // Red, green, blue.
    std::array<uint8_t, 3> at(uint32_t x, uint32_t y) const {
        const uint8_t *p = &bgra[(size_t(y) * width + x) * 4];
        return {p[2], p[1], p[0]};
    }
};

// Copies every swap-chain image the present thread draws, just before it is presented, through
// the draw hook. One at a time (the hook is a plain function).
class ShownImages {
  public:
    explicit ShownImages(PresentWindowRig &rig) : rig(rig) {
        active = this;
        SetRenderHooks(nullptr, &record, nullptr);
    }
    ~ShownImages() {
        SetRenderHooks(nullptr, nullptr, nullptr);
        active = nullptr;
    }
    // The images shown since the last call, in order; only while the present thread is idle.
    std::vector<ShownImage> take() {
        std::lock_guard lock(mutex);
        std::vector<ShownImage> out;
        for (Copy &c : copies) {
            ShownImage &image = out.emplace_back();
            image.width = c.width;
            image.height = c.height;
            image.bgra.resize(size_t(c.width) * c.height * 4);
            std::memcpy(image.bgra.data(), c.buffer->map(), image.bgra.size());
            c.buffer->unmap();
        }
        copies.clear();
        return out;
    }

  private:
    struct Copy {
        std::unique_ptr<rhi::RenderBuffer> buffer;
        uint32_t width, height;
    };
    static inline ShownImages *active = nullptr;
    PresentWindowRig &rig;
    std::mutex mutex;
    std::vector<Copy> copies;

    // On the present thread, inside its recording.
    static void record(rhi::RenderCommandList *list, rhi::RenderFramebuffer *framebuffer) {
        ShownImages *self = active;
        if (self == nullptr) return;
        PresentQueue &queue = *self->rig.queue;
        rhi::RenderSwapChain &swapChain = *self->rig.swapChain;
        rhi::RenderTexture *image = nullptr;
        for (uint32_t i = 0; i < queue.swapChainFramebuffers.size(); i++) {
            if (queue.swapChainFramebuffers[i].get() == framebuffer) image = swapChain.getTexture(i);
        }
        if (image == nullptr) return;
        Copy c{self->rig.vd.device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(size_t(swapChain.getWidth()) * swapChain.getHeight() * 4)),
               swapChain.getWidth(), swapChain.getHeight()};
        namespace Stage = rhi::RenderBarrierStage;
        list->barriers(Stage::COPY, rhi::RenderTextureBarrier{image, rhi::RenderTextureLayout::COPY_SOURCE});
        rhi::RenderTextureCopyLocation location;
        location.texture = image;
        location.buffer = c.buffer.get();
        list->copyTextureToBuffer(location, rhi::RenderBox{0, 0, 0, c.width, c.height, 1});
        list->barriers(Stage::HOST, rhi::RenderBufferBarrier::HostRead(c.buffer.get()));
        list->barriers(Stage::GRAPHICS, rhi::RenderTextureBarrier{image, rhi::RenderTextureLayout::COLOR_WRITE});
        std::lock_guard lock(self->mutex);
        self->copies.push_back(std::move(c));
    }
};

// The Gfx Thread's State interpreting F3DEX2 lists over its own guest memory, its workloads drawn
// by a running WorkloadQueue and its screen updates shown by the rig's present queue, which
// waits for each workload as the application wires them.
struct FrameWindowRig : PresentWindowRig {
    std::unique_ptr<RenderWorker> framebufferWorker, workloadWorker, readWorker;
    std::array<std::unique_ptr<BufferUploader>, 5> uploaders;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<RasterShaderCache> shaderCache;
    std::unique_ptr<WorkloadQueue> workloads;
    std::unique_ptr<InterpreterFixture> gfx;

    // `configure(shared, workloads)` may change the shared configuration and the workload queue
    // before any of their threads starts.
    template <typename Configure> void open(int x, int y, int width, int height, Configure &&configure) {
        PresentWindowRig::open(x, y, width, height);
        if (::testing::Test::HasFatalFailure()) return;
        rhi::RenderDevice *device = vd.device.get();
        framebufferWorker = std::make_unique<RenderWorker>(device, "Framebuffer Graphics", rhi::RenderCommandListType::DIRECT);
        workloadWorker = std::make_unique<RenderWorker>(device, "Workload Graphics", rhi::RenderCommandListType::DIRECT);
        readWorker = std::make_unique<RenderWorker>(device, "Read Back", rhi::RenderCommandListType::DIRECT);
        for (auto &u : uploaders) u = std::make_unique<BufferUploader>(device);
        textureCache = std::make_unique<TextureCache>(nullptr, nullptr, 1, nullptr);
        shaderCache = std::make_unique<RasterShaderCache>(1, 1);
        shaderCache->setup(device, rhi::RenderShaderFormat::SPIRV, *library, rhi::RenderMultisampling{});
        // Triangles drawn before the uber pipeline exists would be left out.
        ASSERT_TRUE(shaderCache->getGPUShaderUber()->waitForPipelineCreation());
        workloads = std::make_unique<WorkloadQueue>();
        configure(shared, *workloads);

        WorkloadQueue::External qe;
        qe.device = device;
        qe.worker = workloadWorker.get();
        for (int i = 0; i < 3; i++) qe.uploaders[i] = uploaders[2 + i].get();
        qe.presentQueue = queue.get();
        qe.sharedResources = &shared;
        qe.rasterShaderCache = shaderCache.get();
        qe.textureCache = textureCache.get();
        qe.shaderLibrary = library.get();
        workloads->setup(qe);
        startPresentQueue(workloads.get());

        gfx = std::make_unique<InterpreterFixture>();
        State::External se;
        se.interpreter = gfx->interpreter.get();
        se.device = device;
        se.framebufferGraphicsWorker = framebufferWorker.get();
        se.shaderLibrary = library.get();
        se.bufferUploaders[0] = uploaders[0].get();
        se.bufferUploaders[1] = uploaders[1].get();
        se.workloadQueue = workloads.get();
        se.presentQueue = queue.get();
        se.rasterShaderCache = shaderCache.get();
        se.textureCache = textureCache.get();
        gfx->state->setup(se);
        gfx->select(GBIUCode::F3DEX2);
    }
    // The present thread first, as the application stops them.
    void close() {
        if (queue) queue->stop();
        if (workloads) workloads->stop();
        if (vd.device) vd.device->waitIdle();
        gfx.reset();
        workloads.reset();
        shaderCache.reset();
        textureCache.reset();
        for (auto &u : uploaders) u.reset();
        readWorker.reset();
        workloadWorker.reset();
        framebufferWorker.reset();
        PresentWindowRig::close();
    }

    // One retrace with the VI at `framebuffer`, waited for until the present thread has shown
    // every frame of the request it queued (if any).
    void retrace(uint32_t framebuffer) {
        SDL_PumpEvents();
        gfx->state->updateScreen(ntscVI(framebuffer), false);
        queue->waitForPresentId(gfx->state->presentId);
        queue->waitForIdle();
    }
};

} // namespace Prism::test
