#version 450
#extension GL_GOOGLE_include_directive : require
// Dither noise applied after blending: ADD adds noise, SUB subtracts it (both offset so the
// pair is centred on zero), SUB_NEGATIVE subtracts noise only.
#include "common.glsl"
#include "raster_interface.glsl"
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
float nextNoise(inout uint state) {
    state = 1664525u * state + 1013904223u;
    return float(state & 0xFFFFFFu) / 16777216.0;
}
void main() {
    uvec2 p = uvec2(gl_FragCoord.xy);
    uint state = initRand(gFrame.frameCount, gRaster.renderIndex * (p.y * 65536u + p.x), 16u);
    float strength = gFrame.ditherNoiseStrength;
    float s = strength * 7.0 / 255.0;
    float r = nextNoise(state), g = nextNoise(state), b = nextNoise(state);
    vec3 n = vec3(r, g, b) * s;
#if defined(MODE_ADD)
    outColor = vec4(max(n - vec3(strength * 3.5 / 255.0), vec3(0.0)), 0.0);
#elif defined(MODE_SUB)
    outColor = vec4(max(vec3(strength * 3.5 / 255.0) - n, vec3(0.0)), 0.0);
#else
    outColor = vec4(max(vec3(s) - n, vec3(0.0)), 0.0);
#endif
}
