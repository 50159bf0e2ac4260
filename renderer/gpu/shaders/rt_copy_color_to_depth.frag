#version 450
#extension GL_GOOGLE_include_directive : require
// A colour target's RGBA16 bits read as a depth word and written as depth.
#include "common.glsl"
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(push_constant) uniform RenderTargetCopyCB { uint usesHDR; } cb;
#ifdef SAMPLES
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif
float convert(vec4 c) { return Depth16ToFloat(Float4ToRGBA16(c, 0u, cb.usesHDR != 0u)); }
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
#ifdef SAMPLES
    float d = 1.0;
    for (int s = 0; s < SAMPLES; s++) d = min(d, convert(texelFetch(gInput, p, s)));
#else
    float d = convert(texelFetch(gInput, p, 0));
#endif
    gl_FragDepth = d;
    outColor = vec4(0.0);
}
