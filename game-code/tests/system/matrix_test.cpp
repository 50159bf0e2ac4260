/*
 * Tests the guest's matrix stack and the float and fixed-point matrix routines that work on its
 * top entry. The MatrixTest constructor writes the math constants and then initialises the stack,
 * so each test begins with an identity as the current matrix. Tests change that matrix through
 * guest calls and read elements back by row and column. Matrices multiply row vectors, so
 * translation sits in row 3 and new transforms are applied on the left.
 */
#include <cmath>

#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/testing/fixture.h"
#include "game/testing/game_image.h"

using namespace game;
using game::testing::GameTest;

namespace {

constexpr uint32_t kScratchF = 0x80300000, kScratchX = 0x80300100, kOther = 0x80300200;

class MatrixTest : public GameTest {
protected:
    MatrixTest() {
        game::testing::write_math_constants(rdram);
        run(MtxUtil_InitStack);
    }
    uint32_t current() { return peek<uint32_t>(MatrixStackCurrent.addr); }
    float el(uint32_t m, uint32_t r, uint32_t c) { return peek<float>(m + 16 * r + 4 * c); }
    void set_el(uint32_t m, uint32_t r, uint32_t c, float v) { poke<float>(m + 16 * r + 4 * c, v); }
    // Covers all 21 matrices, the base plus 20 pushes, and the 0x20 bytes behind them, so a
    // refused push that wrote past the end would show.
    std::vector<uint8_t> snapshot() { return peek_bytes(MatrixStack.addr, 21 * 64 + 0x20); }
    // The default tolerance of 0 demands exact values, though a negative zero still passes.
    void expect_identity(uint32_t m, float tolerance = 0.0f) {
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < 4; ++c) EXPECT_NEAR(el(m, r, c), r == c ? 1.0f : 0.0f, tolerance) << r << "," << c;
    }
};

TEST_F(MatrixTest, StackDepthRules) {
    EXPECT_EQ(current(), MatrixStack.addr);
    expect_identity(current());
    const auto at_base = snapshot();
    EXPECT_EQ(run(MtxUtil_Pop), -1);
    EXPECT_EQ(snapshot(), at_base);

    // A push returns the new depth. Odd depths copy the current matrix and even ones start from
    // identity, so both kinds share the same limit.
    for (int depth = 1; depth <= 20; ++depth) EXPECT_EQ(run(depth % 2 ? MtxUtil_PushCopy : MtxUtil_PushIdentity), depth);
    // Twenty entries of 64 bytes above the base: 0x801806D0 + 0x500.
    EXPECT_EQ(current(), 0x80180BD0u);
    const auto full = snapshot();
    EXPECT_EQ(run(MtxUtil_PushCopy), -1);
    EXPECT_EQ(run(MtxUtil_PushIdentity), -1);
    EXPECT_EQ(snapshot(), full);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(run(MtxUtil_Pop), 0);
    EXPECT_EQ(run(MtxUtil_Pop), -1);
    EXPECT_EQ(current(), MatrixStack.addr);
}

TEST_F(MatrixTest, PushCopyThenPopLeavesTheCurrentMatrix) {
    run(MtxUtil_TranslateLocal, {1.5f, -2.0f, float_bits(3.25f)});
    const auto before = peek_bytes(current(), 64);
    EXPECT_EQ(run(MtxUtil_PushCopy), 1);
    EXPECT_EQ(peek_bytes(current(), 64), before);
    // The scale changes only the pushed copy, so the pop must bring back the saved bytes.
    run(MtxUtil_ScaleAxes, {2.0f, 2.0f, float_bits(2.0f)});
    EXPECT_EQ(run(MtxUtil_Pop), 0);
    EXPECT_EQ(peek_bytes(current(), 64), before);
}

