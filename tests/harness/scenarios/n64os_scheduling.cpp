// The OS emulation as the game uses it: the entry starts an idle thread, which starts the main
// thread and idles; workers at several priorities pass 100,000 messages around a ring; then the
// main thread waits for 300 retraces (retrace count 1) while a 10 Hz periodic timer runs.
// Throughout, the running thread is the highest-priority runnable one and never runs beside
// another game thread.
#include <atomic>
#include <cmath>
#include <cstdio>

#include "harness.h"

#include <n64os/events.h>
#include <n64os/messages.h>
#include <n64os/threads.h>
#include <n64os/timers.h>
#include <recomp/guest_memory.h>
#include <recomp/library_replacements.h>

namespace {

namespace g = recomp::guest;
using n64os::OS_MESG_BLOCK;
using n64os::OS_MESG_NOBLOCK;

constexpr uint32_t idle_function = harness::entry_address + 0x100;
constexpr uint32_t main_function = harness::entry_address + 0x200;
constexpr uint32_t worker_function = harness::entry_address + 0x300;

constexpr int worker_count = 8;
constexpr int tokens = 4;
constexpr uint32_t total_messages = 100'000;
constexpr int vi_waits = 300;

// Guest records of the scenario.
constexpr uint32_t records = 0x80300000u;
constexpr uint32_t thread_size = 0x1B0;
constexpr uint32_t idle_thread = records;
constexpr uint32_t main_thread = idle_thread + thread_size;
constexpr uint32_t worker_threads = main_thread + thread_size;
constexpr uint32_t queues = worker_threads + thread_size * worker_count;  // 24 bytes each
constexpr uint32_t done_queue = queues + 24 * worker_count;
constexpr uint32_t vi_queue = done_queue + 24;
constexpr uint32_t timer_queue = vi_queue + 24;
constexpr uint32_t park_queue = timer_queue + 24;
constexpr uint32_t message_arrays = park_queue + 24;  // 16 words each
constexpr uint32_t timer_record = message_arrays + 64 * 16;
constexpr uint32_t sent_counter = timer_record + 0x20;
constexpr uint32_t stacks = 0x80400000u;
constexpr uint32_t stack_size = 0x8000;

constexpr int32_t worker_priorities[worker_count] = {5, 20, 10, 15, 5, 10, 20, 15};

uint32_t queue_of(int worker) { return queues + 24 * static_cast<uint32_t>(worker); }
uint32_t array_of(int index) { return message_arrays + 64 * static_cast<uint32_t>(index); }
uint32_t stack_top(int index) { return stacks + stack_size * static_cast<uint32_t>(index + 1); }

std::atomic<int> holders{0};
std::atomic<int> overlaps{0};
std::atomic<int> priority_violations{0};

// Marks the stretch of "translated code" between two OS calls.
struct Running {
    Running() {
        if (holders.fetch_add(1) != 0) overlaps.fetch_add(1);
    }
    ~Running() { holders.fetch_sub(1); }
};

// After any OS call the caller must be the highest-priority runnable thread.
void check_priority(uint8_t* rdram) {
    int32_t head = n64os::thread_queue_peek(rdram, n64os::running_queue);
    if (head != 0 && n64os::osGetThreadPri(rdram, head) > n64os::osGetThreadPri(rdram, 0)) priority_violations++;
}

void create(uint8_t* rdram, uint32_t record, int32_t id, uint32_t entry, int32_t arg, int stack, int32_t priority) {
    recomp_context c;
    recomp_context_init(&c);
    c.r29 = static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(stack_top(stack) - 0x40)));
    g::store_u32(rdram, static_cast<uint32_t>(c.r29) + 16, stack_top(stack));
    g::store_u32(rdram, static_cast<uint32_t>(c.r29) + 20, static_cast<uint32_t>(priority));
    c.r4 = static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(record)));
    c.r5 = static_cast<gpr>(id);
    c.r6 = static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(entry)));
    c.r7 = static_cast<gpr>(arg);
    osCreateThread_recomp(rdram, &c);
}

int32_t recv(uint8_t* rdram, uint32_t queue, uint32_t slot, int32_t flags) {
    return n64os::osRecvMesg(rdram, static_cast<int32_t>(queue), static_cast<int32_t>(slot), flags);
}

void worker(uint8_t* rdram, recomp_context* ctx) {
    const int self = static_cast<int>(ctx->r4);
    const uint32_t next = queue_of((self + 1) % worker_count);
    for (;;) {
        recv(rdram, queue_of(self), 0, OS_MESG_BLOCK);
        bool done;
        {
            Running running;
            check_priority(rdram);
            uint32_t sent = g::load_u32(rdram, sent_counter);
            done = sent >= total_messages;
            if (!done) g::store_u32(rdram, sent_counter, sent + 1);
        }
        n64os::osSendMesg(rdram, static_cast<int32_t>(done ? done_queue : next), self, OS_MESG_BLOCK);
        Running running;
        check_priority(rdram);
    }
}

