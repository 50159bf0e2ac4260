#include <gtest/gtest.h>

#include "prism_math/matrix.h"

using namespace pmath;

TEST(Math, RowVectorTransformsComposeLeftToRight) {
    // Scale first, then translate: with row vectors that is mul(S, T).
    const float4x4 m = mul(float4x4::scale(2, 3, 4), float4x4::translation(10, 20, 30));
    const float4 p = mul(float4(1, 1, 1, 1), m);
    EXPECT_EQ(p, float4(12, 23, 34, 1));
    // Column form is the transposed product.
    EXPECT_EQ(mul(transpose(m), float4(1, 1, 1, 1)), p);
    // Directions (w = 0) ignore translation.
    EXPECT_EQ(mul(float4(1, 0, 0, 0), m), float4(2, 0, 0, 0));
}

TEST(Math, InverseRoundTripsAndRefusesSingular) {
    const float4x4 m = mul(mul(float4x4::scale(2, 0.5f, 4), float4x4::translation(-3, 7, 1)), float4x4{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    float4x4 inv;
    ASSERT_TRUE(inverse(m, inv));
    const float4x4 id = mul(m, inv);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) EXPECT_NEAR(id[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
    }
    float4x4 untouched = float4x4::translation(1, 2, 3);
    EXPECT_FALSE(inverse(float4x4::scale(1, 0, 1), untouched));
    EXPECT_EQ(untouched[3], float4(1, 2, 3, 1));
}

TEST(Math, VectorIntrinsics) {
    EXPECT_EQ(cross(float3(1, 0, 0), float3(0, 1, 0)), float3(0, 0, 1));
    EXPECT_FLOAT_EQ(length(float3(3, 4, 0)), 5.0f);
    EXPECT_EQ(normalize(float2(0, 5)), float2(0, 1));
    EXPECT_EQ(clamp(float4(-1, 0.5f, 2, 1), 0.0f, 1.0f), float4(0, 0.5f, 1, 1));
    EXPECT_EQ(lerp(float2(0, 10), float2(10, 20), 0.5f), float2(5, 15));
    EXPECT_EQ(uint2(7, 9) / 2u, uint2(3, 4));
    EXPECT_EQ(min(int3(1, 5, -2), int3(3, 2, -7)), int3(1, 2, -7));
    float4 v(1, 2, 3, 4);
    v[2] = 9;
    EXPECT_EQ(v.xyz(), float3(1, 2, 9));
}
