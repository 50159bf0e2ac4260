#version 450
// 3x3 Gaussian blur from four bilinear taps; edge and corner texels reweight to stay inside.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform TextureCB { uvec2 TextureSize; vec2 TexelSize; } cb;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;
void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, cb.TextureSize))) return;
    vec2 center = (vec2(p) + 0.5) * cb.TexelSize;
    // Each tap sits between the centre and a diagonal neighbour, covering a 2x2 block with weights 4:2:2:1.
    vec2 dx = vec2(1.0 / 3.0, 0.0) * cb.TexelSize, dy = vec2(0.0, 1.0 / 3.0) * cb.TexelSize;
    bool left = p.x == 0u, right = p.x + 1u == cb.TextureSize.x, top = p.y == 0u, bottom = p.y + 1u == cb.TextureSize.y;
    vec2 ox = vec2(left ? 0.0 : -1.0, right ? 0.0 : 1.0), oy = vec2(top ? 0.0 : -1.0, bottom ? 0.0 : 1.0);
    vec3 sum = textureLod(sampler2D(gInput, gSampler), center + ox.x * dx + oy.x * dy, 0.0).rgb;
    sum += textureLod(sampler2D(gInput, gSampler), center + ox.y * dx + oy.x * dy, 0.0).rgb;
    sum += textureLod(sampler2D(gInput, gSampler), center + ox.x * dx + oy.y * dy, 0.0).rgb;
    sum += textureLod(sampler2D(gInput, gSampler), center + ox.y * dx + oy.y * dy, 0.0).rgb;
    imageStore(gOutput, ivec2(p), vec4(sum * 0.25, 1.0));
}
