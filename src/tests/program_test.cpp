// The game program as a user starts it: exit statuses, the stored ROM, no display, fatal errors,
// and closing the window (under the test run's Xvfb display, with lavapipe and the validation
// layer).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <map>
#include <optional>
#include <thread>

#include "guest_fixture.h"
#include "tezo_test/x_server.h"
#include "x11_close.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& p, const std::vector<uint8_t>& d) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
}

// A cartridge image the test game boots: header, then the code MiB the runtime copies.
std::vector<uint8_t> make_rom(uint8_t seed) {
    std::vector<uint8_t> rom(0x102000, seed);
    const uint8_t header[] = {0x80, 0x37, 0x12, 0x40};
    std::copy(std::begin(header), std::end(header), rom.begin());
    const char name[] = "Falvane";
    std::copy(name, name + 7, rom.begin() + 0x20);
    return rom;
}

std::string hex(uint64_t v) {
    char t[24];
    std::snprintf(t, sizeof t, "%016llX", static_cast<unsigned long long>(v));
    return t;
}

// Waits inside a test only end a hang: each may take what is left of the test's own time limit
// (CTest's, given to the build as TEZO_TEST_TIME_LIMIT_SECONDS) less a margin kept for reporting,
// so a slow run on a loaded machine is never a failing one.
class TestClock {
public:
    void start() { start_ = steady_clock::now(); }
    milliseconds left() const {
        const auto end = start_ + seconds(TEZO_TEST_TIME_LIMIT_SECONDS) - seconds(TEZO_TEST_TIME_LIMIT_SECONDS / 10);
        return std::max(duration_cast<milliseconds>(end - steady_clock::now()), milliseconds(0));
    }

private:
    steady_clock::time_point start_ = steady_clock::now();
};

TestClock g_clock;

// One run of a program with its output in files.
class Process {
public:
    Process(const std::string& program, const std::map<std::string, std::string>& overrides, const fs::path& dir) {
        out_ = dir / "stdout.txt";
        err_ = dir / "stderr.txt";
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            const size_t eq = kv.find('=');
            if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        env["TEZO_NO_MESSAGE_BOX"] = "1";
        env["TEZO_VULKAN_VALIDATION"] = "1";
        env["SDL_AUDIODRIVER"] = "dummy";
        // The Vulkan driver is unloaded at exit, so what it leaks is reported without a library
        // name and cannot be told from ours; the shell's own leaks are checked by its unit tests.
        env["ASAN_OPTIONS"] = "detect_leaks=0";
        for (const char* k : {"TEZO_ROM", "TEZO_CONFIG_DIR", "TEZO_FULLSCREEN", "TEZO_GRAPHICS_API"}) env.erase(k);
        for (const auto& [k, v] : overrides) {
            if (v == "<unset>")
                env.erase(k);
            else
                env[k] = v;
        }
        std::vector<std::string> strings;
        for (const auto& [k, v] : env) strings.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& s : strings) envp.push_back(s.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Exit status; -1, with a failure naming `what`, when it did not end within `limit` (by
    // default what is left of the test's time).
    int wait(const std::string& what, std::optional<milliseconds> limit = std::nullopt) {
        const milliseconds allowed = limit.value_or(g_clock.left());
        const auto end = steady_clock::now() + allowed;
        do {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(milliseconds(5));
        } while (steady_clock::now() < end);
        ADD_FAILURE() << "ran out of time (" << allowed.count() << " ms) waiting for the program to end: " << what
                      << "\n" << stderr_text();
        return -1;
    }
    // True once `text` is on stderr; false, with a failure naming `what`, when the program ended
    // without it or the test's time ran out first.
    bool wait_for_stderr(const std::string& text, const std::string& what) {
        const milliseconds allowed = g_clock.left();
        const auto end = steady_clock::now() + allowed;
        do {
            if (stderr_text().find(text) != std::string::npos) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                if (stderr_text().find(text) != std::string::npos) return true;
                ADD_FAILURE() << "the program ended before " << what << " (\"" << text << "\")\n" << stderr_text();
                return false;
            }
            std::this_thread::sleep_for(milliseconds(10));
        } while (steady_clock::now() < end);
        ADD_FAILURE() << "ran out of time (" << allowed.count() << " ms) waiting for " << what << " (\"" << text
                      << "\")\n" << stderr_text();
        return false;
    }
    // True once the program has ended (its status is then lost to `wait`).
    bool ended() {
        if (!exited_ && ::waitpid(pid_, nullptr, WNOHANG) == pid_) exited_ = true;
        return exited_;
    }
    std::string stderr_text() const { return read_text(err_); }
    std::string stdout_text() const { return read_text(out_); }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    fs::path out_, err_;
};

// The window id xdotool finds for a title among the windows of one process, or 0, with a failure,
// when none shows within the test's time: other tests' programs on the same display open windows
// of the same title, and a search can come back empty while windows come and go on the display,
// so it is repeated.
unsigned long find_window(const std::string& title, pid_t pid) {
    const std::string command =
        "xdotool search --all --pid " + std::to_string(pid) + " --name '" + title + "' 2>/dev/null";
    const milliseconds allowed = g_clock.left();
    const auto limit = steady_clock::now() + allowed;
    do {
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            unsigned long id = 0;
            const bool found = std::fscanf(pipe, "%lu", &id) == 1;
            ::pclose(pipe);
            if (found && id != 0) return id;
        }
        std::this_thread::sleep_for(milliseconds(20));
    } while (steady_clock::now() < limit);
    ADD_FAILURE() << "ran out of time (" << allowed.count() << " ms) waiting for the window \"" << title << "\"";
    return 0;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override { g_clock.start(); }
    fs::path config() const { return dir.path / "config"; }
    fs::path stored() const { return config() / "tezo_jp.z64"; }
    tezo::test::TempDir dir;
    const std::vector<uint8_t> rom = make_rom(0);
    const std::string rom_hash = hex(XXH3_64bits(rom.data(), rom.size()));
};

}  // namespace

