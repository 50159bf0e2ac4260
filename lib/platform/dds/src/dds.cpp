/*
 * Turns the first bytes of a DDS file into a Header and answers size questions about DXGI format
 * numbers. Control enters at readHeader, which checks the magic and both size fields, then takes
 * the format either from the extended header or, through legacyFormat, from the flags, code and
 * channel masks of the legacy block. The format number then decides bits per element and block
 * size. Nothing is kept between calls, and pixel data is neither read nor measured.
 */
#include "dds/dds.h"

namespace dds {

namespace {

// The first character lands in the lowest byte, matching read32, so 'D','X','T','1' gives
// 0x31545844. The uint8_t casts keep a negative char from spreading sign bits over the other
// bytes.
constexpr uint32_t fourCC(char a, char b, char c, char d) { return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) | (uint32_t(uint8_t(d)) << 24); }

// Assembling the value byte by byte reads little-endian data on any host and needs no alignment of
// p.
uint32_t read32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Level data starts at 4 + 124 = 128 with a legacy header alone, and at 128 + 20 = 148 with the
// extended one.
constexpr uint32_t MagicSize = 4, LegacyHeaderSize = 124, PixelFormatSize = 32, ExtendedHeaderSize = 20;
// Offsets in the legacy header (after the magic).
constexpr uint32_t HeightOffset = 8, WidthOffset = 12, DepthOffset = 20, MipCountOffset = 24, PixelFormatOffset = 72, Caps2Offset = 108;
constexpr uint32_t PixelFormatFlagAlpha = 0x1, PixelFormatFlagFourCC = 0x4, PixelFormatFlagRGB = 0x40, PixelFormatFlagLuminance = 0x20000;
constexpr uint32_t Caps2Cubemap = 0x200, Caps2Volume = 0x200000;
constexpr uint32_t ExtendedMiscCube = 0x4;

// The DXGI format of a legacy pixel-format block; 0 when it names none.
uint32_t legacyFormat(const uint8_t *pf) {
    const uint32_t flags = read32(pf + 4), code = read32(pf + 8), bits = read32(pf + 12);
    const uint32_t r = read32(pf + 16), g = read32(pf + 20), b = read32(pf + 24), a = read32(pf + 28);
    // Once the code flag is set the switch decides alone: an unknown code returns 0 and the
    // channel masks are not consulted.
    if (flags & PixelFormatFlagFourCC) {
        switch (code) {
        case fourCC('D', 'X', 'T', '1'): return 71;
        // DXT2 and DXT4 differ from DXT3 and DXT5 only in premultiplied alpha, which the returned
        // number does not convey.
        case fourCC('D', 'X', 'T', '2'):
        case fourCC('D', 'X', 'T', '3'): return 74;
        case fourCC('D', 'X', 'T', '4'):
        case fourCC('D', 'X', 'T', '5'): return 77;
        case fourCC('A', 'T', 'I', '1'):
        case fourCC('B', 'C', '4', 'U'): return 80;
        case fourCC('B', 'C', '4', 'S'): return 81;
        case fourCC('A', 'T', 'I', '2'):
        case fourCC('B', 'C', '5', 'U'): return 83;
        case fourCC('B', 'C', '5', 'S'): return 84;
        // Direct3D 9 format numbers written as codes.
        case 36: return 11;  // A16B16G16R16
        case 111: return 54; // R16F
        case 112: return 34; // G16R16F
        case 113: return 10; // A16B16G16R16F
        case 114: return 41; // R32F
        case 115: return 16; // G32R32F
        case 116: return 2;  // A32B32G32R32F
        default: return 0;
        }
    }
    if ((flags & PixelFormatFlagRGB) && bits == 32) {
        const bool alpha = (flags & PixelFormatFlagAlpha) != 0;
        // Without the alpha flag the alpha mask is ignored here, so a file with an unused fourth
        // byte is also reported as 28.
        if (r == 0xFF && g == 0xFF00 && b == 0xFF0000 && (!alpha || a == 0xFF000000u)) return 28;
        if (r == 0xFF0000 && g == 0xFF00 && b == 0xFF && alpha && a == 0xFF000000u) return 87;
        if (r == 0xFFFF && g == 0xFFFF0000u && b == 0 && a == 0) return 35;
        return 0;
    }
    if (flags & PixelFormatFlagLuminance) {
        if (bits == 8 && r == 0xFF) return 61;
        if (bits == 16 && r == 0xFFFF) return 56;
        // Luminance with alpha becomes a two-channel format: luminance in the low byte, alpha in
        // the high one.
        if (bits == 16 && r == 0xFF && (flags & PixelFormatFlagAlpha) && a == 0xFF00) return 49;
    }
    return 0;
}

} // namespace

