#version 450
#extension GL_GOOGLE_include_directive : require
// Raster vertex stage: pixel or clip positions to the framebuffer's clip space.
#include "raster_interface.glsl"
layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in vec4 inColor;
layout(location = 0) out vec2 outTexCoord;
layout(location = 1) out vec4 outColor0;
#if defined(FLAT_COLOR) || !defined(SPEC_CONSTANTS)
layout(location = 2) flat out vec4 outColor1;
#endif
// Clip-space depth and w, for programs that clip depth themselves (the uber pipelines clamp).
layout(location = 3) out vec2 outClipDepth;
void main() {
    RenderParams rp = getRenderParams();
    vec4 pos = inPosition;
    if ((rp.flags & 1u) == 0u) {
        vec2 half_ = gFb.resolution * 0.5;
        float x = (pos.x - half_.x) / half_.x;
        float y = (pos.y - half_.y) / -half_.y;
        pos = vec4(x * pos.w, y * pos.w, pos.z * pos.w, pos.w);
    }
    pos.xy = pos.xy * gRaster.screenScale + gRaster.screenOffset * pos.w;
    if ((rp.omL & 0x4u) != 0u && (rp.omH & 0x300000u) != 0x200000u) {
        pos.z = instanceRDPParams[instanceIndex()].primDepth.x * pos.w;
    }
    pos.y = -pos.y;
    gl_Position = pos;
    outClipDepth = pos.zw;
    outTexCoord = inTexCoord;
    outColor0 = inColor;
#if defined(FLAT_COLOR) || !defined(SPEC_CONSTANTS)
    outColor1 = inColor;
#endif
}
