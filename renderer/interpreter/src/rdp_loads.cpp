// RDP model: TMEM loads. At command time a load is checked against the frame buffers and
// recorded; at the end of the frame the records are replayed into TMEM byte for byte.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include "prism/texture_cache/texture_cache.h"
#include "prism/interpreter/rdp.h"

namespace Prism {

namespace {

// Where a load reads guest memory (all 32-bit arithmetic, as the console computes it).
struct LoadGeometry {
    // Bytes from one row of the texture image to the next.
    uint32_t stride = 0;
    int32_t rows = 0;
    uint32_t start = 0;
    // One past the last byte; the overlap tests treat start and end as a half-open range.
    uint32_t end = 0;
    uint32_t count = 0; // 64-bit words per row (tile), words in all (block), entries per row (TLUT)
};

// Pixel sizes are two bits in every command; larger values from object records are cut the same way.
inline uint32_t siz2(uint8_t siz) { return siz & 3u; }

LoadGeometry tileGeometry(const LoadTile &L, const LoadTexture &T) {
    LoadGeometry g;
    // Shifting by the size code gives half-bytes, and halving gives bytes: 320 texels at size 2
    // are 1280 half-bytes, or 640 bytes.
    g.stride = (uint32_t(T.width) << siz2(T.siz)) >> 1;
    // Coordinates have two fraction bits and both ends are included. The result can be below 1 for
    // inverted input, which loadTileOperation checks before using the rest.
    g.rows = int32_t(L.lrt / 4) - int32_t(L.ult / 4) + 1;
    g.start = T.address + g.stride * uint32_t(L.ult / 4) + ((uint32_t(L.uls / 4) << siz2(T.siz)) >> 1);
    // The descriptor's size, not the image's, sets the texels per 64-bit word. From uls = 0 to lrs
    // = 124 at size 2 there are 31 >> 2 = 7, plus 1, so 8 words for 32 texels.
    g.count = ((uint32_t(L.lrs / 4) - uint32_t(L.uls / 4)) >> (4 - siz2(L.siz))) + 1;
    g.end = g.start + g.stride * uint32_t(g.rows - 1) + g.count * 8;
    return g;
}

LoadGeometry tlutGeometry(const LoadTile &L, const LoadTexture &T) {
    LoadGeometry g;
    g.stride = (uint32_t(T.width) << siz2(T.siz)) >> 1;
    g.rows = int32_t(L.lrt / 4) - int32_t(L.ult / 4) + 1;
    g.start = T.address + g.stride * uint32_t(L.ult / 4) + ((uint32_t(L.uls / 4) << siz2(T.siz)) >> 1);
    // One entry per texel position, both ends included: 0 to 60 in quarter texels is 16 entries.
    // Inverted input wraps here, so loadTLUTOperation reads it back as signed.
    g.count = uint32_t(int32_t(L.lrs / 4) - int32_t(L.uls / 4) + 1);
    g.end = g.start + g.stride * uint32_t(g.rows - 1) + g.count * 8;
    return g;
}

LoadGeometry blockGeometry(const LoadTile &L, const LoadTexture &T) {
    LoadGeometry g;
    g.stride = (uint32_t(T.width) << siz2(T.siz)) >> 1;
    g.rows = 1;
    // Block coordinates are whole texels, so they are not divided by 4 as in the tile form.
    g.start = T.address + g.stride * uint32_t(L.ult) + ((uint32_t(L.uls) << siz2(T.siz)) >> 1);
    // lrs is inclusive: 0 to 1023 at size 2 gives 256 words, or 2048 bytes, read as a single run.
    g.count = ((uint32_t(L.lrs) - uint32_t(L.uls)) >> (4 - siz2(L.siz))) + 1;
    g.end = g.start + g.count * 8;
    return g;
}

// 32-bit RGBA texels are spread over both halves of TMEM, so such loads address 2048 bytes per
// half and advance 4 bytes per guest word.
inline bool splitLayout(const LoadTile &L) { return L.siz == 3 && L.fmt == 0; }

// Copies one 64-bit word of guest memory into TMEM at d (a multiple of 8) with the row's swap.
struct WordCopier {
    const GuestMemory &memory;
    uint8_t *tmem;

