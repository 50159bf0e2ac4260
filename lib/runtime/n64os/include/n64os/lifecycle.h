// Run state shared by the runtime and the OS emulation: the exit flag every host loop polls,
// whether a game has been started, and the hand-shake that lets the Gfx Thread tear the renderer
// down only after the main loop has ended.
//
// The runtime core keeps the game status (start request, quit before start) and mirrors it here:
// its `n64os::quit()` calls `request_exit()`, its start request calls `set_game_started(true)`
// (and `false` when a start is withdrawn), and its shutdown calls `signal_graphics_shutdown_ready()`
// once the main loop has ended.
#ifndef N64OS_LIFECYCLE_H
#define N64OS_LIFECYCLE_H

namespace n64os {

// True once the runtime is shutting down. Every loop of the emulation polls it.
bool exit_requested() noexcept;

// Sets the exit flag and wakes every emulation thread that sleeps on a queue, so that they see
// it at once. Idempotent.
void request_exit() noexcept;

// True once a game start was requested (drives the VI and Gfx Threads' game-time behaviour).
bool is_game_started() noexcept;
void set_game_started(bool started) noexcept;

// Posted once by the runtime after its main loop ended; the Gfx Thread waits for it before it
// shuts the renderer down.
void signal_graphics_shutdown_ready() noexcept;

// The runtime's quit request (implemented by the runtime core, which owns the game status).
void quit();

// Returns the emulation's global state to its start-up values so that a test can bring the
// emulation up again in the same process. Only valid when every emulation thread has been joined.
void reset_for_restart() noexcept;

}  // namespace n64os

#endif
