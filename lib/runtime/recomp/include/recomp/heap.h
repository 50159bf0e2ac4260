// The mod heap: a constant-time allocator whose bookkeeping lives inside the region it manages,
// as 32-bit offsets from the region's start, so it can sit in guest memory. Blocks are 16-byte
// aligned; free fragments are kept in 32 bins by power of two with a mask of non-empty bins.
#ifndef RECOMP_HEAP_H
#define RECOMP_HEAP_H

#include <cstddef>
#include <cstdint>

namespace recomp::heap {

// Bytes the allocator's own record takes at the start of the region.
inline constexpr uint32_t instance_size = 160;
inline constexpr uint32_t fragment_header_size = 16;
inline constexpr uint32_t min_fragment_size = 32;
inline constexpr uint32_t num_bins = 32;

struct Diagnostics {
    uint32_t capacity = 0;
    uint32_t allocated = 0;
    uint32_t peak_allocated = 0;
    uint32_t peak_request_size = 0;
    uint64_t oom_count = 0;
};

// What a call found wrong with the region's own bookkeeping (a block written after it was freed,
// the allocator's record overwritten). The call then reads and writes nothing at the offsets it
// was given and returns null or does nothing.
struct Fault {
    const char* what = nullptr;
};

// Sets up an allocator over [base, base + size). Null when base is null or not 16-byte aligned,
// or the region is too small (below 192 bytes); otherwise base.
void* init(void* base, size_t size);
// A block of at least `amount` bytes, or null (also for 0).
void* allocate(void* instance, size_t amount);
void* allocate(void* instance, size_t amount, Fault& fault);
// Returns a block; null is ignored.
void free(void* instance, void* block);
void free(void* instance, void* block, Fault& fault);
// Whether `block` is a block this instance handed out and has not taken back (for callers that
// get addresses from outside).
bool is_allocated_block(const void* instance, const void* block);
bool invariants_hold(const void* instance);
Diagnostics get_diagnostics(const void* instance);

}  // namespace recomp::heap

#endif
