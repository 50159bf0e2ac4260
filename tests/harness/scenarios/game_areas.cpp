// Game areas on the real runtime: SysMain's front end draws its 30 empty frames and ends; the
// new game's first area (1, 1) lists a process of the scenario that asks for area (0, 0), which
// area entry turns into map (7, 1) from that map's set-up stream (its view and its two map
// points). On the map, an SDL virtual controller (through the port shell's input) moves the
// marker from node 0 to node 1 with the stick, and A leaves through the screen-capture
// transition into node 1's area (3, 1). A checker thread of the scenario follows the retraces.
//
// Area (3, 1) shows two layers, each from an image set of its own: the first all red, the
// second blue in its even strips and, in its odd strips, blue bands between see-through ones.
// shell_game_areas draws the run on the port shell's window through the renderer; once the area
// is entered and its transition over, the frame shown is read back from guest memory, saved as a
// PNG, and every pixel inside the layers' camera scissor (the rows area entry gives it) is checked
// for the layer that must show there: blue wherever the second layer has a texel, red through its
// see-through bands.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "harness_renderer.h"
#include "virtual_pads.h"
#include "game_frames.h"
#include "pad_driven_game.h"

#include <SDL.h>

#include "game/loops/area_views.h"
#include "game/system/os_imports.h"
#include "game/loops/front_end.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/loops/main_loop.h"
#include "game/loops/map_navigation.h"
#include "game/loops/process.h"
#include "game/residents/registry.h"
#include "game/system/scheduler_clients.h"
#include "game/standins.h"
#include "game/testing/area_world.h"
#include "game/system/thread.h"
#include "tezo/game_program.h"
#include "tezo/input.h"

namespace {

using namespace game;
using game::testing::AreaWorld;
namespace standins = game::standins;

constexpr int32_t kNewGameType = 40;
constexpr uint32_t kNewGameInit = 0x800FFF00, kNewGameUpdate = 0x800FFF10, kChecker = 0x800FFF20;
constexpr int32_t kCheckerPriority = 20;

// Map 1: node 0 on the left leads to area (2, 1), node 1 on its right to (3, 1).
constexpr MapData kMap = kMapData[0];
const char* const kNodeTexts[2] = {"WESTGATE", "EASTGATE"};  // eight bytes each

SDL_Joystick* g_pad = nullptr;
n64os::gfx_callbacks_t g_harness_gfx{};
// The controller state the checker asks for; the main thread's pump applies it.
std::atomic<int> g_stick_x{0};
std::atomic<bool> g_button_a{false};
std::atomic<uint32_t> g_checker_slot{0};
bool g_on_window = false;

// Area (3, 1)'s layers: the palette index of each layer's texels, and the colours they show.
constexpr uint8_t kFirstIndex = 1, kSecondIndex = 2;
constexpr uint16_t kRed = 0x7C00, kBlue = 0x001F;  // the image's 15-bit palette entries
constexpr int32_t kStrips = 8, kBlockW = 64, kBlockH = 32, kStripH = 256;

void pump(void* data) {
    if (g_pad != nullptr) {
        SDL_JoystickSetVirtualAxis(g_pad, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(g_stick_x.load()));
        SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_A, g_button_a.load() ? 1 : 0);
    }
    tezo::tezo_gfx_update_gfx(data);
    g_harness_gfx.update_gfx(data);
}

void start_checker(uint8_t* rdram, recomp_context* ctx) {
    harness::start_retrace_thread(rdram, ctx, kChecker, kCheckerPriority, "checker", g_checker_slot);
}

// The new game's first area: its process sees what the front end left, then asks for (0, 0).
void new_game_init(uint8_t* rdram, recomp_context* ctx) {
    static bool seen = false;
    if (!seen) {
        seen = true;
        // The front end drained its tasks before returning; nothing else has drawn yet.
        const uint64_t lists = harness::display_lists_sent();
        char text[120];
        std::snprintf(text, sizeof text, "[areas] front end: %llu frames, done %d, debug start %d", static_cast<unsigned long long>(lists),
                      FrontEndDone(rdram).get(), DebugStartFlag(rdram).get());
        harness::note(text);
        // On the window the lists go to the renderer, which the harness does not count.
        HARNESS_CHECK(g_on_window || lists == static_cast<uint64_t>(kFrontEndFrames), "the front end draws 30 frames without input");
        HARNESS_CHECK(FrontEndDone(rdram) == 1 && DebugStartFlag(rdram) == 0, "the front end ends by itself, no debug start");
        HARNESS_CHECK(CurrentAreaId.is(rdram, 1, 1) && EventNumber(rdram) == kOpeningEvent, "the new game starts in (1, 1) with the opening");
        start_checker(rdram, ctx);
        if (g_on_window) harness::show_game_frames(rdram, ctx, harness::kNtsc320Mode);
    }
    set_v0(ctx, 0);
}

