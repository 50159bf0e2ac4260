/*
 * Runs a background thread that turns queued present requests into swap chain images. Callers hand
 * requests over through the cursors; threadLoop takes a slot, waits for its workload, then draws
 * it with threadPresent or drops it. threadPresent picks its picture from a tracked render target
 * or from the shown guest bytes, and can show several interpolated frames for one request.
 * Progress goes back to other threads through presentId and through the shared present counters,
 * which have separate mutexes. The external pointers may change only while the thread is stopped,
 * so setup calls stop before it stores new ones.
 */
#include "prism/interpreter/present_queue.h"

#include "prism/common/thread.h"
#include "prism/gpu/application_window.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/shader_records.h"
#include "prism/interpreter/shared_queue_resources.h"
#include "prism/interpreter/workload_queue.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Prism {

using Layout = rhi::RenderTextureLayout;
namespace Stage = rhi::RenderBarrierStage;

namespace {
// Atomic because it can be replaced while the present thread reads it. A null pointer means that
// nobody is told about presents.
std::atomic<PresentObserver> presentObserver{nullptr};
} // namespace

void SetPresentObserver(PresentObserver observer) { presentObserver.store(observer); }

// The thread uses this object's members, so it has to be joined before they go away. Destroying a
// std::thread that is still joinable would also end the process.
PresentQueue::~PresentQueue() { stop(); }

// Can be called again on a running queue: the old thread is joined first, since it reads external
// without a lock and assigning over a joinable std::thread terminates the program. The running
// flag is raised before the thread starts, or its loop could see false and end at once.
void PresentQueue::setup(const External &external_) {
    stop();
    external = external_;
    viRenderer = std::make_unique<VIRenderer>();
    presentThreadRunning = true;
    presentThread = std::thread(&PresentQueue::threadLoop, this);
}

// Lowers the flag, wakes each place where the thread may be blocked, then joins it. A second call
// finds no joinable thread and null pointers, so it does little more than notify again.
void PresentQueue::stop() {
    // This comes before the wake-ups because a woken waiter tests the flag again. If it still read
    // true, the waiter would go back to sleep and the join below would hang.
    presentThreadRunning = false;
    // Each waiter tests the flag under its own mutex: take it once so none misses the notification.
    cursors.wakeConsumer();
    // Ends every wait on the interpolation progress, ours and the render thread's.
    if (external.sharedResources != nullptr) external.sharedResources->stop();
    // The thread may wait for a workload the render thread will never finish.
    if (external.workloadQueue != nullptr) external.workloadQueue->releaseWorkloadIdWaiters();
    if (presentThread.joinable()) {
        presentThread.join();
    }
    // Only the thread used them: a later stop (the destructor's) must not reach a workload queue
    // or shared resources released after this stop.
    external.workloadQueue = nullptr;
    external.sharedResources = nullptr;
    { std::lock_guard lock(presentIdMutex); }
    // Callers blocked in waitForPresentId leave here through the lowered flag, even if their id
    // was never reached.
    presentIdCondition.notify_all();
}

// Starts the id sequence again together with the cursors. With an old presentId of 50 left in
// place, a wait for id 1 of the new sequence would return at once.
void PresentQueue::reset() {
    cursors.reset();
    std::lock_guard idLock(presentIdMutex);
    presentId = 0;
}

void PresentQueue::advanceToNextPresent() { cursors.handOver(); }

void PresentQueue::repeatLastPresent() { cursors.repeatLast(); }

// threadLoop holds presentMutex while it handles a request, so getting the lock means the request
// in progress has ended. Requests that are still queued are not waited for.
void PresentQueue::waitForIdle() { std::lock_guard lock(presentMutex); }

// Returns once the id has been reported or the thread has been told to stop. The caller gets no
// sign of which it was.
void PresentQueue::waitForPresentId(uint64_t id) {
    std::unique_lock lock(presentIdMutex);
    // The test is >= because the present thread may have moved on before the caller looks: a wait
    // for 5 when the last id is 7 returns immediately.
    presentIdCondition.wait(lock, [&] { return presentId >= id || !presentThreadRunning; });
}

uint64_t PresentQueue::lastPresentId() {
    std::lock_guard lock(presentIdMutex);
    return presentId;
}

// Reached from threadLoop for a dropped request and from threadPresent after its first pass, so
// waiters make progress in both cases. The notification follows the unlock, so a woken thread does
// not run straight into a held mutex.
void PresentQueue::notifyPresentId(const Present &present) {
    {
        std::lock_guard lock(presentIdMutex);
        presentId = present.presentId;
    }
    presentIdCondition.notify_all();
}

