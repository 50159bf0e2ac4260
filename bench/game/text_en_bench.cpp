// printf of a screen of English text in the 12-row font (17 lines of 40 one-byte characters in
// 8 x 14 cells, 16-bit target) through the English image's formatter path, string renderer and
// glyph plotters, beside the text benchmark's baseline: the same pixels stored through the
// checked guest helpers alone, in the same run. Reported per screen, as a share of the 16.7 ms
// frame and as a ratio over the baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_guest.h"
#include "game/kit/call.h"
#include "game/system/frame_timing.h"
#include "game/text/console.h"
#include "game/testing/text_fixture.h"
#include "recomp/guest_memory.h"

using namespace game;

namespace {

constexpr uint32_t kFormats = 0x80310000u;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr uint32_t kLines = 17, kGlyphs = 40, kGlyphPixels = 8 * 12;

struct TextGuest : bench::BenchGuest {
    TextGuest() {
        testing::install_text_fixture(rdram, &ctx);
        FrameStep(rdram) = 1.0f;
        call(Sys_SwapFrameBuffer, rdram, &ctx, {kColourBuffer0});
    }
};

void store_pixels(uint8_t* rdram, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        recomp::guest::store_u16(rdram, kColourBuffer0 + 2 * (i % (320 * 240)), static_cast<uint16_t>(i | 1));
    }
}

void BM_PrintfScreenEnglish12Row(benchmark::State& state) {
    TextGuest g;
    call(func_80090728, g.rdram, &g.ctx, {uint32_t{kTextFont12x14}});
    const std::string line = "Line %2d: the quick brown fox jumps over!";  // 40 characters
    recomp::guest::copy_to_guest(g.rdram, kFormats, line.c_str(), line.size() + 1);
    const uint32_t pixels = kLines * kGlyphs * kGlyphPixels;
    using Clock = std::chrono::steady_clock;
    double printing = 0.0, baseline = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (uint32_t row = 0; row < kLines; ++row) {
            call(func_8008EAA8, g.rdram, &g.ctx, {0, static_cast<int32_t>(row)});
            call(func_8008ECE4, g.rdram, &g.ctx, {kFormats, row});
        }
        const auto t1 = Clock::now();
        store_pixels(g.rdram, pixels);
        const auto t2 = Clock::now();
        const double p = std::chrono::duration<double>(t1 - t0).count();
        printing += p;
        baseline += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(p);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_share"] = printing / n / kFrameSeconds;
    state.counters["ratio_over_baseline"] = printing / baseline;
    state.counters["baseline_us"] = baseline / n * 1e6;
    state.counters["pixels"] = pixels;
}
BENCHMARK(BM_PrintfScreenEnglish12Row)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
