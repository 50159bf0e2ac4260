// OS emulation benchmarks: the hand-over between two game threads (ping-pong through message
// queues, beside a bare binary-semaphore ping-pong between two host threads), the CPU the runtime
// uses while the game only waits for retraces, the lateness of the retrace clock, and what the
// emulation's clock costs per reading beside the host's monotonic clock it wraps.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <vector>

#include "n64os/callbacks.h"
#include "n64os/events.h"
#include "n64os/lifecycle.h"
#include "n64os/messages.h"
#include "n64os/threads.h"
#include "n64os/timers.h"
#include "recomp.h"
#include "recomp/guest_memory.h"
#include "events_internal.h"

namespace {

namespace g = recomp::guest;
using Clock = std::chrono::steady_clock;

// The static initialiser maps the memory on the first call, and later calls return the same block,
// which stays mapped until the process ends. MAP_NORESERVE lets the large range be claimed without
// swap behind it; pages read as zero until written.
uint8_t* guest_memory() {
    static uint8_t* memory = [] {
        void* p = mmap(nullptr, g::memory_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                       -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("cannot map guest memory");
        return static_cast<uint8_t*>(p);
    }();
    return memory;
}

// Game-thread entries by guest address (the benchmark's own small function table).
recomp_func_t* entries[16];
// Slot n of entries has the guest address entry_base + 4 * n. create() forms that address and
// body() turns it back, so the two must agree.
constexpr uint32_t entry_base = 0x80000400u;

// The runtime calls this to run a game thread. The cast to 32 bits drops any sign extension of the
// address, so 0x8000040C gives slot 3. The slot is not range-checked and must be filled before its
// thread starts.
void body(uint8_t* rdram, uint64_t entry, uint64_t sp, uint64_t arg) {
    recomp_context ctx;
    recomp_context_init(&ctx);
    ctx.r29 = sp;
    ctx.r4 = arg;
    entries[(static_cast<uint32_t>(entry) - entry_base) / 4](rdram, &ctx);
}

// Guest layout.
constexpr uint32_t thread_a = 0x80100000u, thread_b = 0x80100200u, thread_idle = 0x80100400u;
// Queue records lie 0x20 bytes apart, and the thread records above 0x200 apart; a record must fit
// in its gap.
constexpr uint32_t queue_a = 0x80101000u, queue_b = 0x80101020u, queue_park = 0x80101040u, queue_vi = 0x80101060u;
constexpr uint32_t arrays = 0x80102000u;
constexpr uint32_t stacks = 0x80200000u;

// slot serves both as the thread's id and as its place in entries. The stack argument is the upper
// end of a 64 KiB area: stack 0 starts at 0x80210000 and grows down towards 0x80200000. Threads
// alive together need different stacks.
void create(uint8_t* rdram, uint32_t record, int slot, int32_t priority, int stack) {
    n64os::osCreateThread(rdram, static_cast<int32_t>(record), slot, static_cast<int32_t>(entry_base + 4 * slot), 0,
                          static_cast<int32_t>(stacks + 0x10000u * static_cast<uint32_t>(stack + 1)), priority);
}

// Each index owns 0x100 bytes for messages, so index 3 uses 0x80102300. Two queues in use together
// must not share an index, and the capacity must fit in that space.
void queue(uint8_t* rdram, uint32_t record, int index, int32_t capacity) {
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(record), static_cast<int32_t>(arrays + 0x100u * index),
                             capacity);
}

// Clears what an earlier run left behind, then installs the thread body before any game thread can
// need it. The cleaner thread started here is the one stop_runtime() joins.
void start_runtime() {
    n64os::reset_for_restart();
    n64os::set_thread_body(body);
    n64os::set_entrypoint_thread();
    n64os::init_thread_cleanup();
}

// The exit request and the shutdown signal come before the joins, because a join returns only once
// its thread has ended. The last reset leaves a clean state for the next benchmark.
void stop_runtime() {
    n64os::request_exit();
    n64os::signal_graphics_shutdown_ready();
    n64os::join_thread_cleaner_thread();
    n64os::join_event_threads();
    n64os::reset_for_restart();
}

// Runs at priority 0 beside threads of priority 10, so it gets its turn only while those are
// blocked.
void idle_entry(uint8_t* rdram, recomp_context*) { n64os::pause_self(rdram); }

// Ping-pong between two game threads.
std::vector<double> round_trips_ns;
// Set by the benchmark thread before the game thread starts, and only read after that.
int round_trip_count = 0;
// Set after the last sample is stored; the benchmark thread polls it to learn that the run is
// over.
std::atomic<bool> ping_done{false};

// Has no end of its own: it answers every message until the runtime shuts down.
void pong_entry(uint8_t* rdram, recomp_context*) {
    for (;;) {
        n64os::osRecvMesg(rdram, static_cast<int32_t>(queue_b), 0, n64os::OS_MESG_BLOCK);
        n64os::osSendMesg(rdram, static_cast<int32_t>(queue_a), 0, n64os::OS_MESG_BLOCK);
    }
}

// The queues are created before the partner starts, since pong_entry waits on queue_b at once.
void ping_entry(uint8_t* rdram, recomp_context*) {
    queue(rdram, queue_a, 0, 1);
    queue(rdram, queue_b, 1, 1);
    queue(rdram, queue_park, 2, 1);
    create(rdram, thread_idle, 2, 0, 2);
    n64os::osStartThread(rdram, static_cast<int32_t>(thread_idle));
    create(rdram, thread_b, 1, 10, 1);
    n64os::osStartThread(rdram, static_cast<int32_t>(thread_b));
    // Let the partner reach its first wait.
    n64os::osSendMesg(rdram, static_cast<int32_t>(queue_b), 0, n64os::OS_MESG_BLOCK);
    // Completes one unrecorded round trip, so the partner's start-up does not show in the first
    // sample.
    n64os::osRecvMesg(rdram, static_cast<int32_t>(queue_a), 0, n64os::OS_MESG_BLOCK);
    for (int i = 0; i < round_trip_count; ++i) {
        auto t0 = Clock::now();
        n64os::osSendMesg(rdram, static_cast<int32_t>(queue_b), 0, n64os::OS_MESG_BLOCK);
        n64os::osRecvMesg(rdram, static_cast<int32_t>(queue_a), 0, n64os::OS_MESG_BLOCK);
        round_trips_ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    }
    ping_done = true;
    // Nothing sends to queue_park, so the thread stays blocked here until stop_runtime() ends it.
    n64os::osRecvMesg(rdram, static_cast<int32_t>(queue_park), 0, n64os::OS_MESG_BLOCK);
}

// Sorts the caller's samples in place and turns nanoseconds into microseconds. At least one sample
// is needed. For 60,000 samples the median is element 30,000 and the 99th percentile element
// 59,400.
void report_percentiles(benchmark::State& state, std::vector<double>& samples) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2] / 1000.0;
    state.counters["p99_us"] = samples[samples.size() * 99 / 100] / 1000.0;
}

