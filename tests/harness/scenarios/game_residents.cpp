// Resident screen effects on the real runtime: after SysMain's front end, the new game's area
// (1, 1) asks for area (2, 1) through the frame-rectangle wipe (mode 2), and area (2, 1), once the
// wipe is over, asks for (3, 1), whose entry arms the fade. A checker thread of the scenario
// follows the retraces: the effects in registry slots 0 to 4 and the re-created text sprite in
// slot 5 after each entry; the wipe's capture, its tiles against the frame buffer in guest
// memory, its blocks marked while it runs and gone one update after it ends; the cameras'
// geometry mid-way; the fade uncovering the new area.
//
// shell_game_residents draws the same run on the port shell's window through the renderer.
// Each area paints its own bands of background lines, so the pictures differ and are known.
// Three kinds of frame are read back from the frame buffers the renderer wrote to guest
// memory: the first frame of area (2, 1), where the wipe's captured tiles must equal the
// picture of area (1, 1) in the frame buffer; a frame mid-way through the wipe, where camera
// 6's scissor shows the captured old bands and the rest (camera 5's side) the new ones, at
// columns that frame's camera terms give; and frames of the fade, where a pixel goes from the
// fade colour to area (3, 1)'s picture as the overlay's alpha falls. The area's update names the
// frame to read (the resident pass of the frame before it set the terms it sees) and holds the
// loop's further frames the way a pending area entry does, so no later frame overwrites the
// buffer; the checker reads it once no task is in flight and lets the loop go on.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "harness_renderer.h"
#include "game_frames.h"

#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/screen_state.h"
#include "game/kit/call.h"
#include "game/loops/front_end.h"
#include "game/loops/game_state.h"
#include "game/loops/main_loop.h"
#include "game/loops/process.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/frame_rect_wipe.h"
#include "game/residents/registry.h"
#include "game/residents/screen_capture.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"
#include "game/system/os_imports.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "game/testing/area_world.h"