// Marks the whole interpolated sequence of the current counter as shown. A dropped request
// presents none of its frames, so without this a thread waiting for presented to catch up with
// total would stay blocked.
void PresentQueue::skipInterpolation() {
    SharedQueueResources *shared = external.sharedResources;
    if (shared == nullptr) return;
    {
        std::lock_guard lock(shared->interpolationMutex);
        PresentCounter &counter = shared->presentCounters[shared->presentCounterIndex];
        counter.presented = counter.total;
    }
    shared->interpolationCondition.notify_all();
}

void PresentQueue::threadAdvanceBarrier() { cursors.release(); }

// Publishes the lower of the swap chain's and the window's rate. The value 0xFFFFFFFF stands for
// an unknown swap chain rate and loses to the window: unknown with a 60 Hz window gives 60, and
// 144 with 60 also gives 60. A negative window rate counts as 0, which keeps the unsigned cast
// from turning it into a huge number.
void PresentQueue::publishDisplayRefreshRate(uint32_t swapChainRate) {
    SharedQueueResources *shared = external.sharedResources;
    if (shared == nullptr) return;
    uint32_t rate = swapChainRate;
    if (external.appWindow != nullptr) {
        rate = std::min(rate, uint32_t(std::max(external.appWindow->getRefreshRate(), 0)));
    }
    std::lock_guard lock(shared->configurationMutex);
    shared->displayRefreshRate = rate;
}

// Body of the present thread. One iteration takes a slot, repairs the swap chain if needed,
// refreshes the display rate, waits for the slot's workload, draws or drops it, and finally gives
// the slot back.
void PresentQueue::threadLoop() {
    Thread::setCurrentThreadName("Prism Present");
    rhi::RenderDevice *device = external.device;
    rhi::RenderSwapChain *swapChain = external.swapChain;
    RenderWorker *worker = external.presentGraphicsWorker;
    // Without one of these objects nothing can be drawn, yet the loop still takes requests and
    // reports their ids, so callers waiting on them are not left hanging.
    const bool drawable = device != nullptr && swapChain != nullptr && worker != nullptr && external.shaderLibrary != nullptr;
    bool displayTiming = false;
    if (drawable) {
        // One acquire semaphore is enough because a frame's GPU work is waited for before the next
        // acquire. Release semaphores exist per image, since presentation may still be using one
        // after the worker's wait has returned.
        acquireSemaphore = device->createCommandSemaphore();
        while (releaseSemaphores.size() < swapChain->getTextureCount()) releaseSemaphores.push_back(device->createCommandSemaphore());
        presentWaitSupported = device->getCapabilities().presentWait;
        displayTiming = device->getCapabilities().displayTiming;
    }
    bool swapChainValid = drawable && !swapChain->needsResize();
    // Unknown rate. As the largest uint32_t it leaves the decision to the window's rate in
    // publishDisplayRefreshRate.
    uint32_t cachedSwapChainRate = 0xFFFFFFFF;
    bool skip = false;
    while (presentThreadRunning) {
        uint32_t index = 0;
        // No slot was obtained, so the loop condition is tested again; this is also the way out
        // after stop wakes the cursors.
        if (!cursors.take(index, skip)) continue;

        // Held to the end of the iteration, including the waits inside threadPresent; waitForIdle
        // relies on that.
        std::lock_guard presentLock(presentMutex);
        if (drawable) {
            bool detectRate = false;
            // swapChainValid also turns false when an acquire or a present failed in the previous
            // request, so such a failure is repaired here even if the size did not change.
            if (swapChain->needsResize() || !swapChainValid) {
                // Nothing of the swap chain may be in flight while it is rebuilt.
                worker->commandList->begin();
                worker->commandList->end();
                worker->execute();
                // The empty command list serves as a fence: once it has finished, the worker's
                // earlier submissions are done as well.
                worker->wait();
                swapChainValid = swapChain->resize();
                // These refer to the images from before the resize. threadPresent builds new ones
                // when it finds the list empty.
                swapChainFramebuffers.clear();
                if (swapChainValid) {
                    if (external.sharedResources != nullptr) external.sharedResources->setSwapChainSize(swapChain->getWidth(), swapChain->getHeight());
                    while (releaseSemaphores.size() < swapChain->getTextureCount()) releaseSemaphores.push_back(device->createCommandSemaphore());
                }
                detectRate = true;
            }
            if (external.appWindow != nullptr && external.appWindow->detectWindowMoved()) detectRate = true;
            if (detectRate) {
                if (external.appWindow != nullptr) external.appWindow->detectRefreshRate();
                // Only the window side was detected anew here, so the last known swap chain rate
                // is combined with it again.
                publishDisplayRefreshRate(cachedSwapChainRate);
            }
            if (displayTiming) {
                uint32_t rate = swapChain->getRefreshRate();
                // Zero means that the swap chain has no rate to report. Passed on as it is, it
                // would win the minimum and publish 0.
                if (rate == 0) rate = 0xFFFFFFFF;
                // Publishing takes the configuration mutex, so it is done only when the value
                // differs from the previous request's.
                if (rate != cachedSwapChainRate) publishDisplayRefreshRate(rate);
                cachedSwapChainRate = rate;
            }
            // A minimised window has nothing to draw to.
            if (!skip) skip = swapChain->isEmpty();
        } else {
            skip = true;
        }

        Present &present = presents[index];
        if (external.workloadQueue != nullptr) {
            // The picture must be finished before it is read. stop releases this wait early, so
            // the flag is tested right after it and an unfinished workload is not shown.
            external.workloadQueue->waitForWorkloadId(present.workloadId);
            if (!presentThreadRunning) continue;
        }
        if (!skip) {
            threadPresent(present, swapChainValid);
        } else {
            // The State took the new guest-memory hash when it built these writes: a dropped
            // request must still apply them, or later checks see no change and they are lost.
            if (!present.repeat && external.sharedResources != nullptr) {
                // The scale is copied out so that configurationMutex is free again before
                // threadPerformOperations takes its own two locks.
                pmath::float2 scale;
                {
                    std::lock_guard lock(external.sharedResources->configurationMutex);
                    scale = external.sharedResources->resolutionScale;
                }
                threadPerformOperations(present, scale);
            }
            skipInterpolation();
            droppedCount++;
            notifyPresentId(present);
        }
        // A repeated slot was passed once already: the barrier stays.
        if (!present.repeat) {
            // The test protects front() from an empty list. The changes go back to the pool only
            // after the draw or drop above has used them, and the cleared list means a later
            // repeat of this slot does not apply them a second time.
            if (!present.framebufferOperations.empty()) {
                std::lock_guard lock(operationsMutex);
                operationsChangePool.release(present.framebufferOperations.front().writeChanges.changeId);
                present.framebufferOperations.clear();
            }
            // Once released, the slot may be filled with a new request, so this has to follow the
            // last use of present.
            threadAdvanceBarrier();
        }
    }

    // Leave one image in a state the swap chain can be destroyed in.
    if (drawable && !swapChain->isEmpty() && acquireSemaphore) {
        uint32_t imageIndex = 0;
        if (swapChain->acquireTexture(acquireSemaphore.get(), &imageIndex)) {
            worker->commandList->begin();
            worker->commandList->barriers(Stage::GRAPHICS, rhi::RenderTextureBarrier{swapChain->getTexture(imageIndex), Layout::COLOR_WRITE});
            worker->commandList->end();
            // Waits on the acquire semaphore but signals none, because this image is not going to
            // be presented.
            worker->execute(acquireSemaphore.get(), nullptr, true);
            worker->wait();
        }
    }
}

