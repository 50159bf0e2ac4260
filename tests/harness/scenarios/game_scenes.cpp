// The scenes on the real runtime: the new game's first area (1, 1) is a tile-field area whose
// set-up stream starts scene routine 0; the ROM's SceneRoutineTable names the tile field's
// set-up and its SceneUpdateTable the tile-field walk, which the main loop then runs every
// frame. An SDL virtual controller, through the port shell's input, the controller thread and
// the pad latch, walks the walker one 10-unit step forward, holds forward against the blocked
// zone the layout puts ahead of it (no second step), turns it a quarter turn right (ten degrees
// a frame) and walks it into the exit zone beside it, whose exit table entry leads to area
// (1, 2). There the blitter's test image is drawn every frame and its list checked.
//
// The run is drawn on the port shell's window through the renderer, and frames are read back
// from the frame buffers the renderer wrote to guest memory: one with the walker standing in the
// field after its turn, checked at its pixels against the tiles the camera sees (every cell holds
// one green tile model), and one showing the test image (its scroll held still first, so every
// frame from then on is the same picture), checked at its pixels against the image's texels
// where the quad's texture coordinates put them. A scene or area names the frame to read and
// holds the loop's further frames the way a pending area entry does; a reader thread that
// follows the retraces reads it once no task is in flight and lets the loop go on.
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "virtual_pads.h"
#include "game_frames.h"
#include "pad_driven_game.h"

#include <SDL.h>

#include "game/graphics/gfx_objects.h"
#include "game/graphics/scene_lighting.h"
#include "game/kit/call.h"
#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/resources/model_matrices.h"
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
#include "game/system/scheduler_clients.h"
#include "game/system/thread.h"
#include "game/testing/area_world.h"
#include "game/world/character.h"
#include "game/world/image_blitter.h"
#include "tezo/game_program.h"
#include "tezo/input.h"

namespace {

using namespace game;
using game::testing::AreaWorld;

constexpr int32_t kSetupType = 40;
constexpr uint32_t kSetupInit = 0x800FFF00, kSetupUpdate = 0x800FFF10, kReader = 0x800FFF20;
constexpr int32_t kReaderPriority = 20;
constexpr uint32_t kModelRom = 0x6E3A40, kModelVirtual = 0x809F1260;
constexpr uint32_t kGridVirtual = 0x80A00000;
constexpr uint32_t kLayoutData = 0x800E3800;  // the layout's rectangles and exit table, in the image
constexpr float kStartZ = 472.0f;  // a step ends 4 units short of the blocked row 45
// The field's tile 0: one model, a 200 x 200 square of one green texture lying on the ground,
// placed from its tile's middle; every cell of the layout's grid holds it.
constexpr uint16_t kTileModel = 1, kTileTexture = 0, kTileVertices = 0;
constexpr uint16_t kTileColour = 0x07C1;
constexpr int16_t kTileHalf = 100;
constexpr int32_t kFogNear = 989, kFogFar = 999;
constexpr uint32_t kStreamVirtual = 0x809F2000u, kTextureVirtual = 0x809F2100u, kVertexVirtual = 0x809F2300u, kTileListVirtual = 0x809F2400u;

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

// A frame named for reading back: the loop is held until its task has ended.
enum class Sample { kNone, kDrain, kField, kImage };
std::atomic<Sample> g_held{Sample::kNone};
std::atomic<uint32_t> g_reader_slot{0};

void hold_frame(uint8_t* rdram, Sample kind) {
    harness::hold_loop_frames(rdram);
    g_held.store(kind);
}

void read_field(uint8_t* rdram, recomp_context* ctx);
void read_image(uint8_t* rdram, recomp_context* ctx);

// Follows the retraces; reads the held frame once its task is done and lets the loop go on.
void reader_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_reader_slot.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    for (;;) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        const Sample kind = g_held.load();
        if (kind == Sample::kNone || !harness::loop_tasks_done(rdram)) continue;
        if (kind == Sample::kField) read_field(rdram, ctx);
        if (kind == Sample::kImage) read_image(rdram, ctx);
        g_held.store(Sample::kNone);
        harness::release_loop_frames(rdram);
    }
}

