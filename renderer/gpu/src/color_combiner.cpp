/*
 * Turns the packed combiner words L and H into readable text of the form (A - B) * C + D, one
 * equation for colour and one for alpha in either cycle. The cycle methods cut four selectors out
 * of the words, and equation asks the matching name function for each term. The raw number follows
 * each name, so selectors that share a name such as C_ZERO can still be told apart.
 */
#include "prism/gpu/color_combiner.h"

namespace interop {

namespace {

// width must stay below 32, as a shift of 1u by 32 is undefined.
uint32_t bits(uint32_t word, uint32_t shift, uint32_t width) { return (word >> shift) & ((1u << width) - 1); }

const char *colorName(char input, uint32_t v) {
    static const char *common[6] = {"C_COMBINED", "C_TEXEL0", "C_TEXEL1", "C_PRIMITIVE", "C_SHADE", "C_ENVIRONMENT"};
    // Values 0 to 5 mean the same in all four slots; from 6 on the slot decides.
    if (v < 6) return common[v];
    switch (input) {
    case 'A':
        return v == 6 ? "C_ONE" : v == 7 ? "C_NOISE" : "C_ZERO";
    case 'B':
        return v == 6 ? "C_KEY_CENTER" : v == 7 ? "C_K4" : "C_ZERO";
    case 'C': {
        static const char *c[10] = {"C_KEY_SCALE", "C_COMBINED_ALPHA", "C_TEXEL0_ALPHA", "C_TEXEL1_ALPHA", "C_PRIMITIVE_ALPHA",
                                    "C_SHADE_ALPHA", "C_ENV_ALPHA", "C_LOD_FRACTION", "C_PRIM_LOD_FRAC", "C_K5"};
        // v is at least 6 here, so 6 to 15 index entries 0 to 9, and 16 to 31 of the five-bit
        // field read as zero.
        return v < 16 ? c[v - 6] : "C_ZERO";
    }
    default:
        return v == 6 ? "C_ONE" : "C_ZERO";
    }
}

const char *alphaName(char input, uint32_t v) {
    static const char *abd[8] = {"A_COMBINED", "A_TEXEL0", "A_TEXEL1", "A_PRIMITIVE", "A_SHADE", "A_ENVIRONMENT", "A_ONE", "A_ZERO"};
    static const char *c[8] = {"A_LOD_FRACTION", "A_TEXEL0", "A_TEXEL1", "A_PRIMITIVE", "A_SHADE", "A_ENVIRONMENT", "A_PRIM_LOD_FRAC", "A_ZERO"};
    return input == 'C' ? c[v & 7] : abd[v & 7];
}

template <typename Name> std::string equation(const uint32_t f[4], Name name) {
    const auto term = [&](int i) { return std::string(name("ABCD"[i], f[i])) + "(" + std::to_string(f[i]) + ")"; };
    return "(" + term(0) + " - " + term(1) + ") * " + term(2) + " + " + term(3);
}

} // namespace

std::string ColorCombiner::cycleColorText(uint8_t cycle) const {
    uint32_t v[4];
    if (cycle == 0) {
        v[0] = bits(L, 20, 4), v[1] = bits(H, 28, 4), v[2] = bits(L, 15, 5), v[3] = bits(H, 15, 3);
    } else {
        v[0] = bits(L, 5, 4), v[1] = bits(H, 24, 4), v[2] = bits(L, 0, 5), v[3] = bits(H, 6, 3);
    }
    return equation(v, colorName);
}

std::string ColorCombiner::cycleAlphaText(uint8_t cycle) const {
    uint32_t v[4];
    if (cycle == 0) {
        v[0] = bits(L, 12, 3), v[1] = bits(H, 12, 3), v[2] = bits(L, 9, 3), v[3] = bits(H, 9, 3);
    } else {
        v[0] = bits(H, 21, 3), v[1] = bits(H, 3, 3), v[2] = bits(H, 18, 3), v[3] = bits(H, 0, 3);
    }
    return equation(v, alphaName);
}

} // namespace interop
