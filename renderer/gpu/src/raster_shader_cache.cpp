/*
 * Builds a raster pipeline for each submitted shader description on background threads and serves
 * an ubershader pipeline until that build is finished. submit drops repeats by hash and queues the
 * rest, a CompilationThread takes a description and stores the result in shaderMap, and
 * drawPipeline looks there first. Separate mutexes guard the submitted hashes, the queue with its
 * active count, and the finished map. setup has to come before the first submit, because a worker
 * discards a description it meets earlier. To empty the cache, call waitForAll before destroyAll,
 * or a build still running could add its shader afterwards.
 */
#include "prism/gpu/raster_shader_cache.h"

#include "prism/common/thread.h"

#include <cstdio>

namespace Prism {

uint32_t RasterShaderCache::compilationThreadCount(uint32_t hardwareThreads) { return hardwareThreads < 2 ? 1 : hardwareThreads / 2; }

// The test keeps the unsigned subtraction from wrapping at 0 or 1: 8 hardware threads give 6,
// while 0, 1 and 2 all give 1.
uint32_t RasterShaderCache::uberPipelineThreadCount(uint32_t hardwareThreads) { return hardwareThreads < 3 ? 1 : hardwareThreads - 2; }

RasterShaderCache::RasterShaderCache(uint32_t threadCount_, uint32_t uberThreadCount_) : threadCount(threadCount_), uberThreadCount(uberThreadCount_) {
    // Set before the threads start, since each one lowers the count when it reaches its wait. It
    // begins at threadCount, so threads that have not got that far count as busy.
    descriptionQueueActiveCount = int32_t(threadCount);
    for (uint32_t i = 0; i < threadCount; i++) compilationThreads.push_back(std::make_unique<CompilationThread>(this));
}

RasterShaderCache::~RasterShaderCache() {
    // Joins the workers first, because they use the map, the queue, the optimizer cache and the
    // ubershader released below.
    compilationThreads.clear();
    shaderMap.clear();
    submittedShaders.clear();
    descriptionQueue.clear();
    optimizerCache = {};
    shaderUber.reset();
}

RasterShaderCache::CompilationThread::CompilationThread(RasterShaderCache *cache) : shaderCache(cache) {
    // Running before the thread exists, so a stop request can never be overwritten by it.
    threadRunning = true;
    thread = std::make_unique<std::thread>(&CompilationThread::loop, this);
}

RasterShaderCache::CompilationThread::~CompilationThread() {
    {
        // Cleared under the queue's mutex: a thread between its check and its wait cannot miss it.
        std::lock_guard<std::mutex> lock(shaderCache->descriptionQueueMutex);
        threadRunning = false;
    }
    // All threads share this condition variable, so waking just one could reach a thread that is
    // not the one being stopped.
    shaderCache->descriptionQueueChanged.notify_all();
    thread->join();
}

void RasterShaderCache::CompilationThread::loop() {
    Thread::setCurrentThreadName("Prism Shader");
    Thread::setCurrentThreadPriority(Thread::Priority::Lowest);
    RasterShaderCache &cache = *shaderCache;
    while (threadRunning) {
        ShaderDescription desc;
        {
            std::unique_lock<std::mutex> lock(cache.descriptionQueueMutex);
            cache.descriptionQueueActiveCount--;
            cache.descriptionQueueChanged.wait(lock, [&] { return !threadRunning || !cache.descriptionQueue.empty(); });
            // Raised under the same lock that pops the item, so an outside reader can't see an
            // empty queue and a zero count while a build is about to start.
            cache.descriptionQueueActiveCount++;
            if (cache.descriptionQueue.empty()) continue;
            desc = cache.descriptionQueue.front();
            cache.descriptionQueue.pop_front();
        }
        if (cache.shaderUber == nullptr || cache.shaderUber->pipelineLayout == nullptr || !cache.optimizerCache.ready()) {
            fprintf(stderr, "[TEZO/Prism] A raster shader was submitted before the shader cache was set up.\n");
            continue;
        }
        // Built with no lock held, so workers compile in parallel and getGPUShader waits only for
        // the short insert below.
        auto shader = std::make_unique<RasterShader>(cache.device, desc, cache.shaderUber->pipelineLayout.get(), cache.shaderFormat, cache.multisampling,
                                                     cache.optimizerCache);
        // A failed build stays submitted (so it is not rebuilt every frame) and is never returned.
        if (!shader->pipeline) continue;
        std::lock_guard<std::mutex> lock(cache.shaderMapMutex);
        cache.shaderMap[desc.hash()] = std::move(shader);
    }
}

void RasterShaderCache::setup(rhi::RenderDevice *device_, rhi::RenderShaderFormat shaderFormat_, const ShaderLibrary &library,
                              const rhi::RenderMultisampling &multisampling_) {
    device = device_;
    shaderFormat = shaderFormat_;
    multisampling = multisampling_;
    shaderUber = std::make_unique<RasterShaderUber>(device, shaderFormat, multisampling, library, uberThreadCount);
    optimizerCache = {};
    if (shaderFormat == rhi::RenderShaderFormat::SPIRV) optimizerCache.initialize();
}

void RasterShaderCache::submit(const ShaderDescription &desc) {
    const uint64_t hash = desc.hash();
    {
        std::lock_guard<std::mutex> lock(submissionMutex);
        bool &submitted = submittedShaders[hash];
        if (submitted) return;
        submitted = true;
    }
    {
        std::lock_guard<std::mutex> lock(descriptionQueueMutex);
        descriptionQueue.push_back(desc);
    }
    descriptionQueueChanged.notify_all();
}

RasterShader *RasterShaderCache::getGPUShader(const ShaderDescription &desc) {
    const uint64_t hash = desc.hash();
    std::lock_guard<std::mutex> lock(shaderMapMutex);
    auto it = shaderMap.find(hash);
    return it == shaderMap.end() ? nullptr : it->second.get();
}

const rhi::RenderPipeline *RasterShaderCache::drawPipeline(const ShaderDescription &desc, bool ubershadersOnly) {
    if (!ubershadersOnly) {
        if (RasterShader *shader = getGPUShader(desc)) return shader->pipeline.get();
    }
    return shaderUber ? shaderUber->getPipeline(desc) : nullptr;
}

uint32_t RasterShaderCache::shaderCount() {
    std::lock_guard<std::mutex> lock(shaderMapMutex);
    return uint32_t(shaderMap.size());
}

uint32_t RasterShaderCache::queuedCount() {
    std::lock_guard<std::mutex> lock(descriptionQueueMutex);
    return uint32_t(descriptionQueue.size());
}

void RasterShaderCache::waitForAll() {
    {
        std::lock_guard<std::mutex> lock(descriptionQueueMutex);
        // Discards work that has not started. The hashes stay in submittedShaders, so submit
        // ignores these descriptions until destroyAll clears them.
        descriptionQueue = {};
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(descriptionQueueMutex);
            if (descriptionQueueActiveCount <= 0) return;
        }
        std::this_thread::yield();
    }
}

void RasterShaderCache::destroyAll() {
    {
        std::lock_guard<std::mutex> lock(shaderMapMutex);
        shaderMap.clear();
    }
    std::lock_guard<std::mutex> lock(submissionMutex);
    submittedShaders.clear();
}

} // namespace Prism
