// The runtime's entry point and the game's run state: start request, boot on the Game Start
// Thread, the main thread's event loop, and the ordered shutdown.
#ifndef RECOMP_RUNTIME_H
#define RECOMP_RUNTIME_H

#include <cstdint>
#include <optional>
#include <string>

#include <recomp.h>
#include <recomp/game.h>
#include <recomp/rsp.h>

#include <n64os/audio.h>
#include <n64os/callbacks.h>
#include <n64os/error_handling.h>
#include <n64os/events.h>
#include <n64os/input.h>
#include <n64os/messages.h>
#include <n64os/renderer.h>
#include <n64os/threads.h>

struct SDL_Window;

namespace recomp {

// Everything the port hands the runtime; must stay valid until start returns.
struct Configuration {
    Version project_version;
    SDL_Window* window_handle = nullptr;
    rsp::callbacks_t rsp_callbacks{};
    n64os::renderer::callbacks_t renderer_callbacks{};
    n64os::audio_callbacks_t audio_callbacks{};
    n64os::input::callbacks_t input_callbacks{};
    n64os::gfx_callbacks_t gfx_callbacks{};
    n64os::events::callbacks_t events_callbacks{};
    n64os::error_handling::callbacks_t error_handling_callbacks{};
    n64os::threads::callbacks_t threads_callbacks{};
    n64os::MessageQueueControl message_queue_control{};
};

// How a run ended. Anything but Ok means the program should exit with a failure status.
enum class StartResult {
    Ok,
    MemoryUnavailable,  // guest memory could not be reserved
    RomUnavailable,     // the stored ROM was missing or did not match
    ModsFailed,         // mods failed to load; the game never booted
    RendererFailed,     // the renderer could not be set up; its message was shown
    ModsUnavailable,    // the mods folders could not be created; the message was shown
};

// Runs the runtime on the calling (main) thread until shutdown.
[[nodiscard]] StartResult start(const Configuration& configuration);

// Records the game to run. Called once by main before start.
void start_game(const std::u8string& game_id);

const Version& get_project_version();

// The game entry booted in this run; set once on the Game Start Thread before any game thread
// exists and never changed afterwards.
const GameEntry* booted_game();

enum class GameStatus : int32_t { None = 0, Running = 1, Quit = 2 };
GameStatus get_game_status();

// Guest memory layout at boot.
inline constexpr uint32_t boot_rom_offset = 0x1000;
inline constexpr uint32_t boot_code_size = 0x100000;
inline constexpr uint32_t patch_data_address = 0x80801000u;
inline constexpr uint32_t mod_code_base = 0x81000000u;

// Boot steps for a caller that runs the entry itself: overlays, first MiB of code, patch data,
// float mode and boot words.
void init(uint8_t* rdram, recomp_context* ctx, gpr entry_address);

}  // namespace recomp

// Body of every game thread (installed as the OS emulation's thread body).
void run_thread_function(uint8_t* rdram, uint64_t entry, uint64_t stack_pointer, uint64_t argument);

extern "C" void osGetMemSize_recomp(uint8_t* rdram, recomp_context* ctx);

#endif
