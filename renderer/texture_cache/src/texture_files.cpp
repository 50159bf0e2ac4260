/*
 * Reads texture files from memory and works out where each mip level lies in the file and in a
 * staging buffer, without touching the GPU. DDS files and RGBA images get a layout with padded
 * rows, PNG files are checked and decoded to RGBA pixels, and a low mip cache is split into
 * entries whose layouts point straight into the file's bytes. checkImage is the common gate for
 * format, size and level count. The public readers return false with a reason on failure and write
 * their results only once everything has passed.
 */
#include "prism/texture_cache/texture_files.h"

#include "dds/dds.h"

#include <stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

namespace Prism {

namespace {

using F = rhi::RenderFormat;

// Rounds up by division, so the alignment need not be a power of two, but it must not be 0. With
// an alignment of 256, 300 becomes 512 while 256 and 0 stay as they are.
uint64_t alignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }
// Counts the blocks that cover a length: 5 texels in blocks of 4 need 2. A partly filled block
// counts as a whole one.
uint32_t divideUp(uint32_t value, uint32_t divisor) { return (value + divisor - 1) / divisor; }

// Assembles the little-endian value byte by byte, so neither the alignment of the pointer nor the
// byte order of the host matters.
uint32_t read32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// The longer side decides: 256x64 halves from 256 down to 1 and gives 9 levels, with the shorter
// side staying at 1 once it gets there.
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
    // Row widths are later given in texels, so a padded row must hold a whole number of them. A
    // 12-byte R32G32B32 texel, for instance, fits no alignment that is a power of two.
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
    // An 8x4 image may have up to 4 levels (8, 4, 2 and 1 on the longer side). This bound also
    // keeps the shifts by level index in the layout loops small.
    if (mipCount == 0 || mipCount > fullMipChain(width, height)) {
        reason = std::to_string(mipCount) + " mip levels for a " + std::to_string(width) + "x" + std::to_string(height) + " image";
        return false;
    }
    return true;
}

} // namespace

// The numbers are the DXGI_FORMAT values that DDS headers store, and the low mip cache uses them
// too. A value without a case gives UNKNOWN, which checkImage turns into a refusal.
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

// Lays out one level of tightly packed 4-byte texels. If the row alignment is 256, a width of 100
// gives 400 source bytes per row, a padded row of 512 and a rowWidth of 128 texels.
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
    // Offsets below are computed from the header's bit count and row widths from the format's
    // size, so the two must agree or rows would be read at the wrong stride.
    if (bits != blockBytes * 8 || bw != rhi::RenderFormatBlockWidth(format)) {
        reason = "header and format disagree on the texel size";
        return false;
    }
    const uint32_t W = header.width, H = header.height;
    // Block-compressed images are stored in whole blocks, so with 4x4 blocks a 5x5 image is
    // created as 8x8. Rounding can push a side past the limit that checkImage tested, hence the
    // second test.
    const uint32_t roundedW = uint32_t(alignUp(W, bw)), roundedH = uint32_t(alignUp(H, bh));
    if (roundedW > limits.maxTextureSize || roundedH > limits.maxTextureSize) {
        reason = "size beyond the device's largest texture";
        return false;
    }
    TextureFileLayout result;
    result.format = format;
    result.width = roundedW;
    result.height = roundedH;
    // Two running positions: total follows the staging buffer, where levels and rows are padded,
    // and sourceBits follows the file, where levels are packed without gaps.
    uint64_t total = 0, sourceBits = 0;
    for (uint32_t i = 0; i < header.mipCount; i++) {
        StagingLevel level;
        level.offset = alignUp(total, StagingLevelAlignment);
        level.rowBytes = uint32_t((uint64_t(divideUp(std::max(1u, W >> i), bw)) * bits + 7) / 8);
        level.paddedRow = uint32_t(alignUp(level.rowBytes, StagingRowAlignment));
        level.rows = divideUp(std::max(1u, roundedH >> i), bh);
        level.width = std::max(1u, roundedW >> i);
        level.height = std::max(1u, roundedH >> i);
        // Turns padded bytes back into texels by way of blocks: a 256-byte row of 8-byte blocks
        // holds 32 blocks, which is 128 texels at a block width of 4.
        level.rowWidth = level.paddedRow / blockBytes * bw;
        level.sourceOffset = header.headerSize + sourceBits / 8;
        level.sourceSize = uint64_t(level.rows) * level.rowBytes;
        // Tested for each level before it is added, so no accepted layout points past the end of
        // the file.
        if (level.sourceOffset + level.sourceSize > size) {
            reason = "mip level " + std::to_string(i) + " data past the end of the file";
            return false;
        }
        // An 8x8 level of 64-bit 4x4 blocks adds 4 * 64 = 256 bits, so the next level starts 32
        // bytes further on in the file.
        sourceBits += uint64_t(divideUp(std::max(1u, W >> i), bw)) * divideUp(std::max(1u, H >> i), bh) * bits;
        total = level.offset + uint64_t(level.rows) * level.paddedRow;
        result.levels.push_back(level);
    }
    result.stagingSize = total;
    // Assigned at the very end, so a file refused at a later level leaves the caller's layout
    // untouched.
    layout = std::move(result);
    return true;
}

