// Game data the text system reads, written into guest memory for tests and benchmarks:
// synthetic fonts at the image's font addresses, the start-up font block in the heap (its
// address where SysMain stores it), SysMain's text variables, the number format and the
// fixed-point conversion's doubles.
#ifndef GAME_TESTING_TEXT_FIXTURE_H
#define GAME_TESTING_TEXT_FIXTURE_H

#include <cstdint>
#include <string>

#include "recomp.h"

namespace game::testing {

// Row bits of a synthetic glyph (pixel 0 in bit 15): a frame with the index's bits inside,
// so every glyph differs and its box shows. `width` and `rows` are the font's.
uint16_t synthetic_glyph_row(uint32_t index, uint32_t row, uint32_t width, uint32_t rows);

inline constexpr uint32_t kFixtureVariableText0 = 0x800D9EE4u;
inline constexpr uint32_t kFixtureVariableText1 = 0x800D9EF0u;
inline constexpr uint32_t kFixtureNumberWord = 0x8015F86Cu;
// Full-width glyphs the start-up block holds: indices 192 up to this.
inline constexpr uint32_t kFixtureLastFullWidth = 4095;

// Writes everything above, runs the first-time text set-up and the text initialisation. The
// heap must be initialised. Returns the start-up font block's address.
uint32_t install_text_fixture(uint8_t* rdram, recomp_context* ctx);

// 64-bit FNV-1a of a guest byte range.
uint64_t hash_guest(const uint8_t* rdram, uint32_t addr, uint32_t size);

// Writes a target buffer as a PNG (16-bit 5-5-5-1 colours, or 8-bit indices through the text
// palette) with ImageMagick; returns the file's path, or an empty string on failure.
std::string write_target_png(const uint8_t* rdram, uint32_t buffer, uint32_t width, uint32_t height, bool eight_bit,
                             const std::string& path);

}  // namespace game::testing

#endif
