#include "n64os/threads.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "blocking_queue.h"
#include "guest_records.h"
#include "lifecycle_internal.h"
#include "n64os/error_handling.h"
#include "n64os/lifecycle.h"
#include "n64os/messages.h"
#include "thread_table.h"

namespace n64os {

namespace {

using detail::ThreadContext;
using detail::thread_table;
namespace rec = guest::thread_record;

// Head word of the running queue (queue -1). Touched only by the game thread holding the
// processor.
int32_t running_queue_impl = 0;

thread_local int32_t thread_self = 0;
thread_local bool game_thread = false;
thread_local bool entrypoint_thread = false;
thread_local ThreadContext* self_context = nullptr;

threads::callbacks_t thread_callbacks{};
std::atomic<thread_body_t> thread_body{nullptr};

// Never destroyed, like the other process-lifetime queues.
detail::BlockingQueue<ThreadContext*>& deleted_threads = *new detail::BlockingQueue<ThreadContext*>;
// Never destroyed: an exit() from another thread must not meet a joinable thread.
std::thread& cleaner_thread = *new std::thread;

// A thread queue longer than this is a damaged chain (a loop in guest memory).
constexpr int max_queue_walk = 1 << 16;

[[noreturn]] void queue_damaged(int32_t queue) {
    char text[96];
    std::snprintf(text, sizeof(text), "Thread queue at 0x%08X is damaged (its chain does not end)",
                  static_cast<uint32_t>(queue));
    throw std::runtime_error(text);
}

int32_t priority_of(const uint8_t* rdram, int32_t thread) { return guest::load_s32(rdram, guest::field(thread, rec::priority)); }

uint32_t handle_word(const uint8_t* rdram, int32_t thread) {
    return guest::load_u32(rdram, guest::field(thread, rec::context));
}

void set_handle_word(uint8_t* rdram, int32_t thread, uint32_t handle) {
    guest::store_u32(rdram, guest::field(thread, rec::context), handle);
    guest::store_u32(rdram, guest::field(thread, rec::context + 4), 0);
}

// Link word that precedes `prev` in queue q: the head word for prev 0, else prev's next field.
int32_t read_link(const uint8_t* rdram, int32_t queue, int32_t prev) {
    if (prev != 0) return guest::load_s32(rdram, guest::field(prev, rec::next));
    if (queue == running_queue) return running_queue_impl;
    return guest::load_s32(rdram, queue);
}

void write_link(uint8_t* rdram, int32_t queue, int32_t prev, int32_t value) {
    if (prev != 0) {
        guest::store_s32(rdram, guest::field(prev, rec::next), value);
    } else if (queue == running_queue) {
        running_queue_impl = value;
    } else {
        guest::store_s32(rdram, queue, value);
    }
}

ThreadContext* context_of(const uint8_t* rdram, int32_t thread) {
    if (thread == 0) return nullptr;
    return thread_table().find(handle_word(rdram, thread), thread);
}

// Ends the caller when the runtime is shutting down.
void check_exit() {
    if (exit_requested()) throw thread_terminated();
}

// Waits for the processor. A thread destroyed (or a runtime that exited) meanwhile unwinds.
void wait_for_processor(const uint8_t* rdram) {
    ThreadContext* self = self_context;
    if (self == nullptr) throw std::runtime_error("A thread without a game-thread context waited for the processor");
    self->running.wait();
    if (exit_requested()) throw thread_terminated();
    if (handle_word(rdram, self->record) != self->handle) throw thread_terminated();
}

// Posts the thread's permission to run; false when the record names no live thread.
bool post_thread(const uint8_t* rdram, int32_t thread) {
    if (thread != 0 && thread_table().signal(handle_word(rdram, thread), thread)) return true;
    // Shutdown ends threads under the running one: that is no damage to report.
    if (exit_requested()) return false;
    std::fprintf(stderr, "[WARN] Thread 0x%08X has no live host thread; not resumed\n", static_cast<uint32_t>(thread));
    return false;
}

void run_next_thread(uint8_t* rdram) {
    for (;;) {
        int32_t next = thread_queue_pop(rdram, running_queue);
        if (next == 0) {
            // The shutdown may have ended the others while this thread held the processor: it
            // unwinds as they did.
            check_exit();
            throw std::runtime_error("No threads left to run!\n");
        }
        if (post_thread(rdram, next)) return;
    }
}

bool is_self(int32_t thread) { return thread == 0 || thread == thread_self; }

void thread_main(uint8_t* rdram, int32_t thread, int32_t entry, int32_t arg, ThreadContext* context) {
    thread_self = thread;
    game_thread = true;
    entrypoint_thread = false;
    self_context = context;
    set_native_thread_name(threads::get_game_thread_name(rdram, thread));
    context->initialized.signal();

    try {
        try {
            wait_for_processor(rdram);
            thread_body_t body = thread_body.load();
            if (body == nullptr) throw std::runtime_error("No game thread body registered");
            uint32_t sp = guest::load_u32(rdram, guest::field(thread, rec::stack_pointer));
            body(rdram, static_cast<uint64_t>(static_cast<int64_t>(entry)),
                 static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(sp))),
                 static_cast<uint64_t>(static_cast<int64_t>(arg)));
        } catch (const thread_terminated&) {
        }
        // Ended by returning or by destroying itself: it holds the processor and passes it on.
        // A thread destroyed by another one, or ended by the shutdown, does not hold it.
        if (!exit_requested() && handle_word(rdram, thread) == context->handle) {
            set_handle_word(rdram, thread, 0);
            run_next_thread(rdram);
        }
    } catch (const thread_terminated&) {
    } catch (const std::exception& e) {
        char text[512];
        std::snprintf(text, sizeof(text), "Fatal error in game thread 0x%08X: %s", static_cast<uint32_t>(thread),
                      e.what());
        error_handling::message_box(text);
        error_handling::quick_exit(__FILE__, __LINE__, __func__, 1);
    }
    context->finished.store(true, std::memory_order_release);
    deleted_threads.push(context);
}

