// The set pieces on the real runtime: the new game's first area (1, 1) carries scene 0, whose
// entries in the ROM's SceneRoutineTable and SceneUpdateTable are the tile maze's set-up and its
// frame. The area loader runs the set-up once; the main loop then runs the maze's frame while
// AreaViewMode is 1. The scenario follows every call of the frame (the table entry resolves to a
// wrapper around it): each runs with AreaViewMode 1 and leaves the matrix stack as deep as it
// found it (and runs at one retrace a frame). For 20 frames the scenario sets AreaViewMode to 0
// and sees no call; an SDL virtual controller, through the port shell's input, the controller
// thread and the pad latch, walks the avatar one 10-unit step; after 300 calls every frame's
// task has reached the renderer. The level-1 tile map places a floor model on its tiles.
//
// shell_game_set_pieces draws the run on the port shell's window through the renderer: the
// first of the scene's frames surely drawn is read back from guest memory, saved as a PNG, and
// checked at floor pixels; the run ends after the step. The real ROM's tile models set their own modes; the harness's bare
// one gets them from the set-up's wrapper, which puts them in front of the compiled model.
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <vector>

#include "harness.h"
#include "harness_renderer.h"
#include "virtual_pads.h"
#include "game_frames.h"
#include "pad_driven_game.h"

#include <SDL.h>

#include "game/audio/interface.h"
#include "game/kit/call.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/tile_maze_setup.h"
#include "game/scenes/tile_maze_walk.h"
#include "game/scenes/zone_map.h"
#include "game/standins.h"
#include "game/graphics/gfx_setup.h"
#include "game/resources/model_resources.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/thread.h"
#include "game/testing/area_world.h"
#include "game/world/character.h"
#include "tezo/game_program.h"
#include "tezo/input.h"

namespace {

using namespace game;
using game::testing::AreaWorld;

constexpr int32_t kSetupType = 40;
constexpr uint32_t kSetupInit = 0x800FFF00, kSetupUpdate = 0x800FFF10;
constexpr uint32_t kModelRom = 0x6E3A40, kModelVirtual = 0x809F1260;
constexpr uint32_t kMaskVirtual = 0x80A00000;  // every tile's wall mask: empty
constexpr float kStartX = 75.0f, kStartZ = 75.0f;
constexpr int kUpdates = 300, kViewOffFrames = 20;
constexpr uint32_t kReader = 0x800FFF20;
constexpr int32_t kReaderPriority = 20;
// The floor: model 3, a 200-unit square at y 0 with one 8 x 8 texture of one colour, placed by
// data-pack entry 0 (tile 0, every tile of the level-1 map but the exit's).
constexpr uint16_t kFloorModel = 3;
constexpr uint16_t kFloorColour = 0x07C1;  // green, RGBA 5551
constexpr uint32_t kStreamRom = 0x6E4000, kTextureRom = 0x6E4100, kVertexRom = 0x6E4300, kPlacementRom = 0x6E4400;
bool g_on_window = false;

SDL_Joystick* g_pad = nullptr;
n64os::gfx_callbacks_t g_harness_gfx{};
std::atomic<int> g_stick_y{0};

void pump(void* data) {
    if (g_pad != nullptr) SDL_JoystickSetVirtualAxis(g_pad, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(g_stick_y.load()));
    tezo::tezo_gfx_update_gfx(data);
    g_harness_gfx.update_gfx(data);
}

// On the window, a thread that follows the retraces reads the held frame once its task is done
// and lets the loop go on.
std::atomic<bool> g_held{false}, g_shot_done{false};
std::atomic<uint32_t> g_reader_slot{0};
uint32_t g_held_buffer = 0;

void hold_frame(uint8_t* rdram) {
    g_held_buffer = ShownFrameBuffer(rdram);
    harness::hold_loop_frames(rdram);
    g_held.store(true);
}

void check_floor(uint8_t* rdram, recomp_context* ctx);

void reader_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_reader_slot.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    for (;;) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        if (!g_held.load() || !harness::loop_tasks_done(rdram)) continue;
        if (!g_shot_done.load()) check_floor(rdram, ctx);
        g_held.store(false);
        harness::release_loop_frames(rdram);
    }
}

