#pragma once

// Stand-in for the renderer's developer tools: the least the frame state needs of them. The
// preset libraries stay empty (no material is ever found), the debugger records keep their
// defaults and no inspector opens. The presets and developer-interface work replaces this file.

#include <cstdint>

#include "prism/common/math_types.h"

namespace Prism {

struct DebuggerRenderer {
    uint8_t enabled = 0;
    int32_t framebufferPairIndex = -1;
    int32_t secondWord = 0;
    int32_t globalDrawCallIndex = -1;
    float interpolationWeight = 1.0f;
};

struct DebuggerCamera {
    bool enabled = false;
    uint32_t sceneIndex = 0;
    float4x4 viewMatrix;
    float4x4 secondMatrix;
    float4x4 projMatrix;
};

struct DebuggerInspector {
    bool paused = false;
    int32_t framebufferViewIndex = -1;
    DebuggerRenderer renderer;
    DebuggerCamera camera;
};

// Empty libraries: lookups find nothing.
struct PresetDrawCallLibrary {};
struct PresetLightsLibrary {};
struct PresetMaterialLibrary {};
struct PresetSceneLibrary {};
// A scene's lighting preset; every game frame holds the default one.
struct PresetScene {};

} // namespace Prism