// Both areas' set-up process. The first shows the frames and starts the reader; area (1, 2)
// sets the scene's lights as an area's set-up does (the tile field sets its own from the same
// game data): the test image is a lit object, and in an area that sets none it is shaded by the
// lights the renderer last loaded (black while the game data held none).
void setup_init(uint8_t* rdram, recomp_context* ctx) {
    static bool started = false;
    if (!started) {
        started = true;
        harness::show_game_frames(rdram, ctx, harness::kNtsc320Mode);
        harness::start_retrace_thread(rdram, ctx, kReader, kReaderPriority, "reader", g_reader_slot);
    }
    if (CurrentAreaId.is(rdram, 1, 2)) HARNESS_CHECK(call(func_800A5624, rdram, ctx, {2u, tile_layout::kLights}) == 0, "area (1, 2) has its lights");
    // The field's fog has the tiles' colour: at any depth a tile shows that colour.
    if (CurrentAreaId.is(rdram, 1, 1)) {
        const auto c = harness::rgba5551_rgb(kTileColour);
        call(func_800A57C4, rdram, ctx, {kFogNear, kFogFar, uint32_t{c[0]}, uint32_t{c[1]}, uint32_t{c[2]}, 255u});
    }
    set_v0(ctx, 0);
}
void setup_update(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }

// The run, followed from the main loop's frame right after the scene's frame.
enum class Phase { kStart, kStep, kBlocked, kRelease, kTurn, kField, kExit, kLeaving, kImage, kDone };
struct Run {
    Phase phase = Phase::kStart;
    int frames = 0, phase_start = 0;
    int held_frames = 0;      // frames the blocked step was pushed for
    int turn_frames = 0;      // frames the yaw moved, and by how much
    bool turn_steps_of_ten = true;
    float last_yaw = 0.0f;
    harness::DrawnFrame drawn{};
    bool field_read = false;
    float image_s = 0.0f, image_t = 0.0f;  // where the scroll stood, to see it move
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
    constexpr int limit = 6000;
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
                next(Phase::kField);
            }
            require(in_phase < limit, "the stick turns the walker");
            break;
        case Phase::kField:
            // The walker stands, the stick let go: this frame is read back before walking on.
            if (!g_run.field_read) {
                if (std::fabs(game_stick_x(rdram)) < 10.0f && SceneAuxB(rdram) == 0.0f &&
                    harness::last_frame_drawn(rdram, g_run.drawn, g_held.load() != Sample::kNone,
                                              [rdram] { hold_frame(rdram, Sample::kDrain); })) {
                    g_run.field_read = true;
                    hold_frame(rdram, Sample::kField);
                }
            } else if (g_held.load() == Sample::kNone) {
                g_stick_y.store(-32767);
                next(Phase::kExit);
            }
            require(in_phase < limit, "the field frame is read back");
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
        case Phase::kImage: {
            call(func_80033614, rdram, ctx);
            const View<ImageQuad> q(rdram, kTestImageQuad);
            // The scroll seen moving half a texel a frame both ways, then held still.
            if (in_phase == 2) {
                g_run.image_s = q[ImageQuad::s];
                g_run.image_t = q[ImageQuad::t];
            } else if (in_phase == 6) {
                HARNESS_CHECK(q[ImageQuad::s] == g_run.image_s + 2.0f && q[ImageQuad::t] == g_run.image_t + 2.0f,
                              "the test image scrolls half a texel a frame");
                q[ImageQuad::ds] = 0.0f;
                q[ImageQuad::dt] = 0.0f;
            } else if (in_phase >= 8) {
                check_image(rdram, ctx);
            }
            require(in_phase < limit, "the test image is drawn");
            break;
        }
        case Phase::kDone:
            break;
    }
}