void new_game_update(uint8_t* rdram, recomp_context* ctx) {
    NextAreaId.set(rdram, kAreaRequest, 0);
    set_v0(ctx, 0);
}

bool entered(uint8_t* rdram, int16_t a, int16_t b) {
    return CurrentAreaId.is(rdram, a, b) && (GameStateFlags(rdram) & game_flag::kAreaEntryPending) == 0;
}

// The map's view: group 0's first object holds the map points (the polygon set).
bool map_view_loaded(uint8_t* rdram) {
    const View<GfxObject> first(rdram, LayerGroups(rdram, 0)[LayerGroup::first]);
    return (first[GfxObject::flags] & gfx_flag::kLayer) != 0 && first[GfxObject::data144] != 0;
}

// The text block of the node the marker last arrived at, or -1.
int node_text_shown(uint8_t* rdram) {
    const GuestAddr block = MapNodeText(rdram);
    if (block == 0) return -1;
    for (int n = 0; n < 2; ++n) {
        bool same = true;
        for (uint32_t i = 0; i < 8; ++i) same = same && load<uint8_t>(rdram, block + i) == static_cast<uint8_t>(kNodeTexts[n][i]);
        if (same) return n;
    }
    return -1;
}

// The registered capture layer has its effect running (or just finished).
bool capture_layer_running(uint8_t* rdram) {
    for (uint32_t i = 0; i < ResidentRegistry.kCount; ++i) {
        const uint32_t p = ResidentRegistry(rdram, i);
        if (p != 0 && View<Process>(rdram, p)[Process::type] == kResidentCaptureLayer) {
            return (View<Process>(rdram, p)[Process::state] & process_state::kTransitionBits) != 0;
        }
    }
    return false;
}

void require(bool ok, const char* text) {
    if (ok) return;
    harness::fail(text);
    harness::finish();
}

void done(uint8_t* rdram, recomp_context* ctx, uint32_t slot, GuestAddr message) {
    harness::note("[areas] checks done");
    harness::finish();
    for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
}

// The 5-bit colour a 15-bit palette entry shows (the layer loader moves it up a bit).
std::array<uint8_t, 3> shown(uint16_t entry) { return harness::rgba5551_rgb(static_cast<uint16_t>(entry << 1 | 1)); }

// Whether the second layer has a texel in band row `row` of strip `strip`.
bool second_layer_covers(int32_t strip, int32_t row) { return strip % 2 == 0 || row % 2 == 0; }

// Layer `k` of the area's view (group 0), the first image set's layer first.
View<GfxObject> area_layer(uint8_t* rdram, uint32_t k) {
    return View<GfxObject>(rdram, LayerGroups(rdram, 0)[LayerGroup::first] + GfxObject::kSize * k);
}

