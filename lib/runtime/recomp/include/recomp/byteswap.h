// Bulk byte-order conversions: reversing the bytes of every 32-bit word (guest memory <-> byte
// streams, little-endian ROM images) and swapping the bytes of every halfword (byte-swapped ROM
// images). Vectorised with SSE2, and AVX2 where the processor has it.
#ifndef RECOMP_BYTESWAP_H
#define RECOMP_BYTESWAP_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RECOMP_BYTESWAP_X86 1
#else
#define RECOMP_BYTESWAP_X86 0
#endif

namespace recomp::byteswap {

namespace detail {

// Goes through memcpy so neither pointer needs 4-byte alignment. Each word is read whole before it
// is written, which is what makes dst equal to src work. The vector paths also use this loop for
// their tails.
inline void reverse_words_scalar(uint8_t* dst, const uint8_t* src, size_t words) {
    for (size_t i = 0; i < words; ++i) {
        uint32_t w;
        std::memcpy(&w, src + 4 * i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(dst + 4 * i, &w, 4);
    }
}

inline void swap_halfwords_scalar(uint8_t* dst, const uint8_t* src, size_t words) {
    for (size_t i = 0; i < words; ++i) {
        uint32_t w;
        std::memcpy(&w, src + 4 * i, 4);
        // The masks keep bytes from crossing into the other halfword: 0x11223344 gives 0x22004400
        // | 0x00110033 = 0x22114433.
        w = ((w & 0x00FF00FFu) << 8) | ((w >> 8) & 0x00FF00FFu);
        std::memcpy(dst + 4 * i, &w, 4);
    }
}

#if RECOMP_BYTESWAP_X86
// The target attribute lets this one function use AVX2 while the rest is built for the baseline
// processor, so call it only once has_avx2() has returned true.
__attribute__((target("avx2"))) inline void shuffle_avx2(uint8_t* dst, const uint8_t* src, size_t bytes,
                                                          bool words) {
    // The byte shuffle works within each 128-bit lane, so the 16-byte pattern appears twice, with
    // indices 0 to 15 in both halves.
    const __m256i mask = words ? _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7,
                                                  6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12)
                               : _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5,
                                                  4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    size_t i = 0;
    // With 236 bytes, one turn here covers 128, three turns of the next loop cover 96, and the
    // scalar tail gets the last 12 bytes, or 3 words.
    for (; i + 128 <= bytes; i += 128) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
        __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 64));
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_shuffle_epi8(a, mask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 32), _mm256_shuffle_epi8(b, mask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 64), _mm256_shuffle_epi8(c, mask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 96), _mm256_shuffle_epi8(d, mask));
    }
    for (; i + 32 <= bytes; i += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_shuffle_epi8(a, mask));
    }
    if (words)
        reverse_words_scalar(dst + i, src + i, (bytes - i) / 4);
    else
        swap_halfwords_scalar(dst + i, src + i, (bytes - i) / 4);
}

// SSE2 has no general byte shuffle, so the swap is built from shifts. The right shift must be the
// logical one: sign bits shifted in would spoil the OR.
inline __m128i swap_bytes_in_halfwords_sse2(__m128i v) {
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

inline void shuffle_sse2(uint8_t* dst, const uint8_t* src, size_t bytes, bool words) {
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i v = swap_bytes_in_halfwords_sse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        if (words) {
            // Bytes 0 1 2 3 are 1 0 3 2 by now; exchanging the two halfwords of each word gives 3
            // 2 1 0. One shuffle handles the low 64 bits, the next the high 64.
            v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
            v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    }
    if (words)
        reverse_words_scalar(dst + i, src + i, (bytes - i) / 4);
    else
        swap_halfwords_scalar(dst + i, src + i, (bytes - i) / 4);
}

// The processor is queried on the first call only; later calls read the stored answer.
inline bool has_avx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

inline void shuffle(uint8_t* dst, const uint8_t* src, size_t bytes, bool words) {
#if RECOMP_BYTESWAP_X86
    // Below 32 bytes the AVX2 loops would not run once, whereas SSE2 still handles 16 bytes at a
    // time.
    if (bytes >= 32 && has_avx2()) {
        shuffle_avx2(dst, src, bytes, words);
        return;
    }
    shuffle_sse2(dst, src, bytes, words);
#else
    if (words)
        reverse_words_scalar(dst, src, bytes / 4);
    else
        swap_halfwords_scalar(dst, src, bytes / 4);
#endif
}

}  // namespace detail

// Reverses the bytes of each of `words` 32-bit words; dst may equal src (not partly overlap).
inline void reverse_words(uint8_t* dst, const uint8_t* src, size_t words) {
    // Passing a multiple of 4 bytes leaves no partial word for the tail to drop.
    detail::shuffle(dst, src, words * 4, true);
}

// Swaps the two bytes of each halfword of `words` 32-bit words; dst may equal src.
inline void swap_halfwords(uint8_t* dst, const uint8_t* src, size_t words) {
    detail::shuffle(dst, src, words * 4, false);
}

}  // namespace recomp::byteswap

#endif
