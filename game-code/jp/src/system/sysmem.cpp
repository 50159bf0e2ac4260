/*
 * Runs the game's heap and its memory copies on the guest RAM image, taking arguments from and
 * returning results in the MIPS registers. The heap is one arena cut into neighbouring blocks,
 * each led by a 16-byte header with flags, size in 16-byte units, and links both ways.
 * SysMem_HeapInit must run first; allocation then splits free blocks and freeing merges them
 * again, while a lock bit decides which blocks a bulk free spares. SysMem_DmaCopy is the way in
 * for ROM data and picks a plain copy, a direct read or a bounce buffer by the addresses it gets.
 */
#include "game/system/sysmem.h"

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/system/os_imports.h"

using namespace game;

namespace {

using Block = View<SysMemBlock>;

Block block_at(uint8_t* rdram, GuestAddr header) { return Block(rdram, header); }
Block header_of(uint8_t* rdram, GuestAddr data) { return Block(rdram, data - 16); }

// Looks at the used bit alone, so the lock bit has no say in whether a block can be allocated or
// merged.
bool is_free(const Block& b) { return (b[SysMemBlock::flags] & kBlockUsed) == 0; }

// `keeper` swallows the block that follows it; the block after that points back at keeper.
// The arena end is a sentinel header whose previous word may be written.
void merge_next_into(uint8_t* rdram, const Block& keeper) {
    // The absorbed header becomes part of keeper's room: 4 units and 6 units make 10. Keeper's
    // flags stay as they are, so the caller must already have settled them.
    Block absorbed = block_at(rdram, keeper[SysMemBlock::next]);
    keeper[SysMemBlock::next] = absorbed[SysMemBlock::next].get();
    keeper[SysMemBlock::units] += absorbed[SysMemBlock::units].get();
    block_at(rdram, keeper[SysMemBlock::next])[SysMemBlock::prev] = keeper.addr();
}

// Walks the block chain; stops at the arena end and at a header that does not lead forward,
// so a damaged chain cannot hold a walk for ever.
template <typename Visit>
void walk_blocks(uint8_t* rdram, Visit visit) {
    // The visitor returns the header to go to next, so it can free the current block before
    // choosing, or return the arena end to stop early without a warning.
    const GuestAddr end = SysMemHeapEnd(rdram);
    GuestAddr header = SysMemHeapHead(rdram);
    while (header != end) {
        Block b = block_at(rdram, header);
        const GuestAddr next = visit(b);
        if (next <= header || next > end) {
            warn("game heap: block chain broken at 0x%08X", header);
            return;
        }
        header = next;
    }
}

int32_t heap_alloc(uint8_t* rdram, uint32_t bytes, bool lock) {
    const GuestAddr end = SysMemHeapEnd(rdram);
    // Sizes whose unit count would wrap cannot fit the arena.
    if (bytes > (end - SysMemHeapHead(rdram))) return 0;
    // Rounds up to whole units and adds one for the header: 20 bytes need 2 + 1 = 3 units, and 0
    // bytes still take 1.
    const uint32_t units = (bytes + 15u) / 16u + 1u;
    GuestAddr found = 0;
    walk_blocks(rdram, [&](const Block& b) -> GuestAddr {
        // First fit: the lowest free block that is large enough wins.
        if (found == 0 && is_free(b) && static_cast<uint32_t>(b[SysMemBlock::units].get()) >= units) {
            found = b.addr();
            return end;
        }
        return b[SysMemBlock::next];
    });
    if (found == 0) return 0;

    Block b = block_at(rdram, found);
    const GuestAddr old_next = b[SysMemBlock::next];
    const GuestAddr new_next = found + 16 * units;
    b[SysMemBlock::units] = static_cast<int32_t>(units);
    b[SysMemBlock::next] = new_next;
    b[SysMemBlock::flags] |= kBlockUsed | (lock ? kBlockLocked : 0);
    // What is left over becomes a free block of its own, even if it is a single unit with room for
    // nothing but its header.
    if (new_next != old_next) {
        Block rest = block_at(rdram, new_next);
        rest[SysMemBlock::prev] = found;
        rest[SysMemBlock::next] = old_next;
        rest[SysMemBlock::units] = static_cast<int32_t>((old_next - new_next) / 16);
        rest[SysMemBlock::flags] = 0u;
        // The block after the remainder must point back at it; if that block is free, the two are
        // joined so that free neighbours do not build up.
        if (old_next != end) {
            Block after = block_at(rdram, old_next);
            if (is_free(after)) {
                merge_next_into(rdram, rest);
            } else {
                after[SysMemBlock::prev] = new_next;
            }
        }
    }
    return static_cast<int32_t>(found + 16);
}

// Returns 0, or -1 with nothing changed when the block is not marked used.
int32_t heap_free(uint8_t* rdram, GuestAddr data) {
    Block h = header_of(rdram, data);
    if (is_free(h)) return -1;
    const GuestAddr end = SysMemHeapEnd(rdram);
    h[SysMemBlock::flags] &= ~kBlockUsed;
    // The following block is taken in first, so that the previous one then absorbs the whole run:
    // free 2, freed 3 and free 5 units become 8, then 10. The other way round, prev would miss the
    // last 5.
    if (h[SysMemBlock::next] != end && is_free(block_at(rdram, h[SysMemBlock::next]))) {
        merge_next_into(rdram, h);
    }
    // The first block's prev is its own address, so without this test it would be merged with
    // itself.
    if (h.addr() != SysMemHeapHead(rdram)) {
        Block prev = block_at(rdram, h[SysMemBlock::prev]);
        if (is_free(prev)) merge_next_into(rdram, prev);
    }
    return 0;
}

// Sums the blocks whose flags match; records how many were counted.
int32_t heap_size_where(uint8_t* rdram, bool (*match)(uint32_t flags)) {
    // Units include headers, so the total is more than the data room: blocks of 2 and 3 units give
    // 80 bytes. The count holds the result of the latest size query.
    uint32_t units = 0;
    uint16_t count = 0;
    walk_blocks(rdram, [&](const Block& b) -> GuestAddr {
        if (match(b[SysMemBlock::flags])) {
            units += static_cast<uint32_t>(b[SysMemBlock::units].get());
            ++count;
        }
        return b[SysMemBlock::next];
    });
    SysMemBlockCount(rdram) = count;
    return static_cast<int32_t>(units * 16);
}

// Counts elements, not bytes, and copies upwards; a count of zero or less copies nothing. Where
// the ranges overlap, dst must lie below src, or source elements are overwritten before they are
// read.
template <typename T>
void copy_elements(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr dst = a0(ctx), src = a1(ctx);
    const int32_t count = static_cast<int32_t>(a2(ctx));
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t off = static_cast<uint32_t>(i) * sizeof(T);
        store<T>(rdram, dst + off, load<T>(rdram, src + off));
    }
}