void BM_GameThreadPingPong(benchmark::State& state) {
    uint8_t* rdram = guest_memory();
    entries[0] = ping_entry;
    entries[1] = pong_entry;
    entries[2] = idle_entry;
    std::vector<double> all;
    for (auto _ : state) {
        round_trips_ns.clear();
        round_trips_ns.reserve(static_cast<size_t>(state.range(0)));
        round_trip_count = static_cast<int>(state.range(0));
        ping_done = false;
        start_runtime();
        create(rdram, thread_a, 0, 10, 0);
        // The manual time also holds thread start-up, the first unrecorded trip and up to a
        // millisecond or so of polling. The percentiles rest on the single trips instead.
        auto t0 = Clock::now();
        n64os::osStartThread(rdram, static_cast<int32_t>(thread_a));
        while (!ping_done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        stop_runtime();
        // Copied after stop_runtime(), when the game threads are finished with the vector.
        all.insert(all.end(), round_trips_ns.begin(), round_trips_ns.end());
    }
    report_percentiles(state, all);
    state.SetItemsProcessed(static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_GameThreadPingPong)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BinarySemaphorePingPong(benchmark::State& state) {
    std::vector<double> all;
    for (auto _ : state) {
        // Both start at zero, so each side blocks until the other releases it. They are local to
        // the iteration, which is why the thread is joined before they go out of scope.
        std::binary_semaphore to_pong{0}, to_ping{0};
        const int n = static_cast<int>(state.range(0));
        std::thread pong([&] {
            for (int i = 0; i < n; ++i) {
                to_pong.acquire();
                to_ping.release();
            }
        });
        auto start = Clock::now();
        for (int i = 0; i < n; ++i) {
            auto t0 = Clock::now();
            to_pong.release();
            to_ping.acquire();
            // The clock is read before push_back runs, so growth of the vector is not part of this
            // sample.
            all.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        pong.join();
    }
    report_percentiles(state, all);
    state.SetItemsProcessed(static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_BinarySemaphorePingPong)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A renderer that draws nothing: the idle measurement covers only the emulation.
class NullRenderer : public n64os::renderer::RendererContext {
public:
    bool valid() override { return true; }
    bool update_config(const n64os::renderer::GraphicsConfig&, const n64os::renderer::GraphicsConfig&) override {
        return true;
    }
    void enable_instant_present() override {}
    void send_dl(const OSTask*) override {}
    void update_screen() override {}
    void shutdown() override {}
    uint32_t get_display_framerate() const override { return 60; }
    float get_resolution_scale() const override { return 1.0f; }
};

std::vector<double> vi_lateness_us;

// How late the VI Thread woke for the retrace it just handled.
void on_retrace() {
    vi_lateness_us.push_back(std::chrono::duration<double, std::micro>(n64os::detail::last_retrace_lateness()).count());
}

// Asks for a message on every retrace, then does nothing but receive them. The queue must exist
// before it is registered for the event.
void retrace_waiter_entry(uint8_t* rdram, recomp_context*) {
    queue(rdram, queue_vi, 3, 1);
    create(rdram, thread_idle, 2, 0, 2);
    n64os::osStartThread(rdram, static_cast<int32_t>(thread_idle));
    n64os::osViSetEvent(rdram, static_cast<int32_t>(queue_vi), 1, 1);
    for (;;) n64os::osRecvMesg(rdram, static_cast<int32_t>(queue_vi), 0, n64os::OS_MESG_BLOCK);
}

// User plus system time of the whole process, all threads included. Only the difference of two
// readings is used.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The game waits for retraces and nothing else for 10 s: CPU the runtime burns meanwhile, and
// how late each retrace came.
void BM_IdleRetraces(benchmark::State& state) {
    uint8_t* rdram = guest_memory();
    entries[2] = idle_entry;
    entries[3] = retrace_waiter_entry;
    double cpu_percent = 0;
    for (auto _ : state) {
        vi_lateness_us.clear();
        // Room for the whole run: at 60 retraces a second, 10.2 s give about 612 entries, so the
        // vector need not grow while measuring.
        vi_lateness_us.reserve(1000);
        // Installed before the runtime starts, so that it builds the empty renderer and reports
        // each retrace to on_retrace.
        n64os::set_callbacks({}, {[](uint8_t*, SDL_Window*, bool) -> std::unique_ptr<n64os::renderer::RendererContext> {
                                  return std::make_unique<NullRenderer>();
                              }, nullptr},
                             {}, {}, {}, {on_retrace, nullptr}, {}, {});
        start_runtime();
        n64os::preinit(rdram, nullptr);
        n64os::set_game_started(true);
        create(rdram, thread_a, 3, 10, 0);
        n64os::osStartThread(rdram, static_cast<int32_t>(thread_a));
        // Lets start-up settle, so its CPU time and first retraces fall outside the window.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        double cpu0 = cpu_seconds();
        auto t0 = Clock::now();
        size_t first_tick = vi_lateness_us.size();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        // Relative to one core: 0.05 s of CPU over 10 s gives 0.5, and several busy threads could
        // pass 100.
        cpu_percent = 100.0 * (cpu_seconds() - cpu0) / wall;
        size_t last_tick = vi_lateness_us.size();
        stop_runtime();
        state.SetIterationTime(wall);
        // Keeps the samples from first_tick up to but not including last_tick, which leaves out
        // start-up and shutdown. The figures below need at least one retrace in it.
        std::vector<double> window(vi_lateness_us.begin() + static_cast<std::ptrdiff_t>(first_tick),
                                   vi_lateness_us.begin() + static_cast<std::ptrdiff_t>(last_tick));
        std::sort(window.begin(), window.end());
        state.counters["retraces"] = static_cast<double>(window.size());
        state.counters["vi_late_median_us"] = window[window.size() / 2];
        state.counters["vi_late_p99_us"] = window[window.size() * 99 / 100];
        state.counters["vi_late_max_us"] = window.back();
    }
    state.counters["cpu_percent_of_core"] = cpu_percent;
    // Removes the callbacks, so later benchmarks run without this renderer and on_retrace.
    n64os::set_callbacks({}, {}, {}, {}, {}, {}, {}, {});
}
BENCHMARK(BM_IdleRetraces)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

namespace {

// The emulation's clock on the host clock (not held): one extra load and branch per reading.
void BM_EmulationClockNow(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(n64os::clock::now());
}
BENCHMARK(BM_EmulationClockNow);

// The baseline for BM_EmulationClockNow: the difference between the two is what the wrapper adds
// to a reading.
void BM_SteadyClockNow(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_SteadyClockNow);

}  // namespace
