// One frame of the patrolled maze (eight walkers patrolling the open maze around the avatar,
// four gates opening, open, closing and closed, the nine floor tiles around the avatar), beside
// a baseline that makes the frame's matrix and draw-list calls alone: the view and its camera,
// the avatar's and the walkers' draw-list adds and the gates' leaves (each after its view-space
// test, as the frame makes them) and the floor. Reported as a
// share of the 16.7 ms frame and as a ratio over the baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_guest.h"
#include "game/audio/sfx.h"
#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/heap.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/resources/sprite_assets.h"
#include "game/scenes/maze_walkers.h"
#include "game/scenes/patrolled_maze.h"
#include "game/scenes/scene_3d_helpers.h"
#include "game/scenes/zone_map.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "game/world/character.h"

using namespace game;

namespace {

// Sets up a small maze scene in guest memory once, then times two passes over it in turn:
// func_8003E700 for the whole frame and calls_alone() for the baseline. new_frame() runs before
// each pass, so both start from the same positions, gate states and list cursors. The objects are
// reached through guest addresses held in PatrolGuest, which the two passes share. Each pass has
// its own clock interval, and the sums become counters after the loop.
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr uint32_t kLists = 0x80390000u;  // display-list addresses only; never read
// With tiles of 200 units, tile 4 starts at 4 * 200 = 800 and its middle is 800 + 100 = 900.
constexpr float kAvatar = 900.0f;        // the middle of tile (4, 4)

struct WalkerStart {
    float x, z, heading;
};
// Around the avatar, 70 to 190 units away, half of them in view.
constexpr WalkerStart kWalkers[8] = {
    {kAvatar, kAvatar - 120.0f, 0.0f},         {kAvatar - 80.0f, kAvatar - 90.0f, 90.0f},
    {kAvatar + 80.0f, kAvatar - 150.0f, 270.0f}, {kAvatar + 30.0f, kAvatar - 190.0f, 180.0f},
    {kAvatar - 150.0f, kAvatar, 90.0f},        {kAvatar + 150.0f, kAvatar + 20.0f, 0.0f},
    {kAvatar, kAvatar + 70.0f, 180.0f},        {kAvatar - 100.0f, kAvatar + 100.0f, 270.0f},
};
struct GateStart {
    float x, z;
    uint16_t state;
    // Distance of each leaf from the gate's centre: 10 puts one leaf at +10 and the other at -10.
    float opening;
};
constexpr GateStart kGates[4] = {
    {kAvatar, kAvatar - 20.0f, patrol_gate::kOpening, 10.0f},
    {kAvatar - 80.0f, kAvatar - 100.0f, patrol_gate::kOpen, 22.0f},  // a walker keeps it open
    {kAvatar + 60.0f, kAvatar - 160.0f, patrol_gate::kClosing, 12.0f},
    {kAvatar + 40.0f, kAvatar + 120.0f, patrol_gate::kClosed, 0.0f},
};

// Holds the guest addresses of the scene's objects. The constructor allocates and links them once;
// new_frame() rewrites only their changing fields, so the addresses and the list links stay valid
// from frame to frame.
struct PatrolGuest : bench::BenchGuest {
    GuestAddr walkers[8] = {}, gates[4] = {}, avatar = 0, avatar_record = 0, tiles = 0;

