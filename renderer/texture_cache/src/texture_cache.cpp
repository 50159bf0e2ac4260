/*
 * Turns raw texture memory and texture pack files into GPU textures on a background upload thread,
 * and gives other threads locked lookups into the resulting map. Queued uploads are taken in
 * batches by uploadThreadLoop; processBatch copies them on the copy queue, decodes them with a
 * compute shader on the direct queue and then publishes textures and replacements together. Pack
 * files marked for streaming travel through streamRequests to the StreamThread workers, whose
 * results come back in streamResults and wake the same upload thread. uploadMutex guards the
 * upload queue and the results, streamMutex the requests, and cacheMutex the texture map and the
 * lock count. packGeneration marks work begun before packs were unloaded, so that it is dropped
 * instead of shown.
 */
#include "prism/texture_cache/texture_cache.h"

#include "prism/common/thread.h"
#include "prism/common/timer.h"
#include "prism/common/tmem_hasher.h"
#include "prism/gpu/shader_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Prism {

namespace {

using RL = rhi::RenderTextureLayout;

// Largest side of a decode target (the device limit every Vulkan device meets).
constexpr uint32_t MaxDecodedSize = 16384;

} // namespace

// Without a device no thread is started and no GPU object is made, so later uploads are queued but
// nothing drains them; waitForGPUUploads returns at once in that case.
TextureCache::TextureCache(RenderWorker *directWorker_, RenderWorker *copyWorker_, uint32_t streamThreadCount, const ShaderLibrary *library)
    : shaderLibrary(library), directWorker(directWorker_), copyWorker(copyWorker_) {
    if (!hasDevice()) return;
    copySemaphore = directWorker->device->createCommandSemaphore();
    syncLoadCommandList = copyWorker->commandQueue->createCommandList(rhi::RenderCommandListType::COPY);
    syncLoadFence = copyWorker->device->createCommandFence();
    if (!copySemaphore) fprintf(stderr, "[WARN] [TEZO/Prism] Texture cache: the copy semaphore could not be created; uploads wait on the copy queue.\n");
    // Running before the thread starts: a destructor that runs first must find it set to clear it.
    uploadRunning = true;
    uploadThread = std::thread(&TextureCache::uploadThreadLoop, this);
    // Set before the first stream thread exists, because each thread lowers the count as it goes
    // idle. With 4 threads it starts at 4 and reaches 0 once all of them wait for requests;
    // starting from 0 would drive it negative and make waitForAllStreamThreads return too early.
    busyStreamThreads = int32_t(streamThreadCount);
    for (uint32_t i = 0; i < streamThreadCount; i++) streamThreads.push_back(std::make_unique<StreamThread>(this));
}

// Stops the producers before the consumer: stream threads push into streamResults and notify the
// upload thread, so they are joined first. Once the upload thread is joined too, nothing else
// touches the results or the GPU objects, and they can be released without a lock.
TextureCache::~TextureCache() {
    waitForAllStreamThreads(true);
    streamThreads.clear();
    {
        // The flag changes under the mutex the upload thread waits with. Otherwise the change
        // could fall between its test of the condition and its sleep, the notification would be
        // lost and the join would hang.
        std::lock_guard lock(uploadMutex);
        uploadRunning = false;
    }
    uploadWake.notify_all();
    if (uploadThread.joinable()) uploadThread.join();
    // Loads no batch took over.
    for (StreamResult &result : streamResults) delete result.texture;
    streamResults.clear();
    decodeDescriptorSets.clear();
    tmemStagingBuffers.clear();
    replacementStagingBuffers.clear();
    copySemaphore.reset();
    syncLoadCommandList.reset();
    syncLoadFence.reset();
}

// Copies the bytes into a queue entry and returns without waiting for the GPU, so the caller may
// reuse its buffer at once. The texture can be found by its hash only after processBatch has
// published it.
void TextureCache::queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t *bytes, int byteCount, int width, int height, uint32_t tlut,
                                      const LoadTile &tile, bool decodeTMEM) {
    // The sign is tested before the cast: a byteCount of -1 would otherwise become a huge unsigned
    // value. A refused upload is not queued, so its hash gets no slot from this call.
    if (byteCount < 0 || uint32_t(byteCount) > TMEMByteCount || width < 0 || height < 0) {
        fprintf(stderr, "[WARN] [TEZO/Prism] Texture upload of %d bytes at %dx%d refused (at most %u bytes, no negative size).\n", byteCount, width, height,
                TMEMByteCount);
        return;
    }
    TextureUpload upload;
    upload.hash = hash;
    upload.creationFrame = creationFrame;
    upload.width = uint32_t(width);
    upload.height = uint32_t(height);
    upload.tlut = tlut;
    upload.loadTile = tile;
    // A null pointer or a count of zero leaves tmemBytes empty. Such an entry is still queued, and
    // processBatch gives it a one-texel texture that receives no copy.
    if (bytes != nullptr && byteCount > 0) upload.tmemBytes.assign(bytes, bytes + byteCount);
    upload.needsDecode = decodeTMEM;
    {
        std::lock_guard lock(uploadMutex);
        uploadQueue.push_back(std::move(upload));
    }
    uploadWake.notify_all();
}

