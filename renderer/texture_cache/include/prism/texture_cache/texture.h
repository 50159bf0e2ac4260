// One cached texture and one queued TMEM upload.
#pragma once

#include "prism/common/load_records.h"
#include "rhi/rhi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Prism {

// Render formats the cache makes its own textures in.
inline constexpr rhi::RenderFormat TextureFormatTMEM = rhi::RenderFormat::R8_UINT;
inline constexpr rhi::RenderFormat TextureFormatRGBA = rhi::RenderFormat::R8G8B8A8_UNORM;
// Bytes of TMEM, the most one upload carries.
inline constexpr uint32_t TMEMByteCount = 4096;

struct Texture {
    uint64_t creationFrame = 0;
    // What shaders sample: the decoded image of a TMEM upload or the image of a file.
    std::unique_ptr<rhi::RenderTexture> texture;
    // The TMEM bytes as a one-dimensional texture of 8-bit texels (TMEM uploads only), and its view.
    std::unique_ptr<rhi::RenderTexture> tmemTexture;
    std::unique_ptr<rhi::RenderTextureView> tmemTextureView;
    rhi::RenderFormat format = rhi::RenderFormat::UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;
    LoadTile loadTile;
    uint32_t mipmaps = 0;
    // Staging bytes a file texture was made from; what the replacement pool counts.
    uint64_t memorySize = 0;
    std::vector<uint8_t> tmemBytes;
    bool needsDecode = false;
};

struct TextureUpload {
    uint64_t hash = 0;
    uint64_t creationFrame = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;
    LoadTile loadTile;
    std::vector<uint8_t> tmemBytes;
    bool needsDecode = false;
};

} // namespace Prism
