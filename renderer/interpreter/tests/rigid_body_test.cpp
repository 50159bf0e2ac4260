// Rigid-body interpolation: when each component of a matched matrix's change is interpolated,
// the matrices drawn in between, and the score that pairs world transforms.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "prism/interpreter/rigid_body.h"

namespace Prism {
namespace {

float4x4 translation(float x, float y, float z) { return matrixTranslation({x, y, z}); }

void expectMatrixNear(const float4x4 &a, const float4x4 &b, float tolerance, const char *what) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) EXPECT_NEAR(a[i][j], b[i][j], tolerance) << what << " [" << i << "][" << j << "]";
    }
}

TEST(RigidBody, TranslationFollowsTheModeAndTheVelocity) {
    struct Case {
        const char *name;
        uint8_t mode;
        float previousVelocity, displacement;
        bool interpolated;
        float velocityAfter;
    };
    const Case cases[] = {
        {"always, large step", 1, 0, 1000, true, 0},
        {"never, small step", 0, 0, 1, false, 0},
        {"steady motion", 2, 1, 3, true, 3},
        {"large step, fast before", 2, 5, 40, true, 40},
        {"large step, slow before", 2, 1, 40, false, 40},
        {"reversed motion", 2, 1, -3, false, -3},
        {"fresh body", 2, 0, 3, false, 3},
        {"fresh body, tiny step", 2, 0, 4e-6f, true, 4e-6f},
    };
    for (const Case &c : cases) {
        RigidBody body;
        body.linearVelocity = float4(c.previousVelocity, 0, 0, 0);
        body.updateLinear(translation(0, 0, 0), translation(c.displacement, 0, 0), c.mode);
        EXPECT_EQ(body.interpolateLinear, c.interpolated) << c.name;
        EXPECT_FLOAT_EQ(body.linearVelocity.x, c.velocityAfter) << c.name;
    }
}

TEST(RigidBody, RotationScaleSkewAndPerspectiveModes) {
    struct Case {
        uint8_t rotation, scale, skew, perspective;
        bool interpolateRotation, interpolateScale, interpolateSkew, interpolatePerspective;
    };
    const Case cases[] = {
        {2, 2, 2, 2, true, true, true, false},
        {1, 2, 2, 1, true, false, false, true},
        {0, 1, 1, 0, false, true, true, false},
        {2, 0, 0, 0, true, false, false, false},
    };
    float4x4 turned;
    const float3x3 r = matrixRotationZ(float(M_PI) / 2);
    for (int i = 0; i < 3; i++) turned[i] = float4(r[i], 0);
    for (const Case &c : cases) {
        RigidBody body;
        body.updateAngular(float4x4(), turned, c.rotation, c.scale, c.skew);
        body.updatePerspective(float4x4(), turned, c.perspective);
        const int mode = c.rotation * 1000 + c.scale * 100 + c.skew * 10 + c.perspective;
        EXPECT_EQ(body.interpolateRotation, c.interpolateRotation) << mode;
        EXPECT_EQ(body.interpolateScale, c.interpolateScale) << mode;
        EXPECT_EQ(body.interpolateSkew, c.interpolateSkew) << mode;
        EXPECT_EQ(body.interpolatePerspective, c.interpolatePerspective) << mode;
        EXPECT_NEAR(body.rotationAngle, c.rotation == 2 ? float(M_PI) / 2 : 0.0f, 1e-5f) << mode;
    }
}

