// Texture creation from image files: the GPU half of the readers in texture_files.cpp.
#include "prism/texture_cache/texture_cache.h"

#include <cstdio>
#include <cstring>

namespace Prism {

namespace {

using RL = rhi::RenderTextureLayout;

// The texture gets one mip level per entry in layout.levels, which is what lets recordCopies use
// the entry's index as the mip level.
std::unique_ptr<rhi::RenderTexture> createImage(rhi::RenderDevice *device, const TextureFileLayout &layout) {
    return device->createTexture(rhi::RenderTextureDesc::Texture2D(layout.width, layout.height, uint32_t(layout.levels.size()), layout.format));
}

// This only records commands, so the texture and the staging buffer must both outlive the list's
// execution. The texture must already have been moved to COPY_DEST by a barrier on the same list,
// as each caller here does first.
void recordCopies(rhi::RenderCommandList *list, rhi::RenderTexture *texture, const rhi::RenderBuffer *staging, const TextureFileLayout &layout) {
    for (uint32_t i = 0; i < layout.levels.size(); i++) {
        const StagingLevel &level = layout.levels[i];
        rhi::RenderTextureCopyLocation location;
        location.texture = texture;
        location.buffer = staging;
        location.bufferOffset = level.offset;
        location.bufferRowWidth = level.rowWidth;
        location.mipLevel = i;
        list->copyBufferToTexture(location, rhi::RenderBox{0, 0, 0, level.width, level.height, 1});
    }
}

// memorySize is taken from the staging size, not from a GPU allocation size. setLowMipCache
// overwrites it, because its levels are read straight from the file's bytes.
void describe(Texture *texture, const TextureFileLayout &layout) {
    texture->format = layout.format;
    texture->width = layout.width;
    texture->height = layout.height;
    texture->mipmaps = uint32_t(layout.levels.size());
    texture->memorySize = layout.stagingSize;
}

// The texture and its staging buffer, described by the layout; nothing kept when either fails.
bool createWithStaging(Texture *texture, rhi::RenderDevice *device, const TextureFileLayout &layout, std::unique_ptr<rhi::RenderBuffer> &staging,
                       std::string &reason) {
    staging = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(layout.stagingSize));
    // When the staging buffer is missing, no image is attempted. The check below then resets both
    // pointers, so a failed call leaves neither half behind.
    texture->texture = staging ? createImage(device, layout) : nullptr;
    if (!staging || !texture->texture) {
        reason = "the GPU texture or its staging buffer could not be created";
        staging.reset();
        texture->texture.reset();
        return false;
    }
    describe(texture, layout);
    return true;
}

} // namespace

TextureFileLimits TextureCache::fileLimits(rhi::RenderDevice *device) {
    const rhi::RenderDeviceCapabilities &caps = device->getCapabilities();
    return TextureFileLimits{caps.maxTextureSize, caps.textureCompressionBC};
}

// The format is chosen from the first four bytes, never from the name, which serves only the
// warning. On success the caller owns the returned raw pointer and must keep staging alive until
// the list has executed. On failure the result is null, and the unique_ptr frees the partly built
// Texture.
Texture *TextureCache::loadTextureFromBytes(rhi::RenderDevice *device, rhi::RenderCommandList *list, const std::vector<uint8_t> &bytes,
                                            std::unique_ptr<rhi::RenderBuffer> &staging, const std::string &name) {
    static const uint8_t DDSMagic[4] = {'D', 'D', 'S', ' '};
    static const uint8_t PNGMagic[4] = {0x89, 'P', 'N', 'G'};
    std::string reason;
    auto texture = std::make_unique<Texture>();
    bool made = false;
    // This guards the four-byte comparisons below, which would otherwise read past the end of a
    // shorter vector.
    if (bytes.size() < 4) {
        reason = "too short for an image";
    } else if (std::memcmp(bytes.data(), DDSMagic, 4) == 0) {
        made = setDDS(texture.get(), device, list, bytes.data(), bytes.size(), staging, reason);
    } else if (std::memcmp(bytes.data(), PNGMagic, 4) == 0) {
        std::vector<uint8_t> pixels;
        uint32_t width = 0, height = 0;
        // The && keeps setRGBA32 from running on undecoded pixels and preserves the decoder's
        // reason. The decoded rows are passed as tightly packed, four bytes per pixel.
        made = decodePNG(bytes.data(), bytes.size(), fileLimits(device), pixels, width, height, reason) &&
               setRGBA32(texture.get(), device, list, pixels.data(), pixels.size(), width, height, width * 4, staging, reason);
    } else {
        reason = "neither a DDS nor a PNG file";
    }
    if (!made) {
        fprintf(stderr, "[WARN] [TEZO/Prism] Replacement texture \"%s\" not loaded: %s.\n", name.c_str(), reason.c_str());
        return nullptr;
    }
    return texture.release();
}

