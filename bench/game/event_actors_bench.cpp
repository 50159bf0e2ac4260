// One frame of twenty event actors, each a sprite figure of three parts with spin, fade, sway,
// palette cycle and colour runs on: their updates as a share of a 16.7 ms frame
// (`frame_share`) and as a ratio to the same sixty parts' draw-list adds alone (`x_list_adds`).
// The parts carry no loaded sprite, so the cycle's palette loads find nothing to load.
#include <benchmark/benchmark.h>

#include <time.h>

#include "bench_guest.h"
#include "game/events/actor_slots.h"
#include "game/events/event_actors.h"
#include "game/events/temp_heap.h"
#include "game/graphics/cameras.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/graphics/screen_state.h"
#include "game/loops/process.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"

using namespace game;

namespace {

// Counts only time this thread spends on the CPU, so being scheduled out does not inflate a
// result. A double holds whole nanoseconds exactly up to 2^53, about 104 days.
double cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

constexpr uint16_t kActors = 20;
constexpr uint32_t kParts = 3;
// Sixty blocks of 512 bytes end at 0x80387800, well below the command words at 0x803E0000.
// BenchGuest::coded() uses this same address, so calling it on this guest would overwrite the
// palettes.
constexpr uint32_t kPalettes = 0x80380000u;

struct ActorGuest : bench::BenchGuest {
    uint32_t actors[kActors] = {};

