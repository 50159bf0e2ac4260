/*
 * Connects the runtime to a renderer supplied through callbacks and holds the current graphics
 * configuration. The callback table has no lock, so register it before other threads use it. The
 * configuration is shared between threads and is copied in and out under a mutex.
 */
#include "n64os/renderer.h"

#include <mutex>

#include "n64os/error_handling.h"
#include "n64os/events.h"

namespace n64os::renderer {

namespace {
callbacks_t renderer_callbacks{};
std::mutex graphic_config_mutex;
GraphicsConfig graphic_config;
}  // namespace

void set_callbacks(const callbacks_t& callbacks) { renderer_callbacks = callbacks; }

std::unique_ptr<RendererContext> create_render_context(uint8_t* rdram, SDL_Window* window, bool developer_mode) {
    if (renderer_callbacks.create_render_context == nullptr) {
        error_handling::message_box("[Error] The mandatory render callback `create_render_context` was not registered");
        error_handling::quick_exit(__FILE__, __LINE__, "create_render_context", 1);
    }
    return renderer_callbacks.create_render_context(rdram, window, developer_mode);
}

// A registered callback answers for every value; the built-in names serve only when there is none.
std::string get_graphics_api_name(GraphicsApi api) {
    if (renderer_callbacks.get_graphics_api_name != nullptr) return renderer_callbacks.get_graphics_api_name(api);
    switch (api) {
        case GraphicsApi::Auto: return "Auto";
        case GraphicsApi::D3D12: return "D3D12";
        case GraphicsApi::Vulkan: return "Vulkan";
        case GraphicsApi::Metal: return "Metal";
    }
    return "[Unknown graphics API]";
}

void set_graphics_config(const GraphicsConfig& config) {
    {
        std::lock_guard lock(graphic_config_mutex);
        graphic_config = config;
    }
    // Runs after the lock is released: the mutex is not recursive, so a handler calling
    // get_graphics_config on this thread would otherwise deadlock.
    trigger_config_action();
}

GraphicsConfig get_graphics_config() {
    std::lock_guard lock(graphic_config_mutex);
    return graphic_config;
}

}  // namespace n64os::renderer
