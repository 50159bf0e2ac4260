#version 450
#extension GL_GOOGLE_include_directive : require
// The depth target's value as a depth word, stored as the bits of an RGBA16 colour.
#include "common.glsl"
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(push_constant) uniform RenderTargetCopyCB { uint usesHDR; } cb;
#ifdef SAMPLES
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
#ifdef SAMPLES
    float d = 1.0;
    for (int s = 0; s < SAMPLES; s++) d = min(d, texelFetch(gInput, p, s).r);
#else
    float d = texelFetch(gInput, p, 0).r;
#endif
    outColor = RGBA16ToFloat4(FloatToDepth16(d));
}
