// The texture cache against the least work each of its operations must do: a batch of decoded
// uploads against the same copies and dispatches recorded straight on the rhi; queueing an upload
// while the upload thread runs against a locked push of a 4 KiB copy; a frame of texture-map
// lookups and one eviction at 4,000 slots against bare hash-map finds; and loading pack images
// against stb's decode alone and a plain copy of the file. Ratios are reported as counters.

#include <benchmark/benchmark.h>

#include <stb_image.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <unordered_map>
#include <vector>

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/shader_records.h"
#include "prism/texture_cache/texture_cache.h"
#include "texture_file_builders.h"
#include "texture_cache_probe.h"

namespace {

using namespace Prism;
using Clock = std::chrono::steady_clock;
using RL = rhi::RenderTextureLayout;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The device (lavapipe in CI), the cache's two workers and the shader library.
struct Gpu {
    std::unique_ptr<rhi::RenderInterface> renderInterface = rhi::CreateVulkanInterface(nullptr);
    std::unique_ptr<rhi::RenderDevice> device = renderInterface ? renderInterface->createDevice() : nullptr;
    std::unique_ptr<RenderWorker> direct, copy;
    std::unique_ptr<ShaderLibrary> library;

    Gpu() {
        if (!device) return;
        direct = std::make_unique<RenderWorker>(device.get(), "Texture Direct", rhi::RenderCommandListType::DIRECT);
        copy = std::make_unique<RenderWorker>(device.get(), "Texture Copy", rhi::RenderCommandListType::COPY);
        library = std::make_unique<ShaderLibrary>(false, false);
        if (library->setupCommonShaders(renderInterface.get(), device.get()) != 0) device.reset();
    }
    ~Gpu() {
        library.reset();
        copy.reset();
        direct.reset();
    }
};

Gpu &gpu() {
    static Gpu instance;
    return instance;
}

// 32x32 16-bit RGBA texels at TMEM word 0, as a game's texture load leaves them.
LoadTile rgba16Tile() {
    LoadTile tile;
    tile.fmt = 0;
    tile.siz = 2;
    tile.line = 8;
    tile.tmem = 0;
    return tile;
}

std::vector<uint8_t> randomTMEM(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(TMEMByteCount);
    for (auto &b : bytes) b = uint8_t(rng());
    return bytes;
}

constexpr uint32_t BatchSize = 64, Side = 32;

// The cache's path: 64 decoded uploads queued, then waitForGPUUploads.
Clock::duration cacheBatch(TextureCache &cache, const std::vector<uint8_t> &tmem, uint64_t &hash, uint64_t frame) {
    const LoadTile tile = rgba16Tile();
    const auto t0 = Clock::now();
    for (uint32_t i = 0; i < BatchSize; i++) cache.queueGPUUploadTMEM(hash++, frame, tmem.data(), int(tmem.size()), Side, Side, 0, tile, true);
    cache.waitForGPUUploads();
    const auto t1 = Clock::now();
    // Out of the timing: every texture of the batch is evicted and deleted.
    std::vector<uint64_t> evicted;
    cache.evict(frame + 1000, evicted);
    cache.incrementLock();
    cache.decrementLock();
    return t1 - t0;
}

// The same textures, copies and dispatches recorded on the rhi directly: staging buffers and
// descriptor sets made once, one copy submission signalling the decode submission.
struct DirectBatch {
    Gpu &g;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> staging;
    std::vector<std::unique_ptr<rhi::RenderDescriptorSet>> sets;
    std::unique_ptr<rhi::RenderCommandSemaphore> semaphore;

    explicit DirectBatch(Gpu &g) : g(g) {
        semaphore = g.device->createCommandSemaphore();
        for (uint32_t i = 0; i < BatchSize; i++) {
            staging.push_back(g.device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(TMEMByteCount)));
            rhi::RenderDescriptorSetDesc desc;
            desc.ranges = {rhi::RenderDescriptorRange{rhi::RenderDescriptorRangeType::TEXTURE, 1, 1},
                           rhi::RenderDescriptorRange{rhi::RenderDescriptorRangeType::READ_WRITE_TEXTURE, 1, 2}};
            sets.push_back(g.device->createDescriptorSet(desc));
        }
    }

