// One screen capture (76,800 pixels into 40 tile records) and one text-sprite bracket of a full
// 256 x 168 page (12 lines of 12 x 14 text), each beside a baseline that stores the same bytes
// through the checked guest helpers alone. Counters, from thread CPU time: `frame_share_pct`
// (time per capture or bracket over 16.7 ms) and `x_baseline` (time over the baseline's).
#include <benchmark/benchmark.h>

#include <time.h>

#include <string>
#include <vector>

#include "bench_guest.h"
#include "game/graphics/gfx_objects.h"
#include "game/residents/screen_capture.h"
#include "game/residents/text_sprites.h"
#include "game/system/frame_timing.h"
#include "game/testing/text_fixture.h"
#include "game/text/console.h"
#include "recomp/guest_memory.h"

using namespace game;

namespace {

double cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}
constexpr double kFrameNs = 1e9 / 60.0;
constexpr uint32_t kFrameBuffer = 0x80380000u, kObject = 0x80300000u, kSprite = 0x80302000u, kLine = 0x80310000u;

// Stores every word of the blocks through the checked helper: what any writer of them must do.
double baseline_ns(uint8_t* rdram, const std::vector<std::pair<uint32_t, uint32_t>>& blocks) {
    constexpr int kRuns = 20;
    const double start = cpu_ns();
    for (int r = 0; r < kRuns; ++r) {
        for (const auto& [addr, bytes] : blocks) {
            for (uint32_t off = 0; off < bytes; off += 4) recomp::guest::store_u32(rdram, addr + off, off | 1u);
        }
        benchmark::ClobberMemory();
    }
    return (cpu_ns() - start) / kRuns;
}

void set_counters(benchmark::State& state, double total_ns, double baseline) {
    const double per = total_ns / static_cast<double>(state.iterations());
    state.counters["frame_share_pct"] = 100.0 * per / kFrameNs;
    state.counters["x_baseline"] = per / baseline;
}

void BM_ScreenCapture(benchmark::State& state) {
    bench::BenchGuest g;
    for (uint32_t i = 0; i < kCaptureWidth * kCaptureHeight; ++i) recomp::guest::store_u16(g.rdram, kFrameBuffer + 2 * i, static_cast<uint16_t>(i | 1));
    g.os.vi_current_fb = kFrameBuffer;
    g.run(func_800198F8, {kObject, kCapturePlain});
    const View<GfxObject> o(g.rdram, kObject);
    const double baseline = baseline_ns(g.rdram, {{o[GfxObject::buf_block(0)], kCaptureImageBytes}, {o[GfxObject::texture], kCaptureListBytes}});
    g.run(func_80019F4C, {kObject});

    double total = 0;
    for (auto _ : state) {
        const double start = cpu_ns();
        g.run(func_800198F8, {kObject, kCapturePlain});
        total += cpu_ns() - start;
        g.run(func_80019F4C, {kObject});
    }
    set_counters(state, total, baseline);
}
BENCHMARK(BM_ScreenCapture)->Unit(benchmark::kMicrosecond);

void BM_TextSpriteFullPage(benchmark::State& state) {
    bench::BenchGuest g;
    testing::install_text_fixture(g.rdram, &g.ctx);
    FrameStep(g.rdram) = 1.0f;
    recomp::guest::fill_guest(g.rdram, kSprite, 0, TextSprite::kSize);
    View<TextSprite>(g.rdram, kSprite)[TextSprite::width_in] = 256.0f;
    View<TextSprite>(g.rdram, kSprite)[TextSprite::height_in] = 168.0f;
    g.run(func_8001A690, {kSprite});
    // 21 cells of 12 pixels fill a 256-pixel line.
    const std::string line = "ABCDEFGHIJKLMNOPQRSTU";
    recomp::guest::copy_to_guest(g.rdram, kLine, line.c_str(), line.size() + 1);
    auto bracket = [&] {
        g.run(func_8001ABEC, {kSprite});
        for (int32_t row = 0; row < 12; ++row) {
            g.run(func_8008EAA8, {0, row});
            g.run(func_8008ECE4, {kLine});
        }
        g.run(func_8001ACDC, {kSprite});
    };
    bracket();
    const View<GfxObject> o(g.rdram, kSprite);
    const double baseline = baseline_ns(g.rdram, {{o[GfxObject::buf_block(0)], 256 * 168}});

    double total = 0;
    uint16_t frame = 0;
    for (auto _ : state) {
        FrameBufferIndex(g.rdram) = frame ^= 1;
        const double start = cpu_ns();
        bracket();
        total += cpu_ns() - start;
    }
    set_counters(state, total, baseline);
}
BENCHMARK(BM_TextSpriteFullPage)->Unit(benchmark::kMicrosecond);

}  // namespace
