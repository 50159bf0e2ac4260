// Stand-ins of the character behaviour the start-up and the main loop call, and the worker
// thread the main loop's frame hand-off waits for until the behaviour threads land.
#include "game/kit/call.h"
#include "game/kit/guest.h"
#include "game/standins.h"
#include "game/system/os_imports.h"
#include "game/system/thread.h"
#include "game/world/frame_services.h"

using namespace game;
using game::standins::record;

namespace {

inline constexpr int32_t kWorkerPriority = 14;

bool worker_running(uint8_t* rdram) {
    const uint32_t slot = load<uint8_t>(rdram, WorkerThread + ThreadControl::slot.offset);
    return load<uint32_t>(rdram, WorkerThread + ThreadControl::slot_address.offset) == ThreadSlots.at(slot % kThreadSlotCount) &&
           slot_created(rdram, slot);
}

// The worker on its descriptor: its thread, its slot queue, then started.
void start_worker(uint8_t* rdram, recomp_context* ctx) {
    if (worker_running(rdram)) return;
    const GuestAddr control = static_cast<uint32_t>(call(Thread_CreateExtended, rdram, ctx, {0x8004D768u, kWorkerPriority}));
    if (control == 0) return;
    for (uint32_t off = 0; off < ThreadControl::kSize; off += 4) {
        store<uint32_t>(rdram, WorkerThread + off, load<uint32_t>(rdram, control + off));
    }
    const uint32_t slot = load<uint8_t>(rdram, WorkerThread);
    call(func_800C1154, rdram, ctx, {slot, kSlotQueueCapacity});
    call(Thread_Start, rdram, ctx, {slot});
}

}  // namespace

extern "C" {
void func_8004DEA4(uint8_t*, recomp_context*) { record("behaviour logic"); }
void func_8005E19C(uint8_t*, recomp_context*) { record("area actors 6 and 7"); }
void func_8005D800(uint8_t* rdram, recomp_context* ctx) {
    record("place character");
    start_worker(rdram, ctx);
}
void func_8005E474(uint8_t*, recomp_context*) { record("area actors"); }

// The stand-in worker: hands every frame straight back. Its first frame is taken as it comes;
// after that it waits in the frame wait, which a frame flip always precedes.
void func_8004D768(uint8_t* rdram, recomp_context* ctx) {
    StackFrame local(ctx, 8);
    call(Thread_ReceiveMsgInThread, rdram, ctx, {uint32_t{load<uint8_t>(rdram, WorkerThread)}, local.addr(0), 1u});
    for (;;) {
        call(osSendMesg_recomp, rdram, ctx, {BehaviourHandoffQueue, kRetraceRecord, 1u});
        call(func_80032410, rdram, ctx, {WorkerThread});
    }
}
// The exit hand-over is reset unless a scene has claimed it (0xFE).
void func_80059D48(uint8_t* rdram, recomp_context*) {
    record("exit hand-over reset");
    if (game::load<uint8_t>(rdram, 0x80180D94u) != 0xFE) game::store<uint8_t>(rdram, 0x80180D94u, 0);
    game::store<int16_t>(rdram, 0x80180DA4u, 31);
}
}
