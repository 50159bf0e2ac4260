/*
 * Fills a 4096-byte texture memory from a guest image through tile, block and palette loads, then
 * works out which of those bytes a texture hash covers and hashes them. Loads on one TmemModel add
 * up, later ones overwriting earlier bytes, so their order matters. HashModel::of lists the
 * covered offsets and HashModel::hash reads them. Both need the same memory contents and the same
 * tile, size and palette arguments, because the palette entries covered can depend on the texels
 * present.
 */
#pragma once

// Test models of TMEM loads and texture hashes, written from the rules of the loads and hashes
// byte by byte, without the renderer's code paths.

#include <cstdint>
#include <set>
#include <vector>

#include <xxhash.h>

#include "prism/common/load_records.h"
#include "scene_builder.h"

namespace Prism::test {

struct TmemModel {
    uint8_t tmem[4096] = {};

    // Guest words are kept in host order, so console address 0 is host byte 3. Addresses past the
    // image read as 0, which lets a load run off its end.
    static uint8_t guest(const GuestImage &image, uint32_t a) { return a < image.size() ? image.host[a ^ 3] : 0; }

    // Coordinates are in quarter texels, hence the divisions by 4. With uls 0, lrs 124 and siz 2 a
    // row has 32 texels, and (31 >> 2) + 1 gives 8 words of 8 bytes. T.siz measures the source
    // rows, L.siz the words taken from them.
    void tile(const GuestImage &image, const LoadTile &L, const LoadTexture &T) {
        const uint32_t stride = (uint32_t(T.width) << T.siz) >> 1;
        const int32_t rows = int32_t(L.lrt / 4) - int32_t(L.ult / 4) + 1;
        if (rows < 1) return;
        uint32_t start = T.address + stride * (L.ult / 4) + ((uint32_t(L.uls / 4) << T.siz) >> 1);
        const uint32_t words = ((uint32_t(L.lrs / 4) - uint32_t(L.uls / 4)) >> (4 - L.siz)) + 1;
        const bool split = L.siz == 3 && L.fmt == 0;
        // A split load puts bytes 0, 1, 4 and 5 of each source word in the lower 2 KiB and the
        // other four at the same offsets in the upper, so it wraps at 0x7FF and advances 4 bytes
        // per word.
        const uint32_t mask = split ? 0x7FF : 0xFFF;
        const uint32_t lineBytes = L.line * 8u;
        uint32_t t = (L.tmem * 8u) & mask, swap = 0, n = uint32_t(rows);
        if (lineBytes != 0 && lineBytes >= words * (split ? 4u : 8u)) {
            // Only the last rows, enough to go once around the memory, are loaded. With 64-byte
            // lines fit is 4159 / 64 = 64, so 100 rows drop the first 36. Source, destination and
            // swap move on as if those had been loaded.
            const uint32_t fit = (lineBytes + mask) / lineBytes;
            if (n > fit) {
                const uint32_t skip = n - fit;
                start += stride * skip;
                t = (t + lineBytes * skip) & mask;
                swap = skip % 2 == 1 ? 4 : 0;
                n = fit;
            }
        }
        for (uint32_t r = 0; r < n; r++) {
            uint32_t d = t, s = start;
            for (uint32_t w = 0; w < words; w++) {
                if (split) {
                    const uint32_t lowFrom[4] = {0, 1, 4, 5}, highFrom[4] = {2, 3, 6, 7};
                    for (uint32_t i = 0; i < 4; i++) {
                        tmem[(swap ^ (d + i)) & 0x7FF] = guest(image, s + lowFrom[i]);
                        tmem[((swap ^ (d + i)) & 0x7FF) | 0x800] = guest(image, s + highFrom[i]);
                    }
                    d = (d + 4) & 0x7FF;
                } else {
                    for (uint32_t i = 0; i < 8; i++) tmem[(swap ^ (d + i)) & 0xFFF] = guest(image, s + i);
                    d = (d + 8) & 0xFFF;
                }
                s += 8;
            }
            // Odd rows store the two 4-byte halves of each word exchanged: with swap 4, source
            // bytes 0 to 3 land at offsets 4 to 7.
            swap ^= 4;
            start += stride;
            t = (t + lineBytes) & mask;
        }
    }

