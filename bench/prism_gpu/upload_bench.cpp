// Upload throughput of the buffer uploader against memcpy of the same bytes, and host
// allocations of a steady-state frame of uploads (counted through a replaced operator new).
#include <benchmark/benchmark.h>

#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/render_worker.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {
std::atomic<uint64_t> allocationCount{0};
}

void *operator new(size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void *operator new[](size_t size) { return operator new(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }

namespace {

struct Gpu {
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    Gpu() {
        renderInterface = rhi::CreateVulkanInterface(nullptr);
        if (renderInterface) device = renderInterface->createDevice();
    }
};

Gpu &gpu() {
    static Gpu instance;
    return instance;
}

void BM_Memcpy(benchmark::State &state) {
    const size_t bytes = size_t(state.range(0));
    std::vector<uint8_t> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// One upload of `bytes` into a storage pair, with the worker and uploader that carry it.
struct SingleUpload {
    explicit SingleUpload(size_t bytes)
        : worker(gpu().device.get(), "Bench", rhi::RenderCommandListType::DIRECT), uploader(gpu().device.get()),
          src(bytes, 1), list{{src.data(), 0, bytes, 1, rhi::RenderBufferFlag::STORAGE, {}, &pair}} {}
    Prism::RenderWorker worker;
    Prism::BufferUploader uploader;
    Prism::BufferPair pair;
    std::vector<uint8_t> src;
    std::vector<Prism::BufferUploader::Upload> list;
};

// The uploader's CPU side: submit, and wait for its thread to copy into the upload buffer.
void BM_UploaderCopy(benchmark::State &state) {
    const size_t bytes = size_t(state.range(0));
    if (!gpu().device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    SingleUpload u(bytes);
    for (auto _ : state) {
        u.uploader.submit(&u.worker, u.list);
        u.uploader.wait();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// One batch as the renderer records it: submit, the copies on the worker's list, then wait for
// the uploader's thread and for the GPU.
void uploadFrame(Prism::RenderWorker &worker, Prism::BufferUploader &uploader, const std::vector<Prism::BufferUploader::Upload> &list) {
    uploader.submit(&worker, list);
    worker.commandList->begin();
    uploader.commandListBeforeBarriers(&worker);
    uploader.commandListCopyResources(&worker);
    uploader.commandListAfterBarriers(&worker);
    uploader.wait();
    worker.commandList->end();
    worker.execute();
    worker.wait();
}

// A whole upload: CPU copy, the GPU copy into the GPU-local buffer, submission and fence wait.
void BM_UploadToGpu(benchmark::State &state) {
    const size_t bytes = size_t(state.range(0));
    if (!gpu().device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    SingleUpload u(bytes);
    for (auto _ : state) uploadFrame(u.worker, u.uploader, u.list);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// Steady state: a frame of six uploads of draw data into pairs that are already big enough.
void BM_SteadyStateFrameAllocations(benchmark::State &state) {
    if (!gpu().device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    Prism::RenderWorker worker(gpu().device.get(), "Bench", rhi::RenderCommandListType::DIRECT);
    Prism::BufferUploader uploader(gpu().device.get());
    std::vector<Prism::BufferPair> pairs(6);
    std::vector<std::vector<uint8_t>> arrays;
    std::vector<Prism::BufferUploader::Upload> list;
    const size_t sizes[6] = {128 * 1024, 64 * 1024, 20000, 4096, 96 * 1024, 512};
    for (int i = 0; i < 6; i++) {
        arrays.emplace_back(sizes[i], uint8_t(i));
        list.push_back({arrays.back().data(), 0, sizes[i] / 16, 16, rhi::RenderBufferFlag::STORAGE | rhi::RenderBufferFlag::FORMATTED,
                        {rhi::RenderFormat::R32_UINT}, &pairs[size_t(i)]});
    }
    auto frame = [&](size_t shrink) {
        for (size_t i = 0; i < list.size(); i++) list[i].end = (sizes[i] / 16) - shrink; // the element count varies a little per frame
        uploadFrame(worker, uploader, list);
    };
    for (size_t warm = 0; warm < 3; warm++) frame(warm);
    uint64_t frames = 0;
    const uint64_t before = allocationCount.load();
    for (auto _ : state) frame(frames++ % 8);
    state.counters["allocs_per_frame"] = double(allocationCount.load() - before) / double(std::max<uint64_t>(frames, 1));
}

} // namespace

BENCHMARK(BM_Memcpy)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20);
BENCHMARK(BM_UploaderCopy)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)->UseRealTime();
BENCHMARK(BM_UploadToGpu)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)->UseRealTime();
BENCHMARK(BM_SteadyStateFrameAllocations)->UseRealTime();
