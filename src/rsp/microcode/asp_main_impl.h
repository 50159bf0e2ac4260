// aspMain, the audio microcode, translated: the command loop and the fifteen command handlers,
// each written as the sequence of vector-unit operations the microcode performs.
//
// This file is included once by each build of the microcode (the vectorised one and the plain
// reference one) inside its own namespace, ASP_NS, with ASP_KERNEL naming the attributes of the
// per-command entry points. Nothing here keeps state between tasks.
//
// DMEM map used below: 0x000-0x31F data image (constants and tables, read at run time),
// 0x320 segment table, 0x360-0x37F buffer state, 0x380 command buffer, 0x4C0 codebook area,
// 0x5C0 buffer base, 0xF90-0xFDF state scratch, 0xFF0/0xFF4 the task's data_ptr/data_size.

#ifndef ASP_NS
#error "define ASP_NS before including asp_main_impl.h"
#endif

namespace ASP_NS {

using rsp::Dmem;
using rsp::RSP;
using r128 = rsp::RSP::r128;

constexpr uint32_t kSegmentTable = 0x320;
constexpr uint32_t kInBuf = 0x360, kOutBuf = 0x362, kCount = 0x364;
constexpr uint32_t kVolLeft = 0x366, kVolRight = 0x368, kAuxDryRight = 0x36A, kAuxWetLeft = 0x36C,
                   kAuxWetRight = 0x36E;
// Both names cover the same cells. SETLOOP writes a 32-bit address over 0x370-0x373, where SETVOL
// keeps the left target and the integer part of the left rate, so an ENVMIXER with the init flag
// needs its SETVOL after the last SETLOOP.
constexpr uint32_t kParams = 0x370, kLoopState = 0x370;
// 0x140 bytes hold 40 commands of 8 bytes, and the buffer ends exactly where the codebook area
// begins (0x380 + 0x140 = 0x4C0). A larger size would make fetch() overwrite the loaded codebook.
constexpr uint32_t kCommandBuffer = 0x380, kCommandBufferSize = 0x140;
constexpr uint32_t kCodebook = 0x4C0, kBufferBase = 0x5C0;
constexpr uint32_t kStateScratch = 0xF90, kWetScratch = 0xFE0;
constexpr uint32_t kTaskDataPtr = 0xFF0, kTaskDataSize = 0xFF4;

// Working state of one task. list_address and list_bytes_left follow the commands taken, not the
// bytes fetched: fetch() leaves them alone and the loop moves them by 8 per command. Once the
// buffer is empty they therefore describe the next chunk. A list of 336 bytes is fetched as 320
// bytes and then, 40 commands later, as the remaining 16 from list_address.
struct AudioTaskState {
    uint8_t* rdram;
    Dmem m;
    RSP vu{};
    uint32_t w0 = 0, w1 = 0;
    uint32_t list_address = 0;
    int32_t list_bytes_left = 0;
    uint32_t buffer_cursor = 0;
    int32_t buffer_bytes_left = 0;
    bool kernels = false;  // run the AVX2 kernels (fast build on an AVX2 CPU)
};

// ---- DMA and addressing ---------------------------------------------------------------------

// RDRAM -> DMEM: exactly n bytes, the RDRAM address cut to 8-byte units within 16 MiB, the DMEM
// address wrapping at 4 KiB.
inline void dma_read(AudioTaskState& t, uint32_t dmem_addr, uint32_t rdram_addr, uint32_t n) {
    if (n == 0) return;
    const uint32_t guest = recomp::guest::base_address + (rdram_addr & 0xFFFFF8u);
    recomp::guest::check_range(guest, n);
    const uint8_t* src = t.rdram + recomp::guest::offset_of(guest);
    const uint32_t a = dmem_addr & rsp::kDmemMask;
    // The block copy needs a word-aligned DMEM address and a range that does not run over the 4
    // KiB end, because memcpy cannot wrap. Other transfers take the byte loop at the end.
    if ((a & 3u) == 0 && a + n <= rsp::kDmemSize) {
        // Same word layout on both sides: whole words copy as they are.
        const uint32_t words = n & ~3u;
        std::memcpy(t.m.data() + a, src, words);
        // Bytes sit reversed inside each 32-bit word, so the first bytes of a partial word are at
        // its high end and memcpy would take the wrong ones. With n = 10, eight bytes are copied
        // as words and bytes 8 and 9 come from src[11] and src[10].
        for (uint32_t i = words; i < n; ++i) t.m.set_u8(a + i, src[i ^ 3u]);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) t.m.set_u8(a + i, src[i ^ 3u]);
}

// DMEM -> RDRAM, the same rules reversed.
inline void dma_write(AudioTaskState& t, uint32_t dmem_addr, uint32_t rdram_addr, uint32_t n) {
    if (n == 0) return;
    const uint32_t guest = recomp::guest::base_address + (rdram_addr & 0xFFFFF8u);
    recomp::guest::check_range(guest, n);
    uint8_t* dst = t.rdram + recomp::guest::offset_of(guest);
    const uint32_t a = dmem_addr & rsp::kDmemMask;
    if ((a & 3u) == 0 && a + n <= rsp::kDmemSize) {
        const uint32_t words = n & ~3u;
        std::memcpy(dst, t.m.data() + a, words);
        // The tail is stored byte by byte so that the rest of the last RDRAM word keeps its
        // contents: with n = 10, dst[11] and dst[10] are written while dst[9] and dst[8] stay as
        // they were.
        for (uint32_t i = words; i < n; ++i) dst[i ^ 3u] = t.m.u8(a + i);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) dst[i ^ 3u] = t.m.u8(a + i);
}

// Segment base (any of the 256 numbers: those past 15 read the words after the table) plus the
// 24-bit offset, modulo 2^32.
inline uint32_t segmented(const AudioTaskState& t, uint32_t w) {
    // Example: 0x02001000 adds 0x1000 to the word at 0x328. Number 16 reads 0x360, so the current
    // input and output buffer cells act as the base. The upper byte of the sum has no effect on a
    // transfer, since the DMA helpers mask the address to 24 bits.
    return t.m.u32(kSegmentTable + 4u * (w >> 24)) + (w & 0xFFFFFFu);
}

// Quad load into a cleared register: the bytes past the 16-byte line (unaligned buffers) read
// as zero.
inline r128 load_quad(const Dmem& m, uint32_t a) {
    // Example: a = 0x5C4 leaves 12 bytes in its line, so elements 0 to 5 are loaded and elements 6
    // and 7 stay zero. The register has to be cleared first for that.
    r128 r{};
    RSP::LQV(r, 0, m, a);
    return r;
}

inline r128 load_line(const Dmem& m, uint32_t a) {
    r128 r;
    m.load_line(r.e, a);
    return r;
}

// All 16 bytes of a register at any address.
inline void store_full(const Dmem& m, uint32_t a, const r128& r) {
    // Unlike SQV, which stops at the end of the 16-byte line, an unaligned store here goes on into
    // the next line, one halfword at a time.
    if ((a & 15u) == 0) {
        m.store_line(a, r.e);
        return;
    }
    for (unsigned i = 0; i < 8; ++i) m.set_u16(a + 2 * i, r.e[i]);
}

inline void copy_dmem(const Dmem& m, uint32_t dst, uint32_t src, uint32_t n) {
    // Bytes are copied in ascending order, one at a time. If dst lies inside the source range,
    // later reads see bytes already written, so this is not a memmove.
    for (uint32_t i = 0; i < n; ++i) m.set_u8(dst + i, m.u8(src + i));
}

inline void clear_dmem(const Dmem& m, uint32_t a, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) m.set_u8(a + i, 0);
}

