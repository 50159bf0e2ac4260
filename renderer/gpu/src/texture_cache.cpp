/*
 * Keeps textures in a vector and finds them through a map from content hash to index.
 * queueGPUUploadTMEM fills a slot, useTexture turns a hash into an index and stamps the frame, and
 * getTexture turns the index into the entry. A separate set records which hashes have
 * replacements. The methods take the same mutex, so none may call another while holding it.
 */
#include "prism/gpu/texture_cache.h"

#include <cstring>

namespace Prism {

// Only the direct worker is kept. With a null one, queueGPUUploadTMEM still registers hashes but
// creates no GPU texture.
TextureCache::TextureCache(RenderWorker *directWorker_, RenderWorker *, uint32_t, const ShaderLibrary *) : directWorker(directWorker_) {}

TextureCache::~TextureCache() = default;

void TextureCache::setReplacementPoolMaxSize(uint64_t bytes) {
    std::lock_guard lock(mutex);
    replacementPoolMaxSize = bytes;
}

void TextureCache::queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t *bytes, int byteCount, int width, int height,
                                      uint32_t tlut, const LoadTile &tile, bool decodeTMEM) {
    std::lock_guard lock(mutex);
    Upload upload{hash, creationFrame, width, height, tlut, tile, decodeTMEM, {}};
    // Copies the bytes, so the record does not depend on the caller's buffer. Null or a count of
    // zero or less leaves it empty.
    if (bytes != nullptr && byteCount > 0) upload.bytes.assign(bytes, bytes + byteCount);
    Texture texture;
    texture.hash = hash;
    if (!decodeTMEM && !upload.bytes.empty() && directWorker != nullptr) {
        rhi::RenderDevice *device = directWorker->device;
        const uint32_t count = uint32_t(upload.bytes.size());
        // One texel per byte: 2048 bytes become a row of 2048 unsigned 8-bit texels, which a
        // shader can read as raw memory.
        texture.texture = device->createTexture(rhi::RenderTextureDesc::Texture1D(count, 1, rhi::RenderFormat::R8_UINT));
        auto staging = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(count));
        if (texture.texture && staging) {
            std::memcpy(staging->map(), upload.bytes.data(), count);
            staging->unmap();
            rhi::RenderTextureViewDesc viewDesc;
            viewDesc.dimension = rhi::RenderTextureViewDimension::TEXTURE_1D;
            texture.view = texture.texture->createTextureView(viewDesc);
            // Declared after staging and therefore destroyed before it, so the buffer the copy
            // reads from outlives this execution scope.
            RenderWorkerExecution execution(directWorker);
            rhi::RenderCommandList *list = directWorker->commandList.get();
            list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier{texture.texture.get(), rhi::RenderTextureLayout::COPY_DEST});
            rhi::RenderTextureCopyLocation location;
            location.texture = texture.texture.get();
            location.buffer = staging.get();
            list->copyBufferToTexture(location, rhi::RenderBox{0, 0, 0, count, 1, 1});
            list->barriers(rhi::RenderBarrierStage::GRAPHICS_AND_COMPUTE,
                           rhi::RenderTextureBarrier{texture.texture.get(), rhi::RenderTextureLayout::SHADER_READ});
        } else {
            // Either allocation may have failed. Dropping the texture keeps one that was never
            // filled from being registered.
            texture.texture.reset();
        }
    }
    // A known hash keeps its index and only the slot's contents change, so indices handed out
    // earlier still lead to this hash. A new hash takes the current size as its index, which is
    // where push_back then puts it. Entries without a GPU texture are registered too, so a hit in
    // useTexture does not prove that one exists.
    auto it = textureIndices.find(hash);
    if (it == textureIndices.end()) {
        textureIndices[hash] = uint32_t(textures.size());
        textures.push_back(std::move(texture));
    } else {
        textures[it->second] = std::move(texture);
    }
    uploads.push_back(std::move(upload));
}

bool TextureCache::hasReplacement(uint64_t hash) {
    std::lock_guard lock(mutex);
    return replacements.count(hash) != 0;
}

void TextureCache::addReplacement(uint64_t hash) {
    std::lock_guard lock(mutex);
    replacements.insert(hash);
}

// On a miss, returns false and leaves index as it was.
bool TextureCache::useTexture(uint64_t hash, uint64_t frame, uint32_t &index) {
    std::lock_guard lock(mutex);
    auto it = textureIndices.find(hash);
    if (it == textureIndices.end()) {
        return false;
    }
    textures[it->second].lastUsedFrame = frame;
    index = it->second;
    return true;
}

const TextureCache::Texture *TextureCache::getTexture(uint32_t index) {
    std::lock_guard lock(mutex);
    return index < textures.size() ? &textures[index] : nullptr;
}

bool TextureCache::evict(uint64_t, std::vector<uint64_t> &evictedHashes) {
    std::lock_guard lock(mutex);
    evictedHashes.clear();
    return false;
}

} // namespace Prism
