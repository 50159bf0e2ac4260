/*
 * Owns the host contexts of game threads in a fixed set of slots and turns guest-held handles back
 * into pointers. Allocation takes a slot from the free list and builds a handle from its index and
 * generation; release bumps the generation, so old handles stop matching. One mutex guards the
 * slots, the free list and the count, but returned pointers outlive the lock and stay valid only
 * until release.
 */
#include "thread_table.h"

namespace n64os::detail {

ThreadTable::ThreadTable() : slots_(capacity) {
    free_.reserve(capacity);
    // Pushed in descending order so that back() yields slot 0 first.
    for (uint32_t i = capacity; i-- > 0;) free_.push_back(i);
}

ThreadContext* ThreadTable::allocate(int32_t record) {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return nullptr;
    uint32_t index = free_.back();
    free_.pop_back();
    Slot& slot = slots_[index];
    slot.context = std::make_unique<ThreadContext>();
    slot.context->record = record;
    // Generation in the high half, slot in the low half: generation 3 in slot 5 gives 0x00030005.
    slot.context->handle = (uint32_t{slot.generation} << 16) | index;
    ++used_;
    return slot.context.get();
}

ThreadContext* ThreadTable::find(uint32_t handle, int32_t record) {
    std::lock_guard lock(mutex_);
    return find_locked(handle, record);
}

ThreadContext* ThreadTable::find_running(uint32_t handle, int32_t record) {
    std::lock_guard lock(mutex_);
    ThreadContext* context = find_locked(handle, record);
    if (context == nullptr || context->ended.load(std::memory_order_acquire)) return nullptr;
    return context;
}

// The caller must hold mutex_, which is not recursive, so this does not lock it again.
ThreadContext* ThreadTable::find_locked(uint32_t handle, int32_t record) {
    uint32_t index = handle & 0xFFFFu;
    uint16_t generation = static_cast<uint16_t>(handle >> 16);
    if (handle == 0 || index >= capacity) return nullptr;
    Slot& slot = slots_[index];
    if (slot.generation != generation || !slot.context || slot.context->record != record) return nullptr;
    return slot.context.get();
}

void ThreadTable::release(ThreadContext* context) {
    std::lock_guard lock(mutex_);
    uint32_t index = context->handle & 0xFFFFu;
    // A context that does not own the slot its handle names is ignored, so the free list gains no
    // duplicate index.
    if (index >= capacity || slots_[index].context.get() != context) return;
    Slot& slot = slots_[index];
    slot.context.reset();
    // Generation 0 never names a live thread, so a handle is never 0.
    slot.generation = static_cast<uint16_t>(slot.generation + 1);
    // The 16-bit count wraps after 65535, so 0 is skipped and the next generation is 1.
    if (slot.generation == 0) slot.generation = 1;
    free_.push_back(index);
    --used_;
}

std::vector<ThreadContext*> ThreadTable::all() {
    std::lock_guard lock(mutex_);
    std::vector<ThreadContext*> out;
    for (auto& slot : slots_)
        if (slot.context) out.push_back(slot.context.get());
    return out;
}

size_t ThreadTable::size() {
    std::lock_guard lock(mutex_);
    // Ended threads still count until their context is released.
    return used_;
}

ThreadTable& thread_table() {
    // Never destroyed: a library that calls exit() from another thread (Xlib on a lost display)
    // must not meet joinable threads in static destructors.
    static ThreadTable& table = *new ThreadTable;
    return table;
}

}  // namespace n64os::detail
