/*
 * Checks the 64-bit arithmetic routines that translated code calls with operands split over 32-bit
 * register halves. A test builds a register record, calls the routine on it and joins the result
 * registers again, or reads f0 for conversions to floating point. The integer cases run from one
 * table and include inputs with a defined result outside normal use, such as division by zero.
 */
#include <recomp/arith64.h>

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

namespace {

// One table row: the routine, its two operands, the joined 64-bit result and a label for failures.
struct Call {
    recomp_func_t* func;
    uint64_t x, y;
    uint64_t expected;
    const char* what;
};

// Places x in a0/a1 and y in a2/a3, high word first, with both halves sign-extended.
recomp_context with_operands(uint64_t x, uint64_t y) {
    recomp_context ctx;
    recomp_context_init(&ctx);
    ctx.r4 = S32(x >> 32);
    ctx.r5 = S32(x);
    ctx.r6 = S32(y >> 32);
    ctx.r7 = S32(y);
    return ctx;
}

// The low word is masked because its sign extension would otherwise put ones into the high half;
// the shift drops the extension of the high word.
uint64_t result(const recomp_context& ctx) { return (ctx.r2 << 32) | (ctx.r3 & 0xFFFFFFFFu); }

TEST(Arith64, IntegerRoutines) {
    const uint64_t minus7 = static_cast<uint64_t>(-7);
    // Two rows worked out: 0x100000001 squared is 2^64 + 2^33 + 1, which leaves 0x200000001, and a
    // shift by 65 counts as 1, turning 0x80000001 into 0x100000002.
    const Call calls[] = {
        {__ull_div_recomp, (1ull << 40) + 5, 1ull << 20, 1ull << 20, "unsigned divide"},
        {__udivdi3_recomp, ~0ull, 3, ~0ull / 3, "unsigned divide, top bit set"},
        {__ull_rem_recomp, (1ull << 40) + 5, 1ull << 20, 5, "unsigned remainder"},
        {__umoddi3_recomp, 100, 7, 2, "unsigned remainder"},
        {__divdi3_recomp, minus7, 2, static_cast<uint64_t>(-3), "signed divide truncates toward zero"},
        {__ll_div_recomp, minus7, static_cast<uint64_t>(-2), 3, "signed divide"},
        {__ll_mul_recomp, 0x100000001ull, 0x100000001ull, 0x200000001ull, "multiply keeps low 64 bits"},
        {__ll_mul_recomp, static_cast<uint64_t>(-3), 5, static_cast<uint64_t>(-15), "signed multiply"},
        {__ll_lshift_recomp, 0x80000001ull, 65, 0x100000002ull, "shift by y mod 64"},
        {__ll_lshift_recomp, 0x1234, 64, 0x1234, "shift by 64 is none"},
        {__ull_rshift_recomp, 0x8000000000000000ull, 63, 1, "logical right shift"},
        // Outside what callers may pass: defined results, no fault.
        {__ull_div_recomp, 5, 0, ~0ull, "unsigned divide by zero"},
        {__divdi3_recomp, 0x8000000000000000ull, ~0ull, 0x8000000000000000ull, "INT64_MIN / -1"},
    };
    for (const Call& c : calls) {
        recomp_context ctx = with_operands(c.x, c.y);
        // The routines take their operands from registers, so no guest memory is passed.
        c.func(nullptr, &ctx);
        EXPECT_EQ(result(ctx), c.expected) << c.what;
        // Both result words are held sign-extended.
        EXPECT_EQ(ctx.r2, S32(ctx.r2)) << c.what;
        EXPECT_EQ(ctx.r3, S32(ctx.r3)) << c.what;
    }
    recomp_context ctx = with_operands((1ull << 40) + 5, 1ull << 20);
    __ull_div_recomp(nullptr, &ctx);
    EXPECT_EQ(ctx.r2, 0u);
    EXPECT_EQ(ctx.r3, 0x00100000u);
    ctx = with_operands(0x80000000ull, 1);
    __ll_mul_recomp(nullptr, &ctx);
    EXPECT_EQ(ctx.r3, 0xFFFFFFFF80000000ull);  // low word with bit 31 set is sign-extended
}

TEST(Arith64, Conversions) {
    // 2^64 - 1 has more bits than either format holds and rounds up to 2^64.
    recomp_context ctx = with_operands(~0ull, 0);
    __ull_to_d_recomp(nullptr, &ctx);
    EXPECT_EQ(ctx.f0.d, 18446744073709551616.0);
    __ull_to_f_recomp(nullptr, &ctx);
    EXPECT_EQ(ctx.f0.fl, 18446744073709551616.0f);
    // Sticky bit: 2^63 + 1 rounds as a direct conversion would (to 2^63 in double).
    ctx = with_operands((1ull << 63) + 1, 0);
    __ull_to_d_recomp(nullptr, &ctx);
    EXPECT_EQ(ctx.f0.d, 9223372036854775808.0);
    // The same bits as the first case, now read as signed, give -1.
    ctx = with_operands(static_cast<uint64_t>(-1), 0);
    __ll_to_f_recomp(nullptr, &ctx);
    EXPECT_EQ(ctx.f0.fl, -1.0f);

    struct F { float in; uint64_t out; };
    // The fraction is dropped toward zero, -2.75 to -2; values beyond the 64-bit range and NaN
    // give 0x8000000000000000.
    for (F f : {F{-2.75f, static_cast<uint64_t>(-2)}, F{1e10f, 10000000000ull}, F{1e30f, 0x8000000000000000ull},
                F{-1e30f, 0x8000000000000000ull}, F{std::nanf(""), 0x8000000000000000ull}}) {
        recomp_context c;
        recomp_context_init(&c);
        c.f12.fl = f.in;
        __f_to_ll_recomp(nullptr, &c);
        EXPECT_EQ(result(c), f.out) << f.in;
    }
}

}  // namespace
