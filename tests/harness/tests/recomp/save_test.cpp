/*
 * Runs the recomp_save scenario once and requires status 0, the line reporting the write and no
 * failure marker.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessSave, DamagedSaveFallsBackAndIsKeptAside) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("recomp_save", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[save] wrote save memory")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