// Returns once the queue is seen empty. processBatch erases entries after publishing them, so an
// empty queue means that every upload queued before the call has been handled, not merely picked
// up. Uploads queued by other threads meanwhile extend the wait.
void TextureCache::waitForGPUUploads() {
    if (!hasDevice()) return;
    std::unique_lock lock(uploadMutex);
    uploadDrained.wait(lock, [&] { return uploadQueue.empty(); });
}

// Both forms of useTexture take cacheMutex because the upload thread adds slots and swaps
// replacements in the same map. This one also returns what is needed to sample a replacement; the
// shorter one returns just the slot.
bool TextureCache::useTexture(uint64_t hash, uint64_t frame, uint32_t &slot, float2 &scale, float3 &sizes, bool &replaced, bool &hasMipmaps,
                              bool &halfShift) {
    std::lock_guard lock(cacheMutex);
    return textureMap.use(hash, frame, slot, scale, sizes, replaced, hasMipmaps, halfShift);
}

bool TextureCache::useTexture(uint64_t hash, uint64_t frame, uint32_t &slot) {
    std::lock_guard lock(cacheMutex);
    return textureMap.touch(hash, frame, slot);
}

// A slot at or past getMaxIndex gives null. The pointer is used after the mutex is released, so a
// caller that keeps it relies on the lock count: decrementLock deletes pending textures only when
// that count is zero.
Texture *TextureCache::getTexture(uint32_t slot) {
    std::lock_guard lock(cacheMutex);
    return slot < textureMap.getMaxIndex() ? textureMap.get(slot) : nullptr;
}

bool TextureCache::evict(uint64_t frame, std::vector<uint64_t> &evictedHashes) {
    std::lock_guard lock(cacheMutex);
    return textureMap.evict(frame, evictedHashes);
}

// Opens a span in which decrementLock does not delete pending textures. Spans nest and may come
// from several threads; processBatch holds one of its own while it works with replacement textures
// outside the mutex.
void TextureCache::incrementLock() {
    std::lock_guard lock(cacheMutex);
    lockCount++;
}

void TextureCache::decrementLock() {
    std::lock_guard lock(cacheMutex);
    // A surplus unlock leaves the count at zero instead of taking it below, where it would no
    // longer match the spans still open.
    if (lockCount == 0) {
        fprintf(stderr, "[WARN] [TEZO/Prism] Texture cache unlocked more often than locked.\n");
    } else {
        lockCount--;
    }
    // Runs when the last holder leaves. With two holders the first decrement goes from 2 to 1 and
    // deletes nothing; the second reaches 0 and empties the pending list.
    if (lockCount == 0) textureMap.deletePending();
}

void TextureCache::toggleReplacements() {
    // Flipped from the thread that delivers input events while the frame renderer reads it.
    std::atomic<bool> &flag = textureMap.replacementsEnabled;
    bool value = flag.load();
    // A failed exchange reloads value with the current flag, so the loop retries with the opposite
    // of what is there now. Two toggles at the same moment therefore both count and cancel out,
    // which a separate load and store would not guarantee.
    while (!flag.compare_exchange_weak(value, !value)) {
    }
}

// Stores the limit and frees nothing itself. A smaller limit takes effect when processBatch next
// calls the replacement map's evict.
void TextureCache::setReplacementPoolMaxSize(uint64_t bytes) {
    std::lock_guard lock(cacheMutex);
    textureMap.replacementMap.maxPoolSize = bytes;
}

void TextureCache::getReplacementPoolStats(uint64_t &used, uint64_t &cached, uint64_t &maximum) {
    // One lock covers all three reads, so the figures belong to the same moment and cannot mix the
    // state before and after a batch.
    std::lock_guard lock(cacheMutex);
    const ReplacementMap &map = textureMap.replacementMap;
    used = map.usedPoolSize;
    cached = map.cachedPoolSize;
    maximum = map.maxPoolSize;
}

