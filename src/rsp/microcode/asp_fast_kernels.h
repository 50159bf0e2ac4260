// AVX2 kernels for the three per-voice commands (ADPCM, resampling, envelope mixing): the same
// element-level results as the vector-unit sequences, computed with wide integer SIMD directly.
// Each kernel checks the conditions under which it is exact (buffers that do not overlap in a
// way the microcode's read/write order would expose, no DMEM wrap, the data-image layout it
// relies on) and returns false otherwise, and the handler then runs its vector-unit sequence.
//
// Included inside ASP_NS, under `#pragma GCC target("avx2")`; called only when the CPU has AVX2.

inline bool ranges_overlap(uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1) { return a0 < b1 && b0 < a1; }

// A buffer as the microcode addresses it: `address` masked into DMEM (a negative or oversized
// address from the command list lands where the vector unit would put it), [begin, end).
struct DmemRange {
    uint32_t begin = 0, end = 0;
    bool overlaps(const DmemRange& o) const { return ranges_overlap(begin, end, o.begin, o.end); }
    bool overlaps(uint32_t b0, uint32_t b1) const { return ranges_overlap(begin, end, b0, b1); }
};
// False when the buffer would wrap past the end of DMEM: the kernels only run on linear buffers.
inline bool dmem_range(uint32_t address, uint64_t length, DmemRange& out) {
    const uint32_t begin = address & rsp::kDmemMask;
    if (begin + length > rsp::kDmemSize) return false;
    out = {begin, static_cast<uint32_t>(begin + length)};
    return true;
}

// Eight elements <-> a 16-byte aligned DMEM line (elements are pair-swapped in host order).
inline __m128i pair_swap(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
}
inline __m128i fast_load_line(const Dmem& m, uint32_t a) {
    return pair_swap(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data() + (a & rsp::kDmemMask & ~15u))));
}
inline void fast_store_line(const Dmem& m, uint32_t a, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m.data() + (a & rsp::kDmemMask & ~15u)), pair_swap(v));
}

