// Stand-ins of the entry stub and the main thread: SysMain's start-up sequence and the
// least frame loop that drives the scheduler, the frame's display list and the controllers.
#include "game/boot.h"
#include "game/contpak.h"
#include "game/controller.h"
#include "game/frame_timing.h"
#include "game/gfx_objects.h"
#include "game/gfx_setup.h"
#include "game/kit/call.h"
#include "game/model_matrices.h"
#include "game/scheduler.h"
#include "game/scheduler_clients.h"
#include "game/standins.h"
#include "game/sysmem.h"
#include "game/text_console.h"
#include "game/thread.h"

using namespace game;

namespace {

constexpr GuestAddr kBssStart = 0x800F18E0u;
constexpr uint32_t kBssSize = 0xC07B8;
constexpr GuestAddr kBootStackTop = 0x801849C0u;
constexpr GuestAddr kMainBootProc = 0x800BD6F0u;
constexpr uint32_t kGameCode = 0x4E545A4A;     // "NTZJ"
constexpr uint32_t kCompanyCode = 0x3031;      // publisher code placeholder ("01")

}  // namespace

namespace game::standins {

// Waits on the main thread's slot queue for the next retrace record (type 1 or 5). Task
// replies arrive on the same queue; a frame whose task record is still in flight waits for its
// reply as well, so the loop never runs two frames ahead of the scheduler.
void wait_for_retrace(uint8_t* rdram, recomp_context* ctx, uint32_t slot, GuestAddr message) {
    const View<ThreadSlot> s = ThreadSlots(rdram, slot);
    const uint32_t next_task = FrameBufferIndex(rdram) == 0 ? 1 : 0;
    auto in_flight = [&] {
        return (s.at(ThreadSlot::tasks, next_task)[SchedulerTask::state] & (kStateRspOutstanding | kStateRdpOutstanding)) != 0;
    };
    bool retrace = false;
    while (!retrace || in_flight()) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        const GuestAddr record = load<uint32_t>(rdram, message);
        if (record == 0) continue;
        const int16_t type = View<SysMessage>(rdram, record)[SysMessage::type];
        retrace = retrace || type == kMsgRetrace || type == kMsgAltRetrace;
    }
}

uint32_t sysmain_startup(uint8_t* rdram, recomp_context* ctx, GuestAddr control) {
    const uint32_t slot = load<uint8_t>(rdram, control + ThreadControl::slot.offset);
    MainThreadSlotId(rdram) = slot;
    call(InitScheduler, rdram, ctx, {0u, 1u});
    call(ContThread_InitControllers, rdram, ctx);
    call(CreateSchedulerThread, rdram, ctx);
    call(func_800985BC, rdram, ctx, {slot});
    call(func_8008E5A0, rdram, ctx);
    call(func_800BDC70, rdram, ctx, {0u, 60u, 100u, 1u});
    for (uint32_t pad = 0; pad < kControllerCount; ++pad) {
        call(Main_SetContRawStickScale, rdram, ctx, {pad, float_bits(90.0f), float_bits(90.0f)});
    }
    call(ContPak_SetPfsCodes, rdram, ctx, {kCompanyCode, kGameCode});
    call(func_800BD620, rdram, ctx, {1u});
    DmaModeFlags(rdram) = 0u;
    return slot;
}

void run_frame(uint8_t* rdram, recomp_context* ctx) {
    call(func_80099520, rdram, ctx);
    call(func_800AFB28, rdram, ctx);
    call(func_80099768, rdram, ctx);
    call(func_800BE510, rdram, ctx, {45.0f, 10.0f, float_bits(1000.0f)});
    call(Main_GfxFullSync, rdram, ctx);
    const GuestAddr start = MainDisplayListStart(rdram);
    call(CreateGfxTask, rdram, ctx, {start, MainDisplayListCursor(rdram) - start});
    call(Update_ControllerRaw, rdram, ctx);
    call(func_80099450, rdram, ctx);
}

}  // namespace game::standins

using namespace game::standins;

extern "C" {

void recomp_entrypoint(uint8_t* rdram, recomp_context* ctx) {
    recomp::guest::fill_guest(rdram, kBssStart, 0, kBssSize);
    ctx->r29 = S32(kBootStackTop);
    call_address(kMainBootProc, rdram, ctx, {0u});
}

void SysMain(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = sysmain_startup(rdram, ctx, a0(ctx));
    call(func_80098820, rdram, ctx);
    call(func_80098868, rdram, ctx);
    StackFrame frame(ctx, 16 + 8);
    for (;;) {
        wait_for_retrace(rdram, ctx, slot, frame.addr(16));
        run_frame(rdram, ctx);
    }
}

}  // extern "C"
