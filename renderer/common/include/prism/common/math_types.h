/*
 * Brings the pmath vector and matrix types into Prism and adds a 3x3 matrix, a quaternion and a
 * product that takes vectors as rows, on the left of the matrix.
 */
#pragma once

#include "prism_math/matrix.h"

namespace Prism {

using pmath::float2;
using pmath::float3;
using pmath::float4;
using pmath::float4x4;

// Three rows of three floats.
struct float3x3 {
    // Identity unless rows are given.
    float3 rows[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    constexpr float3x3() = default;
    constexpr float3x3(float3 r0, float3 r1, float3 r2) : rows{r0, r1, r2} {}
    constexpr float3 &operator[](int i) { return rows[i]; }
    constexpr const float3 &operator[](int i) const { return rows[i]; }
};

struct quaternion {
    // The default is the identity rotation.
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// Row vector times 3x3 matrix.
constexpr float3 mul(const float3 &v, const float3x3 &m) { return m[0] * v.x + m[1] * v.y + m[2] * v.z; }

using pmath::mul;

} // namespace Prism
