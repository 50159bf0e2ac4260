// CPU statements of the console encodings and programs, to check the GPU programs against.
#pragma once

#include "prism/gpu/shader_description.h"
#include "prism/gpu/shader_records.h"
#include "prism_math/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace cpu_ref {

using pmath::float2;
using pmath::float3;
using pmath::float4;

// Recomputes on the CPU, in plain scalar code, what the GPU programs should produce: packed colour
// and depth words, dither values, texels decoded from a 4096-byte TMEM image and whole raster
// pixels. The small bit conversions are the base; decodeTexel builds on them, and sampleRasterTile
// fetches either through it or from texels decoded beforehand. rasterPixel then takes the samples
// through combiner, alpha compare and blender. Its result still lacks the target colour, which
// blendOver mixes in as a separate step. No function keeps state between calls, so the random
// state is passed along by the caller.
inline float roundEven(float v) { return std::nearbyint(v); } // default rounding mode: ties to even

inline uint32_t floatToU8(float c) { return uint32_t(roundEven(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255.0f)); }
// The top bits are repeated below the value so that full scale maps to full scale: 31 becomes 255
// and 4 becomes 33. The argument must already be masked to 5 bits.
inline float u5ToFloat(uint32_t v) { return float((v << 3) | (v >> 2)) / 255.0f; }
inline float u4ToFloat(uint32_t v) { return float((v << 4) | v) / 255.0f; }
// Three bits are repeated to fill eight: 5, binary 101, becomes 10110110, which is 182.
inline float u3ToFloat(uint32_t i) { return float((i << 5) | (i << 2) | (i >> 1)) / 255.0f; }

inline uint32_t float4ToRGBA16(float4 c, uint32_t dither, bool usesHDR) {
    uint32_t rgb[3];
    for (int i = 0; i < 3; i++) rgb[i] = uint32_t(roundEven(std::fmin(std::fmax(c[i] * 255.0f, 0.0f), 255.0f)));
    const float range = usesHDR ? 65535.0f : 255.0f;
    // The single alpha bit is bit 2 of the scaled alpha, not a threshold at one half. An alpha of
    // 1.0 gives 255 mod 8 = 7 and sets it, while 128 / 255 gives 0 and clears it.
    const int modulo = int(std::fmod(roundEven(c.w * range), 8.0f));
    const uint32_t alpha = (modulo & 4) ? 1 : 0;
    // Dither is added before the three low bits are dropped, so it can lift a value to the next
    // 5-bit step: 100 gives 12, and with a dither of 5 it gives 13. The limit of 255 keeps bright
    // values from spilling into the next field.
    for (auto &v : rgb) v = std::min<uint32_t>(v + dither, 255) >> 3;
    return (rgb[0] << 11) | (rgb[1] << 6) | (rgb[2] << 1) | alpha;
}

inline float4 rgba16ToFloat4(uint32_t w) {
    return {u5ToFloat((w >> 11) & 31), u5ToFloat((w >> 6) & 31), u5ToFloat((w >> 1) & 31), (w & 1) ? 1.0f : 0.0f};
}

// Packs a depth into 3 bits of exponent, 11 of mantissa and two clear low bits. The exponent
// counts the leading ones of the 18-bit value, up to 7, so precision grows towards 1. A depth of
// 0.5 rounds to 0x20000, which has one leading one and nothing below, and yields 0x2000; a depth
// of 1 yields 0xFFFC.
inline uint32_t floatToDepth16(float d) {
    const uint32_t z = uint32_t(roundEven(std::fmin(std::fmax(d, 0.0f), 1.0f) * 262143.0f));
    uint32_t e = 0;
    while (e < 7 && ((z >> (17 - e)) & 1)) e++;
    // The shift drops the low bits that do not fit, and the mask removes the leading ones and the
    // zero that ends them. Exponents 6 and 7 both use shift 0, hence the min.
    const uint32_t mantissa = (z >> (6 - std::min<uint32_t>(e, 6))) & 0x7FF;
    return (e << 13) | (mantissa << 2);
}

