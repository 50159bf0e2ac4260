/*
 * Fixes the numeric behaviour of the fixed-point rectangle and matrix types and of the colour and
 * depth conversions. The expected values are mostly worked out by hand at the edges: rounding,
 * saturation, null rectangles, NaN and the split of a number into integer and fraction halves.
 * Truncation with a ceiling is instead compared with two separate truncations over many bit
 * patterns.
 */
#include "prism/common/color_converter.h"
#include "prism/common/fixed_matrix.h"
#include "prism/common/fixed_rect.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace Prism {
namespace {

TEST(FixedRectTest, NullEmptyAndMerge) {
    FixedRect r;
    EXPECT_TRUE(r.isNull());
    EXPECT_TRUE(r.isEmpty());
    // Merging into a null rectangle yields the other one unchanged, so a merge loop can start from
    // a default rectangle.
    r.merge(FixedRect(8, 8, 40, 40));
    EXPECT_EQ(r, FixedRect(8, 8, 40, 40));
    // Equal edges make a rectangle empty but not null; it becomes null once a left edge passes the
    // right one, as 9 does 8.
    EXPECT_TRUE(FixedRect(8, 8, 8, 40).isEmpty());
    EXPECT_FALSE(FixedRect(8, 8, 8, 40).isNull());
    EXPECT_TRUE(FixedRect(9, 8, 8, 40).isEmpty());
    EXPECT_TRUE(FixedRect(9, 8, 8, 40).isNull());
    r.reset();
    EXPECT_TRUE(r.isNull());
}

TEST(FixedRectTest, PixelRoundingAndScaling) {
    // Coordinates count quarter pixels and the flag selects the ceiling. Here -1 is -0.25 and
    // floors to -1, while 5 is 1.25 and rounds up to 2.
    EXPECT_EQ(FixedRect(-1, 0, 0, 0).left(false), -1);
    EXPECT_EQ(FixedRect(1, 0, 0, 0).left(true), 1);
    EXPECT_EQ(FixedRect(0, 0, 5, 0).right(true), 2);
    EXPECT_EQ(FixedRect(0, 0, 5, 9).width(false, true), 2);
    EXPECT_EQ(FixedRect(0, 0, 5, 9).height(false, true), 3);
    // Edges round outward to whole pixels before scaling: 1 to 5 covers pixels 0 to 2, which
    // doubles to 4 pixels, or 16. Scaling 5 directly would give 10.
    EXPECT_EQ(FixedRect(1, 1, 5, 5).scaled(2, 2), FixedRect(0, 0, 16, 16));
    // The result rounds outward as well: 44 is pixel 11, half of it is 5.5, and that becomes 6
    // pixels, or 24.
    EXPECT_EQ(FixedRect(4, 8, 40, 44).scaled(1.5f, 0.5f), FixedRect(4, 4, 60, 24));
    // The null rectangle's extremes round without overflowing.
    FixedRect null;
    EXPECT_EQ(null.right(true), INT32_MIN / 4);
}

TEST(FixedRectTest, IntersectionAndContainment) {
    const FixedRect a(0, 0, 8, 8), b(16, 16, 24, 24);
    // The larger left edge and the smaller right edge are kept as they are, so disjoint rectangles
    // give an inverted, null result.
    EXPECT_EQ(a.intersection(b), FixedRect(16, 16, 8, 8));
    EXPECT_TRUE(a.intersection(b).isNull());
    EXPECT_TRUE(a.intersection(FixedRect()).isNull());
    EXPECT_EQ(a.intersection(FixedRect(4, -4, 12, 4)), FixedRect(4, 0, 8, 4));
    EXPECT_TRUE(a.contains(0, 0));
    // The right and bottom edges count as inside.
    EXPECT_TRUE(a.contains(8, 8));
    EXPECT_FALSE(a.contains(9, 8));
    EXPECT_FALSE(FixedRect().contains(0, 0));
    // The argument is tested against the receiver, not the other way round: 1..8 lies within 0..8,
    // and 9 does not.
    EXPECT_TRUE(a.fullyInside(FixedRect(1, 1, 8, 8)));
    EXPECT_FALSE(a.fullyInside(FixedRect(1, 1, 9, 8)));
}

TEST(FixedRectTest, TruncationSaturatesAndRejectsNonFinite) {
    int32_t v = 7;
    EXPECT_TRUE(truncateToInt32(-2.75f, v));
    EXPECT_EQ(v, -2);
    EXPECT_TRUE(truncateToInt32(1e20f, v));
    EXPECT_EQ(v, INT32_MAX);
    EXPECT_TRUE(truncateToInt32(-1e20f, v));
    EXPECT_EQ(v, INT32_MIN);
    // Reset to a known value, so the last check shows that rejected input leaves the output alone.
    v = 7;
    EXPECT_FALSE(truncateToInt32(INFINITY, v));
    EXPECT_FALSE(truncateToInt32(NAN, v));
    EXPECT_EQ(v, 7);
}

// The value and its ceiling truncated at once, as truncating each on its own gives: edges of the
// 32-bit range, whole floats beyond 2^23, values just below zero, and random bit patterns (NaNs,
// infinities, subnormals included).
TEST(FixedRectTest, TruncationWithCeilingMatchesTruncatingEach) {
    // 8388607.5 is the largest float with a fraction, 2147483520 the largest below 2^31, and
    // 1e-45f becomes the smallest subnormal, whose ceiling is 1.
    std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.75f, -2.75f, 8388607.5f, -8388607.5f,
                                 8388608.0f, 16777217.0f, 2147483520.0f, -2147483520.0f, 2147483648.0f, -2147483648.0f,
                                 1e20f, -1e20f, FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_MIN, 1e-45f, -1e-45f, INFINITY, -INFINITY, NAN};
    // The fixed seed gives the same patterns on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (int i = 0; i < 200000; i++) {
        const uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, 4);
        values.push_back(f);
    }
    for (float value : values) {
        int32_t down = 7, up = 7, expectedDown = 7, expectedUp = 7;
        const bool ok = truncateAndCeilToInt32(value, down, up);
        const bool expected = truncateToInt32(value, expectedDown) && truncateToInt32(std::ceil(value), expectedUp);
        ASSERT_EQ(ok, expected) << value;
        // The outputs are compared only on success, so this test promises nothing about them after
        // a rejection.
        if (!ok) continue;
        ASSERT_EQ(down, expectedDown) << value;
        ASSERT_EQ(up, expectedUp) << value;
    }
}

