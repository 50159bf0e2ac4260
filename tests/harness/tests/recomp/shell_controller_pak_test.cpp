// The shell_controller_pak scenario: a note written by one game process is read by the next,
// and the image file holds the runtime's layout.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "harness_driver.h"

TEST(ShellControllerPak, NoteWrittenByOneProcessIsReadByTheNext) {
    // Both runs share this directory, because the image file in it is how the note gets from the
    // first process to the second.
    harness::TempDir dir;
    harness::RunOptions write;
    write.env = {{"SHELL_PAK_MODE", "write"}};
    const harness::RunResult first = harness::run_scenario("shell_controller_pak", dir.path(), write);
    ASSERT_EQ(first.exit_status, 0) << first.output;
    EXPECT_TRUE(first.contains("[pak] free bytes 28672")) << first.output;  // 112 free pages

    std::ifstream in(dir.path() / "controller_pak_0.bin", std::ios::binary);
    std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(image.size(), 32768u);
    // Entries are two bytes wide and the page number is in the first byte, so the entry for page 7
    // is at 0x30E.
    EXPECT_EQ(image[0x300 + 2 * 7], 8);  // page table: 7 -> 8 -> 9 -> end
    EXPECT_EQ(image[0x300 + 2 * 8], 9);
    EXPECT_EQ(image[0x300 + 2 * 9], 3);
    EXPECT_EQ(image[0x400 + 2 * 7], 8);  // mirror
    const uint8_t entry_head[] = {0x34, 0x31, 0x4E, 0x54, 0x5A, 0x4A, 'F', 'A', 'L', 'V'};
    EXPECT_TRUE(std::equal(std::begin(entry_head), std::end(entry_head), image.begin() + 0x500));
    EXPECT_EQ(image[0x500 + 26], 3);     // pages
    EXPECT_EQ(image[0x500 + 28], 7);     // first page
    // The 600 bytes fill pages 7 and 8 and the first 88 bytes of page 9, at 256 bytes a page. Byte
    // 300, for example, is at 0x800 + 44 = 0x82C and holds 9307 cut to eight bits, which is 91.
    for (uint32_t i = 0; i < 600; ++i) {
        const uint32_t offset = i < 256 ? 0x700 + i : i < 512 ? 0x800 + i - 256 : 0x900 + i - 512;
        ASSERT_EQ(image[offset], uint8_t(i * 31 + 7)) << i;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "controller_pak_0.bin.bak"));

    harness::RunOptions read;
    read.env = {{"SHELL_PAK_MODE", "read"}};
    const harness::RunResult second = harness::run_scenario("shell_controller_pak", dir.path(), read);
    ASSERT_EQ(second.exit_status, 0) << second.output;
    EXPECT_TRUE(second.contains("[pak] save read back")) << second.output;
    // The second process must count the note's three pages as used after loading the image.
    EXPECT_TRUE(second.contains("[TEZO/PFS] osPfsInit: channel=0, free_pages=112, used_pages=3")) << second.output;
}
