#version 450
#extension GL_GOOGLE_include_directive : require
// Decodes texture memory (one byte per texel of TMEM) into RGBA colours.
#include "common.glsl"
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform TextureDecodeCB {
    uvec2 Resolution;
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
} cb;
layout(set = 0, binding = 1) uniform utexture1D TMEM;
layout(set = 0, binding = 2) writeonly uniform image2D RGBA32;

uint tmemByte(uint address) { return texelFetch(TMEM, int(address & 4095u), 0).r & 255u; }

// Byte at offset `o` of the tile: the two 32-bit words of each 64-bit TMEM word swap on odd rows.
uint tileByte(uint o, uint y, uint mask, uint bank) {
    uint address;
    if ((y & 1u) != 0u && cb.stride > 0u) {
        uint row = (o / cb.stride) * cb.stride;
        address = cb.address + row + ((((o - row) / 4u) ^ 1u) * 4u) + (o & 3u);
    } else {
        address = cb.address + o;
    }
    return tmemByte((address & mask) | bank);
}

vec4 paletteEntry(uint entryAddress) {
    uint entry = (tmemByte(entryAddress) << 8) | tmemByte(entryAddress + 1u);
    if (cb.tlut == 0x8000u) return RGBA16ToFloat4(entry);
    if (cb.tlut == 0xC000u) return vec4(vec3(float(entry >> 8)), float(entry & 255u)) / 255.0;
    return vec4(0.0, 0.0, 0.0, 1.0);
}

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, cb.Resolution))) return;
    bool rgba32 = cb.fmt == FMT_RGBA && cb.siz == SIZ_32;
    uint addressingSize = rgba32 ? 2u : cb.siz;
    uint mask = (rgba32 || cb.tlut > 0u) ? 2047u : 4095u;
    uint b = p.y * cb.stride + ((p.x << addressingSize) >> 1);
    uint t0 = tileByte(b, p.y, mask, 0u);
    uint t1 = tileByte(b + 1u, p.y, mask, 0u);
    uint nibble = ((p.x & 1u) == 0u) ? (t0 >> 4) : (t0 & 15u);
    vec4 color;
    if (cb.tlut > 0u) {
        uint entryAddress = (cb.siz == SIZ_4) ? (2048u + (cb.palette << 7) + (nibble << 3)) : (2048u + (t0 << 3));
        color = paletteEntry(entryAddress);
    } else {
        uint t2 = rgba32 ? tileByte(b, p.y, mask, 2048u) : tileByte(b + 2u, p.y, mask, 0u);
        uint t3 = rgba32 ? tileByte(b + 1u, p.y, mask, 2048u) : tileByte(b + 3u, p.y, mask, 0u);
        color = vec4(0.0, 0.0, 0.0, 1.0);
        if (cb.siz == SIZ_4) {
            if (cb.fmt == FMT_IA) color = vec4(vec3(UINT3ToFloat(nibble >> 1)), float(nibble & 1u));
            else if (cb.fmt == FMT_CI) color = vec4(float((cb.palette << 4) | nibble) / 255.0);
            else if (cb.fmt == FMT_RGBA || cb.fmt == FMT_YUV || cb.fmt == FMT_I) color = vec4(UINT4ToFloat(nibble));
        } else if (cb.siz == SIZ_8) {
            if (cb.fmt == FMT_IA) color = vec4(vec3(UINT4ToFloat(t0 >> 4)), UINT4ToFloat(t0 & 15u));
            else if (cb.fmt <= FMT_I) color = vec4(float(t0) / 255.0);
        } else if (cb.siz == SIZ_16) {
            if (cb.fmt == FMT_RGBA) color = RGBA16ToFloat4((t0 << 8) | t1);
            else if (cb.fmt == FMT_IA) color = vec4(float(t0), float(t0), float(t0), float(t1)) / 255.0;
            else if (cb.fmt <= FMT_I) color = vec4(float(t0), float(t1), float(t0), float(t1)) / 255.0;
        } else if (cb.siz == SIZ_32) {
            if (cb.fmt == FMT_RGBA) color = vec4(float(t0), float(t1), float(t2), float(t3)) / 255.0;
            else if (cb.fmt <= FMT_I) color = ((p.x & 1u) != 0u) ? vec4(float(t0), float(t1), float(t0), float(t1)) / 255.0
                                                                 : vec4(float(t2), float(t3), float(t2), float(t3)) / 255.0;
        }
    }
    imageStore(RGBA32, ivec2(p), color);
}
