// The launcher's menu on a real X server: driven with xdotool the way a user drives it, checked
// by what it leaves behind (the saved settings, the stand-in game's record) and by screenshots.
#include "synthetic_roms.h"
#include "test_process.h"
#include "tezo_test/x_server.h"

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace launcher_test;
using namespace std::chrono_literals;

constexpr int kWidth = 960;
constexpr int kHeight = 600;

class LauncherMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(home());
        fs::create_directories(work());
        fs::create_directories(LAUNCHER_TEST_OUTPUT_DIR);
    }
    fs::path home() const { return dir_ / "home"; }
    fs::path work() const { return dir_ / "work"; }
    fs::path config_file() const { return dir_ / "launcher.ini"; }
    fs::path record() const { return dir_ / "record.txt"; }

    void start(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {})
    {
        args.insert(args.begin(), LAUNCHER_TEST_PROGRAM);
        ProcessOptions options;
        options.cwd = work();
        options.env = std::move(env);
        options.env["HOME"] = home().string();
        options.env["DISPLAY"] = x_.display();
        options.env["SDL_VIDEODRIVER"] = "x11";
        options.env["TEZO_STAND_IN_RECORD"] = record().string();
        // The GL driver is unloaded at SDL_Quit; what it keeps cannot be named by a suppression.
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";
        launcher_ = std::make_unique<BackgroundProcess>(args, options);
        window_ = find_window();
        xdo({"windowfocus", "--sync", window_});
        // The first frame has been presented once the corner shows the background colour.
        ASSERT_TRUE(eventually([&] { return ink_in(0, 0, 8, 8) == 0; })) << launcher_->stderr_text();
    }

    ProcessResult xdo(std::vector<std::string> args)
    {
        args.insert(args.begin(), "/usr/bin/xdotool");
        ProcessOptions options;
        options.env["DISPLAY"] = x_.display();
        options.timeout = 60s;  // limits here only end a failing test; a busy machine is slow
        return run_process(args, options);
    }

    std::string find_window()
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            const ProcessResult r = xdo({"search", "--name", "TEZO Launcher"});
            if (r.status == 0 && !r.out.empty()) {
                return r.out.substr(0, r.out.find('\n'));
            }
            if (launcher_->wait_for_exit(0ms)) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "no launcher window; its stderr:\n" << launcher_->stderr_text();
        throw std::runtime_error("no window");
    }

    void keys(const std::vector<std::string>& names)
    {
        std::vector<std::string> args{"key", "--delay", "60"};
        args.insert(args.end(), names.begin(), names.end());
        xdo(args);
        std::this_thread::sleep_for(150ms);
    }

    // Saves a picture of the whole screen beside the other test output and names it in the log.
    void screenshot(const std::string& name)
    {
        const fs::path file = fs::path(LAUNCHER_TEST_OUTPUT_DIR) / (name + ".png");
        ProcessOptions options;
        options.env["DISPLAY"] = x_.display();
        const ProcessResult r = run_process({"/usr/bin/import", "-window", "root", file.string()}, options);
        EXPECT_EQ(r.status, 0) << r.err;
        std::cout << "screenshot: " << file.string() << "\n";
        RecordProperty(name, file.string());
    }

    // The RGB pixels of a rectangle of the window, row by row; empty when it cannot be captured.
    // A busy X server can fail a capture now and then (the window is being redrawn), so a failed
    // one is taken again until one succeeds or the time is up.
    Bytes pixels_in(int x0, int y0, int x1, int y1)
    {
        const fs::path raw = dir_ / "window.rgb";
        ProcessOptions options;
        options.env["DISPLAY"] = x_.display();
        ProcessResult r;
        Bytes pixels;
        const bool captured = eventually([&] {
            r = run_process({"/usr/bin/import", "-window", window_, "-depth", "8", "rgb:" + raw.string()}, options);
            pixels = r.status == 0 ? read_bytes(raw) : Bytes{};
            return pixels.size() == std::size_t{kWidth} * kHeight * 3;
        });
        if (!captured) {
            ADD_FAILURE() << "window capture of " << pixels.size() << " bytes (import status " << r.status << "): " << r.err;
            return {};
        }
        Bytes out;
        for (int y = y0; y < y1; ++y) {
            const auto row = pixels.begin() + static_cast<std::ptrdiff_t>((std::size_t{static_cast<unsigned>(y)} * kWidth + x0) * 3);
            out.insert(out.end(), row, row + (x1 - x0) * 3);
        }
        return out;
    }

    // How many pixels of the window's rectangle differ from the background colour (14, 16, 24).
    int ink_in(int x0, int y0, int x1, int y1)
    {
        const Bytes pixels = pixels_in(x0, y0, x1, y1);
        if (pixels.empty()) {
            return -1;
        }
        int ink = 0;
        for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
            ink += !(pixels[i] == 14 && pixels[i + 1] == 16 && pixels[i + 2] == 24);
        }
        return ink;
    }

    template <typename Pred>
    bool eventually(Pred pred, std::chrono::milliseconds limit = 60s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (pred()) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return pred();
    }

    bool file_has(const fs::path& file, const std::vector<std::string>& lines)
    {
        std::error_code ec;
        if (!fs::exists(file, ec)) {
            return false;
        }
        const std::string text = read_text(file);
        for (const std::string& line : lines) {
            if (text.find(line + "\n") == std::string::npos) {
                return false;
            }
        }
        return true;
    }

    TempDir dir_;
    tezo_test::XServer x_;
    std::unique_ptr<BackgroundProcess> launcher_;
    std::string window_;
};