// Where a layer's image lies on the screen, one texel a pixel: its strips side by side, centred
// on its position moved by the view offset and raised by its own offset (screen rows run down).
harness::ScreenRect layer_rect(uint8_t* rdram, const View<GfxObject>& o) {
    const int32_t w = o[GfxObject::map_width].get() * kBlockW, h = o[GfxObject::map_height].get() * kStripH;
    const float x = o[GfxObject::pos(0)] + ViewOffset.x(rdram);
    const float y = (o[GfxObject::pos(1)] + o[GfxObject::layer_offset_y]) + ViewOffset.y(rdram);
    const int32_t cx = 160 + static_cast<int32_t>(std::lround(x)), cy = 120 - static_cast<int32_t>(std::lround(y));
    return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

// The frame the VI shows, read back and saved with the picture it must be. Inside the layers'
// scissor every pixel is compared: the second layer's blue wherever it has a texel, the first
// layer's red through its see-through bands (swapped layers would show red everywhere). Outside
// the scissor other cameras draw the window's pieces, and nothing may show the second layer.
void check_area_picture(uint8_t* rdram, recomp_context* ctx) {
    const harness::ShownFrame frame = harness::read_shown_frame(rdram, ctx);
    harness::save_frame_png(frame.pixels, "game_areas_frame.png");
    const View<GfxObject> first = area_layer(rdram, 0), second = area_layer(rdram, 1);
    for (const View<GfxObject>& o : {first, second}) {
        const bool strips = (o[GfxObject::flags] & gfx_flag::kLayer) != 0 && o[GfxObject::map_width] == kStrips && o[GfxObject::map_height] == 1;
        HARNESS_CHECK(strips, "the area's two layers are loaded as 8 x 1 strips");
        if (!strips) return;
    }
    const uint16_t mask = first[GfxObject::cameraMask];
    HARNESS_CHECK(std::has_single_bit(mask) && second[GfxObject::cameraMask] == mask, "one camera draws both layers");
    if (!std::has_single_bit(mask)) return;
    // Area entry asks rows 26-194 of the area's cameras, so the layers show in that band only.
    const harness::ScreenRect clip = harness::camera_scissor(rdram, static_cast<uint32_t>(std::countr_zero(mask)));
    const harness::ScreenRect under = layer_rect(rdram, first), over = layer_rect(rdram, second);
    std::vector<uint16_t> want(frame.pixels.size(), 0);
    int wrong = 0, checked = 0, blue = 0, red = 0, leaked = 0;
    for (int32_t y = 0; y < harness::ShownFrame::kHeight; ++y) {
        for (int32_t x = 0; x < harness::ShownFrame::kWidth; ++x) {
            const auto got = frame.rgb(x, y);
            if (!clip.holds(x, y)) {
                if (got == shown(kBlue)) ++leaked;
                continue;
            }
            if (!under.holds(x, y)) continue;
            const bool covers = over.holds(x, y) && second_layer_covers((x - over.x0) / kBlockW, (y - over.y0) / kBlockH);
            const uint16_t entry = covers ? kBlue : kRed;
            want[static_cast<size_t>(harness::ShownFrame::kWidth * y + x)] = static_cast<uint16_t>(entry << 1 | 1);
            ++checked;
            (covers ? blue : red) += 1;
            if (got == shown(entry)) continue;
            if (wrong++ < 8) {
                char text[160];
                std::snprintf(text, sizeof text, "[areas] (%d, %d) shows %u %u %u, not the %s layer", x, y, got[0], got[1], got[2],
                              covers ? "second" : "first");
                harness::note(text);
            }
        }
    }
    harness::save_frame_png(want, "game_areas_expected.png");
    char text[240];
    std::snprintf(text, sizeof text,
                  "[areas] area frame read back: %d pixels in the layers' scissor (%d, %d)-(%d, %d), %d of the second layer and %d of the first",
                  checked, clip.x0, clip.y0, clip.x1, clip.y1, blue, red);
    harness::note(text);
    std::snprintf(text, sizeof text, "[areas] area frame: %d pixels differ, %d outside the scissor show the second layer", wrong, leaked);
    harness::note(text);
    HARNESS_CHECK(checked == clip.area() && blue > 0 && red > 0 && wrong == 0,
                  "area (3, 1) shows its second layer over its first on every pixel inside the scissor");
    HARNESS_CHECK(leaked == 0, "the layers show only inside their camera's scissor");
}

void checker_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_checker_slot.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    enum { kToMap, kOnNode0, kToNode1, kLeaving, kShown } phase = kToMap;
    int retraces = 0, phase_start = 0;
    // The renderer on the window (software Vulkan, sanitizers, a loaded machine) may take
    // seconds for a frame that brings new draw states: the limits allow for it.
    const int limit = g_on_window ? 6000 : 600, map_limit = g_on_window ? 12000 : 3000;
    // Buffer swaps seen since the area's transition ended (each comes with a finished frame).
    int swaps = 0;
    uint32_t shown_buffer = 0;
    auto next = [&](auto p) {
        phase = p;
        phase_start = retraces;
    };
    for (;;) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        ++retraces;
        switch (phase) {
            case kToMap:
                // Area entry has made (7, 1) current and the main loop has handed it to map navigation.
                if (CurrentAreaId.is(rdram, 7, 1) && MapNodeTable(rdram) == kMap.nodes) {
                    HARNESS_CHECK(EventNumber(rdram) == kOpeningEvent, "(0, 0) becomes map (7, 1) with event 500");
                    HARNESS_CHECK(map_view_loaded(rdram), "the map's view and its map points are loaded");
                    harness::note("[areas] a new game entered map (7, 1) from its set-up stream");
                    next(kOnNode0);
                }
                if (retraces >= map_limit) {
                    char text[160];
                    std::snprintf(text, sizeof text, "[areas] after %d retraces: area (%d, %d), next (%d, %d), flags 0x%04X", retraces,
                                  CurrentAreaId.a(rdram).get(), CurrentAreaId.b(rdram).get(), NextAreaId.a(rdram).get(), NextAreaId.b(rdram).get(),
                                  GameStateFlags(rdram).get() & 0xFFFF);
                    harness::note(text);
                }
                require(retraces < map_limit, "the new game reaches map (7, 1)");
                break;
            case kOnNode0:
                // The marker stands on node 0 (the map point of no previous area) once its text shows.
                if (MapNodeTable(rdram) == kMap.nodes && node_text_shown(rdram) == 0) {
                    g_stick_x.store(32767);
                    next(kToNode1);
                }
                require(retraces < phase_start + limit, "map navigation arrives at node 0");
                break;
            case kToNode1:
                if (node_text_shown(rdram) == 1) {
                    harness::note("[areas] the stick moved the marker from node 0 to node 1");
                    g_stick_x.store(0);
                    g_button_a.store(true);
                    next(kLeaving);
                }
                require(retraces < phase_start + limit, "the stick moves the marker to node 1");
                break;
            case kLeaving:
                // Held until the map has taken it (the game reads the pads once a frame, and a
                // frame may take longer than a retrace).
                if ((GameStateFlags(rdram) & (game_flag::kAreaEntryPending | game_flag::kTransitionRunning)) != 0 ||
                    !CurrentAreaId.is(rdram, 7, 1)) {
                    g_button_a.store(false);
                }
                if (entered(rdram, 3, 1)) {
                    HARNESS_CHECK(AreaTransitionType(rdram) == 11 && capture_layer_running(rdram),
                                  "the area is entered through the screen capture");
                    HARNESS_CHECK(MapResumeNode(rdram) == 1, "the map remembers node 1");
                    harness::note("[areas] A left through the screen capture into area (3, 1)");
                    if (!g_on_window) done(rdram, ctx, slot, message);
                    next(kShown);
                }
                require(retraces < phase_start + limit, "A leaves for node 1's area");
                break;
            case kShown: {
                // The area's own frames: once the transition has ended, the frame shown is read
                // after three buffer swaps, so it was drawn after the end (a retrace count would
                // not do behind a slow renderer: the swaps come with finished frames).
                const uint32_t buffer = static_cast<uint32_t>(call(osViGetCurrentFramebuffer_recomp, rdram, ctx));
                if ((GameStateFlags(rdram) & game_flag::kTransitionRunning) != 0) {
                    phase_start = retraces;
                    swaps = 0;
                } else if (buffer != shown_buffer) {
                    ++swaps;
                }
                shown_buffer = buffer;
                if (swaps >= 3) {
                    check_area_picture(rdram, ctx);
                    done(rdram, ctx, slot, message);
                }
                require(retraces < phase_start + limit, "the area's transition ends and its frames are shown");
                break;
            }
        }
    }
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }

