// The launcher program run as users run it: options, messages, exit statuses, the dry run and the
// command-line launch of a stand-in game program.
#include "boot_checksum.h"
#include "synthetic_roms.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace launcher_test;

// Compared byte for byte with the program's output, so a change of wording in the launcher must be
// made here as well. The 21 lines are three of heading and 18 options, a number
// HelpPrintsTheUsageExactly checks on its own.
const char* const kUsage =
    "Usage: tezo-launcher [options]\n"
    "\n"
    "Options:\n"
    "  --config PATH       Launcher config file (default ~/.config/tezo-recomp/launcher.ini)\n"
    "  --variant jp|en     Select game variant\n"
    "  --jp-rom PATH       Original Japanese ROM\n"
    "  --en-rom PATH       Canonical English ROM (or generation target)\n"
    "  --ips PATH          English IPS patch\n"
    "  --game-jp PATH      Japanese recomp executable\n"
    "  --game-en PATH      English recomp executable\n"
    "  --fullscreen        Request fullscreen on launch\n"
    "  --windowed          Request windowed mode\n"
    "  --integer-scaling   Request integer scaling\n"
    "  --stretch           Request stretched scaling\n"
    "  --volume N          Audio volume 0..100\n"
    "  --graphics API      Auto, D3D12, or Vulkan\n"
    "  --make-en           Generate canonical EN ROM from JP + IPS when needed\n"
    "  --dry-run           Print the launch plan and exit\n"
    "  --save-config       Save overrides to the config file\n"
    "  --no-gui            Use the command-line flow instead of SDL UI\n"
    "  --help              Show this help\n";

std::map<std::string, std::string> parse_record(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Without a final line feed, end is npos and the count stays far larger than the text;
        // substr cuts it to what is left.
        const std::string line = text.substr(start, end - start);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) {
            values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return values;
}

// Runs the real program in a folder tree of its own: HOME is home() and the working folder is
// work(), so the default config file and relative paths stay inside dir_ and the user's own
// settings play no part.
class LauncherCommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(home());
        fs::create_directories(work());
    }
    fs::path home() const { return dir_ / "home"; }
    fs::path work() const { return dir_ / "work"; }
    // The default place the usage text names. SetUp does not create it, so a test can take its
    // existence as proof that the launcher saved.
    fs::path config_file() const { return home() / ".config" / "tezo-recomp" / "launcher.ini"; }
    // The name and folder are among those the launcher searches, so a test that calls this needs
    // no --jp-rom.
    void put_jp_rom() const { write_bytes(work() / "tezo.j1.z64", japanese_image()); }

    // An environment entry without a value removes that variable for the child, which differs from
    // setting it to an empty string.
    ProcessResult run(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {},
                      const char* program = LAUNCHER_TEST_PROGRAM) const
    {
        args.insert(args.begin(), program);
        ProcessOptions options;
        options.cwd = work();
        options.env = std::move(env);
        // try_emplace leaves an entry the caller gave, so a test can replace HOME or, with
        // std::nullopt, take it away.
        options.env.try_emplace("HOME", home().string());
        return run_process(args, options);
    }

    // The whole text of a dry run, in the launcher's order. Tests compare the full string, so an
    // extra, missing or moved line fails too. The switches are passed as the text "0" or "1" that
    // the game gets.
    std::string dry_run_text(const std::string& variant, const fs::path& rom, const std::string& config_dir,
                             const std::string& fullscreen, const std::string& scaling, const std::string& volume,
                             const std::string& graphics, const fs::path& program) const
    {
        return "variant=" + variant + "\nTEZO_LAUNCHER=1\nTEZO_VARIANT=" + variant + "\nTEZO_ROM=" + rom.string() +
               "\nTEZO_CONFIG_DIR=" + config_dir + "\nTEZO_FULLSCREEN=" + fullscreen +
               "\nTEZO_INTEGER_SCALING=" + scaling + "\nTEZO_AUDIO_VOLUME=" + volume +
               "\nTEZO_GRAPHICS_API=" + graphics + "\nexec=" + program.string() + "\n";
    }

    TempDir dir_;
};