    // swap is 0 on even rows and 4 on odd ones, which exchanges the 32-bit halves of the word.
    // checked promises that all 8 guest bytes are inside memory; without it each byte goes through
    // readU8.
    void word(uint32_t d, uint32_t swap, uint32_t s, bool checked) const {
        if (!checked) {
            for (uint32_t i = 0; i < 8; i++) tmem[(swap ^ (d + i)) & 0xFFF] = memory.readU8(s + i);
            return;
        }
        if ((s & 3) == 0) {
            // Two guest words in host order: swapping all eight bytes yields them in console
            // order with the halves exchanged, which is what an odd row stores.
            uint64_t v;
            std::memcpy(&v, memory.data() + s, 8);
            v = __builtin_bswap64(v);
            // Guest bytes 0 to 7 lie in host memory as 3 2 1 0 7 6 5 4. Reversing all eight gives
            // 4 5 6 7 0 1 2 3, so an even row has to exchange the halves back.
            if (swap == 0) v = (v << 32) | (v >> 32);
            std::memcpy(tmem + (d & 0xFF8), &v, 8);
            return;
        }
        const uint8_t *base = memory.data();
        // An unaligned source straddles guest words, so each byte is found by itself; the
        // exclusive or with 3 undoes the host order within its word.
        for (uint32_t i = 0; i < 8; i++) tmem[(swap ^ (d + i)) & 0xFFF] = base[(s + i) ^ 3];
    }
    // `words` consecutive words from s to TMEM d, d + 8, ... (not past the end of TMEM).
    [[gnu::always_inline]] void run(uint32_t d, uint32_t swap, uint32_t s, uint32_t words, bool checked) const {
        // The fast path reads memory directly, so it needs a checked range and a word-aligned
        // source.
        if (!checked || (s & 3) != 0) {
            for (uint32_t i = 0; i < words; i++) word(d + 8 * i, swap, s + 8 * i, checked);
            return;
        }
        const uint8_t *src = memory.data() + s;
        uint8_t *dst = tmem + d;
        if (swap != 0) {
            copyWords<true>(dst, src, words);
        } else {
            copyWords<false>(dst, src, words);
        }
    }
    // Two words at a time: each guest word byte-reversed in place, the halves of every TMEM word
    // exchanged on odd rows, as the single-word form below does. Reversing the bytes of the
    // halfwords and then the halfwords of each guest word (or, with the halves exchanged, of
    // each TMEM word) gives both in one shuffle.
    template <bool exchangeHalves>
    [[gnu::always_inline]] static void copyWords(uint8_t *dst, const uint8_t *src, uint32_t words) {
        // 0xB1 exchanges neighbouring halfwords and 0x1B reverses all four. After the byte swap, 3
        // 2 1 0 7 6 5 4 is 2 3 0 1 6 7 4 5, which then becomes 0 1 2 3 4 5 6 7 or 4 5 6 7 0 1 2 3.
        constexpr int order = exchangeHalves ? 0x1B : 0xB1;
        const auto shuffled = [](const uint8_t *p) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
            return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, order), order);
        };
        uint32_t i = 0;
        // Eight words read before any is stored: a store ahead of a read whose address matches
        // it in the low 12 bits holds the read back.
        for (; i + 8 <= words; i += 8) {
            const __m128i a = shuffled(src + 8 * i), b = shuffled(src + 8 * i + 16), c = shuffled(src + 8 * i + 32),
                          d = shuffled(src + 8 * i + 48);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 8 * i), a);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 8 * i + 16), b);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 8 * i + 32), c);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 8 * i + 48), d);
        }
        // Takes what the blocks of eight leave: 13 words are one block, two pairs and one single
        // word.
        for (; i + 2 <= words; i += 2) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 8 * i));
            v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
            v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, order), order);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 8 * i), v);
        }
        for (; i < words; i++) {
            uint64_t v;
            std::memcpy(&v, src + 8 * i, 8);
            v = __builtin_bswap64(v);
            if (!exchangeHalves) v = (v << 32) | (v >> 32);
            std::memcpy(dst + 8 * i, &v, 8);
        }
    }
    // Split layout: red and green of both texels to the low half, blue and alpha to the high half.
    void splitWord(uint32_t d, uint32_t swap, uint32_t s) const {
        uint8_t b[8];
        for (uint32_t i = 0; i < 8; i++) b[i] = memory.readU8(s + i);
        const uint8_t low[4] = {b[0], b[1], b[4], b[5]}, high[4] = {b[2], b[3], b[6], b[7]};
        for (uint32_t i = 0; i < 4; i++) {
            // The address wraps within the lower 2048 bytes, and setting bit 0x800 puts the other
            // half of the texel at the same offset in the upper half.
            const uint32_t a = (swap ^ (d + i)) & 0x7FF;
            tmem[a] = low[i];
            tmem[a | 0x800] = high[i];
        }
    }
};

} // namespace