namespace {

using namespace game;
using game::testing::AreaWorld;

constexpr int32_t kFirstAreaType = 40, kSecondAreaType = 41, kThirdAreaType = 42;
constexpr uint32_t kFirstInit = 0x800FFF00, kFirstUpdate = 0x800FFF10, kSecondUpdate = 0x800FFF30, kChecker = 0x800FFF20,
                   kThirdUpdate = 0x800FFF40;
constexpr int32_t kCheckerPriority = 20;
constexpr int16_t kByFrameRect = 0x0002;
constexpr uint32_t kWipeMode = 2;

std::atomic<uint32_t> g_checker_slot{0};
std::atomic<bool> g_leave_second{false};
bool g_on_window = false;

// The areas' pictures: four bands of 60 lines each in areas (1, 1) and (2, 1), one colour in
// (3, 1) (RGBA 5551).
constexpr uint32_t kBandLines = 60;
constexpr uint16_t kOldBands[4] = {0xF801, 0x07C1, 0x003F, 0xFFC1};
constexpr uint16_t kNewBands[4] = {0x07FF, 0xF83F, 0xFFFF, 0x8421};
constexpr uint16_t kThirdPicture = 0xFC01;
// On the window each frame of areas (2, 1) and (3, 1) stands for this many retraces: the
// 30-retrace wipe takes 15 frames, the fade (4 levels a retrace) 16.
constexpr float kWipeStep = 2.0f, kFadeStep = 4.0f;

void paint_area(uint8_t* rdram, recomp_context* ctx, int32_t type) {
    for (uint32_t band = 0; band < 4; ++band) {
        const uint16_t colour = type == kFirstAreaType ? kOldBands[band] : type == kSecondAreaType ? kNewBands[band] : kThirdPicture;
        call(func_800ABB58, rdram, ctx, {band * kBandLines, kBandLines, uint32_t{colour}});
    }
}

// A frame named for reading back: its buffer and what the frame was drawn with.
enum class Sample { kNone, kDrain, kWipe, kFade };
struct Held {
    std::atomic<Sample> kind{Sample::kNone};
    uint32_t buffer = 0, frame = 0;
    uint32_t list = 0;                     // the capture's tile list
    float s6 = 0, c6_lo = 0, c6_hi = 0, c5_lo = 0, c5_hi = 0;  // kWipe: the cameras' terms
    int16_t alpha = 0, colour[3] = {};     // kFade: the overlay
    int waits = 0;
};
Held g_held;
bool g_capture_sampled = false, g_wipe_sampled = false;
int g_fade_samples = 0;
int16_t g_last_fade_alpha = 256;
std::atomic<bool> g_fade_cleared{false};

// Names the frame last drawn (its buffer is the one now shown) and holds the loop's frames.
void hold_frame(uint8_t* rdram, Sample kind) {
    g_held.buffer = ShownFrameBuffer(rdram);
    g_held.frame = FrameCounter(rdram);
    harness::hold_loop_frames(rdram);
    g_held.kind.store(kind);
    char text[96];
    std::snprintf(text, sizeof text, "[residents] holding the frames after frame %u", g_held.frame);
    harness::note(text);
}
void release_frames(uint8_t* rdram) {
    harness::release_loop_frames(rdram);
    g_held.kind.store(Sample::kNone);
}
bool frames_done(uint8_t* rdram) { return harness::loop_tasks_done(rdram); }

// Called from an area's update: true when the frame drawn last surely reached the renderer.
using harness::DrawnFrame;
bool last_frame_drawn(uint8_t* rdram, DrawnFrame& d) {
    return harness::last_frame_drawn(rdram, d, g_held.kind.load() != Sample::kNone, [rdram] { hold_frame(rdram, Sample::kDrain); });
}

void start_checker(uint8_t* rdram, recomp_context* ctx) {
    harness::start_retrace_thread(rdram, ctx, kChecker, kCheckerPriority, "checker", g_checker_slot);
}

void first_init(uint8_t* rdram, recomp_context* ctx) {
    static bool started = false;
    if (!started) {
        started = true;
        start_checker(rdram, ctx);
        if (g_on_window) harness::show_game_frames(rdram, ctx, harness::kNtsc320Mode);
    }
    // The entry has made the new area current before its processes start.
    if (g_on_window) paint_area(rdram, ctx, kFirstAreaType - 1 + (CurrentAreaId.a(rdram) & 0x7FFF));
    set_v0(ctx, 0);
}

// The frames' scissor, with a margin: outside it a buffer keeps whatever its first frames left.
constexpr uint32_t kInsideX0 = 24, kInsideX1 = 296, kInsideY0 = 8, kInsideY1 = 226;

bool inside_band(uint32_t x, uint32_t y) {
    return x >= kInsideX0 && x < kInsideX1 && y >= kInsideY0 && y < kInsideY1 && y % kBandLines >= 3 && y % kBandLines < kBandLines - 3;
}

// Whether a frame buffer in guest memory holds area (1, 1)'s bands inside the frames' scissor,
// away from the bands' edges (the low bit of a pixel is its coverage, not its colour).
bool holds_old_bands(uint8_t* rdram, uint32_t fb) {
    for (uint32_t y = kInsideY0; y < kInsideY1; ++y) {
        for (uint32_t x = kInsideX0; x < kInsideX1; ++x) {
            if (inside_band(x, y) && (load<uint16_t>(rdram, fb + 2 * (y * 320 + x)) | 1u) != (kOldBands[y / kBandLines] | 1u)) return false;
        }
    }
    return true;
}

// Area (1, 1) leaves for (2, 1) through the frame-rectangle wipe; on the window once both frame
// buffers in guest memory hold its bands: every later frame draws the same picture, so whichever
// buffer the capture finds (even one being written) shows it.
void first_update(uint8_t* rdram, recomp_context* ctx) {
    if (g_on_window) {
        paint_area(rdram, ctx, kFirstAreaType);
        if (!holds_old_bands(rdram, kColourBuffer0) || !holds_old_bands(rdram, kColourBuffer1)) return set_v0(ctx, 0);
    }
    AreaTransitionFlags(rdram) = static_cast<int16_t>(AreaTransitionFlags(rdram) | kByFrameRect);
    store<uint32_t>(rdram, 0x800F18E4, kWipeMode);
    NextAreaId.set(rdram, static_cast<int16_t>(kAreaRequest | 2), 1);
    set_v0(ctx, 0);
}

View<Process> slot_process(uint8_t* rdram, uint32_t i) { return View<Process>(rdram, ResidentRegistry(rdram, i)); }

void check_capture(uint8_t* rdram);
std::atomic<bool> g_capture_read{false};

// On the window: the first update reads the capture back before this area's first frame is
// drawn (the entry waited for every task, so the buffers hold what was shown), a later one
// names a frame mid-way through the wipe.
void name_wipe_frames(uint8_t* rdram) {
    if (g_held.kind.load() != Sample::kNone) return;
    const View<Process> wipe = slot_process(rdram, 3);
    if (!g_capture_sampled) {
        // Before this area's first frame is handed over: both buffers still hold area (1, 1).
        g_capture_sampled = true;
        g_held.list = wipe[Process::object][GfxObject::texture];
        check_capture(rdram);
        g_capture_read.store(true);
        return;
    }
    static DrawnFrame drawn;
    const float left = View<FrameRectWipe>(rdram, wipe.addr())[FrameRectWipe::time_left];
    if (g_wipe_sampled || (wipe[Process::state] & process_state::kRunning) == 0 || left <= 7.0f || left >= 28.0f) return;
    if (!last_frame_drawn(rdram, drawn)) return;
    g_wipe_sampled = true;
    const View<CameraRecord> c5 = Cameras(rdram, 5), c6 = Cameras(rdram, 6);
    g_held.s6 = c6[CameraRecord::vp_width];
    g_held.c6_lo = c6[CameraRecord::scissor_req(0)];
    g_held.c6_hi = c6[CameraRecord::scissor_req(2)];
    g_held.c5_lo = c5[CameraRecord::scissor_req(0)];
    g_held.c5_hi = c5[CameraRecord::scissor_req(2)];
    hold_frame(rdram, Sample::kWipe);
}

// Area (2, 1) leaves for (3, 1) once the checker has seen the wipe through.
void second_update(uint8_t* rdram, recomp_context* ctx) {
    if (g_on_window) {
        // The test holds the effects' clock: rendered frames take many retraces here, and a
        // frame step measured from them would end the wipe within a frame or two.
        FrameStep(rdram) = kWipeStep;
        paint_area(rdram, ctx, kSecondAreaType);
        name_wipe_frames(rdram);
    }
    if (g_leave_second.load()) {
        // The game adds the view distance to the fade's depth and its projection looks down
        // negative z: on the window the overlay stands on the far side of the eye, at the view
        // distance, where it covers the screen.
        if (g_on_window) TransitionParams(rdram)[TransitionBlock::end] = -2.0f * ViewOffset.z(rdram);
        NextAreaId.set(rdram, static_cast<int16_t>(kAreaRequest | 3), 1);
    }
    set_v0(ctx, 0);
}

// Area (3, 1) names two frames of the fade part-way (the second less covered than the first)
// and the first one uncovered.
void third_update(uint8_t* rdram, recomp_context* ctx) {
    if (!g_on_window) return set_v0(ctx, 0);
    FrameStep(rdram) = kFadeStep;
    paint_area(rdram, ctx, kThirdAreaType);
    static DrawnFrame drawn;
    if (g_held.kind.load() == Sample::kNone && !g_fade_cleared.load() && ResidentRegistry(rdram, 0) != 0) {
        const View<GfxObject> o = slot_process(rdram, 0)[Process::object];
        const int16_t alpha = o[GfxObject::alpha];
        const bool part_way = alpha > 0 && alpha < 255 && g_fade_samples < 2 && alpha < g_last_fade_alpha - 16;
        const bool cleared = alpha == 0 && g_fade_samples >= 1;
        if ((part_way || cleared) && last_frame_drawn(rdram, drawn)) {
            g_held.alpha = alpha;
            for (uint32_t i = 0; i < 3; ++i) g_held.colour[i] = o[GfxObject::colour(i)];
            if (part_way) ++g_fade_samples, g_last_fade_alpha = alpha;
            hold_frame(rdram, Sample::kFade);
        }
    }
    set_v0(ctx, 0);
}

bool entered(uint8_t* rdram, int16_t a, int16_t b) {
    return CurrentAreaId.is(rdram, a, b) && (GameStateFlags(rdram) & game_flag::kAreaEntryPending) == 0;
}

void require(bool ok, const char* text) {
    if (ok) return;
    harness::fail(text);
    harness::finish();
}

// Types 15, 14, 13, 12 and 11 in slots 0 to 4, the text sprite in slot 5, the rest empty.
bool registry_as_entered(uint8_t* rdram) {
    const int32_t types[] = {15, 14, 13, 12, 11, 1};
    for (uint32_t i = 0; i < 6; ++i) {
        if (ResidentRegistry(rdram, i) == 0 || slot_process(rdram, i)[Process::type] != types[i]) return false;
    }
    return ResidentRegistry(rdram, 6) == 0 && ResidentRegistry(rdram, 7) == 0;
}

uint32_t block_flags(uint8_t* rdram, uint32_t block) { return View<SysMemBlock>(rdram, block - SysMemBlock::kSize)[SysMemBlock::flags]; }
// A block of the capture is gone when its header is no used block of its size any more.
bool block_gone(uint8_t* rdram, uint32_t block, uint32_t bytes) {
    const View<SysMemBlock> h(rdram, block - SysMemBlock::kSize);
    return (h[SysMemBlock::flags] & kBlockUsed) == 0 || static_cast<uint32_t>(h[SysMemBlock::units]) != (bytes + 15) / 16 + 1;
}

// Whether the tiles hold the 320 x 240 picture at `fb`, and whether that picture has any pixel set.
bool tiles_hold(uint8_t* rdram, uint32_t list, uint32_t fb, bool& lit) {
    for (uint32_t t = 0; t < 40; ++t) {
        const View<CaptureTile> tile(rdram, list + t * CaptureTile::kSize);
        const uint32_t x0 = static_cast<uint32_t>(tile[CaptureTile::x] + 160), y0 = (t / 5) * 32;
        for (uint32_t y = y0; y < y0 + 32 && y < 240; ++y) {
            for (uint32_t x = x0; x < x0 + 64; ++x) {
                const uint16_t want = load<uint16_t>(rdram, fb + 2 * (y * 320 + x));
                lit = lit || want != 0;
                if (load<uint16_t>(rdram, tile[CaptureTile::pixels] + 2 * ((y - y0) * 64 + (x - x0))) != want) return false;
            }
        }
    }
    return true;
}

uint16_t pixel(uint8_t* rdram, uint32_t fb, uint32_t x, uint32_t y) { return load<uint16_t>(rdram, fb + 2 * (y * 320 + x)); }

// Within `tolerance` of 255 on each channel (a 5-bit step is 8).
bool looks(uint16_t got, const std::array<double, 3>& want, double tolerance) {
    return harness::within(harness::rgba5551_rgb(got), {want[0] / 255.0, want[1] / 255.0, want[2] / 255.0}, tolerance);
}
std::array<double, 3> rgb(uint16_t c) {
    const auto v = harness::rgba5551_rgb(c);
    return {static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])};
}

