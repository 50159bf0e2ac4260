#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

// The area's stream starts the tile maze through the ROM's scene tables; its frame runs only in
// view mode 1 and keeps the matrix stack; a virtual pad walks the avatar one step; every
// frame's task is accepted.
TEST(HarnessGame, TheTileMazeRunsThroughTheSceneTablesAndTheStickWalksIt) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_set_pieces", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    for (const char* note : {"[set pieces] the area's stream started the tile maze", "[set pieces] no scene frame ran in 20 frames",
                             "[set pieces] the stick walked the avatar", "[set pieces] checks done",
                             "[harness] scenario game_set_pieces PASSED"}) {
        EXPECT_TRUE(run.contains(note)) << note << "\n" << run.output;
    }
    EXPECT_FALSE(run.contains("frame not drawn")) << "a frame's task was refused\n" << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

// The same run drawn by the renderer on the shell's window: the first of the scene's frames
// surely drawn, read back from the frame buffer, shows the floor tiles' colour at the floor's
// pixels and nothing of it above their far edge.
TEST(HarnessGame, TheTileMazeOnTheRendererShowsItsFloor) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_window_scenario("shell_game_set_pieces", dir.path(), HARNESS_TEST_OUTPUT_DIR, false);
    ASSERT_EQ(run.exit_status, 0) << run.output;
    for (const char* note : {"[set pieces] floor frame read back: 66 of 66 floor pixels show the floor, 0 above the horizon",
                             "[set pieces] the stick walked the avatar", "[set pieces] checks done",
                             "[harness] scenario shell_game_set_pieces PASSED"}) {
        EXPECT_TRUE(run.contains(note)) << note << "\n" << run.output;
    }
    EXPECT_FALSE(run.contains("frame not drawn")) << "a frame's task was refused\n" << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
    EXPECT_FALSE(run.contains("validation error")) << run.output;
}

}  // namespace
