// The English harness build's game_save_en scenario: a new game saved on a blank
// controller_pak_0.bin by one process is loaded back by the next, both names intact.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness_driver.h"

TEST(HarnessGameEnglish, NewGameSavedOnABlankPakLoadsBackWithItsNames) {
    harness::TempDir dir;
    ASSERT_FALSE(std::filesystem::exists(dir.path() / "controller_pak_0.bin"));
    harness::RunOptions save;
    save.program = harness::english_harness_program();
    save.env = {{"GAME_SAVE_EN_MODE", "save"}};
    const harness::RunResult first = harness::run_scenario("game_save_en", dir.path(), save);
    ASSERT_EQ(first.exit_status, 0) << first.output;
    EXPECT_TRUE(first.contains("[save] new game written")) << first.output;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "controller_pak_0.bin"));

    harness::RunOptions load = save;
    load.env = {{"GAME_SAVE_EN_MODE", "load"}};
    const harness::RunResult second = harness::run_scenario("game_save_en", dir.path(), load);
    ASSERT_EQ(second.exit_status, 0) << second.output;
    EXPECT_TRUE(second.contains("[save] names ALEXAND/BOB")) << second.output;
    // In use and saved; option codes 1, 0, 2 as the new game had them.
    EXPECT_TRUE(second.contains("[save] summary flags 49152 option codes 102")) << second.output;
}
