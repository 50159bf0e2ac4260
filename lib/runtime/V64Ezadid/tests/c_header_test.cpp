// The C header the C text compiles against agrees with the runtime's register record and gives
// the console's results where plain C would have none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include <recomp.h>

extern "C" {
extern const size_t mod_header_layout[];
void probe_division(int kind, uint64_t a, uint64_t b, uint64_t* lo, uint64_t* hi);
int32_t probe_trunc_w_s(float v);
int32_t probe_trunc_w_d(double v);
int32_t probe_cvt_w_s(float v);
int32_t probe_cvt_w_d(double v);
}

namespace {

TEST(ModCHeader, RegisterRecordMatchesTheRuntimes) {
    const size_t expected[] = {
        sizeof(recomp_context),
        offsetof(recomp_context, r0),
        offsetof(recomp_context, r29),
        offsetof(recomp_context, r31),
        offsetof(recomp_context, f0),
        offsetof(recomp_context, f31),
        offsetof(recomp_context, reserved),
        offsetof(recomp_context, f_odd),
        offsetof(recomp_context, cop0_status),
        offsetof(recomp_context, fr_mode),
    };
    for (size_t i = 0; i < std::size(expected); i++) EXPECT_EQ(mod_header_layout[i], expected[i]) << i;
}

TEST(ModCHeader, DivisionGivesTheConsolesResultsForEveryDivisor) {
    struct Case {
        int kind;  // 0 div, 1 divu, 2 ddiv, 3 ddivu
        uint64_t a, b, lo, hi;
    };
    const uint64_t minus1 = ~0ull;
    const Case cases[] = {
        {0, 7, uint64_t(-2), uint64_t(-3), 1},
        {0, 7, 0, minus1, 7},
        {0, uint64_t(-7), 0, 1, uint64_t(-7)},
        {0, 0xFFFFFFFF80000000ull, minus1, 0xFFFFFFFF80000000ull, 0},
        {1, 0xFFFFFFFFull, 0, minus1, minus1},
        {1, 10, 3, 3, 1},
        {2, uint64_t(-9), 0, 1, uint64_t(-9)},
        {2, 9, 0, minus1, 9},
        {2, 0x8000000000000000ull, minus1, 0x8000000000000000ull, 0},
        {2, uint64_t(-9), 2, uint64_t(-4), uint64_t(-1)},
        {3, 0x8000000000000000ull, 0, minus1, 0x8000000000000000ull},
        {3, 100, 7, 14, 2},
    };
    for (const auto& c : cases) {
        uint64_t lo = 0, hi = 0;
        probe_division(c.kind, c.a, c.b, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.kind << " " << c.a << " / " << c.b;
        EXPECT_EQ(hi, c.hi) << c.kind << " " << c.a << " / " << c.b;
    }
}

TEST(ModCHeader, ConversionsGiveTheRuntimesResultsOutOfRange) {
    const float singles[] = {std::nanf(""), 3e9f, -3e9f, 2.5f, -2.5f, 1e-3f, 2147483520.0f};
    for (float v : singles) {
        EXPECT_EQ(probe_trunc_w_s(v), do_trunc_w_s(v)) << v;
        EXPECT_EQ(probe_cvt_w_s(v), do_cvt_w_s(v)) << v;
    }
    const double doubles[] = {std::nan(""), 1e300, -1e300, 2.5, 3.5, -2147483648.5, 2147483647.4};
    for (double v : doubles) {
        EXPECT_EQ(probe_trunc_w_d(v), do_trunc_w_d(v)) << v;
        EXPECT_EQ(probe_cvt_w_d(v), do_cvt_w_d(v)) << v;
    }
    EXPECT_EQ(probe_cvt_w_d(2.5), 2);  // to nearest, ties to even
}

}  // namespace