// One PI read through the PI manager, waiting for its completion message.
void pi_read(uint8_t* rdram, recomp_context* ctx, uint32_t rom, GuestAddr dst, uint32_t size) {
    // Cached lines over dst are dropped before the transfer; on the console the CPU could
    // otherwise read old data or write it back over what was loaded.
    call(osInvalDCache_recomp, rdram, ctx, {dst, size});
    call(osPiStartDma_recomp, rdram, ctx, {DmaIoMessage, 0u, 0u, rom, dst, size, DmaReplyQueue});
    call(osRecvMesg_recomp, rdram, ctx, {DmaReplyQueue, 0u, 1u});
}

}  // namespace

namespace game {

// Bytes from addr to the end of the used block around it: with a header at 0x100 and next at
// 0x140, address 0x118 gives 0x28. Addresses outside the arena, in a header or in a free block
// give 0.
uint32_t heap_block_room(uint8_t* rdram, GuestAddr addr) {
    if (addr < kHeapArenaStart || addr >= kHeapArenaEnd) return 0;
    uint32_t room = 0;
    walk_blocks(rdram, [&](const Block& b) -> GuestAddr {
        const GuestAddr next = b[SysMemBlock::next];
        if (addr >= b.addr() + 16 && addr < next) {
            if (!is_free(b)) room = next - addr;
            return SysMemHeapEnd(rdram);
        }
        return next;
    });
    return room;
}

}  // namespace game

