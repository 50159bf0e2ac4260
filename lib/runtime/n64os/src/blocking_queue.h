// A multi-producer queue whose consumers can block (with or without a limit on the monotonic
// clock). Waiters also wake when the queue is closed.
#ifndef N64OS_BLOCKING_QUEUE_H
#define N64OS_BLOCKING_QUEUE_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace n64os::detail {

template <typename T>
class BlockingQueue {
public:
    void push(T value) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(value));
            count_.store(items_.size(), std::memory_order_release);
        }
        ready_.notify_one();
    }

    // A lock-free look: false means something was pushed and may not have been taken yet.
    bool probably_empty() const { return count_.load(std::memory_order_acquire) == 0; }

    std::optional<T> try_pop() {
        std::lock_guard lock(mutex_);
        return pop_locked();
    }

    // Waits until an item arrives or the queue is closed.
    std::optional<T> wait_pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !items_.empty() || closed_; });
        return pop_locked();
    }

    // Waits at most `timeout` (monotonic clock).
    std::optional<T> wait_pop_for(std::chrono::nanoseconds timeout) {
        std::unique_lock lock(mutex_);
        ready_.wait_until(lock, std::chrono::steady_clock::now() + timeout,
                          [&] { return !items_.empty() || closed_; });
        return pop_locked();
    }

    // Wakes every waiter; waits return at once while the queue stays closed.
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }
    void reopen() {
        std::lock_guard lock(mutex_);
        closed_ = false;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
        count_.store(0, std::memory_order_release);
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    std::optional<T> pop_locked() {
        if (items_.empty()) return std::nullopt;
        T value = std::move(items_.front());
        items_.pop_front();
        count_.store(items_.size(), std::memory_order_release);
        return value;
    }

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> items_;
    bool closed_ = false;
    std::atomic<size_t> count_{0};
};

}  // namespace n64os::detail

#endif