// Looks the hash up exactly as given, without the rehash per version that addResolvedPaths does. A
// pack of an older hash version is therefore matched only by a hash of that version.
bool TextureCache::hasReplacement(uint64_t hash) {
    std::lock_guard lock(cacheMutex);
    const auto &packs = textureMap.replacementMap.packs;
    for (auto it = packs.rbegin(); it != packs.rend(); ++it) {
        if (it->resolvedPaths.count(hash) != 0) return true;
    }
    return false;
}

// Takes everything that is pending in one locked step and processes it unlocked, so producers are
// held up only for the hand-over. The vectors live outside the loop and are cleared after each
// round.
void TextureCache::uploadThreadLoop() {
    Thread::setCurrentThreadName("Prism Texture");
    std::vector<TextureUpload> batch;
    std::vector<ReplacementResolvedPath> resolutions;
    std::vector<StreamResult> results;
    uint64_t generation = 0;
    while (uploadRunning) {
        {
            std::unique_lock lock(uploadMutex);
            uploadWake.wait(lock, [&] { return !uploadRunning || !uploadQueue.empty() || !pendingResolutions.empty() || !streamResults.empty(); });
            // Stopping wins over pending work: what is still queued is left alone, and the
            // destructor deletes the stream results that remain.
            if (!uploadRunning) break;
            // Copied, not moved: the entries have to stay in uploadQueue until the batch is
            // finished, because waitForGPUUploads reads an empty queue as all work done.
            batch = uploadQueue;
            resolutions = std::move(pendingResolutions);
            // A moved-from vector has an unspecified content, so it is cleared explicitly before
            // producers append to it again.
            pendingResolutions.clear();
            results = std::move(streamResults);
            streamResults.clear();
            // Taken together with the resolutions, so processBatch can tell whether packs were
            // unloaded between this point and its own lock.
            generation = packGeneration;
        }
        processBatch(batch, resolutions, results, generation);
        batch.clear();
        resolutions.clear();
        results.clear();
    }
}

// Takes ownership of finished stream loads; processBatch calls it with cacheMutex held. Each
// texture is either filed in the replacement map or deleted. Resolutions that waited for the file
// are appended to resolutions, so the same batch finds it loaded and shows it.
void TextureCache::acceptStreamResults(std::vector<StreamResult> &results, std::vector<ReplacementResolvedPath> &resolutions,
                                       std::vector<rhi::RenderTextureBarrier> &finalBarriers) {
    ReplacementMap &map = textureMap.replacementMap;
    for (StreamResult &result : results) {
        // Checked before the directory index is used, since after an unload that index may name a
        // different pack. For example, a result of generation 3 that arrives at generation 4 is
        // deleted.
        if (result.generation != packGeneration) {
            delete result.texture;
            result.texture = nullptr;
            continue;
        }
        // A failed load (the stream thread has said why): the file is asked for again when a
        // texture next resolves to it, and the slots waiting for it keep what they show.
        ReplacementPack *pack = map.pack(result.directoryIndex);
        if (result.texture == nullptr) {
            if (pack != nullptr) {
                pack->requestedPaths.erase(result.relativePath);
                pack->pendingStreams.erase(result.relativePath);
            }
            continue;
        }
        // A load for packs since unloaded, or for a path a stall load already added: the newcomer goes.
        if (pack == nullptr || map.getFromRelativePath(result.directoryIndex, result.relativePath) != nullptr) {
            delete result.texture;
            result.texture = nullptr;
        } else {
            map.addLoadedTexture(result.texture, result.directoryIndex, result.relativePath, !result.preload);
            // A preloaded texture is filed as uncounted, so its memory is added to both pool
            // totals here.
            if (result.preload) {
                map.usedPoolSize += result.texture->memorySize;
                map.cachedPoolSize += result.texture->memorySize;
            }
            // The texture comes from a copy queue, and the direct queue makes it readable by
            // shaders in this batch's last barrier call.
            finalBarriers.push_back({result.texture->texture.get(), RL::SHADER_READ});
        }
        if (pack == nullptr) continue;
        auto &pending = pack->pendingStreams;
        const auto waiting = pending.find(result.relativePath);
        // Nothing waits for a file that was loaded without a slot asking for it, so there is
        // nothing to append.
        if (waiting == pending.end()) continue;
        // These are resolved again rather than applied here, so resolveReplacements remains the
        // one place that builds replacement records.
        for (const auto &[hash, resolution] : waiting->second) resolutions.push_back(resolution);
        pending.erase(waiting);
    }
}

