// Decoding of one texel of a tile in texture memory (one byte of TMEM per texel of the image).
// The includer defines `uint tmemByte(uint address)` (address taken modulo 4096 there).
#ifndef PRISM_TMEM_DECODE_GLSL
#define PRISM_TMEM_DECODE_GLSL

#include "common.glsl"

struct TMEMTile {
    uint fmt, siz, address, stride, tlut, palette;
};

// Byte at offset `o` of the tile: the two 32-bit words of each 64-bit TMEM word swap on odd rows.
uint tmemTileByte(TMEMTile t, uint o, uint y, uint mask, uint bank) {
    uint address;
    if ((y & 1u) != 0u && t.stride > 0u) {
        uint row = (o / t.stride) * t.stride;
        address = t.address + row + ((((o - row) / 4u) ^ 1u) * 4u) + (o & 3u);
    } else {
        address = t.address + o;
    }
    return tmemByte((address & mask) | bank);
}

vec4 tmemPaletteEntry(TMEMTile t, uint entryAddress) {
    uint entry = (tmemByte(entryAddress) << 8) | tmemByte(entryAddress + 1u);
    if (t.tlut == 0x8000u) return RGBA16ToFloat4(entry);
    if (t.tlut == 0xC000u) return vec4(vec3(float(entry >> 8)), float(entry & 255u)) / 255.0;
    return vec4(0.0, 0.0, 0.0, 1.0);
}

vec4 decodeTMEMTexel(TMEMTile t, uvec2 p) {
    bool rgba32 = t.fmt == FMT_RGBA && t.siz == SIZ_32;
    uint addressingSize = rgba32 ? 2u : t.siz;
    uint mask = (rgba32 || t.tlut > 0u) ? 2047u : 4095u;
    uint b = p.y * t.stride + ((p.x << addressingSize) >> 1);
    uint t0 = tmemTileByte(t, b, p.y, mask, 0u);
    uint t1 = tmemTileByte(t, b + 1u, p.y, mask, 0u);
    uint nibble = ((p.x & 1u) == 0u) ? (t0 >> 4) : (t0 & 15u);
    if (t.tlut > 0u) {
        uint entryAddress = (t.siz == SIZ_4) ? (2048u + (t.palette << 7) + (nibble << 3)) : (2048u + (t0 << 3));
        return tmemPaletteEntry(t, entryAddress);
    }
    uint t2 = rgba32 ? tmemTileByte(t, b, p.y, mask, 2048u) : tmemTileByte(t, b + 2u, p.y, mask, 0u);
    uint t3 = rgba32 ? tmemTileByte(t, b + 1u, p.y, mask, 2048u) : tmemTileByte(t, b + 3u, p.y, mask, 0u);
    vec4 color = vec4(0.0, 0.0, 0.0, 1.0);
    if (t.siz == SIZ_4) {
        if (t.fmt == FMT_IA) color = vec4(vec3(UINT3ToFloat(nibble >> 1)), float(nibble & 1u));
        else if (t.fmt == FMT_CI) color = vec4(float((t.palette << 4) | nibble) / 255.0);
        else if (t.fmt == FMT_RGBA || t.fmt == FMT_YUV || t.fmt == FMT_I) color = vec4(UINT4ToFloat(nibble));
    } else if (t.siz == SIZ_8) {
        if (t.fmt == FMT_IA) color = vec4(vec3(UINT4ToFloat(t0 >> 4)), UINT4ToFloat(t0 & 15u));
        else if (t.fmt <= FMT_I) color = vec4(float(t0) / 255.0);
    } else if (t.siz == SIZ_16) {
        if (t.fmt == FMT_RGBA) color = RGBA16ToFloat4((t0 << 8) | t1);
        else if (t.fmt == FMT_IA) color = vec4(float(t0), float(t0), float(t0), float(t1)) / 255.0;
        else if (t.fmt <= FMT_I) color = vec4(float(t0), float(t1), float(t0), float(t1)) / 255.0;
    } else if (t.siz == SIZ_32) {
        if (t.fmt == FMT_RGBA) color = vec4(float(t0), float(t1), float(t2), float(t3)) / 255.0;
        else if (t.fmt <= FMT_I) color = ((p.x & 1u) != 0u) ? vec4(float(t0), float(t1), float(t0), float(t1)) / 255.0
                                                            : vec4(float(t2), float(t3), float(t2), float(t3)) / 255.0;
    }
    return color;
}

#endif
