// One frame of the behaving actors: the worker's step (its free-running routines, one
// animation step and a glide update for each present actor) and the main thread's per-frame
// logic (the character's wall and exit searches over the area's regions, the bob, and every
// part placed and added to a draw list), for sixteen present actors of four parts each on an
// area of 64 regions. Counter, from thread CPU time: `frame_share_pct` (time per frame over
// 16.7 ms).
#include <benchmark/benchmark.h>

#include <time.h>

#include <vector>

#include "bench_guest.h"
#include "game/behaviour/area_geometry.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/behaviour_worker.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/motions.h"
#include "game/graphics/cameras.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/layers.h"
#include "game/graphics/screen_state.h"
#include "game/testing/game_image.h"
#include "game/kit/heap.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/sprite_assets.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler.h"
#include "game/world/frame_services.h"

using namespace game;

namespace {

double cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}
constexpr double kFrameNs = 1e9 / 60.0;
constexpr uint32_t kActors = 16, kParts = 4, kRegions = 64;
constexpr uint32_t kLayerObject = 0x801A7340u;

// The sprite asset area at the game's offsets: one header per sprite set used, four parts of
// a long looping animation of 16 frames with hit boxes on every frame.
constexpr uint32_t kSpriteVirtual = 0x80400000u, kSpriteRom = 0x0F27E0u;
constexpr uint32_t kTables[9] = {0x80400000u, 0x80409B40u, 0x8040A9A0u, 0x80412A40u, 0x804412E0u,
                                 0x8044AB00u, 0x8078D1C0u, 0x807991C0u, 0x8079A730u};
uint32_t rom_of(uint32_t table, uint32_t offset = 0) { return kSpriteRom + (kTables[table] - kSpriteVirtual) + offset; }

void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v >> 16));
    put16(b, static_cast<uint16_t>(v));
}

void sprite_rom(testing::RomBuilder& rom, const std::vector<uint32_t>& ids) {
    std::vector<uint8_t> headers;
    for (uint32_t id : ids) {
        put32(headers, id);
        put32(headers, 0);
        put16(headers, 0);
        put16(headers, 0);
        put16(headers, 0);
        headers.push_back(static_cast<uint8_t>(kParts));
        headers.push_back(0);
    }
    while (headers.size() < 0x9B40) headers.push_back(0xFF);
    rom.bytes(rom_of(0), headers);
    std::vector<uint8_t> parts;
    for (uint32_t p = 0; p < kParts; ++p) put16(parts, 0);
    rom.bytes(rom_of(1), parts);
    constexpr uint32_t kFrames = 16;
    std::vector<uint8_t> anim;
    put32(anim, 0);
    for (int i = 0; i < 6; ++i) put16(anim, 0);
    anim.insert(anim.end(), {static_cast<uint8_t>(kFrames), 0, 0, 0});
    rom.bytes(rom_of(2), anim);
    std::vector<uint8_t> frames;
    for (uint32_t f = 0; f < kFrames; ++f) {
        put16(frames, static_cast<uint16_t>(1 + f % 2));
        frames.insert(frames.end(), {0, 1, 4, 0});  // box set 1, 4 ticks
        put16(frames, 0);
        put16(frames, 0);
        put16(frames, 0);
        frames.insert(frames.end(), {0, 0});
    }
    rom.bytes(rom_of(3), frames);
    for (uint16_t n = 1; n <= 2; ++n) {
        std::vector<uint8_t> e;
        put32(e, 0x100u * n);
        e.insert(e.end(), {4, 2, 0, 0});
        rom.bytes(rom_of(4, 8u * n), e);
        rom.spi_stored(rom_of(5, 0x100u * n), std::vector<uint8_t>(8, static_cast<uint8_t>(n)));
    }
    rom.bytes(rom_of(6, 512), std::vector<uint8_t>(512, 1));
    std::vector<uint8_t> set;
    put32(set, 0);
    set.insert(set.end(), {1, 0, 1, 0});
    rom.bytes(rom_of(7, 8), set);
    std::vector<uint8_t> boxes;
    for (int16_t v : {-8, -8, 8, 8, -6, -6, 6, 6}) put16(boxes, static_cast<uint16_t>(v));
    rom.bytes(rom_of(8), boxes);
}