TEST(RigidBody, LerpBlendsDecompositionsOnlyAfterTwoValidOnes) {
    const float4x4 a = translation(0, 0, 0), b = translation(10, 0, 0);
    RigidBody fresh;
    expectMatrixNear(fresh.lerp(0.3f, a, b, true), b, 0, "a fresh body draws the current matrix");

    RigidBody body;
    body.updateLinear(a, b, 1);
    body.updateDecomposition(a, true);
    body.updateDecomposition(b, true);
    expectMatrixNear(body.lerp(0.25f, a, b, true), translation(2.5f, 0, 0), 1e-5f, "decomposed");

    // Not decomposing falls back to blending the elements, until two valid decompositions are
    // stored again. The element-wise path reads the matrix arguments; the other ignores them.
    const float4x4 elsewhere = translation(100, 0, 0);
    body.updateDecomposition(b, false);
    expectMatrixNear(body.lerp(0.5f, elsewhere, b, true), translation(55, 0, 0), 1e-4f, "element-wise");
    body.updateDecomposition(b, true);
    expectMatrixNear(body.lerp(0.5f, elsewhere, b, true), translation(55, 0, 0), 1e-4f, "one valid decomposition");
    body.updateDecomposition(b, true);
    expectMatrixNear(body.lerp(0.5f, elsewhere, b, true), b, 1e-5f, "two valid decompositions");
}

TEST(RigidBody, MirroredChangeKeepsTheRotation) {
    // Unmirrored to mirrored: the older rotation takes the half turn that matches the newer one,
    // so only the mirrored axis blends through 0 and the halfway matrix is the element-wise
    // midpoint. Without it the rotation would swing a quarter turn and every axis collapse.
    for (const float3 mirror : {float3(-1, 1, 1), float3(1, -1, 1), float3(1, 1, -1)}) {
        const float4x4 plain, mirrored = matrixScale(mirror);
        RigidBody body;
        body.updateAngular(plain, mirrored, 1, 1, 1);
        body.updateDecomposition(plain, true);
        body.updateDecomposition(mirrored, true);
        expectMatrixNear(body.lerp(0.0f, plain, mirrored, true), plain, 1e-5f, "start");
        expectMatrixNear(body.lerp(1.0f, plain, mirrored, true), mirrored, 1e-5f, "end");
        expectMatrixNear(body.lerp(0.5f, plain, mirrored, true), lerpMatrix(plain, mirrored, 0.5f), 1e-5f, "halfway");
    }
}

TEST(RigidBody, TransformMatchScores) {
    const float4x4 id;
    const TransformMatchResult self = computeTransformMatch(translation(1, 2, 3), id, translation(1, 2, 3), id, nullptr);
    EXPECT_TRUE(self.valid);
    EXPECT_EQ(self.translationDistance, 0.0f);
    EXPECT_EQ(self.projectedDistance, 0.0f);
    EXPECT_NEAR(self.rotationDifference, 0.0f, 1e-6f);

    const TransformMatchResult mirror = computeTransformMatch(id, id, matrixScale(float3(1, -1, 1)), id, nullptr);
    EXPECT_FALSE(mirror.valid);
    EXPECT_EQ(mirror.translationDistance, FLT_MAX);
    EXPECT_EQ(mirror.projectedDistance, FLT_MAX);
    EXPECT_EQ(mirror.rotationDifference, FLT_MAX);

    // The body's velocity predicts the move; the projected distance compares the unpredicted
    // previous position.
    RigidBody moving;
    moving.linearVelocity = float4(4, 0, 0, 0);
    const TransformMatchResult predicted = computeTransformMatch(translation(4, 0, 0), id, translation(0, 0, 0), id, &moving);
    EXPECT_EQ(predicted.translationDistance, 0.0f);
    EXPECT_FLOAT_EQ(predicted.projectedDistance, 4.0f);

    // A clip w of 0 leaves the position undivided; a w of 2 halves it.
    float4x4 flatW = id, halfW = id;
    flatW[3].w = 0;
    halfW[3].w = 2;
    EXPECT_FLOAT_EQ(computeTransformMatch(translation(6, 0, 0), flatW, translation(0, 0, 0), halfW, nullptr).projectedDistance, 6.0f);
    EXPECT_FLOAT_EQ(computeTransformMatch(translation(0, 0, 0), flatW, translation(6, 0, 0), halfW, nullptr).projectedDistance, 3.0f);
}

} // namespace
} // namespace Prism