// Row shifted by k elements towards the higher elements, zeros shifted in.
inline r128 shifted_row(const r128& row, unsigned k) {
    // Example: k = 2 gives {0, 0, row[0], ..., row[5]}. The ADPCM and pole filters use these rows
    // to let input sample k - 1 act on outputs k to 7 and on none before them.
    r128 r{};
    for (unsigned i = k; i < 8; ++i) r.e[i] = row.e[i - k];
    return r;
}

// The ResamplerState record: the fraction of the pass that would follow, the four samples at its
// first tap (address in the scratch at 0xFB0), the input that follows them up to a 16-byte step
// from the input buffer, written to the record address kept at 0xFD0.
inline void save_resample_state(AudioTaskState& t, uint16_t fraction) {
    const Dmem& m = t.m;
    m.set_u16(0xF98, fraction);
    // Element 0 of the sample addresses that resample_addresses() stored last, so that function
    // must have run for the following pass before the state is saved.
    const uint32_t s0 = static_cast<uint32_t>(int32_t{m.s16(0xFB0)});
    copy_dmem(m, kStateScratch, s0, 8);
    const uint32_t in_again = static_cast<uint32_t>(int32_t{m.s16(kInBuf)});
    const uint32_t end = s0 + 8;
    const uint32_t dlt = (end - in_again) & 15u;
    // Example: input buffer 0x5C0 and end 0x6D4 give dlt = 4, so 12 is stored and the 16 bytes
    // from 0x6D0 are kept. A later RESAMPLE with flag 2 puts those 16 bytes just before its input
    // and steps back by 12, which lands on the byte that was at 0x6D4. With dlt = 0 it does not
    // step back at all.
    m.set_u16(0xF9A, static_cast<uint16_t>(dlt ? 16u - dlt : 0u));
    copy_dmem(m, 0xFA0, end - dlt, 16);
    dma_write(t, kStateScratch, m.u32(0xFD0), ResamplerState::kSize);
}

// Volumes of one output side for eight successive samples, as 16.16 numbers: vi holds the integer
// halves and vf the fractions. Both halves go into the saved record, so a ramp continues in the
// next command without losing precision.
struct EnvSide {
    r128 vi, vf;
};

#ifdef ASP_FAST
// The AVX2 kernels are compiled for AVX2 only; they run when the CPU has it.
inline bool avx2_available() {
    // The CPU is asked once, on the first call; later calls reuse the answer.
    static const bool ok = __builtin_cpu_supports("avx2");
    return ok;
}
#if defined(__clang__)
// Clang would flatten these into callers built without AVX2 and fail; they stay calls there.
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#pragma clang attribute push(__attribute__((noinline)), apply_to = function)
#include "asp_fast_kernels.h"
#pragma clang attribute pop
#pragma clang attribute pop
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#include "asp_fast_kernels.h"
#pragma GCC pop_options
#endif
#endif

// ---- state and buffer commands --------------------------------------------------------------

ASP_KERNEL static void cmd_clearbuff(AudioTaskState& t) {
    int32_t count = static_cast<int32_t>(t.w1 & 0xFFFFu);
    if (count == 0) return;
    uint32_t a = (t.w0 & 0xFFFFu) + kBufferBase;
    // The length is rounded up to whole 16-byte steps, as the loop below does: a count of 20
    // clears 32 bytes. Starts that are not on a line, and ranges that would pass the end of DMEM,
    // go to the loop.
    const uint32_t rounded = (static_cast<uint32_t>(count) + 15u) & ~15u;
    if ((a & 15u) == 0 && (a & rsp::kDmemMask) + rounded <= rsp::kDmemSize) {
        // Zero bytes read the same in either byte order.
        std::memset(t.m.data() + (a & rsp::kDmemMask), 0, rounded);
        return;
    }
    const r128 zero{};
    do {
        count -= 16;
        RSP::SDV(zero, 0, t.m, a);
        RSP::SDV(zero, 8, t.m, a + 8);
        a += 16;
    } while (count > 0);
}

ASP_KERNEL static void cmd_loadbuff(AudioTaskState& t) {
    // Length and DMEM address come from the last SETBUFF without flag 8. The count is used as it
    // is, with no rounding to 8 or 16 bytes.
    const uint32_t count = t.m.u16(kCount);
    if (count == 0) return;
    dma_read(t, t.m.u16(kInBuf), segmented(t, t.w1), count);
}

ASP_KERNEL static void cmd_savebuff(AudioTaskState& t) {
    const uint32_t count = t.m.u16(kCount);
    if (count == 0) return;
    dma_write(t, t.m.u16(kOutBuf), segmented(t, t.w1), count);
}

// The area from 0x4C0 up to the buffers at 0x5C0 takes 256 bytes, or eight predictors of 32 bytes;
// a longer load runs on into the buffers. POLEF takes its coefficient rows from the same place.
static void cmd_loadadpcm(AudioTaskState& t) { dma_read(t, kCodebook, segmented(t, t.w1), t.w0 & 0xFFFFu); }

// The segment number is in the top byte of w1, not of w0: w1 = 0x03200000 stores 0x00200000 at
// 0x32C.
static void cmd_segment(AudioTaskState& t) { t.m.set_u32(kSegmentTable + 4u * (t.w1 >> 24), t.w1 & 0xFFFFFFu); }

