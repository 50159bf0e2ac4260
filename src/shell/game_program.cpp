/*
 * Brings the program from process start to a running game and back down again. run_game_program
 * initialises SDL, opens the window, applies environment settings, registers the game, prepares
 * the config directory and the stored ROM, then hands control to the runtime through the callback
 * table built by fill_shell_callbacks. From then on the runtime calls back into this code for the
 * window, the event pump and error dialogs. The window and the fullscreen flag are shared state,
 * so the window must exist before the runtime starts and is destroyed only after its run has
 * returned. Fatal dialogs re-execute this same program, which is why message_box_command has to
 * see the command line first.
 */
#include "tezo/game_program.h"

#include <SDL.h>
#include <xxhash.h>

#include <cinttypes>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "n64os/lifecycle.h"
#include "recomp/game_registry.h"
#include "recomp/runtime.h"
#include "rsp/audio_microcode.h"
#include "tezo/audio_output.h"
#include "tezo/input.h"
#include "tezo/pak/controller_paks.h"
#include "tezo/renderer_bridge.h"
#include "tezo/rom_staging.h"
#include "tezo/settings.h"

namespace tezo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWindowTitle = "Falvane - Recompiled";

// Main thread only.
SDL_Window* g_sdl_window = nullptr;
// The state last asked for through set_fullscreen, not read back from SDL; F11 flips this value.
bool g_fullscreen = false;

void* tezo_gfx_create_gfx() {
    // Opaque data the runtime hands back to the pump; one per process, never freed.
    static uint64_t gfx_data = 0;
    return &gfx_data;
}

// Writes the window pointer into the 8-byte slot that tezo_gfx_create_gfx returned, so gfx_data
// must be that pointer. The window itself was made earlier by run_game_program; nothing is created
// here.
SDL_Window* tezo_gfx_create_window(void* gfx_data) {
    *static_cast<SDL_Window**>(gfx_data) = g_sdl_window;
    return g_sdl_window;
}

void tezo_vi_callback() {}
void tezo_gfx_init_callback() {}
std::string tezo_get_game_thread_name(const uint8_t*, int32_t) { return "GameThread"; }

// Records the state even with no window, in which case nothing visible changes. The desktop mode
// keeps the display's current resolution instead of switching it; 0 returns to a normal window.
void set_fullscreen(bool on) {
    g_fullscreen = on;
    if (g_sdl_window) SDL_SetWindowFullscreen(g_sdl_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Unset, empty and "0" all leave dialogs on; any other value, even "false", turns them off.
bool no_message_box() {
    const char* v = std::getenv("TEZO_NO_MESSAGE_BOX");
    return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace

namespace {

constexpr const char* kMessageBoxArgument = "--message-box";
constexpr const char* kMessageBoxTitle = "TEZO Recomp Error";

// SDL shows an X11 box from a forked child of the caller. A fork of this process, with its render,
// audio and game threads running, can leave the child stuck on a lock one of them held; a fresh
// process of this program shows the box instead. False when it could not be started.
bool show_in_own_process(const char* text) {
    // The flag and text sit at indexes 1 and 2, giving the argc of 3 that message_box_command
    // insists on; the first entry is only a process label. The casts satisfy posix_spawn's
    // signature, which does not modify the strings.
    char* const argv[] = {const_cast<char*>("tezo-message-box"), const_cast<char*>(kMessageBoxArgument),
                          const_cast<char*>(text), nullptr};
    pid_t pid = 0;
    // posix_spawn returns its error number directly, so nonzero means no child exists and there is
    // nothing to wait for.
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    // A signal arriving during the wait makes waitpid fail with EINTR; without the retry the
    // caller would carry on while the box is still open and the child would stay unreaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

}  // namespace

void message_box_command(int argc, char** argv) {
    // The count is tested first, so argv[1] and argv[2] are known to exist when read. An ordinary
    // launch falls through here and start-up continues.
    if (argc != 3 || std::strcmp(argv[1], kMessageBoxArgument) != 0) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kMessageBoxTitle, argv[2], nullptr);
    // Nothing to tidy: the box was the whole job, and its X11 leftovers are not leaks to report.
    std::_Exit(0);
}

void tezo_message_box(const char* text) {
    if (no_message_box()) return;
    // Showing the box in this process is the fallback for a failed spawn only.
    if (!show_in_own_process(text)) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kMessageBoxTitle, text, nullptr);
}

// Printing comes first because the dialog blocks until it is closed and may be disabled
// altogether.
void report_error(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    tezo_message_box(text.c_str());
}

int exit_status_for(recomp::StartResult result) { return result == recomp::StartResult::Ok ? 0 : 1; }

// The lookup takes the address as a signed 32-bit value: 0x80000400 becomes -2147482624.
void tezo_entrypoint(uint8_t* rdram, recomp_context* ctx) { get_function(int32_t(kEntrypointAddress))(rdram, ctx); }

void tezo_gfx_update_gfx(void*) {
    SDL_Event event;
    // Drains the whole queue before input_refresh, so the snapshot reflects every event already
    // waiting. A quit event does not cut the loop short; later events and the refresh still run.
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                n64os::quit();
                break;
            case SDL_KEYDOWN:
                if (event.key.keysym.scancode == SDL_SCANCODE_F9) {
                    toggle_renderer_scaling();
                } else if (event.key.keysym.scancode == SDL_SCANCODE_F11) {
                    set_fullscreen(!g_fullscreen);
                    std::fprintf(stderr, "[TEZO] Fullscreen: %s\n", g_fullscreen ? "ON" : "OFF");
                }
                break;
            default:
                break;
        }
    }
    input_refresh();
}

