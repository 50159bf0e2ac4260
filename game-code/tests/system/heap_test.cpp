/*
 * Exercises the guest heap, its copy helpers and its DMA copy by running guest functions and
 * reading guest memory back. The HeapTest constructor initialises the heap before each test body,
 * so each one starts from a single free block covering the arena. Small helpers step from a
 * returned pointer back to the header in front of it, letting the tests check return values
 * against the links, unit counts and flags stored there.
 */
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"

using namespace game;
using game::testing::GameTest;

namespace {

class HeapTest : public GameTest {
protected:
    HeapTest() { run(SysMem_HeapInit); }
    uint32_t alloc(uint32_t n) { return static_cast<uint32_t>(run(SysMem_HeapAlloc, {n})); }
    uint32_t alloc_locked(uint32_t n) { return static_cast<uint32_t>(run(SysMem_HeapAllocMark, {n})); }
    int32_t free_block(uint32_t p) { return run(SysMem_Free, {p}); }
    // A block's pointer lies 16 bytes past its header, which holds the previous link at +0, the
    // next link at +4, the size in 16-byte units at +8 and the flags at +12. The unit count
    // includes the header.
    int32_t units_of(uint32_t p) { return peek<int32_t>(p - 16 + 8); }
    uint32_t flags_of(uint32_t p) { return peek<uint32_t>(p - 16 + 12); }
    int32_t free_space() { return run(SysMem_GetFreeSpace); }
    uint16_t block_count() { return peek<uint16_t>(SysMemBlockCount.addr); }

