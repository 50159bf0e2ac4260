// One frame of the behaviour chain on the real OS emulation: the main thread hands the frame to
// the worker, which passes it to the character, the character to its one actor thread, the
// actor to the character's coroutine, and the coroutine back (bodies that only wait a frame).
// Beside it, in the same run, five bare message round trips between two game threads at the
// behaviour threads' priority; the ratio is the chain frame over five hand-overs (half of the
// five round trips). Game threads share one host thread, each hand-over a switch between their
// stacks: the ratio holds on a busy host as on an idle one.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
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

constexpr uint32_t kMainEntry = 0x80000400u, kPartnerEntry = 0x80000404u;
constexpr int32_t kMainPriority = 10, kPartnerPriority = 14;
constexpr uint32_t kPartnerThread = 0x803E0000u;
constexpr uint32_t kToPartner = 0x803E1000u, kFromPartner = 0x803E1020u;
constexpr uint32_t kQueueBuffers = 0x803E1100u;
constexpr uint32_t kPartnerStackTop = 0x803F0000u, kSetupStackTop = 0x803FF000u;
static_assert(kPartnerThread >= kHeapArenaEnd);
constexpr int kRoundTrips = 5;

enum Who { kWorker, kCharacter, kActor, kCoroutine, kWhoCount };

// Each body's count on a cache line of its own, apart from what the main thread writes: the
// bookkeeping must not add traffic between the cores of the threads it measures.
struct alignas(64) WakeCount {
    std::atomic<int> n{0};
};

struct Run {
    int frames = 0;
    std::array<WakeCount, kWhoCount> wakes{};
    std::vector<double> chain_ns, round_trips_ns;
    std::atomic<bool> done{false};
};
Run* g_run = nullptr;

// A behaviour body that only waits: registered, then a frame wait on the chain each frame.
void wait_only(uint8_t* rdram, recomp_context* ctx, Who who) {
    const uint32_t own = a0(ctx);
    call(func_80098754, rdram, ctx, {uint32_t{load<uint8_t>(rdram, own)}});
    for (;;) {
        call(func_800499B0, rdram, ctx, {own});
        g_run->wakes[who].n.fetch_add(1, std::memory_order_relaxed);
    }
}

void main_entry(uint8_t* rdram, recomp_context* ctx);
void partner_entry(uint8_t* rdram, recomp_context*) {
    for (;;) {
        n64os::osRecvMesg(rdram, static_cast<int32_t>(kToPartner), 0, n64os::OS_MESG_BLOCK);
        n64os::osSendMesg(rdram, static_cast<int32_t>(kFromPartner), 0, n64os::OS_MESG_BLOCK);
    }
}

void body(uint8_t* rdram, uint64_t entry, uint64_t sp, uint64_t arg) {
    recomp_context ctx;
    recomp_context_init(&ctx);
    ctx.r29 = sp;
    ctx.r4 = arg;
    switch (static_cast<uint32_t>(entry)) {
        case kMainEntry: return main_entry(rdram, &ctx);
        case kPartnerEntry: return partner_entry(rdram, &ctx);
        case kWorkerEntry: return wait_only(rdram, &ctx, kWorker);
        case kCharacterEntry: return wait_only(rdram, &ctx, kCharacter);
        case kActorEntry: return wait_only(rdram, &ctx, kActor);
        case kActionCoroutineEntry: return wait_only(rdram, &ctx, kCoroutine);
        default: throw std::runtime_error("no such thread entry");
    }
}

void round_trip(uint8_t* rdram) {
    n64os::osSendMesg(rdram, static_cast<int32_t>(kToPartner), 0, n64os::OS_MESG_BLOCK);
    n64os::osRecvMesg(rdram, static_cast<int32_t>(kFromPartner), 0, n64os::OS_MESG_BLOCK);
}

GuestAddr zeroed_actor(uint8_t* rdram, recomp_context* ctx, uint8_t descriptor) {
    const GuestAddr a = heap_alloc(rdram, ctx, BehaviourActor::kSize);
    if (a == 0) throw std::runtime_error("no heap for an actor");
    for (uint32_t off = 0; off < BehaviourActor::kSize; off += 4) store<uint32_t>(rdram, a + off, 0u);
    View<BehaviourActor>(rdram, a)[BehaviourActor::descriptor] = descriptor;
    return a;
}