void setup_init(uint8_t* rdram, recomp_context* ctx) {
    static bool started = false;
    if (!started && g_on_window) {
        harness::show_game_frames(rdram, ctx, harness::kNtsc320Mode);
        harness::start_retrace_thread(rdram, ctx, kReader, kReaderPriority, "reader", g_reader_slot);
    }
    started = true;
    set_v0(ctx, 0);
}
void setup_update(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }

// The modes a real tile model sets for itself (the harness compiles a bare one): one cycle, an
// opaque surface, the texture's colour as it is, every geometry mode off; then the compiled list.
void put_floor_modes(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr lists = ModelListPack(rdram);
    if (lists == 0 || ModelListPackCount(rdram) == 0) return;
    const uint32_t words[][2] = {
        {0xE7000000u, 0u},                                       // pipe sync
        {0xBA001402u, 0u},                                       // one cycle
        {0xB900031Du, 0x0F0A4000u},                              // opaque surface
        {0xFCFFFFFFu, 0xFFFCFC7Eu},                              // texel 0
        {0xB6000000u, 0xFFFFFFFFu},                              // every geometry mode off
        {0x06000000u, load<uint32_t>(rdram, lists) & 0x1FFFFFFFu},  // the model
        {0xB8000000u, 0u},
    };
    const GuestAddr block = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {uint32_t{sizeof words}}));
    HARNESS_CHECK(block != 0, "room for the floor's modes");
    if (block == 0) return;
    for (uint32_t i = 0; i < 7; ++i) {
        store<uint32_t>(rdram, block + 8 * i, words[i][0]);
        store<uint32_t>(rdram, block + 8 * i + 4, words[i][1]);
    }
    store<uint32_t>(rdram, lists, block);
}

void maze_setup(uint8_t* rdram, recomp_context* ctx) {
    func_80047808(rdram, ctx);
    if (g_on_window) put_floor_modes(rdram, ctx);
}

// What the maze's frame saw, call by call.
struct Calls {
    int count = 0;
    int outside_view_mode = 0;  // calls while AreaViewMode was not 1
    int depth_changed = 0;      // calls after which the matrix stack was not as deep
};
Calls g_calls;

void maze_frame(uint8_t* rdram, recomp_context* ctx) {
    // One retrace a frame, whatever the machine's load (rendered frames take many retraces on
    // the window): a frame step measured from them would walk the avatar's step in a frame or
    // two, before the let-go stick reached the game.
    FrameStep(rdram) = 1.0f;
    ++g_calls.count;
    if (AreaViewMode(rdram) != 1) ++g_calls.outside_view_mode;
    const int32_t depth = MatrixStackFree(rdram);
    func_80040D08(rdram, ctx);
    if (MatrixStackFree(rdram) != depth) ++g_calls.depth_changed;
}

enum class Phase { kStart, kShot, kViewOff, kPush, kWalk, kRun, kDone };
struct Run {
    Phase phase = Phase::kStart;
    int frames = 0, phase_start = 0, calls_at = 0;
    uint64_t lists_at_start = 0;
    int frames_at_start = 0;
    float z0 = 0.0f;
};
Run g_run;

void next(Phase p) {
    g_run.phase = p;
    g_run.phase_start = g_run.frames;
    g_run.calls_at = g_calls.count;
}

void require(bool ok, const char* text) {
    if (ok) return;
    harness::fail(text);
    harness::finish();
    g_run.phase = Phase::kDone;
}

void finish_run() {
    char text[200];
    std::snprintf(text, sizeof text, "[set pieces] %d calls of the maze's frame, %d outside view mode 1, %d changed the matrix stack",
                  g_calls.count, g_calls.outside_view_mode, g_calls.depth_changed);
    harness::note(text);
    HARNESS_CHECK(g_calls.outside_view_mode == 0, "the maze's frame runs only while AreaViewMode is 1");
    HARNESS_CHECK(g_calls.depth_changed == 0, "the maze's frame leaves the matrix stack as deep as it found it");
    // The frames built since the start, each with its task: all but the last two (perhaps still
    // on their way) have reached the renderer.
    const int built = g_run.frames - g_run.frames_at_start;
    const uint64_t sent = harness::display_lists_sent() - g_run.lists_at_start;
    std::snprintf(text, sizeof text, "[set pieces] %d frames built, %llu display lists sent", built, static_cast<unsigned long long>(sent));
    harness::note(text);
    // On the window the lists go to the renderer, which the harness does not count.
    HARNESS_CHECK(g_on_window || sent + 2 >= static_cast<uint64_t>(built), "every frame's task was accepted and sent");
    harness::note("[set pieces] checks done");
    harness::finish();
    g_run.phase = Phase::kDone;
}

