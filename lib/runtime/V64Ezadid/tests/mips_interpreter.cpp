/*
 * Runs guest code one instruction at a time against a State and a block of guest memory. The loop
 * in run fetches a word through load32, splits it into fields and dispatches on the opcode, with
 * nested switches for the register, branch and float groups. Two program counters, pc and next,
 * model the delay slot: a jump changes where control goes after next, not next itself. Memory
 * access of every width ends in host, which checks the range. Failures leave as exceptions, and
 * the State then keeps whatever the earlier instructions wrote.
 */
#include "mips_interpreter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace mips_reference {
namespace {

// Registers hold 32-bit results sign-extended to 64 bits, and these two helpers keep that rule:
// 0x80000000 becomes 0xFFFFFFFF80000000. The upper half of the input is ignored.
int64_t sx32(uint64_t v) { return int64_t(int32_t(uint32_t(v))); }
uint64_t s32(uint64_t v) { return uint64_t(sx32(v)); }

// Being noreturn, it can end a switch case or an else branch without a break after it.
[[noreturn]] void fault(const char* what, uint32_t pc, uint32_t word) {
    char text[128];
    std::snprintf(text, sizeof text, "%s at 0x%08X (word 0x%08X)", what, pc, word);
    throw std::runtime_error(text);
}

// The lower bound is exclusive and one below INT32_MIN because truncation goes toward zero:
// -2147483648.5 still gives -2147483648. NaN fails both comparisons and so yields INT32_MIN, as do
// values out of range.
int32_t trunc_w(double v) { return v > -2147483649.0 && v < 2147483648.0 ? int32_t(v) : INT32_MIN; }
// lrint follows the host's current rounding mode, by default nearest with ties to even: 2.5 gives
// 2 and 3.5 gives 4. The casts keep the low 32 bits of the result.
int32_t cvt_w(double v) { return int32_t(uint32_t(uint64_t(std::lrint(v)))); }
int32_t cvt_w_single(float v) { return int32_t(uint32_t(uint64_t(std::lrintf(v)))); }
// The upper bound is exclusive because 2^63 is exact as a double but does not fit int64_t. NaN
// fails the test too, so llrint is not reached with a value it cannot represent.
int64_t cvt_l(double v) { return v >= -9223372036854775808.0 && v < 9223372036854775808.0 ? std::llrint(v) : INT64_MIN; }
int64_t cvt_l_single(float v) { return v >= -9223372036854775808.0f && v < 9223372036854775808.0f ? std::llrintf(v) : INT64_MIN; }
// lround takes halves away from zero whatever the rounding mode, so 2.5 gives 3 here where cvt_w
// gives 2 by default.
int32_t round_w(double v) { return int32_t(uint32_t(uint64_t(std::lround(v)))); }
int32_t round_w_single(float v) { return int32_t(uint32_t(uint64_t(std::lroundf(v)))); }

}  // namespace

// Turns a guest address into a host pointer after checking that the whole access fits. With size_
// 0x1000, four bytes at 0x80000FFC pass (0xFFC + 4 = 0x1000), while 0x80001000 throws. The sum is
// formed in 64 bits so that it cannot wrap.
uint8_t* Interpreter::host(uint32_t addr, size_t bytes) const {
    const uint32_t offset = addr - 0x80000000u;
    if (addr < 0x80000000u || uint64_t(offset) + bytes > size_) throw std::runtime_error("guest address out of range: " + std::to_string(addr));
    return rdram_ + offset;
}
// Words lie in host order, so the copy needs no byte swap.
uint32_t Interpreter::load32(uint32_t addr) const {
    if (addr & 3) throw std::runtime_error("unaligned word load");
    uint32_t v;
    std::memcpy(&v, host(addr, 4), 4);
    return v;
}
void Interpreter::store32(uint32_t addr, uint32_t value) {
    if (addr & 3) throw std::runtime_error("unaligned word store");
    std::memcpy(host(addr, 4), &value, 4);
}
// Within a word the byte order is mirrored: guest byte 0x80000000, the most significant of its
// word, is found at offset 3. Both byte accessors must use the same mapping, or bytes and words
// would disagree about the same memory.
uint8_t Interpreter::load8(uint32_t addr) const { return *host(addr ^ 3u, 1); }
void Interpreter::store8(uint32_t addr, uint8_t value) { *host(addr ^ 3u, 1) = value; }