void main_thread_entry(uint8_t* rdram, recomp_context*) {
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(done_queue), static_cast<int32_t>(array_of(worker_count)), tokens);
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(vi_queue), static_cast<int32_t>(array_of(worker_count + 1)), 4);
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(timer_queue), static_cast<int32_t>(array_of(worker_count + 2)), 16);
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(park_queue), static_cast<int32_t>(array_of(worker_count + 3)), 1);
    for (int w = 0; w < worker_count; ++w)
        n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(queue_of(w)), static_cast<int32_t>(array_of(w)), tokens);
    g::store_u32(rdram, sent_counter, 0);

    // The ring of workers: each passes what it receives to the next.
    for (int w = 0; w < worker_count; ++w) {
        create(rdram, worker_threads + thread_size * static_cast<uint32_t>(w), 20 + w, worker_function, w, 2 + w,
               worker_priorities[w]);
        n64os::osStartThread(rdram, static_cast<int32_t>(worker_threads + thread_size * static_cast<uint32_t>(w)));
        check_priority(rdram);
    }
    auto exchange_start = std::chrono::steady_clock::now();
    for (int t = 0; t < tokens; ++t) n64os::osSendMesg(rdram, static_cast<int32_t>(queue_of(0)), t, OS_MESG_BLOCK);
    for (int t = 0; t < tokens; ++t) recv(rdram, done_queue, 0, OS_MESG_BLOCK);
    double exchange_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - exchange_start).count();
    uint32_t sent = g::load_u32(rdram, sent_counter);
    HARNESS_CHECK(sent == total_messages, "the workers passed every message");
    char text[160];
    std::snprintf(text, sizeof(text), "[n64os] messages %u in %.2f s", sent, exchange_s);
    harness::note(text);

    // Retraces and a 10 Hz timer over the same span.
    n64os::osViSetEvent(rdram, static_cast<int32_t>(vi_queue), 0x7100, 1);
    const n64os::OSTime tenth = n64os::count_ticks_per_second / 10;
    n64os::OSTime start = n64os::osGetTime();
    uint64_t first_retrace = n64os::get_total_vis();
    n64os::osSetTimer(rdram, static_cast<int32_t>(timer_record), 0, tenth, static_cast<int32_t>(timer_queue), 0x7200);
    for (int i = 0; i < vi_waits; ++i) {
        recv(rdram, vi_queue, 0, OS_MESG_BLOCK);
        check_priority(rdram);
    }
    double vi_s = static_cast<double>(n64os::osGetTime() - start) / static_cast<double>(n64os::count_ticks_per_second);
    uint64_t retraces = n64os::get_total_vis() - first_retrace;
    n64os::osStopTimer(rdram, static_cast<int32_t>(timer_record));
    int fired = 0;
    while (recv(rdram, timer_queue, 0, OS_MESG_NOBLOCK) == 0) ++fired;

    std::snprintf(text, sizeof(text), "[n64os] %d VI waits in %.3f s (%llu retraces); timer fired %d times", vi_waits,
                  vi_s, static_cast<unsigned long long>(retraces), fired);
    harness::note(text);
    // Only what holds however late the host wakes the threads: each wait needs a retrace of its
    // own, retraces come no faster than 60 Hz, and the timer (re-armed from each firing) fires no
    // more than once per tenth of the measured span.
    HARNESS_CHECK(retraces + 1 >= static_cast<uint64_t>(vi_waits), "every wait took a retrace of its own");
    // (One message may have been posted just before the span began.)
    HARNESS_CHECK(vi_s >= static_cast<double>(vi_waits - 2) / 60.0, "retraces come no faster than 60 Hz");
    HARNESS_CHECK(fired >= 1 && fired <= static_cast<int>(vi_s * 10.0) + 1, "the 10 Hz timer fires at most once per tenth");
    HARNESS_CHECK(overlaps.load() == 0, "one game thread at a time");
    HARNESS_CHECK(priority_violations.load() == 0, "the running thread is the highest-priority runnable one");
    harness::note(std::string("[n64os] scheduling checks ") + (harness::failure_count() == 0 ? "passed" : "failed"));
    harness::finish();
    recv(rdram, park_queue, 0, OS_MESG_BLOCK);
}

// The game's idle thread: starts the main thread, drops to the lowest priority and idles.
void idle_thread_entry(uint8_t* rdram, recomp_context*) {
    create(rdram, main_thread, 10, main_function, 0, 1, 10);
    n64os::osStartThread(rdram, static_cast<int32_t>(main_thread));
    n64os::osSetThreadPri(rdram, 0, 0);
    n64os::pause_self(rdram);
}

void scheduling_entry(uint8_t* rdram, recomp_context*) {
    create(rdram, idle_thread, 1, idle_function, 0, 0, 10);
    n64os::osStartThread(rdram, static_cast<int32_t>(idle_thread));
}

}  // namespace

HARNESS_SCENARIO(n64os_scheduling) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, scheduling_entry},
                   {idle_function, idle_thread_entry},
                   {main_function, main_thread_entry},
                   {worker_function, worker}};
    s.build_rom = [] { return harness::RomBuilder().build(); };
    s.configure_runtime = [](recomp::Configuration& config) {
        config.message_queue_control = {};
        config.message_queue_control.requeue_timer = true;
    };
    s.timeout_seconds = 240;
    return s;
}
