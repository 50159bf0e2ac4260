#version 450
// A screen-covering triangle from the vertex index; texture coordinate (0, 0) at the top left.
layout(location = 0) out vec2 outTexCoord;
void main() {
    float u = (gl_VertexIndex == 2) ? 2.0 : 0.0;
    float t = (gl_VertexIndex == 1) ? 2.0 : 0.0;
    gl_Position = vec4(2.0 * u - 1.0, 2.0 * t - 1.0, 1.0, 1.0);
    outTexCoord = vec2(u, t);
}