// Keys change the settings, S saves them, Return makes the English ROM and starts the game.
TEST_F(LauncherMenu, KeysChangeSettingsSaveAndLaunch)
{
    write_bytes(work() / "tezo.j1.z64", japanese_image());
    fs::create_directories(work() / "patches");
    write_bytes(work() / "patches" / "Tezoe_v1_z64.ips", english_patch());
    start({"--config", config_file().string(), "--game-jp", STAND_IN_GAME, "--game-en", STAND_IN_GAME});
    screenshot("launcher-menu-main");

    // Variant, fullscreen, integer scaling, volume, graphics; Up from row 0 wraps to row 7.
    keys({"Right", "Down", "Right", "Down", "Right", "Down", "Left", "Down", "Right", "Up", "Up", "Up", "Up", "Up",
          "Right", "Right"});
    const Bytes status_before = pixels_in(40, kHeight - 45, 400, kHeight - 21); // "READY"
    keys({"s"});
    ASSERT_TRUE(eventually([&] {
        return file_has(config_file(), {"variant=en", "fullscreen=1", "integer_scaling=0", "audio_volume=95",
                                        "graphics_api=D3D12", "jp_rom=./tezo.j1.z64"});
    })) << (fs::exists(config_file()) ? read_text(config_file()) : "no file") << launcher_->stderr_text();
    // "CONFIG SAVED" in place of "READY".
    EXPECT_TRUE(eventually([&] { return pixels_in(40, kHeight - 45, 400, kHeight - 21) != status_before; }));
    screenshot("launcher-menu-changed");

    keys({"g"}); // makes the English ROM where en_rom points
    EXPECT_TRUE(eventually([&] {
        std::error_code ec;
        return fs::file_size(work() / "input" / "tezo.en.z64", ec) == english_image().size();
    })) << launcher_->stderr_text();

    keys({"Return"});
    const auto status = launcher_->wait_for_exit(60s);
    ASSERT_TRUE(status.has_value()) << launcher_->stderr_text();
    EXPECT_EQ(*status, 0) << launcher_->stderr_text();
    ASSERT_TRUE(fs::exists(record())) << launcher_->stderr_text();
    const std::string got = read_text(record());
    for (const std::string& line : {
             "argv0=" + std::string(STAND_IN_GAME),
             std::string("TEZO_LAUNCHER=1"),
             std::string("TEZO_VARIANT=en"),
             "TEZO_ROM=" + (work() / "input" / "tezo.en.z64").string(),
             "TEZO_CONFIG_DIR=" + (home() / ".config" / "tezo-recomp" / "launcher" / "en").string(),
             std::string("TEZO_FULLSCREEN=1"),
             std::string("TEZO_INTEGER_SCALING=0"),
             std::string("TEZO_AUDIO_VOLUME=95"),
             std::string("TEZO_GRAPHICS_API=D3D12"),
         }) {
        EXPECT_NE(got.find(line + "\n"), std::string::npos) << line << "\n" << got;
    }
    EXPECT_TRUE(read_bytes(work() / "input" / "tezo.en.z64") == english_image());
}