// Two forms share one command. Flag 8 sets the right dry and both wet outputs of ENVMIXER; without
// it the input, the output and the byte count are set. Offsets are relative to 0x5C0 and kept to
// 16 bits, while the count is stored without the base. ENVMIXER reads cells of both forms.
static void cmd_setbuff(AudioTaskState& t) {
    const uint16_t first = static_cast<uint16_t>(t.w0 + kBufferBase);
    const uint16_t second = static_cast<uint16_t>((t.w1 >> 16) + kBufferBase);
    const uint16_t third = static_cast<uint16_t>(t.w1 + kBufferBase);
    if ((t.w0 >> 16) & 8u) {
        t.m.set_u16(kAuxWetRight, third);
        t.m.set_u16(kAuxDryRight, first);
        t.m.set_u16(kAuxWetLeft, second);
    } else {
        t.m.set_u16(kInBuf, first);
        t.m.set_u16(kOutBuf, second);
        t.m.set_u16(kCount, static_cast<uint16_t>(t.w1));
    }
}

static void cmd_setvol(AudioTaskState& t) {
    const uint32_t flags = t.w0 >> 16;
    const uint16_t lo0 = static_cast<uint16_t>(t.w0);
    // The flags are tested in order, so 8 wins over 4. Flag 8 sets the dry and wet gains, flag 4 a
    // starting volume, and neither of them a target with its rate; in the last two forms flag 2
    // selects the left side.
    if (flags & 8u) {
        t.m.set_u16(0x37C, lo0);
        t.m.set_u16(0x37E, static_cast<uint16_t>(t.w1));
    } else if (flags & 4u) {
        t.m.set_u16((flags & 2u) ? kVolLeft : kVolRight, lo0);
    } else {
        // Target, integer rate and fractional rate lie in successive halfwords. Together with the
        // gains they form the row at 0x370 that ENVMIXER loads whole: elements 0-2 are left, 3-5
        // right, 6 the dry gain and 7 the wet gain. Its selectors 8 to 15 name these elements, so
        // the layout and the selectors must change together.
        const uint32_t base = (flags & 2u) ? 0x370u : 0x376u;
        t.m.set_u16(base, lo0);
        t.m.set_u16(base + 2, static_cast<uint16_t>(t.w1 >> 16));
        t.m.set_u16(base + 4, static_cast<uint16_t>(t.w1));
    }
}

ASP_KERNEL static void cmd_dmemmove(AudioTaskState& t) {
    int32_t count = static_cast<int32_t>(t.w1 & 0xFFFFu);
    if (count == 0) return;
    uint32_t src = (t.w0 & 0xFFFFu) + kBufferBase;
    uint32_t dst = (t.w1 >> 16) + kBufferBase;
    // The count is rounded up to 16 bytes. A move to a lower overlapping address comes out right,
    // but with dst 8 bytes above src the second pass already reads bytes written by the first. The
    // size of a pass is therefore part of the result.
    do {
        // Each 16-byte pass reads all its source bytes before writing any.
        r128 r;
        RSP::LDV(r, 0, t.m, src);
        RSP::LDV(r, 8, t.m, src + 8);
        count -= 16;
        src += 16;
        RSP::SDV(r, 0, t.m, dst);
        RSP::SDV(r, 8, t.m, dst + 8);
        dst += 16;
    } while (count > 0);
}

// The segment is resolved here, so a later SEGMENT command does not move the loop address.
static void cmd_setloop(AudioTaskState& t) { t.m.set_u32(kLoopState, segmented(t, t.w1)); }

// ---- ADPCM decoding -------------------------------------------------------------------------

struct AdpcmFrame {
    uint8_t header;
    uint16_t d[4];
    r128 a, b;
};

inline void read_adpcm_frame(const Dmem& m, uint32_t at, AdpcmFrame& f) {
    f.header = m.u8(at);
    for (unsigned k = 0; k < 4; ++k)
        f.d[k] = static_cast<uint16_t>((m.u8(at + 1 + 2 * k) << 8) | m.u8(at + 2 + 2 * k));
    // Example: header 0x32 means scale 3 and predictor 2, with rows at 0x500 and 0x510. Predictors
    // 8 to 15 reach past 0x5C0 into the buffers, so storing decoded samples can change a row that
    // has yet to be read.
    const uint32_t entry = kCodebook + 32u * (f.header & 15u);
    f.a = load_line(m, entry);
    f.b = load_line(m, entry + 16);
}

// The predictor sum of one half-frame: `hist` supplies the two history samples through
// selectors 14 and 15, c[k] are the shifted rows, x the scaled codes of this half.
inline void adpcm_half(RSP& vu, r128& y, const AdpcmFrame& f, const r128& hist, const r128* c,
                       const r128& x, const r128& w, const r128& k) {
    // Output j is a[j] * hist[6] + b[j] * hist[7], plus the effect of the earlier codes of this
    // half through the shifted b rows, plus its own code times w. All eight outputs come from one
    // accumulator sum, although each sample depends on the ones before it. VMUDH starts that sum
    // afresh and the VMADH lines add to it.
    r128 acc;
    vu.VMUDH<14>(acc, f.a, hist);
    vu.VMADH<15>(acc, f.b, hist);
    vu.VMADH<8>(acc, c[1], x);
    vu.VMADH<9>(acc, c[2], x);
    vu.VMADH<10>(acc, c[3], x);
    vu.VMADH<11>(acc, c[4], x);
    vu.VMADH<12>(acc, c[5], x);
    vu.VMADH<13>(acc, c[6], x);
    vu.VMADH<14>(acc, c[7], x);
    vu.VMADH<0>(acc, x, w);
    // Rescale: S (ACCH:ACCM) times K, one saturation.
    r128 lo, hi, tmp;
    // Both accumulator halves must be read out before VMUDN, which overwrites the accumulator. The
    // result is (S * K) >> 16, clamped to 16 bits.
    vu.VSAR<9>(lo, lo, lo);
    vu.VSAR<8>(hi, hi, hi);
    vu.VMUDN<0>(tmp, lo, k);
    vu.VMADH<0>(y, hi, k);
}

