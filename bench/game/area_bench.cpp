// Area entry of a view of four layers whose image comes in a coded container (64 KiB of
// pixels and a palette), as a ratio to decoding that container alone in the same run
// (`x_decode`). Thread CPU time; each entry starts from the same guest memory.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench_guest.h"
#include "game/loops/area_entry.h"
#include "game/system/boot.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_setup.h"
#include "game/system/spi.h"
#include "game/standins.h"
#include "game/loops/sysmain.h"
#include "game/testing/area_world.h"
#include "game/testing/game_image.h"
#include "game/testing/rom_builder.h"
#include "game/system/thread.h"

using namespace game;

namespace {

using Bytes = std::vector<uint8_t>;
using game::testing::AreaWorld;

double cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Picture-like pixels: runs and repeats over a small set of colours.
Bytes sample_image(size_t size) {
    std::mt19937 rng(11);
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) {
        data[i] = (i > 320 && rng() % 4 != 0) ? data[i - (rng() % 2 != 0 ? 1 : 320)] : static_cast<uint8_t>(rng() % 48);
    }
    return data;
}

using AreaGuest = game::bench::StartedGuest;

void BM_AreaEntryFourLayersCoded(benchmark::State& state) {
    AreaGuest g;
    Bytes image(512, 0x21);  // one palette
    const Bytes pixels = sample_image(64 * 1024);
    image.insert(image.end(), pixels.begin(), pixels.end());
    AreaWorld world(0x10000, 0x10000);
    world.pack = [&g](const Bytes& data) { return g.coded(data); };
    world.image_set(5, 1, {.layers = 4, .map_w = 20, .map_h = 15, .image = image});
    world.area(5, 1, AreaWorld::stream({.images = {{5, 1}}}));
    world.window_sets();
    testing::RomBuilder rom(0x700000);
    for (const auto& b : world.rom()) rom.bytes(b.addr, b.bytes);
    for (const auto& b : world.ram()) {
        for (size_t i = 0; i < b.bytes.size(); ++i) store<uint8_t>(g.rdram, b.addr + uint32_t(i), b.bytes[i]);
    }
    g.os.rom = rom.image();

    // The image container sits at the start of the segment's images.
    const uint32_t container = AreaWorld::kAreaRom + 0x10000;
    const int32_t size = g.run(Spi_GetHeader, {container});  // the container's bytes
    const uint32_t dst = static_cast<uint32_t>(g.run(SysMem_HeapAlloc, {uint32_t(image.size())}));
    constexpr int kDecodes = 20;
    const double decode_start = cpu_ns();
    for (int i = 0; i < kDecodes; ++i) g.run(Spi_DecompressAsset, {container, size, dst});
    const double decode = (cpu_ns() - decode_start) / kDecodes;
    g.run(SysMem_Free, {dst});

    const std::vector<uint8_t> before(g.rdram, g.rdram + (kRamEnd - 0x80000000u));
    double total = 0;
    int32_t result = 0;
    for (auto _ : state) {
        CurrentAreaId.set(g.rdram, 5, 1);
        const double start = cpu_ns();
        result |= g.run(func_80002F20);
        total += cpu_ns() - start;
        std::copy(before.begin(), before.end(), g.rdram);
        standins::reset();
    }
    if (result != 0) state.SkipWithError("area entry failed");
    state.counters["x_decode"] = total / static_cast<double>(state.iterations()) / decode;
    state.counters["decode_us"] = decode / 1000.0;
}
BENCHMARK(BM_AreaEntryFourLayersCoded)->Unit(benchmark::kMicrosecond);

}  // namespace
