// One output frame of the render thread, in three steps per workload of the current game frame:
// prepare (the interpolation processors and the RSP stages run, the framebuffer pairs get their
// targets and their renderer entries), record (on the shared worker's list: the setup pass, then
// per pair its operations, its targets brought up to date and its draws) and submit (executed and
// waited for).

#include <algorithm>
#include <cmath>
#include <set>

#include "prism/gpu/framebuffer_renderer.h"
#include "prism/interpreter/interpolation_processors.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/rsp_processor.h"
#include "prism/gpu/target_update.h"
#include "prism/interpreter/game_frame.h"
#include "prism/interpreter/pair_targets.h"
#include "prism/interpreter/workload_queue.h"
#include "prism/texture_cache/texture_cache.h"

namespace Prism {

// What one output frame carries from its preparation through recording to submission.
struct WorkloadQueue::FrameContext {
    // Scratch kept for the render thread's life.
    std::set<RenderTarget *> resizedTargets;
    // Targets that are drawn together. Once the pairs are sized, the depth side of each entry is
    // brought to its color target's final size.
    std::vector<std::pair<RenderTarget *, RenderTarget *>> colorDepthPairs;
    std::vector<BufferUploader *> setupUploaders;
    std::vector<BufferUploader::Upload> tileUploads;

