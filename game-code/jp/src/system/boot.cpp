/*
 * Brings the system up in two stages: Main_BootProc initialises the OS library and starts the idle
 * thread, whose entry then prepares heap, threads and cartridge access before starting the main
 * thread and stepping aside.
 */
#include "game/system/boot.h"

#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/system/os_imports.h"
#include "game/graphics/screen_state.h"
#include "game/standins.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"

using namespace game;

extern "C" {

void Main_BootProc(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t idle_arg = a0(ctx);
    call(osInitialize_recomp, rdram, ctx);
    call(osCreateThread_recomp, rdram, ctx,
         {IdleThread, kIdleThreadId, kIdleThreadEntry, idle_arg, kIdleStackTop, kBootPriority});
    call(osStartThread_recomp, rdram, ctx, {IdleThread});
}

void Main_IdleThreadEntry(uint8_t* rdram, recomp_context* ctx) {
    call(SysMem_HeapInit, rdram, ctx);
    call(Thread_Init, rdram, ctx);
    call(func_800ABE54, rdram, ctx);
    GfxSetupPending(rdram) = -1;
    TextSystemReady(rdram) = 0u;
    call(osCreatePiManager_recomp, rdram, ctx, {150u, PiManagerQueue, PiManagerBuffer, kPiManagerCapacity});
    call(osCreateMesgQueue_recomp, rdram, ctx, {DmaReplyQueue, DmaReplyBuffer, kDmaReplyCapacity});

    // The control record is filled in before Thread_Start, so the new thread finds its slot and
    // priority there from its first instruction.
    const uint32_t slot = static_cast<uint32_t>(call(Thread_CreateSimple, rdram, ctx, {kSysMainEntry, MainThreadControl, kBootPriority}));
    const View<ThreadControl> control(rdram, MainThreadControl);
    control[ThreadControl::slot] = static_cast<uint8_t>(slot);
    control[ThreadControl::slot_address] = static_cast<uint32_t>(call(Thread_GetPtr, rdram, ctx, {slot}));
    control[ThreadControl::priority] = kBootPriority;
    call(Thread_Start, rdram, ctx, {slot});

    // Thread 0 means the caller. Dropping it to priority 0 lets the main thread, created at
    // kBootPriority, run ahead of it.
    call(osSetThreadPri_recomp, rdram, ctx, {0u, 0});
    game_pause_self(rdram);
}

// Only spills its two arguments to the caller's argument area on the stack.
void Main_Unused(uint8_t* rdram, recomp_context* ctx) {
    store<uint32_t>(rdram, sp(ctx), a0(ctx));
    store<uint32_t>(rdram, sp(ctx) + 4, a1(ctx));
}

}  // extern "C"