// Applies the request's recorded guest-memory writes to the tracked frame buffers and their
// targets. operationsMutex is taken before targetsMutex, and the execution object is declared
// after both locks, so it is destroyed while they are still held.
void PresentQueue::threadPerformOperations(const Present &present, pmath::float2 resolutionScale) {
    SharedQueueResources *shared = external.sharedResources;
    if (present.framebufferOperations.empty() || shared == nullptr) return;
    RenderWorker *worker = external.presentGraphicsWorker;
    std::lock_guard lock(operationsMutex);
    std::lock_guard targetsLock(shared->targetsMutex);
    RenderWorkerExecution execution(worker);
    shared->framebufferManager.performOperations(worker, &operationsChangePool, nullptr, external.shaderLibrary, nullptr, present.framebufferOperations,
                                                 shared->renderTargetManager, resolutionScale, 0, 0, nullptr);
}

// A frame's target ends with the last row the frame drew; the VI may show more lines. The console
// shows those from guest memory (borders and text the CPU writes there), so they are taken from the
// shown bytes, under the target's rows, in a target as tall as the VI's picture.
RenderTarget *PresentQueue::threadExtendWithRowsFromRAM(RenderTarget *source, uint32_t framebufferRows, const Present &present, uint32_t address,
                                                       uint8_t siz, VI::Size viSize) {
    RenderWorker *worker = external.presentGraphicsWorker;
    const ShaderLibrary *library = external.shaderLibrary;
    const pmath::float2 scale = source->resolutionScale;
    // In these cases the source is returned as it is and the picture simply ends early. The scale
    // test also guards the division by scale.y below.
    if (library == nullptr || !library->textureCopy.built() || scale.y <= 0.0f || source->downsampleMultiplier > 1) return source;
    // A target may be taller than what its frame buffer ever covered (a CPU write sized it to the
    // VI's picture): the rows below the frame buffer's own are not the frame's.
    const uint32_t drawnRows = std::min(uint32_t(float(source->height) / scale.y), framebufferRows);
    // The byte copy starts at the 4-byte boundary at or below address. With an address ending in
    // 2, the first pixel lies 2 bytes into fbBytes and the copy has to be 2 bytes longer.
    const uint32_t needed = (address & 3) + NativeTarget::getNativeSize(viSize.width, viSize.height, siz);
    // Example: a source 474 texels high at scale 2 holds 237 rows. If the frame buffer covers at
    // least that many and the VI shows 240, rows 237 to 239 come from guest memory. With 240 rows
    // drawn there is nothing to add.
    if (drawnRows >= viSize.height || present.fbBytes.size() < needed) return source;

    uint32_t scaledWidth = 0, scaledHeight = 0, misalignment = 0;
    RenderTarget::computeScaledSize(viSize.width, viSize.height, scale, scaledWidth, scaledHeight, misalignment);
    // The height is at least the source's, so the copy of the source below fits completely.
    const uint32_t width = source->width, height = std::max(scaledHeight, source->height);
    // The target is kept between presents and replaced only when its size or colour format no
    // longer matches, which spares an allocation per frame.
    if (!extendedTarget || extendedTarget->width != width || extendedTarget->height != height || extendedTarget->usesHDR != source->usesHDR) {
        rhi::RenderMultisampling single;
        single.sampleCount = 1;
        extendedTarget = std::make_unique<RenderTarget>(address, Framebuffer::Type::Color, single, source->usesHDR);
    }
    RenderTarget &target = *extendedTarget;
    target.resolutionScale = scale;
    target.downsampleMultiplier = 1;
    // The drawn rows keep the source's texel layout, so its misalignment has to travel with them,
    // like the scale above.
    target.misalignX = source->misalignX;
    target.invMisalignX = source->invMisalignX;

    ramFramebuffer.addressStart = address;
    ramFramebuffer.width = viSize.width;
    ramFramebuffer.height = viSize.height;
    ramFramebuffer.siz = siz;
    // One past the last byte: bytes per row times the number of rows, counted from address.
    ramFramebuffer.addressEnd = address + ramFramebuffer.imageRowBytes(viSize.width) * viSize.height;
    ramFramebuffer.nativeTarget.resetBufferHistory();
    {
        RenderWorkerExecution execution(worker);
        target.resize(worker, width, height);
        target.setupColorFramebuffer(worker);
        source->resolveTarget(worker, library);
        // The set stays with the source and is reused by later presents of the same target, so it
        // is built only when missing.
        if (!source->tileCopyDescriptorSet) {
            rhi::RenderDescriptorSetDesc desc;
            desc.ranges = {{rhi::RenderDescriptorRangeType::TEXTURE, 1, 1, nullptr}};
            source->tileCopyDescriptorSet = worker->device->createDescriptorSet(desc);
            if (source->tileCopyDescriptorSet) {
                source->tileCopyDescriptorSet->setTexture(0, source->getResolvedTexture(), Layout::SHADER_READ, source->getResolvedTextureView());
            }
        }
        // Falls back to the unextended source. Leaving here also destroys the execution object at
        // the end of its scope.
        if (!target.textureFramebuffer || !source->tileCopyDescriptorSet) return source;
        // The drawn rows, texel for texel.
        rhi::RenderCommandList *list = worker->commandList.get();
        const rhi::RenderTextureBarrier barriers[2] = {{source->getResolvedTexture(), Layout::SHADER_READ}, {target.texture.get(), Layout::COLOR_WRITE}};
        list->barriers(Stage::GRAPHICS, nullptr, 0, barriers, 2);
        list->setFramebuffer(target.textureFramebuffer.get());
        list->setPipeline(library->textureCopy.pipeline.get());
        list->setGraphicsPipelineLayout(library->textureCopy.pipelineLayout.get());
        list->setVertexBuffers(0, nullptr, 0, nullptr);
        // The viewport has the source's height, not the taller target's, so the texels are copied
        // one to one from the top instead of being stretched.
        list->setViewports(rhi::RenderViewport{0, 0, float(width), float(source->height), 0, 1});
        list->setScissors(rhi::RenderRect{0, 0, int32_t(width), int32_t(source->height)});
        list->setGraphicsDescriptorSet(source->tileCopyDescriptorSet.get(), 0);
        TextureCopyCB cb;
        cb.uvScroll = {0.0f, 0.0f};
        cb.uvScale = {float(width), float(source->height)};
        list->setGraphicsPushConstants(0, &cb);
        // Three vertices without a vertex buffer: one triangle that covers the viewport. Source
        // rows beyond drawnRows are copied too and then overwritten from the bytes below.
        list->drawInstanced(3, 1, 0, 0);
        // The rows below, from the shown bytes.
        const uint8_t *rows = present.fbBytes.data() + (address & 3) + size_t(ramFramebuffer.imageRowBytes(viSize.width)) * drawnRows;
        FramebufferChange *change =
            ramFramebuffer.readChangeFromBytes(worker, ramChangePool, Framebuffer::Type::Color, 0, rows, drawnRows, viSize.height - drawnRows, library);
        // drawnRows is the destination row. With 230 drawn rows of 240, ten rows are read and
        // placed from row 230 on. Without a change object the lower rows stay as they were, and
        // the target is returned all the same.
        if (change != nullptr) target.copyFromChanges(worker, *change, viSize.width, viSize.height - drawnRows, drawnRows, library);
    }
    // Reset only after the execution scope has closed, because the commands recorded inside it use
    // the pooled change.
    ramChangePool.reset();
    return &target;
}

