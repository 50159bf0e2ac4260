#version 450
// 256-bin histogram of log luminance.
#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform LuminanceHistogramCB { uint inputWidth; uint inputHeight; float minLuminance; float oneOverLuminanceRange; } cb;
layout(set = 0, binding = 1) uniform texture2D HDRTexture;
layout(set = 0, binding = 2) buffer Histogram { uint LuminanceHistogram[]; };
void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (p.x >= cb.inputWidth || p.y >= cb.inputHeight) return;
    float luminance = dot(texelFetch(HDRTexture, ivec2(p), 0).rgb, vec3(0.2126, 0.7152, 0.0722));
    uint bin = 0u;
    if (luminance > 0.0001) bin = uint(clamp((log2(luminance) - cb.minLuminance) * cb.oneOverLuminanceRange, 0.0, 1.0) * 254.0) + 1u;
    atomicAdd(LuminanceHistogram[bin], 1u);
}
