#include "prism/texture_cache/texture_files.h"

#include "dds/dds.h"

#include <stb_image.h>

#include <algorithm>
#include <unordered_map>

namespace Prism {

namespace {

using F = rhi::RenderFormat;

uint64_t alignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }
uint32_t divideUp(uint32_t value, uint32_t divisor) { return (value + divisor - 1) / divisor; }

uint32_t read32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

uint32_t fullMipChain(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1) levels++;
    return levels;
}

// The checks every image shares: its size against the device, its level count against the
// chain, and a format the copies can place (texel or block sizes dividing the row padding).
bool checkImage(F format, uint32_t width, uint32_t height, uint32_t mipCount, const TextureFileLimits &limits, std::string &reason) {
    if (format == F::UNKNOWN) {
        reason = "texel format not supported";
        return false;
    }
    const bool blockCompressed = rhi::RenderFormatBlockWidth(format) > 1;
    if (blockCompressed && !limits.blockCompression) {
        reason = "block compression not supported by the device";
        return false;
    }
    const uint32_t texelBytes = rhi::RenderFormatSize(format);
    if (texelBytes == 0 || StagingRowAlignment % texelBytes != 0) {
        reason = "texel size of " + std::to_string(texelBytes) + " bytes cannot be placed";
        return false;
    }
    if (width == 0 || height == 0) {
        reason = "zero size";
        return false;
    }
    if (width > limits.maxTextureSize || height > limits.maxTextureSize) {
        reason = "size " + std::to_string(width) + "x" + std::to_string(height) + " beyond the device's largest texture";
        return false;
    }
    if (mipCount == 0 || mipCount > fullMipChain(width, height)) {
        reason = std::to_string(mipCount) + " mip levels for a " + std::to_string(width) + "x" + std::to_string(height) + " image";
        return false;
    }
    return true;
}

} // namespace

rhi::RenderFormat renderFormatFromDXGI(uint32_t dxgi) {
    switch (dxgi) {
    case 2: return F::R32G32B32A32_FLOAT;
    case 3: return F::R32G32B32A32_UINT;
    case 6: return F::R32G32B32_FLOAT;
    case 10: return F::R16G16B16A16_FLOAT;
    case 11: return F::R16G16B16A16_UNORM;
    case 12: return F::R16G16B16A16_UINT;
    case 16: return F::R32G32_FLOAT;
    case 28: return F::R8G8B8A8_UNORM;
    case 30: return F::R8G8B8A8_UINT;
    case 31: return F::R8G8B8A8_SNORM;
    case 34: return F::R16G16_FLOAT;
    case 35: return F::R16G16_UNORM;
    case 41: return F::R32_FLOAT;
    case 42: return F::R32_UINT;
    case 43: return F::R32_SINT;
    case 49: return F::R8G8_UNORM;
    case 54: return F::R16_FLOAT;
    case 56: return F::R16_UNORM;
    case 57: return F::R16_UINT;
    case 61: return F::R8_UNORM;
    case 62: return F::R8_UINT;
    case 64: return F::R8_SINT;
    case 71: return F::BC1_UNORM;
    case 72: return F::BC1_UNORM_SRGB;
    case 74: return F::BC2_UNORM;
    case 75: return F::BC2_UNORM_SRGB;
    case 77: return F::BC3_UNORM;
    case 78: return F::BC3_UNORM_SRGB;
    case 80: return F::BC4_UNORM;
    case 81: return F::BC4_SNORM;
    case 83: return F::BC5_UNORM;
    case 84: return F::BC5_SNORM;
    case 87: return F::B8G8R8A8_UNORM;
    case 95: return F::BC6H_UF16;
    case 96: return F::BC6H_SF16;
    case 98: return F::BC7_UNORM;
    case 99: return F::BC7_UNORM_SRGB;
    default: return F::UNKNOWN;
    }
}

