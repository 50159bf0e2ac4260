// Commands interpreted per second on a game-shaped frame list (4,096 commands of matrix loads,
// texture loads, vertex loads and triangles), the time one such frame takes against the 16.7 ms
// budget and its CPU time against a floor of the same frame in the same run, and host
// allocations per command once the workload's arrays have grown; the full sync's share of the
// frame (with and without the GPU uploads) and the draw-data upload on the GPU against memcpy;
// the frame rendering pass's CPU time per output frame against interpreting the frame, with its
// host allocations; an interpolated output frame against a real one, and matching the frame
// against the pass; the light manager's rate over 1,000 to 160,000 distinct light
// directions against a bare hash map and against the scan it replaced; and the draw-call preset
// lookup of every call (key, hash and cache) against a bare hash and two map finds, with its
// share of the full sync.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <thread>
#include <unordered_map>
#include <vector>

#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/raster_shader_cache.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/interpreter/game_frame.h"
#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/light_manager.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"
#include "prism/interpreter/inspector.h"
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/state.h"
#include "prism/interpreter/workload_queue.h"
#include "prism/texture_cache/texture_cache.h"

#include <xxhash.h>

#include "../allocation_counter.h"

using bench_support::allocations;

namespace {

using namespace Prism;

constexpr uint32_t FrameCommands = 4096;
constexpr uint32_t ListAddress = 0x100000;
constexpr uint32_t Matrices = 0x200000, Vertices = 0x300000, Textures = 0x380000, Viewport = 0x3F0000;

struct Frame {
    std::vector<uint8_t> rdram = std::vector<uint8_t>(8u << 20, 0);
    bool fullSyncInList = true;
    uint32_t cursor = ListAddress;
    uint32_t commands = 0;

    void w32(uint32_t a, uint32_t v) { std::memcpy(&rdram[a], &v, 4); }
    void w16(uint32_t a, uint16_t v) { std::memcpy(&rdram[a ^ 2], &v, 2); }
    void cmd(uint32_t w0, uint32_t w1) {
        w32(cursor, w0);
        w32(cursor + 4, w1);
        cursor += 8;
        commands++;
    }

    // An F3DEX2 frame: per object a modelview load, a texture load, 16 vertices and 8 two-triangle
    // commands; the list ends with a full sync (or a pipe sync in its place) and the end of the list.
    explicit Frame(bool fullSyncInList = true) : fullSyncInList(fullSyncInList) {
        for (uint32_t m = 0; m < 64; m++) {
            // Translation matrices in s15.16: integer halves of the identity plus a translation.
            const uint32_t a = Matrices + 64 * m;
            w32(a + 0, 1u << 16);
            w32(a + 8, 1);
            w32(a + 20, 1u << 16);
            w32(a + 24, (uint32_t(int16_t(m) - 32) << 16) | uint16_t(int16_t(-5)));
            w32(a + 28, (uint32_t(uint16_t(int16_t(-200))) << 16) | 1);
        }
        for (uint32_t v = 0; v < 16 * 64; v++) {
            const uint32_t a = Vertices + 16 * v;
            w16(a, uint16_t(int16_t(std::lround(20 * std::cos(v * 0.4)))));
            w16(a + 2, uint16_t(int16_t(std::lround(20 * std::sin(v * 0.4)))));
            w16(a + 4, uint16_t(int16_t(v % 7)));
            w16(a + 8, uint16_t(v * 32));
            w16(a + 10, uint16_t(v * 16));
            w32(a + 12, 0xFF8040FF);
        }
        const int16_t vp[8] = {640, 480, 511, 0, 640, 480, 511, 0};
        for (int i = 0; i < 8; i++) w16(Viewport + 2 * uint32_t(i), uint16_t(vp[i]));
        const double f = 1.0 / std::tan(0.5);
        const double proj[16] = {f * 0.75, 0, 0, 0, 0, f, 0, 0, 0, 0, -1.02, -1, 0, 0, -20.2, 0};
        for (int w = 0; w < 8; w++) {
            const int32_t hi = int32_t(std::lround(proj[2 * w] * 65536)), lo = int32_t(std::lround(proj[2 * w + 1] * 65536));
            w32(Matrices + 0x1000 + 4 * uint32_t(w), (uint32_t(hi) & 0xFFFF0000u) | (uint32_t(lo) >> 16));
            w32(Matrices + 0x1020 + 4 * uint32_t(w), (uint32_t(hi) << 16) | (uint32_t(lo) & 0xFFFF));
        }

        cmd(0xFF100000 | 319, 0x00700000);
        cmd(0xFE000000, 0x00780000);
        cmd(0xED000000, (1280u << 12) | 960u);
        cmd(0xDC080008, Viewport);
        cmd(0xDA380007, Matrices + 0x1000);
        cmd(0xD9000000, 0x00200405);
        cmd(0xD7000002, 0x80008000);
        cmd(0xE3001801, 0);
        const uint32_t perObject = 1 + 6 + 1 + 8 + 1;
        uint32_t object = 0;
        while (commands + perObject + 3 <= FrameCommands) {
            const uint32_t m = object % 64;
            cmd(0xDA380002, Matrices + 64 * m);                       // modelview load
            cmd(0xFD100000 | 31, Textures + 0x800 * (object % 16));    // texture image
            cmd(0xF5100000, 0x07000000);                              // load tile descriptor
            cmd(0xE6000000, 0);                                       // load sync
            cmd(0xF3000000, 0x073FF100);                              // load block
            cmd(0xF5101000, 0);                                       // render tile
            cmd(0xF2000000, 0x0007C07C);                              // tile size
            cmd(0x01010020, Vertices + 256 * m);                      // 16 vertices
            for (uint32_t t = 0; t < 8; t++) {
                const uint32_t a = (2 * t) % 16, b = (2 * t + 1) % 16, c = (2 * t + 2) % 16;
                cmd(0x06000000 | (a << 17) | (b << 9) | (c << 1), (a << 17) | (c << 9) | (((c + 1) % 16) << 1));
            }
            cmd(0xFC121824, 0xFF33FFFF);                              // combiner
            object++;
        }
        while (commands < FrameCommands - 2) cmd(0xE7000000, 0); // pipe syncs
        cmd(fullSyncInList ? 0xE9000000 : 0xE7000000, 0);
        cmd(0xDF000000, 0);
    }
};

// The frame's list on a State and an F3DEX2 interpreter.
struct FrameRun {
    Frame frame;
    uint32_t mi = 0;
    State state;
    Interpreter interpreter;
    DisplayList *list = nullptr;