    PatrolGuest() {
        testing::write_math_constants(rdram);
        testing::write_graphics_constants(rdram);
        testing::write_resource_constants(rdram);
        frame_graphics();
        set_default_buttons(rdram);
        DrawListFlagMask(rdram) = 0xFFFFFFFFu;
        RenderFlagsAnd(rdram) = 0xFFFFFFFFu;
        run(func_800B9CEC);
        run(func_800AF060, {64u});
        run(func_800A41B4, {200u});
        FrameStep(rdram) = 1.0f;
        FrameCounter(rdram) = 1;
        ProjectionNear(rdram) = 2;
        // One degree in radians, about 0.01745, since the headings here are in degrees.
        store<double>(rdram, PatrolCameraRadians.addr, 3.14159265358979323846 / 180.0);
        for (const Global<double>* k : {&WalkerRelativeWrap, &WalkerViewWrap, &WalkerWallWrap, &WalkerFacingWrap, &WalkerAlertTurnLimit}) {
            store<double>(rdram, k->addr, 360.0);
        }
        store<double>(rdram, WalkerAlertTurnDown.addr, 90.0);
        store<double>(rdram, WalkerAlertTurnUp.addr, 90.0);
        store<float>(rdram, WalkerQuarterLimit.addr, 315.0f);

        // The open maze, then the tiles the floor draws (each a list of one placed model).
        const GuestAddr field = zeroed(TileField::kSize);
        tiles = zeroed(64);
        // func_80043F14 runs while all 64 tiles still hold kNoTile, which is what makes the maze
        // open. The drawable tile numbers go in only after that call, so keep this order.
        for (uint32_t i = 0; i < 64; ++i) store_byte(rdram, tiles + i, kNoTile);
        store<uint32_t>(rdram, field, tiles);
        CurrentTileField(rdram) = field;
        run(func_80043F14, {8u, 8u, 0x803CE000u, field});
        // The grid is 8 wide, so i % 8 gives each column one number: tile (4, 4) is index 36 and
        // gets 4.
        for (uint32_t i = 0; i < 64; ++i) store_byte(rdram, tiles + i, static_cast<uint8_t>(i % 8));
        const GuestAddr models = zeroed(4 * 4), pack = zeroed(4 * 8);
        for (uint32_t i = 0; i < 4; ++i) store<uint32_t>(rdram, models + 4 * i, kLists + 0x800u + 0x40u * i);
        ModelListPack(rdram) = models;
        ModelListPackCount(rdram) = uint16_t{4};
        // Eight lists share four models: list 5 places model 5 % 4 = 1, whose display list is at
        // kLists + 0x840. The tile numbers 0 to 7 written above each have an entry in this pack.
        for (uint32_t i = 0; i < 8; ++i) {
            const GuestAddr list = zeroed(PlacedModel::kSize);
            store<uint16_t>(rdram, list + PlacedModel::model.offset, static_cast<uint16_t>(i % 4));
            store<uint16_t>(rdram, list + PlacedModel::last.offset, 1);
            store<uint32_t>(rdram, pack + 4 * i, list);
        }
        ModelDataPack(rdram) = pack;

        const GuestAddr table = zeroed(4 * 8);
        // Entries lie 0x40 apart and end below kLists + 0x200, clear of the floor models that
        // start at kLists + 0x800.
        for (uint32_t i = 0; i < 8; ++i) store<uint32_t>(rdram, table + 4 * i, kLists + 0x40u * i);
        SceneDisplayLists(rdram) = table;
        avatar = zeroed(GfxObject::kSize);
        avatar_record = zeroed(SpriteRecord::kSize);
        run(func_80099E2C, {avatar});
        run(func_800B1B04, {avatar, avatar_record});
        SceneAvatarObject(rdram) = avatar;
        SceneAvatarRecord(rdram) = avatar_record;
        const View<SceneLookAtRecord> look = SceneLookAt(rdram);
        for (uint32_t axis = 0; axis < 3; ++axis) {
            look[SceneLookAtRecord::scale(axis)] = 1.0f;
            // The up vector is (0, 1, 0), so Y is the height and the floor lies in X and Z.
            look[SceneLookAtRecord::up(axis)] = axis == 1 ? 1.0f : 0.0f;
        }
        // Points at the previous walker's address, and is null for the first, which has no
        // predecessor to link from. The last walker's next field keeps the zero it was allocated
        // with, and that ends the list.
        GuestAddr* link = nullptr;
        for (uint32_t i = 0; i < 8; ++i) {
            walkers[i] = zeroed(PatrolWalker::kSize);
            run(func_80099E2C, {walkers[i] + PatrolWalker::kObject});
            run(func_800B1B04, {walkers[i] + PatrolWalker::kObject, walkers[i] + PatrolWalker::kRecord});
            if (link != nullptr) store<uint32_t>(rdram, *link + PatrolWalker::next.offset, walkers[i]);
            link = &walkers[i];
        }
        SceneMarkers(rdram) = walkers[0];
        for (uint32_t i = 0; i < 4; ++i) {
            gates[i] = zeroed(PatrolGate::kSize);
            store<uint16_t>(rdram, gates[i] + PatrolGate::kind.offset, static_cast<uint16_t>(i));
            // Gates are chained in the same way, by indexing the previous one; the last next field
            // stays zero.
            if (i > 0) store<uint32_t>(rdram, gates[i - 1] + PatrolGate::next.offset, gates[i]);
        }
        SceneGate(rdram) = gates[0];
        SceneCreature(rdram) = 0u;
        // Warm up: the walkers' images settle (no reloads in the timed frames).
        for (int i = 0; i < 2; ++i) {
            // new_frame() writes through the walker and gate addresses, so this loop has to come
            // after both have been allocated.
            new_frame();
            run(func_8003E700);
        }
    }