// The source rows may lie further apart than the image is wide: rowPitch is the distance between
// them in bytes. Every check comes before the first GPU object is made, so bad input costs no
// allocation.
bool TextureCache::setRGBA32(Texture *texture, rhi::RenderDevice *device, rhi::RenderCommandList *list, const uint8_t *pixels, uint64_t byteCount,
                             uint32_t width, uint32_t height, uint32_t rowPitch, std::unique_ptr<rhi::RenderBuffer> &staging, std::string &reason) {
    TextureFileLayout layout;
    if (!layoutRGBA32(width, height, fileLimits(device), layout, reason)) return false;
    // A 100 by 50 image needs a pitch of at least 400 and, at that pitch, 20000 bytes; the last
    // row must be present at full pitch too. The 64-bit product matters: 65536 times 65536 would
    // wrap to 0 in 32 bits and let a short buffer pass.
    if (rowPitch < width * 4 || byteCount < uint64_t(rowPitch) * height) {
        reason = "pixel rows shorter than the image";
        return false;
    }
    if (!createWithStaging(texture, device, layout, staging, reason)) return false;
    const StagingLevel &level = layout.levels[0];
    auto *mapped = static_cast<uint8_t *>(staging->map());
    for (uint32_t y = 0; y < height; y++) {
        // Source and staging rows have different strides, so one block copy would shear the image.
        // Only rowBytes are taken from each source row, leaving out its padding.
        std::memcpy(mapped + uint64_t(y) * level.paddedRow, pixels + uint64_t(y) * rowPitch, level.rowBytes);
    }
    staging->unmap();
    list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier{texture->texture.get(), RL::COPY_DEST});
    recordCopies(list, texture->texture.get(), staging.get(), layout);
    return true;
}

// layoutDDS must accept the bytes first, since the copy loop below relies on its offsets and row
// counts without checking them again.
bool TextureCache::setDDS(Texture *texture, rhi::RenderDevice *device, rhi::RenderCommandList *list, const uint8_t *bytes, uint64_t byteCount,
                          std::unique_ptr<rhi::RenderBuffer> &staging, std::string &reason) {
    TextureFileLayout layout;
    if (!layoutDDS(bytes, byteCount, fileLimits(device), layout, reason)) return false;
    if (!createWithStaging(texture, device, layout, staging, reason)) return false;
    auto *mapped = static_cast<uint8_t *>(staging->map());
    // The row copies don't write the padding, so it is cleared here instead of uploading whatever
    // the buffer held.
    std::memset(mapped, 0, layout.stagingSize);
    for (const StagingLevel &level : layout.levels) {
        for (uint32_t row = 0; row < level.rows; row++) {
            // Rows are packed in the file but padded in staging. With rowBytes 80 and paddedRow
            // 256, row 2 is read 160 bytes into the level and written 512 bytes into it.
            std::memcpy(mapped + level.offset + uint64_t(row) * level.paddedRow, bytes + level.sourceOffset + uint64_t(row) * level.rowBytes, level.rowBytes);
        }
    }
    staging->unmap();
    list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier{texture->texture.get(), RL::COPY_DEST});
    recordCopies(list, texture->texture.get(), staging.get(), layout);
    return true;
}

// The whole file becomes one staging buffer shared by all its textures. Work runs in two passes:
// every texture is created first, and only then are commands recorded and the map filled. A failed
// creation therefore leaves the list, textures and total unchanged.
bool TextureCache::setLowMipCache(rhi::RenderDevice *device, rhi::RenderCommandList *list, const uint8_t *bytes, uint64_t byteCount,
                                  std::unique_ptr<rhi::RenderBuffer> &staging, std::unordered_map<std::string, LowMipCacheTexture> &textures, uint64_t &total,
                                  std::string &reason) {
    std::vector<LowMipCacheEntry> entries;
    if (!parseLowMipCache(bytes, byteCount, fileLimits(device), entries, reason)) return false;
    // Empty input that the parser accepts counts as success, and no zero-sized buffer is
    // requested.
    if (byteCount == 0) return true;
    staging = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(byteCount));
    if (!staging) {
        reason = "no staging buffer";
        return false;
    }
    // The bytes go up unchanged, with no row-by-row padding, so the level offsets in each entry's
    // layout have to be valid positions within the file itself.
    std::memcpy(staging->map(), bytes, byteCount);
    staging->unmap();
    // The pointers refer into entries, which must not grow or be reordered while this list is in
    // use. An early return destroys the textures gathered so far.
    std::vector<std::pair<const LowMipCacheEntry *, std::unique_ptr<Texture>>> made;
    uint64_t bytesMade = 0;
    for (const LowMipCacheEntry &entry : entries) {
        // A path already in the map keeps its present texture, and an entry without levels has
        // nothing to upload.
        if (entry.layout.levels.empty() || textures.count(entry.relativePath) != 0) continue;
        auto texture = std::make_unique<Texture>();
        texture->texture = createImage(device, entry.layout);
        if (!texture->texture) {
            reason = "no GPU texture for \"" + entry.relativePath + "\"";
            return false;
        }
        describe(texture.get(), entry.layout);
        // Only the bytes this texture takes from the file are counted: two levels of 64 and 16
        // bytes give 80.
        texture->memorySize = 0;
        for (const StagingLevel &level : entry.layout.levels) texture->memorySize += level.sourceSize;
        bytesMade += texture->memorySize;
        made.emplace_back(&entry, std::move(texture));
    }
    std::vector<rhi::RenderTextureBarrier> barriers;
    for (auto &[entry, texture] : made) barriers.push_back({texture->texture.get(), RL::COPY_DEST});
    // One barrier call covers every new texture; it is skipped when all entries were passed over.
    if (!barriers.empty()) list->barriers(rhi::RenderBarrierStage::COPY, barriers);
    for (auto &[entry, texture] : made) {
        recordCopies(list, texture->texture.get(), staging.get(), entry->layout);
        // Ownership passes from the unique_ptr to the map's raw pointer here.
        textures[entry->relativePath] = LowMipCacheTexture{texture.release(), false};
    }
    total += bytesMade;
    return true;
}

} // namespace Prism
