// The debug menu on the real runtime: SysMain's front end runs its frames while a checker
// thread of the scenario (started beside the audio thread, before the front end) keeps the
// front end's debug start set, so SysMain opens the menu over a generated ROM's DebugMenuTable:
// a label, two probe items of the scenario, the area editor and the area view test. An SDL virtual controller
// (through the port shell's input) moves the cursor with D-up and D-down, which wrap over the
// selectable items only; a probe's item starts a page that ends on its first call; A raises the
// area pair's first id; the area view test's A reloads layer group 0 through the loop's
// type-0x21 message; L leaves. The probes, running inside the menu's frames, check that each
// frame is drawn into the image of the frame buffer being drawn and that no frame is drawn with
// two tasks in flight; a frame of the list is read back from its image, saved as a PNG and
// checked at chosen pixels (the blue ground, a label's glyphs). Then: 18 frames after the one
// that took L, text palette entry 0 as before, and the main loop enters the chosen area.
// shell_game_debug_menu draws the run on the port shell's window through the renderer and
// checks the frame shown, read back from the frame buffer, at the same kind of pixels.
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "harness_renderer.h"
#include "virtual_pads.h"
#include "game_frames.h"
#include "pad_driven_game.h"

#include <SDL.h>

#include "game/audio/manager.h"
#include "game/debug/debug_menu.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/loops/front_end.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/system/boot.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler_clients.h"
#include "game/system/thread.h"
#include "game/testing/area_world.h"
#include "game/text/console.h"
#include "tezo/game_program.h"
#include "tezo/input.h"

namespace {

using namespace game;
using game::testing::AreaWorld;

constexpr uint32_t kProbe = 0x800FFF00, kProbePage = 0x800FFF10, kChecker = 0x800FFF20;
constexpr int32_t kCheckerPriority = 20;
constexpr GuestAddr kLabels = 0x800DB300;  // in the game data, after the menu table
constexpr uint16_t kBlueGround = 0x003F;

SDL_Joystick* g_pad = nullptr;
bool g_on_window = false;
n64os::gfx_callbacks_t g_harness_gfx{};
std::atomic<bool> g_up{false}, g_down{false}, g_a{false}, g_b{false}, g_l{false}, g_start{false};
std::atomic<uint32_t> g_checker_slot{0};

// What the menu's frames showed the probes (written on the main thread, read by the checker).
std::atomic<int> g_under{-1};  // under the cursor: 1, 2 the probes, 4 the view test's item, 0 the area editor
std::atomic<int> g_list_frames{0};
std::atomic<int> g_wrong_image{0};
std::atomic<int> g_over_two{0};
std::atomic<bool> g_start_page{false};
std::atomic<int> g_page_calls{0};
std::atomic<int> g_l_list_frame{0};  // the list frame that latched L
std::atomic<bool> g_picture_checked{false};

void pump(void* data) {
    if (g_pad != nullptr) {
        SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_DPAD_UP, g_up.load() ? 1 : 0);
        SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, g_down.load() ? 1 : 0);
        SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_A, g_a.load() ? 1 : 0);
        SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_B, g_b.load() ? 1 : 0);
        SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, g_l.load() ? 1 : 0);
        SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_START, g_start.load() ? 1 : 0);
    }
    tezo::tezo_gfx_update_gfx(data);
    g_harness_gfx.update_gfx(data);
}

// A list frame read back from the image it was drawn into: the ground is palette index 1
// (blue while the list shows); the first probe's label, at row 2, has glyph pixels of index 255.
void check_list_picture(uint8_t* rdram) {
    const View<GfxObject> layer = DebugLayer(rdram);
    const GuestAddr image = layer[GfxObject::texture], palette = layer[GfxObject::palette];
    const uint16_t ground = load<uint16_t>(rdram, palette + 2);
    int glyphs = 0, grounds = 0;
    for (uint32_t y = 24; y < 36; ++y) {
        for (uint32_t x = 12; x < 100; ++x) {
            const uint8_t p = load<uint8_t>(rdram, image + y * kDebugWidth + x);
            glyphs += p == 255;
            grounds += p == 1;
        }
    }
    const uint8_t corner = load<uint8_t>(rdram, image + (kDebugHeight - 1) * kDebugWidth + kDebugWidth - 1);
    char text[160];
    std::snprintf(text, sizeof text, "[debug] list picture: ground 0x%04X, corner %u, label row %d glyph and %d ground pixels", ground,
                  corner, glyphs, grounds);
    harness::note(text);
    HARNESS_CHECK(ground == kBlueGround && corner == 1, "the list stands on the blue ground");
    HARNESS_CHECK(glyphs > 0 && grounds > 0, "the label's glyphs are drawn in its row");
    std::vector<uint8_t> rgb(kDebugWidth * kDebugHeight * 3);
    for (uint32_t i = 0; i < kDebugWidth * kDebugHeight; ++i) {
        const auto c = harness::rgba5551_rgb(load<uint16_t>(rdram, palette + 2u * load<uint8_t>(rdram, image + i)));
        for (size_t k = 0; k < 3; ++k) rgb[3 * i + k] = c[k];
    }
    const std::filesystem::path out = harness::output_dir();
    if (!out.empty()) harness::save_png(out / "game_debug_menu_list.png", kDebugWidth, kDebugHeight, rgb);
}

