/*
 * Checks that a game saved from inside the game can be continued by another process. run_side
 * starts the same scenario for either half, picking it with GAME_SAVE_RUN, and both halves work in
 * one TempDir, so what the first leaves on disk is what the second finds. The save half has to
 * come first.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

harness::RunResult run_side(const char* side, const harness::TempDir& dir) {
    harness::RunOptions options;
    // The validation variable belongs with the tests' search for "validation error": with
    // validation off, that check would pass without having looked at anything. The dummy audio
    // driver removes the need for a sound device, and detect_leaks=0 turns off AddressSanitizer's
    // leak detection.
    options.env = {{"GAME_SAVE_RUN", side},
                   {"TEZO_VULKAN_VALIDATION", "1"},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"ASAN_OPTIONS", "detect_leaks=0"},
                   {"HARNESS_OUTPUT_DIR", HARNESS_TEST_OUTPUT_DIR}};
    return harness::run_scenario("game_save_screen", dir.path(), options);
}

// An in-game save from a blank pak, then a fresh boot on the same folder continues it from the
// title side; both drawn by the renderer on the shell's window.
TEST(HarnessGame, SaveScreenSavesInGameAndAFreshBootContinuesTheSave) {
    harness::TempDir dir;
    const harness::RunResult save = run_side("save", dir);
    // Stops before the second run, which would have no save to continue.
    ASSERT_EQ(save.exit_status, 0) << save.output;
    // The money bytes are big-endian: 00 00 10 9A is 0x109A, or 4250, the amount the continued
    // game must report as restored below.
    for (const char* note : {"[save] the in-game screen opened", "[save] states 1 3 8 9 5 24",
                             "[save] note: 1 on the pak, extension 00 00 00 00, names 02 03 FF FF FF 5A FF FF FF FF, options 13, money 00 00 10 9A",
                             "[save] checks done", "[harness] scenario game_save_screen PASSED"}) {
        EXPECT_TRUE(save.contains(note)) << note << "\n" << save.output;
    }
    EXPECT_FALSE(save.contains("HARNESS FAIL")) << save.output;
    EXPECT_FALSE(save.contains("validation error")) << save.output;

    const harness::RunResult resume = run_side("continue", dir);
    ASSERT_EQ(resume.exit_status, 0) << resume.output;
    for (const char* note : {"[save] the title side opened", "[save] states 0 2 7 10 22 24", "[save] state 10 read back:", "[save] the name's glyphs from texel (34, 8): 0 of 288 texels off the font's",
                             "[save] the cursor drawn at (128, 62): 36 pixels checked", "[save] the idle indicator drawn at (161, 177): 36 pixels checked",
                             "[save] restored: money 4250 pending 0, completion 37, text rate 3, parameter 321, table -77, flag 1",
                             "[save] checks done", "[harness] scenario game_save_screen PASSED"}) {
        EXPECT_TRUE(resume.contains(note)) << note << "\n" << resume.output;
    }
    EXPECT_FALSE(resume.contains("HARNESS FAIL")) << resume.output;
    EXPECT_FALSE(resume.contains("validation error")) << resume.output;
}

}  // namespace
