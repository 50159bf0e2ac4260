#pragma once

// The motion history of one matrix that game-frame matching paired between two consecutive game
// frames (a world transform or a scene's view). Matching advances it once per game frame; the
// interpolation processors ask it for the matrix of each in-between frame.

#include <cstdint>

#include "prism/common/math_types.h"
#include "prism/common/matrix_math.h"

namespace Prism {

struct RigidBody {
    // The last two decompositions, written alternately; `latestDecomposition` is the newer slot.
    DecomposedTransform decompositions[2];
    float4 linearVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    // Kept for rotation mode 2; nothing reads it.
    float rotationAngle = 0.0f;
    uint8_t latestDecomposition = 0;
    bool interpolateLinear = false;
    bool interpolateRotation = false;
    bool interpolateScale = false;
    bool interpolateSkew = false;
    bool interpolatePerspective = false;
    bool decompositionEnabled = true;

    // Modes: 0 off, 1 always, 2 decided from the motion. Always previous matrix first.
    void updateLinear(const float4x4 &previous, const float4x4 &current, uint8_t mode);
    void updateAngular(const float4x4 &previous, const float4x4 &current, uint8_t rotationMode, uint8_t scaleMode,
                       uint8_t skewMode);
    void updatePerspective(const float4x4 &previous, const float4x4 &current, uint8_t mode);
    void updateDecomposition(const float4x4 &current, bool decompose);
    // The matrix at weight t (0 previous, 1 current).
    float4x4 lerp(float t, const float4x4 &previous, const float4x4 &current, bool slerp) const;
};

struct TransformMatchResult {
    float projectedDistance = 0.0f;
    bool valid = false;
    float translationDistance = 0.0f;
    float rotationDifference = 0.0f;
};

// How likely two world transforms of consecutive game frames are one object; `body` (the
// previous transform's history, may be null) predicts where it should have moved.
TransformMatchResult computeTransformMatch(const float4x4 &curWorld, const float4x4 &curViewProj,
                                           const float4x4 &prevWorld, const float4x4 &prevViewProj,
                                           const RigidBody *body);

// What the match score needs of one transform on its own, so that a transform compared with
// many others is prepared once. Comparing two prepared transforms gives exactly the result of
// computeTransformMatch.
struct TransformMatchPoint {
    float determinant = 0.0f;
    float3 translation;
    float3 projected;  // clip position of the translation, divided by w unless w is about 0
    float3 axes[3];    // the upper 3x3 rows, normalized
};
TransformMatchPoint transformMatchPoint(const float4x4 &world, const float4x4 &viewProj);
// Where the previous transform is expected now: its translation moved by the body's velocity.
float3 predictedTranslation(const TransformMatchPoint &previous, const RigidBody *body);
TransformMatchResult compareTransformMatchPoints(const TransformMatchPoint &current, const TransformMatchPoint &previous,
                                                 const float3 &predicted);

} // namespace Prism
