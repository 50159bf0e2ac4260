/*
 * Hands the host's callback tables to the modules that use them, and starts, wakes and resets the
 * runtime's modules in a fixed order. The gfx_callbacks_t argument is accepted unnamed, and
 * nothing from it is stored here.
 */
#include "n64os/callbacks.h"

#include "lifecycle_internal.h"
#include "n64os/timers.h"

namespace n64os {

void set_callbacks(const rsp::callbacks_t& rsp, const renderer::callbacks_t& renderer,
                   const audio_callbacks_t& audio, const input::callbacks_t& input, const gfx_callbacks_t&,
                   const events::callbacks_t& events, const error_handling::callbacks_t& error_handling,
                   const threads::callbacks_t& threads) {
    rsp::set_callbacks(rsp);
    renderer::set_callbacks(renderer);
    set_audio_callbacks(audio);
    input::set_callbacks(input);
    events::set_callbacks(events);
    error_handling::set_callbacks(error_handling);
    threads::set_callbacks(threads);
}

void preinit(uint8_t* rdram, SDL_Window* window) {
    set_entrypoint_thread();
    // Blocks until the Gfx and task threads report ready. It throws when the renderer fails to
    // start, and then the timers, audio and thread cleanup below are not started.
    init_events(rdram, window);
    init_timers(rdram);
    init_audio();
    init_thread_cleanup();
}

void osInitialize() {}

void detail::wake_all_for_exit() {
    wake_messages_for_exit();
    wake_events_for_exit();
    wake_timers_for_exit();
    wake_threads_for_exit();
}

void detail::reset_modules_for_restart() {
    reset_messages();
    reset_events();
    reset_timers();
    reset_threads();
    reset_audio_input();
}

}  // namespace n64os
