// Tile copies and reinterpretations: the setup pass sizes and creates what the record pass
// draws and dispatches on a worker's command list.
#include "prism/gpu/framebuffer_manager.h"

#include "prism/gpu/shader_records.h"

#include <algorithm>
#include <cmath>

namespace Prism {

// Framebuffer operations are carried out in two walks over the same list. Setup works out sizes,
// creates textures and resizes render targets; recording then refreshes the targets and emits
// barriers, draws and dispatches. The tile copy map is the state they share: an entry carries its
// size, skip flag and resize flags from setup to recording, and its id stays marked in flight in
// between. Recording queues copies and reinterpretations first and emits the copies ahead of the
// reinterpretations, so a reinterpretation can read a copy from the same list. The
// reinterpretation constants are pushed as raw bytes, hence the layout check against the shader's
// struct.
static_assert(sizeof(FramebufferManager::ReinterpretConstants) == sizeof(FbReinterpretCB) &&
              offsetof(FramebufferManager::ReinterpretConstants, ditherOffset) == offsetof(FbReinterpretCB, ditherOffset) &&
              offsetof(FramebufferManager::ReinterpretConstants, usesHDR) == offsetof(FbReinterpretCB, usesHDR));

using RL = rhi::RenderTextureLayout;
using RT = rhi::RenderDescriptorRangeType;
namespace Stage = rhi::RenderBarrierStage;

// The operation holds an address and an id but no pointers. Both passes look the framebuffer and
// the copy up again, so either may disappear in between and the operation is then skipped.
FramebufferOperation makeTileCopyTMEM(uint64_t tileCopyId, const FramebufferTile &tile) {
    FramebufferOperation op;
    op.type = FramebufferOperation::Type::TileCopy;
    op.tileCopy.address = tile.address;
    op.tileCopy.tileCopyId = tileCopyId;
    op.tileCopy.tile = tile;
    return op;
}

FramebufferOperation makeTileReintepretation(uint64_t srcId, uint8_t srcSiz, uint8_t srcFmt, uint64_t dstId, uint8_t dstSiz, uint8_t dstFmt,
                                             bool ulScaleS, bool ulScaleT, pmath::uint2 texelShift, pmath::uint2 texelMask, uint64_t tlutHash,
                                             uint32_t tlutFormat) {
    FramebufferOperation op;
    op.type = FramebufferOperation::Type::Reinterpret;
    // Filled by position, so the values must stay in the member order of Reinterpret. Several
    // neighbours share a type, and swapping them would still compile.
    op.reinterpret = {srcId, srcSiz, srcFmt, dstId, dstSiz, dstFmt, ulScaleS, ulScaleT, texelShift, texelMask, tlutHash, tlutFormat};
    return op;
}

// Creates a default entry for an id not seen before and stamps it with the current recycle count,
// which is the age that eviction sorts by. The setup functions come through here; recording uses
// find() so that it never creates an entry.
FramebufferManager::TileCopy &FramebufferManager::useTileCopy(uint64_t id) {
    TileCopy &copy = tileCopies[id];
    copy.id = id;
    copy.lastUse = recycleCount;
    return copy;
}

void FramebufferManager::evictScaledTileCopies() {
    // At scale 1 an id's rounded size matches its copy's texture, so textures are reused; at
    // other scales they seldom are. Keep at most ScaledTileCopyLimit, dropping the longest
    // unused first, never one named by an operation in flight.
    if (tileCopies.size() <= ScaledTileCopyLimit || (lastResolutionScale.x == 1.0f && lastResolutionScale.y == 1.0f)) {
        return;
    }
    // Pairs compare by last use and then by id, so a plain sort puts the longest unused first: (3,
    // 9) comes before (5, 2).
    std::vector<std::pair<uint64_t, uint64_t>> candidates; // (last use, id)
    for (const auto &[id, copy] : tileCopies) {
        // recycle() has already advanced the counter when it calls this, so copies used in the
        // period just ended are candidates too. The in-flight set is what protects copies that are
        // set up but not yet recorded.
        if (copy.lastUse != recycleCount && tileCopiesInFlight.count(id) == 0) candidates.emplace_back(copy.lastUse, id);
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto &[used, id] : candidates) {
        // Tested before each erase, so eviction stops exactly at the limit. The map can still end
        // above it when the remaining entries are in flight.
        if (tileCopies.size() <= ScaledTileCopyLimit) break;
        tileCopies.erase(id);
    }
}

// Changes read back from storage during recording are taken from changePool, so this must wait
// until nothing uses them any more. The counter moves before the eviction, which compares ages
// against the new value.
void FramebufferManager::recycle() {
    changePool.reset();
    recycleCount++;
    evictScaledTileCopies();
}

void FramebufferManager::destroyAllTileCopies() {
    tileCopies.clear();
    // The ids no longer name entries. A list that was set up before this call finds no copies when
    // it is recorded, and its copies and reinterpretations are skipped.
    tileCopiesInFlight.clear();
}

// Makes sure the copy's texture can hold width x height, which the caller must have set. A larger
// texture is kept as it is, so textureWidth and textureHeight may exceed the area in use, and
// readers must scale by the allocated size.
void FramebufferManager::ensureTexture(RenderWorker *worker, TileCopy &copy, bool usesHDR) {
    if (copy.texture && copy.textureWidth >= copy.width && copy.textureHeight >= copy.height) {
        return;
    }
    // The framebuffer was built on this texture, so it is released first. createTileCopySetup()
    // builds a new one when it finds none.
    copy.framebuffer.reset();
    copy.texture.reset();
    // Rounded up to a multiple of 32, so that small size changes reuse the texture: 33 becomes 64,
    // while 320 stays 320.
    copy.textureWidth = (copy.width + 31) & ~31u;
    copy.textureHeight = (copy.height + 31) & ~31u;
    copy.texture = worker->device->createTexture(rhi::RenderTextureDesc::Texture2D(
        copy.textureWidth, copy.textureHeight, 1, RenderTarget::colorBufferFormat(usesHDR),
        rhi::RenderTextureFlag::RENDER_TARGET | rhi::RenderTextureFlag::UNORDERED_ACCESS));
    // Tells the record pass that the texture has had no layout yet and needs a first transition.
    // It stays false when creation failed.
    copy.textureCreated = copy.texture != nullptr;
}

// Sizes one copy from its tile and brings the source framebuffer's targets to the current scale.
// On failure it marks the entry as skipped instead of removing it, which is how the record pass
// learns of it.
void FramebufferManager::createTileCopySetup(RenderWorker *worker, const FramebufferOperation &operation, pmath::float2 scale,
                                             RenderTargetManager &targets, std::set<RenderTarget *> &resizedTargets) {
    const FramebufferOperation::TileCopy &op = operation.tileCopy;
    TileCopy &tc = useTileCopy(op.tileCopyId);
    Framebuffer *fb = find(op.address);
    if (fb == nullptr) {
        tc.skipped = true;
        return;
    }
    const FramebufferTile &tile = op.tile;
    // Rounds to the nearest pixel and clamps. Sizes have a lower bound of 1, since a texture
    // cannot be empty, and positions one of 0. A tile from 10 to 42 at scale 1.5 gives left 15 and
    // width 48.
    const auto scaled = [](float v, long low) { return uint32_t(std::clamp<long>(std::lroundf(v), low, long(RenderTarget::MaxDimension))); };
    tc.width = scaled(float(tile.right - tile.left) * scale.x, 1);
    tc.height = scaled(float(tile.bottom - tile.top) * scale.y, 1);
    tc.left = scaled(float(tile.left) * scale.x, 0);
    tc.top = scaled(float(tile.top) * scale.y, 0);
    // The scaled corner goes along as the dither origin, and a reinterpretation of this copy
    // inherits it.
    tc.ditherOffset = {tc.left, tc.top};
    tc.address = op.address;
    tc.ditherPattern = tile.ditherPattern;
    tc.ulScaleS = true;
    // A zero shift and a full mask change nothing. They are written each time because the entry
    // may hold values from an earlier use of the same id.
    tc.texelShift = {0, 0};
    tc.texelMask = {0xFFFFFFFFu, 0xFFFFFFFFu};
    // Entries outlive a frame. A flag left over from an earlier resize would make the record pass
    // clear a target whose contents are still good.
    tc.colorTargetResized = false;
    tc.depthTargetResized = false;
    tc.skipped = false;
    // Done before any target is resized: a copy skipped for want of a texture returns here, so it
    // cannot resize a target that no record would then refill.
    ensureTexture(worker, tc, targets.usesHDR);
    if (!tc.texture) {
        tc.skipped = true;
        return;
    }
    // An entry can have a texture but no framebuffer, either because the texture was just replaced
    // or because a reinterpretation made it, which needs no framebuffer.
    if (!tc.framebuffer) {
        rhi::RenderFramebufferDesc desc;
        desc.colorAttachments = {tc.texture.get()};
        tc.framebuffer = worker->device->createFramebuffer(desc);
    }
    uint32_t w, h, misalignment;
    RenderTarget::computeScaledSize(fb->width, fb->height, scale, w, h, misalignment);
    // The record pass builds the same key from address, width, siz and type to reach this target
    // again, so the two must change together.
    RenderTarget &color = *targets.get(RenderTargetKey(fb->addressStart, fb->width, fb->siz, Framebuffer::Type::Color));
    // A true result means the contents have to be restored. The copy whose own call caused the
    // resize carries the flag and does the reload when recorded, so both passes must walk the list
    // in the same order.
    if (color.resize(worker, w, h)) {
        color.resolutionScale = scale;
        resizedTargets.insert(&color);
        tc.colorTargetResized = true;
    }
    if (fb->usedAsDepth) {
        RenderTarget &depth = *targets.get(RenderTargetKey(fb->addressStart, fb->width, fb->siz, Framebuffer::Type::Depth));
        // Depth gets the same size as color, because the record pass may copy a rectangle from one
        // to the other at matching positions.
        if (depth.resize(worker, w, h)) {
            depth.resolutionScale = scale;
            resizedTargets.insert(&depth);
            tc.depthTargetResized = true;
        }
    }
}

// Sizes the result of reading a copy's texels at another texel size. The source's width and height
// must already be set, so its own operation has to come earlier in the list or in an earlier one.
void FramebufferManager::reinterpretTileSetup(RenderWorker *worker, const FramebufferOperation &operation) {
    const FramebufferOperation::Reinterpret &op = operation.reinterpret;
    TileCopy &src = useTileCopy(op.srcTileCopyId);
    if (!src.texture) {
        src.skipped = true;
        return;
    }
    uint32_t w = src.width, h = src.height;
    float sampleScale = 1.0f;
    // Each step of siz halves or doubles the width, while the height stays. From siz 1 to 2 a
    // width of 64 becomes 32 with sampleScale 2; from 2 to 0 it becomes 256 with sampleScale 0.25.
    if (op.srcSiz < op.dstSiz) {
        w >>= (op.dstSiz - op.srcSiz);
        sampleScale = float(1u << (op.dstSiz - op.srcSiz));
    } else if (op.srcSiz > op.dstSiz) {
        w <<= (op.srcSiz - op.dstSiz);
        sampleScale = 1.0f / float(1u << (op.srcSiz - op.dstSiz));
    }
    // The source reference is still used below, so the map must keep references valid when this
    // call inserts an entry, as the standard maps do.
    TileCopy &dst = useTileCopy(op.dstTileCopyId);
    dst.ulScaleS = op.ulScaleS;
    dst.texelShift = op.texelShift;
    dst.texelMask = op.texelMask;
    // Narrowing can shift a width of 1 down to 0, which becomes 1 again here. Widening is held at
    // the largest target dimension.
    dst.width = std::clamp<uint32_t>(w, 1, RenderTarget::MaxDimension);
    dst.height = std::clamp<uint32_t>(h, 1, RenderTarget::MaxDimension);
    dst.sampleScale = sampleScale;
    // The origin and pattern are handed on unchanged, so the result dithers from the position its
    // source was copied from.
    dst.ditherOffset = src.ditherOffset;
    dst.ditherPattern = src.ditherPattern;
    dst.skipped = false;
    src.skipped = false;
    ensureTexture(worker, dst, tileCopiesUseHDR);
    if (!dst.texture) dst.skipped = true;
}

void FramebufferManager::setupOperations(RenderWorker *worker, const std::vector<FramebufferOperation> &operations, pmath::float2 resolutionScale,
                                         RenderTargetManager &targetManager, std::set<RenderTarget *> &resizedTargets) {
    // Kept for evictScaledTileCopies(), which runs from recycle() and has no scale of its own. The
    // HDR flag below is kept for reinterpretTileSetup() in the same way.
    lastResolutionScale = resolutionScale;
    tileCopiesUseHDR = targetManager.usesHDR;
    for (const FramebufferOperation &op : operations) {
        switch (op.type) {
        case FramebufferOperation::Type::TileCopy:
            // Pinned before any work, even if the copy ends up skipped. recordOperations() takes
            // the ids out again, so a setup that is never recorded leaves them pinned until
            // destroyAllTileCopies().
            tileCopiesInFlight.insert(op.tileCopy.tileCopyId);
            createTileCopySetup(worker, op, resolutionScale, targetManager, resizedTargets);
            break;
        case FramebufferOperation::Type::Reinterpret:
            tileCopiesInFlight.insert(op.reinterpret.srcTileCopyId);
            tileCopiesInFlight.insert(op.reinterpret.dstTileCopyId);
            reinterpretTileSetup(worker, op);
            break;
        default:
            break;
        }
    }
}

// Brings the color target up to date, resolves it and queues one draw. Clears, reloads and the
// resolve are issued here through the worker; the copy itself waits in cmdListCopies until
// recordOperations() emits it.
void FramebufferManager::createTileCopyRecord(RenderWorker *worker, const FramebufferOperation &operation, const FramebufferStorage *storage,
                                              RenderTargetManager &targets, uint32_t pairIndex, const ShaderLibrary *library) {
    const FramebufferOperation::TileCopy &op = operation.tileCopy;
    auto it = tileCopies.find(op.tileCopyId);
    Framebuffer *fb = find(op.address);
    if (it == tileCopies.end() || it->second.skipped || fb == nullptr) {
        return;
    }
    TileCopy &tc = it->second;
    RenderTarget &color = *targets.get(RenderTargetKey(fb->addressStart, fb->width, fb->siz, Framebuffer::Type::Color));
    if (tc.colorTargetResized) {
        // A resized target has no usable contents, so it is cleared and then refilled from the
        // stored framebuffer. Without storage, or without a change for this pair, it stays
        // cleared.
        color.clearColorTarget(worker);
        if (storage != nullptr) {
            FramebufferChange *change = fb->readChangeFromStorage(worker, *storage, changePool, Framebuffer::Type::Color, fb->fmt, pairIndex, 0,
                                                                  fb->height, library);
            if (change != nullptr) color.copyFromChanges(worker, *change, fb->width, fb->height, 0, library);
        }
    }
    // The same memory was last written as depth, so the color target is out of date. The modified
    // area is carried over from the depth target before the color target is read.
    if (fb->lastWriteType == Framebuffer::Type::Depth) {
        RenderTarget &depth = *targets.get(RenderTargetKey(fb->addressStart, fb->width, fb->siz, Framebuffer::Type::Depth));
        if (tc.depthTargetResized) {
            depth.clearDepthTarget(worker);
            if (storage != nullptr) {
                FramebufferChange *change = fb->readChangeFromStorage(worker, *storage, changePool, Framebuffer::Type::Depth, fb->fmt, pairIndex, 0,
                                                                      fb->height, library);
                if (change != nullptr) depth.copyFromChanges(worker, *change, fb->width, fb->height, 0, library);
            }
        }
        const FixedRect &r = fb->modifiedRect;
        if (!r.isNull()) {
            // Negative edges are raised to 0 before the casts to unsigned, where they would turn
            // into huge values. A rectangle that ends up empty copies nothing.
            const int32_t left = std::max(0, r.left(false)), top = std::max(0, r.top(false));
            const int32_t right = r.right(true), bottom = r.bottom(true);
            if (right > left && bottom > top) color.copyFromTarget(worker, &depth, uint32_t(left), uint32_t(top), uint32_t(right - left), uint32_t(bottom - top), library);
        }
        fb->discardLastWrite();
    }
    // Must come after the writes above and before getResolvedTexture() is used, or the copy would
    // sample the image as it was before them.
    color.resolveTarget(worker, library);
    if (color.isEmpty()) {
        return;
    }
    // Several tiles may come from one framebuffer. Listing its target once gives it a single
    // barrier ahead of the draws.
    if (std::find(cmdListCopies.targets.begin(), cmdListCopies.targets.end(), &color) == cmdListCopies.targets.end()) {
        cmdListCopies.targets.push_back(&color);
    }
    // Reached only after the early returns above, so a copy that gives up there keeps its flag and
    // the first transition is left to a later record.
    if (tc.textureCreated) {
        cmdListDiscards.textures.push_back(tc.texture.get());
        tc.textureCreated = false;
    }
    // Cached on the target and written only when created, so the set has to be dropped whenever
    // the target's resolved texture is replaced.
    if (!color.tileCopyDescriptorSet) {
        rhi::RenderDescriptorSetDesc desc;
        desc.ranges = {{RT::TEXTURE, 1, 1, nullptr}};
        color.tileCopyDescriptorSet = worker->device->createDescriptorSet(desc);
        if (!color.tileCopyDescriptorSet) return;
        color.tileCopyDescriptorSet->setTexture(0, color.getResolvedTexture(), RL::SHADER_READ, color.getResolvedTextureView());
    }
    CopyRecord record;
    record.source = color.getResolvedTexture();
    record.destination = tc.texture.get();
    record.framebuffer = tc.framebuffer.get();
    record.descriptorSet = color.tileCopyDescriptorSet.get();
    record.left = float(tc.left);
    record.top = float(tc.top);
    // Cuts the copy at the target's edge. With a target 320 wide, left 300 and width 40, 20 pixels
    // remain. With left 330 the result is -10 and nothing is queued; signed 64-bit arithmetic
    // keeps that from wrapping.
    record.width = float(std::min<int64_t>(color.width, int64_t(tc.left) + tc.width) - int64_t(tc.left));
    record.height = float(std::min<int64_t>(color.height, int64_t(tc.top) + tc.height) - int64_t(tc.top));
    if (record.width > 0 && record.height > 0 && record.framebuffer != nullptr) {
        cmdListCopies.records.push_back(record);
    }
}

void FramebufferManager::reinterpretTileRecord(RenderWorker *worker, const FramebufferOperation &operation, TextureCache *textureCache,
                                               uint64_t textureFrame, const ShaderLibrary *library) {
    const FramebufferOperation::Reinterpret &op = operation.reinterpret;
    auto srcIt = tileCopies.find(op.srcTileCopyId);
    auto dstIt = tileCopies.find(op.dstTileCopyId);
    if (srcIt == tileCopies.end() || dstIt == tileCopies.end() || srcIt->second.skipped || !srcIt->second.texture || !dstIt->second.texture) {
        return;
    }
    TileCopy &src = srcIt->second, &dst = dstIt->second;
    if (dst.textureCreated) {
        cmdListDiscards.textures.push_back(dst.texture.get());
        dst.textureCreated = false;
    }
    // Sets are handed out in order and the pool grows by one when it runs out. Each queued
    // dispatch needs a set of its own, because rewriting one would change the inputs of a dispatch
    // still waiting.
    if (reinterpretDescriptorSetsUsed == reinterpretDescriptorSets.size()) {
        rhi::RenderDescriptorSetDesc desc;
        desc.ranges = {{RT::TEXTURE, 1, 1, nullptr}, {RT::TEXTURE, 1, 2, nullptr}, {RT::READ_WRITE_TEXTURE, 1, 3, nullptr}};
        ReinterpretDescriptorSet entry;
        entry.set = worker->device->createDescriptorSet(desc);
        if (!entry.set) return;
        reinterpretDescriptorSets.push_back(std::move(entry));
    }
    // Taken after the pool may have grown, since growth can move the entries. Records keep the
    // set's own address, which a move of its owner does not change.
    ReinterpretDescriptorSet &entry = reinterpretDescriptorSets[reinterpretDescriptorSetsUsed++];
    rhi::RenderDescriptorSet *set = entry.set.get();
    set->setTexture(0, src.texture.get(), RL::SHADER_READ);
    set->setTexture(2, dst.texture.get(), RL::GENERAL);
    // Fills the palette slot when there is no palette to read, so that the shader has something
    // bound. The texture is made on first use and moved to its readable layout once, ahead of the
    // queued dispatches.
    const auto bindDummy = [&] {
        if (!dummyTLUTTexture) {
            dummyTLUTTexture = worker->device->createTexture(rhi::RenderTextureDesc::Texture1D(4, 1, rhi::RenderFormat::R8_UINT));
            // On failure the slot stays unbound and paletteBound is left alone, so a later use of
            // this set tries again.
            if (!dummyTLUTTexture) return;
            rhi::RenderTextureViewDesc viewDesc;
            viewDesc.dimension = rhi::RenderTextureViewDimension::TEXTURE_1D;
            dummyTLUTView = dummyTLUTTexture->createTextureView(viewDesc);
            worker->commandList->barriers(Stage::COMPUTE, rhi::RenderTextureBarrier{dummyTLUTTexture.get(), RL::SHADER_READ});
        }
        set->setTexture(1, dummyTLUTTexture.get(), RL::SHADER_READ, dummyTLUTView.get());
        entry.paletteBound = true;
    };
    uint32_t index = 0;
    if (op.tlutHash == 0) {
        bindDummy();
    } else if (textureCache != nullptr && textureCache->useTexture(op.tlutHash, textureFrame, index) && textureCache->getTexture(index) != nullptr &&
               textureCache->getTexture(index)->tmemTexture) {
        const Texture *palette = textureCache->getTexture(index);
        set->setTexture(1, palette->tmemTexture.get(), RL::SHADER_READ, palette->tmemTextureView.get());
        entry.paletteBound = true;
    } else if (!entry.paletteBound) {
        // The binding is kept from the set's last use; a set never bound gets the dummy palette.
        bindDummy();
    }
    ReinterpretRecord record;
    record.source = src.texture.get();
    record.destination = dst.texture.get();
    record.descriptorSet = set;
    ReinterpretConstants &cb = record.constants;
    cb.resolution = {dst.width, dst.height};
    cb.sampleScale = dst.sampleScale;
    cb.srcSiz = op.srcSiz;
    cb.srcFmt = op.srcFmt;
    cb.dstSiz = op.dstSiz;
    cb.dstFmt = op.dstFmt;
    // Shifted by one so that 0 can mean no palette: format 0 with a palette is sent as 1.
    cb.tlutFormat = op.tlutHash != 0 ? op.tlutFormat + 1 : 0;
    cb.ditherPattern = dst.ditherPattern;
    // The destination id makes the seed differ between tiles and the timestamp makes it change
    // over time, while equal inputs repeat the same noise. The sum is cut to 32 bits.
    cb.ditherRandomSeed = uint32_t(writeTimestamp + op.dstTileCopyId);
    cb.ditherOffset = dst.ditherOffset;
    cb.usesHDR = library->usesHDR ? 1 : 0;
    cmdListReinterpretations.records.push_back(record);
}

// Applies a stored change to whichever target, color or depth, was written last. It runs while
// recordOperations() is still gathering, so it comes ahead of the queued copy draws.
void FramebufferManager::writeChanges(RenderWorker *worker, const FramebufferChangePool &pool, const FramebufferOperation &operation,
                                      RenderTargetManager &targetManager, const ShaderLibrary *library) {
    Framebuffer *fb = find(operation.writeChanges.address);
    if (fb == nullptr || fb->lastWriteType == Framebuffer::Type::None) {
        return;
    }
    const FramebufferChange *change = pool.get(operation.writeChanges.changeId);
    if (change == nullptr) {
        return;
    }
    RenderTarget &target = *targetManager.get(RenderTargetKey(fb->addressStart, fb->width, fb->siz, fb->lastWriteType));
    if (!target.isEmpty()) target.copyFromChanges(worker, *change, fb->width, fb->height, 0, library);
}

// Walks the list to gather records, then emits them in three groups: first transitions of new
// textures, copy draws, and reinterpretation dispatches. The scale is unused because setup has
// already fixed the sizes.
void FramebufferManager::recordOperations(RenderWorker *worker, const FramebufferChangePool *pool, const FramebufferStorage *storage,
                                          const ShaderLibrary *library, TextureCache *textureCache,
                                          const std::vector<FramebufferOperation> &operations, RenderTargetManager &targetManager,
                                          pmath::float2, uint32_t pairIndex, uint64_t textureFrame) {
    cmdListCopies.records.clear();
    cmdListCopies.targets.clear();
    cmdListReinterpretations.records.clear();
    cmdListDiscards.textures.clear();
    beforeDiscardBarriers.clear();
    tileCopyBeforeBarriers.clear();
    tileCopyAfterBarriers.clear();
    for (const FramebufferOperation &op : operations) {
        switch (op.type) {
        case FramebufferOperation::Type::TileCopy:
            createTileCopyRecord(worker, op, storage, targetManager, pairIndex, library);
            break;
        case FramebufferOperation::Type::Reinterpret:
            reinterpretTileRecord(worker, op, textureCache, textureFrame, library);
            break;
        case FramebufferOperation::Type::WriteChanges:
            if (pool != nullptr) writeChanges(worker, *pool, op, targetManager, library);
            break;
        default:
            break;
        }
    }
    rhi::RenderCommandList *list = worker->commandList.get();
    if (!cmdListDiscards.textures.empty()) {
        // New reinterpretation destinations pass through COLOR_WRITE as well, which the
        // RENDER_TARGET flag from ensureTexture() allows.
        for (rhi::RenderTexture *t : cmdListDiscards.textures) beforeDiscardBarriers.push_back({t, RL::COLOR_WRITE});
        list->barriers(Stage::GRAPHICS, beforeDiscardBarriers);
        // Discarding contents does nothing on Vulkan: the textures simply hold undefined data.
    }
    if (!cmdListCopies.records.empty()) {
        for (const CopyRecord &r : cmdListCopies.records) {
            tileCopyBeforeBarriers.push_back({r.destination, RL::COLOR_WRITE});
            // Copies become readable once the draws are done. The reinterpretations below and
            // later draws sample them in this layout.
            tileCopyAfterBarriers.push_back({r.destination, RL::SHADER_READ});
        }
        for (RenderTarget *t : cmdListCopies.targets) tileCopyBeforeBarriers.push_back({t->getResolvedTexture(), RL::SHADER_READ});
        list->barriers(Stage::GRAPHICS, tileCopyBeforeBarriers);
        list->setPipeline(library->textureCopy.pipeline.get());
        list->setGraphicsPipelineLayout(library->textureCopy.pipelineLayout.get());
        // No vertex buffer is bound, so the three vertices of each draw have to be made from their
        // index in the shader.
        list->setVertexBuffers(0, nullptr, 0, nullptr);
        rhi::RenderDescriptorSet *bound = nullptr;
        for (const CopyRecord &r : cmdListCopies.records) {
            list->setFramebuffer(r.framebuffer);
            list->setViewports(rhi::RenderViewport{0, 0, r.width, r.height, 0, 1});
            list->setScissors(rhi::RenderRect{0, 0, int32_t(std::lroundf(r.width)), int32_t(std::lroundf(r.height))});
            // Copies from the same target share its set, so a run of them binds it once.
            if (r.descriptorSet != bound) {
                list->setGraphicsDescriptorSet(r.descriptorSet, 0);
                bound = r.descriptorSet;
            }
            TextureCopyCB cb;
            cb.uvScroll = {r.left, r.top};
            // The size is the same as the viewport's, so one output pixel covers one source pixel
            // and the copy does no scaling.
            cb.uvScale = {r.width, r.height};
            list->setGraphicsPushConstants(0, &cb);
            list->drawInstanced(3, 1, 0, 0);
        }
        list->barriers(Stage::GRAPHICS_AND_COMPUTE, tileCopyAfterBarriers);
    }
    if (!cmdListReinterpretations.records.empty()) {
        std::vector<rhi::RenderTextureBarrier> before, after;
        for (const ReinterpretRecord &r : cmdListReinterpretations.records) {
            before.push_back({r.destination, RL::GENERAL});
            after.push_back({r.destination, RL::SHADER_READ});
        }
        list->barriers(Stage::COMPUTE, before);
        list->setPipeline(library->fbReinterpret.pipeline.get());
        list->setComputePipelineLayout(library->fbReinterpret.pipelineLayout.get());
        for (const ReinterpretRecord &r : cmdListReinterpretations.records) {
            list->setComputeDescriptorSet(r.descriptorSet, 0);
            list->setComputePushConstants(0, &r.constants);
            // Rounds up to whole groups of 8 so the right and bottom edges are covered: 100 pixels
            // take 13 groups, 96 take 12.
            list->dispatch((r.constants.resolution.x + 7) / 8, (r.constants.resolution.y + 7) / 8, 1);
        }
        list->barriers(Stage::GRAPHICS_AND_COMPUTE, after);
    }
    // Unpins each id that setup pinned, skipped ones included, and only after the commands that
    // use the textures are recorded.
    for (const FramebufferOperation &op : operations) {
        if (op.type == FramebufferOperation::Type::TileCopy) tileCopiesInFlight.erase(op.tileCopy.tileCopyId);
        if (op.type == FramebufferOperation::Type::Reinterpret) {
            tileCopiesInFlight.erase(op.reinterpret.srcTileCopyId);
            tileCopiesInFlight.erase(op.reinterpret.dstTileCopyId);
        }
    }
}

// Runs both passes back to back on one worker. Callers that run them separately must call
// resetOperations() themselves, since neither pass does.
void FramebufferManager::performOperations(RenderWorker *worker, const FramebufferChangePool *pool, const FramebufferStorage *storage,
                                           const ShaderLibrary *library, TextureCache *textureCache,
                                           const std::vector<FramebufferOperation> &operations, RenderTargetManager &targetManager,
                                           pmath::float2 resolutionScale, uint32_t pairIndex, uint64_t textureFrame,
                                           std::set<RenderTarget *> *resizedTargets) {
    resetOperations();
    std::set<RenderTarget *> ignored;
    // A caller that does not care which targets were resized may pass null; the names then go into
    // a set that is thrown away.
    setupOperations(worker, operations, resolutionScale, targetManager, resizedTargets != nullptr ? *resizedTargets : ignored);
    recordOperations(worker, pool, storage, library, textureCache, operations, targetManager, resolutionScale, pairIndex, textureFrame);
}

} // namespace Prism