ASP_KERNEL static void cmd_adpcm(AudioTaskState& t) {
    RSP& vu = t.vu;
    const Dmem& m = t.m;
    uint32_t in = m.u16(kInBuf);
    const uint32_t out = m.u16(kOutBuf);
    // Signed: a negative count decodes nothing (read unsigned it would decode ~2,048 frames
    // over the whole of DMEM).
    int32_t count = m.s16(kCount);
    const uint32_t state = segmented(t, t.w1);

    // The start of the output buffer holds the decoder state, and new samples begin at out + 32.
    // Clearing it gives silent history when flag 1 suppresses the load.
    for (uint32_t a = out; a <= (out | 15u); ++a) m.set_u8(a, 0);
    for (uint32_t a = out + 16; a <= ((out + 16) | 15u); ++a) m.set_u8(a, 0);
    const uint32_t flags = t.w0 >> 16;
    // Flag 1 starts from zeros and wins over flag 2. Flag 2 takes the history from the SETLOOP
    // address instead of the voice's record. The new state goes to the record in either case.
    if ((flags & 1u) == 0) dma_read(t, out, (flags & 2u) ? m.u32(kLoopState) : state, AdpcmState::kSize);
    r128 hist = load_quad(m, out + 16);

    if (count <= 0) {
        dma_write(t, out, state, AdpcmState::kSize);
        return;
    }
#ifdef ASP_FAST
    // A false return sends the command through the loop below. On success, last carries back the
    // address from which the state is written.
    if (t.kernels) {
        uint32_t last = 0;
        if (fast_adpcm_frames(t, in, out, count, hist, last)) {
            dma_write(t, last, state, AdpcmState::kSize);
            return;
        }
    }
#endif

    const r128 kvec = r128::splat(m.u16(0x008));
    const r128 wvec = r128::splat(m.u16(0x00A));
    r128 masks, factors;
    // The four masks, and likewise the four factors, are loaded into both halves of a register, so
    // one operation splits two data words into eight codes.
    RSP::LDV(masks, 0, m, 0x030);
    RSP::LDV(masks, 8, m, 0x030);
    RSP::LDV(factors, 0, m, 0x038);
    RSP::LDV(factors, 8, m, 0x038);
    const r128 zero{};

    AdpcmFrame cur;
    read_adpcm_frame(m, in, cur);
    uint32_t dst = out + 32;
    for (;;) {
        // Codes: (data word AND mask) x factor, low 16 bits.
        r128 d1, d2, e1, e2, tmp;
        for (unsigned i = 0; i < 4; ++i) {
            d1.e[i] = cur.d[0];
            d1.e[i + 4] = cur.d[1];
            d2.e[i] = cur.d[2];
            d2.e[i + 4] = cur.d[3];
        }
        vu.VAND<0>(d1, d1, masks);
        vu.VAND<0>(d2, d2, masks);
        vu.VMUDN<0>(tmp, d1, factors);
        vu.VMADN<0>(e1, zero, factors);
        vu.VMUDN<0>(tmp, d2, factors);
        vu.VMADN<0>(e2, zero, factors);

        // Scale: below 12 the codes shift right by 12 - s (VMUDM by 0x8000 >> (r - 1)).
        const int r = 12 - (cur.header >> 4);
        // Example: scale 3 gives r = 9 and a multiplier of 0x80, and a product shifted right by 16
        // is then a shift by 9. A code of -1 held in the top four bits, 0xF000, becomes -4096 >> 9
        // = -8, which is -1 << 3. Scales of 12 and above leave the codes unshifted.
        if (r > 0) {
            const r128 mult = r128::splat(static_cast<uint16_t>(0x8000u >> (r - 1)));
            vu.VMUDM<0>(e1, e1, mult);
            vu.VMUDM<0>(e2, e2, mult);
        }

        r128 c[8];
        // Rebuilt for every frame, since each header can choose another predictor. Entry 0 is not
        // used.
        for (unsigned k = 1; k < 8; ++k) c[k] = shifted_row(cur.b, k);

        r128 y0, y1;
        adpcm_half(vu, y0, cur, hist, c, e1, wvec, kvec);
        // Second half: its history is the first half's last two outputs.
        {
            r128 acc;
            // The same sum as adpcm_half() with the history terms added last. Clamping affects the
            // result registers and not the accumulator, so the order of the terms does not change
            // the sum.
            vu.VMUDH<8>(acc, c[1], e2);
            vu.VMADH<9>(acc, c[2], e2);
            vu.VMADH<10>(acc, c[3], e2);
            vu.VMADH<11>(acc, c[4], e2);
            vu.VMADH<12>(acc, c[5], e2);
            vu.VMADH<13>(acc, c[6], e2);
            vu.VMADH<14>(acc, c[7], e2);
            vu.VMADH<0>(acc, e2, wvec);
            vu.VMADH<14>(acc, cur.a, y0);
            vu.VMADH<15>(acc, cur.b, y0);
            r128 lo, hi;
            vu.VSAR<9>(lo, lo, lo);
            vu.VSAR<8>(hi, hi, hi);
            vu.VMUDN<0>(tmp, lo, kvec);
            vu.VMADH<0>(y1, hi, kvec);
        }

        count -= 32;
        // The next frame's bytes and predictor are read before this frame's output is stored.
        in += 9;
        read_adpcm_frame(m, in, cur);
        store_full(m, dst, y0);
        store_full(m, dst + 16, y1);
        hist = y1;
        // Leaving before dst moves on keeps it at the last frame stored, which is where the state
        // is written from. A count that is not a multiple of 32 still decodes a whole frame: 40
        // gives two.
        if (count <= 0) break;
        dst += 32;
    }
    dma_write(t, dst, state, AdpcmState::kSize);
}

// ---- resampling -----------------------------------------------------------------------------

struct ResampleConsts {
    r128 k40, k50, k60, k70, k80, k90, ka0;
};

// Sample and coefficient-row addresses of a pass from its positions, via the scratch cells.
inline void resample_addresses(RSP& vu, const ResampleConsts& k, const r128& avec, const r128& ipos,
                               const r128& fpos, const Dmem& m) {
    // g is the top six bits of the position's fraction, 0 to 63, and chooses the coefficient row:
    // 0x8000 * 0x40 >> 16 = 32. The constant rows turn it and the integer position into byte
    // addresses. They go through DMEM because cmd_resample() reads them back from there, and
    // save_resample_state() needs the first one after the loop.
    r128 s, c, g, tmp;
    vu.VMUDN<0>(tmp, k.k50, avec);
    vu.VMADN<10>(s, ipos, k.k60);
    vu.VMUDL<0>(g, fpos, r128::splat(0x0040));
    vu.VMUDN<12>(tmp, g, k.k60);
    vu.VMADN<0>(c, k.k50, r128::splat(0x00C0));
    RSP::SQV(s, 0, m, 0xFB0);
    RSP::SQV(c, 0, m, 0xFC0);
}