SDL_Window* create_game_window() {
    const int w = kNativeWidth * 2, h = kNativeHeight * 2;
    SDL_Window* window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_VULKAN);
    // A window with the Vulkan flag cannot be created where SDL finds no Vulkan support, so a
    // plain window gets a second chance before giving up.
    if (!window) {
        std::fprintf(stderr, "[TEZO] SDL_CreateWindow(Vulkan) failed: %s — retrying without Vulkan flag\n", SDL_GetError());
        window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_RESIZABLE);
        if (!window) {
            std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
            return nullptr;
        }
    }
    SDL_SetWindowMinimumSize(window, kNativeWidth, kNativeHeight);
    return window;
}

void fill_shell_callbacks(recomp::Configuration& config, SDL_Window* window) {
    config.project_version = {0, 1, 0, ""};
    config.window_handle = window;
    config.rsp_callbacks.get_rsp_microcode = get_rsp_microcode;
    config.renderer_callbacks.create_render_context = create_prism_render_context;
    config.renderer_callbacks.get_graphics_api_name = nullptr;
    config.audio_callbacks.queue_samples = audio_queue_samples;
    config.audio_callbacks.get_frames_remaining = audio_get_frames_remaining;
    config.audio_callbacks.set_frequency = audio_set_frequency;
    config.input_callbacks.poll_input = input_poll;
    config.input_callbacks.get_input = input_get;
    config.input_callbacks.set_rumble = input_set_rumble;
    config.input_callbacks.get_connected_device_info = input_get_connected_device_info;
    config.gfx_callbacks.create_gfx = tezo_gfx_create_gfx;
    config.gfx_callbacks.create_window = tezo_gfx_create_window;
    config.gfx_callbacks.update_gfx = tezo_gfx_update_gfx;
    config.events_callbacks.vi_callback = tezo_vi_callback;
    config.events_callbacks.gfx_init_callback = tezo_gfx_init_callback;
    config.error_handling_callbacks.message_box = tezo_message_box;
    config.threads_callbacks.get_game_thread_name = tezo_get_game_thread_name;
    // Re-queue on a full queue for timer, SP, SI and DP; drop AI, VI and PI.
    config.message_queue_control.requeue_timer = true;
    config.message_queue_control.requeue_sp = true;
    config.message_queue_control.requeue_si = true;
    config.message_queue_control.requeue_dp = true;
}

