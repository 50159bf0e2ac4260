// printf of a whole screen of text through the game's formatter, string renderer and glyph
// rasterisers, beside a baseline that stores the same pixels through the checked guest
// helpers alone. Reported per screen, as a share of the 16.7 ms frame and as a ratio over the
// baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_guest.h"
#include "game/system/frame_timing.h"
#include "game/kit/call.h"
#include "game/text/console.h"
#include "game/testing/text_fixture.h"
#include "recomp/guest_memory.h"

using namespace game;

namespace {

constexpr uint32_t kFormats = 0x80310000u;
constexpr double kFrameSeconds = 1.0 / 60.0;

struct TextGuest : bench::BenchGuest {
    TextGuest() {
        testing::install_text_fixture(rdram, &ctx);
        FrameStep(rdram) = 1.0f;
        call(Sys_SwapFrameBuffer, rdram, &ctx, {kColourBuffer0});
    }
};

struct Screen {
    uint16_t flags;
    uint32_t lines;
    std::string line;       // one line's format
    uint32_t glyph_pixels;  // pixels of one glyph box
    uint32_t glyphs;        // per line
};

// One screen: the cursor at the start of each line, then printf of the line.
void print_screen(TextGuest& g, const Screen& s) {
    for (uint32_t row = 0; row < s.lines; ++row) {
        call(func_8008EAA8, g.rdram, &g.ctx, {0, static_cast<int32_t>(row)});
        call(func_8008ECE4, g.rdram, &g.ctx, {kFormats, row});
    }
}

// The same number of pixels, stored one by one through the checked helper.
void store_pixels(uint8_t* rdram, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        recomp::guest::store_u16(rdram, kColourBuffer0 + 2 * (i % (320 * 240)), static_cast<uint16_t>(i | 1));
    }
}

void run_screen(benchmark::State& state, const Screen& s) {
    TextGuest g;
    call(func_80090728, g.rdram, &g.ctx, {uint32_t{s.flags}});
    recomp::guest::copy_to_guest(g.rdram, kFormats, s.line.c_str(), s.line.size() + 1);
    const uint32_t pixels = s.lines * s.glyphs * s.glyph_pixels;
    using Clock = std::chrono::steady_clock;
    double printing = 0.0, baseline = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        print_screen(g, s);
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

// 30 lines of 40 glyphs, 8x8 font, 16-bit target.
void BM_PrintfScreen8x8(benchmark::State& state) {
    const std::string line = "Line %2d: the quick brown fox jumps over!";  // 40 glyphs
    run_screen(state, {0, 30, line, 64, 40});
}
BENCHMARK(BM_PrintfScreen8x8)->UseManualTime()->Unit(benchmark::kMicrosecond);

// 20 lines of 26 full-width glyphs from the 12-row font (6x12 cells, two cells a glyph).
void BM_PrintfScreenFullWidth(benchmark::State& state) {
    std::string line;
    for (int i = 0; i < 26; ++i) {
        line += static_cast<char>(0xB0 + i % 16);
        line += static_cast<char>(0xA1 + i);
    }
    run_screen(state, {kTextFont6x12, 20, line, 144, 26});
}
BENCHMARK(BM_PrintfScreenFullWidth)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