// The list as the window shows it, read back from the frame buffer the renderer wrote: the layer
// stands centred (32 pixels from the left), its blue ground around the labels, the first probe's
// label (row 2) drawn over it in another colour.
void check_window_picture(uint8_t* rdram, uint32_t fb) {
    auto pixel = [&](int32_t x, int32_t y) { return harness::rgba5551_rgb(load<uint16_t>(rdram, fb + 2 * static_cast<uint32_t>(320 * y + x))); };
    const auto blue = harness::rgba5551_rgb(kBlueGround);
    std::vector<uint8_t> rgb(320 * 240 * 3);
    for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) {
            const auto c = pixel(x, y);
            for (size_t k = 0; k < 3; ++k) rgb[3 * static_cast<size_t>(320 * y + x) + k] = c[k];
        }
    }
    const std::filesystem::path out = harness::output_dir();
    if (!out.empty()) harness::save_png(out / "game_debug_menu_window.png", 320, 240, rgb);
    int ground = 0, letters = 0;
    for (const auto& [x, y] : {std::pair{160, 150}, std::pair{60, 200}, std::pair{270, 100}, std::pair{250, 30}}) ground += pixel(x, y) == blue;
    for (int32_t y = 24; y < 36; ++y) {
        for (int32_t x = 32 + 12; x < 32 + 100; ++x) letters += pixel(x, y) != blue;
    }
    char text[160];
    std::snprintf(text, sizeof text, "[debug] window frame read back: %d of 4 ground pixels blue, %d label pixels", ground, letters);
    harness::note(text);
    HARNESS_CHECK(ground == 4, "the window shows the list's blue ground");
    HARNESS_CHECK(letters > 0, "the window shows the label's glyphs");
}

// The probe items' handler: notes the cursor, checks the frame's image and the tasks in flight.
void probe(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr item = a0(ctx);
    const bool under = static_cast<int32_t>(a1(ctx)) == 0;
    const int index = static_cast<int>((item - DebugMenuTable) / DebugMenuItem::kSize);
    if (index == 1) {
        const int frame = g_list_frames.fetch_add(1) + 1;
        const View<GfxObject> layer = DebugLayer(rdram);
        const GuestAddr expected = FrameBufferIndex(rdram) != 0 ? layer[kDebugImageA] : layer[kDebugImageB];
        if (layer[GfxObject::texture] != expected) g_wrong_image.fetch_add(1);
        const uint32_t slot = load<uint8_t>(rdram, MainThreadControl);
        if (ThreadSlots(rdram, slot)[ThreadSlot::frame_word] > 1) g_over_two.fetch_add(1);
        if ((LatchedPad0Pressed(rdram) & ButtonMask_L(rdram)) != 0 && g_l_list_frame.load() == 0) g_l_list_frame.store(frame);
        if (frame == 40 && !g_picture_checked.exchange(true)) check_list_picture(rdram);
        if (!under) g_under.store(0);
    }
    if (under) g_under.store(index);
    // The view test's item: the game's page starter, noted like the others.
    if (index == 4) {
        set_v0(ctx, call(func_8001CD4C, rdram, ctx, {item, under ? 0 : -1}));
        return;
    }
    set_v0(ctx, under && index == 2 && g_start_page.load() ? 1 : 0);
}

void probe_page(uint8_t*, recomp_context* ctx) {
    g_page_calls.fetch_add(1);
    set_v0(ctx, -1);
}

