// The harness game program: registers the scenario's functions as the translated image, stores
// its generated ROM as the game's stored copy and runs the real runtime on it.
#include "harness.h"
#include "harness_renderer.h"
#include "scenario_registry.h"

#include <recomp/game_registry.h>
#include <recomp/overlays.h>

#include <n64os/lifecycle.h>

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace harness {
namespace {

std::atomic<size_t> failures{0};
// Set by finish() from whichever thread calls it and read by pump_events; nothing clears it, so
// one request lasts for the whole run.
std::atomic<bool> finish_requested{false};
std::vector<uint8_t> the_rom;
std::filesystem::path the_config_dir;
std::thread::id main_thread_id;

// code_section holds a raw pointer into this vector, so both have static storage. The pointer is
// taken after the last push_back, because growth would move the elements.
std::vector<FuncEntry> func_entries;
SectionTableEntry code_section;
const int32_t overlay_table[] = {-1};

// Looks the entry up by address at run time, so one fixed function serves every scenario: whatever
// it registered at 0x80000400 is what runs.
void harness_entrypoint(uint8_t* rdram, recomp_context* ctx) { get_function(static_cast<int32_t>(entry_address))(rdram, ctx); }

void pump_events(void*) {
    if (finish_requested.load()) n64os::quit();
}

void message_box(const char*) {
    // The OS emulation already printed the text on stderr; nothing may block here.
}

// Turns guest addresses into offsets within the single code section: a function at 0x80000500 gets
// offset 0x100. The upper bound is exclusive, so 0x80100400 is the first address past the section
// that is refused. One bad address fails the image before anything is registered.
bool register_image(const Scenario& s) {
    func_entries.clear();
    for (const Function& f : s.functions) {
        if (f.address < entry_address || f.address >= entry_address + code_section_size) {
            std::fprintf(stderr, "harness: function 0x%08X lies outside the code section\n", f.address);
            return false;
        }
        func_entries.push_back({f.func, f.address - entry_address, f.size});
    }
    code_section = {code_rom_offset, entry_address, code_section_size, func_entries.data(), func_entries.size(),
                    nullptr, 0, code_section_index};
    recomp::overlays::register_overlays({&code_section, 1, num_sections}, {overlay_table, 1});
    return true;
}

// Ends a run that hangs, so a test never waits forever.
void start_watchdog(int seconds) {
    // Detached, so a run that ends in time does not wait for the sleeper. On expiry _exit ends the
    // process without destructors or exit handlers, which could themselves block on the hung
    // threads.
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fprintf(stderr, "HARNESS TIMEOUT after %d s\n", seconds);
        std::fflush(stderr);
        _exit(124);
    }).detach();
}

}  // namespace

// The size is raised to at least 0x1000, so the header writes below stay inside the image. The
// name field is exactly 20 bytes: longer names are cut and shorter ones padded, so "Falvane" is
// followed by 13 spaces.
RomBuilder::RomBuilder(std::string internal_name, size_t size) : image_(std::max<size_t>(size, 0x1000), 0) {
    put_u32(0, 0x80371240u);  // big-endian magic
    put_u32(8, 0x80000400u);  // entry point
    const size_t n = std::min<size_t>(internal_name.size(), 20);
    std::copy_n(internal_name.begin(), n, image_.begin() + 0x20);
    for (size_t i = n; i < 20; ++i) image_[0x20 + i] = ' ';
}

RomBuilder& RomBuilder::put(uint32_t rom_offset, const std::vector<uint8_t>& bytes) {
    // Widening to size_t keeps the sum from wrapping at 32 bits. The image grows with zeros and
    // never shrinks, and later writes replace earlier bytes at the same offset.
    if (image_.size() < size_t{rom_offset} + bytes.size()) image_.resize(size_t{rom_offset} + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), image_.begin() + rom_offset);
    return *this;
}

// Splits the value by shifts, so the layout does not depend on the host's byte order: 0x80371240
// is stored as 80 37 12 40.
RomBuilder& RomBuilder::put_u32(uint32_t rom_offset, uint32_t v) {
    return put(rom_offset, {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v)});
}

RomBuilder& RomBuilder::pattern(uint32_t rom_offset, uint32_t size, uint8_t seed) {
    if (image_.size() < size_t{rom_offset} + size) image_.resize(size_t{rom_offset} + size, 0);
    // The byte wraps at 256: with seed 0x5A, position 37 gives 259 + 90 = 349, stored as 0x5D. The
    // sequence repeats every 256 bytes.
    for (uint32_t i = 0; i < size; ++i) image_[rom_offset + i] = pattern_byte(i, seed);
    return *this;
}

// Does not stop the caller: it counts the failure and returns, so a scenario must still reach
// finish() to end before the timeout.
void fail(const std::string& text) {
    failures.fetch_add(1);
    std::printf("HARNESS FAIL: %s\n", text.c_str());
    std::fflush(stdout);
}

size_t failure_count() { return failures.load(); }

