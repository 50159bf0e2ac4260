// One message-window frame that types a text and uploads its image to the three textures,
// with the three HUD panels drawn, beside a baseline that copies the same image bytes through
// the checked guest helpers alone. Reported as a share of the 16.7 ms frame and as a ratio over
// the baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_guest.h"
#include "game/graphics/gfx_objects.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/testing/hud_data.h"
#include "game/testing/rom_builder.h"
#include "game/testing/text_fixture.h"
#include "game/graphics/layers.h"
#include "game/world/hud.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"
#include "recomp/guest_memory.h"

using namespace game;

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr uint32_t kText = 0x80320000u, kParams = 0x80330000u;
constexpr char kLine[] = "THE WINDOW TYPES THIS LINE";

struct WindowGuest : bench::BenchGuest {
    WindowGuest() {
        testing::write_math_constants(rdram);
        testing::install_text_fixture(rdram, &ctx);
        run(MtxUtil_InitStack);
        set_default_buttons(rdram);
        FrameStep(rdram) = 1.0f;
        testing::HudData hud;
        testing::RomBuilder rom(0x800000);
        for (const auto& b : hud.rom()) rom.bytes(b.addr, b.bytes);
        os.rom = rom.image();
        for (const auto& w : hud.ram_words()) store<uint32_t>(rdram, w.addr, w.value);
        WindowDataRomBase(rdram) = testing::HudData::kSegmentRom;
        WindowDataVirtualBase(rdram) = testing::HudData::kSegmentVirtual;
        CharacterParamsPointer(rdram) = kParams;
        CurrentAreaId.set(rdram, 1, 1);
        run(func_8002F5C4, {0});
        StatusPanelSlide(rdram) = 0;
        BarPanelSlide(rdram) = 0;
        for (uint32_t i = 0; i < 5; ++i) HeldKindBar(rdram, i) = static_cast<uint8_t>(i + 1);
        recomp::guest::copy_to_guest(rdram, kText, kLine, sizeof kLine);
        run(func_80031874);
    }
    // A fresh text, started and waiting to be typed in the next frame.
    void start_text() {
        run(func_800317E4);
        run(func_800319B0, {kText});
        LatchedPads(rdram, 0)[ControllerRecord::pressed] = uint16_t{0};
        run(func_80099768);
        run(func_800305A4);
        LatchedPads(rdram, 0)[ControllerRecord::pressed] = ButtonMask_Z(rdram).get();
        run(func_80099768);
    }
};

using Clock = std::chrono::steady_clock;

void BM_WindowTypingFrame(benchmark::State& state) {
    WindowGuest g;
    double window = 0, copy = 0;
    uint64_t frames = 0, uploads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.start_text();
        const uint32_t cursor = MessageTextCursor(g.rdram);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        g.run(func_800305A4);
        const auto t1 = Clock::now();
        window += std::chrono::duration<double>(t1 - t0).count();
        uploads += MessageTextCursor(g.rdram) != cursor;
        // The baseline: the image's bytes copied to the three texture halves, word by word.
        const uint32_t image = MessageTextImage(g.rdram);
        const auto t2 = Clock::now();
        for (uint32_t row = 0, t = 0; row < kMessageImageRows; ++row) {
            uint32_t from = image + row * kMessageImageWidth;
            for (t = 0; t < 3; ++t) {
                const uint32_t to = load<uint32_t>(g.rdram, kMessageTextureWords[t]) + row * kMessageTextureWidth[t];
                for (uint32_t off = 0; off < kMessageTextureWidth[t]; off += 4) {
                    recomp::guest::store_u32(g.rdram, to + off, recomp::guest::load_u32(g.rdram, from + off));
                }
                from += kMessageTextureWidth[t];
            }
        }
        copy += std::chrono::duration<double>(Clock::now() - t2).count();
        ++frames;
    }
    if (frames == 0) return;
    state.counters["frame_share_pct"] = 100.0 * window / static_cast<double>(frames) / kFrameSeconds;
    state.counters["ratio_to_copy"] = copy > 0 ? window / copy : 0.0;
    state.counters["uploads_per_frame"] = static_cast<double>(uploads) / static_cast<double>(frames);
}
BENCHMARK(BM_WindowTypingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
