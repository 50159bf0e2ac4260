// Render-to-RAM: the full sync renders every framebuffer pair of the frame at native resolution
// with the State's own framebuffer renderer and writes the colour and depth images back into
// guest memory before the game is told the frame is done. Pairs are recorded in batches; a batch
// ends before a pair that needs the earlier pairs' results in guest memory.

#include <algorithm>
#include <cstdio>

#include "prism/gpu/raster_shader.h"
#include "prism/gpu/raster_shader_cache.h"
#include "prism/gpu/target_update.h"
#include "prism/interpreter/pair_targets.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/state.h"
#include "prism/texture_cache/texture_cache.h"

namespace Prism {

namespace {

constexpr pmath::float2 NativeScale{1.0f, 1.0f};

// Only a draw of at most one row is cut at its right edge: with an image width of 320 and a right
// edge of 100, one row gives 100 while 240 rows give 320. A negative edge counts as 0, so such a
// row has no width.
uint32_t clippedWidth(uint32_t imageWidth, const FixedRect &drawn, int32_t rows) {
    return rows <= 1 ? std::min<uint32_t>(imageWidth, uint32_t(std::max(drawn.right(true), 0))) : imageWidth;
}

// The clamp comes before the cast, since -3 turned straight into uint32_t would be 4294967293.
uint32_t nonNegative(int32_t v) { return uint32_t(std::max(v, 0)); }

} // namespace

// extended.renderToRAM overrides the configuration unless it is 0xFF, where the configuration
// decides. The pointers tested here are then used without further checks by the render path, so a
// new dependency of that path belongs in this list.
bool State::canRenderToRAM() const {
    const bool wanted = extended.renderToRAM == 0xFF ? emulatorConfig->framebuffer.renderToRAM : extended.renderToRAM != 0;
    return wanted && ext.framebufferGraphicsWorker != nullptr && ext.shaderLibrary != nullptr && ext.rasterShaderCache != nullptr &&
           ext.textureCache != nullptr && ext.bufferUploaders[0] != nullptr && ext.bufferUploaders[1] != nullptr &&
           ext.bufferUploaders[2] != nullptr && framebufferRenderer != nullptr && rspProcessor != nullptr && renderFramebufferManager != nullptr;
}

// Worked out afresh at each step (sizing, framebuffer setup, recording, copy back) instead of
// being stored with the pair. colorFb and colorTarget are used by the callers without a null test,
// while depthFb and depthTarget may be null. A depthWidth of 0 tells them there are no depth rows
// to return.
State::PairGeometry State::pairGeometry(const FramebufferPair &pair) {
    PairGeometry g;
    PairTargetOptions options;
    options.native = true;
    PairTargets t;
    resolvePairTargets(pair, options, framebufferManager, renderTargetManager, t);
    g.colorFb = t.colorFb;
    g.depthFb = t.depthFb;
    g.colorKey = t.colorKey;
    g.depthKey = t.depthKey;
    g.colorTarget = t.colorTarget;
    g.depthTarget = t.depthTarget;
    g.targetWidth = t.targetWidth;
    g.targetHeight = t.targetHeight;
    // What goes back to guest memory: the rows drawn, a single row only as wide as drawn.
    const FixedRect &R = pair.drawColorRect, &D = pair.drawDepthRect;
    g.colorWidth = clippedWidth(t.fbWidth, R, int32_t(t.fbHeight));
    g.colorRowStart = nonNegative(R.top(false));
    g.colorRowEnd = t.fbHeight;
    // The row count passed here is the bottom edge of the depth rectangle, not its height. A
    // rectangle with its bottom at row 11 therefore keeps the full width even if it covers a
    // single row.
    if (g.depthFb != nullptr && !D.isEmpty()) g.depthWidth = clippedWidth(t.fbWidth, D, std::max(D.bottom(true), 0));
    if (g.depthWidth != 0) {
        g.depthRowStart = nonNegative(D.top(false));
        g.depthRowEnd = nonNegative(D.bottom(true));
    }
    return g;
}

// Brings each depth target to the size of the colour target it is drawn with. Those it changes
// join resizedTargets, so dropFramebuffersOfResizedTargets has to run afterwards.
void State::resizeDepthToColorTargets() {
    RenderWorker *worker = ext.framebufferGraphicsWorker;
    for (const auto &[color, depth] : colorDepthPairs) {
        if (depth->resize(worker, color->width, color->height)) resizedTargets.insert(depth);
    }
}

// Cached framebuffers are tied to the targets they were made from, so those of a resized target
// must go before renderFramebufferManager->get() is asked for one. Clearing the set leaves the
// next batch with its own resizes alone.
void State::dropFramebuffersOfResizedTargets() {
    for (RenderTarget *target : resizedTargets) renderFramebufferManager->destroyAllWithRenderTarget(target);
    resizedTargets.clear();
}

// Opens the command list that renderRangeToRAM later ends, executes and waits for, so the two
// calls must alternate. batchIndex restarts at 0 because the renderer's framebuffers are reset
// here as well.
void State::beginRenderToRAMBatch(Workload &w) {
    framebufferChangePool.reset();
    ext.framebufferGraphicsWorker->commandList->begin();
    framebufferManager.resetOperations();
    framebufferRenderer->resetFramebuffers(ext.framebufferGraphicsWorker, false, w.ditherNoiseStrength, renderTargetManager.multisampling);
    renderToRAM.batchIndex = 0;
}

// Saves guest bytes for one pair so that loadRows can read them from fbStorage. For address 0x1002
// and 5 bytes, start is 0x1000 and end is 0x1008, so 8 bytes are stored. The end is computed in 64
// bits so that an address near the top of the 32-bit range does not wrap.
void State::storeGuestRows(Workload &w, uint32_t pairIndex, uint32_t address, uint64_t bytes) {
    // Whole words: the readers take the words around a row's first and last byte.
    const uint64_t start = address & ~3u, end = (uint64_t(address) + bytes + 3) & ~uint64_t(3);
    if (start >= memory.bytes()) {
        std::fprintf(stderr, "[Prism] Frame buffer at 0x%08X lies outside guest memory; not loaded\n", address);
        return;
    }
    if (end > memory.bytes()) {
        std::fprintf(stderr, "[Prism] Frame buffer at 0x%08X (%llu bytes) passes the end of guest memory; loaded up to it\n", address,
                     (unsigned long long)bytes);
    }
    const uint32_t size = uint32_t(std::min<uint64_t>(end, memory.bytes()) - start);
    w.fbStorage.store(pairIndex, uint32_t(start), memory.data() + start, size);
}

// Loads only rows the framebuffer does not hold yet. With loadedHeight 200, height 240 and 640
// bytes a row, 25600 bytes are stored, starting 128000 bytes after addressStart. The store must
// come before loadRows, which is given the same storage and pair index.
bool State::loadTargetFromRAM(Workload &w, uint32_t pairIndex, Framebuffer &fb, RenderTarget *target, Framebuffer::Type type, uint8_t fmt,
                              bool syncRequired) {
    TargetUpdate update;
    update.worker = ext.framebufferGraphicsWorker;
    update.library = ext.shaderLibrary;
    update.targets = &renderTargetManager;
    update.fromGuestMemory = true;
    update.refresh(fb, target, type, syncRequired);
    if (fb.loadedHeight < fb.height) {
        const uint64_t rowBytes = fb.imageRowBytes(fb.width);
        storeGuestRows(w, pairIndex, uint32_t(fb.addressStart + fb.loadedHeight * rowBytes), (fb.height - fb.loadedHeight) * rowBytes);
    }
    return update.loadRows(fb, target, w.fbStorage, framebufferChangePool, type, fmt, pairIndex);
}

// Records one pair in a fixed order: load what guest memory holds, draw over it, note what
// changed, then copy the targets to their native buffers. Nothing reaches guest memory here;
// copyNativeToRAM does that once the GPU has finished.
void State::recordPairToRAM(Workload &w, uint32_t pairIndex, const PairGeometry &g) {
    RenderWorker *worker = ext.framebufferGraphicsWorker;
    FramebufferPair &pair = w.fbPairs[pairIndex];
    loadTargetFromRAM(w, pairIndex, *g.colorFb, g.colorTarget, Framebuffer::Type::Color, pair.colorImage.fmt, pair.colorSyncRequired);
    bool depthRefreshed = false;
    if (g.depthFb != nullptr && g.depthTarget != nullptr) {
        // Depth memory last written as colour counts as refreshed whatever the load returns. The
        // type is read before the load and before it is overwritten further down.
        depthRefreshed = g.depthFb->lastWriteType == Framebuffer::Type::Color;
        // The load stands on the left of the || so that it runs even when depthRefreshed is
        // already true; swapping the operands would skip it.
        depthRefreshed = loadTargetFromRAM(w, pairIndex, *g.depthFb, g.depthTarget, Framebuffer::Type::Depth, Framebuffer::DepthFmt,
                                           pair.depthSyncRequired) ||
                         depthRefreshed;
    }
    // batchIndex counts the framebuffers added to this batch, not the pairs. If pairs 3, 4 and 5
    // are in the batch and 4 draws nothing, pairs 3 and 5 use indices 0 and 1. The tests that skip
    // a pair must therefore agree here and where addFramebuffer is called.
    framebufferRenderer->recordFramebuffer(worker, renderToRAM.batchIndex++);
    framebufferManager.nextWriteTimestamp();
    g.colorFb->modifiedRect.merge(pair.drawColorRect);
    g.colorFb->lastWriteType = Framebuffer::Type::Color;
    if ((depthRefreshed || pair.depthWrite) && g.depthFb != nullptr && g.depthWidth != 0) {
        g.depthFb->modifiedRect.merge(pair.drawDepthRect);
        g.depthFb->lastWriteType = Framebuffer::Type::Depth;
    }
    g.colorFb->copyRenderTargetToNative(worker, g.colorTarget, g.colorWidth, g.colorRowStart, g.colorRowEnd, pair.colorImage.fmt,
                                        fullSyncCounter++, ext.shaderLibrary);
    if (g.depthWidth != 0 && g.depthTarget != nullptr) {
        g.depthFb->copyRenderTargetToNative(worker, g.depthTarget, g.depthWidth, g.depthRowStart, g.depthRowEnd, Framebuffer::DepthFmt,
                                            fullSyncCounter++, ext.shaderLibrary);
    }
}

// Renders the pairs from renderToRAM.processed up to, but not including, end as one submission.
// Targets and framebuffers are settled first, then uploads and commands are recorded, and the
// results are copied to guest memory after the GPU is done. The command list must already be open
// and the tiles of these pairs loaded.
void State::renderRangeToRAM(Workload &w, uint32_t end) {
    RenderWorker *worker = ext.framebufferGraphicsWorker;
    TextureCache *cache = ext.textureCache;
    DrawData &dd = w.drawData;
    const uint32_t begin = renderToRAM.processed;
    for (uint32_t i = begin; i < end; i++) {
        framebufferManager.setupOperations(worker, w.fbPairs[i].framebufferOperations, NativeScale, renderTargetManager, resizedTargets);
        framebufferManager.setupOperations(worker, w.fbPairs[i].pairOperations, NativeScale, renderTargetManager, resizedTargets);
    }
    // The operations set up above may have resized targets. Depth sizes and cached framebuffers
    // are put right before any framebuffer is fetched below.
    if (!resizedTargets.empty()) {
        resizeDepthToColorTargets();
        dropFramebuffersOfResizedTargets();
    }
    for (uint32_t i = begin; i < end; i++) {
        const FramebufferPair &pair = w.fbPairs[i];
        if (pair.drawColorRect.isEmpty()) continue;
        const PairGeometry g = pairGeometry(pair);
        // A pair without a depth target of its own borrows the shared fullSyncTarget, and its key
        // then carries an empty depth key.
        RenderTarget *depth = g.depthTarget != nullptr ? g.depthTarget : fullSyncTarget.get();
        if (depth == nullptr) continue;
        const RenderFramebufferKey key{g.colorKey, g.depthTarget != nullptr ? g.depthKey : RenderTargetKey(), 0};
        FramebufferRenderer::DrawParams params;
        params.worker = worker;
        params.fbStorage = renderFramebufferManager->get(key, g.colorTarget, depth);
        params.input = &w;
        params.fbPairIndex = i;
        params.fbWidth = params.targetWidth = pair.colorImage.width;
        params.fbHeight = params.targetHeight = g.colorRowEnd;
        params.rasterShaderCache = ext.rasterShaderCache;
        params.resolutionScale = NativeScale;
        params.workloadId = w.submissionId;
        params.postBlendNoise = emulatorConfig->dither.postBlendNoise;
        params.postBlendNoiseNegative = emulatorConfig->dither.postBlendNoiseNegative;
        framebufferRenderer->addFramebuffer(params);
    }
    // Pending texture uploads are finished before the renderer takes up the cache and the tiles
    // are resolved against it.
    cache->waitForGPUUploads();
    framebufferRenderer->updateTextureCache(cache);
    batchUploaders.clear();
    // Uploads just the tiles added since the last batch: with tileUploadStart 40 and tileCursor
    // 55, 15 tiles go up and the next batch starts at 55. The bounds test also keeps
    // callTiles[start] from being indexed when there are no new tiles.
    if (renderToRAM.tileUploadStart < renderToRAM.tileCursor && renderToRAM.tileCursor <= dd.callTiles.size()) {
        const uint32_t start = renderToRAM.tileUploadStart, count = renderToRAM.tileCursor - start;
        framebufferRenderer->createGPUTiles(&dd.callTiles[start], count, &dd.gpuTiles[start], &framebufferManager, cache, w.submissionId);
        tileUploads.resize(1);
        tileUploads[0] = {dd.gpuTiles.data(), start, renderToRAM.tileCursor, sizeof(GPUTile), rhi::RenderBufferFlag::STORAGE, {},
                          &w.drawBuffers.pairs[DrawBuffers::GPUTiles]};
        ext.bufferUploaders[2]->submit(worker, tileUploads);
        renderToRAM.tileUploadStart = renderToRAM.tileCursor;
        batchUploaders.push_back(ext.bufferUploaders[2]);
    }
    RSPProcessor *rsp = nullptr;
    if (!renderToRAM.rspProcessed) {
        // The draw data and the vertex pass join the first batch only.
        batchUploaders.push_back(ext.bufferUploaders[0]);
        batchUploaders.push_back(ext.bufferUploaders[1]);
        rsp = rspProcessor.get();
        renderToRAM.rspProcessed = true;
    }
    framebufferRenderer->endFramebuffers(worker, &w.drawBuffers, &w.outputBuffers);
    framebufferRenderer->recordSetup(worker, batchUploaders, rsp, nullptr, &w.outputBuffers);
    for (uint32_t i = begin; i < end; i++) {
        FramebufferPair &pair = w.fbPairs[i];
        // framebufferOperations are recorded ahead of the pair's draws and pairOperations behind
        // them, even for a pair that draws nothing.
        framebufferManager.recordOperations(worker, &w.fbChangePool, &w.fbStorage, ext.shaderLibrary, cache, pair.framebufferOperations,
                                            renderTargetManager, NativeScale, i, w.submissionId);
        if (!pair.drawColorRect.isEmpty()) {
            const PairGeometry g = pairGeometry(pair);
            if (g.depthTarget != nullptr || fullSyncTarget != nullptr) recordPairToRAM(w, i, g);
        }
        framebufferManager.recordOperations(worker, &w.fbChangePool, &w.fbStorage, ext.shaderLibrary, cache, pair.pairOperations,
                                            renderTargetManager, NativeScale, i, w.submissionId);
    }
    worker->commandList->end();
    // The list reads the uploaded buffers, so the uploaders must finish before it is executed. The
    // wait after it is needed too, because the copies below read what the GPU wrote.
    framebufferRenderer->waitForUploaders();
    worker->execute();
    worker->wait();
    for (uint32_t i = begin; i < end; i++) {
        const FramebufferPair &pair = w.fbPairs[i];
        if (pair.drawColorRect.isEmpty()) continue;
        const PairGeometry g = pairGeometry(pair);
        if (g.depthTarget == nullptr && fullSyncTarget == nullptr) continue;
        // Copies run in pair order, so where two pairs overlap in memory the later one wins. The
        // end row is capped at the framebuffer's own height.
        g.colorFb->copyNativeToRAM(memory.data(), memory.bytes(), g.colorWidth, g.colorRowStart, std::min(g.colorFb->height, g.colorRowEnd));
        if (g.depthWidth != 0) {
            g.depthFb->copyNativeToRAM(memory.data(), memory.bytes(), g.depthWidth, g.depthRowStart, std::min(g.depthFb->height, g.depthRowEnd));
        }
    }
    renderToRAM.processed = end;
    renderToRAM.batches++;
}

// Runs the whole frame: vertex processing set up, targets sized, then pairs gathered into batches
// until one needs a sync. All of the frame's images are in guest memory when it returns.
void State::renderFramebuffersToRAM(Workload &w) {
    RenderWorker *worker = ext.framebufferGraphicsWorker;
    TextureCache *cache = ext.textureCache;
    RSPProcessor::ProcessParams process;
    process.worker = worker;
    process.drawData = &w.drawData;
    process.drawBuffers = &w.drawBuffers;
    process.outputBuffers = &w.outputBuffers;
    // These weights take the current frame alone, with no blending towards the previous one.
    process.prevFrameWeight = 0.0f;
    process.curFrameWeight = 1.0f;
    rspProcessor->process(process);

    uint32_t loadCursor = uint32_t(w.range(DrawRange::LoadOperations).first);
    // Resetting the state also clears rspProcessed, so the first batch of each frame carries the
    // vertex pass.
    renderToRAM = RenderToRAM();
    renderToRAM.tileCursor = uint32_t(w.range(DrawRange::RDPTiles).first);
    renderToRAM.tileUploadStart = renderToRAM.tileCursor;
    w.nextDrawDataRanges();
    if (ext.rasterShaderCache->getGPUShaderUber() != nullptr) ext.rasterShaderCache->getGPUShaderUber()->waitForPipelineCreation();
    resizedTargets.clear();
    colorDepthPairs.clear();

    // Targets sized for the whole frame before anything is recorded.
    for (uint32_t i = 0; i < w.fbPairCount; i++) {
        const FramebufferPair &pair = w.fbPairs[i];
        if (pair.drawColorRect.isEmpty()) continue;
        const PairGeometry g = pairGeometry(pair);
        g.colorFb->nativeTarget.resetBufferHistory();
        if (g.depthFb != nullptr) g.depthFb->nativeTarget.resetBufferHistory();
        if (g.colorTarget->resize(worker, g.targetWidth, g.targetHeight)) {
            resizedTargets.insert(g.colorTarget);
            // A resized target has to be filled again, so loadedHeight goes to 0 and the next load
            // takes every row from guest memory.
            g.colorFb->loadedHeight = 0;
        }
        if (g.depthFb == nullptr) {
            if (!fullSyncTarget) {
                fullSyncTarget = std::make_unique<RenderTarget>(0, Framebuffer::Type::Depth, renderTargetManager.multisampling,
                                                                renderTargetManager.usesHDR);
                fullSyncTarget->setupDepth(worker, g.targetWidth, g.targetHeight);
            } else if (fullSyncTarget->resize(worker, g.targetWidth, g.targetHeight)) {
                resizedTargets.insert(fullSyncTarget.get());
            }
            colorDepthPairs.emplace_back(g.colorTarget, fullSyncTarget.get());
        } else if (g.depthTarget != nullptr) {
            colorDepthPairs.emplace_back(g.colorTarget, g.depthTarget);
            if (g.depthTarget->resize(worker, g.targetWidth, g.targetHeight)) {
                resizedTargets.insert(g.depthTarget);
                g.depthFb->loadedHeight = 0;
            }
        }
    }
    // Done after the loop because a later pair may have resized a colour target that an earlier
    // pair shares; the depth sizes are matched to the final ones.
    resizeDepthToColorTargets();
    dropFramebuffersOfResizedTargets();

    cache->incrementLock();
    beginRenderToRAMBatch(w);
    for (uint32_t i = 0; i < w.fbPairCount; i++) {
        FramebufferPair &pair = w.fbPairs[i];
        // Without GPU copies each pair after the first has to see its predecessors in guest
        // memory. Three pairs then become three batches: [0,1), [1,2) and [2,3).
        if (!emulatorConfig->framebuffer.copyWithGPU) pair.syncRequired = i != 0;
        // An empty batch (nothing rendered since the last one) is not submitted.
        if (pair.syncRequired && i > renderToRAM.processed) {
            renderRangeToRAM(w, i);
            beginRenderToRAMBatch(w);
        }
        // Comes after the flush above, so that this pair's loads find the earlier results in guest
        // memory. Both cursors move on from pair to pair, which keeps the tiles of a batch
        // contiguous.
        fullSyncFramebufferPairTiles(w, pair, loadCursor, renderToRAM.tileCursor);
    }
    // Submits what is left and closes the command list opened last, even when the frame has no
    // pairs.
    renderRangeToRAM(w, w.fbPairCount);

    if (cache->evict(submissionCounter, evictedTextureHashes)) textureManager.removeHashes(evictedTextureHashes);
    cache->decrementLock();
    // Follows the last copy back, so the memory it is given already holds this frame's images.
    framebufferManager.hashTracking(rdramView());
    framebufferRenderer->advanceFrame();
    checkRDRAMPending = true;
}

} // namespace Prism
