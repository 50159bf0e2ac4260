// The texture work of the interpreter benchmark's frame (240 block loads of 32 x 32 16-bit
// texels): replaying the loads into TMEM and naming each texture by its version-5 hash, against
// copying and hashing the same bytes with memcpy and XXH3 in the same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <xxhash.h>

#include "prism/interpreter/rdp.h"
#include "prism/common/tmem_hasher.h"

namespace {

using namespace Prism;

constexpr uint32_t Loads = 240, Textures = 0x380000, TextureBytes = 32 * 32 * 2;

struct Frame {
    std::vector<uint8_t> rdram = std::vector<uint8_t>(8u << 20, 0);
    std::vector<LoadOperation> loads;
    LoadTile renderTile;

    // The loads as the frame's commands record them: a block load of 1,024 texels with one row
    // every 8 words, from one of 16 textures 0x800 bytes apart.
    Frame() {
        for (uint32_t i = 0; i < 16 * 0x800; i++) rdram[Textures + i] = uint8_t(i * 17 + 3);
        for (uint32_t i = 0; i < Loads; i++) {
            LoadOperation op;
            op.type = LoadOperation::Type::Block;
            op.texture = {Textures + 0x800 * (i % 16), 0, 2, 32};
            op.tile.siz = 2;
            op.tile.line = 0;
            op.tile.lrs = 1023;
            op.tile.lrt = 0x100;
            loads.push_back(op);
        }
        renderTile.siz = 2;
        renderTile.line = 8;
        renderTile.lrs = 31 * 4;
        renderTile.lrt = 31 * 4;
    }
};

void BM_TmemReplayAndHash(benchmark::State &bench) {
    Frame frame;
    uint32_t mi = 0;
    State state(frame.rdram.data(), uint32_t(frame.rdram.size()), &mi, nullptr);
    RDP &rdp = *state.rdp;
    uint64_t sum = 0;
    for (auto _ : bench) {
        for (const LoadOperation &op : frame.loads) {
            rdp.loadBlockOperation(op.tile, op.texture, false);
            sum += TMEMHasher::hash(rdp.tmem, frame.renderTile, 32, 32, 0, TMEMHasher::CurrentVersion);
        }
    }
    benchmark::DoNotOptimize(sum);
    bench.counters["loads_per_second"] = benchmark::Counter(double(Loads) * double(bench.iterations()), benchmark::Counter::kIsRate);
    bench.counters["bytes_per_second"] =
        benchmark::Counter(double(Loads) * TextureBytes * double(bench.iterations()), benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}
BENCHMARK(BM_TmemReplayAndHash)->Unit(benchmark::kMicrosecond);

void BM_MemcpyAndXXH3(benchmark::State &bench) {
    Frame frame;
    uint8_t tmem[4096];
    uint64_t sum = 0;
    for (auto _ : bench) {
        for (const LoadOperation &op : frame.loads) {
            std::memcpy(tmem, frame.rdram.data() + op.texture.address, TextureBytes);
            sum += XXH3_64bits(tmem, TextureBytes);
        }
    }
    benchmark::DoNotOptimize(sum);
    bench.counters["loads_per_second"] = benchmark::Counter(double(Loads) * double(bench.iterations()), benchmark::Counter::kIsRate);
    bench.counters["bytes_per_second"] =
        benchmark::Counter(double(Loads) * TextureBytes * double(bench.iterations()), benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}
BENCHMARK(BM_MemcpyAndXXH3)->Unit(benchmark::kMicrosecond);

} // namespace
