// Console pixel encodings shared by the frame-buffer, copy and texture programs.
#ifndef PRISM_COMMON_GLSL
#define PRISM_COMMON_GLSL

#extension GL_EXT_samplerless_texture_functions : require

const uint SIZ_4 = 0u, SIZ_8 = 1u, SIZ_16 = 2u, SIZ_32 = 3u;
const uint FMT_RGBA = 0u, FMT_YUV = 1u, FMT_CI = 2u, FMT_IA = 3u, FMT_I = 4u, FMT_DEPTH = 5u;

uint FloatToUINT8(float c) { return uint(roundEven(clamp(c, 0.0, 1.0) * 255.0)); }
float UINT8ToFloat(uint v) { return float(v) / 255.0; }
float UINT5ToFloat(uint v) { return float((v << 3) | (v >> 2)) / 255.0; }
float UINT4ToFloat(uint v) { return float((v << 4) | v) / 255.0; }
float UINT3ToFloat(uint i) { return float((i << 5) | (i << 2) | (i >> 1)) / 255.0; }

// Remainder with the sign of the dividend (C's fmod).
float fmodTrunc(float x, float y) { return x - y * trunc(x / y); }

uint Float4ToRGBA16(vec4 c, uint dither, bool usesHDR) {
    uvec3 rgb = uvec3(roundEven(clamp(c.rgb * 255.0, 0.0, 255.0)));
    float cvgRange = usesHDR ? 65535.0 : 255.0;
    int cvgModulo = int(fmodTrunc(roundEven(c.a * cvgRange), 8.0));
    uint alphaBit = ((cvgModulo & 4) != 0) ? 1u : 0u;
    rgb = min(rgb + uvec3(dither), uvec3(255u)) >> 3;
    return (rgb.r << 11) | (rgb.g << 6) | (rgb.b << 1) | alphaBit;
}

vec4 RGBA16ToFloat4(uint w) {
    return vec4(UINT5ToFloat((w >> 11) & 31u), UINT5ToFloat((w >> 6) & 31u), UINT5ToFloat((w >> 1) & 31u), ((w & 1u) != 0u) ? 1.0 : 0.0);
}

uint Float4ToRGBA32(vec4 c) {
    return (FloatToUINT8(c.r) << 24) | (FloatToUINT8(c.g) << 16) | (FloatToUINT8(c.b) << 8) | FloatToUINT8(c.a);
}

vec4 RGBA32ToFloat4(uint w) {
    return vec4(UINT8ToFloat((w >> 24) & 255u), UINT8ToFloat((w >> 16) & 255u), UINT8ToFloat((w >> 8) & 255u), UINT8ToFloat(w & 255u));
}

uint FloatToDepth16(float d) {
    uint z = uint(roundEven(clamp(d, 0.0, 1.0) * 262143.0));
    uint e = 0u;
    while (e < 7u && ((z >> (17u - e)) & 1u) != 0u) e++;
    uint mantissa = (z >> (6u - min(e, 6u))) & 0x7FFu;
    return (e << 13) | (mantissa << 2);
}

float Depth16ToFloat(uint w) {
    uint e = (w & 0xE000u) >> 13;
    uint mantissa = (w & 0x1FFCu) >> 2;
    uint z = (mantissa << (6u - min(e, 6u))) + (0x40000u - (0x40000u >> e));
    return float(z) / 262143.0;
}

uint EndianSwapUINT16(uint w) { return ((w & 0xFFu) << 8) | ((w >> 8) & 0xFFu); }
uint EndianSwapUINT32(uint w) { return (w << 24) | ((w & 0xFF00u) << 8) | ((w >> 8) & 0xFF00u) | (w >> 24); }
uint EndianSwapUINT(uint w, uint siz) {
    if (siz == SIZ_16) return EndianSwapUINT16(w);
    if (siz == SIZ_32) return EndianSwapUINT32(w);
    return w;
}

const uint DitherPatternMagicSquare[16] = uint[16](0u, 6u, 1u, 7u, 4u, 2u, 5u, 3u, 3u, 5u, 2u, 4u, 7u, 1u, 6u, 0u);
const uint DitherPatternBayer[16] = uint[16](0u, 4u, 1u, 5u, 4u, 0u, 5u, 1u, 3u, 7u, 2u, 6u, 7u, 3u, 6u, 2u);
uint DitherPatternIndex(uvec2 p) { return ((p.y & 3u) << 2) + (p.x & 3u); }
uint DitherPatternValue(uint pattern, uvec2 p, uint randomValue) {
    if (pattern == 0u) return DitherPatternMagicSquare[DitherPatternIndex(p)];
    if (pattern == 1u) return DitherPatternBayer[DitherPatternIndex(p)];
    if (pattern == 2u) return randomValue & 7u;
    return 0u;
}

// TEA round function used as a hash (16 rounds in every caller).
uint initRand(uint val0, uint val1, uint rounds) {
    uint a = val0, b = val1, s = 0u;
    for (uint n = 0u; n < rounds; n++) {
        s += 0x9E3779B9u;
        a += ((b << 4) + 0xA341316Cu) ^ (b + s) ^ ((b >> 5) + 0xC8013EA4u);
        b += ((a << 4) + 0xAD90777Du) ^ (a + s) ^ ((a >> 5) + 0x7E95761Eu);
    }
    return a;
}

#endif
