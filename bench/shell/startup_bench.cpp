// Start-up to the first presented frame: a game program (this executable started with --child,
// a one-function image on the real shell, runtime and renderer) is spawned on the run's display;
// the time runs from the spawn to its "first frame presented" line. The window is then closed as
// a window manager would, and the program must exit 0. Against it, in the same run, the same
// program with TEZO_GRAPHICS_API=d3d12, timed to its "Application setup FAILED" line (it presents
// no frame and exits with a failed start). The counters split the time: spawn to the renderer's
// creation (process start, ROM check, window), the renderer's own set-up steps as it reports them,
// and its successful set-up to the first frame (the game's first display list and present).
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "n64os/lifecycle.h"
#include "recomp/overlays.h"
#include "tezo/game_program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

void idle_entry(uint8_t*, recomp_context*) {
    while (!n64os::exit_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int run_child() {
    static FuncEntry funcs[] = {{idle_entry, 0, 0x38}};
    static SectionTableEntry sections[] = {{0x1000, 0x80000400, 0x50, funcs, 1, nullptr, 0, 3}};
    static const int32_t overlays[] = {-1};
    recomp::overlays::register_overlays({sections, 1, 4}, {overlays, 1});
    const uint64_t hash = std::strtoull(std::getenv("BENCH_ROM_XXH3"), nullptr, 16);
    return tezo::run_game_program({"jp", "tezo_jp", "tezo.j1.z64", "falvane.jp.z64", hash, "BENCH_ROM_XXH3"});
}

Window find_window(Display* d, Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) found = find_window(d, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

bool close_window(const char* title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const Window w = find_window(d, DefaultRootWindow(d), title);
    if (w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    return w != 0;
}

// The renderer's set-up steps as its "Setup steps" line reports them, in milliseconds.
struct SetupSteps {
    static constexpr const char* kNames[] = {"configuration", "window",         "device",     "workers",       "swap chain",
                                             "raster shader cache", "shader library", "components", "uber pipelines"};
    static constexpr size_t kCount = std::size(kNames);
    double ms[kCount] = {};

    // False when the text holds no complete line.
    bool parse(const std::string& text) {
        const size_t at = text.find("Setup steps (ms): ");
        if (at == std::string::npos) return false;
        size_t cursor = at;
        for (size_t i = 0; i < kCount; ++i) {
            const std::string key = std::string(kNames[i]) + " ";
            cursor = text.find(key, cursor);
            if (cursor == std::string::npos) return false;
            cursor += key.size();
            ms[i] = std::strtod(text.c_str() + cursor, nullptr);
        }
        return true;
    }
};

// Spawns the program `state.iterations()` times and times each run to the first stderr line
// holding `line`; `api` (when set) is the TEZO_GRAPHICS_API of the runs.
void time_to_line(benchmark::State& state, const char* line, const char* api, bool presents) {
    const fs::path dir = fs::temp_directory_path() / ("tezo-bench-startup-" + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    std::vector<uint8_t> rom(0x102000, 0);
    const uint8_t header[] = {0x80, 0x37, 0x12, 0x40};
    std::copy(std::begin(header), std::end(header), rom.begin());
    std::ofstream(dir / "config" / "tezo_jp.z64", std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), std::streamsize(rom.size()));
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llX", static_cast<unsigned long long>(XXH3_64bits(rom.data(), rom.size())));
    ::setenv("BENCH_ROM_XXH3", hash, 1);
    ::setenv("TEZO_CONFIG_DIR", (dir / "config").c_str(), 1);
    ::setenv("TEZO_NO_MESSAGE_BOX", "1", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (api)
        ::setenv("TEZO_GRAPHICS_API", api, 1);
    else
        ::unsetenv("TEZO_GRAPHICS_API");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const fs::path err = dir / "stderr.txt";

    // Milliseconds summed over the runs: to the renderer's creation, each set-up step, and from a
    // successful set-up to the line.
    double to_renderer = 0, after_setup = 0;
    SetupSteps steps_total;
    int runs = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string arg0 = self, arg1 = "--child";
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        pid_t pid = -1;
        const auto start = clock_type::now();
        if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("spawn failed");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        bool seen = false;
        std::string text;
        double renderer_at = 0, setup_at = 0;
        auto since_start = [&] { return std::chrono::duration<double, std::milli>(clock_type::now() - start).count(); };
        while (clock_type::now() - start < std::chrono::seconds(30)) {
            std::ifstream in(err);
            text.assign(std::istreambuf_iterator<char>(in), {});
            if (renderer_at == 0 && text.find("Creating Prism Application") != std::string::npos) renderer_at = since_start();
            if (setup_at == 0 && text.find("Application setup successful") != std::string::npos) setup_at = since_start();
            if (text.find(line) != std::string::npos) {
                seen = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
        SetupSteps steps;
        if (seen && steps.parse(text)) {
            for (size_t i = 0; i < SetupSteps::kCount; ++i) steps_total.ms[i] += steps.ms[i];
        }
        to_renderer += renderer_at;
        if (setup_at != 0) after_setup += seconds * 1000.0 - setup_at;
        ++runs;
        if (presents) close_window("Falvane - Recompiled");
        int status = 0;
        for (int i = 0; i < 300 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        const bool clean = WIFEXITED(status) && (WEXITSTATUS(status) == 0) == presents;
        if (!seen || !clean) {
            state.SkipWithError("the program did not print its line and exit as expected");
            break;
        }
        state.SetIterationTime(seconds);
    }
    if (runs > 0) {
        state.counters["to_renderer_ms"] = to_renderer / runs;
        for (size_t i = 0; i < SetupSteps::kCount; ++i) {
            std::string name = SetupSteps::kNames[i];
            std::replace(name.begin(), name.end(), ' ', '_');
            if (steps_total.ms[i] != 0) state.counters[name + "_ms"] = steps_total.ms[i] / runs;
        }
        if (presents) state.counters["setup_to_frame_ms"] = after_setup / runs;
    }
    ::unsetenv("TEZO_GRAPHICS_API");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_StartupToFirstFrame(benchmark::State& state) { time_to_line(state, "first frame presented", nullptr, true); }
void BM_StartupToRefusedGraphicsApi(benchmark::State& state) {
    time_to_line(state, "Application setup FAILED", "d3d12", false);
}

}  // namespace

BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupToRefusedGraphicsApi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--child") == 0) return run_child();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
