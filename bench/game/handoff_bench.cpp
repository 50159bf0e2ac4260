// The frame hand-off on the real OS emulation: the main thread hands each frame to three
// chained behaviour threads (the first on the worker's descriptor, each passing the frame on,
// the last back through the hand-off queue) and waits for it to come back. Beside it, in the
// same run and on the same threads' priorities, three bare message round trips between two
// game threads. Reported as medians and as the ratio of the hand-off to the round trips.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/system/frame_timing.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "game/world/frame_services.h"
#include "n64os/events.h"
#include "n64os/lifecycle.h"
#include "n64os/messages.h"
#include "n64os/threads.h"
#include "recomp/guest_memory.h"

using namespace game;

namespace {

using Clock = std::chrono::steady_clock;

uint8_t* guest_memory() {
    static uint8_t* memory = [] {
        void* p = mmap(nullptr, recomp::guest::memory_size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("cannot map guest memory");
        return static_cast<uint8_t*>(p);
    }();
    return memory;
}

// Thread entries by guest address: the benchmark's own small function table.
constexpr uint32_t kEntryBase = 0x80000400u;
enum Entry : uint32_t { kMain, kChain, kPartner, kEntryCount };
recomp_func_t* entries[kEntryCount];

void body(uint8_t* rdram, uint64_t entry, uint64_t sp, uint64_t arg) {
    recomp_context ctx;
    recomp_context_init(&ctx);
    ctx.r29 = sp;
    ctx.r4 = arg;
    entries[(static_cast<uint32_t>(entry) - kEntryBase) / 4](rdram, &ctx);
}

constexpr int32_t kMainPriority = 10, kBehaviourPriority = 14;
// The partner of the bare round trips, past the game heap's arena (no frame buffers are drawn here).
constexpr uint32_t kPartnerThread = 0x803E0000u;
constexpr uint32_t kToPartner = 0x803E1000u, kFromPartner = 0x803E1020u;
constexpr uint32_t kQueueBuffers = 0x803E1100u;
constexpr uint32_t kPartnerStackTop = 0x803F0000u, kSetupStackTop = 0x803FF000u;
static_assert(kPartnerThread >= kHeapArenaEnd);

struct Run {
    int frames = 0;
    std::array<uint32_t, 3> descriptors{};
    std::array<std::atomic<int>, 3> wakes{};
    std::vector<double> handoff_ns, round_trips_ns;
    std::atomic<bool> done{false};
};
Run* g_run = nullptr;

int chain_index(uint32_t descriptor) {
    for (int i = 0; i < 3; ++i) {
        if (g_run->descriptors[static_cast<size_t>(i)] == descriptor) return i;
    }
    return -1;
}

// A behaviour thread: wait for the frame, pass it on.
void chain_entry(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t descriptor = a0(ctx);
    const int i = chain_index(descriptor);
    if (i < 0) return;
    for (;;) {
        call(func_80032410, rdram, ctx, {descriptor});
        g_run->wakes[static_cast<size_t>(i)].fetch_add(1);
        if (i < 2) {
            call(Thread_SendMesgNoBlock, rdram, ctx,
                 {uint32_t{load<uint8_t>(rdram, g_run->descriptors[static_cast<size_t>(i) + 1])}, kRetraceRecord});
        } else {
            call(Thread_SendMsg, rdram, ctx, {BehaviourHandoffQueue, kRetraceRecord, kBlock});
        }
    }
}

void partner_entry(uint8_t* rdram, recomp_context*) {
    for (;;) {
        n64os::osRecvMesg(rdram, static_cast<int32_t>(kToPartner), 0, n64os::OS_MESG_BLOCK);
        n64os::osSendMesg(rdram, static_cast<int32_t>(kFromPartner), 0, n64os::OS_MESG_BLOCK);
    }
}

void round_trip(uint8_t* rdram) {
    n64os::osSendMesg(rdram, static_cast<int32_t>(kToPartner), 0, n64os::OS_MESG_BLOCK);
    n64os::osRecvMesg(rdram, static_cast<int32_t>(kFromPartner), 0, n64os::OS_MESG_BLOCK);
}

void start_chain(uint8_t* rdram, recomp_context* ctx) {
    call(Thread_CreateMesgQueue, rdram, ctx, {BehaviourHandoffQueue, BehaviourHandoffQueueBuffer, 8u});
    for (size_t i = 0; i < 3; ++i) {
        const uint32_t control =
            static_cast<uint32_t>(call(Thread_CreateExtended, rdram, ctx, {kEntryBase + 4 * kChain, kBehaviourPriority}));
        if (control == 0) throw std::runtime_error("no thread slot for a behaviour thread");
        g_run->descriptors[i] = control;
        call(func_800C1154, rdram, ctx, {uint32_t{load<uint8_t>(rdram, control)}, kSlotQueueCapacity});
    }
    // The hand-off posts to the worker's descriptor: the first thread takes it.
    for (uint32_t off = 0; off < ThreadControl::kSize; off += 4) {
        store<uint32_t>(rdram, WorkerThread + off, load<uint32_t>(rdram, g_run->descriptors[0] + off));
    }
    for (size_t i = 0; i < 3; ++i) call(Thread_Start, rdram, ctx, {uint32_t{load<uint8_t>(rdram, g_run->descriptors[i])}});
}

void start_partner(uint8_t* rdram) {
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(kToPartner), static_cast<int32_t>(kQueueBuffers), 1);
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(kFromPartner), static_cast<int32_t>(kQueueBuffers + 0x40), 1);
    n64os::osCreateThread(rdram, static_cast<int32_t>(kPartnerThread), 40, static_cast<int32_t>(kEntryBase + 4 * kPartner), 0,
                          static_cast<int32_t>(kPartnerStackTop), kBehaviourPriority);
    n64os::osStartThread(rdram, static_cast<int32_t>(kPartnerThread));
}


