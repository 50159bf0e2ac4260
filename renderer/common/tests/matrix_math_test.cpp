/*
 * Tests the matrix helpers: builders, classification, blending, splitting a view-projection
 * product, and decomposing transforms so they can be interpolated and put back together. Vectors
 * are rows, so translation sits in row 3 and mul(a, b) applies a first. Results are compared
 * exactly where the arithmetic allows it and with a tolerance after rotations, and several cases
 * feed zero or singular input to pin the fallback.
 */
#include "prism/common/matrix_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Prism {
namespace {

void expectMatrixNear(const float4x4 &a, const float4x4 &b, float tolerance) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) EXPECT_NEAR(a[i][j], b[i][j], tolerance) << i << "," << j;
    }
}

TEST(MatrixMathTest, ScalarsAndBuilders) {
    uint32_t state = 0;
    // The state advances before it is used, and the result is the low 24 bits of the new state
    // over 2^24, which keeps it below 1.
    EXPECT_FLOAT_EQ(pseudoRandom(state), float(0x6EF35F) / 16777216.0f);
    EXPECT_EQ(state, 0x3C6EF35Fu);
    const float3 bc = barycentricCoordinates({0.25f, 0.5f}, {0, 0}, {1, 0}, {0, 1});
    EXPECT_FLOAT_EQ(bc.x, 0.25f);
    EXPECT_FLOAT_EQ(bc.y, 0.5f);
    EXPECT_TRUE(epsilonEqual(1.0f, 1.0f + 1e-8f));
    EXPECT_FALSE(epsilonEqual(1.0f, 1.001f));
    EXPECT_FLOAT_EQ(sqr(3.0f), 9.0f);
    EXPECT_EQ(vecCombine({1, 2, 3}, {1, 0, 0}, 2, 3), float3(5, 4, 6));
    // The second argument is the wanted length, not a factor: (3, 0, 4) has length 5, so z becomes
    // 8.
    EXPECT_FLOAT_EQ(vecScale({3, 0, 4}, 10).z, 8.0f);
    const float4x4 t = matrixTranslation({1, 2, 3});
    EXPECT_EQ(t[3], float4(1, 2, 3, 1));
    EXPECT_EQ(matrixScale(2.0f)[1], float4(0, 2, 0, 0));
    const float3x3 rz = matrixRotationZ(float(M_PI / 2));
    // The suffixes do not follow the usual axes: matrixRotationZ puts its sine between y and z,
    // and matrixRotationX between x and y.
    EXPECT_NEAR(rz[1].z, -1.0f, 1e-6f);
    EXPECT_NEAR(matrixRotationY(float(M_PI / 2))[0].z, 1.0f, 1e-6f);
    EXPECT_NEAR(matrixRotationX(float(M_PI / 2))[1].x, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(traceFrom3x3(extract3x3(matrixScale(float3(1, 2, 3)))), 6.0f);
    // The scale is divided out, so row 2 goes from length 3 to length 1.
    EXPECT_FLOAT_EQ(rotationFrom3x3(extract3x3(matrixScale(float3(1, 2, 3))))[2].z, 1.0f);
}

TEST(MatrixMathTest, Classification) {
    float4x4 m;
    EXPECT_TRUE(isMatrixIdentity(m));
    EXPECT_TRUE(isMatrixAffine(m));
    // With the rest of the matrix at identity, both 1 and 0 in [3][3] are refused and 0.5 is
    // accepted.
    EXPECT_FALSE(isMatrixViewProj(m));
    m[3][3] = 0.0f;
    EXPECT_FALSE(isMatrixViewProj(m));
    m[3][3] = 0.5f;
    EXPECT_TRUE(isMatrixViewProj(m));
    EXPECT_FALSE(isMatrixAffine(m));
    EXPECT_FLOAT_EQ(matrixDifference(m, float4x4()), 0.5f);
    m[1][2] = NAN;
    EXPECT_TRUE(matrixIsNaN(m));
    float4x4 zero;
    for (int i = 0; i < 4; i++) zero[i] = float4(0);
    // A zero projection gives small positive planes instead of a division by zero, so callers get
    // finite numbers.
    EXPECT_FLOAT_EQ(nearPlaneFromProj(zero), 1e-5f);
    EXPECT_FLOAT_EQ(farPlaneFromProj(zero), 1e-4f);
    EXPECT_FLOAT_EQ(fovFromProj(float4x4()), 0.01f);
}

TEST(MatrixMathTest, Lerps) {
    const float4x4 a = matrixTranslation({0, 0, 0});
    float4x4 b = matrixTranslation({10, 20, 30});
    b[0][0] = 3.0f;
    b[0][3] = 1.0f;
    EXPECT_EQ(lerpMatrix(a, b, 0.5f)[3], float4(5, 10, 15, 1));
    EXPECT_FLOAT_EQ(lerpMatrix3x3(a, b, 0.5f)[0][0], 2.0f);
    // Only the upper 3x3 part is blended; the translation row is taken whole from b.
    EXPECT_EQ(lerpMatrix3x3(a, b, 0.5f)[3], b[3]);
    // Components that are switched off come from b, not from a: the translation is halfway at 5,
    // while [0][0] stays 3.
    const float4x4 onlyTranslation = lerpMatrixComponents(a, b, true, false, false, 0.5f);
    EXPECT_FLOAT_EQ(onlyTranslation[3][0], 5.0f);
    EXPECT_FLOAT_EQ(onlyTranslation[0][0], 3.0f);
    EXPECT_FLOAT_EQ(onlyTranslation[0][3], 1.0f);
    const float4x4 perspective = lerpMatrixComponents(a, b, false, true, true, 0.5f);
    EXPECT_FLOAT_EQ(perspective[0][3], 0.5f);
    EXPECT_FLOAT_EQ(perspective[0][0], 2.0f);
    EXPECT_FLOAT_EQ(perspective[3][0], 10.0f);
}

TEST(MatrixMathTest, ViewProjSplit) {
    // view = translation, proj = a perspective projection; their product splits back.
    float4x4 proj;
    proj[0][0] = 1.5f;
    proj[1][1] = 2.0f;
    proj[2][2] = -1.01f;
    proj[2][3] = -1.0f;
    proj[3][2] = -2.0f;
    proj[3][3] = 0.0f;
    // A camera turned about y and moved: the split reads the depth row from column 3 of row 0.
    float4x4 view = matrixTranslation({1, -2, -5});
    const float3x3 turn = matrixRotationY(0.5f);
    for (int i = 0; i < 3; i++) view[i] = float4(turn[i], 0);
    float4x4 v, p;
    // The view comes first in the product because vectors are rows; swapping the factors would
    // describe a different transform.
    matrixDecomposeViewProj(mul(view, proj), v, p);
    expectMatrixNear(v, view, 1e-5f);
    expectMatrixNear(p, proj, 1e-5f);

    // With zero in both depth columns of row 0 there is nothing to derive a split from. The view
    // becomes identity and the projection takes the whole input, so their product still equals it.
    float4x4 degenerate;
    degenerate[0][2] = 0.0f;
    degenerate[0][3] = 0.0f;
    matrixDecomposeViewProj(degenerate, v, p);
    EXPECT_TRUE(isMatrixIdentity(v));
    expectMatrixNear(p, degenerate, 0.0f);
}

TEST(MatrixMathTest, DecomposeRecompose) {
    quaternion q;
    float3 scale, skew, translation;
    float4 perspective;
    // Starts as true so that the identity case proves the flag is written, not just left alone.
    bool negative = true;
    ASSERT_TRUE(decomposeMatrix(float4x4(), q, scale, skew, translation, perspective, negative));
    EXPECT_EQ(float4(q.x, q.y, q.z, q.w), float4(0, 0, 0, 1));
    EXPECT_EQ(scale, float3(1, 1, 1));
    EXPECT_EQ(skew, float3(0, 0, 0));
    EXPECT_EQ(translation, float3(0, 0, 0));
    EXPECT_EQ(perspective, float4(0, 0, 0, 1));
    EXPECT_FALSE(negative);
    expectMatrixNear(recomposeMatrix(q, scale, skew, translation, perspective), float4x4(), 0.0f);

    // A mirror negates all three scales and leaves the rest to the rotation: diag(-1, 1, 1) is -1
    // times diag(1, -1, -1), a half turn about x, hence the quaternion (1, 0, 0, 0).
    ASSERT_TRUE(decomposeMatrix(matrixScale(float3(-1, 1, 1)), q, scale, skew, translation, perspective, negative));
    EXPECT_TRUE(negative);
    EXPECT_EQ(scale, float3(-1, -1, -1));
    EXPECT_EQ(float4(q.x, q.y, q.z, q.w), float4(1, 0, 0, 0));

    // A rotated, scaled, translated matrix survives the round trip.
    float4x4 m = mul(mul(matrixScale(float3(2, 3, 4)), [] {
        float4x4 r;
        const float3x3 r3 = matrixRotationY(0.7f);
        for (int i = 0; i < 3; i++) r[i] = float4(r3[i], 0);
        return r;
    }()), matrixTranslation({5, 6, 7}));
    // The constructor runs the decomposition and records its success in valid, which has to be
    // checked before the parts are used.
    const DecomposedTransform d(m);
    ASSERT_TRUE(d.valid);
    expectMatrixNear(recomposeMatrix(d.rotation, d.scale, d.skew, d.translation, d.perspective), m, 1e-5f);

    // Failures leave the outputs as they were.
    float4x4 flat;
    flat[3][3] = 0.0f;
    // A marker value that neither failing call may overwrite. The first matrix has 0 in [3][3];
    // the second is singular because its y scale is 0.
    scale = float3(9, 9, 9);
    EXPECT_FALSE(decomposeMatrix(flat, q, scale, skew, translation, perspective, negative));
    EXPECT_FALSE(decomposeMatrix(matrixScale(float3(1, 0, 1)), q, scale, skew, translation, perspective, negative));
    EXPECT_EQ(scale, float3(9, 9, 9));
}

TEST(MatrixMathTest, TransformInterpolation) {
    const DecomposedTransform a(matrixTranslation({0, 0, 0}));
    const DecomposedTransform b(matrixTranslation({10, 0, 0}));
    // Both blending modes must agree when the two rotations are equal, where the angle between
    // them is zero.
    for (bool slerp : {false, true}) {
        const DecomposedTransform r = lerpTransforms(a, b, 0.3f, true, true, true, true, true, slerp);
        EXPECT_TRUE(r.valid);
        EXPECT_FLOAT_EQ(r.translation.x, 3.0f);
        EXPECT_FLOAT_EQ(r.rotation.w, 1.0f);
    }
    // With every component switched off the result is b, so the translation is 10 whatever the
    // weight.
    const DecomposedTransform none = lerpTransforms(a, b, 0.3f, false, false, false, false, false, false);
    EXPECT_TRUE(none.valid);
    EXPECT_FLOAT_EQ(none.translation.x, 10.0f);

    // Half-way between identity and a 90-degree turn is a 45-degree turn with either weight.
    float4x4 turned;
    const float3x3 r3 = matrixRotationY(float(M_PI / 2));
    for (int i = 0; i < 3; i++) turned[i] = float4(r3[i], 0);
    const DecomposedTransform c(turned);
    const DecomposedTransform lerped = lerpTransforms(a, c, 0.5f, false, true, false, false, false, false);
    // A quaternion's w is the cosine of half the angle, so 45 degrees gives cos(pi / 8). The
    // absolute value is taken because q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(lerped.rotation.w), std::cos(M_PI / 8), 1e-5);
    // The slerp weight sin(t theta) / sin(theta) is applied to a normalised linear blend.
    const DecomposedTransform slerped = lerpTransforms(a, c, 0.5f, false, true, false, false, false, true);
    // theta is the angle between the quaternions, pi / 4, half of the 90-degree turn. This makes k
    // about 0.541 and the expected w about 0.910, against 0.924 for the linear weight.
    const double k = std::sin(M_PI / 8) / std::sin(M_PI / 4);
    const double w = 1 + (std::sqrt(0.5) - 1) * k, y = std::sqrt(0.5) * k;
    EXPECT_NEAR(std::fabs(slerped.rotation.w), w / std::sqrt(w * w + y * y), 1e-5);
}

} // namespace
} // namespace Prism
