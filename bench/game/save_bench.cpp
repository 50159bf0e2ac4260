// The save screen's two heavy moments. Packing the running game into a save buffer and
// restoring it (the 1,423 keyed records a rule segment has room for, the eleven tables), as a ratio to copying the same 6,144
// bytes through the checked guest helpers in the same run; and one name-entry frame (the
// 87-character board, the name line with its cursor, a hit test over a full list of 95
// hotspots) as a share of the 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <ctime>
#include <utility>

#include "bench_guest.h"
#include "game/behaviour/character_state.h"
#include "game/menus/save_screen.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_records.h"
#include "game/rules/save_state.h"
#include "game/system/frame_timing.h"
#include "game/testing/text_fixture.h"
#include "game/text/console.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

constexpr double kFrameNs = 1e9 / 60.0;
// Blocks of the game heap (the keyed records and tables live there too), made once.
GuestAddr kBuffer, kCopy, kSummary, kContext, kTarget, kHit;

double thread_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

struct SaveGuest : bench::BenchGuest {
    SaveGuest() {
        for (auto [block, bytes] : {std::pair{&kBuffer, kSaveNoteBytes}, {&kCopy, kSaveNoteBytes}, {&kSummary, 32u},
                                    {&kContext, SaveScreenContext::kSize}, {&kTarget, 256u * 168u}, {&kHit, 16u}}) {
            *block = static_cast<GuestAddr>(run(SysMem_HeapAlloc, {bytes}));
        }
        testing::write_math_constants(rdram);
        testing::write_resource_constants(rdram);
        testing::RuleData rules;
        rules.nodes.clear();
        for (uint32_t k = 0; k < testing::RuleData::kNodeRoom; ++k) rules.nodes.push_back({static_cast<int16_t>(k * 2), static_cast<uint8_t>(k % 4)});
        testing::RomBuilder rom;
        for (const auto& p : rules.rom()) rom.bytes(p.addr, p.bytes);
        os.rom = rom.image();
        for (const auto& p : rules.ram()) {
            for (size_t i = 0; i < p.bytes.size(); ++i) store_byte(rdram, p.addr + static_cast<uint32_t>(i), p.bytes[i]);
        }
        run(func_8005D150);
        run(func_8005F01C);
        run(func_80028468);
        for (uint32_t n = 0; n < kNameCharacters; ++n) {
            store_byte(rdram, kNameCharacterTable + 2 * n, static_cast<uint8_t>(0xB0 + n / 94));
            store_byte(rdram, kNameCharacterTable + 2 * n + 1, static_cast<uint8_t>(0xA1 + n % 94));
        }
        run(func_8008C0D8, {kSummary});
        testing::install_text_fixture(rdram, &ctx);
        FrameStep(rdram) = 1.0f;
        run(func_8008EC8C, {256.0f, 168.0f});
        run(func_8008ECAC, {256.0f, 168.0f});
        run(Sys_SwapFrameBuffer, {kTarget});
        run(func_80090728, {uint32_t{kText8BitTarget}});
        // A full hotspot list; the cursor misses them all, so the test walks every one.
        const View<SaveScreenContext> c(rdram, kContext);
        for (uint32_t i = 0; i + 1 < kHotspotRecords; ++i) {
            const View<SaveScreenHotspot> h = c.at(SaveScreenContext::hotspots, i);
            h[SaveScreenHotspot::id] = static_cast<uint16_t>(0x8003 + i);
            h[SaveScreenHotspot::x0] = static_cast<int16_t>(-120 + 2 * i);
            h[SaveScreenHotspot::y0] = int16_t{-10};
            h[SaveScreenHotspot::x1] = static_cast<int16_t>(-119 + 2 * i);
            h[SaveScreenHotspot::y1] = int16_t{10};
        }
        c.at(SaveScreenContext::hotspots, kHotspotRecords - 1)[SaveScreenHotspot::id] = kHotspotEnd;
        c[SaveScreenContext::cursor_x] = 100.0f;
        c[SaveScreenContext::cursor_y] = 50.0f;
        for (uint32_t i = 0; i < 5; ++i) store_byte(rdram, kSummary + 2 + i, static_cast<uint8_t>(10 + i));
    }
};

void BM_SavePackAndRestore(benchmark::State& state) {
    SaveGuest g;
    double work = 0, copy = 0;
    int32_t restored = 0;
    for (auto _ : state) {
        const double t0 = thread_ns();
        g.run(func_8008C854, {kBuffer});
        restored += g.run(func_8008C634, {kBuffer, kSummary});
        const double t1 = thread_ns();
        for (uint32_t i = 0; i < kSaveNoteBytes; ++i) store_byte(g.rdram, kCopy + i, load_byte(g.rdram, kBuffer + i));
        const double t2 = thread_ns();
        work += t1 - t0;
        copy += t2 - t1;
    }
    if (restored != 0) state.SkipWithError("the packed buffer was not restored");
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio_over_copy"] = work / copy;
    state.counters["pack_restore_us"] = work / n / 1e3;
    state.counters["copy_us"] = copy / n / 1e3;
}
BENCHMARK(BM_SavePackAndRestore)->Unit(benchmark::kMicrosecond);

void BM_SaveNameEntryFrame(benchmark::State& state) {
    SaveGuest g;
    double work = 0;
    for (auto _ : state) {
        const double t0 = thread_ns();
        g.run(func_8008BC70, {kContext});
        g.run(func_8008B738, {kContext, kSummary + 2, 1u});
        benchmark::DoNotOptimize(g.run(func_8008A518, {kHit, kContext}));
        work += thread_ns() - t0;
    }
    state.counters["frame_share_pct"] = 100.0 * work / static_cast<double>(state.iterations()) / kFrameNs;
}
BENCHMARK(BM_SaveNameEntryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