// sat16 of eight int32 lanes, as eight int16.
inline __m128i pack_sat(__m256i v) {
    return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// ---- ADPCM ------------------------------------------------------------------------------------

// Per predictor: the pair matrices of the predictor sum for pmaddwd, lane i of each 32-bit
// slot holding (coefficient of the first value, coefficient of the second value).
struct AdpcmMatrix {
    __m256i ab, c12, c34, c56, c7w;
};

inline __m256i interleave16(__m128i a, __m128i b) {
    return _mm256_set_m128i(_mm_unpackhi_epi16(a, b), _mm_unpacklo_epi16(a, b));
}

// History rows a and b, the row c whose shifted copies spread the current values over the later
// lanes (C_k: c moved k elements up, zeros shifted in), and the weight of a lane's own value.
inline AdpcmMatrix pair_matrix(__m128i a, __m128i b, __m128i c, int16_t w) {
    AdpcmMatrix mx;
    mx.ab = interleave16(a, b);
    mx.c12 = interleave16(_mm_slli_si128(c, 2), _mm_slli_si128(c, 4));
    mx.c34 = interleave16(_mm_slli_si128(c, 6), _mm_slli_si128(c, 8));
    mx.c56 = interleave16(_mm_slli_si128(c, 10), _mm_slli_si128(c, 12));
    mx.c7w = interleave16(_mm_slli_si128(c, 14), _mm_set1_epi16(w));
    return mx;
}

inline AdpcmMatrix adpcm_matrix(const Dmem& m, unsigned p, int16_t w) {
    const uint32_t entry = kCodebook + 32u * p;  // always on a 16-byte line
    const __m128i a = fast_load_line(m, entry), b = fast_load_line(m, entry + 16);
    return pair_matrix(a, b, b, w);
}

// Copies n bytes of DMEM from a (no wrap) into a linear big-endian byte buffer, a word at a time.
inline void copy_stream_bytes(const Dmem& m, uint32_t a, uint32_t n, uint8_t* out) {
    const uint32_t first = a & ~3u, words = (a + n - first + 3) / 4;
    uint8_t tmp[4 * 300];
    for (uint32_t k = 0; k < words; ++k) {
        uint32_t v;
        std::memcpy(&v, m.data() + first + 4 * k, 4);
        v = __builtin_bswap32(v);
        std::memcpy(tmp + 4 * k, &v, 4);
    }
    std::memcpy(out, tmp + (a - first), n);
}

// One half-frame: history pair (h6, h7) in every 32-bit slot, codes x (eight int16 in a 128-bit
// register) -> eight outputs (int16), with the modulo-2^32 predictor sum and one saturation.
// k_shift >= 0: K is 2^(16 - k_shift) and the rescale is a shift.
inline __m128i adpcm_half_fast(const AdpcmMatrix& mx, __m256i hist, __m128i x, __m256i k32, int k_shift) {
    const __m256i xd = _mm256_broadcastsi128_si256(x);
    __m256i s = _mm256_madd_epi16(mx.ab, hist);
    const __m256i s1 = _mm256_madd_epi16(mx.c12, _mm256_shuffle_epi32(xd, 0x00));
    const __m256i s2 = _mm256_madd_epi16(mx.c34, _mm256_shuffle_epi32(xd, 0x55));
    const __m256i s3 = _mm256_madd_epi16(mx.c56, _mm256_shuffle_epi32(xd, 0xAA));
    // (x6, x_i): x6 in the low half of every slot, lane i's own code in the high half.
    const __m256i x6 = _mm256_and_si256(_mm256_shuffle_epi32(xd, 0xFF), _mm256_set1_epi32(0xFFFF));
    const __m256i own = _mm256_slli_epi32(_mm256_cvtepi16_epi32(x), 16);
    const __m256i s4 = _mm256_madd_epi16(mx.c7w, _mm256_or_si256(x6, own));
    s = _mm256_add_epi32(_mm256_add_epi32(s, s1), _mm256_add_epi32(_mm256_add_epi32(s2, s3), s4));
    if (k_shift >= 0) return pack_sat(_mm256_sra_epi32(s, _mm_cvtsi32_si128(k_shift)));
    // y = sat16(S * K >> 16) = sat16((S >> 16) * K + ((S & 0xFFFF) * K >> 16)).
    const __m256i hi = _mm256_mullo_epi32(_mm256_srai_epi32(s, 16), k32);
    const __m256i lo = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_and_si256(s, _mm256_set1_epi32(0xFFFF)), k32), 16);
    return pack_sat(_mm256_add_epi32(hi, lo));
}

// Slot 3 (elements 6 and 7) of an output half in every 32-bit slot.
inline __m256i history_of(__m128i y) { return _mm256_broadcastd_epi32(_mm_shuffle_epi32(y, 0xFF)); }

