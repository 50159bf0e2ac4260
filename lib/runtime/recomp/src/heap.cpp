/*
 * Implements a heap whose whole state lies inside the region it manages, and sets one up in guest
 * memory for mods. A record with bin heads, a mask and counters comes first; behind it fragments
 * lie without gaps, linked in address order, and free ones also sit in a list for their size.
 * Links are offsets from the region's start, with 0 for none. Allocation splits a free fragment
 * and freeing merges neighbours, after checking the links they rely on. The guest wrappers need
 * init_heap first and turn a reported Fault into a fatal error.
 */
#include <recomp/heap.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace recomp::heap {

namespace {

// Every field is a 32-bit (or 64-bit) value at a fixed offset from the region's start, read and
// written through memcpy: the region is plain bytes of guest memory.
constexpr uint32_t bins_offset = 0;
// The 128 bytes before this hold 32 bin heads of four bytes. Bit b is set exactly while the list
// of bin b is not empty.
constexpr uint32_t mask_offset = 128;
constexpr uint32_t capacity_offset = 132;
constexpr uint32_t allocated_offset = 136;
constexpr uint32_t peak_allocated_offset = 140;
// Largest amount asked for, failed requests included, without header or rounding.
constexpr uint32_t peak_request_offset = 144;
// This counter is eight bytes wide at an offset that is not a multiple of eight, one reason to go
// through memcpy.
constexpr uint32_t oom_count_offset = 148;

// Fragment fields, from the fragment's offset.
constexpr uint32_t next_offset = 0;
constexpr uint32_t prev_offset = 4;
constexpr uint32_t size_offset = 8;
constexpr uint32_t used_offset = 12;
// The two list links have meaning only while the fragment is free; push_free writes both.
constexpr uint32_t next_free_offset = 16;
constexpr uint32_t prev_free_offset = 20;

// With this limit, a request that fits the capacity rounds up to at most 2^31, so bit_ceil in
// allocate stays within 32 bits.
constexpr uint32_t max_capacity = 0x80000000u;

class Heap {
public:
    explicit Heap(void* base) : base_(static_cast<uint8_t*>(base)) {}

    uint32_t u32(uint32_t at) const {
        uint32_t v;
        std::memcpy(&v, base_ + at, 4);
        return v;
    }
    void set_u32(uint32_t at, uint32_t v) { std::memcpy(base_ + at, &v, 4); }
    uint64_t u64(uint32_t at) const {
        uint64_t v;
        std::memcpy(&v, base_ + at, 8);
        return v;
    }
    void set_u64(uint32_t at, uint64_t v) { std::memcpy(base_ + at, &v, 8); }

    uint32_t bin_head(uint32_t bin) const { return u32(bins_offset + 4 * bin); }
    void set_bin_head(uint32_t bin, uint32_t frag) { set_u32(bins_offset + 4 * bin, frag); }
    uint32_t mask() const { return u32(mask_offset); }
    void set_mask(uint32_t m) { set_u32(mask_offset, m); }

    uint32_t next(uint32_t f) const { return u32(f + next_offset); }
    uint32_t prev(uint32_t f) const { return u32(f + prev_offset); }
    uint32_t size(uint32_t f) const { return u32(f + size_offset); }
    bool used(uint32_t f) const { return base_[f + used_offset] != 0; }
    uint32_t next_free(uint32_t f) const { return u32(f + next_free_offset); }
    uint32_t prev_free(uint32_t f) const { return u32(f + prev_free_offset); }
    void set_next(uint32_t f, uint32_t v) { set_u32(f + next_offset, v); }
    void set_prev(uint32_t f, uint32_t v) { set_u32(f + prev_offset, v); }
    void set_size(uint32_t f, uint32_t v) { set_u32(f + size_offset, v); }
    void set_used(uint32_t f, bool v) { base_[f + used_offset] = v ? 1 : 0; }
    void set_next_free(uint32_t f, uint32_t v) { set_u32(f + next_free_offset, v); }
    void set_prev_free(uint32_t f, uint32_t v) { set_u32(f + prev_free_offset, v); }