    // This frame.
    const FrameRequest *request = nullptr;
    PairTargetOptions targetOptions;
    // Set by the prepare step and reused by the record step, so both walk the same pairs even when
    // the debugger cuts the frame short.
    uint32_t pairCount = 0;
    // Uploads still to join a setup pass (the first workload's only).
    bool matchUploadsPending = false, configUploadsPending = false;
    // These say which processors have uploads waiting for a setup pass. The tile and look-at flags
    // come from the request and decide whether their processors run at all; the other two are set
    // in threadInterpolate. All four are cleared after the first workload.
    bool projectionRan = false, transformsRan = false, tilesRan = false, lookAtsRan = false;
};

// Called twice per pair while preparing and once while recording, since t holds one pair at a
// time. The view height is written here because it belongs to the workload, while the other
// options are set once per frame. On false the pair gets no resize, no renderer entry and no
// draws, but its operations still run with t.scale.
bool WorkloadQueue::threadResolvePair(FrameContext &frame, const Workload &w, uint32_t pairIndex, PairTargets &t) {
    SharedQueueResources &shared = *ext.sharedResources;
    frame.targetOptions.viHeight = w.viSize[1];
    return resolvePairTargets(w.fbPairs[pairIndex], frame.targetOptions, shared.framebufferManager, shared.renderTargetManager, t);
}

// Runs once per output frame, before any workload is prepared. Each processor computes and then
// uploads for all workloads of the current frame. The flags left behind tell threadPrepareWorkload
// which uploaders the first setup pass has to include.
void WorkloadQueue::threadInterpolate(FrameContext &frame) {
    const FrameRequest &request = *frame.request;
    const WorkloadRing workloadRing = ring();
    const auto fillParams = [&](InterpolationProcessParams &p) {
        p.worker = ext.worker;
        p.workloads = &workloadRing;
        p.curFrame = request.curFrame;
        p.prevFrame = request.prevFrame;
        p.curFrameWeight = request.curFrameWeight;
        p.prevFrameWeight = request.prevFrameWeight;
    };
    const GameFrame &prevFrame = *request.prevFrame;
    frame.transformsRan = prevFrame.matched;
    // Catches the frame after the debugger camera is switched off. Say it was on in frame 1, which
    // set the flag: in frame 2 isDebuggerCameraEnabled is false but the flag is still true, so the
    // projections are uploaded once more without it and the flag drops to false below.
    const bool cameraLeftBehind = std::any_of(request.curFrame->workloadIndices.begin(), request.curFrame->workloadIndices.end(),
                                              [&](uint32_t slot) { return workloadRing[slot]->debuggerCameraUploaded; });
    // With an aspect scale of 1, no match and no camera involved, the projections need no change
    // and the processor is skipped. The small tolerance keeps float rounding from counting as a
    // different scale.
    if (std::fabs(request.config->aspectRatioScale - 1.0f) > 1e-6f || prevFrame.matched || request.curFrame->isDebuggerCameraEnabled(workloadRing) ||
        cameraLeftBehind) {
        ProjectionProcessor::ProcessParams p;
        fillParams(p);
        p.aspectRatioScale = request.config->aspectRatioScale;
        projectionProcessor->process(p);
        projectionProcessor->upload(p);
        frame.projectionRan = true;
        for (uint32_t slot : request.curFrame->workloadIndices) workloadRing[slot]->debuggerCameraUploaded = workloadRing[slot]->debuggerCamera.enabled;
    }
    if (frame.transformsRan) {
        TransformProcessor::ProcessParams p;
        fillParams(p);
        transformProcessor->process(p);
        transformProcessor->upload(p);
    }
    if (frame.tilesRan) {
        TileProcessor::ProcessParams p;
        fillParams(p);
        tileProcessor->process(p);
        tileProcessor->upload(p);
    }
    if (frame.lookAtsRan) {
        LookAtProcessor::ProcessParams p;
        fillParams(p);
        lookAtProcessor->process(p);
        lookAtProcessor->upload(p);
    }
}

// Does the work that needs no command list. Targets must be sized before framebuffers are fetched,
// and the renderer entries must exist before the GPU tiles are made and recording starts. It also
// takes the texture cache lock that threadRenderFrame gives back once the GPU is done.
void WorkloadQueue::threadPrepareWorkload(FrameContext &frame, Workload &w) {
    const FrameRequest &request = *frame.request;
    const WorkloadConfiguration &workloadConfig = *request.config;
    SharedQueueResources &shared = *ext.sharedResources;
    RenderWorker *worker = ext.worker;
    FramebufferManager &fbManager = shared.framebufferManager;
    RenderTargetManager &targetManager = shared.renderTargetManager;

    w.resetRSPOutputBuffers();
    // Both stages take the same fields (in their own order of the weights).
    const auto fill = [&](auto &params) {
        params.worker = worker;
        params.drawData = &w.drawData;
        params.drawBuffers = &w.drawBuffers;
        params.outputBuffers = &w.outputBuffers;
        params.prevFrameWeight = request.prevFrameWeight;
        params.curFrameWeight = request.curFrameWeight;
    };
    RSPProcessor::ProcessParams rspParams;
    fill(rspParams);
    rspProcessor->process(rspParams);
    // World positions, normals and velocities exist only for a frame matched to the previous one.
    if (request.prevFrame->matched) {
        w.resetWorldOutputBuffers();
        VertexProcessor::ProcessParams worldParams;
        fill(worldParams);
        vertexProcessor->process(worldParams);
    }

    // The targets, sized for every pair before anything is recorded.
    frame.resizedTargets.clear();
    frame.colorDepthPairs.clear();
    const DebuggerRenderer &debuggerRenderer = *request.debuggerRenderer;
    // A negative index means the whole workload. Index 2 of 5 pairs gives min(3, 5) = 3, so the
    // chosen pair is the last one drawn; an index past the end is held to fbPairCount.
    frame.pairCount = debuggerRenderer.framebufferIndex >= 0
                          ? std::min<uint32_t>(uint32_t(debuggerRenderer.framebufferIndex) + 1, w.fbPairCount)
                          : w.fbPairCount;
    PairTargets t;
    for (uint32_t p = 0; p < frame.pairCount; p++) {
        FramebufferPair &pair = w.fbPairs[p];
        if (threadResolvePair(frame, w, p, t)) {
            if (t.colorFb != nullptr) t.colorFb->nativeTarget.resetBufferHistory();
            if (t.depthFb != nullptr) t.depthFb->nativeTarget.resetBufferHistory();
            // A resize that returns true replaces what the target held, so loadedHeight returns to
            // zero and rows counted as loaded into the old contents are not relied on. The target
            // also joins the set whose cached framebuffers are destroyed below.
            if (t.colorTarget != nullptr && t.colorTarget->resize(worker, t.targetWidth, t.targetHeight)) {
                frame.resizedTargets.insert(t.colorTarget);
                t.colorFb->loadedHeight = 0;
            }
            if (t.depthFb != nullptr && t.depthTarget != nullptr) {
                if (t.colorTarget != nullptr) frame.colorDepthPairs.emplace_back(t.colorTarget, t.depthTarget);
                if (t.depthTarget->resize(worker, t.targetWidth, t.targetHeight)) {
                    frame.resizedTargets.insert(t.depthTarget);
                    t.depthFb->loadedHeight = 0;
                }
            } else if (t.depthFb == nullptr) {
                if (!dummyDepthTarget) {
                    dummyDepthTarget = std::make_unique<RenderTarget>(0, Framebuffer::Type::Depth, targetManager.multisampling, targetManager.usesHDR);
                    dummyDepthTarget->setupDepth(worker, t.targetWidth, t.targetHeight);
                }
                if (dummyDepthTarget->resize(worker, t.targetWidth, t.targetHeight)) frame.resizedTargets.insert(dummyDepthTarget.get());
                if (t.colorTarget != nullptr) frame.colorDepthPairs.emplace_back(t.colorTarget, dummyDepthTarget.get());
            }
        }
        fbManager.setupOperations(worker, pair.framebufferOperations, t.scale, targetManager, frame.resizedTargets);
        fbManager.setupOperations(worker, pair.pairOperations, t.scale, targetManager, frame.resizedTargets);
    }
    // A later pair can change a color target after its depth partner was sized. If pair 0 sizes
    // both to 320x240 and pair 1 takes the same color target to 640x480 with another depth, the
    // first depth has to follow here, because attachments of one framebuffer need matching sizes.
    for (const auto &[color, depth] : frame.colorDepthPairs) {
        if (depth->resize(worker, color->width, color->height)) frame.resizedTargets.insert(depth);
    }
    // Cached framebuffers still refer to the textures from before the resize. They have to go
    // before renderFramebufferManager->get below, which could otherwise hand one of them out.
    for (RenderTarget *target : frame.resizedTargets) renderFramebufferManager->destroyAllWithRenderTarget(target);

    // The framebuffer renderer's entries, one per pair that draws.
    const uint32_t drawLimit = debuggerRenderer.globalDrawCallIndex >= 0 ? uint32_t(debuggerRenderer.globalDrawCallIndex) + 1 : w.gameCallCount;
    frame.setupUploaders.clear();
    // Held until the list that uses the textures has been executed and waited for. Each call needs
    // the matching decrementLock in threadRenderFrame.
    if (ext.textureCache != nullptr) ext.textureCache->incrementLock();
    framebufferRenderer->updateTextureCache(ext.textureCache);
    for (uint32_t p = 0; p < frame.pairCount; p++) fbManager.performDiscards(w.fbPairs[p].discards);
    // The pool can start over here because the previous workload's list, which loaded rows through
    // it, has already been waited for.
    changePool.reset();
    fbManager.resetOperations();
    framebufferRenderer->resetFramebuffers(worker, ubershadersVisible, w.ditherNoiseStrength, targetManager.multisampling);
    uint32_t callsBefore = 0;
    for (uint32_t p = 0; p < frame.pairCount; p++) {
        const uint32_t pairCalls = w.fbPairs[p].gameCallCount;
        // Resolved again now that all resizing is done, so the keys, targets and sizes passed on
        // are the final ones.
        if (threadResolvePair(frame, w, p, t)) {
            FramebufferRenderer::DrawParams params;
            params.worker = worker;
            // A pair drawing into the interpolation target gets framebuffers of its own.
            const uint32_t discriminator = t.colorTarget != nullptr && t.colorTarget == request.overrideTarget ? request.overrideTargetModifier : 0;
            const RenderFramebufferKey key{t.colorKey, t.depthKey, discriminator};
            params.fbStorage = renderFramebufferManager->get(key, t.colorTarget, t.depthTarget != nullptr ? t.depthTarget : dummyDepthTarget.get());
            params.input = &w;
            params.fbPairIndex = p;
            params.fbWidth = t.fbWidth;
            params.fbHeight = t.fbHeight;
            params.targetWidth = t.scaledWidth;
            params.targetHeight = t.scaledHeight;
            params.rasterShaderCache = ext.rasterShaderCache;
            params.resolutionScale = t.scale;
            params.aspectRatioSource = workloadConfig.aspectRatioSource;
            params.aspectRatioTarget = workloadConfig.aspectRatioTarget;
            params.extAspectPercentage = workloadConfig.extAspectPercentage;
            const RenderTarget *main = t.mainTarget();
            params.horizontalMisalignment = main != nullptr ? float(main->misalignX) : 0.0f;
            params.passThrough = workloadConfig.passThrough;
            params.workloadId = w.submissionId;
            params.deltaTime = request.deltaTime;
            params.ubershadersOnly = ubershadersOnly;
            params.postBlendNoise = workloadConfig.postBlendNoise;
            params.postBlendNoiseNegative = workloadConfig.postBlendNoiseNegative;
            // Shares the global limit out over the pairs. With a limit of 5 and pairs of 3, 4 and
            // 2 calls, the first gets min(3, 5) = 3, the second min(4, 2) = 2 and the third 0. The
            // comparison comes first because drawLimit - callsBefore is unsigned and would wrap.
            params.maxDrawCalls = callsBefore < drawLimit ? std::min(pairCalls, drawLimit - callsBefore) : 0;
            // Entries are added in pair order for resolved pairs alone. The record step counts its
            // entries by the same rule, so a change to this condition has to be made there too.
            framebufferRenderer->addFramebuffer(params);
        }
        // Pairs that were not resolved still count, which keeps the debugger's global draw call
        // index in step with the workload.
        callsBefore += pairCalls;
    }

    // The GPU tiles are filled from callTiles first and uploaded afterwards, since the upload
    // reads the gpuTiles array. The count comes from gpuTiles, so callTiles must hold at least as
    // many entries. An empty list skips both the upload and its uploader.
    if (!w.drawData.gpuTiles.empty()) {
        const uint32_t n = uint32_t(w.drawData.gpuTiles.size());
        framebufferRenderer->createGPUTiles(w.drawData.callTiles.data(), n, w.drawData.gpuTiles.data(), &fbManager, ext.textureCache, w.submissionId);
        frame.tileUploads.resize(1);
        frame.tileUploads[0] = {w.drawData.gpuTiles.data(), 0, n, sizeof(GPUTile), rhi::RenderBufferFlag::STORAGE, {}, &w.drawBuffers.pairs[DrawBuffers::GPUTiles]};
        ext.uploaders[2]->submit(worker, frame.tileUploads);
        frame.setupUploaders.push_back(ext.uploaders[2]);
    }
    // The list names just the uploaders with data for this workload. From the second workload on
    // these flags are all false, which leaves the tile uploader as the one that can appear.
    if (frame.matchUploadsPending) frame.setupUploaders.push_back(ext.uploaders[1]);
    if (frame.configUploadsPending) frame.setupUploaders.push_back(ext.uploaders[0]);
    if (frame.projectionRan) frame.setupUploaders.push_back(projectionProcessor->uploader.get());
    if (frame.transformsRan) frame.setupUploaders.push_back(transformProcessor->uploader.get());
    if (frame.tilesRan) frame.setupUploaders.push_back(tileProcessor->uploader.get());
    if (frame.lookAtsRan) frame.setupUploaders.push_back(lookAtProcessor->uploader.get());
}

// Must run with workerMutex held, because the command list belongs to the shared worker. It
// depends on the sizes, entries and uploader list that threadPrepareWorkload left in the frame and
// the renderer.
void WorkloadQueue::threadRecordWorkload(FrameContext &frame, Workload &w) {
    const FrameRequest &request = *frame.request;
    SharedQueueResources &shared = *ext.sharedResources;
    RenderWorker *worker = ext.worker;
    const ShaderLibrary *library = ext.shaderLibrary;
    FramebufferManager &fbManager = shared.framebufferManager;
    RenderTargetManager &targetManager = shared.renderTargetManager;
    const uint32_t sampleCount = targetManager.multisampling.sampleCount;

    rhi::RenderCommandList *list = worker->commandList.get();
    list->begin();
    // Queries have to be reset before they are written again. Stamp 0 here and stamp 1 at the end
    // of the list bracket the workload's GPU time.
    list->resetQueryPool(queryPool.get(), 0, 2);
    list->writeTimestamp(queryPool.get(), 0);
    framebufferRenderer->endFramebuffers(worker, &w.drawBuffers, &w.outputBuffers);
    framebufferRenderer->recordSetup(worker, frame.setupUploaders, rspProcessor.get(), request.prevFrame->matched ? vertexProcessor.get() : nullptr,
                                     &w.outputBuffers);

    TargetUpdate update;
    update.worker = worker;
    update.library = library;
    update.targets = &targetManager;
    PairTargets t;
    // Index of the next renderer entry, which can lag behind the pair index. If pair 1 of 3 is not
    // resolved, pair 2 is entry 1.
    uint32_t recorded = 0;
    for (uint32_t p = 0; p < frame.pairCount; p++) {
        FramebufferPair &pair = w.fbPairs[p];
        const bool valid = threadResolvePair(frame, w, p, t);
        // These operations come before the pair's draws and pairOperations after them. Both lie
        // outside the valid test, so they are recorded for a pair that draws nothing as well.
        fbManager.recordOperations(worker, &w.fbChangePool, &w.fbStorage, library, ext.textureCache, pair.framebufferOperations, targetManager, t.scale,
                                   p, w.submissionId);
        if (valid) {
            // Brings each target up to date with what reached its frame buffer since it was last
            // drawn: another target's last write, and rows the CPU wrote.
            if (t.colorFb != nullptr) {
                update.refresh(*t.colorFb, t.colorTarget, Framebuffer::Type::Color, pair.colorSyncRequired);
                update.loadRows(*t.colorFb, t.colorTarget, w.fbStorage, changePool, Framebuffer::Type::Color, pair.colorImage.fmt, p);
            }
            bool depthChangesCopied = false, depthLastWriteColor = false;
            if (t.depthFb != nullptr) {
                // Read before the refresh and before the bookkeeping below, so the depth decision
                // further down sees what wrote this buffer ahead of the current pair.
                depthLastWriteColor = t.depthFb->lastWriteType == Framebuffer::Type::Color;
                update.refresh(*t.depthFb, t.depthTarget, Framebuffer::Type::Depth, pair.depthSyncRequired);
                depthChangesCopied =
                    update.loadRows(*t.depthFb, t.depthTarget, w.fbStorage, changePool, Framebuffer::Type::Depth, Framebuffer::DepthFmt, p);
            }

            framebufferRenderer->recordFramebuffer(worker, recorded);
            // At most one barrier for color and one for depth. They move the targets to a readable
            // layout after the draws, so that later work in the list can sample them; a missing
            // target is simply left out.
            rhi::RenderTextureBarrier barriers[2];
            uint32_t barrierCount = 0;
            if (t.colorTarget != nullptr) barriers[barrierCount++] = {t.colorTarget->texture.get(), rhi::RenderTextureLayout::SHADER_READ};
            if (t.depthTarget != nullptr) barriers[barrierCount++] = {t.depthTarget->texture.get(), rhi::RenderTextureLayout::SHADER_READ};
            list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, barrierCount);
            // With multisampling the interpolation target is not registered as an override, so the
            // pair has drawn into its usual target. Its result is resolved into the interpolation
            // target here, which first takes the same size.
            if (sampleCount > 1 && int(p) == request.overrideTargetFbPairIndex && request.overrideTarget != nullptr && t.colorTarget != nullptr) {
                request.overrideTarget->resize(worker, t.colorTarget->width, t.colorTarget->height);
                request.overrideTarget->resolveFromTarget(worker, t.colorTarget, library);
            }

            // Color and depth share one timestamp, so neither looks newer than the other after
            // being written by the same pair.
            const uint64_t timestamp = fbManager.nextWriteTimestamp();
            FixedRect rect;
            bool depthUpdate = true;
            if (t.colorFb != nullptr) {
                // The pair's rectangles are in unscaled coordinates and the framebuffer's modified
                // area is in target pixels: at scale 2 an edge at x 100 is merged as 200.
                t.colorFb->modifiedRect.merge(pair.drawColorRect.scaled(t.scale.x, t.scale.y));
                t.colorFb->lastWriteType = Framebuffer::Type::Color;
                t.colorFb->fmt = pair.colorImage.fmt;
                t.colorFb->lastWriteTimestamp = timestamp;
                rect = pair.drawDepthRect;
                // Depth counts as written if rows were copied in, if its last write was color, or
                // if the pair writes depth. A pair that merely tests against up-to-date depth
                // meets none of these, so the buffer keeps its old timestamp and is not taken for
                // newly written.
                depthUpdate = depthChangesCopied || depthLastWriteColor || pair.depthWrite;
            } else {
                rect = pair.drawColorRect;
            }
            if (depthUpdate && t.depthFb != nullptr && !rect.isNull()) {
                t.depthFb->modifiedRect.merge(rect.scaled(t.scale.x, t.scale.y));
                t.depthFb->lastWriteType = Framebuffer::Type::Depth;
                t.depthFb->fmt = Framebuffer::DepthFmt;
                t.depthFb->lastWriteTimestamp = timestamp;
            }
            recorded++;
        }
        fbManager.recordOperations(worker, &w.fbChangePool, &w.fbStorage, library, ext.textureCache, pair.pairOperations, targetManager, t.scale, p,
                                   w.submissionId);
    }
    list->writeTimestamp(queryPool.get(), 1);
    list->end();
}

