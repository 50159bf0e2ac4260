#include <recomp/heap.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

namespace heap = recomp::heap;

struct Region {
    explicit Region(size_t size) : bytes(size + 16) {}
    void* base() { return bytes.data() + (16 - reinterpret_cast<uintptr_t>(bytes.data()) % 16) % 16; }
    std::vector<uint8_t> bytes;
};

TEST(ModHeap, RandomRunsKeepTheInvariantsAndBlocksApart) {
    Region region(1 << 20);
    void* h = heap::init(region.base(), 1 << 20);
    ASSERT_NE(h, nullptr);
    std::mt19937 rng(1234);
    std::map<uint8_t*, size_t> live;
    for (int step = 0; step < 20000; ++step) {
        if (live.empty() || rng() % 3 != 0) {
            const size_t size = 1 + rng() % (rng() % 8 == 0 ? 20000 : 200);
            auto* p = static_cast<uint8_t*>(heap::allocate(h, size));
            if (p == nullptr) continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            // No overlap with the neighbours.
            auto next = live.lower_bound(p);
            if (next != live.end()) {
                ASSERT_LE(p + size, next->first);
            }
            if (next != live.begin()) {
                ASSERT_LE(std::prev(next)->first + std::prev(next)->second, p);
            }
            std::fill(p, p + size, uint8_t(step));
            ASSERT_TRUE(heap::is_allocated_block(h, p));
            live.emplace(p, size);
        } else {
            auto it = std::next(live.begin(), static_cast<long>(rng() % live.size()));
            heap::free(h, it->first);
            EXPECT_FALSE(heap::is_allocated_block(h, it->first));
            live.erase(it);
        }
        if (step % 97 == 0) {
            ASSERT_TRUE(heap::invariants_hold(h)) << "step " << step;
        }
    }
    for (auto& [p, size] : live) heap::free(h, p);
    EXPECT_TRUE(heap::invariants_hold(h));
    const heap::Diagnostics d = heap::get_diagnostics(h);
    EXPECT_EQ(d.allocated, 0u);
    // Everything merged back: the whole capacity comes out again as one block.
    EXPECT_NE(heap::allocate(h, d.capacity / 2 + 1), nullptr);
}

TEST(ModHeap, SizesExhaustionAndRefusedRegions) {
    Region region(4096);
    EXPECT_EQ(heap::init(nullptr, 4096), nullptr);
    EXPECT_EQ(heap::init(static_cast<uint8_t*>(region.base()) + 8, 4000), nullptr);
    EXPECT_EQ(heap::init(region.base(), 191), nullptr);
    void* h = heap::init(region.base(), 4096);
    ASSERT_NE(h, nullptr);
    const heap::Diagnostics d = heap::get_diagnostics(h);
    EXPECT_EQ(d.capacity, (4096u - 160u) & ~31u);
    EXPECT_EQ(heap::allocate(h, 0), nullptr);
    EXPECT_EQ(heap::allocate(h, d.capacity), nullptr);  // no room for the header
    EXPECT_EQ(heap::get_diagnostics(h).oom_count, 1u);
    // The first block lies right after the allocator's record and its header.
    auto* first = static_cast<uint8_t*>(heap::allocate(h, 1));
    EXPECT_EQ(first, static_cast<uint8_t*>(region.base()) + 160 + 16);
    std::vector<void*> blocks;
    while (void* p = heap::allocate(h, 100)) blocks.push_back(p);
    EXPECT_EQ(blocks.size(), (d.capacity - 32) / 128);
    EXPECT_TRUE(heap::invariants_hold(h));
    heap::free(h, nullptr);
    for (void* p : blocks) heap::free(h, p);
    heap::free(h, first);
    EXPECT_TRUE(heap::invariants_hold(h));
    EXPECT_EQ(heap::get_diagnostics(h).peak_request_size, d.capacity);
}

}  // namespace
