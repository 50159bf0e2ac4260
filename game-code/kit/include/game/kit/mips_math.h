// The console's integer and float results without undefined behaviour: wrapping 32-bit
// arithmetic, division that never traps, truncating and saturating conversions.
#ifndef GAME_KIT_MIPS_MATH_H
#define GAME_KIT_MIPS_MATH_H

#include <cmath>
#include <cstdint>
#include <limits>

#include "recomp.h"

namespace game {

inline int32_t wrap_add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t wrap_sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t wrap_mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t shl32(int32_t a, unsigned n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << (n & 31u)); }

// div and divu as the processor computes them: a zero divisor gives quotient -1 for a
// non-negative dividend (1 for a negative one) and leaves the dividend as the remainder;
// the most negative value divided by -1 gives itself with remainder 0.
inline int32_t div_s32(int32_t a, int32_t b) {
    if (b == 0) return a >= 0 ? -1 : 1;
    if (a == std::numeric_limits<int32_t>::min() && b == -1) return a;
    return a / b;
}
inline int32_t rem_s32(int32_t a, int32_t b) {
    if (b == 0) return a;
    if (b == -1) return 0;
    return a % b;
}
inline uint32_t div_u32(uint32_t a, uint32_t b) { return b == 0 ? 0xFFFFFFFFu : a / b; }
inline uint32_t rem_u32(uint32_t a, uint32_t b) { return b == 0 ? a : a % b; }

// trunc.w: toward zero; NaN and values out of range give INT32_MIN, as the host does.
inline int32_t trunc_w(float v) { return do_trunc_w_s(v); }
inline int32_t trunc_w(double v) { return do_trunc_w_d(v); }

// Toward zero, clamped to the 32-bit range; NaN gives 0. For conversions whose overflow the
// game never meant to reach, so every run gives the same defined value.
inline int32_t trunc_w_saturate(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Unsigned 32-bit integer to float, as cvt.s.l of a zero-extended word.
inline float u32_to_f32(uint32_t v) { return static_cast<float>(static_cast<int64_t>(v)); }

}  // namespace game

#endif
