#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

// The area's stream starts the tile field through the ROM's scene tables; a virtual pad walks a
// step, pushes against the blocked zone, turns and walks into the exit; the next area shows the
// blitter's test image. Drawn by the renderer on the shell's window; frames read back.
TEST(HarnessGame, TileFieldWalksTurnsAndLeavesThenTheTestImageIsShown) {
    harness::TempDir dir;
    harness::RunOptions options;
    options.env = {{"TEZO_VULKAN_VALIDATION", "1"},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"ASAN_OPTIONS", "detect_leaks=0"},
                   {"HARNESS_OUTPUT_DIR", HARNESS_TEST_OUTPUT_DIR}};
    const harness::RunResult run = harness::run_scenario("game_scenes", dir.path(), options);
    EXPECT_EQ(run.exit_status, 0) << run.output;
    for (const char* note : {"[scenes] the area's stream started the tile field", "[scenes] the stick walked one 10-unit step",
                             "[scenes] forward against the blocked zone walked no further", "[scenes] the stick turned the walker",
                             "[scenes] field frame read back:", "[scenes] the walker stepped into the exit zone",
                             "[scenes] the area changed to (1, 2)", "[scenes] the blitter's test image was listed",
                             "[scenes] test image read back: 0 of", "[scenes] checks done", "[harness] scenario game_scenes PASSED"}) {
        EXPECT_TRUE(run.contains(note)) << note << "\n" << run.output;
    }
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
    EXPECT_FALSE(run.contains("validation error")) << run.output;
}

}  // namespace