TEST_F(Program, BuildWithoutRomHashRefusesEveryRom) {
    const struct {
        const char* program;
        const char* variant;
        const char* setting;
        const char* stored;
    } programs[] = {{TEZO_JP_PROGRAM, "jp", "TEZO_JP_ROM_XXH3", "tezo_jp.z64"}, {TEZO_EN_PROGRAM, "en", "TEZO_EN_ROM_XXH3", "tezo_en.z64"}};
    for (const auto& v : programs) {
        SCOPED_TRACE(v.program);
        fs::create_directories(config());
        write_bytes(config() / v.stored, rom);
        Process p(v.program, {{"TEZO_CONFIG_DIR", config().string()}}, dir.path);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.wait("the refusal of a build without the ROM hash"), 1);
        EXPECT_NE(p.stderr_text().find(v.setting), std::string::npos) << p.stderr_text();
        EXPECT_NE(p.stdout_text().find("=== TEZO Recomp Starting ==="), std::string::npos);
        // The hash printed is the one expected, here none.
        EXPECT_NE(p.stdout_text().find(std::string("Variant: ") + v.variant +
                                       "; ROM hash: 0x0000000000000000 (expected XXH3-64 of the ROM; not set in this build)\n"),
                  std::string::npos)
            << p.stdout_text();
    }
}

// The English registration values: with TEZO_ROM unset and no stored copy, input/tezo.en.z64
// becomes tezo_en.z64 in the configuration folder.
TEST_F(Program, EnglishProgramStoresItsDefaultRomAndNamesItsVariant) {
    fs::create_directories(dir.path / "input");
    write_bytes(dir.path / "input" / "tezo.en.z64", rom);
    write_bytes(dir.path / "input" / "tezo.j1.z64", make_rom(7));
    Process p(TEZO_SHELL_TEST_GAME_EN, {{"TEZO_CONFIG_DIR", config().string()}, {"TEZO_ROM", "<unset>"}, {"TEZO_TEST_ROM_XXH3", rom_hash}},
              dir.path);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for_stderr("first frame presented", "the first frame"));
    EXPECT_EQ(read_bytes(config() / "tezo_en.z64"), rom);
    EXPECT_FALSE(fs::exists(config() / "tezo_jp.z64"));
    EXPECT_NE(p.stdout_text().find("ROM: .z64\n"), std::string::npos) << p.stdout_text();
    EXPECT_NE(p.stdout_text().find("Variant: en; ROM hash: 0x" + rom_hash + " (expected XXH3-64 of the ROM)\n"), std::string::npos)
        << p.stdout_text();
    EXPECT_EQ(rom_hash.size(), 16u);
    EXPECT_EQ(rom_hash.find_first_not_of("0123456789ABCDEF"), std::string::npos) << rom_hash;
    const unsigned long window = find_window("Falvane - Recompiled", p.pid());
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(tezo::test::request_close(window));
    EXPECT_EQ(p.wait("the end after the window was closed"), 0) << p.stderr_text();
}