extern "C" {

void SysMem_HeapInit(uint8_t* rdram, recomp_context* ctx) {
    call(osSetIntMask_recomp, rdram, ctx, {1u});
    // The arena starts as one free block. kHeapArenaUnits must match the distance between its two
    // ends, because allocation checks units while walks follow next.
    Block head = block_at(rdram, kHeapArenaStart);
    head[SysMemBlock::flags] = 0u;
    head[SysMemBlock::units] = static_cast<int32_t>(kHeapArenaUnits);
    head[SysMemBlock::prev] = kHeapArenaStart;
    head[SysMemBlock::next] = kHeapArenaEnd;
    SysMemHeapHead(rdram) = kHeapArenaStart;
    SysMemHeapEnd(rdram) = kHeapArenaEnd;
    SysMemBlockCount(rdram) = 0;
    DmaModeFlags(rdram) = 0u;
    call(osSetIntMask_recomp, rdram, ctx, {0u});
}

void SysMem_HeapAlloc(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, heap_alloc(rdram, a0(ctx), false)); }

// The lock bit keeps the block through func_800BCB54, but a direct SysMem_Free still releases it.
void SysMem_HeapAllocMark(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, heap_alloc(rdram, a0(ctx), true)); }

void SysMem_Free(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, heap_free(rdram, a0(ctx))); }

void SysMem_MarkHeap(uint8_t* rdram, recomp_context* ctx) {
    Block h = header_of(rdram, a0(ctx));
    // Free blocks are left alone, since SysMem_GetFreeSpace counts only headers whose flags are
    // entirely 0.
    if (!is_free(h)) h[SysMemBlock::flags] |= kBlockLocked;
}

void func_800BCCE4(uint8_t* rdram, recomp_context* ctx) {
    Block h = header_of(rdram, a0(ctx));
    if (!is_free(h)) h[SysMemBlock::flags] &= ~kBlockLocked;
}

void func_800BCB10(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr data = a0(ctx);
    // heap_free clears just the used bit, so the lock bit has to go first.
    header_of(rdram, data)[SysMemBlock::flags] &= ~kBlockLocked;
    set_v0(ctx, heap_free(rdram, data));
}

void func_800BCB54(uint8_t* rdram, recomp_context*) {
    walk_blocks(rdram, [&](const Block& b) -> GuestAddr {
        const uint32_t flags = b[SysMemBlock::flags];
        if ((flags & kBlockUsed) != 0 && (flags & kBlockLocked) == 0) heap_free(rdram, b.addr() + 16);
        // The header's next word stays valid after a merge into the previous block.
        return b[SysMemBlock::next];
    });
}

// Frees locked blocks too. Each one joins the free space before it, so the walk ends with the
// arena as one block again.
void func_800BCBF8(uint8_t* rdram, recomp_context*) {
    walk_blocks(rdram, [&](const Block& b) -> GuestAddr {
        if ((b[SysMemBlock::flags] & kBlockUsed) != 0) {
            b[SysMemBlock::flags] &= ~kBlockLocked;
            heap_free(rdram, b.addr() + 16);
        }
        return b[SysMemBlock::next];
    });
}

void SysMem_GetUnlockedSize(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, heap_size_where(rdram, [](uint32_t f) { return (f & kBlockUsed) != 0 && (f & kBlockLocked) == 0; }));
}

void SysMem_GetLockedSize(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, heap_size_where(rdram, [](uint32_t f) { return (f & kBlockUsed) != 0 && (f & kBlockLocked) != 0; }));
}

void SysMem_GetFreeSpace(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, heap_size_where(rdram, [](uint32_t f) { return f == 0; }));
}

void SysMem_Copy8(uint8_t* rdram, recomp_context* ctx) { copy_elements<uint8_t>(rdram, ctx); }
void SysMem_Copy16(uint8_t* rdram, recomp_context* ctx) { copy_elements<uint16_t>(rdram, ctx); }
void SysMem_Copy32(uint8_t* rdram, recomp_context* ctx) { copy_elements<uint32_t>(rdram, ctx); }

// Each 8-byte element moves as two words, lower address first.
void SysMem_Copy64(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr dst = a0(ctx), src = a1(ctx);
    const int32_t count = static_cast<int32_t>(a2(ctx));
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t off = static_cast<uint32_t>(i) * 8;
        store<uint32_t>(rdram, dst + off, load<uint32_t>(rdram, src + off));
        store<uint32_t>(rdram, dst + off + 4, load<uint32_t>(rdram, src + off + 4));
    }
}

