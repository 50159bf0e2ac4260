/*
 * Stands in for a real renderer by drawing nothing: each display list or screen update handed to
 * the context just raises a counter, which scenarios read back through the two accessors.
 */
#include "harness_renderer.h"

#include <atomic>

namespace harness {
namespace {

// Kept outside the class, so the totals outlive the context and add up across contexts; atomic, so
// any thread may read them.
std::atomic<uint64_t> dl_count{0};
std::atomic<uint64_t> screen_count{0};

class HeadlessRenderer final : public n64os::renderer::RendererContext {
public:
    bool valid() override { return true; }
    bool update_config(const n64os::renderer::GraphicsConfig&, const n64os::renderer::GraphicsConfig&) override {
        return true;
    }
    void enable_instant_present() override {}
    void send_dl(const OSTask*) override { dl_count.fetch_add(1); }
    void update_screen() override { screen_count.fetch_add(1); }
    void shutdown() override {}
    uint32_t get_display_framerate() const override { return 60; }
    float get_resolution_scale() const override { return 1.0f; }
};

}  // namespace

std::unique_ptr<n64os::renderer::RendererContext> create_headless_renderer(uint8_t*, SDL_Window*, bool) {
    return std::make_unique<HeadlessRenderer>();
}

uint64_t display_lists_sent() { return dl_count.load(); }
uint64_t screens_presented() { return screen_count.load(); }

}  // namespace harness
