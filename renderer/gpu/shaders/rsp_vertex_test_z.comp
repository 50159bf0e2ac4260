#version 450
// Collapses a vertex's triangles when the background depth at its screen position hides it.
#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 1) in;
layout(push_constant) uniform RSPVertexTestZCB {
    vec2 resolutionScale;
    uint vertexIndex;
    uint srcIndexStart;
    uint dstIndexStart;
    uint indexCount;
} cb;
layout(std430, set = 0, binding = 1) readonly buffer ScreenPos { vec4 screenPos[]; };
layout(std430, set = 0, binding = 2) readonly buffer SrcFaceIndices { uint srcFaceIndices[]; };
layout(std430, set = 0, binding = 3) writeonly buffer DstFaceIndices { uint dstFaceIndices[]; };
#ifdef MULTISAMPLED
layout(set = 1, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 1, binding = 2) uniform texture2D gBackgroundDepth;
#endif
void main() {
    vec4 s = screenPos[cb.vertexIndex];
    vec2 position = s.xy * cb.resolutionScale;
    bool hidden = false;
    // A position that is not finite names no texel: the vertex counts as visible. Finite positions
    // off the image read the nearest edge texel.
    if (!any(isnan(position)) && !any(isinf(position)) && !isnan(s.z)) {
#ifdef MULTISAMPLED
        ivec2 size = textureSize(gBackgroundDepth);
#else
        ivec2 size = textureSize(gBackgroundDepth, 0);
#endif
        vec2 clamped = clamp(position, vec2(0.0), vec2(size - 1));
        float depth = texelFetch(gBackgroundDepth, ivec2(clamped), 0).r;
        hidden = depth <= s.z;
    }
    for (uint k = 0u; k < cb.indexCount; k++) {
        dstFaceIndices[cb.dstIndexStart + k] = hidden ? cb.vertexIndex : srcFaceIndices[cb.srcIndexStart + k];
    }
}