    // The bin is the base-two logarithm, rounded down, of the size in minimum fragments: 1 unit
    // goes to bin 0, 2 and 3 to bin 1, 4 to 7 to bin 2. Bin b thus holds nothing smaller than 2^b
    // units.
    static uint32_t bin_of(uint32_t size) {
        const uint32_t units = size / min_fragment_size;
        return units < 2 ? 0 : static_cast<uint32_t>(std::bit_width(units)) - 1;
    }

    // The size must be final and the used flag cleared before this call. It writes into the
    // present head, so callers working on a live heap check that with head_ok first.
    void push_free(uint32_t f) {
        const uint32_t bin = bin_of(size(f));
        const uint32_t head = bin_head(bin);
        set_next_free(f, head);
        set_prev_free(f, 0);
        if (head != 0) set_prev_free(head, f);
        set_bin_head(bin, f);
        set_mask(mask() | (1u << bin));
    }

    // The bin is worked out from the size, so this must run before the size changes; otherwise the
    // wrong head or mask bit could be altered.
    void unlink_free(uint32_t f) {
        const uint32_t bin = bin_of(size(f));
        const uint32_t n = next_free(f), p = prev_free(f);
        if (n != 0) set_prev_free(n, p);
        if (p != 0) {
            set_next_free(p, n);
        } else {
            set_bin_head(bin, n);
            if (n == 0) set_mask(mask() & ~(1u << bin));
        }
    }

    // Checks of offsets read from the region, which the code using the region can overwrite.
    // `end` is the region's end as the allocator's record gives it, checked first.
    bool record_ok() const {
        const uint32_t capacity = u32(capacity_offset);
        return capacity >= min_fragment_size && capacity <= max_capacity && capacity % min_fragment_size == 0;
    }
    uint32_t end() const { return instance_size + u32(capacity_offset); }
    // A fragment's header lies inside the region at a fragment boundary, with a size that fits.
    bool is_fragment(uint32_t f) const {
        // The range test comes first, so the size is read only from inside the region. Comparing s
        // with end() - f avoids the sum f + s, which could wrap for an overwritten size.
        if (f < instance_size || f >= end() || (f - instance_size) % min_fragment_size != 0) return false;
        const uint32_t s = size(f);
        return s >= min_fragment_size && s % min_fragment_size == 0 && s <= end() - f;
    }
    // Its neighbours in address order link back to it and touch it.
    bool chain_ok(uint32_t f) const {
        const uint32_t n = next(f), p = prev(f);
        if (n == 0 ? f + size(f) != end() : (n != f + size(f) || !is_fragment(n) || prev(n) != f)) return false;
        if (p == 0) return f == instance_size;
        return is_fragment(p) && p < f && next(p) == f && p + size(p) == f;
    }
    // A free fragment on the list of its bin, its list neighbours linking back to it.
    bool listed_free(uint32_t f) const {
        if (!is_fragment(f) || used(f)) return false;
        const uint32_t bin = bin_of(size(f));
        const uint32_t n = next_free(f), p = prev_free(f);
        // A neighbour must pass is_fragment before its own links are read.
        if (n != 0 && (!is_fragment(n) || used(n) || prev_free(n) != f || bin_of(size(n)) != bin)) return false;
        if (p == 0) return bin_head(bin) == f;
        return is_fragment(p) && !used(p) && next_free(p) == f && bin_of(size(p)) == bin;
    }
    // The head of `bin` may take a new fragment in front of it.
    bool head_ok(uint32_t bin) const {
        const uint32_t head = bin_head(bin);
        // An empty list must also have its mask bit clear, or the two disagree.
        if (head == 0) return ((mask() >> bin) & 1u) == 0;
        return listed_free(head) && bin_of(size(head)) == bin && prev_free(head) == 0;
    }

    uint8_t* at(uint32_t offset) const { return base_ + offset; }
    // Cuts the distance to 32 bits, so the pointer must already be known to lie in the region.
    uint32_t offset_of(const void* p) const {
        return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - base_);
    }

private:
    uint8_t* base_;
};

}  // namespace

