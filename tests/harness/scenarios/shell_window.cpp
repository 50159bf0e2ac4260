// The harness on the port shell's real callbacks: SDL window, Vulkan renderer (the stand-in that
// clears and presents), audio and input. The entry waits for presented frames and reports the
// time from process start to the first one; the harness then closes as the window would.
#include <atomic>
#include <chrono>
#include <thread>

#include "harness.h"

#include <SDL.h>

#include "tezo/game_program.h"
#include "tezo/vulkan_stand_in.h"

namespace {

using clock_type = std::chrono::steady_clock;
const clock_type::time_point g_process_start = clock_type::now();

SDL_Window* g_window = nullptr;
n64os::gfx_callbacks_t g_harness_gfx{};

void pump(void* data) {
    tezo::tezo_gfx_update_gfx(data);
    g_harness_gfx.update_gfx(data);
}

void window_entry(uint8_t*, recomp_context*) {
    const auto limit = clock_type::now() + std::chrono::seconds(100);  // only a failing run waits it out
    while (tezo::stand_in_frames_presented() == 0 && clock_type::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto first = clock_type::now();
    HARNESS_CHECK(tezo::stand_in_frames_presented() > 0, "a frame was presented");
    harness::note("[window] first frame presented " +
                  std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(first - g_process_start).count()) +
                  " ms after start");
    while (tezo::stand_in_frames_presented() < 10 && clock_type::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    HARNESS_CHECK(tezo::stand_in_frames_presented() >= 10, "frames keep coming with the retraces");
    harness::finish();
}

}  // namespace

HARNESS_SCENARIO(shell_window) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, window_entry}};
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
        g_window = tezo::create_game_window();
        return g_window != nullptr && harness::store_rom(dir, rom);
    };
    s.configure_runtime = [](recomp::Configuration& config) {
        g_harness_gfx = config.gfx_callbacks;
        tezo::fill_shell_callbacks(config, g_window);
        config.gfx_callbacks.update_gfx = pump;
    };
    s.after_shutdown = [](recomp::StartResult result) {
        if (g_window) SDL_DestroyWindow(g_window);
        SDL_Quit();
        return harness::failure_count() == 0 && result == recomp::StartResult::Ok ? 0 : 1;
    };
    return s;
}
