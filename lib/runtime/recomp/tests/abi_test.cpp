#include <recomp.h>

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <vector>

namespace {

TEST(RecompContext, LayoutMatchesTheBinaryInterface) {
    recomp_context ctx;
    recomp_context_init(&ctx);
    const auto* base = reinterpret_cast<const uint8_t*>(&ctx);
    EXPECT_EQ(sizeof(recomp_context), 544u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&ctx.r4) - base, 32);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&ctx.f12) - base, 256 + 96);
    // Fresh record: FR clear, odd registers in the upper halves of the even slots.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(ctx.f_odd) - base, 260);
    EXPECT_EQ(ctx.fr_mode, 0);
    EXPECT_EQ(ctx.cop0_status, 0u);
    for (size_t i = 0; i < sizeof(ctx.reserved); ++i) EXPECT_EQ(ctx.reserved[i], 0);

    // In the 32-bit pair model f13 is the upper word of slot 12, so a double in f12 spans both.
    ctx.f12.d = 1.0;
    EXPECT_EQ(*recomp_fpr_odd(&ctx, 13), 0x3FF00000u);
    EXPECT_EQ(ctx.f12.u32l, 0u);
}

struct MemFixture : ::testing::Test {
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x1000);
    uint8_t* rdram = memory.data();
};

TEST_F(MemFixture, AccessFormsSwizzleBytesAndHalfwords) {
    const gpr base = S32(0x80000100);
    MEM_W(0, base) = 0x11223344;
    // Guest byte order: the byte at the word's address is its most significant byte.
    EXPECT_EQ(MEM_BU(0, base), 0x11);
    EXPECT_EQ(MEM_BU(1, base), 0x22);
    EXPECT_EQ(MEM_BU(3, base), 0x44);
    EXPECT_EQ(MEM_HU(0, base), 0x1122);
    EXPECT_EQ(MEM_HU(2, base), 0x3344);
    MEM_B(2, base) = -1;
    EXPECT_EQ(MEM_WU(0, base), 0x1122FF44u);
    EXPECT_EQ(MEM_B(2, base), -1);
    MEM_H(-0x100 + 0x100 + 2, base) = static_cast<int16_t>(0x8001);
    EXPECT_EQ(MEM_H(2, base), static_cast<int16_t>(0x8001));
    EXPECT_EQ(MEM_W(0, base), 0x11228001);

    SD(0x0102030405060708ull, 8, base);
    EXPECT_EQ(MEM_WU(8, base), 0x01020304u);
    EXPECT_EQ(MEM_WU(12, base), 0x05060708u);
    EXPECT_EQ(LD(8, base), 0x0102030405060708ull);
    // Negative offsets and sign-extended base registers resolve in 32-bit arithmetic.
    EXPECT_EQ(MEM_WU(-4, S32(0x80000110)), 0x05060708u);
}

TEST(FloatHelpers, ControlRegisterTracksHostRoundingMode) {
    const int saved = std::fegetround();
    struct Case { uint32_t rm; int host; };
    for (auto c : {Case{0, FE_TONEAREST}, Case{1, FE_TOWARDZERO}, Case{2, FE_UPWARD}, Case{3, FE_DOWNWARD}}) {
        set_cop1_cs(c.rm | 0xFFFFFF00u);  // other bits are not kept
        EXPECT_EQ(std::fegetround(), c.host);
        EXPECT_EQ(get_cop1_cs(), c.rm);
    }
    set_cop1_cs(0);
    EXPECT_EQ(do_cvt_w_s(2.5f), 2);
    EXPECT_EQ(do_cvt_w_d(-2.5), -2);
    set_cop1_cs(2);
    EXPECT_EQ(do_cvt_w_s(2.5f), 3);
    set_cop1_cs(1);
    EXPECT_EQ(do_cvt_w_d(-2.7), -2);
    std::fesetround(saved);

    EXPECT_EQ(do_trunc_w_s(-3.9f), -3);
    EXPECT_EQ(do_trunc_w_d(3e10), INT32_MIN);
    EXPECT_EQ(do_trunc_w_s(std::nanf("")), INT32_MIN);
}

}  // namespace
