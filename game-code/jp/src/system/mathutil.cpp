/*
 * Provides the game's floating-point math: sine, cosine, tangent, inverse functions, distances,
 * stepwise movement along a line, and a random generator. Arguments and results pass through the
 * emulated registers, while most numeric constants are read from guest memory, so results follow
 * the game's own data. The trigonometric functions first reduce the angle to a small remainder,
 * approximate on that, and then fix the sign or take a reciprocal. func_800C3D70 prepares a
 * MoveSegment that func_800C3F2C then consumes step by step.
 */
#include "game/system/mathutil.h"

#include <cmath>

#include "game/system/frame_timing.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"

using namespace game;

namespace {

double constant(uint8_t* rdram, GuestAddr addr) { return load<double>(rdram, addr); }

// The exponent class: the 8 exponent bits and the top mantissa bit.
uint32_t exponent_class(float x) { return (float_bits(x) >> 22) & 0x1FFu; }

// Evaluates c1 + c2*q + c3*q^2 + c4*q^3 with q = d*d. Callers multiply this by d cubed and add d,
// which gives the odd series of the sine.
double polynomial(uint8_t* rdram, const SineConstants& k, double d) {
    const double q = d * d;
    return ((constant(rdram, k.c4) * q + constant(rdram, k.c3)) * q + constant(rdram, k.c2)) * q + constant(rdram, k.c1);
}

// Truncation alone would round toward zero, so half is added away from zero first: 2.5 gives 3 and
// -2.5 gives -3.
int32_t round_half_away(double t) { return t >= 0.0 ? trunc_w(t + 0.5) : trunc_w(t - 0.5); }

// Sine for |x| below 2^28; the callers handle larger values.
float sine(uint8_t* rdram, const SineConstants& k, float x) {
    const uint32_t e = exponent_class(x);
    // Class 230 starts at 2^-12. Below that the cubic term is too small to change a float, so x is
    // its own sine.
    if (e < 230) return x;
    double d = x;
    // Class 255 starts at 1.5, so smaller magnitudes go straight to the series without reduction.
    if (e < 255) return static_cast<float>(d + (d * (d * d)) * polynomial(rdram, k, d));
    // Takes off the nearest multiple n of pi. Pi is subtracted in two parts so that the low part
    // restores digits the high part lacks. Each odd multiple flips the sign: x = 4 gives n = 1 and
    // d = 0.858, and the sine 0.757 is returned as -0.757.
    const int32_t n = round_half_away(d * constant(rdram, k.reciprocal_pi));
    d = d - n * constant(rdram, k.pi_high);
    d = d - n * constant(rdram, k.pi_low);
    const float result = static_cast<float>(d + (d * (d * d)) * polynomial(rdram, k, d));
    return (n & 1) ? -result : result;
}

float arctangent(uint8_t* rdram, float x) {
    int32_t k = 0;
    if (x > 1.0f) {
        k = 1;
        x = static_cast<float>(1.0 / x);
    } else if (x < -1.0f) {
        k = -1;
        x = static_cast<float>(1.0 / x);
    }
    const float s = x * x;
    // The reciprocals above keep x between -1 and 1 here, where this quotient serves as the
    // approximation.
    const float r = static_cast<float>(x / (1.0 + s * AtanCoefficient(rdram)));
    if (k == 0) return r;
    return static_cast<float>(k * (AtanHalfPi(rdram) - r));
}

float square_root(float x) { return std::sqrt(x); }

// Uses asin(x) = atan(x / sqrt(1 - x*x)). For x = 1 the quotient is infinite, its reciprocal is 0,
// and the result is AtanHalfPi. Beyond 1 in magnitude the root is NaN, and so is the result.
float arcsine(uint8_t* rdram, float x) {
    const float s = x * x;
    const float w = static_cast<float>(1.0 - s);
    return arctangent(rdram, x / square_root(w));
}

}  // namespace