    // The frame's fresh start, and the scene put back where the frame found it.
    void new_frame() {
        run(func_800B9CEC);
        ModelMatrixUsed(rdram) = int16_t{0};
        run(func_800AFB28);
        run(func_80099768);
        start_frame_list();
        // Cursor and start get the same address, so the main display list begins empty.
        MainDisplayListCursor(rdram) = kDisplayListBufferB;
        MainDisplayListStart(rdram) = kDisplayListBufferB;
        SceneAvatarX(rdram) = kAvatar;
        SceneAvatarY(rdram) = 40.0f;
        SceneAvatarZ(rdram) = kAvatar;
        SceneAvatarHeading(rdram) = 0.0f;
        SceneCameraDistance(rdram) = 1.0f;
        SceneTimer(rdram) = SceneAuxA(rdram) = SceneAuxB(rdram) = 0.0f;
        SceneFlags(rdram) = uint16_t{0};
        CharacterLastAction(rdram) = 0;
        // A frame moves the walkers and may change their state, so the starting values are written
        // again here. The next links and sprite records are not rewritten, which lets the images
        // settled in the warm-up carry over.
        for (uint32_t i = 0; i < 8; ++i) {
            const View<PatrolWalker> w(rdram, walkers[i]);
            w[PatrolWalker::x] = kWalkers[i].x;
            w[PatrolWalker::z] = kWalkers[i].z;
            w[PatrolWalker::heading] = kWalkers[i].heading;
            w[PatrolWalker::junction] = 0.0f;
            w[PatrolWalker::state] = patrol_walker::kPatrolling;
            w[PatrolWalker::flags] = uint16_t{0};
        }
        for (uint32_t i = 0; i < 4; ++i) {
            const View<PatrolGate> g(rdram, gates[i]);
            g[PatrolGate::x] = kGates[i].x;
            g[PatrolGate::z] = kGates[i].z;
            g[PatrolGate::state] = kGates[i].state;
            g[PatrolGate::opening] = kGates[i].opening;
        }
    }

    void identity() { run(MtxUtil_Identity, {0u}); }
    // The first two floats are passed as floats and the third as its raw bits, following the MIPS
    // o32 convention, where a third float argument travels in an integer register. The other calls
    // that use float_bits() do so for the same reason.
    void translate(float x, float y, float z) { run(MtxUtil_TranslateLocal, {x, y, float_bits(z)}); }
    // Moves the current matrix to (x, y, z); true when a sphere there is in view.
    bool in_view(float x, float y, float z, float radius, GuestAddr m) {
        // Starting from identity keeps one object's offset from adding to the next one's. The
        // matrix stays current after the return, and the caller's draw relies on that.
        identity();
        translate(x, y, z);
        run(func_800C2070, {m});
        // Offset 0x30 is 12 floats into the 4x4 matrix, the start of its fourth row, which holds
        // the translation.
        return run(func_800AF1F0, {load<float>(rdram, m + 0x30), load<float>(rdram, m + 0x34), float_bits(load<float>(rdram, m + 0x38)),
                                   float_bits(radius)}) != 0;
    }

