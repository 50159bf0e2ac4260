#include <gtest/gtest.h>

#include "harness_driver.h"

namespace {

TEST(HarnessGame, EventActorsWalkFadeShowTextAndAView) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_event_actors", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    for (const char* line : {"[actors] the figure walked from x -100 to x", "[actors] the figure faded out to alpha 0",
                             "[actors] the master actor's text sprite shows \"DONE %d%%\"",
                             "[actors] the viewpoint looks from z -500 at the pivot, and the model has its two nodes",
                             "[actors] the script released the figure and ended", "[actors] checks done",
                             "[harness] scenario game_event_actors PASSED"}) {
        EXPECT_TRUE(run.contains(line)) << line << "\n" << run.output;
    }
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

// The same run drawn by the renderer on the shell's window: frames read back from the frame
// buffer show the walking figure's image colour in its box over the background, its colour
// blended at its alpha part-way through the fade, the background where it faded out, and the
// model's two nodes in their textures' colours where the frame's matrices put them.
TEST(HarnessGame, EventActorsOnTheRenderer) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_window_scenario("shell_game_event_actors", dir.path(), HARNESS_TEST_OUTPUT_DIR, false);
    ASSERT_EQ(run.exit_status, 0) << run.output;
    for (const char* line : {"[actors] walk frame read back", "[actors] text sprite read back", "[actors] fade frame read back", "[actors] faded frame read back: figure at x",
                             "[actors] model frame read back: node 0",
                             "[actors] the script released the figure and ended", "[actors] checks done",
                             "[harness] scenario shell_game_event_actors PASSED"}) {
        EXPECT_TRUE(run.contains(line)) << line << "\n" << run.output;
    }
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
    EXPECT_FALSE(run.contains("validation error")) << run.output;
}

}  // namespace
