// The menu's built-in proportional bitmap font: one 24 x 24 coverage cell per printable ASCII
// character (codes 32 to 126) and its advance width.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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

// Index of the byte's glyph; nullopt for a byte outside 32..126, which is drawn as nothing and
// takes no space.
std::optional<int> glyph_index(char byte);

// Pixels the text advances at scale 1.
int text_width(std::string_view text);

} // namespace tezo_launcher::font