// Copies the descriptor and texture image settings as they are now, because later commands may
// change both before the replay at the end of the frame. Callers store the coordinates first, so
// the copied tile already holds them, and pass an index already cut to 0 to 7.
void RDP::recordLoad(LoadOperation::Type type, uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    LoadOperation op;
    op.type = type;
    op.tile = tiles[tile];
    op.texture = texture;
    op.tileIndex = tile;
    op.uls = uls;
    op.ult = ult;
    op.lrs = lrs;
    op.lrt = lrt;
    state->workload().drawData.loadOperations.push_back(op);
    state->updateDrawStatusAttribute(DrawAttribute::Texture);
}

// Writes the coordinates into the live descriptor even when the caller then refuses the load. For
// a block load the last field holds dxt, which loadBlockOperation reads back from lrt.
LoadTile &RDP::storeLoadCoordinates(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    LoadTile &L = tiles[tile & 7];
    L.uls = uls;
    L.ult = ult;
    L.lrs = lrs;
    L.lrt = lrt;
    return L;
}

void RDP::warnLoad(const char *fmt, uint32_t a, uint32_t b, uint32_t c) {
    Workload &w = state->workload();
    // This is the index the load will get when recordLoad appends it, so warnings have to be
    // issued before that call. It also fills the first placeholder of each message.
    const uint32_t number = uint32_t(w.drawData.loadOperations.size());
    CommandWarning warning = CommandWarning::format(fmt, number, a, b, c);
    warning.indexType = CommandWarning::IndexType::LoadOperation;
    warning.indices[0] = number;
    w.commandWarnings.push_back(std::move(warning));
}

void RDP::warnPixelSizeMismatch(const char *command, uint8_t tile) {
    if (state->userConfig->developerMode && texture.siz != tiles[tile].siz) {
        char fmt[192];
        // Formatted in two passes: this one inserts the command name and turns each doubled
        // percent sign into a placeholder that warnLoad fills.
        std::snprintf(fmt, sizeof(fmt),
                      "Load Operation #%%u: RDP::%s called with texture image siz %%u and tile descriptor #%%u with siz %%u. Pixel size mismatch might not work correctly.",
                      command);
        warnLoad(fmt, texture.siz, tile, tiles[tile].siz);
    }
}

