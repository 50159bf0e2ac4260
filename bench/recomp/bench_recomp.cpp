// Hot paths of the runtime core: the function lookup every indirect call takes, hashing and
// normalising a ROM image, and the swizzled copies of cartridge DMA.
#include <recomp.h>
#include <recomp/game_registry.h>
#include <recomp/guest_memory.h>
#include <recomp/overlays.h>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sys/mman.h>
#include <unordered_map>
#include <vector>

namespace {

void target(uint8_t*, recomp_context*) {}

// The game's main section holds about 2,650 functions.
constexpr size_t function_count = 2657;

std::vector<int32_t> function_addresses() {
    std::vector<int32_t> addrs;
    std::mt19937 rng(42);
    uint32_t a = 0x80000450u;
    for (size_t i = 0; i < function_count; ++i) {
        addrs.push_back(static_cast<int32_t>(a));
        a += 0x20 + (rng() % 0x100) * 4;
    }
    return addrs;
}

// Lookups in a shuffled order so the branch predictor cannot learn the probe pattern.
std::vector<int32_t> lookup_order(const std::vector<int32_t>& addrs) {
    std::vector<int32_t> order;
    for (int r = 0; r < 4; ++r) order.insert(order.end(), addrs.begin(), addrs.end());
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    return order;
}

void BM_GetFunction(benchmark::State& state) {
    const auto addrs = function_addresses();
    recomp::overlays::init_overlays();
    for (int32_t a : addrs) recomp::overlays::add_loaded_function(a, target);
    const auto order = lookup_order(addrs);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(get_function(order[i]));
        if (++i == order.size()) i = 0;
    }
}
BENCHMARK(BM_GetFunction);

void BM_UnorderedMapLookup(benchmark::State& state) {
    const auto addrs = function_addresses();
    std::unordered_map<int32_t, recomp_func_t*> map;
    for (int32_t a : addrs) map[a] = target;
    const auto order = lookup_order(addrs);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(order[i])->second);
        if (++i == order.size()) i = 0;
    }
}
BENCHMARK(BM_UnorderedMapLookup);

constexpr size_t rom_size = 8 * 1024 * 1024;

std::vector<uint8_t> rom_bytes() {
    std::vector<uint8_t> rom(rom_size);
    std::mt19937 rng(3);
    for (auto& b : rom) b = static_cast<uint8_t>(rng());
    return rom;
}

// What importing a ROM costs: byte order check, normalisation to big-endian and the hash, for
// an image in each byte order. The image is put back in its order outside the timing.
void normalise_and_hash(benchmark::State& state, size_t swap) {
    auto rom = rom_bytes();
    rom[0] = 0x80, rom[1] = 0x37, rom[2] = 0x12, rom[3] = 0x40;
    recomp::byteswap_data(rom, swap);
    for (auto _ : state) {
        benchmark::DoNotOptimize(recomp::normalise_rom_and_hash(rom));
        state.PauseTiming();
        recomp::byteswap_data(rom, swap);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rom_size));
}
void BM_RomNormaliseAndHash_BigEndian(benchmark::State& state) { normalise_and_hash(state, 0); }
void BM_RomNormaliseAndHash_ByteSwapped(benchmark::State& state) { normalise_and_hash(state, 1); }
void BM_RomNormaliseAndHash_LittleEndian(benchmark::State& state) { normalise_and_hash(state, 3); }
BENCHMARK(BM_RomNormaliseAndHash_BigEndian);
BENCHMARK(BM_RomNormaliseAndHash_ByteSwapped);
BENCHMARK(BM_RomNormaliseAndHash_LittleEndian);

// The swap alone, in place over the whole image. Normalising cannot cost less than this plus the
// hash: the image is kept normalised, and the hash is compute-bound, so swapping in blocks that
// feed the streaming hash from the core's cache saves nothing over one whole pass.
void BM_RomSwapOnly_LittleEndian(benchmark::State& state) {
    auto rom = rom_bytes();
    for (auto _ : state) {
        recomp::byteswap_data(rom, 3);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rom_size));
}
BENCHMARK(BM_RomSwapOnly_LittleEndian);

void BM_RawXXH3(benchmark::State& state) {
    const auto rom = rom_bytes();
    for (auto _ : state) benchmark::DoNotOptimize(XXH3_64bits(rom.data(), rom.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rom_size));
}
BENCHMARK(BM_RawXXH3);

void BM_Memcpy8MiB(benchmark::State& state) {
    const auto rom = rom_bytes();
    std::vector<uint8_t> dst(rom_size);
    for (auto _ : state) {
        std::memcpy(dst.data(), rom.data(), rom_size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rom_size));
}
BENCHMARK(BM_Memcpy8MiB);

struct GuestBlock {
    uint8_t* rdram;
    GuestBlock() {
        rdram = static_cast<uint8_t*>(mmap(nullptr, recomp::guest::memory_size, PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    }
    ~GuestBlock() { munmap(rdram, recomp::guest::memory_size); }
};

// Cartridge DMA into guest memory: checked, swizzled copy; arg = transfer size, destination
// offset 0 (aligned) or 1 (misaligned head).
void BM_PiDmaSwizzled(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const uint32_t misalign = static_cast<uint32_t>(state.range(1));
    const auto rom = rom_bytes();
    GuestBlock guest;
    for (auto _ : state) {
        recomp::guest::copy_to_guest(guest.rdram, 0x80100000u + misalign, rom.data() + 0x1000, size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_PiDmaSwizzled)->Args({4096, 0})->Args({1 << 20, 0})->Args({1 << 20, 1});

void BM_PiDmaMemcpy(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const auto rom = rom_bytes();
    GuestBlock guest;
    for (auto _ : state) {
        std::memcpy(guest.rdram + 0x100000, rom.data() + 0x1000, size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_PiDmaMemcpy)->Arg(4096)->Arg(1 << 20);

}  // namespace
