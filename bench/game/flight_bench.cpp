// One frame of the flight scene (seven pickups in view, the creature wandering, the launched
// object in flight, the tiles of a 10 x 10 field around the vehicle, the ground quads, the
// vehicle and the overlays), beside a baseline that makes the same model draws alone. Reported
// as a share of the 16.7 ms frame and as a ratio over the baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_guest.h"
#include "game/audio/sfx.h"
#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/heap.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/scenes/flight_helpers.h"
#include "game/scenes/flight_scene.h"
#include "game/scenes/model_viewer.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/zone_map.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "game/world/character.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

// The 60 Hz frame budget in seconds, about 0.0167; the share counter divides by it.
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr uint32_t kLists = 0x80390000u;  // display-list addresses only; never read
// Tiles along one side of the field, so the grid allocated below holds 10 * 10 = 100 one-byte
// cells.
constexpr uint32_t kTiles = 10;

// Guest memory laid out once by the constructor, then partly rewritten by new_frame before every
// measured section. A field that new_frame does not write keeps whatever the previous run left in
// it, so state that must be equal for each run belongs there.
struct FlightGuest : bench::BenchGuest {
    GuestAddr vehicle = 0, launched = 0, creature = 0, quads = 0;

    // Allocates a zeroed record and runs the object set-up on the part at offset `at`. The address
    // returned is the record's start, not the embedded object's, so a caller that draws the object
    // has to add the offset again.
    GuestAddr object(uint32_t bytes, uint32_t at) {
        const GuestAddr a = zeroed(bytes);
        run(func_80099E2C, {a + at});
        return a;
    }