void* init(void* base, size_t size) {
    if (base == nullptr || reinterpret_cast<uintptr_t>(base) % 16 != 0 || size < instance_size + min_fragment_size)
        return nullptr;
    Heap h(base);
    std::memset(base, 0, instance_size);
    uint64_t capacity = size - instance_size;
    if (capacity > max_capacity) capacity = max_capacity;
    // Rounds down to whole minimum fragments; the mask works because that size is a power of two.
    capacity &= ~uint64_t{min_fragment_size - 1};
    const uint32_t first = instance_size;
    // Zeroed links and flag make this one free fragment with no neighbours. The rest of the region
    // is not cleared.
    std::memset(h.at(first), 0, fragment_header_size + 8);
    h.set_size(first, static_cast<uint32_t>(capacity));
    h.set_u32(capacity_offset, static_cast<uint32_t>(capacity));
    h.push_free(first);
    return base;
}

constexpr const char* record_damaged = "the heap's own record was overwritten";
constexpr const char* free_list_damaged = "a free block's links were overwritten (written after it was freed?)";
constexpr const char* block_damaged = "a block's header was overwritten";
constexpr const char* not_a_block = "the address is not a block the heap handed out";

void* allocate(void* instance, size_t amount) {
    Fault ignored;
    return allocate(instance, amount, ignored);
}

void* allocate(void* instance, size_t amount, Fault& fault) {
    // A request for zero bytes returns null without counting as a failure or a fault.
    if (instance == nullptr || amount == 0) return nullptr;
    Heap h(instance);
    if (!h.record_ok()) {
        fault.what = record_damaged;
        return nullptr;
    }
    const uint32_t capacity = h.u32(capacity_offset);
    // Running out of room is an ordinary result: it is counted and leaves the fault untouched, so
    // callers can tell it from damage.
    auto fail = [&]() -> void* {
        const uint64_t request = amount > UINT32_MAX ? UINT32_MAX : amount;
        if (request > h.u32(peak_request_offset)) h.set_u32(peak_request_offset, static_cast<uint32_t>(request));
        h.set_u64(oom_count_offset, h.u64(oom_count_offset) + 1);
        return nullptr;
    };
    // Subtracting on this side matters, because amount + fragment_header_size could wrap for a
    // huge amount. Passing this test also means that the amount fits the 32-bit cast below.
    if (amount > capacity - fragment_header_size) return fail();

    // Rounds header and amount together up to a power of two: a sum of 100 takes 128, and 128
    // stays 128.
    const uint32_t fragment = std::bit_ceil(static_cast<uint32_t>(amount) + fragment_header_size);
    const uint32_t wanted = std::max(fragment, min_fragment_size);
    const uint32_t first_bin = static_cast<uint32_t>(std::countr_zero(wanted / min_fragment_size));
    // Drops the bins that are too small: for 8 units first_bin is 3, and subtracting 1 from 1 << 3
    // gives 7, which masks out bins 0 to 2. Any fragment in the remaining bins is large enough, so
    // the head of the lowest one will do and no list is searched.
    const uint32_t candidates = h.mask() & ~((1u << first_bin) - 1u);
    if (candidates == 0) return fail();
    const uint32_t bin = static_cast<uint32_t>(std::countr_zero(candidates));
    const uint32_t f = h.bin_head(bin);
    if (f == 0 || !h.head_ok(bin) || !h.listed_free(f) || h.size(f) < wanted) {
        fault.what = free_list_damaged;
        return nullptr;
    }
    if (!h.chain_ok(f)) {
        fault.what = block_damaged;
        return nullptr;
    }
    const uint32_t have = h.size(f);
    // Both sizes are multiples of the minimum, so the remainder is either nothing or a valid
    // fragment. Taking 4 units from 7 leaves 3, which go to bin 1.
    const bool split = have - wanted >= min_fragment_size;
    // The remainder goes in front of its bin's list: that head must be sound too (f itself
    // leaves the list first).
    if (split) {
        const uint32_t rest_bin = Heap::bin_of(have - wanted);
        const uint32_t head = h.bin_head(rest_bin);
        if (head != f && !h.head_ok(rest_bin)) {
            fault.what = free_list_damaged;
            return nullptr;
        }
    }
    // The checks all lie above this line, so a fault leaves the heap as it was. Unlinking comes
    // before set_size because it needs the old size to find the bin.
    h.unlink_free(f);

    if (split) {
        const uint32_t rest = f + wanted;
        const uint32_t after = h.next(f);
        h.set_next(rest, after);
        h.set_prev(rest, f);
        h.set_size(rest, have - wanted);
        h.set_used(rest, false);
        // The fragment behind must point back to the remainder, or chain_ok would fail for both.
        if (after != 0) h.set_prev(after, rest);
        h.set_next(f, rest);
        h.set_size(f, wanted);
        h.push_free(rest);
    }
    // Counts whole fragments, with header and rounding, which free subtracts in the same way.
    const uint32_t allocated = h.u32(allocated_offset) + h.size(f);
    h.set_u32(allocated_offset, allocated);
    if (allocated > h.u32(peak_allocated_offset)) h.set_u32(peak_allocated_offset, allocated);
    h.set_used(f, true);
    if (amount > h.u32(peak_request_offset)) h.set_u32(peak_request_offset, static_cast<uint32_t>(amount));
    return h.at(f + fragment_header_size);
}