TEST_F(Program, StartUpFailuresExitWithStatusOne) {
    fs::create_directories(dir.path / "plain");
    write_bytes(dir.path / "plain" / "file", {1});
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        const char* message;
    } cases[] = {
        {"no ROM anywhere", {{"TEZO_CONFIG_DIR", config().string()}}, "Error opening stored ROM!"},
        {"configuration folder cannot be made", {{"TEZO_CONFIG_DIR", (dir.path / "plain" / "file" / "x").string()}},
         "Cannot create the configuration directory"},
        {"neither HOME nor TEZO_CONFIG_DIR", {{"HOME", "<unset>"}}, "Set HOME or TEZO_CONFIG_DIR before starting"},
    };
    for (const Case& c : cases) {
        auto env = c.env;
        env["TEZO_TEST_ROM_XXH3"] = rom_hash;
        Process p(TEZO_SHELL_TEST_GAME, env, dir.path);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.wait(std::string("the start-up failure: ") + c.what), 1) << c.what;
        EXPECT_NE(p.stderr_text().find(c.message), std::string::npos) << c.what << "\n" << p.stderr_text();
    }
}

// Started as a user without any display, each game program says so and what to do, at once.
TEST_F(Program, WithoutADisplayEachProgramEndsAtOnce) {
    const std::map<std::string, std::string> no_display = {{"DISPLAY", "<unset>"},
                                                           {"WAYLAND_DISPLAY", "<unset>"},
                                                           {"SDL_VIDEODRIVER", "<unset>"},
                                                           {"TEZO_TEST_ROM_XXH3", rom_hash}};
    for (const char* program : {TEZO_JP_PROGRAM, TEZO_EN_PROGRAM, TEZO_SHELL_TEST_GAME}) {
        SCOPED_TRACE(program);
        Process p(program, no_display, dir.path);
        ASSERT_TRUE(p.started());
        // No fixed bound: an instrumented start on a loaded machine can take tens of seconds; a
        // program that waited for a display would run into the suite's limit.
        EXPECT_EQ(p.wait("the end of a run without a display"), 1);
        const std::string err = p.stderr_text();
        EXPECT_NE(err.find("SDL_Init failed: "), std::string::npos) << err;
        EXPECT_NE(err.find("No display found: set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to a running display "
                           "and start the game again.\n"),
                  std::string::npos)
            << err;
    }
}

// Without a sound card the failed device open is the shell's one line; the ALSA library SDL
// uses prints none of its own.
TEST_F(Program, WithoutASoundCardOneLineSaysSo) {
    if (fs::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound devices";
    fs::create_directories(config());
    write_bytes(stored(), rom);
    Process p(TEZO_SHELL_TEST_GAME,
              {{"TEZO_CONFIG_DIR", config().string()}, {"TEZO_TEST_ROM_XXH3", rom_hash}, {"SDL_AUDIODRIVER", "alsa"}},
              dir.path);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for_stderr("[TEZO/Audio] SDL_OpenAudioDevice(", "the failed audio device open"));
    EXPECT_EQ(p.stderr_text().find("ALSA lib"), std::string::npos) << p.stderr_text();
}

// The window opens on Vulkan, a wrong TEZO_ROM leaves the stored copy alone, and closing the
// window ends the program with status 0.
TEST_F(Program, RunsAndClosesWithTheWindow) {
    fs::create_directories(config());
    write_bytes(stored(), rom);
    write_bytes(dir.path / "wrong.z64", make_rom(7));
    Process p(TEZO_SHELL_TEST_GAME,
              {{"TEZO_CONFIG_DIR", config().string()},
               {"TEZO_ROM", (dir.path / "wrong.z64").string()},
               {"TEZO_TEST_ROM_XXH3", rom_hash}},
              dir.path);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for_stderr("first frame presented", "the first frame"));
    EXPECT_EQ(read_bytes(stored()), rom);
    EXPECT_NE(p.stderr_text().find("is not the expected ROM"), std::string::npos);
    EXPECT_NE(p.stdout_text().find("ROM hash: 0x" + rom_hash + " (expected XXH3-64 of the ROM)\n"), std::string::npos)
        << p.stdout_text();

    const unsigned long window = find_window("Falvane - Recompiled", p.pid());
    ASSERT_NE(window, 0u);

    // F11 twice: fullscreen on, then off; F9: the scaling switch reaches the renderer. The keys are
    // sent to the window itself, so other tests' windows on the display cannot take them.
    const std::string id = std::to_string(window);
    auto press = [&](const char* key, const char* answer) {
        const int rc = std::system(("xdotool key --window " + id + " " + key).c_str());
        EXPECT_EQ(rc, 0) << key;
        EXPECT_TRUE(p.wait_for_stderr(answer, std::string("the answer to ") + key));
    };
    press("F11", "[TEZO] Fullscreen: ON");
    press("F11", "[TEZO] Fullscreen: OFF");
    press("F9", "Scaling: STRETCH");

    ASSERT_TRUE(tezo::test::request_close(window));
    EXPECT_EQ(p.wait("the end after the window was closed"), 0) << p.stderr_text();
    EXPECT_EQ(p.stderr_text().find("Vulkan validation error"), std::string::npos) << p.stderr_text();
}