TEST_F(MatrixTest, FixedPointConversionTruncatesTowardZero) {
    struct Case {
        float value;
        // -0.5 is -32768 in 16.16, or 0xFFFF8000, so the integer half reads 0xFFFF. -1 / 131072 is
        // half of the smallest step and becomes 0, where rounding down would give 0xFFFFFFFF.
        uint16_t integer, fraction;
    } cases[] = {{1.0f, 0x0001, 0x0000},     {-1.0f, 0xFFFF, 0x0000},      {0.5f, 0x0000, 0x8000},
                 {-0.5f, 0xFFFF, 0x8000},    {-1.0f / 131072, 0, 0},       {32767.5f, 0x7FFF, 0x8000},
                 // Out of the 16.16 range: saturated, the same on every run.
                 {32768.0f, 0x7FFF, 0xFFFF}, {-40000.0f, 0x8000, 0x0000}, {NAN, 0, 0}};
    for (const Case& c : cases) {
        for (uint32_t i = 0; i < 16; ++i) poke<float>(kScratchF + 4 * i, 0.0f);
        set_el(kScratchF, 1, 2, c.value);  // element (1, 2): word 2r + j = 3 high half
        set_el(kScratchF, 1, 3, 0.0f);
        run(MtxUtil_MtxFToMtx, {kScratchF, kScratchX});
        EXPECT_EQ(peek<uint32_t>(kScratchX + 4 * 3) >> 16, c.integer) << c.value;
        // The fraction halves sit eight words after the integer halves, in the same order: 3 + 8 =
        // 11.
        EXPECT_EQ(peek<uint32_t>(kScratchX + 4 * 11) >> 16, c.fraction) << c.value;
    }
}

TEST_F(MatrixTest, IdentityConvertsToTheDisplayListLayoutAndBack) {
    run(MtxUtil_GetCurrentFromMtxF, {kScratchX});
    // Each word packs two neighbouring elements, the even column in the high half. Element (1, 1)
    // is therefore the low half of word 2, giving 0x00000001.
    const uint32_t expected[8] = {0x00010000, 0, 0x00000001, 0, 0, 0x00010000, 0, 0x00000001};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(peek<uint32_t>(kScratchX + 4 * i), expected[i]) << i;
    for (uint32_t i = 8; i < 16; ++i) EXPECT_EQ(peek<uint32_t>(kScratchX + 4 * i), 0u);

    // Small elements survive Mtx -> MtxF -> Mtx exactly.
    for (uint32_t i = 0; i < 8; ++i) poke<uint32_t>(kScratchX + 4 * i, (i << 16) | (0xFFFEu - i));
    // The integer parts run from 0 to 7 and from -2 to -9, and the fractions are arbitrary. At
    // most 4 integer bits and 16 fraction bits are needed, which fit a float's 24-bit significand,
    // so the round trip loses nothing.
    for (uint32_t i = 8; i < 16; ++i) poke<uint32_t>(kScratchX + 4 * i, 0x1234ABCDu * i);
    const auto original = peek_bytes(kScratchX, 64);
    run(MtxUtil_MtxToMtxF, {kScratchX, kScratchF});
    run(MtxUtil_MtxFToMtx, {kScratchF, kOther});
    EXPECT_EQ(peek_bytes(kOther, 64), original);
    // And through the current matrix.
    run(MtxUtil_SetCurrentFromMtx, {kScratchX});
    EXPECT_EQ(peek_bytes(current(), 64), peek_bytes(kScratchF, 64));
}