// A node without a flag, picture or event, with the given neighbours.
void put_node(harness::RomBuilder& rom, uint32_t n, int32_t first_word, const std::vector<std::pair<MapDirection, int32_t>>& neighbours) {
    const GuestAddr node = kMap.nodes + n * MapNode::kSize;
    for (uint32_t off = 0; off < MapNode::kSize; off += 4) rom.put_u32(image_offset(node + off), 0xFFFFFFFFu);
    rom.put_u32(image_offset(node + MapNode::event_flag.offset), static_cast<uint32_t>(first_word));
    rom.put_u32(image_offset(node + MapNode::palette.offset), 0);
    for (const auto& [d, to] : neighbours) rom.put_u32(image_offset(node + MapNode::neighbour(d).offset), static_cast<uint32_t>(to));
}

// One palette of 256 15-bit entries with `colour` at `index`.
void put_palette(std::vector<uint8_t>& image, uint8_t index, uint16_t colour) {
    for (uint32_t i = 0; i < 256; ++i) AreaWorld::put16(image, i == index ? colour : 0);
}

// A set of one layer of 8 x 1 strips, all of one red block.
AreaWorld::Set solid_set() {
    std::vector<uint8_t> image;
    put_palette(image, kFirstIndex, kRed);
    image.insert(image.end(), 2048, kFirstIndex);
    for (int i = 0; i < 8; ++i) AreaWorld::put16(image, 0);  // strip kind 0: block 0 in every band
    return {.map_w = kStrips, .image = image, .block_units = 1, .strips = {std::vector<uint16_t>(kStrips, 0)}};
}

