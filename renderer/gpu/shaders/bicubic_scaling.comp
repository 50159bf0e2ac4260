#version 450
// Scaling with four bilinear taps weighted to approximate a bicubic filter.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform BicubicCB { uvec2 InputResolution; uvec2 OutputResolution; } cb;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;
vec4 tap(vec2 p) { return textureLod(sampler2D(gInput, gSampler), p / vec2(cb.OutputResolution), 0.0); }
void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, cb.OutputResolution))) return;
    vec2 fp = vec2(p);
    vec2 p0 = fp - 0.5 + 17.0 / 44.0;
    vec2 p1 = fp + 1.5 - 0.25;
    const float f = 11.0 / 12.0;
    vec4 top = mix(tap(vec2(p1.x, p0.y)), tap(vec2(p0.x, p0.y)), f);
    vec4 bottom = mix(tap(vec2(p1.x, p1.y)), tap(vec2(p0.x, p1.y)), f);
    imageStore(gOutput, ivec2(p), mix(bottom, top, f));
}
