/*
 * Runs the event scenario once and checks from its notes how event programs, re-entry and the
 * EventNumber value decide which area plays next.
 */
#include <gtest/gtest.h>

#include "harness_driver.h"

namespace {

TEST(HarnessGame, EventsPlayThroughTheAreaLoader) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_events", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    // The steps are told apart by their areas: event 500 plays in (2, 1), re-entry sends the game
    // to (4, 1), -2 leaves (3, 1) without an event, -1 takes key 601 to (5, 1), and leaving the
    // flag viewer leads to (6, 1). One step's note therefore can't stand in for another's.
    for (const char* line : {"[events] event 500 took the new game to its area (2, 1)",
                             "[events] the script spawned an actor, waited, ended and left the main pass",
                             "[events] re-entry ran the program again: the event ended and sent the game to (4, 1)",
                             "[events] with EventNumber -2 area (3, 1) has no event",
                             "[events] EventNumber -1 built the program from key 601, which plays in (5, 1)",
                             "[events] the heap line showed the frame, the heap sizes and the flag words",
                             "[events] the flag viewer: A set flag 101", "[events] the flag viewer: B cleared flag 101",
                             "[events] the flag viewer: Start left it and the program's true branch plays in (6, 1)",
                             "[events] checks done", "[harness] scenario game_events PASSED"}) {
        EXPECT_TRUE(run.contains(line)) << line << "\n" << run.output;
    }
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
