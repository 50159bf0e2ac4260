// Start-up failures and a window closed during boot.
#include "harness.h"

#include <recomp/game_registry.h>
#include <recomp/mods.h>
#include <recomp/runtime.h>
#include <recomp/testing.h>

#include <nlohmann/json.hpp>
#include <tezo_test/zip_writer.h>

#include <n64os/lifecycle.h>
#include <n64os/renderer.h>

#include <atomic>
#include <fstream>
#include <chrono>
#include <memory>
#include <thread>

namespace {

void never_runs(uint8_t*, recomp_context*) { harness::fail("the entry ran without a good ROM"); }

void quiet_entry(uint8_t*, recomp_context*) { harness::note("[start] entry ran after the quit"); }

// The window closes while the game boots: after the start request was taken, before saving is
// set up.
void close_window_during_boot(uint8_t*, recomp_context*) { n64os::quit(); }

}  // namespace

// No stored ROM at all.
HARNESS_SCENARIO(recomp_rom_missing) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, never_runs}};
    s.prepare = [](const std::filesystem::path&, const std::vector<uint8_t>&) { return true; };
    return s;
}

// A stored copy with one changed byte.
HARNESS_SCENARIO(recomp_rom_changed) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, never_runs}};
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        std::vector<uint8_t> changed = rom;
        changed[0x2000] ^= 0x01;
        return harness::store_rom(dir, changed);
    };
    return s;
}

HARNESS_SCENARIO(recomp_quit_during_boot) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, quiet_entry}};
    s.configure_game = [](recomp::GameEntry& game) { game.on_init_callback = close_window_during_boot; };
    s.after_shutdown = [](recomp::StartResult result) {
        HARNESS_CHECK(!recomp::current_game().has_value(), "quit cleared the current game");
        HARNESS_CHECK(recomp::booted_game() != nullptr, "the booted entry stays for the run");
        return result == recomp::StartResult::Ok ? 0 : 1;
    };
    return s;
}

// Guest memory cannot be reserved.
HARNESS_SCENARIO(recomp_no_memory) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, never_runs}};
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        recomp::testing::fail_next_guest_reservation();
        return harness::store_rom(dir, rom);
    };
    return s;
}

namespace {

std::atomic<int> boot_attempts{0};

void count_boot_attempt(uint8_t*, recomp_context*) { ++boot_attempts; }

// Runs `then` on its own thread once the first boot attempt has failed (its boot went back to
// waiting for a start).
// A zip mod in the mods folder with the given manifest fields.
void write_mod(const std::filesystem::path& dir, const std::string& id, const std::string& version,
               const nlohmann::json& dependencies) {
    const nlohmann::json manifest = {{"game_id", "tezo"},   {"id", id},
                                     {"display_name", id},  {"version", version},
                                     {"authors", {"harness"}}, {"minimum_recomp_version", "0.1.0"},
                                     {"dependencies", dependencies}};
    std::filesystem::create_directories(dir / "mods");
    const std::vector<uint8_t> zip = tezo_test::make_zip({{"mod.json", manifest.dump(), {}}});
    std::ofstream(dir / "mods" / (id + ".nrm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
}

// Two mods whose dependencies are not met: one missing, one too old.
void write_failing_mods(const std::filesystem::path& dir) {
    write_mod(dir, "broken_mod", "1.0.0", {"base_lib:1.0.0"});
    write_mod(dir, "other_mod", "1.0.0", {"helper:2.0.0"});
    write_mod(dir, "helper", "1.0.0", nlohmann::json::array());
}

void after_failed_boot(void (*then)()) {
    std::thread([then] {
        while (boot_attempts.load() == 0 || recomp::get_game_status() != recomp::GameStatus::None)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        then();
    }).detach();
}

}  // namespace

// Mods fail to load: the game never boots, the runtime waits for the window to close and then
// reports the failure.
HARNESS_SCENARIO(recomp_mods_fail) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, never_runs}};
    s.configure_game = [](recomp::GameEntry& game) {
        game.mod_game_id = "tezo";
        game.on_init_callback = count_boot_attempt;
    };
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        write_failing_mods(dir);
        // The user closes the window once the start has failed.
        after_failed_boot([] {
            harness::note("[start] closing the window");
            harness::finish();
        });
        return harness::store_rom(dir, rom);
    };
    s.after_shutdown = [](recomp::StartResult result) {
        HARNESS_CHECK(result == recomp::StartResult::ModsFailed, "mods failure reported");
        // Back to None after the failure, then Quit when the window closed.
        HARNESS_CHECK(recomp::get_game_status() == recomp::GameStatus::Quit, "status None, then Quit");
        return result == recomp::StartResult::Ok ? 0 : 1;
    };
    return s;
}

namespace {

void retried_entry(uint8_t*, recomp_context*) {
    harness::note("[start] entry ran on the retry");
    harness::finish();
}

}  // namespace

// Mods fail on the first start; the user starts again and the game boots: the run ends as a
// success.
HARNESS_SCENARIO(recomp_mods_fail_then_retry) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, retried_entry}};
    s.configure_game = [](recomp::GameEntry& game) {
        game.mod_game_id = "tezo";
        game.on_init_callback = count_boot_attempt;
    };
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        write_failing_mods(dir);
        after_failed_boot([] {
            // The user switches the failing mods off and starts again.
            recomp::mods::enable_mod("broken_mod", false);
            recomp::mods::enable_mod("other_mod", false);
            harness::note("[start] starting again");
            recomp::start_game(reinterpret_cast<const char8_t*>(harness::game_id));
        });
        return harness::store_rom(dir, rom);
    };
    s.after_shutdown = [](recomp::StartResult result) {
        HARNESS_CHECK(boot_attempts.load() == 2, "booted on the second start");
        HARNESS_CHECK(result == recomp::StartResult::Ok, "a run that booted on a retry reports success");
        return result == recomp::StartResult::Ok ? 0 : 1;
    };
    return s;
}

namespace {

// A renderer whose device could not be set up.
class FailedRenderer final : public n64os::renderer::RendererContext {
public:
    FailedRenderer() { setup_result = n64os::renderer::SetupNoCompatibleDevice; }
    bool valid() override { return false; }
    bool update_config(const n64os::renderer::GraphicsConfig&, const n64os::renderer::GraphicsConfig&) override {
        return false;
    }
    void enable_instant_present() override {}
    void send_dl(const OSTask*) override { harness::fail("a task reached a renderer that failed"); }
    void update_screen() override {}
    void shutdown() override {}
    uint32_t get_display_framerate() const override { return 60; }
    float get_resolution_scale() const override { return 1.0f; }
};

std::unique_ptr<n64os::renderer::RendererContext> create_failed_renderer(uint8_t*, SDL_Window*, bool) {
    return std::make_unique<FailedRenderer>();
}

}  // namespace

// The renderer cannot be set up: its message, an orderly shutdown, and a failed start.
HARNESS_SCENARIO(recomp_renderer_fails) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, never_runs}};
    s.configure_runtime = [](recomp::Configuration& config) {
        config.renderer_callbacks.create_render_context = create_failed_renderer;
    };
    s.after_shutdown = [](recomp::StartResult result) {
        HARNESS_CHECK(result == recomp::StartResult::RendererFailed, "renderer failure reported");
        return result == recomp::StartResult::Ok ? 0 : 1;
    };
    return s;
}
