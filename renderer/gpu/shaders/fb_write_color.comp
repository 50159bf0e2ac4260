#version 450
#extension GL_GOOGLE_include_directive : require
// Encodes a colour target into guest frame-buffer words, one element per pixel.
#include "common.glsl"
#include "fb_common.glsl"
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 1) writeonly uniform uimageBuffer gOutput;
layout(set = 1, binding = 0) uniform texture2D gInput;
void main() {
    uvec2 c = gl_GlobalInvocationID.xy;
    // 4-bit images pack two pixels per byte; one element per pixel would run past the buffer.
    if (any(greaterThanEqual(c, cb.resolution)) || cb.siz == SIZ_4) return;
    uvec2 p = cb.offset + c;
    uint index = p.y * cb.resolution.x + p.x;
    vec4 color = texelFetch(gInput, ivec2(p), 0);
    uint randomValue = initRand(cb.ditherRandomSeed, index, 16u);
    uint dither = DitherPatternValue(cb.ditherPattern, p, randomValue);
    uint word = 0u;
    if (cb.siz == SIZ_8 && (cb.fmt == FMT_CI || cb.fmt == FMT_I)) {
        word = FloatToUINT8(((p.x & 1u) != 0u) ? color.g : color.r);
    } else if (cb.siz == SIZ_16 && cb.fmt == FMT_RGBA) {
        word = Float4ToRGBA16(color, dither, cb.usesHDR != 0u);
    } else if (cb.siz == SIZ_32 && cb.fmt == FMT_RGBA) {
        word = Float4ToRGBA32(color);
    }
    imageStore(gOutput, int(index), uvec4(EndianSwapUINT(word, cb.siz)));
}
