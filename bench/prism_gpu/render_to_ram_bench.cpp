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

// Times the full sync of each iteration's list (interpreting it is left out); returns the
// allocations counted during the full syncs.
uint64_t timeFullSyncs(benchmark::State &bench, InterpreterFixture &f) {
    uint64_t allocated = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        f.run(PixelScene::List);
        bench.ResumeTiming();
        const uint64_t before = allocations.load();
        f.state->fullSync();
        allocated += allocations.load() - before;
    }
    return allocated;
}

// Interpreting the list is left out of the time: only the full sync is measured.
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
    f.state->workloadQueue().onHandOver = [&](const Workload &w) { calls = w.gameCallCount; };
    const auto frame = [&] {
        f.run(PixelScene::List);
        f.state->fullSync();
    };
    for (int i = 0; i < 8; i++) frame();
    settleShaders(scene.gpu.shaderCache.get());
    const uint64_t allocated = timeFullSyncs(bench, f);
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
    RenderWorker *worker = gpu.worker.get();
    const rhi::RenderMultisampling multisampling;
    RenderTarget color(PixelScene::ColorImage, Framebuffer::Type::Color, multisampling, false);
    RenderTarget depth(PixelScene::DepthImage, Framebuffer::Type::Depth, multisampling, false);
    {
        RenderWorkerExecution execution(worker);
        color.resize(worker, PixelScene::Width, PixelScene::Height);
        depth.resize(worker, PixelScene::Width, PixelScene::Height);
    }
    RenderFramebufferManager storages(d.device.get());
    RenderFramebufferStorage *storage = storages.get(RenderFramebufferKey{}, &color, &depth);
    FramebufferRenderer renderer(worker, gpu.library.get());
    std::vector<GPUTile> tiles(w.drawData.callTiles.size());
    const auto record = [&] {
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
            params.rasterShaderCache = gpu.shaderCache.get();
            params.workloadId = w.submissionId;
            renderer.addFramebuffer(params);
        }
        renderer.createGPUTiles(w.drawData.callTiles.data(), uint32_t(tiles.size()), tiles.data(), &f.state->framebufferManager,
                                gpu.textureCache.get(), w.submissionId);
        renderer.endFramebuffers(worker, &w.drawBuffers, &w.outputBuffers);
        renderer.waitForUploaders();
    };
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

