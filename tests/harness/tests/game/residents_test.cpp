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

// The same run drawn by the renderer on the shell's window: the frames read back from guest
// memory show the capture equal to the buffer it was taken from, both cameras mid-way through
// the wipe (the middle of the captured picture included), and the fade's colour over the new
// picture part-way and its end.
TEST(HarnessGame, ResidentWipeAndFadeOnTheRenderer) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_window_scenario("shell_game_residents", dir.path(), HARNESS_TEST_OUTPUT_DIR, false);
    ASSERT_EQ(run.exit_status, 0) << run.output;
    for (const char* note : {"equal frame buffer 0x80", "[residents] mid-wipe frame read back",
                             "[residents] fade frame read back: alpha 0,", "[residents] the fade uncovered area (3, 1)",
                             "[residents] checks done", "[harness] scenario shell_game_residents PASSED"}) {
        EXPECT_TRUE(run.contains(note)) << note << "\n" << run.output;
    }
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
    EXPECT_FALSE(run.contains("validation error")) << run.output;
}

}  // namespace