// The main thread: each frame is a flip (the benchmark stands in for the retrace), the chained
// hand-off, then three bare round trips.
void main_entry(uint8_t* rdram, recomp_context* ctx) {
    start_chain(rdram, ctx);
    start_partner(rdram);
    SystemFlags(rdram) &= ~kSystemFlagHoldFrames;
    BehaviourSyncFlag(rdram) = 1u;
    store<int16_t>(rdram, kRetraceRecord, kMsgRetrace);
    constexpr int kWarmUp = 50;
    for (int f = -kWarmUp; f < g_run->frames; ++f) {
        FrameCounter(rdram) += 1u;
        const auto t0 = Clock::now();
        call(func_80032380, rdram, ctx);
        const auto t1 = Clock::now();
        for (int k = 0; k < 3; ++k) round_trip(rdram);
        const auto t2 = Clock::now();
        if (f < 0) continue;
        g_run->handoff_ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
        g_run->round_trips_ns.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
    }
    g_run->done = true;
    // Every other thread waits: the main thread idles as the game's idle thread would.
    n64os::pause_self(rdram);
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * p)];
}

void BM_ChainedHandoffFrame(benchmark::State& state) {
    uint8_t* rdram = guest_memory();
    entries[kMain] = main_entry;
    entries[kChain] = chain_entry;
    entries[kPartner] = partner_entry;
    Run run;
    g_run = &run;
    run.frames = static_cast<int>(state.range(0));
    run.handoff_ns.reserve(static_cast<size_t>(run.frames));
    run.round_trips_ns.reserve(static_cast<size_t>(run.frames));
    for (auto _ : state) {
        n64os::reset_for_restart();
        n64os::set_thread_body(body);
        n64os::set_entrypoint_thread();
        n64os::init_thread_cleanup();
        recomp_context ctx;
        recomp_context_init(&ctx);
        ctx.r29 = S32(kSetupStackTop);
        call(SysMem_HeapInit, rdram, &ctx);
        call(Thread_Init, rdram, &ctx);
        const int32_t slot = call(Thread_CreateSimple, rdram, &ctx, {kEntryBase + 4 * kMain, 0u, kMainPriority});
        const auto t0 = Clock::now();
        call(Thread_Start, rdram, &ctx, {static_cast<uint32_t>(slot)});
        while (!run.done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        // The exit ends every game thread where it waits; the next start resets the emulation.
        n64os::request_exit();
        n64os::signal_graphics_shutdown_ready();
        n64os::join_thread_cleaner_thread();
        n64os::join_event_threads();
    }
    const int expected = run.frames + 50;
    for (const auto& w : run.wakes) {
        if (w != expected) state.SkipWithError("a behaviour thread missed or repeated a frame");
    }
    const double handoff = percentile(run.handoff_ns, 0.5), trips = percentile(run.round_trips_ns, 0.5);
    state.counters["handoff_median_us"] = handoff / 1000.0;
    state.counters["handoff_p99_us"] = percentile(run.handoff_ns, 0.99) / 1000.0;
    state.counters["three_round_trips_median_us"] = trips / 1000.0;
    state.counters["three_round_trips_p99_us"] = percentile(run.round_trips_ns, 0.99) / 1000.0;
    state.counters["ratio_median"] = trips > 0 ? handoff / trips : 0.0;
    state.SetItemsProcessed(static_cast<int64_t>(run.handoff_ns.size()));
    g_run = nullptr;
}
BENCHMARK(BM_ChainedHandoffFrame)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
