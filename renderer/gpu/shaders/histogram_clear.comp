#version 450
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0) buffer Histogram { uint LuminanceHistogram[]; };
void main() {
    uint i = gl_GlobalInvocationID.y * 16u + gl_GlobalInvocationID.x;
    if (gl_GlobalInvocationID.x < 16u && i < 256u) LuminanceHistogram[i] = 0u;
}
