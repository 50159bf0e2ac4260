#pragma once

// Hands finished frames from the Gfx Thread to the GPU. A ring of four workloads: the producer
// (the State, at every full sync) fills the slot under the write cursor and hands it over; the
// "Prism Workload" thread takes the slots in order, decides how many output frames each one
// becomes (more than one when the display rate exceeds the game's) and draws every one of them
// with threadRenderFrame. The "Prism Idle" thread keeps the GPU awake between frames.
//
// A queue that was never set up (or is stopped) has no render thread: a hand-over then frees its
// slot at once, so the producer never waits on a thread that is not there.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "prism/common/math_types.h"
#include "prism/common/single_producer_ring.h"
#include "prism/common/timer.h"
#include "prism/common/user_configuration.h"
#include "prism/gpu/framebuffer_change.h"
#include "prism/gpu/render_target_manager.h"
#include "prism/interpreter/shared_queue_resources.h"
#include "prism/interpreter/debugger_records.h"
#include "prism/interpreter/workload.h"

namespace rhi {
class RenderDevice;
class RenderQueryPool;
} // namespace rhi

namespace Prism {

struct BufferUploader;
struct RenderWorker;
struct ShaderLibrary;
struct TextureCache;
struct RSPProcessor;
struct VertexProcessor;
struct GameFrame;
struct PairTargets;
class PresentQueue;
class FramebufferRenderer;
class RasterShaderCache;
struct ProjectionProcessor;
struct TransformProcessor;
struct TileProcessor;
struct LookAtProcessor;

struct WorkloadQueue {
    static constexpr uint32_t WorkloadCount = 4;

    struct External {
        rhi::RenderDevice *device = nullptr;
        // "Workload Graphics", shared by the render thread and the idle thread.
        RenderWorker *worker = nullptr;
        // [1] carries the uploads of game-frame matching, [2] the GPU tiles of each frame.
        BufferUploader *uploaders[3] = {nullptr, nullptr, nullptr};
        PresentQueue *presentQueue = nullptr;
        SharedQueueResources *sharedResources = nullptr;
        RasterShaderCache *rasterShaderCache = nullptr;
        TextureCache *textureCache = nullptr;
        const ShaderLibrary *shaderLibrary = nullptr;
        // 4 names no API until setup.
        UserConfiguration::GraphicsAPI graphicsAPI = UserConfiguration::GraphicsAPI(4);
    };

    // The render thread's own copy of the settings, rebuilt for every workload.
    struct WorkloadConfiguration {
        float2 resolutionScale{1.0f, 1.0f};
        uint32_t downsampleMultiplier = 1;
        // Handed on to the framebuffer renderer; nothing sets it.
        bool passThrough = false;
        float aspectRatioSource = 1.0f;
        float aspectRatioTarget = 1.0f;
        float aspectRatioScale = 1.0f;
        float extAspectPercentage = 1.0f;
        // Display rate to reach in Hz; 0 draws every workload once.
        uint32_t targetRate = 0;
        bool postBlendNoise = false;
        bool postBlendNoiseNegative = false;
    };

    External ext;
    std::array<std::unique_ptr<Workload>, WorkloadCount> workloads;
    std::atomic<bool> running{false};
    // The slot the render thread released last stays its own as well: the previous game frame
    // reads it.
    SingleProducerRing cursors{WorkloadCount, 1, running};
    uint64_t processedWorkloadId = 0;
    uint64_t lastPresentId = 0;
    std::mutex workloadIdMutex;
    std::condition_variable workloadIdCondition;
    std::unique_ptr<std::thread> renderThread;
    std::unique_ptr<std::thread> idleThread;
    bool idleActive = false;
    std::mutex idleMutex;
    std::condition_variable idleCondition;
    // Held while the shared worker records, submits and waits; the idle thread only tries it.
    std::mutex workerMutex;
    // Held by the render thread from taking a workload until it is finished.
    std::mutex renderMutex;
    std::atomic<bool> ubershadersOnly{false};
    std::atomic<bool> ubershadersVisible{false};
    std::unique_ptr<FramebufferRenderer> framebufferRenderer;
    std::unique_ptr<RenderFramebufferManager> renderFramebufferManager;
    std::unique_ptr<TileProcessor> tileProcessor;
    std::unique_ptr<LookAtProcessor> lookAtProcessor;
    std::unique_ptr<TransformProcessor> transformProcessor;
    std::unique_ptr<ProjectionProcessor> projectionProcessor;
    std::unique_ptr<RSPProcessor> rspProcessor;
    std::unique_ptr<VertexProcessor> vertexProcessor;
    // Depth target of pairs without a depth image; made on first need.
    std::unique_ptr<RenderTarget> dummyDepthTarget;
    std::unique_ptr<rhi::RenderQueryPool> queryPool;
    FramebufferChangePool changePool;
    ProfilingTimer frameTimer{120};
    ProfilingTimer gpuTimer{120};
    ProfilingTimer matchTimer{120};
    ProfilingTimer workloadTimer{120};
    std::array<std::unique_ptr<GameFrame>, 2> gameFrames;
    uint32_t prevGameFrameIndex = 1;
    uint32_t curGameFrameIndex = 0;
    // Sees every workload handed over, before the cursor moves on (tools and tests).
    std::function<void(const Workload &)> onHandOver;
    // Microseconds for the render thread's frame budget; empty reads the steady clock. Set before
    // setup. A test that must see every frame of a workload holds it still: nothing is late then.
    std::function<int64_t()> budgetClock;

