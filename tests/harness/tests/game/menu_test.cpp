/*
 * Runs one scenario that goes through the item shop and out again, then has the menu actor open a
 * page whose choice turns into an area request.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessGame, ItemShopRoundTripAndTheMenuActorsChoice) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_menu", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[menu] the item shop opened by steps 1-3 on (11, 7)")) << run.output;
    // The route and the final money are one string, so a skipped, repeated or reordered stop fails
    // the check just as a wrong sum does.
    EXPECT_TRUE(run.contains("[menu] route 7@0 9@0 10@0 7@0 12@0 7@1; money 5040")) << run.output;
    EXPECT_TRUE(run.contains("[menu] the shop closed by steps 11-14")) << run.output;
    EXPECT_TRUE(run.contains("[menu] the menu actor, created by type, opened the (3, 71) page")) << run.output;
    EXPECT_TRUE(run.contains("[menu] the actor's choice became the area request")) << run.output;
    EXPECT_TRUE(run.contains("[menu] checks done")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario game_menu PASSED")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