void free(void* instance, void* block) {
    Fault ignored;
    free(instance, block, ignored);
}

void free(void* instance, void* block, Fault& fault) {
    if (instance == nullptr || block == nullptr) return;
    Heap h(instance);
    if (!h.record_ok()) {
        fault.what = record_damaged;
        return;
    }
    const auto* b = static_cast<const uint8_t*>(block);
    // The range is tested on pointers first, as offset_of would cut a distant address to 32 bits
    // and might make it look valid.
    if (b < h.at(instance_size + fragment_header_size) || b >= h.at(h.end())) {
        fault.what = not_a_block;
        return;
    }
    uint32_t f = h.offset_of(block) - fragment_header_size;
    // Freeing a block again ends here as long as its memory has not been reused, because its used
    // flag is already clear.
    if (!h.is_fragment(f) || !h.used(f)) {
        fault.what = not_a_block;
        return;
    }
    if (!h.chain_ok(f)) {
        fault.what = block_damaged;
        return;
    }
    const uint32_t prev = h.prev(f), next = h.next(f);
    // Looking one fragment each way is enough: every free merges at once, so two free fragments
    // never stay side by side.
    const bool merge_next = next != 0 && !h.used(next), merge_prev = prev != 0 && !h.used(prev);
    // Both neighbours are checked before the first write, so neither merge starts on damaged
    // links.
    const bool next_sound = !merge_next || (h.listed_free(next) && h.chain_ok(next));
    const bool prev_sound = !merge_prev || (h.listed_free(prev) && h.chain_ok(prev));
    if (!next_sound || !prev_sound) {
        fault.what = free_list_damaged;
        return;
    }
    h.set_used(f, false);
    h.set_u32(allocated_offset, h.u32(allocated_offset) - h.size(f));

    if (merge_next) {
        h.unlink_free(next);
        const uint32_t after = h.next(next);
        h.set_size(f, h.size(f) + h.size(next));
        h.set_next(f, after);
        if (after != 0) h.set_prev(after, f);
    }
    if (merge_prev) {
        // Must come before set_size on prev, whose present list follows from its old size. f may
        // already include next: 4, 2 and 2 units end up as one fragment of 8 that starts at prev.
        h.unlink_free(prev);
        const uint32_t after = h.next(f);
        h.set_size(prev, h.size(prev) + h.size(f));
        h.set_next(prev, after);
        if (after != 0) h.set_prev(after, prev);
        f = prev;
    }
    // The merged fragment goes in front of its bin's list; the merges above may have emptied
    // or changed that list, so its head is checked now, before the one write that uses it.
    if (!h.head_ok(Heap::bin_of(h.size(f)))) {
        fault.what = free_list_damaged;
        return;
    }
    h.push_free(f);
}