    FlightGuest() {
        testing::write_math_constants(rdram);
        testing::write_graphics_constants(rdram);
        testing::write_resource_constants(rdram);
        frame_graphics();
        set_default_buttons(rdram);
        DrawListFlagMask(rdram) = 0xFFFFFFFFu;
        RenderFlagsAnd(rdram) = 0xFFFFFFFFu;
        run(func_800B9CEC);
        run(func_800AF060, {64u});
        run(func_800A41B4, {200u});
        FrameStep(rdram) = 1.0f;
        FrameCounter(rdram) = 1;
        ProjectionNear(rdram) = 10;
        MessageWindowState(rdram) = 0;
        MessageAutoAdvance(rdram) = 1;
        CharacterParamsPointer(rdram) = zeroed(84);
        NextAreaId.set(rdram, 4, 6);
        // Seven pickups: flags 160 to 166 and model numbers 16 to 22. The model numbers stay below
        // the 32 entries of the display-list table, and the baseline draws the same entries plus
        // number 23.
        for (uint32_t i = 0; i < 7; ++i) store<uint16_t>(rdram, kPickupFlags + 2 * i, static_cast<uint16_t>(160 + i));
        for (uint32_t i = 0; i < 7; ++i) store_byte(rdram, kPickupModels + i, static_cast<uint8_t>(16 + i));
        for (uint32_t i = 0; i < 12; ++i) store_byte(rdram, kCreatureFrames + i, static_cast<uint8_t>(i % 4));
        // The starting heights set in new_frame are 300 for both the creature and the launched
        // object, well under these limits of 900 and 1000.
        store<double>(rdram, CreatureHeightLimit.addr, 900.0);
        store<double>(rdram, CreatureDeceleration.addr, 0.1);
        store<double>(rdram, LaunchCeiling.addr, 1000.0);
        for (uint32_t i = 0; i < 4; ++i) store<float>(rdram, kFlightTurnRates + 4 * i, 1.0f);
        for (const StickScale* s : {&FlightStickX, &FlightStickY}) {
            store<double>(rdram, s->pre.addr, 1.0);
            store<double>(rdram, s->positive.addr, 1.0);
            store<double>(rdram, s->other.addr, 1.0);
        }
        for (uint32_t i = 0; i < 4; ++i) store<float>(rdram, kFlightGroundOffsets + 4 * i, 400.0f);
        store<double>(rdram, FlightPitchHigh.addr, 82.0);
        store<double>(rdram, FlightPitchLow.addr, -82.0);
        store<double>(rdram, FlightFacingLimit.addr, 360.0);
        store<double>(rdram, FlightFacingStep.addr, 360.0);
        store<double>(rdram, HoverYawLimit.addr, 360.0);
        store<double>(rdram, AngleWrapLimit.addr, 360.0);
        store<double>(rdram, AngleWrapDown.addr, 360.0);
        store<double>(rdram, AngleWrapUp.addr, 360.0);

        // What the flight scene's set-up leaves.
        vehicle = zeroed(FlightState::kSize);
        SceneViewpoint(rdram) = vehicle;
        SceneRecord(rdram) = zeroed(FlightPhase::kSize);
        SceneGoalRecord(rdram) = zeroed(GroundScroll::kSize);
        quads = zeroed(4 * flight::kDrawObjectStride);
        // Each quad gets its own list address, 0x40 apart: kLists, then +0x40, +0x80 and +0xC0.
        for (uint32_t i = 0; i < 4; ++i) run(func_800A424C, {quads + flight::kDrawObjectStride * i, kLists + 0x40u * i});
        SceneExtraObjects(rdram) = quads;
        // A table of 32 four-byte list addresses; entry 16, the first one the baseline reads,
        // holds kLists + 0x400.
        const GuestAddr table = zeroed(4 * 32);
        for (uint32_t i = 0; i < 32; ++i) store<uint32_t>(rdram, table + 4 * i, kLists + 0x40u * i);
        SceneDisplayLists(rdram) = table;
        SceneTargetList(rdram) = zeroed(ButtonSequence::kSize);
        const GuestAddr texts = zeroed(4 * 12);
        SceneTextTable(rdram) = texts;
        // The object sits at offset 0 here, so the stored address serves as record and object
        // alike. The next two records keep their object further in.
        HeadingSprite(rdram) = object(416, 0);
        SceneHudSprite(rdram) = object(PulseOverlay::kSize, PulseOverlay::kObject);
        launched = object(LaunchedObject::kSize, LaunchedObject::kObject);
        SceneCatchTarget(rdram) = launched;
        creature = zeroed(Creature::kSize);
        SceneShotPool(rdram) = creature;
        // Seven 16-byte places with x, y and z in the first three words and the fourth left zero.
        // The z of 2600 is 400 short of the vehicle's 3000. new_frame replaces these x values,
        // while y and z stay as written here.
        const GuestAddr places = zeroed(7 * 16);
        for (uint32_t i = 0; i < 7; ++i) {
            store<float>(rdram, places + 16 * i, -150.0f + 50.0f * static_cast<float>(i));
            store<float>(rdram, places + 16 * i + 4, 300.0f);
            store<float>(rdram, places + 16 * i + 8, 3000.0f - 400.0f);
        }
        SceneGate(rdram) = places;
        // The 10 x 10 tile field and the loaded pack its tiles draw from.
        const GuestAddr field = zeroed(TileField::kSize), grid = zeroed(kTiles * kTiles), pack = zeroed(4 * 8);
        // Cells cycle through the eight pack entries, so cell 9 holds 1. Values must stay below 8,
        // the number of entries the pack has room for.
        for (uint32_t i = 0; i < kTiles * kTiles; ++i) store_byte(rdram, grid + i, static_cast<uint8_t>(i % 8));
        // Each tile a placed-model list of one model of the compiled pack.
        const GuestAddr models = zeroed(4 * 4);
        // The 32 scene lists take up 32 * 0x40 = 0x800 bytes of addresses, so the pack's models
        // start right after them and share none.
        for (uint32_t i = 0; i < 4; ++i) store<uint32_t>(rdram, models + 4 * i, kLists + 0x800u + 0x40u * i);
        ModelListPack(rdram) = models;
        ModelListPackCount(rdram) = uint16_t{4};
        for (uint32_t i = 0; i < 8; ++i) {
            const GuestAddr list = zeroed(PlacedModel::kSize);
            // Eight lists over four models: entries 1 and 5 both name model 1. The index has to
            // stay under the count of 4 stored above.
            store<uint16_t>(rdram, list + PlacedModel::model.offset, static_cast<uint16_t>(i % 4));
            // Only one placed model is allocated per list, so its `last` mark is needed to end the
            // list there.
            store<uint16_t>(rdram, list + PlacedModel::last.offset, 1);
            store<uint32_t>(rdram, pack + 4 * i, list);
        }
        store<uint32_t>(rdram, field, grid);
        CurrentTileField(rdram) = field;
        ModelDataPack(rdram) = pack;
    }

    // The frame's fresh start, and the pieces put back where the frame found them.
    void new_frame() {
        run(func_800B9CEC);
        ModelMatrixUsed(rdram) = int16_t{0};
        run(func_800AFB28);
        run(func_80099768);
        start_frame_list();
        // Set after start_frame_list so that these values stand. Putting the cursor back to the
        // buffer's start each time keeps commands from piling up over the iterations.
        MainDisplayListCursor(rdram) = kDisplayListBufferB;
        MainDisplayListStart(rdram) = kDisplayListBufferB;
        const View<FlightState> v(rdram, vehicle);
        v[FlightState::pos(0)] = 4000.0f;
        v[FlightState::pos(1)] = 300.0f;
        v[FlightState::pos(2)] = 3000.0f;
        v[FlightState::yaw] = 0.0f;
        v[FlightState::pitch] = 0.0f;
        v[FlightState::hits] = 8;
        // Only x is put back: 3850 to 4150 in steps of 50, centred on the vehicle's x of 4000.
        for (uint32_t i = 0; i < 7; ++i) store<float>(rdram, SceneGate(rdram) + 16 * i, 3850.0f + 50.0f * static_cast<float>(i));
        SceneSpeed(rdram) = 0.5f;
        SceneFlags(rdram) = 0;
        SceneTimer(rdram) = 0.0f;
        const View<LaunchedObject> o(rdram, launched);
        o[LaunchedObject::state] = 1;
        o[LaunchedObject::timer] = 0.0f;
        // Gives (3900, 300, 3900): index 1 is the height, the other two share one value.
        for (uint32_t i = 0; i < 3; ++i) o[LaunchedObject::lead(i)] = i == 1 ? 300.0f : 3900.0f;
        o[LaunchedObject::velocity(2)] = -2.5f;
        const View<Creature> c(rdram, creature);
        c[Creature::pos(0)] = 4000.0f;
        c[Creature::pos(1)] = 300.0f;
        // 500 less than the vehicle's z, at the same x and height.
        c[Creature::pos(2)] = 2500.0f;
        c[Creature::state] = 1;
        c[Creature::kind] = 0;
        c[Creature::speed] = 1.0f;
        c[Creature::sound_timer] = 0.0f;
        c[Creature::wander] = 0.0f;
    }
};

