// DDS headers built by the test: legacy pixel formats, extended headers, refusals.
#include <gtest/gtest.h>

#include <vector>

#include "dds/dds.h"

namespace {

// Writes little-endian and does not grow the vector, so at + 4 must lie within b.
void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

// The case table fills these fields by position, so their order matters: {64, 64, 7, 0, 0x4, dxt1}
// sets width, height, mips, caps2, pfFlags and fourCC. A new field belongs at the end.
struct HeaderFields {
    uint32_t width = 8, height = 8, mips = 1, caps2 = 0;
    uint32_t pfFlags = 0x4, fourCC = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
    bool extended = false;
    uint32_t dxgi = 0, dimension = 3, misc = 0;
};

// Offsets are written as 4 (the magic) plus the position in the legacy header. Fields not written
// stay 0, among them depth, which the reader raises to 1.
std::vector<uint8_t> header(const HeaderFields &s) {
    std::vector<uint8_t> b(4 + 124 + (s.extended ? 20 : 0), 0);
    // Stored low byte first, this gives the bytes 'D', 'D', 'S', ' '.
    put32(b, 0, 0x20534444);
    put32(b, 4, 124);
    put32(b, 4 + 8, s.height);
    put32(b, 4 + 12, s.width);
    put32(b, 4 + 24, s.mips);
    put32(b, 4 + 72, 32);
    // An extended header is announced through the pixel format, so the flag and the code "DX10"
    // replace whatever the case asked for.
    put32(b, 4 + 76, s.extended ? 0x4 : s.pfFlags);
    put32(b, 4 + 80, s.extended ? 0x30315844 : s.fourCC);
    put32(b, 4 + 84, s.bits);
    put32(b, 4 + 88, s.r);
    put32(b, 4 + 92, s.g);
    put32(b, 4 + 96, s.b);
    put32(b, 4 + 100, s.a);
    put32(b, 4 + 108, s.caps2);
    if (s.extended) {
        put32(b, 128, s.dxgi);
        put32(b, 132, s.dimension);
        put32(b, 136, s.misc);
        // Array size, 12 bytes into the extended header that starts at 128.
        put32(b, 140, 1);
    }
    return b;
}

// One block value serves for both width and height. When ok is false the expectations after it are
// not looked at.
struct Case {
    const char *name;
    HeaderFields fields;
    bool ok;
    uint32_t dxgi, mips, bits, block, headerSize;
    dds::TextureType type;
};

TEST(DDSHeaders, LegacyAndExtendedHeaders) {
    const uint32_t dxt1 = 0x31545844, dxt5 = 0x35545844;
    const Case cases[] = {
        {"legacy DXT1, 7 levels", {64, 64, 7, 0, 0x4, dxt1}, true, 71, 7, 64, 4, 128, dds::TextureType::Texture2D},
        {"legacy DXT5, 0 levels means one", {30, 30, 0, 0, 0x4, dxt5}, true, 77, 1, 128, 4, 128, dds::TextureType::Texture2D},
        {"legacy RGBA8", {3, 2, 1, 0, 0x41, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u}, true, 28, 1, 32, 1, 128, dds::TextureType::Texture2D},
        {"legacy BGRA8", {3, 2, 1, 0, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, true, 87, 1, 32, 1, 128, dds::TextureType::Texture2D},
        {"legacy 24-bit RGB names no format", {3, 2, 1, 0, 0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0}, true, 0, 1, 0, 1, 128, dds::TextureType::Texture2D},
        {"legacy cube", {8, 8, 1, 0x200, 0x4, dxt1}, true, 71, 1, 64, 4, 128, dds::TextureType::Cubemap},
        {"legacy volume", {8, 8, 1, 0x200000, 0x4, dxt1}, true, 71, 1, 64, 4, 128, dds::TextureType::Texture3D},
        {"extended BC7", {16, 16, 5, 0, 0, 0, 0, 0, 0, 0, 0, true, 98, 3, 0}, true, 98, 5, 128, 4, 148, dds::TextureType::Texture2D},
        {"extended RGBA32F", {4, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, true, 2, 3, 0}, true, 2, 1, 128, 1, 148, dds::TextureType::Texture2D},
        {"extended 1D", {4, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, true, 28, 2, 0}, true, 28, 1, 32, 1, 148, dds::TextureType::Texture1D},
        {"extended cube", {4, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, true, 28, 3, 4}, true, 28, 1, 32, 1, 148, dds::TextureType::Cubemap},
        {"extended bad dimension", {4, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, true, 28, 7, 0}, false, 0, 0, 0, 0, 0, dds::TextureType::Texture2D},
    };
    for (const Case &c : cases) {
        const auto bytes = header(c.fields);
        dds::Header h;
        // c.name is streamed into each check because all cases share one test body; a wrong return
        // value ends the whole test, as the fields would mean nothing.
        ASSERT_EQ(dds::readHeader(bytes.data(), bytes.size(), h), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(h.dxgiFormat, c.dxgi) << c.name;
        EXPECT_EQ(h.width, c.fields.width) << c.name;
        EXPECT_EQ(h.height, c.fields.height) << c.name;
        EXPECT_EQ(h.mipCount, c.mips) << c.name;
        EXPECT_EQ(h.bitsPerElement, c.bits) << c.name;
        EXPECT_EQ(h.blockWidth, c.block) << c.name;
        EXPECT_EQ(h.blockHeight, c.block) << c.name;
        EXPECT_EQ(h.headerSize, c.headerSize) << c.name;
        EXPECT_EQ(h.type, c.type) << c.name;
    }
}

TEST(DDSHeaders, CutShortOrForeignBytesAreRefused) {
    HeaderFields extended;
    extended.extended = true;
    extended.dxgi = 28;
    const auto full = header(extended);
    dds::Header h;
    // The buffer stays whole and only the stated size shrinks. 127 is one byte short of the legacy
    // header; 128 covers it, but the "DX10" code demands 148, so 128 and 147 fail at the second
    // size check.
    for (size_t size : {size_t(0), size_t(3), size_t(127), size_t(128), size_t(147)}) EXPECT_FALSE(dds::readHeader(full.data(), size, h)) << size;
    EXPECT_TRUE(dds::readHeader(full.data(), full.size(), h));
    auto bad = full;
    bad[0] = 'X';
    EXPECT_FALSE(dds::readHeader(bad.data(), bad.size(), h));
    // Starting again from the good bytes leaves one defect per refusal, so the restored magic
    // cannot be the cause here.
    bad = full;
    put32(bad, 4, 100); // header size field
    EXPECT_FALSE(dds::readHeader(bad.data(), bad.size(), h));
    // The size of 200 would pass the length test, which leaves the null pointer as the reason for
    // refusal.
    EXPECT_FALSE(dds::readHeader(nullptr, 200, h));
}

} // namespace
