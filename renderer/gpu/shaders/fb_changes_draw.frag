#version 450
// Draws decoded changes into a render target: colour, or (DEPTH) depth with colour 0.
#extension GL_EXT_samplerless_texture_functions : require
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;
layout(push_constant) uniform FbChangesDrawCommonCB { uvec2 Resolution; } cb;
layout(set = 0, binding = 1) uniform texture2D gColor;
layout(set = 0, binding = 2) uniform texture2D gDepth;
layout(set = 0, binding = 3) uniform utexture2D gBoolean;
void main() {
    ivec2 texel = ivec2(uvec2(inTexCoord * vec2(cb.Resolution)));
    if (texelFetch(gBoolean, texel, 0).r == 0u) discard;
#ifdef DEPTH
    gl_FragDepth = texelFetch(gDepth, texel, 0).r;
    outColor = vec4(0.0);
#else
    outColor = texelFetch(gColor, texel, 0);
#endif
}
