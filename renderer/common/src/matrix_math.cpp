#include "prism/common/matrix_math.h"

#include <cmath>

namespace Prism {

namespace {

constexpr float Epsilon = 1.1920929e-07f;

float length3(float a, float b, float c) { return std::sqrt(a * a + b * b + c * c); }

float determinant(const float4x4 &m) {
    float a[16];
    for (int i = 0; i < 16; i++) a[i] = m[i / 4][i % 4];
    const float c0 = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
                     a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    const float c4 = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
                     a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    const float c8 = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
                     a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    const float c12 = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
                      a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    return a[0] * c0 + a[1] * c4 + a[2] * c8 + a[3] * c12;
}

} // namespace

float sqr(float x) { return x * x; }

bool epsilonEqual(float a, float b) { return std::fabs(a - b) < Epsilon; }

float3 vecCombine(const float3 &a, const float3 &b, float as, float bs) { return a * as + b * bs; }

float3 vecScale(const float3 &v, float s) { return v * s / pmath::length(v); }

float pseudoRandom(uint32_t &state) {
    state = state * 1664525u + 1013904223u;
    return float(state & 0xFFFFFF) * (1.0f / 16777216.0f);
}

float3 barycentricCoordinates(float2 p, float2 a, float2 b, float2 c) {
    const float d = a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y);
    const float u = (a.y * c.x - a.x * c.y + p.x * (c.y - a.y) + p.y * (a.x - c.x)) / d;
    const float v = (a.x * b.y - b.x * a.y + p.x * (a.y - b.y) + p.y * (b.x - a.x)) / d;
    return {u, v, 0.0f};
}

float4x4 matrixScale(float s) { return float4x4::scale(s, s, s); }

float4x4 matrixScale(const float3 &s) { return float4x4::scale(s.x, s.y, s.z); }

float4x4 matrixTranslation(const float3 &t) { return float4x4::translation(t.x, t.y, t.z); }

float3x3 matrixRotationX(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
}

float3x3 matrixRotationY(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
}

float3x3 matrixRotationZ(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{1, 0, 0}, {0, c, -s}, {0, s, c}};
}

float3x3 extract3x3(const float4x4 &m) { return {m[0].xyz(), m[1].xyz(), m[2].xyz()}; }

float3x3 rotationFrom3x3(const float3x3 &m) {
    return {m[0] / pmath::length(m[0]), m[1] / pmath::length(m[1]), m[2] / pmath::length(m[2])};
}

float traceFrom3x3(const float3x3 &m) { return m[0].x + m[1].y + m[2].z; }

bool matrixIsNaN(const float4x4 &m) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (std::isnan(m[i][j])) return true;
        }
    }
    return false;
}

bool isMatrixAffine(const float4x4 &m) { return m[0].w == 0 && m[1].w == 0 && m[2].w == 0 && m[3].w == 1; }

bool isMatrixIdentity(const float4x4 &m) {
    const float4x4 id;
    for (int i = 0; i < 4; i++) {
        if (!(m[i] == id[i])) return false;
    }
    return true;
}

bool isMatrixViewProj(const float4x4 &m) {
    return std::fabs(m[3].w) >= 1e-6f && std::fabs(1.0f - m[3].w) >= 1e-6f;
}

float matrixDifference(const float4x4 &a, const float4x4 &b) {
    float sum = 0.0f;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) sum += std::fabs(a[i][j] - b[i][j]);
    }
    return sum;
}

float nearPlaneFromProj(const float4x4 &p) { return std::fmax(1e-5f, (p[3][3] + p[3][2]) / (p[2][2] + p[2][3])); }

float farPlaneFromProj(const float4x4 &p) { return std::fmax(1e-4f, (p[3][2] - p[3][3]) / (p[2][2] - p[2][3])); }

float fovFromProj(const float4x4 &p) { return std::fmax(0.01f, 2.0f * std::atan(-p[2][3] / p[1][1])); }

float4x4 inverseMatrix(const float4x4 &m) {
    float4x4 out;
    if (!pmath::inverse(m, out)) {
        const float nan = std::nanf("");
        for (int i = 0; i < 4; i++) out[i] = float4(nan);
    }
    return out;
}