void join_and_release(ThreadContext* context) {
    if (context->host_thread.joinable()) context->host_thread.join();
    thread_table().release(context);
}

void cleaner_main() {
    set_native_thread_name("Thread Cleaner");
    while (!exit_requested()) {
        auto context = deleted_threads.wait_pop_for(std::chrono::milliseconds(10));
        if (context) join_and_release(*context);
    }
}

}  // namespace

void set_native_thread_priority(ThreadPriority) {}

void set_native_thread_name(const std::string& name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

namespace threads {
void set_callbacks(const callbacks_t& callbacks) { thread_callbacks = callbacks; }

std::string get_game_thread_name(const uint8_t* rdram, int32_t thread) {
    if (thread_callbacks.get_game_thread_name != nullptr) return thread_callbacks.get_game_thread_name(rdram, thread);
    return "Game Thread " + std::to_string(guest::load_s32(rdram, guest::field(thread, rec::id)));
}
}  // namespace threads

void set_thread_body(thread_body_t body) { thread_body.store(body); }

int32_t this_thread() { return thread_self; }
bool is_game_thread() { return game_thread; }
bool is_entrypoint_thread() { return entrypoint_thread; }

void set_entrypoint_thread() {
    game_thread = true;
    entrypoint_thread = true;
}

void thread_queue_insert(uint8_t* rdram, int32_t queue, int32_t thread) {
    int32_t priority = priority_of(rdram, thread);
    int32_t prev = 0;
    int32_t current = read_link(rdram, queue, 0);
    for (int steps = 0; current != 0 && priority_of(rdram, current) > priority; ++steps) {
        if (steps >= max_queue_walk) queue_damaged(queue);
        prev = current;
        current = read_link(rdram, queue, prev);
    }
    guest::store_s32(rdram, guest::field(thread, rec::next), current);
    write_link(rdram, queue, prev, thread);
    guest::store_s32(rdram, guest::field(thread, rec::queue), queue);
}

int32_t thread_queue_pop(uint8_t* rdram, int32_t queue) {
    int32_t head = read_link(rdram, queue, 0);
    if (head == 0) return 0;
    write_link(rdram, queue, 0, guest::load_s32(rdram, guest::field(head, rec::next)));
    guest::store_s32(rdram, guest::field(head, rec::queue), 0);
    return head;
}

bool thread_queue_remove(uint8_t* rdram, int32_t queue, int32_t thread) {
    if (queue == 0) return false;
    int32_t prev = 0;
    int32_t current = read_link(rdram, queue, 0);
    for (int steps = 0; current != 0; ++steps) {
        if (steps >= max_queue_walk) queue_damaged(queue);
        if (current == thread) {
            write_link(rdram, queue, prev, guest::load_s32(rdram, guest::field(thread, rec::next)));
            // A removed thread is on no queue: a later removal or re-sort cannot re-link it.
            guest::store_s32(rdram, guest::field(thread, rec::queue), 0);
            return true;
        }
        prev = current;
        current = read_link(rdram, queue, prev);
    }
    return false;
}

bool thread_queue_empty(uint8_t* rdram, int32_t queue) { return read_link(rdram, queue, 0) == 0; }
int32_t thread_queue_peek(uint8_t* rdram, int32_t queue) { return read_link(rdram, queue, 0); }

void schedule_running_thread(uint8_t* rdram, int32_t thread) {
    thread_queue_insert(rdram, running_queue, thread);
    guest::store_u16(rdram, guest::field(thread, rec::state), 1);
}

void resume_thread_and_wait(uint8_t* rdram, int32_t thread) {
    // A stale record: hand over through the running queue instead (the caller is on it).
    if (!post_thread(rdram, thread)) run_next_thread(rdram);
    wait_for_processor(rdram);
}

void run_next_thread_and_wait(uint8_t* rdram) {
    run_next_thread(rdram);
    wait_for_processor(rdram);
}

void check_running_queue(uint8_t* rdram) {
    // The entry thread has no record and never takes part in the hand-over.
    if (thread_self == 0) return;
    if (thread_queue_empty(rdram, running_queue)) return;
    int32_t head = thread_queue_peek(rdram, running_queue);
    if (priority_of(rdram, head) <= priority_of(rdram, thread_self)) return;
    head = thread_queue_pop(rdram, running_queue);
    schedule_running_thread(rdram, thread_self);
    resume_thread_and_wait(rdram, head);
}

void osCreateThread(uint8_t* rdram, int32_t thread, int32_t id, int32_t entry, int32_t arg, int32_t stack_top,
                    int32_t priority) {
    check_exit();
    guest::store_s32(rdram, guest::field(thread, rec::priority), priority);
    guest::store_s32(rdram, guest::field(thread, rec::stack_pointer), guest::offset_address(stack_top, -16));
    guest::store_s32(rdram, guest::field(thread, rec::id), id);
    guest::store_s32(rdram, guest::field(thread, rec::next), 0);
    guest::store_s32(rdram, guest::field(thread, rec::queue), 0);
    guest::store_u16(rdram, guest::field(thread, rec::state), 0);

    ThreadContext* context = thread_table().allocate(thread);
    if (context == nullptr) throw std::runtime_error("Too many game threads");
    set_handle_word(rdram, thread, context->handle);
    context->host_thread = std::thread(thread_main, rdram, thread, entry, arg, context);
    context->initialized.wait();
}

void osStartThread(uint8_t* rdram, int32_t thread) {
    check_exit();
    ThreadContext* context = context_of(rdram, thread);
    // Ended or destroyed threads stay ended.
    if (context == nullptr) return;
    // A thread that runs, or already waits on a queue, is started: starting it again would link
    // it twice.
    if (thread == thread_self || guest::load_s32(rdram, guest::field(thread, rec::queue)) != 0) return;

    if (thread_self != 0) {
        schedule_running_thread(rdram, thread);
        check_running_queue(rdram);
    } else {
        guest::store_u16(rdram, guest::field(thread, rec::state), 1);
        thread_table().signal(context->handle, thread);
    }
}

void osStopThread(uint8_t* rdram, int32_t thread) {
    check_exit();
    if (!is_self(thread) || thread_self == 0) return;
    run_next_thread_and_wait(rdram);
}

void osDestroyThread(uint8_t* rdram, int32_t thread) {
    check_exit();
    if (is_self(thread)) {
        if (thread_self == 0) return;
        throw thread_terminated();
    }
    uint32_t handle = handle_word(rdram, thread);
    bool live = thread_table().find(handle, thread) != nullptr;
    if (guest::load_u16(rdram, guest::field(thread, rec::state)) != 0)
        thread_queue_remove(rdram, guest::load_s32(rdram, guest::field(thread, rec::queue)), thread);
    if (live) {
        set_handle_word(rdram, thread, 0);
        // Wakes the sleeping host thread, which sees its context gone and unwinds.
        thread_table().signal(handle, thread);
    }
}

void osSetThreadPri(uint8_t* rdram, int32_t thread, int32_t priority) {
    check_exit();
    if (thread == 0) {
        if (thread_self == 0) return;
        if (priority_of(rdram, thread_self) == priority) return;
        guest::store_s32(rdram, guest::field(thread_self, rec::priority), priority);
        check_running_queue(rdram);
        return;
    }
    // Priority changes of ended threads are ignored.
    if (thread != thread_self && context_of(rdram, thread) == nullptr) return;
    if (priority_of(rdram, thread) == priority) return;
    guest::store_s32(rdram, guest::field(thread, rec::priority), priority);
    if (thread != thread_self && guest::load_u16(rdram, guest::field(thread, rec::state)) != 0) {
        int32_t queue = guest::load_s32(rdram, guest::field(thread, rec::queue));
        if (thread_queue_remove(rdram, queue, thread)) thread_queue_insert(rdram, queue, thread);
    }
    check_running_queue(rdram);
}

int32_t osGetThreadPri(uint8_t* rdram, int32_t thread) {
    if (thread == 0) thread = thread_self;
    if (thread == 0) return 0;
    return priority_of(rdram, thread);
}

int32_t osGetThreadId(uint8_t* rdram, int32_t thread) {
    if (thread == 0) thread = thread_self;
    if (thread == 0) return 0;
    return guest::load_s32(rdram, guest::field(thread, rec::id));
}

namespace {
// One pass of the idle loop: wait for external messages and hand over if that made a
// higher-priority thread runnable. The caller stays on the running queue.
void idle_pass(uint8_t* rdram, bool timed) {
    check_exit();
    if (timed) {
        wait_for_external_message_timed(rdram, 1);
    } else {
        wait_for_external_message(rdram);
    }
    check_exit();
    if (thread_self == 0 || thread_queue_empty(rdram, running_queue)) return;
    int32_t head = thread_queue_peek(rdram, running_queue);
    if (priority_of(rdram, head) <= priority_of(rdram, thread_self)) return;
    head = thread_queue_pop(rdram, running_queue);
    schedule_running_thread(rdram, thread_self);
    resume_thread_and_wait(rdram, head);
}
}  // namespace

void pause_self(uint8_t* rdram) {
    for (;;) idle_pass(rdram, false);
}

void yield_self(uint8_t* rdram) { idle_pass(rdram, false); }
void yield_self_1ms(uint8_t* rdram) { idle_pass(rdram, true); }

void init_thread_cleanup() {
    if (!cleaner_thread.joinable()) cleaner_thread = std::thread(cleaner_main);
}

bool join_thread_cleaner_thread(std::chrono::milliseconds timeout) {
    // Shutting down: make sure every waiting game thread sees the exit flag.
    request_exit();
    if (cleaner_thread.joinable()) cleaner_thread.join();
    deleted_threads.clear();

    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool all_ended = true;
    for (ThreadContext* context : thread_table().all()) {
        // Wakes a thread waiting for the processor; it sees the exit flag and unwinds. The thread
        // holding the processor unwinds at its next OS call.
        context->running.post();
        while (!context->finished.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (context->finished.load(std::memory_order_acquire)) {
            join_and_release(context);
        } else {
            all_ended = false;
            std::fprintf(stderr, "[WARN] Game thread 0x%08X did not end at shutdown\n",
                         static_cast<uint32_t>(context->record));
            // It may still run translated code: leave its host state alive and let it go.
            context->host_thread.detach();
        }
    }
    deleted_threads.clear();
    return all_ended;
}

size_t live_game_thread_count() { return thread_table().size(); }

void detail::wake_threads_for_exit() { deleted_threads.close(); }

void detail::reset_threads() {
    running_queue_impl = 0;
    deleted_threads.clear();
    deleted_threads.reopen();
    thread_self = 0;
    game_thread = false;
    entrypoint_thread = false;
    self_context = nullptr;
}

}  // namespace n64os
