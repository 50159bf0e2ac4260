/*
 * Takes workloads from a ring on a render thread and draws each as one or more frames, weighted
 * between the previous and the current game frame, while a second thread submits small GPU
 * dispatches when idle work is enabled. The producer fills the slot at the write cursor and hands
 * it over; the render thread then updates its configuration, matches the frame with the previous
 * one, draws and releases the slot. Drawn frames are announced through a pair of present counters
 * guarded by the shared interpolation mutex. The render loop dereferences ext.sharedResources
 * unchecked, so it must be set before setup starts the threads.
 */
#include "prism/interpreter/workload_queue.h"

#include <algorithm>
#include <cmath>

#include "prism/common/thread.h"
#include "prism/gpu/framebuffer_renderer.h"
#include "prism/interpreter/interpolation_processors.h"
#include "prism/interpreter/present_queue.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/rsp_processor.h"
#include "prism/gpu/shader_library.h"
#include "prism/interpreter/game_frame.h"
#include "prism/interpreter/interpolation_tally.h"

namespace Prism {

WorkloadQueue::WorkloadQueue() {
    for (auto &w : workloads) w = std::make_unique<Workload>();
    for (auto &f : gameFrames) f = std::make_unique<GameFrame>();
}

WorkloadQueue::~WorkloadQueue() { stop(); }

// The pointers stay owned by the queue. The render loop fetches the ring once and keeps it, so the
// Workload objects must not be replaced while that thread runs.
WorkloadRing WorkloadQueue::ring() const {
    WorkloadRing r;
    for (uint32_t i = 0; i < WorkloadCount; i++) r[i] = workloads[i].get();
    return r;
}

void WorkloadQueue::setup(const External &external) {
    prepare(external);
    // Must be set before the threads start: the idle loop tests it first and would exit at once on
    // false.
    running.exchange(true);
    renderThread = std::make_unique<std::thread>(&WorkloadQueue::renderThreadLoop, this);
    idleThread = std::make_unique<std::thread>(&WorkloadQueue::idleThreadLoop, this);
}

// Creates the GPU objects without starting a thread. With a null device or worker the matching
// pointers stay null, which is why later code tests them before use.
void WorkloadQueue::prepare(const External &external) {
    ext = external;
    if (ext.device != nullptr) {
        rspProcessor = std::make_unique<RSPProcessor>(ext.device);
        vertexProcessor = std::make_unique<VertexProcessor>(ext.device);
        renderFramebufferManager = std::make_unique<RenderFramebufferManager>(ext.device);
        queryPool = ext.device->createQueryPool(2);
    }
    // Frames are drawn only with all three.
    if (ext.device != nullptr && ext.worker != nullptr && ext.shaderLibrary != nullptr) {
        framebufferRenderer = std::make_unique<FramebufferRenderer>(ext.worker, ext.shaderLibrary);
        projectionProcessor = std::make_unique<ProjectionProcessor>();
        transformProcessor = std::make_unique<TransformProcessor>();
        tileProcessor = std::make_unique<TileProcessor>();
        lookAtProcessor = std::make_unique<LookAtProcessor>();
        projectionProcessor->setup(ext.worker);
        transformProcessor->setup(ext.worker);
        tileProcessor->setup(ext.worker);
        lookAtProcessor->setup(ext.worker);
    }
}

// Order matters: clear the flag, wake the waits, then join. A second call, such as the one from
// the destructor, finds both thread pointers null and joins nothing.
void WorkloadQueue::stop() {
    running.exchange(false);
    // Each flag is published under its waiters' mutex, so none of them can miss it.
    cursors.wakeConsumer();
    { std::lock_guard lock(idleMutex); }
    idleCondition.notify_all();
    // Has to precede the join, because the render thread may be waiting on the interpolation
    // condition, whose predicates test the shared stopped flag.
    if (ext.sharedResources != nullptr) ext.sharedResources->stop();
    if (renderThread) {
        renderThread->join();
        renderThread.reset();
    }
    if (idleThread) {
        idleThread->join();
        idleThread.reset();
    }
    { std::lock_guard lock(workloadIdMutex); }
    // These waiters also test running, so they return even if their workload was never processed.
    workloadIdCondition.notify_all();
}

void WorkloadQueue::reset() {
    // Clears the Workload objects in place and keeps the pointers, so addresses handed out by
    // ring() remain valid.
    for (auto &w : workloads) w->reset();
    cursors.reset();
    processedWorkloadId = 0;
    lastPresentId = 0;
}

// The callback runs before the hand-over, while the slot still belongs to the producer. Afterwards
// the render thread may take it at any moment.
void WorkloadQueue::advanceToNextWorkload() {
    if (onHandOver) onHandOver(*workloads[cursors.write]);
    cursors.handOver();
}

void WorkloadQueue::repeatLastWorkload() { cursors.repeatLast(); }

// The render thread holds this mutex for the whole of a workload, so getting it means none is
// being drawn. Workloads still queued are not waited for.
void WorkloadQueue::waitForIdle() { std::lock_guard lock(renderMutex); }

// Ids are compared with >=, so waiting for 5 returns at once when 7 is done. A return can also
// mean that the queue or the shared resources stopped, so it does not prove that the workload was
// drawn.
void WorkloadQueue::waitForWorkloadId(uint64_t id) {
    std::unique_lock lock(workloadIdMutex);
    workloadIdCondition.wait(lock, [&] {
        return processedWorkloadId >= id || !running || (ext.sharedResources != nullptr && ext.sharedResources->stopped);
    });
}

// Changes no state; waiters merely test their predicate again. The empty lock makes the
// notification wait for a thread that has just tested the predicate but is not asleep yet.
void WorkloadQueue::releaseWorkloadIdWaiters() {
    { std::lock_guard lock(workloadIdMutex); }
    workloadIdCondition.notify_all();
}

void WorkloadQueue::updateMultisampling() {
    if (renderFramebufferManager) renderFramebufferManager->destroyAll();
    dummyDepthTarget.reset();
    if (framebufferRenderer) framebufferRenderer->updateMultisampling();
}

// Way out for the waits on the interpolation condition. Without it the render thread could wait
// for a presenter that has already stopped, and the join in stop would hang. A null present queue
// does not end the waits.
bool WorkloadQueue::presentWaitsGoOn() const {
    return running && !ext.sharedResources->stopped && (ext.presentQueue == nullptr || ext.presentQueue->running());
}

// Runs on the render thread at the start of a workload. It turns the user settings into numbers
// under the configuration mutex, then drops the render targets if the swap chain was resized or a
// discard was requested.
void WorkloadQueue::threadConfigurationUpdate(pmath::uint2 viSize, WorkloadConfiguration &config) {
    SharedQueueResources &shared = *ext.sharedResources;
    bool destroyTargets = false;
    {
        std::lock_guard lock(shared.configurationMutex);
        const bool sizeChanged = shared.swapChainSizeChanged;
        // Read and cleared under one lock, so a resize causes one rebuild and a later one is not
        // lost.
        shared.swapChainSizeChanged = false;
        const UserConfiguration &user = shared.userConfig;
        const uint32_t swapWidth = shared.swapChainWidth, swapHeight = shared.swapChainHeight;
        uint32_t scaleHeight = 240;
        config.aspectRatioSource = 4.0f / 3.0f;
        if (viSize.y != 0) {
            config.aspectRatioSource = float(viSize.x) / float(viSize.y);
            // The floor of 60 keeps a tiny height from inflating the integer scale: for a window
            // height of 1080 and a viSize.y of 10 the scale is 18 rather than 108.
            scaleHeight = std::max<uint32_t>(viSize.y, 60);
        }
        const float source = config.aspectRatioSource;
        const bool swapSized = swapWidth != 0 && swapHeight != 0;
        switch (user.aspectRatio) {
        case UserConfiguration::AspectRatio::Expand:
            // Expand only widens. From a 4:3 source, a 1920x1080 window gives 1.778, while a
            // 600x800 window keeps 1.333.
            config.aspectRatioTarget = swapSized ? std::max(source, float(swapWidth) / float(swapHeight)) : source;
            break;
        case UserConfiguration::AspectRatio::Manual: config.aspectRatioTarget = float(user.aspectTarget); break;
        default: config.aspectRatioTarget = source; break;
        }
        switch (user.extAspectRatio) {
        case UserConfiguration::AspectRatio::Expand: config.extAspectPercentage = 1.0f; break;
        case UserConfiguration::AspectRatio::Manual: {
            const float wanted = float(user.extAspectTarget) - source, available = config.aspectRatioTarget - source;
            // Fraction of the added width that the extended aspect may use. With a source of
            // 1.333, a target of 1.778 and a wanted 1.6 it is 0.267 / 0.444 = 0.6. The checks also
            // keep a zero width out of the division.
            config.extAspectPercentage = swapSized && wanted > 0.0f && available > 0.0f ? std::min(1.0f, wanted / available) : 0.0f;
            break;
        }
        default: config.extAspectPercentage = 0.0f; break;
        }
        float scale = 1.0f;
        switch (user.resolution) {
        case UserConfiguration::Resolution::WindowIntegerScale:
            // Rounds up so the image covers the window: 1080 over 240 lines is (1080 + 239) / 240
            // = 5.
            scale = swapHeight != 0 ? float(std::max<uint32_t>(1, (swapHeight + scaleHeight - 1) / scaleHeight)) : 1.0f;
            break;
        case UserConfiguration::Resolution::Manual:
            // A multiplier of 0 (or a broken one) would become a divisor downstream.
            scale = std::isfinite(user.resolutionMultiplier) && user.resolutionMultiplier > 0.0 ? float(user.resolutionMultiplier) : 1.0f;
            break;
        default: break;
        }
        config.aspectRatioScale = config.aspectRatioTarget / config.aspectRatioSource;
        // Only the horizontal scale carries the widening: scale 5 from 4:3 to 16:9 gives about
        // 6.67 by 5.
        config.resolutionScale = {config.aspectRatioScale * scale, scale};
        config.downsampleMultiplier = uint32_t(std::max(1, user.downsampleMultiplier));
        shared.resolutionScale = config.resolutionScale;
        const uint32_t display = shared.displayRefreshRate;
        switch (user.refreshRate) {
        case UserConfiguration::RefreshRate::Display: config.targetRate = display; break;
        case UserConfiguration::RefreshRate::Manual: {
            const uint32_t manual = uint32_t(std::max(0, user.refreshRateTarget));
            // A known display rate caps the manual one: 144 on a 60 Hz display becomes 60. A
            // display rate of 0 counts as unknown and leaves the manual value.
            config.targetRate = display != 0 && display < manual ? display : manual;
            break;
        }
        default: config.targetRate = 0; break;
        }
        shared.targetRate = config.targetRate;
        config.postBlendNoise = shared.emulatorConfig.dither.postBlendNoise;
        config.postBlendNoiseNegative = shared.emulatorConfig.dither.postBlendNoiseNegative;
        destroyTargets = shared.discardFramebuffers || sizeChanged;
        shared.discardFramebuffers = false;
        // The flag is only read here; threadConfigurationValidate clears it once the workload has
        // been drawn.
        if (shared.newUserConfig) {
            {
                // Nested inside the configuration mutex, so code that needs both must lock in this
                // order to avoid a deadlock.
                std::lock_guard idleLock(idleMutex);
                idleActive = user.idleWorkActive;
            }
            idleCondition.notify_all();
        }
    }
    if (!destroyTargets) return;
    // Outside the configuration mutex: the present thread may publish a new swap-chain size while
    // it holds the render-target mutex.
    {
        std::unique_lock lock(shared.interpolationMutex);
        // Frames already queued may still be read by the presenter, so the targets are destroyed
        // only after it has caught up or the waits have ended.
        shared.interpolationCondition.wait(lock, [&] {
            const PresentCounter &c = shared.presentCounters[shared.presentCounterIndex];
            return c.presented >= c.queued || !presentWaitsGoOn();
        });
    }
    std::lock_guard targetLock(shared.renderTargetMutex);
    std::lock_guard lock(shared.targetsMutex);
    if (renderFramebufferManager) renderFramebufferManager->destroyAll();
    shared.renderTargetManager.destroyAll();
    shared.framebufferManager.destroyAllTileCopies();
    shared.interpolationTargets.clear();
}

void WorkloadQueue::threadConfigurationValidate() {
    SharedQueueResources &shared = *ext.sharedResources;
    std::lock_guard lock(shared.configurationMutex);
    if (shared.newUserConfig) {
        shared.userConfigValidated = true;
        shared.newUserConfig = false;
    }
}

void WorkloadQueue::threadAdvanceBarrier() { cursors.release(); }

// Called after the first frame of a workload, so waiters are not held up by the interpolated
// frames that follow. The id is stored under the mutex so that no waiter misses the change.
void WorkloadQueue::threadAdvanceWorkloadId(uint64_t id) {
    {
        std::lock_guard lock(workloadIdMutex);
        processedWorkloadId = id;
    }
    workloadIdCondition.notify_all();
}

void WorkloadQueue::renderThreadLoop() {
    Thread::setCurrentThreadName("Prism Workload");
    SharedQueueResources &shared = *ext.sharedResources;
    WorkloadConfiguration config;
    InterpolationTally tally;
    ElapsedTimer stopwatch;
    double drawTimeSum = 0.0;
    uint64_t drawCount = 0;
    const WorkloadRing workloadRing = ring();
    const auto now = [&] { return budgetClock ? budgetClock() : stopwatch.elapsedMicroseconds(); };
    for (;;) {
        uint32_t slot = 0;
        if (!cursors.take(slot)) return;
        std::unique_lock renderLock(renderMutex);
        Workload &w = *workloads[slot];
        if (ext.presentQueue != nullptr) ext.presentQueue->waitForPresentId(w.presentId);
        // Tested again because stop may have been called during the wait above.
        if (!running) return;
        stopwatch.reset();
        workloadTimer.start();
        threadConfigurationUpdate({w.viSize[0], w.viSize[1]}, config);

        GameFrame &kept = *gameFrames[curGameFrameIndex];
        // Swaps the two game frames for each new workload. A paused workload repeated from the
        // same slot keeps the indices; swapping would make the previous and current frames the
        // same workload and lose the real predecessor.
        if (!w.paused || (!kept.workloadIndices.empty() && kept.workloadIndices.front() != slot)) {
            prevGameFrameIndex = curGameFrameIndex;
            curGameFrameIndex = (curGameFrameIndex + 1) & 1;
        }
        GameFrame &curFrame = *gameFrames[curGameFrameIndex];
        const GameFrame &prevFrame = *gameFrames[prevGameFrameIndex];
        curFrame.set(workloadRing, &slot, 1);

        // The newest pair drawing into the frame buffer on screen can be shown before the rest.
        RenderTargetKey overrideKey;
        int overridePairIndex = -1;
        {
            std::lock_guard lock(shared.targetsMutex);
            shared.earlyPresentAddresses.clear();
            shared.drawnColorAddresses.clear();
            // Walks from newest to oldest, so the first pair seen for an address is its latest.
            // With pairs drawing to A, B, A, pair 2 stands for A and pair 0 is passed over.
            for (uint32_t p = w.fbPairCount; p-- > 0;) {
                const FramebufferPair &pair = w.fbPairs[p];
                const uint32_t address = pair.colorImage.address;
                if (pair.drawColorRect.isEmpty() || shared.drawnColorAddresses.count(address) != 0) continue;
                // Recorded before the candidate test, so a newest pair that does not qualify also
                // rules out older pairs at that address.
                shared.drawnColorAddresses.insert(address);
                if (!pair.earlyPresentCandidate()) continue;
                shared.earlyPresentAddresses.push_back(address);
                const Framebuffer *shown = shared.framebufferManager.find(address);
                if (overrideKey.isEmpty() && shown != nullptr && shown->displayed) {
                    overrideKey = RenderTargetKey(address, pair.colorImage.width, pair.colorImage.siz, Framebuffer::Type::Color);
                    overridePairIndex = int(p);
                }
            }
        }

        bool matchUploads = false, tilesMoved = false, lookAtsMatched = false;
        // Without a target rate or a worker nothing is matched, and the three flags stay false for
        // the requests below.
        if (config.targetRate != 0 && ext.worker != nullptr) {
            matchTimer.reset();
            matchTimer.start();
            curFrame.match(ext.worker, workloadRing, prevFrame, ext.uploaders[1], matchUploads, tilesMoved, lookAtsMatched);
            matchTimer.end();
            matchTimer.log();
        }

        const uint32_t viRate = w.viRate, targetRate = config.targetRate;
        const InterpolationTally::Plan plan = tally.begin(targetRate, viRate, !w.paused && !overrideKey.isEmpty());
        uint32_t count = plan.count;
        const bool interpolate = plan.interpolate;

        shared.viRate = viRate;
        bool newCounter = false;
        uint32_t counterIndex = 0;
        {
            std::unique_lock lock(shared.interpolationMutex);
            // A new present id moves to the other counter and leaves the old one for the presenter
            // to finish. The same id reuses its counter, so an interpolated run resets it only
            // when the presenter has shown none of its frames or all of them.
            if (w.presentId != lastPresentId) {
                shared.presentCounterIndex ^= 1;
                lastPresentId = w.presentId;
                newCounter = true;
            } else if (interpolate) {
                shared.interpolationCondition.wait(lock, [&] {
                    const PresentCounter &c = shared.presentCounters[shared.presentCounterIndex];
                    return c.presented == 0 || c.presented >= c.queued || !presentWaitsGoOn();
                });
            }
            counterIndex = shared.presentCounterIndex;
            PresentCounter &c = shared.presentCounters[counterIndex];
            c.skip = false;
            c.presented = 0;
            c.queued = 0;
            c.total = count;
        }

        const uint32_t sampleCount = shared.renderTargetManager.multisampling.sampleCount;
        {
            // With one sample, the first frame goes to the regular target and needs no extra one;
            // with multisampling each interpolated frame gets its own. For a count of 3 that is 2
            // or 3 targets.
            const uint32_t needed = sampleCount <= 1 || !interpolate ? count - 1 : count;
            std::lock_guard lock(shared.targetsMutex);
            rhi::RenderMultisampling single;
            single.sampleCount = 1;
            while (shared.interpolationTargets.size() < needed) {
                shared.interpolationTargets.push_back(std::make_unique<RenderTarget>(overrideKey.address, Framebuffer::Type::Color, single,
                                                                                     shared.renderTargetManager.usesHDR));
            }
        }

        const int64_t usPerFrame = viRate != 0 ? 1000000 / int64_t(viRate) : 0;
        const int64_t start = now();
        const int64_t budget = usPerFrame - start;
        // Time per frame out of what is left of the VI period, so count must not be 0. At 60 Hz
        // the period is 16666 us; if 2000 are already spent, 14666 remain and three frames get
        // 4888 each.
        const int64_t share = budget / int64_t(count);
        int64_t slotEnd = 0;
        uint32_t k = 0;
        bool skipped = false, abandoned = false;
        for (uint32_t i = 1; i <= count && running; i++) {
            if (i > 1 && usPerFrame != 0) {
                const int64_t t = now() - start;
                const double average = drawCount != 0 ? drawTimeSum / double(drawCount) : 0.0;
                // Skips a frame that would start after its slot or, going by the mean draw time,
                // finish over budget. With slots of 4888, reaching frame 2 at 6000 skips it;
                // slotEnd then moves to 9776 and frame 3 can still be drawn. The first frame is
                // exempt.
                if (t > slotEnd || average + double(t) > double(budget)) {
                    tally.skipFrame();
                    skipped = true;
                    slotEnd += share;
                    continue;
                }
            }
            float prevWeight = 0.0f, curWeight = 1.0f;
            if (interpolate) {
                const InterpolationTally::Weights weights = tally.nextWeights();
                prevWeight = weights.prevFrameWeight;
                curWeight = weights.curFrameWeight;
            } else if (w.paused) {
                // A debugger weight of 0.25 mixes a quarter of the current frame with three
                // quarters of the previous one.
                curWeight = w.debuggerInterpolationWeight;
                prevWeight = 1.0f - curWeight;
            }
            RenderTarget *target = nullptr;
            uint32_t targetNumber = 0;
            if (interpolate && (i > 1 || sampleCount > 1)) {
                if (newCounter) {
                    std::unique_lock lock(shared.interpolationMutex);
                    const PresentCounter &previous = shared.presentCounters[counterIndex ^ 1];
                    // Target k may still hold a frame of the previous counter that has not been
                    // shown. For k = 1 with 3 queued and 1 presented, drawing waits until 2 are
                    // presented. A reused counter was already waited for above.
                    if (k < previous.queued && previous.presented <= k) {
                        shared.interpolationCondition.wait(lock, [&] { return previous.presented > k || !presentWaitsGoOn(); });
                        tally.presenterWaited = true;
                    }
                }
                target = shared.interpolationTargets[k].get();
                // Numbers start at 1, since 0 goes with a null target.
                targetNumber = k + 1;
                k++;
            }
            const int64_t drawStart = now();
            // Without a renderer nothing is drawn, but ids and counters still advance, so threads
            // waiting on them are not stuck.
            if (framebufferRenderer) {
                FrameRequest request;
                request.curFrame = &curFrame;
                request.prevFrame = &prevFrame;
                request.config = &config;
                request.debuggerRenderer = &w.debuggerRenderer;
                request.curFrameWeight = curWeight;
                request.prevFrameWeight = prevWeight;
                request.deltaTime = tally.rateFactor(interpolate);
                request.overrideTargetKey = overrideKey;
                request.overrideTargetFbPairIndex = overridePairIndex;
                request.overrideTarget = target;
                request.overrideTargetModifier = targetNumber;
                request.matchUploadsPending = matchUploads;
                request.interpolateTiles = tilesMoved;
                request.interpolateLookAts = lookAtsMatched;
                threadRenderFrame(request);
            }
            const int64_t drawTime = now() - drawStart;
            if (i == 1) threadAdvanceWorkloadId(w.workloadId);
            if (target != nullptr) {
                const bool newerWaits = i < count && cursors.hasUnread();
                {
                    std::lock_guard lock(shared.interpolationMutex);
                    PresentCounter &c = shared.presentCounters[counterIndex];
                    // Counted only after threadRenderFrame has returned, and together with skip
                    // under one lock, so the presenter sees both change at once.
                    c.queued++;
                    c.skip = newerWaits;
                }
                shared.interpolationCondition.notify_all();
                if (newerWaits) {
                    // A newer game frame is ready: the rest would only delay it.
                    tally.abandon(count - i);
                    abandoned = true;
                }
            }
            drawCount++;
            // The sum and count live outside the workload loop, so the mean covers the frames
            // drawn since the thread started.
            drawTimeSum += double(drawTime);
            slotEnd += share;
            if (abandoned) break;
        }
        // Fewer frames than total were queued, so the presenter must be told not to expect the
        // rest. An abandoned run has already set skip.
        if (skipped && !abandoned) {
            {
                std::lock_guard lock(shared.interpolationMutex);
                shared.presentCounters[counterIndex].skip = true;
            }
            shared.interpolationCondition.notify_all();
        }
        threadConfigurationValidate();
        // A paused workload does not release its slot, so its contents stay available for being
        // repeated.
        if (!w.paused) threadAdvanceBarrier();
        workloadTimer.end();
        workloadTimer.log();
        workloadTimer.reset();
    }
}

void WorkloadQueue::idleThreadLoop() {
    Thread::setCurrentThreadName("Prism Idle");
    while (running) {
        {
            std::unique_lock lock(idleMutex);
            idleCondition.wait(lock, [&] { return idleActive || !running; });
            if (!running) return;
        }
        // The try_lock has to stay last: if a later condition failed, the mutex would remain
        // locked. When the worker is busy this round is dropped rather than delaying its user.
        if (ext.worker != nullptr && ext.shaderLibrary != nullptr && ext.shaderLibrary->idle.built() && workerMutex.try_lock()) {
            rhi::RenderCommandList *list = ext.worker->commandList.get();
            list->begin();
            list->setComputePipelineLayout(ext.shaderLibrary->idle.pipelineLayout.get());
            list->setPipeline(ext.shaderLibrary->idle.pipeline.get());
            list->dispatch(1, 1, 1);
            list->end();
            ext.worker->execute();
            // The GPU must finish before the mutex is released, or the next user could record into
            // a command list still executing.
            ext.worker->wait();
            workerMutex.unlock();
        }
        // Limits the loop to about a thousand rounds per second, also when the dispatch was not
        // possible.
        Thread::sleepMilliseconds(1);
    }
}

} // namespace Prism
