// Frames drawn through the port shell and the renderer under the run's Xvfb display (lavapipe,
// validation layer on): what reaches guest memory and what the window shows.
#include <gtest/gtest.h>

#include "harness_driver.h"

namespace {

harness::RunResult run_on_window(const char* scenario, const harness::TempDir& dir) {
    harness::RunOptions options;
    // The Vulkan driver is unloaded at exit, so its leaks carry no library name to suppress.
    options.env = {{"TEZO_VULKAN_VALIDATION", "1"},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"ASAN_OPTIONS", "detect_leaks=0"},
                   {"HARNESS_OUTPUT_DIR", HARNESS_TEST_OUTPUT_DIR}};
    return harness::run_scenario(scenario, dir.path(), options);
}

}  // namespace

TEST(ShellFrames, ScriptedFrameReachesGuestMemoryAndTheWindow) {
    harness::TempDir dir;
    const harness::RunResult r = run_on_window("shell_scripted_frame", dir);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    EXPECT_TRUE(r.contains("[frame] guest memory checked")) << r.output;
    EXPECT_TRUE(r.contains("[frame] window checked")) << r.output;
    EXPECT_FALSE(r.contains("validation error")) << r.output;
}

TEST(ShellFrames, GameGraphicsObjectsFrameReadBack) {
    harness::TempDir dir;
    const harness::RunResult r = run_on_window("shell_game_gfx_objects", dir);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    EXPECT_TRUE(r.contains("[game] graphics objects checks done")) << r.output;
    EXPECT_TRUE(r.contains("[game] last frame read back")) << r.output;
    EXPECT_FALSE(r.contains("validation error")) << r.output;
}
