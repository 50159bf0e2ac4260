// The frame's render pass (about 4,096 commands with their vertices) and 512 draw-list adds,
// each against a baseline that stores the same words through the checked guest helpers alone.
// Counters, from thread CPU time: `frame_share_pct` (time per frame over 16.7 ms) and
// `x_baseline` (time over the baseline's).
#include <benchmark/benchmark.h>

#include <time.h>

#include <vector>

#include "game/graphics/cameras.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/layers.h"
#include "game/system/mtxutil.h"
#include "game/graphics/render_pass.h"
#include "game/system/scheduler_clients.h"
#include "game/graphics/screen_state.h"
#include "game/testing/game_image.h"
#include "bench_guest.h"

using namespace game;

namespace {

// Thread CPU time: the machine running the benchmarks is shared, wall time is not this code's.
double cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}
constexpr double kFrameNs = 1e9 / 60.0;
constexpr uint32_t kCursorWord = 0x801A1B44, kList = kDisplayListBufferB;
constexpr uint32_t kObjects = 0x80300000, kImage = 0x80380000;
constexpr uint32_t kPassObjects = 150;  // about 4,096 commands with the camera blocks

struct GfxGuest : game::bench::BenchGuest {
    GfxGuest() {
        testing::write_math_constants(rdram);
        testing::write_graphics_constants(rdram);
        frame_graphics();
        ClipRect.x1(rdram) = 320.0f;
        ClipRect.y1(rdram) = 240.0f;
        DrawListFlagMask(rdram) = 0xFFFFFFFFu;
        ViewOffset.z(rdram) = 100.0f;
    }
    uint32_t object(uint32_t i) const { return kObjects + GfxObject::kSize * i; }
    void make(uint32_t i) {
        const View<GfxObject> o(rdram, object(i));
        run(func_80099E2C, {o.addr()});
        o[GfxObject::kind] = kKindRgba16;
        o[GfxObject::size_w] = 16;
        o[GfxObject::size_h] = 16;
        o[GfxObject::texture] = kImage;
        o[GfxObject::order_key] = static_cast<int32_t>(i % 7);
    }
    // Adds the objects at scattered depths, as a frame's logic places them.
    void add_all(uint32_t count) {
        run(MtxUtil_PushIdentity);
        const uint32_t current = MatrixStackCurrent(rdram);
        for (uint32_t i = 0; i < count; ++i) {
            store<float>(rdram, current + 56, static_cast<float>((i * 37) % 101));
            run(func_800997D8, {object(i)});
        }
        run(MtxUtil_Pop);
    }
};

// Stores `words` (address, value) through the checked helpers: what any emitter must do at least.
double baseline_ns(GfxGuest& g, const std::vector<std::pair<uint32_t, uint32_t>>& words) {
    constexpr int kRuns = 50;
    const double start = cpu_ns();
    for (int r = 0; r < kRuns; ++r) {
        for (const auto& [addr, value] : words) store<uint32_t>(g.rdram, addr, value);
        benchmark::ClobberMemory();
    }
    return (cpu_ns() - start) / kRuns;
}

std::vector<std::pair<uint32_t, uint32_t>> words_in(GfxGuest& g, uint32_t from, uint32_t to) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t a = from; a < to; a += 4) out.emplace_back(a, load<uint32_t>(g.rdram, a));
    return out;
}

void set_counters(benchmark::State& state, double total_ns, double baseline) {
    const double per = total_ns / static_cast<double>(state.iterations());
    state.counters["frame_share_pct"] = 100.0 * per / kFrameNs;
    state.counters["x_baseline"] = per / baseline;
}

void BM_RenderPassFullFrame(benchmark::State& state) {
    GfxGuest g;
    for (uint32_t i = 0; i < kPassObjects; ++i) g.make(i);
    g.add_all(kPassObjects);
    // The lists as the adds left them, restored before every pass (the pass empties them).
    const uint32_t entries_end = DrawList1.at(kPassObjects - 1) + DrawListEntry::kSize;
    const auto entries = words_in(g, DrawList1.addr, entries_end);
    const uint32_t scratch = FrameScratchCursor(g.rdram);

    auto pass = [&] {
        for (const auto& [addr, value] : entries) store<uint32_t>(g.rdram, addr, value);
        DrawListCount1(g.rdram) = static_cast<int32_t>(kPassObjects);
        FrameScratchCursor(g.rdram) = scratch;
        store<uint32_t>(g.rdram, kCursorWord, kList);
        g.run(func_8009A664, {kCursorWord});
    };
    pass();
    const uint32_t end = load<uint32_t>(g.rdram, kCursorWord);
    auto stored = words_in(g, kList, end);
    const auto vertices = words_in(g, scratch, FrameScratchCursor(g.rdram));
    stored.insert(stored.end(), vertices.begin(), vertices.end());
    const double baseline = baseline_ns(g, stored);
    state.counters["commands"] = static_cast<double>(end - kList) / 8;
    state.counters["vertices"] = static_cast<double>(vertices.size()) / 4;

    double total = 0;
    for (auto _ : state) {
        const double start = cpu_ns();
        pass();
        total += cpu_ns() - start;
    }
    set_counters(state, total, baseline);
}
BENCHMARK(BM_RenderPassFullFrame)->Unit(benchmark::kMicrosecond);

void BM_DrawListAdds512(benchmark::State& state) {
    GfxGuest g;
    for (uint32_t i = 0; i < 512; ++i) g.make(i);
    g.run(func_80099768);
    g.add_all(512);
    // What the adds store: each object's fixed-point and world matrices and its entry.
    std::vector<std::pair<uint32_t, uint32_t>> stored;
    for (uint32_t i = 0; i < 512; ++i) {
        const uint32_t o = g.object(i);
        const auto m = words_in(g, frame_matrix(g.rdram, o), frame_matrix(g.rdram, o) + 64);
        const auto w = words_in(g, o + GfxObject::world.offset, o + GfxObject::world.offset + 64);
        const auto e = words_in(g, DrawList1.at(i), DrawList1.at(i) + 16);
        stored.insert(stored.end(), m.begin(), m.end());
        stored.insert(stored.end(), w.begin(), w.end());
        stored.insert(stored.end(), e.begin(), e.end());
    }
    const double baseline = baseline_ns(g, stored);

    double total = 0;
    for (auto _ : state) {
        DrawListCount1(g.rdram) = 0;
        const double start = cpu_ns();
        g.add_all(512);
        total += cpu_ns() - start;
    }
    set_counters(state, total, baseline);
}
BENCHMARK(BM_DrawListAdds512)->Unit(benchmark::kMicrosecond);

}  // namespace
