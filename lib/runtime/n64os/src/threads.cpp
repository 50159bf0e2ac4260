#include "n64os/threads.h"

#include <pthread.h>
#include <sys/prctl.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "blocking_queue.h"
#include "fiber.h"
#include "guest_records.h"
#include "lifecycle_internal.h"
#include "n64os/error_handling.h"
#include "n64os/lifecycle.h"
#include "n64os/messages.h"
#include "thread_start.h"
#include "thread_table.h"

namespace n64os {

namespace {

using detail::Fiber;
using detail::ThreadContext;
using detail::thread_table;
namespace rec = guest::thread_record;

// Head word of the running queue (queue -1). Touched only by the game thread holding the
// processor.
int32_t running_queue_impl = 0;

// The game thread running on this host thread: set on the processor's host thread while a
// fiber runs, null on every other host thread and in the processor's own loop.
thread_local ThreadContext* current = nullptr;
thread_local bool entrypoint_thread = false;

// The processor: one host thread that runs every game thread, each on a fiber of its own. A
// hand-over is a switch between fibers; only one game thread can run at a time. The host
// thread's own context runs the loop that starts the first thread, reaps ended ones and, at
// shutdown, unwinds the rest.
struct Processor {
    std::mutex mutex;
    std::condition_variable wake;
    bool started = false;
    bool cleaner_stopped = false;        // shutdown: nothing frees contexts behind the loop's back
    std::atomic<bool> done{false};       // the loop has ended every fiber
};
Processor& processor() {
    static Processor& p = *new Processor;
    return p;
}
// Never destroyed, like the cleaner.
std::thread& processor_thread = *new std::thread;

// Touched only on the processor's host thread.
Fiber* home = nullptr;                    // the loop's context
ThreadContext* pending = nullptr;         // posted: runs at the next wait for the processor
ThreadContext* ended_context = nullptr;   // ended fiber, reaped by whoever it switched to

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

int32_t thread_self() { return current != nullptr ? current->record : 0; }

// Ends the caller when the runtime is shutting down.
void check_exit() {
    if (exit_requested()) throw thread_terminated();
}

// The kernel keeps 15 characters. One system call, so that a hand-over stays cheap.
void name_host_thread(const std::string& name) { prctl(PR_SET_NAME, name.c_str(), 0, 0, 0); }

// Called first by every context that lands from a switch.
void reap_ended() {
    ThreadContext* context = ended_context;
    if (context == nullptr) return;
    ended_context = nullptr;
    context->finished.store(true, std::memory_order_release);
    // At shutdown the contexts are freed by the shutdown itself.
    if (!exit_requested()) deleted_threads.push(context);
}

// Runs `to` on this host thread (from a game thread, or from the loop when `from` is null);
// returns when something switches back.
void switch_to_thread(ThreadContext* from, ThreadContext* to) {
    to->started = true;
    Fiber::switch_to(from != nullptr ? *from->fiber : *home, *to->fiber);
    current = from;
    reap_ended();
    if (from != nullptr) name_host_thread(from->name);
}

// Waits for the processor. A thread destroyed (or a runtime that exited) meanwhile unwinds.
void wait_for_processor(const uint8_t* rdram) {
    ThreadContext* self = current;
    if (self == nullptr) throw std::runtime_error("A thread without a game-thread context waited for the processor");
    ThreadContext* next = pending;
    pending = nullptr;
    if (next == nullptr) {
        // Nothing posted: the loop waits for the shutdown, which ends this thread.
        Fiber::switch_to(*self->fiber, *home);
        current = self;
        reap_ended();
        name_host_thread(self->name);
    } else if (next != self) {
        switch_to_thread(self, next);
    }
    if (exit_requested()) throw thread_terminated();
    if (handle_word(rdram, self->record) != self->handle) throw thread_terminated();
}

// Posts the thread's permission to run; false when the record names no live thread.
bool post_thread(const uint8_t* rdram, int32_t thread) {
    ThreadContext* context = thread != 0 ? thread_table().find_running(handle_word(rdram, thread), thread) : nullptr;
    if (context != nullptr) {
        pending = context;
        return true;
    }
    // Shutdown ends threads under the running one: that is no damage to report.
    if (exit_requested()) return false;
    std::fprintf(stderr, "[WARN] Thread 0x%08X is no live game thread; not resumed\n", static_cast<uint32_t>(thread));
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

bool is_self(int32_t thread) { return thread == 0 || thread == thread_self(); }

[[noreturn]] void end_fiber(ThreadContext* context) {
    ThreadContext* to = context->resume_after_end;
    context->ended.store(true, std::memory_order_release);
    ended_context = context;
    current = nullptr;
    Fiber::finish(*context->fiber, to != nullptr ? *to->fiber : *home);
}

void thread_main(void* argument) {
    auto* context = static_cast<ThreadContext*>(argument);
    uint8_t* rdram = context->rdram;
    const int32_t thread = context->record;
    current = context;
    reap_ended();
    try {
        context->name = threads::get_game_thread_name(rdram, thread);
        name_host_thread(context->name);
        try {
            // Started, or resumed only to end: destroyed before it ran, or the shutdown.
            if (exit_requested() || handle_word(rdram, thread) != context->handle) throw thread_terminated();
            thread_body_t body = thread_body.load();
            if (body == nullptr) throw std::runtime_error("No game thread body registered");
            uint32_t sp = guest::load_u32(rdram, guest::field(thread, rec::stack_pointer));
            body(rdram, static_cast<uint64_t>(static_cast<int64_t>(context->entry)),
                 static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(sp))),
                 static_cast<uint64_t>(static_cast<int64_t>(context->argument)));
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
    end_fiber(context);
}

// Ends every fiber still alive: each is resumed, sees the exit flag and unwinds on its own
// stack. Those that never ran have nothing to unwind.
void unwind_all() {
    Processor& p = processor();
    {
        // Until the cleaner has stopped it may free contexts this loop looks at.
        std::unique_lock lock(p.mutex);
        p.wake.wait(lock, [&] { return p.cleaner_stopped; });
    }
    for (ThreadContext* context : thread_table().all()) {
        if (context->ended.load(std::memory_order_acquire)) continue;
        if (!context->started) {
            context->ended.store(true, std::memory_order_release);
            context->finished.store(true, std::memory_order_release);
            continue;
        }
        context->resume_after_end = nullptr;
        switch_to_thread(nullptr, context);
    }
}

void processor_main(ThreadContext* first) {
    Processor& p = processor();
    Fiber own;
    home = &own;
    pending = first;
    // Every hand-over posts the next thread, so the loop runs only the first thread and the
    // ones that come after a thread ends. Nothing posted (nothing left to run, or the shutdown):
    // it waits for the shutdown.
    while (!exit_requested() && pending != nullptr) {
        ThreadContext* next = pending;
        pending = nullptr;
        if (next->ended.load(std::memory_order_acquire)) continue;
        switch_to_thread(nullptr, next);
    }
    pending = nullptr;
    {
        std::unique_lock lock(p.mutex);
        p.wake.wait(lock, [] { return exit_requested(); });
    }
    unwind_all();
    home = nullptr;
    p.done.store(true, std::memory_order_release);
}

// A start from a host thread that is no game thread (the entry code): the first one starts the
// processor; later ones reach the running game thread as an external message.
void start_from_host(ThreadContext* context) {
    Processor& p = processor();
    {
        std::lock_guard lock(p.mutex);
        if (!p.started) {
            p.started = true;
            processor_thread = std::thread([context] {
                set_native_thread_name("Game Processor");
                processor_main(context);
            });
            return;
        }
    }
    detail::post_thread_start(context->record);
}

void release_context(ThreadContext* context) { thread_table().release(context); }

void cleaner_main() {
    set_native_thread_name("Thread Cleaner");
    while (!exit_requested()) {
        auto context = deleted_threads.wait_pop_for(std::chrono::milliseconds(10));
        if (context) release_context(*context);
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

int32_t this_thread() { return thread_self(); }
bool is_game_thread() { return current != nullptr || entrypoint_thread; }
bool is_entrypoint_thread() { return entrypoint_thread; }

void set_entrypoint_thread() { entrypoint_thread = true; }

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
    if (thread_self() == 0) return;
    if (thread_queue_empty(rdram, running_queue)) return;
    int32_t head = thread_queue_peek(rdram, running_queue);
    if (priority_of(rdram, head) <= priority_of(rdram, thread_self())) return;
    head = thread_queue_pop(rdram, running_queue);
    schedule_running_thread(rdram, thread_self());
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
    context->rdram = rdram;
    context->entry = entry;
    context->argument = arg;
    try {
        context->fiber = std::make_unique<Fiber>(thread_main, context);
    } catch (const std::bad_alloc&) {
        thread_table().release(context);
        throw std::runtime_error("No memory for a game thread's stack");
    }
    set_handle_word(rdram, thread, context->handle);
}

void osStartThread(uint8_t* rdram, int32_t thread) {
    check_exit();
    ThreadContext* context = context_of(rdram, thread);
    // Ended or destroyed threads stay ended.
    if (context == nullptr) return;
    // A thread that runs, or already waits on a queue, is started: starting it again would link
    // it twice.
    if (thread == thread_self() || guest::load_s32(rdram, guest::field(thread, rec::queue)) != 0) return;

    if (thread_self() != 0) {
        schedule_running_thread(rdram, thread);
        check_running_queue(rdram);
    } else {
        guest::store_u16(rdram, guest::field(thread, rec::state), 1);
        start_from_host(context);
    }
}

void osStopThread(uint8_t* rdram, int32_t thread) {
    check_exit();
    if (!is_self(thread) || thread_self() == 0) return;
    run_next_thread_and_wait(rdram);
}

void osDestroyThread(uint8_t* rdram, int32_t thread) {
    check_exit();
    if (is_self(thread)) {
        if (thread_self() == 0) return;
        throw thread_terminated();
    }
    uint32_t handle = handle_word(rdram, thread);
    ThreadContext* victim = thread_table().find_running(handle, thread);
    if (guest::load_u16(rdram, guest::field(thread, rec::state)) != 0)
        thread_queue_remove(rdram, guest::load_s32(rdram, guest::field(thread, rec::queue)), thread);
    if (victim == nullptr) return;
    set_handle_word(rdram, thread, 0);
    // Resumed at once, it sees its context gone and unwinds on its own stack, then comes back
    // here. A host thread cannot switch fibers: a thread it destroys unwinds when next resumed.
    if (current == nullptr) return;
    victim->resume_after_end = current;
    switch_to_thread(current, victim);
}

void osSetThreadPri(uint8_t* rdram, int32_t thread, int32_t priority) {
    check_exit();
    if (thread == 0) {
        if (thread_self() == 0) return;
        if (priority_of(rdram, thread_self()) == priority) return;
        guest::store_s32(rdram, guest::field(thread_self(), rec::priority), priority);
        check_running_queue(rdram);
        return;
    }
    // Priority changes of ended threads are ignored.
    if (thread != thread_self() && context_of(rdram, thread) == nullptr) return;
    if (priority_of(rdram, thread) == priority) return;
    guest::store_s32(rdram, guest::field(thread, rec::priority), priority);
    if (thread != thread_self() && guest::load_u16(rdram, guest::field(thread, rec::state)) != 0) {
        int32_t queue = guest::load_s32(rdram, guest::field(thread, rec::queue));
        if (thread_queue_remove(rdram, queue, thread)) thread_queue_insert(rdram, queue, thread);
    }
    check_running_queue(rdram);
}

int32_t osGetThreadPri(uint8_t* rdram, int32_t thread) {
    if (thread == 0) thread = thread_self();
    if (thread == 0) return 0;
    return priority_of(rdram, thread);
}

int32_t osGetThreadId(uint8_t* rdram, int32_t thread) {
    if (thread == 0) thread = thread_self();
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
    if (thread_self() == 0 || thread_queue_empty(rdram, running_queue)) return;
    int32_t head = thread_queue_peek(rdram, running_queue);
    if (priority_of(rdram, head) <= priority_of(rdram, thread_self())) return;
    head = thread_queue_pop(rdram, running_queue);
    schedule_running_thread(rdram, thread_self());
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

    Processor& p = processor();
    {
        std::lock_guard lock(p.mutex);
        p.cleaner_stopped = true;
    }
    p.wake.notify_all();
    // The thread holding the processor unwinds at its next OS call; the processor then resumes
    // the others, which unwind at once.
    bool all_ended = true;
    if (processor_thread.joinable()) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!p.done.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        all_ended = p.done.load(std::memory_order_acquire);
        if (all_ended) {
            processor_thread.join();
        } else {
            // It may still run translated code: leave its host state alive and let it go.
            processor_thread.detach();
        }
    }
    for (ThreadContext* context : thread_table().all()) {
        if (all_ended) {
            release_context(context);
        } else if (!context->finished.load(std::memory_order_acquire)) {
            std::fprintf(stderr, "[WARN] Game thread 0x%08X did not end at shutdown\n",
                         static_cast<uint32_t>(context->record));
        }
    }
    deleted_threads.clear();
    return all_ended;
}

size_t live_game_thread_count() { return thread_table().size(); }

void detail::wake_threads_for_exit() {
    deleted_threads.close();
    Processor& p = processor();
    {
        std::lock_guard lock(p.mutex);
    }
    p.wake.notify_all();
}

namespace {
std::atomic<size_t> next_local_key{0};

// The copies of a host thread that is no game thread.
struct HostLocals {
    std::vector<detail::LocalValue> values;
    ~HostLocals() {
        for (detail::LocalValue& v : values)
            if (v.value != nullptr) v.destroy(v.value);
    }
};
thread_local HostLocals host_locals;
}  // namespace

size_t detail::new_local_key() { return next_local_key.fetch_add(1, std::memory_order_relaxed); }

detail::LocalValue& detail::local_value(size_t key) {
    std::vector<LocalValue>& values = current != nullptr ? current->locals : host_locals.values;
    if (key >= values.size()) values.resize(key + 1);
    return values[key];
}

void detail::start_posted_thread(uint8_t* rdram, int32_t thread) {
    // Ended or destroyed meanwhile, or already started by a game thread.
    if (context_of(rdram, thread) == nullptr) return;
    if (guest::load_s32(rdram, guest::field(thread, rec::queue)) != 0 || thread == thread_self()) return;
    schedule_running_thread(rdram, thread);
}

void detail::reset_threads() {
    running_queue_impl = 0;
    deleted_threads.clear();
    deleted_threads.reopen();
    current = nullptr;
    entrypoint_thread = false;
    pending = nullptr;
    ended_context = nullptr;
    Processor& p = processor();
    std::lock_guard lock(p.mutex);
    p.started = false;
    p.cleaner_stopped = false;
    p.done.store(false);
}

}  // namespace n64os
