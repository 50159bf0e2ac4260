// HLSL-style vectors: float2/3/4, int2/3/4, uint2/3/4 with component-wise arithmetic
// and the usual intrinsics (dot, cross, length, normalize, clamp, lerp, ...).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace pmath {

template <typename T, int N> struct vec;

template <typename T> struct vec<T, 2> {
    T x{}, y{};
    constexpr vec() = default;
    constexpr explicit vec(T s) : x(s), y(s) {}
    constexpr vec(T x_, T y_) : x(x_), y(y_) {}
    constexpr T &operator[](int i) { return i == 0 ? x : y; }
    constexpr T operator[](int i) const { return i == 0 ? x : y; }
};

template <typename T> struct vec<T, 3> {
    T x{}, y{}, z{};
    constexpr vec() = default;
    constexpr explicit vec(T s) : x(s), y(s), z(s) {}
    constexpr vec(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    constexpr vec(vec<T, 2> xy, T z_) : x(xy.x), y(xy.y), z(z_) {}
    constexpr T &operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr T operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr vec<T, 2> xy() const { return {x, y}; }
};

template <typename T> struct vec<T, 4> {
    T x{}, y{}, z{}, w{};
    constexpr vec() = default;
    constexpr explicit vec(T s) : x(s), y(s), z(s), w(s) {}
    constexpr vec(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr vec(vec<T, 3> xyz, T w_) : x(xyz.x), y(xyz.y), z(xyz.z), w(w_) {}
    constexpr vec(vec<T, 2> xy, T z_, T w_) : x(xy.x), y(xy.y), z(z_), w(w_) {}
    constexpr T &operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr T operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr vec<T, 2> xy() const { return {x, y}; }
    constexpr vec<T, 3> xyz() const { return {x, y, z}; }
};

using float2 = vec<float, 2>;
using float3 = vec<float, 3>;
using float4 = vec<float, 4>;
using int2 = vec<int32_t, 2>;
using int3 = vec<int32_t, 3>;
using int4 = vec<int32_t, 4>;
using uint2 = vec<uint32_t, 2>;
using uint3 = vec<uint32_t, 3>;
using uint4 = vec<uint32_t, 4>;

static_assert(sizeof(float4) == 16 && sizeof(float3) == 12 && sizeof(float2) == 8, "vectors are tightly packed");

template <typename T, int N, typename F> constexpr vec<T, N> map(const vec<T, N> &a, F f) {
    vec<T, N> r;
    for (int i = 0; i < N; i++) r[i] = f(a[i]);
    return r;
}
template <typename T, int N, typename F> constexpr vec<T, N> zip(const vec<T, N> &a, const vec<T, N> &b, F f) {
    vec<T, N> r;
    for (int i = 0; i < N; i++) r[i] = f(a[i], b[i]);
    return r;
}

#define PMATH_BINARY_OP(op)                                                                                       \
    template <typename T, int N> constexpr vec<T, N> operator op(const vec<T, N> &a, const vec<T, N> &b) {       \
        return zip(a, b, [](T p, T q) { return T(p op q); });                                                     \
    }                                                                                                             \
    template <typename T, int N> constexpr vec<T, N> operator op(const vec<T, N> &a, T s) {                      \
        return map(a, [s](T p) { return T(p op s); });                                                            \
    }                                                                                                             \
    template <typename T, int N> constexpr vec<T, N> operator op(T s, const vec<T, N> &a) {                      \
        return map(a, [s](T p) { return T(s op p); });                                                            \
    }                                                                                                             \
    template <typename T, int N> constexpr vec<T, N> &operator op##=(vec<T, N> &a, const vec<T, N> &b) {         \
        return a = a op b;                                                                                        \
    }                                                                                                             \
    template <typename T, int N> constexpr vec<T, N> &operator op##=(vec<T, N> &a, T s) { return a = a op s; }

PMATH_BINARY_OP(+)
PMATH_BINARY_OP(-)
PMATH_BINARY_OP(*)
PMATH_BINARY_OP(/)
#undef PMATH_BINARY_OP

template <typename T, int N> constexpr vec<T, N> operator-(const vec<T, N> &a) {
    return map(a, [](T p) { return T(-p); });
}
template <typename T, int N> constexpr bool operator==(const vec<T, N> &a, const vec<T, N> &b) {
    for (int i = 0; i < N; i++) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

template <typename T, int N> constexpr T dot(const vec<T, N> &a, const vec<T, N> &b) {
    T s{};
    for (int i = 0; i < N; i++) s += a[i] * b[i];
    return s;
}
template <typename T> constexpr vec<T, 3> cross(const vec<T, 3> &a, const vec<T, 3> &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <int N> inline float length(const vec<float, N> &a) { return std::sqrt(dot(a, a)); }
// Like the shading languages, a zero vector normalises to non-finite values; callers test the length first.
template <int N> inline vec<float, N> normalize(const vec<float, N> &a) { return a / length(a); }
template <typename T, int N> constexpr vec<T, N> min(const vec<T, N> &a, const vec<T, N> &b) {
    return zip(a, b, [](T p, T q) { return std::min(p, q); });
}
template <typename T, int N> constexpr vec<T, N> max(const vec<T, N> &a, const vec<T, N> &b) {
    return zip(a, b, [](T p, T q) { return std::max(p, q); });
}
template <typename T, int N> constexpr vec<T, N> clamp(const vec<T, N> &a, T lo, T hi) {
    return map(a, [lo, hi](T p) { return std::min(std::max(p, lo), hi); });
}
template <int N> inline vec<float, N> saturate(const vec<float, N> &a) { return clamp(a, 0.0f, 1.0f); }
template <int N> inline vec<float, N> lerp(const vec<float, N> &a, const vec<float, N> &b, float t) {
    return a + (b - a) * t;
}
template <int N> inline vec<float, N> floor(const vec<float, N> &a) {
    return map(a, [](float p) { return std::floor(p); });
}
template <int N> inline vec<float, N> abs(const vec<float, N> &a) {
    return map(a, [](float p) { return std::fabs(p); });
}

} // namespace pmath