float4x4 lerpMatrix(const float4x4 &a, const float4x4 &b, float t) {
    float4x4 r;
    for (int i = 0; i < 4; i++) r[i] = a[i] + (b[i] - a[i]) * t;
    return r;
}

float4x4 lerpMatrix3x3(const float4x4 &a, const float4x4 &b, float t) {
    float4x4 r = b;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) r[i][j] = a[i][j] + (b[i][j] - a[i][j]) * t;
    }
    return r;
}

float4x4 lerpMatrixComponents(const float4x4 &a, const float4x4 &b, bool lerpTranslation, bool lerpRotationScale,
                              bool lerpPerspective, float t) {
    float4x4 r = lerpRotationScale ? lerpMatrix3x3(a, b, t) : b;
    if (lerpTranslation) {
        for (int j = 0; j < 3; j++) r[3][j] = a[3][j] + (b[3][j] - a[3][j]) * t;
    }
    if (lerpPerspective) {
        for (int i = 0; i < 4; i++) r[i][3] = a[i][3] + (b[i][3] - a[i][3]) * t;
    }
    return r;
}

void matrixDecomposeViewProj(const float4x4 &viewProj, float4x4 &view, float4x4 &proj) {
    view = float4x4();
    proj = float4x4();
    proj[2][3] = -1.0f;
    proj[3][3] = 0.0f;
    for (int i = 0; i < 4; i++) view[i][2] = -viewProj[i][3];
    proj[2][2] = -viewProj[0][2] / viewProj[0][3];
    proj[3][2] = viewProj[3][2] - proj[2][2] * view[3][2];
    proj[0][0] = length3(viewProj[0][0], viewProj[1][0], viewProj[2][0]);
    proj[1][1] = length3(viewProj[0][1], viewProj[1][1], viewProj[2][1]);
    for (int i = 0; i < 4; i++) {
        view[i][0] = viewProj[i][0] / proj[0][0];
        view[i][1] = viewProj[i][1] / proj[1][1];
    }
    if (matrixIsNaN(view) || matrixIsNaN(proj)) {
        view = float4x4();
        proj = viewProj;
    }
}

bool decomposeMatrix(const float4x4 &m, quaternion &rotation, float3 &scale, float3 &skew, float3 &translation,
                     float4 &perspective, bool &negativeDeterminant) {
    const float w = m[3][3];
    if (std::fabs(w) < Epsilon) {
        return false;
    }
    float4x4 l;
    for (int i = 0; i < 4; i++) l[i] = m[i] / w;
    float4x4 p = l;
    p[0].w = 0.0f;
    p[1].w = 0.0f;
    p[2].w = 0.0f;
    p[3].w = 1.0f;
    if (std::fabs(determinant(p)) < Epsilon) {
        return false;
    }
    if (std::fabs(l[0].w) < Epsilon && std::fabs(l[1].w) < Epsilon && std::fabs(l[2].w) < Epsilon) {
        perspective = {0, 0, 0, 1};
    } else {
        const float4 r = {l[0].w, l[1].w, l[2].w, l[3].w};
        perspective = mul(r, pmath::transpose(inverseMatrix(p)));
    }
    translation = l[3].xyz();
    float3 row[3] = {l[0].xyz(), l[1].xyz(), l[2].xyz()};
    scale.x = pmath::length(row[0]);
    row[0] = row[0] / scale.x;
    skew.z = pmath::dot(row[0], row[1]);
    row[1] = row[1] - row[0] * skew.z;
    scale.y = pmath::length(row[1]);
    row[1] = row[1] / scale.y;
    skew.z = skew.z / scale.y;
    skew.y = pmath::dot(row[0], row[2]);
    row[2] = row[2] - row[0] * skew.y;
    skew.x = pmath::dot(row[1], row[2]);
    row[2] = row[2] - row[1] * skew.x;
    scale.z = pmath::length(row[2]);
    row[2] = row[2] / scale.z;
    skew.y = skew.y / scale.z;
    skew.x = skew.x / scale.z;
    negativeDeterminant = pmath::dot(row[0], pmath::cross(row[1], row[2])) < 0.0f;
    if (negativeDeterminant) {
        scale = -scale;
        for (auto &r : row) r = -r;
    }
    const float trace = row[0].x + row[1].y + row[2].z;
    float q[4];
    if (trace > 0.0f) {
        const float root = std::sqrt(trace + 1.0f);
        q[3] = 0.5f * root;
        const float f = 0.5f / root;
        q[0] = f * (row[1][2] - row[2][1]);
        q[1] = f * (row[2][0] - row[0][2]);
        q[2] = f * (row[0][1] - row[1][0]);
    } else {
        static constexpr int next[3] = {1, 2, 0};
        int i = row[1].y > row[0].x ? 1 : 0;
        int j, k;
        if (row[2].z > row[i][i]) {
            i = 2;
            j = 0;
            k = 1;
        } else {
            j = next[i];
            k = next[j];
        }
        const float root = std::sqrt(row[i][i] - row[j][j] - row[k][k] + 1.0f);
        q[i] = 0.5f * root;
        const float f = 0.5f / root;
        q[j] = f * (row[i][j] + row[j][i]);
        q[k] = f * (row[i][k] + row[k][i]);
        q[3] = f * (row[j][k] - row[k][j]);
    }
    rotation = {q[0], q[1], q[2], q[3]};
    return true;
}