void RDP::loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    tile &= 7;
    const LoadTile &L = storeLoadCoordinates(tile, uls, ult, lrs, lrt);
    // Columns are compared in quarter texels but rows in whole ones: ult = 6 and lrt = 5 are both
    // in row 1 and still load one row.
    if (lrs < uls || (lrt >> 2) < (ult >> 2)) {
        return;
    }
    warnPixelSizeMismatch("loadTile", tile);
    // At command time this only tracks; TMEM bytes are written on replay. It runs before
    // recordLoad, so a framebuffer pair that the load depends on is submitted before the load is
    // recorded.
    loadTileOperation(L, texture, true);
    recordLoad(LoadOperation::Type::Tile, tile, uls, ult, lrs, lrt);
}

void RDP::loadBlock(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t dxt) {
    tile &= 7;
    const LoadTile &L = storeLoadCoordinates(tile, uls, ult, lrs, dxt);
    // Blocks reaching texel 2048 or beyond are refused as a whole, as are inverted ones, though
    // the descriptor keeps the coordinates.
    if (lrs >= 2048 || lrs < uls) {
        return;
    }
    warnPixelSizeMismatch("loadBlock", tile);
    loadBlockOperation(L, texture, true);
    recordLoad(LoadOperation::Type::Block, tile, uls, ult, lrs, dxt);
}

void RDP::loadTLUT(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    tile &= 7;
    const LoadTile &L = storeLoadCoordinates(tile, uls, ult, lrs, lrt);
    // An inverted palette load has no entries (or no rows): it loads nothing, as an inverted
    // tile load does, instead of handing negative word counts to the TMEM tracking.
    if (lrs < uls || (lrt >> 2) < (ult >> 2)) {
        return;
    }
    if (state->userConfig->developerMode && texture.siz != 2) {
        warnLoad("Load Operation #%u: RDP::loadTLUT called with incorrect texture image siz %u. Loading TLUTs that don't use 16-bit formats might not work correctly.",
                 texture.siz, 0, 0);
    }
    if (state->userConfig->developerMode && L.siz != 0) {
        warnLoad("Load Operation #%u: RDP::loadTLUT called with incorrect tile descriptor #%u with siz %u. Loading TLUTs that don't use 4-bit formats as their tile size might not work correctly.",
                 tile, L.siz, 0);
    }
    loadTLUTOperation(L, texture, true);
    recordLoad(LoadOperation::Type::TLUT, tile, uls, ult, lrs, lrt);
}

// Serves both passes: with trackOnly it updates framebuffer and TMEM tracking without touching
// TMEM, otherwise it copies the rows.
void RDP::loadTileOperation(const LoadTile &L, const LoadTexture &T, bool trackOnly) {
    const LoadGeometry g = tileGeometry(L, T);
    if (g.rows < 1) {
        return;
    }
    const bool split = splitLayout(L);
    if (trackOnly) {
        checkImageOverlap(g.start, g.end);
        // Tracking counts in 64-bit words: 512 for the whole of TMEM, or 256 for one half in the
        // split layout.
        const uint32_t mask = split ? 255 : 511;
        const uint32_t rowBytesTMEM = g.count * (split ? 4 : 8);
        const uint32_t words = (rowBytesTMEM + uint32_t(L.line) * 8 * uint32_t(g.rows - 1)) >> 3;
        // Old regions in the range go first; done after the next call, this would drop the regions
        // it had just added.
        state->framebufferManager.discardRegionsTMEM(L.tmem, words, mask);
        checkFramebufferOverlap(L.tmem, words, mask, g.start, g.end, uint32_t(L.line) << (4 - siz2(L.siz) + (split ? 1 : 0)), uint32_t(g.rows),
                                split, true);
        return;
    }
    const uint32_t mask = split ? 0x7FF : 0xFFF;
    const uint32_t lineBytes = uint32_t(L.line) * 8;
    const uint32_t rowBytesFit = g.count * (split ? 4 : 8);
    uint32_t t = (uint32_t(L.tmem) * 8) & mask, swap = 0, start = g.start, n = uint32_t(g.rows);
    // Rows may be skipped only if they do not overlap their neighbours, that is, if the pitch is
    // at least the bytes a row writes.
    if (lineBytes != 0 && lineBytes >= rowBytesFit) {
        // Rows past the end of TMEM wrap over the earlier ones: only the last rows survive.
        const uint32_t fit = (lineBytes + mask) / lineBytes;
        if (n > fit) {
            const uint32_t skip = n - fit;
            start += g.stride * skip;
            t = (t + lineBytes * skip) & mask;
            swap = (skip & 1) ? 4 : 0;
            n = fit;
        }
    }
    if (n == 0 || g.count == 0) {
        return;
    }
    const WordCopier copier{state->memory, tmem};
    for (uint32_t r = 0; r < n; r++) {
        uint32_t d = t, s = start;
        if (split) {
            for (uint32_t w = 0; w < g.count; w++, s += 8) {
                copier.splitWord(d, swap, s);
                d = (d + 4) & 0x7FF;
            }
        } else {
            // The whole row is tested once, so every run cut from it can rely on the result.
            const bool checked = state->memory.valid(s, uint64_t(g.count) * 8);
            for (uint32_t w = 0; w < g.count;) {
                // A run stops at the end of TMEM, then d wraps to 0. As d is a multiple of 8 below
                // 0x1000, at least one word is copied each time.
                const uint32_t words = std::min(g.count - w, (0x1000 - d) >> 3);
                copier.run(d, swap, s, words, checked);
                w += words;
                s += 8 * words;
                d = (d + 8 * words) & 0xFFF;
            }
        }
        swap ^= 4;
        start += g.stride;
        t = (t + lineBytes) & mask;
    }
}

