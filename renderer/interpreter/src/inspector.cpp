#include "prism/interpreter/inspector.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <string>

#include "gizmo/gizmo.h"

namespace Prism {

namespace {

// ImGui keeps a pointer to the settings file's name, so the text lives for the whole run.
std::string IniFilenameUTF8;

} // namespace

Inspector::Inspector(rhi::RenderDevice *device, const rhi::RenderSwapChain *swapChain, UserConfiguration::GraphicsAPI graphicsAPI,
                     SDL_Window *sdlWindow)
    : device(device), swapChain(swapChain), graphicsAPI(graphicsAPI), sdlWindow(sdlWindow) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    if (sdlWindow != nullptr) platformBackend = ImGui_ImplSDL2_InitForVulkan(sdlWindow);
    // The font atlas is built here once; the draw data refers to it by the atlas texture.
    ImGuiIO &io = ImGui::GetIO();
    unsigned char *pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

Inspector::~Inspector() {
    std::lock_guard lock(frameMutex);
    if (platformBackend) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void Inspector::setIniPath(const std::filesystem::path &path) {
    IniFilenameUTF8 = path.string();
    iniPathText = path;
    iniPathSet = true;
    ImGui::GetIO().IniFilename = IniFilenameUTF8.c_str();
}

void Inspector::newFrame(RenderWorker *) {
    frameMutex.lock();
    ImGuiIO &io = ImGui::GetIO();
    if (platformBackend) {
        ImGui_ImplSDL2_NewFrame();
    } else if (io.DeltaTime <= 0.0f) {
        io.DeltaTime = 1.0f / 60.0f;
    }
    ImGui::NewFrame();
    gizmo::newFrame();
}

void Inspector::endFrame() {
    ImGui::Render();
    gizmo::endFrame();
    finishedFrameCount++;
    frameMutex.unlock();
}

void Inspector::draw(rhi::RenderCommandList *) {
    // Held so that the frame is never read half-built once recording lands here.
    std::lock_guard lock(frameMutex);
}

bool Inspector::handleSdlEvent(SDL_Event *event) {
    if (!platformBackend || !ImGui_ImplSDL2_ProcessEvent(event)) return false;
    const ImGuiIO &io = ImGui::GetIO();
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return io.WantCaptureKeyboard;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return io.WantCaptureMouse;
    default:
        return false;
    }
}

} // namespace Prism
