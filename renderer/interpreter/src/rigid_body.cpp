/*
 * Decides which parts of an object's motion are interpolated between two frames, builds the
 * in-between matrix, and measures how well two transforms match. The update methods leave flags,
 * velocity and the last two decompositions in the body, and lerp reads them, so they must run
 * first for the same pair of frames. Matching reduces each world matrix to a small point and
 * compares two of them, with the body's linear velocity predicting where the object should be.
 * Matrices hold their axes in rows 0 to 2 and their translation in row 3.
 */
#include "prism/interpreter/rigid_body.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Prism {

namespace {

float length3(const float4 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float determinant3x3(const float3x3 &m) { return pmath::dot(m[0], pmath::cross(m[1], m[2])); }

// Inverse by cofactors over the determinant.
float3x3 inverse3x3(const float3x3 &m) {
    // The determinant must not be zero, as inv divides by it. The code here passes only matrices
    // that come from rotationFrom3x3.
    const float3 c0 = pmath::cross(m[1], m[2]);
    const float3 c1 = pmath::cross(m[2], m[0]);
    const float3 c2 = pmath::cross(m[0], m[1]);
    const float inv = 1.0f / pmath::dot(m[0], c0);
    // Columns of the inverse are the cofactor rows.
    return {float3(c0.x, c1.x, c2.x) * inv, float3(c0.y, c1.y, c2.y) * inv, float3(c0.z, c1.z, c2.z) * inv};
}

// Each row of a is multiplied by b, so with row vectors the result applies a first and then b.
float3x3 mul3x3(const float3x3 &a, const float3x3 &b) { return {mul(a[0], b), mul(a[1], b), mul(a[2], b)}; }

quaternion hamilton(const quaternion &a, const quaternion &b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

float dot4(const quaternion &a, const quaternion &b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

} // namespace

// Mode 1 turns interpolation on and modes other than 1 and 2 turn it off; both clear the velocity.
// Mode 2 compares the new step with the stored one, to tell steady motion from a jump.
void RigidBody::updateLinear(const float4x4 &previous, const float4x4 &current, uint8_t mode) {
    if (mode != 2) {
        interpolateLinear = (mode == 1);
        linearVelocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const float4 d = current[3] - previous[3];
    // This is a reference to the member, so everything that needs the old velocity must be
    // computed before linearVelocity is assigned below.
    const float4 &v = linearVelocity;
    const float lv = std::max(1e-6f, length3(v));
    const float ld = std::max(1e-6f, length3(d));
    const float c = (v.x / lv) * (d.x / ld) + (v.y / lv) * (d.y / ld) + (v.z / lv) * (d.z / ld);
    // Dividing by the cosine punishes a change of direction. After a step of (10,0,0), the same
    // step again gives r = 10 and r / lv = 1, which interpolates. A step of (-10,0,0) has its
    // cosine raised to 1e-6, so r is about 1e7 and both tests fail.
    const float r = length3(d) / std::max(1e-6f, c);
    linearVelocity = d;
    interpolateLinear = (r < 5.0f) || (r / lv < 10.0f);
}

void RigidBody::updateAngular(const float4x4 &previous, const float4x4 &current, uint8_t rotationMode, uint8_t scaleMode,
                              uint8_t skewMode) {
    interpolateScale = (scaleMode == 1);
    interpolateSkew = (skewMode == 1);
    if (rotationMode != 2) {
        rotationAngle = 0.0f;
        interpolateRotation = (rotationMode == 1);
        return;
    }
    const float3x3 r0 = rotationFrom3x3(extract3x3(previous));
    const float3x3 r1 = rotationFrom3x3(extract3x3(current));
    // The trace of a rotation is 1 + 2 cos(angle), here for the turn that leads from r0 to r1. A
    // quarter turn has trace 1, and acos(0) gives pi/2.
    rotationAngle = std::acos((traceFrom3x3(mul3x3(r1, inverse3x3(r0))) - 1.0f) * 0.5f);
    interpolateRotation = true;
    if (scaleMode == 2) interpolateScale = true;
    if (skewMode == 2) interpolateSkew = true;
}

void RigidBody::updatePerspective(const float4x4 &, const float4x4 &, uint8_t mode) { interpolatePerspective = (mode == 1); }

// Flips between two slots: if the latest is 0, the new result goes into 1 and slot 0 becomes the
// older one. Call it once per frame step, since a second call would push out the previous frame.
void RigidBody::updateDecomposition(const float4x4 &current, bool decompose) {
    const uint8_t s = uint8_t(1 - latestDecomposition);
    decompositions[s] = decompose ? DecomposedTransform(current) : DecomposedTransform();
    latestDecomposition = s;
    decompositionEnabled = decompose;
}

// The matrices passed in serve only the component-wise fallback. The decomposed path works from
// the two stored slots, so these must belong to the same frames.
float4x4 RigidBody::lerp(float t, const float4x4 &previous, const float4x4 &current, bool slerp) const {
    const DecomposedTransform &older = decompositions[1 - latestDecomposition];
    const DecomposedTransform &newer = decompositions[latestDecomposition];
    if (!decompositionEnabled || !older.valid || !newer.valid) {
        return lerpMatrixComponents(previous, current, interpolateLinear, interpolateRotation, interpolatePerspective, t);
    }
    DecomposedTransform a = older;
    const DecomposedTransform &b = newer;
    if (a.negativeDeterminant != b.negativeDeterminant) {
        // One of the two is mirrored: take the half-turn of the older rotation closest to the
        // newer one, moving the mirror into the two other scale axes.
        const float s = std::sin(float(M_PI) * 0.5f), c = std::cos(float(M_PI) * 0.5f);
        const quaternion halfTurns[3] = {{s, 0, 0, c}, {0, s, 0, c}, {0, 0, s, c}};
        // Opposite quaternions stand for the same rotation, hence the absolute value. The
        // unchanged rotation sets the mark to beat, so a half-turn is taken only if it is closer.
        float best = std::fabs(dot4(older.rotation, b.rotation));
        for (int k = 0; k < 3; k++) {
            const quaternion q = hamilton(older.rotation, halfTurns[k]);
            const float d = std::fabs(dot4(q, b.rotation));
            if (d > best) {
                best = d;
                a.rotation = q;
                // A half-turn about axis k negates the other two axes, and negating their scales
                // cancels that. For k = 0, a scale of (2,3,4) becomes (2,-3,-4).
                a.scale = -older.scale;
                a.scale[k] = older.scale[k];
            }
        }
    }
    const DecomposedTransform r = lerpTransforms(a, b, t, interpolateLinear, interpolateRotation, interpolateScale,
                                                 interpolateSkew, interpolatePerspective, slerp);
    return recomposeMatrix(r.rotation, r.scale, r.skew, r.translation, r.perspective);
}

TransformMatchPoint transformMatchPoint(const float4x4 &world, const float4x4 &viewProj) {
    TransformMatchPoint p;
    p.determinant = determinant3x3(extract3x3(world));
    p.translation = world[3].xyz();
    const float4 clip = mul(world[3], viewProj);
    // With w close to zero the division would blow up, so the undivided coordinates are kept.
    p.projected = std::fabs(clip.w) < 1e-6f ? clip.xyz() : clip.xyz() / clip.w;
    for (int k = 0; k < 3; k++) p.axes[k] = pmath::normalize(world[k].xyz());
    return p;
}

// Without a body the object is expected to stay where it was.
float3 predictedTranslation(const TransformMatchPoint &previous, const RigidBody *body) {
    return body != nullptr ? previous.translation + body->linearVelocity.xyz() : previous.translation;
}

TransformMatchResult compareTransformMatchPoints(const TransformMatchPoint &current, const TransformMatchPoint &previous,
                                                 const float3 &predicted) {
    TransformMatchResult result;
    // Opposite signs mean that just one of the two is mirrored, which rules out a match. FLT_MAX
    // keeps the result behind real distances if only those are compared.
    if (current.determinant * previous.determinant < 0.0f) {
        result.projectedDistance = result.translationDistance = result.rotationDifference = FLT_MAX;
        result.valid = false;
        return result;
    }
    result.translationDistance = pmath::length(current.translation - predicted);
    result.projectedDistance = pmath::length(current.projected - previous.projected);
    float difference = 0.0f;
    // Equal axes add 0, a quarter turn about one axis gives 2 in total and a half-turn gives 4.
    for (int k = 0; k < 3; k++) difference += 1.0f - pmath::dot(current.axes[k], previous.axes[k]);
    result.rotationDifference = difference;
    result.valid = true;
    return result;
}

// The prediction affects only the translation distance; the projected distance is measured from
// the previous position as it was.
TransformMatchResult computeTransformMatch(const float4x4 &curWorld, const float4x4 &curViewProj, const float4x4 &prevWorld,
                                           const float4x4 &prevViewProj, const RigidBody *body) {
    const TransformMatchPoint previous = transformMatchPoint(prevWorld, prevViewProj);
    return compareTransformMatchPoints(transformMatchPoint(curWorld, curViewProj), previous,
                                       predictedTranslation(previous, body));
}

} // namespace Prism
