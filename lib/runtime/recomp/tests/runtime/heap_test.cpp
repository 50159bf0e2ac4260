/*
 * Runs the mod heap inside ordinary byte vectors and checks it from outside: a long random run
 * against a map of live blocks, exact sizes in a small region, and bookkeeping damaged on purpose.
 * The tests treat the handle as the region's start and reach into it by offset: a 160-byte record
 * comes first, then blocks in multiples of 32 bytes, each with a 16-byte header before the pointer
 * handed out. Tests that expect a report pass a Fault and look for a non-null what.
 */
#include <recomp/heap.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace {

namespace heap = recomp::heap;

// Holds 16 bytes more than asked, so that size bytes remain after base() has moved up to an
// aligned address. The vector must not be resized or moved to new storage while a heap lives in
// it.
struct Region {
    explicit Region(size_t size) : bytes(size + 16) {}
    // Rounds up to a multiple of 16: an address ending in 8 moves by 8. One already aligned gives
    // 16 - 0, which the outer remainder turns back into 0.
    void* base() { return bytes.data() + (16 - reinterpret_cast<uintptr_t>(bytes.data()) % 16) % 16; }
    std::vector<uint8_t> bytes;
};

TEST(ModHeap, RandomRunsKeepTheInvariantsAndBlocksApart) {
    Region region(1 << 20);
    void* h = heap::init(region.base(), 1 << 20);
    ASSERT_NE(h, nullptr);
    std::mt19937 rng(1234);
    // Address and requested size of each live block, ordered by address so that the neighbours of
    // a new block are easy to find.
    std::map<uint8_t*, size_t> live;
    for (int step = 0; step < 20000; ++step) {
        if (live.empty() || rng() % 3 != 0) {
            // Mostly up to 200 bytes, now and then up to 20000, so small and large bins mix. The 1
            // + keeps out size 0, which is refused.
            const size_t size = 1 + rng() % (rng() % 8 == 0 ? 20000 : 200);
            auto* p = static_cast<uint8_t*>(heap::allocate(h, size));
            // Running out of room is a normal outcome here, not a failure.
            if (p == nullptr) continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            // No overlap with the neighbours.
            auto next = live.lower_bound(p);
            // p is not in the map yet, so next is the nearest live block above it and the one
            // before next is the nearest below.
            if (next != live.end()) {
                ASSERT_LE(p + size, next->first);
            }
            if (next != live.begin()) {
                ASSERT_LE(std::prev(next)->first + std::prev(next)->second, p);
            }
            // Writes the full requested size, so a block that is too short would spoil the next
            // header and fail a later invariant check.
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
    // The smallest region is the 160-byte record plus one 32-byte fragment, 192 bytes; 191 is one
    // short.
    EXPECT_EQ(heap::init(region.base(), 191), nullptr);
    void* h = heap::init(region.base(), 4096);
    ASSERT_NE(h, nullptr);
    const heap::Diagnostics d = heap::get_diagnostics(h);
    // 4096 - 160 = 3936, which is exactly 123 fragments of 32 bytes.
    EXPECT_EQ(d.capacity, (4096u - 160u) & ~31u);
    EXPECT_EQ(heap::allocate(h, 0), nullptr);
    EXPECT_EQ(heap::allocate(h, d.capacity), nullptr);  // no room for the header
    // Counts the request that did not fit, but not the one for zero bytes.
    EXPECT_EQ(heap::get_diagnostics(h).oom_count, 1u);
    // The first block lies right after the allocator's record and its header.
    auto* first = static_cast<uint8_t*>(heap::allocate(h, 1));
    EXPECT_EQ(first, static_cast<uint8_t*>(region.base()) + 160 + 16);
    std::vector<void*> blocks;
    while (void* p = heap::allocate(h, 100)) blocks.push_back(p);
    // A request for 100 bytes takes 116 with its header, rounded up to 128. The first block holds
    // 32, so (3936 - 32) / 128 gives 30 blocks with 64 bytes left over.
    EXPECT_EQ(blocks.size(), (d.capacity - 32) / 128);
    EXPECT_TRUE(heap::invariants_hold(h));
    heap::free(h, nullptr);
    for (void* p : blocks) heap::free(h, p);
    heap::free(h, first);
    EXPECT_TRUE(heap::invariants_hold(h));
    // The peak includes refused requests: the largest was the one for the full capacity.
    EXPECT_EQ(heap::get_diagnostics(h).peak_request_size, d.capacity);
}

// The code using the region can write anywhere in it: a block after it was freed, a header in
// front of its block, the allocator's record. Every such value is checked before the allocator
// reads or writes at it; the call reports the damage and touches nothing it names.
struct DamageCase {
    const char* name;
    // Damages the region given the allocator and three blocks (the middle one freed).
    std::function<void(uint8_t* base, uint8_t* first, uint8_t* freed, uint8_t* last)> damage;
    // The call that has to notice the damage: the next allocation, or the free of the block whose
    // header or neighbour was changed.
    enum Found { ByAllocation, ByFreeingFirst, ByFreeingLast } found;
};

void put_u32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

TEST(ModHeap, DamagedBookkeepingIsReportedNotFollowed) {
    constexpr uint32_t far = 0x02000000u;  // past the region, inside a 4 GiB reservation
    using Place = uint8_t*;
    // Wraps a writer that needs just the freed block into the four-argument form of
    // DamageCase::damage.
    auto at_freed = [](std::function<void(uint8_t*)> write) {
        return [write](Place, Place, Place freed, Place) { write(freed); };
    };
    // Links are 32-bit offsets from the region's start. A block's header has its next link at -16,
    // its previous link at -12 and its size at -8 from the pointer; a freed block keeps its free
    // links in its first 8 bytes. Fragments start at 160 in steps of 32, so 168 is not a boundary.
    const std::vector<DamageCase> cases = {
        {"a freed block's next free link set far away", at_freed([](uint8_t* b) { put_u32(b, far); }),
         DamageCase::ByAllocation},
        {"a freed block's next free link off a fragment boundary", at_freed([](uint8_t* b) { put_u32(b, 160 + 8); }),
         DamageCase::ByAllocation},
        {"a freed block's previous free link set far away", at_freed([](uint8_t* b) { put_u32(b + 4, far); }),
         DamageCase::ByAllocation},
        {"a freed block's links pointing at a used block",
         [](Place base, Place first, Place freed, Place) { put_u32(freed, uint32_t(first - 16 - base)); },
         DamageCase::ByAllocation},
        {"a freed block's size grown past the region", at_freed([](uint8_t* b) { put_u32(b - 8, 0x40000000u); }),
         DamageCase::ByAllocation},
        {"the record's capacity off a fragment size",
         [](Place base, Place, Place, Place) { put_u32(base + 132, 0x12345u); }, DamageCase::ByAllocation},
        {"a bin head set far away",
         [](Place base, Place, Place, Place) {
             // Overwrites each bin head, so the case holds whichever bin the allocation looks in.
             for (uint32_t bin = 0; bin < heap::num_bins; ++bin) put_u32(base + 4 * bin, far);
         },
         DamageCase::ByAllocation},
        {"a used block's next link set far away",
         [](Place, Place first, Place, Place) { put_u32(first - 16, far); }, DamageCase::ByFreeingFirst},
        {"a used block's previous link set far away",
         [](Place, Place, Place, Place last) { put_u32(last - 16 + 4, far); }, DamageCase::ByFreeingLast},
        {"the freed neighbour's links set far away", at_freed([](uint8_t* b) {
             put_u32(b, far);
             put_u32(b + 4, far);
         }),
         DamageCase::ByFreeingFirst},
    };

    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new region for each case, so damage does not carry over.
        Region region(1 << 16);
        void* h = heap::init(region.base(), 1 << 16);
        ASSERT_NE(h, nullptr);
        auto* first = static_cast<uint8_t*>(heap::allocate(h, 100));
        auto* middle = static_cast<uint8_t*>(heap::allocate(h, 100));
        auto* last = static_cast<uint8_t*>(heap::allocate(h, 100));
        ASSERT_TRUE(first && middle && last);
        // Both neighbours are in use, so the freed block cannot merge and stays a free block of
        // its own between them.
        heap::free(h, middle);
        // Shows the heap was sound before the damage, so the fault below comes from the damage.
        ASSERT_TRUE(heap::invariants_hold(h));
        c.damage(static_cast<uint8_t*>(h), first, middle, last);
        heap::Fault fault;
        if (c.found != DamageCase::ByAllocation) {
            heap::free(h, c.found == DamageCase::ByFreeingLast ? last : first, fault);
        } else {
            // Sized so only the freed block's bin (or the damaged record) can serve it.
            EXPECT_EQ(heap::allocate(h, 100, fault), nullptr);
        }
        EXPECT_NE(fault.what, nullptr);
    }
}

TEST(ModHeap, FreeingSomethingThatIsNotABlockIsReported) {
    Region region(4096);
    void* h = heap::init(region.base(), 4096);
    auto* block = static_cast<uint8_t*>(heap::allocate(h, 40));
    heap::Fault fault;
    // Three wrong pointers: inside the block, before the region (the block lies at offset 176, so
    // 200 back is 24 bytes too far), and beyond its 4096 bytes.
    for (uint8_t* p : {block + 16, block - 200, static_cast<uint8_t*>(h) + 8192}) {
        heap::free(h, p, fault);
        EXPECT_NE(fault.what, nullptr);
        // Cleared so that an earlier report cannot pass for the next one.
        fault = {};
    }
    heap::free(h, block, fault);
    heap::free(h, block, fault);  // twice
    EXPECT_NE(fault.what, nullptr);
    EXPECT_TRUE(heap::invariants_hold(h));
}

}  // namespace
