// Stand-ins for neighbouring game functions that are not translated yet. Each does the least
// its callers here rely on, at the guest address the real one will have; each goes when the
// real function lands.
#ifndef GAME_STANDINS_H
#define GAME_STANDINS_H

#include <cstdint>
#include <vector>

#include "recomp.h"

extern "C" {
// Game start-up and frame loops.
void recomp_entrypoint(uint8_t* rdram, recomp_context* ctx);
void SysMain(uint8_t* rdram, recomp_context* ctx);
// Resources and text.
void func_800AF060(uint8_t* rdram, recomp_context* ctx);  // model matrix pool
void func_800B0E88(uint8_t* rdram, recomp_context* ctx);  // perspective projection
// Graphics objects.
void func_80099768(uint8_t* rdram, recomp_context* ctx);  // per-frame draw-list reset
void func_800A6440(uint8_t* rdram, recomp_context* ctx);  // layer objects
void func_800AC890(uint8_t* rdram, recomp_context* ctx);  // layer moves
void func_800ABAC8(uint8_t* rdram, recomp_context* ctx);  // background line colours
void func_800ACE50(uint8_t* rdram, recomp_context* ctx);  // cameras and viewport
void func_800AC524(uint8_t* rdram, recomp_context* ctx);  // scissor from ClipRect
void func_80099FB0(uint8_t* rdram, recomp_context* ctx);  // view offset from the field of view
void func_800ABE54(uint8_t* rdram, recomp_context* ctx);  // clip rectangle defaults
void func_800ABC30(uint8_t* rdram, recomp_context* ctx);  // clear the frame buffer by lines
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
    X(0x800AF060, func_800AF060) \
    X(0x800B0E88, func_800B0E88) \
    X(0x80099768, func_80099768) \
    X(0x800A6440, func_800A6440) \
    X(0x800AC890, func_800AC890) \
    X(0x800ABAC8, func_800ABAC8) \
    X(0x800ACE50, func_800ACE50) \
    X(0x800AC524, func_800AC524) \
    X(0x80099FB0, func_80099FB0) \
    X(0x800ABE54, func_800ABE54) \
    X(0x800ABC30, func_800ABC30) \
    X(0x800319B0, func_800319B0)
// clang-format on

#endif