// Tells whether the pointer is the start of a block in use, by its header and the links around it,
// and changes nothing. The capacity is taken from the region as it stands; is_heap_block compares
// it with its own copy first.
bool is_allocated_block(const void* instance, const void* block) {
    if (instance == nullptr || block == nullptr) return false;
    Heap h(const_cast<void*>(instance));
    const auto* b = static_cast<const uint8_t*>(block);
    const auto* base = static_cast<const uint8_t*>(instance);
    const uint32_t capacity = h.u32(capacity_offset);
    if (b < base + instance_size + fragment_header_size || b >= base + instance_size + capacity) return false;
    const uint32_t f = h.offset_of(block) - fragment_header_size;
    if ((f - instance_size) % min_fragment_size != 0 || !h.used(f)) return false;
    // Walk back from the fragment's neighbours: a real fragment is linked both ways.
    const uint32_t next = h.next(f), prev = h.prev(f);
    const uint32_t end = instance_size + capacity;
    // A neighbour's offset is held against the bounds before its back link is read.
    if (next != 0 && (next <= f || next >= end || h.prev(next) != f)) return false;
    if (prev != 0 && (prev >= f || prev < instance_size || h.next(prev) != f)) return false;
    if (prev == 0 && f != instance_size) return false;
    const uint32_t size = h.size(f);
    return size >= min_fragment_size && size <= end - f && (next == 0 ? f + size == end : f + size == next);
}

// Walks the whole heap, first by address and then bin by bin, so the cost grows with the number of
// fragments.
bool invariants_hold(const void* instance) {
    if (instance == nullptr) return false;
    Heap h(const_cast<void*>(instance));
    const uint32_t capacity = h.u32(capacity_offset);
    const uint32_t end = instance_size + capacity;
    // Address chain: contiguous, covering the capacity, no two free neighbours.
    uint64_t used_bytes = 0;
    uint32_t free_count = 0;
    uint32_t prev = 0;
    bool prev_free = false;
    uint32_t f = instance_size;
    while (true) {
        if (h.prev(f) != prev) return false;
        const uint32_t size = h.size(f);
        // Besides judging the size, this makes the walk end: each step moves forward by at least
        // one minimum fragment and stays within the region.
        if (size < min_fragment_size || size % min_fragment_size != 0 || size > end - f) return false;
        const bool used = h.used(f);
        if (used) {
            // Allocation hands out powers of two only; a free fragment may be any multiple, such
            // as 7 units.
            if (!std::has_single_bit(size)) return false;
            used_bytes += size;
        } else {
            if (prev_free) return false;
            ++free_count;
        }
        prev_free = !used;
        const uint32_t next = h.next(f);
        if (next == 0) {
            if (f + size != end) return false;
            break;
        }
        if (next != f + size) return false;
        prev = f;
        f = next;
    }
    if (used_bytes != h.u32(allocated_offset) || h.u32(allocated_offset) > h.u32(peak_allocated_offset)) return false;
    // Bins: each list well linked, of the right sizes, all free; the mask in step.
    uint32_t listed = 0;
    for (uint32_t bin = 0; bin < num_bins; ++bin) {
        const uint32_t head = h.bin_head(bin);
        if (((h.mask() >> bin) & 1u) != (head != 0 ? 1u : 0u)) return false;
        uint32_t before = 0;
        for (uint32_t g = head; g != 0; g = h.next_free(g)) {
            if (g < instance_size || g >= end || h.used(g) || Heap::bin_of(h.size(g)) != bin || h.prev_free(g) != before)
                return false;
            // Stops a list that runs in a circle. Together with the final comparison it shows that
            // no free fragment is missing from the lists.
            if (++listed > free_count) return false;
            before = g;
        }
    }
    return listed == free_count;
}

