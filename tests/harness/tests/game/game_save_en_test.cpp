// The English harness build's game_save_en scenario: the title side of the save screen on a
// blank controller_pak_0.bin, driven by a virtual pad, names a new game and writes it; the next
// process on the same folder picks the slot and gets both names back.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness_driver.h"

TEST(HarnessGameEnglish, NewGameNamedAndSavedOnABlankPakLoadsBackWithItsNames) {
    harness::TempDir dir;
    ASSERT_FALSE(std::filesystem::exists(dir.path() / "controller_pak_0.bin"));
    harness::RunOptions save;
    save.program = harness::english_harness_program();
    save.env = {{"GAME_SAVE_EN_MODE", "save"}};
    const harness::RunResult first = harness::run_scenario("game_save_en", dir.path(), save);
    ASSERT_EQ(first.exit_status, 0) << first.output;
    // B on the empty name A back to the slot choice; OK on the empty name A (19: the default's
    // six codes), No; the seventh character completes name A (19), No, one more replaces it (19
    // again); name B: OK on it empty (21: its default's seven), No, then typed (21); options, write.
    EXPECT_TRUE(first.contains("[save] states 0 2 7 10 18 10 18 19 18 19 18 19 20 21 20 21 22 4 24")) << first.output;
    EXPECT_TRUE(first.contains("[save] note: 1 on the pak, name A 00 0B 04 17 00 0D 03, bytes 7-9 FF FF FF, "
                               "name B 01 0E 01 FF FF FF FF, option byte 22"))
        << first.output;
    EXPECT_TRUE(first.contains("[save] names ALEXAND/BOB")) << first.output;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "controller_pak_0.bin"));

    harness::RunOptions load = save;
    load.env = {{"GAME_SAVE_EN_MODE", "load"}};
    const harness::RunResult second = harness::run_scenario("game_save_en", dir.path(), load);
    ASSERT_EQ(second.exit_status, 0) << second.output;
    EXPECT_TRUE(second.contains("[save] states 0 2 7 10 22 24")) << second.output;
    // Name B from summary + 9; in use and saved; option codes 1, 0, 2 as the new game had them.
    EXPECT_TRUE(second.contains("[save] slot 0: flags 49152, name A 00 0B 04 17 00 0D 03, name B 01 0E 01 FF FF FF FF, option codes 01 00 02"))
        << second.output;
    EXPECT_TRUE(second.contains("[save] options page bytes 0x21-0x23 01 00 02")) << second.output;
    EXPECT_TRUE(second.contains("[save] names ALEXAND/BOB")) << second.output;
}