ASP_KERNEL static void cmd_resample(AudioTaskState& t) {
    RSP& vu = t.vu;
    const Dmem& m = t.m;
    uint32_t in = static_cast<uint32_t>(int32_t{m.s16(kInBuf)});
    uint32_t out = static_cast<uint32_t>(int32_t{m.s16(kOutBuf)});
    int32_t count = m.s16(kCount);
    const uint32_t flags = (t.w0 >> 16) & 0xFFu;
    const uint16_t pitch = static_cast<uint16_t>(t.w0);

    const uint32_t record = segmented(t, t.w1);
    m.set_u32(0xFD0, record);
    if ((flags & 1u) == 0) {
        dma_read(t, kStateScratch, record, ResamplerState::kSize);
    } else {
        // Ten bytes cover the four history samples and the starting fraction at 0xF98.
        clear_dmem(m, kStateScratch, 10);
    }
    if (flags & 2u) {
        copy_dmem(m, in - 16, 0xFA0, 16);
        in -= static_cast<uint32_t>(int32_t{m.s16(0xF9A)});
    }
    // The four history samples are placed directly before the input, so the first taps can read
    // across the join without a special case. This overwrites 8 bytes of DMEM below the input, and
    // must follow the flag 2 step, which moves the input start.
    const uint32_t a = in - 8;
    copy_dmem(m, a, kStateScratch, 8);
    const uint16_t f0 = m.u16(0xF98);
#ifdef ASP_FAST
    if (t.kernels && fast_resample(t, a, f0, pitch, out, count)) return;
#endif

    ResampleConsts k;
    k.k40 = load_line(m, 0x40);
    k.k50 = load_line(m, 0x50);
    k.k60 = load_line(m, 0x60);
    k.k70 = load_line(m, 0x70);
    k.k80 = load_line(m, 0x80);
    k.k90 = load_line(m, 0x90);
    k.ka0 = load_line(m, 0xA0);
    const r128 pvec = r128::splat(pitch);
    const r128 avec = r128::splat(static_cast<uint16_t>(a));

    r128 d, ipos, fpos, tmp;
    // d is k40 less twice k50. The first pass multiplies the pitch by d because it starts from the
    // saved fraction; later passes use k40 itself because they count on from output 7 of the pass
    // before.
    vu.VSUB<0>(d, k.k40, k.k50);
    vu.VSUB<0>(d, d, k.k50);
    vu.VMUDM<0>(tmp, k.k50, r128::splat(f0));
    vu.VMADM<0>(ipos, d, pvec);
    // VMADN returns the low accumulator half, which holds the fractions belonging to ipos. It has
    // to follow the VMADM directly, before another operation replaces the accumulator.
    vu.VMADN<8>(fpos, k.k50, k.k60);
    resample_addresses(vu, k, avec, ipos, fpos, m);

    for (;;) {
        // Four taps and four coefficients of each of the eight outputs.
        r128 s[4], c[4];
        // Tap and coefficient addresses differ per output and need not be aligned, so the values
        // are gathered one halfword at a time.
        for (unsigned j = 0; j < 8; ++j) {
            const uint32_t sa = static_cast<uint32_t>(int32_t{m.s16(0xFB0 + 2 * j)});
            const uint32_t ca = static_cast<uint32_t>(int32_t{m.s16(0xFC0 + 2 * j)});
            for (unsigned tap = 0; tap < 4; ++tap) {
                s[tap].e[j] = m.u16(sa + 2 * tap);
                c[tap].e[j] = m.u16(ca + 2 * tap);
            }
        }
        r128 p[4], s01, s23, sum, o;
        for (unsigned tap = 0; tap < 4; ++tap) vu.VMULF<false, 0>(p[tap], s[tap], c[tap]);
        // VADD clamps to 16 bits, so this pairing must stay. Products of 30000, 10000, -20000 and
        // 0 give 32767 - 20000 = 12767, where one wide sum would give 20000.
        vu.VADD<0>(s01, p[0], p[1]);
        vu.VADD<0>(s23, p[2], p[3]);
        vu.VADD<0>(sum, s01, s23);
        vu.VMUDN<4>(o, k.k70, sum);
        vu.VMADN<5>(o, k.k80, sum);
        vu.VMADN<6>(o, k.k90, sum);
        vu.VMADN<7>(o, k.ka0, sum);

        // Positions of the next pass, from this pass's output 7.
        vu.VMUDM<15>(tmp, k.k50, fpos);
        vu.VMADH<15>(tmp, k.k50, ipos);
        vu.VMADM<0>(ipos, k.k40, pvec);
        vu.VMADN<8>(fpos, k.k50, k.k60);
        // This also runs after the last pass, and the saved state relies on it: the scratch
        // addresses and fpos must describe the pass that would follow.
        resample_addresses(vu, k, avec, ipos, fpos, m);

        // The test comes after the work, so this loop makes one pass of eight samples even for a
        // count of zero or less, and a count of 20 makes two.
        count -= 16;
        RSP::SQV(o, 0, m, out);
        if (count <= 0) break;
        out += 16;
    }

    save_resample_state(t, fpos.e[0]);
}

// ---- envelope mixer -------------------------------------------------------------------------

// One rate step of a side's volumes (rate integer part at selector ri, fraction at rf).
template <unsigned ri, unsigned rf>
inline void env_ramp(RSP& vu, EnvSide& side, const r128& params) {
    // The volume is multiplied by the rate, both as 16.16 numbers, so ramps are exponential: 1000
    // at a rate of 1:0x8000 becomes 1500. The four products run from the low halves to the high
    // ones, and the last line adds zero just to read the fraction out of the accumulator.
    const r128 zero{};
    r128 tmp;
    vu.VMUDL<rf>(tmp, side.vf, params);
    vu.VMADM<rf>(tmp, side.vi, params);
    vu.VMADN<ri>(tmp, side.vf, params);
    vu.VMADH<ri>(side.vi, side.vi, params);
    vu.VMADN<0>(side.vf, zero, zero);
}

// Rising ramps stop at the target compared unsigned (VCL), falling or flat ones signed (VGE).
template <unsigned target>
inline void env_clamp(RSP& vu, EnvSide& side, const r128& params, int16_t rate_int) {
    // rate_int is the integer part of the rate multiplier, so rates of 1.0 and above take the VCL
    // branch, which keeps the volume from passing above the target. A rate with integer part 0
    // takes VGE, which keeps it from dropping below.
    if (rate_int > 0)
        vu.VCL<target>(side.vi, side.vi, params);
    else
        vu.VGE<target>(side.vi, side.vi, params);
}

