/*
 * Hands out memory from one guest pool by first fit, in 16-byte units, with a 16-byte header in
 * front of the data of each block. TempHeap_Init has to run first, since it sets the base and end
 * that allocation and freeing share. Allocation splits a free block and freeing joins a block with
 * its free neighbours, so the chain stays in address order and covers the pool up to the end mark.
 */
#include "game/events/temp_heap.h"

#include "game/kit/call.h"
#include "game/kit/log.h"

using namespace game;

namespace {

using Block = View<TempHeapBlock>;

bool is_free(const Block& b) { return (b[TempHeapBlock::flags] & kTempBlockUsed) == 0; }
uint32_t units(const Block& b) { return static_cast<uint32_t>(b[TempHeapBlock::units].get()); }

// `keeper` swallows the free block that follows it; whatever follows then (the end mark
// included, whose prev word alone is ever written) points back at keeper.
void merge_next_into(uint8_t* rdram, const Block& keeper) {
    const Block absorbed(rdram, keeper[TempHeapBlock::next]);
    keeper[TempHeapBlock::next] = absorbed[TempHeapBlock::next].get();
    keeper[TempHeapBlock::units] = static_cast<int32_t>(units(keeper) + units(absorbed));
    Block(rdram, keeper[TempHeapBlock::next])[TempHeapBlock::prev] = keeper.addr();
}

int32_t temp_alloc(uint8_t* rdram, uint32_t bytes) {
    const GuestAddr base = TempHeapBase(rdram), end = TempHeapEnd(rdram);
    if (end == base) return 0;
    // A size whose unit count would wrap cannot fit the pool (sizes come from ROM offsets).
    if (end < base || bytes > end - base) return 0;
    // Rounds up to whole units and adds one for the header: 20 bytes need 2 + 1 = 3 units, and 0
    // bytes still take 1.
    const uint32_t need = ((bytes + 15u) >> 4) + 1u;
    GuestAddr header = base;
    while (header != end) {
        const Block b(rdram, header);
        const GuestAddr next = b[TempHeapBlock::next];
        if (is_free(b) && units(b) >= need) {
            const GuestAddr split = header + 16 * need;
            b[TempHeapBlock::units] = static_cast<int32_t>(need);
            b[TempHeapBlock::next] = split;
            b[TempHeapBlock::flags] |= kTempBlockUsed;
            // On an exact fit there is no remainder, and writing a header at split would overwrite
            // the next block or the end mark. Otherwise the rest becomes a free block: 3 units out
            // of 10 leave 7.
            if (split != next) {
                const Block rest(rdram, split);
                rest[TempHeapBlock::prev] = header;
                rest[TempHeapBlock::next] = next;
                rest[TempHeapBlock::units] = static_cast<int32_t>((next - split) / 16);
                rest[TempHeapBlock::flags] = 0u;
                // The end mark has no valid flags word, so it must not be tested for being free.
                if (next != end) {
                    if (is_free(Block(rdram, next))) {
                        merge_next_into(rdram, rest);
                    } else {
                        Block(rdram, next)[TempHeapBlock::prev] = split;
                    }
                }
            }
            return static_cast<int32_t>(header + 16);
        }
        // A chain that does not lead forward is damaged: stop rather than walk for ever.
        if (next <= header || next > end) {
            warn("event heap: block chain broken at 0x%08X", header);
            return 0;
        }
        header = next;
    }
    return 0;
}

// Takes the data address and returns -1 if the block is already free. The following block is
// joined first, so that a free block in front then absorbs the whole run in one step.
int32_t temp_free(uint8_t* rdram, GuestAddr data) {
    const Block h(rdram, data - 16);
    if (is_free(h)) return -1;
    const GuestAddr end = TempHeapEnd(rdram);
    h[TempHeapBlock::flags] &= ~kTempBlockUsed;
    if (h[TempHeapBlock::next] != end && is_free(Block(rdram, h[TempHeapBlock::next]))) merge_next_into(rdram, h);
    // The first block's prev points at itself, so without this test it would be merged into
    // itself.
    if (h.addr() != TempHeapBase(rdram)) {
        const Block prev(rdram, h[TempHeapBlock::prev]);
        if (is_free(prev)) merge_next_into(rdram, prev);
    }
    return 0;
}

}  // namespace

extern "C" {

void TempHeap_Init(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr area = a0(ctx);
    // One unit is held back for the end mark: 1024 bytes give 63 units, with the end at area +
    // 1008.
    const uint32_t size = a1(ctx) / 16 - 1;
    TempHeapBase(rdram) = area;
    const Block head(rdram, area);
    head[TempHeapBlock::flags] = 0u;
    head[TempHeapBlock::units] = static_cast<int32_t>(size);
    head[TempHeapBlock::prev] = area;
    head[TempHeapBlock::next] = area + 16 * size;
    TempHeapEnd(rdram) = area + 16 * size;
}

void TempHeap_Alloc(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, temp_alloc(rdram, a0(ctx))); }

void TempHeap_Free(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, temp_free(rdram, a0(ctx))); }

// Adds a second flag to a block in use and leaves a free one as it is. No result is set.
void TempHeap_Mark(uint8_t* rdram, recomp_context* ctx) {
    const Block h(rdram, a0(ctx) - 16);
    if (!is_free(h)) h[TempHeapBlock::flags] |= kTempBlockMarked;
}

}  // extern "C"
