// The harness on the port shell's real callbacks: SDL window, the renderer, audio and input. A
// game thread sends the scripted frame at every retrace; the scenario waits for the renderer's
// first presented frame (reporting the time from process start), lets 180 retraces pass while
// the renderer keeps presenting, then closes the window the way a window manager does; the run
// must then end with status 0, and the time from the request to the end is reported (a figure,
// not a check: it depends on the machine's load).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "frame_sender.h"
#include "harness.h"
#include "window_capture.h"
#include "x11_close.h"

#include <n64os/events.h>

#include "tezo/renderer_bridge.h"

namespace {

using clock_type = std::chrono::steady_clock;
const clock_type::time_point g_process_start = clock_type::now();
std::atomic<int64_t> g_close_requested_ns{0};

constexpr uint64_t kRetraces = 180;
constexpr uint64_t kPresentsAtLeast = 10;

template <typename Condition>
bool wait_until(Condition condition) {
    const auto limit = clock_type::now() + std::chrono::seconds(100);  // only a failing run waits it out
    while (!condition()) {
        if (clock_type::now() >= limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int64_t ms_between(clock_type::time_point a, clock_type::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

void frame_thread(uint8_t* rdram, recomp_context* ctx) {
    harness::frames::show_scripted_frame(rdram);
    harness::frames::send_scripted_frame(rdram, ctx);
    HARNESS_CHECK(wait_until([] { return tezo::renderer_frames_presented() > 0; }), "a frame was presented");
    harness::note("[window] first frame presented " + std::to_string(ms_between(g_process_start, clock_type::now())) +
                  " ms after start");

    const uint64_t first_retrace = n64os::get_total_vis(), first_present = tezo::renderer_frames_presented();
    const auto done = [&] {
        return n64os::get_total_vis() - first_retrace >= kRetraces &&
               tezo::renderer_frames_presented() - first_present >= kPresentsAtLeast;
    };
    const auto limit = clock_type::now() + std::chrono::seconds(100);  // only a failing run waits it out
    while (!done() && clock_type::now() < limit) {
        harness::frames::wait_for_retrace(rdram);
        harness::frames::send_scripted_frame(rdram, ctx);
    }
    HARNESS_CHECK(done(), "the renderer keeps presenting through 180 retraces");
    char text[120];
    std::snprintf(text, sizeof text, "[window] %llu presents over %llu retraces",
                  static_cast<unsigned long long>(tezo::renderer_frames_presented() - first_present),
                  static_cast<unsigned long long>(n64os::get_total_vis() - first_retrace));
    harness::note(text);

    const unsigned long window = harness::x11_window_of(harness::shell_window());
    HARNESS_CHECK(window != 0, "the game window has an X window");
    g_close_requested_ns = clock_type::now().time_since_epoch().count();
    HARNESS_CHECK(tezo::test::request_close(window), "the close request was sent");
    for (;;) harness::frames::wait_for_retrace(rdram);
}

}  // namespace

HARNESS_SCENARIO(shell_window) {
    harness::Scenario s = harness::frames::scenario_on_window(frame_thread);
    s.timeout_seconds = 300;  // frames take long on a loaded machine under the sanitizers
    s.after_shutdown = [](recomp::StartResult result) {
        const auto requested = clock_type::time_point(clock_type::duration(g_close_requested_ns.load()));
        const int64_t ms = ms_between(requested, clock_type::now());
        harness::note("[window] run ended " + std::to_string(ms) + " ms after the close request");
        HARNESS_CHECK(g_close_requested_ns.load() != 0, "the run ended after the close request");
        return harness::close_shell_window(result);
    };
    return s;
}