bool layoutRGBA32(uint32_t width, uint32_t height, const TextureFileLimits &limits, TextureFileLayout &layout, std::string &reason) {
    if (!checkImage(F::R8G8B8A8_UNORM, width, height, 1, limits, reason)) return false;
    StagingLevel level;
    level.width = width;
    level.height = height;
    level.rows = height;
    level.rowBytes = width * 4;
    level.paddedRow = uint32_t(alignUp(level.rowBytes, StagingRowAlignment));
    level.rowWidth = level.paddedRow / 4;
    level.sourceSize = uint64_t(level.rowBytes) * height;
    layout.format = F::R8G8B8A8_UNORM;
    layout.width = width;
    layout.height = height;
    layout.levels = {level};
    layout.stagingSize = uint64_t(level.paddedRow) * height;
    return true;
}

bool layoutDDS(const uint8_t *bytes, size_t size, const TextureFileLimits &limits, TextureFileLayout &layout, std::string &reason) {
    dds::Header header;
    if (!dds::readHeader(bytes, size, header)) {
        reason = "not a readable DDS header";
        return false;
    }
    if (header.type != dds::TextureType::Texture2D || header.arraySize != 1 || header.depth != 1) {
        reason = "only single two-dimensional images are read (no volumes, cube maps, arrays or 1D images)";
        return false;
    }
    const F format = renderFormatFromDXGI(header.dxgiFormat);
    if (!checkImage(format, header.width, header.height, header.mipCount, limits, reason)) return false;
    const uint32_t bw = header.blockWidth, bh = header.blockHeight, bits = header.bitsPerElement;
    const uint32_t blockBytes = rhi::RenderFormatSize(format);
    if (bits != blockBytes * 8 || bw != rhi::RenderFormatBlockWidth(format)) {
        reason = "header and format disagree on the texel size";
        return false;
    }
    const uint32_t W = header.width, H = header.height;
    const uint32_t roundedW = uint32_t(alignUp(W, bw)), roundedH = uint32_t(alignUp(H, bh));
    if (roundedW > limits.maxTextureSize || roundedH > limits.maxTextureSize) {
        reason = "size beyond the device's largest texture";
        return false;
    }
    TextureFileLayout result;
    result.format = format;
    result.width = roundedW;
    result.height = roundedH;
    uint64_t total = 0, sourceBits = 0;
    for (uint32_t i = 0; i < header.mipCount; i++) {
        StagingLevel level;
        level.offset = alignUp(total, StagingLevelAlignment);
        level.rowBytes = uint32_t((uint64_t(divideUp(std::max(1u, W >> i), bw)) * bits + 7) / 8);
        level.paddedRow = uint32_t(alignUp(level.rowBytes, StagingRowAlignment));
        level.rows = divideUp(std::max(1u, roundedH >> i), bh);
        level.width = std::max(1u, roundedW >> i);
        level.height = std::max(1u, roundedH >> i);
        level.rowWidth = level.paddedRow / blockBytes * bw;
        level.sourceOffset = header.headerSize + sourceBits / 8;
        level.sourceSize = uint64_t(level.rows) * level.rowBytes;
        if (level.sourceOffset + level.sourceSize > size) {
            reason = "mip level " + std::to_string(i) + " data past the end of the file";
            return false;
        }
        sourceBits += uint64_t(divideUp(std::max(1u, W >> i), bw)) * divideUp(std::max(1u, H >> i), bh) * bits;
        total = level.offset + uint64_t(level.rows) * level.paddedRow;
        result.levels.push_back(level);
    }
    result.stagingSize = total;
    layout = std::move(result);
    return true;
}

bool decodePNG(const uint8_t *bytes, size_t size, const TextureFileLimits &limits, std::vector<uint8_t> &pixels, uint32_t &width, uint32_t &height,
               std::string &reason) {
    int w = 0, h = 0, channels = 0;
    if (size > size_t(INT32_MAX) || !stbi_info_from_memory(bytes, int(size), &w, &h, &channels)) {
        reason = "not a readable PNG";
        return false;
    }
    TextureFileLayout layout;
    if (!layoutRGBA32(uint32_t(std::max(w, 0)), uint32_t(std::max(h, 0)), limits, layout, reason)) return false;
    stbi_uc *decoded = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4);
    if (decoded == nullptr) {
        reason = std::string("PNG data does not decode (") + stbi_failure_reason() + ")";
        return false;
    }
    width = uint32_t(w);
    height = uint32_t(h);
    pixels.assign(decoded, decoded + size_t(width) * height * 4);
    stbi_image_free(decoded);
    return true;
}

