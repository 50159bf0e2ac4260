/*
 * Runs the game_boot scenario once and checks its exit status and printed messages for the pause
 * and resume, the halt's painted buffer and the final verdict.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessGame, BootReachesTheMainLoopPausesAndHalts) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_boot", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[boot] Start paused the game and resumed it")) << run.output;
    EXPECT_TRUE(run.contains("[boot] the halt painted the shown buffer 0x0001")) << run.output;
    EXPECT_TRUE(run.contains("[boot] checks done")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario game_boot PASSED")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
    // A dropped frame fails the test even when the scenario exits with 0.
    EXPECT_FALSE(run.contains("frame dropped")) << run.output;
}

}  // namespace
