// The port's renderer context: the OS emulation's Gfx Thread creates it, hands it every graphics
// task and screen update, and destroys it at shutdown. It owns the renderer's application, which
// it builds over the runtime's guest memory, window and register cells.
//
// The scaling switch (F9, TEZO_INTEGER_SCALING) is requested from the main thread and applied by
// the context on the Gfx Thread at its next task or screen update, so the main thread never
// touches a context that the Gfx Thread may be creating or destroying.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "n64os/renderer.h"

namespace Prism {
struct Application;
}

namespace tezo {

class PrismRendererContext final : public n64os::renderer::RendererContext {
public:
    PrismRendererContext(uint8_t* rdram, SDL_Window* window, bool developer_mode);
    ~PrismRendererContext() override;

    bool valid() override;
    int32_t get_setup_result() const override;
    n64os::renderer::GraphicsApi get_chosen_api() const override;
    bool update_config(const n64os::renderer::GraphicsConfig& old_config,
                       const n64os::renderer::GraphicsConfig& new_config) override;
    void enable_instant_present() override;
    void send_dl(const OSTask* task) override;
    void update_screen() override;
    void shutdown() override;
    uint32_t get_display_framerate() const override;
    float get_resolution_scale() const override;

    bool integer_scaling() const { return integer_scaling_; }
    uint64_t display_lists() const { return display_lists_; }
    uint64_t screens() const { return screens_; }
    // The renderer's application while it exists (Gfx Thread only).
    Prism::Application* application() const { return app_.get(); }

private:
    void apply_scaling_request(bool announce);

    uint8_t* rdram_;
    SDL_Window* window_;
    uint32_t regs_[9] = {};  // MI interrupt, then the eight DP registers
    uint8_t aux_[64] = {};
    std::unique_ptr<Prism::Application> app_;
    int32_t raw_setup_result_ = -1;
    bool valid_ = false;
    bool ready_ = false;
    bool integer_scaling_ = true;
    std::atomic<uint64_t> display_lists_{0};
    std::atomic<uint64_t> screens_{0};
};

// The runtime's set-up result for the renderer's: its codes 1..4 as they are, 0 for success and
// any other code as "failed to initialise".
int32_t setup_result_for(int32_t renderer_result);

// The renderer callback of the runtime's configuration.
std::unique_ptr<n64os::renderer::RendererContext> create_prism_render_context(uint8_t* rdram, SDL_Window* window,
                                                                              bool developer_mode);

// F9: flips the requested mode and returns it; while no renderer is ready nothing changes and
// the current mode is returned.
bool toggle_renderer_scaling();
// TEZO_INTEGER_SCALING: the mode the renderer takes (now, or when it becomes ready).
void set_renderer_scaling(bool integer);
// The requested mode.
bool renderer_scaling_requested();

// Swap-chain images the renderer has shown since the process started.
uint64_t renderer_frames_presented();

// Called on the Gfx Thread once a renderer is set up, before its first task: test programs
// use it to put a device of their own between the renderer and the driver.
using RendererReadyHook = void (*)(Prism::Application&);
void set_renderer_ready_hook(RendererReadyHook hook);

// RSP memories handed to the renderer.
uint8_t* renderer_dmem();

}  // namespace tezo