// The test image's quad: listed with its 13 commands, the last its end; then a frame drawn with
// the scroll held is read back.
void check_image(uint8_t* rdram, recomp_context*) {
    static bool listed = false;
    if (!listed) {
        const GuestAddr list = View<ImageQuad>(rdram, kTestImageQuad)[ImageQuad::display_list];
        HARNESS_CHECK(list != 0 && load<uint32_t>(rdram, list + 8 * (kImageQuadCommands - 1)) == 0xB8000000u,
                      "the test image's list holds its 13 commands");
        harness::note("[scenes] the blitter's test image was listed");
        listed = true;
    }
    if (harness::last_frame_drawn(rdram, g_run.drawn, g_held.load() != Sample::kNone, [rdram] { hold_frame(rdram, Sample::kDrain); })) {
        g_run.phase = Phase::kDone;
        hold_frame(rdram, Sample::kImage);
    }
}

// The screen rows the HUD covers (its icons along the top, its bar near the bottom).
bool under_hud(int32_t y) { return y < 32 || (y >= 198 && y < 218); }

using Vec3 = std::array<double, 3>;
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
Vec3 unit(const Vec3& a) {
    const double n = std::sqrt(dot(a, a));
    return {a[0] / n, a[1] / n, a[2] / n};
}

// The field after the walk, seen from the scene's camera (its look-at record): a pixel whose ray
// meets the ground on a tile the frame drew (one of the 3 x 3 around the walker that the
// visibility test of its placed model lets through) shows the tile's green; one whose ray meets
// no drawn tile, or the sky, shows the black ground colour. Pixels whose neighbours fall
// otherwise (the tiles' filtered edges) and the HUD's rows are not read.
void read_field(uint8_t* rdram, recomp_context* ctx) {
    const harness::ShownFrame shown = harness::read_shown_frame(rdram, ctx);
    harness::save_frame_png(shown.pixels, "game_scenes_field.png");
    const View<SceneLookAtRecord> look(rdram, SceneLookAt.addr);
    const Vec3 eye{look[SceneLookAtRecord::eye(0)], look[SceneLookAtRecord::eye(1)], look[SceneLookAtRecord::eye(2)]};
    const Vec3 at{look[SceneLookAtRecord::at(0)], look[SceneLookAtRecord::at(1)], look[SceneLookAtRecord::at(2)]};
    const Vec3 f = unit(minus(at, eye)), r = unit(cross(f, {0.0, 1.0, 0.0})), u = cross(r, f);
    const double p0 = load<float>(rdram, PerspectiveMatrix), p5 = load<float>(rdram, PerspectiveMatrix + 20);
    const int32_t walker_column = static_cast<int32_t>(ScenePosX(rdram) / 200.0f), walker_row = static_cast<int32_t>(ScenePosZ(rdram) / 200.0f);
    const double near = VisibilityNear(rdram), far = VisibilityFar(rdram), slope = VisibilitySlope(rdram), radius = PlacedModelRadius(rdram);
    auto drawn = [&](int32_t column, int32_t row) {
        if (std::abs(column - walker_column) > 1 || std::abs(row - walker_row) > 1 || column < 0 || row < 0 || column >= 8 || row >= 8) return false;
        const Vec3 v = minus({column * 200.0 + kTileHalf, 0.0, row * 200.0 + kTileHalf}, eye);
        const double d = dot(v, f), limit = std::fabs(d) * slope + radius;
        return near <= d && d <= far && std::fabs(dot(v, r)) <= limit && std::fabs(dot(v, u)) <= limit;
    };
    // What a pixel's ray meets: the drawn tile's number + 1, or 0.
    auto meets = [&](int32_t x, int32_t y) {
        const double cx = (x + 0.5 - 160.0) / 160.0 / p0, cy = (120.0 - (y + 0.5)) / 120.0 / p5;
        const Vec3 d{r[0] * cx + u[0] * cy + f[0], r[1] * cx + u[1] * cy + f[1], r[2] * cx + u[2] * cy + f[2]};
        if (d[1] >= 0.0) return 0;
        const double t = -eye[1] / d[1];
        const double hx = eye[0] + t * d[0], hz = eye[2] + t * d[2];
        const int32_t column = static_cast<int32_t>(std::floor(hx / 200.0)), row = static_cast<int32_t>(std::floor(hz / 200.0));
        return drawn(column, row) ? 1 + column + 8 * row : 0;
    };
    const auto tile = harness::rgba5551_rgb(kTileColour);
    int tiles = 0, ground = 0, wrong = 0;
    const harness::ScreenRect scissor = harness::camera_scissor(rdram, 5);
    for (int32_t y = scissor.y0 + 1; y < scissor.y1 - 1; ++y) {
        if (under_hud(y - 1) || under_hud(y) || under_hud(y + 1)) continue;
        for (int32_t x = scissor.x0 + 1; x < scissor.x1 - 1; ++x) {
            const int m = meets(x, y);
            bool same = true;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) same = same && meets(x + dx, y + dy) == m;
            if (!same) continue;
            const auto got = shown.rgb(x, y);
            bool ok = true;
            if (m != 0) {
                for (int k = 0; k < 3; ++k) ok = ok && std::abs(got[k] - tile[k]) <= 10;
                ++tiles;
            } else {
                ok = got == (std::array<uint8_t, 3>{0, 0, 0});
                ++ground;
            }
            if (!ok && wrong++ < 8) {
                char text[160];
                std::snprintf(text, sizeof text, "[scenes] field (%d, %d) shows %u %u %u, not the %s", x, y, got[0], got[1], got[2], m != 0 ? "tile" : "ground");
                harness::note(text);
            }
        }
    }
    char text[160];
    std::snprintf(text, sizeof text, "[scenes] field frame read back: %d tile pixels, %d ground pixels, %d differ", tiles, ground, wrong);
    harness::note(text);
    HARNESS_CHECK(tiles > 1000 && ground > 1000 && wrong == 0, "the field shows its drawn tiles on the ground where the camera sees them");
}

