// Host state of game threads, kept in a host table. A guest thread record holds only a handle
// (slot index and generation), so a damaged or stale record can never make the emulation follow
// a host pointer: every lookup checks the index, the generation and the owning record.
#ifndef N64OS_THREAD_TABLE_H
#define N64OS_THREAD_TABLE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lightweight_semaphore.h"
#include "processor_permit.h"

namespace n64os::detail {

struct ThreadContext {
    int32_t record = 0;   // guest address of the OSThread
    uint32_t handle = 0;  // what the record's context word holds while the thread lives
    std::thread host_thread;
    ProcessorPermit running;              // permission to run translated code
    LightweightSemaphore initialized{0};  // posted once by the new host thread
    std::atomic<bool> finished{false};    // the host thread function has returned
};

class ThreadTable {
public:
    static constexpr uint32_t capacity = 4096;

    ThreadTable();

    // A new context for the record, or null when the table is full.
    ThreadContext* allocate(int32_t record);
    // The live context with this handle that belongs to `record`, or null.
    ThreadContext* find(uint32_t handle, int32_t record);
    // Posts the permission to run of the live context with this handle that belongs to `record`;
    // false when there is none. Done under the table's lock, so that the cleaner cannot free a
    // context while its semaphore is being posted.
    bool signal(uint32_t handle, int32_t record);
    // Frees a context whose host thread has been joined; its handle becomes stale.
    void release(ThreadContext* context);
    std::vector<ThreadContext*> all();
    size_t size();

private:
    struct Slot {
        std::unique_ptr<ThreadContext> context;
        uint16_t generation = 1;
    };
    std::mutex mutex_;
    ThreadContext* find_locked(uint32_t handle, int32_t record);

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t used_ = 0;
};

ThreadTable& thread_table();

}  // namespace n64os::detail

#endif
