// Launcher speed: verifying a ROM, the command-line launch from start to exec (each beside `cat`
// of the same bytes), and one menu frame with ROMs present (needs a display, e.g. xvfb-run).
#include "menu.h"
#include "rom_status_cache.h"
#include "rom_verify.h"

#include "synthetic_roms.h"
#include "test_process.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using namespace launcher_test;

// One folder for the whole run: the Japanese ROM, the English ROM and a HOME.
struct Workspace {
    TempDir dir;
    fs::path jp;
    fs::path en;
    Workspace()
    {
        fs::create_directories(dir / "home");
        jp = dir / "tezo.j1.z64";
        en = dir / "tezo.en.z64";
        write_bytes(jp, japanese_image());
        write_bytes(en, english_image());
    }
};

Workspace& workspace()
{
    static Workspace w;
    return w;
}

void BM_VerifyJapaneseRom(benchmark::State& state)
{
    const fs::path rom = workspace().jp;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tezo_launcher::verify_jp_rom(rom, nullptr));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tezo_launcher::kJapaneseRomSize));
}
BENCHMARK(BM_VerifyJapaneseRom)->Unit(benchmark::kMicrosecond);

void BM_ReadRomWhole(benchmark::State& state)
{
    const fs::path rom = workspace().jp;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_bytes(rom).size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tezo_launcher::kJapaneseRomSize));
}
BENCHMARK(BM_ReadRomWhole)->Unit(benchmark::kMicrosecond);

void BM_CatRom(benchmark::State& state)
{
    const std::string rom = workspace().jp.string();
    for (auto _ : state) {
        const ProcessResult r = run_process({"/bin/sh", "-c", "exec cat \"$0\" > /dev/null", rom});
        if (r.status != 0) {
            state.SkipWithError("cat failed");
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tezo_launcher::kJapaneseRomSize));
}
BENCHMARK(BM_CatRom)->Unit(benchmark::kMillisecond);

void BM_SpawnTrue(benchmark::State& state)
{
    for (auto _ : state) {
        run_process({"/bin/true"});
    }
}
BENCHMARK(BM_SpawnTrue)->Unit(benchmark::kMillisecond);

// The launcher started with --no-gui: settings, discovery, verification, plan, exec of a game
// program that ends at once (/bin/true stands in for it).
void BM_LaunchToExecNoGui(benchmark::State& state)
{
    Workspace& w = workspace();
    ProcessOptions options;
    options.cwd = w.dir.path();
    options.env["HOME"] = (w.dir / "home").string();
    for (auto _ : state) {
        const ProcessResult r = run_process({LAUNCHER_BENCH_PROGRAM, "--game-jp", "/bin/true", "--jp-rom",
                                             w.jp.string(), "--no-gui"},
                                            options);
        if (r.status != 0) {
            state.SkipWithError(r.err.c_str());
            break;
        }
    }
}
BENCHMARK(BM_LaunchToExecNoGui)->Unit(benchmark::kMillisecond);

// A menu frame as the menu draws it: both ROM verdicts (cached while the files stay the same),
// the game-program search, text and present.
void menu_frames(benchmark::State& state, bool cached)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no DISPLAY (run under xvfb-run)");
        return;
    }
    Workspace& w = workspace();
    tezo_launcher::MenuWindow ui;
    if (!ui.open()) {
        state.SkipWithError("menu window could not be opened");
        return;
    }
    tezo_launcher::Config config;
    config.jp_rom = w.jp;
    config.en_rom = w.en;
    config.game_jp = "/bin/true";
    tezo_launcher::RomStatusCache cache;
    for (auto _ : state) {
        if (cached) {
            tezo_launcher::render_ui(ui.renderer, ui.font, config, 2, "READY", 600, cache);
        } else {
            tezo_launcher::RomStatusCache fresh; // every frame verifies both ROMs again
            tezo_launcher::render_ui(ui.renderer, ui.font, config, 2, "READY", 600, fresh);
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }
}
void BM_MenuFrame(benchmark::State& state) { menu_frames(state, true); }
void BM_MenuFrameVerifyingEveryFrame(benchmark::State& state) { menu_frames(state, false); }
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuFrameVerifyingEveryFrame)->Unit(benchmark::kMicrosecond);

} // namespace
