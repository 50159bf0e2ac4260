#pragma once

// What the debugger hands the renderer threads: copied by value into every workload, so the
// renderer reads it without a lock.

#include <cstdint>

#include "prism/common/math_types.h"

namespace Prism {

// How much of the frame the renderer draws and which image the present shows.
struct DebuggerRenderer {
    // Show the selected pair's depth image instead of its colour image.
    bool framebufferDepth = false;
    // -1: the whole frame; otherwise render up to and including this framebuffer pair.
    int32_t framebufferIndex = -1;
    // RDRAM address of the image the present shows while a pair is selected.
    uint32_t framebufferAddress = 0;
    // -1: every draw call; otherwise the calls up to and including this workload-wide index.
    int32_t globalDrawCallIndex = -1;
};

// The free camera: while enabled, the perspective projections of scene `sceneIndex` are drawn
// with these matrices instead of the game's.
struct DebuggerCamera {
    bool enabled = false;
    uint32_t sceneIndex = 0;
    float4x4 viewMatrix;
    // Rows 0-2 the camera's axes in world space, row 3 its position; zero until first enabled.
    float4x4 invViewMatrix{float4(0.0f), float4(0.0f), float4(0.0f), float4(0.0f)};
    float4x4 projMatrix{float4(0.0f), float4(0.0f), float4(0.0f), float4(0.0f)};
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    float fovRadians = 0.75f;
};

} // namespace Prism
