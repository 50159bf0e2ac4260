/*
 * Keeps console threads in a fixed table of slots in guest memory and lets the game name them by
 * slot number. Creation claims a slot whose state is 0; later slot calls turn their argument into
 * a slot index or -1 through created_slot, then hand the thread or queue inside that slot to the
 * console's own calls. Arguments come from the guest registers in the context and results go to
 * v0. Thread_Init must run before the first creation, because the state bytes decide which slots
 * are free.
 */
#include "game/system/thread.h"

#include "game/kit/call.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"

using namespace game;

namespace {

using Slot = View<ThreadSlot>;

Slot slot_view(uint8_t* rdram, uint32_t slot) { return ThreadSlots(rdram, slot); }

// The slot of a slot argument, or -1 when that slot holds no created thread.
int32_t created_slot(uint8_t* rdram, uint32_t arg) {
    // Only the low byte counts, so an argument of 0x102 names slot 2.
    const uint32_t slot = arg & 0xFFu;
    return slot_created(rdram, slot) ? static_cast<int32_t>(slot) : -1;
}

// Takes the lowest slot whose whole state byte is 0, a stricter test than slot_created, which
// looks at one bit. -1 means no slot is free.
int32_t first_free_slot(uint8_t* rdram) {
    for (uint32_t slot = 0; slot < kThreadSlotCount; ++slot) {
        if (slot_view(rdram, slot)[ThreadSlot::state] == 0) return static_cast<int32_t>(slot);
    }
    return -1;
}

void create_in_slot(uint8_t* rdram, recomp_context* ctx, uint32_t slot, uint32_t entry, uint32_t arg, int32_t priority) {
    const Slot s = slot_view(rdram, slot);
    // The thread gets id slot + 10, so slot 3 runs as id 13. The stack is given by its top, an
    // offset from the slot's own address, since MIPS stacks grow downwards.
    call(osCreateThread_recomp, rdram, ctx,
         {s.addr_of(ThreadSlot::thread), slot + 10, entry, arg, s.addr() + ThreadSlot::kStackTop, priority});
    s[ThreadSlot::state] = kSlotCreated;
}

// Runs a console thread call on a created slot's thread; v0 0, or -1 for a slot not created.
void on_slot_thread(uint8_t* rdram, recomp_context* ctx, recomp_func_t* os_call) {
    const int32_t slot = created_slot(rdram, a0(ctx));
    if (slot < 0) return set_v0(ctx, -1);
    call(os_call, rdram, ctx, {slot_view(rdram, static_cast<uint32_t>(slot)).addr_of(ThreadSlot::thread)});
    set_v0(ctx, 0);
}

// Expects a created slot. queue_state and the ThreadControls entry are left alone, so the next
// thread created here finds the queue and control block of the last one.
void destroy_slot(uint8_t* rdram, recomp_context* ctx, uint32_t slot) {
    const Slot s = slot_view(rdram, slot);
    if ((s[ThreadSlot::state] & kSlotSchedulerClient) != 0) call(func_800989BC, rdram, ctx, {slot});
    // Cleared before the destroy call, which does not return when a thread destroys itself; after
    // it the slot would stay claimed.
    s[ThreadSlot::state] = 0;
    call(osDestroyThread_recomp, rdram, ctx, {s.addr_of(ThreadSlot::thread)});
}

}  // namespace

namespace game {
bool slot_created(uint8_t* rdram, uint32_t slot) {
    slot &= 0xFFu;
    return slot < kThreadSlotCount && (slot_view(rdram, slot)[ThreadSlot::state] & kSlotCreated) != 0;
}
}  // namespace game