// Without a ROM the menu waits on its no-ROM screen; the button searches again.
TEST_F(LauncherMenu, NoRomScreenAndItsCheckButton)
{
    const fs::path launch_dir = dir_ / "drop";
    fs::create_directories(launch_dir);
    start({"--config", config_file().string(), "--save-config"}, {{"TEZO_LAUNCH_DIR", launch_dir.string()}});
    EXPECT_TRUE(fs::exists(config_file())); // --save-config saved before the menu opened

    const int status_rows[] = {40, 270, 700, 294};
    EXPECT_EQ(ink_in(status_rows[0], status_rows[1], status_rows[2], status_rows[3]), 0); // no status yet
    // Below it, from the start: why the configured ROM was refused and where the search looks,
    // wrapped inside the window.
    EXPECT_GT(ink_in(40, 310, kWidth - 40, 334), 0);
    EXPECT_GT(ink_in(40, 352, kWidth - 40, 376), 0);
    EXPECT_EQ(ink_in(kWidth - 39, 300, kWidth, kHeight), 0);
    // Escape is ignored on this screen: the click on the button after it is still handled.
    keys({"Escape"});
    xdo({"mousemove", "--window", window_, "100", "220", "click", "1"});
    EXPECT_TRUE(eventually([&] { return ink_in(status_rows[0], status_rows[1], status_rows[2], status_rows[3]) > 0; }));
    EXPECT_FALSE(launcher_->wait_for_exit(0ms).has_value());
    screenshot("launcher-menu-no-rom");

    // With a ROM in place: a click just outside the button, then S (which only the main screen
    // takes), then a click on the button. Once the main screen shows, the events before it have
    // been handled: had the first click hit, S would have saved the ROM's path.
    write_bytes(launch_dir / "my dump.z64", japanese_image());
    const std::string saved_rom = "jp_rom=" + (launch_dir / "my dump.z64").string();
    xdo({"mousemove", "--window", window_, "260", "220", "click", "1"});
    xdo({"key", "s"});
    xdo({"mousemove", "--window", window_, "100", "220", "click", "1"});
    ASSERT_TRUE(eventually([&] { return ink_in(40, kHeight - 45, 900, kHeight - 21) > 0; })); // "ROM READY"
    EXPECT_FALSE(file_has(config_file(), {saved_rom})) << read_text(config_file());
    keys({"s"});
    ASSERT_TRUE(eventually([&] { return file_has(config_file(), {saved_rom}); }))
        << read_text(config_file());
    screenshot("launcher-menu-rom-ready");

    keys({"Escape"});
    const auto status = launcher_->wait_for_exit(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << launcher_->stderr_text();
    EXPECT_FALSE(fs::exists(record()));
}

// A failed launch keeps the menu open with the reason on its status line.
TEST_F(LauncherMenu, FailedPlanStaysInTheMenu)
{
    write_bytes(work() / "tezo.j1.z64", japanese_image());
    start({"--config", config_file().string(), "--game-jp", (dir_ / "no-such-game").string()});
    const int ready_ink = ink_in(40, kHeight - 45, 900, kHeight - 21); // "READY"
    EXPECT_GT(ready_ink, 0);
    keys({"Return"});
    EXPECT_TRUE(eventually([&] { return ink_in(40, kHeight - 45, 900, kHeight - 21) > ready_ink * 3; }));
    EXPECT_FALSE(launcher_->wait_for_exit(200ms).has_value());
    screenshot("launcher-menu-launch-failed");
    keys({"Escape"});
    const auto status = launcher_->wait_for_exit(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
}

} // namespace