// Area (3, 1): two image sets of one layer each, 8 x 1 strips. The first is the red set. The
// second has a blue block and a see-through one (index 0): its even strips are blue, its odd
// ones alternate blue and see-through bands.
void put_area_layers(AreaWorld& areas) {
    areas.image_set(3, 1, solid_set());

    std::vector<uint8_t> second;
    put_palette(second, kSecondIndex, kBlue);
    second.insert(second.end(), 2048, kSecondIndex);
    second.insert(second.end(), 2048, 0);
    for (int kind = 0; kind < 2; ++kind) {
        for (int row = 0; row < 8; ++row) AreaWorld::put16(second, second_layer_covers(kind, row) ? 0 : 1);
    }
    std::vector<uint16_t> strips;
    for (int32_t s = 0; s < kStrips; ++s) strips.push_back(static_cast<uint16_t>(s % 2));
    areas.image_set(3, 2, {.map_w = kStrips, .image = second, .block_units = 2, .strips = {strips}});
    areas.area(3, 1, AreaWorld::stream({.images = {{3, 1}, {3, 2}}}));
}

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x700000);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    harness::put_game_constants(rom);
    harness::put_process_type(rom, static_cast<uint32_t>(kNewGameType), kNewGameInit, kNewGameUpdate);

    AreaWorld areas;
    areas.window_sets();
    areas.image_set(1, 1, solid_set());
    areas.area(1, 1, AreaWorld::stream({.images = {{1, 1}}, .processes = {static_cast<uint16_t>(kNewGameType)}}));
    // The map: two map points (x0, y0, x1, y1, kind, area pair, entry index).
    AreaWorld::Set map = solid_set();
    map.points = {{{40, 100, 60, 120, 0, 2, 1, 0}}, {{200, 100, 220, 120, 0, 3, 1, 0}}};
    areas.image_set(7, 1, map);
    areas.area(7, 1, AreaWorld::stream({.images = {{7, 1}}}));
    areas.image_set(2, 1, solid_set());
    areas.area(2, 1, AreaWorld::stream({.images = {{2, 1}}}));
    put_area_layers(areas);
    for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
    for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);
    put_node(rom, 0, -1, {{kMapRight, 1}});
    put_node(rom, 1, -1, {{kMapLeft, 0}});
    put_node(rom, 2, kMapNodeEnd, {});
    // The nodes' texts in the event assets.
    auto event_rom = [](GuestAddr v) { return AreaWorld::kEventRom + (v - AreaWorld::kEventVirtual); };
    for (uint32_t n = 0; n <= 2; ++n) rom.put_u32(event_rom(kMap.text_offsets + 4 * n), 8 * n);
    for (uint32_t n = 0; n < 2; ++n) {
        rom.put(event_rom(kMap.text_base + 8 * n), std::vector<uint8_t>(kNodeTexts[n], kNodeTexts[n] + 8));
    }

    // The two static lists every frame calls (the real ROM's set-up lists): here they only end.
    for (uint32_t entry : {0x58u, 0x80u}) rom.put_u32(game::kStaticDisplayListsRom + entry, 0xB8000000u);
    harness::put_game_start_data(rom, true);
    return rom.build();
}

}  // namespace

HARNESS_SCENARIO(game_areas) {
    // The checks read the stand-ins' calls.
    return harness::pad_driven_game({{kNewGameInit, new_game_init}, {kNewGameUpdate, new_game_update}, {kChecker, checker_thread}},
                                    build_rom, "map pad", g_pad, g_harness_gfx, pump, [] { game::standins::set_recording(true); });
}

HARNESS_SCENARIO(shell_game_areas) {
    g_on_window = true;
    harness::Scenario s = harness::around_shell_window(harness_scenario_game_areas(), &g_harness_gfx);
    s.timeout_seconds = 600;
    return s;
}
