// The vector-unit model against a lane-by-lane reference on a 64-bit accumulator.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <utility>

#include "rsp/vector_unit.h"

namespace {

using rsp::RSP;
using r128 = RSP::r128;

// The left shift drops bits 48 to 63 and the signed right shift copies bit 47 back over them, so a
// sum wraps as a 48-bit register would: 2^47 - 1 plus 1 becomes -2^47. The shift left is done
// unsigned so that a negative value cannot overflow.
int64_t wrap48(int64_t x) { return static_cast<int64_t>(static_cast<uint64_t>(x) << 16) >> 16; }
// Saturates to the signed 16-bit range but returns the bit pattern, as lanes are compared
// unsigned: 40000 gives 0x7FFF and -40000 gives 0x8000.
uint16_t clampu(int64_t x) { return static_cast<uint16_t>(x < -32768 ? -32768 : x > 32767 ? 32767 : x); }

// Reference state: one 48-bit accumulator (sign-extended) and flags per lane.
struct Ref {
    int64_t acc[8];
    bool coh[8], col[8], cch[8], ccl[8], ce[8];
};

// Joins the three 16-bit slices into one signed number per lane; slices 0xFFFF, 0, 1 read as -2^32
// + 1. Flag lanes become bools, so a nonzero lane counts as set.
Ref ref_from(const RSP& vu) {
    Ref r{};
    const r128 h = vu.ACCH(), m = vu.ACCM(), l = vu.ACCL();
    for (unsigned i = 0; i < 8; ++i) {
        r.acc[i] = wrap48((int64_t{h.e[i]} << 32) | (int64_t{m.e[i]} << 16) | l.e[i]);
        r.coh[i] = vu.VCOH.e[i];
        r.col[i] = vu.VCOL.e[i];
        r.cch[i] = vu.VCCH.e[i];
        r.ccl[i] = vu.VCCL.e[i];
        r.ce[i] = vu.VCE.e[i];
    }
    return r;
}

// A new entry also needs a case in ref_lane and in run_op, and a place in kAllOps, or the sweep
// does not cover it.
enum class Op { VMULF, VMACF, VMUDL, VMUDM, VMUDN, VMUDH, VMADM, VMADN, VMADH, VADD, VSUB, VSUBC, VAND, VXOR, VGE, VCL };

// One lane of the operation as the model's documentation states it.
uint16_t ref_lane(Op op, Ref& r, unsigned i, uint16_t us, uint16_t ut) {
    // Both readings of the operands stay in reach: s and t are signed, us and ut unsigned. Each
    // case below picks the mix its multiply or compare needs.
    const int64_t s = static_cast<int16_t>(us), t = static_cast<int16_t>(ut);
    int64_t& acc = r.acc[i];
    // Replaces bits 0 to 15 and keeps the upper 32, which is how the add, logic and select
    // operations touch the accumulator.
    auto set_low = [&](uint16_t v) { acc = wrap48((acc & ~int64_t{0xFFFF}) | v); };
    switch (op) {
    // The 0x8000 rounds the middle slice to nearest. VMACF below adds no such term, so a chain is
    // rounded once, by the VMULF that starts it.
    case Op::VMULF: acc = 2 * s * t + 0x8000; return clampu(acc >> 16);
    case Op::VMACF: acc = wrap48(acc + 2 * s * t); return clampu(acc >> 16);
    // Keeps just the upper half of the unsigned product: 0xFFFF * 0xFFFF = 0xFFFE0001 leaves
    // 0xFFFE.
    case Op::VMUDL: acc = (int64_t{us} * ut) >> 16; return static_cast<uint16_t>(acc);
    // No clamp is needed: a signed 16-bit value times an unsigned one, shifted down by 16, still
    // fits in 16 signed bits.
    case Op::VMUDM: acc = s * ut; return static_cast<uint16_t>(acc >> 16);
    case Op::VMUDN: acc = us * t; return static_cast<uint16_t>(acc);
    case Op::VMUDH: acc = (s * t) * 65536; return clampu(s * t);
    case Op::VMADM: acc = wrap48(acc + s * ut); return clampu(acc >> 16);
    case Op::VMADN:
        acc = wrap48(acc + us * t);
        // The low slice means something by itself only while the accumulator fits in 32 signed
        // bits; beyond that the result saturates by sign.
        if (acc >= -(int64_t{1} << 31) && acc < (int64_t{1} << 31)) return static_cast<uint16_t>(acc);
        return acc < 0 ? 0x0000 : 0xFFFF;
    case Op::VMADH: acc = wrap48(acc + s * t * 65536); return clampu(acc >> 16);
    case Op::VADD: {
        const int64_t v = s + t + (r.col[i] ? 1 : 0);
        // The accumulator takes the wrapped sum while the returned lane is clamped, so the two
        // differ on overflow.
        set_low(static_cast<uint16_t>(v));
        // The carry is used up here, so a second VADD or VSUB in a row starts without one.
        r.col[i] = r.coh[i] = false;
        return clampu(v);
    }
    case Op::VSUB: {
        const int64_t v = s - t - (r.col[i] ? 1 : 0);
        set_low(static_cast<uint16_t>(v));
        r.col[i] = r.coh[i] = false;
        return clampu(v);
    }
    case Op::VSUBC: {
        const uint16_t v = static_cast<uint16_t>(us - ut);
        set_low(v);
        // The compare is unsigned: col records the borrow and coh that the operands differ. VSUB
        // takes the borrow in, and VGE reads both flags to settle a tie.
        r.col[i] = us < ut;
        r.coh[i] = us != ut;
        return v;
    }
    case Op::VAND: set_low(us & ut); return us & ut;
    case Op::VXOR: set_low(us ^ ut); return us ^ ut;
    case Op::VGE: {
        // On a tie, both flags set means an earlier VSUBC found s below t in the lower part, so
        // the lane fails.
        const bool ge = s > t || (s == t && !(r.coh[i] && r.col[i]));
        const uint16_t v = ge ? us : ut;
        set_low(v);
        r.ccl[i] = ge;
        r.cch[i] = false;
        r.col[i] = r.coh[i] = false;
        return v;
    }
    case Op::VCL: {
        // Start from the incoming flags: a lane with coh set skips its compare and reuses the
        // earlier decision.
        bool le = r.ccl[i], ge = r.cch[i];
        uint16_t v;
        if (r.col[i]) {
            // The sum is formed in 32 bits so the carry shows. With ce set, 0xFFFF + 0x0001 =
            // 0x10000 still passes; with ce clear, only two zero operands do.
            if (!r.coh[i]) le = r.ce[i] ? (uint32_t{us} + ut <= 0x10000) : (uint32_t{us} + ut == 0);
            v = le ? static_cast<uint16_t>(0x10000 - ut) : us;
        } else {
            if (!r.coh[i]) ge = us >= ut;
            v = ge ? ut : us;
        }
        set_low(v);
        // Both are written back, though a lane recomputes at most one of them; the other keeps its
        // old value.
        r.ccl[i] = le;
        r.cch[i] = ge;
        r.col[i] = r.coh[i] = r.ce[i] = false;
        return v;
    }
    }
    return 0;
}

// The selector is a template argument of the model's methods, so it must be known at compile time
// here.
template <unsigned e>
void run_op(Op op, RSP& vu, r128& vd, const r128& vs, const r128& vt) {
    switch (op) {
    case Op::VMULF: vu.VMULF<false, e>(vd, vs, vt); break;
    case Op::VMACF: vu.VMACF<e>(vd, vs, vt); break;
    case Op::VMUDL: vu.VMUDL<e>(vd, vs, vt); break;
    case Op::VMUDM: vu.VMUDM<e>(vd, vs, vt); break;
    case Op::VMUDN: vu.VMUDN<e>(vd, vs, vt); break;
    case Op::VMUDH: vu.VMUDH<e>(vd, vs, vt); break;
    case Op::VMADM: vu.VMADM<e>(vd, vs, vt); break;
    case Op::VMADN: vu.VMADN<e>(vd, vs, vt); break;
    case Op::VMADH: vu.VMADH<e>(vd, vs, vt); break;
    case Op::VADD: vu.VADD<e>(vd, vs, vt); break;
    case Op::VSUB: vu.VSUB<e>(vd, vs, vt); break;
    case Op::VSUBC: vu.VSUBC<e>(vd, vs, vt); break;
    case Op::VAND: vu.VAND<e>(vd, vs, vt); break;
    case Op::VXOR: vu.VXOR<e>(vd, vs, vt); break;
    case Op::VGE: vu.VGE<e>(vd, vs, vt); break;
    case Op::VCL: vu.VCL<e>(vd, vs, vt); break;
    }
}

// Turns a run-time selector into a template argument: the fold tests e against each index and runs
// the one that matches. An e outside the sequence would run nothing and leave vd as it was.
template <size_t... E>
void run_op_sel(unsigned e, Op op, RSP& vu, r128& vd, const r128& vs, const r128& vt, std::index_sequence<E...>) {
    ((e == E ? run_op<E>(op, vu, vd, vs, vt) : void()), ...);
}

// About one draw in four is a boundary value, where sign, carry and clamping change; the rest use
// bits 8 to 23. For example r = 0x1C has its low two bits clear, and the next three select entry
// 7, 0xC000.
uint16_t pick(std::mt19937& rng) {
    static const uint16_t edges[] = {0x0000, 0x0001, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 0x4000, 0xC000};
    const uint32_t r = rng();
    return (r & 3) == 0 ? edges[(r >> 2) & 7] : static_cast<uint16_t>(r >> 8);
}

void randomise(std::mt19937& rng, RSP& vu, r128& vs, r128& vt) {
    for (unsigned i = 0; i < 8; ++i) {
        vs.e[i] = pick(rng);
        vt.e[i] = pick(rng);
        vu.set_acc(i, pick(rng), pick(rng), pick(rng));
        // Flag lanes are all ones or all zeros, never a partial mask.
        auto flag = [&] { return (rng() & 1) ? uint16_t{0xFFFF} : uint16_t{0}; };
        vu.VCOH.e[i] = flag();
        vu.VCOL.e[i] = flag();
        vu.VCCH.e[i] = flag();
        vu.VCCL.e[i] = flag();
        vu.VCE.e[i] = flag();
    }
}

constexpr Op kAllOps[] = {Op::VMULF, Op::VMACF, Op::VMUDL, Op::VMUDM, Op::VMUDN, Op::VMUDH, Op::VMADM, Op::VMADN,
                          Op::VMADH, Op::VADD, Op::VSUB, Op::VSUBC, Op::VAND, Op::VXOR, Op::VGE, Op::VCL};

// Runs 16 operations * 16 selectors * 300 trials = 76,800 cases from a fixed seed, each with fresh
// registers, accumulator and flags.
TEST(VectorUnit, EveryOperationAndSelectorMatchesTheLaneReference) {
    std::mt19937 rng(1234);
    for (Op op : kAllOps) {
        for (unsigned e = 0; e < 16; ++e) {
            for (int trial = 0; trial < 300; ++trial) {
                RSP vu{};
                r128 vs, vt, vd;
                randomise(rng, vu, vs, vt);
                // Must be taken before the operation runs, since ref_lane then advances this copy
                // in step with the model.
                Ref ref = ref_from(vu);
                // The reference borrows the model's own selector, so this sweep does not check
                // which lanes it picks; DocumentedEdgeCases does that with written-out numbers for
                // selectors 3 and 12.
                const r128 sel = vt(e);
                uint16_t want[8];
                for (unsigned i = 0; i < 8; ++i) want[i] = ref_lane(op, ref, i, vs.e[i], sel.e[i]);
                // Destination aliasing a source must still read the sources first.
                const bool alias = trial % 3 == 0;
                if (alias) {
                    vd = vs;
                    run_op_sel(e, op, vu, vd, vd, vt, std::make_index_sequence<16>{});
                } else {
                    run_op_sel(e, op, vu, vd, vs, vt, std::make_index_sequence<16>{});
                }
                const Ref got = ref_from(vu);
                // Accumulator and flags are compared for every operation, so one that alters state
                // it should leave alone fails too.
                for (unsigned i = 0; i < 8; ++i) {
                    ASSERT_EQ(vd.e[i], want[i]) << "op " << int(op) << " e " << e << " lane " << i;
                    ASSERT_EQ(got.acc[i], ref.acc[i]) << "acc: op " << int(op) << " e " << e << " lane " << i;
                    ASSERT_EQ(got.coh[i], ref.coh[i]) << "op " << int(op);
                    ASSERT_EQ(got.col[i], ref.col[i]) << "op " << int(op);
                    ASSERT_EQ(got.ccl[i], ref.ccl[i]) << "op " << int(op);
                    ASSERT_EQ(got.cch[i], ref.cch[i]) << "op " << int(op);
                    ASSERT_EQ(got.ce[i], ref.ce[i]) << "op " << int(op);
                }
            }
        }
    }
}

TEST(VectorUnit, DocumentedEdgeCases) {
    RSP vu{};
    const r128 min = r128::splat(0x8000);
    r128 vd;
    // 2 * 2^30 + 0x8000 = 0x80008000, hence slices 0, 0x8000, 0x8000; the middle one reads as
    // +32768 and clamps to 0x7FFF.
    vu.VMULF<false, 0>(vd, min, min);
    EXPECT_EQ(vd.e[0], 0x7FFF);
    EXPECT_EQ(vu.ACCH().e[0], 0);
    EXPECT_EQ(vu.ACCM().e[0], 0x8000);
    EXPECT_EQ(vu.ACCL().e[0], 0x8000);

    // Each step adds 2^31 unrounded, so two from zero make exactly 2^32: 1 in the high slice and
    // nothing below.
    RSP acc{};
    acc.VMACF<0>(vd, min, min);
    acc.VMACF<0>(vd, min, min);
    EXPECT_EQ(vd.e[3], 0x7FFF);
    EXPECT_EQ(acc.ACCH().e[3], 0x0001);
    EXPECT_EQ(acc.ACCM().e[3], 0);
    EXPECT_EQ(acc.ACCL().e[3], 0);

    // 2^30 shifted up by 16 is 2^46, which is 0x4000 in the high slice. The accumulator is
    // overwritten, so what VMULF left does not matter.
    vu.VMUDH<0>(vd, min, min);
    EXPECT_EQ(vd.e[1], 0x7FFF);
    EXPECT_EQ(vu.ACCH().e[1], 0x4000);
    EXPECT_EQ(vu.ACCM().e[1], 0);
    EXPECT_EQ(vu.ACCL().e[1], 0);

    // VMADN outside the signed 32-bit range saturates instead of returning the low slice.
    vu.set_acc(0, 0x0001, 0x0000, 0x1234);
    vu.set_acc(1, 0xFFFE, 0x0000, 0x1234);
    // Zero operands add nothing, so the preset values alone decide: lane 0 is above 2^31 and gives
    // 0xFFFF, lane 1 is below -2^31 and gives 0.
    vu.VMADN<0>(vd, r128{}, r128{});
    EXPECT_EQ(vd.e[0], 0xFFFF);
    EXPECT_EQ(vd.e[1], 0x0000);

    // Carry-in of VADD / VSUB.
    vu.VCOL = r128::splat(0xFFFF);
    // 32767 + 32767 + 1 = 65535: the low slice holds 0xFFFF while the lane clamps.
    vu.VADD<0>(vd, r128::splat(0x7FFF), r128::splat(0x7FFF));
    EXPECT_EQ(vd.e[0], 0x7FFF);
    EXPECT_EQ(vu.ACCL().e[0], 0xFFFF);
    // Set again because VADD cleared it. Then -32768 - 1 - 1 = -32770, whose low 16 bits are
    // 0x7FFE.
    vu.VCOL = r128::splat(0xFFFF);
    vu.VSUB<0>(vd, min, r128::splat(1));
    EXPECT_EQ(vd.e[0], 0x8000);
    EXPECT_EQ(vu.ACCL().e[0], 0x7FFE);

    // VGE after VSUBC: equal lanes pass only where s was not below t.
    r128 a, b;
    for (unsigned i = 0; i < 8; ++i) {
        a.e[i] = static_cast<uint16_t>(i);
        b.e[i] = 4;
    }
    vu.VSUBC<0>(vd, a, b);
    // Comparing b with itself ties every lane, so the flags alone decide: lanes 0 to 3 have both
    // set and fail, lane 4 has neither, lanes 5 to 7 only the not-equal one.
    vu.VGE<0>(vd, b, b);
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(vu.VCCL.e[i], i < 4 ? 0 : 0xFFFF) << i;
    EXPECT_EQ(vu.VCOL, r128{});

    r128 v;
    for (unsigned i = 0; i < 8; ++i) v.e[i] = static_cast<uint16_t>(10 + i);
    // Selector 3 repeats the odd element of each pair; selector 12 spreads element 12 - 8 = 4 over
    // all lanes.
    const r128 s3 = v(3), s12 = v(12);
    const uint16_t want3[8] = {11, 11, 13, 13, 15, 15, 17, 17};
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(s3.e[i], want3[i]);
        EXPECT_EQ(s12.e[i], 14);
    }
}