namespace {

// PNG stores its numbers with the high byte first, the reverse of what read32 expects.
uint32_t readBig32(const uint8_t *p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]); }

// The filtered image data a PNG of this header holds: a filter byte and the packed texels of every
// row, per interlace pass; 0 for a header no decoder accepts.
uint64_t pngImageDataSize(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType, uint8_t interlace) {
    uint32_t channels = 0;
    switch (colorType) {
    case 0: channels = 1; break; // grey
    case 2: channels = 3; break; // RGB
    case 3: channels = 1; break; // palette index
    case 4: channels = 2; break; // grey and alpha
    case 6: channels = 4; break; // RGBA
    default: return 0;
    }
    if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8 && bitDepth != 16) return 0;
    const uint64_t bitsPerPixel = uint64_t(channels) * bitDepth;
    // Each row is one filter byte plus its texels rounded up to whole bytes: 10 texels of 1 bit
    // need 1 + 2 = 3 bytes. A pass without columns or rows adds nothing, not even filter bytes.
    const auto rows = [&](uint64_t w, uint64_t h) { return w == 0 || h == 0 ? 0 : h * (1 + (w * bitsPerPixel + 7) / 8); };
    if (interlace == 0) return rows(width, height);
    if (interlace != 1) return 0;
    // Adam7: each pass takes every dx-th column from x0 and every dy-th row from y0.
    static constexpr uint32_t X0[7] = {0, 4, 0, 2, 0, 1, 0}, Y0[7] = {0, 0, 4, 0, 2, 0, 1}, DX[7] = {8, 8, 4, 4, 2, 2, 1}, DY[7] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    for (int pass = 0; pass < 7; pass++) {
        // Counts the columns a pass covers, rounded up. In the second pass (start 4, step 8) a
        // width of 5 gives (5 - 4 + 7) / 8 = 1, and a width of 4 gives none.
        const uint64_t w = width > X0[pass] ? (uint64_t(width) - X0[pass] + DX[pass] - 1) / DX[pass] : 0;
        const uint64_t h = height > Y0[pass] ? (uint64_t(height) - Y0[pass] + DY[pass] - 1) / DY[pass] : 0;
        total += rows(w, h);
    }
    return total;
}

