#version 450
#extension GL_GOOGLE_include_directive : require
// Raster pixel stage with the full interface. It shades with the vertex colour (flat or
// smooth by the flags word) and writes the dual-source pair; the combiner and blender
// arithmetic is the raster programs' own.
#extension GL_EXT_samplerless_texture_functions : require
#include "raster_interface.glsl"
layout(location = 0) in vec2 inTexCoord;
layout(location = 1) in vec4 inColor0;
#if defined(FLAT_COLOR) || !defined(SPEC_CONSTANTS)
layout(location = 2) flat in vec4 inColor1;
#endif
layout(location = 0, index = 0) out vec4 outTarget0;
layout(location = 0, index = 1) out vec4 outTarget1;
#ifdef MULTISAMPLED
layout(set = 3, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 3, binding = 2) uniform texture2D gBackgroundDepth;
#endif
void main() {
    RenderParams rp = getRenderParams();
#if defined(FLAT_COLOR) || !defined(SPEC_CONSTANTS)
    vec4 flatColor = inColor1;
#else
    vec4 flatColor = inColor0;
#endif
    vec4 shade = ((rp.flags & 0x8u) != 0u) ? inColor0 : flatColor;
    if (gFrame.viewUbershaders != 0u && !(rp.ccL == 0u && rp.ccH == 0u && rp.omL == 0u && rp.omH == 0u)) {
#ifndef SPEC_CONSTANTS
        shade.rgb = mix(shade.rgb, vec3(1.0, 0.0, 1.0), 0.5);
#endif
    }
    outTarget0 = shade;
    outTarget1 = vec4(shade.a);
}
