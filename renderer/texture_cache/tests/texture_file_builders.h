// Image files the tests and the fuzz seed writers build: PNGs written with stb, DDS files with
// extended headers (block-compressed levels compressed with stb), and low-mip cache files.
#pragma once

#include <stb_dxt.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace prism_files {

inline void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}
inline void append32(std::vector<uint8_t> &b, uint32_t v) {
    b.resize(b.size() + 4);
    put32(b, b.size() - 4, v);
}

// Texel (x, y) of a deterministic test image.
inline uint8_t pattern(uint32_t x, uint32_t y, uint32_t c, uint32_t seed = 0) { return uint8_t(x * 37 + y * 91 + c * 53 + seed * 17); }

inline std::vector<uint8_t> rgbaImage(uint32_t w, uint32_t h, uint32_t seed = 0) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            for (uint32_t c = 0; c < 4; c++) px[(size_t(y) * w + x) * 4 + c] = pattern(x, y, c, seed);
    return px;
}

inline std::vector<uint8_t> png(uint32_t w, uint32_t h, const std::vector<uint8_t> &rgba) {
    std::vector<uint8_t> out;
    stbi_write_png_to_func(
        [](void *context, void *data, int size) {
            auto *o = static_cast<std::vector<uint8_t> *>(context);
            o->insert(o->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
        },
        &out, int(w), int(h), 4, rgba.data(), int(w * 4));
    return out;
}

// The level data of a block-compressed image: each level of the test image, 4x4 blocks in rows.
inline std::vector<uint8_t> compressedLevel(uint32_t w, uint32_t h, bool alpha, uint32_t seed) {
    const uint32_t bx = (w + 3) / 4, by = (h + 3) / 4, blockBytes = alpha ? 16 : 8;
    std::vector<uint8_t> out(size_t(bx) * by * blockBytes);
    for (uint32_t j = 0; j < by; j++) {
        for (uint32_t i = 0; i < bx; i++) {
            uint8_t block[64];
            for (uint32_t t = 0; t < 16; t++) {
                const uint32_t x = std::min(w - 1, i * 4 + t % 4), y = std::min(h - 1, j * 4 + t / 4);
                for (uint32_t c = 0; c < 4; c++) block[t * 4 + c] = pattern(x, y, c, seed);
            }
            stb_compress_dxt_block(&out[(size_t(j) * bx + i) * blockBytes], block, alpha ? 1 : 0, STB_DXT_NORMAL);
        }
    }
    return out;
}

// A DDS file with an extended header; levels of RGBA8 (dxgi 28) or BC1/BC3 (71/77) data.
inline std::vector<uint8_t> dds(uint32_t dxgi, uint32_t w, uint32_t h, uint32_t mips, uint32_t dimension = 3, uint32_t misc = 0) {
    std::vector<uint8_t> b(148, 0);
    put32(b, 0, 0x20534444);
    put32(b, 4, 124);
    put32(b, 12, h);
    put32(b, 16, w);
    put32(b, 28, mips);
    put32(b, 76, 32);
    put32(b, 80, 0x4);
    put32(b, 84, 0x30315844);
    put32(b, 128, dxgi);
    put32(b, 132, dimension);
    put32(b, 136, misc);
    put32(b, 140, 1);
    for (uint32_t i = 0; i < std::max(1u, mips); i++) {
        const uint32_t lw = std::max(1u, w >> i), lh = std::max(1u, h >> i);
        std::vector<uint8_t> level = dxgi == 28 ? rgbaImage(lw, lh, i) : compressedLevel(lw, lh, dxgi == 77, i);
        b.insert(b.end(), level.begin(), level.end());
    }
    return b;
}

struct LowMipEntry {
    std::string path;
    uint32_t dxgi, width, height;
    std::vector<std::vector<uint8_t>> levels;
    std::vector<uint32_t> rowBytes;
    uint32_t version = 3;
};

// Level i of the entry starts at the next multiple of 512 counted from the file's start.
inline std::vector<uint8_t> lowMipCache(const std::vector<LowMipEntry> &entries) {
    std::vector<uint8_t> b;
    for (const LowMipEntry &e : entries) {
        append32(b, 0x434D4F4C);
        append32(b, e.version);
        append32(b, e.width);
        append32(b, e.height);
        append32(b, e.dxgi);
        append32(b, uint32_t(e.levels.size()));
        append32(b, uint32_t(e.path.size()));
        for (const auto &l : e.levels) append32(b, uint32_t(l.size()));
        for (uint32_t r : e.rowBytes) append32(b, r);
        b.insert(b.end(), e.path.begin(), e.path.end());
        for (const auto &l : e.levels) {
            b.resize((b.size() + 511) / 512 * 512, 0);
            b.insert(b.end(), l.begin(), l.end());
        }
    }
    return b;
}

// An RGBA8 low-mip entry of the test image's smallest levels, from level `first` of a w x h file.
inline LowMipEntry rgbaLowMip(const std::string &path, uint32_t w, uint32_t h, uint32_t levels, uint32_t seed) {
    LowMipEntry e{path, 28, w, h, {}, {}};
    for (uint32_t i = 0; i < levels; i++) {
        const uint32_t lw = std::max(1u, w >> i), lh = std::max(1u, h >> i);
        e.levels.push_back(rgbaImage(lw, lh, seed + i));
        e.rowBytes.push_back(lw * 4);
    }
    return e;
}

} // namespace prism_files
