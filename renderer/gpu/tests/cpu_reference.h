// CPU statements of the console encodings and programs, to check the GPU programs against.
#pragma once

#include "prism_math/matrix.h"

#include <cmath>
#include <cstdint>

namespace cpu_ref {

using pmath::float2;
using pmath::float3;
using pmath::float4;

inline float roundEven(float v) { return std::nearbyint(v); } // default rounding mode: ties to even

inline uint32_t floatToU8(float c) { return uint32_t(roundEven(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255.0f)); }
inline float u5ToFloat(uint32_t v) { return float((v << 3) | (v >> 2)) / 255.0f; }
inline float u4ToFloat(uint32_t v) { return float((v << 4) | v) / 255.0f; }
inline float u3ToFloat(uint32_t i) { return float((i << 5) | (i << 2) | (i >> 1)) / 255.0f; }

inline uint32_t float4ToRGBA16(float4 c, uint32_t dither, bool usesHDR) {
    uint32_t rgb[3];
    for (int i = 0; i < 3; i++) rgb[i] = uint32_t(roundEven(std::fmin(std::fmax(c[i] * 255.0f, 0.0f), 255.0f)));
    const float range = usesHDR ? 65535.0f : 255.0f;
    const int modulo = int(std::fmod(roundEven(c.w * range), 8.0f));
    const uint32_t alpha = (modulo & 4) ? 1 : 0;
    for (auto &v : rgb) v = std::min<uint32_t>(v + dither, 255) >> 3;
    return (rgb[0] << 11) | (rgb[1] << 6) | (rgb[2] << 1) | alpha;
}

inline float4 rgba16ToFloat4(uint32_t w) {
    return {u5ToFloat((w >> 11) & 31), u5ToFloat((w >> 6) & 31), u5ToFloat((w >> 1) & 31), (w & 1) ? 1.0f : 0.0f};
}

inline uint32_t floatToDepth16(float d) {
    const uint32_t z = uint32_t(roundEven(std::fmin(std::fmax(d, 0.0f), 1.0f) * 262143.0f));
    uint32_t e = 0;
    while (e < 7 && ((z >> (17 - e)) & 1)) e++;
    const uint32_t mantissa = (z >> (6 - std::min<uint32_t>(e, 6))) & 0x7FF;
    return (e << 13) | (mantissa << 2);
}

inline float depth16ToFloat(uint32_t w) {
    const uint32_t e = (w & 0xE000) >> 13, mantissa = (w & 0x1FFC) >> 2;
    const uint32_t z = (mantissa << (6 - std::min<uint32_t>(e, 6))) + (0x40000 - (0x40000 >> e));
    return float(z) / 262143.0f;
}

inline uint32_t initRand(uint32_t a, uint32_t b, uint32_t rounds) {
    uint32_t s = 0;
    for (uint32_t n = 0; n < rounds; n++) {
        s += 0x9E3779B9u;
        a += ((b << 4) + 0xA341316Cu) ^ (b + s) ^ ((b >> 5) + 0xC8013EA4u);
        b += ((a << 4) + 0xAD90777Du) ^ (a + s) ^ ((a >> 5) + 0x7E95761Eu);
    }
    return a;
}

inline uint32_t ditherValue(uint32_t pattern, uint32_t x, uint32_t y, uint32_t randomValue) {
    static const uint32_t magic[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
    static const uint32_t bayer[16] = {0, 4, 1, 5, 4, 0, 5, 1, 3, 7, 2, 6, 7, 3, 6, 2};
    const uint32_t index = ((y & 3) << 2) + (x & 3);
    if (pattern == 0) return magic[index];
    if (pattern == 1) return bayer[index];
    if (pattern == 2) return randomValue & 7;
    return 0;
}

inline uint16_t swap16(uint32_t w) { return uint16_t(((w & 0xFF) << 8) | ((w >> 8) & 0xFF)); }

// TMEM decoding of texel (x, y) as the texture-decoding program does it.
struct DecodeParams {
    uint32_t fmt, siz, address, stride, tlut, palette;
};
inline float4 decodeTexel(const uint8_t *tmem, const DecodeParams &p, uint32_t x, uint32_t y) {
    const bool rgba32 = p.fmt == 0 && p.siz == 3;
    const uint32_t addressingSize = rgba32 ? 2 : p.siz;
    const uint32_t mask = (rgba32 || p.tlut > 0) ? 2047 : 4095;
    auto byteAt = [&](uint32_t o, uint32_t bank) {
        uint32_t address;
        if ((y & 1) && p.stride > 0) {
            const uint32_t row = (o / p.stride) * p.stride;
            address = p.address + row + (((o - row) / 4) ^ 1) * 4 + (o & 3);
        } else {
            address = p.address + o;
        }
        return uint32_t(tmem[((address & mask) | bank) & 4095]);
    };
    const uint32_t b = y * p.stride + ((x << addressingSize) >> 1);
    const uint32_t t0 = byteAt(b, 0), t1 = byteAt(b + 1, 0);
    const uint32_t nibble = (x & 1) == 0 ? (t0 >> 4) : (t0 & 15);
    auto entry = [&](uint32_t address) -> float4 {
        const uint32_t e = (uint32_t(tmem[address & 4095]) << 8) | tmem[(address + 1) & 4095];
        if (p.tlut == 0x8000) return rgba16ToFloat4(e);
        if (p.tlut == 0xC000) return float4(float(e >> 8), float(e >> 8), float(e >> 8), float(e & 255)) / 255.0f;
        return {0, 0, 0, 1};
    };
    if (p.tlut > 0) return entry(p.siz == 0 ? 2048 + (p.palette << 7) + (nibble << 3) : 2048 + (t0 << 3));
    const uint32_t t2 = rgba32 ? byteAt(b, 2048) : byteAt(b + 2, 0);
    const uint32_t t3 = rgba32 ? byteAt(b + 1, 2048) : byteAt(b + 3, 0);
    switch (p.siz) {
    case 0:
        if (p.fmt == 3) return {u3ToFloat(nibble >> 1), u3ToFloat(nibble >> 1), u3ToFloat(nibble >> 1), float(nibble & 1)};
        if (p.fmt == 2) return float4(float((p.palette << 4) | nibble) / 255.0f);
        if (p.fmt == 0 || p.fmt == 1 || p.fmt == 4) return float4(u4ToFloat(nibble));
        break;
    case 1:
        if (p.fmt == 3) return {u4ToFloat(t0 >> 4), u4ToFloat(t0 >> 4), u4ToFloat(t0 >> 4), u4ToFloat(t0 & 15)};
        if (p.fmt <= 4) return float4(float(t0) / 255.0f);
        break;
    case 2:
        if (p.fmt == 0) return rgba16ToFloat4((t0 << 8) | t1);
        if (p.fmt == 3) return float4(float(t0), float(t0), float(t0), float(t1)) / 255.0f;
        if (p.fmt <= 4) return float4(float(t0), float(t1), float(t0), float(t1)) / 255.0f;
        break;
    case 3:
        if (p.fmt == 0) return float4(float(t0), float(t1), float(t2), float(t3)) / 255.0f;
        if (p.fmt <= 4) return (x & 1) ? float4(float(t0), float(t1), float(t0), float(t1)) / 255.0f : float4(float(t2), float(t3), float(t2), float(t3)) / 255.0f;
        break;
    }
    return {0, 0, 0, 1};
}

} // namespace cpu_ref