int run_game_program(const GameVariant& variant) {
    std::printf("=== TEZO Recomp Starting ===\n");
    std::printf("ROM: %s\n", variant.rom_name);
    std::printf("Entry point: 0x%08lX\n", static_cast<unsigned long>(kEntrypointAddress));
    std::fflush(stdout);

    // A display connection cut under the program makes the next write to its socket fail: with
    // SIGPIPE ignored that reaches Xlib's error handling (which ends the program with a status)
    // instead of killing the process by a signal from whichever thread wrote.
    std::signal(SIGPIPE, SIG_IGN);
    // SDL reads this hint while initialising video, so it has to be set before SDL_Init. Wayland
    // is tried first, then X11.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
    silence_audio_backend_messages();
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        // Video alone tells whether the display was what failed.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fputs("No display found: set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to a running display "
                       "and start the game again.\n",
                       stderr);
        }
        SDL_Quit();
        return 1;
    }
    g_sdl_window = create_game_window();
    // create_game_window has already printed the reason. Only SDL itself needs closing at this
    // point.
    if (!g_sdl_window) {
        SDL_Quit();
        return 1;
    }
    // Everything from here ends through `finish`, which closes the window and SDL.
    auto finish = [](int status) {
        // Controllers, audio and window are released before SDL_Quit because they belong to the
        // subsystems it shuts down. The status passes straight through, so callers can write
        // return finish(1).
        input_close_all();
        audio_close();
        SDL_DestroyWindow(g_sdl_window);
        g_sdl_window = nullptr;
        SDL_Quit();
        return status;
    };

    // Needs the window to exist already; earlier, set_fullscreen would only have recorded the
    // flag.
    if (env_flag("TEZO_FULLSCREEN", false)) set_fullscreen(true);
    set_renderer_scaling(env_flag("TEZO_INTEGER_SCALING", true));
    audio_set_volume(parse_volume(std::getenv("TEZO_AUDIO_VOLUME")));

    std::fprintf(stderr, "[TEZO] Native resolution: %dx%d, initial window: %dx%d (2x)\n", kNativeWidth, kNativeHeight,
                 kNativeWidth * 2, kNativeHeight * 2);
    std::printf("Variant: %s; ROM hash: 0x%016" PRIX64 " (expected XXH3-64 of the ROM%s)\n", variant.variant,
                variant.rom_hash.value_or(0), variant.rom_hash ? "" : "; not set in this build");
    std::fflush(stdout);

    // Past this check rom_hash is known to hold a value, which the dereferences below depend on.
    if (!variant.rom_hash) {
        report_error(std::string("[TEZO] This build does not know the expected ROM, so every ROM is refused. "
                                 "Configure it with -D") +
                     variant.rom_hash_setting + "=0x<XXH3-64 of your ROM> and rebuild.");
        return finish(1);
    }

    recomp::GameEntry game;
    game.rom_hash = *variant.rom_hash;
    game.internal_name = "Falvane";
    game.game_id = reinterpret_cast<const char8_t*>(variant.game_id);
    game.mod_game_id = "tezo";
    game.save_type = recomp::SaveType::AllowAll;
    game.entrypoint_address = S32(kEntrypointAddress);
    game.entrypoint = tezo_entrypoint;
    if (!recomp::register_game(game)) {
        std::fprintf(stderr, "recomp::register_game failed\n");
        return finish(1);
    }

    const std::optional<fs::path> config_dir = config_directory();
    if (!config_dir) {
        std::fprintf(stderr, "Set HOME or TEZO_CONFIG_DIR before starting\n");
        return finish(1);
    }
    std::error_code ec;
    fs::create_directories(*config_dir, ec);
    // create_directories also returns false for a directory that already exists, so ec is tested
    // instead of its result. When ec is clear but the path is no directory, the message falls back
    // to fixed text.
    if (ec || !fs::is_directory(*config_dir, ec)) {
        report_error("[TEZO] Cannot create the configuration directory " + config_dir->string() + ": " +
                     (ec ? ec.message() : std::string("not a directory")));
        return finish(1);
    }
    recomp::register_config_path(*config_dir);
    pak::ControllerPaks::instance().use_folder(*config_dir);
    std::fprintf(stderr, "[TEZO] Config directory: %s\n", config_dir->c_str());

    // The game id names the copy, so each variant keeps its own: "tezo_jp" gives tezo_jp.z64 in
    // the config directory.
    const fs::path stored = *config_dir / (std::string(variant.game_id) + ".z64");
    const char* rom_env = std::getenv("TEZO_ROM");
    // An empty TEZO_ROM counts as unset, and the default path is used, such as input/tezo.j1.z64
    // under the working directory for the jp variant.
    const bool explicit_rom = rom_env && *rom_env;
    fs::path source;
    if (explicit_rom) {
        source = rom_env;
    } else {
        const fs::path cwd = fs::current_path(ec);
        if (ec) {
            report_error("[TEZO] Cannot determine the working directory: " + ec.message());
            return finish(1);
        }
        source = cwd / "input" / variant.default_rom_file;
    }
    const RomStaging staged = stage_rom(source, stored, *variant.rom_hash, explicit_rom);
    if (!staged.message.empty()) std::fprintf(stderr, "%s\n", staged.message.c_str());

    // The runtime would refuse a missing or wrong stored copy at boot; say why now and stop.
    // Staging has already checked the hash of a copy it kept or stored.
    const bool verified = staged.result == RomStageResult::KeptExisting || staged.result == RomStageResult::Stored;
    uint64_t stored_hash = 0;
    // Other staging results are not fatal by themselves: if the copy already stored hashes to the
    // expected value, the game still starts. An unreadable file and a mismatch are refused alike.
    if (!verified && (!hash_file(stored, stored_hash) || stored_hash != *variant.rom_hash)) {
        report_error(std::string("Error opening stored ROM! Please restart this program.\n") +
                     (fs::exists(stored, ec) ? "The stored copy " + stored.string() + " is not the expected ROM."
                                             : "No ROM is stored at " + stored.string() + ".") +
                     " Set TEZO_ROM to your ROM file or put it at " +
                     (fs::current_path(ec) / "input" / variant.default_rom_file).string() + ".");
        return finish(1);
    }

    recomp::Configuration config;
    fill_shell_callbacks(config, g_sdl_window);
    // Uses the id registered above. Once recomp::start returns, finish destroys the window and
    // closes audio, so nothing may use them after that.
    recomp::start_game(game.game_id);
    const recomp::StartResult result = recomp::start(config);
    return finish(exit_status_for(result));
}

}  // namespace tezo
