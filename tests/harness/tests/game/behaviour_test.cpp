#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessGame, BehaviourThreadsChainRunAndWaitMessagesDrawListsAndExit) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_behaviour", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] two actor threads started")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] run-and-wait: the coroutine ran action 77 at priority 12 and was destroyed")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] a fifth coroutine was refused and the caller went on")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] messages 1 and 10001 reached the message window")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] the character parked at the exit")) << run.output;
    EXPECT_TRUE(run.contains("(0 did not)")) << run.output;
    EXPECT_TRUE(run.contains("[behaviour] checks done")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario game_behaviour PASSED")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
