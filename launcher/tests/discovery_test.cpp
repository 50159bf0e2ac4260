/*
 * Checks how the launcher finds its own folder, the two ROMs and the patch, using files laid out
 * in a temporary tree. discover_roms and discover_patch keep a Config entry that is already usable
 * and otherwise write the path they find into it. ROMs are judged by their contents, a patch only
 * by being a regular file. Paths compare by their text, so a result found in the working directory
 * must carry the leading "." that the expectations spell out.
 */
#include "discovery.h"

#include "synthetic_roms.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace tezo_launcher {
namespace {

namespace fs = std::filesystem;
using launcher_test::english_image;
using launcher_test::japanese_image;
using launcher_test::TempDir;
using launcher_test::write_bytes;
using launcher_test::write_text;

// Each test works in a fresh working directory, with the search variables unset.
class LauncherDiscovery : public ::testing::Test {
protected:
    // The tests run in a subfolder of dir_, so that make_folder can place folders outside the
    // working directory.
    void SetUp() override
    {
        old_cwd_ = fs::current_path();
        fs::create_directory(dir_ / "work");
        fs::current_path(dir_ / "work");
        ::unsetenv("TEZO_LAUNCH_DIR");
        ::unsetenv("TEZO_PATCH_DIR");
    }
    void TearDown() override
    {
        // Fixture members are destroyed after TearDown, so the process leaves the temporary tree
        // first. current_path in the next SetUp would throw if its directory were gone.
        fs::current_path(old_cwd_);
        ::unsetenv("TEZO_LAUNCH_DIR");
        ::unsetenv("TEZO_PATCH_DIR");
    }
    // The name is taken below dir_, not below the working directory.
    fs::path make_folder(const std::string& name)
    {
        fs::create_directories(dir_ / name);
        return dir_ / name;
    }