extern "C" {

// Forgets threads, queues and control blocks without destroying or freeing them, so it belongs
// before any creation.
void Thread_Init(uint8_t* rdram, recomp_context*) {
    for (uint32_t slot = 0; slot < kThreadSlotCount; ++slot) {
        slot_view(rdram, slot)[ThreadSlot::state] = 0;
        slot_view(rdram, slot)[ThreadSlot::queue_state] = 0;
        ThreadControls(rdram, slot) = 0u;
    }
}

void Thread_CreateSimple(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t entry = a0(ctx), arg = a1(ctx);
    const int32_t priority = static_cast<int32_t>(a2(ctx));
    const int32_t slot = first_free_slot(rdram);
    // Failure is kNoFreeSlot here, while Thread_CreateExtended reports 0 because its result is an
    // address.
    if (slot < 0) return set_v0(ctx, kNoFreeSlot);
    create_in_slot(rdram, ctx, static_cast<uint32_t>(slot), entry, arg, priority);
    set_v0(ctx, slot);
}

void Thread_CreateExtended(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t entry = a0(ctx);
    const int32_t priority = static_cast<int32_t>(a1(ctx));
    const int32_t found = first_free_slot(rdram);
    if (found < 0) return set_v0(ctx, 0);
    const uint32_t slot = static_cast<uint32_t>(found);
    // A slot keeps its control block after its thread is destroyed, so memory is allocated only on
    // the first use since Thread_Init.
    GuestAddr control = ThreadControls(rdram, slot);
    if (control == 0) {
        control = static_cast<uint32_t>(call(SysMem_HeapAllocMark, rdram, ctx, {ThreadControl::kSize}));
        if (control == 0) return set_v0(ctx, 0);
        ThreadControls(rdram, slot) = control;
    }
    // The control block is the new thread's argument. Its fields can be filled after creation
    // because a created thread does not run until it is started.
    create_in_slot(rdram, ctx, slot, entry, control, priority);
    const View<ThreadControl> record(rdram, control);
    record[ThreadControl::slot] = static_cast<uint8_t>(slot);
    record[ThreadControl::slot_address] = ThreadSlots.at(slot);
    record[ThreadControl::priority] = priority;
    set_v0_u(ctx, control);
}

void Thread_Start(uint8_t* rdram, recomp_context* ctx) { on_slot_thread(rdram, ctx, osStartThread_recomp); }

void Thread_StopThread(uint8_t* rdram, recomp_context* ctx) { on_slot_thread(rdram, ctx, osStopThread_recomp); }

void Thread_SetPriority(uint8_t* rdram, recomp_context* ctx) {
    const int32_t slot = created_slot(rdram, a0(ctx));
    if (slot < 0) return set_v0(ctx, -1);
    call(osSetThreadPri_recomp, rdram, ctx,
         {slot_view(rdram, static_cast<uint32_t>(slot)).addr_of(ThreadSlot::thread), a1(ctx)});
    set_v0(ctx, 0);
}

void Thread_GetPriority(uint8_t* rdram, recomp_context* ctx) {
    const int32_t slot = created_slot(rdram, a0(ctx));
    if (slot < 0) return set_v0(ctx, -1);
    set_v0(ctx, call(osGetThreadPri_recomp, rdram, ctx,
                     {slot_view(rdram, static_cast<uint32_t>(slot)).addr_of(ThreadSlot::thread)}));
}

void Thread_DestroyThread(uint8_t* rdram, recomp_context* ctx) {
    const int32_t slot = created_slot(rdram, a0(ctx));
    if (slot < 0) return set_v0(ctx, -1);
    destroy_slot(rdram, ctx, static_cast<uint32_t>(slot));
    set_v0(ctx, 0);
}

void func_800C0988(uint8_t* rdram, recomp_context* ctx) {
    const int32_t slot = created_slot(rdram, a0(ctx));
    if (slot < 0) return set_v0(ctx, -1);
    // Only marks the slot; the thread is left as it is until func_800C0A40 sweeps the table.
    slot_view(rdram, static_cast<uint32_t>(slot))[ThreadSlot::state] |= kSlotDestroyAtModeChange;
    set_v0(ctx, 0);
}

void func_800C0A40(uint8_t* rdram, recomp_context* ctx) {
    constexpr uint8_t kMarked = kSlotCreated | kSlotDestroyAtModeChange;
    for (uint32_t slot = 0; slot < kThreadSlotCount; ++slot) {
        if ((slot_view(rdram, slot)[ThreadSlot::state] & kMarked) == kMarked) destroy_slot(rdram, ctx, slot);
    }
}

void Thread_GetPtr(uint8_t* rdram, recomp_context* ctx) {
    const int32_t slot = created_slot(rdram, a0(ctx));
    set_v0_u(ctx, slot < 0 ? 0u : ThreadSlots.at(static_cast<uint32_t>(slot)));
}

void Thread_GetCreatedThreadsCount(uint8_t* rdram, recomp_context* ctx) {
    int32_t count = 0;
    for (uint32_t slot = 0; slot < kThreadSlotCount; ++slot) count += slot_created(rdram, slot) ? 1 : 0;
    set_v0(ctx, count);
}

void Thread_Yield(uint8_t* rdram, recomp_context* ctx) { call(osYieldThread_recomp, rdram, ctx); }

void func_800C1154(uint8_t* rdram, recomp_context* ctx) {
    const int32_t slot = created_slot(rdram, a0(ctx));
    const int32_t count = static_cast<int32_t>(a1(ctx));
    if (slot < 0) return set_v0(ctx, -1);
    if (count > static_cast<int32_t>(kSlotQueueCapacity)) return set_v0(ctx, -2);
    const Slot s = slot_view(rdram, static_cast<uint32_t>(slot));
    if ((s[ThreadSlot::queue_state] & kSlotQueueCreated) != 0) {
        // An existing queue is emptied by its count alone and keeps the size it was created with:
        // made with 4 and asked for again with 8, it still holds 4.
        s[ThreadSlot::queue][OSMesgQueue::valid_count] = 0;
        return set_v0(ctx, 0);
    }
    call(osCreateMesgQueue_recomp, rdram, ctx, {s.addr_of(ThreadSlot::queue), s.addr_of(ThreadSlot::queue_buffer), count});
    s[ThreadSlot::queue_state] = kSlotQueueCreated;
    set_v0(ctx, 0);
}

void Thread_SendMesgNoBlock(uint8_t* rdram, recomp_context* ctx) {
    const int32_t slot = created_slot(rdram, a0(ctx));
    if (slot < 0) return set_v0(ctx, -1);
    const Slot s = slot_view(rdram, static_cast<uint32_t>(slot));
    set_v0(ctx, call(osSendMesg_recomp, rdram, ctx, {s.addr_of(ThreadSlot::queue), a1(ctx), kNoBlock}));
}

void Thread_ReceiveMsgInThread(uint8_t* rdram, recomp_context* ctx) {
    const int32_t slot = created_slot(rdram, a0(ctx));
    if (slot < 0) return set_v0(ctx, -1);
    const Slot s = slot_view(rdram, static_cast<uint32_t>(slot));
    // Only a2 == 1 waits. v0 is 0 even when a call that does not wait finds the queue empty, so it
    // tells nothing about a message arriving.
    call(osRecvMesg_recomp, rdram, ctx, {s.addr_of(ThreadSlot::queue), a1(ctx), a2(ctx) == 1 ? kBlock : kNoBlock});
    set_v0(ctx, 0);
}

void func_800C1314(uint8_t* rdram, recomp_context* ctx) {
    const int32_t slot = created_slot(rdram, a0(ctx));
    if (slot < 0) return set_v0(ctx, -1);
    const Slot s = slot_view(rdram, static_cast<uint32_t>(slot));
    // Kept in the slot's own word, not in the queue's buffer where pending messages live.
    call(osRecvMesg_recomp, rdram, ctx,
         {s.addr_of(ThreadSlot::queue), s.addr_of(ThreadSlot::received), a1(ctx) == 1 ? kBlock : kNoBlock});
    set_v0(ctx, 0);
}

void Thread_ResetMqValidCount(uint8_t* rdram, recomp_context* ctx) {
    const int32_t slot = created_slot(rdram, a0(ctx));
    if (slot < 0) return set_v0(ctx, -1);
    slot_view(rdram, static_cast<uint32_t>(slot))[ThreadSlot::queue][OSMesgQueue::valid_count] = 0;
    set_v0(ctx, 0);
}

// Works on a queue address from the caller instead of a slot number, as do Thread_SendMsg and
// Thread_ReceiveMsg, so no slot check applies.
void Thread_CreateMesgQueue(uint8_t* rdram, recomp_context* ctx) {
    call(osCreateMesgQueue_recomp, rdram, ctx, {a0(ctx), a1(ctx), a2(ctx)});
    set_v0(ctx, 0);
}

void Thread_SendMsg(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, call(osSendMesg_recomp, rdram, ctx, {a0(ctx), a1(ctx), a2(ctx)}));
}

void Thread_ReceiveMsg(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, call(osRecvMesg_recomp, rdram, ctx, {a0(ctx), a1(ctx), a2(ctx)}));
}

void Thread_UnkDbgFunc0(uint8_t* rdram, recomp_context* ctx) {
    // Copied first because the nested calls take their arguments through the same context.
    const uint32_t a = a0(ctx), b = a1(ctx);
    if (created_slot(rdram, a) < 0) return set_v0(ctx, -1);
    // With a at priority 0, b can run as soon as it is started. b starts before a stops, since a
    // calling thread that stops itself runs no further until it is started again.
    call(Thread_SetPriority, rdram, ctx, {a, 0});
    call(Thread_Start, rdram, ctx, {b});
    call(Thread_StopThread, rdram, ctx, {a});
    set_v0(ctx, 0);
}

void Thread_UnkDbgFunc1(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t a = a0(ctx), b = a1(ctx);
    call(Thread_Start, rdram, ctx, {b});
    // If a is the calling thread, the destroy below is reached only after something starts a
    // again, which gives b its time to run.
    call(Thread_StopThread, rdram, ctx, {a});
    call(Thread_DestroyThread, rdram, ctx, {b});
}

}  // extern "C"