// Handles a resolution in one of three ways: a file already loaded yields a record at once, a
// streamed one is requested and may show a placeholder meanwhile, and the rest are read and
// recorded on this thread. It needs cacheMutex held and the copy command list open, because
// loadTextureFromBytes is given that list.
void TextureCache::resolveReplacements(const std::vector<ReplacementResolvedPath> &resolutions, std::vector<ReplacementRecord> &records,
                                       std::vector<rhi::RenderTextureBarrier> &finalBarriers) {
    ReplacementMap &map = textureMap.replacementMap;
    std::vector<uint8_t> bytes;
    for (const ReplacementResolvedPath &r : resolutions) {
        ReplacementPack *pack = map.pack(r.directoryIndex);
        if (pack == nullptr || !pack->fileSystem) continue;
        if (Texture *loaded = map.getFromRelativePath(r.directoryIndex, r.relativePath)) {
            // The slot counts a reference exactly when the texture is a counted one.
            records.push_back({r.hash, loaded, r.shift, map.isCounted(loaded)});
            continue;
        }
        if (r.operation == ReplacementOperation::Stream) {
            Texture *placeholder = nullptr;
            const auto lowMip = map.lowMipCacheTextures.find(r.relativePath);
            if (lowMip != map.lowMipCacheTextures.end()) {
                placeholder = lowMip->second.texture;
                if (!lowMip->second.transitioned) {
                    finalBarriers.push_back({placeholder->texture.get(), RL::SHADER_READ});
                    lowMip->second.transitioned = true;
                }
            }
            // The insert succeeds for the first request of a path, so ten textures that use one
            // file cause one load. acceptStreamResults erases the entry when a load fails, which
            // allows another try.
            if (pack->requestedPaths.insert(r.relativePath).second) {
                {
                    // streamMutex is taken here while cacheMutex is already held. Code that needs
                    // both must keep this order, or two threads could block each other.
                    std::lock_guard lock(streamMutex);
                    streamRequests.push_back({r.directoryIndex, r.relativePath, false, packGeneration});
                }
                streamWake.notify_all();
            }
            // Keyed by path and then by hash, so the same texture asking twice waits once, while
            // different textures that share the file are all served by a single load.
            pack->pendingStreams[r.relativePath][r.hash] = r;
            if (placeholder != nullptr) records.push_back({r.hash, placeholder, r.shift, false});
            continue;
        }
        if (!pack->fileSystem->load(r.relativePath, bytes)) {
            fprintf(stderr, "[WARN] [TEZO/Prism] Texture pack file %s could not be read; it is not shown.\n", r.relativePath.c_str());
            continue;
        }
        // Each file gets a staging buffer of its own, which has to outlive the GPU copy;
        // processBatch clears the list after the direct worker's wait.
        replacementStagingBuffers.emplace_back();
        Texture *texture = loadTextureFromBytes(copyWorker->device, copyWorker->commandList.get(), bytes, replacementStagingBuffers.back(), r.relativePath);
        if (texture == nullptr) continue;
        // A preload is not tied to the use of a slot, so it is filed as uncounted and its size is
        // booked directly, as for streamed preloads.
        const bool counted = r.operation != ReplacementOperation::Preload;
        map.addLoadedTexture(texture, r.directoryIndex, r.relativePath, counted);
        if (!counted) {
            map.usedPoolSize += texture->memorySize;
            map.cachedPoolSize += texture->memorySize;
        }
        finalBarriers.push_back({texture->texture.get(), RL::SHADER_READ});
        records.push_back({r.hash, texture, r.shift, counted});
    }
}