void RDP::loadBlockOperation(const LoadTile &L, const LoadTexture &T, bool trackOnly) {
    const LoadGeometry g = blockGeometry(L, T);
    const bool split = splitLayout(L);
    if (trackOnly) {
        checkImageOverlap(g.start, g.end);
        const uint32_t mask = split ? 255 : 511;
        const uint32_t words = (g.count * (split ? 4 : 8)) >> 3;
        state->framebufferManager.discardRegionsTMEM(L.tmem, words, mask);
        // A block has no rows of its own, so width and count are passed as 0.
        checkFramebufferOverlap(L.tmem, words, mask, g.start, g.end, 0, 0, split, true);
        return;
    }
    const uint32_t mask = split ? 0x7FF : 0xFFF;
    const uint32_t dxt = L.lrt, lineBytes = uint32_t(L.line) * 8;
    uint32_t t = (uint32_t(L.tmem) * 8) & mask, swap = 0, acc = 0, s = g.start;
    const WordCopier copier{state->memory, tmem};
    const bool checked = state->memory.valid(s, uint64_t(g.count) * 8);
    if (split) {
        for (uint32_t w = 0; w < g.count; w++, s += 8) {
            copier.splitWord(t, swap, s);
            acc += dxt;
            // The counter passes 2048 at each new row: a dxt of 256 gives 8 words per row. The
            // loop is needed because a dxt above 2048 can cross several rows after one word.
            while (acc >= 2048) {
                acc -= 2048;
                swap ^= 4;
                t = (t + lineBytes) & mask;
            }
            t = (t + 4) & mask;
        }
        return;
    }
    // Runs of words up to the next row change (or the end of TMEM) go to consecutive places.
    // The words left in a row depend on the counter alone, which usually comes back to the same
    // value every row: the quotient is worked out again only when it does not.
    uint32_t rowAcc = UINT32_MAX, rowWords = 0;
    for (uint32_t w = 0; w < g.count;) {
        uint32_t words = std::min(g.count - w, (0x1000 - t) >> 3);
        if (dxt != 0) {
            if (acc != rowAcc) {
                rowAcc = acc;
                // Rounded up to the word that brings the counter to 2048. With dxt 300 the first
                // row takes 7 words and leaves 2100 - 2048 = 52. The result is at least 1 because
                // acc is below 2048, so the loop always advances.
                rowWords = (2048 - acc + dxt - 1) / dxt;
            }
            words = std::min(words, rowWords);
        }
        copier.run(t, swap, s, words, checked);
        w += words;
        s += 8 * words;
        // Stops at the last word copied, so the row change is applied before the final step of 8,
        // in the same order as the word-by-word loop above.
        t += 8 * (words - 1);
        acc += dxt * words;
        while (acc >= 2048) {
            acc -= 2048;
            swap ^= 4;
            t = (t + lineBytes) & mask;
        }
        t = (t + 8) & mask;
    }
}

