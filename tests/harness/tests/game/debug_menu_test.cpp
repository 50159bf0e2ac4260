/*
 * Plays the debug menu scenario in two separate harness runs, first through run_scenario and then
 * through run_window_scenario, and judges each from outside by its exit status and the notes in
 * its output. The notes are matched as literal text, so rewording one in the scenario breaks the
 * test here. The two tests share no state: each has its own TempDir.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

// D-up on the first item must wrap to the last, and D-down there back to the first. The area note
// ties entry to choice: the main loop has to enter (2, 1), the pair picked in the menu.
TEST(HarnessGame, DebugMenuFromSysMainEditsTheAreaAndLeavesOnL) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_debug_menu", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[debug] SysMain opened the menu after the front end's debug start")) << run.output;
    EXPECT_TRUE(run.contains("[debug] D-up on the first item went to the last (the area view test)")) << run.output;
    EXPECT_TRUE(run.contains("[debug] D-down on the last item went to the first, over the label")) << run.output;
    EXPECT_TRUE(run.contains("[debug] the probe's page ran once and the list came back")) << run.output;
    EXPECT_TRUE(run.contains("[debug] the area view test's type-0x21 request reloaded layer group 0")) << run.output;
    EXPECT_TRUE(run.contains("[debug] L left in 18 frames")) << run.output;
    EXPECT_TRUE(run.contains("[debug] the main loop entered area (2, 1), the pair chosen")) << run.output;
    EXPECT_TRUE(run.contains("[debug] checks done")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario game_debug_menu PASSED")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace

namespace {

// The same run drawn by the renderer on the shell's window: the frame shown, read back from the
// frame buffer, has the list's blue ground around the layer and a label's glyphs over it.
TEST(HarnessGame, DebugMenuListOnTheRenderer) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_window_scenario("shell_game_debug_menu", dir.path(), HARNESS_TEST_OUTPUT_DIR, false);
    // A failed run ends the test here, so the missing notes below don't bury its output.
    ASSERT_EQ(run.exit_status, 0) << run.output;
    for (const char* note : {"[debug] window frame read back: 4 of 4 ground pixels blue", "[debug] L left in 18 frames",
                             "[debug] checks done", "[harness] scenario shell_game_debug_menu PASSED"}) {
        EXPECT_TRUE(run.contains(note)) << note << "\n" << run.output;
    }
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
    EXPECT_FALSE(run.contains("validation error")) << run.output;
}

}  // namespace
