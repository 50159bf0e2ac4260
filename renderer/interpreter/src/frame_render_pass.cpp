// One output frame of the render thread: every workload of the current game frame is run through
// the interpolation processors and the RSP stages, its framebuffer pairs get their targets, and
// the whole frame is recorded on the shared worker, submitted and waited for.

#include <algorithm>
#include <cmath>
#include <set>

#include "prism/gpu/framebuffer_renderer.h"
#include "prism/gpu/interpolation_processors.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/rsp_processor.h"
#include "prism/interpreter/game_frame.h"
#include "prism/interpreter/workload_queue.h"
#include "prism/texture_cache/texture_cache.h"

namespace Prism {

namespace {

// What one framebuffer pair draws into, filled by resolvePair.
struct PairTargets {
    Framebuffer *colorFb = nullptr;
    Framebuffer *depthFb = nullptr;
    RenderTarget *colorTarget = nullptr;
    RenderTarget *depthTarget = nullptr;
    uint32_t fbWidth = 0, fbHeight = 0;
    uint32_t scaledWidth = 0, scaledHeight = 0, misalignment = 0;
    uint32_t targetWidth = 0, targetHeight = 0;
    RenderFramebufferKey fbKey;
    float2 scale{1.0f, 1.0f};
};

// Scratch of the render thread, kept for its life.
struct FrameScratch {
    std::set<RenderTarget *> resizedTargets;
    std::vector<std::pair<RenderTarget *, RenderTarget *>> colorDepthPairs;
    std::vector<BufferUploader *> setupUploaders;
    std::vector<BufferUploader::Upload> tileUploads;
};

} // namespace

void WorkloadQueue::threadRenderFrame(GameFrame &curFrame, const GameFrame &prevFrame, const WorkloadConfiguration &workloadConfig,
                                      const DebuggerRenderer &debuggerRenderer, const DebuggerCamera &, float curFrameWeight,
                                      float prevFrameWeight, float deltaTime, RenderTargetKey overrideTargetKey, int overrideTargetFbPairIndex,
                                      RenderTarget *overrideTarget, uint32_t overrideTargetModifier, bool matchUploadsPending,
                                      bool configUploadsPending, bool interpolateTiles, bool interpolateLookAts) {
    thread_local FrameScratch scratch;
    SharedQueueResources &shared = *ext.sharedResources;
    RenderWorker *worker = ext.worker;
    const ShaderLibrary *library = ext.shaderLibrary;
    FramebufferManager &fbManager = shared.framebufferManager;
    RenderTargetManager &targetManager = shared.renderTargetManager;

    std::lock_guard targetLock(shared.renderTargetMutex);
    // The present thread looks targets up under this one too (and only while it holds the
    // render-target mutex), so it never waits on us here.
    std::lock_guard managersLock(shared.targetsMutex);
    const uint32_t sampleCount = targetManager.multisampling.sampleCount;
    const bool registerOverride = overrideTarget != nullptr && sampleCount <= 1;
    frameTimer.start();

    const WorkloadRing workloadRing = ring();
    const auto fillParams = [&](InterpolationProcessParams &p) {
        p.worker = worker;
        p.workloads = &workloadRing;
        p.curFrame = &curFrame;
        p.prevFrame = &prevFrame;
        p.curFrameWeight = curFrameWeight;
        p.prevFrameWeight = prevFrameWeight;
    };
    bool projectionRan = false, transformsRan = prevFrame.matched;
    if (std::fabs(workloadConfig.aspectRatioScale - 1.0f) > 1e-6f || prevFrame.matched || curFrame.isDebuggerCameraEnabled(workloadRing)) {
        ProjectionProcessor::ProcessParams p;
        fillParams(p);
        p.aspectRatioScale = workloadConfig.aspectRatioScale;
        projectionProcessor->process(p);
        projectionProcessor->upload(p);
        projectionRan = true;
    }
    if (transformsRan) {
        TransformProcessor::ProcessParams p;
        fillParams(p);
        transformProcessor->process(p);
        transformProcessor->upload(p);
    }
    if (interpolateTiles) {
        TileProcessor::ProcessParams p;
        fillParams(p);
        tileProcessor->process(p);
        tileProcessor->upload(p);
    }
    if (interpolateLookAts) {
        LookAtProcessor::ProcessParams p;
        fillParams(p);
        lookAtProcessor->process(p);
        lookAtProcessor->upload(p);
    }

    fbManager.resetTracking();
    if (registerOverride) targetManager.setOverride(overrideTargetKey, overrideTarget);

    for (uint32_t slot : curFrame.workloadIndices) {
        Workload &w = *workloads[slot];
        w.resetRSPOutputBuffers();
        // Both stages take the same fields (in their own order of the weights).
        const auto fill = [&](auto &params) {
            params.worker = worker;
            params.drawData = &w.drawData;
            params.drawBuffers = &w.drawBuffers;
            params.outputBuffers = &w.outputBuffers;
            params.prevFrameWeight = prevFrameWeight;
            params.curFrameWeight = curFrameWeight;
        };
        RSPProcessor::ProcessParams rspParams;
        fill(rspParams);
        rspProcessor->process(rspParams);
        // World positions, normals and velocities exist only for a frame matched to the previous one.
        if (prevFrame.matched) {
            w.resetWorldOutputBuffers();
            VertexProcessor::ProcessParams worldParams;
            fill(worldParams);
            vertexProcessor->process(worldParams);
        }

        scratch.resizedTargets.clear();
        scratch.colorDepthPairs.clear();
        const uint32_t pairCount = debuggerRenderer.framebufferPairIndex >= 0
                                       ? std::min<uint32_t>(uint32_t(debuggerRenderer.framebufferPairIndex) + 1, w.fbPairCount)
                                       : w.fbPairCount;

        PairTargets t;
        // Fills `t` for pair p; false when the pair draws nothing.
        const auto resolvePair = [&](uint32_t p) {
            const FramebufferPair &pair = w.fbPairs[p];
            t = PairTargets();
            t.scale = workloadConfig.resolutionScale;
            uint32_t downsample = workloadConfig.downsampleMultiplier;
            if (pair.drawColorRect.isEmpty()) return false;
            t.fbWidth = pair.colorImage.width;
            t.fbHeight = uint32_t(std::max(0, pair.drawColorRect.bottom(true)));
            // A frame buffer much taller than the picture is a scratch buffer: drawn at half scale.
            const uint32_t tall = w.viSize[1] != 0 ? 3 * w.viSize[1] / 2 : 360;
            if (t.fbHeight >= tall && t.scale.y >= 2.0f) {
                t.scale = {std::max(1.0f, t.scale.x / 2.0f), std::max(1.0f, t.scale.y / 2.0f)};
                downsample = std::max(1u, downsample / 2);
            }
            const bool colorAsDepth = (pair.pairFlags & FramebufferPair::ColorUsedAsDepth) != 0;
            if (colorAsDepth || pair.depthRead || pair.depthWrite) {
                t.depthFb = &fbManager.get(colorAsDepth ? pair.colorImage.address : pair.depthImageAddress, 2, t.fbWidth, t.fbHeight);
            }
            if (!colorAsDepth) t.colorFb = &fbManager.get(pair.colorImage.address, pair.colorImage.siz, t.fbWidth, t.fbHeight);
            if (t.colorFb != nullptr) {
                t.fbKey.colorTargetKey = RenderTargetKey(t.colorFb->addressStart, t.fbWidth, t.colorFb->siz, Framebuffer::Type::Color);
                t.colorTarget = targetManager.get(t.fbKey.colorTargetKey, false);
                if (t.colorTarget == overrideTarget && overrideTarget != nullptr) t.fbKey.discriminator = overrideTargetModifier;
            }
            t.scale = RenderTarget::computeFixedResolutionScale(t.fbWidth, t.scale);
            RenderTarget::computeScaledSize(t.fbWidth, t.fbHeight, t.scale, t.scaledWidth, t.scaledHeight, t.misalignment);
            t.targetWidth = t.scaledWidth;
            t.targetHeight = t.scaledHeight;
            if (t.depthFb != nullptr) {
                t.fbKey.depthTargetKey = RenderTargetKey(t.depthFb->addressStart, t.fbWidth, t.depthFb->siz, Framebuffer::Type::Depth);
                t.depthTarget = targetManager.get(t.fbKey.depthTargetKey, false);
                t.depthTarget->resolutionScale = t.scale;
                t.targetWidth = std::max(t.targetWidth, t.depthTarget->width);
                t.targetHeight = std::max(t.targetHeight, t.depthTarget->height);
            }
            if (t.colorTarget != nullptr) {
                t.targetWidth = std::max(t.targetWidth, t.colorTarget->width);
                t.targetHeight = std::max(t.targetHeight, t.colorTarget->height);
            }
            RenderTarget *main = t.colorTarget != nullptr ? t.colorTarget : t.depthTarget;
            main->downsampleMultiplier = downsample;
            main->resolutionScale = t.scale;
            main->misalignX = t.misalignment;
            main->invMisalignX = t.misalignment != 0 ? uint32_t(std::max(0L, std::lround(t.scale.y) - long(t.misalignment))) : 0;
            return true;
        };

        for (uint32_t p = 0; p < pairCount; p++) {
            FramebufferPair &pair = w.fbPairs[p];
            if (resolvePair(p)) {
                if (t.colorFb != nullptr) t.colorFb->nativeTarget.resetBufferHistory();
                if (t.depthFb != nullptr) t.depthFb->nativeTarget.resetBufferHistory();
                if (t.colorTarget != nullptr && t.colorTarget->resize(worker, t.targetWidth, t.targetHeight)) {
                    scratch.resizedTargets.insert(t.colorTarget);
                    t.colorFb->loadedHeight = 0;
                }
                if (t.depthFb != nullptr && t.depthTarget != nullptr) {
                    if (t.colorTarget != nullptr) scratch.colorDepthPairs.emplace_back(t.colorTarget, t.depthTarget);
                    if (t.depthTarget->resize(worker, t.targetWidth, t.targetHeight)) {
                        scratch.resizedTargets.insert(t.depthTarget);
                        t.depthFb->loadedHeight = 0;
                    }
                } else if (t.depthFb == nullptr) {
                    if (!dummyDepthTarget) {
                        dummyDepthTarget = std::make_unique<RenderTarget>(0, Framebuffer::Type::Depth, targetManager.multisampling, targetManager.usesHDR);
                        dummyDepthTarget->setupDepth(worker, t.targetWidth, t.targetHeight);
                    }
                    if (dummyDepthTarget->resize(worker, t.targetWidth, t.targetHeight)) scratch.resizedTargets.insert(dummyDepthTarget.get());
                    if (t.colorTarget != nullptr) scratch.colorDepthPairs.emplace_back(t.colorTarget, dummyDepthTarget.get());
                }
            }
            fbManager.setupOperations(worker, pair.framebufferOperations, t.scale, targetManager, scratch.resizedTargets);
            fbManager.setupOperations(worker, pair.pairOperations, t.scale, targetManager, scratch.resizedTargets);
        }
        for (const auto &[color, depth] : scratch.colorDepthPairs) {
            if (depth->resize(worker, color->width, color->height)) scratch.resizedTargets.insert(depth);
        }
        for (RenderTarget *target : scratch.resizedTargets) renderFramebufferManager->destroyAllWithRenderTarget(target);

        const uint32_t drawLimit = debuggerRenderer.globalDrawCallIndex >= 0 ? uint32_t(debuggerRenderer.globalDrawCallIndex) + 1 : w.gameCallCount;
        scratch.setupUploaders.clear();
        if (ext.textureCache != nullptr) ext.textureCache->incrementLock();
        framebufferRenderer->updateTextureCache(ext.textureCache);
        for (uint32_t p = 0; p < pairCount; p++) fbManager.performDiscards(w.fbPairs[p].discards);
        changePool.reset();
        fbManager.resetOperations();
        framebufferRenderer->resetFramebuffers(worker, ubershadersVisible, w.ditherNoiseStrength, targetManager.multisampling);

        uint32_t callsBefore = 0;
        for (uint32_t p = 0; p < pairCount; p++) {
            const uint32_t pairCalls = w.fbPairs[p].gameCallCount;
            if (resolvePair(p)) {
                FramebufferRenderer::DrawParams params;
                params.worker = worker;
                params.fbStorage = renderFramebufferManager->get(t.fbKey, t.colorTarget, t.depthTarget != nullptr ? t.depthTarget : dummyDepthTarget.get());
                params.workload = &w;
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
                const RenderTarget *main = t.colorTarget != nullptr ? t.colorTarget : t.depthTarget;
                params.horizontalMisalignment = main != nullptr ? float(main->misalignX) : 0.0f;
                params.passThrough = workloadConfig.passThrough;
                params.workloadId = w.submissionId;
                params.deltaTime = deltaTime;
                params.ubershadersOnly = ubershadersOnly;
                params.postBlendNoise = workloadConfig.postBlendNoise;
                params.postBlendNoiseNegative = workloadConfig.postBlendNoiseNegative;
                params.maxDrawCalls = callsBefore < drawLimit ? std::min(pairCalls, drawLimit - callsBefore) : 0;
                framebufferRenderer->addFramebuffer(params);
            }
            callsBefore += pairCalls;
        }

        if (!w.drawData.gpuTiles.empty()) {
            const uint32_t n = uint32_t(w.drawData.gpuTiles.size());
            framebufferRenderer->createGPUTiles(w.drawData.callTiles.data(), n, w.drawData.gpuTiles.data(), &fbManager, ext.textureCache, w.submissionId);
            scratch.tileUploads.resize(1);
            scratch.tileUploads[0] = {w.drawData.gpuTiles.data(), 0, n, sizeof(GPUTile), rhi::RenderBufferFlag::STORAGE, {}, &w.drawBuffers.pairs[DrawBuffers::GPUTiles]};
            ext.uploaders[2]->submit(worker, scratch.tileUploads);
            scratch.setupUploaders.push_back(ext.uploaders[2]);
        }
        if (matchUploadsPending) scratch.setupUploaders.push_back(ext.uploaders[1]);
        if (configUploadsPending) scratch.setupUploaders.push_back(ext.uploaders[0]);
        if (projectionRan) scratch.setupUploaders.push_back(projectionProcessor->uploader.get());
        if (transformsRan) scratch.setupUploaders.push_back(transformProcessor->uploader.get());
        if (interpolateTiles) scratch.setupUploaders.push_back(tileProcessor->uploader.get());
        if (interpolateLookAts) scratch.setupUploaders.push_back(lookAtProcessor->uploader.get());

        {
            std::lock_guard workerLock(workerMutex);
            rhi::RenderCommandList *list = worker->commandList.get();
            list->begin();
            list->resetQueryPool(queryPool.get(), 0, 2);
            list->writeTimestamp(queryPool.get(), 0);
            framebufferRenderer->endFramebuffers(worker, &w.drawBuffers, &w.outputBuffers);
            framebufferRenderer->recordSetup(worker, scratch.setupUploaders, rspProcessor.get(),
                                             prevFrame.matched ? vertexProcessor.get() : nullptr, &w.outputBuffers);

            uint32_t recorded = 0;
            for (uint32_t p = 0; p < pairCount; p++) {
                FramebufferPair &pair = w.fbPairs[p];
                const bool valid = resolvePair(p);
                fbManager.recordOperations(worker, &w.fbChangePool, &w.fbStorage, library, ext.textureCache, pair.framebufferOperations, targetManager,
                                           t.scale, p, w.submissionId);
                if (valid) {
                    // Brings a target up to date with what reached its frame buffer since it was
                    // last drawn: another target's last write, and rows the CPU wrote.
                    const auto loadTarget = [&](Framebuffer *fb, RenderTarget *target, Framebuffer::Type type, uint8_t fmt, bool syncRequired) {
                        bool copied = false;
                        if (syncRequired) {
                            fb->discardLastWrite();
                            if (type == Framebuffer::Type::Color) target->clearColorTarget(worker);
                            else target->clearDepthTarget(worker);
                            fb->loadedHeight = 0;
                        } else if (fb->isLastWriteDifferent(type)) {
                            const RenderTargetKey lastKey(fb->addressStart, t.fbWidth, fb->siz, fb->lastWriteType);
                            RenderTarget *source = targetManager.get(lastKey);
                            if (!source->isEmpty()) {
                                const FixedRect &r = fb->modifiedRect;
                                target->copyFromTarget(worker, source, uint32_t(std::max(0, r.left(false))), uint32_t(std::max(0, r.top(false))),
                                                       uint32_t(std::max(0, r.width(false, true))), uint32_t(std::max(0, r.height(false, true))), library);
                            }
                            fb->discardLastWrite();
                        }
                        if (fb->loadedHeight < fb->height) {
                            const uint32_t rows = fb->height - fb->loadedHeight;
                            FramebufferChange *change =
                                fb->readChangeFromStorage(worker, w.fbStorage, changePool, type, fmt, p, fb->loadedHeight, rows, library);
                            if (change != nullptr) {
                                target->copyFromChanges(worker, *change, t.fbWidth, rows, fb->loadedHeight, library);
                                copied = true;
                            }
                            fb->loadedHeight = fb->height;
                        }
                        return copied;
                    };
                    if (t.colorFb != nullptr) loadTarget(t.colorFb, t.colorTarget, Framebuffer::Type::Color, pair.colorImage.fmt, pair.colorSyncRequired);
                    bool depthChangesCopied = false, depthLastWriteColor = false;
                    if (t.depthFb != nullptr) {
                        depthLastWriteColor = t.depthFb->lastWriteType == Framebuffer::Type::Color;
                        depthChangesCopied = loadTarget(t.depthFb, t.depthTarget, Framebuffer::Type::Depth, Framebuffer::DepthFmt, pair.depthSyncRequired);
                    }

                    framebufferRenderer->recordFramebuffer(worker, recorded);
                    rhi::RenderTextureBarrier barriers[2];
                    uint32_t barrierCount = 0;
                    if (t.colorTarget != nullptr) barriers[barrierCount++] = {t.colorTarget->texture.get(), rhi::RenderTextureLayout::SHADER_READ};
                    if (t.depthTarget != nullptr) barriers[barrierCount++] = {t.depthTarget->texture.get(), rhi::RenderTextureLayout::SHADER_READ};
                    list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, barrierCount);
                    if (sampleCount > 1 && int(p) == overrideTargetFbPairIndex && overrideTarget != nullptr && t.colorTarget != nullptr) {
                        overrideTarget->resize(worker, t.colorTarget->width, t.colorTarget->height);
                        overrideTarget->resolveFromTarget(worker, t.colorTarget, library);
                    }

                    const uint64_t timestamp = fbManager.nextWriteTimestamp();
                    FixedRect rect;
                    bool depthUpdate = true;
                    if (t.colorFb != nullptr) {
                        t.colorFb->modifiedRect.merge(pair.drawColorRect.scaled(t.scale.x, t.scale.y));
                        t.colorFb->lastWriteType = Framebuffer::Type::Color;
                        t.colorFb->fmt = pair.colorImage.fmt;
                        t.colorFb->lastWriteTimestamp = timestamp;
                        rect = pair.drawDepthRect;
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
                fbManager.recordOperations(worker, &w.fbChangePool, &w.fbStorage, library, ext.textureCache, pair.pairOperations, targetManager,
                                           t.scale, p, w.submissionId);
            }
            list->writeTimestamp(queryPool.get(), 1);
            list->end();
            framebufferRenderer->waitForUploaders();
            worker->execute();
            worker->wait();
            // The renderer took the list by value; its storage comes back for the next workload.
            scratch.setupUploaders = std::move(framebufferRenderer->setupUploaders);
        }
        queryPool->queryResults();
        const uint64_t *stamps = queryPool->getResults();
        gpuTimer.log(double(stamps[1] - stamps[0]) / 1000000.0);
        if (ext.textureCache != nullptr) ext.textureCache->decrementLock();
        // The workload's copies are drawn and waited for: their textures may serve other ids now,
        // and at other scales than 1 the least recently used go.
        fbManager.clearUsedTileCopies();
        // The processors' uploads join the first workload's setup pass only.
        matchUploadsPending = configUploadsPending = interpolateTiles = interpolateLookAts = false;
        projectionRan = transformsRan = false;
    }

    if (registerOverride) targetManager.removeOverride(overrideTargetKey);
    framebufferRenderer->advanceFrame();
    frameTimer.end();
    frameTimer.log();
    frameTimer.reset();
}

} // namespace Prism
