#version 450
#extension GL_GOOGLE_include_directive : require
// Decodes guest frame-buffer words into colour or depth images and a change mask; the changes
// form only decodes words that differ from the current copy and counts them.
#include "common.glsl"
#include "fb_common.glsl"
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 1) uniform utextureBuffer gNewInput;
#ifdef CHANGES
layout(set = 0, binding = 2) uniform utextureBuffer gCurInput;
layout(set = 0, binding = 3) buffer OutputCount { uint gOutputCount[]; };
#endif
layout(set = 1, binding = 0) writeonly uniform image2D gOutputChangeColor;
layout(set = 1, binding = 1) writeonly uniform image2D gOutputChangeDepth;
layout(set = 1, binding = 2) writeonly uniform uimage2D gOutputChangeBoolean;

vec4 UINTToFloat4(uint w, uint siz, uint fmt) {
    if (siz == SIZ_8) return vec4(UINT8ToFloat(w & 255u));
    if (siz == SIZ_16 && fmt == FMT_RGBA) return RGBA16ToFloat4(w);
    if (siz == SIZ_32 && fmt == FMT_RGBA) return RGBA32ToFloat4(w);
    return vec4(0.0);
}

void main() {
    uvec2 c = gl_GlobalInvocationID.xy;
    // 4-bit images pack two pixels per byte: one element per pixel would read past the buffer.
    if (any(greaterThanEqual(c, cb.resolution)) || cb.siz == SIZ_4) return;
    int bufferIndex = int(c.y * cb.resolution.x + c.x);
    ivec2 pixel = ivec2(cb.offset + c);
    uint raw = texelFetch(gNewInput, bufferIndex).r;
#ifdef CHANGES
    if (raw == texelFetch(gCurInput, bufferIndex).r) {
        imageStore(gOutputChangeBoolean, pixel, uvec4(0u));
        return;
    }
    atomicAdd(gOutputCount[0], 1u);
#endif
    uint word = EndianSwapUINT(raw, cb.siz);
    if (cb.fmt == FMT_DEPTH) {
        imageStore(gOutputChangeDepth, pixel, vec4(Depth16ToFloat(word)));
    } else {
        imageStore(gOutputChangeColor, pixel, UINTToFloat4(word, cb.siz, cb.fmt));
    }
    imageStore(gOutputChangeBoolean, pixel, uvec4(1u));
}
