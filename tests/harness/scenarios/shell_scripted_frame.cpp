// The scripted frame on the port shell's real callbacks and the renderer: the entry writes the
// frame with the scenario's list writers, points the video interface at its colour image and
// sends the list as the frame's graphics task. After the DP event the colour image in guest
// memory must hold the frame's picture (within one step of the 5-bit channels), and the window
// must show it (within 2/255) at the chosen pixels.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "harness.h"
#include "scripted_frame.h"
#include "window_capture.h"

#include <n64os/events.h>
#include <n64os/messages.h>
#include <n64os/threads.h>
#include <recomp/guest_memory.h>
#include <recomp/library_replacements.h>

namespace {

namespace g = recomp::guest;
namespace sf = scripted_frame;

constexpr uint32_t kIdleFunction = harness::entry_address + 0x100, kFrameFunction = harness::entry_address + 0x200;
constexpr uint32_t kIdleThread = 0x80170000u, kFrameThread = 0x80170200u;
constexpr uint32_t kIdleStackTop = 0x80174000u, kFrameStackTop = 0x80178000u;
constexpr uint32_t kDpQueue = 0x80180000u;
constexpr uint32_t kDpMessages = kDpQueue + 0x20;
constexpr uint32_t kViMode = 0x80180100u;
constexpr uint32_t kTask = 0x80180200u;
// Unidentified microcode: the interpreter reads the list in the game's encoding.
constexpr uint32_t kUcode = 0x80190000u, kUcodeData = 0x80191000u;

// NTSC, 320 pixels wide, 16-bit pixels: the common registers and field 0.
void write_video_mode(uint8_t* rdram) {
    const uint32_t words[20] = {2,          0x311E, 320,        0x03E52239, 0x20D,      0xC15,    0x0C150C15,
                                0x006C02EC, 0x200,  0,          0x280,      0x400,      0x002501FF, 0x000E0204,
                                2,          0x280,  0x400,      0x002501FF, 0x000E0204, 2};
    for (uint32_t i = 0; i < 20; ++i) g::store_u32(rdram, kViMode + 4 * i, words[i]);
}

void call_with(recomp_func_t* f, uint8_t* rdram, recomp_context* ctx, uint32_t a0) {
    ctx->r4 = static_cast<gpr>(static_cast<int32_t>(a0));
    f(rdram, ctx);
}

// Sends the scripted frame as a graphics task and waits for its DP event.
void send_frame(uint8_t* rdram, recomp_context* ctx, uint32_t end) {
    const uint32_t task[16] = {1, 0, 0, 0, kUcode, 0x1000, kUcodeData, 0x800, 0, 0, 0, 0, sf::kList, end - sf::kList, 0, 0};
    for (uint32_t i = 0; i < 16; ++i) g::store_u32(rdram, kTask + 4 * i, task[i]);
    call_with(osSpTaskLoad_recomp, rdram, ctx, kTask);
    call_with(osSpTaskStartGo_recomp, rdram, ctx, kTask);
    n64os::osRecvMesg(rdram, static_cast<int32_t>(kDpQueue), 0, n64os::OS_MESG_BLOCK);
}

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

bool window_shows_frame(const harness::WindowImage& shot) {
    if (shot.width == 0) return false;
    for (const WindowProbe& p : window_probes(shot.width, shot.height))
        if (!harness::within(shot.at(p.x, p.y), p.rgb, 2.0)) return false;
    return true;
}

void frame_thread(uint8_t* rdram, recomp_context* ctx) {
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(kDpQueue), static_cast<int32_t>(kDpMessages), 4);
    n64os::osSetEventMesg(rdram, n64os::OS_EVENT_DP, static_cast<int32_t>(kDpQueue), 0x4450);
    write_video_mode(rdram);
    n64os::osViSetMode(rdram, static_cast<int32_t>(kViMode));
    // As many games do: the picture as the frame buffer holds it, without the gamma curve.
    n64os::osViSetSpecialFeatures(0x02);
    n64os::osViSwapBuffer(rdram, static_cast<int32_t>(sf::kColorImage));

    sf::ScriptedFrame_Build(rdram, ctx);
    send_frame(rdram, ctx, static_cast<uint32_t>(ctx->r2));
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
    if (!harness::output_dir().empty() && shot.width != 0)
        harness::save_png(harness::output_dir() / "scripted_frame_window.png", shot.width, shot.height, shot.rgb);
    harness::note("[frame] window checked");
    harness::finish();
}

void start_thread(uint8_t* rdram, uint32_t record, int32_t id, uint32_t entry, uint32_t stack_top, int32_t priority) {
    recomp_context c;
    recomp_context_init(&c);
    c.r29 = static_cast<gpr>(static_cast<int32_t>(stack_top - 0x40));
    g::store_u32(rdram, stack_top - 0x40 + 16, stack_top);
    g::store_u32(rdram, stack_top - 0x40 + 20, static_cast<uint32_t>(priority));
    c.r4 = static_cast<gpr>(static_cast<int32_t>(record));
    c.r5 = id;
    c.r6 = static_cast<gpr>(static_cast<int32_t>(entry));
    c.r7 = 0;
    osCreateThread_recomp(rdram, &c);
    n64os::osStartThread(rdram, static_cast<int32_t>(record));
}

// As the game starts: an idle thread starts the thread that draws, then idles at the lowest
// priority (waiting for a message needs a game thread, and some thread must be left to run).
void idle_thread(uint8_t* rdram, recomp_context*) {
    start_thread(rdram, kFrameThread, 2, kFrameFunction, kFrameStackTop, 10);
    n64os::osSetThreadPri(rdram, 0, 0);
    n64os::pause_self(rdram);
}

void scripted_entry(uint8_t* rdram, recomp_context*) { start_thread(rdram, kIdleThread, 1, kIdleFunction, kIdleStackTop, 10); }

}  // namespace

HARNESS_SCENARIO(shell_scripted_frame) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, scripted_entry}, {kIdleFunction, idle_thread}, {kFrameFunction, frame_thread}};
    s.prepare = harness::open_shell_window;
    s.configure_runtime = harness::use_shell_callbacks;
    s.after_shutdown = harness::close_shell_window;
    return s;
}
