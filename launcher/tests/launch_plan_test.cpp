/*
 * Checks how a Config becomes a LaunchPlan and how launch acts on a plan, using made-up ROMs and
 * tiny shell scripts in a temporary folder. The fixture makes that folder the working folder and
 * sets HOME, so relative paths and the default config folder give predictable results. Tests
 * adjust config_, call make_plan and compare the error text or the plan. Working folder and
 * environment belong to the whole process, so TearDown has to restore them.
 */
#include "launch_plan.h"

#include "synthetic_roms.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace tezo_launcher {
namespace {

namespace fs = std::filesystem;
using launcher_test::english_image;
using launcher_test::english_patch;
using launcher_test::japanese_image;
using launcher_test::TempDir;
using launcher_test::write_bytes;
using launcher_test::write_text;

// A relative path lands in the fixture's temporary folder, which SetUp has made the working
// folder. Without the execute bits the file would not count as a program.
void make_program(const fs::path& p)
{
    if (p.has_parent_path()) {
        fs::create_directories(p.parent_path());
    }
    write_text(p, "#!/bin/sh\nexit 0\n");
    ::chmod(p.c_str(), 0755);
}

class LauncherPlan : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_cwd_ = fs::current_path();
        fs::current_path(dir_.path());
        const char* home = std::getenv("HOME");
        // Copied into a string because the next setenv may invalidate the pointer getenv returned.
        // nullopt keeps an unset HOME apart from an empty one, so TearDown can restore either.
        old_home_ = home != nullptr ? std::optional<std::string>(home) : std::nullopt;
        ::setenv("HOME", "/home/u", 1);
        write_bytes("tezo.j1.z64", japanese_image());
        config_.jp_rom = "tezo.j1.z64";
        config_.en_rom = "out/tezo.en.z64";
        config_.ips_patch = "patch.ips";
        write_bytes("patch.ips", english_patch());
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the process is out of the temporary
        // folder when dir_ ends.
        fs::current_path(old_cwd_);
        if (old_home_) {
            ::setenv("HOME", old_home_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }

    TempDir dir_;
    fs::path old_cwd_;
    std::optional<std::string> old_home_;
    Config config_;
};

TEST_F(LauncherPlan, DefaultSettingsPlan)
{
    make_program("bin/tezo-jp");
    std::string error;
    const LaunchPlan plan = make_plan(config_, false, &error);
    ASSERT_TRUE(error.empty()) << error;
    const fs::path cwd = fs::current_path();
    EXPECT_EQ(plan.executable, cwd / "bin" / "tezo-jp");
    EXPECT_EQ(plan.argv, std::vector<std::string>{(cwd / "bin" / "tezo-jp").string()});
    EXPECT_EQ(describe_plan(plan), "variant=jp\n"
                                   "TEZO_LAUNCHER=1\n"
                                   "TEZO_VARIANT=jp\n"
                                   "TEZO_ROM=" + (cwd / "tezo.j1.z64").string() + "\n"
                                   "TEZO_CONFIG_DIR=/home/u/.config/tezo-recomp/launcher/jp\n"
                                   "TEZO_FULLSCREEN=0\n"
                                   "TEZO_INTEGER_SCALING=1\n"
                                   "TEZO_AUDIO_VOLUME=100\n"
                                   "TEZO_GRAPHICS_API=Auto\n"
                                   "exec=" + (cwd / "bin" / "tezo-jp").string() + "\n");
}

TEST_F(LauncherPlan, EnglishPlanMakesTheRomWhenAllowed)
{
    make_program("tezo-en");
    config_.variant = Variant::English;
    config_.config_dir = "cfg";
    config_.fullscreen = true;
    config_.integer_scaling = false;
    config_.audio_volume = 0;
    config_.graphics_api = "Foo";
    std::string error;
    make_plan(config_, false, &error);
    EXPECT_EQ(error, "English ROM is invalid; use --make-en or the Generate button");
    EXPECT_FALSE(fs::exists("out"));

    error.clear();
    const LaunchPlan plan = make_plan(config_, true, &error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_TRUE(launcher_test::read_bytes("out/tezo.en.z64") == english_image());
    EXPECT_EQ(plan.variant, Variant::English);
    EXPECT_EQ(plan.executable, fs::current_path() / "tezo-en");
    // An ordered list of pairs, so the comparison also fixes the order of the variables. The ROM
    // path is made absolute, while the configured cfg only gains the variant's subfolder and stays
    // relative.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"TEZO_LAUNCHER", "1"},
        {"TEZO_VARIANT", "en"},
        {"TEZO_ROM", (fs::current_path() / "out/tezo.en.z64").string()},
        {"TEZO_CONFIG_DIR", "cfg/en"},
        {"TEZO_FULLSCREEN", "1"},
        {"TEZO_INTEGER_SCALING", "0"},
        {"TEZO_AUDIO_VOLUME", "0"},
        {"TEZO_GRAPHICS_API", "Foo"},
    };
    EXPECT_EQ(plan.environment, want);
}

TEST_F(LauncherPlan, ConfiguredProgramBeatsTheFixedPlaces)
{
    make_program("bin/tezo-jp");
    make_program("mine/game");
    config_.game_jp = "mine/game";
    std::string error;
    EXPECT_EQ(make_plan(config_, false, &error).executable, fs::current_path() / "mine/game");
    EXPECT_EQ(resolve_game_program("nope", Variant::Japanese), fs::current_path() / "bin" / "tezo-jp");
    EXPECT_EQ(resolve_game_program("nope", Variant::English), std::nullopt);
}

// Only an executable regular file counts as the game program.
TEST_F(LauncherPlan, FoldersAndDataFilesAreNotPrograms)
{
    // Both names exist, one as a folder and one as a file without execute permission, so a search
    // that only tested for existence would accept them.
    fs::create_directories("bin/tezo-jp");
    write_text("tezo-jp", "data");
    ::chmod("tezo-jp", 0644);
    std::string error;
    make_plan(config_, false, &error);
    EXPECT_EQ(error, "game executable not found: bin/tezo-jp");
    EXPECT_EQ(resolve_game_program("bin/tezo-jp", Variant::Japanese), std::nullopt);
}

// Each step mends the cause of the previous error, which lets make_plan reach the next check:
// Japanese ROM, then game program, then config folder.
TEST_F(LauncherPlan, FailuresComeInOrder)
{
    std::string error;
    config_.jp_rom = "missing.z64";
    make_plan(config_, false, &error);
    EXPECT_EQ(error, "Japanese ROM missing or wrong size: missing.z64 (no such file)");

    config_.jp_rom = "tezo.j1.z64";
    error.clear();
    make_plan(config_, false, &error);
    EXPECT_EQ(error, "game executable not found: bin/tezo-jp");

    make_program("bin/tezo-jp");
    ::unsetenv("HOME");
    error.clear();
    make_plan(config_, false, &error);
    EXPECT_EQ(error, "set config_dir or HOME");
    ::setenv("HOME", "", 1);
    // An empty HOME gets the same answer as an unset one; otherwise the config path would start at
    // /.config.
    error.clear();
    make_plan(config_, false, &error);
    EXPECT_EQ(error, "set config_dir or HOME");
}

TEST_F(LauncherPlan, FailedExecReportsTheReasonAndSetsTheEnvironment)
{
    LaunchPlan plan;
    // A folder exists but cannot be executed, so execvp fails and launch returns; with a real
    // program the test process itself would be replaced.
    plan.executable = dir_.path();
    plan.argv = {dir_.path().string()};
    plan.environment = {{"TEZO_ROM", "/from/plan"}};
    ::setenv("TEZO_ROM", "/inherited", 1);
    std::string error;
    EXPECT_EQ(launch(plan, &error), 1);
    EXPECT_EQ(error, "execvp failed: Permission denied");
    // The plan's value replaces the inherited one, and it is in place although exec failed: the
    // variables are set in this process before the attempt.
    EXPECT_STREQ(std::getenv("TEZO_ROM"), "/from/plan");
    ::unsetenv("TEZO_ROM");
}

TEST(LauncherPlanNames, VariantNames)
{
    EXPECT_STREQ(variant_name(Variant::English), "en");
    EXPECT_STREQ(variant_name(Variant::Japanese), "jp");
    EXPECT_STREQ(variant_name(static_cast<Variant>(7)), "jp");
}

} // namespace
} // namespace tezo_launcher
