// Builds a specialised raster pipeline per distinct ShaderDescription on background threads and
// owns the uber shader that draws every call until its specialised pipeline is ready.
#pragma once

#include "prism/gpu/raster_shader.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Prism {

class RasterShaderCache {
  public:
    // Thread counts for a host with `hardwareThreads` threads (0 counts as 1).
    static uint32_t compilationThreadCount(uint32_t hardwareThreads);
    static uint32_t uberPipelineThreadCount(uint32_t hardwareThreads);

    RasterShaderCache(uint32_t threadCount, uint32_t uberThreadCount);
    ~RasterShaderCache();
    RasterShaderCache(const RasterShaderCache &) = delete;
    RasterShaderCache &operator=(const RasterShaderCache &) = delete;

    // New uber shader (building in the background) and freshly parsed sources. Call before the
    // first submission and, later, only while no thread compiles (after waitForAll).
    void setup(rhi::RenderDevice *device, rhi::RenderShaderFormat shaderFormat, const ShaderLibrary &library, const rhi::RenderMultisampling &multisampling);
    // Queues the description unless it was submitted since the last destroyAll.
    void submit(const ShaderDescription &desc);
    // The finished shader, or null while it is queued or compiling, or when its build failed.
    RasterShader *getGPUShader(const ShaderDescription &desc);
    RasterShaderUber *getGPUShaderUber() const { return shaderUber.get(); }
    // The pipeline a draw with this description binds: its specialised pipeline when ready (and
    // not `ubershadersOnly`), else the uber pipeline for its depth and coverage state. Null only
    // when neither exists; such a draw must be skipped.
    const rhi::RenderPipeline *drawPipeline(const ShaderDescription &desc, bool ubershadersOnly);
    uint32_t shaderCount();
    // Drops the queued descriptions and returns when no thread is compiling.
    void waitForAll();
    // Forgets every shader and submission, so later submissions compile again.
    void destroyAll();
    // Descriptions waiting for a thread.
    uint32_t queuedCount();

  private:
    struct CompilationThread {
        RasterShaderCache *shaderCache;
        std::unique_ptr<std::thread> thread;
        std::atomic<bool> threadRunning{false};
        explicit CompilationThread(RasterShaderCache *cache);
        ~CompilationThread();
        void loop();
    };

    rhi::RenderDevice *device = nullptr;
    std::unique_ptr<RasterShaderUber> shaderUber;
    OptimizerCacheSPIRV optimizerCache;
    std::mutex submissionMutex;
    std::deque<ShaderDescription> descriptionQueue;
    std::mutex descriptionQueueMutex;
    int32_t descriptionQueueActiveCount = 0;
    std::condition_variable descriptionQueueChanged;
    std::unordered_map<uint64_t, bool> submittedShaders;
    std::unordered_map<uint64_t, std::unique_ptr<RasterShader>> shaderMap;
    std::mutex shaderMapMutex;
    std::vector<std::unique_ptr<CompilationThread>> compilationThreads;
    uint32_t threadCount = 0;
    uint32_t uberThreadCount = 0;
    rhi::RenderShaderFormat shaderFormat = rhi::RenderShaderFormat::SPIRV;
    rhi::RenderMultisampling multisampling;
};

} // namespace Prism
