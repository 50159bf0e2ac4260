// The game program: SDL and the window, the settings from the environment, the game's
// registration, the stored ROM, the runtime's callbacks, and the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "recomp.h"

struct SDL_Window;

namespace recomp {
struct Configuration;
enum class StartResult;
}

namespace tezo {

// What differs between tezo-jp and tezo-en.
struct GameVariant {
    const char* variant;           // "jp" / "en"
    const char* game_id;           // "tezo_jp" / "tezo_en"
    const char* default_rom_file;  // under <working directory>/input
    const char* rom_name;          // the name the translated image was generated for
    std::optional<uint64_t> rom_hash;  // expected XXH3-64; none when the build was given none
    const char* rom_hash_setting;  // the build setting that supplies it
};

inline constexpr int kNativeWidth = 320;
inline constexpr int kNativeHeight = 240;
inline constexpr uint32_t kEntrypointAddress = 0x80000400u;

// Runs the whole program; returns the exit status (0 after a normal quit, 1 on a failed start).
int run_game_program(const GameVariant& variant);

// The program's exit status for how the runtime's run ended: 0 only after a normal shutdown;
// a run that never booted (no guest memory, no usable ROM, mods that failed) is a failed start.
int exit_status_for(recomp::StartResult result);

// The game's entry: the translated function at the entry address.
void tezo_entrypoint(uint8_t* rdram, recomp_context* ctx);

// Fills the port's callbacks (window, renderer, audio, input, events, errors, thread names).
void fill_shell_callbacks(recomp::Configuration& config, SDL_Window* window);

// The main thread's event pump: quit, F9 scaling, F11 fullscreen, then the input snapshot.
void tezo_gfx_update_gfx(void* gfx_data);

// The fatal-error dialog. Skipped when TEZO_NO_MESSAGE_BOX is set (tests, CI): the text has
// already been printed to stderr and nobody would click the box away. Shown by a process of its
// own, started from this program's file with `--message-box <text>`; waits until it is closed.
void tezo_message_box(const char* text);
// For main, before anything else: with `--message-box <text>` shows that box and ends the process;
// otherwise returns.
void message_box_command(int argc, char** argv);
// Prints the text on stderr and shows it in the dialog.
void report_error(const std::string& text);

// Creates the game window ("Falvane - Recompiled", 640x480, resizable, Vulkan-capable; retried
// without the Vulkan flag); null after printing why.
SDL_Window* create_game_window();

}  // namespace tezo
