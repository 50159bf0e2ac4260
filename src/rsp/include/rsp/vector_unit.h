// Model of the RSP vector unit as the audio microcode uses it: 32 registers of eight 16-bit
// elements, a 48-bit accumulator per lane and the carry/compare flag masks.
//
// Representation (free to choose, only the load/store/selection rules are fixed):
// - r128 keeps element i (RSP order, element 0 at the lowest DMEM address) in e[i].
// - The accumulator is kept as `hi` = bits 47..16 (32-bit, wrapping) and `lo` = bits 15..0 of
//   each lane. Wrapping the 48-bit value modulo 2^48 is the same as wrapping hi modulo 2^32, so
//   every operation is plain 32-bit lane arithmetic that the compiler vectorises; ACCH, ACCM
//   and ACCL are read out of it on demand.
// All arithmetic is written on unsigned or widened values, so it has the console's result and
// no undefined behaviour for any operand (-32768 squared included).
#ifndef RSP_VECTOR_UNIT_H
#define RSP_VECTOR_UNIT_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rsp/dmem.h"

namespace rsp {

// Saturates to the signed 16-bit range, so 40000 reads out as 32767. The multiplies and adds clamp
// the register result alone; the accumulator keeps the unclamped value, so a later accumulate step
// continues from the exact sum.
inline int16_t clamp16(int32_t x) {
    return static_cast<int16_t>(std::clamp<int32_t>(x, -32768, 32767));
}

// Element selector: which element of vt feeds lane i, for e = 0..15.
inline constexpr uint8_t kElementSelect[16][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 2, 2, 4, 4, 6, 6}, {1, 1, 3, 3, 5, 5, 7, 7},
    {0, 0, 0, 0, 4, 4, 4, 4}, {1, 1, 1, 1, 5, 5, 5, 5}, {2, 2, 2, 2, 6, 6, 6, 6}, {3, 3, 3, 3, 7, 7, 7, 7},
    {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3, 3},
    {4, 4, 4, 4, 4, 4, 4, 4}, {5, 5, 5, 5, 5, 5, 5, 5}, {6, 6, 6, 6, 6, 6, 6, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
};

// The accumulator and flags persist from one call to the next, so the order of calls is part of
// the result. VMULF and the VMUD forms replace the accumulator and start a sum; VMACF and the VMAD
// forms add to it. The adds, logic and selects replace acc_lo but leave acc_hi as it was, so a sum
// does not survive them.
struct RSP {
    struct r128 {
        alignas(16) uint16_t e[8]{};

        int16_t s(unsigned i) const { return static_cast<int16_t>(e[i]); }
        // RSP byte j (0 = most significant byte of element 0).
        uint8_t byte(unsigned j) const {
            // Bytes are numbered in big-endian order whatever the host's order: j = 5 is the low
            // byte of element 2. The mask makes j wrap at 16.
            const uint16_t v = e[(j >> 1) & 7];
            return static_cast<uint8_t>((j & 1) ? v : v >> 8);
        }
        void set_byte(unsigned j, uint8_t b) {
            uint16_t& v = e[(j >> 1) & 7];
            v = (j & 1) ? static_cast<uint16_t>((v & 0xFF00) | b) : static_cast<uint16_t>((v & 0x00FF) | (b << 8));
        }
        // Returns a rearranged copy: selectors 0 and 1 keep the order, 3 gives 1,1,3,3,5,5,7,7,
        // and 9 puts element 1 in every lane. Because it is a copy, an operation may write vd even
        // when vd and vt are the same register.
        r128 operator()(unsigned sel) const {
            r128 out;
            const uint8_t* map = kElementSelect[sel & 15];
            for (unsigned i = 0; i < 8; ++i) out.e[i] = e[map[i]];
            return out;
        }
        static r128 splat(uint16_t v) {
            r128 out;
            for (auto& x : out.e) x = v;
            return out;
        }
        bool operator==(const r128&) const = default;
    };

    r128 v[32];
    // Accumulator: hi = bits 47..16 (wrapping), lo = bits 15..0 (0..0xFFFF).
    alignas(32) int32_t acc_hi[8]{};
    // Must stay within 0..0xFFFF, even for negative sums, because add_shifted takes the carry from
    // bit 16. An accumulator of -1 is hi = -1, lo = 0xFFFF.
    alignas(32) int32_t acc_lo[8]{};
    // Flags, 0x0000 or 0xFFFF per lane.
    r128 VCOH, VCOL, VCCH, VCCL, VCE;