void RDP::loadTLUTOperation(const LoadTile &L, const LoadTexture &T, bool trackOnly) {
    const LoadGeometry g = tlutGeometry(L, T);
    // The count is unsigned, so an inverted width shows up as negative only after the cast.
    if (g.rows < 1 || int32_t(g.count) < 1) {
        return;
    }
    const bool split = splitLayout(L);
    if (trackOnly) {
        checkImageOverlap(g.start, g.end);
        const uint32_t mask = split ? 255 : 511;
        const uint32_t rowBytesTMEM = g.count * (split ? 1 : 2);
        const uint32_t words = (rowBytesTMEM + uint32_t(L.line) * 32 * uint32_t(g.rows - 1)) >> 3;
        state->framebufferManager.discardRegionsTMEM(L.tmem, words, mask);
        // The final false means palettes get no tile copy; the region is registered without one.
        checkFramebufferOverlap(L.tmem, words, mask, g.start, g.end, 0, 0, split, false);
        return;
    }
    const uint32_t mask = split ? 0x7FF : 0xFFF;
    const uint32_t pitch = uint32_t(L.line) * 32;
    uint32_t t = (uint32_t(L.tmem) * 8) & mask, swap = 0, start = g.start, n = uint32_t(g.rows);
    if (pitch != 0 && pitch >= g.count * (split ? 4 : 8)) {
        const uint32_t fit = (pitch + mask) / pitch;
        if (n > fit) {
            const uint32_t skip = n - fit;
            start += g.stride * skip;
            t = (t + pitch * skip) & mask;
            swap = (skip & 1) ? 4 : 0;
            n = fit;
        }
    }
    const GuestMemory &memory = state->memory;
    for (uint32_t r = 0; r < n; r++) {
        uint32_t s = start;
        for (uint32_t e = 0; e < g.count; e++, s += 2) {
            // Entries are 16 bits wide and are read upper byte first.
            const uint8_t hi = memory.readU8(s), lo = memory.readU8(s + 1);
            if (split) {
                // Two copies of the entry go to each half of TMEM, filling 4 bytes per half.
                for (uint32_t k = 0; k < 4; k += 2) {
                    const uint32_t a = (swap ^ (t + k)) & 0x7FF, b = (swap ^ (t + k + 1)) & 0x7FF;
                    tmem[a] = hi;
                    tmem[b] = lo;
                    tmem[a | 0x800] = hi;
                    tmem[b | 0x800] = lo;
                }
                t = (t + 4) & 0x7FF;
            } else {
                // Four copies fill one 64-bit word, so exchanging its halves on odd rows leaves
                // the same bytes.
                for (uint32_t k = 0; k < 8; k += 2) {
                    tmem[(swap ^ (t + k)) & 0xFFF] = hi;
                    tmem[(swap ^ (t + k + 1)) & 0xFFF] = lo;
                }
                t = (t + 8) & 0xFFF;
            }
        }
        swap ^= 4;
        start += g.stride;
        t = (t + pitch) & mask;
    }
}

