#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessGame, ResidentWipeAndFadeAcrossTwoAreaEntries) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_residents", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[residents] the wipe's capture holds the previous picture")) << run.output;
    EXPECT_TRUE(run.contains("[residents] mid-wipe: camera 5 width")) << run.output;
    EXPECT_TRUE(run.contains("[residents] the wipe ended and its capture was freed")) << run.output;
    EXPECT_TRUE(run.contains("[residents] the fade uncovered area (3, 1)")) << run.output;
    EXPECT_TRUE(run.contains("[residents] checks done")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario game_residents PASSED")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
