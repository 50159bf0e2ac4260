// The generated start-up font of the test ROMs: a glyph for every index the 12-row rasteriser
// is handed for text the formatter has encoded (up to the last code of the EUC-JP rows), each a
// box with bits of the index inside it, so a drawn glyph shows ink and can be told from its
// neighbours (every narrow glyph from every other). The font is stored as a compressed Spi container: its glyphs repeat every 16
// indices, which the format's back-references cover, so it fits in the room the event assets
// give it.
#ifndef HARNESS_STARTUP_FONT_H
#define HARNESS_STARTUP_FONT_H

#include <algorithm>
#include <cstdint>
#include <vector>

namespace harness::startup_font {

// Narrow glyphs 0-255 (12 bytes, 8 pixels a row), then full-width glyphs from index 320 (24
// bytes, 12 pixels a row), up to the index of the last two-byte EUC-JP code (0xFE 0xFE).
inline constexpr uint32_t kNarrowGlyphs = 256, kNarrowBytes = 12;
inline constexpr int32_t kFirstFullWidth = 320, kLastIndex = 21188;
// The last index before the kanji (the rows of symbols, digits, kana and alphabets): a font
// that ends there leaves the heap to scenarios that need most of it.
inline constexpr int32_t kLastBeforeKanji = kFirstFullWidth + 188 * 7 - 1;  // lead bytes 0x81-0x87
inline constexpr uint32_t kFullWidthBytes = 24, kRows = 12;
// Rows of a full-width glyph that carry the index's bits.
inline constexpr uint32_t kBitsFirstRow = 3, kBitsLastRow = 8;

// Row `r` of full-width glyph `index` as its 12 pixels, leftmost in bit 11: the box's edge
// and, in the middle rows, bit b of the index as the two pixels 2 + 2 (3 - b) and the next.
inline uint16_t full_width_row(int32_t index, uint32_t r) {
    if (r == 0 || r == kRows - 1) return 0xFFF;
    uint16_t row = 0x801;
    if (r >= kBitsFirstRow && r <= kBitsLastRow) {
        for (uint32_t b = 0; b < 4; ++b) {
            if ((index >> b & 1) != 0) row |= static_cast<uint16_t>(0x3u << (8 - 2 * (3 - b)));
        }
    }
    return row;
}
// Row `r` of narrow glyph `index` as its 8 pixels, leftmost in bit 7: a box 6 pixels wide (the
// 6 x 12 cell), the index's low four bits in pixels 1-4 of rows 2-4 and its high four bits in
// those of rows 7-9.
inline uint8_t narrow_row(int32_t index, uint32_t r) {
    if (r == 0 || r == kRows - 1) return 0xFC;
    uint8_t row = 0x84;
    if (r >= 2 && r <= 4) row |= static_cast<uint8_t>((index & 0xF) << 3);
    if (r >= 7 && r <= 9) row |= static_cast<uint8_t>((index >> 4 & 0xF) << 3);
    return row;
}
// Whether pixel (x, y) of the glyph drawn for `index` at single size is ink.
inline bool ink(int32_t index, bool full_width, uint32_t x, uint32_t y) {
    if (y >= kRows) return false;
    if (full_width) return x < 12 && (full_width_row(index, y) >> (11 - x) & 1) != 0;
    return x < 8 && (narrow_row(index, y) >> (7 - x) & 1) != 0;
}

inline std::vector<uint8_t> bytes(int32_t last = kLastIndex) {
    std::vector<uint8_t> out;
    out.reserve(kNarrowGlyphs * kNarrowBytes + static_cast<size_t>(last - kFirstFullWidth + 1) * kFullWidthBytes);
    for (uint32_t n = 0; n < kNarrowGlyphs; ++n) {
        for (uint32_t r = 0; r < kRows; ++r) out.push_back(narrow_row(static_cast<int32_t>(n), r));
    }
    for (int32_t n = kFirstFullWidth; n <= last; ++n) {
        for (uint32_t r = 0; r < kRows; ++r) {
            const uint16_t row = full_width_row(n, r);
            out.push_back(static_cast<uint8_t>(row >> 4));
            out.push_back(static_cast<uint8_t>((row & 0xF) << 4));
        }
    }
    return out;
}

// A method-'0' Spi container of `data`: a flag bit per token (1 a literal byte, 0 a
// back-reference of 3 or more bytes at a distance of up to 4096). The matches are looked for at
// distances that are multiples of 4 and at the distances 1-3, which is all a periodic table
// needs.
inline std::vector<uint8_t> spi_compressed(const std::vector<uint8_t>& data) {
    constexpr uint32_t kMinMatch = 3, kLongLength = 15, kMaxDistance = 4096;
    std::vector<uint8_t> flags, bytes;
    uint32_t bit = 8;
    auto flag = [&](bool literal) {
        if (bit == 8) {
            flags.push_back(0);
            bit = 0;
        }
        if (literal) flags.back() |= static_cast<uint8_t>(0x80u >> bit);
        ++bit;
    };
    const size_t n = data.size();
    size_t at = 0;
    while (at < n) {
        size_t best = 0, best_distance = 0;
        const size_t reach = std::min<size_t>(at, kMaxDistance);
        for (size_t d = 1; d <= reach; d = d < 4 ? d + 1 : d + 4) {
            size_t len = 0;
            while (at + len < n && data[at + len] == data[at + len - d]) ++len;
            if (len > best) {
                best = len;
                best_distance = d;
            }
            if (at + best == n) break;
        }
        if (best < kMinMatch) {
            flag(true);
            bytes.push_back(data[at++]);
            continue;
        }
        flag(false);
        const uint32_t code = static_cast<uint32_t>(best - kMinMatch), distance = static_cast<uint32_t>(best_distance - 1);
        const uint8_t high = static_cast<uint8_t>(distance >> 8 & 0x0F);
        if (code < kLongLength) {
            bytes.push_back(static_cast<uint8_t>(code << 4 | high));
            bytes.push_back(static_cast<uint8_t>(distance));
        } else {
            bytes.push_back(static_cast<uint8_t>(0xF0 | high));
            bytes.push_back(static_cast<uint8_t>(distance));
            uint32_t rest = code - kLongLength;
            while (rest >= 255) {
                bytes.push_back(255);
                rest -= 255;
            }
            bytes.push_back(static_cast<uint8_t>(rest));
        }
        at += best;
    }
    std::vector<uint8_t> c = {'S', 'P', 'I', '0'};
    for (uint32_t v : {static_cast<uint32_t>(n), static_cast<uint32_t>(flags.size()), 0u, static_cast<uint32_t>(bytes.size())}) {
        for (int sh = 24; sh >= 0; sh -= 8) c.push_back(static_cast<uint8_t>(v >> sh));
    }
    c.insert(c.end(), flags.begin(), flags.end());
    c.insert(c.end(), bytes.begin(), bytes.end());
    return c;
}

inline std::vector<uint8_t> container(int32_t last = kLastIndex) { return spi_compressed(bytes(last)); }

}  // namespace harness::startup_font

#endif