// The PNG decoder sizes its buffers from what a file declares (a chunk's length, the inflated
// data) before it finds the file does not hold it, so a few bytes could make it allocate a
// gigabyte. A file reaches it only when every chunk lies inside the file and its image data is one
// complete compressed stream that inflates to no more than its header's image needs.
bool checkPNGImageData(const uint8_t *bytes, size_t size, std::string &reason) {
    static constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto refuse = [&](const char *why) {
        reason = why;
        return false;
    };
    // The smallest size that can hold the 8-byte signature and the header chunk: 12 bytes of
    // length, name and checksum around 13 bytes of data.
    if (size < 8 + 12 + 13 || !std::equal(Signature, Signature + 8, bytes)) return refuse("not a readable PNG");
    // Ties inflateEnd to the scope, so each of the many early returns below frees the zlib state,
    // and it is skipped if inflateInit failed.
    struct Inflater {
        z_stream stream{};
        bool ready = inflateInit(&stream) == Z_OK;
        ~Inflater() {
            if (ready) inflateEnd(&stream);
        }
    } inflater;
    if (!inflater.ready) return refuse("PNG data does not decode (no inflater)");
    z_stream &stream = inflater.stream;
    // The inflated bytes are counted and then overwritten, so memory use stays the same whatever
    // the file claims to contain.
    std::array<uint8_t, 16384> scratch;
    uint64_t expected = 0, produced = 0;
    bool streamEnded = false;
    // There is no end condition because every path leaves by a return. Each turn advances by at
    // least 12 bytes, so a file without an IEND chunk runs out and is refused.
    for (size_t offset = 8;;) {
        if (size - offset < 12) return refuse("PNG chunk cut short");
        const uint32_t length = readBig32(bytes + offset);
        // Compared by subtraction, which cannot wrap because at least 12 bytes are known to
        // remain; adding a length near 4 GiB to the offset could wrap where size_t has 32 bits.
        if (length > size - offset - 12) return refuse("PNG chunk cut short");
        const std::string_view name(reinterpret_cast<const char *>(bytes + offset + 4), 4);
        const uint8_t *data = bytes + offset + 8;
        offset += 12 + size_t(length);
        // An expected size of 0 doubles as the sign that the header has not been read yet. That
        // works because a header that yields 0 is refused right away.
        if (expected == 0) {
            if (name != "IHDR" || length != 13) return refuse("PNG does not start with its header");
            expected = pngImageDataSize(readBig32(data), readBig32(data + 4), data[8], data[9], data[12]);
            if (expected == 0) return refuse("PNG header names no image");
        } else if (name == "IEND") {
            return streamEnded || refuse("PNG image data cut short");
        } else if (name == "IDAT" && streamEnded) {
            // Empty IDAT chunks after the end of the stream are tolerated; one that carries data
            // is not.
            if (length != 0) return refuse("PNG image data continues after its end");
        } else if (name == "IDAT") {
            // All IDAT chunks form one compressed stream that may be split at any byte, so the
            // inflater keeps its state from chunk to chunk and just gets new input here.
            stream.next_in = const_cast<Bytef *>(data);
            stream.avail_in = length;
            while (stream.avail_in > 0 && !streamEnded) {
                stream.next_out = scratch.data();
                stream.avail_out = uInt(scratch.size());
                const int result = inflate(&stream, Z_NO_FLUSH);
                produced += scratch.size() - stream.avail_out;
                // Tested after every piece of at most 16384 bytes, so data that expands far beyond
                // the image is stopped soon after it passes the expected size.
                if (produced > expected) return refuse("PNG image data larger than its header's image");
                streamEnded = result == Z_STREAM_END;
                // Z_BUF_ERROR with no input left means that the stream continues in the next
                // chunk; any other result that is neither success nor the end of the stream is
                // damage.
                if (!streamEnded && result != Z_OK && !(result == Z_BUF_ERROR && stream.avail_in == 0))
                    return refuse("PNG data does not decode (damaged image data)");
            }
        }
    }
}

} // namespace

// Goes from cheap to costly: header fields, size limits, a walk over all chunks, and then the real
// decode. The result is 4 bytes per texel whatever colour type the file has.
bool decodePNG(const uint8_t *bytes, size_t size, const TextureFileLimits &limits, std::vector<uint8_t> &pixels, uint32_t &width, uint32_t &height,
               std::string &reason) {
    int w = 0, h = 0, channels = 0;
    // stb_image takes the length as an int, so larger files are refused before the cast. It also
    // recognises other image formats; those are turned away by the signature test in
    // checkPNGImageData.
    if (size > size_t(INT32_MAX) || !stbi_info_from_memory(bytes, int(size), &w, &h, &channels)) {
        reason = "not a readable PNG";
        return false;
    }
    TextureFileLayout layout;
    // The layout is discarded: the call is made for its size checks, so that an oversized image is
    // refused before anything is decoded.
    if (!layoutRGBA32(uint32_t(std::max(w, 0)), uint32_t(std::max(h, 0)), limits, layout, reason)) return false;
    if (!checkPNGImageData(bytes, size, reason)) return false;
    stbi_uc *decoded = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4);
    if (decoded == nullptr) {
        reason = std::string("PNG data does not decode (") + stbi_failure_reason() + ")";
        return false;
    }
    width = uint32_t(w);
    height = uint32_t(h);
    // Widened to size_t before multiplying, so the byte count is not computed in 32 bits. The
    // pixels are copied because stb_image owns its buffer and has to free it.
    pixels.assign(decoded, decoded + size_t(width) * height * 4);
    stbi_image_free(decoded);
    return true;
}