// Decodes the frames of one ACMD_ADPCM after its set-up; `out` aligned, no overlaps.
inline bool fast_adpcm_frames(AudioTaskState& t, uint32_t in, uint32_t out, int32_t count, const r128& hist,
                              uint32_t& last_output) {
    const Dmem& m = t.m;
    const uint32_t frames = static_cast<uint32_t>((count + 31) / 32);
    DmemRange in_r, out_r;
    if ((out & 15u) != 0 || !dmem_range(in, 9 * (frames + 1), in_r) || !dmem_range(out, 32 + 32 * frames, out_r))
        return false;
    if (in_r.overlaps(out_r)) return false;
    in = in_r.begin;
    out = out_r.begin;
    // Input bytes, linear; and the predictors they name must not be read from the output.
    uint8_t lin[9 * 130];
    if (9 * (frames + 1) > sizeof(lin) || 9 * (frames + 1) + 8 > 4 * 300) return false;
    copy_stream_bytes(m, in, 9 * (frames + 1), lin);
    unsigned max_p = 0;
    for (uint32_t n = 0; n <= frames; ++n) {
        const unsigned p = lin[9 * n] & 15u;
        if (p > max_p) max_p = p;
    }
    if (out_r.overlaps(kCodebook, kCodebook + 32 * (max_p + 1))) return false;

    const int16_t w = m.s16(0x00A);
    const int16_t k = m.s16(0x008);
    const __m256i k32 = _mm256_set1_epi32(k);
    // S * 2^j >> 16 is S >> (16 - j), exactly.
    int k_shift = -1;
    if (k > 0 && (k & (k - 1)) == 0) k_shift = 16 - __builtin_ctz(static_cast<unsigned>(k));
    uint16_t mask[16], factor[16];
    for (unsigned i = 0; i < 16; ++i) {
        mask[i] = m.u16(0x030 + 2 * (i & 3));
        factor[i] = m.u16(0x038 + 2 * (i & 3));
    }
    const __m256i mv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask));
    const __m256i fv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(factor));

    AdpcmMatrix cache[16];
    uint32_t cached = 0;
    __m256i hist_pair = _mm256_set1_epi32(static_cast<int32_t>(uint32_t{hist.e[6]} | (uint32_t{hist.e[7]} << 16)));
    uint32_t dst = out + 32;
    for (uint32_t n = 0; n < frames; ++n, dst += 32) {
        const uint8_t* f = lin + 9 * n;
        const unsigned p = f[0] & 15u;
        if (!(cached & (1u << p))) {
            cache[p] = adpcm_matrix(m, p, w);
            cached |= 1u << p;
        }
        // The four big-endian data words, each in four lanes (d0 d1 | d2 d3).
        uint64_t raw;
        std::memcpy(&raw, f + 1, 8);
        const __m256i dv = _mm256_shuffle_epi8(
            _mm256_set1_epi64x(static_cast<int64_t>(raw)),
            _mm256_setr_epi8(1, 0, 1, 0, 1, 0, 1, 0, 3, 2, 3, 2, 3, 2, 3, 2, 5, 4, 5, 4, 5, 4, 5, 4, 7, 6, 7, 6, 7, 6, 7, 6));
        __m256i e = _mm256_mullo_epi16(_mm256_and_si256(dv, mv), fv);
        const int r = 12 - (f[0] >> 4);
        if (r > 0) e = _mm256_sra_epi16(e, _mm_cvtsi32_si128(r));
        const __m128i x_lo = _mm256_castsi256_si128(e), x_hi = _mm256_extracti128_si256(e, 1);
        const __m128i y0 = adpcm_half_fast(cache[p], hist_pair, x_lo, k32, k_shift);
        const __m128i y1 = adpcm_half_fast(cache[p], history_of(y0), x_hi, k32, k_shift);
        fast_store_line(m, dst, y0);
        fast_store_line(m, dst + 16, y1);
        hist_pair = history_of(y1);
    }
    last_output = dst - 32;
    return true;
}

// ---- resampling -------------------------------------------------------------------------------

// The data-image layout the closed-form positions rely on: unit K50, K40 = 2k + 2, K60 fraction
// carry-in 0, 2 bytes per sample, 8 bytes per coefficient row, K70-KA0 selecting lane j's sum.
inline bool resample_image_is_linear(const Dmem& m) {
    for (unsigned k = 0; k < 8; ++k) {
        if (m.u16(0x50 + 2 * k) != 1 || m.u16(0x40 + 2 * k) != 2 * k + 2) return false;
        for (unsigned v = 0; v < 4; ++v)
            if (m.u16(0x70 + 0x10 * v + 2 * k) != ((k % 4) == v ? 1 : 0)) return false;
    }
    return m.u16(0x60) == 0 && m.u16(0x64) == 2 && m.u16(0x68) == 8;
}

// pmulhrsw is VMULF except for -32768 * -32768, which VMULF saturates to 0x7FFF.
inline __m128i vmulf16(__m128i s, __m128i c) {
    const __m128i min = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi16(s, min), _mm_cmpeq_epi16(c, min));
    return _mm_xor_si128(_mm_mulhrs_epi16(s, c), both);
}