void save_frame(uint8_t* rdram, uint32_t fb, const char* name) {
    const std::filesystem::path out = harness::output_dir();
    if (out.empty()) return;
    std::vector<uint8_t> image(320 * 240 * 3);
    for (uint32_t y = 0; y < 240; ++y) {
        for (uint32_t x = 0; x < 320; ++x) {
            const auto c = harness::rgba5551_rgb(pixel(rdram, fb, x, y));
            for (uint32_t k = 0; k < 3; ++k) image[3 * (320 * y + x) + k] = c[k];
        }
    }
    harness::save_png(out / name, 320, 240, image);
}

// The capture taken on entering area (2, 1): its tiles equal the frame buffer the renderer drew
// area (1, 1)'s last frame into, and that picture is area (1, 1)'s bands.
void check_capture(uint8_t* rdram) {
    bool lit = false;
    const uint32_t list = g_held.list;
    require(list != 0, "the wipe captured the shown picture");
    uint32_t source = 0;
    for (uint32_t fb : {kColourBuffer0, kColourBuffer1}) {
        if (source == 0 && tiles_hold(rdram, list, fb, lit)) source = fb;
    }
    int wrong = 0;
    uint32_t first_wrong = ~0u;
    for (uint32_t t = 0; t < 40 && source != 0; ++t) {
        const View<CaptureTile> tile(rdram, list + t * CaptureTile::kSize);
        for (uint32_t y = (t / 5) * 32; y < (t / 5) * 32 + 32 && y < 240; ++y) {
            // Inside the frames' scissor, away from the bands' edges.
            for (uint32_t x = 0; x < 64; ++x) {
                if (!inside_band((t % 5) * 64 + x, y)) continue;
                const uint16_t got = load<uint16_t>(rdram, tile[CaptureTile::pixels] + 2 * ((y % 32) * 64 + x));
                // The low bit is the pixel's coverage, not its colour.
                if ((got | 1u) != (kOldBands[y / kBandLines] | 1u)) {
                    if (wrong++ == 0) first_wrong = (y << 16) | (got);
                }
            }
        }
    }
    if (source != 0) save_frame(rdram, source, "game_residents_captured.png");
    char text[200];
    std::snprintf(text, sizeof text,
                  "[residents] capture read back: tiles at 0x%08X equal frame buffer 0x%08X, %d pixels off area (1, 1)'s bands (first row %u: 0x%04X)",
                  View<CaptureTile>(rdram, list)[CaptureTile::pixels].get(), source, wrong, first_wrong >> 16, first_wrong & 0xFFFF);
    harness::note(text);
    HARNESS_CHECK(source != 0 && lit, "the captured tiles equal a frame buffer the renderer wrote, with pixels set");
    HARNESS_CHECK(source != 0 && wrong == 0, "the captured picture is area (1, 1)'s bands");
}