    // Accumulator slices.
    r128 ACCH() const {
        r128 out;
        for (unsigned i = 0; i < 8; ++i) out.e[i] = static_cast<uint16_t>(static_cast<uint32_t>(acc_hi[i]) >> 16);
        return out;
    }
    r128 ACCM() const {
        r128 out;
        for (unsigned i = 0; i < 8; ++i) out.e[i] = static_cast<uint16_t>(acc_hi[i]);
        return out;
    }
    r128 ACCL() const {
        r128 out;
        for (unsigned i = 0; i < 8; ++i) out.e[i] = static_cast<uint16_t>(acc_lo[i]);
        return out;
    }
    // Sets the accumulator from its three slices (tests and state set-up).
    void set_acc(unsigned lane, uint16_t h, uint16_t m, uint16_t l) {
        acc_hi[lane] = static_cast<int32_t>((uint32_t{h} << 16) | m);
        acc_lo[lane] = l;
    }

    // ---- multiplies ----------------------------------------------------------------------
    template <bool U, unsigned e>
    void VMULF(r128& vd, const r128& vs, const r128& vt) {
        static_assert(!U, "the unsigned form is not used");
        const r128 t = vt(e);
        // Results collect in a local and reach vd after the loop, so vd may also be vs.
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            // The largest product, -32768 squared, is 2^30, so adding 0x4000 still fits in int32.
            // That case gives acc_hi = 32768, which the read-out clamps to 32767.
            const int32_t p = int32_t{vs.s(i)} * int32_t{t.s(i)};
            // ACC = 2P + 0x8000: bits 47..16 are floor((P + 0x4000) / 2^15).
            acc_hi[i] = (p + 0x4000) >> 15;
            acc_lo[i] = static_cast<int32_t>((static_cast<uint32_t>(p) * 2u + 0x8000u) & 0xFFFFu);
            out.e[i] = static_cast<uint16_t>(clamp16(acc_hi[i]));
        }
        vd = out;
    }
    template <unsigned e>
    void VMACF(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            const int32_t p = int32_t{vs.s(i)} * int32_t{t.s(i)};
            // The accumulator gains 2P without VMULF's rounding term. Splitting at bit 15 avoids
            // doubling P in signed arithmetic: P = -1 gives high = -1 and low = 0xFFFE, together
            // -2.
            add_shifted(i, p >> 15, (static_cast<uint32_t>(p) * 2u) & 0xFFFFu);
            out.e[i] = static_cast<uint16_t>(clamp16(acc_hi[i]));
        }
        vd = out;
    }
    template <unsigned e>
    void VMUDL(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            // Unsigned by unsigned, the product of two fractions. The low 16 bits of the product
            // are dropped: 0x8000 * 0x8000 leaves 0x4000 in the low slice.
            const uint32_t p = uint32_t{vs.e[i]} * uint32_t{t.e[i]};
            acc_hi[i] = 0;
            acc_lo[i] = static_cast<int32_t>(p >> 16);
            out.e[i] = static_cast<uint16_t>(p >> 16);
        }
        vd = out;
    }
    template <unsigned e>
    void VMUDM(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            // Signed vs by unsigned vt. The extreme, -32768 * 65535, still fits in int32, and its
            // upper half fits in 16 bits, so the middle slice needs no clamp.
            const int32_t p = int32_t{vs.s(i)} * int32_t{t.e[i]};
            set_product(i, p);
            out.e[i] = static_cast<uint16_t>(acc_hi[i]);
        }
        vd = out;
    }
    template <unsigned e>
    void VMUDN(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            // The mirror of VMUDM: vs is unsigned and vt signed. The result is the low slice, the
            // fraction part of the product.
            const int32_t p = int32_t{vs.e[i]} * int32_t{t.s(i)};
            set_product(i, p);
            out.e[i] = static_cast<uint16_t>(acc_lo[i]);
        }
        vd = out;
    }
    template <unsigned e>
    void VMUDH(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            const int32_t p = int32_t{vs.s(i)} * int32_t{t.s(i)};
            // The product is added at bit 16 of the accumulator, so it goes whole into acc_hi and
            // the low slice is cleared.
            acc_hi[i] = p;
            acc_lo[i] = 0;
            out.e[i] = static_cast<uint16_t>(clamp16(p));
        }
        vd = out;
    }
    // Chaining VMUDL, VMADM, VMADN and VMADH multiplies two 16.16 numbers. For 1.5 * 1.5 (integer
    // 1, fraction 0x8000), lo becomes 0x4000, then 0xC000, then 0x4000 with a carry into hi, and
    // VMADH adds 1 to give hi = 2: 2.25.
    template <unsigned e>
    void VMADM(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            const int32_t p = int32_t{vs.s(i)} * int32_t{t.e[i]};
            add_shifted(i, p >> 16, static_cast<uint32_t>(p) & 0xFFFFu);
            out.e[i] = static_cast<uint16_t>(clamp16(acc_hi[i]));
        }
        vd = out;
    }
    template <unsigned e>
    void VMADN(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            const int32_t p = int32_t{vs.e[i]} * int32_t{t.s(i)};
            add_shifted(i, p >> 16, static_cast<uint32_t>(p) & 0xFFFFu);
            out.e[i] = low_readout(i);
        }
        vd = out;
    }
    template <unsigned e>
    void VMADH(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            const int32_t p = int32_t{vs.s(i)} * int32_t{t.s(i)};
            // Added as unsigned so that overflow wraps like the 48-bit accumulator. The low slice
            // gets nothing from a product placed at bit 16.
            acc_hi[i] = static_cast<int32_t>(static_cast<uint32_t>(acc_hi[i]) + static_cast<uint32_t>(p));
            out.e[i] = static_cast<uint16_t>(clamp16(acc_hi[i]));
        }
        vd = out;
    }

    // ---- adds, logic, selects ------------------------------------------------------------
    template <unsigned e>
    void VADD(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            const int32_t r = int32_t{vs.s(i)} + int32_t{t.s(i)} + (VCOL.e[i] ? 1 : 0);
            // Keeps the unclamped low bits: 32767 + 1 leaves 0x8000 here, while the register gets
            // 0x7FFF.
            acc_lo[i] = r & 0xFFFF;
            out.e[i] = static_cast<uint16_t>(clamp16(r));
        }
        // The carry is consumed once. Clearing has to wait until after the loop, since each lane
        // reads its own VCOL.
        VCOL = VCOH = r128{};
        vd = out;
    }
    template <unsigned e>
    void VSUB(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            // Takes the borrow left by VSUBC, so the pair subtracts 32-bit values, low halves
            // first. For 0x00010000 - 1, VSUBC gives 0xFFFF with a borrow, and here 1 - 0 - 1 = 0.
            const int32_t r = int32_t{vs.s(i)} - int32_t{t.s(i)} - (VCOL.e[i] ? 1 : 0);
            acc_lo[i] = r & 0xFFFF;
            out.e[i] = static_cast<uint16_t>(clamp16(r));
        }
        VCOL = VCOH = r128{};
        vd = out;
    }
    template <unsigned e>
    void VSUBC(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            const uint16_t r = static_cast<uint16_t>(vs.e[i] - t.e[i]);
            acc_lo[i] = r;
            out.e[i] = r;
            // The comparison is unsigned, as suits a low half. VCOL records the borrow and VCOH
            // the inequality, and both stay set for the next operation that reads them.
            VCOL.e[i] = vs.e[i] < t.e[i] ? 0xFFFF : 0;
            VCOH.e[i] = vs.e[i] != t.e[i] ? 0xFFFF : 0;
        }
        vd = out;
    }
    template <unsigned e>
    void VAND(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        for (unsigned i = 0; i < 8; ++i) {
            // Writing vd directly is sound even if it is vs or vt: lane i reads just lane i of vs,
            // and t is a copy. The flags are left alone.
            const uint16_t r = vs.e[i] & t.e[i];
            acc_lo[i] = r;
            vd.e[i] = r;
        }
    }
    template <unsigned e>
    void VXOR(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        for (unsigned i = 0; i < 8; ++i) {
            const uint16_t r = vs.e[i] ^ t.e[i];
            acc_lo[i] = r;
            vd.e[i] = r;
        }
    }
    template <unsigned e>
    void VGE(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            const bool eq = vs.e[i] == t.e[i];
            // On a tie the output is the same either way; the flags decide just what VCCL records.
            // After a VSUBC of the low halves, both flags set means the low half of vs was
            // smaller, so 0x00050001 against 0x00050002 counts as less.
            const bool ge = vs.s(i) > t.s(i) || (eq && !(VCOH.e[i] && VCOL.e[i]));
            out.e[i] = ge ? vs.e[i] : t.e[i];
            acc_lo[i] = out.e[i];
            VCCL.e[i] = ge ? 0xFFFF : 0;
            VCCH.e[i] = 0;
        }
        VCOL = VCOH = r128{};
        vd = out;
    }
    template <unsigned e>
    void VCL(r128& vd, const r128& vs, const r128& vt) {
        const r128 t = vt(e);
        r128 out;
        for (unsigned i = 0; i < 8; ++i) {
            // Widened to 32 bits so that s + tt keeps its carry for the tests below.
            const uint32_t s = vs.e[i], tt = t.e[i];
            const bool carry = VCOL.e[i] != 0, ne = VCOH.e[i] != 0, ce = VCE.e[i] != 0;
            bool le = VCCL.e[i] != 0, ge = VCCH.e[i] != 0;
            uint16_t r;
            if (carry) {
                // Carry lanes clamp against -vt. The comparison is made afresh when VCOH is clear;
                // otherwise the earlier VCCL bit decides. With VCE set, s = 0xF000 and tt = 0x0800
                // sum to 0xF800, so the result is 0xF800: -4096 is limited to -2048.
                if (!ne) le = ce ? (s + tt <= 0x10000u) : (s + tt == 0u);
                r = le ? static_cast<uint16_t>(0x10000u - tt) : static_cast<uint16_t>(s);
            } else {
                // Lanes without carry clamp against vt itself, compared as unsigned, or reuse the
                // earlier VCCH bit when VCOH is set. s = 0x9000 with tt = 0x8000 gives 0x8000.
                if (!ne) ge = s >= tt;
                r = ge ? static_cast<uint16_t>(tt) : static_cast<uint16_t>(s);
            }
            out.e[i] = r;
            acc_lo[i] = r;
            VCCL.e[i] = le ? 0xFFFF : 0;
            VCCH.e[i] = ge ? 0xFFFF : 0;
        }
        VCOL = VCOH = VCE = r128{};
        vd = out;
    }
    // Accumulator read: e = 8 high slice, 9 middle slice, 10 low slice.
    template <unsigned e>
    void VSAR(r128& vd, const r128&, const r128&) {
        static_assert(e >= 8 && e <= 10);
        vd = e == 8 ? ACCH() : e == 9 ? ACCM() : ACCL();
    }

    // ---- loads and stores (byte e of the register, DMEM byte address a) -----------------
    static void LSV(r128& vt, unsigned e, const Dmem& m, uint32_t a) {
        // Loads stop at byte 15 of the register instead of wrapping: with e = 15 one byte is
        // loaded. Bytes outside the loaded span keep their values.
        for (unsigned k = 0; k < 2 && e + k < 16; ++k) vt.set_byte(e + k, m.u8(a + k));
    }
    static void LDV(r128& vt, unsigned e, const Dmem& m, uint32_t a) {
        // Whole halfwords can be copied for an even address, and u16 still wraps each one at the
        // end of DMEM. The upper four elements are untouched.
        if (e == 0 && (a & 1) == 0) {
            for (unsigned k = 0; k < 4; ++k) vt.e[k] = m.u16(a + 2 * k);
            return;
        }
        for (unsigned j = e; j < std::min(e + 8u, 16u); ++j) vt.set_byte(j, m.u8(a + (j - e)));
    }
    static void LQV(r128& vt, unsigned e, const Dmem& m, uint32_t a) {
        if (e == 0 && (a & 15) == 0) {
            m.load_line(vt.e, a);
            return;
        }
        // Loads from a up to the end of its 16-byte line. With e = 0 and a & 15 = 4, end is 12, so
        // bytes 12 to 15 keep their old contents.
        const unsigned end = std::min(16u, e + 16u - (a & 15u));
        for (unsigned j = e; j < end; ++j) vt.set_byte(j, m.u8(a + (j - e)));
    }
    static void LRV(r128& vt, unsigned e, const Dmem& m, uint32_t a) {
        // The counterpart of LQV: loads the part of the line before a into the register's last
        // bytes. With e = 0 and a & 15 = 4, start is 12 and four bytes load; with a on a line,
        // start is 16 and nothing does. LQV at a followed by LRV at a + 16 thus reads 16 unaligned
        // bytes.
        const int start = 16 - (static_cast<int>(a & 15) - static_cast<int>(e));
        const uint32_t base = a & ~15u;
        for (int j = std::max(start, 0); j < 16; ++j) vt.set_byte(static_cast<unsigned>(j), m.u8(base + static_cast<uint32_t>(j - start)));
    }
    static void SSV(const r128& vt, unsigned e, const Dmem& m, uint32_t a) {
        for (unsigned k = 0; k < 2; ++k) m.set_u8(a + k, vt.byte((e + k) & 15));
    }
    static void SLV(const r128& vt, unsigned e, const Dmem& m, uint32_t a) {
        for (unsigned k = 0; k < 4; ++k) m.set_u8(a + k, vt.byte((e + k) & 15));
    }
    static void SDV(const r128& vt, unsigned e, const Dmem& m, uint32_t a) {
        // Unlike the loads, stores wrap within the register: e = 12 writes bytes 12 to 15 and then
        // 0 to 3.
        for (unsigned k = 0; k < 8; ++k) m.set_u8(a + k, vt.byte((e + k) & 15));
    }
    static void SQV(const r128& vt, unsigned e, const Dmem& m, uint32_t a) {
        if (e == 0 && (a & 15) == 0) {
            m.store_line(a, vt.e);
            return;
        }
        // Stops at the end of the 16-byte line: a & 15 = 4 writes 12 bytes and leaves the next
        // line alone.
        const unsigned n = 16 - (a & 15);
        for (unsigned k = 0; k < n; ++k) m.set_u8(a + k, vt.byte((e + k) & 15));
    }
    // Scalar <-> element moves.
    static void MTC2(r128& vt, unsigned e, uint32_t value) {
        vt.set_byte(e, static_cast<uint8_t>(value >> 8));
        // Byte 15 has no successor, so for e = 15 just the high byte of the value is written. MFC2
        // differs: it wraps to byte 0.
        if (e != 15) vt.set_byte(e + 1, static_cast<uint8_t>(value));
    }
    static int32_t MFC2(const r128& vt, unsigned e) {
        return static_cast<int16_t>((vt.byte(e) << 8) | vt.byte((e + 1) & 15));
    }