inline bool fast_resample(AudioTaskState& t, uint32_t a, uint16_t f0, uint16_t pitch, uint32_t out, int32_t count) {
    const Dmem& m = t.m;
    if ((a & 1u) != 0 || (out & 15u) != 0 || !resample_image_is_linear(m)) return false;
    const uint32_t passes = count > 16 ? static_cast<uint32_t>((count + 15) / 16) : 1u;
    const uint64_t step = uint64_t{2} * pitch;
    // Positions up to the pass after the last one must stay below 2^31 (no clamping of I).
    if (f0 + step * (8 * passes + 8) >= (uint64_t{1} << 31)) return false;
    // Samples read: up to the last output's four taps.
    const uint32_t stream_len = static_cast<uint32_t>((f0 + step * (8 * passes - 1)) >> 16) + 4;
    DmemRange stream_r, out_r;
    if (stream_len > 2048 || !dmem_range(a, 2 * stream_len, stream_r) || !dmem_range(out, 16 * passes, out_r))
        return false;
    // The vector-unit sequence writes the output and the address scratch between passes.
    if (stream_r.overlaps(out_r) || out_r.overlaps(0xC0, 0x2C0) || out_r.overlaps(0xFB0, 0xFD0) ||
        stream_r.overlaps(0xFB0, 0xFD0))
        return false;
    const uint32_t a_lo = stream_r.begin, stream_end = stream_r.end;
    out = out_r.begin;
    alignas(16) int16_t lines[2048 + 16];
    const uint32_t first_line = a_lo & ~15u;
    for (uint32_t l = first_line, k = 0; l < stream_end; l += 16, k += 8)
        _mm_store_si128(reinterpret_cast<__m128i*>(lines + k), fast_load_line(m, l));
    const int16_t* lin = lines + (a_lo - first_line) / 2;

    const uint8_t* base = m.data();
    auto row = [&](uint32_t pos) {
        // Coefficient row (four s16 at 0xC0 + 8 * row) in host order: pair-swapped.
        uint64_t v;
        std::memcpy(&v, base + 0xC0 + 8 * ((pos & 0xFFFF) >> 10), 8);
        return v;
    };
    auto taps = [&](uint32_t pos) {
        uint64_t v;
        std::memcpy(&v, lin + (pos >> 16), 8);
        return v;
    };
    // Samples are put in the same pair-swapped order as the rows; the pair sums do not care.
    const __m128i swap = _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
    uint32_t pos = f0;
    for (uint32_t pass = 0; pass < passes; ++pass, out += 16) {
        __m128i prod[4];
        for (unsigned q = 0; q < 4; ++q) {
            const uint32_t p0 = pos + static_cast<uint32_t>(step) * (2 * q), p1 = p0 + static_cast<uint32_t>(step);
            const __m128i s = _mm_shuffle_epi8(_mm_set_epi64x(static_cast<int64_t>(taps(p1)), static_cast<int64_t>(taps(p0))), swap);
            const __m128i c = _mm_set_epi64x(static_cast<int64_t>(row(p1)), static_cast<int64_t>(row(p0)));
            prod[q] = vmulf16(s, c);
        }
        const __m128i h01 = _mm_hadds_epi16(prod[0], prod[1]);
        const __m128i h23 = _mm_hadds_epi16(prod[2], prod[3]);
        fast_store_line(m, out, _mm_hadds_epi16(h01, h23));
        pos += static_cast<uint32_t>(step) * 8;
    }

    // The scratch and state exactly as the vector-unit sequence leaves them.
    for (unsigned k = 0; k < 8; ++k) {
        const uint32_t pk = pos + static_cast<uint32_t>(step) * k;
        m.set_u16(0xFB0 + 2 * k, static_cast<uint16_t>(a + 2 * (pk >> 16)));
        m.set_u16(0xFC0 + 2 * k, static_cast<uint16_t>(0xC0 + 8 * ((pk & 0xFFFF) >> 10)));
    }
    save_resample_state(t, static_cast<uint16_t>(pos));
    return true;
}

// ---- envelope mixer -------------------------------------------------------------------------

struct FastSide {
    __m256i vi, vf;  // int32 lanes: vi sign-extended, vf 0..0xFFFF
};

