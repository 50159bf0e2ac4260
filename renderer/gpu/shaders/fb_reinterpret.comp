#version 450
#extension GL_GOOGLE_include_directive : require
// Reads a tile copy made in one pixel size and format as another.
#include "common.glsl"
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform FbReinterpretCB {
    uvec2 resolution;
    float sampleScale;
    uint srcSiz;
    uint srcFmt;
    uint dstSiz;
    uint dstFmt;
    uint tlutFormat;
    uint ditherPattern;
    uint ditherRandomSeed;
    uvec2 ditherOffset;
    uint usesHDR;
} cb;
layout(set = 0, binding = 1) uniform texture2D gInputColor;
layout(set = 0, binding = 2) uniform utexture1D gInputTLUT;
layout(set = 0, binding = 3) writeonly uniform image2D gOutput;

uint tlutByte(uint address) { return texelFetch(gInputTLUT, int(address & 4095u), 0).r & 255u; }

void main() {
    uvec2 c = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(c, cb.resolution))) return;
    uvec2 src = uvec2(uint(floor(float(c.x) * cb.sampleScale)), c.y);
    vec4 color = texelFetch(gInputColor, ivec2(src), 0);
    vec4 result = color;
    if (cb.srcFmt == FMT_RGBA && cb.srcSiz == SIZ_16 && cb.dstSiz == SIZ_8 && cb.tlutFormat > 0u) {
        uvec2 q = src + cb.ditherOffset;
        uint randomValue = initRand(cb.ditherRandomSeed, q.y * cb.resolution.x + q.x, 16u);
        uint dither = DitherPatternValue(cb.ditherPattern, q, randomValue);
        uint word = Float4ToRGBA16(color, dither, cb.usesHDR != 0u);
        uint index = (word >> (8u * (1u - (c.x % 2u)))) & 255u;
        uint entry = (tlutByte(2048u + 8u * index) << 8) | tlutByte(2049u + 8u * index);
        uint tlut = cb.tlutFormat - 1u;
        if (tlut == 0x8000u) result = RGBA16ToFloat4(entry);
        else if (tlut == 0xC000u) result = vec4(vec3(float(entry >> 8)), float(entry & 255u)) / 255.0;
        else result = vec4(0.0, 0.0, 0.0, 1.0);
    } else if (cb.srcSiz == SIZ_8 && (cb.dstFmt == FMT_CI || cb.dstFmt == FMT_I) && cb.dstSiz == SIZ_8) {
        uint v = FloatToUINT8(((src.x & 1u) != 0u) ? color.g : color.r);
        result = vec4(float(v) / 255.0);
    } else if (cb.srcSiz == SIZ_8 && cb.dstFmt == FMT_IA && cb.dstSiz == SIZ_8) {
        uint v = FloatToUINT8(((src.x & 1u) != 0u) ? color.g : color.r);
        result = vec4(vec3(UINT4ToFloat(v >> 4)), UINT4ToFloat(v & 15u));
    } else if (cb.srcFmt == FMT_RGBA && cb.srcSiz == SIZ_16 && cb.dstFmt == FMT_IA && cb.dstSiz == SIZ_16) {
        uvec4 v = uvec4(roundEven(clamp(color * 1023.0, 0.0, 1023.0)));
        uint w = (v.r << 22) | (v.g << 12) | (v.b << 2) | ((v.a > 0u) ? 3u : 0u);
        result = vec4(vec3(float(w >> 16)), float(w & 0xFFFFu)) / 65535.0;
    }
    imageStore(gOutput, ivec2(c), result);
}