TEST(VectorUnit, VsarReadsEachAccumulatorSliceAndLeavesItAlone) {
    std::mt19937 rng(5);
    RSP vu{};
    r128 vs, vt;
    randomise(rng, vu, vs, vt);
    const Ref before = ref_from(vu);
    r128 h, m, l;
    // Selectors 8, 9 and 10 name the high, middle and low slice here, not lanes of vt.
    vu.VSAR<8>(h, vs, vt);
    vu.VSAR<9>(m, vs, vt);
    vu.VSAR<10>(l, vs, vt);
    const Ref after = ref_from(vu);
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(h.e[i], static_cast<uint16_t>(before.acc[i] >> 32));
        EXPECT_EQ(m.e[i], static_cast<uint16_t>(before.acc[i] >> 16));
        EXPECT_EQ(l.e[i], static_cast<uint16_t>(before.acc[i]));
        EXPECT_EQ(after.acc[i], before.acc[i]);
    }
}

// ---- loads and stores --------------------------------------------------------------------------

struct Mem {
    std::array<uint8_t, 4096> host{};
    rsp::Dmem view() { return rsp::Dmem(host.data()); }
};

enum class Ls { LSV, LDV, LQV, LRV, SSV, SLV, SDV, SQV };

TEST(VectorUnit, LoadsAndStoresAtEveryAlignment) {
    std::mt19937 rng(99);
    for (Ls op : {Ls::LSV, Ls::LDV, Ls::LQV, Ls::LRV, Ls::SSV, Ls::SLV, Ls::SDV, Ls::SQV}) {
        // The addresses sit around 8- and 16-byte boundaries and the end of the 4 KB memory;
        // 0x1003 lies past it and must act as 0x003.
        for (uint32_t a : {0u, 1u, 2u, 3u, 5u, 7u, 8u, 9u, 14u, 15u, 16u, 0x5C2u, 0xFF8u, 0xFFAu, 0xFFEu, 0xFFFu, 0x1003u}) {
            for (unsigned e = 0; e < 16; ++e) {
                Mem mem;
                for (auto& b : mem.host) b = static_cast<uint8_t>(rng());
                std::array<uint8_t, 4096> bytes;  // RSP order
                for (uint32_t i = 0; i < 4096; ++i) bytes[i] = mem.view().u8(i);
                r128 reg;
                for (auto& x : reg.e) x = static_cast<uint16_t>(rng());
                std::array<uint8_t, 16> rb;
                for (unsigned j = 0; j < 16; ++j) rb[j] = reg.byte(j);
                const rsp::Dmem dm = mem.view();
                // Masks to 12 bits, so an access at 0xFFF continues at 0.
                auto at = [&](uint32_t x) -> uint8_t& { return bytes[x & 0xFFF]; };
                switch (op) {
                case Ls::LSV:
                    RSP::LSV(reg, e, dm, a);
                    // Loads stop at register byte 15 and do not wrap: with e = 15 only one byte
                    // arrives.
                    for (unsigned j = e; j < e + 2 && j < 16; ++j) rb[j] = at(a + j - e);
                    break;
                case Ls::LDV:
                    RSP::LDV(reg, e, dm, a);
                    for (unsigned j = e; j < std::min(e + 8, 16u); ++j) rb[j] = at(a + j - e);
                    break;
                case Ls::LQV:
                    RSP::LQV(reg, e, dm, a);
                    // Also stops at the end of the 16-byte memory line: a = 5 leaves 11 bytes, so
                    // e = 3 fills register bytes 3 to 13.
                    for (unsigned j = e; j < std::min(16u, e + 16 - (a & 15)); ++j) rb[j] = at(a + j - e);
                    break;
                case Ls::LRV: {
                    RSP::LRV(reg, e, dm, a);
                    // Fills the register's tail with the part of the line before a: a = 0x15, e =
                    // 0 gives start 11, and bytes 11 to 15 take memory 0x10 to 0x14.
                    const int start = 16 - (int(a & 15) - int(e));
                    for (int j = std::max(start, 0); j < 16; ++j) rb[j] = at((a & ~15u) + uint32_t(j - start));
                    break;
                }
                case Ls::SSV:
                    RSP::SSV(reg, e, dm, a);
                    // Unlike loads, stores wrap inside the register: e = 15 writes byte 15 and
                    // then byte 0.
                    for (unsigned k = 0; k < 2; ++k) at(a + k) = rb[(e + k) & 15];
                    break;
                case Ls::SLV:
                    RSP::SLV(reg, e, dm, a);
                    for (unsigned k = 0; k < 4; ++k) at(a + k) = rb[(e + k) & 15];
                    break;
                case Ls::SDV:
                    RSP::SDV(reg, e, dm, a);
                    for (unsigned k = 0; k < 8; ++k) at(a + k) = rb[(e + k) & 15];
                    break;
                case Ls::SQV:
                    RSP::SQV(reg, e, dm, a);
                    // Memory stops at the line's end while the register index wraps; a = 0x5C2
                    // stores 14 bytes.
                    for (unsigned k = 0; k < 16 - (a & 15); ++k) at(a + k) = rb[(e + k) & 15];
                    break;
                }
                for (unsigned j = 0; j < 16; ++j) ASSERT_EQ(reg.byte(j), rb[j]) << "op " << int(op) << " a " << a << " e " << e;
                // The whole memory is compared, so a load that writes or a store that runs too far
                // is caught.
                for (uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(mem.view().u8(i), bytes[i]) << "op " << int(op) << " a " << a << " e " << e << " at " << i;
            }
        }
    }
}

TEST(VectorUnit, QuadEdgesAndMoves) {
    Mem mem;
    for (uint32_t i = 0; i < 32; ++i) mem.view().set_u8(i, static_cast<uint8_t>(0x10 + i));
    r128 r{};
    RSP::LQV(r, 0, mem.view(), 15);  // one byte: the rest of the line
    EXPECT_EQ(r.byte(0), 0x1F);
    for (unsigned j = 1; j < 16; ++j) EXPECT_EQ(r.byte(j), 0);
    r128 untouched = r128::splat(0xABCD), copy = untouched;
    RSP::LRV(copy, 0, mem.view(), 16);  // aligned with e = 0: nothing
    EXPECT_EQ(copy, untouched);
    // At address 15 only the first register byte fits in the line; byte 16 keeps its fill value,
    // 0x10 + 16 = 0x20.
    RSP::SQV(r128::splat(0x7788), 0, mem.view(), 15);
    EXPECT_EQ(mem.view().u8(15), 0x77);
    EXPECT_EQ(mem.view().u8(16), 0x20);

    r128 m{};
    // Byte offset 6 is element 3, and only the low 16 bits of the word are kept. MFC2 gives them
    // back sign-extended, as -21555.
    RSP::MTC2(m, 6, 0x1234ABCD);
    EXPECT_EQ(m.e[3], 0xABCD);
    EXPECT_EQ(RSP::MFC2(m, 6), static_cast<int16_t>(0xABCD));
    EXPECT_EQ(RSP::MFC2(m, 14), 0);
}

}  // namespace