TEST(FixedMatrixTest, ElementsAndConversion) {
    // The fraction is unsigned and is added to the signed integer: -1 + 0x8000/65536 = -0.5.
    EXPECT_FLOAT_EQ(FixedMatrix::fixedToFloat(int16_t(0xFFFF), 0x8000), -0.5f);
    EXPECT_FLOAT_EQ(FixedMatrix::fixedToFloat(1, 0), 1.0f);

    // Guest words: element (0,0) = 2.5 and (0,1) = -1.25 share the first integer word and the
    // first fraction word; in host order the halves of each word trade places.
    uint32_t words[16] = {};
    // -1.25 is stored as -2 + 0.75, hence -2 here and 0xC000 in the fraction word. Words 0 to 7
    // hold the integers and 8 to 15 the fractions, two elements to a word.
    words[0] = (uint32_t(2) << 16) | uint16_t(int16_t(-2));     // integers of (0,0) and (0,1)
    words[8] = (uint32_t(0x8000) << 16) | 0xC000;               // fractions of (0,0) and (0,1)
    words[7] = (uint32_t(1) << 16) | 1;                          // (3,2) and (3,3)
    FixedMatrix fm;
    static_assert(sizeof(words) == sizeof(fm));
    std::memcpy(&fm, words, sizeof(fm));
    const float4x4 m = fm.toMatrix4x4();
    EXPECT_FLOAT_EQ(m[0][0], 2.5f);
    EXPECT_FLOAT_EQ(m[0][1], -1.25f);
    EXPECT_FLOAT_EQ(m[3][2], 1.0f);
    EXPECT_FLOAT_EQ(m[3][3], 1.0f);
    EXPECT_FLOAT_EQ(m[1][1], 0.0f);
    EXPECT_FLOAT_EQ(fm.toFloat(0, 1), -1.25f);
}