    TempDir dir_;
    fs::path old_cwd_;
};

TEST_F(LauncherDiscovery, OwnFolderIsWhereTheProgramLives)
{
    char buf[4096] = {};
    // readlink adds no terminating zero. Keeping the last byte of the zeroed buffer out of its
    // reach leaves buf a terminated string.
    ASSERT_GT(::readlink("/proc/self/exe", buf, sizeof buf - 1), 0);
    std::string error;
    EXPECT_EQ(current_exe_dir(&error), fs::path(buf).parent_path());
    EXPECT_TRUE(error.empty());
}

// A link target that fills the buffer may have been cut short: it is reported, never used.
TEST_F(LauncherDiscovery, CutShortLinkTargetIsReportedNotUsed)
{
    // The target is 1 + 200 + 14 = 215 characters long and need not exist, since a symbolic link
    // can point nowhere.
    const std::string target = "/" + std::string(200, 'd') + "/tezo-launcher";
    fs::create_symlink(target, "link");
    std::string error;
    EXPECT_EQ(read_link_target("link", 64, &error), std::nullopt);
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;
    error.clear();
    // The buffer needs one byte more than the 215 of the target: a result that fills it exactly
    // cannot be told from one that was cut.
    EXPECT_EQ(read_link_target("link", target.size() + 1, &error), target);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(read_link_target("no-such-link", 64, &error), std::nullopt);
}

TEST_F(LauncherDiscovery, NothingFoundKeepsConfiguredPaths)
{
    Config config;
    // The extension qualifies for the listing, so it is the contents that rule this file out.
    write_text("stray.z64", "not a rom");
    EXPECT_FALSE(discover_roms(config));
    EXPECT_EQ(config, Config{});
}

TEST_F(LauncherDiscovery, FindsEachReleaseUnderAnyCandidateName)
{
    // A Japanese image named like the English one and the reverse: contents decide.
    write_bytes("english.z64", japanese_image());
    write_bytes("tezo.j1.z64", english_image());
    Config config;
    EXPECT_TRUE(discover_roms(config));
    EXPECT_EQ(config.jp_rom, fs::path(".") / "english.z64");
    EXPECT_EQ(config.en_rom, fs::path(".") / "tezo.j1.z64");
}

TEST_F(LauncherDiscovery, CandidateNamesBeatListedFiles)
{
    // Both files hold a valid Japanese image, so only the search order decides between them.
    write_bytes("aaa-first-in-listing.z64", japanese_image());
    write_bytes("tezo.j1.z64", japanese_image());
    Config config;
    // The result is true although no English image is present.
    EXPECT_TRUE(discover_roms(config));
    EXPECT_EQ(config.jp_rom, fs::path(".") / "tezo.j1.z64");
}

TEST_F(LauncherDiscovery, ListingTakesOnlyExactRomExtensions)
{
    // Neither file counts: extensions are compared with case, and the folder roms is not searched
    // even though the name inside it is a candidate.
    write_bytes("DUMP.Z64", japanese_image());
    fs::create_directory("roms");
    write_bytes("roms/tezo.j1.z64", japanese_image());
    Config config;
    EXPECT_FALSE(discover_roms(config));

    write_bytes("dump.v64", japanese_image()); // right name, and z64 contents: accepted by contents
    EXPECT_TRUE(discover_roms(config));
    EXPECT_EQ(config.jp_rom, fs::path(".") / "dump.v64");
}

TEST_F(LauncherDiscovery, ValidConfiguredRomStaysWhileTheOtherIsSought)
{
    const fs::path mine = make_folder("mine") / "jp.z64";
    write_bytes(mine, japanese_image());
    // A competing candidate in the working directory shows that the configured path is kept, not
    // found again.
    write_bytes("tezo.j1.z64", japanese_image());
    write_bytes("english.z64", english_image());
    Config config;
    config.jp_rom = mine;
    EXPECT_TRUE(discover_roms(config));
    EXPECT_EQ(config.jp_rom, mine);
    EXPECT_EQ(config.en_rom, fs::path(".") / "english.z64");
}

TEST_F(LauncherDiscovery, LaunchDirVariableComesFirst)
{
    const fs::path launch = make_folder("launch");
    // This name is no candidate and is found only by listing the folder, yet it beats a candidate
    // name in the working directory. Each folder is therefore searched completely before the next
    // one.
    write_bytes(launch / "some dump.n64", japanese_image());
    write_bytes("tezo.j1.z64", japanese_image());
    ::setenv("TEZO_LAUNCH_DIR", launch.c_str(), 1);
    Config config;
    EXPECT_TRUE(discover_roms(config));
    EXPECT_EQ(config.jp_rom, launch / "some dump.n64");

    // Empty, or naming a file: passed over.
    for (const std::string& value : {std::string(), (launch / "some dump.n64").string()}) {
        ::setenv("TEZO_LAUNCH_DIR", value.c_str(), 1);
        // A new Config is needed each time, because the path found above is valid and would simply
        // be kept.
        Config again;
        EXPECT_TRUE(discover_roms(again));
        EXPECT_EQ(again.jp_rom, fs::path(".") / "tezo.j1.z64");
    }
}

TEST_F(LauncherDiscovery, PatchPlacesInOrder)
{
    const fs::path patch_dir = make_folder("patchdir");
    write_text("Tezoe_v1_z64.ips", "x");
    fs::create_directories("patches");
    write_text("patches/Tezoe_v1_z64.ips", "x");

    Config config;
    EXPECT_TRUE(discover_patch(config));
    // "patches/Tezoe_v1_z64.ips" is the default and exists relative to the working directory.
    EXPECT_EQ(config.ips_patch, "patches/Tezoe_v1_z64.ips");

    // This file does not exist, so the search runs, and the copy directly in the working directory
    // wins over the one in patches.
    config.ips_patch = "elsewhere.ips";
    EXPECT_TRUE(discover_patch(config));
    EXPECT_EQ(config.ips_patch, fs::path(".") / "Tezoe_v1_z64.ips");

    fs::create_directories(patch_dir / "share" / "tezo-recomp" / "patches");
    write_text(patch_dir / "share" / "tezo-recomp" / "patches" / "Tezoe_v1_z64.ips", "x");
    ::setenv("TEZO_PATCH_DIR", patch_dir.c_str(), 1);
    // Set back to a missing file, or the patch found in the previous step would be kept and the
    // variable never tried.
    config.ips_patch = "elsewhere.ips";
    EXPECT_TRUE(discover_patch(config));
    EXPECT_EQ(config.ips_patch, patch_dir / "share" / "tezo-recomp" / "patches" / "Tezoe_v1_z64.ips");

    // A folder named as the patch is searched past; any regular file is kept unexamined.
    fs::create_directory("folder.ips");
    config.ips_patch = "folder.ips";
    EXPECT_TRUE(discover_patch(config));
    EXPECT_NE(config.ips_patch, "folder.ips");
    write_text("junk.ips", "not a patch");
    config.ips_patch = "junk.ips";
    EXPECT_TRUE(discover_patch(config));
    EXPECT_EQ(config.ips_patch, "junk.ips");
}

TEST_F(LauncherDiscovery, NoPatchAnywhereLeavesTheField)
{
    // A failed search must not blank or replace the entry, so the configured path is still there
    // for the caller.
    Config config;
    config.ips_patch = "missing.ips";
    EXPECT_FALSE(discover_patch(config));
    EXPECT_EQ(config.ips_patch, "missing.ips");
}

} // namespace
} // namespace tezo_launcher
