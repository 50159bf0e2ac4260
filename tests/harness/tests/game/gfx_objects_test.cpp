/*
 * Runs the graphics objects scenario once and judges it by its exit status and output.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessGame, GraphicsObjectsBuild300FramesTheTaskAccepts) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_gfx_objects", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[game] graphics objects checks done")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario game_gfx_objects PASSED")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
    // Looked for separately, so a frame reported as dropped fails the test even when the closing
    // notes are there.
    EXPECT_FALSE(run.contains("frame dropped")) << run.output;
}

}  // namespace
