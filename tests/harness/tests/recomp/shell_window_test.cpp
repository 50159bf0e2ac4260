// The shell_window scenario: the harness opens the game window on the renderer (lavapipe under
// the run's Xvfb display, validation layer on), presents through 180 retraces, and ends with
// status 0 within a second of the window's close request.
#include <gtest/gtest.h>

#include "harness_driver.h"

TEST(ShellWindow, PresentsFramesOnTheGameWindow) {
    harness::TempDir dir;
    harness::RunOptions options;
    // The Vulkan driver is unloaded at exit, so its leaks carry no library name to suppress.
    options.env = {{"TEZO_VULKAN_VALIDATION", "1"},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"ASAN_OPTIONS", "detect_leaks=0"}};
    const harness::RunResult r = harness::run_scenario("shell_window", dir.path(), options);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    EXPECT_TRUE(r.contains("[TEZO/Prism] Vulkan validation layer enabled")) << r.output;
    EXPECT_TRUE(r.contains("[window] first frame presented")) << r.output;
    EXPECT_TRUE(r.contains("[window] run ended")) << r.output;
    EXPECT_FALSE(r.contains("Vulkan validation error")) << r.output;
    for (const char* figure : {"[window] first frame presented", "[window] run ended"}) {
        const size_t at = r.output.find(figure);
        if (at != std::string::npos) std::printf("%s\n", r.output.substr(at, r.output.find('\n', at) - at).c_str());
    }
}