// Spreads the first ramp step over eight samples. h:l is the start volume times the rate, dhi:dlo
// its distance from the start, and each element adds its kb0 fraction of that distance to k50 * v.
// With v = 1000 and a rate of 2.0, a fraction of 0x2000 (one eighth) adds 125. From then on
// env_ramp() multiplies all eight elements by the rate, so the rate applies per eight samples.
template <unsigned ri, unsigned rf>
inline void env_initial(RSP& vu, EnvSide& side, const r128& params, int16_t v, const r128& k50,
                        const r128& kb0) {
    const r128 zero{};
    const r128 vv = r128::splat(static_cast<uint16_t>(v));
    r128 tmp, h, l, dlo, dhi;
    vu.VMUDM<rf>(tmp, vv, params);
    vu.VMADH<ri>(h, vv, params);
    vu.VMADN<0>(l, zero, zero);
    vu.VSUBC<0>(dlo, l, zero);
    vu.VSUB<0>(dhi, h, vv);
    vu.VMUDL<0>(tmp, kb0, dlo);
    vu.VMADN<0>(tmp, kb0, dhi);
    vu.VMADM<0>(tmp, k50, zero);
    vu.VMADH<0>(side.vi, k50, vv);
    vu.VMADN<0>(side.vf, zero, zero);
}

// dst = clamp16((2 * dst * K00[6] + 0x8000 + 2 * in * gain) >> 16)
inline void env_mix(RSP& vu, r128& dst, const r128& in, const r128& gain, const r128& k00) {
    r128 tmp;
    // The first result is thrown away; the instruction is there to load the accumulator. Both
    // products are then rounded and clamped once, together.
    vu.VMULF<false, 14>(tmp, dst, k00);
    vu.VMACF<0>(dst, in, gain);
}

ASP_KERNEL static void cmd_envmixer(AudioTaskState& t) {
    RSP& vu = t.vu;
    const Dmem& m = t.m;
    const uint32_t record = segmented(t, t.w1);
    const uint32_t flags = t.w0 >> 16;
    const bool init = flags & 1u, aux = flags & 8u;

    // The row at 0x370 counts for an init command only. Otherwise targets, rates and gains all
    // come back from the record, and a SETVOL sent since then has no effect on this voice.
    r128 params = load_line(m, kParams);
    EnvSide left, right;
    if (!init) {
        dma_read(t, kStateScratch, record, EnvMixerState::kSize);
        left.vi = load_line(m, 0xF90);
        left.vf = load_line(m, 0xFA0);
        right.vi = load_line(m, 0xFB0);
        right.vf = load_line(m, 0xFC0);
        params = load_line(m, 0xFD0);
    }
    uint32_t in = static_cast<uint32_t>(int32_t{m.s16(kInBuf)});
    uint32_t dry_l = static_cast<uint32_t>(int32_t{m.s16(kOutBuf)});
    uint32_t dry_r = static_cast<uint32_t>(int32_t{m.s16(kAuxDryRight)});
    uint32_t wet_l = static_cast<uint32_t>(int32_t{m.s16(kAuxWetLeft)});
    uint32_t wet_r = static_cast<uint32_t>(int32_t{m.s16(kAuxWetRight)});
    int32_t count = m.s16(kCount);
    uint32_t wet_step = 16;
    // Without the aux flag the wet mixes still run, but both go to one 16-byte scratch line that
    // never advances. The loop needs no second form for this.
    if (!aux) {
        wet_l = wet_r = kWetScratch;
        wet_step = 0;
    }
    const r128 k00 = load_line(m, 0x000);
    const r128 k50 = load_line(m, 0x050);
    const r128 kb0 = load_line(m, 0x0B0);
    const int16_t rate_l = static_cast<int16_t>(params.e[1]);
    const int16_t rate_r = static_cast<int16_t>(params.e[4]);

    int32_t passes;
    // An init command makes at least two passes and any other at least one, even when the count is
    // zero or negative. A count of 16 with init thus mixes 32 bytes, while a count of 40 makes
    // three passes either way.
    const int32_t min_passes = init ? 2 : 1;
    passes = count > 0 ? (count + 15) / 16 : 0;
    if (passes < min_passes) passes = min_passes;

    bool done = false;
#ifdef ASP_FAST
    // If the kernel returns false, the loop below starts again at pass 0, so a kernel that
    // declines must not have changed the volumes or the buffers. After success the volumes it left
    // in left and right are saved below.
    done = t.kernels && fast_envmixer(m, init, left, right, params, k00, k50, kb0, in, dry_l, dry_r, wet_l,
                                             wet_r, wet_step, passes);
#endif
    for (int32_t pass = 0; !done && pass < passes; ++pass) {
        const bool first_init = init && pass == 0;
        if (first_init) {
            env_initial<9, 10>(vu, left, params, m.s16(kVolLeft), k50, kb0);
            env_clamp<8>(vu, left, params, rate_l);
            env_initial<12, 13>(vu, right, params, m.s16(kVolRight), k50, kb0);
            env_clamp<11>(vu, right, params, rate_r);
        } else {
            env_ramp<9, 10>(vu, left, params);
            env_clamp<8>(vu, left, params, rate_l);
            env_ramp<12, 13>(vu, right, params);
            env_clamp<11>(vu, right, params, rate_r);
        }
        r128 gd_l, gw_l, gd_r, gw_r;
        vu.VMULF<false, 14>(gd_l, left.vi, params);
        vu.VMULF<false, 15>(gw_l, left.vi, params);
        vu.VMULF<false, 14>(gd_r, right.vi, params);
        vu.VMULF<false, 15>(gw_r, right.vi, params);
        const r128 src = load_quad(m, in);
        if (first_init) {
            // Left side is written before the right side is read.
            r128 dl = load_quad(m, dry_l), wl = load_quad(m, wet_l);
            env_mix(vu, dl, src, gd_l, k00);
            env_mix(vu, wl, src, gw_l, k00);
            RSP::SQV(dl, 0, m, dry_l);
            RSP::SQV(wl, 0, m, wet_l);
            r128 dr = load_quad(m, dry_r), wr = load_quad(m, wet_r);
            env_mix(vu, dr, src, gd_r, k00);
            env_mix(vu, wr, src, gw_r, k00);
            RSP::SQV(dr, 0, m, dry_r);
            RSP::SQV(wr, 0, m, wet_r);
        } else {
            r128 dl = load_quad(m, dry_l), wl = load_quad(m, wet_l);
            r128 dr = load_quad(m, dry_r), wr = load_quad(m, wet_r);
            env_mix(vu, dl, src, gd_l, k00);
            env_mix(vu, wl, src, gw_l, k00);
            env_mix(vu, dr, src, gd_r, k00);
            env_mix(vu, wr, src, gw_r, k00);
            RSP::SQV(dl, 0, m, dry_l);
            RSP::SQV(wl, 0, m, wet_l);
            RSP::SQV(dr, 0, m, dry_r);
            RSP::SQV(wr, 0, m, wet_r);
        }
        in += 16;
        dry_l += 16;
        dry_r += 16;
        wet_l += wet_step;
        wet_r += wet_step;
    }

    // The layout must match the loads at the top: four volume rows, then the parameters, so that
    // the next command without init can resume the ramp.
    m.store_line(0xF90, left.vi.e);
    m.store_line(0xFA0, left.vf.e);
    m.store_line(0xFB0, right.vi.e);
    m.store_line(0xFC0, right.vf.e);
    m.store_line(0xFD0, params.e);
    dma_write(t, kStateScratch, record, EnvMixerState::kSize);
}

