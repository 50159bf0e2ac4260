#version 450
// Smooth normals: each corner sums the face normals of every corner of the range that lies
// within distance 1 and has the same colour word.
layout(local_size_x = 64) in;
layout(push_constant) uniform RSPSmoothNormalCB { uint indexStart; uint indexCount; } cb;
layout(std430, set = 0, binding = 1) readonly buffer SrcWorldPos { vec4 srcWorldPos[]; };
layout(std430, set = 0, binding = 2) readonly buffer SrcCol { uint srcCol[]; };
layout(std430, set = 0, binding = 3) readonly buffer SrcFaceIndices { uint srcFaceIndices[]; };
layout(std430, set = 0, binding = 4) writeonly buffer DstWorldNorm { vec4 dstWorldNorm[]; };
void main() {
    uint t = gl_GlobalInvocationID.x;
    // Invocations past the count still reach the barrier below: it must be met in uniform control flow.
    bool inRange = 3u * t < cb.indexCount;
    uint vertices[3] = uint[3](0u, 0u, 0u);
    vec3 normals[3] = vec3[3](vec3(0.0), vec3(0.0), vec3(0.0));
    if (inRange) {
        for (uint k = 0u; k < 3u; k++) vertices[k] = srcFaceIndices[cb.indexStart + 3u * t + k];
        for (uint k = 0u; k < 3u; k++) {
            vec3 v = srcWorldPos[vertices[k]].xyz;
            uint color = srcCol[vertices[k]];
            vec3 sum = vec3(0.0);
            for (uint u = 0u; 3u * u < cb.indexCount; u++) {
                uint c0 = srcFaceIndices[cb.indexStart + 3u * u], c1 = srcFaceIndices[cb.indexStart + 3u * u + 1u], c2 = srcFaceIndices[cb.indexStart + 3u * u + 2u];
                vec3 p0 = srcWorldPos[c0].xyz, p1 = srcWorldPos[c1].xyz, p2 = srcWorldPos[c2].xyz;
                vec3 face = normalize(cross(p1 - p0, p2 - p0));
                uint corners[3] = uint[3](c0, c1, c2);
                for (uint c = 0u; c < 3u; c++) {
                    vec3 d = srcWorldPos[corners[c]].xyz - v;
                    if (dot(d, d) <= 1.0 && srcCol[corners[c]] == color) sum += face;
                }
            }
            normals[k] = normalize(sum);
        }
    }
    barrier();
    if (inRange) {
        for (uint k = 0u; k < 3u; k++) dstWorldNorm[vertices[k]] = vec4(normals[k], 1.0);
    }
}
