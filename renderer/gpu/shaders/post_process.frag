#version 450
// Exposure from the average luminance and a simple tone curve.
#extension GL_EXT_samplerless_texture_functions : require
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(set = 0, binding = 0) uniform RtParams { vec4 exposure; } RaytracingParams;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform texture2D gFlow;
layout(set = 0, binding = 3) uniform texture2D gLumaAvg;
layout(set = 0, binding = 4) uniform sampler gSampler;
void main() {
    vec4 color = textureLod(sampler2D(gInput, gSampler), inTexCoord, 0.0);
    float average = max(texelFetch(gLumaAvg, ivec2(0), 0).r, 0.0001);
    vec3 exposed = color.rgb * (0.18 / average) * max(RaytracingParams.exposure.x, 0.0);
    outColor = vec4(exposed / (1.0 + exposed), color.a);
}
