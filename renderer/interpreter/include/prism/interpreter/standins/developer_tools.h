#pragma once

// Stand-in for the renderer's developer interface: the least the frame state and the application
// need of it. The debugger records keep their defaults, and the inspector that F1 opens in
// developer mode draws nothing and wants no event. The developer-interface work replaces this file.

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "prism/common/math_types.h"
#include "prism/common/user_configuration.h"

struct SDL_Window;
union SDL_Event;

namespace rhi {
class RenderDevice;
class RenderSwapChain;
} // namespace rhi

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

// The native file-dialog layer: set up by the application, shut down last at its teardown.
struct FileDialog {
    static inline std::atomic<bool> ready{false};
    // True while a file dialog is open; the application then passes no event to the inspector.
    static inline std::atomic<bool> isOpen{false};

    static void initialize() { ready.store(true); }
    static void finish() { ready.store(false); }
};

// The developer interface on the application's window: nothing is drawn and every event is left
// to the program.
struct Inspector {
    std::filesystem::path iniPath;

    Inspector(rhi::RenderDevice *, const rhi::RenderSwapChain *, UserConfiguration::GraphicsAPI, SDL_Window *) {}
    void setIniPath(const std::filesystem::path &path) { iniPath = path; }
    bool handleSdlEvent(SDL_Event *) { return false; }
};

} // namespace Prism