// The audio thread as the game has it; the checker is started beside it, before the front end.
void audio_thread(uint8_t* rdram, recomp_context* ctx) {
    const gpr control = ctx->r4;
    harness::start_retrace_thread(rdram, ctx, kChecker, kCheckerPriority, "checker", g_checker_slot);
    ctx->r4 = control;
    AudioMgr_AudioThread(rdram, ctx);
}

void require(bool ok, const char* text) {
    if (ok) return;
    harness::fail(text);
    harness::finish();
}

void checker_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_checker_slot.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    enum { kFrontEnd, kOpen, kShown, kUp, kDown, kToProbe2, kPage, kToArea, kRaise, kToView, kViewPage, kReload, kViewEnd, kLeave, kEntered } phase =
        kFrontEnd;
    int retraces = 0, phase_start = 0;
    bool reached_seen = false, raised = false, raising = false;
    uint32_t reached_at = 0;
    uint32_t tap_start = 0, shown_buffer = 0, tap_target = 0, tap_read_at = 0;
    bool tapped = false;
    int swaps = 0;
    uint16_t colour0 = 0;
    // The renderer on the window (software Vulkan, sanitizers, a loaded machine) may take
    // seconds for a frame: the limits allow for it.
    const int kLimit = g_on_window ? 12000 : 3000;
    auto next = [&](auto p) {
        phase = p;
        phase_start = retraces;
        tap_start = FrameCounter(rdram);
        reached_seen = false;
        tapped = false;
    };
    // A key held until its effect shows, then released; true once the effect has stood for
    // three drawn frames (the game reads the pads once a frame, and a frame may take longer than
    // a retrace behind a slow renderer). For keys whose effect does not repeat while held.
    auto press_until = [&](std::atomic<bool>& key, bool reached) {
        if (!reached) {
            key.store(true);
            reached_seen = false;
            return false;
        }
        key.store(false);
        if (!reached_seen) {
            reached_seen = true;
            reached_at = FrameCounter(rdram);
        }
        return FrameCounter(rdram) - reached_at >= 3;
    };
    // One tap the game reads exactly once (a key held over slow frames repeats its step);
    // true once it has been read and three frames have been drawn since.
    auto tap_read = [&](std::atomic<bool>& key, uint16_t buttons) {
        if (tap_target == 0) tap_target = harness::tap_pad(key, buttons);
        if (harness::pad_taps_taken() < tap_target) {
            tap_read_at = FrameCounter(rdram);
            return false;
        }
        if (FrameCounter(rdram) - tap_read_at < 3) return false;
        tap_target = 0;
        return true;
    };
    // One tap, then its effect: true once `reached` has stood for three drawn frames.
    auto tap_until = [&](std::atomic<bool>& key, uint16_t buttons, bool reached) {
        if (!tapped) {
            tapped = tap_read(key, buttons);
            return false;
        }
        if (!reached) {
            reached_seen = false;
            return false;
        }
        if (!reached_seen) {
            reached_seen = true;
            reached_at = FrameCounter(rdram);
        }
        return FrameCounter(rdram) - reached_at >= 3;
    };
    for (;;) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        ++retraces;
        switch (phase) {
            case kFrontEnd:
                // Kept set while the front end runs: its start clears it once.
                if (DebugLayer(rdram)[GfxObject::palette] == 0) {
                    DebugStartFlag(rdram) = 1;
                    colour0 = TextPalette(rdram, 0);
                } else {
                    next(kOpen);
                }
                require(retraces < kLimit, "SysMain opens the debug menu after the front end");
                break;
            case kOpen:
                if (g_picture_checked.load()) {
                    HARNESS_CHECK(g_under.load() == 1, "the cursor starts on the first selectable item");
                    harness::note("[debug] SysMain opened the menu after the front end's debug start");
                    if (g_on_window) harness::show_game_frames(rdram, ctx, harness::kNtsc320Mode);
                    next(g_on_window ? kShown : kUp);
                }
                require(retraces < phase_start + kLimit, "the debug menu draws its list");
                break;
            case kShown: {
                // The list's frames do not change: after three buffer swaps the frame shown is one
                // of them, drawn with the VI showing the game's frames.
                const uint32_t buffer = static_cast<uint32_t>(call(osViGetCurrentFramebuffer_recomp, rdram, ctx));
                if (buffer != shown_buffer) ++swaps;
                shown_buffer = buffer;
                if (swaps >= 4) {
                    check_window_picture(rdram, buffer);
                    next(kUp);
                }
                require(retraces < phase_start + kLimit, "the list's frames are shown");
                break;
            }
            case kUp:
                if (tap_until(g_up, tezo::kButtonUp, g_under.load() == 4)) {
                    harness::note("[debug] D-up on the first item went to the last (the area view test)");
                    next(kDown);
                }
                require(retraces < phase_start + kLimit, "D-up wraps to the last selectable item");
                break;
            case kDown:
                if (tap_until(g_down, tezo::kButtonDown, g_under.load() == 1)) {
                    harness::note("[debug] D-down on the last item went to the first, over the label");
                    next(kToProbe2);
                }
                require(retraces < phase_start + kLimit, "D-down wraps to the first selectable item");
                break;
            case kToProbe2:
                if (tap_until(g_down, tezo::kButtonDown, g_under.load() == 2)) {
                    g_start_page.store(true);
                    next(kPage);
                }
                require(retraces < phase_start + kLimit, "D-down moves to the second probe");
                break;
            case kPage:
                if (g_page_calls.load() > 0) {
                    g_start_page.store(false);
                    if (FrameCounter(rdram) - tap_start > 30) {
                        HARNESS_CHECK(g_page_calls.load() == 1, "a page returning -1 on its first call runs once");
                        harness::note("[debug] the probe's page ran once and the list came back");
                        next(kToArea);
                    }
                }
                require(retraces < phase_start + kLimit, "the probe's item starts its page");
                break;
            case kToArea:
                if (tap_until(g_down, tezo::kButtonDown, g_under.load() == 0)) next(kRaise);
                require(retraces < phase_start + kLimit, "D-down moves to the area editor");
                break;
            case kRaise: {
                // A steps the first id up and B down, repeating while held: taps read once
                // each bring it to 2, where it stands three frames.
                const int16_t first = AreaSelectId.a(rdram);
                if (tap_target != 0 || first != 2) {
                    if (tap_target == 0) raising = first < 2;
                    if (tap_read(raising ? g_a : g_b, raising ? tezo::kButtonA : tezo::kButtonB) && raising) raised = true;
                    tap_start = FrameCounter(rdram);
                } else if (FrameCounter(rdram) - tap_start >= 3) {
                    HARNESS_CHECK(raised && AreaSelectId.is(rdram, 2, 0), "A raises the area pair's first id");
                    next(kToView);
                }
                require(retraces < phase_start + kLimit, "A on the area editor raises the first id");
                break;
            }
            case kToView:
                if (tap_until(g_down, tezo::kButtonDown, g_under.load() == 4)) next(kViewPage);
                require(retraces < phase_start + kLimit, "D-down moves to the view test's item");
                break;
            case kViewPage:
                if (press_until(g_a, DebugLayer(rdram)[GfxObject::order_key] == 0x7FFFFFFF)) next(kReload);
                require(retraces < phase_start + kLimit, "A on the view item starts the area view test");
                break;
            case kReload: {
                const GuestAddr first = LayerGroups(rdram, 0)[LayerGroup::first];
                if (press_until(g_a, (View<GfxObject>(rdram, first)[GfxObject::flags] & 0x10000000u) != 0)) {
                    HARNESS_CHECK(DebugPageVars(rdram, 0) == 1 && DebugPageVars(rdram, 1) == 1, "the view test asks for (1, 1)");
                    harness::note("[debug] the area view test's type-0x21 request reloaded layer group 0");
                    next(kViewEnd);
                }
                require(retraces < phase_start + kLimit, "the area view test reloads layer group 0");
                break;
            }
            case kViewEnd:
                if (press_until(g_start, DebugLayer(rdram)[GfxObject::order_key] != 0x7FFFFFFF)) next(kLeave);
                require(retraces < phase_start + kLimit, "Start ends the area view test");
                break;
            case kLeave:
                g_l.store(g_l_list_frame.load() == 0);
                if (DebugLayer(rdram)[GfxObject::palette] == 0) {
                    const int after = g_list_frames.load() - g_l_list_frame.load();
                    char text[200];
                    std::snprintf(text, sizeof text, "[debug] L left in %d frames; colour 0 0x%04X -> 0x%04X", after, colour0,
                                  TextPalette(rdram, 0).get());
                    harness::note(text);
                    HARNESS_CHECK(after == 18, "L leaves in 18 drawn frames after the one that took it");
                    HARNESS_CHECK(TextPalette(rdram, 0) == colour0, "text palette entry 0 is restored");
                    HARNESS_CHECK(g_wrong_image.load() == 0, "every frame is drawn into the image of the buffer being drawn");
                    HARNESS_CHECK(g_over_two.load() == 0, "no frame is drawn with two tasks in flight");
                    next(kEntered);
                }
                require(retraces < phase_start + kLimit, "L leaves the menu");
                break;
            case kEntered:
                if (CurrentAreaId.is(rdram, 2, 1) && (GameStateFlags(rdram) & game_flag::kAreaEntryPending) == 0) {
                    harness::note("[debug] the main loop entered area (2, 1), the pair chosen");
                    harness::note("[debug] checks done");
                    harness::finish();
                    for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
                }
                require(retraces < phase_start + kLimit, "the main loop enters the chosen area");
                break;
        }
    }
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }

