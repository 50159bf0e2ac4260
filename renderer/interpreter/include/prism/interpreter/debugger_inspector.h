#pragma once

// The state behind the renderer's debugger: pause, how much of the frame is drawn, the free
// camera, the colouring overlays and the picked draw call, with the right-click picking of draw
// calls under the cursor. Everything runs on the thread that builds the interface frame, on the
// workload the state recorded last; indices are checked against that workload where used.

#include <cstdint>
#include <string>
#include <vector>

#include "prism/common/math_types.h"
#include "prism/gpu/vi.h"
#include "prism/interpreter/debugger_records.h"

struct SDL_Window;

namespace Prism {

struct Workload;
struct FramebufferManager;
struct TextureCache;
struct RenderWorker;
struct DrawCallKey;

extern const uint32_t HoverHighlightColor;
extern const uint32_t MatrixGroupIgnoredColor;
extern const float4 MatrixGroupAutoColorBase;
extern const float4 MatrixGroupAssignedColorBase;
extern const uint32_t NativeSamplerNoneColor;
extern const uint32_t NativeSamplerAnyColor;
extern const uint32_t NativeSamplerAllColor;
extern const uint32_t NativeSamplerIgnoredColor;

struct DebuggerInspector {
    struct CallIndices {
        uint32_t framebufferPairIndex = 0;
        uint32_t projectionIndex = 0;
        uint32_t callIndex = 0;

        bool operator==(const CallIndices &) const = default;
    };

    int32_t selectedLoadOperation = -1;
    int32_t selectedTile = -1;
    CallIndices selectedCall;
    CallIndices hoveredCall;
    // Whether a popup entry is under the mouse: (0, 0, 0) is also the frame's first call, which
    // must keep getting its overlay colour while nothing is hovered.
    bool hoveredCallValid = false;
    bool jumpToSelection = false;
    std::vector<CallIndices> popupCalls;
    bool paused = false;
    DebuggerRenderer renderer;
    float interpolationWeight = 1.0f;
    DebuggerCamera camera;
    bool viewTransformGroups = false;
    bool viewNativeSamplers = false;

    void highlightDrawCall(Workload &workload, CallIndices indices);
    // `cursor` in the frame's native framebuffer pixels: lists the calls under it, nearest first,
    // and opens the popup; nothing under it leaves the previous list alone.
    void rightClick(const Workload &workload, float2 cursor);
    // Draws the popup while open; true when a call was chosen this frame.
    bool checkPopup(Workload &workload);
    void enableFreeCamera(const Workload &workload, uint32_t framebufferPairIndex, uint32_t projectionIndex);
    static std::string framebufferPairName(const Workload &workload, uint32_t framebufferPairIndex);
    static std::string projectionName(const Workload &workload, uint32_t framebufferPairIndex, uint32_t projectionIndex);
    // The "Debugger" tab; `createDrawCallMod` is set (and `drawCallKey` filled) when the user
    // asks for a preset of a call.
    void inspect(RenderWorker *worker, const VI &vi, Workload &workload, FramebufferManager &framebufferManager, TextureCache &textureCache,
                 DrawCallKey &drawCallKey, bool &createDrawCallMod, SDL_Window *window);

private:
    void inspectFramebufferTree(Workload &workload, FramebufferManager &framebufferManager, TextureCache &textureCache,
                                DrawCallKey &drawCallKey, bool &createDrawCallMod);
    void inspectDrawCall(Workload &workload, uint32_t pairIndex, uint32_t projectionIndex, uint32_t callIndex,
                         FramebufferManager &framebufferManager, TextureCache &textureCache, DrawCallKey &drawCallKey,
                         bool &createDrawCallMod);
};

bool operator<(const DebuggerInspector::CallIndices &a, const DebuggerInspector::CallIndices &b);

} // namespace Prism