// Runs one batch on the upload thread in four stages: accept stream results, record the copies,
// submit copy and decode work and wait for it, then publish under cacheMutex. The mutex is
// released while the GPU works, so lookups go on meanwhile, and packGeneration is compared again
// each time the lock is retaken.
void TextureCache::processBatch(std::vector<TextureUpload> &batch, std::vector<ReplacementResolvedPath> &resolutions, std::vector<StreamResult> &results,
                                uint64_t generation) {
    std::vector<rhi::RenderTextureBarrier> copyBarriers, decodeBarriers, finalBarriers;
    {
        std::lock_guard lock(cacheMutex);
        // Resolutions taken before a pack clear name packs since unloaded.
        if (generation != packGeneration) resolutions.clear();
        generation = packGeneration;
        acceptStreamResults(results, resolutions, finalBarriers);
        // Leaves before any command list is opened when the wake-up brought nothing to do, for
        // instance when it delivered only failed loads.
        if (batch.empty() && resolutions.empty() && finalBarriers.empty()) return;
        // The batch holds replacement textures until its end: a pack clear meanwhile only queues them for deletion.
        lockCount++;
    }

    rhi::RenderDevice *copyDevice = copyWorker->device;
    rhi::RenderDevice *directDevice = directWorker->device;
    const size_t n = batch.size();
    // Buffers and descriptor sets are kept between batches and grow to the largest batch seen.
    // Entry i of the batch uses element i of both, and the wait at the end of a batch is what
    // allows their reuse by the next.
    while (tmemStagingBuffers.size() < n) {
        tmemStagingBuffers.push_back(copyDevice->createBuffer(rhi::RenderBufferDesc::UploadBuffer(TMEMByteCount)));
    }
    while (decodeDescriptorSets.size() < n) {
        rhi::RenderDescriptorSetDesc desc;
        desc.ranges = {rhi::RenderDescriptorRange{rhi::RenderDescriptorRangeType::TEXTURE, 1, 1},
                       rhi::RenderDescriptorRange{rhi::RenderDescriptorRangeType::READ_WRITE_TEXTURE, 1, 2}};
        decodeDescriptorSets.push_back(directDevice->createDescriptorSet(desc));
    }

    // Textures of the batch in batch order; null where a GPU object could not be made.
    std::vector<Texture *> textures(n, nullptr);
    rhi::RenderCommandList *copyList = copyWorker->commandList.get();
    copyList->begin();
    for (size_t i = 0; i < n; i++) {
        TextureUpload &upload = batch[i];
        const uint32_t byteCount = uint32_t(upload.tmemBytes.size());
        auto texture = std::make_unique<Texture>();
        texture->creationFrame = upload.creationFrame;
        texture->width = upload.width;
        texture->height = upload.height;
        texture->format = TextureFormatTMEM;
        // A 1D texture needs at least one texel, so an empty upload asks for a width of 1.
        texture->tmemTexture = copyDevice->createTexture(rhi::RenderTextureDesc::Texture1D(byteCount > 0 ? byteCount : 1, 1, TextureFormatTMEM));
        if (texture->tmemTexture) {
            rhi::RenderTextureViewDesc viewDesc;
            viewDesc.dimension = rhi::RenderTextureViewDimension::TEXTURE_1D;
            texture->tmemTextureView = texture->tmemTexture->createTextureView(viewDesc);
        }
        if (!texture->tmemTexture || !texture->tmemTextureView || (byteCount > 0 && !tmemStagingBuffers[i])) {
            fprintf(stderr, "[WARN] [TEZO/Prism] Texture cache: no GPU texture for TMEM hash %016llx; it is skipped.\n", (unsigned long long)upload.hash);
            // Leaves textures[i] null, and the later loops test for that. The hash gets no slot,
            // but its queue entry is still erased at the end, so waiters are not held up.
            continue;
        }
        texture->tmemTexture->setName("Texture Cache TMEM #" + std::to_string(tmemTextureCounter++));
        // The bytes move out of the batch entry, so from here on their count is read from the
        // texture. They are needed again below to compute hashes of older versions.
        texture->tmemBytes = std::move(upload.tmemBytes);
        texture->loadTile = upload.loadTile;
        texture->tlut = upload.tlut;
        texture->needsDecode = upload.needsDecode;
        if (byteCount > 0) {
            std::memcpy(tmemStagingBuffers[i]->map(), texture->tmemBytes.data(), byteCount);
            tmemStagingBuffers[i]->unmap();
        }
        copyBarriers.push_back({texture->tmemTexture.get(), RL::COPY_DEST});
        // Ownership passes to the plain pointer until the publishing step hands it to the texture
        // map or to the pending deletions.
        textures[i] = texture.release();
    }
    // One barrier call covers the whole batch, which is why creating the textures and copying into
    // them are separate loops.
    if (!copyBarriers.empty()) copyList->barriers(rhi::RenderBarrierStage::COPY, copyBarriers);

    std::vector<size_t> decodes;
    for (size_t i = 0; i < n; i++) {
        Texture *texture = textures[i];
        if (texture == nullptr) continue;
        const uint32_t byteCount = uint32_t(texture->tmemBytes.size());
        if (byteCount > 0) {
            rhi::RenderTextureCopyLocation location;
            location.texture = texture->tmemTexture.get();
            location.buffer = tmemStagingBuffers[i].get();
            location.bufferRowWidth = byteCount;
            copyList->copyBufferToTexture(location, rhi::RenderBox{0, 0, 0, byteCount, 1, 1});
        }
        // Applies to empty uploads too: their texture received no copy but may still be bound for
        // reading.
        decodeBarriers.push_back({texture->tmemTexture.get(), RL::SHADER_READ});
        if (!texture->needsDecode) continue;
        if (texture->width == 0 || texture->height == 0 || texture->width > MaxDecodedSize || texture->height > MaxDecodedSize) {
            fprintf(stderr, "[WARN] [TEZO/Prism] Texture cache: a %ux%u texture is not decoded (sides 1..%u).\n", texture->width, texture->height,
                    MaxDecodedSize);
            // The texture stays in the batch with its raw TMEM data and is published without a
            // decoded image.
            continue;
        }
        texture->texture = directDevice->createTexture(
            rhi::RenderTextureDesc::Texture2D(texture->width, texture->height, 1, TextureFormatRGBA, rhi::RenderTextureFlag::UNORDERED_ACCESS));
        rhi::RenderDescriptorSet *set = decodeDescriptorSets[i].get();
        if (!texture->texture || set == nullptr) {
            texture->texture.reset();
            fprintf(stderr, "[WARN] [TEZO/Prism] Texture cache: no decode target for TMEM hash %016llx; it stays undecoded.\n",
                    (unsigned long long)batch[i].hash);
            continue;
        }
        texture->format = TextureFormatRGBA;
        texture->texture->setName("Texture Cache RGBA32 #" + std::to_string(decodedTextureCounter++));
        set->setTexture(0, texture->tmemTexture.get(), RL::SHADER_READ, texture->tmemTextureView.get());
        set->setTexture(1, texture->texture.get(), RL::GENERAL);
        decodeBarriers.push_back({texture->texture.get(), RL::GENERAL});
        decodes.push_back(i);
    }
    std::vector<ReplacementRecord> records;
    {
        std::lock_guard lock(cacheMutex);
        // The mutex was free while the copies were recorded, so a pack clear may have come in
        // between. Resolutions taken earlier are dropped, and the textures of this batch are
        // resolved below against the packs present now.
        if (generation != packGeneration) resolutions.clear();
        generation = packGeneration;
        for (size_t i = 0; i < n; i++) {
            const Texture *texture = textures[i];
            if (texture == nullptr) continue;
            addResolvedPaths(batch[i].hash, texture->width, texture->height, texture->tlut, texture->loadTile, texture->tmemBytes, texture->needsDecode,
                             resolutions, 0);
        }
        // Must come before the copy list is closed, since files loaded without streaming add their
        // copies to it.
        resolveReplacements(resolutions, records, finalBarriers);
    }
    copyList->end();
    // With the semaphore the direct queue waits on the GPU for the copies and this thread goes on.
    // Without it this thread waits for the copy queue itself, so in both cases the decode reads
    // finished data.
    if (copySemaphore) {
        copyWorker->execute(nullptr, copySemaphore.get(), false);
    } else {
        copyWorker->execute();
        copyWorker->wait();
    }

    rhi::RenderCommandList *directList = directWorker->commandList.get();
    directList->begin();
    if (!decodeBarriers.empty()) directList->barriers(rhi::RenderBarrierStage::GRAPHICS_AND_COMPUTE, decodeBarriers);
    const ShaderRecord &decode = shaderLibrary->textureDecode;
    for (size_t i : decodes) {
        Texture *texture = textures[i];
        TextureDecodeCB constants;
        constants.Resolution = {texture->width, texture->height};
        constants.fmt = texture->loadTile.fmt;
        constants.siz = texture->loadTile.siz;
        // The load tile counts in 64-bit words and the shader receives bytes: tmem 256 becomes
        // address 2048, and a line of 2 becomes a stride of 16.
        constants.address = uint32_t(texture->loadTile.tmem) * 8;
        constants.stride = uint32_t(texture->loadTile.line) * 8;
        constants.tlut = texture->tlut;
        constants.palette = texture->loadTile.palette;
        directList->setPipeline(decode.pipeline.get());
        directList->setComputePipelineLayout(decode.pipelineLayout.get());
        directList->setComputePushConstants(0, &constants);
        directList->setComputeDescriptorSet(decodeDescriptorSets[i].get(), 0);
        // Rounds up to whole groups of 8 by 8 texels, so a 20x9 texture takes 3x2 groups and its
        // right and bottom edges are covered.
        directList->dispatch((texture->width + 7) / 8, (texture->height + 7) / 8, 1);
        finalBarriers.push_back({texture->texture.get(), RL::SHADER_READ});
    }
    if (!finalBarriers.empty()) directList->barriers(rhi::RenderBarrierStage::GRAPHICS_AND_COMPUTE, finalBarriers);
    directList->end();
    directWorker->execute(copySemaphore.get(), nullptr, true);
    // The direct work itself waits for the copies, so this one wait covers both queues. After it
    // the staging buffers are no longer being read and can be released or reused.
    directWorker->wait();
    replacementStagingBuffers.clear();

    {
        std::lock_guard lock(cacheMutex);
        for (size_t i = 0; i < n; i++) {
            if (textures[i] == nullptr) continue;
            // Each hash is queued once while it has a slot; a repeat is dropped rather than orphan the slot.
            if (textureMap.hashToSlot.count(batch[i].hash) != 0) {
                // Queued instead of deleted on the spot, as other threads may hold the lock count
                // at this moment.
                textureMap.pendingDeletions.push_back(textures[i]);
            } else {
                textureMap.add(batch[i].hash, textures[i]->creationFrame, textures[i]);
            }
        }
        // Replacements of packs a clear has unloaded meanwhile are not shown.
        if (generation != packGeneration) records.clear();
        // Runs after the add loop, because a record may name the hash of a texture that got its
        // slot just above.
        for (const ReplacementRecord &record : records) textureMap.replace(record.hash, record.texture, record.shift == ReplacementShift::Half, record.counted);
        textureMap.replacementMap.evict(textureMap.pendingDeletions);
        // Ends the span opened at the start of the batch without deleting anything; pending
        // textures go when a decrementLock finds the count at zero.
        lockCount--;
    }
    if (n > 0) {
        std::lock_guard lock(uploadMutex);
        // Producers append at the back, so the first n entries are still the ones copied into this
        // batch, even if more arrived meanwhile.
        uploadQueue.erase(uploadQueue.begin(), uploadQueue.begin() + ptrdiff_t(n));
    }
    uploadDrained.notify_all();
}

