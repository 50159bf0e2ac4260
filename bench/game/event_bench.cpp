// The event system's hot paths. TempHeap_Alloc/TempHeap_Free pairs on a fragmented pool, with
// the game heap's pairs on the same pattern in the same run (`x_game_heap`); and one script
// frame whose run-on group forwards 16 commands to 20 actors, as a share of a 16.7 ms frame
// (`frame_share`) and as a ratio to the group's 16-byte ROM reads alone (`x_rom_reads`).
#include <benchmark/benchmark.h>

#include <time.h>

#include <random>
#include <vector>

#include "bench_guest.h"
#include "game/events/actor_slots.h"
#include "game/events/event_data.h"
#include "game/events/script.h"
#include "game/events/temp_heap.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/system/frame_timing.h"
#include "game/testing/rom_builder.h"

using namespace game;

namespace {

double cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Fills a pool with blocks of 16-63 bytes, frees every other one, then times `pairs` free/alloc
// pairs of random victims and sizes; returns ns per pair.
template <typename Alloc, typename Free>
double fragmented_pairs(Alloc alloc, Free release, uint32_t blocks, int pairs) {
    std::mt19937 rng(52);
    std::vector<uint32_t> live;
    for (uint32_t i = 0; i < blocks; ++i) live.push_back(alloc(16 + rng() % 48));
    std::vector<uint32_t> kept;
    for (size_t i = 0; i < live.size(); ++i) {
        if (i % 2 == 0 && live[i] != 0) {
            release(live[i]);
        } else if (live[i] != 0) {
            kept.push_back(live[i]);
        }
    }
    const double start = cpu_ns();
    for (int i = 0; i < pairs; ++i) {
        const size_t victim = rng() % kept.size();
        release(kept[victim]);
        kept[victim] = alloc(16 + rng() % 48);
        benchmark::DoNotOptimize(kept[victim]);
    }
    const double ns = (cpu_ns() - start) / pairs;
    for (uint32_t p : kept) {
        if (p != 0) release(p);
    }
    return ns;
}

void BM_TempHeapPairsFragmented(benchmark::State& state) {
    bench::BenchGuest g;
    const uint32_t area = static_cast<uint32_t>(g.run(SysMem_HeapAllocMark, {kEventHeapBytes}));
    // As many blocks as fill most of the pool.
    constexpr uint32_t kBlocks = 1200;
    constexpr int kPairs = 2000;
    double temp = 0, heap = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        g.run(TempHeap_Init, {area, kEventHeapBytes});
        temp += fragmented_pairs([&](uint32_t n) { return static_cast<uint32_t>(g.run(TempHeap_Alloc, {n})); },
                                 [&](uint32_t p) { g.run(TempHeap_Free, {p}); }, kBlocks, kPairs);
        state.PauseTiming();
        heap += fragmented_pairs([&](uint32_t n) { return static_cast<uint32_t>(g.run(SysMem_HeapAlloc, {n})); },
                                 [&](uint32_t p) { g.run(SysMem_Free, {p}); }, kBlocks, kPairs);
        state.ResumeTiming();
        ++rounds;
    }
    state.counters["ns_per_pair"] = temp / static_cast<double>(rounds);
    state.counters["x_game_heap"] = temp / heap;
    state.SetItemsProcessed(rounds * kPairs);
}
BENCHMARK(BM_TempHeapPairsFragmented)->Unit(benchmark::kMillisecond);

constexpr uint32_t kScriptRom = 0x1000;
constexpr uint32_t kGroupWords = 1 + 16 * 3 + 1;

void BM_ScriptFrameForwardsSixteenToTwentyActors(benchmark::State& state) {
    bench::BenchGuest g;
    uint8_t* rdram = g.rdram;
    call(func_800044BC, rdram, &g.ctx);
    store<uint32_t>(rdram, ProcessTypeTable + 8 * kEventActorType, 0x8000DDE0u);
    store<uint32_t>(rdram, ProcessTypeTable + 8 * kEventActorType + 4, 0x8000DE84u);
    const uint32_t area = static_cast<uint32_t>(g.run(SysMem_HeapAllocMark, {kEventHeapBytes}));
    g.run(TempHeap_Init, {area, kEventHeapBytes});
    FrameStep(rdram) = 1.0f;
    // The group: run-on, 16 two-argument forwards spread over the actors, run-on end.
    std::vector<uint16_t> words = {0xC00B};
    for (uint16_t i = 0; i < 16; ++i) {
        for (uint16_t w : {uint16_t{0xC004}, static_cast<uint16_t>(1 + (i * 7) % 19), i}) words.push_back(w);
    }
    words.push_back(0xC00C);
    words.push_back(0xC009);
    words.push_back(0);
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w >> 8));
        bytes.push_back(static_cast<uint8_t>(w));
    }
    testing::RomBuilder rom(0x10000);
    rom.bytes(kScriptRom, bytes);
    g.os.rom = rom.image();
    // The master actor and 19 more: 20 actors.
    if (g.run(func_800B55B0, {kScriptRom + 2 * kGroupWords}) != 0) {
        state.SkipWithError("the script did not start");
        return;
    }
    for (uint16_t id = 1; id <= 19; ++id) g.run(func_8000D5A8, {uint32_t{id}});
    const View<ScriptContext> c(rdram, EventScriptContext(rdram));

    // The group's ROM reads alone.
    constexpr int kReads = 2000;
    const double read_start = cpu_ns();
    for (int i = 0; i < kReads; ++i) {
        for (uint32_t at = 0; at < 18; ++at) g.run(SysMem_DmaCopy, {kScriptRom, 0x803E0000u, 16u});
    }
    const double reads = (cpu_ns() - read_start) / kReads;

    double total = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        c[ScriptContext::rom] = kScriptRom;
        const double start = cpu_ns();
        g.run(func_800B56F0);
        total += cpu_ns() - start;
        if (++frames % 1024 == 0) {
            for (uint32_t i = 0; i < kEventActorSlotCount; ++i) {
                const uint32_t a = EventActorSlots(rdram, i);
                if (a != 0) g.run(func_8000D90C, {a});
            }
        }
    }
    if (c[ScriptContext::rom] != kScriptRom + 2 * kGroupWords) state.SkipWithError("the group did not run in one frame");
    const double frame = total / static_cast<double>(frames);
    state.counters["frame_share"] = frame / 16.7e6;
    state.counters["x_rom_reads"] = frame / reads;
}
BENCHMARK(BM_ScriptFrameForwardsSixteenToTwentyActors);

}  // namespace