private:
    void set_product(unsigned i, int32_t p) {
        // The arithmetic shift and the mask split p so that hi * 65536 + lo equals p for negative
        // products too.
        acc_hi[i] = p >> 16;
        acc_lo[i] = p & 0xFFFF;
    }
    // ACC += (high << 16) + low, with the carry out of the low slice.
    void add_shifted(unsigned i, int32_t high, uint32_t low) {
        // Both terms are at most 0xFFFF, so the sum is at most 0x1FFFE and the carry is 0 or 1.
        // Callers must mask low to 16 bits for this to hold.
        const uint32_t l = static_cast<uint32_t>(acc_lo[i]) + low;
        acc_hi[i] = static_cast<int32_t>(static_cast<uint32_t>(acc_hi[i]) + static_cast<uint32_t>(high) + (l >> 16));
        acc_lo[i] = static_cast<int32_t>(l & 0xFFFFu);
    }
    // VMADN's read-out: the low slice while ACC fits in 32 signed bits, else saturated.
    uint16_t low_readout(unsigned i) const {
        const int32_t h = acc_hi[i];
        // These limits match clamp16 of the same acc_hi, so both halves saturate together: h =
        // 32768 reads as 0x7FFF and 0xFFFF, h = -32769 as 0x8000 and 0x0000.
        if (h < -32768) return 0x0000;
        if (h > 32767) return 0xFFFF;
        return static_cast<uint16_t>(acc_lo[i]);
    }
};

}  // namespace rsp

#endif
