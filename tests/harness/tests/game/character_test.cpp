#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

// A virtual pad walks the character onto a world object, R picks it up, the stick carries it
// and letting go drops it, through the port shell's input and the game's pad path.
TEST(HarnessGame, CharacterWalksPicksUpCarriesAndDropsAnObject) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("game_character", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    for (const char* note : {"[character] the character appeared and the object came to rest on the ground",
                             "[character] the stick walked the character onto the object", "[character] R picked the object up into the hand",
                             "[character] the dropped object came to rest at x", "[character] checks done",
                             "[harness] scenario game_character PASSED"}) {
        EXPECT_TRUE(run.contains(note)) << note << "\n" << run.output;
    }
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