TEST(FixedMatrixTest, ModifyHalves) {
    float4x4 m;
    m[1][2] = 0.25f;
    // Only the integer half is replaced, so 0.25 keeps its fraction and becomes 2.25.
    FixedMatrix::modifyMatrix4x4Integer(m, 1, 2, 2);
    EXPECT_FLOAT_EQ(m[1][2], 2.25f);
    m[2][0] = -1.0f;
    // -1.0 splits into -1 and a zero fraction; with 0x8000 it becomes -1 + 0.5, not -1.5.
    FixedMatrix::modifyMatrix4x4Fraction(m, 2, 0, 0x8000);
    EXPECT_FLOAT_EQ(m[2][0], -0.5f);
    // A non-finite element does not make the conversion undefined.
    m[0][0] = NAN;
    FixedMatrix::modifyMatrix4x4Integer(m, 0, 0, 3);
    EXPECT_FLOAT_EQ(m[0][0], 3.0f);
}

TEST(ColorConverterTest, Table) {
    const float4 white = ColorConverter::RGBA16::toRGBAF(0xFFFF);
    EXPECT_EQ(white, float4(1, 1, 1, 1));
    // 0x0842 holds 1 in each five-bit colour channel and 0 in alpha; 1 widens to 8 of 255.
    const float4 dim = ColorConverter::RGBA16::toRGBAF(0x0842);
    EXPECT_FLOAT_EQ(dim.x, 8.0f / 255.0f);
    EXPECT_FLOAT_EQ(dim.y, 8.0f / 255.0f);
    EXPECT_FLOAT_EQ(dim.z, 8.0f / 255.0f);
    EXPECT_FLOAT_EQ(dim.w, 0.0f);
    // Red is the top byte. Values clamp first, and 0.5 * 255 = 127.5 goes down to 0x7F, while
    // 127.51 on the next line reaches 128.
    EXPECT_EQ(ColorConverter::RGBA32::toRGBA({1.2f, -0.1f, 0.5f, 1.0f}), 0xFF007FFFu);
    EXPECT_EQ(ColorConverter::RGBA32::toRGBA({127.51f / 255.0f, 0, 0, 0}) >> 24, 128u);
    // The alpha bit does not switch at one half: 0.001 * 255 = 0.255 leaves it clear, and 0.003 *
    // 255 = 0.765 already sets it.
    EXPECT_EQ(ColorConverter::RGBA16::toRGBA({0, 0, 0, 0.001f}) & 1, 0);
    EXPECT_EQ(ColorConverter::RGBA16::toRGBA({0, 0, 0, 0.003f}) & 1, 1);
    EXPECT_EQ(ColorConverter::RGBA16::toRGBA({1, 1, 1, 1}), 0xFFFF);
    EXPECT_EQ(ColorConverter::RGBA16::toRGBA({NAN, 0, 0, 0}), 0);
    const float4 c = ColorConverter::RGBA32::toRGBAF(0x80FF0040);
    EXPECT_FLOAT_EQ(c.x, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.y, 1.0f);
    EXPECT_FLOAT_EQ(c.w, 64.0f / 255.0f);
}

TEST(ColorConverterTest, DepthExponents) {
    EXPECT_FLOAT_EQ(ColorConverter::D16::toF(0), 0.0f);
    EXPECT_FLOAT_EQ(ColorConverter::D16::toF(0xFFFC), 1.0f);
    EXPECT_FLOAT_EQ(ColorConverter::D16::toF(0x2000), float(0x20000 / 262143.0));
    // The top three bits pick a base and a shift for the 11-bit mantissa above the two lowest
    // bits. For exponent 2 and mantissa 5 that is 0x30000 + (5 << 4) = 196688, divided by 262143.
    const uint32_t bases[8] = {0, 0x20000, 0x30000, 0x38000, 0x3C000, 0x3E000, 0x3F000, 0x3F800};
    const uint32_t shifts[8] = {6, 5, 4, 3, 2, 1, 0, 0};
    for (uint32_t e = 0; e < 8; e++) {
        const uint16_t v = uint16_t((e << 13) | (5 << 2));
        EXPECT_FLOAT_EQ(ColorConverter::D16::toF(v), float(((5u << shifts[e]) + bases[e]) / 262143.0)) << e;
    }
}

} // namespace
} // namespace Prism
