#version 450
// One point per vertex at pixel (x, y) of the target, carrying a 32-bit value.
layout(push_constant) uniform PointsCB { vec2 targetSize; } cb;
layout(location = 0) in uvec4 inPoint; // x, y, value, unused
layout(location = 0) flat out uint outValue;
void main() {
    vec2 ndc = (vec2(inPoint.xy) + 0.5) / cb.targetSize * 2.0 - 1.0;
    gl_Position = vec4(ndc, 0.0, 1.0);
    gl_PointSize = 1.0;
    outValue = inPoint.z;
}
