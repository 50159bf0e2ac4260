/*
 * Runs the game_behaviour scenario once, then looks for its progress messages in the captured
 * output, from the first actor threads through the races and fights to the closing verdict. The
 * checks don't depend on each other: one that fails is reported with the whole output and the rest
 * still run. They show that a message was printed, not when, so the order of the lines below is
 * not itself tested.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessGame, BehaviourThreadsChainRunAndWaitMessagesDrawListsAndExit) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_behaviour", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] two actor threads started")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] run-and-wait: the coroutine played action 77's two steps and its message at priority 12 and was destroyed")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] a fifth coroutine was refused and the caller went on")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] messages 1 and 10001 reached the message window")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] the character parked at the exit")) << run.output;
    // Only the tail of a message is matched, which pins the count at 0 and leaves the text before
    // it free.
    EXPECT_TRUE(run.contains("(0 did not)")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] area (1, 2): an actor thread of the game's actor body started")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] the actor body walked key 7009 to key 7100 and ended after")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] the second actor body ended ")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] [23] at 800: ")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] the character's body took request 2: the action byte 2 and flag 14")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] the character's body walked key 7009 to key 7100: action 77's two steps and its message")) << run.output;
    // The text stops before the frame number, so the fade may begin on a different frame without
    // failing here.
    EXPECT_TRUE(run.contains("[behaviour] key 1471: the fade out ran from frame")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] the character parked at the exit into area (3, 1)")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] area (3, 1): the opponent's race started")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] race 1: the character past 960 at")) << run.output;
    // The word "again" keeps the first visit's message from satisfying this check; the second
    // fight below is told apart the same way.
    EXPECT_TRUE(run.contains("[behaviour] area (3, 1) again: the second race started")) << run.output;
    // Race 1 leaves the position open, while here the text after "at" has to begin with -1.
    EXPECT_TRUE(run.contains("[behaviour] race 2: the character past 960 at -1")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] area (1, 2) on the game's bodies: ")) << run.output;
    EXPECT_TRUE(run.contains("10 held, 10 of them the worker's alone")) << run.output;
    EXPECT_TRUE(run.contains(" while the first ran")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] area (3, 24): the fight started")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] fight 1: under way at")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] area (3, 24) again: the second fight started")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] fight 2: under way at")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] checks done")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario game_behaviour PASSED")) << run.output;
    // Checked apart from the PASSED line, so a printed failure fails the test even if the scenario
    // also reports success.
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
