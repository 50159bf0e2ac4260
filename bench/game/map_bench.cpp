// One map-navigation frame's game work: the frame start, the pad latch, the map's three-layer
// view drawn, the Process pass, the map step with the marker moving between two nodes (an
// arrival every ninth frame, with its node text read from the ROM) and the draw-list render,
// as a share of the 16.7 ms frame. The task submission and the buffer flip are the runtime's.
#include <benchmark/benchmark.h>

#include <ctime>

#include "bench_guest.h"
#include "game/loops/area_views.h"
#include "game/system/boot.h"
#include "game/loops/frame_loop.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/layers.h"
#include "game/loops/main_loop.h"
#include "game/loops/map_navigation.h"
#include "game/loops/process.h"
#include "game/standins.h"
#include "game/loops/sysmain.h"
#include "game/testing/area_world.h"
#include "game/testing/rom_builder.h"
#include "game/system/thread.h"

using namespace game;

namespace {

constexpr double kMapFrameNs = 1e9 / 60.0;
constexpr GuestAddr kNavState = 0x803F0000u;  // past the heap

double thread_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

void BM_MapNavigationFrame(benchmark::State& state) {
    game::bench::StartedGuest g;

    testing::AreaWorld w;
    testing::AreaWorld::Set map{.layers = 3, .palettes = 2, .map_w = 8, .map_h = 8};
    map.points = {{{0, 0, 20, 10, 0, 1, 1, 0}}, {{100, 40, 120, 60, 0, 2, 1, 0}}};
    w.image_set(7, 1, map);
    w.area(7, 1, testing::AreaWorld::stream({.images = {{7, 1}}}));
    testing::RomBuilder rom;
    for (const auto& b : w.rom()) rom.bytes(b.addr, b.bytes);
    std::vector<uint8_t> texts;
    for (uint32_t o : {0u, 24u, 48u}) testing::AreaWorld::put32(texts, o);
    rom.bytes(testing::AreaWorld::kEventRom + (kMapData[0].text_offsets - testing::AreaWorld::kEventVirtual), texts);
    rom.bytes(testing::AreaWorld::kEventRom + (kMapData[0].text_base - testing::AreaWorld::kEventVirtual), std::vector<uint8_t>(48, 'a'));
    g.os.rom = rom.image();
    for (const auto& b : w.ram()) {
        for (size_t i = 0; i < b.bytes.size(); ++i) store_byte(g.rdram, b.addr + static_cast<uint32_t>(i), b.bytes[i]);
    }
    // Two nodes, each the other's left neighbour: the stick turns them on and off.
    const int32_t nodes[] = {-1, -1, 0, -1, -1, -1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1, -2};
    for (uint32_t i = 0; i < sizeof nodes / sizeof nodes[0]; ++i) store<int32_t>(g.rdram, kMapData[0].nodes + 4 * i, nodes[i]);
    CurrentAreaId.set(g.rdram, 7, 1);
    MapNodeTable(g.rdram) = kMapData[0].nodes;
    MapTextOffsets(g.rdram) = kMapData[0].text_offsets;
    MapTextBase(g.rdram) = kMapData[0].text_base;
    if (g.run(func_80005124, {7, 1}) != 0) {
        state.SkipWithError("the map's view did not load");
        return;
    }
    GameStateFlags(g.rdram) = 0;
    FrameStep(g.rdram) = 1.0f;
    const View<MapNavState> s(g.rdram, kNavState);
    g.run(func_80099E2C, {s.addr_of(MapNavState::picture)});
    g.run(func_80099E2C, {s.addr_of(MapNavState::marker)});
    g.run(func_80008FF0, {kNavState, 1, 1});
    s[MapNavState::flags] = map_flag::kPlaced;

    double total = 0;
    uint32_t frame = 0;
    for (auto _ : state) {
        // Left for 20 frames (moves of 8 steps and arrivals), then right for 20 (no neighbour: rest).
        LatchedPad0StickX(g.rdram) = (frame++ / 20) % 2 == 0 ? 60.0f : -60.0f;
        const double start = thread_ns();
        FrameStartStamp(g.rdram) = FrameCounter(g.rdram).get();
        begin_frame_list(g.rdram, &g.ctx);
        g.run(func_8000262C, {LayerObjects.at(0), LayerObjects.at(4)});
        g.run(func_80002824);
        g.run(func_8000849C, {kNavState});
        draw_object_list(g.rdram, &g.ctx);
        render_with_carried_object(g.rdram, &g.ctx);
        g.run(func_800BE684);
        render_draw_lists(g.rdram, &g.ctx);
        total += thread_ns() - start;
        standins::calls().clear();
    }
    state.counters["frame_share_pct"] = 100.0 * total / static_cast<double>(state.iterations()) / kMapFrameNs;
}
BENCHMARK(BM_MapNavigationFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