// The frame with the test image: inside the camera's scissor and away from the HUD, each pixel
// shows the image's texels where the quad's texture coordinates put it. The quad stands square
// to the eye at the depth of its matrix, so screen and texture coordinates are affine: the
// position of the pixel's corner from the corners' coordinates (S10.5 at the texture scale of
// one half), wrapped by the tile's masks (32 x 16 texels of the 64-texel rows), filtered as the
// console filters, from three of the four texels around it; within a 5-bit step and the dither.
void read_image(uint8_t* rdram, recomp_context* ctx) {
    const harness::ShownFrame shown = harness::read_shown_frame(rdram, ctx);
    harness::save_frame_png(shown.pixels, "game_scenes_image.png");
    const View<ImageQuad> q(rdram, kTestImageQuad);
    const GuestAddr vertices = load<uint32_t>(rdram, q[ImageQuad::display_list] + 12);
    auto st = [&](uint32_t v, uint32_t k) { return load<int16_t>(rdram, vertices + 16 * v + 8 + 2 * k) / 64.0; };
    const double s0 = st(0, 0), s1 = st(1, 0), t0 = st(0, 1), t1 = st(2, 1);
    const double x0 = q[ImageQuad::x0], x1 = q[ImageQuad::x1], y0 = q[ImageQuad::y0], y1 = q[ImageQuad::y1];
    const double depth = -load<float>(rdram, kTestImageQuad + GfxObject::world.offset + MtxF::at(3, 2).offset);
    const double px = load<float>(rdram, PerspectiveMatrix) * 160.0 / depth, py = load<float>(rdram, PerspectiveMatrix + 20) * 120.0 / depth;
    const harness::ScreenRect scissor = harness::camera_scissor(rdram, 3);
    auto texel = [&](int32_t u, int32_t v) {
        const auto c = harness::rgba5551_rgb(load<uint16_t>(rdram, kTestImagePixels + 2 * ((v & 15) * 64 + (u & 31))));
        return std::array<double, 3>{double(c[0]), double(c[1]), double(c[2])};
    };
    auto filtered = [&](double u, double v) {
        const int32_t iu = static_cast<int32_t>(std::floor(u)), iv = static_cast<int32_t>(std::floor(v));
        const double fu = u - iu, fv = v - iv;
        const auto a = texel(iu, iv), b = texel(iu + 1, iv), c = texel(iu, iv + 1), d = texel(iu + 1, iv + 1);
        std::array<double, 3> out{};
        for (int k = 0; k < 3; ++k) {
            out[k] = fu + fv < 1.0 ? a[k] + fu * (b[k] - a[k]) + fv * (c[k] - a[k])
                                   : d[k] + (1.0 - fu) * (c[k] - d[k]) + (1.0 - fv) * (b[k] - d[k]);
        }
        return out;
    };
    constexpr double kTolerance = 10.0;
    int checked = 0, wrong = 0;
    std::set<std::array<uint8_t, 3>> seen;
    for (int32_t y = scissor.y0; y < scissor.y1; ++y) {
        if (under_hud(y)) continue;
        for (int32_t x = scissor.x0; x < scissor.x1; ++x) {
            const double qx = (x - 160.0) / px, qy = (120.0 - y) / py;
            const double u = s0 + (qx - x0) / (x1 - x0) * (s1 - s0), v = t0 + (qy - y0) / (y1 - y0) * (t1 - t0);
            const auto want = filtered(u, v);
            const auto got = shown.rgb(x, y);
            seen.insert(got);
            ++checked;
            bool ok = true;
            for (int k = 0; k < 3; ++k) ok = ok && std::fabs(got[k] - want[k]) <= kTolerance;
            if (!ok && wrong++ < 8) {
                char text[200];
                std::snprintf(text, sizeof text, "[scenes] (%d, %d) shows %u %u %u, not %.0f %.0f %.0f of texel (%.2f, %.2f)", x, y, got[0], got[1],
                              got[2], want[0], want[1], want[2], u, v);
                harness::note(text);
            }
        }
    }
    char text[160];
    std::snprintf(text, sizeof text, "[scenes] test image read back: %d of %d pixels off the image's texels, %zu colours", wrong, checked, seen.size());
    harness::note(text);
    HARNESS_CHECK(checked > 1000 && wrong == 0, "the frame shows the test image's texels across its quad");
    HARNESS_CHECK(seen.size() > 100, "the frame shows the noise, not one colour");
    harness::note("[scenes] checks done");
    harness::finish();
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

std::vector<uint8_t> stored(const std::vector<uint8_t>& data) { return AreaWorld::stored(data); }
void put16(std::vector<uint8_t>& b, uint16_t v) { AreaWorld::put16(b, v); }

// Tile 0's model, the model list naming it and the tile pack's one placed list.
void put_tile(harness::RomBuilder& rom) {
    std::vector<uint8_t> texels;
    for (uint32_t i = 0; i < 64; ++i) put16(texels, kTileColour);
    rom.put(model_rom(kTextureVirtual), stored(texels));
    rom.put_u32(model_rom(kModelTextureTable + 4u * kTileTexture), kTextureVirtual);
    // Corners counter-clockwise seen from above: (-100, -100), (-100, 100), (100, 100), (100, -100) in x and z.
    std::vector<uint8_t> vertices;
    const int16_t h = kTileHalf;
    for (const auto& v : {std::array<int16_t, 5>{static_cast<int16_t>(-h), 0, static_cast<int16_t>(-h), 0, 0},
                          std::array<int16_t, 5>{static_cast<int16_t>(-h), 0, h, 0, 256}, std::array<int16_t, 5>{h, 0, h, 256, 256},
                          std::array<int16_t, 5>{h, 0, static_cast<int16_t>(-h), 256, 0}}) {
        for (int16_t x : v) put16(vertices, static_cast<uint16_t>(x));
    }
    rom.put(model_rom(kVertexVirtual), stored(vertices));
    rom.put_u32(model_rom(kModelVertexTable + 4u * kTileVertices), kVertexVirtual);
    const std::vector<uint8_t> stream = {3, 0, 0, static_cast<uint8_t>(kTileTexture), 8, 8, 2, 0x30, 0, static_cast<uint8_t>(kTileVertices), 0, 0,
                                         1, 0, 0, 0x12, 1, 0, 0, 0x23};
    rom.put(model_rom(kStreamVirtual), stored(stream));
    rom.put_u32(image_offset(ModelTable + 4u * kTileModel), kStreamVirtual);
    std::vector<uint8_t> models;
    put16(models, 1);
    put16(models, kTileModel);
    rom.put(model_rom(tile_layout::kModelPack), models);
    // The placed list: model 0 of the list at the tile's middle, the last record.
    std::vector<uint8_t> placed;
    for (uint16_t v : {uint16_t{kTileHalf}, uint16_t{0}, uint16_t{kTileHalf}, uint16_t{0}, uint16_t{0}, uint16_t{0}, uint16_t{0}, uint16_t{1}}) put16(placed, v);
    rom.put(model_rom(kTileListVirtual), stored(placed));
    std::vector<uint8_t> pack;
    AreaWorld::put32(pack, 2);
    AreaWorld::put32(pack, kTileListVirtual);
    AreaWorld::put32(pack, 0);
    rom.put(model_rom(tile_layout::kTilePack), pack);
}

// Layout 0: tile 0 in every cell of the grid (its mask leaves the zones open); ahead of the
// walker's first step a blocked strip (row 45, columns 46-47: zones 7 | 8), and on both sides of
// where it stands then, the exits of zones 5 and 6 (columns 44-45 and 48-49, row 46), both
// leading to area (1, 2). Rectangles 1-4 are empty (last row above the first).
void put_layout(harness::RomBuilder& rom) {
    rom.put_u32(image_offset(tile_layout::kGrids), kGridVirtual);
    rom.put(model_rom(kGridVirtual), std::vector<uint8_t>(64, 0));
    put_tile(rom);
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
    // The scene's lights: a white ambient light and two dark directional ones.
    std::vector<uint8_t> lights(8 + 16 * 2, 0);
    for (uint32_t i : {0u, 1u, 2u, 4u, 5u, 6u}) lights[i] = 0xFF;
    rom.put(image_offset(tile_layout::kLights), lights);
    // Scene routine 0: the tile field's set-up and its frame.
    rom.put_u32(image_offset(kSceneRoutineTable), 0x80046980u);
    rom.put_u32(image_offset(kSceneUpdateTable), 0x8003D180u);
}

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x800000);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    harness::put_game_constants(rom);
    harness::put_process_type(rom, static_cast<uint32_t>(kSetupType), kSetupInit, kSetupUpdate);
    put_layout(rom);

    AreaWorld areas;
    areas.window_sets();
    // The areas' image is black, as the ground around the tiles.
    std::vector<uint8_t> image(512, 0);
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
    harness::Scenario s = harness::pad_driven_game({{kSetupInit, setup_init}, {kSetupUpdate, setup_update}, {kReader, reader_thread}},
                                                   build_rom, "scenes pad", g_pad, g_harness_gfx, pump, [] { game::standins::answers().props_frame = props_frame; });
    s = harness::around_shell_window(s, &g_harness_gfx);
    s.timeout_seconds = 600;  // rendered frames take long on a loaded machine under the sanitizers
    return s;
}