// Apart from ra, the registers start as the caller left them in the State, so arguments and the
// stack pointer must be set beforehand. The returned count includes delay slots that ran but not
// those a likely branch skipped.
uint64_t Interpreter::run(State& s, uint32_t entry, uint32_t return_address, uint64_t max_steps) {
    auto& r = s.r;
    r[31] = s32(return_address);
    // pc is the instruction being run and next the one after it; they are kept apart because next
    // may already be a delay slot whose successor is a branch target.
    uint32_t pc = entry, next = entry + 4;
    uint64_t steps = 0;

    // Guest order is big-endian: the byte at the lower address is the high one. The 64-bit helpers
    // below do the same with words.
    auto load16 = [&](uint32_t a) { return uint16_t((load8(a) << 8) | load8(a + 1)); };
    auto store16 = [&](uint32_t a, uint16_t v) { store8(a, uint8_t(v >> 8)); store8(a + 1, uint8_t(v)); };
    auto load64 = [&](uint32_t a) { return (uint64_t(load32(a)) << 32) | load32(a + 4); };
    auto store64 = [&](uint32_t a, uint64_t v) { store32(a, uint32_t(v >> 32)); store32(a + 4, uint32_t(v)); };
    // FR clear: single n lives in the low half of slot n (even) or the high half of slot n - 1.
    auto get_single_bits = [&](int n) -> uint32_t { return n & 1 && !s.fr ? uint32_t(s.f[n - 1] >> 32) : uint32_t(s.f[n]); };
    // Writing one single leaves the other half of the slot alone, so with FR clear an even and odd
    // pair can share a slot.
    auto set_single_bits = [&](int n, uint32_t v) {
        if (n & 1 && !s.fr) s.f[n - 1] = (s.f[n - 1] & 0xFFFFFFFFull) | (uint64_t(v) << 32);
        else s.f[n] = (s.f[n] & ~0xFFFFFFFFull) | v;
    };
    auto get_float = [&](int n) { float v; uint32_t b = uint32_t(s.f[n]); std::memcpy(&v, &b, 4); return v; };
    // memcpy moves the bit pattern without converting the value, and the upper half of the slot is
    // kept.
    auto set_float = [&](int n, float v) { uint32_t b; std::memcpy(&b, &v, 4); s.f[n] = (s.f[n] & ~0xFFFFFFFFull) | b; };
    auto get_double = [&](int n) { double v; std::memcpy(&v, &s.f[n], 8); return v; };
    auto set_double = [&](int n, double v) { std::memcpy(&s.f[n], &v, 8); };

    // Tested before the fetch, so return_address needs no memory behind it; the default lies far
    // above typical guest RAM and merely has to match.
    while (pc != return_address) {
        // With max_steps 10, ten instructions run and the eleventh throws before it is fetched.
        if (++steps > max_steps) throw std::runtime_error("step limit reached");
        const uint32_t word = load32(pc);
        const uint32_t op = word >> 26;
        const int rs = (word >> 21) & 31, rt = (word >> 16) & 31, rd = (word >> 11) & 31, sa = (word >> 6) & 31;
        const uint16_t imm = uint16_t(word);
        const int64_t simm = int16_t(imm);
        // Worked out for every word, but it means something just for loads and stores. Truncating
        // to 32 bits drops the sign extension of the base register.
        const uint32_t addr = uint32_t(r[rs] + uint64_t(simm));
        // Offsets count words from the delay slot, not from the branch: at pc 0x80001000 an
        // immediate of 3 leads to 0x80001004 + 12 = 0x80001010, and 0xFFFF leads back to the
        // branch itself.
        const uint32_t branch_to = next + uint32_t(simm * 4);
        // The default successor of next. Jumps and taken branches overwrite it, which lets the
        // instruction at next run first.
        uint32_t after = next + 4;
        bool branch = false, likely = false, taken = false;
        auto cond_branch = [&](bool condition, bool is_likely) {
            branch = true;
            likely = is_likely;
            taken = condition;
            if (taken) after = branch_to;
        };
        switch (op) {
        case 0:  // SPECIAL
            switch (word & 63) {
            case 0: r[rd] = s32(uint32_t(r[rt]) << sa); break;
            case 2: r[rd] = s32(uint32_t(r[rt]) >> sa); break;
            // The shift works on all 64 bits before the result is cut to 32, so upper register
            // bits can move down: 0x100000000 shifted by 4 gives 0x10000000.
            case 3: r[rd] = uint64_t(int64_t(r[rt]) >> sa); r[rd] = s32(r[rd]); break;
            case 4: r[rd] = s32(uint32_t(r[rt]) << (r[rs] & 31)); break;
            case 6: r[rd] = s32(uint32_t(r[rt]) >> (r[rs] & 31)); break;
            case 7: r[rd] = s32(uint64_t(int64_t(r[rt]) >> (r[rs] & 31))); break;
            case 8: after = uint32_t(r[rs]); branch = taken = true; break;
            // The target is read before the link is written, so the case rd == rs still jumps to
            // the old value. The link is next + 4, past the delay slot.
            case 9: { uint32_t to = uint32_t(r[rs]); r[rd] = s32(next + 4); after = to; branch = taken = true; break; }
            case 16: r[rd] = s.hi; break;
            case 17: s.hi = r[rs]; break;
            case 18: r[rd] = s.lo; break;
            case 19: s.lo = r[rs]; break;
            case 20: r[rd] = r[rt] << (r[rs] & 63); break;
            case 22: r[rd] = r[rt] >> (r[rs] & 63); break;
            case 23: r[rd] = uint64_t(int64_t(r[rt]) >> (r[rs] & 63)); break;
            // The 64-bit product is split into two halves, each sign-extended: -2 * 3 leaves lo as
            // -6 and hi as -1.
            case 24: { int64_t p = sx32(r[rs]) * sx32(r[rt]); s.lo = s32(uint64_t(p)); s.hi = s32(uint64_t(p) >> 32); break; }
            case 25: { uint64_t p = uint64_t(uint32_t(r[rs])) * uint32_t(r[rt]); s.lo = s32(p); s.hi = s32(p >> 32); break; }
            case 26: {
                // Dividing in 64 bits keeps INT32_MIN / -1 defined: the quotient 2147483648 wraps
                // back to INT32_MIN in s32, with remainder 0.
                int64_t n = sx32(r[rs]), d = sx32(r[rt]);
                // Division by zero does not trap. lo becomes -1 for a dividend of zero or more and
                // 1 for a negative one, and hi takes the dividend.
                if (d == 0) { s.lo = n >= 0 ? ~0ull : 1; s.hi = s32(uint64_t(n)); }
                else { s.lo = s32(uint64_t(n / d)); s.hi = s32(uint64_t(n % d)); }
                break;
            }
            case 27: {
                uint32_t n = uint32_t(r[rs]), d = uint32_t(r[rt]);
                if (d == 0) { s.lo = ~0ull; s.hi = s32(n); }
                else { s.lo = s32(n / d); s.hi = s32(n % d); }
                break;
            }
            case 28: { __int128 p = __int128(int64_t(r[rs])) * int64_t(r[rt]); s.lo = uint64_t(p); s.hi = uint64_t(p >> 64); break; }
            case 29: { unsigned __int128 p = (unsigned __int128)r[rs] * r[rt]; s.lo = uint64_t(p); s.hi = uint64_t(p >> 64); break; }
            case 30: {
                int64_t n = int64_t(r[rs]), d = int64_t(r[rt]);
                // INT64_MIN / -1 overflows in C++, and there is no wider type in use here.
                // Dividing by 1 instead gives the wrapped answer: quotient INT64_MIN, remainder 0.
                if (n == INT64_MIN && d == -1) d = 1;
                if (d == 0) { s.lo = n >= 0 ? ~0ull : 1; s.hi = uint64_t(n); }
                else { s.lo = uint64_t(n / d); s.hi = uint64_t(n % d); }
                break;
            }
            case 31: {
                uint64_t n = r[rs], d = r[rt];
                if (d == 0) { s.lo = ~0ull; s.hi = n; }
                else { s.lo = n / d; s.hi = n % d; }
                break;
            }
            // The trapping and non-trapping forms share a case, so overflow wraps: 0x7FFFFFFF + 1
            // gives 0xFFFFFFFF80000000.
            case 32: case 33: r[rd] = s32(r[rs] + r[rt]); break;
            case 34: case 35: r[rd] = s32(r[rs] - r[rt]); break;
            case 36: r[rd] = r[rs] & r[rt]; break;
            case 37: r[rd] = r[rs] | r[rt]; break;
            case 38: r[rd] = r[rs] ^ r[rt]; break;
            case 39: r[rd] = ~(r[rs] | r[rt]); break;
            case 42: r[rd] = int64_t(r[rs]) < int64_t(r[rt]); break;
            case 43: r[rd] = r[rs] < r[rt]; break;
            case 44: case 45: r[rd] = r[rs] + r[rt]; break;
            case 46: case 47: r[rd] = r[rs] - r[rt]; break;
            case 56: r[rd] = r[rt] << sa; break;
            case 58: r[rd] = r[rt] >> sa; break;
            case 59: r[rd] = uint64_t(int64_t(r[rt]) >> sa); break;
            // The sa field has five bits, so shifts of 32 to 63 have their own opcodes that add
            // 32.
            case 60: r[rd] = r[rt] << (sa + 32); break;
            case 62: r[rd] = r[rt] >> (sa + 32); break;
            case 63: r[rd] = uint64_t(int64_t(r[rt]) >> (sa + 32)); break;
            default: fault("unknown special instruction", pc, word);
            }
            break;
        case 1: {  // REGIMM
            // Read before the linking forms overwrite r[31], so a test on ra itself sees the old
            // value.
            const bool ge = int64_t(r[rs]) >= 0;
            switch (rt) {
            case 0: cond_branch(!ge, false); break;
            case 1: cond_branch(ge, false); break;
            case 2: cond_branch(!ge, true); break;
            case 3: cond_branch(ge, true); break;
            // The link is written whether or not the branch is taken.
            case 16: r[31] = s32(next + 4); cond_branch(!ge, false); break;
            case 17: r[31] = s32(next + 4); cond_branch(ge, false); break;
            default: fault("unknown regimm instruction", pc, word);
            }
            break;
        }
        case 2: case 3:
            if (op == 3) r[31] = s32(next + 4);
            // The top four address bits come from the delay slot's address and the rest from the
            // word: with next at 0x80002004, an index of 0x400 gives 0x80001000.
            after = (next & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
            branch = taken = true;
            break;
        case 4: cond_branch(r[rs] == r[rt], false); break;
        case 5: cond_branch(r[rs] != r[rt], false); break;
        case 6: cond_branch(int64_t(r[rs]) <= 0, false); break;
        case 7: cond_branch(int64_t(r[rs]) > 0, false); break;
        case 20: cond_branch(r[rs] == r[rt], true); break;
        case 21: cond_branch(r[rs] != r[rt], true); break;
        case 22: cond_branch(int64_t(r[rs]) <= 0, true); break;
        case 23: cond_branch(int64_t(r[rs]) > 0, true); break;
        case 8: case 9: r[rt] = s32(r[rs] + uint64_t(simm)); break;
        case 10: r[rt] = int64_t(r[rs]) < simm; break;
        // The immediate is sign-extended first and compared unsigned after, so 0xFFFF stands for
        // the largest 64-bit value.
        case 11: r[rt] = r[rs] < uint64_t(simm); break;
        // The logical operations use the zero-extended immediate, unlike the arithmetic ones:
        // 0x8000 stays 0x8000.
        case 12: r[rt] = r[rs] & imm; break;
        case 13: r[rt] = r[rs] | imm; break;
        case 14: r[rt] = r[rs] ^ imm; break;
        case 15: r[rt] = s32(uint32_t(imm) << 16); break;
        case 24: case 25: r[rt] = r[rs] + uint64_t(simm); break;
        case 32: r[rt] = uint64_t(int64_t(int8_t(load8(addr)))); break;
        case 33: r[rt] = uint64_t(int64_t(int16_t(load16(addr)))); break;
        case 34: {  // lwl
            // Takes the bytes from addr to the end of its word into the top of the register and
            // keeps the rest. With the word 0x11223344, offset 1 and 0xAABBCCDD in the register,
            // the result is 0x223344DD.
            uint32_t shift = (addr & 3) * 8, w = load32(addr & ~3u);
            uint32_t keep = shift ? uint32_t(r[rt]) & ((1u << shift) - 1) : 0;
            r[rt] = s32((w << shift) | keep);
            break;
        }
        case 35: r[rt] = s32(load32(addr)); break;
        case 36: r[rt] = load8(addr); break;
        case 37: r[rt] = load16(addr); break;
        case 38: {  // lwr
            // The mirror of lwl: bytes from the start of the word up to addr go into the low end.
            // The same word, offset and register give 0xAABB1122, then sign-extended.
            uint32_t shift = (3 - (addr & 3)) * 8, w = load32(addr & ~3u);
            uint32_t keep = shift ? uint32_t(r[rt]) & ~(0xFFFFFFFFu >> shift) : 0;
            r[rt] = s32((w >> shift) | keep);
            break;
        }
        case 39: r[rt] = load32(addr); break;
        case 26: {  // ldl
            // The same merge on eight bytes: at offset 3 the shift is 24, so five bytes come from
            // memory and the low three stay.
            uint32_t shift = (addr & 7) * 8;
            uint64_t d = load64(addr & ~7u), keep = shift ? r[rt] & ((1ull << shift) - 1) : 0;
            r[rt] = (d << shift) | keep;
            break;
        }
        case 27: {  // ldr
            uint32_t shift = (7 - (addr & 7)) * 8;
            uint64_t d = load64(addr & ~7u), keep = shift ? r[rt] & ~(~0ull >> shift) : 0;
            r[rt] = (d >> shift) | keep;
            break;
        }
        case 44: {  // sdl
            uint32_t shift = (addr & 7) * 8;
            // mask covers the bytes to be replaced. At offset 2 it is 0x0000FFFFFFFFFFFF, so the
            // first two bytes in memory survive and the register's top six follow them.
            uint64_t mask = ~0ull >> shift, d = load64(addr & ~7u);
            store64(addr & ~7u, (d & ~mask) | (r[rt] >> shift));
            break;
        }
        case 45: {  // sdr
            uint32_t shift = (7 - (addr & 7)) * 8;
            uint64_t mask = ~0ull << shift, d = load64(addr & ~7u);
            store64(addr & ~7u, (d & ~mask) | (r[rt] << shift));
            break;
        }
        case 40: store8(addr, uint8_t(r[rt])); break;
        case 41: store16(addr, uint16_t(r[rt])); break;
        case 42: {  // swl
            // With 0x11223344 in memory, offset 1 and 0xAABBCCDD in the register, the word becomes
            // 0x11AABBCC.
            uint32_t shift = (addr & 3) * 8, mask = 0xFFFFFFFFu >> shift, w = load32(addr & ~3u);
            store32(addr & ~3u, (w & ~mask) | (uint32_t(r[rt]) >> shift));
            break;
        }
        case 43: store32(addr, uint32_t(r[rt])); break;
        case 46: {  // swr
            // The same values give 0xCCDD3344 here: the register's low bytes end at addr and the
            // bytes after it stay.
            uint32_t shift = (3 - (addr & 3)) * 8, mask = 0xFFFFFFFFu << shift, w = load32(addr & ~3u);
            store32(addr & ~3u, (w & ~mask) | (uint32_t(r[rt]) << shift));
            break;
        }
        case 47: break;  // cache
        case 49: set_single_bits(rt, load32(addr)); break;
        case 53: s.f[rt] = load64(addr); break;
        case 55: r[rt] = load64(addr); break;
        case 57: store32(addr, get_single_bits(rt)); break;
        case 61: store64(addr, s.f[rt]); break;
        case 63: store64(addr, r[rt]); break;
        case 17: {  // COP1
            const int fmt = rs, ft = rt, fs = rd, fd = sa;
            const uint32_t function = word & 63;
            if (fmt == 0) { r[rt] = s32(get_single_bits(fs)); break; }
            if (fmt == 1) { r[rt] = s.f[fs]; break; }
            if (fmt == 4) { set_single_bits(fs, uint32_t(r[rt])); break; }
            if (fmt == 5) { s.f[fs] = r[rt]; break; }
            if (fmt == 8) {
                // Bit 16 says which state of the flag takes the branch, and bit 17 makes it a
                // likely branch.
                const bool on_true = (word >> 16) & 1, is_likely = (word >> 17) & 1;
                cond_branch(s.cond == on_true, is_likely);
                break;
            }
            if (fmt == 16 || fmt == 17) {
                const bool d = fmt == 17;
                // Singles are widened for the compares below, which is exact and so cannot change
                // their outcome. Single arithmetic reads its operands again as float, to round
                // once in single precision.
                const double a = d ? get_double(fs) : get_float(fs), b = d ? get_double(ft) : get_float(ft);
                switch (function) {
                case 0: if (d) set_double(fd, get_double(fs) + get_double(ft)); else set_float(fd, get_float(fs) + get_float(ft)); break;
                case 1: if (d) set_double(fd, get_double(fs) - get_double(ft)); else set_float(fd, get_float(fs) - get_float(ft)); break;
                case 2: if (d) set_double(fd, get_double(fs) * get_double(ft)); else set_float(fd, get_float(fs) * get_float(ft)); break;
                case 3: if (d) set_double(fd, get_double(fs) / get_double(ft)); else set_float(fd, get_float(fs) / get_float(ft)); break;
                case 4: if (d) set_double(fd, std::sqrt(get_double(fs))); else set_float(fd, std::sqrt(get_float(fs))); break;
                // Absolute value and negation work on the sign bit directly, so they also apply to
                // NaN and to zero.
                case 5: if (d) s.f[fd] = s.f[fs] & ~(1ull << 63); else s.f[fd] = (s.f[fd] & ~0xFFFFFFFFull) | (uint32_t(s.f[fs]) & 0x7FFFFFFFu); break;
                case 6: if (d) s.f[fd] = s.f[fs]; else set_float(fd, get_float(fs)); break;
                case 7: if (d) s.f[fd] = s.f[fs] ^ (1ull << 63); else s.f[fd] = (s.f[fd] & ~0xFFFFFFFFull) | (uint32_t(s.f[fs]) ^ 0x80000000u); break;
                case 12: set_single_bits(fd, uint32_t(d ? round_w(a) : round_w_single(get_float(fs)))); break;
                // Rounding comes first, so trunc_w just checks the range: -1.5 gives -1 here and
                // -2 in the floor case below.
                case 14: set_single_bits(fd, uint32_t(trunc_w(d ? std::ceil(a) : double(std::ceil(get_float(fs)))))); break;
                case 15: set_single_bits(fd, uint32_t(trunc_w(d ? std::floor(a) : double(std::floor(get_float(fs)))))); break;
                case 37: s.f[fd] = uint64_t(d ? cvt_l(a) : cvt_l_single(get_float(fs))); break;
                case 13: set_single_bits(fd, uint32_t(d ? trunc_w(a) : trunc_w(get_float(fs)))); break;
                case 32: set_float(fd, float(get_double(fs))); break;  // cvt.s.d
                case 33: set_double(fd, double(get_float(fs))); break;  // cvt.d.s
                case 36: set_single_bits(fd, uint32_t(d ? cvt_w(a) : cvt_w_single(get_float(fs)))); break;
                default:
                    if (function >= 48) {
                        // The low three bits pick the relation, so 60, with low bits 4, tests a <
                        // b. Any NaN operand makes each of these comparisons false.
                        switch (function & 7) {
                        case 0: case 1: s.cond = false; break;
                        case 2: case 3: s.cond = a == b; break;
                        case 4: case 5: s.cond = a < b; break;
                        default: s.cond = a <= b; break;
                        }
                        break;
                    }
                    fault("unknown float instruction", pc, word);
                }
                break;
            }
            if (fmt == 21) {  // L
                // A long fills the whole slot, whereas the word form below reads 32 bits through
                // get_single_bits and so follows the FR pairing.
                const int64_t v = int64_t(s.f[fs]);
                if (function == 32) set_float(fd, float(v));
                else if (function == 33) set_double(fd, double(v));
                else fault("unknown long conversion", pc, word);
                break;
            }
            if (fmt == 20) {  // W
                const int32_t v = int32_t(get_single_bits(fs));
                if (function == 32) set_float(fd, float(v));
                else if (function == 33) set_double(fd, double(v));
                else fault("unknown word conversion", pc, word);
                break;
            }
            fault("unknown cop1 instruction", pc, word);
        }
        default: fault("unknown instruction", pc, word);
        }
        // Instructions may write register 0 freely; clearing it here, before the next one reads
        // it, keeps it zero. This also makes the all-zero word, a shift into register 0, do
        // nothing.
        r[0] = 0;
        if (branch) {
            // Continuing here jumps past the normal advance below, which would run the delay slot.
            if (likely && !taken) {
                pc = next + 4;  // a likely branch not taken passes over its delay slot
                next = pc + 4;
                continue;
            }
        }
        // The delay slot (or the next instruction) runs, then control goes where this one said.
        pc = next;
        next = after;
    }
    return steps;
}

}  // namespace mips_reference
