#include "prism/common/tmem_hasher.h"

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>
// The streaming hash through the library's entry that picks the widest vector unit the CPU
// has: the same hash, about twice as fast as the baseline one on TMEM-sized inputs.
#include <xxh_x86dispatch.h>

namespace Prism {

namespace {

struct Hasher {
    XXH3_state_t state;
    const uint8_t *tmem;
    bool trackUsage = false;
    bool fourBit = false;
    uint8_t used[256] = {};

    // Hashes TMEM [start, end); addresses wrap at the end of TMEM (in range for every layout
    // the rules produce, a guard for palette numbers past 15).
    void range(uint32_t start, uint32_t end) {
        while (start < end) {
            const uint32_t a = start & 0xFFF;
            const uint32_t n = (end - start) < (0x1000 - a) ? (end - start) : (0x1000 - a);
            XXH3_64bits_update(&state, tmem + a, n);
            if (trackUsage) {
                for (uint32_t i = 0; i < n; i++) {
                    const uint8_t b = tmem[a + i];
                    if (fourBit) {
                        used[b >> 4] = 1;
                        used[b & 15] = 1;
                    } else {
                        used[b] = 1;
                    }
                }
            }
            start += n;
        }
    }
    void value(uint64_t v, int bytes) {
        uint8_t out[8];
        for (int i = 0; i < bytes; i++) out[i] = uint8_t(v >> (8 * i));
        XXH3_64bits_update(&state, out, size_t(bytes));
    }
    // One run of a row whose 64-bit words have their halves exchanged.
    void oddRun(uint32_t p, uint32_t n) {
        const uint32_t whole = (n >> 3) << 3;
        range(p, p + whole);
        const uint32_t t = n & 7;
        p += whole;
        if (t > 4) {
            range(p, p + t - 4);
            range(p + 4, p + 8);
        } else if (t >= 1) {
            range(p + 4, p + 4 + t);
        }
    }
};

} // namespace

uint64_t TMEMHasher::hash(const uint8_t *tmem, const LoadTile &tile, uint16_t width, uint16_t height, uint32_t tlut, uint32_t version) {
    Hasher h;
    h.tmem = tmem;
    XXH3_INITSTATE(&h.state);
    XXH3_64bits_reset(&h.state);
    const bool split = tile.siz == 3 && tile.fmt == 0;
    uint32_t rowSiz = tile.siz, mask = 0xFFF, size = 0x1000;
    if (split) {
        rowSiz = 2;
        mask = 0x7FF;
        size = 0x800;
    } else if (version > 2 && tlut != 0) {
        mask = 0x7FF;
        size = 0x800;
    }
    h.trackUsage = version >= 5 && tlut != 0;
    h.fourBit = tile.siz == 0;
    int64_t rowBytes = (int64_t(width) << (rowSiz & 3)) >> 1;
    if (rowBytes < 1) rowBytes = 1;
    const int64_t lineBytes = int64_t(tile.line) * 8;
    const int64_t total = lineBytes * (int64_t(height) - 1) + rowBytes;
    const uint32_t start = (uint32_t(tile.tmem) * 8) & mask;
    const uint32_t halves = split ? 2 : 1;

    // A run of `n` bytes from `a`, split where it passes the end of the layout.
    const auto run = [&](uint32_t a, int64_t n, uint32_t half, bool odd) {
        const auto piece = [&](uint32_t p, uint32_t count) {
            if (odd) h.oddRun(p | half, count);
            else h.range(p | half, (p | half) + count);
        };
        if (a + n <= size) {
            piece(a, uint32_t(n));
        } else {
            piece(a, size - a);
            const int64_t w = (a + n - size) < int64_t(a) ? (a + n - size) : int64_t(a);
            if (w > 0) piece(0, uint32_t(w));
        }
    };
    if (version < 2 || rowBytes >= lineBytes) {
        // Contiguous rows (a total below zero, height 0 with gaps, covers no texel).
        if (total > 0) {
            for (uint32_t half = 0; half < halves; half++) run(start, total, half * 0x800, false);
        }
    } else {
        for (uint32_t half = 0; half < halves; half++) {
            for (uint32_t r = 0; r < height; r++) {
                const uint32_t a = uint32_t(start + int64_t(r) * lineBytes) & mask;
                run(a, rowBytes, half * 0x800, version >= 4 && (r & 1) != 0);
            }
        }
    }
    h.trackUsage = false;
    if (tlut != 0) {
        const uint32_t paletteBase = 0x800 + uint32_t(tile.palette) * 128;
        if (version < 5) {
            if (tile.siz == 0) h.range(paletteBase, paletteBase + 128);
            else h.range(0x800, 0x1000);
        } else if (tile.siz == 0) {
            bool all = true;
            for (int i = 0; i < 16; i++) all = all && h.used[i];
            if (all) {
                h.range(paletteBase, paletteBase + 128);
            } else {
                for (uint32_t i = 0; i < 16; i++) {
                    if (h.used[i]) h.range(paletteBase + i * 8, paletteBase + i * 8 + 8);
                }
            }
        } else {
            for (uint32_t group = 0; group < 4; group++) {
                bool all = true;
                for (uint32_t i = 0; i < 64; i++) all = all && h.used[group * 64 + i];
                const uint32_t base = 0x800 + group * 512;
                if (all) {
                    h.range(base, base + 512);
                } else {
                    for (uint32_t i = 0; i < 64; i++) {
                        if (h.used[group * 64 + i]) h.range(base + i * 8, base + i * 8 + 8);
                    }
                }
            }
        }
    }
    h.value(width, 2);
    h.value(height, 2);
    h.value(tlut, 4);
    h.value(tile.line, 2);
    h.value(tile.siz, 1);
    h.value(tile.fmt, 1);
    return XXH3_64bits_digest(&h.state);
}

} // namespace Prism