// ---- mixer and interleave -------------------------------------------------------------------

ASP_KERNEL static void cmd_mixer(AudioTaskState& t) {
    RSP& vu = t.vu;
    const Dmem& m = t.m;
    int32_t count = m.u16(kCount);
    if (count == 0) return;
    uint32_t out = (t.w1 & 0xFFFFu) + kBufferBase;
    uint32_t in = (t.w1 >> 16) + kBufferBase;
    const r128 gain = r128::splat(static_cast<uint16_t>(t.w0));
    const r128 k00 = load_line(m, 0x000);
#ifdef ASP_FAST
    if (t.kernels && fast_mixer(m, in, out, static_cast<int16_t>(t.w0), k00.s(6), count)) return;
#endif

    // The next block is loaded between the two stores of the current one, and overlapping buffers
    // depend on that. With in 16 bytes below out, the next i0 lies at out + 16 and is read before
    // r1 is stored there. Blocks are 32 bytes, so a count of 40 mixes 64.
    r128 o0 = load_quad(m, out), i0 = load_quad(m, in);
    r128 o1 = load_quad(m, out + 16), i1 = load_quad(m, in + 16);
    do {
        r128 tmp, r0, r1;
        vu.VMULF<false, 14>(tmp, o0, k00);
        vu.VMACF<0>(r0, i0, gain);
        vu.VMULF<false, 14>(tmp, o1, k00);
        vu.VMACF<0>(r1, i1, gain);
        RSP::SQV(r0, 0, m, out);
        in += 32;
        i0 = load_quad(m, in);
        i1 = load_quad(m, in + 16);
        RSP::SQV(r1, 0, m, out + 16);
        out += 32;
        o0 = load_quad(m, out);
        o1 = load_quad(m, out + 16);
        count -= 32;
    } while (count > 0);
}

ASP_KERNEL static void cmd_interleave(AudioTaskState& t) {
    const Dmem& m = t.m;
    int32_t count = m.u16(kCount);
    if (count == 0) return;
    uint32_t out = m.u16(kOutBuf);
    uint32_t second = (t.w1 & 0xFFFFu) + kBufferBase;
    uint32_t first = (t.w1 >> 16) + kBufferBase;
#ifdef ASP_FAST
    if (t.kernels && fast_interleave(m, first, second, out, count)) return;
#endif
    do {
        // The count measures one input and is rounded up to 16 bytes; the output takes twice as
        // much. Samples from first go to the even halfwords and those from second to the odd ones.
        // Output advances twice as fast as input, so an output placed just below an input can
        // overwrite samples not yet read.
        const r128 l = load_quad(m, first), r = load_quad(m, second);
        for (unsigned k = 0; k < 8; ++k) {
            RSP::SSV(l, 2 * k, m, out + 4 * k);
            RSP::SSV(r, 2 * k, m, out + 4 * k + 2);
        }
        count -= 16;
        first += 16;
        second += 16;
        out += 32;
    } while (count > 0);
}

// ---- pole filter ----------------------------------------------------------------------------

ASP_KERNEL static void cmd_polef(AudioTaskState& t) {
    RSP& vu = t.vu;
    const Dmem& m = t.m;
    uint32_t in = m.u16(kInBuf);
    uint32_t out = m.u16(kOutBuf);
    int32_t count = m.u16(kCount);
    if (count == 0) return;
    const uint32_t record = segmented(t, t.w1);
    // Zero history for flag 1; otherwise the record replaces it. The two newest samples are the
    // third and fourth, at 0xF94 and 0xF96.
    clear_dmem(m, kStateScratch, 8);
    if (((t.w0 >> 16) & 1u) == 0) dma_read(t, kStateScratch, record, PoleFilterState::kSize);

    const uint16_t g = static_cast<uint16_t>(t.w0);
    const uint16_t scaled_gain = static_cast<uint16_t>(4u * g);
    const r128 b = load_line(m, kCodebook + 16);
    r128 c;
    // The second row is multiplied by the gain as a 2.14 number: g = 0x2000 gives a factor of
    // 0x8000, and a coefficient of 1000 becomes 500.
    vu.VMUDM<0>(c, b, r128::splat(scaled_gain));
    // The scaled row replaces the loaded one in DMEM, so another POLEF on the same table would
    // scale it again unless LOADADPCM reloads it. The history term below keeps using the unscaled
    // row in b.
    m.store_line(kCodebook + 16, c.e);

    r128 hist{};
    hist.e[6] = m.u16(0xF94);
    hist.e[7] = m.u16(0xF96);
    const r128 a = load_line(m, kCodebook);
    const r128 crow = load_line(m, kCodebook + 16);
    r128 sk[8];
    for (unsigned k = 1; k < 8; ++k) sk[k] = shifted_row(crow, k);
    const r128 gvec = r128::splat(g);
    const r128 four = r128::splat(4);
#ifdef ASP_FAST
    if (t.kernels &&
        fast_polef(m, in, out, count, static_cast<int16_t>(g), a, b, crow, hist.s(6), hist.s(7))) {
        // The last pass's outputs 4-7 (the pass count as the loop below has it).
        const uint32_t passes = static_cast<uint32_t>((count + 15) / 16);
        dma_write(t, out + 16 * passes - 8, record, PoleFilterState::kSize);
        return;
    }
#endif

    r128 x = load_quad(m, in);
    in += 16;
    for (;;) {
        r128 acc, lo, hi, tmp, y;
        // As in ADPCM decoding, one sum yields eight dependent outputs: history through a and b,
        // earlier inputs through the scaled shifted rows, and the input itself times the gain.
        // Multiplying by 4 and dropping 16 bits is a shift by 14, so an input of 1000 with g =
        // 0x2000 contributes 500.
        vu.VMUDH<14>(acc, a, hist);
        vu.VMADH<15>(acc, b, hist);
        vu.VMADH<8>(acc, sk[1], x);
        vu.VMADH<9>(acc, sk[2], x);
        vu.VMADH<10>(acc, sk[3], x);
        vu.VMADH<11>(acc, sk[4], x);
        vu.VMADH<12>(acc, sk[5], x);
        vu.VMADH<13>(acc, sk[6], x);
        vu.VMADH<14>(acc, sk[7], x);
        vu.VMADH<0>(acc, x, gvec);
        count -= 16;
        // The following input is loaded before this output is stored, so an output buffer 16 bytes
        // above the input does not feed results back in as input.
        const r128 next = load_quad(m, in);
        in += 16;
        vu.VSAR<9>(lo, lo, lo);
        vu.VSAR<8>(hi, hi, hi);
        vu.VMUDN<0>(tmp, lo, four);
        vu.VMADH<0>(y, hi, four);
        RSP::SQV(y, 0, m, out);
        hist = y;
        x = next;
        if (count <= 0) break;
        out += 16;
    }
    out += 16;
    // out is now just past the last pass, so the record starts with its outputs 4 to 7. The last
    // two of them become the history of the next command.
    dma_write(t, out - 8, record, PoleFilterState::kSize);
}

