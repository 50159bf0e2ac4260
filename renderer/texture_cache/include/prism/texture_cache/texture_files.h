// Image files of texture packs: DDS files (uncompressed or block-compressed, with their mip
// levels), PNG files, and the pack's low-mip cache holding the smallest levels of many files.
//
// Reading is split in two: pure functions check a file and lay out its staging copy (what the
// fuzz targets run), and the texture cache's static members create the GPU texture, fill the
// staging buffer and record the copies into a caller's command list. Every refusal happens
// before any GPU object is made.
#pragma once

#include "rhi/rhi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Prism {

inline constexpr char ReplacementLowMipCacheFilename[] = "prism-low-mip-cache.bin";
inline constexpr uint32_t ReplacementMipmapCacheHeaderMagic = 0x434D4F4C; // "LOMC"
inline constexpr uint32_t ReplacementMipmapCacheHeaderVersion = 3;
// Staging rows are padded to this many bytes and levels start at multiples of StagingLevelAlignment.
inline constexpr uint32_t StagingRowAlignment = 256;
inline constexpr uint32_t StagingLevelAlignment = 512;

// The device limits a file is checked against.
struct TextureFileLimits {
    uint32_t maxTextureSize = 16384;
    bool blockCompression = true;
};

// One level's copy from a staging buffer.
struct StagingLevel {
    uint64_t offset = 0;      // in the staging buffer
    uint32_t width = 0;       // texels copied
    uint32_t height = 0;
    uint32_t rowWidth = 0;    // texels per staging row
    uint32_t rowBytes = 0;    // bytes of a row of texels or blocks in the source
    uint32_t paddedRow = 0;   // bytes between staging rows
    uint32_t rows = 0;        // rows of texels or blocks
    uint64_t sourceOffset = 0;
    uint64_t sourceSize = 0;  // bytes of the level in the source
};

struct TextureFileLayout {
    rhi::RenderFormat format = rhi::RenderFormat::UNKNOWN;
    uint32_t width = 0;  // creation size (block-rounded for block-compressed formats)
    uint32_t height = 0;
    std::vector<StagingLevel> levels;
    uint64_t stagingSize = 0;
};

struct LowMipCacheEntry {
    std::string relativePath;
    TextureFileLayout layout; // offsets are file offsets; the file itself is the staging copy
};

// The render format of a DXGI format number; UNKNOWN for numbers without one this renderer samples.
rhi::RenderFormat renderFormatFromDXGI(uint32_t dxgiFormat);

// Each fills reason and returns false on refusal.
bool layoutDDS(const uint8_t *bytes, size_t size, const TextureFileLimits &limits, TextureFileLayout &layout, std::string &reason);
bool layoutRGBA32(uint32_t width, uint32_t height, const TextureFileLimits &limits, TextureFileLayout &layout, std::string &reason);
// Decodes a PNG into RGBA8 (width x height x 4 bytes) after checking its size.
bool decodePNG(const uint8_t *bytes, size_t size, const TextureFileLimits &limits, std::vector<uint8_t> &pixels, uint32_t &width, uint32_t &height,
               std::string &reason);
// Every entry of a low-mip cache file; a later entry for a path replaces an earlier one.
bool parseLowMipCache(const uint8_t *bytes, size_t size, const TextureFileLimits &limits, std::vector<LowMipCacheEntry> &entries, std::string &reason);

} // namespace Prism