struct FrameGuest : bench::BenchGuest {
    FrameGuest() {
        testing::write_math_constants(rdram);
        testing::write_graphics_constants(rdram);
        testing::write_resource_constants(rdram);
        frame_graphics();
        ClipRect.x1(rdram) = 320.0f;
        ClipRect.y1(rdram) = 240.0f;
        DrawListFlagMask(rdram) = 0xFFFFFFFFu;
        ViewOffset.z(rdram) = 100.0f;
        run(Thread_Init);
        run(osCreateMesgQueue_recomp, {BehaviourHandoffQueue, BehaviourHandoffQueueBuffer, 8u});
        store<int16_t>(rdram, kRetraceRecord, kMsgRetrace);
        FrameStep(rdram) = 1.0f;
        EventNumber(rdram) = int16_t{-1};
        CurrentAreaId.set(rdram, 4, 4);
        NextAreaId.set(rdram, 4, 4);
        // Sprites.
        testing::RomBuilder rom(0x720000);
        sprite_rom(rom, {sprite_id(1, 30), sprite_id(40, 1)});
        os.rom = rom.image();
        SpriteAssetRomBase(rdram) = kSpriteRom;
        SpriteAssetVirtualBase(rdram) = kSpriteVirtual;
        StackFrame frame(&ctx, 16 + 24);
        for (uint32_t i = 4; i < 9; ++i) store<uint32_t>(rdram, frame.addr(16 + 4 * (i - 4)), kTables[i]);
        store<uint32_t>(rdram, frame.addr(16 + 20), 3u);
        ctx.r4 = S32(kTables[0]);
        ctx.r5 = S32(kTables[1]);
        ctx.r6 = S32(kTables[2]);
        ctx.r7 = S32(kTables[3]);
        const gpr saved = ctx.r29;
        ctx.r29 = S32(frame.base());
        func_800B1A50(rdram, &ctx);
        ctx.r29 = saved;
        // The character's parameters and the sixteen actors.
        const GuestAddr params = heap_alloc(rdram, &ctx, 84);
        for (uint32_t i = 0; i < 84; i += 4) store<uint32_t>(rdram, params + i, 0);
        CharacterParamsPointer(rdram) = params;
        for (uint32_t set = 0; set < 256; ++set) store<uint8_t>(rdram, SpriteSetSizes + set, kParts);
        for (uint32_t s = 0; s < kActors; ++s) {
            const View<BehaviourActor> a(rdram, static_cast<uint32_t>(run(func_8005E908)));
            const int16_t set = s == 0 ? 1 : 40;
            a[BehaviourActor::x] = -150.0f + 20.0f * static_cast<float>(s);
            run(func_8005EC54, {a.addr(), int32_t{set}});
            a[BehaviourActor::sprite_set] = set;
            BehaviourActorSlots(rdram, s) = a.addr();
            if (s == 0) CharacterObject(rdram) = a.addr();
            run(func_8004F3E8, {a.addr(), int32_t{set}, s == 0 ? 30 : 1, 1, 0});
            // Present by the active bit; slots 8-15 are area actors, inactive for their routine.
            a[BehaviourActor::flags] = s < 8 ? actor_flag::kActive : actor_flag::kPresent;
        }
        // 64 regions: exits, walls and kind-1 regions away from the character, the last a wall
        // it stands clear of, so each search walks the whole list.
        const GuestAddr list = heap_alloc(rdram, &ctx, 16 * (kRegions + 1));
        for (uint32_t r = 0; r <= kRegions; ++r) {
            const GuestAddr at = list + 16 * r;
            const bool end = r == kRegions;
            const int16_t x = static_cast<int16_t>(100 + (r % 8) * 5);
            store<int16_t>(rdram, at, end ? int16_t(-32768) : x);
            store<int16_t>(rdram, at + 2, end ? int16_t(-32768) : int16_t(100));
            store<int16_t>(rdram, at + 4, static_cast<int16_t>(x + 4));
            store<int16_t>(rdram, at + 6, 110);
            store<uint16_t>(rdram, at + 8, static_cast<uint16_t>((r % 3) << 8));
            store<uint16_t>(rdram, at + 10, 0xFFFF);
        }
        LayerGroups(rdram, 0)[LayerGroup::first] = kLayerObject;
        store<uint32_t>(rdram, kLayerObject + GfxObject::data144.offset, list);
        // The worker, driven one frame per blocking receive.
        worker_slot = static_cast<uint32_t>(run(Thread_CreateSimple, {0x80400000u, WorkerThread, 14}));
        store<uint8_t>(rdram, WorkerThread, static_cast<uint8_t>(worker_slot));
        store<int32_t>(rdram, WorkerThread + 4, 14);
        store<uint32_t>(rdram, WorkerThread + 0x18, ThreadSlots.at(worker_slot));
        run(func_800C1154, {worker_slot, kSlotQueueCapacity});
    }
    uint32_t worker_slot = 0;
};

void BM_BehavingActorsFrame(benchmark::State& state) {
    FrameGuest g;
    const uint32_t queue = ThreadSlots.at(g.worker_slot) + ThreadSlot::queue.offset;
    int64_t frames = 0;
    double total = 0.0;
    bool measuring = false;
    double start = 0.0;
    // Each blocking receive of the worker is one frame: the main thread's logic runs, the
    // draw lists are reset for the next, and the frame is handed back.
    int64_t budget = 0;
    int32_t parts_drawn = 0;
    g.os.on_block = [&](uint32_t q) {
        if (q != queue || budget <= 0) return;
        --budget;
        FrameCounter(g.rdram) += 1u;
        g.run(func_8004DEA4);
        if (measuring) {
            total += cpu_ns() - start;
            ++frames;
        }
        parts_drawn = DrawListCount1(g.rdram);
        g.run(func_80099768);
        start = cpu_ns();
        measuring = true;
        g.os.send(q, kRetraceRecord, false);
    };
    for (auto _ : state) {
        budget = state.range(0);
        measuring = false;
        try {
            g.run(func_8004D768, {WorkerThread});
        } catch (const testing::WouldBlock&) {
        }
    }
    g.os.on_block = nullptr;
    // Every part of every actor went to the draw list in each frame.
    if (parts_drawn < static_cast<int32_t>(kActors * kParts)) state.SkipWithError("not every part was drawn");
    const double per_frame = frames > 0 ? total / static_cast<double>(frames) : 0.0;
    state.counters["frame_share_pct"] = 100.0 * per_frame / kFrameNs;
    state.counters["frame_us"] = per_frame / 1000.0;
}
BENCHMARK(BM_BehavingActorsFrame)->Arg(120)->Unit(benchmark::kMillisecond);

}  // namespace
