#version 450
// Combines lighting layers into one colour.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(set = 0, binding = 0) uniform sampler gSampler;
layout(set = 0, binding = 2) uniform texture2D gDiffuse;
layout(set = 0, binding = 3) uniform texture2D gDirectLight;
layout(set = 0, binding = 4) uniform texture2D gIndirectLight;
layout(set = 0, binding = 5) uniform texture2D gReflection;
layout(set = 0, binding = 6) uniform texture2D gRefraction;
layout(set = 0, binding = 7) uniform texture2D gTransparent;
vec4 at(texture2D t) { return textureLod(sampler2D(t, gSampler), inTexCoord, 0.0); }
void main() {
    vec4 diffuse = at(gDiffuse);
    vec3 lit = diffuse.rgb * (at(gDirectLight).rgb + at(gIndirectLight).rgb) + at(gReflection).rgb + at(gRefraction).rgb;
    vec4 transparent = at(gTransparent);
    outColor = vec4(mix(lit, transparent.rgb, transparent.a), diffuse.a);
}