// Losing the display (the X connection cut under the program) ends it through Xlib's exit(): a
// failure status, never an abort from threads still running at exit.
TEST_F(Program, LostDisplayEndsWithAStatusNotAnAbort) {
    fs::create_directories(config());
    write_bytes(stored(), rom);
    Process p(TEZO_SHELL_TEST_GAME, {{"TEZO_CONFIG_DIR", config().string()}, {"TEZO_TEST_ROM_XXH3", rom_hash}},
              dir.path);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for_stderr("first frame presented", "the first frame"));
    const unsigned long window = find_window("Falvane - Recompiled", p.pid());
    ASSERT_NE(window, 0u);

    ASSERT_EQ(std::system(("xdotool windowkill " + std::to_string(window)).c_str()), 0);
    const int status = p.wait("the end after the display was lost");
    EXPECT_GE(status, 0) << "still running\n" << p.stderr_text();
    EXPECT_LT(status, 128) << "ended by a signal\n" << p.stderr_text();
}

// A graphics device lost under the running program (its queues report DEVICE_LOST from a chosen
// submission on: the first, a set-up upload; the second, the present of the first frame) ends it
// as a failed renderer set-up does: the message naming the device and status 1, with no thread
// left waiting on the device.
TEST_F(Program, LostGraphicsDeviceEndsWithItsMessage) {
    fs::create_directories(config());
    write_bytes(stored(), rom);
    for (const char* at : {"0", "1"}) {
        SCOPED_TRACE(std::string("lost at submission ") + at);
        Process p(TEZO_SHELL_TEST_GAME,
                  {{"TEZO_CONFIG_DIR", config().string()}, {"TEZO_TEST_ROM_XXH3", rom_hash}, {"TEZO_TEST_LOSE_DEVICE_AT", at}},
                  dir.path);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.wait("the end after the device was lost"), 1) << p.stderr_text();
        const std::string err = p.stderr_text();
        const size_t named = err.find("The graphics device \"");
        ASSERT_NE(named, std::string::npos) << err;
        EXPECT_NE(err.find("\" was lost; the game cannot continue.\n", named), std::string::npos) << err;
        EXPECT_EQ(err.find("Vulkan validation error"), std::string::npos) << err;
    }
}

// A fatal error of the game code closes the game with its reason in a message box as well as on
// stderr; under TEZO_NO_MESSAGE_BOX it only prints it and never waits for anyone. The box is
// looked for on an X server of the test's own, where no other program shows one.
TEST_F(Program, GameFatalErrorShowsAMessageBox) {
    fs::create_directories(config());
    write_bytes(stored(), rom);
    tezo_test::XServer x;
    const std::map<std::string, std::string> env = {{"TEZO_CONFIG_DIR", config().string()},
                                                    {"TEZO_TEST_ROM_XXH3", rom_hash},
                                                    {"TEZO_TEST_GAME_FATAL", "audio heap too small"},
                                                    {"DISPLAY", x.display()},
                                                    {"XAUTHORITY", "<unset>"}};
    {
        Process p(TEZO_SHELL_TEST_GAME, env, dir.path);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.wait("the end of a fatal error without a message box"), 1);
        EXPECT_NE(p.stderr_text().find("[FATAL] audio heap too small\n"), std::string::npos) << p.stderr_text();
    }
    auto shown = env;
    shown["TEZO_NO_MESSAGE_BOX"] = "<unset>";
    Process p(TEZO_SHELL_TEST_GAME, shown, dir.path);
    ASSERT_TRUE(p.started());
    unsigned long box = 0;
    const milliseconds allowed = g_clock.left();
    for (const auto end = steady_clock::now() + allowed; box == 0 && steady_clock::now() < end;) {
        box = tezo::test::top_level_window_named(x.display().c_str(), "TEZO Recomp Error");
        if (box != 0) break;
        ASSERT_FALSE(p.ended()) << "the program ended without showing the message box\n" << p.stderr_text();
        std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_NE(box, 0u) << "ran out of time (" << allowed.count() << " ms) waiting for the message box\n"
                       << p.stderr_text();
    EXPECT_NE(p.stderr_text().find("[FATAL] audio heap too small\n"), std::string::npos) << p.stderr_text();
    ASSERT_TRUE(tezo::test::request_close(box, x.display().c_str()));
    EXPECT_EQ(p.wait("the end after the message box was closed"), 1);
}