// Returns when no request is queued and no thread is loading. With clearQueue the requests not yet
// taken are dropped, while loads already under way run to their end and still deliver a result.
void TextureCache::waitForAllStreamThreads(bool clearQueue) {
    if (clearQueue) {
        std::lock_guard lock(streamMutex);
        streamRequests.clear();
    }
    // Stream threads signal nothing when they go idle; the wait polls as the loads take milliseconds.
    while (true) {
        {
            std::lock_guard lock(streamMutex);
            // Both conditions are read under one lock. A thread takes a request and counts itself
            // busy under the same lock, so a request cannot slip by unseen between queue and
            // thread.
            if (streamRequests.empty() && busyStreamThreads < 1) return;
        }
        Thread::sleepMilliseconds(1);
    }
}

// Finds the replacement file for one texture and appends at most one resolution. A filterHash
// other than 0 limits the search to packs in which the texture has exactly that hash.
void TextureCache::addResolvedPaths(uint64_t hash, uint32_t width, uint32_t height, uint32_t tlut, const LoadTile &loadTile,
                                    const std::vector<uint8_t> &tmemBytes, bool needsDecode, std::vector<ReplacementResolvedPath> &resolvedPaths,
                                    uint64_t filterHash) {
    const ReplacementMap &map = textureMap.replacementMap;
    if (map.packs.empty()) return;
    // Indexed by hash version, so each version in use is computed once however many packs share
    // it.
    uint64_t versionHashes[TMEMHasher::CurrentVersion + 1] = {};
    for (uint32_t version : map.hashVersions) {
        if (version > TMEMHasher::CurrentVersion) continue;
        // Older versions hash the decoded texture's TMEM bytes again; the cache keys by the current one.
        const bool rehash = version < TMEMHasher::CurrentVersion && needsDecode && tmemBytes.size() == TMEMByteCount;
        versionHashes[version] = rehash ? TMEMHasher::hash(tmemBytes.data(), loadTile, uint16_t(width), uint16_t(height), tlut, version) : hash;
    }
    // Goes from the last pack to the first and stops at the first hit, so a later pack overrides
    // an earlier one. With three packs the index runs 2, 1, 0.
    for (size_t i = map.packs.size(); i-- > 0;) {
        const ReplacementPack &pack = map.packs[i];
        const uint32_t version = pack.hashVersion;
        if (version > TMEMHasher::CurrentVersion) continue;
        const uint64_t h = versionHashes[version];
        if (filterHash != 0 && h != filterHash) continue;
        const auto found = pack.resolvedPaths.find(h);
        if (found != pack.resolvedPaths.end()) {
            // Filed under the texture's own hash, which names its slot: a pack of an older hash
            // version knows it by another.
            resolvedPaths.push_back(found->second);
            resolvedPaths.back().hash = hash;
            return;
        }
    }
}