inline float depth16ToFloat(uint32_t w) {
    const uint32_t e = (w & 0xE000) >> 13, mantissa = (w & 0x1FFC) >> 2;
    // The second term restores the leading ones that the exponent stands for: 0 for exponent 0,
    // 0x20000 for 1 and 0x3F800 for 7. Word 0xE004 thus gives 0x3F801. Bits dropped in packing
    // come back as zeros, so a word with clear low bits survives the trip to float and back.
    const uint32_t z = (mantissa << (6 - std::min<uint32_t>(e, 6))) + (0x40000 - (0x40000 >> e));
    return float(z) / 262143.0f;
}

// Mixes two numbers into one seed. The sums rely on unsigned wraparound, and b is updated from the
// new a, so the two lines cannot be swapped. With 0 rounds a comes back unchanged.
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
    // The pattern repeats every four pixels both ways. Pixel (5, 2) has index 9, which gives 5
    // from the first table and 7 from the second. Every result lies in 0 to 7, and an unlisted
    // pattern gives 0.
    const uint32_t index = ((y & 3) << 2) + (x & 3);
    if (pattern == 0) return magic[index];
    if (pattern == 1) return bayer[index];
    if (pattern == 2) return randomValue & 7;
    return 0;
}

inline uint16_t swap16(uint32_t w) { return uint16_t(((w & 0xFF) << 8) | ((w >> 8) & 0xFF)); }

