#include "prism/gpu/color_combiner.h"

#include <gtest/gtest.h>

namespace {

using interop::ColorCombiner;

// Words with the cycle-0 colour fields A, B, C, D set.
ColorCombiner colorCycle0(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return {(a << 20) | (c << 15), (b << 28) | (d << 15)}; }

TEST(ColorCombinerText, EquationsNameEachInputWithItsRawValue) {
    struct Case {
        ColorCombiner combiner;
        uint8_t cycle;
        bool alpha;
        const char *text;
    };
    const Case cases[] = {
        {colorCycle0(1, 15, 4, 7), 0, false, "(C_TEXEL0(1) - C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)"},
        {colorCycle0(6, 6, 31, 6), 0, false, "(C_ONE(6) - C_KEY_CENTER(6)) * C_ZERO(31) + C_ONE(6)"},
        {colorCycle0(7, 10, 15, 0), 0, false, "(C_NOISE(7) - C_ZERO(10)) * C_K5(15) + C_COMBINED(0)"},
        {colorCycle0(0, 7, 7, 5), 0, false, "(C_COMBINED(0) - C_K4(7)) * C_COMBINED_ALPHA(7) + C_ENVIRONMENT(5)"},
        {{0, 0}, 0, false, "(C_COMBINED(0) - C_COMBINED(0)) * C_COMBINED(0) + C_COMBINED(0)"},
        {{0, 0}, 0, true, "(A_COMBINED(0) - A_COMBINED(0)) * A_LOD_FRACTION(0) + A_COMBINED(0)"},
        // Cycle 1 colour: A bits 5-8, C bits 0-4 of the first word; B 24-27, D 6-8 of the second.
        {{(3u << 5) | 13u, (2u << 24) | (4u << 6)}, 1, false, "(C_PRIMITIVE(3) - C_TEXEL1(2)) * C_LOD_FRACTION(13) + C_SHADE(4)"},
        {{(3u << 5) | 13u, (2u << 24) | (4u << 6)}, 2, false, "(C_PRIMITIVE(3) - C_TEXEL1(2)) * C_LOD_FRACTION(13) + C_SHADE(4)"},
        // Alpha cycle 0: A bits 12-14, C 9-11 of the first word; B 12-14, D 9-11 of the second.
        {{(1u << 12) | (6u << 9), (7u << 12) | (5u << 9)}, 0, true, "(A_TEXEL0(1) - A_ZERO(7)) * A_PRIM_LOD_FRAC(6) + A_ENVIRONMENT(5)"},
        // Alpha cycle 1 lives in the second word: A 21-23, B 3-5, C 18-20, D 0-2.
        {{0, (6u << 21) | (4u << 3) | (1u << 18) | 2u}, 1, true, "(A_ONE(6) - A_SHADE(4)) * A_TEXEL0(1) + A_TEXEL1(2)"},
        // The command byte of the first word is no field.
        {{0xFC000000u, 0}, 0, false, "(C_COMBINED(0) - C_COMBINED(0)) * C_COMBINED(0) + C_COMBINED(0)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.alpha ? c.combiner.cycleAlphaText(c.cycle) : c.combiner.cycleColorText(c.cycle), c.text) << c.text;
    }
}

} // namespace