void TextureCache::resetStreamPerformanceCounters() {
    std::lock_guard lock(streamTimeMutex);
    streamLoadTimeSum = 0;
    streamLoadCount = 0;
}

// Called by the stream threads after each read attempt, failed ones included. The time covers
// reading the file, not creating the texture or the GPU copy.
void TextureCache::addStreamLoadTime(uint64_t microseconds) {
    std::lock_guard lock(streamTimeMutex);
    streamLoadTimeSum += microseconds;
    streamLoadCount++;
}

uint64_t TextureCache::getAverageStreamLoadTime() {
    std::lock_guard lock(streamTimeMutex);
    // A sum above zero implies at least one counted load, so the division cannot be by zero. Loads
    // of 1000 and 1500 microseconds give 1250.
    return streamLoadTimeSum == 0 ? 0 : streamLoadTimeSum / streamLoadCount;
}

// Each thread owns a copy worker and a staging buffer, so loads on different threads share no
// command list. running is set before the thread starts, or the loop could see it false and end at
// once.
TextureCache::StreamThread::StreamThread(TextureCache *cache_) : cache(cache_) {
    worker = std::make_unique<RenderWorker>(cache->directWorker->device, "Prism Stream Worker", rhi::RenderCommandListType::COPY);
    running = true;
    thread = std::thread(&StreamThread::loop, this);
}

