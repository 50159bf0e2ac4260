#version 450
// Copies `count` words from one storage buffer to another.
layout(local_size_x = 64) in;
layout(push_constant) uniform CopyCB { uint count; } cb;
layout(set = 0, binding = 0) readonly buffer Src { uint words[]; } gSrc;
layout(set = 0, binding = 1) writeonly buffer Dst { uint words[]; } gDst;
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i < cb.count) gDst.words[i] = gSrc.words[i];
}
