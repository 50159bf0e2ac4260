#include <recomp/arith64.h>

#include <cstdint>
#include <limits>

namespace {

uint64_t operand_x(const recomp_context* ctx) { return (ctx->r4 << 32) | (ctx->r5 & 0xFFFFFFFFu); }
uint64_t operand_y(const recomp_context* ctx) { return (ctx->r6 << 32) | (ctx->r7 & 0xFFFFFFFFu); }

void set_result(recomp_context* ctx, uint64_t r) {
    ctx->r2 = S32(r >> 32);
    ctx->r3 = S32(r);
}

// Halving with a sticky bit rounds exactly as a direct unsigned conversion would.
template <typename F>
F unsigned_to_float(uint64_t x) {
    if ((x >> 63) == 0) return static_cast<F>(static_cast<int64_t>(x));
    const uint64_t h = (x >> 1) | (x & 1);
    return static_cast<F>(static_cast<int64_t>(h)) * F(2);
}

// Division by zero and INT64_MIN / -1 are outside what callers may pass; they give the
// quotient the console's hardware divider gives for its 32-bit cousin (all ones) and the
// dividend as remainder rather than a host fault.
uint64_t udiv(uint64_t x, uint64_t y) { return y == 0 ? ~uint64_t{0} : x / y; }
uint64_t urem(uint64_t x, uint64_t y) { return y == 0 ? x : x % y; }
int64_t sdiv(int64_t x, int64_t y) {
    if (y == 0) return x < 0 ? 1 : -1;
    if (x == std::numeric_limits<int64_t>::min() && y == -1) return x;
    return x / y;
}

}  // namespace

extern "C" {

void __udivdi3_recomp(uint8_t*, recomp_context* ctx) { set_result(ctx, udiv(operand_x(ctx), operand_y(ctx))); }
void __ull_div_recomp(uint8_t* rdram, recomp_context* ctx) { __udivdi3_recomp(rdram, ctx); }

void __divdi3_recomp(uint8_t*, recomp_context* ctx) {
    set_result(ctx, static_cast<uint64_t>(sdiv(static_cast<int64_t>(operand_x(ctx)), static_cast<int64_t>(operand_y(ctx)))));
}
void __ll_div_recomp(uint8_t* rdram, recomp_context* ctx) { __divdi3_recomp(rdram, ctx); }

void __umoddi3_recomp(uint8_t*, recomp_context* ctx) { set_result(ctx, urem(operand_x(ctx), operand_y(ctx))); }
void __ull_rem_recomp(uint8_t* rdram, recomp_context* ctx) { __umoddi3_recomp(rdram, ctx); }

void __ll_mul_recomp(uint8_t*, recomp_context* ctx) { set_result(ctx, operand_x(ctx) * operand_y(ctx)); }

void __ull_rshift_recomp(uint8_t*, recomp_context* ctx) { set_result(ctx, operand_x(ctx) >> (ctx->r7 & 63)); }
void __ll_lshift_recomp(uint8_t*, recomp_context* ctx) { set_result(ctx, operand_x(ctx) << (ctx->r7 & 63)); }

void __ull_to_d_recomp(uint8_t*, recomp_context* ctx) { ctx->f0.d = unsigned_to_float<double>(operand_x(ctx)); }
void __ull_to_f_recomp(uint8_t*, recomp_context* ctx) { ctx->f0.fl = unsigned_to_float<float>(operand_x(ctx)); }
void __ll_to_f_recomp(uint8_t*, recomp_context* ctx) {
    ctx->f0.fl = static_cast<float>(static_cast<int64_t>(operand_x(ctx)));
}

void __f_to_ll_recomp(uint8_t*, recomp_context* ctx) {
    const float f = ctx->f12.fl;
    // 2^63 is exactly representable; anything at or past it, below -2^63, or NaN is out of range.
    const bool in_range = f >= -9223372036854775808.0f && f < 9223372036854775808.0f;
    const int64_t r = in_range ? static_cast<int64_t>(f) : std::numeric_limits<int64_t>::min();
    set_result(ctx, static_cast<uint64_t>(r));
}

}  // extern "C"
