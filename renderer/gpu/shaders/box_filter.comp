#version 450
// Downsampling by averaging ResolutionScale.x x ResolutionScale.y input texels per output texel.
#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform BoxFilterCB { ivec2 Resolution; ivec2 ResolutionScale; ivec2 Misalignment; } cb;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    // Dispatches cover whole 8x8 groups; the output need not be a multiple of 8.
    if (any(greaterThanEqual(p, imageSize(gOutput)))) return;
    vec4 sum = vec4(0.0);
    for (int j = 0; j < cb.ResolutionScale.y; j++) {
        for (int i = 0; i < cb.ResolutionScale.x; i++) {
            ivec2 q = clamp(p * cb.ResolutionScale + ivec2(i, j) + cb.Misalignment, ivec2(0), cb.Resolution - 1);
            sum += texelFetch(gInput, q, 0);
        }
    }
    imageStore(gOutput, p, sum / float(max(cb.ResolutionScale.x * cb.ResolutionScale.y, 1)));
}
