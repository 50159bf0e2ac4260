// The abstract renderer the Gfx Thread drives, the graphics configuration, and the video
// registers the renderer reads at each screen update.
#ifndef N64OS_RENDERER_H
#define N64OS_RENDERER_H

#include <cstdint>
#include <memory>
#include <string>

#include "n64os/os_task.h"

struct SDL_Window;

namespace n64os::renderer {

enum class GraphicsApi : int32_t { Auto = 0, D3D12 = 1, Vulkan = 2, Metal = 3 };

// Refresh-rate modes of GraphicsConfig::refresh_rate_mode.
inline constexpr int32_t RefreshRateDisplay = 1;
inline constexpr int32_t RefreshRateManual = 2;

// The graphics settings. The emulation reads only the refresh-rate mode and the manual rate; the
// others belong to the renderer and reach it through RendererContext::update_config.
struct GraphicsConfig {
    bool developer_mode = false;
    int32_t settings[10] = {};

    int32_t refresh_rate_mode() const { return settings[6]; }
    int32_t manual_refresh_rate() const { return settings[8]; }

    virtual ~GraphicsConfig() = default;
    GraphicsConfig() = default;
    GraphicsConfig(const GraphicsConfig&) = default;
    GraphicsConfig& operator=(const GraphicsConfig&) = default;
};

// Setup results a context reports when it is not valid.
inline constexpr int32_t SetupSuccess = 0;
inline constexpr int32_t SetupDynamicLibrariesNotFound = 1;
inline constexpr int32_t SetupApiNotSupported = 2;
inline constexpr int32_t SetupApiFailed = 3;
inline constexpr int32_t SetupNoCompatibleDevice = 4;

// Created by the renderer callback on the Gfx Thread, owned there and destroyed there. Every
// operation is called on the Gfx Thread only. Slot order is part of the interface.
class RendererContext {
public:
    virtual ~RendererContext() = default;
    virtual bool valid() = 0;
    virtual int32_t get_setup_result() const { return setup_result; }
    virtual GraphicsApi get_chosen_api() const { return chosen_api; }
    // True when the change was applied (the Gfx Thread then remembers `new_config` as applied).
    virtual bool update_config(const GraphicsConfig& old_config, const GraphicsConfig& new_config) = 0;
    // Called once, at the first graphics task after a game has started.
    virtual void enable_instant_present() = 0;
    // Interprets one graphics task. The SP completion is posted before, the DP completion as soon
    // as it returns.
    virtual void send_dl(const OSTask* task) = 0;
    // Presents one video frame from the registers get_vi_regs() points at.
    virtual void update_screen() = 0;
    // Called once at exit, before the context is destroyed.
    virtual void shutdown() = 0;
    virtual uint32_t get_display_framerate() const = 0;
    virtual float get_resolution_scale() const = 0;

protected:
    int32_t setup_result = SetupSuccess;
    GraphicsApi chosen_api = GraphicsApi::Auto;
};

struct callbacks_t {
    // Mandatory.
    std::unique_ptr<RendererContext> (*create_render_context)(uint8_t* rdram, SDL_Window* window,
                                                              bool developer_mode) = nullptr;
    // Optional; the built-in names are used without it.
    std::string (*get_graphics_api_name)(GraphicsApi api) = nullptr;
};

void set_callbacks(const callbacks_t& callbacks);

// Calls the renderer callback. Without one: message box, then quick_exit with status 1.
std::unique_ptr<RendererContext> create_render_context(uint8_t* rdram, SDL_Window* window,
                                                       bool developer_mode);

// The callback's name when registered; else "Auto", "D3D12", "Vulkan", "Metal", or
// "[Unknown graphics API]".
std::string get_graphics_api_name(GraphicsApi api);

// Copies the configuration and asks the Gfx Thread to apply it.
void set_graphics_config(const GraphicsConfig& config);
GraphicsConfig get_graphics_config();

// Video-interface register order (hardware order).
enum ViRegister : unsigned {
    VI_STATUS = 0, VI_ORIGIN, VI_WIDTH, VI_V_INTR, VI_V_CURRENT, VI_BURST, VI_V_SYNC, VI_H_SYNC,
    VI_LEAP, VI_H_START, VI_V_START, VI_V_BURST, VI_X_SCALE, VI_Y_SCALE, VI_REGISTER_COUNT
};

// The 14 registers as the renderer last received them. Written only by the Gfx Thread right
// before update_screen(); the renderer reads them on the same thread.
uint32_t* get_vi_regs();

}  // namespace n64os::renderer

#endif
