// Host state of game threads, kept in a host table. A guest thread record holds only a handle
// (slot index and generation), so a damaged or stale record can never make the emulation follow
// a host pointer: every lookup checks the index, the generation and the owning record.
#ifndef N64OS_THREAD_TABLE_H
#define N64OS_THREAD_TABLE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fiber.h"
#include "n64os/threads.h"

namespace n64os::detail {

// A game thread runs on a fiber of the processor's host thread. Apart from the atomics, the
// fields are touched only on that host thread once the thread has been created.
struct ThreadContext {
    int32_t record = 0;   // guest address of the OSThread
    uint32_t handle = 0;  // what the record's context word holds while the thread lives
    uint8_t* rdram = nullptr;
    int32_t entry = 0;
    int32_t argument = 0;
    std::unique_ptr<Fiber> fiber;
    std::string name;  // the host thread carries it while the thread runs
    std::atomic<bool> started{false};
    // Where the fiber goes when it ends: the thread that destroyed it, or the processor's loop.
    ThreadContext* resume_after_end = nullptr;
    std::atomic<bool> ended{false};     // its last switch is under way: never switched to again
    std::atomic<bool> finished{false};  // off its stack: the context may be freed
    std::vector<LocalValue> locals;     // its GameThreadLocal copies, by key

    ThreadContext() = default;
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
    ~ThreadContext() {
        for (LocalValue& v : locals)
            if (v.value != nullptr) v.destroy(v.value);
    }
};

class ThreadTable {
public:
    static constexpr uint32_t capacity = 4096;

    ThreadTable();

    // A new context for the record, or null when the table is full.
    ThreadContext* allocate(int32_t record);
    // The live context with this handle that belongs to `record`, or null.
    ThreadContext* find(uint32_t handle, int32_t record);
    // Like find, but null for a context whose fiber has ended.
    ThreadContext* find_running(uint32_t handle, int32_t record);
    // Frees a context whose fiber has finished; its handle becomes stale.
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
