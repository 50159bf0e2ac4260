#version 450
// Average luminance of the histogram, adapted over time towards the new value.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform HistogramAverageCB { uint pixelCount; float minLuminance; float luminanceRange; float timeDelta; float tau; } cb;
layout(set = 0, binding = 1) readonly buffer Histogram { uint LuminanceHistogram[]; };
layout(set = 0, binding = 2, r32f) uniform image2D LuminanceOutput;
void main() {
    if (gl_GlobalInvocationID.x != 0u || gl_GlobalInvocationID.y != 0u) return;
    float weighted = 0.0;
    for (uint i = 1u; i < 256u; i++) weighted += float(i) * float(LuminanceHistogram[i]);
    uint counted = max(cb.pixelCount - LuminanceHistogram[0], 1u);
    float average = exp2((weighted / float(counted) - 1.0) / 254.0 * cb.luminanceRange + cb.minLuminance);
    float previous = imageLoad(LuminanceOutput, ivec2(0)).r;
    float adapted = previous + (average - previous) * (1.0 - exp(-cb.timeDelta * cb.tau));
    imageStore(LuminanceOutput, ivec2(0), vec4(adapted));
}