    // Every block links forwards and backwards and tiles the arena without gaps.
    void expect_consistent_chain() {
        // The first block links back to itself, so prev starts at the arena start too. A failed
        // ASSERT leaves only this helper; the calling test carries on.
        uint32_t h = kHeapArenaStart, prev = kHeapArenaStart;
        while (h != kHeapArenaEnd) {
            ASSERT_EQ(peek<uint32_t>(h), prev);
            const uint32_t next = peek<uint32_t>(h + 4);
            ASSERT_EQ(next, h + 16 * static_cast<uint32_t>(peek<int32_t>(h + 8)));
            prev = h;
            h = next;
        }
    }
};

TEST_F(HeapTest, FreshHeapIsOneFreeBlockOverTheArena) {
    EXPECT_EQ(free_space(), 1789936);
    EXPECT_EQ(block_count(), 1);
    // The arena is 1789936 / 16 = 111871 units. 1789921 bytes round up to 111871 units and the
    // header makes 111872, while 1789920 bytes need exactly 111871.
    EXPECT_EQ(alloc(1789921), 0u);  // one unit too many
    const uint32_t all = alloc(1789920);
    EXPECT_EQ(all, kHeapArenaStart + 16);
    EXPECT_EQ(free_space(), 0);
    // Even an empty request needs one unit for its header, so a full heap refuses it.
    EXPECT_EQ(alloc(0), 0u);
}

TEST_F(HeapTest, SizesRoundUpToUnitsPlusHeader) {
    struct Case {
        uint32_t bytes;
        int32_t units;
    } cases[] = {{0, 1}, {1, 2}, {16, 2}, {17, 3}, {100, 8}};
    for (const Case& c : cases) {
        const uint32_t p = alloc(c.bytes);
        ASSERT_NE(p, 0u);
        EXPECT_EQ(units_of(p), c.units) << c.bytes;
        EXPECT_EQ(p % 16, 0u);
    }
    expect_consistent_chain();
}

TEST_F(HeapTest, FirstFitSplitsAndFreeMergesNeighbours) {
    // The three requests take 8, 14 and 20 units, header included.
    const uint32_t a = alloc(100), b = alloc(200), c = alloc(300);
    EXPECT_EQ(b, a + 16 * 8);
    EXPECT_EQ(free_block(b), 0);
    EXPECT_EQ(free_block(a), 0);
    // One free block of A + B in front of C.
    EXPECT_EQ(units_of(a), 8 + 14);
    EXPECT_EQ(flags_of(a), 0u);
    EXPECT_EQ(peek<uint32_t>(a - 16 + 4), c - 16);
    // First fit reuses the front hole.
    EXPECT_EQ(alloc(50), a);
    expect_consistent_chain();
    // The 50-byte block holds 5 of the hole's 22 units. Freeing it has to rejoin the other 17, and
    // freeing c then joins that hole with the free tail behind it.
    free_block(a);
    EXPECT_EQ(free_block(c), 0);
    EXPECT_EQ(free_space(), 1789936);
    EXPECT_EQ(block_count(), 1);
    expect_consistent_chain();
}

TEST_F(HeapTest, DoubleFreeIsRefusedAndChangesNothing) {
    const uint32_t a = alloc(64);
    // This second block stays in use, so the first cannot merge with the free tail when it is
    // released.
    alloc(64);
    EXPECT_EQ(free_block(a), 0);
    const int32_t before = free_space();
    EXPECT_EQ(free_block(a), -1);
    EXPECT_EQ(free_space(), before);
}

TEST_F(HeapTest, PurgeKeepsLockedBlocksAndFreedLockedBlocksKeepTheirBit) {
    const uint32_t keep = alloc_locked(64);
    const uint32_t marked = alloc(32);
    run(SysMem_MarkHeap, {marked});
    alloc_locked(16);
    const uint32_t drop = alloc(64);
    // Locked are the blocks of 5, 3 and 2 units, the middle one only since the mark call; the last
    // block of 5 units is the only unlocked one in use.
    EXPECT_EQ(run(SysMem_GetLockedSize), 16 * (5 + 3 + 2));
    EXPECT_EQ(run(SysMem_GetUnlockedSize), 16 * 5);
    run(func_800BCB54);
    EXPECT_EQ(flags_of(keep), kBlockUsed | kBlockLocked);
    EXPECT_EQ(flags_of(marked), kBlockUsed | kBlockLocked);
    EXPECT_EQ(flags_of(drop) & kBlockUsed, 0u);
    expect_consistent_chain();

    // A locked block freed directly keeps 0x2 and is not counted as free space.
    const int32_t before = free_space();
    EXPECT_EQ(free_block(marked), 0);
    EXPECT_EQ(flags_of(marked), kBlockLocked);
    EXPECT_EQ(free_space(), before);
    // Reusing it gives a block that is locked from the start.
    EXPECT_EQ(alloc(16), marked);
    EXPECT_EQ(flags_of(marked), kBlockUsed | kBlockLocked);
    // The unlocking free releases it for good.
    run(func_800BCB10, {marked});
    EXPECT_EQ(flags_of(marked) & kBlockUsed, 0u);
    run(func_800BCBF8);
    EXPECT_EQ(run(SysMem_GetLockedSize), 0);
}

TEST_F(HeapTest, SizesThatWrapTheUnitCountFindNoBlock) {
    // Rounding 0xFFFFFFFF up to 16 wraps to 0 in 32 bits, which would look like a one-unit
    // request. 0xFFFFFFF0 needs no rounding, but adding the 16 header bytes wraps it to 0.
    EXPECT_EQ(alloc(0xFFFFFFFFu), 0u);
    EXPECT_EQ(alloc(0xFFFFFFF0u), 0u);
    EXPECT_EQ(free_space(), 1789936);
}

TEST_F(HeapTest, CopiesAndCompare) {
    const uint32_t a = 0x80300000, b = 0x80300100;
    poke_bytes(a, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    poke_bytes(b, {1, 2, 3, 9, 5, 6, 7, 8, 9, 10});
    // The result is the count of bytes left at the first mismatch: index 3 of 10 leaves 7. Equal
    // ranges give 0, and a negative count comes back unchanged.
    EXPECT_EQ(run(SysMem_Bcmp, {a, b, 10u}), 7);
    EXPECT_EQ(run(SysMem_Bcmp, {a, a, 10u}), 0);
    EXPECT_EQ(run(SysMem_Bcmp, {a, b, -3}), -3);
    // The copies take the destination first and count elements, not bytes: three halfwords are 6
    // bytes, so the last two stay 0.
    run(SysMem_Copy16, {0x80300200u, a, 3u});
    EXPECT_EQ(peek_bytes(0x80300200, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
    run(SysMem_Copy64, {0x80300300u, a, 1u});
    EXPECT_EQ(peek_bytes(0x80300300, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    run(SysMem_Copy8, {0x80300400u, a, 0});
    EXPECT_EQ(peek<uint8_t>(0x80300400), 0);
    EXPECT_EQ(static_cast<uint32_t>(run(SysMem_GetPhysicalAddressFromVirtual, {0x80100010u, 0x80100000u, 0x00200000u})),
              0x00200010u);
}

TEST_F(HeapTest, DmaCopyPaths) {
    create_dma_queue();
    game::testing::RomBuilder rom;
    // One byte more than the 0x10000 that an odd destination accepts.
    std::vector<uint8_t> data(0x10001);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    rom.bytes(0x20000, data);
    use_rom(rom);
    poke_bytes(0x80300001, {0xAA, 0xBB, 0xCC});
    EXPECT_EQ(run(SysMem_DmaCopy, {0x80300001u, 0x80310000u, 3u}), 0);  // RAM source, odd allowed
    EXPECT_EQ(peek_bytes(0x80310000, 3), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
    EXPECT_TRUE(os.pi_reads.empty());

    EXPECT_EQ(run(SysMem_DmaCopy, {0x00100001u, 0x80310000u, 4u}), -1);  // odd ROM address
    EXPECT_EQ(run(SysMem_DmaCopy, {0x00020000u, 0x80310000u, 0u}), -1);  // zero size
    EXPECT_EQ(run(SysMem_DmaCopy, {0x90000000u, 0x80310000u, 4u}), -1);  // not RAM, not ROM
    EXPECT_EQ(run(SysMem_DmaCopy, {0x00020000u, 0x80500000u, 4u}), -1);  // destination outside RAM
    EXPECT_EQ(run(SysMem_DmaCopy, {0x00020000u, 0x80320001u, 0x10001u}), -1);
    // The refusals come before any cartridge read is issued.
    EXPECT_TRUE(os.pi_reads.empty());

    EXPECT_EQ(run(SysMem_DmaCopy, {0x00020000u, 0x80320001u, 0x10000u}), 0);  // through the bounce buffer
    EXPECT_EQ(os.pi_reads.back().dst, kDmaBounceBuffer);
    EXPECT_EQ(peek_bytes(0x80320001, 0x10000), std::vector<uint8_t>(data.begin(), data.begin() + 0x10000));
    EXPECT_EQ(run(SysMem_DmaCopy, {0x10020000u, 0x80340000u, 0x10001u}), 0);  // aligned: direct, no limit
    EXPECT_EQ(os.pi_reads.back().dst, 0x80340000u);
    EXPECT_EQ(peek_bytes(0x80340000, 0x10001), data);
    // Each finished transfer must have its reply taken off the queue, or a later wait would find a
    // stale one.
    EXPECT_EQ(os.pending(DmaReplyQueue), 0);
}

}  // namespace
