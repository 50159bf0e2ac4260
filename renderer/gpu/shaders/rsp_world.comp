#version 450
// World-space positions, normals and per-frame motion of vertices.
layout(local_size_x = 64) in;
layout(push_constant) uniform RSPWorldCB { uint vertexStart; uint vertexCount; float prevFrameWeight; float curFrameWeight; } cb;
layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 4) uniform utextureBuffer srcIndices;
layout(std430, row_major, set = 0, binding = 5) readonly buffer WorldMats { mat4 worldMats[]; };
layout(std430, row_major, set = 0, binding = 6) readonly buffer InvTWorldMats { mat4 invTWorldMats[]; };
layout(std430, row_major, set = 0, binding = 7) readonly buffer PrevWorldMats { mat4 prevWorldMats[]; };
layout(std430, set = 0, binding = 8) writeonly buffer DstPos { vec4 dstPos[]; };
layout(std430, set = 0, binding = 9) writeonly buffer DstNorm { vec4 dstNorm[]; };
layout(std430, set = 0, binding = 10) writeonly buffer DstVel { vec4 dstVel[]; };
vec3 fetch3(textureBuffer b, uint i) { return vec3(texelFetch(b, int(3u * i)).r, texelFetch(b, int(3u * i + 1u)).r, texelFetch(b, int(3u * i + 2u)).r); }
void main() {
    if (gl_GlobalInvocationID.x >= cb.vertexCount) return;
    uint i = cb.vertexStart + gl_GlobalInvocationID.x;
    uint m = texelFetch(srcIndices, int(i)).r;
    vec3 pos = fetch3(srcPos, i), vel = fetch3(srcVel, i);
    vec4 cur = vec4(pos - vel * (1.0 - cb.curFrameWeight), 1.0) * worldMats[m];
    vec3 normal = vec3(texelFetch(srcNorm, int(4u * i)).r, texelFetch(srcNorm, int(4u * i + 1u)).r, texelFetch(srcNorm, int(4u * i + 2u)).r);
    vec4 outNormal = vec4(0.0, 0.0, 0.0, 1.0);
    if (normal != vec3(0.0)) outNormal = vec4(normalize((vec4(normal, 0.0) * invTWorldMats[m]).xyz), 1.0);
    vec4 prev = vec4(pos - vel * (1.0 - cb.prevFrameWeight), 1.0) * prevWorldMats[m];
    dstPos[i] = cur;
    dstNorm[i] = outNormal;
    dstVel[i] = cur - prev;
}
