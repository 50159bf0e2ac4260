#pragma once

// The cursors of a ring of slots handed from one producer thread to one consumer thread (the
// workload ring and the present ring). The producer fills the slot under `write` and hands it
// over; the consumer takes slots in order from `read` and releases each when done with it, which
// moves `barrier`. The producer never moves onto `barrier`: a slot stays the consumer's until
// released, and `kept` slots more after that (the render thread still reads the workload it
// released last as the previous game frame).
//
// While the ring is closed (its consumer never started, or stopped) a hand-over releases the slot
// at once, so the producer never waits for a consumer that is not there.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Prism {

class SingleProducerRing {
  public:
    // `open` is the consumer's running flag; the ring only reads it.
    SingleProducerRing(uint32_t slotCount, uint32_t keptSlots, const std::atomic<bool> &consumerOpen)
        : count(slotCount), kept(keptSlots), open(consumerOpen), barrier(initialBarrier()) {}

  private:
    // Before the cursors: `barrier` starts from them.
    const uint32_t count;
    const uint32_t kept;
    const std::atomic<bool> &open;
    std::condition_variable condition;

  public:
    SingleProducerRing(const SingleProducerRing &) = delete;
    SingleProducerRing &operator=(const SingleProducerRing &) = delete;

    // Guards the three cursors; tests read them under it.
    std::mutex mutex;
    uint32_t read = 0;
    // Written only by the producer (under the mutex), so the producer reads it without.
    uint32_t write = 0;
    uint32_t barrier;

    uint32_t next(uint32_t slot) const { return (slot + 1) % count; }
    uint32_t previousWrite() const { return (write + count - 1) % count; }

    // Producer: hands the slot under `write` over. A busy spin while the next slot is the
    // barrier: the producer goes on the moment the consumer frees a slot. It ends too when the
    // ring closes, since no consumer will free one then.
    void handOver() {
        const uint32_t following = next(write);
        for (;;) {
            std::lock_guard lock(mutex);
            if (barrier != following || !open) break;
        }
        {
            std::lock_guard lock(mutex);
            write = following;
            if (!open) {
                // No consumer takes it: released at once.
                read = following;
                barrier = (following + count - kept) % count;
            }
        }
        condition.notify_all();
    }

    // Producer: the consumer takes the newest written slot again.
    void repeatLast() {
        {
            std::lock_guard lock(mutex);
            read = previousWrite();
        }
        condition.notify_all();
    }

    // Consumer: waits for a slot; false once the ring is closed. `newerWaiting` says whether a
    // later slot was already handed over behind it.
    bool take(uint32_t &slot, bool &newerWaiting) {
        std::unique_lock lock(mutex);
        condition.wait(lock, [&] { return read != write || !open; });
        if (!open) return false;
        slot = read;
        newerWaiting = write != next(slot);
        read = next(slot);
        return true;
    }

    bool take(uint32_t &slot) {
        bool newerWaiting = false;
        return take(slot, newerWaiting);
    }

    // Consumer: frees the oldest slot it holds.
    void release() {
        std::lock_guard lock(mutex);
        barrier = next(barrier);
    }

    // Whether a handed-over slot waits for the consumer.
    bool hasUnread() {
        std::lock_guard lock(mutex);
        return read != write;
    }

    // Wakes a waiting consumer so it sees the ring closed. The flag is published under the
    // mutex, so the consumer cannot miss it between its test and its wait.
    void wakeConsumer() {
        { std::lock_guard lock(mutex); }
        condition.notify_all();
    }

    // Only while no consumer runs.
    void reset() {
        std::lock_guard lock(mutex);
        read = write = 0;
        barrier = initialBarrier();
    }

  private:
    uint32_t initialBarrier() const { return (count - kept) % count; }
};

} // namespace Prism
