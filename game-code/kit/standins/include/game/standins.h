// Stand-ins for neighbouring game functions that are not translated yet. Each does the least
// its callers here rely on, at the guest address the real one will have; each goes when the
// real function lands.
#ifndef GAME_STANDINS_H
#define GAME_STANDINS_H

#include <cstdint>
#include <vector>

#include "game/screen_renderers.h"
#include "recomp.h"

extern "C" {
// Game start-up and frame loops.
void recomp_entrypoint(uint8_t* rdram, recomp_context* ctx);
void SysMain(uint8_t* rdram, recomp_context* ctx);
// Character and world.
void func_800319B0(uint8_t* rdram, recomp_context* ctx);  // queue a message-window text
}

namespace game::standins {
// SysMain's start-up sequence; returns the main thread's slot.
uint32_t sysmain_startup(uint8_t* rdram, recomp_context* ctx, uint32_t control);
// Waits on the main thread's slot queue for the next retrace record.
void wait_for_retrace(uint8_t* rdram, recomp_context* ctx, uint32_t slot, uint32_t message_word);
// One frame of the least frame loop: frame step, list, task, controllers, flip.
void run_frame(uint8_t* rdram, recomp_context* ctx);

// Texts the message-window stand-in accepted, in order (the real window keeps a guest ring).
std::vector<uint32_t>& message_window_texts();
}  // namespace game::standins

// clang-format off
#define GAME_STANDIN_LIST(X) \
    X(0x80000400, recomp_entrypoint) \
    X(0x80000450, SysMain) \
    X(0x800319B0, func_800319B0)
// clang-format on

#endif
