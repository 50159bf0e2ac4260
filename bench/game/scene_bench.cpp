// The 8 x 8 zone map's build (64 masks fetched and expanded into 12,800 bytes), beside copying
// the same 12,800 bytes through the checked guest helpers.
#include <benchmark/benchmark.h>

#include "bench_guest.h"
#include "game/kit/heap.h"
#include "game/resources/model_resources.h"
#include "game/scenes/zone_map.h"

namespace {

using namespace game;

constexpr uint32_t kAreaRom = 0x10000, kAreaVirtual = 0x80A00000;
constexpr uint32_t kMaskTable = 0x80300000, kGrid = 0x80300100, kField = 0x80300200;
// 8 x 200 x 8 is 12,800 bytes. The copy's two areas start 65,536 bytes apart, so they do not
// overlap.
constexpr uint32_t kCopyFrom = 0x80340000, kCopyTo = 0x80350000, kMapBytes = 8 * 200 * 8;

struct ZoneMapGuest : bench::BenchGuest {
    ZoneMapGuest() {
        testing::RomBuilder rom(0x20000);
        std::vector<uint8_t> masks(8 * kTileMaskBytes);
        // Gives varied mask bytes: 11, 48, 85 and so on, wrapping at 256, so that index 7 gives
        // 14.
        for (size_t i = 0; i < masks.size(); ++i) masks[i] = static_cast<uint8_t>(i * 37u + 11u);
        rom.bytes(kAreaRom, masks);
        os.rom = rom.image();
        ModelAssetRomBase(rdram) = kAreaRom;
        ModelAssetVirtualBase(rdram) = kAreaVirtual;
        for (uint32_t t = 0; t < 8; ++t) store<uint32_t>(rdram, kMaskTable + 4 * t, kAreaVirtual + kTileMaskBytes * t);
        // Each grid row of eight cells names masks 0 to 7, so every mask is used eight times.
        for (uint32_t i = 0; i < 64; ++i) store_byte(rdram, kGrid + i, static_cast<uint8_t>(i % 8));
        store<uint32_t>(rdram, kField, kGrid);
    }
};

void BM_ZoneMapBuild8x8(benchmark::State& state) {
    ZoneMapGuest g;
    for (auto _ : state) {
        g.run(func_80043F14, {8u, 8u, kMaskTable, kField});
        // The field's first word is the grid address stored at set-up; the build leaves the new
        // map's address in the second.
        const uint32_t map = load<uint32_t>(g.rdram, kField + 4);
        benchmark::DoNotOptimize(load_byte(g.rdram, map + 12799));
        // Each build leaves a new heap block, so without this release the heap would fill as
        // iterations add up. The release is part of the measured time.
        heap_release(g.rdram, &g.ctx, map);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMapBytes);
}
BENCHMARK(BM_ZoneMapBuild8x8);

void BM_ZoneMapBytesCopiedThroughGuestHelpers(benchmark::State& state) {
    ZoneMapGuest g;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kMapBytes; ++i) store_byte(g.rdram, kCopyTo + i, load_byte(g.rdram, kCopyFrom + i));
        benchmark::DoNotOptimize(load_byte(g.rdram, kCopyTo + kMapBytes - 1));
    }
    // The same byte count as in the build, so the two reported rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kMapBytes);
}
BENCHMARK(BM_ZoneMapBytesCopiedThroughGuestHelpers);

}  // namespace
