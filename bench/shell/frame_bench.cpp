// The Gfx Thread's time per graphics task: the scripted frame (a depth clear, a fill, two
// Gouraud-shaded two-cycle triangles over each other and a texture rectangle, ended by a full
// sync with render-to-RAM) sent through the port's renderer context to the renderer's
// application on the game window, against interpreting the same list alone (the interpreter and
// frame state without a GPU) in the same run.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstdlib>
#include <memory>

#include "n64os/os_task.h"
#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/state.h"
#include "recomp/guest_memory.h"
#include "scripted_frame.h"
#include "tezo/game_program.h"
#include "tezo/renderer_bridge.h"

namespace {

namespace sf = scripted_frame;

constexpr uint32_t kUcode = 0x80190000u, kUcodeData = 0x80191000u;

struct GuestMemory {
    uint8_t* rdram = static_cast<uint8_t*>(::mmap(nullptr, recomp::guest::memory_size, PROT_READ | PROT_WRITE,
                                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ~GuestMemory() { ::munmap(rdram, recomp::guest::memory_size); }
};

// Writes the scripted frame; the task that sends it.
OSTask write_frame(uint8_t* rdram) {
    recomp_context ctx;
    recomp_context_init(&ctx);
    sf::ScriptedFrame_Build(rdram, &ctx);
    OSTask task{};
    task.type = n64os::M_GFXTASK;
    task.ucode = kUcode;
    task.ucode_data = kUcodeData;
    task.data_ptr = sf::kList;
    task.data_size = static_cast<uint32_t>(ctx.r2) - sf::kList;
    return task;
}

// One game window for the whole run (each repetition makes its renderer on it).
SDL_Window* game_window() {
    static SDL_Window* window = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? tezo::create_game_window() : nullptr;
    return window;
}

void BM_GraphicsTaskOnTheRenderer(benchmark::State& state) {
    GuestMemory memory;
    const OSTask task = write_frame(memory.rdram);
    if (game_window() == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    auto context = tezo::create_prism_render_context(memory.rdram, game_window(), false);
    if (!context->valid()) {
        state.SkipWithError("the renderer did not set up");
        return;
    }
    for (int i = 0; i < 4; ++i) context->send_dl(&task);
    for (auto _ : state) context->send_dl(&task);
    context->shutdown();
}
BENCHMARK(BM_GraphicsTaskOnTheRenderer)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_InterpretingTheListAlone(benchmark::State& state) {
    GuestMemory memory;
    const OSTask task = write_frame(memory.rdram);
    uint32_t mi = 0;
    Prism::State frame(memory.rdram, recomp::guest::memory_size, &mi, nullptr);
    Prism::Interpreter interpreter;
    interpreter.setup(&frame);
    frame.setExtendedRDRAM(true);
    const uint32_t start = task.data_ptr - 0x80000000u;
    const auto run = [&] {
        interpreter.loadUCodeGBI(task.ucode, task.ucode_data, true);
        interpreter.processDisplayLists(start, frame.commandAt(start));
    };
    for (int i = 0; i < 4; ++i) run();
    for (auto _ : state) run();
}
BENCHMARK(BM_InterpretingTheListAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
