// The shell_input scenario: virtual game controllers reach the game's controller reads.
#include <gtest/gtest.h>

#include "harness_driver.h"

TEST(ShellInput, VirtualControllersReachTheGameAndUnplugWhileRunning) {
    harness::TempDir dir;
    const harness::RunResult r = harness::run_scenario("shell_input", dir.path());
    ASSERT_EQ(r.exit_status, 0) << r.output;
    EXPECT_TRUE(r.contains("[TEZO/Input] P1: opened 'first'")) << r.output;
    EXPECT_TRUE(r.contains("[TEZO/Input] P2: opened 'second'")) << r.output;
    // The run still has to end with status 0 after this controller goes away.
    EXPECT_TRUE(r.contains("[TEZO/Input] P2: disconnected")) << r.output;
    // The pads differ in buttons and in the stick axis pushed to its end, so swapped pads or axes
    // would fail these checks.
    EXPECT_TRUE(r.contains("[input] pad 0: buttons=9000 x=0 y=127")) << r.output;
    EXPECT_TRUE(r.contains("[input] pad 1: buttons=4000 x=-127 y=0")) << r.output;
}