inline __m256i clamp16_32(__m256i v) {
    return _mm256_max_epi32(_mm256_min_epi32(v, _mm256_set1_epi32(32767)), _mm256_set1_epi32(-32768));
}

// VMADN's low read-out on (hi, lo).
inline __m256i low_readout_32(__m256i hi, __m256i lo) {
    const __m256i pos = _mm256_cmpgt_epi32(hi, _mm256_set1_epi32(32767));
    const __m256i neg = _mm256_cmpgt_epi32(_mm256_set1_epi32(-32768), hi);
    __m256i r = _mm256_blendv_epi8(lo, _mm256_set1_epi32(0xFFFF), pos);
    return _mm256_andnot_si256(neg, r);
}

inline void fast_ramp(FastSide& s, __m256i ri, __m256i rf) {
    const __m256i mask = _mm256_set1_epi32(0xFFFF);
    const __m256i t1 = _mm256_srli_epi32(_mm256_mullo_epi32(s.vf, rf), 16);
    const __m256i t2 = _mm256_mullo_epi32(s.vi, rf);
    const __m256i t3 = _mm256_mullo_epi32(s.vf, ri);
    const __m256i t4 = _mm256_mullo_epi32(s.vi, ri);
    __m256i lo = _mm256_add_epi32(_mm256_add_epi32(t1, _mm256_and_si256(t2, mask)), _mm256_and_si256(t3, mask));
    __m256i hi = _mm256_add_epi32(_mm256_add_epi32(_mm256_srai_epi32(t2, 16), _mm256_srai_epi32(t3, 16)), t4);
    hi = _mm256_add_epi32(hi, _mm256_srli_epi32(lo, 16));
    lo = _mm256_and_si256(lo, mask);
    s.vi = clamp16_32(hi);
    s.vf = low_readout_32(hi, lo);
}

inline void fast_clamp(FastSide& s, int16_t rate_int, int16_t target) {
    const __m256i tv = _mm256_set1_epi32(target);
    if (rate_int > 0) {
        // Unsigned 16-bit compare: Vi >= T takes T.
        const __m256i mask = _mm256_set1_epi32(0xFFFF);
        const __m256i vu = _mm256_and_si256(s.vi, mask), tu = _mm256_and_si256(tv, mask);
        const __m256i lt = _mm256_cmpgt_epi32(tu, vu);
        s.vi = _mm256_blendv_epi8(tv, s.vi, lt);
    } else {
        s.vi = _mm256_max_epi32(s.vi, tv);
    }
}

// clamp16((2 * a * b + 0x8000) >> 16) for eight int32 lanes holding int16 values.
inline __m256i vmulf32(__m256i a, __m256i b) {
    return clamp16_32(_mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(a, b), _mm256_set1_epi32(0x4000)), 15));
}

// dst = clamp16((2 * dst * k6 + 0x8000 + 2 * in * gain) >> 16), exactly, as int16 lanes.
inline __m128i fast_mix(__m128i dst, __m256i in32, __m256i gain32, __m256i k6) {
    const __m256i p1 = _mm256_mullo_epi32(_mm256_cvtepi16_epi32(dst), k6);
    const __m256i p2 = _mm256_mullo_epi32(in32, gain32);
    const __m256i m15 = _mm256_set1_epi32(0x7FFF);
    const __m256i hi = _mm256_add_epi32(_mm256_srai_epi32(p1, 15), _mm256_srai_epi32(p2, 15));
    const __m256i lo = _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(p1, m15), _mm256_and_si256(p2, m15)),
                                        _mm256_set1_epi32(0x4000));
    return pack_sat(_mm256_add_epi32(hi, _mm256_srli_epi32(lo, 15)));
}

// VMULF on sixteen int16 lanes.
inline __m256i vmulf16x2(__m256i s, __m256i c) {
    const __m256i min = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
    const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi16(s, min), _mm256_cmpeq_epi16(c, min));
    return _mm256_xor_si256(_mm256_mulhrs_epi16(s, c), both);
}

// A side's per-sample dry (low half) and wet (high half) gains from its volumes.
inline __m256i side_gains(__m256i vi32, __m256i gains) {
    return vmulf16x2(_mm256_broadcastsi128_si256(pack_sat(vi32)), gains);
}