// The main loop's frame, right after the scene's frame and the props.
void props_frame(uint8_t* rdram, recomp_context*) {
    if (g_run.phase == Phase::kDone) return;
    ++g_run.frames;
    const int in_phase = g_run.frames - g_run.phase_start;
    constexpr int limit = 1500;
    const float x = SceneAvatarX(rdram), z = SceneAvatarZ(rdram);
    switch (g_run.phase) {
        case Phase::kStart:
            if (CurrentAreaId.is(rdram, 1, 1) && SceneRoutineIndex(rdram) == 0 && g_calls.count > 0) {
                HARNESS_CHECK(SceneGoalRecord(rdram) != 0 && CurrentTileField(rdram) != 0 && SceneCreature(rdram) != 0,
                              "the set-up built the maze's records");
                HARNESS_CHECK(x == kStartX && z == kStartZ && AreaEntryIndex(rdram) == 1 && CharacterLastAction(rdram) == maze::kFree,
                              "the set-up placed the avatar at level 1's start");
                harness::note("[set pieces] the area's stream started the tile maze: set up and run through the ROM's tables");
                g_run.lists_at_start = harness::display_lists_sent();
                g_run.frames_at_start = g_run.frames;
                if (g_on_window) {
                    next(Phase::kShot);
                } else {
                    AreaViewMode(rdram) = 0;
                    next(Phase::kViewOff);
                }
            }
            require(in_phase < limit, "the tile maze starts");
            break;
        case Phase::kShot: {
            // The first of the scene's frames surely drawn: read back while the loop is held.
            static harness::DrawnFrame drawn;
            if (g_shot_done.load()) {
                AreaViewMode(rdram) = 0;
                next(Phase::kViewOff);
            } else if (!g_held.load() && harness::last_frame_drawn(rdram, drawn, false, [rdram] { hold_frame(rdram); })) {
                hold_frame(rdram);
            }
            require(in_phase < limit, "the scene's frame is read back");
            break;
        }
        case Phase::kViewOff:
            if (in_phase >= kViewOffFrames) {
                HARNESS_CHECK(g_calls.count == g_run.calls_at, "no call of the maze's frame while AreaViewMode is 0");
                harness::note("[set pieces] no scene frame ran in 20 frames with AreaViewMode 0");
                AreaViewMode(rdram) = 1;
                g_run.z0 = z;
                g_stick_y.store(-32767);  // forward
                next(Phase::kPush);
            }
            break;
        case Phase::kPush:
            // The walk has begun: let go, so the step is the only one.
            if (SceneTimer(rdram) != 0.0f) {
                g_stick_y.store(0);
                next(Phase::kWalk);
            }
            require(in_phase < limit, "the stick starts a walk");
            break;
        case Phase::kWalk:
            if (SceneTimer(rdram) == 0.0f && std::fabs(LatchedPad0StickY(rdram)) < 10.0f) {
                char text[160];
                std::snprintf(text, sizeof text, "[set pieces] the stick walked the avatar from z %.3f to %.3f", g_run.z0, z);
                harness::note(text);
                HARNESS_CHECK(std::fabs(g_run.z0 - z - 10.0f) < 0.01f && std::fabs(x - kStartX) < 0.01f,
                              "one push walks the avatar 10 units ahead");
                HARNESS_CHECK(SceneStep(rdram) == maze::kStanding, "the avatar stands after its step");
                // Each frame on the window is rendered, seconds apiece on a loaded machine: the
                // 300 frames are the headless run's.
                if (g_on_window) {
                    finish_run();
                    break;
                }
                next(Phase::kRun);
            }
            require(in_phase < limit, "the walk ends");
            break;
        case Phase::kRun:
            if (g_calls.count >= kUpdates) finish_run();
            require(in_phase < limit, "the maze's frame runs 300 times");
            break;
        case Phase::kDone:
            break;
    }
}

