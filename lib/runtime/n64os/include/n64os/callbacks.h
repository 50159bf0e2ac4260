// The port's callback records and the emulation's start-up.
#ifndef N64OS_CALLBACKS_H
#define N64OS_CALLBACKS_H

#include <cstdint>

#include "n64os/audio.h"
#include "n64os/error_handling.h"
#include "n64os/events.h"
#include "n64os/input.h"
#include "n64os/renderer.h"
#include "n64os/rsp.h"
#include "n64os/threads.h"

struct SDL_Window;

namespace n64os {

using gfx_data_t = void*;

// Used by the runtime's start itself; not kept by the emulation.
struct gfx_callbacks_t {
    gfx_data_t (*create_gfx)() = nullptr;
    SDL_Window* (*create_window)(gfx_data_t data) = nullptr;
    void (*update_gfx)(gfx_data_t data) = nullptr;
};

// Copies each record into its module. Called once before preinit, before any emulation thread
// exists.
void set_callbacks(const rsp::callbacks_t& rsp, const renderer::callbacks_t& renderer,
                   const audio_callbacks_t& audio, const input::callbacks_t& input,
                   const gfx_callbacks_t& gfx, const events::callbacks_t& events,
                   const error_handling::callbacks_t& error_handling,
                   const threads::callbacks_t& threads);

// On the entry thread, before any game code: marks it the entry thread, starts the event threads
// (the renderer context is created and checked there), the Timer Thread, audio (48000 Hz) and
// the thread cleaner.
void preinit(uint8_t* rdram, SDL_Window* window);

// Does nothing.
void osInitialize();

}  // namespace n64os

#endif