// Ends the current framebuffer pair if the load reads memory that the pair has drawn to, so that
// the drawing comes before the load that samples it.
void RDP::checkImageOverlap(uint32_t start, uint32_t end) {
    FramebufferPair &pair = state->workload().currentFramebufferPair();
    if (pair.drawColorRect.isEmpty()) {
        return;
    }
    const auto overlaps = [&](uint32_t address, int64_t rowBytes, const FixedRect &rect) {
        const int64_t top = rect.top(false), bottom = rect.bottom(true);
        // Compares whole rows and ignores the left and right edges, so a load beside the drawn
        // area also counts. At 640 bytes a row, rows 10 to 20 cover bytes 6400 up to 12800 of the
        // image. The 64-bit sums cannot wrap.
        const int64_t s = int64_t(address) + top * rowBytes, e = s + (bottom - top) * rowBytes;
        return int64_t(start) < e && s < int64_t(end);
    };
    bool colorOverlap = false, depthOverlap = false;
    if (overlaps(pair.colorImage.address, (int64_t(pair.colorImage.width) << (pair.colorImage.siz & 3)) >> 1, pair.drawColorRect)) {
        colorOverlap = true;
        // Depth is tested only if colour does not match, as one match is enough to end the pair.
        // Depth rows take 2 bytes per pixel of the colour image's width.
        colorImageChanged = true;
    } else if ((pair.depthRead || pair.depthWrite) && !pair.drawDepthRect.isEmpty() &&
               overlaps(pair.depthImageAddress, int64_t(pair.colorImage.width) * 2, pair.drawDepthRect)) {
        depthOverlap = true;
        depthImageChanged = true;
    }
    if (colorOverlap || depthOverlap) {
        // The pending call is flushed first, so that it still belongs to the pair being submitted.
        state->flush();
        state->submitFramebufferPair(colorOverlap ? FramebufferPair::FlushReason::NextPairSamplesColor : FramebufferPair::FlushReason::NextPairSamplesDepth);
    }
}

// Links the TMEM range being loaded to the framebuffer its source lies in. Where the load can be
// expressed as a framebuffer tile, a GPU copy of it is attached; otherwise just the region is
// registered.
void RDP::checkFramebufferOverlap(uint32_t tmemStart, uint32_t tmemWords, uint32_t tmemMask, uint32_t addressStart, uint32_t addressEnd,
                                  uint32_t lineWidth, uint32_t lineCount, bool upperHalfToo, bool makeTileCopy) {
    FramebufferManager &manager = state->framebufferManager;
    Framebuffer *fb = manager.findMostRecentContaining(addressStart, addressEnd);
    if (fb == nullptr || !state->emulatorConfig->framebuffer.copyWithGPU) {
        return;
    }
    // A load may count more words than TMEM holds, so the region is capped at its full size.
    const uint32_t words = std::min<uint32_t>(tmemWords, 512);
    const bool inside = uint64_t(addressStart) < uint64_t(fb->addressStart) + uint64_t(fb->imageRowBytes(fb->width)) * fb->height &&
                        fb->addressStart < addressEnd;
    FramebufferTile tile;
    if (makeTileCopy && manager.makeFramebufferTile(fb, addressStart, addressEnd, lineWidth, lineCount, tile, upperHalfToo)) {
        manager.insertRegionsTMEM(fb->addressStart, tmemStart, words, tmemMask, upperHalfToo, inside, &regionIterators);
        TileCopyIds &ids = state->tileCopyIds;
        // Copy ids may be reused only within one frame and while the framebuffer has not been
        // written again. This has to be settled before the lookup below, or a load could receive a
        // copy of old pixels.
        if (fb->tileCopyUsedTimestamp != ids.frame() || fb->tileCopyWriteTimestamp != fb->lastWriteTimestamp) {
            fb->tileCopyIds.clear();
            fb->tileCopyUsedTimestamp = ids.frame();
            fb->tileCopyWriteTimestamp = fb->lastWriteTimestamp;
        }
        const uint64_t key = tile.hash();
        uint64_t id;
        auto found = fb->tileCopyIds.find(key);
        // Loading the same tile again reuses its id and queues no second copy.
        if (found != fb->tileCopyIds.end()) {
            id = found->second;
        } else {
            id = ids.issue(tile.right - tile.left, tile.bottom - tile.top);
            state->framebufferOperations.push_back(makeTileCopyTMEM(id, tile));
            fb->tileCopyIds[key] = id;
        }
        // Every region the insertion returned gets the same tile and id.
        for (FramebufferManager::RegionIterator &region : regionIterators) {
            region->tile = tile;
            region->tileCopyId = id;
        }
        return;
    }
    manager.insertRegionsTMEM(fb->addressStart, tmemStart, words, tmemMask, upperHalfToo, inside, nullptr);
}

