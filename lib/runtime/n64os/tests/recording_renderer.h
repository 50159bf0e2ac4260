// A renderer context that records what the Gfx Thread asks of it, for tests (the real renderer
// comes with the port).
#ifndef N64OS_TESTS_RECORDING_RENDERER_H
#define N64OS_TESTS_RECORDING_RENDERER_H

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "n64os/renderer.h"

namespace n64os::testing {

struct RecordedTask {
    OSTask task;
    size_t pending_messages;  // external messages posted but not yet delivered when send_dl ran
    std::string thread;
    size_t screens_before;    // screen updates the renderer had been asked for when send_dl ran
};

// What every recording context reports; reset per test.
struct RendererRecord {
    std::mutex mutex;
    bool valid = true;
    int32_t setup_result = 0;
    std::vector<RecordedTask> tasks;
    std::vector<std::array<uint32_t, renderer::VI_REGISTER_COUNT>> screens;
    std::vector<renderer::GraphicsConfig> configs;
    int instant_present_calls = 0;
    bool shut_down = false;
    bool destroyed = false;
    std::string created_on;
    // While set, update_screen records and then waits (a display that does not keep up).
    bool hold_screens = false;
    std::condition_variable screens_released;

    void reset();
    void set_hold_screens(bool hold);
    size_t screen_count();
    std::vector<std::array<uint32_t, renderer::VI_REGISTER_COUNT>> screen_list();
};
RendererRecord& renderer_record();

class RecordingRenderer : public renderer::RendererContext {
public:
    RecordingRenderer();
    ~RecordingRenderer() override;
    bool valid() override;
    bool update_config(const renderer::GraphicsConfig& old_config, const renderer::GraphicsConfig& new_config) override;
    void enable_instant_present() override;
    void send_dl(const OSTask* task) override;
    void update_screen() override;
    void shutdown() override;
    uint32_t get_display_framerate() const override { return 75; }
    float get_resolution_scale() const override { return 1.0f; }
};

std::unique_ptr<renderer::RendererContext> create_recording_renderer(uint8_t* rdram, SDL_Window* window,
                                                                    bool developer_mode);

std::string current_thread_name();

}  // namespace n64os::testing

#endif