void note(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// Leaves the actual quit to pump_events, so the calling game thread carries on after this returns.
void finish() { finish_requested.store(true); }

const std::vector<uint8_t>& rom_image() { return the_rom; }
const std::filesystem::path& config_dir() { return the_config_dir; }
bool on_main_thread() { return std::this_thread::get_id() == main_thread_id; }

bool store_rom(const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
    // The file name comes from the same game_id that main registers, giving tezo_harness.z64.
    return recomp::write_file(dir / (std::string(game_id) + ".z64"), rom);
}

}  // namespace harness

int main(int argc, char** argv) {
    using namespace harness;
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const auto& [name, factory] : scenarios()) std::printf("%s\n", name.c_str());
        return 0;
    }
    const bool print_hash = argc == 3 && std::string(argv[1]) == "--rom-hash";
    if (argc != 2 && !print_hash) {
        std::fprintf(stderr, "usage: %s <scenario> | --list | --rom-hash <scenario>\n", argv[0]);
        return 2;
    }
    // In both accepted forms the scenario name is the last argument.
    const std::string name = argv[argc - 1];
    auto it = scenarios().find(name);
    if (it == scenarios().end()) {
        std::fprintf(stderr, "harness: unknown scenario \"%s\"\n", name.c_str());
        return 2;
    }
    Scenario scenario = it->second();
    scenario.name = name;
    the_rom = scenario.build_rom ? scenario.build_rom() : RomBuilder().build();
    // Hashing the image just built and registering that value below lets a scenario change its ROM
    // without keeping a hash constant in step.
    const uint64_t hash = XXH3_64bits(the_rom.data(), the_rom.size());
    if (print_hash) {
        std::printf("0x%016llX\n", static_cast<unsigned long long>(hash));
        return 0;
    }

    // Must be set before recomp::start, since scenario functions compare their own thread with it
    // through on_main_thread().
    main_thread_id = std::this_thread::get_id();
    // The countdown also covers prepare and after_shutdown, but not build_rom, which has already
    // run.
    start_watchdog(scenario.timeout_seconds);

    const char* dir = std::getenv("TEZO_CONFIG_DIR");
    if (dir == nullptr || *dir == '\0') {
        std::fprintf(stderr, "harness: TEZO_CONFIG_DIR must name the run's configuration directory\n");
        return 2;
    }
    the_config_dir = dir;
    std::error_code ec;
    std::filesystem::create_directories(the_config_dir, ec);
    recomp::register_config_path(the_config_dir);

    if (!register_image(scenario)) return 2;

    recomp::GameEntry game;
    game.rom_hash = hash;
    game.internal_name = default_internal_name;
    game.game_id = reinterpret_cast<const char8_t*>(game_id);
    game.mod_game_id = "";
    game.save_type = recomp::SaveType::AllowAll;
    game.entrypoint_address = S32(entry_address);
    game.entrypoint = harness_entrypoint;
    // Called after the defaults are filled in and before registration, so a scenario can override
    // any field, the hash included.
    if (scenario.configure_game) scenario.configure_game(game);
    recomp::register_game(game);

    // A scenario's prepare replaces the default storing step rather than adding to it; one that
    // still wants the image stored must call store_rom itself.
    const bool prepared = scenario.prepare ? scenario.prepare(the_config_dir, the_rom) : store_rom(the_config_dir, the_rom);
    if (!prepared) {
        std::fprintf(stderr, "harness: scenario preparation failed\n");
        return 1;
    }

    recomp::Configuration config;
    config.project_version = {0, 1, 0, ""};
    config.gfx_callbacks.update_gfx = pump_events;
    config.renderer_callbacks.create_render_context = create_headless_renderer;
    config.error_handling_callbacks.message_box = message_box;
    config.message_queue_control.requeue_timer = true;
    config.message_queue_control.requeue_sp = true;
    config.message_queue_control.requeue_si = true;
    config.message_queue_control.requeue_dp = true;
    // Runs last, so a scenario may replace the harness's own callbacks. One that replaces
    // update_gfx takes over pump_events' job of acting on finish().
    if (scenario.configure_runtime) scenario.configure_runtime(config);

    recomp::start_game(game.game_id);
    // Holds the main thread until the runtime ends, which is why the game is chosen on the line
    // before.
    const recomp::StartResult result = recomp::start(config);
    std::printf("[harness] runtime returned %d\n", static_cast<int>(result));

    int status;
    if (scenario.after_shutdown)
        status = scenario.after_shutdown(result);
    else
        status = (failure_count() == 0 && result == recomp::StartResult::Ok) ? 0 : 1;
    // A scenario's own status cannot hide failed checks: 0 with one failure becomes 1, while a
    // nonzero status such as 3 is kept.
    if (failure_count() != 0) status = status == 0 ? 1 : status;
    std::printf("[harness] scenario %s %s\n", name.c_str(), status == 0 ? "PASSED" : "FAILED");
    std::fflush(stdout);
    return status;
}