extern "C" {

void MathUtil_Sinf(uint8_t* rdram, recomp_context* ctx) {
    const float x = f12(ctx);
    // Class 310 starts at 2^28; infinities and NaN fall in higher classes, so they also give 0.
    set_f0(ctx, exponent_class(x) >= 310 ? 0.0f : sine(rdram, kGameSine, x));
}

void MathUtil_Cosf(uint8_t* rdram, recomp_context* ctx) {
    const float x = f12(ctx);
    if (exponent_class(x) >= 310) return set_f0(ctx, 0.0f);
    const float a = x > 0.0f ? x : -x;
    const double t = a * constant(rdram, kGameSine.reciprocal_pi) + 0.5;
    const int32_t n = round_half_away(t);
    // The cosine is the sine a quarter turn on, so the angle is reduced by an odd multiple of
    // pi/2. For a = 0, t is 0.5, n is 1 and m is 0.5; d is then -pi/2 with sine -1, and the odd n
    // turns that into 1.
    const double m = n - 0.5;
    double d = a - m * constant(rdram, kGameSine.pi_high);
    d = d - m * constant(rdram, kGameSine.pi_low);
    // Unlike the sine, the leading term is d rounded to single precision.
    const double rounded = static_cast<float>(d);
    const float result = static_cast<float>(rounded + (d * (d * d)) * polynomial(rdram, kGameSine, d));
    set_f0(ctx, (n & 1) ? -result : result);
}

void func_800C3650(uint8_t* rdram, recomp_context* ctx) {
    const float x = f12(ctx);
    const float y = static_cast<float>(x * TanTwoOverPi(rdram));
    // Reduces by the nearest multiple of pi/2 and evaluates a continued fraction on the rest. An
    // odd n uses tan(z + pi/2) = -1/tan(z): x = 2 gives n = 1, z = 0.429, t near 0.458 and a
    // result near -2.185.
    const int32_t n = round_half_away(y);
    const float z = static_cast<float>(x - n * TanHalfPi(rdram));
    const float s = z * z;
    const double ss = s;
    const float t = static_cast<float>(z / (1.0 - ss / (3.0 - ss / (5.0 - ss * TanCoefficient(rdram)))) + TanOffset(rdram));
    if ((n & 1) == 0) return set_f0(ctx, t);
    set_f0(ctx, t == 0.0f ? -1.0f : static_cast<float>(-1.0 / t));
}

void func_800C3808(uint8_t* rdram, recomp_context* ctx) { set_f0(ctx, arcsine(rdram, f12(ctx))); }

void func_800C3874(uint8_t* rdram, recomp_context* ctx) {
    set_f0(ctx, static_cast<float>(AcosHalfPi(rdram) - arcsine(rdram, f12(ctx))));
}

void func_800C38F4(uint8_t* rdram, recomp_context* ctx) { set_f0(ctx, arctangent(rdram, f12(ctx))); }

void func_800C3A34(uint8_t* rdram, recomp_context* ctx) {
    float x = f12(ctx);
    const float y = f14(ctx);
    if (x == 0.0f) return set_f0(ctx, 0.0f);
    // f12 is x and f14 is y, the reverse of atan2. Signs are removed before each division, so
    // arctangent gets a ratio of zero or more, and the quadrant is added afterwards: x = 1, y = -1
    // gives 2*pi - pi/4, and x = -1, y = -1 gives pi + pi/4.
    if (x > 0.0f) {
        if (y >= 0.0f) return set_f0(ctx, arctangent(rdram, y / x));
        return set_f0(ctx, static_cast<float>(AngleTwoPi(rdram) - arctangent(rdram, -y / x)));
    }
    x = static_cast<float>(x * -1.0);
    if (y >= 0.0f) return set_f0(ctx, static_cast<float>(AnglePi(rdram) - arctangent(rdram, y / x)));
    set_f0(ctx, static_cast<float>(arctangent(rdram, -y / x) + AnglePiAgain(rdram)));
}

// Returns the sum of the three products, the dot product, in f0; neither vector is changed.
void MathUtil_MultiplyVec3fComponents(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr a = a0(ctx), b = a1(ctx);
    auto at = [&](GuestAddr v, uint32_t i) { return load<float>(rdram, v + 4 * i); };
    set_f0(ctx, (at(a, 0) * at(b, 0) + at(a, 1) * at(b, 1)) + at(a, 2) * at(b, 2));
}

void MathUtil_GetDistance2D(uint8_t*, recomp_context* ctx) {
    // The first two floats arrive in float registers and the next two in integer registers as raw
    // bits, which as_float reinterprets without converting.
    const float dx = f12(ctx) - as_float(a2(ctx));
    const float dy = f14(ctx) - as_float(a3(ctx));
    set_f0(ctx, square_root(dx * dx + dy * dy));
}

void MathUtil_GetDistanceIfWithinRadius(uint8_t* rdram, recomp_context* ctx) {
    const float x1 = f12(ctx), y1 = f14(ctx), z1 = as_float(a2(ctx)), r1 = as_float(a3(ctx));
    const float x2 = as_float(stack_arg(rdram, ctx, 0)), y2 = as_float(stack_arg(rdram, ctx, 1));
    const float z2 = as_float(stack_arg(rdram, ctx, 2)), r2 = as_float(stack_arg(rdram, ctx, 3));
    const float reach = r1 + r2;
    const float dx = x1 - x2, dy = y1 - y2, dz = z1 - z2;
    const float d = square_root((dx * dx + dy * dy) + dz * dz);
    // Touching spheres count as within reach. Coinciding centres return 0, so callers have to test
    // for a negative result rather than for zero.
    set_f0(ctx, d <= reach ? d : -1.0f);
}

void func_800C3D70(uint8_t* rdram, recomp_context* ctx) {
    const float target[3] = {f12(ctx), f14(ctx), as_float(a2(ctx))};
    const float start[3] = {as_float(a3(ctx)), as_float(stack_arg(rdram, ctx, 0)), as_float(stack_arg(rdram, ctx, 1))};
    const View<MoveSegment> seg(rdram, stack_arg(rdram, ctx, 2));
    // Equal points would make the length 0 and the divisions below 0/0. The direction and target
    // keep their old values, which does no harm while remaining is 0.
    if (target[0] == start[0] && target[1] == start[1] && target[2] == start[2]) {
        seg[MoveSegment::remaining] = 0.0f;
        return;
    }
    const float d[3] = {target[0] - start[0], target[1] - start[1], target[2] - start[2]};
    const float length = square_root((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
    seg[MoveSegment::remaining] = length;
    for (uint32_t i = 0; i < 3; ++i) seg[MoveSegment::direction(i)] = d[i] / length;
    for (uint32_t i = 0; i < 3; ++i) seg[MoveSegment::target(i)] = target[i];
}

// Moves a point whose coordinates lie at three separate addresses, and returns 1 if it moved or 0
// if the segment was already finished. With 5 remaining and a step of 2, three calls return 1 and
// the fourth returns 0.
void func_800C3F2C(uint8_t* rdram, recomp_context* ctx) {
    const View<MoveSegment> seg(rdram, a0(ctx));
    const GuestAddr point[3] = {a1(ctx), a2(ctx), a3(ctx)};
    const float step = as_float(stack_arg(rdram, ctx, 0)) * FrameStep(rdram);
    const float remaining = seg[MoveSegment::remaining];
    if (remaining == 0.0f) return set_v0(ctx, 0);
    if (remaining > step) {
        seg[MoveSegment::remaining] = remaining - step;
        for (uint32_t i = 0; i < 3; ++i) {
            store<float>(rdram, point[i], seg[MoveSegment::direction(i)] * step + load<float>(rdram, point[i]));
        }
        return set_v0(ctx, 1);
    }
    seg[MoveSegment::remaining] = 0.0f;
    // The last step stores the target itself, so the point cannot overshoot and rounding errors
    // from earlier steps disappear.
    for (uint32_t i = 0; i < 3; ++i) store<float>(rdram, point[i], seg[MoveSegment::target(i)].get());
    set_v0(ctx, 1);
}

void guRandom(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t x = RandomSeed(rdram) * 4u;
    // The product wraps at 32 bits before the shift, so results stay below 2^30. Seed 0 gives 1,
    // and seed 1 gives 6 * 7 / 4 = 10.
    const uint32_t v = ((x + 2u) * (x + 3u)) >> 2;
    RandomSeed(rdram) = v;
    set_v0_u(ctx, v);
}

void sqrtf_recomp(uint8_t*, recomp_context* ctx) { set_f0(ctx, square_root(f12(ctx))); }

void __sinf_recomp(uint8_t* rdram, recomp_context* ctx) {
    const float x = f12(ctx);
    // NaN must be tested first, since its exponent class would also pass the test for huge values.
    if (std::isnan(x)) return set_f0(ctx, as_float(AudioSineNanResult(rdram)));
    if (exponent_class(x) >= 310) return set_f0(ctx, as_float(AudioSineHugeResult(rdram)));
    set_f0(ctx, sine(rdram, kAudioSine, x));
}

}  // extern "C"