    // The same matrix and draw-list calls without the maze around them.
    void calls_alone(GuestAddr scratch) {
        run(func_800B1250, {MainDisplayListCursor.addr, SceneLookAt.addr, 0u});
        translate(0.0f, 12.0f, 0.0f);
        // Kept for the floor, which is drawn last. The view tests write to scratch + 64, so they
        // leave this copy intact.
        run(MtxUtil_CopyCurrent, {scratch});
        run(func_800AD680, {5u});
        // Paired with the pop at the end, so repeated passes leave the matrix stack at the same
        // depth.
        run(MtxUtil_PushCopy);
        identity();
        translate(kAvatar, 0.0f, kAvatar);
        run(func_800997D8, {avatar});
        run(func_800AF184, {-40.0f, 240.0f, float_bits(45.0f)});
        for (uint32_t i = 0; i < 8; ++i) {
            if (in_view(kWalkers[i].x, 1.5f, kWalkers[i].z, 20.0f, scratch + 64)) run(func_800997D8, {walkers[i] + PatrolWalker::kObject});
        }
        for (uint32_t i = 0; i < 4; ++i) {
            // A gate out of view skips both leaves, including their matrix calls.
            if (!in_view(kGates[i].x, 0.0f, kGates[i].z, 20.0f, scratch + 64)) continue;
            run(MtxUtil_RotateY, {0.0f});
            translate(kGates[i].opening, 0.0f, 0.0f);
            run(func_800A42C8, {kLists + 0x40u * i, 0x20u});
            // Applied on top of the first leaf's offset: for an opening of 10, +10 and then -20
            // leaves the second leaf at -10.
            translate(-2.0f * kGates[i].opening, 0.0f, 0.0f);
            run(func_800A42C8, {kLists + 0x100u, 0x20u});
        }
        // Replaces whatever the last gate left in the current matrix before the floor is drawn.
        run(MtxUtil_SetCurrent, {scratch});
        run(func_800349C0, {tiles, float_bits(200.0f), float_bits(200.0f), float_bits(kAvatar), float_bits(kAvatar), 8u, 8u});
        run(MtxUtil_Pop);
    }
};

using Clock = std::chrono::steady_clock;

// Runs the full frame and the baseline in every iteration, so both are measured under the same
// conditions. The time the library reports covers the two together; the separate figures come from
// the clock readings taken here.
void BM_PatrolledMazeFrame(benchmark::State& state) {
    PatrolGuest g;
    const uint32_t scratch = 0x803D0000u;  // two matrices, past the heap
    double frame = 0, alone = 0;
    uint64_t frames = 0;
    int32_t queued = 0, queued_alone = 0;
    for (auto _ : state) {
        // The scene reset stays outside the library's timer, and outside the t0 and t1 intervals
        // as well.
        state.PauseTiming();
        g.new_frame();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        g.run(func_8003E700);
        frame += std::chrono::duration<double>(Clock::now() - t0).count();
        state.PauseTiming();
        // Read before the baseline runs, because that pass queues lists of its own.
        queued = PreparedListCount(g.rdram);
        g.new_frame();
        state.ResumeTiming();
        const auto t1 = Clock::now();
        g.calls_alone(scratch);
        alone += std::chrono::duration<double>(Clock::now() - t1).count();
        state.PauseTiming();
        queued_alone = PreparedListCount(g.rdram);
        state.ResumeTiming();
        ++frames;
    }
    // Without a completed frame the averages below would divide by zero.
    if (frames == 0) return;
    // A mean frame of 0.5 ms gives 100 * 0.0005 / 0.016667, or about 3 percent.
    state.counters["frame_share_pct"] = 100.0 * frame / static_cast<double>(frames) / kFrameSeconds;
    state.counters["frame_us"] = 1e6 * frame / static_cast<double>(frames);
    state.counters["calls_alone_us"] = 1e6 * alone / static_cast<double>(frames);
    state.counters["ratio_to_calls_alone"] = alone > 0 ? frame / alone : 0.0;
    // Both counts come from the last iteration and are not averages.
    state.counters["prepared_lists"] = queued;
    state.counters["prepared_lists_alone"] = queued_alone;
}
BENCHMARK(BM_PatrolledMazeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
