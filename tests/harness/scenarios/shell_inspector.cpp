// The developer interface on the port shell's real window: with developer mode on in the graphics
// configuration, F1 (typed with xdotool) opens the inspector over the scripted frame. The "Game
// editor" window, placed by the ImGui settings file the scenario writes, shows ImGui's dark
// style: its title bar opaque, its background blended over the picture; everything outside it is
// the picture as before (within 2/255). F1 again gives the first picture back.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <n64os/renderer.h>

#include "frame_sender.h"
#include "harness.h"
#include "scripted_frame.h"
#include "window_capture.h"

namespace {

// Where the settings file puts the editor, in window pixels.
// Pixels are chosen in the left padding, where no widget, scroll bar or resize grip lies.
constexpr uint32_t kLeft = 40, kTop = 40, kWidth = 300, kHeight = 200;
// ImGui's dark style: window background (with its alpha) and the two title bar colours.
constexpr double kWindowBg[4] = {0.06, 0.06, 0.06, 0.94};
constexpr double kTitleBg[3] = {0.04, 0.04, 0.04}, kTitleBgActive[3] = {0.16, 0.29, 0.48};

bool same_within(const harness::WindowImage& a, const harness::WindowImage& b, bool skip_editor, uint32_t* bad_x, uint32_t* bad_y) {
    if (a.width != b.width || a.height != b.height || a.width == 0) return false;
    for (uint32_t y = 0; y < a.height; ++y) {
        for (uint32_t x = 0; x < a.width; ++x) {
            if (skip_editor && x + 1 >= kLeft && x <= kLeft + kWidth && y + 1 >= kTop && y <= kTop + kHeight) continue;
            const auto p = a.at(x, y), q = b.at(x, y);
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(p[c]) - int(q[c])) > 2) {
                    *bad_x = x;
                    *bad_y = y;
                    return false;
                }
            }
        }
    }
    return true;
}

std::array<double, 3> blended_background(std::array<uint8_t, 3> under) {
    std::array<double, 3> out{};
    for (int c = 0; c < 3; ++c) out[c] = kWindowBg[c] * kWindowBg[3] + under[c] / 255.0 * (1.0 - kWindowBg[3]);
    return out;
}

void press_f1(unsigned long window) {
    const std::string command = "xdotool windowfocus --sync " + std::to_string(window) + " key F1 >/dev/null 2>&1";
    HARNESS_CHECK(std::system(command.c_str()) == 0, "xdotool typed F1");
}

// Sends frames (the interface is built with each one) until `done` holds for a capture; false
// when a minute passes first, which only ends a failing run.
template <typename Done>
bool frames_until(uint8_t* rdram, recomp_context* ctx, unsigned long window, harness::WindowImage& shot, Done&& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        harness::frames::send_scripted_frame(rdram, ctx);
        harness::frames::wait_for_retrace(rdram);
        harness::frames::wait_for_retrace(rdram);
        if (harness::capture_window(window, shot) && done(shot)) return true;
    }
    return false;
}

void frame_thread(uint8_t* rdram, recomp_context* ctx) {
    harness::frames::show_scripted_frame(rdram);
    const unsigned long window = harness::x11_window_of(harness::shell_window());
    HARNESS_CHECK(window != 0, "the game window has an X window");
    if (window == 0) return harness::finish();

    // The picture is settled once two captures agree.
    harness::WindowImage before, previous;
    uint32_t bx = 0, by = 0;
    const bool settled = frames_until(rdram, ctx, window, before, [&](const harness::WindowImage& shot) {
        const bool same = same_within(shot, previous, false, &bx, &by);
        previous = shot;
        return same;
    });
    HARNESS_CHECK(settled, "the window shows the scripted frame");
    if (!settled) return harness::finish();
    harness::note("[inspector] picture before F1 read back");

    press_f1(window);
    const uint32_t body_x = kLeft + 3, body_y = kTop + kHeight - 4;
    const uint32_t title_x = kLeft + 3, title_y = kTop + 15;
    // Each frame sent is drawn again into the one framebuffer on show, so on a loaded machine a
    // capture can catch it half drawn: wait for one with the whole picture around the editor too.
    harness::WindowImage open;
    bool editor_seen = false;
    frames_until(rdram, ctx, window, open, [&](const harness::WindowImage& shot) {
        if (!harness::within(shot.at(body_x, body_y), blended_background(before.at(body_x, body_y)), 2.0)) return false;
        editor_seen = true;
        return same_within(shot, before, true, &bx, &by);
    });
    HARNESS_CHECK(editor_seen, "F1 opened the inspector: the editor's background blended over the picture");
    if (editor_seen) {
        harness::note("[inspector] editor shown");
        for (const auto &[x, y] : {std::pair{kLeft + 3, kTop + 60}, std::pair{kLeft + 3, kTop + 140}}) {
            const auto got = open.at(x, y);
            char text[160];
            std::snprintf(text, sizeof text, "editor background at (%u, %u): %u,%u,%u", x, y, got[0], got[1], got[2]);
            HARNESS_CHECK(harness::within(got, blended_background(before.at(x, y)), 2.0), text);
        }
        const auto title = open.at(title_x, title_y);
        const std::array<double, 3> bg{kTitleBg[0], kTitleBg[1], kTitleBg[2]}, active{kTitleBgActive[0], kTitleBgActive[1], kTitleBgActive[2]};
        char text[160];
        std::snprintf(text, sizeof text, "editor title bar at (%u, %u): %u,%u,%u", title_x, title_y, title[0], title[1], title[2]);
        HARNESS_CHECK(harness::within(title, bg, 2.0) || harness::within(title, active, 2.0), text);
        const bool outside = same_within(open, before, true, &bx, &by);
        std::snprintf(text, sizeof text, "outside the editor the picture is unchanged (first difference at %u, %u)", bx, by);
        HARNESS_CHECK(outside, text);
        if (outside) harness::note("[inspector] outside the editor unchanged");
        if (!harness::output_dir().empty())
            harness::save_png(harness::output_dir() / "inspector_window.png", open.width, open.height, open.rgb);
    }

    press_f1(window);
    harness::WindowImage closed;
    const bool restored = frames_until(rdram, ctx, window, closed, [&](const harness::WindowImage& shot) {
        return same_within(shot, before, false, &bx, &by);
    });
    char text[160];
    std::snprintf(text, sizeof text, "F1 again restored the first picture (first difference at %u, %u)", bx, by);
    HARNESS_CHECK(restored, text);
    if (restored) harness::note("[inspector] F1 again restored the picture");
    harness::finish();
}

// Developer mode on through the graphics configuration; ImGui's settings file (which the shell
// leaves at ImGui's default name, in the working directory) places the editor.
bool prepare(const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
    n64os::renderer::GraphicsConfig config = n64os::renderer::get_graphics_config();
    config.developer_mode = true;
    n64os::renderer::set_graphics_config(config);
    if (::chdir(dir.c_str()) != 0) return false;
    std::ofstream ini(dir / "imgui.ini");
    ini << "[Window][Game editor]\nPos=" << kLeft << "," << kTop << "\nSize=" << kWidth << "," << kHeight << "\nCollapsed=0\n";
    ini.close();
    return ini.good() && harness::open_shell_window(dir, rom);
}

}  // namespace

HARNESS_SCENARIO(shell_inspector) {
    harness::Scenario s = harness::frames::scenario_on_window(frame_thread);
    s.prepare = prepare;
    return s;
}