void WorkloadQueue::threadSubmitWorkload(FrameContext &frame) {
    RenderWorker *worker = ext.worker;
    // The recorded list reads what the uploaders prepare, so they have to finish before it is
    // executed. The wait after execution is what lets the caller read the timestamps, unlock the
    // textures and recycle copies.
    framebufferRenderer->waitForUploaders();
    worker->execute();
    worker->wait();
    // The renderer took the list by value; its storage comes back for the next workload.
    frame.setupUploaders = std::move(framebufferRenderer->setupUploaders);
}

// Holds both target mutexes for the whole frame, always taking the render target one first. The
// processors run once for the frame, then each workload is prepared, recorded, executed and waited
// for before the next one starts.
void WorkloadQueue::threadRenderFrame(const FrameRequest &request) {
    // Keeps its containers between frames to reuse their storage. Since nothing is constructed
    // anew, per-frame fields have to be set again on each call, either below or in the steps
    // themselves.
    thread_local FrameContext frame;
    SharedQueueResources &shared = *ext.sharedResources;
    RenderTargetManager &targetManager = shared.renderTargetManager;

    std::lock_guard targetLock(shared.renderTargetMutex);
    // The present thread looks targets up under this one too (and only while it holds the
    // render-target mutex), so it never waits on us here.
    std::lock_guard managersLock(shared.targetsMutex);
    // Decided once, so that setting and removing the override follow the same condition. Without
    // multisampling the pair can draw straight into the interpolation target; otherwise the record
    // step resolves into it.
    const bool registerOverride = request.overrideTarget != nullptr && targetManager.multisampling.sampleCount <= 1;
    frameTimer.start();

    frame.request = &request;
    frame.targetOptions = PairTargetOptions();
    frame.targetOptions.scale = request.config->resolutionScale;
    frame.targetOptions.downsampleMultiplier = request.config->downsampleMultiplier;
    frame.matchUploadsPending = request.matchUploadsPending;
    frame.configUploadsPending = request.configUploadsPending;
    frame.projectionRan = false;
    frame.tilesRan = request.interpolateTiles;
    frame.lookAtsRan = request.interpolateLookAts;
    threadInterpolate(frame);

    shared.framebufferManager.resetTracking();
    // Has to be in place before the first workload is prepared, because resolving the pairs is
    // what picks the override as a color target.
    if (registerOverride) targetManager.setOverride(request.overrideTargetKey, request.overrideTarget);

    for (uint32_t slot : request.curFrame->workloadIndices) {
        Workload &w = *workloads[slot];
        threadPrepareWorkload(frame, w);
        {
            // Preparation stays outside this lock. It spans recording, execution and the wait
            // because they all use the worker's one command list, which nobody else may reopen in
            // between.
            std::lock_guard workerLock(workerMutex);
            threadRecordWorkload(frame, w);
            threadSubmitWorkload(frame);
        }
        // The results are valid at this point because the list that writes them has been waited
        // for. The difference is divided by a million to turn nanoseconds into milliseconds:
        // 4,000,000 is logged as 4.
        queryPool->queryResults();
        const uint64_t *stamps = queryPool->getResults();
        gpuTimer.log(double(stamps[1] - stamps[0]) / 1000000.0);
        if (ext.textureCache != nullptr) ext.textureCache->decrementLock();
        // The workload's copies are drawn and waited for: their textures may serve the ids' next
        // copies, and at other scales than 1 the least recently used go.
        shared.framebufferManager.recycle();
        // The processors' uploads join the first workload's setup pass only.
        frame.matchUploadsPending = frame.configUploadsPending = frame.tilesRan = frame.lookAtsRan = false;
        frame.projectionRan = frame.transformsRan = false;
    }

    // The override is a pointer from this request, so it must not stay registered for the next
    // frame.
    if (registerOverride) targetManager.removeOverride(request.overrideTargetKey);
    framebufferRenderer->advanceFrame();
    frameTimer.end();
    frameTimer.log();
    frameTimer.reset();
    // The context outlives the request it points to.
    frame.request = nullptr;
}

} // namespace Prism