void put_item(harness::RomBuilder& rom, uint32_t n, uint32_t label, int32_t row, int32_t selectable, uint32_t handler, uint32_t page) {
    const GuestAddr a = DebugMenuTable + n * DebugMenuItem::kSize;
    rom.put_u32(image_offset(a + DebugMenuItem::marker.offset), 0);
    rom.put_u32(image_offset(a + DebugMenuItem::label.offset), label);
    rom.put_u32(image_offset(a + DebugMenuItem::column.offset), 2);
    rom.put_u32(image_offset(a + DebugMenuItem::row.offset), static_cast<uint32_t>(row));
    rom.put_u32(image_offset(a + DebugMenuItem::selectable.offset), static_cast<uint32_t>(selectable));
    rom.put_u32(image_offset(a + DebugMenuItem::handler.offset), handler);
    rom.put_u32(image_offset(a + DebugMenuItem::page.offset), page);
}

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x700000);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    harness::put_game_constants(rom);
    AreaWorld areas;
    areas.window_sets();
    for (uint16_t a : {1, 2}) {
        areas.image_set(static_cast<int16_t>(a), 1, {});
        areas.area(a, 1, AreaWorld::stream({.images = {{a, 1}}}));
    }
    for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
    for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);

    // The menu: a label, two probes, the area editor, the view test; its three formats print the label.
    const std::string labels[5] = {"DEBUG", "PROBE ONE", "PROBE TWO", "AREA", "VIEW"};
    for (uint32_t i = 0; i < 5; ++i) {
        std::vector<uint8_t> text(labels[i].begin(), labels[i].end());
        text.push_back(0);
        rom.put(image_offset(kLabels + 16 * i), text);
    }
    put_item(rom, 0, kLabels, 0, 0, 0, 0);
    put_item(rom, 1, kLabels + 16, 2, 1, kProbe, 0);
    put_item(rom, 2, kLabels + 32, -1, 1, kProbe, kProbePage);
    put_item(rom, 3, kLabels + 48, -1, 1, 0x8001C2AC, 0);
    put_item(rom, 4, kLabels + 64, -1, 1, kProbe, 0x8001DC00);
    rom.put_u32(image_offset(DebugMenuTable + 5 * DebugMenuItem::kSize), static_cast<uint32_t>(kDebugTableEnd));
    for (GuestAddr f : {kMainListFormats.cursor, kMainListFormats.selectable, kMainListFormats.label}) {
        rom.put(image_offset(f), std::vector<uint8_t>{'%', 's', 0, 0});
    }

    for (uint32_t entry : {0x58u, 0x80u}) rom.put_u32(game::kStaticDisplayListsRom + entry, 0xB8000000u);
    harness::put_game_start_data(rom, true);
    return rom.build();
}

}  // namespace

HARNESS_SCENARIO(game_debug_menu) {
    return harness::pad_driven_game({{kProbe, probe}, {kProbePage, probe_page}, {kChecker, checker_thread}},
                                    build_rom, "debug menu pad", g_pad, g_harness_gfx, pump, {}, {{kAudioThreadEntry, audio_thread}});
}

HARNESS_SCENARIO(shell_game_debug_menu) {
    g_on_window = true;
    harness::Scenario s = harness::around_shell_window(harness_scenario_game_debug_menu(), &g_harness_gfx);
    s.timeout_seconds = 600;
    return s;
}
