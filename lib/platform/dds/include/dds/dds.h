// DDS file headers: the legacy header with its pixel-format block and the extended header
// that names a DXGI format. Texel formats come out as DXGI format numbers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dds {

enum class TextureType : uint32_t { Texture1D, Texture2D, Texture3D, Cubemap };

struct Header {
    uint32_t dxgiFormat = 0;
    TextureType type = TextureType::Texture2D;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    // At least 1: a header that states 0 levels holds one.
    uint32_t mipCount = 1;
    uint32_t arraySize = 1;
    // Bits of one texel, or of one block for block-compressed formats; 0 for formats not known here.
    uint32_t bitsPerElement = 0;
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
    // Bytes before the first level's data (magic and headers).
    uint32_t headerSize = 0;
};

// False when the bytes are not a DDS file or its headers are cut short or inconsistent.
bool readHeader(const uint8_t *bytes, size_t size, Header &header);

// Bits per texel (per 4x4 block for block-compressed formats) of a DXGI format; 0 when unknown.
uint32_t bitsPerElement(uint32_t dxgiFormat);
bool isBlockCompressed(uint32_t dxgiFormat);

} // namespace dds
