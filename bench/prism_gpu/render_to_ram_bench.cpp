// Rendering frames into guest memory: the full sync of a 240-call 320x240 frame with render-to-RAM
// against the same frame's full sync without it; and the framebuffer renderer's recording of a
// 4,096-call frame (addFramebuffer, createGPUTiles, endFramebuffers) against that frame's
// full-sync CPU work, with host allocations per steady-state frame.
#include <benchmark/benchmark.h>

#include <thread>

#include "allocation_counter.h"
#include "prism/gpu/framebuffer_renderer.h"
#include "prism/gpu/raster_shader_cache.h"
#include "render_to_ram_scene.h"

namespace {

using namespace Prism;
using namespace Prism::test;
using bench_support::allocations;

struct Device {
    std::unique_ptr<rhi::RenderInterface> renderInterface = rhi::CreateVulkanInterface(nullptr);
    std::unique_ptr<rhi::RenderDevice> device = renderInterface ? renderInterface->createDevice() : nullptr;
};

Device &sharedDevice() {
    static Device d;
    return d;
}

// Four calls of the pixel scene plus small fills.
constexpr uint32_t SceneCalls = 4;

// A State rendering on the shared device, reading F3DEX2 lists.
struct GpuScene {
    FrameRenderer gpu;
    InterpreterFixture f;
    explicit GpuScene(Device &d) : gpu(d.renderInterface.get(), d.device.get()) {
        gpu.attach(f);
        f.select(GBIUCode::F3DEX2);
    }
};

// Lets the shader threads finish what the warm-up frames queued: the counter counts every
// thread, and their compiles are not a steady frame's work.
void settleShaders(RasterShaderCache *cache) {
    while (cache->queuedCount() != 0) std::this_thread::yield();
    cache->waitForAll();
}

// Records a handed-over workload's pairs over fixed targets, as the frame renderer does every
// frame: the draws take their textures from the cache, which keeps them from being evicted.
struct FrameRecorder {
    GpuScene &scene;
    rhi::RenderMultisampling multisampling;
    RenderTarget color{PixelScene::ColorImage, Framebuffer::Type::Color, multisampling, false};
    RenderTarget depth{PixelScene::DepthImage, Framebuffer::Type::Depth, multisampling, false};
    RenderFramebufferManager storages;
    RenderFramebufferStorage *storage = nullptr;
    FramebufferRenderer renderer;
    std::vector<GPUTile> tiles;

    FrameRecorder(GpuScene &scene, Device &d)
        : scene(scene), storages(d.device.get()), renderer(scene.gpu.worker.get(), scene.gpu.library.get()) {
        RenderWorker *worker = scene.gpu.worker.get();
        {
            RenderWorkerExecution execution(worker);
            color.resize(worker, PixelScene::Width, PixelScene::Height);
            depth.resize(worker, PixelScene::Width, PixelScene::Height);
        }
        storage = storages.get(RenderFramebufferKey{}, &color, &depth);
    }

    void record(Workload &w) {
        RenderWorker *worker = scene.gpu.worker.get();
        // Sized once for the frame's shape: the first record grows it, steady frames reuse it.
        if (tiles.size() < w.drawData.callTiles.size()) tiles.resize(w.drawData.callTiles.size());
        renderer.resetFramebuffers(worker, false, 1.0f, multisampling);
        for (uint32_t p = 0; p < w.fbPairCount; p++) {
            if (w.fbPairs[p].drawColorRect.isEmpty()) continue;
            FramebufferRenderer::DrawParams params;
            params.worker = worker;
            params.fbStorage = storage;
            params.input = &w;
            params.fbPairIndex = p;
            params.fbWidth = params.targetWidth = PixelScene::Width;
            params.fbHeight = params.targetHeight = PixelScene::Height;
            params.rasterShaderCache = scene.gpu.shaderCache.get();
            params.workloadId = w.submissionId;
            renderer.addFramebuffer(params);
        }
        renderer.createGPUTiles(w.drawData.callTiles.data(), uint32_t(w.drawData.callTiles.size()), tiles.data(),
                                &scene.f.state->framebufferManager, scene.gpu.textureCache.get(), w.submissionId);
        renderer.endFramebuffers(worker, &w.drawBuffers, &w.outputBuffers);
        renderer.waitForUploaders();
    }
};

// Times the full sync of each iteration's list (interpreting it is left out); returns the
// allocations counted during the full syncs.
// allocations counted during the full syncs. `afterFrame` (untimed, uncounted) follows each.
template <typename AfterFrame>
uint64_t timeFullSyncs(benchmark::State &bench, InterpreterFixture &f, AfterFrame afterFrame) {
    uint64_t allocated = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        f.run(PixelScene::List);
        bench.ResumeTiming();
        const uint64_t before = allocations.load();
        f.state->fullSync();
        allocated += allocations.load() - before;
        bench.PauseTiming();
        afterFrame();
        bench.ResumeTiming();
    }
    return allocated;
}
uint64_t timeFullSyncs(benchmark::State &bench, InterpreterFixture &f) {
    return timeFullSyncs(bench, f, [] {});
}