    Clock::duration run(const std::vector<uint8_t> &tmem) {
        const LoadTile tile = rgba16Tile();
        const auto t0 = Clock::now();
        std::vector<std::unique_ptr<rhi::RenderTexture>> raw(BatchSize), decoded(BatchSize);
        std::vector<std::unique_ptr<rhi::RenderTextureView>> views(BatchSize);
        std::vector<rhi::RenderTextureBarrier> copyBarriers, decodeBarriers, finalBarriers;
        rhi::RenderCommandList *copyList = g.copy->commandList.get();
        copyList->begin();
        for (uint32_t i = 0; i < BatchSize; i++) {
            raw[i] = g.device->createTexture(rhi::RenderTextureDesc::Texture1D(TMEMByteCount, 1, TextureFormatTMEM));
            rhi::RenderTextureViewDesc viewDesc;
            viewDesc.dimension = rhi::RenderTextureViewDimension::TEXTURE_1D;
            views[i] = raw[i]->createTextureView(viewDesc);
            std::memcpy(staging[i]->map(), tmem.data(), TMEMByteCount);
            staging[i]->unmap();
            copyBarriers.push_back({raw[i].get(), RL::COPY_DEST});
        }
        copyList->barriers(rhi::RenderBarrierStage::COPY, copyBarriers);
        for (uint32_t i = 0; i < BatchSize; i++) {
            rhi::RenderTextureCopyLocation location;
            location.texture = raw[i].get();
            location.buffer = staging[i].get();
            location.bufferRowWidth = TMEMByteCount;
            copyList->copyBufferToTexture(location, rhi::RenderBox{0, 0, 0, TMEMByteCount, 1, 1});
            decodeBarriers.push_back({raw[i].get(), RL::SHADER_READ});
            decoded[i] = g.device->createTexture(rhi::RenderTextureDesc::Texture2D(Side, Side, 1, TextureFormatRGBA, rhi::RenderTextureFlag::UNORDERED_ACCESS));
            sets[i]->setTexture(0, raw[i].get(), RL::SHADER_READ, views[i].get());
            sets[i]->setTexture(1, decoded[i].get(), RL::GENERAL);
            decodeBarriers.push_back({decoded[i].get(), RL::GENERAL});
        }
        copyList->end();
        g.copy->execute(nullptr, semaphore.get(), false);

        rhi::RenderCommandList *list = g.direct->commandList.get();
        list->begin();
        list->barriers(rhi::RenderBarrierStage::GRAPHICS_AND_COMPUTE, decodeBarriers);
        const ShaderRecord &decode = g.library->textureDecode;
        for (uint32_t i = 0; i < BatchSize; i++) {
            TextureDecodeCB constants;
            constants.Resolution = {Side, Side};
            constants.fmt = tile.fmt;
            constants.siz = tile.siz;
            constants.address = uint32_t(tile.tmem) * 8;
            constants.stride = uint32_t(tile.line) * 8;
            list->setPipeline(decode.pipeline.get());
            list->setComputePipelineLayout(decode.pipelineLayout.get());
            list->setComputePushConstants(0, &constants);
            list->setComputeDescriptorSet(sets[i].get(), 0);
            list->dispatch((Side + 7) / 8, (Side + 7) / 8, 1);
            finalBarriers.push_back({decoded[i].get(), RL::SHADER_READ});
        }
        list->barriers(rhi::RenderBarrierStage::GRAPHICS_AND_COMPUTE, finalBarriers);
        list->end();
        g.direct->execute(semaphore.get(), nullptr, true);
        g.direct->wait();
        return Clock::now() - t0;
    }
};