TEST_F(LauncherCommandLine, HelpPrintsTheUsageExactly)
{
    const ProcessResult r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
    // Every option's description starts in the 23rd column.
    std::size_t start = 0, lines = 0;
    while (start < r.out.size()) {
        const std::size_t end = r.out.find('\n', start);
        const std::string line = r.out.substr(start, end - start);
        if (line.rfind("  --", 0) == 0) {
            // Index 22 is the 23rd column. The blank required at 21 shows that the description
            // begins there and does not merely run through it.
            EXPECT_NE(line[22], ' ') << line;
            EXPECT_EQ(line[21], ' ') << line;
        }
        ++lines;
        start = end + 1;
    }
    EXPECT_EQ(lines, 21u);
}

// What one command line must give. Standard output is either the exact usage text or empty, so a
// flag is enough to describe it.
struct ErrorCase {
    std::vector<std::string> args;
    std::string err;
    bool usage_on_stdout;
    int status;
};

TEST_F(LauncherCommandLine, OptionErrorsAndTheirStatuses)
{
    // Options are taken from left to right and the first that ends the run decides: --bogus before
    // --help is an error, --help before --bogus ends with 0. An option that needs a value takes
    // the next argument whatever it looks like, so --help after --jp-rom is a file name. Variant
    // names are matched with their case, so "JP" is refused where "jp" is taken.
    std::vector<ErrorCase> cases = {
        {{"--bogus"}, "Unknown option: --bogus\n", true, 1},
        {{""}, "Unknown option: \n", true, 1},
        {{"--bogus", "--help"}, "Unknown option: --bogus\n", true, 1},
        {{"--windowed", "--help", "--bogus"}, "", true, 0},
        {{"--variant", "JP"}, "Invalid variant: JP\n", false, 1},
        {{"--variant", "english"}, "Invalid variant: english\n", false, 1},
        {{"--volume", "x"}, "Invalid volume: x\n", false, 1},
        {{"--volume", "99999999999"}, "Invalid volume: 99999999999\n", false, 1},
        {{"--jp-rom", "--help", "--dry-run"},
         "Cannot prepare launch: Japanese ROM missing or wrong size: --help (no such file)\n", false, 1},
    };
    // The nine options that take a value, each placed last so that nothing follows it. The valid
    // --fullscreen in front shows that the error is found past the first argument too.
    for (const char* option : {"--config", "--variant", "--jp-rom", "--en-rom", "--ips", "--game-jp", "--game-en",
                               "--volume", "--graphics"}) {
        cases.push_back({{"--fullscreen", option}, std::string("Missing value for ") + option + "\n", false, 1});
    }
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const ProcessResult r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.usage_on_stdout ? kUsage : "");
    }
    EXPECT_FALSE(fs::exists(config_file())); // no error road saves anything
}

