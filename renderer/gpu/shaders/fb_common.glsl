#ifndef PRISM_FB_COMMON_GLSL
#define PRISM_FB_COMMON_GLSL
layout(push_constant) uniform FbCommonCB {
    uvec2 offset;
    uvec2 resolution;
    uint fmt;
    uint siz;
    uint ditherPattern;
    uint ditherRandomSeed;
    uint usesHDR;
} cb;
#endif