void BM_DecodedUploadBatch(benchmark::State &bench) {
    Gpu &g = gpu();
    if (!g.device) {
        bench.SkipWithError("no Vulkan device");
        return;
    }
    const std::vector<uint8_t> tmem = randomTMEM(1);
    TextureCache cache(g.direct.get(), g.copy.get(), 1, g.library.get());
    DirectBatch direct(g);
    uint64_t hash = 1, frame = 1;
    // One unmeasured round of each: the driver's one-time set-up and the cache's buffers.
    cacheBatch(cache, tmem, hash, frame);
    frame += 2000;
    direct.run(tmem);
    Clock::duration cached{}, straight{};
    for (auto _ : bench) {
        cached += cacheBatch(cache, tmem, hash, frame);
        frame += 2000;
        straight += direct.run(tmem);
    }
    const double n = double(bench.iterations());
    bench.counters["cache_us"] = microseconds(cached) / n;
    bench.counters["rhi_us"] = microseconds(straight) / n;
    bench.counters["cache_to_rhi_ratio"] = microseconds(cached) / microseconds(straight);
}
BENCHMARK(BM_DecodedUploadBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// queueGPUUploadTMEM while the upload thread works on the calls before it, against the least a
// queue of such uploads takes: a 4 KiB copy pushed under a mutex.
void BM_QueueUploadMidBatch(benchmark::State &bench) {
    Gpu &g = gpu();
    if (!g.device) {
        bench.SkipWithError("no Vulkan device");
        return;
    }
    const std::vector<uint8_t> tmem = randomTMEM(2);
    const LoadTile tile = rgba16Tile();
    TextureCache cache(g.direct.get(), g.copy.get(), 1, g.library.get());
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> pushed;
    uint64_t hash = 1, frame = 1, calls = 0;
    Clock::duration queued{}, locked{};
    for (auto _ : bench) {
        const auto t0 = Clock::now();
        for (uint32_t i = 0; i < BatchSize; i++) cache.queueGPUUploadTMEM(hash++, frame, tmem.data(), int(tmem.size()), Side, Side, 0, tile, false);
        const auto t1 = Clock::now();
        for (uint32_t i = 0; i < BatchSize; i++) {
            std::lock_guard lock(mutex);
            pushed.emplace_back(tmem.begin(), tmem.end());
        }
        const auto t2 = Clock::now();
        queued += t1 - t0;
        locked += t2 - t1;
        calls += BatchSize;
        bench.PauseTiming();
        pushed.clear();
        cache.waitForGPUUploads();
        std::vector<uint64_t> evicted;
        cache.evict(frame + 1000, evicted);
        cache.incrementLock();
        cache.decrementLock();
        frame += 2000;
        bench.ResumeTiming();
    }
    bench.counters["queue_ns"] = microseconds(queued) * 1000.0 / double(calls);
    bench.counters["locked_push_ns"] = microseconds(locked) * 1000.0 / double(calls);
    bench.counters["queue_to_push_ratio"] = microseconds(queued) / microseconds(locked);
}
BENCHMARK(BM_QueueUploadMidBatch)->Unit(benchmark::kMillisecond);

// A frame at 4,000 slots: 500 textures used (each slot every eighth frame, so nothing reaches
// its eviction age) and one eviction pass, against 500 finds in a hash map of 4,000 entries.
void BM_FrameOfUses(benchmark::State &bench) {
    constexpr uint32_t Slots = 4000, Uses = 500;
    TextureCache cache(nullptr, nullptr, 1, nullptr);
    std::unordered_map<uint64_t, uint32_t> plain;
    std::vector<uint64_t> hashes(Slots);
    std::mt19937_64 rng(3);
    for (uint32_t i = 0; i < Slots; i++) {
        hashes[i] = rng();
        auto *texture = new Texture();
        texture->width = texture->height = Side;
        TextureCacheProbe::map(cache).add(hashes[i], 0, texture);
        plain[hashes[i]] = i;
    }
    std::vector<uint64_t> evictedHashes;
    uint64_t frame = 0, evicted = 0;
    Clock::duration evicting{};
    const auto useFrame = [&](uint64_t f) {
        uint32_t slot;
        float2 scale;
        float3 sizes;
        bool replaced, mipmaps, half;
        for (uint32_t i = 0; i < Uses; i++) cache.useTexture(hashes[(f % 8) * Uses + i], f, slot, scale, sizes, replaced, mipmaps, half);
        const auto t = Clock::now();
        if (cache.evict(f, evictedHashes)) evicted += evictedHashes.size();
        evicting += Clock::now() - t;
    };
    for (; frame < 16; frame++) useFrame(frame);
    evicting = {};
    Clock::duration frames{}, finds{};
    uint64_t found = 0;
    for (auto _ : bench) {
        const auto t0 = Clock::now();
        useFrame(frame);
        const auto t1 = Clock::now();
        for (uint32_t i = 0; i < Uses; i++) {
            const auto it = plain.find(hashes[(frame % 8) * Uses + i]);
            found += it != plain.end() ? it->second : 0;
        }
        benchmark::DoNotOptimize(found);
        const auto t2 = Clock::now();
        frames += t1 - t0;
        finds += t2 - t1;
        frame++;
    }
    const double n = double(bench.iterations());
    bench.counters["frame_us"] = microseconds(frames) / n;
    bench.counters["of_which_evict_us"] = microseconds(evicting) / n;
    bench.counters["finds_us"] = microseconds(finds) / n;
    bench.counters["frame_to_finds_ratio"] = microseconds(frames) / microseconds(finds);
    bench.counters["evicted"] = double(evicted);
}
BENCHMARK(BM_FrameOfUses)->Unit(benchmark::kMicrosecond);

// loadTextureFromBytes with its copies run on the GPU, for a 1024x1024 PNG (against stb's decode
// alone) and a BC1 DDS with its eleven levels (against a copy of the file's bytes).
void BM_LoadPackImage(benchmark::State &bench) {
    Gpu &g = gpu();
    if (!g.device) {
        bench.SkipWithError("no Vulkan device");
        return;
    }
    const bool isPNG = bench.range(0) == 0;
    constexpr uint32_t Size = 1024;
    const std::vector<uint8_t> file = isPNG ? prism_files::png(Size, Size, prism_files::rgbaImage(Size, Size, 4)) : prism_files::dds(71, Size, Size, 11);
    std::vector<uint8_t> copied(file.size());
    const auto load = [&] {
        std::unique_ptr<rhi::RenderBuffer> staging;
        g.direct->commandList->begin();
        std::unique_ptr<Texture> texture(TextureCache::loadTextureFromBytes(g.device.get(), g.direct->commandList.get(), file, staging, "bench"));
        g.direct->commandList->end();
        g.direct->execute();
        g.direct->wait();
        return texture != nullptr;
    };
    // The first load of a kind pays the driver's one-time set-up; it is not measured.
    if (!load()) {
        bench.SkipWithError("image refused");
        return;
    }
    Clock::duration loading{}, baseline{};
    for (auto _ : bench) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(load());
        const auto t1 = Clock::now();
        if (isPNG) {
            int w = 0, h = 0, channels = 0;
            stbi_uc *pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &channels, 4);
            benchmark::DoNotOptimize(pixels);
            stbi_image_free(pixels);
        } else {
            std::memcpy(copied.data(), file.data(), file.size());
            benchmark::DoNotOptimize(copied.data());
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        loading += t1 - t0;
        baseline += t2 - t1;
    }
    const double n = double(bench.iterations());
    bench.counters["file_bytes"] = double(file.size());
    bench.counters["load_us"] = microseconds(loading) / n;
    bench.counters[isPNG ? "stb_decode_us" : "file_copy_us"] = microseconds(baseline) / n;
    bench.counters[isPNG ? "load_to_stb_ratio" : "load_to_copy_ratio"] = microseconds(loading) / microseconds(baseline);
}
// Argument 0: PNG; 1: BC1 DDS.
BENCHMARK(BM_LoadPackImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