// Clears the flag under streamMutex so that the wake-up cannot be missed. All threads are woken
// because they share one condition; those still running find no request and sleep again.
TextureCache::StreamThread::~StreamThread() {
    {
        std::lock_guard lock(cache->streamMutex);
        running = false;
    }
    cache->streamWake.notify_all();
    if (thread.joinable()) thread.join();
    stagingBuffer.reset();
    worker.reset();
}

void TextureCache::StreamThread::loop() {
    Thread::setCurrentThreadName("Prism Stream");
    Thread::setCurrentThreadPriority(Thread::Priority::Normal);
    std::vector<uint8_t> bytes;
    while (running) {
        StreamDescription request;
        bool taken = false;
        {
            std::unique_lock lock(cache->streamMutex);
            // The thread counts as idle from here until its wait ends. The wait releases
            // streamMutex while it sleeps, and the count is raised again before a request is
            // taken.
            cache->busyStreamThreads--;
            cache->streamWake.wait(lock, [&] { return !running || !cache->streamRequests.empty(); });
            cache->busyStreamThreads++;
            if (!cache->streamRequests.empty()) {
                // Takes the newest request first, so files asked for most recently are loaded
                // ahead of older ones.
                request = std::move(cache->streamRequests.back());
                cache->streamRequests.pop_back();
                taken = true;
            }
        }
        if (!taken) continue;
        const TimePoint start = Timer::current();
        // The file systems are replaced only after every stream thread is idle.
        const ReplacementPack *pack = cache->textureMap.replacementMap.pack(request.directoryIndex);
        const bool loaded = pack != nullptr && pack->fileSystem && pack->fileSystem->load(request.relativePath, bytes);
        // A negative time difference is raised to 0, since the cast to unsigned would turn it into
        // an enormous load time.
        cache->addStreamLoadTime(uint64_t(std::max<int64_t>(0, Timer::deltaMicroseconds(start, Timer::current()))));
        Texture *texture = nullptr;
        if (!loaded) {
            fprintf(stderr, "[WARN] [TEZO/Prism] Texture pack file %s could not be read; it is not shown.\n", request.relativePath.c_str());
        } else if (!worker->isValid()) {
            fprintf(stderr, "[WARN] [TEZO/Prism] Texture pack file %s: no stream queue to load it on; it is not shown.\n", request.relativePath.c_str());
        } else {
            worker->commandList->begin();
            texture = loadTextureFromBytes(worker->device, worker->commandList.get(), bytes, stagingBuffer, request.relativePath);
            // The list is closed even when no texture came out of it, so the next request can
            // begin it again; it is submitted only when there is a texture.
            worker->commandList->end();
            if (texture != nullptr) {
                worker->execute();
                // The copy has to finish before the result is handed over, and before the next
                // request reuses stagingBuffer.
                worker->wait();
            }
        }
        // A failure is handed over too: the upload thread forgets the request so the file is asked for again.
        {
            std::lock_guard lock(cache->uploadMutex);
            // The texture pointer changes owner here: acceptStreamResults files or deletes it, or
            // the destructor deletes it if no batch takes it.
            cache->streamResults.push_back({texture, request.directoryIndex, request.relativePath, request.preload, request.generation});
        }
        cache->uploadWake.notify_all();
    }
    std::lock_guard lock(cache->streamMutex);
    // Balances the increment made after the last wait, so a thread that has ended does not count
    // as busy.
    cache->busyStreamThreads--;
}

} // namespace Prism
