// The event threads: the Gfx Thread (renderer context, graphics tasks, screen updates), the SP
// Task Thread (non-graphics RSP tasks) and the VI Thread (the 60 Hz retrace clock), and the
// game's double-buffered video state.
#ifndef N64OS_EVENTS_H
#define N64OS_EVENTS_H

#include <cstdint>

struct SDL_Window;

namespace n64os {

namespace events {
struct callbacks_t {
    void (*vi_callback)() = nullptr;        // after every retrace tick
    void (*gfx_init_callback)() = nullptr;  // once on the Gfx Thread when the renderer is valid
};
void set_callbacks(const callbacks_t& callbacks);
}  // namespace events

// Starts the Gfx and SP Task Threads, waits until both are ready, checks the renderer, then
// starts the VI Thread.
void init_events(uint8_t* rdram, SDL_Window* window);
// Joins the event threads and the Timer Thread (each ends on the exit flag; the Gfx Thread after
// signal_graphics_shutdown_ready()).
void join_event_threads();

// Graphics tasks (type 1) go to the Gfx Thread, every other task to the SP Task Thread. The task
// record is copied here, on the submitting game thread.
void submit_rsp_task(uint8_t* rdram, int32_t task);
// Asks the Gfx Thread to apply the current graphics configuration.
void trigger_config_action();

// Video interface (the game's setters write the next state).
void osViSetMode(uint8_t* rdram, int32_t mode);
void osViSwapBuffer(uint8_t* rdram, int32_t frame_buffer);
void osViSetEvent(uint8_t* rdram, int32_t queue, int32_t message, uint32_t retrace_count);
void osViBlack(uint8_t active);
void osViRepeatLine(uint8_t active);
void osViSetSpecialFeatures(uint32_t features);
uint32_t osViGetNextFramebuffer();
uint32_t osViGetCurrentFramebuffer();
void osViSetXScale(float scale);
void osViSetYScale(float scale);

// KSEG0/KSEG1 addresses to physical ones; any other address unchanged.
uint32_t osVirtualToPhysical(uint32_t address);

// Retrace ticks since start (as the VI Thread last computed it).
uint64_t get_total_vis();
// Waits until the retrace count changes.
void wait_one_frame();

uint32_t get_display_refresh_rate();
float get_resolution_scale();
// By the configuration's refresh-rate mode: display rate, manual rate, or `game_rate`.
uint32_t get_target_framerate(uint32_t game_rate);

// Display-list events (an extension of the console's interface).
void osExQueueDisplaylistEvent(int32_t queue, int32_t message, uint32_t display_list, uint32_t kind);
namespace extensions {
void on_displaylist_submitted(uint32_t display_list);
void on_displaylist_parsed(uint32_t display_list);
void on_displaylist_completed(uint32_t display_list);
}  // namespace extensions

}  // namespace n64os

#endif
