#version 450
#extension GL_GOOGLE_include_directive : require
// Encodes a depth target into guest depth words (byte-swapped 16-bit), one element per pixel.
#include "common.glsl"
#include "fb_common.glsl"
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 1) writeonly uniform uimageBuffer gOutput;
#ifdef MULTISAMPLED
layout(set = 1, binding = 0) uniform texture2DMS gInput;
#else
layout(set = 1, binding = 0) uniform texture2D gInput;
#endif
void main() {
    uvec2 c = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(c, cb.resolution))) return;
    uvec2 p = cb.offset + c;
    uint index = p.y * cb.resolution.x + p.x;
    float d = texelFetch(gInput, ivec2(p), 0).r;
    imageStore(gOutput, int(index), uvec4(EndianSwapUINT16(FloatToDepth16(d))));
}
