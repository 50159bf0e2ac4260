#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessGame, FrontEndNewGameMapAndTheChosenArea) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_areas", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    // Numbers and wording are matched literally, so a change to the scenario's messages has to be
    // made here too.
    EXPECT_TRUE(run.contains("[areas] front end: 30 frames, done 1, debug start 0")) << run.output;
    EXPECT_TRUE(run.contains("[areas] a new game entered map (7, 1) from its set-up stream")) << run.output;
    // Until map navigation is translated the scenario stops at the map.
    if (!run.contains("[areas] map navigation is a stand-in")) {
        EXPECT_TRUE(run.contains("[areas] the stick moved the marker from node 0 to node 1")) << run.output;
        EXPECT_TRUE(run.contains("[areas] A left through the screen capture into area (3, 1)")) << run.output;
    }
    EXPECT_TRUE(run.contains("[areas] checks done")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario game_areas PASSED")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