bool parseLowMipCache(const uint8_t *bytes, size_t size, const TextureFileLimits &limits, std::vector<LowMipCacheEntry> &entries, std::string &reason) {
    std::vector<LowMipCacheEntry> result;
    std::unordered_map<std::string, size_t> byPath;
    uint64_t offset = 0;
    const auto fail = [&](const std::string &why) {
        reason = "entry " + std::to_string(result.size()) + " at byte " + std::to_string(offset) + ": " + why;
        return false;
    };
    while (offset < size) {
        if (size - offset < 28) return fail("header cut short");
        const uint8_t *h = bytes + offset;
        if (read32(h) != ReplacementMipmapCacheHeaderMagic) return fail("no LOMC magic");
        if (read32(h + 4) > ReplacementMipmapCacheHeaderVersion) return fail("version " + std::to_string(read32(h + 4)));
        const uint32_t width = read32(h + 8), height = read32(h + 12), dxgi = read32(h + 16), mipCount = read32(h + 20), pathLength = read32(h + 24);
        const F format = renderFormatFromDXGI(dxgi);
        std::string why;
        // A cache entry without levels names a file and uploads nothing.
        if (mipCount > 0 && !checkImage(format, width, height, mipCount, limits, why)) return fail(why);
        const uint64_t arrays = offset + 28, pathStart = arrays + 8ull * mipCount, pathEnd = pathStart + pathLength;
        if (pathEnd > size) return fail("level sizes or path past the end of the file");
        LowMipCacheEntry entry;
        entry.relativePath.assign(reinterpret_cast<const char *>(bytes + pathStart), pathLength);
        std::replace(entry.relativePath.begin(), entry.relativePath.end(), '\\', '/');
        entry.layout.format = format;
        entry.layout.width = width;
        entry.layout.height = height;
        const uint32_t b = rhi::RenderFormatBlockWidth(format), blockBytes = rhi::RenderFormatSize(format);
        offset = pathEnd;
        for (uint32_t i = 0; i < mipCount; i++) {
            StagingLevel level;
            level.sourceSize = read32(bytes + arrays + 4ull * i);
            level.rowBytes = read32(bytes + arrays + 4ull * (mipCount + i));
            level.offset = level.sourceOffset = alignUp(offset, StagingLevelAlignment);
            level.width = std::max(1u, width >> i);
            level.height = std::max(1u, height >> i);
            level.rows = divideUp(level.height, b);
            level.paddedRow = level.rowBytes;
            const uint64_t rowRead = uint64_t(divideUp(level.width, b)) * blockBytes;
            if (level.rowBytes % blockBytes != 0 || level.rowBytes < rowRead) return fail("row bytes of level " + std::to_string(i) + " do not fit its rows");
            if (uint64_t(level.rows - 1) * level.rowBytes + rowRead > level.sourceSize) return fail("level " + std::to_string(i) + " shorter than its rows");
            if (level.offset + level.sourceSize > size) return fail("level " + std::to_string(i) + " past the end of the file");
            level.rowWidth = level.rowBytes / blockBytes * b;
            offset = level.offset + level.sourceSize;
            entry.layout.levels.push_back(level);
        }
        entry.layout.stagingSize = offset;
        // Within one file the later entry for a path wins.
        const auto known = byPath.find(entry.relativePath);
        if (known != byPath.end()) {
            result[known->second] = std::move(entry);
        } else {
            byPath.emplace(entry.relativePath, result.size());
            result.push_back(std::move(entry));
        }
    }
    entries = std::move(result);
    return true;
}

} // namespace Prism