using Clock = std::chrono::steady_clock;

// Each iteration times two sections, the whole scene frame and then the bare draws. The library's
// own time covers both of them, so the separate sums from the steady clock are what the two
// counters use.
void BM_FlightSceneFrame(benchmark::State& state) {
    FlightGuest g;
    double frame = 0, draws = 0;
    uint64_t frames = 0;
    const GuestAddr table = SceneDisplayLists(g.rdram), pack = ModelDataPack(g.rdram);
    // Addresses of the embedded objects, not of their records, matching what object() initialised.
    // They can be read once before the loop because new_frame never changes these pointers.
    const GuestAddr objects[3] = {HeadingSprite(g.rdram).get(), SceneHudSprite(g.rdram) + PulseOverlay::kObject,
                                  g.launched + LaunchedObject::kObject};
    for (auto _ : state) {
        state.PauseTiming();
        g.new_frame();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        g.run(func_80037578);
        const auto t1 = Clock::now();
        frame += std::chrono::duration<double>(t1 - t0).count();
        state.PauseTiming();
        // Starts the baseline from the same state as the scene frame, rather than behind the
        // commands and matrices that frame has just produced.
        g.new_frame();
        // Pushed outside the timed section and matched by the pop after it, which keeps the matrix
        // stack level from one iteration to the next.
        g.run(MtxUtil_PushIdentity);
        state.ResumeTiming();
        // The same draws alone: the vehicle, eight scene models, four ground quads, the nine
        // tiles around the vehicle and three screen objects.
        const auto t2 = Clock::now();
        g.run(func_800B18C4, {MainDisplayListCursor.addr, flight::kVehicleModel, 3u});
        for (uint32_t i = 0; i < 8; ++i) {
            // Resetting the matrix before each draw keeps translations from adding up, so model 3
            // lands at (3, 300, -200) whatever came before it.
            g.run(MtxUtil_Identity, {0u});
            // The third float goes as raw bits because the MIPS o32 convention passes only the
            // first two leading floats in float registers. In the tile call below integers come
            // first, so all its floats are passed as bits.
            g.run(MtxUtil_TranslateLocal, {static_cast<float>(i), 300.0f, float_bits(-200.0f)});
            g.run(func_800A42C8, {load<uint32_t>(g.rdram, table + 4 * (16 + i)), 32u});
        }
        for (uint32_t i = 0; i < 4; ++i) {
            g.run(MtxUtil_Identity, {0u});
            g.run(func_800A4638, {g.quads + flight::kDrawObjectStride * i});
        }
        for (uint32_t i = 0; i < 9; ++i) {
            // Lays nine tiles out three by three, 800 apart: i = 5 gives x = 1600 and z = 800. The
            // pack has eight entries, so the ninth tile wraps round to entry 0.
            g.run(func_800AF330, {MainDisplayListCursor.addr, load<uint32_t>(g.rdram, pack + 4 * (i % 8)), float_bits(800.0f * (i % 3)),
                                  float_bits(0.0f), float_bits(800.0f * (i / 3))});
        }
        for (GuestAddr o : objects) {
            g.run(MtxUtil_Identity, {0u});
            g.run(func_8009A14C, {o});
            g.run(func_800997D8, {o});
        }
        draws += std::chrono::duration<double>(Clock::now() - t2).count();
        state.PauseTiming();
        g.run(MtxUtil_Pop);
        state.ResumeTiming();
        ++frames;
    }
    // With no completed iteration the averages would divide by zero, so no counters are set.
    if (frames == 0) return;
    // An average frame of 0.5 ms would give 100 * 0.0005 * 60 = 3 percent.
    state.counters["frame_share_pct"] = 100.0 * frame / static_cast<double>(frames) / kFrameSeconds;
    // Both sums cover the same number of iterations, so their ratio equals the ratio of the
    // averages. A zero baseline reports 0 instead of dividing.
    state.counters["ratio_to_draws"] = draws > 0 ? frame / draws : 0.0;
}
BENCHMARK(BM_FlightSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