// ---- command loop ---------------------------------------------------------------------------

inline void fetch(AudioTaskState& t) {
    // Callers make sure that bytes are left, so the chunk is positive. It is a multiple of 8
    // unless the list itself ends in the middle of a command.
    const int32_t chunk = t.list_bytes_left > static_cast<int32_t>(kCommandBufferSize)
                              ? static_cast<int32_t>(kCommandBufferSize)
                              : t.list_bytes_left;
    t.buffer_bytes_left = chunk;
    dma_read(t, kCommandBuffer, t.list_address, static_cast<uint32_t>(chunk));
    t.buffer_cursor = kCommandBuffer;
}

inline const char* source_name() {
    // This function and the __LINE__ passed to the report are both in this header, so the printed
    // name and line belong together.
    const char* name = __FILE__;
    for (const char* p = name; *p; ++p)
        if (*p == '/') name = p + 1;
    return name;
}

// The failure report of a dispatch without code: the dispatch entry as read and the registers
// that have a meaning at command level.
inline void report_unhandled(const AudioTaskState& t, int line) {
    uint32_t r[32] = {};
    r[23] = kStateScratch;
    r[24] = kInBuf;
    r[25] = t.w1;
    r[26] = t.w0;
    r[27] = static_cast<uint32_t>(t.list_bytes_left);
    r[28] = t.list_address;
    r[29] = t.buffer_cursor;
    r[30] = static_cast<uint32_t>(t.buffer_bytes_left);
    // The index is twice the command byte with its top bit dropped: byte 0x10 reads the entry at
    // 0x30, and so does byte 0x90. The list registers above already count the failing command as
    // taken.
    const uint16_t entry = t.m.u16(0x10 + ((t.w0 >> 23) & 0xFEu));
    std::printf("Unhandled jump target 0x%04X in microcode aspMain, coming from [%s:%d]\n", entry,
                source_name(), line);
    std::printf("Register dump: r0  = %08X r1  = %08X r2  = %08X r3  = %08X r4  = %08X r5  = %08X r6  = %08X r7  = %08X\n",
                r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
    std::printf("               r8  = %08X r9  = %08X r10 = %08X r11 = %08X r12 = %08X r13 = %08X r14 = %08X r15 = %08X\n",
                r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15]);
    std::printf("               r16 = %08X r17 = %08X r18 = %08X r19 = %08X r20 = %08X r21 = %08X r22 = %08X r23 = %08X\n",
                r[16], r[17], r[18], r[19], r[20], r[21], r[22], r[23]);
    std::printf("               r24 = %08X r25 = %08X r26 = %08X r27 = %08X r28 = %08X r29 = %08X r30 = %08X r31 = %08X\n",
                r[24], r[25], r[26], r[27], r[28], r[29], r[30], r[31]);
    std::fflush(stdout);
}

inline int32_t run_task(uint8_t* rdram, uint8_t* dmem_block, bool kernels) {
    AudioTaskState t{rdram, Dmem(dmem_block)};
    t.kernels = kernels;
    t.list_address = t.m.u32(kTaskDataPtr);
    t.list_bytes_left = static_cast<int32_t>(t.m.u32(kTaskDataSize));
    // An empty (or negative) list has nothing to run.
    if (t.list_bytes_left <= 0) return static_cast<int32_t>(rsp::MicrocodeExit::Break);
    fetch(t);
    // Sixteen words are cleared, so segments set by an earlier task do not carry over, and until a
    // SEGMENT command sets them, numbers 0 to 15 have a base of zero.
    clear_dmem(t.m, kSegmentTable, 0x40);

    for (;;) {
        if (t.buffer_bytes_left < 8) {
            // Empty buffer: refill or finish. A trailing partial command is not run.
            if (t.buffer_bytes_left > 0 || t.list_bytes_left <= 0)
                return static_cast<int32_t>(rsp::MicrocodeExit::Break);
            fetch(t);
            continue;
        }
        t.w0 = t.m.u32(t.buffer_cursor);
        t.w1 = t.m.u32(t.buffer_cursor + 4);
        t.buffer_cursor += 8;
        t.list_address += 8;
        t.list_bytes_left -= 8;
        t.buffer_bytes_left -= 8;
        switch (acmd_opcode(t.w0)) {
        case ACMD_NOOP: break;
        case ACMD_ADPCM: cmd_adpcm(t); break;
        case ACMD_CLEARBUFF: cmd_clearbuff(t); break;
        case ACMD_ENVMIXER: cmd_envmixer(t); break;
        case ACMD_LOADBUFF: cmd_loadbuff(t); break;
        case ACMD_RESAMPLE: cmd_resample(t); break;
        case ACMD_SAVEBUFF: cmd_savebuff(t); break;
        case ACMD_SEGMENT: cmd_segment(t); break;
        case ACMD_SETBUFF: cmd_setbuff(t); break;
        case ACMD_SETVOL: cmd_setvol(t); break;
        case ACMD_DMEMMOVE: cmd_dmemmove(t); break;
        case ACMD_LOADADPCM: cmd_loadadpcm(t); break;
        case ACMD_MIXER: cmd_mixer(t); break;
        case ACMD_INTERLEAVE: cmd_interleave(t); break;
        case ACMD_POLEF: cmd_polef(t); break;
        case ACMD_SETLOOP: cmd_setloop(t); break;
        default:
            // An unknown command ends the task at once. Commands before it have already taken
            // effect and those after it are not run.
            report_unhandled(t, __LINE__);
            return static_cast<int32_t>(rsp::MicrocodeExit::UnhandledJump);
        }
    }
}

}  // namespace ASP_NS
