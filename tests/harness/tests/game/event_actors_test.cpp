#include <gtest/gtest.h>

#include "harness_driver.h"

namespace {

TEST(HarnessGame, EventActorsWalkFadeShowTextAndAView) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_event_actors", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    for (const char* line : {"[actors] the figure walked from x -100 to x", "[actors] the figure faded out to alpha 0",
                             "[actors] the master actor's text sprite shows \"DONE %d%%\"",
                             "[actors] the viewpoint looks from z -500 at the pivot, and the model has its node",
                             "[actors] the script released the figure and ended", "[actors] checks done",
                             "[harness] scenario game_event_actors PASSED"}) {
        EXPECT_TRUE(run.contains(line)) << line << "\n" << run.output;
    }
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
