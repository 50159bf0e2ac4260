// The set pieces on the real runtime: the new game's first area (1, 1) carries scene 0, whose
// entries in the ROM's SceneRoutineTable and SceneUpdateTable are the tile maze's set-up and its
// frame. The area loader runs the set-up once; the main loop then runs the maze's frame while
// AreaViewMode is 1. The scenario follows every call of the frame (the table entry resolves to a
// wrapper around it): each runs with AreaViewMode 1 and leaves the matrix stack as deep as it
// found it. For 20 frames the scenario sets AreaViewMode to 0 and sees no call; an SDL virtual
// controller, through the port shell's input, the controller thread and the pad latch, walks
// the avatar one 10-unit step; after 300 calls every frame's task has reached the renderer.
//
// shell_game_set_pieces draws the run on the port shell's window through the renderer: the
// first frame drawn with the maze's floor in it is read back from guest memory, saved as a PNG,
// and checked at floor pixels.
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <vector>

#include "harness.h"
#include "harness_renderer.h"
#include "virtual_pads.h"
#include "game_frames.h"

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
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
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

SDL_Joystick* g_pad = nullptr;
n64os::gfx_callbacks_t g_harness_gfx{};
std::atomic<int> g_stick_y{0};

void pump(void* data) {
    if (g_pad != nullptr) SDL_JoystickSetVirtualAxis(g_pad, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(g_stick_y.load()));
    tezo::tezo_gfx_update_gfx(data);
    g_harness_gfx.update_gfx(data);
}

void setup_init(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }
void setup_update(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }

// What the maze's frame saw, call by call.
struct Calls {
    int count = 0;
    int outside_view_mode = 0;  // calls while AreaViewMode was not 1
    int depth_changed = 0;      // calls after which the matrix stack was not as deep
};
Calls g_calls;

void maze_frame(uint8_t* rdram, recomp_context* ctx) {
    ++g_calls.count;
    if (AreaViewMode(rdram) != 1) ++g_calls.outside_view_mode;
    const int32_t depth = MatrixStackFree(rdram);
    func_80040D08(rdram, ctx);
    if (MatrixStackFree(rdram) != depth) ++g_calls.depth_changed;
}

enum class Phase { kStart, kViewOff, kPush, kWalk, kRun, kDone };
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
    HARNESS_CHECK(sent + 2 >= static_cast<uint64_t>(built), "every frame's task was accepted and sent");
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
                AreaViewMode(rdram) = 0;
                next(Phase::kViewOff);
            }
            require(in_phase < limit, "the tile maze starts");
            break;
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

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }
uint32_t model_rom(uint32_t virt) { return kModelRom + (virt - kModelVirtual); }
void put_float(harness::RomBuilder& rom, GuestAddr addr, float v) { rom.put_u32(image_offset(addr), std::bit_cast<uint32_t>(v)); }
void put_double(harness::RomBuilder& rom, GuestAddr addr, double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    rom.put_u32(image_offset(addr), static_cast<uint32_t>(bits >> 32));
    rom.put_u32(image_offset(addr + 4), static_cast<uint32_t>(bits));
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
    rom.put_u32(model_rom(maze::kModelPack), 1);
    put_double(rom, MazeOrbitRadians.addr, 3.14159265358979323846 / 180.0);
    for (const Global<double>* k : {&BeaconAlphaGate, &BeaconAlphaRise, &BeaconAlphaFall, &BeaconGreenGate, &BeaconGreenRise, &BeaconGreenFall,
                                    &BeaconBlueGate, &BeaconBlueRise, &BeaconBlueFall, &BeaconSwellX, &BeaconSwellY, &BeaconSwellZ}) {
        put_double(rom, k->addr, 0.1);
    }
    put_double(rom, MazeEyeRetreat.addr, 0.5);
    // The creature's emitter: the game's sound emitter process type.
    rom.put_u32(image_offset(ProcessTypeTable + ProcessType::kSize * static_cast<uint32_t>(kSoundEmitterType)), 0x80031D94u);
    rom.put_u32(image_offset(ProcessTypeTable + ProcessType::kSize * static_cast<uint32_t>(kSoundEmitterType) + 4), 0x80031FF4u);
    // Scene routine 0: the tile maze's set-up and its frame.
    rom.put_u32(image_offset(kSceneRoutineTable), 0x80047808u);
    rom.put_u32(image_offset(kSceneUpdateTable), 0x80040D08u);
}

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x800000);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    for (const auto& words : {game::testing::graphics_constant_words(), game::testing::math_constant_words(),
                              game::testing::resource_constant_words(), game::testing::resident_type_words()}) {
        for (const auto& [addr, value] : words) rom.put_u32(image_offset(addr), value);
    }
    rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(kSetupType)), kSetupInit);
    rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(kSetupType) + 4), kSetupUpdate);
    put_maze(rom);

    AreaWorld areas;
    areas.window_sets();
    std::vector<uint8_t> image;
    for (uint32_t i = 0; i < 256; ++i) AreaWorld::put16(image, i == 1 ? 0x4210 : 0);
    image.insert(image.end(), 2048, 1);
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
    harness::Scenario s;
    s.functions = harness::game_functions({{0x80040D08u, maze_frame}});
    s.functions.push_back({kSetupInit, setup_init});
    s.functions.push_back({kSetupUpdate, setup_update});
    s.build_rom = build_rom;
    harness::drive_with_virtual_pad(s, "set pieces pad", g_pad);
    s.configure_runtime = [](recomp::Configuration& config) {
        harness::configure_audio_runtime(config);
        game::standins::reset();
        game::standins::answers().props_frame = props_frame;
        g_harness_gfx = config.gfx_callbacks;
        config.gfx_callbacks.update_gfx = pump;
        harness::use_shell_input(config);
    };
    s.timeout_seconds = 300;
    return s;
}