// The threads as an area's set-up and an actor's spawn make them, and one coroutine of the
// character (its body waits frames instead of playing an action).
void start_behaviour(uint8_t* rdram, recomp_context* ctx) {
    call(Thread_CreateMesgQueue, rdram, ctx, {BehaviourHandoffQueue, BehaviourHandoffQueueBuffer, 8u});
    CurrentAreaId.set(rdram, 1, 1);
    CharacterObject(rdram) = zeroed_actor(rdram, ctx, 0);
    const GuestAddr actor = zeroed_actor(rdram, ctx, 1);
    call(func_80048F80, rdram, ctx);
    call(func_800490C0, rdram, ctx, {kActorEntry, actor});
    call(func_800491A0, rdram, ctx);
    if (call(func_80049230, rdram, ctx, {CharacterThread, kActionCoroutineEntry, 1, 0, 0, CharacterObject(rdram).get()}) != 1) {
        throw std::runtime_error("no coroutine");
    }
}

void start_partner(uint8_t* rdram) {
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(kToPartner), static_cast<int32_t>(kQueueBuffers), 1);
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(kFromPartner), static_cast<int32_t>(kQueueBuffers + 0x40), 1);
    n64os::osCreateThread(rdram, static_cast<int32_t>(kPartnerThread), 40, static_cast<int32_t>(kPartnerEntry), 0,
                          static_cast<int32_t>(kPartnerStackTop), kPartnerPriority);
    n64os::osStartThread(rdram, static_cast<int32_t>(kPartnerThread));
}

void main_entry(uint8_t* rdram, recomp_context* ctx) {
    SystemFlags(rdram) &= ~kSystemFlagHoldFrames;
    BehaviourSyncFlag(rdram) = 1u;
    store<int16_t>(rdram, kRetraceRecord, kMsgRetrace);
    start_behaviour(rdram, ctx);
    start_partner(rdram);
    constexpr int kWarmUp = 50;
    for (int f = -kWarmUp; f < g_run->frames; ++f) {
        FrameCounter(rdram) += 1u;
        const auto t0 = Clock::now();
        call(func_80032380, rdram, ctx);
        const auto t1 = Clock::now();
        for (int k = 0; k < kRoundTrips; ++k) round_trip(rdram);
        const auto t2 = Clock::now();
        if (f < 0) continue;
        g_run->chain_ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
        g_run->round_trips_ns.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
    }
    g_run->done = true;
    n64os::pause_self(rdram);
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * p)];
}

void BM_BehaviourChainFrame(benchmark::State& state) {
    uint8_t* rdram = guest_memory();
    Run run;
    g_run = &run;
    run.frames = static_cast<int>(state.range(0));
    run.chain_ns.reserve(static_cast<size_t>(run.frames));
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
        const int32_t slot = call(Thread_CreateSimple, rdram, &ctx, {kMainEntry, 0u, kMainPriority});
        const auto t0 = Clock::now();
        call(Thread_Start, rdram, &ctx, {static_cast<uint32_t>(slot)});
        while (!run.done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        n64os::request_exit();
        n64os::signal_graphics_shutdown_ready();
        n64os::join_thread_cleaner_thread();
        n64os::join_event_threads();
    }
    // Every body woke once a frame (the first wait ends at the first frame).
    for (const auto& w : run.wakes) {
        if (w.n < run.frames) state.SkipWithError("a behaviour thread missed frames");
    }
    const double chain = percentile(run.chain_ns, 0.5), trips = percentile(run.round_trips_ns, 0.5);
    const double five_hand_overs = trips / 2.0;
    state.counters["chain_frame_median_us"] = chain / 1000.0;
    state.counters["chain_frame_p99_us"] = percentile(run.chain_ns, 0.99) / 1000.0;
    state.counters["five_hand_overs_median_us"] = five_hand_overs / 1000.0;
    state.counters["ratio_median"] = five_hand_overs > 0 ? chain / five_hand_overs : 0.0;
    state.SetItemsProcessed(static_cast<int64_t>(run.chain_ns.size()));
    g_run = nullptr;
}
BENCHMARK(BM_BehaviourChainFrame)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
