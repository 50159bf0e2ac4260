#version 450
#extension GL_GOOGLE_include_directive : require
// Transforms and lights RSP vertices: clip and screen positions, fog alpha, texture
// coordinates (with texture generation) and vertex colours.
#include "rsp_records.glsl"
layout(local_size_x = 64) in;
layout(push_constant) uniform RSPProcessCB { uint vertexStart; uint vertexCount; float prevFrameWeight; float curFrameWeight; } cb;
layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform textureBuffer srcTc;
layout(set = 0, binding = 4) uniform textureBuffer srcTcVel;
layout(set = 0, binding = 5) uniform utextureBuffer srcCol;
layout(set = 0, binding = 6) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 7) uniform utextureBuffer srcViewProjIndices;
layout(set = 0, binding = 8) uniform utextureBuffer srcWorldIndices;
layout(set = 0, binding = 9) uniform utextureBuffer srcFogIndices;
layout(set = 0, binding = 10) uniform utextureBuffer srcLightIndices;
layout(set = 0, binding = 11) uniform utextureBuffer srcLightCounts;
layout(set = 0, binding = 12) uniform utextureBuffer srcLookAtIndices;
layout(std430, set = 0, binding = 13) readonly buffer Viewports { RSPViewport rspViewportVector[]; };
layout(std430, set = 0, binding = 14) readonly buffer Fogs { RSPFog rspFogVector[]; };
layout(std430, set = 0, binding = 15) readonly buffer Lights { RSPLight rspLightVector[]; };
layout(std430, set = 0, binding = 16) readonly buffer LookAts { RSPLookAt rspLookAtVector[]; };
layout(std430, row_major, set = 0, binding = 17) readonly buffer ViewProj { mat4 viewProjTransforms[]; };
layout(std430, row_major, set = 0, binding = 18) readonly buffer World { mat4 worldTransforms[]; };
layout(std430, set = 0, binding = 19) writeonly buffer DstPos { vec4 dstPos[]; };
layout(std430, set = 0, binding = 20) writeonly buffer DstTc { vec2 dstTc[]; };
layout(std430, set = 0, binding = 21) writeonly buffer DstCol { vec4 dstCol[]; };

vec3 fetch3(textureBuffer b, uint i) { return vec3(texelFetch(b, int(3u * i)).r, texelFetch(b, int(3u * i + 1u)).r, texelFetch(b, int(3u * i + 2u)).r); }
vec2 fetch2(textureBuffer b, uint i) { return vec2(texelFetch(b, int(2u * i)).r, texelFetch(b, int(2u * i + 1u)).r); }
vec3 normalizeIfLong(vec3 v) { float l = length(v); return l > 0.0 ? v / l : v; }
float fmodTrunc(float x, float y) { return x - y * trunc(x / y); }

void main() {
    if (gl_GlobalInvocationID.x >= cb.vertexCount) return;
    uint i = cb.vertexStart + gl_GlobalInvocationID.x;
    uint vp = texelFetch(srcViewProjIndices, int(i)).r;
    mat4 VP = viewProjTransforms[vp];
    mat4 W = worldTransforms[texelFetch(srcWorldIndices, int(i)).r];
    vec3 n = vec3(texelFetch(srcNorm, int(4u * i)).r, texelFetch(srcNorm, int(4u * i + 1u)).r, texelFetch(srcNorm, int(4u * i + 2u)).r) / 127.0;

    vec3 stored = fetch3(srcPos, i);
    vec3 p = stored - fetch3(srcVel, i) * (1.0 - cb.curFrameWeight);
    vec4 clip = vec4(p, 1.0) * W * VP;
    // The w rule comes before anything divides by w (fog included).
    if (clip.w == 0.0) clip.w = 0.000001;

    float alpha;
    uint fogIndex = texelFetch(srcFogIndices, int(i)).r;
    if (fogIndex > 0u) {
        RSPFog fog = rspFogVector[fogIndex - 1u];
        alpha = clamp((max(clip.z, 0.0) / clip.w * fog.mul + fog.offset) / 255.0, 0.0, 1.0);
    } else {
        alpha = float(texelFetch(srcCol, int(4u * i + 3u)).r) / 255.0;
    }

    vec2 tc = fetch2(srcTc, i);
    uint L = texelFetch(srcLookAtIndices, int(i)).r;
    if ((L & 1u) == 0u) {
        tc -= fetch2(srcTcVel, i) * (1.0 - cb.curFrameWeight);
    } else {
        RSPLookAt lookAt = rspLookAtVector[L >> 2];
        vec3 X = normalizeIfLong((W * vec4(toVec3(lookAt.x), 0.0)).xyz);
        vec3 Y = normalizeIfLong((W * vec4(toVec3(lookAt.y), 0.0)).xyz);
        vec2 d = clamp(vec2(dot(n, X), dot(n, Y)), -1.0, 1.0);
        vec2 g = ((L & 2u) != 0u) ? acos(-d) * 325.9493 : (d + 1.0) * 512.0;
        tc = tc / 65536.0 * g;
    }

    vec3 rgb;
    uint lightCount = texelFetch(srcLightCounts, int(i)).r;
    if (lightCount == 0u) {
        rgb = vec3(texelFetch(srcCol, int(4u * i)).r, texelFetch(srcCol, int(4u * i + 1u)).r, texelFetch(srcCol, int(4u * i + 2u)).r) / 255.0;
    } else {
        uint first = texelFetch(srcLightIndices, int(i)).r;
        uint last = first + lightCount - 1u;
        rgb = toVec3(rspLightVector[last].col);
        for (uint j = first; j < last; j++) {
            RSPLight light = rspLightVector[j];
            vec3 col = toVec3(light.col);
            if (light.kc == 0u) {
                vec3 D = normalizeIfLong((W * vec4(toVec3(light.posDir), 0.0)).xyz);
                rgb += col * max(dot(n, D), 0.0);
            } else {
                vec3 v = toVec3(light.posDir) - (vec4(stored, 1.0) * W).xyz;
                float len = sqrt(v.x * v.x + v.y * v.y + 2.0 * v.z * v.z);
                vec3 D = len > 0.0 ? v / len : v;
                vec3 D2 = (W * vec4(D, 0.0)).xyz;
                float attenuation = 0.5 + float(light.kc) / 16.0 + float(light.kl) / 32768.0 * len + float(light.kq) / 524288.0 * len * len;
                rgb += col * clamp(4.0 * dot(n, D2), 0.0, 1.0) * fmodTrunc(1.0 / attenuation, 1.0000009536743164);
            }
        }
        rgb = min(rgb, vec3(1.0));
    }

    RSPViewport viewport = rspViewportVector[vp];
    vec3 screen = vec3(clip.x / clip.w, clip.y / -clip.w, clip.z / clip.w) * toVec3(viewport.scale) + toVec3(viewport.translate);
    dstPos[i] = vec4(screen, clip.w);
    dstTc[i] = tc;
    dstCol[i] = vec4(rgb, alpha);
}
