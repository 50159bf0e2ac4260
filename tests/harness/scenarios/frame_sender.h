// What the scenarios that send the scripted frame share: their threads (an idle thread that
// starts the scenario's frame thread, as the game starts), the video mode, and sending one frame
// as a graphics task. The scenario registers `idle_thread` at kIdleFunction and its own frame
// thread at kFrameFunction.
#ifndef HARNESS_FRAME_SENDER_H
#define HARNESS_FRAME_SENDER_H

#include <cstdint>

#include "harness.h"
#include "scripted_frame.h"
#include "window_capture.h"

#include <n64os/events.h>
#include <n64os/messages.h>
#include <n64os/threads.h>
#include <recomp/guest_memory.h>
#include <recomp/library_replacements.h>

namespace harness::frames {

inline constexpr uint32_t kIdleFunction = entry_address + 0x100, kFrameFunction = entry_address + 0x200;
inline constexpr uint32_t kIdleThread = 0x80170000u, kFrameThread = 0x80170200u;
inline constexpr uint32_t kIdleStackTop = 0x80174000u, kFrameStackTop = 0x80178000u;
inline constexpr uint32_t kDpQueue = 0x80180000u, kViQueue = 0x80180040u;
inline constexpr uint32_t kDpMessages = 0x80180080u, kViMessages = 0x801800C0u;
inline constexpr uint32_t kViMode = 0x80180100u;
inline constexpr uint32_t kTask = 0x80180200u;
// Unidentified microcode: the interpreter reads the list in the game's encoding.
inline constexpr uint32_t kUcode = 0x80190000u, kUcodeData = 0x80191000u;

inline void start_thread(uint8_t* rdram, uint32_t record, int32_t id, uint32_t entry, uint32_t stack_top, int32_t priority) {
    namespace g = recomp::guest;
    recomp_context c;
    recomp_context_init(&c);
    c.r29 = static_cast<gpr>(static_cast<int32_t>(stack_top - 0x40));
    g::store_u32(rdram, stack_top - 0x40 + 16, stack_top);
    g::store_u32(rdram, stack_top - 0x40 + 20, static_cast<uint32_t>(priority));
    c.r4 = static_cast<gpr>(static_cast<int32_t>(record));
    c.r5 = id;
    c.r6 = static_cast<gpr>(static_cast<int32_t>(entry));
    c.r7 = 0;
    osCreateThread_recomp(rdram, &c);
    n64os::osStartThread(rdram, static_cast<int32_t>(record));
}

// Starts the frame thread, then idles at the lowest priority (waiting for a message needs a game
// thread, and some thread must be left to run).
inline void idle_thread(uint8_t* rdram, recomp_context*) {
    start_thread(rdram, kFrameThread, 2, kFrameFunction, kFrameStackTop, 10);
    n64os::osSetThreadPri(rdram, 0, 0);
    n64os::pause_self(rdram);
}

inline void entry(uint8_t* rdram, recomp_context*) { start_thread(rdram, kIdleThread, 1, kIdleFunction, kIdleStackTop, 10); }

// The DP event and a message every retrace; the video interface on the frame's colour image:
// NTSC, 320 pixels wide, 16-bit pixels, without the gamma curve (as many games set it), so the
// window shows the frame buffer's colours.
inline void show_scripted_frame(uint8_t* rdram) {
    namespace g = recomp::guest;
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(kDpQueue), static_cast<int32_t>(kDpMessages), 4);
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(kViQueue), static_cast<int32_t>(kViMessages), 4);
    n64os::osSetEventMesg(rdram, n64os::OS_EVENT_DP, static_cast<int32_t>(kDpQueue), 0x4450);
    n64os::osViSetEvent(rdram, static_cast<int32_t>(kViQueue), 0x5649, 1);
    for (uint32_t i = 0; i < 20; ++i) g::store_u32(rdram, kViMode + 4 * i, kNtsc320Mode[i]);
    n64os::osViSetMode(rdram, static_cast<int32_t>(kViMode));
    n64os::osViSetSpecialFeatures(0x02);
    n64os::osViSwapBuffer(rdram, static_cast<int32_t>(scripted_frame::kColorImage));
}

inline void wait_for_retrace(uint8_t* rdram) {
    n64os::osRecvMesg(rdram, static_cast<int32_t>(kViQueue), 0, n64os::OS_MESG_BLOCK);
}

// Writes the scripted frame, sends it as a graphics task and waits for its DP event.
inline void send_scripted_frame(uint8_t* rdram, recomp_context* ctx) {
    namespace g = recomp::guest;
    scripted_frame::ScriptedFrame_Build(rdram, ctx);
    const uint32_t end = static_cast<uint32_t>(ctx->r2);
    const uint32_t task[16] = {1, 0, 0, 0, kUcode, 0x1000, kUcodeData, 0x800, 0, 0, 0, 0, scripted_frame::kList,
                               end - scripted_frame::kList, 0, 0};
    for (uint32_t i = 0; i < 16; ++i) g::store_u32(rdram, kTask + 4 * i, task[i]);
    ctx->r4 = static_cast<gpr>(static_cast<int32_t>(kTask));
    osSpTaskLoad_recomp(rdram, ctx);
    osSpTaskStartGo_recomp(rdram, ctx);
    n64os::osRecvMesg(rdram, static_cast<int32_t>(kDpQueue), 0, n64os::OS_MESG_BLOCK);
}

// A scenario on the port shell's window whose frame thread is `frame_thread`.
inline Scenario scenario_on_window(recomp_func_t* frame_thread) {
    Scenario s;
    s.functions = {{entry_address, entry}, {kIdleFunction, idle_thread}, {kFrameFunction, frame_thread}};
    s.prepare = open_shell_window;
    s.configure_runtime = use_shell_callbacks;
    s.after_shutdown = close_shell_window;
    return s;
}

}  // namespace harness::frames

#endif