float4x4 recomposeMatrix(const quaternion &rotation, const float3 &scale, const float3 &skew, const float3 &translation,
                         const float4 &perspective) {
    float4x4 m;
    m[0].w = perspective.x;
    m[1].w = perspective.y;
    m[2].w = perspective.z;
    m[3].w = perspective.w;
    m[3] = m[0] * translation.x + m[1] * translation.y + m[2] * translation.z + m[3];
    const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
    const float4x4 q = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0},
                        {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0},
                        {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0},
                        {0, 0, 0, 1}};
    m = mul(q, m);
    if (std::fabs(skew.x) > 0.0f) m[2] = m[2] + m[1] * skew.x;
    if (std::fabs(skew.y) > 0.0f) m[2] = m[2] + m[0] * skew.y;
    if (std::fabs(skew.z) > 0.0f) m[1] = m[1] + m[0] * skew.z;
    m[0] = m[0] * scale.x;
    m[1] = m[1] * scale.y;
    m[2] = m[2] * scale.z;
    return m;
}

DecomposedTransform::DecomposedTransform(const float4x4 &m) {
    valid = decomposeMatrix(m, rotation, scale, skew, translation, perspective, negativeDeterminant);
}

DecomposedTransform lerpTransforms(const DecomposedTransform &a, const DecomposedTransform &b, float t,
                                   bool lerpTranslation, bool lerpRotation, bool lerpScale, bool lerpSkew,
                                   bool lerpPerspective, bool slerpRotation) {
    DecomposedTransform r;
    r.translation = lerpTranslation ? a.translation + (b.translation - a.translation) * t : b.translation;
    r.scale = lerpScale ? a.scale + (b.scale - a.scale) * t : b.scale;
    r.skew = lerpSkew ? a.skew + (b.skew - a.skew) * t : b.skew;
    r.perspective = lerpPerspective ? a.perspective + (b.perspective - a.perspective) * t : b.perspective;
    if (lerpRotation) {
        float4 qa = {a.rotation.x, a.rotation.y, a.rotation.z, a.rotation.w};
        float4 qb = {b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w};
        float d = pmath::dot(qa, qb);
        if (d <= 0.0f) {
            qb = -qb;
            d = -d;
        }
        float k = t;
        if (slerpRotation) {
            const float theta = std::acos(std::fmin(d, 1.0f));
            const float s = std::sin(theta);
            k = (s == 0.0f) ? t : std::sin(t * theta) / s;
        }
        float4 q = qa + (qb - qa) * k;
        q = q / pmath::length(q);
        r.rotation = {q.x, q.y, q.z, q.w};
    } else {
        r.rotation = b.rotation;
    }
    r.valid = true;
    r.negativeDeterminant = false;
    return r;
}

} // namespace Prism
