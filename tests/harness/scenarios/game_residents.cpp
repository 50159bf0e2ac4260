// Resident screen effects on the real runtime: after SysMain's front end, the new game's area
// (1, 1) asks for area (2, 1) through the frame-rectangle wipe (mode 2), and area (2, 1), once the
// wipe is over, asks for (3, 1), whose entry arms the fade. A checker thread of the scenario
// follows the retraces: the effects in registry slots 0 to 4 and the re-created text sprite in
// slot 5 after each entry; the wipe's capture, its tiles against the frame buffer in guest
// memory, its blocks marked while it runs and gone one update after it ends; the cameras'
// geometry mid-way; the fade uncovering the new area.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "harness_renderer.h"
#include "game_frames.h"

#include "game/graphics/gfx_objects.h"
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

constexpr int32_t kFirstAreaType = 40, kSecondAreaType = 41;
constexpr uint32_t kFirstInit = 0x800FFF00, kFirstUpdate = 0x800FFF10, kSecondUpdate = 0x800FFF30, kChecker = 0x800FFF20;
constexpr int32_t kCheckerPriority = 20;
constexpr int16_t kByFrameRect = 0x0002;
constexpr uint32_t kWipeMode = 2;

std::atomic<uint32_t> g_checker_slot{0};
std::atomic<bool> g_leave_second{false};

void start_checker(uint8_t* rdram, recomp_context* ctx) {
    const int32_t slot = call(Thread_CreateSimple, rdram, ctx, {kChecker, 0u, kCheckerPriority});
    HARNESS_CHECK(slot >= 0 && slot < static_cast<int32_t>(kThreadSlotCount), "the checker thread has a slot");
    g_checker_slot.store(static_cast<uint32_t>(slot));
    HARNESS_CHECK(call(func_80098688, rdram, ctx, {static_cast<uint32_t>(slot)}) == 0, "the checker hears the retraces");
    call(Thread_Start, rdram, ctx, {static_cast<uint32_t>(slot)});
}

void first_init(uint8_t* rdram, recomp_context* ctx) {
    static bool started = false;
    if (!started) {
        started = true;
        start_checker(rdram, ctx);
    }
    set_v0(ctx, 0);
}

// Area (1, 1) leaves for (2, 1) through the frame-rectangle wipe.
void first_update(uint8_t* rdram, recomp_context* ctx) {
    AreaTransitionFlags(rdram) = static_cast<int16_t>(AreaTransitionFlags(rdram) | kByFrameRect);
    store<uint32_t>(rdram, 0x800F18E4, kWipeMode);
    NextAreaId.set(rdram, static_cast<int16_t>(kAreaRequest | 2), 1);
    set_v0(ctx, 0);
}

// Area (2, 1) leaves for (3, 1) once the checker has seen the wipe through.
void second_update(uint8_t* rdram, recomp_context* ctx) {
    if (g_leave_second.load()) NextAreaId.set(rdram, static_cast<int16_t>(kAreaRequest | 3), 1);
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

View<Process> slot_process(uint8_t* rdram, uint32_t i) { return View<Process>(rdram, ResidentRegistry(rdram, i)); }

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
        switch (phase) {
            case kToSecond:
                if (entered(rdram, 2, 1)) {
                    HARNESS_CHECK(registry_as_entered(rdram), "the entry registers 15, 14, 13, 12, 11 in slots 0-4 and the text sprite in slot 5");
                    const View<Process> wipe = slot_process(rdram, 3);
                    HARNESS_CHECK(AreaTransitionType(rdram) == kResidentFrameRect && View<FrameRectWipe>(rdram, wipe.addr())[FrameRectWipe::mode] == 2,
                                  "the entry armed the frame-rectangle wipe in mode 2");
                    image = wipe[Process::object][GfxObject::buf_block(0)];
                    list = wipe[Process::object][GfxObject::texture];
                    require(image != 0 && list != 0, "the wipe captured the shown picture");
                    HARNESS_CHECK(block_flags(rdram, image) == (kBlockUsed | kBlockLocked) && block_flags(rdram, list) == (kBlockUsed | kBlockLocked),
                                  "the capture's blocks are marked");
                    bool lit = false;
                    const bool held = tiles_hold(rdram, list, kColourBuffer0, lit) || tiles_hold(rdram, list, kColourBuffer1, lit);
                    HARNESS_CHECK(held, "the captured tiles equal a frame buffer in guest memory");
                    harness::note(lit ? "[residents] the wipe's capture holds the previous picture (pixels set)"
                                      : "[residents] the wipe's capture holds the previous picture (a black one)");
                    next(kWipe);
                }
                require(retraces < 3000, "the new game reaches area (2, 1)");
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
                require(retraces < phase_start + 600, "the wipe ends");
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
                require(retraces < phase_start + 60, "the wipe's finished state clears");
                break;
            }
            case kToThird:
                if (entered(rdram, 3, 1)) {
                    HARNESS_CHECK(registry_as_entered(rdram), "the second entry registers the effects and the text sprite again");
                    HARNESS_CHECK(AreaTransitionType(rdram) == kResidentFadeOverlay, "the second entry arms the fade");
                    next(kFade);
                }
                require(retraces < phase_start + 3000, "area (2, 1) leaves for (3, 1)");
                break;
            case kFade: {
                const View<Process> fade = slot_process(rdram, 0);
                const int16_t alpha = fade[Process::object][GfxObject::alpha];
                const float level = View<FadeOverlay>(rdram, fade.addr())[FadeOverlay::level];
                HARNESS_CHECK(level >= last_level, "the fade only uncovers");
                HARNESS_CHECK(level <= 0.0f || alpha == 255 - static_cast<int16_t>(level) || level >= 255.0f, "the overlay's alpha follows the level");
                last_level = level;
                if ((fade[Process::state] & process_state::kTransitionBits) == 0 && alpha == 0) {
                    HARNESS_CHECK(level == 255.0f, "the fade ends fully clear");
                    harness::note("[residents] the fade uncovered area (3, 1)");
                    done(rdram, ctx, slot, message);
                }
                require(retraces < phase_start + 600, "the fade uncovers the new area");
                break;
            }
        }
    }
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x700000);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    for (const auto& words : {game::testing::graphics_constant_words(), game::testing::math_constant_words(),
                              game::testing::resource_constant_words(), game::testing::resident_type_words()}) {
        for (const auto& [addr, value] : words) rom.put_u32(image_offset(addr), value);
    }
    rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(kFirstAreaType)), kFirstInit);
    rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(kFirstAreaType) + 4), kFirstUpdate);
    rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(kSecondAreaType)), kFirstInit);
    rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(kSecondAreaType) + 4), kSecondUpdate);

    AreaWorld areas;
    areas.window_sets();
    areas.image_set(1, 1, {});
    areas.area(1, 1, AreaWorld::stream({.images = {{1, 1}}, .processes = {static_cast<uint16_t>(kFirstAreaType)}}));
    areas.image_set(2, 1, {});
    areas.area(2, 1, AreaWorld::stream({.images = {{2, 1}}, .processes = {static_cast<uint16_t>(kSecondAreaType)}}));
    areas.image_set(3, 1, {});
    areas.area(3, 1, AreaWorld::stream({.images = {{3, 1}}}));
    for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
    for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);
    harness::put_game_start_data(rom, false);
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
    s.build_rom = build_rom;
    s.configure_runtime = [](recomp::Configuration& config) {
        harness::configure_audio_runtime(config);
        game::standins::reset();
    };
    s.timeout_seconds = 300;
    return s;
}
