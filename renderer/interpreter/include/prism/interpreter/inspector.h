#pragma once

// The developer interface's frame: one ImGui context over the game window, built on the Gfx
// Thread between newFrame and endFrame and handed to the present thread's draw. Every call is
// made under the present queue's inspector mutex; frameMutex keeps draw from seeing a half-built
// frame.

#include <filesystem>
#include <memory>
#include <vector>
#include <mutex>

#include "prism/common/user_configuration.h"

struct SDL_Window;
union SDL_Event;

namespace rhi {
class RenderDevice;
class RenderSwapChain;
class RenderCommandList;
} // namespace rhi

namespace Prism {

struct RenderWorker;

class Inspector {
public:
    rhi::RenderDevice *device = nullptr;
    rhi::RenderSwapChain *swapChain = nullptr;
    UserConfiguration::GraphicsAPI graphicsAPI = UserConfiguration::GraphicsAPI::Vulkan;
    // Null: no platform backend; frames are then driven through ImGui's IO alone.
    SDL_Window *sdlWindow = nullptr;
    std::mutex frameMutex;

    Inspector(rhi::RenderDevice *device, rhi::RenderSwapChain *swapChain, UserConfiguration::GraphicsAPI graphicsAPI,
              SDL_Window *sdlWindow);
    ~Inspector();
    Inspector(const Inspector &) = delete;
    Inspector &operator=(const Inspector &) = delete;

    // ImGui keeps only a pointer to the name, so the text lives for the whole run.
    void setIniPath(const std::filesystem::path &path);
    // The settings file ImGui uses; empty while it keeps its own default.
    std::filesystem::path iniPath() const { return iniPathSet ? iniPathText : std::filesystem::path(); }
    void newFrame(RenderWorker *worker);
    void endFrame();
    // Records the last finished frame over the swap-chain image the list's framebuffer holds, in a
    // render pass of its own after the list's rendering (the picture is loaded, never cleared).
    // Records nothing for an empty frame, a list on another target, a device of another backend,
    // or a frame laid out for a larger window than the image (a resize under way).
    void draw(rhi::RenderCommandList *commandList);
    // True when the interface keeps the event (a key while it has the keyboard, the mouse while
    // it is over a window); text input is never kept.
    bool handleSdlEvent(SDL_Event *event);
    // Frames finished so far.
    uint64_t finishedFrames() const { return finishedFrameCount; }
    // Frames recorded into a present so far.
    uint64_t drawnFrames() const { return drawnFrameCount; }

private:
    bool platformBackend = false;
    bool iniPathSet = false;
    std::filesystem::path iniPathText;
    uint64_t finishedFrameCount = 0;
    uint64_t drawnFrameCount = 0;
    // ImGui reads keys as they are when a frame starts, so a key pressed and released between two
    // frames (a quick tap, or a slow frame) would never be seen pressed: such a release is held
    // back until one frame has seen the key down.
    std::vector<int> keysPressedSinceFrame;
    std::vector<int> releasesHeldBack;
    std::vector<int> releasesAtNextFrame;
    struct VulkanDraw;
    std::unique_ptr<VulkanDraw> vulkanDraw;
};

} // namespace Prism
