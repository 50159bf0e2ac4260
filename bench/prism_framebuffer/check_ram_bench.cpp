// Noticing CPU writes: checkRAM over eight tracked 320 x 240 16-bit frame buffers, against raw
// XXH3 of the same bytes, and the host allocations a steady-state frame makes.

#include <benchmark/benchmark.h>

#include <vector>

#include <xxhash.h>

#include "prism/gpu/framebuffer_manager.h"

#include "../allocation_counter.h"

using bench_support::allocations;

namespace {

using namespace Prism;

// One buffer takes 320 x 240 x 2 = 153,600 (0x25800) bytes, less than the 0x40000 spacing used to
// place them, so the ranges do not overlap. The eighth ends at 0x2C0000 + 0x25800 = 0x2E5800,
// inside the 8 MiB image.
constexpr uint32_t Buffers = 8, Width = 320, Height = 240, Bytes = Width * Height * 2, First = 0x100000;

struct Memory {
    std::vector<uint8_t> rdram = std::vector<uint8_t>(8u << 20, 0);
    Memory() {
        for (size_t i = 0; i < rdram.size(); i++) rdram[i] = uint8_t(i * 29 + 1);
    }
    // Points into rdram without owning it, so the Memory has to outlive its views.
    RDRAMView view() const { return {rdram.data(), uint32_t(rdram.size())}; }
};

void BM_CheckRAM(benchmark::State &bench) {
    Memory memory;
    FramebufferManager manager;
    for (uint32_t i = 0; i < Buffers; i++) {
        Framebuffer &fb = manager.get(First + i * 0x40000, 2, Width, Height);
        fb.ramBytes = Bytes;
    }
    manager.hashTracking(memory.view());
    std::vector<Framebuffer *> changed;
    // Runs once before the counter is read, which keeps first-call growth of the changed list out
    // of the steady-state figure. The benchmark writes nothing to the memory afterwards, so the
    // timed calls check unchanged bytes.
    manager.checkRAM(memory.view(), changed, true);
    const uint64_t before = allocations.load();
    for (auto _ : bench) {
        manager.checkRAM(memory.view(), changed, false);
        benchmark::DoNotOptimize(changed.data());
    }
    bench.counters["allocations_per_frame"] = double(allocations.load() - before) / double(bench.iterations());
    bench.counters["bytes_per_second"] =
        benchmark::Counter(double(Buffers) * Bytes * double(bench.iterations()), benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}
BENCHMARK(BM_CheckRAM)->Unit(benchmark::kMicrosecond);

void BM_RawXXH3(benchmark::State &bench) {
    Memory memory;
    uint64_t sum = 0;
    for (auto _ : bench) {
        // Hashes the same eight ranges as BM_CheckRAM, 1,228,800 bytes per iteration in both, so
        // the two rates compare directly.
        for (uint32_t i = 0; i < Buffers; i++) sum += XXH3_64bits(memory.rdram.data() + First + i * 0x40000, Bytes);
    }
    benchmark::DoNotOptimize(sum);
    bench.counters["bytes_per_second"] =
        benchmark::Counter(double(Buffers) * Bytes * double(bench.iterations()), benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}
BENCHMARK(BM_RawXXH3)->Unit(benchmark::kMicrosecond);

} // namespace