// Walks entries laid end to end: a 28-byte header, one array of level sizes, one of row bytes, the
// path, then the level data at aligned offsets. An empty file succeeds with no entries, and a
// single bad entry refuses the whole file.
bool parseLowMipCache(const uint8_t *bytes, size_t size, const TextureFileLimits &limits, std::vector<LowMipCacheEntry> &entries, std::string &reason) {
    std::vector<LowMipCacheEntry> result;
    std::unordered_map<std::string, size_t> byPath;
    uint64_t offset = 0;
    const auto fail = [&](const std::string &why) {
        // The number counts the entries kept so far, so a repeated path does not raise it. The
        // byte is where parsing had got to, which is past the header once the levels are being
        // read.
        reason = "entry " + std::to_string(result.size()) + " at byte " + std::to_string(offset) + ": " + why;
        return false;
    };
    while (offset < size) {
        if (size - offset < 28) return fail("header cut short");
        const uint8_t *h = bytes + offset;
        if (read32(h) != ReplacementMipmapCacheHeaderMagic) return fail("no LOMC magic");
        // Older versions are read with the same layout; only a newer one is refused.
        if (read32(h + 4) > ReplacementMipmapCacheHeaderVersion) return fail("version " + std::to_string(read32(h + 4)));
        const uint32_t width = read32(h + 8), height = read32(h + 12), dxgi = read32(h + 16), mipCount = read32(h + 20), pathLength = read32(h + 24);
        const F format = renderFormatFromDXGI(dxgi);
        std::string why;
        // A cache entry without levels names a file and uploads nothing.
        if (mipCount > 0 && !checkImage(format, width, height, mipCount, limits, why)) return fail(why);
        // Computed in 64 bits so that large counts cannot wrap past the test below. With 3 levels
        // and a 10-byte path at offset 0, the arrays start at 28, the path at 52 and the level
        // data after 62.
        const uint64_t arrays = offset + 28, pathStart = arrays + 8ull * mipCount, pathEnd = pathStart + pathLength;
        if (pathEnd > size) return fail("level sizes or path past the end of the file");
        LowMipCacheEntry entry;
        entry.relativePath.assign(reinterpret_cast<const char *>(bytes + pathStart), pathLength);
        // Stored paths may use backslashes; with one separator, equal files compare equal in the
        // lookup by path.
        std::replace(entry.relativePath.begin(), entry.relativePath.end(), '\\', '/');
        entry.layout.format = format;
        entry.layout.width = width;
        entry.layout.height = height;
        // For an entry without levels the format may be UNKNOWN. These sizes are used only inside
        // the level loop, which does not run then.
        const uint32_t b = rhi::RenderFormatBlockWidth(format), blockBytes = rhi::RenderFormatSize(format);
        offset = pathEnd;
        for (uint32_t i = 0; i < mipCount; i++) {
            StagingLevel level;
            level.sourceSize = read32(bytes + arrays + 4ull * i);
            level.rowBytes = read32(bytes + arrays + 4ull * (mipCount + i));
            // Source and staging offset are the same because the file's bytes serve as the staging
            // content unchanged; rows are already padded in the file, so paddedRow is its row
            // size.
            level.offset = level.sourceOffset = alignUp(offset, StagingLevelAlignment);
            level.width = std::max(1u, width >> i);
            level.height = std::max(1u, height >> i);
            level.rows = divideUp(level.height, b);
            level.paddedRow = level.rowBytes;
            const uint64_t rowRead = uint64_t(divideUp(level.width, b)) * blockBytes;
            if (level.rowBytes % blockBytes != 0 || level.rowBytes < rowRead) return fail("row bytes of level " + std::to_string(i) + " do not fit its rows");
            // The last row needs its texels but not its padding: 4 rows of 256 bytes with 64 bytes
            // read from each need 3 * 256 + 64 = 832 bytes.
            if (uint64_t(level.rows - 1) * level.rowBytes + rowRead > level.sourceSize) return fail("level " + std::to_string(i) + " shorter than its rows");
            if (level.offset + level.sourceSize > size) return fail("level " + std::to_string(i) + " past the end of the file");
            level.rowWidth = level.rowBytes / blockBytes * b;
            offset = level.offset + level.sourceSize;
            entry.layout.levels.push_back(level);
        }
        // Measured from the start of the file, like the level offsets, so the staging buffer has
        // to hold the file up to the end of this entry.
        entry.layout.stagingSize = offset;
        // Within one file the later entry for a path wins.
        const auto known = byPath.find(entry.relativePath);
        if (known != byPath.end()) {
            // Replaced in place, so the indices that byPath holds for the other entries stay
            // valid.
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