// A frame mid-way through the wipe: inside camera 6's scissor the captured old bands (the old
// picture squeezed into camera 6's viewport keeps its rows), everywhere else, camera 5's side
// included, the new area's bands.
void check_wipe(uint8_t* rdram) {
    const Held& h = g_held;
    const uint32_t fb = h.buffer;
    save_frame(rdram, fb, "game_residents_mid_wipe.png");
    const int lo = static_cast<int>(std::ceil(h.c6_lo)), hi = static_cast<int>(h.c6_hi);
    const int c5_mid = static_cast<int>((h.c5_lo + h.c5_hi) / 2.0f);
    int wrong = 0, checked = 0, centre_wrong = 0;
    auto expect = [&](int x, uint32_t y, uint16_t want, int* count) {
        if (x < 0 || x >= 320) return;
        ++checked;
        if (!looks(pixel(rdram, fb, static_cast<uint32_t>(x), y), rgb(want), 10.0)) {
            ++*count;
            char text[160];
            std::snprintf(text, sizeof text, "[residents] mid-wipe pixel (%d, %u) is 0x%04X, not 0x%04X", x, y, pixel(rdram, fb, static_cast<uint32_t>(x), y), want);
            harness::note(text);
        }
    };
    // Rows inside the scissors' 26 to 194, away from the bands' edges.
    // Camera 6's viewport runs from 0 to its width: its middle column holds the old picture's
    // middle (x 128 to 192 of the capture) squeezed by width / 320.
    const int centre = static_cast<int>(h.s6 / 2.0f);
    for (uint32_t y : {40u, 90u, 150u, 187u}) {
        const uint32_t band = y / kBandLines;
        expect(lo + 2, y, kOldBands[band], &wrong);
        expect(hi - 3, y, kOldBands[band], &wrong);
        expect(centre, y, kOldBands[band], &centre_wrong);
        expect(lo - 3, y, kNewBands[band], &wrong);
        expect(hi + 3, y, kNewBands[band], &wrong);
        expect(c5_mid, y, kNewBands[band], &wrong);
        expect(316, y, kNewBands[band], &wrong);
    }
    for (uint32_t y : {10u, 220u}) {
        expect(lo + 2, y, kNewBands[y / kBandLines], &wrong);
        expect(hi - 3, y, kNewBands[y / kBandLines], &wrong);
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "[residents] mid-wipe frame read back: camera 6 width %.4g, scissor %d to %d, camera 5 scissor %.4g to %.4g; %d of %d pixels wrong, %d in camera 6's middle",
                  static_cast<double>(h.s6), lo, hi, static_cast<double>(h.c5_lo), static_cast<double>(h.c5_hi), wrong + centre_wrong, checked,
                  centre_wrong);
    harness::note(text);
    HARNESS_CHECK(hi - lo > 40 && h.c5_lo > static_cast<float>(hi), "mid-way both pictures show");
    HARNESS_CHECK(wrong == 0, "camera 6's scissor shows the captured old picture at its edges and camera 5's side the new one");
    HARNESS_CHECK(centre_wrong == 0, "camera 6's middle shows the middle of the captured picture");
}

