#pragma once

// Mouse control of the debugger's free camera: a middle-button drag pans, with left Ctrl moves
// along the view axis, with left Alt turns the camera. Runs on the thread that builds the
// interface frame.

#include "prism/interpreter/debugger_records.h"
#include "prism_math/vector.h"

namespace Prism {

using pmath::int2;

struct CameraController {
    int2 lastCursor{0, 0};

    // Moves by `delta` in camera space.
    void movePerspective(DebuggerCamera &camera, float3 delta);
    // Pitch about the camera's own x axis, yaw about the world's y axis; the position stays.
    void rotatePerspective(DebuggerCamera &camera, float yaw, float pitch);
    // One frame of mouse handling over an area of `size` pixels; the cursor is always recorded,
    // so a drag starts where the cursor is. An empty area moves nothing.
    void moveCursor(DebuggerCamera &camera, int2 cursor, int2 size);
    // Places the camera at `eye` looking at `target`. Eye on target changes nothing; looking
    // straight up or down takes the world x axis as the camera's.
    void lookAtPerspective(DebuggerCamera &camera, float3 eye, float3 target);
};

} // namespace Prism