// TMEM decoding of texel (x, y) as the texture-decoding program does it.
struct DecodeParams {
    // The address and stride are in bytes, and siz 0 to 3 stands for 4, 8, 16 and 32 bits per
    // texel. Any tlut above 0 turns on the palette lookup, and its value selects the format of the
    // entries.
    uint32_t fmt, siz, address, stride, tlut, palette;
};
inline float4 decodeTexel(const uint8_t *tmem, const DecodeParams &p, uint32_t x, uint32_t y) {
    const bool rgba32 = p.fmt == 0 && p.siz == 3;
    // A 32-bit RGBA texel is split, two bytes in the lower half of TMEM and two at the same offset
    // in the upper half, so each half is addressed like a 16-bit texel.
    const uint32_t addressingSize = rgba32 ? 2 : p.siz;
    // When the upper half holds the second bank or the palette, texel addresses wrap within the
    // lower 2048 bytes.
    const uint32_t mask = (rgba32 || p.tlut > 0) ? 2047 : 4095;
    auto byteAt = [&](uint32_t o, uint32_t bank) {
        uint32_t address;
        if ((y & 1) && p.stride > 0) {
            // Odd rows have the two 4-byte words of each 8-byte group swapped. The swap counts
            // from the row's start, not from address 0: with stride 8, offset 10 is byte 2 of row
            // 1 and is read from offset 14. A stride of 0 takes the other branch, which also
            // avoids dividing by it.
            const uint32_t row = (o / p.stride) * p.stride;
            address = p.address + row + (((o - row) / 4) ^ 1) * 4 + (o & 3);
        } else {
            address = p.address + o;
        }
        return uint32_t(tmem[((address & mask) | bank) & 4095]);
    };
    // The doubled shift works in half bytes, so 4-bit texels advance one byte for every two x, and
    // the even one of a pair takes the high nibble.
    const uint32_t b = y * p.stride + ((x << addressingSize) >> 1);
    const uint32_t t0 = byteAt(b, 0), t1 = byteAt(b + 1, 0);
    const uint32_t nibble = (x & 1) == 0 ? (t0 >> 4) : (t0 & 15);
    auto entry = [&](uint32_t address) -> float4 {
        // Palette entries are read high byte first.
        const uint32_t e = (uint32_t(tmem[address & 4095]) << 8) | tmem[(address + 1) & 4095];
        if (p.tlut == 0x8000) return rgba16ToFloat4(e);
        if (p.tlut == 0xC000) return float4(float(e >> 8), float(e >> 8), float(e >> 8), float(e & 255)) / 255.0f;
        return {0, 0, 0, 1};
    };
    // Entries lie 8 bytes apart from 2048 on, and a 4-bit palette spans 16 of them, or 128 bytes.
    // Palette 2 with nibble 5 reads at 2048 + 256 + 40 = 2344. Wider texels use their first byte
    // as the index and ignore the palette number.
    if (p.tlut > 0) return entry(p.siz == 0 ? 2048 + (p.palette << 7) + (nibble << 3) : 2048 + (t0 << 3));
    const uint32_t t2 = rgba32 ? byteAt(b, 2048) : byteAt(b + 2, 0);
    const uint32_t t3 = rgba32 ? byteAt(b + 1, 2048) : byteAt(b + 3, 0);
    switch (p.siz) {
    case 0:
        if (p.fmt == 3) return {u3ToFloat(nibble >> 1), u3ToFloat(nibble >> 1), u3ToFloat(nibble >> 1), float(nibble & 1)};
        // Without a lookup the index itself becomes a grey level with the palette number as its
        // high nibble: palette 3 and nibble 5 give 0x35, or 53 / 255, in all four channels.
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
    // Combinations of format and size not handled above decode to opaque black.
    return {0, 0, 0, 1};
}

// ---------------------------------------------------------------- raster pixel program

// One tile as the raster program sees it: its records, the decoded texels (row-major RGBA) and
// the TMEM bytes for raw sampling.
struct RasterTile {
    Prism::RDPTile rdp;
    Prism::GPUTile gpu;
    std::vector<float4> texels;
    uint32_t width = 0, height = 0;
    // Not owned, and read just when the raw TMEM flag is set, in which case texels, width and
    // height are not used.
    const uint8_t *tmem = nullptr;
};

struct RasterPixel {
    Prism::ShaderDescription desc;
    Prism::RDPParams params;
    // Not owned. Without tile 0 nothing is sampled; without tile 1 the second texture is read from
    // tile 0.
    const RasterTile *tiles[2] = {nullptr, nullptr};
    float2 texcoord;        // interpolated TEXCOORD at the pixel centre
    float lod = 0.0f;       // texels of tile 0 per pixel
    float4 smooth, flat;    // the interpolated and the provoking vertex colour
    uint32_t x = 0, y = 0;
    uint32_t frameCount = 0, renderIndex = 0;
    uint32_t highlightColor = 0; // packed RGBA8888 mark of the developer tools, 0 for none
};

// For a discarded pixel rasterPixel returns early, so color and secondAlpha then carry no result.
struct RasterResult {
    bool discarded = false;
    float4 color;            // first output
    float secondAlpha = 1.0f; // second-source alpha
};

inline uint32_t field(uint32_t w, uint32_t shift, uint32_t count) { return (w >> shift) & ((1u << count) - 1); }

// Values wrap with a period of 512 in 8-bit units, t1 being given as a positive number. With
// thresholds 128.5 and 383.5, an input of 400 becomes -112 and later clamps to 0, while -200
// becomes 312 and clamps to 1.
inline float wrapValue(float x, float t1, float t2) {
    if (x <= -t1) x += 512.0f / 255.0f;
    if (x >= t2) x -= 512.0f / 255.0f;
    return x;
}

inline int addressTexel(int i, uint32_t mask, uint32_t cm, float ul, float lr) {
    // Tile bounds are in quarter texels. The inner max keeps the upper limit at 0 or more when lr
    // lies below ul, since std::clamp needs ordered limits.
    if (cm & 2) i = std::clamp(i, 0, std::max(int(std::floor((lr - ul) / 4.0f)), 0));
    if (mask != 0) {
        // The mask is the repeat size in texels and must be a power of two. With 8, texel 10 wraps
        // to 2, or to 5 when mirrored, because the bit of value 8 marks every second repeat. A
        // negative index works through its unsigned bit pattern: -1 wraps to 7 and mirrors to 0.
        const uint32_t u = uint32_t(i), m = u & (mask - 1);
        i = int(((cm & 1) && (u & mask)) ? mask - 1 - m : m);
    }
    return i;
}

inline float4 tileTexel(const RasterTile &t, uint32_t cms, uint32_t cmt, bool raw, uint32_t tlut, int sx, int sy) {
    const uint32_t x = uint32_t(addressTexel(sx, t.rdp.masks, cms, t.rdp.uls, t.rdp.lrs));
    const uint32_t y = uint32_t(addressTexel(sy, t.rdp.maskt, cmt, t.rdp.ult, t.rdp.lrt));
    if (raw) return decodeTexel(t.tmem, DecodeParams{t.rdp.fmt, t.rdp.siz, t.rdp.address, t.rdp.stride, tlut, t.rdp.palette}, x, y);
    // The decoded image may have another size than the tile, so the texel's centre is scaled into
    // it: texel 3 at scale 2 gives floor(7.0) = 7. The clamps keep the index inside texels, which
    // needs a width and height of at least 1.
    const uint32_t px = (x >> t.gpu.texelShift.x) & t.gpu.texelMask.x, py = (y >> t.gpu.texelShift.y) & t.gpu.texelMask.y;
    const int qx = std::clamp(int(std::floor((float(px) + 0.5f) * t.gpu.tcScale.x)), 0, int(t.width) - 1);
    const int qy = std::clamp(int(std::floor((float(py) + 0.5f) * t.gpu.tcScale.y)), 0, int(t.height) - 1);
    return t.texels[size_t(qy) * t.width + size_t(qx)];
}

// Filter 0 point, 1 three-point, 2 bilinear; texel i is centred on coordinate i.
inline float4 sampleRasterTile(const RasterTile &t, uint32_t slot, const Prism::ShaderDescription &d, float2 tc, uint32_t filter) {
    const uint32_t shift = slot == 0 ? 9 : 13;
    // A mask of 0 means no repeat, so clamping is forced; otherwise addressTexel would return the
    // index unbounded.
    const uint32_t cms = field(d.flags, shift, 2) | (t.rdp.masks == 0 ? 2 : 0);
    const uint32_t cmt = field(d.flags, shift + 2, 2) | (t.rdp.maskt == 0 ? 2 : 0);
    const bool raw = (d.flags & Prism::RenderFlag::RawTMEM) != 0;
    const uint32_t tlut = d.omH & 0xC000;
    const float sx = tc.x * t.rdp.shifts - t.rdp.uls / 4.0f, sy = tc.y * t.rdp.shiftt - t.rdp.ult / 4.0f;
    // Floor, not truncation, keeps the fraction in 0 to 1 left of the tile's origin: -0.25 gives
    // texel -1 with fraction 0.75.
    const float bx = std::floor(sx), by = std::floor(sy);
    const float fx = sx - bx, fy = sy - by;
    const int ix = int(bx), iy = int(by);
    auto texel = [&](int dx, int dy) { return tileTexel(t, cms, cmt, raw, tlut, ix + dx, iy + dy); };
    if (filter == 0) return texel(0, 0);
    const float4 t00 = texel(0, 0), t10 = texel(1, 0), t01 = texel(0, 1), t11 = texel(1, 1);
    if (filter == 2) {
        const float4 top = t00 + (t10 - t00) * fx, bottom = t01 + (t11 - t01) * fx;
        return top + (bottom - top) * fy;
    }
    // The texel square is split along its diagonal and each half uses its three nearest corners.
    // At fx 0.25, fy 0.5 the weights are 0.25 for t00, 0.25 for t10 and 0.5 for t01. The line
    // below does the same from the opposite corner t11.
    if (fx + fy < 1.0f) return t00 + (t10 - t00) * fx + (t01 - t00) * fy;
    return t11 + (t01 - t11) * (1.0f - fx) + (t10 - t11) * (1.0f - fy);
}

struct CombinerValues {
    float4 combined, texel0, texel1, prim, shade, env;
    float3 keyCenter, keyScale;
    float noise = 0, k4 = 0, k5 = 0, lodFraction = 0, primLodFraction = 0;
};

// The colour and alpha input tables of the combiner.
inline float3 combinerColor(uint32_t s, char slot, const CombinerValues &v) {
    auto rgb = [](const float4 &c) { return float3(c.x, c.y, c.z); };
    switch (s) {
    case 0: return rgb(v.combined);
    case 1: return rgb(v.texel0);
    case 2: return rgb(v.texel1);
    case 3: return rgb(v.prim);
    case 4: return rgb(v.shade);
    case 5: return rgb(v.env);
    }
    // Selectors from 6 on mean something different in each slot. Slot C has no case here and goes
    // on to the table below.
    switch (slot) {
    case 'A': return s == 6 ? float3(1.0f) : s == 7 ? float3(v.noise) : float3(0.0f);
    case 'B': return s == 6 ? v.keyCenter : s == 7 ? float3(v.k4) : float3(0.0f);
    case 'D': return s == 6 ? float3(1.0f) : float3(0.0f);
    }
    // Slot C can use alphas and fractions as a grey factor. Indices 0 to 6 are answered earlier,
    // so their zeros just keep the positions right: selector 8 reads the alpha of texel0.
    const float alphas[] = {0, 0, 0, 0, 0, 0, 0, v.combined.w, v.texel0.w, v.texel1.w, v.prim.w, v.shade.w, v.env.w, v.lodFraction, v.primLodFraction, v.k5};
    if (s == 6) return v.keyScale;
    return s < 16 ? float3(alphas[s]) : float3(0.0f);
}

inline float combinerAlpha(uint32_t s, bool isC, const CombinerValues &v) {
    // Slot C differs from the others in entries 0 and 6, where it takes the two level-of-detail
    // fractions instead of the combined alpha and the constant 1.
    const float table[8] = {isC ? v.lodFraction : v.combined.w, v.texel0.w, v.texel1.w, v.prim.w, v.shade.w, v.env.w, isC ? v.primLodFraction : 1.0f, 0.0f};
    return table[s & 7];
}

// Computes (A - B) * C + D with the selectors of one cycle, colour and alpha separately. The
// result is not limited to 0 to 1; callers wrap and clamp it.
inline float4 combineCycle(uint32_t cycle, const Prism::ShaderDescription &d, const CombinerValues &v) {
    const uint32_t L = d.ccL, H = d.ccH;
    const uint32_t a = cycle == 0 ? field(L, 20, 4) : field(L, 5, 4), b = cycle == 0 ? field(H, 28, 4) : field(H, 24, 4);
    const uint32_t c = cycle == 0 ? field(L, 15, 5) : field(L, 0, 5), dd = cycle == 0 ? field(H, 15, 3) : field(H, 6, 3);
    const uint32_t aa = cycle == 0 ? field(L, 12, 3) : field(H, 21, 3), ab = cycle == 0 ? field(H, 12, 3) : field(H, 3, 3);
    const uint32_t ac = cycle == 0 ? field(L, 9, 3) : field(H, 18, 3), ad = cycle == 0 ? field(H, 9, 3) : field(H, 0, 3);
    const float3 A = combinerColor(a, 'A', v), B = combinerColor(b, 'B', v), C = combinerColor(c, 'C', v), D = combinerColor(dd, 'D', v);
    float4 out;
    for (int i = 0; i < 3; i++) out[i] = std::fma(A[i] - B[i], C[i], D[i]);
    out.w = std::fma(combinerAlpha(aa, false, v) - combinerAlpha(ab, false, v), combinerAlpha(ac, true, v), combinerAlpha(ad, false, v));
    return out;
}

// The thresholds given apply to colour; alpha uses its own fixed pair.
inline float4 wrapColor(float4 v, float t1, float t2) {
    return {wrapValue(v.x, t1, t2), wrapValue(v.y, t1, t2), wrapValue(v.z, t1, t2), wrapValue(v.w, 128.5f / 255.0f, 383.5f / 255.0f)};
}

inline float4 clamp01(float4 v) {
    for (int i = 0; i < 4; i++) v[i] = std::clamp(v[i], 0.0f, 1.0f);
    return v;
}

inline float nextRandom(uint32_t &state) {
    state = state * 1664525u + 1013904223u;
    return float(state & 0xFFFFFF) / 16777216.0f;
}

// Does the blender of a cycle (0 first, 1 second) read memory colour with a weight.
inline bool blenderReadsMemory(uint32_t L, uint32_t cycle) {
    const uint32_t p = field(L, cycle == 0 ? 30 : 28, 2), a = field(L, cycle == 0 ? 26 : 24, 2);
    const uint32_t m = field(L, cycle == 0 ? 22 : 20, 2), b = field(L, cycle == 0 ? 18 : 16, 2);
    // Input 1 is memory, and weight selector 3 is a weight of zero, so memory picked with it does
    // not count.
    return (p == 1 && a != 3) || (m == 1 && b != 3);
}

// The raster program for one pixel, before the blend state.
inline RasterResult rasterPixel(const RasterPixel &in) {
    const Prism::ShaderDescription &d = in.desc;
    const uint32_t cycleType = field(d.omH, 20, 2);
    const bool copy = cycleType == 2;
    RasterResult r;
    // The seed depends on frame, call and pixel position, so the same pixel repeats its random
    // values in a repeated run.
    uint32_t state = initRand(in.frameCount + in.renderIndex * 0x9E3779B9u, (in.y << 16) | (in.x & 0xFFFF), 16);

    CombinerValues v;
    v.prim = in.params.primColor;
    // Flat shading takes its colour from one vertex but keeps the interpolated alpha.
    v.shade = (d.flags & Prism::RenderFlag::SmoothShade) ? in.smooth : float4(in.flat.x, in.flat.y, in.flat.z, in.smooth.w);
    v.env = in.params.envColor;
    v.keyCenter = in.params.keyCenter;
    v.keyScale = in.params.keyScale;
    v.k4 = float(in.params.convertK[4]) / 255.0f;
    v.k5 = float(in.params.convertK[5]) / 255.0f;
    v.primLodFraction = in.params.primLOD.x;
    // This is the value nextRandom would return first, computed without advancing the state.
    v.noise = float((state * 1664525u + 1013904223u) & 0xFFFFFF) / 16777216.0f;
    // From 1 up, the fraction is the position between two powers of two: 3 lies halfway from 2 to
    // 4 and gives 0.5.
    if (d.omH & 0x10000) v.lodFraction = in.lod < 1.0f ? in.lod : std::clamp(in.lod / std::exp2(std::floor(std::log2(in.lod))) - 1.0f, 0.0f, 1.0f);

    const uint32_t filter = (copy || field(d.omH, 12, 2) == 0) ? 0 : ((d.flags & Prism::RenderFlag::LinearFiltering) ? 2 : 1);
    float4 s0, s1;
    if (in.tiles[0] && (copy || (d.flags & Prism::RenderFlag::UsesTexture0))) s0 = sampleRasterTile(*in.tiles[0], 0, d, in.texcoord, filter);
    if (in.tiles[0] && !copy && (d.flags & Prism::RenderFlag::UsesTexture1)) {
        s1 = sampleRasterTile(in.tiles[1] ? *in.tiles[1] : *in.tiles[0], 1, d, in.texcoord, filter);
    }

    const float lo = 128.5f / 255.0f, hi = 383.5f / 255.0f, wide = 256.0f / 255.0f;
    float4 result;
    float compare;
    if (copy) {
        result = s0;
        compare = std::clamp(wrapValue(s0.w, lo, hi), 0.0f, 1.0f);
    } else if (cycleType == 1) {
        v.texel0 = s0;
        v.texel1 = s1;
        const float4 first = combineCycle(0, d, v);
        // When slot C of the second cycle selects the combined colour, the first result wraps at
        // plus or minus 256 instead of the usual limits. A value of 300 then becomes -212 where it
        // would otherwise stay.
        v.combined = field(d.ccL, 0, 5) == 0 ? wrapColor(first, wide, wide) : wrapColor(first, lo, hi);
        // The second cycle sees the two textures exchanged.
        v.texel0 = s1;
        v.texel1 = s0;
        result = clamp01(wrapColor(combineCycle(1, d, v), lo, hi));
        // In two-cycle mode the compare uses the first cycle's alpha, not the final one.
        compare = std::clamp(wrapValue(first.w, lo, hi), 0.0f, 1.0f);
    } else {
        v.texel0 = s0;
        v.texel1 = s1;
        // A single cycle runs with the settings of the second, hence index 1.
        result = clamp01(wrapColor(combineCycle(1, d, v), lo, hi));
        compare = result.w;
    }

    const uint32_t alphaCompare = field(d.omL, 0, 2);
    if (alphaCompare == 1 && compare < in.params.blendColor.w) r.discarded = true;
    if (alphaCompare == 3) {
        // The first draw equals the combiner's noise value and is dropped, so the compare uses the
        // second.
        nextRandom(state);
        if (compare < nextRandom(state)) r.discarded = true;
    }
    if (r.discarded) return r;

    // Blender as colour + weight x memory.
    float3 color(result.x, result.y, result.z);
    if (cycleType <= 1) {
        // The pair stands for c + mem * memory, because the target colour is not known here. Each
        // blender cycle maps one such pair to the next.
        float3 c = color;
        float mem = 0.0f;
        auto cycle = [&](uint32_t k, bool full) {
            const uint32_t p = field(d.omL, k == 0 ? 30 : 28, 2), a = field(d.omL, k == 0 ? 26 : 24, 2);
            const uint32_t m = field(d.omL, k == 0 ? 22 : 20, 2), b = field(d.omL, k == 0 ? 18 : 16, 2);
            auto input = [&](uint32_t s, float3 &ic, float &im) {
                const float4 &bc = in.params.blendColor, &fc = in.params.fogColor;
                if (s == 0) ic = c, im = mem;
                else if (s == 1) ic = float3(0.0f), im = 1.0f;
                else if (s == 2) ic = float3(bc.x, bc.y, bc.z), im = 0.0f;
                else ic = float3(fc.x, fc.y, fc.z), im = 0.0f;
            };
            float3 pc, mc;
            float pm, mm;
            input(p, pc, pm);
            // Without a full blend the first input passes through unweighted.
            if (!full) {
                c = pc, mem = pm;
                return;
            }
            input(m, mc, mm);
            const float A = a == 0 ? result.w : a == 1 ? in.params.fogColor.w : a == 2 ? v.shade.w : 0.0f;
            const float B = b == 0 ? 1.0f - A : b == 3 ? 0.0f : 1.0f;
            c = pc * A + mc * B;
            mem = pm * A + mm * B;
        };
        const bool force = (d.omL & 0x4000) != 0;
        // The first of two cycles blends in any case; the force bit decides for the last one.
        if (cycleType == 1) cycle(0, true);
        cycle(cycleType == 1 ? 1 : 0, force);
        bool blends;
        if (cycleType == 0) blends = force ? blenderReadsMemory(d.omL, 0) : field(d.omL, 30, 2) == 1;
        else blends = force ? (blenderReadsMemory(d.omL, 1) || blenderReadsMemory(d.omL, 0)) : (field(d.omL, 28, 2) == 1 || blenderReadsMemory(d.omL, 0));
        if (blends) {
            // The colour is divided by its weight because blendOver multiplies by it again. For c
            // = 0.3 and mem = 0.25 the weight is 0.75 and the colour 0.4, which gives back 0.3
            // plus a quarter of the target. A weight of 0 yields black, avoiding a division by
            // zero.
            r.secondAlpha = 1.0f - std::clamp(mem, 0.0f, 1.0f);
            color = r.secondAlpha > 0.0f ? c / r.secondAlpha : float3(0.0f);
        } else {
            color = c;
        }
    }
    // Full coverage with alpha as coverage, and with the coverage destination full.
    const bool coverageAlpha = ((d.omL & 0x2000) && !(d.omL & 0x1000)) || field(d.omL, 8, 2) == 2;
    r.color = clamp01(float4(color.x, color.y, color.z, coverageAlpha ? 1.0f : result.w));
    // A marked call mixes the mark's colour in by the mark's alpha.
    if (in.highlightColor != 0) {
        const float4 mark(float(in.highlightColor >> 24), float((in.highlightColor >> 16) & 0xFF), float((in.highlightColor >> 8) & 0xFF),
                          float(in.highlightColor & 0xFF));
        // Alpha is left as it was; a mark alpha of 255 replaces the colour entirely.
        for (int c = 0; c < 3; c++) r.color[c] = r.color[c] + (mark[c] / 255.0f - r.color[c]) * (mark.w / 255.0f);
    }
    return r;
}

// The pipeline's blend of a result over the target colour `dst`.
inline float4 blendOver(const RasterResult &r, float4 dst, bool alphaBlend, bool cvgAdd) {
    // With neither option the result replaces the target. Alpha is not weighted by alphaBlend;
    // cvgAdd adds the target's alpha to it, up to 1.
    float4 out = r.color;
    if (alphaBlend) {
        for (int i = 0; i < 3; i++) out[i] = r.color[i] * r.secondAlpha + dst[i] * (1.0f - r.secondAlpha);
    }
    if (cvgAdd) out.w = std::min(1.0f, r.color.w + dst.w);
    return out;
}

} // namespace cpu_ref
