/*
 * Runs the scheduler scenario once and judges it by its exit status and notes.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessGame, SchedulerRuns600FramesOnTheOsEmulation) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_scheduler", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[game] scheduler checks done")) << run.output;
    // Zero means an exact match: a single differing pixel changes the note and fails the check.
    EXPECT_TRUE(run.contains("[game] text line at frame 300: 0 pixels off")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario game_scheduler PASSED")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
