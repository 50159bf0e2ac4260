/*
 * Declares the matrix helpers around frame interpolation: building, classifying, comparing,
 * inverting and blending transforms. Matrices can be blended directly with the lerpMatrix
 * functions or by parts. For the latter, decomposeMatrix yields the parts that DecomposedTransform
 * holds, lerpTransforms combines two such sets, and recomposeMatrix takes the parts to give a
 * matrix again.
 */
#pragma once

#include <cstdint>

#include "prism/common/math_types.h"

namespace Prism {

// A matrix split into the parts frame interpolation blends separately.
struct DecomposedTransform {
    // All zero, unlike the quaternion's own identity default, so a default-constructed transform
    // holds no usable rotation; `valid` is false to match.
    quaternion rotation{0, 0, 0, 0};
    float3 scale;
    float3 skew;
    float3 translation;
    float4 perspective;
    bool negativeDeterminant = false;
    bool valid = false;

    DecomposedTransform() = default;
    explicit DecomposedTransform(const float4x4 &m);
};

float sqr(float x);
bool epsilonEqual(float a, float b);
float3 vecCombine(const float3 &a, const float3 &b, float as, float bs);
float3 vecScale(const float3 &v, float s);
// The caller owns the state, so separate sequences need separate variables and threads must not
// share one unguarded.
float pseudoRandom(uint32_t &state);
float3 barycentricCoordinates(float2 p, float2 a, float2 b, float2 c);

float4x4 matrixScale(float s);
float4x4 matrixScale(const float3 &s);
float4x4 matrixTranslation(const float3 &t);
float3x3 matrixRotationX(float a);
float3x3 matrixRotationY(float a);
float3x3 matrixRotationZ(float a);
float3x3 extract3x3(const float4x4 &m);
float3x3 rotationFrom3x3(const float3x3 &m);
float traceFrom3x3(const float3x3 &m);

bool matrixIsNaN(const float4x4 &m);
bool isMatrixAffine(const float4x4 &m);
bool isMatrixIdentity(const float4x4 &m);
bool isMatrixViewProj(const float4x4 &m);
float matrixDifference(const float4x4 &a, const float4x4 &b);
float nearPlaneFromProj(const float4x4 &p);
float farPlaneFromProj(const float4x4 &p);
float fovFromProj(const float4x4 &p);

// General inverse by cofactors over the determinant; a singular matrix gives non-finite values.
float4x4 inverseMatrix(const float4x4 &m);

float4x4 lerpMatrix(const float4x4 &a, const float4x4 &b, float t);
float4x4 lerpMatrix3x3(const float4x4 &a, const float4x4 &b, float t);
float4x4 lerpMatrixComponents(const float4x4 &a, const float4x4 &b, bool lerpTranslation, bool lerpRotationScale,
                              bool lerpPerspective, float t);
void matrixDecomposeViewProj(const float4x4 &viewProj, float4x4 &view, float4x4 &proj);
// Results come back through the references; the bool has to be looked at before they are used.
bool decomposeMatrix(const float4x4 &m, quaternion &rotation, float3 &scale, float3 &skew, float3 &translation,
                     float4 &perspective, bool &negativeDeterminant);
// Takes neither `negativeDeterminant` nor `valid`, so a caller holding a DecomposedTransform has
// to consider those itself.
float4x4 recomposeMatrix(const quaternion &rotation, const float3 &scale, const float3 &skew, const float3 &translation,
                         const float4 &perspective);
// Each part has its own switch, and `slerpRotation` is separate from `lerpRotation`.
DecomposedTransform lerpTransforms(const DecomposedTransform &a, const DecomposedTransform &b, float t,
                                   bool lerpTranslation, bool lerpRotation, bool lerpScale, bool lerpSkew,
                                   bool lerpPerspective, bool slerpRotation);

} // namespace Prism
