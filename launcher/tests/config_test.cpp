/*
 * Exercises how launcher settings are read from and written to their ini file, using real files in
 * temporary folders. load_config turns text into a Config plus an optional message, and
 * save_config writes one back; results are compared as whole Config values or byte for byte with
 * kDefaultsFile. Messages are checked word for word or by prefix, so rewording one in the loader
 * or saver breaks tests here. HOME and the working directory belong to the whole process, so the
 * tests that change them put them back.
 */
#include "config.h"

#include "synthetic_roms.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace tezo_launcher {
namespace {

using launcher_test::list_names;
using launcher_test::read_text;
using launcher_test::TempDir;
using launcher_test::write_text;

// The exact text save_config writes for a default Config, including key order and the final line
// feed. A new setting or a changed default has to be mirrored here. The empty config_dir is still
// written as a line of its own.
const char* const kDefaultsFile = "# TEZO launcher configuration\n"
                                  "variant=jp\n"
                                  "jp_rom=input/tezo.j1.z64\n"
                                  "en_rom=input/tezo.en.z64\n"
                                  "ips_patch=patches/Tezoe_v1_z64.ips\n"
                                  "game_jp=bin/tezo-jp\n"
                                  "game_en=bin/tezo-en\n"
                                  "config_dir=\n"
                                  "fullscreen=0\n"
                                  "integer_scaling=1\n"
                                  "audio_volume=100\n"
                                  "graphics_api=Auto\n"
                                  "skip_launcher=0\n";

TEST(LauncherConfig, DefaultFileFollowsHome)
{
    const char* old = std::getenv("HOME");
    // getenv points into the environment, which the setenv calls below may change, so the value is
    // copied first. Afterwards old serves only as a null test.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(default_config_file(), "/home/u/.config/tezo-recomp/launcher.ini");
    ::setenv("HOME", "", 1);
    // An empty HOME is handled like a missing one: both give a bare name relative to the working
    // directory.
    EXPECT_EQ(default_config_file(), "tezo-launcher.ini");
    ::unsetenv("HOME");
    EXPECT_EQ(default_config_file(), "tezo-launcher.ini");
    // HOME is unset at this point, so nothing has to be done if it was missing at the start.
    if (old != nullptr) {
        ::setenv("HOME", saved.c_str(), 1);
    }
}

TEST(LauncherConfig, MissingFileGivesDefaultsWithoutWarning)
{
    TempDir dir;
    std::string error;
    EXPECT_EQ(load_config(dir / "absent.ini", &error), Config{});
    EXPECT_TRUE(error.empty());
}

// One row of the reading table. A lambda that does nothing means that the text must leave every
// setting at its default.
struct ReadCase {
    const char* name;
    const char* text;
    std::function<void(Config&)> expect; // applied to the defaults
    const char* error;                   // expected warning; "" for none; "@" = path-prefixed line error
};

TEST(LauncherConfig, ReadsLinesAsTheFileFormatSays)
{
    // A refused value keeps the default of its own key while the other keys still apply, but a
    // line without = gives up the whole file, including values read before it. Volumes are cut to
    // 0..100 after reading the leading number: 250 gives 100, -5 gives 0 and 50% gives 50, while a
    // number too large for an int is refused instead of cut.
    const ReadCase cases[] = {
        {"variant en", "variant=en\n", [](Config& c) { c.variant = Variant::English; }, ""},
        {"spaces around =", "variant = en\n", [](Config& c) { c.variant = Variant::English; }, ""},
        {"leading space is part of the key", " variant=en\n", [](Config&) {}, ""},
        {"English word", "variant=English\n", [](Config& c) { c.variant = Variant::English; }, ""},
        {"bad variant", "variant=fr\n", [](Config&) {}, "invalid variant: fr"},
        {"empty variant", "variant=\n", [](Config&) {}, "invalid variant: "},
        {"empty path", "jp_rom=\n", [](Config& c) { c.jp_rom = ""; }, ""},
        {"later = in value", "game_jp=a=b\n", [](Config& c) { c.game_jp = "a=b"; }, ""},
        {"last duplicate wins", "en_rom=a\nen_rom=b\n", [](Config& c) { c.en_rom = "b"; }, ""},
        {"comments and blank", "# x\n; y\n\nfullscreen=yes\n", [](Config& c) { c.fullscreen = true; }, ""},
        {"empty key ignored", "=value\n", [](Config&) {}, ""},
        {"volume high", "audio_volume=250\n", [](Config& c) { c.audio_volume = 100; }, ""},
        {"volume low", "audio_volume=-5\n", [](Config& c) { c.audio_volume = 0; }, ""},
        {"volume prefix", "audio_volume=50%\n", [](Config& c) { c.audio_volume = 50; }, ""},
        {"volume text", "audio_volume=abc\n", [](Config&) {}, "invalid audio_volume: abc"},
        {"volume overflow", "audio_volume=99999999999\n", [](Config&) {}, "invalid audio_volume: 99999999999"},
        {"bool case", "fullscreen=TRUE\n", [](Config&) {}, "invalid fullscreen: TRUE"},
        {"bool empty keeps fallback", "integer_scaling=\n", [](Config&) {}, ""},
        {"bool off", "integer_scaling=off\n", [](Config& c) { c.integer_scaling = false; }, ""},
        {"graphics accepted", "graphics_api=metal\n", [](Config& c) { c.graphics_api = "metal"; }, ""},
        {"graphics refused", "graphics_api=Foo\n", [](Config&) {}, "invalid graphics_api: Foo"},
        {"carriage returns stay in values", "fullscreen=1\r\njp_rom=x.z64\r\n",
         [](Config& c) { c.jp_rom = "x.z64\r"; }, "invalid fullscreen: 1\r"},
        {"later key's message wins", "skip_launcher=maybe\naudio_volume=x\n", [](Config&) {},
         "invalid audio_volume: x"},
        {"other keys still applied", "fullscreen=bad\nvariant=en\naudio_volume=40\n",
         [](Config& c) {
             // The refused fullscreen line comes first in the file, yet both keys after it take
             // effect.
             c.variant = Variant::English;
             c.audio_volume = 40;
         },
         "invalid fullscreen: bad"},
        {"indented comment is a bad line", "  # note\nvariant=en\n", [](Config&) {}, "@1"},
        {"bad line discards earlier values", "variant=en\nfullscreen=1\nno equals here\n", [](Config&) {}, "@3"},
        {"no final line feed", "audio_volume=7", [](Config& c) { c.audio_volume = 7; }, ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "launcher.ini";
        write_text(file, c.text);
        std::string error;
        const Config got = load_config(file, &error);
        Config want;
        c.expect(want);
        EXPECT_EQ(got, want);
        // For @3 the expected message is the file's path followed by :3: and the fixed text; error
        // + 1 skips the @ and leaves the line number, counted from 1. An empty error string has
        // its terminating zero at index 0 and so takes the else branch.
        if (c.error[0] == '@') {
            EXPECT_EQ(error, file.string() + ":" + std::string(c.error + 1) + ": expected key=value");
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
}

// load_config leaves the string alone when it has nothing to report, so a caller that reuses one
// string must clear it before judging a load by it.
TEST(LauncherConfig, LoadNeverClearsAnEarlierMessage)
{
    TempDir dir;
    write_text(dir / "a.ini", "variant=jp\n");
    std::string error = "earlier";
    load_config(dir / "a.ini", &error);
    EXPECT_EQ(error, "earlier");
}

TEST(LauncherConfig, SavesTheThirteenLinesAndReadsThemBack)
{
    TempDir dir;
    // Neither folder exists yet, so save_config has to create the whole chain of parents.
    const auto file = dir / "nested" / "deeper" / "launcher.ini";
    std::string error;
    ASSERT_TRUE(save_config(file, Config{}, &error)) << error;
    EXPECT_EQ(read_text(file), kDefaultsFile);

    // Eight of the twelve settings get a value other than their default, so losing one of them
    // while writing or reading would show in the comparison.
    Config changed;
    changed.variant = Variant::English;
    // The space inside the name must survive, although reading drops spaces next to the = sign.
    changed.jp_rom = "/roms/my dump.z64";
    changed.config_dir = "cfg";
    changed.fullscreen = true;
    changed.integer_scaling = false;
    changed.audio_volume = 35;
    changed.graphics_api = "Vulkan";
    changed.skip_launcher = true;
    ASSERT_TRUE(save_config(file, changed, &error)) << error;
    std::string warning;
    EXPECT_EQ(load_config(file, &warning), changed);
    EXPECT_TRUE(warning.empty());
}

TEST(LauncherConfig, SaveWithoutFolderPartWritesInWorkingDirectory)
{
    TempDir dir;
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::string error;
    // A bare name has an empty parent path, which must not be taken for a folder to create.
    const bool ok = save_config("tezo-launcher.ini", Config{}, &error);
    // ASSERT_TRUE returns from the test on failure, so the directory is put back first; otherwise
    // later tests would start inside this temporary folder.
    std::filesystem::current_path(old);
    ASSERT_TRUE(ok) << error;
    // With no earlier file there is nothing to back up, so no .bak appears.
    EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{"tezo-launcher.ini"});
}

// Saving replaces the file whole and keeps the previous one: a failed save loses nothing.
TEST(LauncherConfig, SaveKeepsThePreviousFileAsBackup)
{
    TempDir dir;
    const auto file = dir / "launcher.ini";
    const std::string mine = "# mine\nvariant=en\naudio_volume=20\n";
    write_text(file, mine);
    std::string error;
    ASSERT_TRUE(save_config(file, Config{}, &error)) << error;
    EXPECT_EQ(read_text(file), kDefaultsFile);
    // The backup holds the earlier bytes themselves, comment included, not its settings written
    // out again.
    EXPECT_EQ(read_text(dir / "launcher.ini.bak"), mine);
    // Comparing the full listing also shows that no temporary file stays behind.
    EXPECT_EQ(list_names(dir.path()), (std::vector<std::string>{"launcher.ini", "launcher.ini.bak"}));
}

TEST(LauncherConfig, SaveThroughALinkReplacesItsTarget)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "dotfiles");
    write_text(dir / "dotfiles" / "launcher.ini", "audio_volume=20\n");
    std::filesystem::create_symlink(dir / "dotfiles" / "launcher.ini", dir / "launcher.ini");
    std::string error;
    ASSERT_TRUE(save_config(dir / "launcher.ini", Config{}, &error)) << error;
    // Renaming a new file onto the link itself would turn it into a regular file and leave the
    // target with the old settings, so the link must be resolved first.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "launcher.ini"));
    EXPECT_EQ(read_text(dir / "dotfiles" / "launcher.ini"), kDefaultsFile);
    // The backup lands beside the target, not beside the link.
    EXPECT_EQ(read_text(dir / "dotfiles" / "launcher.ini.bak"), "audio_volume=20\n");
}

// A file with one malformed line reads as all defaults; saving then must not wipe what the user
// wrote, however often it happens.
TEST(LauncherConfig, SaveOverMalformedFileMovesItAside)
{
    TempDir dir;
    const auto file = dir / "launcher.ini";
    const std::string mine = "variant=en\njp_rom=/my/rom.z64\noops\n";
    write_text(file, mine);
    std::string error;
    // The line oops has no =, so loaded holds only defaults even though variant=en was read before
    // it.
    const Config loaded = load_config(file, &error);
    ASSERT_FALSE(error.empty());
    ASSERT_TRUE(save_config(file, loaded, &error)) << error;
    // The first save has already put a well-formed file in place. A second one must leave the
    // .damaged copy alone; with only a single .bak it would overwrite the user's text with
    // defaults.
    ASSERT_TRUE(save_config(file, loaded, &error)) << error;
    EXPECT_EQ(read_text(file), kDefaultsFile);
    EXPECT_EQ(read_text(dir / "launcher.ini.damaged"), mine);
}

TEST(LauncherConfig, FailedSaveLeavesNoTraceAndNamesTheProblem)
{
    TempDir dir;
    // The "file" is a folder: the temporary file is written, the rename fails, nothing stays.
    std::filesystem::create_directory(dir / "launcher.ini");
    std::string error;
    EXPECT_FALSE(save_config(dir / "launcher.ini", Config{}, &error));
    // rfind from position 0 can match only at the start, which makes this a prefix test. The
    // reason after the prefix is left unchecked.
    EXPECT_EQ(error.rfind("cannot replace " + (dir / "launcher.ini").string() + ": ", 0), 0u) << error;
    EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{"launcher.ini"});