// The frame shown, read back: the floor's colour where the two tiles ahead of the avatar lie
// (up to 100 units ahead, to the far edge of the first row of tiles, 26 below the eye, inside
// the view's scissor: rows 160 to 190, columns 80 to 280), and none above the far edge.
void check_floor(uint8_t* rdram, recomp_context* ctx) {
    const harness::ShownFrame shown = harness::read_shown_frame(rdram, ctx);
    harness::save_frame_png(shown.pixels, "game_set_pieces_floor.png");
    const auto floor = harness::rgba5551_rgb(kFloorColour);
    int on_floor = 0, checked = 0;
    char text[200];
    for (int32_t y = 160; y <= 190; y += 6) {
        for (int32_t x = 80; x <= 280; x += 20) {
            ++checked;
            const auto c = shown.rgb(x, y);
            if (c == floor) {
                ++on_floor;
            } else if (checked - on_floor <= 4) {
                std::snprintf(text, sizeof text, "[set pieces] (%d, %d) shows %u %u %u, not the floor", x, y, c[0], c[1], c[2]);
                harness::note(text);
            }
        }
    }
    int sky = 0;
    for (int32_t y : {60, 100, 140}) {
        for (int32_t x = 8; x < 320; x += 16) sky += shown.rgb(x, y) == floor;
    }
    std::snprintf(text, sizeof text, "[set pieces] floor frame read back: %d of %d floor pixels show the floor, %d above the horizon",
                  on_floor, checked, sky);
    harness::note(text);
    HARNESS_CHECK(on_floor == checked, "the frame shows the floor's colour at the floor's pixels");
    HARNESS_CHECK(sky == 0, "no floor above the horizon");
    g_shot_done.store(true);
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }
uint32_t model_rom(uint32_t virt) { return kModelRom + (virt - kModelVirtual); }
void put_float(harness::RomBuilder& rom, GuestAddr addr, float v) { rom.put_u32(image_offset(addr), std::bit_cast<uint32_t>(v)); }
void put_double(harness::RomBuilder& rom, GuestAddr addr, double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    rom.put_u32(image_offset(addr), static_cast<uint32_t>(bits >> 32));
    rom.put_u32(image_offset(addr + 4), static_cast<uint32_t>(bits));
}

void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
std::vector<uint8_t> stored(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> c = {'S', 'P', 'I', 'N'};
    put16(c, static_cast<uint16_t>(data.size() >> 16));
    put16(c, static_cast<uint16_t>(data.size()));
    c.insert(c.end(), data.begin(), data.end());
    return c;
}
uint32_t model_virtual(uint32_t rom) { return kModelVirtual + (rom - kModelRom); }

// The floor tile: texture 0, vertex block 0 (the square), model 3 of both; the model list
// names model 3, and the data pack's one entry places model 0 of the list at the tile's corner.
void put_floor(harness::RomBuilder& rom) {
    std::vector<uint8_t> texels;
    for (uint32_t i = 0; i < 64; ++i) put16(texels, kFloorColour);
    rom.put(kTextureRom, stored(texels));
    rom.put_u32(model_rom(kModelTextureTable), model_virtual(kTextureRom));
    std::vector<uint8_t> vertices;
    for (const auto& v : {std::array<int16_t, 5>{0, 0, 0, 0, 0}, std::array<int16_t, 5>{200, 0, 0, 256, 0},
                          std::array<int16_t, 5>{200, 0, 200, 256, 256}, std::array<int16_t, 5>{0, 0, 200, 0, 256}}) {
        for (int16_t c : v) put16(vertices, static_cast<uint16_t>(c));
    }
    rom.put(kVertexRom, stored(vertices));
    rom.put_u32(model_rom(kModelVertexTable), model_virtual(kVertexRom));
    rom.put(kStreamRom, stored({3, 0, 0, 0, 8, 8, 2, 0x30, 0, 0, 0, 0, 1, 0, 0, 0x12, 1, 0, 0, 0x23}));
    rom.put_u32(image_offset(ModelTable + 4u * kFloorModel), model_virtual(kStreamRom));
    rom.put(model_rom(maze::kModelList), std::vector<uint8_t>{0, 1, 0, static_cast<uint8_t>(kFloorModel)});
    std::vector<uint8_t> placement(PlacedModel::kSize, 0);
    placement[PlacedModel::last.offset + 1] = 1;
    rom.put(kPlacementRom, stored(placement));
    rom.put_u32(model_rom(maze::kModelPack), 2);
    rom.put_u32(model_rom(maze::kModelPack) + 4, model_virtual(kPlacementRom));
    rom.put_u32(model_rom(maze::kModelPack) + 8, 0);
}