// Interpreting the list is left out of the time: only the full sync is measured. Without
// render-to-RAM the frame is recorded afterwards as the workload thread would (untimed), so
// its texture stays in use as in a running game.
void BM_FullSync(benchmark::State &bench) {
    const bool toRAM = bench.range(0) != 0;
    Device &d = sharedDevice();
    if (!d.device) {
        bench.SkipWithError("no Vulkan device");
        return;
    }
    GpuScene scene(d);
    InterpreterFixture &f = scene.f;
    f.state->emulatorConfig->framebuffer.renderToRAM = toRAM;
    writePixelScene(f.image, false, 240 - SceneCalls, false);
    uint32_t calls = 0;
    Workload *submitted = nullptr;
    f.state->workloadQueue().onHandOver = [&](const Workload &w) {
        calls = w.gameCallCount;
        // The ring keeps the handed-over workload untouched until the list runs again.
        submitted = const_cast<Workload *>(&w);
    };
    FrameRecorder recorder(scene, d);
    const auto afterFrame = [&] {
        if (!toRAM && submitted != nullptr) recorder.record(*submitted);
    };
    for (int i = 0; i < 8; i++) {
        f.run(PixelScene::List);
        f.state->fullSync();
        afterFrame();
    }
    settleShaders(scene.gpu.shaderCache.get());
    const uint64_t allocated = timeFullSyncs(bench, f, afterFrame);
    bench.counters["calls"] = double(calls);
    bench.counters["batches"] = double(f.state->renderToRAMBatches());
    bench.counters["allocations_per_frame"] = double(allocated) / double(bench.iterations());
}
BENCHMARK(BM_FullSync)->ArgName("render_to_ram")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The full sync's CPU work on a State without a device (nothing is drawn or uploaded).
void BM_FullSyncCPU(benchmark::State &bench) {
    InterpreterFixture f;
    f.select(GBIUCode::F3DEX2);
    writePixelScene(f.image, false, uint32_t(bench.range(0)) - SceneCalls, false);
    uint32_t calls = 0;
    f.state->workloadQueue().onHandOver = [&](const Workload &w) { calls = w.gameCallCount; };
    for (int i = 0; i < 8; i++) {
        f.run(PixelScene::List);
        f.state->fullSync();
    }
    const uint64_t allocated = timeFullSyncs(bench, f);
    bench.counters["calls"] = double(calls);
    bench.counters["allocations_per_frame"] = double(allocated) / double(bench.iterations());
}
BENCHMARK(BM_FullSyncCPU)->Arg(4096)->Unit(benchmark::kMicrosecond);

// Recording one frame's pairs over fixed targets, as a frame renderer does every frame.
void BM_Recording(benchmark::State &bench) {
    Device &d = sharedDevice();
    if (!d.device) {
        bench.SkipWithError("no Vulkan device");
        return;
    }
    GpuScene scene(d);
    FrameRenderer &gpu = scene.gpu;
    InterpreterFixture &f = scene.f;
    f.state->emulatorConfig->framebuffer.renderToRAM = false;
    writePixelScene(f.image, false, uint32_t(bench.range(0)) - SceneCalls);
    f.run(PixelScene::List);
    if (f.submitted == nullptr) {
        bench.SkipWithError("no frame");
        return;
    }
    // The ring keeps the handed-over workload untouched while no other frame runs.
    Workload &w = const_cast<Workload &>(*f.submitted);
    FrameRecorder recorder(scene, d);
    const auto record = [&] { recorder.record(w); };
    for (int i = 0; i < 8; i++) record();
    settleShaders(gpu.shaderCache.get());
    uint64_t allocated = 0;
    for (auto _ : bench) {
        const uint64_t before = allocations.load();
        record();
        allocated += allocations.load() - before;
    }
    bench.counters["calls"] = double(w.gameCallCount);
    bench.counters["allocations_per_frame"] = double(allocated) / double(bench.iterations());
}
BENCHMARK(BM_Recording)->Arg(4096)->Unit(benchmark::kMicrosecond);

} // namespace