TEST_F(MatrixTest, RotationsTurnInDegreesOnTheLeft) {
    run(MtxUtil_RotateZ, {90.0f});
    EXPECT_NEAR(el(current(), 0, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(el(current(), 0, 1), 1.0f, 1e-5f);
    EXPECT_NEAR(el(current(), 1, 0), -1.0f, 1e-5f);
    EXPECT_NEAR(el(current(), 1, 1), 0.0f, 1e-5f);
    // The translation is applied before the rotation already present: (1, 0, 0) times the matrix
    // is its row 0, which now points along y.
    run(MtxUtil_TranslateLocal, {1.0f, 0.0f, float_bits(0.0f)});
    EXPECT_NEAR(el(current(), 3, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(el(current(), 3, 1), 1.0f, 1e-5f);

    // X turns y towards z; Y turns z towards x.
    run(MtxUtil_Identity, {0u});
    run(MtxUtil_RotateX, {90.0f});
    EXPECT_NEAR(el(current(), 1, 2), 1.0f, 1e-5f);
    run(MtxUtil_Identity, {0u});
    run(MtxUtil_RotateY, {90.0f});
    EXPECT_NEAR(el(current(), 2, 0), 1.0f, 1e-5f);
    EXPECT_NEAR(el(current(), 0, 2), -1.0f, 1e-5f);
}

TEST_F(MatrixTest, RigidInverseTimesTheTransformIsIdentity) {
    run(MtxUtil_RotateZ, {30.0f});
    run(MtxUtil_RotateY, {-45.0f});
    run(MtxUtil_RotateX, {10.0f});
    run(MtxUtil_TranslateLocal, {5.0f, -3.0f, float_bits(2.0f)});
    // The destination comes first, and the zero source means the current matrix.
    run(MtxUtil_Copy, {kScratchF, 0u});
    // Inverts the copy in place. The chain holds only rotations and a translation, which is what a
    // rigid inverse requires.
    run(func_800C1B64, {kScratchF});
    run(func_800C1D44, {kScratchF});  // current := inverse x current
    expect_identity(current(), 1e-5f);
}

TEST_F(MatrixTest, ProductAndParentComposition) {
    // Scale the current by 2 through a product with a scaling matrix, with B the current itself.
    run(MtxUtil_TranslateLocal, {1.0f, 2.0f, float_bits(3.0f)});
    run(MtxUtil_Identity, {kScratchF});
    // Only three diagonal elements change, so element (3, 3) stays 1 and the matrix remains
    // affine.
    for (uint32_t d = 0; d < 3; ++d) set_el(kScratchF, d, d, 2.0f);
    run(func_800C1D44, {kScratchF});
    EXPECT_EQ(el(current(), 0, 0), 2.0f);
    // With the scale on the left, row 3 of the current matrix passes through unchanged; the
    // opposite order would give 2.
    EXPECT_EQ(el(current(), 3, 0), 1.0f);
    EXPECT_EQ(el(current(), 3, 3), 1.0f);

    // A local translation placed in a parent scaled by 2: D = C x P.
    ASSERT_EQ(run(MtxUtil_PushIdentity), 1);
    run(MtxUtil_TranslateLocal, {1.0f, 1.0f, float_bits(1.0f)});
    // The 7 sits at row 0, column 3 of the destination and must be overwritten with 0, which shows
    // that the fourth column is written too.
    poke<float>(kOther + 12, 7.0f);
    run(func_800C2070, {kOther});
    // The child's (1, 1, 1) is doubled by the parent and moved by its (1, 2, 3), giving (3, 4, 5).
    // The parent is the entry below the current one.
    EXPECT_EQ(el(kOther, 3, 0), 1.0f * 2.0f + 1.0f);
    EXPECT_EQ(el(kOther, 3, 2), 1.0f * 2.0f + 3.0f);
    EXPECT_EQ(el(kOther, 0, 3), 0.0f);
    EXPECT_EQ(el(kOther, 3, 3), 1.0f);

    // The fixed-point product goes through a local MtxF on the guest stack.
    run(MtxUtil_Identity, {0u});
    run(MtxUtil_GetCurrentFromMtxF, {kScratchX});
    const uint32_t sp_before = sp(ctx);
    run(func_800C1D0C, {kScratchX});
    // The routine must release its stack space, or each later guest call would run on a shifted
    // stack.
    EXPECT_EQ(sp(ctx), sp_before);
    expect_identity(current());
}

TEST_F(MatrixTest, PartialCopiesAndClears) {
    run(MtxUtil_TranslateLocal, {4.0f, 5.0f, float_bits(6.0f)});
    run(MtxUtil_RotateZ, {90.0f});
    // The fill pattern is a NaN as a float, so untouched words are checked as raw bits; a NaN
    // never compares equal.
    for (uint32_t i = 0; i < 16; ++i) poke<uint32_t>(kScratchF + 4 * i, 0xFFFFFFFF);
    run(MtxUtil_CopyMtxFTranslationRow, {kScratchF, 0u});
    // The rotation was applied on the left after the translation, so row 3 still holds (4, 5, 6).
    EXPECT_EQ(el(kScratchF, 3, 2), 6.0f);
    EXPECT_EQ(peek<uint32_t>(kScratchF), 0xFFFFFFFFu);
    run(MtxUtil_CopyOrientation, {kScratchF, 0u});
    // The orientation copy covers rows 0 to 2, which are 48 bytes.
    EXPECT_EQ(peek_bytes(kScratchF, 48), peek_bytes(current(), 48));
    // Resets the upper 3x3 part to identity and keeps the translation, so clearing that as well
    // must leave an exact identity.
    run(MtxUtil_ClearRotation, {0u});
    EXPECT_EQ(el(current(), 0, 0), 1.0f);
    EXPECT_EQ(el(current(), 0, 1), 0.0f);
    EXPECT_EQ(el(current(), 3, 1), 5.0f);
    run(MtxUtil_ClearTranslation, {0u});
    expect_identity(current());
}

}  // namespace