bool RDP::loadTileCopyCheck(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    if (lrs < uls || (lrt >> 2) < (ult >> 2) || !state->emulatorConfig->framebuffer.copyWithGPU) {
        return false;
    }
    // Works on a local copy, so the live descriptor keeps its coordinates. The question is not
    // free of effects, though: checkImageOverlap below may submit the current pair.
    LoadTile L = tiles[tile & 7];
    L.uls = uls;
    L.ult = ult;
    L.lrs = lrs;
    L.lrt = lrt;
    const LoadGeometry g = tileGeometry(L, texture);
    checkImageOverlap(g.start, g.end);
    Framebuffer *fb = state->framebufferManager.findMostRecentContaining(g.start, g.end);
    if (fb == nullptr) {
        return false;
    }
    const bool split = splitLayout(L);
    // Only success matters here; the tile is thrown away and no region or copy is made.
    FramebufferTile out;
    return state->framebufferManager.makeFramebufferTile(fb, g.start, g.end, uint32_t(L.line) << (4 - siz2(L.siz) + (split ? 1 : 0)),
                                                         uint32_t(g.rows), out, split);
}

// Hashes the guest bytes of a tile load and asks whether the texture cache has a replacement. hash
// is left untouched on the early returns, but it is set even when the answer after hashing is
// false.
bool RDP::loadTileReplacementCheck(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t siz, uint8_t fmt,
                                   uint16_t loadWord, uint16_t paletteWord, uint64_t &hash) {
    if (lrs < uls) {
        return false;
    }
    const int64_t u = (uls >> 2) & 0x3FFF, v = (ult >> 2) & 0x3FFF;
    const int64_t stride = (int64_t(texture.width) << siz2(texture.siz)) >> 1;
    const int64_t start = int64_t(texture.address) + v * stride + ((u << siz2(texture.siz)) >> 1);
    // One continuous span from the first texel to the end of the last row, including bytes between
    // rows of a wider image. A 32 by 32 tile of 16-bit texels in a 32-wide image gives 31 * 64 + 7
    // * 8 + 8 = 2048.
    const int64_t length = (int64_t((lrt >> 2) & 0x3FFF) - v) * stride + ((int64_t((lrs >> 2) & 0x3FFF) - u) >> (4 - siz2(tiles[tile & 7].siz))) * 8 + 8;
    // A negative length (rows above the start) or bytes outside guest memory name no texture.
    if (length < 0 || start > UINT32_MAX || !state->memory.valid(uint32_t(start), uint64_t(length))) {
        return false;
    }
    XXH3_state_t hashState;
    XXH3_INITSTATE(&hashState);
    XXH3_64bits_reset(&hashState);
    // Bytes are hashed as they lie in host memory, not in console order, so changing how guest
    // memory is stored would change the hashes.
    XXH3_64bits_update(&hashState, state->memory.data() + start, size_t(length));
    // The order and the low-byte-first split are part of the hash: rearranging them would stop
    // existing replacements from matching.
    const uint8_t trailer[6] = {siz, fmt, uint8_t(loadWord), uint8_t(loadWord >> 8), uint8_t(paletteWord), uint8_t(paletteWord >> 8)};
    XXH3_64bits_update(&hashState, trailer, sizeof(trailer));
    hash = XXH3_64bits_digest(&hashState);
    return state->ext.textureCache != nullptr && state->ext.textureCache->hasReplacement(hash);
}

} // namespace Prism