TEST_F(LauncherCommandLine, DryRunPrintsThePlan)
{
    put_jp_rom();
    const std::string args_game = STAND_IN_GAME;
    const ProcessResult r = run({"--game-jp", args_game, "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The ROM is found by the search, whose working folder is ".", and the plan makes the path
    // absolute without tidying it; hence the "./" inside. The values "0", "1", "100" and "Auto"
    // are the defaults, as no option here changes them.
    EXPECT_EQ(r.out, dry_run_text("jp", work() / "./tezo.j1.z64", (home() / ".config/tezo-recomp/launcher/jp").string(),
                                  "0", "1", "100", "Auto", STAND_IN_GAME));
    EXPECT_EQ(run({"--game-jp", args_game, "--no-gui", "--dry-run"}).out, r.out); // dry run wins

    // --config settles where the settings file is, yet the plan also needs a folder for the game's
    // own configuration. That one comes from config_dir or HOME, and with neither the launch
    // cannot be prepared. The odd volume and graphics values are accepted and are not what fails.
    const ProcessResult changed =
        run({"--game-jp", args_game, "--fullscreen", "--stretch", "--volume", "40x", "--graphics", "Foo", "--config",
             "other.ini", "--dry-run"},
            {{"HOME", std::nullopt}});
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.err, "Cannot prepare launch: set config_dir or HOME\n");

    // A volume is read as a leading number and then clamped to 0..100: "250" gives 100, "-3" gives
    // 0, "40x" stops at the x and gives 40, and " +7" gives 7. Text with no number at all, such as
    // "x", is refused in OptionErrorsAndTheirStatuses.
    for (const auto& [given, want] : std::vector<std::pair<std::string, std::string>>{
             {"250", "100"}, {"-3", "0"}, {"40x", "40"}, {" +7", "7"}}) {
        const ProcessResult v = run({"--game-jp", args_game, "--volume", given, "--fullscreen", "--stretch",
                                     "--graphics", "Foo", "--dry-run"});
        // The line feed belongs to the searched text; without it a wanted "7" would also be found
        // in "70".
        EXPECT_NE(v.out.find("TEZO_AUDIO_VOLUME=" + want + "\n"), std::string::npos) << given;
        EXPECT_NE(v.out.find("TEZO_FULLSCREEN=1\nTEZO_INTEGER_SCALING=0\n"), std::string::npos);
        // A graphics name on the command line goes to the game as given; it is the reading of a
        // config file that turns an unknown one into Auto, as SavedSettingsAndWarnings shows.
        EXPECT_NE(v.out.find("TEZO_GRAPHICS_API=Foo\n"), std::string::npos);
    }
}

// The command-line road ends in the game program: the stand-in records what it was given.
// Output that cannot be written is a failure, not a success.
TEST_F(LauncherCommandLine, UnwritableOutputEndsWithStatusOne)
{
    put_jp_rom();
    // Both roads that end by printing to standard output, the usage and the plan.
    const std::vector<std::vector<std::string>> cases = {{"--help"}, {"--game-jp", STAND_IN_GAME, "--dry-run"}};
    for (const std::vector<std::string>& args : cases) {
        std::vector<std::string> argv = args;
        argv.insert(argv.begin(), LAUNCHER_TEST_PROGRAM);
        ProcessOptions options;
        options.cwd = work();
        options.env.try_emplace("HOME", home().string());
        // On Linux each write to this device fails with "no space left". Buffered output may meet
        // that error only when it is flushed, so the launcher has to look at the result of the
        // flush before it reports success.
        options.stdout_file = "/dev/full";
        const ProcessResult r = run_process(argv, options);
        EXPECT_EQ(r.status, 1) << args.front() << "\n" << r.err;
        EXPECT_NE(r.err.find("Cannot write the output: "), std::string::npos) << r.err;
    }
}

TEST_F(LauncherCommandLine, NoGuiStartsTheGameWithEveryVariable)
{
    put_jp_rom();
    const fs::path record = dir_ / "record.txt";
    const ProcessResult r =
        run({"--game-jp", STAND_IN_GAME, "--windowed", "--volume", "55", "--graphics", "Vulkan", "--no-gui"},
            {{"TEZO_STAND_IN_RECORD", record.string()}, {"TEZO_ROM", "/not/a/rom.z64"}});
    ASSERT_EQ(r.status, 0) << r.err;
    // The lookups below use at(), which throws for a missing key, so a variable the game did not
    // receive fails the test.
    const auto got = parse_record(read_text(record));
    // The program name alone: settings reach the game through the environment, and none of the
    // launcher's options are passed on.
    EXPECT_EQ(got.at("argc"), "1");
    EXPECT_EQ(got.at("argv0"), STAND_IN_GAME);
    EXPECT_EQ(got.at("TEZO_LAUNCHER"), "1");
    EXPECT_EQ(got.at("TEZO_VARIANT"), "jp");
    EXPECT_EQ(got.at("TEZO_ROM"), (work() / "./tezo.j1.z64").string()); // the plan's, not the inherited one
    EXPECT_EQ(got.at("TEZO_CONFIG_DIR"), (home() / ".config/tezo-recomp/launcher/jp").string());
    EXPECT_EQ(got.at("TEZO_FULLSCREEN"), "0");
    EXPECT_EQ(got.at("TEZO_INTEGER_SCALING"), "1");
    EXPECT_EQ(got.at("TEZO_AUDIO_VOLUME"), "55");
    EXPECT_EQ(got.at("TEZO_GRAPHICS_API"), "Vulkan");
    EXPECT_EQ(got.at("cwd"), work().string());
}

TEST_F(LauncherCommandLine, FailedExecIsReported)
{
    put_jp_rom();
    const fs::path game = dir_ / "broken-game";
    // The file exists and will be executable, so it gets past checks of the path. The kernel then
    // looks for the interpreter named here and reports "no such file" for that, so the failure
    // comes from exec itself.
    write_text(game, "#!/nonexistent/interpreter\n");
    ::chmod(game.c_str(), 0755);
    const ProcessResult r = run({"--game-jp", game.string(), "--no-gui"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "execvp failed: No such file or directory\n");
}

// Every option reaches its field, and for a repeated setting the last one wins.
TEST_F(LauncherCommandLine, EveryOptionReachesTheSavedRecord)
{
    put_jp_rom();
    write_text(work() / "my.ips", "PATCH not examined here");
    const ProcessResult r =
        run({"--variant", "en", "--variant", "Japanese", "--jp-rom", "tezo.j1.z64", "--en-rom", "made.z64", "--ips",
             "my.ips", "--game-jp", STAND_IN_GAME, "--game-en", "other-en", "--fullscreen", "--windowed", "--stretch",
             "--integer-scaling", "--volume", "50", "--volume", "7", "--graphics", "D3D12", "--graphics", "Vulkan",
             "--config", "first.ini", "--config", "second.ini", "--save-config", "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Paths are saved as they were typed, relative ones included, while the plan below shows the
    // ROM path made absolute. Of each opposed pair the later option counts: --windowed gives 0,
    // --integer-scaling gives 1.
    EXPECT_EQ(read_text(work() / "second.ini"), "# TEZO launcher configuration\n"
                                                "variant=jp\n"
                                                "jp_rom=tezo.j1.z64\n"
                                                "en_rom=made.z64\n"
                                                "ips_patch=my.ips\n"
                                                "game_jp=" STAND_IN_GAME "\n"
                                                "game_en=other-en\n"
                                                "config_dir=\n"
                                                "fullscreen=0\n"
                                                "integer_scaling=1\n"
                                                "audio_volume=7\n"
                                                "graphics_api=Vulkan\n"
                                                "skip_launcher=0\n");
    // The last --config alone is written; the earlier one leaves no file behind.
    EXPECT_FALSE(fs::exists(work() / "first.ini"));
    EXPECT_EQ(r.out, dry_run_text("jp", work() / "tezo.j1.z64", (home() / ".config/tezo-recomp/launcher/jp").string(),
                                  "0", "1", "7", "Vulkan", STAND_IN_GAME));
}

TEST_F(LauncherCommandLine, PlanAndSaveFailures)
{
    ProcessResult r = run({"--dry-run"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot prepare launch: Japanese ROM missing or wrong size: input/tezo.j1.z64 (no such file)\n");

    // A plain file stands where the config folder should be, so creating that folder must fail.
    write_text(dir_ / "plain", "x");
    // There is still no ROM, yet the error is about saving: the settings are saved before the plan
    // is made.
    r = run({"--config", (dir_ / "plain" / "launcher.ini").string(), "--save-config", "--dry-run"});
    EXPECT_EQ(r.status, 1);
    // Only the start is compared, because the system's own error text follows it.
    EXPECT_EQ(r.err.rfind("Cannot save config: cannot create " + (dir_ / "plain").string() + ": ", 0), 0u) << r.err;

    // Written as it is, this value would put a second line, variant=en, into the file and change
    // another setting at the next start. The save is refused before a file is created.
    r = run({"--graphics", "Vulkan\nvariant=en", "--save-config", "--dry-run"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot save config: value of graphics_api contains a line feed\n");
    EXPECT_FALSE(fs::exists(config_file()));

}

TEST_F(LauncherCommandLine, SavedSettingsAndWarnings)
{
    put_jp_rom();
    fs::create_directories(config_file().parent_path());
    // The first line is valid and the second is not. The saved file below has variant=jp, so one
    // broken line makes the launcher drop the whole file and start from the defaults.
    const std::string malformed = "variant=en\nthis line is broken\n";
    write_text(config_file(), malformed);

    ProcessResult r = run({"--game-jp", STAND_IN_GAME, "--graphics", "Foo", "--volume", "30", "--save-config",
                           "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Config warning: " + config_file().string() + ":2: expected key=value\n");
    const std::string saved = read_text(config_file());
    EXPECT_NE(saved.find("variant=jp\njp_rom=./tezo.j1.z64\n"), std::string::npos) << saved; // discovered
    EXPECT_NE(saved.find("game_jp=" STAND_IN_GAME "\n"), std::string::npos);
    EXPECT_NE(saved.find("audio_volume=30\ngraphics_api=Foo\n"), std::string::npos);
    EXPECT_EQ(read_text(config_file().string() + ".damaged"), malformed); // the user's text survives

    // The saved "Foo" reads back as Auto with a warning; the run goes on.
    r = run({"--dry-run"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Config warning: invalid graphics_api: Foo\n");
    EXPECT_NE(r.out.find("TEZO_GRAPHICS_API=Auto\nexec=" STAND_IN_GAME "\n"), std::string::npos) << r.out;

    // --config last: the default file is read first, then the option pass complains.
    r = run({"--config"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Config warning: invalid graphics_api: Foo\nMissing value for --config\n");
}

TEST_F(LauncherCommandLine, TezoRomAndMakingTheEnglishRom)
{
    const fs::path launch_dir = dir_ / "launch";
    const fs::path patch_dir = dir_ / "patches";
    fs::create_directories(launch_dir);
    fs::create_directories(patch_dir / "patches");
    write_bytes(dir_ / "my jp dump.z64", japanese_image());
    // The launcher looks for this name in a "patches" folder below TEZO_PATCH_DIR, which is why
    // the directory is nested.
    write_bytes(patch_dir / "patches" / "Tezoe_v1_z64.ips", english_patch());

    // TEZO_ROM names the Japanese ROM; the command line still picks English, which is made.
    ProcessResult r = run({"--variant", "en", "--game-en", STAND_IN_GAME, "--en-rom", "made/tezo.en.z64",
                           "--make-en", "--save-config", "--dry-run"},
                          {{"TEZO_ROM", (dir_ / "my jp dump.z64").string()},
                           {"TEZO_PATCH_DIR", patch_dir.string()}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dry_run_text("en", work() / "made/tezo.en.z64",
                                  (home() / ".config/tezo-recomp/launcher/en").string(), "0", "1", "100", "Auto",
                                  STAND_IN_GAME));
    // Compared inside EXPECT_TRUE, so a failure does not print two images of more than 8 MiB each.
    EXPECT_TRUE(read_bytes(work() / "made/tezo.en.z64") == english_image());
    const std::string saved = read_text(config_file());
    // Paths found through the environment are saved as well, so later runs without these variables
    // still know the ROM and the patch.
    EXPECT_NE(saved.find("jp_rom=" + (dir_ / "my jp dump.z64").string() + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ips_patch=" + (patch_dir / "patches" / "Tezoe_v1_z64.ips").string() + "\n"),
              std::string::npos);

    // Without --make-en an invalid English ROM is not made.
    fs::remove_all(work() / "made");
    r = run({"--variant", "en", "--en-rom", "made/tezo.en.z64", "--dry-run"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot prepare launch: English ROM is invalid; use --make-en or the Generate button\n");
    // Not even the target folder may appear, which shows that the refusal comes before any step of
    // the generation.
    EXPECT_FALSE(fs::exists(work() / "made"));

    // TEZO_LAUNCH_DIR: an English ROM found there is used as is.
    write_bytes(launch_dir / "english.z64", english_image());
    // The English ROM made earlier was removed, so the path in use no longer leads to a valid file
    // and the search has to supply one. It takes english.z64, a name that is neither the default
    // nor given in an option.
    r = run({"--variant", "English", "--game-en", STAND_IN_GAME, "--dry-run"},
            {{"TEZO_LAUNCH_DIR", launch_dir.string()}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("TEZO_ROM=" + (launch_dir / "english.z64").string() + "\n"), std::string::npos) << r.out;
}

// No options: the menu road. When SDL's video cannot start, the run ends with 1 and says what to do.
TEST_F(LauncherCommandLine, MenuWhoseVideoCannotStartFailsSetUp)
{
    // SDL fails at once on a driver name it does not know, so the result is the same with or
    // without a display on the machine.
    const ProcessResult r = run({}, {{"SDL_VIDEODRIVER", "no-such-driver"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("SDL_Init failed: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nNo display found: set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland)"), std::string::npos)
        << r.err;
    // One line for SDL's reason and one for the advice, with nothing after them.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2);
}

// Started as a user without any display: no invisible menu on an off-screen driver, but the
// reason and what to do, at once.
TEST_F(LauncherCommandLine, WithoutADisplayTheMenuEndsAtOnce)
{
    ProcessOptions options;
    options.cwd = work();
    // An entry without a value takes the variable out of the child's environment, so a desktop
    // session or a driver chosen for the test run cannot reach the launcher.
    options.env = {{"HOME", home().string()},
                   {"DISPLAY", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"SDL_VIDEODRIVER", std::nullopt}};
    // A menu started on an invisible driver would wait for keys without end; the limit turns that
    // into a failure instead of a test that hangs.
    options.timeout = std::chrono::seconds(10);
    const ProcessResult r = run_process({LAUNCHER_TEST_PROGRAM}, options);
    ASSERT_FALSE(r.timed_out) << "still running after 10 s\n" << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("SDL_Init failed: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No display found: set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to a running display, "
                         "or use --dry-run to print the launch plan without one.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

// Pseudo-random bytes of the Japanese ROM's size, no ROM header.
Bytes random_image()
{
    Bytes b(0x800000);
    // A fixed start value gives the same bytes in every run, so the checksum in a failure message
    // can be compared between runs.
    uint32_t state = 0x9e3779b9u;
    for (uint8_t& byte : b) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat soon: its lowest
        // byte comes round every 256 steps.
        byte = static_cast<uint8_t>(state >> 24);
    }
    return b;
}

// The two words in the form the verifier's message uses: lower-case hex, eight digits each, one
// blank between. They need 17 characters and the terminating zero.
std::string pair_text(const tezo_launcher::BootChecksum& sum)
{
    char text[32];
    std::snprintf(text, sizeof text, "%08x %08x", sum.crc1, sum.crc2);
    return text;
}

// What the command-line launch says about each kind of wrong ROM: the first thing wrong, in the
// order file, build, checksum.
TEST_F(LauncherCommandLine, RomMessagesNameTheFirstProblem)
{
    const Bytes random = random_image();
    write_bytes(work() / "empty.z64", Bytes{});
    write_bytes(work() / "random.z64", random);
    write_bytes(dir_ / "good.z64", japanese_image()); // outside the search: the test build would take it
    fs::create_directories(work() / "folder.z64");
    const std::string expected = " (expected " + pair_text(tezo_launcher::boot_checksum(japanese_image())) + ")";
    const std::string no_setting =
        "Japanese ROM refused: this build has no expected boot checksum (set TEZO_JP_BOOT_CRC)";
    // program selects the build: LAUNCHER_TEST_PROGRAM expects the checksum of the synthetic
    // Japanese image, while LAUNCHER_UNSET_PROGRAM has no expected checksum.
    struct Case {
        const char* what;
        const char* program;
        std::vector<std::string> args;
        std::string message;
    };
    // The order shows where two things are wrong at once. A missing file gives the same message in
    // both builds, so the file is examined before the build's setting; a file of the right size in
    // the unset build gets the setting message, so no checksum is compared. The last case passes
    // both steps and fails on the checksum. 0x800000 bytes appear as 8,388,608.
    const Case cases[] = {
        {"no ROM", LAUNCHER_TEST_PROGRAM, {}, "Japanese ROM missing or wrong size: input/tezo.j1.z64 (no such file)"},
        {"no ROM, unset build", LAUNCHER_UNSET_PROGRAM, {},
         "Japanese ROM missing or wrong size: input/tezo.j1.z64 (no such file)"},
        {"missing path", LAUNCHER_TEST_PROGRAM, {"--jp-rom", "none.z64"},
         "Japanese ROM missing or wrong size: none.z64 (no such file)"},
        {"missing path, unset build", LAUNCHER_UNSET_PROGRAM, {"--jp-rom", "none.z64"},
         "Japanese ROM missing or wrong size: none.z64 (no such file)"},
        {"zero bytes", LAUNCHER_UNSET_PROGRAM, {"--jp-rom", "empty.z64"},
         "Japanese ROM missing or wrong size: empty.z64 (0 bytes; 8,388,608 expected)"},
        {"a folder", LAUNCHER_TEST_PROGRAM, {"--jp-rom", "folder.z64"},
         "Japanese ROM missing or wrong size: folder.z64 (a folder, not a file)"},
        {"random 8 MiB, unset build", LAUNCHER_UNSET_PROGRAM, {"--jp-rom", "random.z64"}, no_setting},
        {"the right ROM, unset build", LAUNCHER_UNSET_PROGRAM, {"--jp-rom", (dir_ / "good.z64").string()}, no_setting},
        {"random 8 MiB", LAUNCHER_TEST_PROGRAM, {"--jp-rom", "random.z64"},
         "Japanese ROM CIC mismatch: " + pair_text(tezo_launcher::boot_checksum(random)) + expected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--game-jp", STAND_IN_GAME, "--no-gui"});
        const ProcessResult r = run(args, {{"TEZO_STAND_IN_RECORD", (dir_ / "record.txt").string()}}, c.program);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Cannot prepare launch: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(dir_ / "record.txt"));
    }
}

// One ROM in the three byte orders: the launcher takes z64 order only, and says which order it
// found in the others.
TEST_F(LauncherCommandLine, ByteOrdersOfOneRom)
{
    write_bytes(dir_ / "rom.z64", japanese_image());
    // Reordering keeps the size, so both converted files pass the size test and are refused by the
    // checksum.
    write_bytes(dir_ / "rom.v64", to_v64(japanese_image()));
    write_bytes(dir_ / "rom.n64", to_n64(japanese_image()));
    const std::string expected = " (expected " + pair_text(tezo_launcher::boot_checksum(japanese_image())) + ")";
    const std::pair<const char*, const char*> refused[] = {
        {"rom.v64", "byte-swapped (.v64)"},
        {"rom.n64", "little-endian (.n64)"},
    };
    for (const auto& [name, order] : refused) {
        SCOPED_TRACE(name);
        // The launcher sums the bytes as they lie in the file, so the expected "found" pair is
        // computed from the reordered image and not from the original.
        const Bytes image = read_bytes(dir_ / name);
        const ProcessResult r = run({"--jp-rom", (dir_ / name).string(), "--game-jp", STAND_IN_GAME, "--no-gui"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Cannot prepare launch: Japanese ROM CIC mismatch: " +
                             pair_text(tezo_launcher::boot_checksum(image)) + expected + "\nThe file is a " + order +
                             " dump; the launcher takes z64 (big-endian) order only: convert it to a .z64 file.\n");
    }
    // The same image in z64 order must start the game, which shows that the byte order alone
    // caused the two refusals.
    const fs::path record = dir_ / "record.txt";
    const ProcessResult r = run({"--jp-rom", (dir_ / "rom.z64").string(), "--game-jp", STAND_IN_GAME, "--no-gui"},
                                {{"TEZO_STAND_IN_RECORD", record.string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_text(record).find("TEZO_ROM=" + (dir_ / "rom.z64").string() + "\n"), std::string::npos);
}

// Started from elsewhere (or through a link), the launcher searches its own folder and the one
// above it for ROMs, and finds the game program beside itself.
TEST_F(LauncherCommandLine, FindsRomAndProgramAroundItsOwnFolder)
{
    const fs::path app = dir_ / "app";
    fs::create_directories(app / "bin");
    // A copy is needed because the search starts from the folder of the running program; the
    // build's own folder must not take part.
    fs::copy_file(LAUNCHER_TEST_PROGRAM, app / "bin" / "tezo-launcher");
    fs::copy_file(STAND_IN_GAME, app / "bin" / "tezo-jp");
    // Neither the default file name nor the launcher's own folder: the ROM is found by its
    // extension, one level above the program.
    write_bytes(app / "Falvane - Brenholt Ilvora (Japan).z64", japanese_image());
    // The link lies in dir_, where there is no ROM and no game. The run through it succeeds only
    // if the launcher follows the link to its real folder.
    fs::create_symlink(app / "bin" / "tezo-launcher", dir_ / "link-to-launcher");

    for (const fs::path& program : {app / "bin" / "tezo-launcher", dir_ / "link-to-launcher"}) {
        SCOPED_TRACE(program.string());
        const ProcessResult r = run({"--dry-run"}, {}, program.c_str());
        ASSERT_EQ(r.status, 0) << r.err;
        // The working folder holds no ROM and no option names one, so both paths in the plan must
        // come from the launcher's place. The expected text is the same for the direct start and
        // the link.
        EXPECT_EQ(r.out, dry_run_text("jp", app / "Falvane - Brenholt Ilvora (Japan).z64",
                                      (home() / ".config/tezo-recomp/launcher/jp").string(), "0", "1", "100", "Auto",
                                      app / "bin" / "tezo-jp"));
    }
}

} // namespace
