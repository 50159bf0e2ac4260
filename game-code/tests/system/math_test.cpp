/*
 * Runs the guest's trigonometry, distance, segment and random routines and compares them with the
 * host's math library, with hand-worked values or with constants read from guest memory. MathTest
 * writes those constants before each of its tests, because the routines load them from there. The
 * host-side MIPS arithmetic helpers need no guest state, so they are tested without the fixture.
 */
#include <cmath>

#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/testing/fixture.h"
#include "game/testing/game_image.h"

using namespace game;
using game::testing::GameTest;

namespace {

class MathTest : public GameTest {
protected:
    MathTest() { game::testing::write_math_constants(rdram); }
    float f(recomp_func_t* fn, float x) { return run_f(fn, {x}); }
    float f2(recomp_func_t* fn, float x, float y) { return run_f(fn, {x, y}); }
    // Reads a constant as the double the guest uses. Expected values are then computed in double
    // and rounded to float once, which allows exact comparison.
    double k(const Global<double>& g) { return g(rdram); }
};

TEST_F(MathTest, SineAndCosineFollowTheirExponentClasses) {
    EXPECT_EQ(f(MathUtil_Sinf, 0.0001f), 0.0001f);
    // Arguments too large to reduce, infinities and NaN all give 0 instead of a NaN.
    for (float huge : {3.0e8f, INFINITY, -INFINITY, NAN}) EXPECT_EQ(f(MathUtil_Sinf, huge), 0.0f) << huge;
    EXPECT_EQ(f(MathUtil_Cosf, NAN), 0.0f);
    EXPECT_NEAR(f(MathUtil_Cosf, 0.0f), 1.0f, 1e-5f);
    // 1.4999999 takes the polynomial directly, 1.5 the reduction: both near the true sine.
    EXPECT_NEAR(f(MathUtil_Sinf, 1.4999999f), std::sin(1.4999999f), 1e-5f);
    EXPECT_NEAR(f(MathUtil_Sinf, 1.5f), std::sin(1.5f), 1e-5f);
    for (float x : {-20.0f, -3.0f, -0.7f, 0.3f, 2.5f, 7.0f, 100.0f}) {
        EXPECT_NEAR(f(MathUtil_Sinf, x), std::sin(x), 2e-5f) << x;
        EXPECT_NEAR(f(MathUtil_Cosf, x), std::cos(x), 2e-5f) << x;
    }
    // The audio driver's copy differs only for a NaN.
    EXPECT_TRUE(std::isnan(f(__sinf_recomp, NAN)));
    EXPECT_EQ(f(__sinf_recomp, 3.0e8f), 0.0f);
    EXPECT_EQ(f(__sinf_recomp, 0.5f), f(MathUtil_Sinf, 0.5f));
}

TEST_F(MathTest, TangentArctangentFamily) {
    EXPECT_NEAR(f(func_800C3650, 0.5f), std::tan(0.5f), 1e-3f);
    // n odd with t exactly 0: -1.0 instead of a division by zero.
    TanHalfPi(rdram) = static_cast<double>(static_cast<float>(M_PI / 2));
    // The constant was replaced by the float nearest to pi / 2, so subtracting it from this
    // argument leaves exactly 0. With the full double a residue of about 4e-8 would remain and the
    // special case would not be reached.
    EXPECT_EQ(f(func_800C3650, static_cast<float>(M_PI / 2)), -1.0f);

    const float at_half = f(func_800C38F4, 0.5f);
    // Above 1 the result comes from the reciprocal: for 2.0 it is half pi minus the value at 0.5.
    EXPECT_EQ(f(func_800C38F4, 2.0f), static_cast<float>(k(AtanHalfPi) - at_half));
    EXPECT_EQ(f(func_800C38F4, -2.0f), static_cast<float>(-1 * (k(AtanHalfPi) - f(func_800C38F4, -0.5f))));
    EXPECT_EQ(f(func_800C3808, 1.0f), static_cast<float>(k(AtanHalfPi)));
    EXPECT_EQ(f(func_800C3808, -1.0f), static_cast<float>(-k(AtanHalfPi)));
    EXPECT_TRUE(std::isnan(f(func_800C3808, 1.5f)));
    EXPECT_EQ(f(func_800C3874, 1.0f), static_cast<float>(k(AcosHalfPi) - f(func_800C3808, 1.0f)));

    EXPECT_EQ(f2(func_800C3A34, 0.0f, 5.0f), 0.0f);
    EXPECT_EQ(f2(func_800C3A34, 1.0f, 0.0f), 0.0f);
    EXPECT_EQ(f2(func_800C3A34, -1.0f, 0.0f), static_cast<float>(k(AnglePi)));
    // The first argument acts as x and the second as y, with angles running over a full turn: (1,
    // -1) gives 2 pi - pi / 4 and (-1, -1) gives pi + pi / 4.
    EXPECT_EQ(f2(func_800C3A34, 1.0f, -1.0f), static_cast<float>(k(AngleTwoPi) - f(func_800C38F4, 1.0f)));
    EXPECT_EQ(f2(func_800C3A34, -1.0f, -1.0f), static_cast<float>(f(func_800C38F4, 1.0f) + k(AnglePiAgain)));
}

TEST_F(MathTest, DistancesAndDotProduct) {
    // Only the first two leading floats travel in float registers under the MIPS o32 convention;
    // later ones go as raw bits, hence float_bits.
    EXPECT_EQ(run_f(MathUtil_GetDistance2D, {3.0f, 0.0f, float_bits(0.0f), float_bits(4.0f)}), 5.0f);
    auto within = [&](float r1, float r2) {
        return run_f(MathUtil_GetDistanceIfWithinRadius, {0.0f, 0.0f, float_bits(0.0f), float_bits(r1), float_bits(3.0f),
                                                          float_bits(4.0f), float_bits(0.0f), float_bits(r2)});
    };
    EXPECT_EQ(within(2.0f, 3.0f), 5.0f);  // exactly r1 + r2
    EXPECT_EQ(within(2.0f, 2.9f), -1.0f);
    poke<float>(0x80300000, 1.0f), poke<float>(0x80300004, 2.0f), poke<float>(0x80300008, 3.0f);
    poke<float>(0x80300010, 4.0f), poke<float>(0x80300014, 5.0f), poke<float>(0x80300018, 6.0f);
    // The component products are also summed: 4 + 10 + 18 = 32.
    EXPECT_EQ(run_f(MathUtil_MultiplyVec3fComponents, {0x80300000u, 0x80300010u}), 32.0f);
}

TEST_F(MathTest, SegmentMovesAtTheFramesSpeedAndLandsOnTheTarget) {
    const uint32_t seg = 0x80300100, px = 0x80300200, py = px + 4, pz = px + 8;
    poke<float>(FrameStep.addr, 2.0f);
    poke<float>(px, 0.0f), poke<float>(py, 0.0f), poke<float>(pz, 0.0f);
    // The target comes first, then the start. The segment stores the unit direction at +0, here 3
    // / 5 = 0.6, and the remaining distance at +0x18.
    run(func_800C3D70, {3.0f, 4.0f, float_bits(0.0f), float_bits(0.0f), float_bits(0.0f), float_bits(0.0f), seg});
    EXPECT_EQ(peek<float>(seg + 0x18), 5.0f);
    EXPECT_EQ(peek<float>(seg), 0.6f);
    auto step = [&](float speed) { return run(func_800C3F2C, {seg, px, py, pz, float_bits(speed)}); };
    // The distance moved is speed times FrameStep, 1 * 2, so x advances by 0.6 * 2 = 1.2 and 3
    // remain.
    EXPECT_EQ(step(1.0f), 1);  // 2 of 5
    EXPECT_FLOAT_EQ(peek<float>(px), 1.2f);
    EXPECT_FLOAT_EQ(peek<float>(seg + 0x18), 3.0f);
    EXPECT_EQ(step(10.0f), 1);  // overshoot: exactly on the target
    EXPECT_EQ(peek<float>(px), 3.0f);
    EXPECT_EQ(peek<float>(py), 4.0f);
    // The step that lands still returned 1; 0 comes only from the call after it, when no distance
    // is left.
    EXPECT_EQ(step(1.0f), 0);
    // Start equal to target: arrived at once.
    run(func_800C3D70, {1.0f, 1.0f, float_bits(1.0f), float_bits(1.0f), float_bits(1.0f), float_bits(1.0f), seg});
    EXPECT_EQ(peek<float>(seg + 0x18), 0.0f);
    EXPECT_EQ(step(1.0f), 0);
}

TEST_F(MathTest, GuRandomSequence) {
    poke<uint32_t>(RandomSeed.addr, 0);
    // With x = 4 * seed + 2, the next value is x * (x + 1) / 4: seed 1 gives 6 * 7 / 4 = 10, and
    // seed 10 gives 42 * 43 / 4 = 451.
    for (uint32_t expected : {1u, 10u, 451u, 815860u, 708256005u}) EXPECT_EQ(static_cast<uint32_t>(run(guRandom)), expected);
    // The final shift right by two clears the top two bits, which bounds every result below 2^30.
    for (int i = 0; i < 1000; ++i) EXPECT_LT(static_cast<uint32_t>(run(guRandom)), 1u << 30);
    poke<uint32_t>(RandomSeed.addr, 0x12345678);
    const int32_t a = run(guRandom);
    // This seed differs from the previous one only in its top two bits, which the multiplication
    // by 4 shifts out.
    poke<uint32_t>(RandomSeed.addr, 0xD2345678);
    EXPECT_EQ(run(guRandom), a);
}

TEST(MipsMathTest, DivisionAndConversionsAreDefined) {
    // C++ leaves these divisions undefined, so the helpers fix the results: a zero divisor gives
    // -1 for a positive dividend, 1 for a negative one, and the dividend itself as remainder.
    EXPECT_EQ(div_s32(7, 0), -1);
    EXPECT_EQ(div_s32(-7, 0), 1);
    EXPECT_EQ(rem_s32(-7, 0), -7);
    EXPECT_EQ(div_s32(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(rem_s32(INT32_MIN, -1), 0);
    EXPECT_EQ(div_u32(7, 0), 0xFFFFFFFFu);
    EXPECT_EQ(wrap_add(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(trunc_w(-1.9f), -1);
    // 3.0e9 exceeds INT32_MAX. The plain conversion returns INT32_MIN for it, while the saturating
    // one clamps to the nearer limit.
    EXPECT_EQ(trunc_w(3.0e9f), INT32_MIN);
    EXPECT_EQ(trunc_w_saturate(3.0e9f), INT32_MAX);
    EXPECT_EQ(trunc_w_saturate(-3.0e9f), INT32_MIN);
    EXPECT_EQ(trunc_w_saturate(NAN), 0);
}

}  // namespace
