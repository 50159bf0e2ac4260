// The menu's built-in proportional bitmap font: one 24 x 24 coverage cell per printable ASCII
// character (codes 32 to 126) and its advance width.
#pragma once

#include <array>
#include <cstdint>

namespace tezo_launcher::font {

inline constexpr int kCellSize = 24;
inline constexpr int kFirstCode = 32;
inline constexpr int kGlyphCount = 95;

struct Glyph {
    std::array<uint8_t, kCellSize * kCellSize> coverage; // rows top first, 0 clear .. 255 opaque
    int32_t advance;                                     // pixels, 4 to 17
};

// Read-only after the first call.
const std::array<Glyph, kGlyphCount>& glyphs();

} // namespace tezo_launcher::font
