// The scripted frame on the port shell's real callbacks and the renderer: the entry writes the
// frame with the scenario's list writers, points the video interface at its colour image and
// sends the list as the frame's graphics task. After the DP event the colour image in guest
// memory must hold the frame's picture (within one step of the 5-bit channels), and the window
// must show it (within 2/255) at the chosen pixels and over the whole of its top and bottom
// borders, the colour the CPU left in the image.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "frame_sender.h"
#include "harness.h"
#include "scripted_frame.h"
#include "window_capture.h"

#include <recomp/guest_memory.h>

namespace {

namespace g = recomp::guest;
namespace sf = scripted_frame;

int channel5(double v) { return static_cast<int>(std::lround(v * 31.0)); }

void check_guest_image(uint8_t* rdram) {
    for (const sf::Probe& p : sf::probes()) {
        const uint16_t got = g::load_u16(rdram, sf::kColorImage + 2 * (p.y * sf::kWidth + p.x));
        const sf::SceneColor want = sf::scene_color(p.x + 0.5, p.y + 0.5);
        bool ok;
        if (!want.covered) {
            ok = got == sf::kBackground;
        } else {
            ok = (got & 1) == 1;
            const int channels[3] = {(got >> 11) & 31, (got >> 6) & 31, (got >> 1) & 31};
            for (int c = 0; c < 3; ++c) ok = ok && std::abs(channels[c] - channel5(want.rgb[c])) <= 1;
        }
        char text[160];
        std::snprintf(text, sizeof text, "guest memory at (%u, %u), %s: 0x%04X", p.x, p.y, p.what, got);
        HARNESS_CHECK(ok, text);
    }
}

// Window pixel of the frame-buffer probe and the scene there: the 320 x 240 picture fills the
// 4:3 window at an integer scale.
struct WindowProbe {
    uint32_t x, y;
    std::array<double, 3> rgb;
};

std::vector<WindowProbe> window_probes(uint32_t width, uint32_t height) {
    std::vector<WindowProbe> out;
    const double scale = std::min(width / double(sf::kWidth), height / double(sf::kHeight));
    const double left = (width - sf::kWidth * scale) / 2, top = (height - sf::kHeight * scale) / 2;
    for (const sf::Probe& p : sf::probes()) {
        const uint32_t x = static_cast<uint32_t>(left + (p.x + 0.5) * scale);
        const uint32_t y = static_cast<uint32_t>(top + (p.y + 0.5) * scale);
        const sf::SceneColor c = sf::scene_color((x + 0.5 - left) / scale, (y + 0.5 - top) / scale);
        if (c.covered) out.push_back({x, y, c.rgb});
    }
    return out;
}

// The frame's border rows (the top and bottom 16 frame lines) as the window shows them: every
// window pixel whose frame pixel and its neighbours the frame leaves alone must show the colour
// the CPU left there. The bottom ones lie below the frame's lowest drawn line, so they show only
// if the picture takes them from guest memory.
std::vector<WindowProbe> border_probes(uint32_t width, uint32_t height) {
    std::vector<WindowProbe> out;
    const double scale = std::min(width / double(sf::kWidth), height / double(sf::kHeight));
    const double left = (width - sf::kWidth * scale) / 2, top = (height - sf::kHeight * scale) / 2;
    const auto untouched = [](double fx, double fy) {
        for (double dy : {-1.5, 0.0, 1.5})
            for (double dx : {-1.5, 0.0, 1.5})
                if (sf::scene_color(fx + dx, fy + dy).covered) return false;
        return true;
    };
    const std::array<double, 3> red = sf::rgba5551_channels(sf::kBackground);
    const uint32_t band = static_cast<uint32_t>(16 * scale);
    const uint32_t first = static_cast<uint32_t>(std::ceil(left)), last = static_cast<uint32_t>(left + sf::kWidth * scale) - 1;
    const uint32_t picture_top = static_cast<uint32_t>(std::ceil(top)), picture_bottom = static_cast<uint32_t>(top + sf::kHeight * scale);
    // The outermost ring of window pixels included: the picture's edge shows its own pixels.
    for (uint32_t y = picture_top; y < picture_bottom; ++y) {
        if (y >= picture_top + band && y + band < picture_bottom) continue;
        for (uint32_t x = first; x <= last; ++x) {
            const double fx = (x + 0.5 - left) / scale, fy = (y + 0.5 - top) / scale;
            if (untouched(fx, fy)) out.push_back({x, y, red});
        }
    }
    return out;
}

// The first probe of `probes` the shot does not show, or nothing.
const WindowProbe* first_mismatch(const harness::WindowImage& shot, const std::vector<WindowProbe>& probes) {
    for (const WindowProbe& p : probes)
        if (!harness::within(shot.at(p.x, p.y), p.rgb, 2.0)) return &p;
    return nullptr;
}

bool window_shows_frame(const harness::WindowImage& shot) {
    if (shot.width == 0) return false;
    return first_mismatch(shot, window_probes(shot.width, shot.height)) == nullptr &&
           first_mismatch(shot, border_probes(shot.width, shot.height)) == nullptr;
}

void frame_thread(uint8_t* rdram, recomp_context* ctx) {
    harness::frames::show_scripted_frame(rdram);
    harness::frames::send_scripted_frame(rdram, ctx);
    check_guest_image(rdram);
    harness::note("[frame] guest memory checked");

    // The window shows the frame once a retrace has presented it; a failing run gives up.
    const unsigned long window = harness::x11_window_of(harness::shell_window());
    HARNESS_CHECK(window != 0, "the game window has an X window");
    harness::WindowImage shot;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (window != 0 && std::chrono::steady_clock::now() < limit) {
        if (harness::capture_window(window, shot) && window_shows_frame(shot)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    HARNESS_CHECK(shot.width != 0, "the window was read back");
    for (const WindowProbe& p : window_probes(shot.width, shot.height)) {
        if (shot.width == 0) break;
        const auto got = shot.at(p.x, p.y);
        char text[200];
        std::snprintf(text, sizeof text, "window at (%u, %u): %u,%u,%u for %.0f,%.0f,%.0f", p.x, p.y, got[0], got[1], got[2],
                      p.rgb[0] * 255, p.rgb[1] * 255, p.rgb[2] * 255);
        HARNESS_CHECK(harness::within(got, p.rgb, 2.0), text);
    }
    if (shot.width != 0) {
        // A whole band fails as one check: the first pixel that differs, and how many do.
        const std::vector<WindowProbe> border = border_probes(shot.width, shot.height);
        size_t wrong = 0;
        const WindowProbe* first = nullptr;
        for (const WindowProbe& p : border) {
            if (harness::within(shot.at(p.x, p.y), p.rgb, 2.0)) continue;
            if (first == nullptr) first = &p;
            ++wrong;
        }
        char text[240];
        if (first != nullptr) {
            const auto got = shot.at(first->x, first->y);
            std::snprintf(text, sizeof text, "window border: %zu of %zu pixels differ, first at (%u, %u): %u,%u,%u for the border's red",
                          wrong, border.size(), first->x, first->y, got[0], got[1], got[2]);
        } else {
            std::snprintf(text, sizeof text, "window border: %zu pixels", border.size());
        }
        HARNESS_CHECK(first == nullptr && !border.empty(), text);
    }
    if (!harness::output_dir().empty() && shot.width != 0)
        harness::save_png(harness::output_dir() / "scripted_frame_window.png", shot.width, shot.height, shot.rgb);
    harness::note("[frame] window checked");
    harness::finish();
}

}  // namespace

HARNESS_SCENARIO(shell_scripted_frame) {
    return harness::frames::scenario_on_window(frame_thread);
}