inline __m256i fast_load_pair(const Dmem& m, uint32_t lo, uint32_t hi) {
    return _mm256_set_m128i(fast_load_line(m, hi), fast_load_line(m, lo));
}
inline void fast_store_pair(const Dmem& m, uint32_t lo, uint32_t hi, __m256i v) {
    fast_store_line(m, lo, _mm256_castsi256_si128(v));
    fast_store_line(m, hi, _mm256_extracti128_si256(v, 1));
}

// Two mixes at once (dry in the low half, wet in the high half), k6 other than -32768:
// clamp16((dst * k6 + in * gain + 0x4000) >> 15), the sum below 2^31 - 0x4000.
inline __m256i mix_pair(__m256i dst, __m256i in, __m256i k6, __m256i gain) {
    const __m256i round = _mm256_set1_epi32(0x4000);
    const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(dst, in), _mm256_unpacklo_epi16(k6, gain));
    const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(dst, in), _mm256_unpackhi_epi16(k6, gain));
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(lo, round), 15),
                              _mm256_srai_epi32(_mm256_add_epi32(hi, round), 15));
}

inline __m256i load_side(const r128& r, bool sign) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.e));
    return sign ? _mm256_cvtepi16_epi32(v) : _mm256_cvtepu16_epi32(v);
}
inline void store_side(r128& r, __m256i v) {
    // Low 16 bits of each lane.
    const __m256i shuf = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5, 8, 9, 12, 13,
                                          -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i p = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, shuf), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.e), _mm256_castsi256_si128(p));
}

// The initial ramp of one side, as the vector-unit sequence computes it (once per command).
inline void initial_ramp_scalar(EnvSide& side, int16_t v, int16_t ri, uint16_t rf, const r128& k50, const r128& kb0) {
    auto low = [](int64_t a) -> uint16_t {
        const int64_t h = a >> 16;
        return h < -32768 ? 0 : h > 32767 ? 0xFFFF : static_cast<uint16_t>(a & 0xFFFF);
    };
    auto sat = [](int64_t x) { return static_cast<uint16_t>(x < -32768 ? -32768 : x > 32767 ? 32767 : x); };
    auto wrap48 = [](int64_t x) { return static_cast<int64_t>(static_cast<uint64_t>(x) << 16) >> 16; };
    const int64_t a0 = int64_t{v} * rf + int64_t{v} * ri * 65536;
    const int16_t h = static_cast<int16_t>(sat(a0 >> 16));
    const uint16_t l = low(a0);
    const int16_t dhi = static_cast<int16_t>(sat(int64_t{h} - v));
    for (unsigned k = 0; k < 8; ++k) {
        int64_t a = (int64_t{kb0.e[k]} * l) >> 16;
        a += int64_t{kb0.e[k]} * dhi;
        a = wrap48(a + int64_t{k50.s(k)} * v * 65536);
        side.vi.e[k] = sat(a >> 16);
        side.vf.e[k] = low(a);
    }
}