    // Here uls, ult and lrs are whole texels, and lrt is not a coordinate but a step added to acc
    // after each word.
    void block(const GuestImage &image, const LoadTile &L, const LoadTexture &T) {
        const uint32_t stride = (uint32_t(T.width) << T.siz) >> 1;
        uint32_t s = T.address + stride * L.ult + ((uint32_t(L.uls) << T.siz) >> 1);
        const uint32_t words = ((uint32_t(L.lrs) - L.uls) >> (4 - L.siz)) + 1;
        const bool split = L.siz == 3 && L.fmt == 0;
        const uint32_t mask = split ? 0x7FF : 0xFFF;
        uint32_t t = (L.tmem * 8u) & mask, swap = 0, acc = 0;
        for (uint32_t w = 0; w < words; w++) {
            if (split) {
                const uint32_t lowFrom[4] = {0, 1, 4, 5}, highFrom[4] = {2, 3, 6, 7};
                for (uint32_t i = 0; i < 4; i++) {
                    tmem[(swap ^ (t + i)) & 0x7FF] = guest(image, s + lowFrom[i]);
                    tmem[((swap ^ (t + i)) & 0x7FF) | 0x800] = guest(image, s + highFrom[i]);
                }
            } else {
                for (uint32_t i = 0; i < 8; i++) tmem[(swap ^ (t + i)) & 0xFFF] = guest(image, s + i);
            }
            acc += L.lrt;
            // Each 2048 reached starts a row: the swap flips and t skips L.line further words. A
            // step of 256 does this after every 8 words, a step of 0 never. It has to be a loop,
            // since a step above 2048 can pass the limit twice at one word.
            while (acc >= 2048) {
                acc -= 2048;
                swap ^= 4;
                t = (t + L.line * 8u) & mask;
            }
            t = (t + (split ? 4 : 8)) & mask;
            s += 8;
        }
    }

    void tlut(const GuestImage &image, const LoadTile &L, const LoadTexture &T) {
        const uint32_t stride = (uint32_t(T.width) << T.siz) >> 1;
        const int32_t rows = int32_t(L.lrt / 4) - int32_t(L.ult / 4) + 1;
        const int32_t entries = int32_t(L.lrs / 4) - int32_t(L.uls / 4) + 1;
        if (rows < 1 || entries < 1) return;
        uint32_t start = T.address + stride * (L.ult / 4) + ((uint32_t(L.uls / 4) << T.siz) >> 1);
        const bool split = L.siz == 3 && L.fmt == 0;
        const uint32_t mask = split ? 0x7FF : 0xFFF;
        const uint32_t pitch = L.line * 32u;
        uint32_t t = (L.tmem * 8u) & mask, swap = 0, n = uint32_t(rows);
        if (pitch != 0 && pitch >= uint32_t(entries) * (split ? 4u : 8u)) {
            const uint32_t fit = (pitch + mask) / pitch;
            if (n > fit) {
                const uint32_t skip = n - fit;
                start += stride * skip;
                t = (t + pitch * skip) & mask;
                swap = skip % 2 == 1 ? 4 : 0;
                n = fit;
            }
        }
        for (uint32_t r = 0; r < n; r++) {
            uint32_t s = start;
            for (int32_t e = 0; e < entries; e++) {
                const uint8_t hi = guest(image, s), lo = guest(image, s + 1);
                // The 2-byte entry is repeated to fill 8 bytes: four times in a row, or twice in
                // each half when split.
                const uint32_t copies = split ? 2 : 4;
                for (uint32_t c = 0; c < copies; c++) {
                    const uint32_t a = (swap ^ (t + 2 * c)) & mask, b = (swap ^ (t + 2 * c + 1)) & mask;
                    tmem[a] = hi;
                    tmem[b] = lo;
                    if (split) {
                        tmem[a | 0x800] = hi;
                        tmem[b | 0x800] = lo;
                    }
                }
                t = (t + (split ? 4 : 8)) & mask;
                s += 2;
            }
            swap ^= 4;
            start += stride;
            t = (t + pitch) & mask;
        }
    }
};

// The TMEM offsets a texture hash covers, in hashing order, and the hash they give.
struct HashModel {
    std::vector<uint32_t> offsets;

