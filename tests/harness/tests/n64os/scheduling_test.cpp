/*
 * Runs the thread, queue, retrace and timer scenario once and passes on a zero exit status, its
 * notes and no HARNESS FAIL.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessOs, ThreadsQueuesRetracesAndTimersWorkTogether) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("n64os_scheduling", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    // The count is part of the text, so a run that stops short of 100000 messages fails here.
    EXPECT_TRUE(run.contains("[n64os] messages 100000")) << run.output;
    EXPECT_TRUE(run.contains("[n64os] scheduling checks passed")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario n64os_scheduling PASSED")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
