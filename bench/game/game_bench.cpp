// Game heap allocate/free over a fragmented arena, Spi decode throughput beside memcpy, and
// matrix multiply and conversion per call, all as translated functions on guest memory.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench_guest.h"
#include "game/kit/call.h"
#include "game/system/mtxutil.h"
#include "game/system/os_imports.h"
#include "game/system/spi.h"
#include "game/system/sysmem.h"
#include "game/testing/fake_os.h"
#include "game/testing/game_image.h"
#include "game/testing/guest_memory.h"
#include "game/testing/rom_builder.h"
#include "recomp/guest_memory.h"

using namespace game;

namespace {

using Guest = bench::BenchGuest;

// A heap with 2,000 live blocks of mixed sizes and holes between them; each iteration frees a
// random live block and allocates one of a random size.
void BM_HeapAllocFreeFragmented(benchmark::State& state) {
    Guest g;
    std::mt19937 rng(7);
    std::vector<uint32_t> live;
    for (int i = 0; i < 4000; ++i) live.push_back(static_cast<uint32_t>(g.run(SysMem_HeapAlloc, {uint32_t(16 + rng() % 400)})));
    for (size_t i = 0; i < live.size(); i += 2) g.run(SysMem_Free, {live[i]});
    std::vector<uint32_t> kept;
    for (size_t i = 1; i < live.size(); i += 2) kept.push_back(live[i]);
    for (auto _ : state) {
        const size_t victim = rng() % kept.size();
        g.run(SysMem_Free, {kept[victim]});
        const uint32_t p = static_cast<uint32_t>(g.run(SysMem_HeapAlloc, {uint32_t(16 + rng() % 400)}));
        kept[victim] = p;
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeapAllocFreeFragmented);

std::vector<uint8_t> sample_asset(size_t size) {
    // Text-like data: repeats and a small alphabet, as the game's assets compress.
    std::mt19937 rng(3);
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) {
        data[i] = (i > 64 && rng() % 3 != 0) ? data[i - 1 - rng() % 64] : static_cast<uint8_t>('a' + rng() % 20);
    }
    return data;
}

void BM_SpiDecode(benchmark::State& state) {
    Guest g;
    const auto data = sample_asset(static_cast<size_t>(state.range(0)));
    recomp::guest::copy_to_guest(g.rdram, 0x80300000, data.data(), data.size());
    const uint32_t block = static_cast<uint32_t>(g.run(Spi_CompressionTest, {0x80300000u, uint32_t(data.size()), uint32_t(state.range(1))}));
    const uint32_t total = 20 + load<uint32_t>(g.rdram, block + 8) + load<uint32_t>(g.rdram, block + 12) + load<uint32_t>(g.rdram, block + 16);
    std::vector<uint8_t> container(total);
    recomp::guest::copy_from_guest(g.rdram, container.data(), block, total);
    g.os.rom = testing::RomBuilder().bytes(0x40000, container).image();
    const uint32_t dst = static_cast<uint32_t>(g.run(SysMem_HeapAlloc, {uint32_t(data.size())}));
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.run(Spi_DecompressAsset, {0x40000u, total, dst}));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
    state.counters["ratio"] = static_cast<double>(total) / static_cast<double>(data.size());
}
BENCHMARK(BM_SpiDecode)->Args({64 * 1024, 1})->Args({64 * 1024, 0});

// The decoder alone: the container stays loaded, the coder state is put back each time. The
// third argument 1 decodes one byte at a time straight into guest memory (what the decoder
// does when its output overlaps its streams), the baseline of the usual way in the same run.
void BM_SpiDecoderOnly(benchmark::State& state) {
    const bool bytewise = state.range(2) != 0;
    Guest g;
    const auto data = sample_asset(static_cast<size_t>(state.range(0)));
    recomp::guest::copy_to_guest(g.rdram, 0x80300000, data.data(), data.size());
    const uint32_t block = static_cast<uint32_t>(g.run(Spi_CompressionTest, {0x80300000u, uint32_t(data.size()), uint32_t(state.range(1))}));
    // Point the coder state at the container in place, as Spi_DecompressAsset leaves it.
    const uint32_t dst = static_cast<uint32_t>(g.run(SysMem_HeapAlloc, {uint32_t(data.size())}));
    recomp::guest::copy_within_guest(g.rdram, SpiCurrentHeader.addr, block, SpiHeader::kSize);
    const uint32_t flags = block + 20;
    const uint32_t nibbles = flags + load<uint32_t>(g.rdram, block + 8);
    const uint32_t bytes = nibbles + load<uint32_t>(g.rdram, block + 12);
    constexpr uint32_t kState = 0x80160228, kStateEnd = 0x801604A4;
    SpiFlagCursor(g.rdram) = flags, SpiFlagStart(g.rdram) = flags;
    SpiNibbleCursor(g.rdram) = nibbles, SpiNibbleStart(g.rdram) = nibbles;
    SpiByteCursor(g.rdram) = bytes, SpiByteStart(g.rdram) = bytes;
    SpiOutputCursor(g.rdram) = dst, SpiOutputStart(g.rdram) = dst;
    const uint32_t saved = 0x80310000;
    recomp::guest::copy_within_guest(g.rdram, saved, kState, kStateEnd - kState);
    for (auto _ : state) {
        recomp::guest::copy_within_guest(g.rdram, kState, saved, kStateEnd - kState);
        benchmark::DoNotOptimize(bytewise ? spi_decode_bytewise(g.rdram) : g.run(Spi_Decompress) == 0);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_SpiDecoderOnly)
    ->ArgNames({"size", "plain", "bytewise"})
    ->Args({64 * 1024, 1, 0})
    ->Args({64 * 1024, 1, 1})
    ->Args({64 * 1024, 0, 0})
    ->Args({64 * 1024, 0, 1});

void BM_MemcpySameSize(benchmark::State& state) {
    std::vector<uint8_t> a(static_cast<size_t>(state.range(0)), 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemcpySameSize)->Arg(64 * 1024);

void BM_MatrixProduct(benchmark::State& state) {
    Guest g;
    testing::write_math_constants(g.rdram);
    g.run(MtxUtil_InitStack);
    g.run(MtxUtil_RotateZ, {30.0f});
    g.run(MtxUtil_Copy, {0x80300000u, 0u});
    for (auto _ : state) g.run(func_800C1D44, {0x80300000u});
}
BENCHMARK(BM_MatrixProduct);

void BM_MatrixRotate(benchmark::State& state) {
    Guest g;
    testing::write_math_constants(g.rdram);
    g.run(MtxUtil_InitStack);
    for (auto _ : state) g.run(MtxUtil_RotateY, {1.0f});
}
BENCHMARK(BM_MatrixRotate);

void BM_MatrixToFixedPoint(benchmark::State& state) {
    Guest g;
    testing::write_math_constants(g.rdram);
    g.run(MtxUtil_InitStack);
    g.run(MtxUtil_RotateX, {33.0f});
    g.run(MtxUtil_TranslateLocal, {12.5f, -3.0f, float_bits(700.0f)});
    for (auto _ : state) g.run(MtxUtil_GetCurrentFromMtxF, {0x80300100u});
}
BENCHMARK(BM_MatrixToFixedPoint);

void BM_MatrixFromFixedPoint(benchmark::State& state) {
    Guest g;
    g.run(MtxUtil_InitStack);
    g.run(MtxUtil_GetCurrentFromMtxF, {0x80300100u});
    for (auto _ : state) g.run(MtxUtil_MtxToMtxF, {0x80300100u, 0x80300200u});
}
BENCHMARK(BM_MatrixFromFixedPoint);

}  // namespace
