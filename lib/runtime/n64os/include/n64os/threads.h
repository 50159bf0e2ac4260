// Game threads: every console thread the game creates runs on a fiber (a stack of its own) of one
// host thread, the processor; exactly one of them runs translated code at a time, handing the
// processor over by priority. A hand-over is a switch between fibers, as cheap on a busy host as
// on an idle one.
//
// Thread records (OSThread) and thread queues live in guest memory in the console's layout. The
// host state of a thread lives in a host table; the record holds only a checked handle (index and
// generation) in its context word, 0 once the thread has ended or been destroyed.
#ifndef N64OS_THREADS_H
#define N64OS_THREADS_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace n64os {

// Thrown into a game thread's host stack to end it; caught only by the thread's host function
// (and by the runtime around the entry code).
class thread_terminated : public std::exception {
public:
    const char* what() const noexcept override { return "game thread terminated"; }
};

enum class ThreadPriority : int32_t { Low = 0, Normal = 1, High = 2, VeryHigh = 3, Critical = 4 };

// Does nothing (host thread priorities are left to the system).
void set_native_thread_priority(ThreadPriority priority);
// Names the calling host thread (the kernel keeps the first 15 characters).
void set_native_thread_name(const std::string& name);

namespace threads {
struct callbacks_t {
    // Name for the host thread of the game thread whose record is at guest address `thread`.
    std::string (*get_game_thread_name)(const uint8_t* rdram, int32_t thread) = nullptr;
};
void set_callbacks(const callbacks_t& callbacks);
// The callback's result, or "Game Thread " followed by the decimal id.
std::string get_game_thread_name(const uint8_t* rdram, int32_t thread);
}  // namespace threads

// What a game thread runs: builds the thread's register record (sp, a0) and calls the translated
// entry found with get_function. The runtime installs its run_thread_function here before any
// game thread is created; creating a thread without a body is a fatal error.
using thread_body_t = void (*)(uint8_t* rdram, uint64_t entry, uint64_t stack_pointer, uint64_t argument);
void set_thread_body(thread_body_t body);

// Console thread operations (guest addresses as int32; a thread of 0 means the caller).
void osCreateThread(uint8_t* rdram, int32_t thread, int32_t id, int32_t entry, int32_t arg,
                    int32_t stack_top, int32_t priority);
void osStartThread(uint8_t* rdram, int32_t thread);
void osStopThread(uint8_t* rdram, int32_t thread);
void osDestroyThread(uint8_t* rdram, int32_t thread);
void osSetThreadPri(uint8_t* rdram, int32_t thread, int32_t priority);
int32_t osGetThreadPri(uint8_t* rdram, int32_t thread);
int32_t osGetThreadId(uint8_t* rdram, int32_t thread);

// The idle loop of a thread with nothing left to do: waits for external messages, delivers them,
// and hands over when that made a higher-priority thread runnable. Never returns.
[[noreturn]] void pause_self(uint8_t* rdram);
// One pass of that loop; the 1 ms form waits at most 1 ms for a message.
void yield_self(uint8_t* rdram);
void yield_self_1ms(uint8_t* rdram);

// Guest address of the calling game thread's record; 0 on every other host thread.
int32_t this_thread();
bool is_game_thread();
bool is_entrypoint_thread();
// Marks the calling host thread as the entry thread (runs the game's boot code, has no record).
void set_entrypoint_thread();

namespace detail {
struct LocalValue {
    void* value = nullptr;
    void (*destroy)(void*) = nullptr;
};
size_t new_local_key();
// The running game thread's value for `key`; on other host threads the host thread's own.
LocalValue& local_value(size_t key);
}  // namespace detail

// State of which each game thread has its own copy, for what must outlive a call that can hand
// the processor over (game threads share one host thread, so thread_local is shared by them).
// Host threads that are no game threads each have their own copy too. A copy is made on first
// use and freed with its thread.
template <typename T>
class GameThreadLocal {
public:
    GameThreadLocal() : key_(detail::new_local_key()) {}
    GameThreadLocal(const GameThreadLocal&) = delete;
    GameThreadLocal& operator=(const GameThreadLocal&) = delete;

    T& get() {
        detail::LocalValue& v = detail::local_value(key_);
        if (v.value == nullptr) {
            v.value = new T();
            v.destroy = [](void* p) { delete static_cast<T*>(p); };
        }
        return *static_cast<T*>(v.value);
    }

private:
    size_t key_;
};

// Scheduling primitives (the running queue is queue -1).
inline constexpr int32_t running_queue = -1;
void schedule_running_thread(uint8_t* rdram, int32_t thread);
void check_running_queue(uint8_t* rdram);
void resume_thread_and_wait(uint8_t* rdram, int32_t thread);
void run_next_thread_and_wait(uint8_t* rdram);

void thread_queue_insert(uint8_t* rdram, int32_t queue, int32_t thread);
int32_t thread_queue_pop(uint8_t* rdram, int32_t queue);
bool thread_queue_remove(uint8_t* rdram, int32_t queue, int32_t thread);
bool thread_queue_empty(uint8_t* rdram, int32_t queue);
int32_t thread_queue_peek(uint8_t* rdram, int32_t queue);

// Starts the thread cleaner, which joins ended game threads and frees their host state.
void init_thread_cleanup();
// Shutdown: ends every game thread (threads waiting for the processor unwind at once; the one
// holding it unwinds at its next OS call), joins them and the cleaner. Returns false when some
// game thread did not end within `timeout` (it may still touch guest memory, which must then
// stay mapped).
bool join_thread_cleaner_thread(std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Number of game threads whose host thread has not been joined yet.
size_t live_game_thread_count();

}  // namespace n64os

#endif
