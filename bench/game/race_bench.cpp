// One circuit-race frame (camera, 28 prepared lists, the racers' motion with its eight random
// draws), beside the same matrix and prepared-list calls and random draws made alone.
#include <benchmark/benchmark.h>

#include "bench_guest.h"
#include "game/graphics/cameras.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/heap.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/scenes/circuit_race.h"
#include "game/scenes/circuit_race_setup.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_words.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"

namespace {

using namespace game;

// The race as its set-up leaves it, racing in camera mode 1 with every model drawn.
struct RaceGuest : bench::BenchGuest {
    // Runs once per benchmark. Constants and the matrix stack are set up first, then the heap
    // blocks for the state, the list table and the markers, whose guest addresses go into the
    // scene's global words. Values that must be the same at the start of each frame are written in
    // new_frame instead.
    RaceGuest() {
        testing::write_math_constants(rdram);
        testing::write_graphics_constants(rdram);
        testing::write_resource_constants(rdram);
        run(MtxUtil_InitStack);
        run(func_80099660, {60u + 1512u});
        run(func_800AF060, {6u});
        run(func_800A41B4, {50u});
        set_default_buttons(rdram);
        FrameStep(rdram) = 1.0f;
        store<double>(rdram, 0x800EED80, 0.05);
        store<double>(rdram, 0x800EED68, 0.05);
        store<double>(rdram, 0x800EED70, 0.5);
        store<float>(rdram, 0x800EED78, 1.0f);
        store<double>(rdram, 0x800EEE20, 0.0);     // the extra model shows
        store<double>(rdram, 0x800EEE40, 1.0e6);   // no finish lap
        store<double>(rdram, 0x800EEE58, 0.001);
        for (uint32_t a : {0x800EEE68u, 0x800EEE6Cu, 0x800EEE70u}) store<float>(rdram, a, 3.0f);
        state = heap_alloc(rdram, &ctx, RaceState::kSize);
        SceneRecord(rdram) = state;
        store<int16_t>(rdram, state + RaceState::parameter.offset, 2500);
        lists = heap_alloc(rdram, &ctx, 4 * race::kModels);
        SceneDisplayLists(rdram) = lists;
        // Model ids start at 1 and table slots at 0, so slot 0 holds the handle returned for id 1.
        for (uint32_t i = 0; i < race::kModels; ++i) store<uint32_t>(rdram, lists + 4 * i, static_cast<uint32_t>(run(func_800AFB70, {i + 1, 1u, 0u})));
        markers = heap_alloc(rdram, &ctx, race::kMarkers * race::kMarkerSize);
        SceneMarkers(rdram) = markers;
        // Entries 0 to 4 get 2525, 2675, 2825, 2975 and 3125; entries 5 to 21 get -20 down to
        // -340. The unsigned i - 4 cannot wrap, because that branch is taken only from i = 5.
        for (uint32_t i = 0; i < 22; ++i) store<float>(rdram, markers + 16 * i, i < 5 ? 2525.0f + 150.0f * i : -20.0f * (i - 4));
        HeadingSprite(rdram) = 0u;
    }
    // Puts the per-frame state back so that iterations start alike, however many the library runs.
    // Both benchmarks call it inside the timed loop, so its cost is part of both results.
    void new_frame() {
        ModelMatrixUsed(rdram) = int16_t{0};
        run(func_800AFB28);
        run(func_80099768);
        // With the cursor rewound, each iteration writes over the previous one's commands instead
        // of running on through guest memory.
        MainDisplayListCursor(rdram) = kDisplayListBufferB;
        MainDisplayListStart(rdram) = kDisplayListBufferB;
        // Angles restart at 10, 11, 12 and 13 and speeds at 2, so motion does not build up between
        // iterations.
        for (uint32_t i = 0; i < 4; ++i) {
            store<float>(rdram, state + RaceState::angle(i).offset, 10.0f + i);
            store<float>(rdram, state + RaceState::speed(i).offset, 2.0f);
        }
        SceneStep(rdram) = race::kRacing;
        SceneState(rdram) = 1;
    }
    // Guest addresses, not host pointers; they are used only together with rdram.
    uint32_t state = 0, lists = 0, markers = 0;
};

void BM_CircuitRaceFrame(benchmark::State& s) {
    RaceGuest g;
    for (auto _ : s) {
        g.new_frame();
        g.run(func_80042D9C);
        benchmark::DoNotOptimize(PreparedListCount(g.rdram).get());
    }
    // Read after the loop, so it shows what the last iteration left. The other benchmark reports
    // the same counter, which lets the two workloads be checked against each other.
    s.counters["prepared_lists"] = PreparedListCount(g.rdram).get();
}
BENCHMARK(BM_CircuitRaceFrame);

// The same 28 placements (identity, turn, move, scale, queue), the camera store and emit, and
// eight random draws, without the race around them.
void BM_CircuitRaceCallsAlone(benchmark::State& s) {
    RaceGuest g;
    for (auto _ : s) {
        g.new_frame();
        // Paired with the Pop at the end of the iteration; without the pair the matrix stack would
        // grow with the iteration count.
        g.run(MtxUtil_PushCopy);
        g.run(func_800AD680, {5u});
        g.run(MtxUtil_Identity, {0u});
        g.run(func_800AD1E4, {MainDisplayListCursor.addr, 5u});
        for (uint32_t i = 0; i < 28; ++i) {
            // Starting from identity keeps one placement's turn, move and scale out of the next.
            g.run(MtxUtil_Identity, {0u});
            g.run(MtxUtil_RotateY, {-10.0f});
            g.run(MtxUtil_TranslateLocal, {100.0f, 1400.0f, 0.0f});
            g.run(MtxUtil_ScaleAxes, {1.0f, 0.5f, 1.0f});
            // The modulo wraps the 28 placements round the handle table, so no index passes its
            // end.
            g.run(func_800A42C8, {load<uint32_t>(g.rdram, g.lists + 4 * (i % race::kModels)), 0x20u});
        }
        for (int i = 0; i < 8; ++i) g.run(guRandom);
        g.run(MtxUtil_Pop);
        benchmark::DoNotOptimize(PreparedListCount(g.rdram).get());
    }
    s.counters["prepared_lists"] = PreparedListCount(g.rdram).get();
}
BENCHMARK(BM_CircuitRaceCallsAlone);

}  // namespace
