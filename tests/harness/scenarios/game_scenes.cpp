// The scenes on the real runtime: the new game's first area (1, 1) is a tile-field area whose
// set-up stream starts scene routine 0; the ROM's SceneRoutineTable names the tile field's
// set-up and its SceneUpdateTable the tile-field walk, which the main loop then runs every
// frame. An SDL virtual controller, through the port shell's input, the controller thread and
// the pad latch, walks the walker one 10-unit step forward, holds forward against the blocked
// zone the layout puts ahead of it (no second step), turns it a quarter turn right (ten degrees
// a frame) and walks it into the exit zone beside it, whose exit table entry leads to area
// (1, 2). There the blitter's test image is drawn every frame and its list checked.
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "virtual_pads.h"
#include "game_frames.h"

#include <SDL.h>

#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/resources/model_resources.h"
#include "game/scenes/model_viewer.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_setups.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/tile_field_walk.h"
#include "game/scenes/zone_map.h"
#include "game/standins.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/os_imports.h"
#include "game/testing/area_world.h"
#include "game/world/character.h"
#include "game/world/image_blitter.h"
#include "tezo/game_program.h"
#include "tezo/input.h"

namespace {

using namespace game;
using game::testing::AreaWorld;

constexpr int32_t kSetupType = 40;
constexpr uint32_t kSetupInit = 0x800FFF00, kSetupUpdate = 0x800FFF10;
constexpr uint32_t kModelRom = 0x6E3A40, kModelVirtual = 0x809F1260;
constexpr uint32_t kGridVirtual = 0x80A00000;
constexpr uint32_t kLayoutData = 0x800E3800;  // the layout's rectangles and exit table, in the image
constexpr float kStartZ = 472.0f;  // a step ends 4 units short of the blocked row 45

SDL_Joystick* g_pad = nullptr;
n64os::gfx_callbacks_t g_harness_gfx{};
std::atomic<int> g_stick_x{0}, g_stick_y{0};

void pump(void* data) {
    if (g_pad != nullptr) {
        SDL_JoystickSetVirtualAxis(g_pad, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(g_stick_x.load()));
        SDL_JoystickSetVirtualAxis(g_pad, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(g_stick_y.load()));
    }
    tezo::tezo_gfx_update_gfx(data);
    g_harness_gfx.update_gfx(data);
}

void setup_init(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }
void setup_update(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }

// The run, followed from the main loop's frame right after the scene's frame.
enum class Phase { kStart, kStep, kBlocked, kRelease, kTurn, kExit, kLeaving, kImage, kDone };
struct Run {
    Phase phase = Phase::kStart;
    int frames = 0, phase_start = 0;
    int held_frames = 0;      // frames the blocked step was pushed for
    int turn_frames = 0;      // frames the yaw moved, and by how much
    bool turn_steps_of_ten = true;
    float last_yaw = 0.0f;
};
Run g_run;

void next(Phase p) {
    g_run.phase = p;
    g_run.phase_start = g_run.frames;
}

void require(bool ok, const char* text) {
    if (ok) return;
    harness::fail(text);
    harness::finish();
    g_run.phase = Phase::kDone;
}

float game_stick_y(uint8_t* rdram) { return LatchedPad0StickY(rdram); }
float game_stick_x(uint8_t* rdram) { return LatchedPad0StickX(rdram); }

void check_image(uint8_t* rdram, recomp_context* ctx);

void props_frame(uint8_t* rdram, recomp_context* ctx) {
    if (g_run.phase == Phase::kDone) return;
    ++g_run.frames;
    const int in_phase = g_run.frames - g_run.phase_start;
    constexpr int limit = 1500;
    const float z = ScenePosZ(rdram), yaw = SceneTurnY(rdram);
    switch (g_run.phase) {
        case Phase::kStart:
            // The stream's scene routine: set up through SceneRoutineTable, run through SceneUpdateTable.
            if (CurrentAreaId.is(rdram, 1, 1) && SceneRoutineIndex(rdram) == 0 && CurrentTileField(rdram) != 0 &&
                load<float>(rdram, SceneLookAt.addr) == 470.0f && AreaViewMode(rdram) == 1) {
                HARNESS_CHECK(ScenePosX(rdram) == 470.0f && z == kStartZ && yaw == 0.0f, "the set-up placed the walker");
                harness::note("[scenes] the area's stream started the tile field: set up and run through the ROM's tables");
                g_stick_y.store(-32767);  // forward
                next(Phase::kStep);
            }
            require(in_phase < limit, "the tile-field scene starts");
            break;
        case Phase::kStep:
            // One step of 10 units, then the zone ahead is blocked.
            if (SceneTimer(rdram) == 0.0f && z < kStartZ - 9.0f) {
                HARNESS_CHECK(std::fabs(z - (kStartZ - 10.0f)) < 0.01f, "one step walks 10 units");
                harness::note("[scenes] the stick walked one 10-unit step");
                next(Phase::kBlocked);
            }
            require(in_phase < limit, "the stick walks a step");
            break;
        case Phase::kBlocked:
            // Forward still held, against the blocked zone: counted in frames that saw the push.
            if (game_stick_y(rdram) > 50.0f) ++g_run.held_frames;
            HARNESS_CHECK(SceneTimer(rdram) == 0.0f && std::fabs(z - (kStartZ - 10.0f)) < 0.01f,
                          "no step starts toward the blocked zone");
            if (g_run.held_frames >= 30) {
                harness::note("[scenes] forward against the blocked zone walked no further for 30 frames");
                g_stick_y.store(0);
                next(Phase::kRelease);
            }
            require(in_phase < limit, "the push forward reaches the game");
            break;
        case Phase::kRelease:
            if (std::fabs(game_stick_y(rdram)) < 10.0f && std::fabs(game_stick_x(rdram)) < 10.0f) {
                g_stick_x.store(32767);  // right
                g_run.last_yaw = yaw;
                next(Phase::kTurn);
            }
            require(in_phase < limit, "the stick is let go");
            break;
        case Phase::kTurn:
            if (yaw != g_run.last_yaw) {
                ++g_run.turn_frames;
                float d = g_run.last_yaw - yaw;
                if (d < 0.0f) d += 360.0f;
                if (std::fabs(d - 10.0f) > 0.01f) g_run.turn_steps_of_ten = false;
                g_run.last_yaw = yaw;
            }
            if (SceneAuxB(rdram) == 0.0f && g_run.turn_frames > 0) {
                HARNESS_CHECK(yaw == 270.0f, "a quarter turn right ends at 270 degrees");
                HARNESS_CHECK(g_run.turn_frames == 9 && g_run.turn_steps_of_ten, "the turn takes nine frames of 10 degrees");
                harness::note("[scenes] the stick turned the walker a quarter turn right, 10 degrees a frame");
                g_stick_x.store(0);
                g_stick_y.store(-32767);
                next(Phase::kExit);
            }
            require(in_phase < limit, "the stick turns the walker");
            break;
        case Phase::kExit:
            if (CharacterLastAction(rdram) != 0) {
                HARNESS_CHECK(NextAreaId.a(rdram) == static_cast<int16_t>(0x8001) && NextAreaId.b(rdram) == 2 &&
                                  AreaEntryIndex(rdram) == 0 && AreaTransitionType(rdram) == 15,
                              "the exit zone's table entry requests area (1, 2)");
                harness::note("[scenes] the walker stepped into the exit zone");
                g_stick_y.store(0);
                next(Phase::kLeaving);
            }
            require(in_phase < limit, "the walker reaches the exit");
            break;
        case Phase::kLeaving:
            if (CurrentAreaId.is(rdram, 1, 2) && (GameStateFlags(rdram) & game_flag::kAreaEntryPending) == 0) {
                harness::note("[scenes] the area changed to (1, 2)");
                next(Phase::kImage);
            }
            require(in_phase < limit, "the area changes");
            break;
        case Phase::kImage:
            call(func_80033614, rdram, ctx);
            if (in_phase >= 3) check_image(rdram, ctx);
            require(in_phase < limit, "the test image is drawn");
            break;
        case Phase::kDone:
            break;
    }
}

// The test image's quad: listed with its 13 commands, the last its end.
void check_image(uint8_t* rdram, recomp_context*) {
    const GuestAddr list = View<ImageQuad>(rdram, kTestImageQuad)[ImageQuad::display_list];
    HARNESS_CHECK(list != 0 && load<uint32_t>(rdram, list + 8 * (kImageQuadCommands - 1)) == 0xB8000000u,
                  "the test image's list holds its 13 commands");
    harness::note("[scenes] the blitter's test image was listed");
    harness::note("[scenes] checks done");
    harness::finish();
    g_run.phase = Phase::kDone;
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }
uint32_t model_rom(uint32_t virt) { return kModelRom + (virt - kModelVirtual); }
void put_float(harness::RomBuilder& rom, GuestAddr addr, float v) { rom.put_u32(image_offset(addr), std::bit_cast<uint32_t>(v)); }
void put_double(harness::RomBuilder& rom, GuestAddr addr, double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    rom.put_u32(image_offset(addr), static_cast<uint32_t>(bits >> 32));
    rom.put_u32(image_offset(addr + 4), static_cast<uint32_t>(bits));
}
void put_u16(harness::RomBuilder& rom, GuestAddr addr, uint16_t v) {
    rom.put(image_offset(addr), std::vector<uint8_t>{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

// Layout 0: open ground without tiles; ahead of the walker's first step a blocked strip (row 45,
// columns 46-47: zones 7 | 8), and on both sides of where it stands then, the exits of zones 5
// and 6 (columns 44-45 and 48-49, row 46), both leading to area (1, 2). Rectangles 1-4 are empty
// (last row above the first).
void put_layout(harness::RomBuilder& rom) {
    rom.put_u32(image_offset(tile_layout::kGrids), kGridVirtual);
    rom.put(model_rom(kGridVirtual), std::vector<uint8_t>(64, 0xFF));
    const std::vector<std::array<uint16_t, 4>> rects = {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0},
                                                        {44, 46, 45, 46}, {48, 46, 49, 46}, {46, 45, 47, 45}, {46, 45, 47, 45}};
    rom.put(image_offset(tile_layout::kRectangleCounts), std::vector<uint8_t>{static_cast<uint8_t>(rects.size())});
    rom.put_u32(image_offset(tile_layout::kRectangles), kLayoutData);
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t k = 0; k < 4; ++k) put_u16(rom, kLayoutData + static_cast<uint32_t>(8 * i + 2 * k), rects[i][k]);
    const uint32_t exits = kLayoutData + 0x100;
    rom.put_u32(image_offset(tile_layout::kExitTables), exits);
    rom.put(image_offset(exits + 3 * (5 - 3)), std::vector<uint8_t>{1, 2, 0, 1, 2, 0});
    put_float(rom, tile_layout::StartZ.addr, kStartZ);
    put_float(rom, tile_layout::Speed.addr, 1.0f);
    put_float(rom, tile_layout::WalkerDepthScale.addr, 1.0f);
    // The walk's game data: quarter-turn snaps, the orbit in radians, the hover's wraps.
    put_double(rom, WalkYawSnap.addr, 90.0);
    put_double(rom, WalkOrbitRadians.addr, 3.14159265358979323846 / 180.0);
    for (GuestAddr a : {HoverTurnLimit.addr, HoverTurnDown.addr, HoverTurnUp.addr, HoverBudgetALimit.addr, HoverBudgetADown.addr,
                        HoverBudgetBLimit.addr, HoverBudgetBDown.addr}) {
        put_double(rom, a, 360.0);
    }
    put_double(rom, HoverBobRateX.addr, 0.1);
    put_double(rom, HoverBobRateY.addr, 0.1);
    // Scene routine 0: the tile field's set-up and its frame.
    rom.put_u32(image_offset(kSceneRoutineTable), 0x80046980u);
    rom.put_u32(image_offset(kSceneUpdateTable), 0x8003D180u);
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
    put_layout(rom);

    AreaWorld areas;
    areas.window_sets();
    std::vector<uint8_t> image;
    for (uint32_t i = 0; i < 256; ++i) AreaWorld::put16(image, i == 1 ? 0x4210 : 0);
    image.insert(image.end(), 2048, 1);
    for (int i = 0; i < 8; ++i) AreaWorld::put16(image, 0);
    for (int16_t b : {1, 2}) areas.image_set(1, b, {.map_w = 8, .image = image, .block_units = 1, .strips = {std::vector<uint16_t>(8, 0)}});
    areas.area(1, 1,
               AreaWorld::stream({.view_mode = 1, .images = {{1, 1}}, .processes = {static_cast<uint16_t>(kSetupType)}, .scene = 0}));
    areas.area(1, 2, AreaWorld::stream({.images = {{1, 2}}, .processes = {static_cast<uint16_t>(kSetupType)}}));
    for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
    for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);
    for (uint32_t entry : {0x58u, 0x80u}) rom.put_u32(game::kStaticDisplayListsRom + entry, 0xB8000000u);
    harness::put_game_start_data(rom, true);
    return rom.build();
}

}  // namespace

HARNESS_SCENARIO(game_scenes) {
    harness::Scenario s;
    s.functions = harness::game_functions({});
    s.functions.push_back({kSetupInit, setup_init});
    s.functions.push_back({kSetupUpdate, setup_update});
    s.build_rom = build_rom;
    harness::drive_with_virtual_pad(s, "scenes pad", g_pad);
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