// Applies the pending writes, chooses the source and then makes one pass per frame to show.
// swapChainValid goes in and out: a failed acquire or present clears it, and threadLoop rebuilds
// the swap chain at the next request.
void PresentQueue::threadPresent(const Present &present, bool &swapChainValid) {
    SharedQueueResources *shared = external.sharedResources;
    rhi::RenderDevice *device = external.device;
    rhi::RenderSwapChain *swapChain = external.swapChain;
    RenderWorker *worker = external.presentGraphicsWorker;
    const ShaderLibrary *library = external.shaderLibrary;

    pmath::float2 resolutionScale{1.0f, 1.0f};
    UserConfiguration::Filtering filtering = UserConfiguration::Filtering::Linear;
    PresentationMode presentationMode = PresentationMode::SkipBuffering;
    bool removeBlackBorders = true;
    uint32_t workloadRate = 0, targetRate = 0, sampleCount = 1, counterIndex = 0;
    if (shared != nullptr) {
        sampleCount = shared->renderTargetManager.multisampling.sampleCount;
        {
            // The counter index is remembered for the whole request, so its progress goes to the
            // same record even if the shared index moves on meanwhile.
            std::lock_guard lock(shared->interpolationMutex);
            counterIndex = shared->presentCounterIndex;
        }
        // The settings are copied once, so a change made by another thread takes effect with the
        // next request and not halfway through this one.
        std::lock_guard lock(shared->configurationMutex);
        resolutionScale = shared->resolutionScale;
        filtering = shared->userConfig.filtering;
        presentationMode = shared->enhancementConfig.presentation.mode;
        removeBlackBorders = shared->enhancementConfig.presentation.removeBlackBorders;
        targetRate = shared->targetRate;
        workloadRate = shared->viRate.load();
    }
    const auto counterTotal = [&]() -> uint32_t {
        if (shared == nullptr) return 1;
        std::lock_guard lock(shared->interpolationMutex);
        return shared->presentCounters[counterIndex].total;
    };

    // Has to come before the choice of a source, because these writes can alter the frame buffers
    // and targets looked up below.
    if (shared != nullptr) threadPerformOperations(present, resolutionScale);

    // The source: the tracked frame buffer's own target, or the shown bytes from guest memory.
    const VI &vi = present.vi;
    const VI::Size viSize = vi.fbSize();
    const uint32_t address = vi.fbAddress();
    const uint8_t siz = vi.fbSiz();
    RenderTarget *source = nullptr;
    uint32_t frameCount = 1;
    uint32_t historyWidth = viSize.width;
    // Declared outside the block so that the lock outlives the lookup: the chosen target must not
    // change until it has been drawn, or until the loop starts waiting for a stored frame.
    std::unique_lock<std::mutex> targetLock;
    // A blank VI, one whose pixels cannot be read or one that describes no area shows black.
    if (shared != nullptr && vi.visible() && !viSize.isEmpty() && siz != 0) {
        targetLock = std::unique_lock(shared->renderTargetMutex);
        bool tracked = false;
        // With presentFromRAM set, tracked stays false and the picture is built from the shown
        // bytes, even if a target exists for the address.
        if (!presentFromRAM.load()) {
            std::lock_guard lock(shared->targetsMutex);
            FramebufferManager &manager = shared->framebufferManager;
            Framebuffer *fb = manager.find(address);
            if (fb != nullptr) {
                tracked = true;
                historyWidth = fb->width;
                Framebuffer *preferred = fb;
                if (present.debuggerFramebufferSet) {
                    // The debugger's choice replaces the VI's frame buffer only if one is tracked
                    // at that address.
                    if (Framebuffer *picked = manager.find(present.debuggerFramebufferAddress)) preferred = picked;
                }
                Framebuffer *chosen = nullptr;
                // Takes the first drawn frame buffer that is the preferred one or, with
                // SkipBuffering, one the VI has shown before. Example: a game alternates between A
                // and B, the VI points at A and the workload has just drawn B. B is found in the
                // history and shown now, without waiting for the VI to switch.
                for (uint32_t drawn : shared->drawnColorAddresses) {
                    Framebuffer *candidate = manager.find(drawn);
                    if (candidate == nullptr) continue;
                    candidate->displayed = false;
                    bool inHistory = false;
                    if (!present.debuggerFramebufferSet && presentationMode == PresentationMode::SkipBuffering) {
                        for (const VIHistory::Entry &entry : viHistory.entries) {
                            // Address, width, pixel size and a compatible VI must agree. An
                            // address reused for a buffer of another shape is then not mistaken
                            // for one that was on screen.
                            inHistory = inHistory || (entry.vi.fbAddress() == drawn && entry.width == candidate->width &&
                                                      entry.vi.fbSiz() == candidate->siz && entry.vi.compatibleWith(vi));
                        }
                    }
                    if (inHistory || candidate == preferred) {
                        chosen = candidate;
                        break;
                    }
                }
                if (chosen != nullptr) {
                    chosen->displayed = true;
                    frameCount = 0; // the progress record's total, read below
                } else {
                    chosen = preferred;
                    // The workload drew nothing that can be shown. A buffer still marked as
                    // displayed by an earlier request follows the progress record, while another
                    // is shown once.
                    frameCount = chosen->displayed ? 0 : 1;
                }
                const RenderTargetKey key(chosen->addressStart, chosen->width, chosen->siz, Framebuffer::Type::Color);
                source = shared->renderTargetManager.get(key, true);
                // An empty target leaves the source null. Since tracked is already true, the guest
                // bytes are not tried and the image is black.
                if (source->isEmpty()) {
                    source = nullptr;
                } else if (chosen->isLastWriteDifferent(Framebuffer::Type::Color)) {
                    // The same memory was last written as depth, so the newest contents are in the
                    // depth target. The modified rectangle is copied into the colour target before
                    // it is shown.
                    const RenderTargetKey depthKey(chosen->addressStart, chosen->width, chosen->siz, Framebuffer::Type::Depth);
                    RenderTarget *other = shared->renderTargetManager.get(depthKey, true);
                    if (!other->isEmpty()) {
                        const FixedRect &r = chosen->modifiedRect;
                        const uint32_t left = uint32_t(std::max(0, r.left(false))), top = uint32_t(std::max(0, r.top(false)));
                        const uint32_t right = uint32_t(std::max(0, r.right(true))), bottom = uint32_t(std::max(0, r.bottom(true)));
                        // The edges are unsigned here, so without this test an empty rectangle
                        // would give wrapped, huge sizes.
                        if (right > left && bottom > top) {
                            RenderWorkerExecution execution(worker);
                            source->copyFromTarget(worker, other, left, top, right - left, bottom - top, library);
                        }
                    }
                }
                if (source != nullptr) source = threadExtendWithRowsFromRAM(source, chosen->height, present, address, siz, viSize);
            }
        }
        if (!tracked) {
            // The shown bytes as they lie in guest memory, at native resolution.
            const uint32_t needed = (address & 3) + NativeTarget::getNativeSize(viSize.width, viSize.height, siz);
            // With too few bytes the source stays null and a black image is presented.
            if (present.fbBytes.size() >= needed) {
                ramFramebuffer.addressStart = address;
                ramFramebuffer.width = viSize.width;
                ramFramebuffer.height = viSize.height;
                ramFramebuffer.siz = siz;
                ramFramebuffer.addressEnd = address + ramFramebuffer.imageRowBytes(viSize.width) * viSize.height;
                RenderTarget *target = nullptr;
                {
                    std::lock_guard lock(shared->targetsMutex);
                    target = shared->renderTargetManager.get(RenderTargetKey(address, viSize.width, siz, Framebuffer::Type::Color), true);
                }
                {
                    RenderWorkerExecution execution(worker);
                    target->resize(worker, viSize.width, viSize.height);
                    target->downsampleMultiplier = 1;
                    // Guest memory holds native pixels, so the configured resolution scale does
                    // not apply to this target.
                    target->resolutionScale = {1.0f, 1.0f};
                    ramFramebuffer.nativeTarget.resetBufferHistory();
                    // Gives the target defined contents in case no change object comes back.
                    target->clearColorTarget(worker);
                    FramebufferChange *change = ramFramebuffer.readChangeFromBytes(worker, ramChangePool, Framebuffer::Type::Color, 0,
                                                                                   present.fbBytes.data() + (address & 3), 0, viSize.height, library);
                    if (change != nullptr) target->copyFromChanges(worker, *change, viSize.width, viSize.height, 0, library);
                }
                ramChangePool.reset();
                source = target->isEmpty() ? nullptr : target;
            }
            // A picture read from memory has no interpolated frames, so one pass shows it.
            frameCount = 1;
        }
        // Recorded after the choice above, so the history search sees earlier VIs only. Repeats
        // and an unchanged VI are left out, which keeps them from pushing older buffers out of the
        // history.
        if (!present.repeat && viHistory.top().vi != vi) viHistory.pushVI(vi, historyWidth);
    }
    if (frameCount == 0) {
        // A total of 0 still gives one pass, so the present id is reported and its waiters are
        // released.
        frameCount = std::max(counterTotal(), 1u);
    }
    if (swapChainFramebuffers.empty()) {
        for (uint32_t i = 0; i < swapChain->getTextureCount(); i++) {
            rhi::RenderFramebufferDesc desc;
            desc.colorAttachments = {swapChain->getTexture(i)};
            swapChainFramebuffers.push_back(device->createFramebuffer(desc));
        }
    }

    for (uint32_t k = 0; k < frameCount; k++) {
        RenderTarget *frameSource = source;
        // A single pass completes the whole record: presented jumps straight to total after the
        // image has been drawn.
        bool hasPresentedValue = frameCount == 1;
        uint32_t presentedValue = frameCount == 1 ? counterTotal() : 0;
        bool lastPass = false;
        // Tells whether this pass shows an interpolation target. For three frames without
        // multisampling, pass 0 shows the source and passes 1 and 2 show targets 0 and 1. With
        // multisampling, passes 0 to 2 show targets 0 to 2.
        const bool stored = frameCount > 1 && (k > 0 || sampleCount > 1);
        if (stored) {
            // Given up before the wait, since a thread that needs this mutex to produce the
            // awaited frame would otherwise be blocked by us.
            if (targetLock.owns_lock()) targetLock.unlock();
            const uint32_t targetIndex = sampleCount > 1 ? k : k - 1;
            std::unique_lock lock(shared->interpolationMutex);
            shared->interpolationCondition.wait(lock, [&] {
                const PresentCounter &c = shared->presentCounters[counterIndex];
                return targetIndex < c.queued || c.skip || !presentThreadRunning || shared->stopped;
            });
            // Stopping leaves the loop without reporting progress; stop wakes the waiters itself.
            if (!presentThreadRunning || shared->stopped) break;
            const PresentCounter &c = shared->presentCounters[counterIndex];
            hasPresentedValue = true;
            // Tested before the skip case, so frames that were already queued are still shown
            // after the workload has stopped early.
            if (targetIndex < c.queued) {
                presentedValue = c.presented + 1;
                // interpolationMutex is released before targetsMutex is taken, so this thread does
                // not hold the two together here.
                lock.unlock();
                std::lock_guard targetsLock(shared->targetsMutex);
                frameSource = targetIndex < shared->interpolationTargets.size() ? shared->interpolationTargets[targetIndex].get() : nullptr;
            } else {
                // The workload stopped early: nothing more to show.
                presentedValue = c.total;
                // Draws nothing in this pass, but the code below still stores the total, which
                // marks the sequence as finished.
                lastPass = true;
            }
        }

        bool recorded = false;
        uint32_t imageIndex = 0;
        if (!lastPass && swapChainValid) {
            // A failed acquire skips drawing and presenting only. The progress and the present id
            // are still reported further down.
            swapChainValid = swapChain->acquireTexture(acquireSemaphore.get(), &imageIndex);
            if (swapChainValid && imageIndex < swapChainFramebuffers.size() && swapChainFramebuffers[imageIndex]) {
                rhi::RenderCommandList *list = worker->commandList.get();
                rhi::RenderTexture *image = swapChain->getTexture(imageIndex);
                list->begin();
                list->barriers(Stage::GRAPHICS, rhi::RenderTextureBarrier{image, Layout::COLOR_WRITE});
                rhi::RenderTexture *texture = nullptr;
                uint32_t textureWidth = 0, textureHeight = 0;
                if (frameSource != nullptr && !frameSource->isEmpty()) {
                    // A multiplier of 0 or 1 means the picture is used at its own size after the
                    // resolve. From 2 on, the smaller downsampled texture and its computed size
                    // are used.
                    if (frameSource->downsampleMultiplier < 2) {
                        frameSource->resolveTarget(worker, library);
                        texture = frameSource->getResolvedTexture();
                        textureWidth = frameSource->width;
                        textureHeight = frameSource->height;
                    } else {
                        frameSource->downsampleTarget(worker, library);
                        texture = frameSource->downsampledTexture.get();
                        RenderTarget::downsampledSize(frameSource->width, frameSource->height, frameSource->downsampleMultiplier, textureWidth,
                                                      textureHeight);
                    }
                }
                rhi::RenderFramebuffer *framebuffer = swapChainFramebuffers[imageIndex].get();
                if (texture != nullptr) list->barriers(Stage::GRAPHICS, rhi::RenderTextureBarrier{texture, Layout::SHADER_READ});
                list->setFramebuffer(framebuffer);
                const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                // Without a source this black is the whole picture; with one, it fills whatever
                // the VI renderer leaves uncovered.
                list->clearColor(0, black);
                if (texture != nullptr) {
                    VIRenderer::RenderParams params;
                    params.device = device;
                    params.commandList = list;
                    params.sourceTexture = texture;
                    params.swapChain = swapChain;
                    params.shaderLibrary = library;
                    params.sourceFormat = frameSource->format;
                    params.resolutionScale = frameSource->resolutionScale;
                    params.downsample = std::max(frameSource->downsampleMultiplier, 1u);
                    params.sourceWidth = textureWidth;
                    params.sourceHeight = textureHeight;
                    params.filtering = filtering;
                    params.vi = &vi;
                    params.useVISize = removeBlackBorders;
                    viRenderer->render(params);
                }
                // Runs after the game picture and before the inspector, so the inspector ends up
                // on top. The image is still in its colour layout and must stay so until the
                // barrier below.
                if (RenderHookDraw draw = GetRenderHookDraw()) draw(list, framebuffer);
                {
                    std::lock_guard inspectorLock(inspectorMutex);
                    if (inspector != nullptr) inspector->draw(list);
                }
                list->barriers(Stage::GRAPHICS, rhi::RenderTextureBarrier{image, Layout::PRESENT});
                list->end();
                worker->execute(acquireSemaphore.get(), releaseSemaphores[imageIndex].get(), true);
                // The CPU waits for the GPU here, so the command list can be recorded again in the
                // next pass and the source's lock can be released.
                worker->wait();
                recorded = true;
            } else if (swapChainValid) {
                // An image without a framebuffer cannot be drawn; rebuild on the next request.
                swapChainValid = false;
            }
        }
        if (targetLock.owns_lock()) targetLock.unlock();
        // Reported after drawing but before the pacing sleep, so a thread waiting for this
        // progress is not held back by display timing.
        if (hasPresentedValue && shared != nullptr) {
            {
                std::lock_guard lock(shared->interpolationMutex);
                shared->presentCounters[counterIndex].presented = presentedValue;
            }
            shared->interpolationCondition.notify_all();
        }
        // Callers of waitForPresentId continue after the first pass, while further interpolated
        // frames may still follow.
        if (k == 0) notifyPresentId(present);
        if (recorded && swapChainValid) {
            // Pacing applies when more frames are shown than the game produces. A target rate of
            // 120 gives 8,333,333 ns between presents. The comparison also excludes a zero
            // targetRate, because an unsigned workloadRate cannot be below 0, so the division is
            // defined.
            if (lastPresentTimeSet && workloadRate < targetRate) {
                Timer::preciseSleepUntil(lastPresentTime + std::chrono::nanoseconds(1000000000ull / targetRate));
            }
            if (presentWaitSupported) swapChain->wait();
            lastPresentTime = Timer::current();
            lastPresentTimeSet = true;
            // The same semaphore that the draw signalled for this image, so presentation starts
            // only after rendering has finished.
            rhi::RenderCommandSemaphore *release = releaseSemaphores[imageIndex].get();
            swapChainValid = swapChain->present(imageIndex, &release, 1);
            const uint64_t drawn = ++drawnCount;
            // Called on the present thread while threadLoop holds presentMutex, so a slow observer
            // delays the following frames.
            if (PresentObserver observer = presentObserver.load()) observer(drawn, swapChain->getWidth(), swapChain->getHeight());
            presentTimer.logAndRestart();
        }
        if (lastPass) break;
    }
}

} // namespace Prism