    static HashModel of(const uint8_t *tmem, const LoadTile &L, uint16_t width, uint16_t height, uint32_t tlut, uint32_t version) {
        HashModel m;
        const bool split = L.siz == 3 && L.fmt == 0;
        // From version 3 on, a texture with a palette stays in the lower half, as the palette lies
        // in the upper. A split texture has 2 bytes per texel in each half, so its rows are
        // measured as siz 2.
        const bool lowHalf = split || (version > 2 && tlut != 0);
        const uint32_t rowSiz = split ? 2 : L.siz;
        const uint32_t size = lowHalf ? 0x800 : 0x1000, mask = size - 1;
        int64_t rowBytes = (int64_t(width) << rowSiz) >> 1;
        if (rowBytes < 1) rowBytes = 1;
        const int64_t lineBytes = L.line * 8;
        const int64_t total = lineBytes * (int64_t(height) - 1) + rowBytes;
        const uint32_t start = (L.tmem * 8u) & mask;
        std::vector<uint32_t> texel;
        auto span = [&](uint32_t from, uint32_t to) {
            for (uint32_t o = from; o < to; o++) texel.push_back(o);
        };
        // On an odd row the halves of a word are exchanged, so a partial last word starts at its
        // offset 4. For n = 14 the last 6 bytes are offsets 0, 1 and 4 to 7 of that word; for n =
        // 10 they are 4 and 5.
        auto piece = [&](uint32_t p, uint32_t n, bool odd) {
            if (!odd) return span(p, p + n);
            span(p, p + n / 8 * 8);
            const uint32_t t = n % 8, q = p + n / 8 * 8;
            if (t > 4) {
                span(q, q + t - 4);
                span(q + 4, q + 8);
            } else if (t >= 1) {
                span(q + 4, q + 4 + t);
            }
        };
        auto runOf = [&](uint32_t a, int64_t n, bool odd) {
            if (a + n <= size) {
                piece(a, uint32_t(n), odd);
            } else {
                piece(a, size - a, odd);
                // The wrapped part stops at a, so no byte is covered twice by one run.
                const int64_t w = std::min<int64_t>(a + n - size, a);
                if (w > 0) piece(0, uint32_t(w), odd);
            }
        };
        // Hashes one unbroken run, including any padding between rows. Otherwise each row is taken
        // alone and the padding left out.
        if (version < 2 || rowBytes >= lineBytes) {
            if (total > 0) runOf(start, total, false);
        } else {
            for (uint32_t r = 0; r < height; r++) runOf(uint32_t(start + r * lineBytes) & mask, rowBytes, version >= 4 && r % 2 == 1);
        }
        const size_t lowCount = texel.size();
        if (split) {
            for (size_t i = 0; i < lowCount; i++) texel.push_back(texel[i] | 0x800);
        }
        m.offsets = texel;
        if (tlut != 0) {
            std::set<uint32_t> used;
            for (uint32_t o : texel) {
                const uint8_t b = tmem[o & 0xFFF];
                if (L.siz == 0) {
                    used.insert(b >> 4);
                    used.insert(b & 15);
                } else {
                    used.insert(b);
                }
            }
            auto add = [&](uint32_t from, uint32_t n) {
                for (uint32_t i = 0; i < n; i++) m.offsets.push_back((from + i) & 0xFFF);
            };
            const uint32_t base = 0x800 + L.palette * 128u;
            if (version < 5) {
                if (L.siz == 0) add(base, 128);
                else add(0x800, 2048);
            } else if (L.siz == 0) {
                // The set is sorted, so a full palette gives the same offsets either way. Each
                // entry takes 8 bytes, the four copies a palette load writes.
                if (used.size() == 16) add(base, 128);
                else for (uint32_t i : used) add(base + i * 8, 8);
            } else {
                for (uint32_t g = 0; g < 4; g++) {
                    uint32_t inGroup = 0;
                    for (uint32_t i : used) inGroup += (i / 64 == g) ? 1 : 0;
                    if (inGroup == 64) add(0x800 + g * 512, 512);
                    else for (uint32_t i : used) if (i / 64 == g) add(0x800 + i * 8, 8);
                }
            }
        }
        return m;
    }

    uint64_t hash(const uint8_t *tmem, const LoadTile &L, uint16_t width, uint16_t height, uint32_t tlut) const {
        std::vector<uint8_t> bytes;
        for (uint32_t o : offsets) bytes.push_back(tmem[o & 0xFFF]);
        // The shape goes in after the bytes, low byte first, so equal texels with another size,
        // line or format hash differently.
        const uint8_t trailer[12] = {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8),
                                     uint8_t(tlut), uint8_t(tlut >> 8), uint8_t(tlut >> 16), uint8_t(tlut >> 24),
                                     uint8_t(L.line), uint8_t(L.line >> 8), L.siz, L.fmt};
        bytes.insert(bytes.end(), trailer, trailer + 12);
        return XXH3_64bits(bytes.data(), bytes.size());
    }
};

} // namespace Prism::test