    // A parent that is a regular file cannot be created.
    write_text(dir / "plain", "x");
    // error still holds the first message here, and a failed save has to replace it rather than
    // append to it.
    EXPECT_FALSE(save_config(dir / "plain" / "launcher.ini", Config{}, &error));
    EXPECT_EQ(error.rfind("cannot create " + (dir / "plain").string() + ": ", 0), 0u) << error;
}

// A line feed inside a value would write a second key into the file.
TEST(LauncherConfig, ValuesWithLineFeedsAreRefused)
{
    // The first two values would add a working key=value line. The .z64 remainder would be a line
    // without =, which makes a later load drop everything, and the lone line feed would only add a
    // blank line; all are refused alike.
    const std::pair<const char*, std::function<void(Config&)>> cases[] = {
        {"graphics_api", [](Config& c) { c.graphics_api = "Vulkan\nvariant=en"; }},
        {"game_en", [](Config& c) { c.game_en = "bin/x\nfullscreen=1"; }},
        {"jp_rom", [](Config& c) { c.jp_rom = "dump\n.z64"; }},
        {"config_dir", [](Config& c) { c.config_dir = "\n"; }},
    };
    for (const auto& [key, change] : cases) {
        SCOPED_TRACE(key);
        TempDir dir;
        const auto file = dir / "launcher.ini";
        write_text(file, "audio_volume=10\n");
        Config config;
        change(config);
        std::string error;
        EXPECT_FALSE(save_config(file, config, &error));
        EXPECT_EQ(error, std::string("value of ") + key + " contains a line feed");
        // The refusal comes before the existing file is touched: its text is unchanged and no
        // backup is made.
        EXPECT_EQ(read_text(file), "audio_volume=10\n");
        EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{"launcher.ini"});
    }
}

TEST(LauncherConfig, ParsesIntegersLikeTheStandardConversion)
{
    // Leading spaces and a plus sign are accepted, and reading stops at the first character that
    // is not a digit.
    EXPECT_EQ(parse_int_prefix("  +42xyz"), 42);
    EXPECT_EQ(parse_int_prefix("-3"), -3);
    EXPECT_EQ(parse_int_prefix("2147483647"), 2147483647);
    // One more than the largest 32-bit int gives no value, neither wrapped nor cut to the limit.
    EXPECT_EQ(parse_int_prefix("2147483648"), std::nullopt);
    EXPECT_EQ(parse_int_prefix("x"), std::nullopt);
    EXPECT_EQ(parse_int_prefix(""), std::nullopt);
}

} // namespace
} // namespace tezo_launcher