// Returns the bytes left from the first difference on, so 0 means equal: 8 bytes that differ at
// index 5 give 3. The sign does not tell which side is greater.
void SysMem_Bcmp(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr a = a0(ctx), b = a1(ctx);
    int32_t left = static_cast<int32_t>(a2(ctx));
    for (uint32_t i = 0; left > 0; ++i, --left) {
        if (load_byte(rdram, a + i) != load_byte(rdram, b + i)) break;
    }
    set_v0(ctx, left);
}

void func_800BCF78(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr addr = a0(ctx);
    // An a1 of 8 clears 14 words, or 56 bytes; 1 or 0 clears nothing.
    const int32_t words = wrap_sub(wrap_mul(2, static_cast<int32_t>(a1(ctx))), 2);
    for (int32_t i = 0; i < words; ++i) store<uint32_t>(rdram, addr + 4 * static_cast<uint32_t>(i), 0u);
}

void SysMem_GetPhysicalAddressFromVirtual(uint8_t*, recomp_context* ctx) {
    // Keeps the offset within the segment and moves it to the ROM base: 0x80201000 with bases
    // 0x80200000 and 0x00500000 gives 0x00501000.
    set_v0_u(ctx, a0(ctx) - a1(ctx) + a2(ctx));
}

// Returns 0 once the data is in place and -1 when the request is refused.
void SysMem_DmaCopy(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t src = a0(ctx);
    const GuestAddr dst = a1(ctx);
    const uint32_t size = a2(ctx);
    if (size == 0) return set_v0(ctx, -1);
    // Pending CPU writes must reach RAM before pi_read invalidates the cache lines.
    call(osWritebackDCacheAll_recomp, rdram, ctx);
    if (in_console_ram(src)) {
        call(SysMem_Copy8, rdram, ctx, {dst, src, size});
        return set_v0(ctx, 0);
    }
    // RAM sources are already dealt with, so src has to be a ROM address here, and an even one as
    // PI transfers require.
    if (src >= 0x80000000u || (src & 1u) != 0 || !in_console_ram(dst)) return set_v0(ctx, -1);
    // Both the PI manager path and the raw path (bit 0 of DmaModeFlags) end in the same read:
    // the runtime serves PI requests at once and has no raw PI access.
    if ((dst & 7u) == 0) {
        // The game never reads past its 4 MiB; a size that would is refused, not served.
        if (size > kRamEnd - dst) return set_v0(ctx, -1);
        pi_read(rdram, ctx, src, dst, size);
        return set_v0(ctx, 0);
    }
    // The signed test for below zero catches sizes from 0x80000000 up, which would pass the first
    // comparison as negative numbers.
    if (static_cast<int32_t>(size) > static_cast<int32_t>(kDmaBounceSize) || static_cast<int32_t>(size) < 0) {
        return set_v0(ctx, -1);
    }
    // A dst off the 8-byte boundary cannot take the transfer directly, so the data lands in the
    // bounce buffer and is copied on by bytes.
    pi_read(rdram, ctx, src, kDmaBounceBuffer, size);
    call(SysMem_Copy8, rdram, ctx, {dst, kDmaBounceBuffer, size});
    set_v0(ctx, 0);
}

// Sets the given bits and returns the flags from before, which func_800BD6B0 can later put back
// whole.
void func_800BD620(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t old = DmaModeFlags(rdram);
    DmaModeFlags(rdram) = old | a0(ctx);
    set_v0_u(ctx, old);
}

// Clears the given bits: flags 3 with argument 1 leave 2 and return 3.
void func_800BD664(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t old = DmaModeFlags(rdram);
    DmaModeFlags(rdram) = old & ~a0(ctx);
    set_v0_u(ctx, old);
}

void func_800BD6B0(uint8_t* rdram, recomp_context* ctx) { DmaModeFlags(rdram) = a0(ctx); }

void func_800BD6C8(uint8_t* rdram, recomp_context* ctx) { set_v0_u(ctx, DmaModeFlags(rdram)); }

}  // extern "C"