    explicit FrameRun(bool fullSyncInList)
        : frame(fullSyncInList), state(frame.rdram.data(), uint32_t(frame.rdram.size()), &mi, nullptr) {
        interpreter.setup(&state);
        interpreter.selectGBI(interpreter.gbiManager.getGBIForFamily(GBIUCode::F3DEX2, GBIFlags()));
        list = state.commandAt(ListAddress);
    }
    void run() { interpreter.processDisplayLists(ListAddress, list); }
    // Every workload of the ring reaches its frame size before anything is measured.
    void warmUp() {
        for (uint32_t i = 0; i < 2 * WorkloadQueue::WorkloadCount; i++) {
            run();
            if (!frame.fullSyncInList) state.fullSync();
        }
    }
};

// A Vulkan device (lavapipe in CI) with the framebuffer worker and the two uploaders the full
// sync records its uploads with.
struct GpuExternals {
    std::unique_ptr<rhi::RenderInterface> renderInterface = rhi::CreateVulkanInterface(nullptr);
    std::unique_ptr<rhi::RenderDevice> device = renderInterface ? renderInterface->createDevice() : nullptr;
    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<BufferUploader> drawUploader, transformUploader;

    GpuExternals() {
        if (!device) return;
        worker = std::make_unique<RenderWorker>(device.get(), "Framebuffer Graphics", rhi::RenderCommandListType::DIRECT);
        drawUploader = std::make_unique<BufferUploader>(device.get());
        transformUploader = std::make_unique<BufferUploader>(device.get());
    }
    void attach(State &state) {
        state.ext.device = device.get();
        state.ext.framebufferGraphicsWorker = worker.get();
        state.ext.bufferUploaders[0] = drawUploader.get();
        state.ext.bufferUploaders[1] = transformUploader.get();
    }
};

// CPU time of the calling thread: a wait for the GPU costs nothing here.
double threadMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// The same-run baseline of a game frame: the least any interpreter does with it, reading its
// command words and transforming each loaded vertex by its object's matrix.
struct FrameFloor {
    std::vector<uint32_t> vertexAddresses, matrixOf;
    float4x4 matrices[64];
    uint32_t commands = 0;

