#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Decodes texture memory (one byte per texel of TMEM) into RGBA colours.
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
#include "tmem_decode.glsl"

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, cb.Resolution))) return;
    TMEMTile t = TMEMTile(cb.fmt, cb.siz, cb.address, cb.stride, cb.tlut, cb.palette);
    imageStore(RGBA32, ivec2(p), decodeTMEMTexel(t, p));
}