// A frame of the fade: the overlay's colour over area (3, 1)'s picture at the overlay's alpha, at
// pixels inside the overlay (320 x 168) and the camera's scissor.
void check_fade(uint8_t* rdram) {
    const Held& h = g_held;
    const double a = h.alpha / 255.0;
    const std::array<double, 3> picture = rgb(kThirdPicture);
    std::array<double, 3> want{};
    for (uint32_t i = 0; i < 3; ++i) want[i] = picture[i] * (1.0 - a) + std::clamp<double>(h.colour[i], 0, 255) * a;
    int wrong = 0;
    for (const auto& [x, y] : {std::pair{160u, 120u}, std::pair{60u, 60u}, std::pair{260u, 180u}}) {
        wrong += !looks(pixel(rdram, h.buffer, x, y), want, 14.0);
    }
    char text[200];
    std::snprintf(text, sizeof text, "[residents] fade frame read back: alpha %d, colour (%d, %d, %d), middle 0x%04X, want (%.0f, %.0f, %.0f), %d wrong",
                  h.alpha, h.colour[0], h.colour[1], h.colour[2], pixel(rdram, h.buffer, 160, 120), want[0], want[1], want[2], wrong);
    harness::note(text);
    if (h.alpha == 0) {
        save_frame(rdram, h.buffer, "game_residents_faded_in.png");
        g_fade_cleared.store(true);
    } else if (g_fade_samples == 1) {
        save_frame(rdram, h.buffer, "game_residents_fading.png");
    }
    HARNESS_CHECK(h.alpha == 0 || wrong == 0, "the fade shows its colour over the new picture at the overlay's alpha");
    HARNESS_CHECK(h.alpha != 0 || wrong == 0, "once the fade has uncovered it, area (3, 1)'s picture shows");
}