bool isBlockCompressed(uint32_t f) { return (f >= 70 && f <= 84) || (f >= 94 && f <= 99); }

uint32_t bitsPerElement(uint32_t f) {
    // The 64-bit block formats must be tested before the general block test, which would give them
    // 128: 71 yields 64, 77 yields 128.
    if ((f >= 70 && f <= 72) || (f >= 79 && f <= 81)) return 64;
    if (isBlockCompressed(f)) return 128;
    if (f >= 1 && f <= 4) return 128;
    if (f >= 5 && f <= 8) return 96;
    if (f >= 9 && f <= 22) return 64;
    if (f >= 23 && f <= 47) return 32;
    if (f >= 48 && f <= 59) return 16;
    if (f >= 60 && f <= 65) return 8;
    if (f >= 85 && f <= 93) return f <= 86 ? 16 : 32;
    return 0;
}

bool readHeader(const uint8_t *bytes, size_t size, Header &header) {
    // The size test stands before read32, so short input is refused without being read.
    if (bytes == nullptr || size < MagicSize + LegacyHeaderSize || read32(bytes) != fourCC('D', 'D', 'S', ' ')) return false;
    const uint8_t *legacy = bytes + MagicSize;
    if (read32(legacy) != LegacyHeaderSize || read32(legacy + PixelFormatOffset) != PixelFormatSize) return false;
    // Fields are gathered in a local and copied out only at the end, so a refused file leaves the
    // caller's header unchanged.
    Header h;
    h.height = read32(legacy + HeightOffset);
    h.width = read32(legacy + WidthOffset);
    h.depth = read32(legacy + DepthOffset);
    h.mipCount = read32(legacy + MipCountOffset);
    if (h.mipCount == 0) h.mipCount = 1;
    const uint8_t *pf = legacy + PixelFormatOffset;
    const uint32_t caps2 = read32(legacy + Caps2Offset);
    h.headerSize = MagicSize + LegacyHeaderSize;
    if ((read32(pf + 4) & PixelFormatFlagFourCC) && read32(pf + 8) == fourCC('D', 'X', '1', '0')) {
        // The 128 bytes checked so far do not cover the extended header, so a file using it needs
        // at least 148.
        if (size < size_t(h.headerSize) + ExtendedHeaderSize) return false;
        const uint8_t *ext = bytes + h.headerSize;
        h.dxgiFormat = read32(ext);
        const uint32_t dimension = read32(ext + 4);
        const uint32_t misc = read32(ext + 8);
        h.arraySize = read32(ext + 12);
        h.headerSize += ExtendedHeaderSize;
        switch (dimension) {
        case 2: h.type = TextureType::Texture1D; break;
        case 3: h.type = (misc & ExtendedMiscCube) ? TextureType::Cubemap : TextureType::Texture2D; break;
        case 4: h.type = TextureType::Texture3D; break;
        default: return false;
        }
    } else {
        h.dxgiFormat = legacyFormat(pf);
        // The cube flag wins when a legacy file sets both cube and volume.
        h.type = (caps2 & Caps2Cubemap) ? TextureType::Cubemap : (caps2 & Caps2Volume) ? TextureType::Texture3D : TextureType::Texture2D;
        h.arraySize = 1;
    }
    if (h.depth == 0) h.depth = 1;
    // An unrecognised format does not fail the read: bitsPerElement stays 0, and a caller must
    // test for that before computing sizes.
    h.bitsPerElement = bitsPerElement(h.dxgiFormat);
    if (isBlockCompressed(h.dxgiFormat)) h.blockWidth = h.blockHeight = 4;
    header = h;
    return true;
}

} // namespace dds