// The passes of one ACMD_ENVMIXER after its set-up; all buffers on 16-byte lines.
inline bool fast_envmixer(const Dmem& m, bool init, EnvSide& left, EnvSide& right, const r128& params,
                          const r128& k00, const r128& k50, const r128& kb0, uint32_t in, uint32_t dry_l, uint32_t dry_r,
                          uint32_t wet_l, uint32_t wet_r, uint32_t wet_step, int32_t passes) {
    if (((in | dry_l | dry_r | wet_l | wet_r) & 15u) != 0) return false;
    const int16_t rate_l = params.s(1), rate_r = params.s(4);
    const __m256i ri_l = _mm256_set1_epi32(rate_l), rf_l = _mm256_set1_epi32(params.e[2]);
    const __m256i ri_r = _mm256_set1_epi32(rate_r), rf_r = _mm256_set1_epi32(params.e[5]);
    const __m256i dry_gain = _mm256_set1_epi32(params.s(6)), wet_gain = _mm256_set1_epi32(params.s(7));
    const __m256i k6 = _mm256_set1_epi32(k00.s(6));
    const bool k6_madd = k00.s(6) != -32768;
    const __m256i k6_16 = _mm256_set1_epi16(k00.s(6));
    // Dry gain in the low eight lanes, wet gain in the high eight.
    const __m256i gains = _mm256_set_m128i(_mm_set1_epi16(params.s(7)), _mm_set1_epi16(params.s(6)));
    FastSide l{load_side(left.vi, true), load_side(left.vf, false)};
    FastSide r{load_side(right.vi, true), load_side(right.vf, false)};
    for (int32_t pass = 0; pass < passes; ++pass) {
        const bool first_init = init && pass == 0;
        if (first_init) {
            initial_ramp_scalar(left, m.s16(kVolLeft), rate_l, params.e[2], k50, kb0);
            initial_ramp_scalar(right, m.s16(kVolRight), rate_r, params.e[5], k50, kb0);
            l = {load_side(left.vi, true), load_side(left.vf, false)};
            r = {load_side(right.vi, true), load_side(right.vf, false)};
        } else {
            fast_ramp(l, ri_l, rf_l);
            fast_ramp(r, ri_r, rf_r);
        }
        fast_clamp(l, rate_l, params.s(0));
        fast_clamp(r, rate_r, params.s(3));
        const __m128i src16 = fast_load_line(m, in);
        if (k6_madd) {
            const __m256i src2 = _mm256_broadcastsi128_si256(src16);
            const __m256i gl = side_gains(l.vi, gains), gr = side_gains(r.vi, gains);
            if (first_init) {
                const __m256i ml = mix_pair(fast_load_pair(m, dry_l, wet_l), src2, k6_16, gl);
                fast_store_pair(m, dry_l, wet_l, ml);
                const __m256i mr = mix_pair(fast_load_pair(m, dry_r, wet_r), src2, k6_16, gr);
                fast_store_pair(m, dry_r, wet_r, mr);
            } else {
                const __m256i ol = fast_load_pair(m, dry_l, wet_l), orr = fast_load_pair(m, dry_r, wet_r);
                const __m256i ml = mix_pair(ol, src2, k6_16, gl), mr = mix_pair(orr, src2, k6_16, gr);
                fast_store_pair(m, dry_l, wet_l, ml);
                fast_store_pair(m, dry_r, wet_r, mr);
            }
        } else {
        const __m256i gdl = vmulf32(l.vi, dry_gain), gwl = vmulf32(l.vi, wet_gain);
        const __m256i gdr = vmulf32(r.vi, dry_gain), gwr = vmulf32(r.vi, wet_gain);
        const __m256i src = _mm256_cvtepi16_epi32(src16);
        if (first_init) {
            const __m128i dl = fast_load_line(m, dry_l), wl = fast_load_line(m, wet_l);
            fast_store_line(m, dry_l, fast_mix(dl, src, gdl, k6));
            fast_store_line(m, wet_l, fast_mix(wl, src, gwl, k6));
            const __m128i dr = fast_load_line(m, dry_r), wr = fast_load_line(m, wet_r);
            fast_store_line(m, dry_r, fast_mix(dr, src, gdr, k6));
            fast_store_line(m, wet_r, fast_mix(wr, src, gwr, k6));
        } else {
            const __m128i dl = fast_load_line(m, dry_l), wl = fast_load_line(m, wet_l);
            const __m128i dr = fast_load_line(m, dry_r), wr = fast_load_line(m, wet_r);
            const __m128i ndl = fast_mix(dl, src, gdl, k6), nwl = fast_mix(wl, src, gwl, k6);
            const __m128i ndr = fast_mix(dr, src, gdr, k6), nwr = fast_mix(wr, src, gwr, k6);
            fast_store_line(m, dry_l, ndl);
            fast_store_line(m, wet_l, nwl);
            fast_store_line(m, dry_r, ndr);
            fast_store_line(m, wet_r, nwr);
        }
        }
        in += 16;
        dry_l += 16;
        dry_r += 16;
        wet_l += wet_step;
        wet_r += wet_step;
    }
    store_side(left.vi, l.vi);
    store_side(left.vf, l.vf);
    store_side(right.vi, r.vi);
    store_side(right.vf, r.vf);
    return true;
}

