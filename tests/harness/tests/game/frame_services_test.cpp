/*
 * Runs the frame services scenario in a harness process and passes when it exits with 0, prints
 * its two closing notes and reports no HARNESS FAIL.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessGame, FrameServicesPaceThreeChainedThreads) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_frame_services", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[frames] frame services checks done")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario game_frame_services PASSED")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
