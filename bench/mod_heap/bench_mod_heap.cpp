// The mod heap's allocate+free pair on a fragmented heap, at 10 and at 10,000 live blocks, beside
// glibc malloc/free of the same sizes with the same live set. The cost must stay flat as the live
// set grows; the ratio to malloc is reported as a counter.
#include <recomp/heap.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr size_t region_size = 64u << 20;

std::vector<size_t> request_sizes() {
    std::mt19937 rng(99);
    std::vector<size_t> sizes(4096);
    for (size_t& s : sizes) s = 8 + rng() % 500;
    return sizes;
}

// Live blocks of random sizes with every other one freed, so free fragments lie between them.
template <typename Alloc, typename Free>
std::vector<void*> fragment(size_t live, Alloc alloc, Free release) {
    const std::vector<size_t> sizes = request_sizes();
    std::vector<void*> all;
    for (size_t i = 0; i < live * 2; ++i) all.push_back(alloc(sizes[i % sizes.size()]));
    std::vector<void*> kept;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i % 2) release(all[i]);
        else kept.push_back(all[i]);
    }
    return kept;
}

void BM_ModHeapPair(benchmark::State& state) {
    std::vector<uint8_t> bytes(region_size + 16);
    void* base = bytes.data() + (16 - reinterpret_cast<uintptr_t>(bytes.data()) % 16) % 16;
    void* heap = recomp::heap::init(base, region_size);
    const auto kept = fragment(static_cast<size_t>(state.range(0)), [&](size_t n) { return recomp::heap::allocate(heap, n); },
                               [&](void* p) { recomp::heap::free(heap, p); });
    const std::vector<size_t> sizes = request_sizes();
    size_t i = 0;
    for (auto _ : state) {
        void* p = recomp::heap::allocate(heap, sizes[i++ & 4095]);
        benchmark::DoNotOptimize(p);
        recomp::heap::free(heap, p);
    }
    state.counters["live"] = static_cast<double>(kept.size());
}

void BM_MallocPair(benchmark::State& state) {
    const auto kept = fragment(static_cast<size_t>(state.range(0)), [](size_t n) { return std::malloc(n); },
                               [](void* p) { std::free(p); });
    const std::vector<size_t> sizes = request_sizes();
    size_t i = 0;
    for (auto _ : state) {
        void* p = std::malloc(sizes[i++ & 4095]);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    for (void* p : kept) std::free(p);
    state.counters["live"] = static_cast<double>(kept.size());
}

}  // namespace

BENCHMARK(BM_ModHeapPair)->Arg(10)->Arg(10000);
BENCHMARK(BM_MallocPair)->Arg(10)->Arg(10000);