// ---- mixer --------------------------------------------------------------------------------------

// ACMD_MIXER over buffers that do not overlap (so its read/write order does not show).
inline bool fast_mixer(const Dmem& m, uint32_t in, uint32_t out, int16_t gain, int16_t k6, int32_t count) {
    if (((in | out) & 15u) != 0 || k6 == -32768) return false;
    const uint32_t blocks = static_cast<uint32_t>((count + 31) / 32);
    // The microcode also reads the 32 bytes after both buffers.
    const uint32_t span = 32 * blocks + 32;
    DmemRange in_r, out_r;
    if (!dmem_range(in, span, in_r) || !dmem_range(out, span, out_r) || in_r.overlaps(out_r)) return false;
    const uint32_t in_a = in_r.begin, out_a = out_r.begin;
    const __m256i k = _mm256_set1_epi16(k6), g = _mm256_set1_epi16(gain);
    for (uint32_t off = 0; off < 32 * blocks; off += 32) {
        const __m256i o = fast_load_pair(m, out_a + off, out_a + off + 16);
        const __m256i i = fast_load_pair(m, in_a + off, in_a + off + 16);
        fast_store_pair(m, out_a + off, out_a + off + 16, mix_pair(o, i, k, g));
    }
    return true;
}

// ---- interleave ---------------------------------------------------------------------------------

// ACMD_INTERLEAVE with all three buffers on 16-byte lines and the output clear of both inputs.
inline bool fast_interleave(const Dmem& m, uint32_t first, uint32_t second, uint32_t out, int32_t count) {
    if (((first | second | out) & 15u) != 0) return false;
    const uint32_t passes = static_cast<uint32_t>((count + 15) / 16);
    DmemRange f_r, sc_r, o_r;
    if (!dmem_range(first, 16 * passes, f_r) || !dmem_range(second, 16 * passes, sc_r) ||
        !dmem_range(out, 32 * passes, o_r))
        return false;
    if (o_r.overlaps(f_r) || o_r.overlaps(sc_r)) return false;
    const uint32_t f = f_r.begin, sc = sc_r.begin, o = o_r.begin;
    for (uint32_t p = 0; p < passes; ++p) {
        const __m128i l = fast_load_line(m, f + 16 * p), r = fast_load_line(m, sc + 16 * p);
        fast_store_line(m, o + 32 * p, _mm_unpacklo_epi16(l, r));
        fast_store_line(m, o + 32 * p + 16, _mm_unpackhi_epi16(l, r));
    }
    return true;
}

// ---- pole filter --------------------------------------------------------------------------------

// The passes of ACMD_POLEF after its set-up: the same pair-matrix sum as ADPCM, with the gain in
// place of the own-code weight and y = sat16(acc >> 14). Reads each pass's successor before
// writing its output, as the microcode does, so overlapping buffers give the same bytes.
inline bool fast_polef(const Dmem& m, uint32_t in, uint32_t out, int32_t count, int16_t g, const r128& a,
                       const r128& b, const r128& crow, int16_t h6, int16_t h7) {
    if (((in | out) & 15u) != 0) return false;
    const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.e));
    const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.e));
    const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(crow.e));
    const AdpcmMatrix mx = pair_matrix(av, bv, cv, g);
    __m256i hist = _mm256_set1_epi32(static_cast<int32_t>(uint32_t{static_cast<uint16_t>(h6)} | (uint32_t{static_cast<uint16_t>(h7)} << 16)));
    __m128i x = fast_load_line(m, in);
    in += 16;
    for (;;) {
        const __m128i y = adpcm_half_fast(mx, hist, x, _mm256_setzero_si256(), 14);
        count -= 16;
        const __m128i next = fast_load_line(m, in);
        in += 16;
        fast_store_line(m, out, y);
        hist = history_of(y);
        x = next;
        if (count <= 0) break;
        out += 16;
    }
    return true;
}