    explicit FrameFloor(const Frame &frame) : commands(frame.commands) {
        for (uint32_t m = 0; m < 64; m++) {
            matrices[m] = matrixTranslation({float(int32_t(m) - 32), -5.0f, -200.0f});
        }
        for (uint32_t object = 0; (object + 1) * 17 + 11 <= FrameCommands; object++) {
            for (uint32_t v = 0; v < 16; v++) {
                vertexAddresses.push_back(Vertices + 256 * (object % 64) + 16 * v);
                matrixOf.push_back(object % 64);
            }
        }
    }
    float run(const Frame &frame) const {
        uint32_t words = 0;
        for (uint32_t c = 0; c < commands; c++) {
            uint32_t w;
            std::memcpy(&w, &frame.rdram[ListAddress + 8 * c], 4);
            words ^= w;
        }
        float sum = float(words & 1);
        for (size_t i = 0; i < vertexAddresses.size(); i++) {
            int16_t xyz[3];
            for (int k = 0; k < 3; k++) std::memcpy(&xyz[k], &frame.rdram[(vertexAddresses[i] + 2 * uint32_t(k)) ^ 2], 2);
            const float4 p = mul(float4(float(xyz[0]), float(xyz[1]), float(xyz[2]), 1.0f), matrices[matrixOf[i]]);
            sum += p.x + p.y + p.z + p.w;
        }
        return sum;
    }
};

void BM_GameFrame(benchmark::State &bench) {
    FrameRun r(true);
    State &state = r.state;
    const Frame &frame = r.frame;
    const FrameFloor floor(frame);
    size_t drawCalls = 0, triangles = 0, vertices = 0;
    state.workloadQueue().onHandOver = [&](const Workload &w) {
        drawCalls = w.gameCallCount;
        triangles = w.drawData.faceIndices.size() / 3;
        vertices = w.drawData.vertexCount();
    };
    r.warmUp();
    state.workloadQueue().onHandOver = nullptr;
    const uint64_t before = allocations.load();
    std::chrono::steady_clock::duration wall{};
    double interpreting = 0.0, reference = 0.0;
    for (auto _ : bench) {
        const auto start = std::chrono::steady_clock::now();
        const double t0 = threadMicroseconds();
        r.run();
        const double t1 = threadMicroseconds();
        wall += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(floor.run(frame));
        const double t2 = threadMicroseconds();
        interpreting += t1 - t0;
        reference += t2 - t1;
    }
    const double seconds = std::chrono::duration<double>(wall).count();
    const uint64_t allocated = allocations.load() - before;
    const double frames = double(bench.iterations());
    // Rates and times of interpreting alone: the benchmark's own columns include the floor.
    bench.counters["commands_per_second"] = double(frame.commands) * frames / (interpreting * 1e-6);
    bench.counters["frame_ms"] = seconds * 1000.0 / frames;
    bench.counters["frame_budget_percent"] = seconds * 1000.0 / frames / 16.7 * 100.0;
    bench.counters["frame_cpu_us"] = interpreting / frames;
    bench.counters["floor_cpu_us"] = reference / frames;
    bench.counters["frame_to_floor"] = interpreting / reference;
    bench.counters["allocations_per_command"] = double(allocated) / (double(frame.commands) * frames);
    bench.counters["commands"] = frame.commands;
    bench.counters["draw_calls"] = double(drawCalls);
    bench.counters["triangles"] = double(triangles);
    bench.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

// The same frame with the full sync timed on its own: the CPU work of closing the frame (tile
// checks, shader descriptions and per-call records, load replays and texture hashes) against
// interpreting it, and host allocations per steady-state frame with both.
void BM_FullSyncShare(benchmark::State &bench) {
    const bool withGpu = bench.range(0) != 0;
    std::unique_ptr<GpuExternals> gpu;
    if (withGpu) {
        gpu = std::make_unique<GpuExternals>();
        if (!gpu->device) {
            bench.SkipWithError("no Vulkan device");
            return;
        }
    }
    FrameRun r(false);
    State &state = r.state;
    if (gpu) gpu->attach(state);
    size_t calls = 0, loads = 0;
    state.workloadQueue().onHandOver = [&](const Workload &w) {
        calls = w.gameCallCount;
        loads = w.drawData.loadOperations.size();
    };
    r.warmUp();
    const uint64_t before = allocations.load();
    std::chrono::steady_clock::duration interpreting{}, syncing{};
    for (auto _ : bench) {
        const auto t0 = std::chrono::steady_clock::now();
        r.run();
        const auto t1 = std::chrono::steady_clock::now();
        state.fullSync();
        const auto t2 = std::chrono::steady_clock::now();
        interpreting += t1 - t0;
        syncing += t2 - t1;
    }
    const uint64_t allocated = allocations.load() - before;
    const double frames = double(bench.iterations());
    const double interpretUs = std::chrono::duration<double, std::micro>(interpreting).count() / frames;
    const double syncUs = std::chrono::duration<double, std::micro>(syncing).count() / frames;
    bench.counters["interpret_us"] = interpretUs;
    bench.counters["full_sync_us"] = syncUs;
    bench.counters["full_sync_ratio"] = syncUs / interpretUs;
    bench.counters["allocations_per_frame"] = double(allocated) / frames;
    bench.counters["draw_calls"] = double(calls);
    bench.counters["texture_loads"] = double(loads);
}
// Argument 1: the full sync also uploads the draw data and transforms on the GPU device.
BENCHMARK(BM_FullSyncShare)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The frame's draw-data upload on the GPU device (lavapipe in CI) against memcpy of the same
// bytes: the 23 uploads of a handed-over workload, each array whole, from submit through the
// copies on the framebuffer worker to the fence; in the same run the same source ranges copied
// into one host buffer.
void BM_DrawDataUpload(benchmark::State &bench) {
    GpuExternals gpu;
    if (!gpu.device) {
        bench.SkipWithError("no Vulkan device");
        return;
    }
    // The frame is destroyed before the device it made buffers on.
    FrameRun r(true);
    gpu.attach(r.state);
    r.warmUp();
    WorkloadQueue &queue = r.state.workloadQueue();
    Workload &w = *queue.workloads[(queue.cursors.write + WorkloadQueue::WorkloadCount - 1) % WorkloadQueue::WorkloadCount];
    RenderWorker &worker = *gpu.worker;
    BufferUploader &uploader = *gpu.drawUploader;

    size_t bytes = 0;
    std::vector<uint8_t> host;
    std::chrono::steady_clock::duration uploading{}, copying{};
    for (auto _ : bench) {
        w.resetDrawDataRanges();
        w.updateDrawDataRanges();
        const auto t0 = std::chrono::steady_clock::now();
        w.uploadDrawData(&worker, &uploader);
        worker.commandList->begin();
        uploader.commandListBeforeBarriers(&worker);
        uploader.commandListCopyResources(&worker);
        uploader.commandListAfterBarriers(&worker);
        worker.commandList->end();
        uploader.wait();
        worker.execute();
        worker.wait();
        const auto t1 = std::chrono::steady_clock::now();
        if (host.empty()) {
            for (const BufferUploader::Upload &u : uploader.uploads) bytes += (u.end - u.begin) * u.stride;
            host.resize(bytes);
        }
        const auto t2 = std::chrono::steady_clock::now();
        size_t offset = 0;
        for (const BufferUploader::Upload &u : uploader.uploads) {
            const size_t n = (u.end - u.begin) * u.stride;
            if (n > 0) std::memcpy(host.data() + offset, static_cast<const uint8_t *>(u.data) + u.begin * u.stride, n);
            offset += n;
        }
        benchmark::DoNotOptimize(host.data());
        benchmark::ClobberMemory();
        const auto t3 = std::chrono::steady_clock::now();
        uploading += t1 - t0;
        copying += t3 - t2;
    }
    const double frames = double(bench.iterations());
    const double uploadUs = std::chrono::duration<double, std::micro>(uploading).count() / frames;
    const double memcpyUs = std::chrono::duration<double, std::micro>(copying).count() / frames;
    bench.counters["bytes"] = double(bytes);
    bench.counters["upload_us"] = uploadUs;
    bench.counters["memcpy_us"] = memcpyUs;
    bench.counters["upload_to_memcpy_ratio"] = uploadUs / memcpyUs;
}
BENCHMARK(BM_DrawDataUpload)->Unit(benchmark::kMicrosecond)->UseRealTime();


// The workload queue prepared without its threads, the frame above interpreted by a State that
// hands its workloads to it, and the frame rendering pass driven on the calling thread instead of
// the render thread. `pipelines` sets up the shader cache (specialised and uber pipelines, draws
// executed); without it the pass records without pipelines, and nothing is submitted to the
// cache that was not set up.
struct PassRun {
    GpuExternals gpu;
    std::unique_ptr<ShaderLibrary> library;
    std::unique_ptr<RasterShaderCache> shaderCache;
    std::unique_ptr<RenderWorker> workloadWorker;
    std::unique_ptr<BufferUploader> queueUploaders[3];
    std::unique_ptr<TextureCache> textureCache;
    SharedQueueResources shared;
    std::unique_ptr<WorkloadQueue> queue;
    std::unique_ptr<FrameRun> r;
    WorkloadRing ring{};
    WorkloadQueue::WorkloadConfiguration config;
    const char *error = nullptr;

    explicit PassRun(bool pipelines) {
        if (!gpu.device) {
            error = "no Vulkan device";
            return;
        }
        rhi::RenderDevice *device = gpu.device.get();
        library = std::make_unique<ShaderLibrary>(false, false);
        if (library->setupCommonShaders(gpu.renderInterface.get(), device) != 0 ||
            library->setupMultisamplingShaders(gpu.renderInterface.get(), device, rhi::RenderMultisampling{}) != 0) {
            error = "shader library set-up failed";
            return;
        }
        shaderCache = std::make_unique<RasterShaderCache>(1, 1);
        if (pipelines) {
            shaderCache->setup(device, rhi::RenderShaderFormat::SPIRV, *library, rhi::RenderMultisampling{});
            shaderCache->getGPUShaderUber()->waitForPipelineCreation();
        }
        workloadWorker = std::make_unique<RenderWorker>(device, "Workload Graphics", rhi::RenderCommandListType::DIRECT);
        for (auto &u : queueUploaders) u = std::make_unique<BufferUploader>(device);
        textureCache = std::make_unique<TextureCache>(nullptr, nullptr, 1, nullptr);
        queue = std::make_unique<WorkloadQueue>();
        WorkloadQueue::External qe;
        qe.device = device;
        qe.worker = workloadWorker.get();
        for (int i = 0; i < 3; i++) qe.uploaders[i] = queueUploaders[i].get();
        qe.sharedResources = &shared;
        qe.rasterShaderCache = shaderCache.get();
        qe.textureCache = textureCache.get();
        qe.shaderLibrary = library.get();
        queue->prepare(qe);
        ring = queue->ring();

        r = std::make_unique<FrameRun>(true);
        gpu.attach(r->state);
        State::External se = r->state.ext;
        se.shaderLibrary = library.get();
        se.workloadQueue = queue.get();
        se.textureCache = textureCache.get();
        // Without pipelines the full sync has no cache to submit its shaders to.
        se.rasterShaderCache = pipelines ? shaderCache.get() : nullptr;
        r->state.setup(se);
        r->warmUp();
    }
    // The newest workload becomes `frame`.
    void setNewest(GameFrame &frame) {
        const uint32_t slot = queue->previousWriteCursor();
        frame.set(ring, &slot, 1);
    }
    // One output frame of `cur`: at weight 1 into the frame buffers' own targets unless told
    // otherwise, as the render thread draws every frame of a workload.
    void render(GameFrame &cur, const GameFrame &prev, float curWeight = 1.0f, float prevWeight = 0.0f, RenderTargetKey overrideKey = {},
                int overridePair = -1, RenderTarget *overrideTarget = nullptr, uint32_t targetNumber = 0, bool matchUploads = false,
                bool tiles = false, bool lookAts = false) {
        const DebuggerRenderer debugger;
        WorkloadQueue::FrameRequest request;
        request.curFrame = &cur;
        request.prevFrame = &prev;
        request.config = &config;
        request.debuggerRenderer = &debugger;
        request.curFrameWeight = curWeight;
        request.prevFrameWeight = prevWeight;
        request.deltaTime = 1.0f / 30.0f;
        request.overrideTargetKey = overrideKey;
        request.overrideTargetFbPairIndex = overridePair;
        request.overrideTarget = overrideTarget;
        request.overrideTargetModifier = targetNumber;
        request.matchUploadsPending = matchUploads;
        request.interpolateTiles = tiles;
        request.interpolateLookAts = lookAts;
        queue->threadRenderFrame(request);
    }
    // Targets, framebuffers and scratch reach their frame size, and the frame's specialised
    // shaders are compiled (on the cache's threads), before anything is counted.
    void settle(GameFrame &cur, const GameFrame &prev) {
        for (int i = 0; i < 4; i++) {
            setNewest(cur);
            render(cur, prev);
        }
        while (shaderCache->queuedCount() != 0) std::this_thread::yield();
        shaderCache->waitForAll();
        render(cur, prev);
    }
};

// The frame rendering pass over the same frame: its CPU time per output frame (recording and
// submission; thread CPU time, so the GPU wait is left out) against interpreting the frame's list
// in the same run, and the host allocations of a steady-state output frame. Argument 1 draws
// through a set-up shader cache; 0 records without pipelines.
void BM_FrameRenderPass(benchmark::State &bench) {
    PassRun run(bench.range(0) != 0);
    if (run.error != nullptr) {
        bench.SkipWithError(run.error);
        return;
    }
    GameFrame prevFrame, curFrame;
    run.settle(curFrame, prevFrame);
    double interpreting = 0.0, rendering = 0.0;
    uint64_t allocated = 0;
    for (auto _ : bench) {
        const double t0 = threadMicroseconds();
        run.r->run();
        const double t1 = threadMicroseconds();
        run.setNewest(curFrame);
        const uint64_t before = allocations.load();
        const double t2 = threadMicroseconds();
        run.render(curFrame, prevFrame);
        const double t3 = threadMicroseconds();
        allocated += allocations.load() - before;
        interpreting += t1 - t0;
        rendering += t3 - t2;
    }
    const double frames = double(bench.iterations());
    bench.counters["interpret_cpu_us"] = interpreting / frames;
    bench.counters["render_pass_cpu_us"] = rendering / frames;
    bench.counters["render_pass_ratio"] = rendering / interpreting;
    bench.counters["allocations_per_frame"] = double(allocated) / frames;
    bench.counters["gpu_ms"] = run.queue->gpuTimer.average();
}
BENCHMARK(BM_FrameRenderPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// An interpolated output frame against a real one, as the render thread draws a game frame of 30
// at a display rate of 60. Every game frame moves all 64 objects; per game frame the same
// workload is drawn once as a real frame (not matched, weight 1: the pass without interpolation),
// then matched against the previous game frame (timed on its own), then drawn as the in-between
// frame (weights 0 and 0.5, into the frame buffer's own target) and as the last frame (weight 1,
// into a stored interpolation target). CPU time of this thread per frame; host allocations of
// the two interpolated frames and the matching.
void BM_InterpolatedFrameRenderPass(benchmark::State &bench) {
    PassRun run(bench.range(0) != 0);
    if (run.error != nullptr) {
        bench.SkipWithError(run.error);
        return;
    }
    GameFrame frames[2];
    uint32_t cur = 0;
    run.settle(frames[cur], frames[cur ^ 1]);
    // The frame buffer all pairs of the frame draw into (the list's colour image).
    const RenderTargetKey shownKey(0x00700000, 320, 2, Framebuffer::Type::Color);
    rhi::RenderMultisampling single;
    single.sampleCount = 1;
    RenderTarget stored(shownKey.address, Framebuffer::Type::Color, single, run.shared.renderTargetManager.usesHDR);
    uint32_t step = 0;
    const auto nextGameFrame = [&] {
        // Every object moves by one unit along x, back and forth.
        step++;
        for (uint32_t m = 0; m < 64; m++) {
            const int16_t x = int16_t(int16_t(m) - 32 + int16_t(step & 1));
            run.r->frame.w32(Matrices + 64 * m + 24, (uint32_t(uint16_t(x)) << 16) | uint16_t(int16_t(-5)));
        }
        run.r->run();
        cur ^= 1;
        run.setNewest(frames[cur]);
    };
    const auto interpolatedPair = [&](bool matchUploads, bool tiles, bool lookAts) {
        const Workload &w = *run.ring[run.queue->previousWriteCursor()];
        const int pair = int(w.fbPairCount) - 1;
        run.render(frames[cur], frames[cur ^ 1], 0.5f, 0.0f, shownKey, pair, nullptr, 0, matchUploads, tiles, lookAts);
        run.render(frames[cur], frames[cur ^ 1], 1.0f, 0.5f, shownKey, pair, &stored, 1, false, tiles, lookAts);
    };
    // Matching, its processors and the stored target settle too.
    for (int i = 0; i < 4; i++) {
        nextGameFrame();
        bool uploads = false, tiles = false, lookAts = false;
        frames[cur].match(run.workloadWorker.get(), run.ring, frames[cur ^ 1], run.queueUploaders[1].get(), uploads, tiles, lookAts);
        interpolatedPair(uploads, tiles, lookAts);
    }
    double real = 0.0, matching = 0.0, interpolated = 0.0;
    uint64_t allocated = 0, matchedFrames = 0;
    for (auto _ : bench) {
        nextGameFrame();
        const double t0 = threadMicroseconds();
        run.render(frames[cur], frames[cur ^ 1]);
        const double t1 = threadMicroseconds();
        const uint64_t before = allocations.load();
        bool uploads = false, tiles = false, lookAts = false;
        frames[cur].match(run.workloadWorker.get(), run.ring, frames[cur ^ 1], run.queueUploaders[1].get(), uploads, tiles, lookAts);
        const double t2 = threadMicroseconds();
        interpolatedPair(uploads, tiles, lookAts);
        const double t3 = threadMicroseconds();
        allocated += allocations.load() - before;
        matchedFrames += frames[cur].matched ? 1 : 0;
        real += t1 - t0;
        matching += t2 - t1;
        interpolated += t3 - t2;
    }
    const double n = double(bench.iterations());
    bench.counters["real_frame_cpu_us"] = real / n;
    bench.counters["interpolated_frame_cpu_us"] = interpolated / (2.0 * n);
    bench.counters["interpolated_to_real"] = interpolated / (2.0 * real);
    bench.counters["match_cpu_us"] = matching / n;
    bench.counters["match_to_real"] = matching / real;
    bench.counters["matched_share"] = double(matchedFrames) / n;
    bench.counters["allocations_per_game_frame"] = double(allocated) / n;
}
BENCHMARK(BM_InterpolatedFrameRenderPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The light manager over one projection whose draws name many distinct light directions (a list
// that rewrites its light every command): the time per direction must not grow with the count.
// The baseline in the same run: the same directions entered as bare keys into a hash map, the
// structure the manager finds them through.
void BM_DistinctLightDirections(benchmark::State &bench) {
    const uint32_t count = uint32_t(bench.range(0));
    std::vector<uint8_t> rdram(1u << 20);
    uint32_t mi = 0;
    State state(rdram.data(), uint32_t(rdram.size()), &mi, nullptr);
    Interpreter interpreter;
    interpreter.setup(&state);
    uint8_t *bytes = state.rsp->lights[0].bytes;
    bytes[0] = bytes[1] = bytes[2] = 200;
    LightManager lights;
    std::unordered_map<uint32_t, size_t> bare;
    double managing = 0.0, baseline = 0.0;
    for (auto _ : bench) {
        const double t0 = threadMicroseconds();
        lights.reset();
        for (uint32_t d = 0; d < count; d++) {
            bytes[8] = uint8_t(d), bytes[9] = uint8_t(d >> 8), bytes[10] = uint8_t(d >> 16);
            lights.processDirLight(&state, 0);
        }
        benchmark::DoNotOptimize(lights.dirLights.data());
        const double t1 = threadMicroseconds();
        bare.clear();
        for (uint32_t d = 0; d < count; d++) {
            bytes[8] = uint8_t(d), bytes[9] = uint8_t(d >> 8), bytes[10] = uint8_t(d >> 16);
            const uint32_t key = uint32_t(bytes[8]) | uint32_t(bytes[9]) << 8 | uint32_t(bytes[10]) << 16;
            bare.try_emplace(key, bare.size());
        }
        benchmark::DoNotOptimize(bare.size());
        const double t2 = threadMicroseconds();
        managing += t1 - t0;
        baseline += t2 - t1;
    }
    const double directions = double(count) * double(bench.iterations());
    bench.counters["directions_per_second"] = benchmark::Counter(directions, benchmark::Counter::kIsRate);
    bench.counters["cpu_ns_per_direction"] = managing * 1e3 / directions;
    bench.counters["bare_map_cpu_ns_per_direction"] = baseline * 1e3 / directions;
    bench.counters["to_bare_map"] = managing / baseline;
}
BENCHMARK(BM_DistinctLightDirections)->Arg(1000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

// The search the hash map replaced, kept here as the reference: every new direction compared
// with each one seen before, so the time per direction grows with their count.
struct ScannedLightSums {
    std::vector<LightManager::DirLightSum> dirLights;

    void processDirLight(const State &state, uint8_t index) {
        const RSP::Light &l = state.rsp->lights[index];
        const float3 color(l.col(0) / 255.0f, l.col(1) / 255.0f, l.col(2) / 255.0f);
        const float3 direction(l.dir(0) / 127.0f, l.dir(1) / 127.0f, l.dir(2) / 127.0f);
        const float weight = pmath::dot(color, color);
        for (LightManager::DirLightSum &sum : dirLights) {
            if (sum.direction == direction) {
                sum.colorSum += color * weight;
                sum.weightSum += weight;
                return;
            }
        }
        dirLights.push_back({direction, color * weight, weight});
    }
};

void BM_DistinctLightDirectionsScanned(benchmark::State &bench) {
    const uint32_t count = uint32_t(bench.range(0));
    std::vector<uint8_t> rdram(1u << 20);
    uint32_t mi = 0;
    State state(rdram.data(), uint32_t(rdram.size()), &mi, nullptr);
    Interpreter interpreter;
    interpreter.setup(&state);
    uint8_t *bytes = state.rsp->lights[0].bytes;
    bytes[0] = bytes[1] = bytes[2] = 200;
    ScannedLightSums lights;
    double managing = 0.0;
    for (auto _ : bench) {
        const double t0 = threadMicroseconds();
        lights.dirLights.clear();
        for (uint32_t d = 0; d < count; d++) {
            bytes[8] = uint8_t(d), bytes[9] = uint8_t(d >> 8), bytes[10] = uint8_t(d >> 16);
            lights.processDirLight(state, 0);
        }
        benchmark::DoNotOptimize(lights.dirLights.data());
        managing += threadMicroseconds() - t0;
    }
    const double directions = double(count) * double(bench.iterations());
    bench.counters["directions_per_second"] = benchmark::Counter(directions, benchmark::Counter::kIsRate);
    bench.counters["cpu_ns_per_direction"] = managing * 1e3 / directions;
}
// 160,000 directions would take a quarter of a minute per pass.
BENCHMARK(BM_DistinctLightDirectionsScanned)->Arg(1000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

namespace {

// The bench frame's calls as the full sync hands them over: the keys the preset lookup builds.
struct HandedOverCalls {
    FrameRun run{true};
    std::vector<const DrawCall *> calls;
    const DrawData *drawData = nullptr;

    HandedOverCalls() {
        const Workload *last = nullptr;
        run.state.workloadQueue().onHandOver = [&](const Workload &w) { last = &w; };
        run.warmUp();
        run.state.workloadQueue().onHandOver = nullptr;
        for (uint32_t p = 0; p < last->fbPairCount; p++) {
            const FramebufferPair &pair = last->fbPairs[p];
            for (uint32_t j = 0; j < pair.projectionCount; j++) {
                for (uint32_t g = 0; g < pair.projections[j].gameCallCount; g++) calls.push_back(&pair.projections[j].gameCalls[g].callDesc);
            }
        }
        drawData = &last->drawData;
    }
};

// `fromDrawCall` and `findMaterialsInCache` for every call of the frame with the empty libraries
// the game runs with, against a floor in the same run: XXH3-64 of the same 88-byte keys and two
// hash-map finds per call. The frame's 240 calls share one draw state; arguments 1 and 2 make
// each call's key distinct (its last tile slot numbered), as a frame of varied states would.
// Argument 0: the frame's keys, resolved before; 1: 240 distinct keys, resolved before; 2: 240
// distinct keys new to a cache cleared (untimed) before every frame. Building the keys alone is
// timed as well.
void BM_PresetLookup(benchmark::State &bench) {
    const bool distinct = bench.range(0) != 0, newKeys = bench.range(0) == 2;
    HandedOverCalls frame;
    PresetDrawCallLibrary library;
    const PresetMaterialLibrary materials;
    const auto keyOf = [&](size_t i) {
        DrawCallKey key = DrawCallKey::fromDrawCall(*frame.calls[i], *frame.drawData, nullptr);
        if (distinct) key.tmemHashes[7] = i + 1;
        return key;
    };
    std::vector<DrawCallKey> keys;
    for (size_t i = 0; i < frame.calls.size(); i++) keys.push_back(keyOf(i));
    std::unordered_map<uint64_t, bool> searched;
    std::unordered_map<uint64_t, std::vector<uint32_t>> entries;
    for (const DrawCallKey &key : keys) {
        searched[key.hash()] = true;
        library.findMaterialsInCache(key, materials);
    }
    double lookupUs = 0.0, floorUs = 0.0, keyUs = 0.0;
    uint64_t allocated = 0;
    size_t found = 0;
    for (auto _ : bench) {
        if (newKeys) library.clearCache();
        const uint64_t before = allocations.load();
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < frame.calls.size(); i++) found += library.findMaterialsInCache(keyOf(i), materials).size();
        const auto t1 = std::chrono::steady_clock::now();
        allocated += allocations.load() - before;
        for (const DrawCallKey &key : keys) {
            const uint64_t h = XXH3_64bits(&key, sizeof(key));
            found += searched.find(h) != searched.end();
            found += entries.find(h) != entries.end();
        }
        const auto t2 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < frame.calls.size(); i++) found += keyOf(i).tmemHashes[0] != 0;
        const auto t3 = std::chrono::steady_clock::now();
        lookupUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        floorUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        keyUs += std::chrono::duration<double, std::micro>(t3 - t2).count();
    }
    benchmark::DoNotOptimize(found);
    const double lookups = double(bench.iterations()) * double(frame.calls.size());
    bench.counters["key_ns_per_call"] = keyUs * 1e3 / lookups;
    bench.counters["calls"] = double(frame.calls.size());
    bench.counters["distinct_keys"] = double(searched.size());
    bench.counters["lookup_ns_per_call"] = lookupUs * 1e3 / lookups;
    bench.counters["floor_ns_per_call"] = floorUs * 1e3 / lookups;
    bench.counters["lookup_to_floor"] = lookupUs / floorUs;
    bench.counters["allocations_per_call"] = double(allocated) / lookups;
}
BENCHMARK(BM_PresetLookup)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Heap bytes `searchedKeyMap` holds per distinct key hash once many have been seen: what an
// empty library keeps for every draw-call state the game has drawn.
void BM_SearchedKeyMapBytes(benchmark::State &bench) {
    const uint64_t distinct = uint64_t(bench.range(0));
    const PresetMaterialLibrary materials;
    double bytes = 0.0;
    for (auto _ : bench) {
        const size_t before = mallinfo2().uordblks;
        {
            PresetDrawCallLibrary library;
            DrawCallKey key;
            for (uint64_t i = 0; i < distinct; i++) {
                key.tmemHashes[0] = i + 1;
                library.findMaterialsInCache(key, materials);
            }
            bytes = double(mallinfo2().uordblks - before);
            benchmark::DoNotOptimize(library.searchedKeyMap.size());
        }
    }
    bench.counters["bytes_per_key"] = bytes / double(distinct);
}
BENCHMARK(BM_SearchedKeyMapBytes)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The preset steps of the full sync with the empty libraries (every call keyed and looked up,
// the light libraries walked) against the whole full sync of the same frame, CPU time of the
// calling thread, without the GPU.
void BM_PresetShareOfFullSync(benchmark::State &bench) {
    FrameRun r(false);
    State &state = r.state;
    const Workload *last = nullptr;
    state.workloadQueue().onHandOver = [&](const Workload &w) { last = &w; };
    r.warmUp();
    double syncUs = 0.0, presetUs = 0.0;
    size_t found = 0;
    for (auto _ : bench) {
        r.run();
        const double t0 = threadMicroseconds();
        state.fullSync();
        const double t1 = threadMicroseconds();
        for (const auto &[name, preset] : state.presetLights.presets) found += preset.lights.size();
        for (uint32_t p = 0; p < last->fbPairCount; p++) {
            const FramebufferPair &pair = last->fbPairs[p];
            for (uint32_t j = 0; j < pair.projectionCount; j++) {
                for (uint32_t g = 0; g < pair.projections[j].gameCallCount; g++) {
                    const DrawCallKey key = DrawCallKey::fromDrawCall(pair.projections[j].gameCalls[g].callDesc, last->drawData, nullptr);
                    found += state.presetDrawCalls.findMaterialsInCache(key, state.presetMaterials).size();
                }
            }
        }
        const double t2 = threadMicroseconds();
        syncUs += t1 - t0;
        presetUs += t2 - t1;
    }
    benchmark::DoNotOptimize(found);
    const double frames = double(bench.iterations());
    bench.counters["full_sync_cpu_us"] = syncUs / frames;
    bench.counters["preset_steps_cpu_us"] = presetUs / frames;
    bench.counters["preset_share_percent"] = presetUs / syncUs * 100.0;
}
BENCHMARK(BM_PresetShareOfFullSync)->Unit(benchmark::kMicrosecond);

// One developer-interface frame (the Game editor with the Debugger tab selected and the tree open
// down to the first call) over the frame's last workload, against the full sync of the same
// frame, CPU time of the calling thread. The interface draws into a headless ImGui context.
void BM_InspectShareOfFullSync(benchmark::State &bench) {
    FrameRun r(false);
    State &state = r.state;
    TextureCache cache(nullptr, nullptr, 0, nullptr);
    state.ext.textureCache = &cache;
    uint32_t lastSlot = 0;
    state.workloadQueue().onHandOver = [&](const Workload &w) {
        for (uint32_t i = 0; i < WorkloadQueue::WorkloadCount; i++) {
            if (state.workloadQueue().workloads[i].get() == &w) lastSlot = i;
        }
    };
    r.warmUp();
    PresentQueue &queue = state.presentQueue();
    queue.inspector = std::make_unique<Inspector>(nullptr, nullptr, UserConfiguration::GraphicsAPI::Vulkan, nullptr);
    ImGui::GetIO().DisplaySize = ImVec2(1280, 4000);
    ImGui::LoadIniSettingsFromMemory("[Window][Game editor]\nPos=0,0\nSize=1200,3900\n");
    // The tab is selected from the frame after the first jump.
    for (int i = 0; i < 3; i++) {
        state.debuggerInspector.jumpToSelection = true;
        state.inspectedWorkloadSlot = lastSlot;
        state.inspect();
    }
    double syncUs = 0.0, inspectUs = 0.0;
    for (auto _ : bench) {
        r.run();
        const double t0 = threadMicroseconds();
        state.fullSync();
        const double t1 = threadMicroseconds();
        state.debuggerInspector.selectedCall = {};
        state.debuggerInspector.jumpToSelection = true;
        state.inspectedWorkloadSlot = lastSlot;
        state.inspect();
        const double t2 = threadMicroseconds();
        syncUs += t1 - t0;
        inspectUs += t2 - t1;
    }
    queue.inspector.reset();
    const double frames = double(bench.iterations());
    bench.counters["full_sync_cpu_us"] = syncUs / frames;
    bench.counters["inspect_cpu_us"] = inspectUs / frames;
    bench.counters["inspect_share_percent"] = inspectUs / syncUs * 100.0;
}
BENCHMARK(BM_InspectShareOfFullSync)->Unit(benchmark::kMicrosecond);

} // namespace