    WorkloadQueue();
    ~WorkloadQueue();
    WorkloadQueue(const WorkloadQueue &) = delete;
    WorkloadQueue &operator=(const WorkloadQueue &) = delete;

    // prepare, then starts both threads.
    void setup(const External &external);
    // Copies the record and creates the GPU objects (those a device, worker and shader library
    // allow); no thread starts.
    void prepare(const External &external);
    // Ends both threads and joins them; every waiter of the queue (and of the present counters)
    // returns. The destructor calls it; calling it twice is harmless.
    void stop();
    // No lock: only while no thread runs.
    void reset();

    Workload &current() { return *workloads[cursors.write]; }
    // The four slots, as game-frame matching and the processors take them.
    std::array<Workload *, WorkloadCount> ring() const;
    // Producer (Gfx Thread): hands the filled slot over; spins while the next slot is the one the
    // render thread released last.
    void advanceToNextWorkload();
    // Draws the newest written workload again (the paused debugger path).
    void repeatLastWorkload();
    uint32_t previousWriteCursor() const { return cursors.previousWrite(); }
    // Returns once the render thread is between workloads.
    void waitForIdle();
    // Returns once the first frame of workload id is drawn, or the queue stops.
    void waitForWorkloadId(uint64_t id);
    // Wakes every waitForWorkloadId so it tests the shared stop again (the present queue's stop).
    void releaseWorkloadIdWaiters();
    void updateMultisampling();

    // Render-thread steps.
    void threadConfigurationUpdate(pmath::uint2 viSize, WorkloadConfiguration &config);
    void threadConfigurationValidate();
    void threadAdvanceBarrier();
    void threadAdvanceWorkloadId(uint64_t id);
    // One output frame of the current game frame.
    struct FrameRequest {
        GameFrame *curFrame = nullptr;
        const GameFrame *prevFrame = nullptr;
        const WorkloadConfiguration *config = nullptr;
        const DebuggerRenderer *debuggerRenderer = nullptr;
        // Positions of this frame and the one before it between the previous game frame (0) and
        // the current one (1).
        float curFrameWeight = 1.0f;
        float prevFrameWeight = 0.0f;
        float deltaTime = 0.0f;
        // The pair drawing into the shown frame buffer draws into `overrideTarget` (an
        // interpolation target), whose framebuffers `overrideTargetModifier` tells apart.
        RenderTargetKey overrideTargetKey;
        int overrideTargetFbPairIndex = -1;
        RenderTarget *overrideTarget = nullptr;
        uint32_t overrideTargetModifier = 0;
        // Uploads to join the first workload's setup pass, and the processors to run.
        bool matchUploadsPending = false;
        bool configUploadsPending = false;
        bool interpolateTiles = false;
        bool interpolateLookAts = false;
    };
    void threadRenderFrame(const FrameRequest &request);
    void renderThreadLoop();
    void idleThreadLoop();

private:
    // Waits on the present counters end when this is false (either queue stopped).
    bool presentWaitsGoOn() const;

    // The steps of threadRenderFrame.
    struct FrameContext;
    void threadInterpolate(FrameContext &frame);
    bool threadResolvePair(FrameContext &frame, const Workload &w, uint32_t pairIndex, PairTargets &t);
    void threadPrepareWorkload(FrameContext &frame, Workload &w);
    void threadRecordWorkload(FrameContext &frame, Workload &w);
    void threadSubmitWorkload(FrameContext &frame);
};

} // namespace Prism
