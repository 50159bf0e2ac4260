#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessBoot, BootsTheGeneratedRomAndShutsDownCleanly) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("boot", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[boot] entry ran")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario boot PASSED")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
    // The stored copy was verified and kept.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "tezo_harness.z64"));
}

}  // namespace