// A named frame is read once every task has finished (nothing can draw over it while the loop
// is held); then the loop goes on.
void read_held_frame(uint8_t* rdram) {
    const Sample kind = g_held.kind.load();
    if (kind == Sample::kNone) return;
    if (!frames_done(rdram)) {
        if (++g_held.waits % 60 == 0) harness::note("[residents] waiting for the held frame's task");
        return;
    }
    if (kind == Sample::kWipe) check_wipe(rdram);
    if (kind == Sample::kFade) check_fade(rdram);
    release_frames(rdram);
}

// Rendered frames take many retraces each: the guards against a stuck run allow for them.
int patience() { return g_on_window ? 30 : 1; }

void done(uint8_t* rdram, recomp_context* ctx, uint32_t slot, GuestAddr message) {
    harness::note("[residents] checks done");
    harness::finish();
    for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
}

void checker_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_checker_slot.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    enum { kToSecond, kWipe, kWipeFinished, kToThird, kFade } phase = kToSecond;
    int retraces = 0, phase_start = 0;
    uint32_t image = 0, list = 0;
    bool mid_checked = false;
    float last_level = 0.0f;
    auto next = [&](auto p) {
        phase = p;
        phase_start = retraces;
    };
    for (;;) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        ++retraces;
        read_held_frame(rdram);
        switch (phase) {
            case kToSecond:
                if (entered(rdram, 2, 1) && (!g_on_window || g_capture_read.load())) {
                    HARNESS_CHECK(registry_as_entered(rdram), "the entry registers 15, 14, 13, 12, 11 in slots 0-4 and the text sprite in slot 5");
                    const View<Process> wipe = slot_process(rdram, 3);
                    HARNESS_CHECK(AreaTransitionType(rdram) == kResidentFrameRect && View<FrameRectWipe>(rdram, wipe.addr())[FrameRectWipe::mode] == 2,
                                  "the entry armed the frame-rectangle wipe in mode 2");
                    image = wipe[Process::object][GfxObject::buf_block(0)];
                    list = wipe[Process::object][GfxObject::texture];
                    require(image != 0 && list != 0, "the wipe captured the shown picture");
                    HARNESS_CHECK(block_flags(rdram, image) == (kBlockUsed | kBlockLocked) && block_flags(rdram, list) == (kBlockUsed | kBlockLocked),
                                  "the capture's blocks are marked");
                    if (!g_on_window) {
                        // No renderer: the frame buffers stay as the start-up cleared them.
                        bool lit = false;
                        const bool held = tiles_hold(rdram, list, kColourBuffer0, lit) || tiles_hold(rdram, list, kColourBuffer1, lit);
                        HARNESS_CHECK(held, "the captured tiles equal a frame buffer in guest memory");
                        harness::note(lit ? "[residents] the wipe's capture holds the previous picture (pixels set)"
                                          : "[residents] the wipe's capture holds the previous picture (a black one)");
                    } else {
                        HARNESS_CHECK(g_capture_sampled && list == g_held.list, "the capture read back is the wipe's");
                        harness::note("[residents] the wipe's capture holds the previous picture (read back above)");
                    }
                    next(kWipe);
                }
                require(retraces < 3000 * patience(), "the new game reaches area (2, 1)");
                break;
            case kWipe: {
                const View<Process> wipe = slot_process(rdram, 3);
                const uint32_t state = wipe[Process::state];
                if ((state & process_state::kRunning) != 0) {
                    HARNESS_CHECK((block_flags(rdram, image) & kBlockLocked) != 0 && (block_flags(rdram, list) & kBlockLocked) != 0,
                                  "the capture's blocks stay marked while the wipe runs");
                    const float left = View<FrameRectWipe>(rdram, wipe.addr())[FrameRectWipe::time_left];
                    if (!mid_checked && left > 5.0f && left < 25.0f) {
                        // Mode 2 mid-way: the new view's width and the old one's add up to the screen
                        // and a pixel, both move left together, and each scissor follows its
                        // camera's terms.
                        const View<CameraRecord> c5 = Cameras(rdram, 5), c6 = Cameras(rdram, 6);
                        const float s5 = c5[CameraRecord::vp_width], s6 = c6[CameraRecord::vp_width];
                        // (Each term sums its own rate, so they agree to the float rounding of that sum.)
                        const float centres = c5[CameraRecord::vp_center_x] - c6[CameraRecord::vp_center_x];
                        HARNESS_CHECK(std::fabs(s5 + s6 - 321.0f) < 0.01f && std::fabs(centres - 320.0f) < 0.01f,
                                      "camera 5 grows in from the right as camera 6 is squeezed out");
                        HARNESS_CHECK(c5[CameraRecord::scissor_req(0)] == std::min(20.0f * s5 / 320.0f + s6, 300.0f) &&
                                          c6[CameraRecord::scissor_req(2)] == std::max(s6 * 300.0f / 320.0f, 20.0f),
                                      "the scissors follow the cameras' terms");
                        char text[160];
                        std::snprintf(text, sizeof text, "[residents] mid-wipe: camera 5 width %.4g at centre %.4g, camera 6 width %.4g",
                                      static_cast<double>(s5), static_cast<double>(c5[CameraRecord::vp_center_x].get()), static_cast<double>(s6));
                        harness::note(text);
                        mid_checked = true;
                    }
                } else if ((state & process_state::kExitFinished) != 0) {
                    HARNESS_CHECK(!block_gone(rdram, image, kCaptureImageBytes), "the picture is kept in the update the wipe ends");
                    next(kWipeFinished);
                } else {
                    HARNESS_CHECK(false, "the wipe is seen finished for one update");
                    next(kWipeFinished);
                }
                require(retraces < phase_start + 600 * patience(), "the wipe ends");
                break;
            }
            case kWipeFinished: {
                const uint32_t state = slot_process(rdram, 3)[Process::state];
                if ((state & process_state::kTransitionBits) == 0) {
                    HARNESS_CHECK(mid_checked, "a frame mid-way through the wipe was checked");
                    HARNESS_CHECK(block_gone(rdram, image, kCaptureImageBytes) && block_gone(rdram, list, kCaptureListBytes),
                                  "the capture's blocks are freed one update after the wipe ends");
                    harness::note("[residents] the wipe ended and its capture was freed");
                    g_leave_second.store(true);
                    next(kToThird);
                }
                require(retraces < phase_start + 60 * patience(), "the wipe's finished state clears");
                break;
            }
            case kToThird:
                if (entered(rdram, 3, 1)) {
                    HARNESS_CHECK(registry_as_entered(rdram), "the second entry registers the effects and the text sprite again");
                    HARNESS_CHECK(AreaTransitionType(rdram) == kResidentFadeOverlay, "the second entry arms the fade");
                    next(kFade);
                }
                require(retraces < phase_start + 3000 * patience(), "area (2, 1) leaves for (3, 1)");
                break;
            case kFade: {
                const View<Process> fade = slot_process(rdram, 0);
                const int16_t alpha = fade[Process::object][GfxObject::alpha];
                const float level = View<FadeOverlay>(rdram, fade.addr())[FadeOverlay::level];
                HARNESS_CHECK(level >= last_level, "the fade only uncovers");
                HARNESS_CHECK(level <= 0.0f || alpha == 255 - static_cast<int16_t>(level) || level >= 255.0f, "the overlay's alpha follows the level");
                last_level = level;
                if ((fade[Process::state] & process_state::kTransitionBits) == 0 && alpha == 0 && (!g_on_window || g_fade_cleared.load())) {
                    HARNESS_CHECK(level == 255.0f, "the fade ends fully clear");
                    HARNESS_CHECK(!g_on_window || g_fade_samples == 2, "two frames part-way through the fade were read back");
                    harness::note("[residents] the fade uncovered area (3, 1)");
                    done(rdram, ctx, slot, message);
                }
                require(retraces < phase_start + 600 * patience(), "the fade uncovers the new area");
                break;
            }
        }
    }
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x700000);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    harness::put_game_constants(rom);
    harness::put_process_type(rom, static_cast<uint32_t>(kFirstAreaType), kFirstInit, kFirstUpdate);
    harness::put_process_type(rom, static_cast<uint32_t>(kSecondAreaType), kFirstInit, kSecondUpdate);
    harness::put_process_type(rom, static_cast<uint32_t>(kThirdAreaType), kFirstInit, kThirdUpdate);

    AreaWorld areas;
    areas.window_sets();
    areas.image_set(1, 1, {});
    areas.area(1, 1, AreaWorld::stream({.images = {{1, 1}}, .processes = {static_cast<uint16_t>(kFirstAreaType)}}));
    areas.image_set(2, 1, {});
    areas.area(2, 1, AreaWorld::stream({.images = {{2, 1}}, .processes = {static_cast<uint16_t>(kSecondAreaType)}}));
    areas.image_set(3, 1, {});
    areas.area(3, 1, AreaWorld::stream({.images = {{3, 1}}, .processes = {static_cast<uint16_t>(kThirdAreaType)}}));
    for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
    for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);
    harness::put_game_start_data(rom, false);
    // The two static lists every frame calls (the real ROM's set-up lists): here they only end.
    for (uint32_t entry : {0x58u, 0x80u}) rom.put_u32(game::kStaticDisplayListsRom + entry, 0xB8000000u);
    return rom.build();
}

}  // namespace

HARNESS_SCENARIO(game_residents) {
    harness::Scenario s;
    s.functions = harness::game_functions({});
    s.functions.push_back({kFirstInit, first_init});
    s.functions.push_back({kFirstUpdate, first_update});
    s.functions.push_back({kSecondUpdate, second_update});
    s.functions.push_back({kChecker, checker_thread});
    s.functions.push_back({kThirdUpdate, third_update});
    s.build_rom = build_rom;
    s.configure_runtime = [](recomp::Configuration& config) {
        harness::configure_audio_runtime(config);
        game::standins::reset();
    };
    s.timeout_seconds = 300;
    return s;
}

HARNESS_SCENARIO(shell_game_residents) {
    g_on_window = true;
    harness::Scenario s = harness::on_shell_window(harness_scenario_game_residents());
    s.configure_runtime = [](recomp::Configuration& config) {
        harness::use_shell_callbacks(config);
        harness::configure_audio_runtime(config);
        game::standins::reset();
    };
    s.timeout_seconds = 600;
    return s;
}