    ActorGuest() {
        testing::write_math_constants(rdram);
        testing::write_graphics_constants(rdram);
        frame_graphics();
        ClipRect.x1(rdram) = 320.0f;
        ClipRect.y1(rdram) = 240.0f;
        DrawListFlagMask(rdram) = 0xFFFFFFFFu;
        RenderFlagsAnd(rdram) = 0xFFFFFFFFu;
        ViewOffset.z(rdram) = 100.0f;
        call(func_800044BC, rdram, &ctx);
        // Each process type takes 8 bytes, two function addresses. The second is that of
        // func_8000DE84, the update the benchmark calls directly.
        store<uint32_t>(rdram, ProcessTypeTable + 8 * kEventActorType, 0x8000DDE0u);
        store<uint32_t>(rdram, ProcessTypeTable + 8 * kEventActorType + 4, 0x8000DE84u);
        // The event heap is carved out of one block of the game heap and has to exist before the
        // first actor is made.
        const uint32_t area = static_cast<uint32_t>(run(SysMem_HeapAllocMark, {kEventHeapBytes}));
        run(TempHeap_Init, {area, kEventHeapBytes});
        FrameStep(rdram) = 1.0f;
        // The game data the effects read, as documented values.
        store<double>(rdram, DepthScaleX.addr, 0.01);
        store<double>(rdram, DepthScaleY.addr, 0.01);
        store<double>(rdram, FadeInLimit.addr, 254.5);
        // The sways keep their angles in degrees, wrap them at 360 and convert with pi / 180, so
        // 90 becomes about 1.571.
        for (const SwayConstants& c : kSwayConstants) {
            store<double>(rdram, c.wrap.addr, 360.0);
            store<double>(rdram, c.wrap_amount.addr, 360.0);
            store<double>(rdram, c.angle.addr, 3.14159265358979323846 / 180.0);
            store<double>(rdram, c.speed.addr, 360.0);
            store<double>(rdram, c.start_angle.addr, 3.14159265358979323846 / 180.0);
        }
        for (uint16_t n = 0; n < kActors; ++n) {
            // Ids run from 1 to 20 while the array index starts at 0.
            const uint16_t id = static_cast<uint16_t>(1 + n);
            store<uint8_t>(rdram, ActorPartCounts + id, kParts);
            run(func_8000D5A8, {uint32_t{id}});
            actors[n] = static_cast<uint32_t>(run(func_8000D688, {uint32_t{id}}));
            // Spreads the actors from (-140, -60) to (126, 35). The casts to uint16_t below keep
            // the sign bits, so -140 travels as 0xFF74.
            const int16_t x = static_cast<int16_t>(-140 + 14 * n), y = static_cast<int16_t>(-60 + 5 * n);
            queue(id, {0xC002, id, static_cast<uint16_t>(x), static_cast<uint16_t>(y), 0, 0xFFFF});
            // One update takes up the queued words before the body is changed by hand below.
            run(func_8000DE84, {actors[n]});
            const View<EventActorBody> b(rdram, load<uint32_t>(rdram, actors[n] + EventActor::body.offset));
            b[EventActorBody::flags] |= body_flag::kShown;
            b[EventActorBody::drawn_parts] = static_cast<int32_t>(kParts);
            const uint32_t parts = b[EventActorBody::parts];
            for (uint32_t i = 0; i < kParts; ++i) {
                // Gives each part a palette of its own: actor index 2, part 1 is block 7, at
                // 0x80380E00.
                const uint32_t block = kPalettes + 512u * (kParts * n + i);
                for (uint32_t c = 0; c < 256; ++c) store<uint16_t>(rdram, block + 2 * c, static_cast<uint16_t>(c * 3 + 2));
                store<uint32_t>(rdram, parts + GfxObject::kSize * i + GfxObject::palette.offset, block);
            }
            // Spin, a fade that never ends, both sways, a four-palette cycle and colour runs.
            queue(id, {0xC019, id, 0x0100, 0x0200, 0x0080, 0xC01A, id, 0, 0xC01E, id, 0, 12, 40, 30,
                       0xC022, id, 1, 2, 3, 4, 5, 0xC030, id, 1, 16, 32, 8, 8, 4});
            // Takes up the effect commands here, so the measured frames run effects already
            // started and not their set-up.
            run(func_8000DE84, {actors[n]});
        }
    }
    // Hands the words to the actor through a fixed scratch address, which each call writes over.
    // The constructor follows each call with the actor's update before it queues more.
    void queue(uint16_t id, const std::vector<uint16_t>& words) {
        const uint32_t at = 0x803E0000u;
        for (size_t i = 0; i < words.size(); ++i) store<uint16_t>(rdram, at + 2 * static_cast<uint32_t>(i), words[i]);
        run(func_8000D934, {uint32_t{id}, static_cast<uint32_t>(words.size()), at});
    }
    // Follows actor to body to parts array, with parts kSize bytes apart. It needs the actor's
    // first update done, and i below kParts.
    uint32_t part(uint16_t n, uint32_t i) const {
        return load<uint32_t>(rdram, load<uint32_t>(rdram, actors[n] + EventActor::body.offset) + EventActorBody::parts.offset) + GfxObject::kSize * i;
    }
};

void BM_TwentyActorsWithEffects(benchmark::State& state) {
    ActorGuest g;
    // The same parts' adds alone: placed and added as the sprite drawing does it.
    constexpr int kRounds = 500;
    // The baseline is measured once, ahead of the benchmark loop, and averaged over 500 rounds to
    // steady a short span.
    double adds = 0;
    for (int r = 0; r < kRounds; ++r) {
        // Resets the lists outside the timed span, so a round holds 60 parts instead of piling up
        // 30,000 over all rounds.
        g.run(func_80099768);
        const double start = cpu_ns();
        for (uint16_t n = 0; n < kActors; ++n) {
            for (uint32_t i = 0; i < kParts; ++i) {
                g.run(MtxUtil_PushIdentity);
                g.run(func_8009A14C, {g.part(n, i)});
                g.run(func_800997D8, {g.part(n, i)});
                // Balances the push above; without it the matrix stack would grow by 60 levels a
                // round.
                g.run(MtxUtil_Pop);
            }
        }
        adds += cpu_ns() - start;
    }
    adds /= kRounds;
    double total = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // Clears the lists before the clock is read, as in the baseline, so neither figure
        // includes the reset.
        g.run(func_80099768);
        const double start = cpu_ns();
        for (uint32_t a : g.actors) g.run(func_8000DE84, {a});
        total += cpu_ns() - start;
        ++frames;
    }
    // Since each iteration starts with a reset, the counts describe the last frame alone: 20 * 3 =
    // 60. Both lists are summed because a part may land in either, and the exact comparison also
    // catches a part added twice.
    if (DrawListCount1(g.rdram) + DrawListCount2(g.rdram) != static_cast<int32_t>(kActors * kParts)) {
        state.SkipWithError("not every part reached the draw lists");
    }
    const double frame = total / static_cast<double>(frames);
    // A fraction, not a percentage: 167,000 ns gives 0.01.
    state.counters["frame_share"] = frame / 16.7e6;
    state.counters["x_list_adds"] = frame / adds;
}
BENCHMARK(BM_TwentyActorsWithEffects);

}  // namespace