Diagnostics get_diagnostics(const void* instance) {
    if (instance == nullptr) return {};
    Heap h(const_cast<void*>(instance));
    return {h.u32(capacity_offset), h.u32(allocated_offset), h.u32(peak_allocated_offset), h.u32(peak_request_offset),
            h.u64(oom_count_offset)};
}

}  // namespace recomp::heap

// ---- The mod heap in guest memory ----

#include <recomp/guest_memory.h>
#include <recomp/mods.h>

#include <recomp/fatal.h>

#include <cstdio>
#include <string>

namespace recomp {

namespace {
// The region's start as an offset from rdram; 0 until init_heap.
uint32_t heap_offset = 0;
// While this is false, alloc returns null and free does nothing.
bool heap_usable = false;
// Kept here as well as in the region: a record overwritten in guest memory must not widen the
// heap past guest memory.
uint32_t heap_capacity = 0;

[[noreturn]] void heap_corrupted(const char* what, size_t mod_index, const char* call) {
    const std::string mod = mods::get_mod_id(mod_index);
    const std::string text = "Mod heap corruption found in " + std::string(call) + " called by mod \"" +
                             (mod.empty() ? "(unknown)" : mod) + "\": " + what + ".";
    // Written and flushed before the fatal call, so the text is out before the process ends.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    RECOMP_FATAL(text, call);
}

// record_ok only asks whether the capacity is plausible; a larger valid multiple would pass it.
// Comparing with the copy kept on the host catches that.
void check_record(uint8_t* rdram, size_t mod_index, const char* call) {
    if (heap::get_diagnostics(rdram + heap_offset).capacity != heap_capacity)
        heap_corrupted("the heap's own record was overwritten", mod_index, call);
}
}  // namespace

void init_heap(uint8_t* rdram, uint32_t start) {
    // Reckoned in 64 bits: loaded mods that fill the window would wrap a 32-bit size.
    const uint64_t aligned = (uint64_t{start} + 15) & ~uint64_t{15};
    // A start below guest memory gives offset 0 and is refused further down; one past its end
    // gives size 0, which heap::init rejects.
    const uint64_t offset = aligned < guest::base_address ? 0 : aligned - guest::base_address;
    const uint64_t size = offset < guest::memory_size ? guest::memory_size - offset : 0;
    heap_offset = static_cast<uint32_t>(offset);
    std::printf("Initializing recomp heap at offset 0x%08X with size 0x%08X\n", heap_offset, static_cast<uint32_t>(size));
    std::fflush(stdout);
    // The capacity is read back from the heap, since init rounds the size down and limits it.
    heap_usable = aligned >= guest::base_address && heap::init(rdram + offset, size) != nullptr;
    heap_capacity = heap_usable ? heap::get_diagnostics(rdram + offset).capacity : 0;
}

uint32_t mod_heap_start() { return guest::base_address + heap_offset; }

void* alloc(uint8_t* rdram, size_t size, size_t mod_index) {
    if (!heap_usable) return nullptr;
    check_record(rdram, mod_index, "recomp_alloc");
    heap::Fault fault;
    void* block = heap::allocate(rdram + heap_offset, size, fault);
    // Only damage is fatal. When the heap is merely full, the fault stays empty and the mod
    // receives null.
    if (fault.what != nullptr) heap_corrupted(fault.what, mod_index, "recomp_alloc");
    return block;
}

void free(uint8_t* rdram, void* block, size_t mod_index) {
    if (!heap_usable) return;
    check_record(rdram, mod_index, "recomp_free");
    heap::Fault fault;
    heap::free(rdram + heap_offset, block, fault);
    if (fault.what != nullptr) heap_corrupted(fault.what, mod_index, "recomp_free");
}

// Changed capacity here gives false instead of ending the program, unlike in alloc and free.
bool is_heap_block(uint8_t* rdram, const void* block) {
    return heap_usable && heap::get_diagnostics(rdram + heap_offset).capacity == heap_capacity &&
           heap::is_allocated_block(rdram + heap_offset, block);
}

}  // namespace recomp
