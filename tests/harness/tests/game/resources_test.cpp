/*
 * Runs the resources scenario once and checks that it finishes, and that its output reports
 * neither a dropped frame nor anything left undrawn.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessGame, ResourcesDrawAModelAndAnimateASpriteFor300Frames) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_resources", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[game] resources checks done")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario game_resources PASSED")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
    // The closing notes don't mention dropped frames, so their absence has to be checked on its
    // own.
    EXPECT_FALSE(run.contains("frame dropped")) << run.output;
    // Both sprite parts reach the render pass as drawable piece streams.
    EXPECT_FALSE(run.contains("not drawn")) << run.output;
}

}  // namespace
