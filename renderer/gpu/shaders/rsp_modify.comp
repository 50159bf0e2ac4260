#version 450
// Screen-position changes: x/y in quarter pixels, or depth in 1/65536.
layout(local_size_x = 64) in;
layout(push_constant) uniform RSPModifyCB { uint modifyCount; } cb;
layout(set = 0, binding = 1) uniform utextureBuffer srcModifyPos;
layout(std430, set = 0, binding = 2) buffer ScreenPos { vec4 screenPos[]; };
void main() {
    uint k = gl_GlobalInvocationID.x;
    if (k >= cb.modifyCount) return;
    uint w0 = texelFetch(srcModifyPos, int(2u * k)).r;
    uint w1 = texelFetch(srcModifyPos, int(2u * k + 1u)).r;
    uint vertex = w0 >> 1;
    if ((w0 & 1u) != 0u) {
        screenPos[vertex].z = float(w1) / 65536.0;
    } else {
        screenPos[vertex].x = float(int(w1) >> 16) / 4.0;
        screenPos[vertex].y = float(bitfieldExtract(int(w1), 0, 16)) / 4.0;
    }
}