// The maze's game data: open walls (every tile's mask empty), level 1's start, unit sprite
// scales, an empty model list and pack, the orbit in radians and the beacon's rates.
void put_maze(harness::RomBuilder& rom) {
    rom.put(model_rom(kMaskVirtual), std::vector<uint8_t>(kTileMaskBytes, 0));
    for (uint32_t t = 0; t < 20; ++t) rom.put_u32(image_offset(maze::kTilePatterns + 4 * t), kMaskVirtual);
    put_float(rom, 0x800EEED0, kStartX);
    put_float(rom, 0x800EEED4, kStartZ);
    put_float(rom, 0x800EEED8, 1.0f);
    put_float(rom, 0x800EEEDC, 1.0f);
    put_floor(rom);
    put_double(rom, MazeOrbitRadians.addr, 3.14159265358979323846 / 180.0);
    for (const Global<double>* k : {&BeaconAlphaGate, &BeaconAlphaRise, &BeaconAlphaFall, &BeaconGreenGate, &BeaconGreenRise, &BeaconGreenFall,
                                    &BeaconBlueGate, &BeaconBlueRise, &BeaconBlueFall, &BeaconSwellX, &BeaconSwellY, &BeaconSwellZ}) {
        put_double(rom, k->addr, 0.1);
    }
    put_double(rom, MazeEyeRetreat.addr, 0.5);
    // The creature's emitter: the game's sound emitter process type.
    harness::put_process_type(rom, static_cast<uint32_t>(kSoundEmitterType), 0x80031D94u, 0x80031FF4u);
    // Scene routine 0: the tile maze's set-up and its frame.
    rom.put_u32(image_offset(kSceneRoutineTable), 0x80047808u);
    rom.put_u32(image_offset(kSceneUpdateTable), 0x80040D08u);
}

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x800000);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    harness::put_game_constants(rom);
    harness::put_process_type(rom, static_cast<uint32_t>(kSetupType), kSetupInit, kSetupUpdate);
    put_maze(rom);

    AreaWorld areas;
    areas.window_sets();
    std::vector<uint8_t> image;
    // The area's layer is see-through (index 0 everywhere): the scene shows behind it.
    for (uint32_t i = 0; i < 256; ++i) AreaWorld::put16(image, 0);
    image.insert(image.end(), 2048, 0);
    for (int i = 0; i < 8; ++i) AreaWorld::put16(image, 0);
    areas.image_set(1, 1, {.map_w = 8, .image = image, .block_units = 1, .strips = {std::vector<uint16_t>(8, 0)}});
    areas.area(1, 1,
               AreaWorld::stream({.view_mode = 1, .images = {{1, 1}}, .processes = {static_cast<uint16_t>(kSetupType)}, .scene = 0}));
    for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
    for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);
    for (uint32_t entry : {0x58u, 0x80u}) rom.put_u32(game::kStaticDisplayListsRom + entry, 0xB8000000u);
    harness::put_game_start_data(rom, true);
    return rom.build();
}

}  // namespace

HARNESS_SCENARIO(game_set_pieces) {
    return harness::pad_driven_game({{kSetupInit, setup_init}, {kSetupUpdate, setup_update}, {kReader, reader_thread}},
                                    build_rom, "set pieces pad", g_pad, g_harness_gfx, pump, [] { game::standins::answers().props_frame = props_frame; }, {{0x80047808u, maze_setup}, {0x80040D08u, maze_frame}});
}

HARNESS_SCENARIO(shell_game_set_pieces) {
    g_on_window = true;
    harness::Scenario s = harness::around_shell_window(harness_scenario_game_set_pieces(), &g_harness_gfx);
    s.timeout_seconds = 600;
    return s;
}
