/*
 * Paces the game loop by frames and gives it a steady copy of the controllers. One entry point
 * passes the retrace record on, either directly or through a worker thread whose handoff it then
 * waits for. Another zeroes a thread slot's frame word, takes messages until one counts as a new
 * frame, and then empties that slot's queue. The third copies the raw pad records into the latched
 * ones.
 */
#include "game/world/frame_services.h"

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/system/frame_timing.h"
#include "game/system/os_records.h"
#include "game/system/scheduler.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"

namespace game {

namespace {

// In a libultra message queue the number of waiting messages is the third word, at byte 8.
int32_t valid_count(uint8_t* rdram, GuestAddr queue) { return load<int32_t>(rdram, queue + 8); }

// The descriptor's slot address, when it is one of the thread slots.
GuestAddr descriptor_slot(uint8_t* rdram, GuestAddr descriptor) {
    const GuestAddr slot = load<uint32_t>(rdram, descriptor + ThreadControl::slot_address.offset);
    // The address is compared with the known slots before use, so a wrong descriptor ends in a
    // warning and not in writes to a stray address.
    for (uint32_t i = 0; i < kThreadSlotCount; ++i) {
        if (ThreadSlots.at(i) == slot) return slot;
    }
    return 0;
}

}  // namespace

}  // namespace game

using namespace game;

extern "C" {

void func_80032380(uint8_t* rdram, recomp_context* ctx) {
    if (BehaviourSyncFlag(rdram) == 0u) {
        call(func_800974C0, rdram, ctx, {kRetraceRecord});
        return;
    }
    // Without a worker thread (its creation failed) nothing would hand the frame back.
    const uint32_t worker = load<uint8_t>(rdram, WorkerThread);
    if (!slot_created(rdram, worker)) return;
    // A full worker queue drops the post; the chain still hands the frame back.
    call(Thread_SendMesgNoBlock, rdram, ctx, {worker, kRetraceRecord});
    StackFrame local(ctx, 8);
    // Receives at least once, then empties the queue, so that a surplus handoff is not taken for
    // the next frame's.
    do {
        call(Thread_ReceiveMsg, rdram, ctx, {BehaviourHandoffQueue, local.addr(0), 1u});
    } while (valid_count(rdram, BehaviourHandoffQueue) != 0);
}

void func_80032410(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr descriptor = a0(ctx);
    const GuestAddr slot = descriptor_slot(rdram, descriptor);
    if (slot == 0) {
        warn("frame wait: descriptor 0x%08X names no thread slot", descriptor);
        return;
    }
    const uint32_t id = load<uint8_t>(rdram, descriptor);
    const Ref<uint32_t> frame_word(rdram, slot + ThreadSlot::frame_word.offset);
    const GuestAddr queue = slot + ThreadSlot::queue.offset;
    frame_word = 0u;
    // A message counts once the frame counter has left this value. With start 100, a retrace
    // handled while the counter still reads 100 is dropped, and one handled at 101 ends the wait.
    const uint32_t start = FrameCounter(rdram);
    StackFrame local(ctx, 8);
    while (frame_word == 0u) {
        // Cleared before the receive so that a call which delivers no message leaves 0, which is
        // skipped below.
        store<uint32_t>(rdram, local.addr(0), 0u);
        if (call(Thread_ReceiveMsgInThread, rdram, ctx, {id, local.addr(0), 1u}) < 0) {
            warn("frame wait: thread %u has no slot queue", id);
            return;
        }
        const GuestAddr msg = load<uint32_t>(rdram, local.addr(0));
        if (msg == 0) continue;
        const int16_t type = load<int16_t>(rdram, msg);
        const bool counts = type == kMsgRetrace || type == kMsgWorkerDone;
        if (counts && (SystemFlags(rdram) & kSystemFlagHoldFrames) == 0 && FrameCounter(rdram) != start) {
            frame_word += 1u;
        }
    }
    while (valid_count(rdram, queue) != 0) call(Thread_ReceiveMsgInThread, rdram, ctx, {id, local.addr(0), 1u});
}

void func_80032604(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t pad = 0; pad < kControllerCount; ++pad) {
        const View<ControllerRecord> raw = Controllers(rdram, pad), latched = LatchedPads(rdram, pad);
        if (raw[ControllerRecord::absent] == kPadAbsent) {
            // An absent pad reads as neutral: without these stores, the buttons and stick last
            // latched would stay in force.
            latched[ControllerRecord::absent] = kPadAbsent;
            latched[ControllerRecord::repeat] = uint16_t{0};
            latched[ControllerRecord::held] = uint16_t{0};
            latched[ControllerRecord::pressed] = uint16_t{0};
            latched[ControllerRecord::stick_y] = 0.0f;
            latched[ControllerRecord::stick_x] = 0.0f;
        } else {
            call(SysMem_Copy8, rdram, ctx, {latched.addr(), raw.addr(), ControllerRecord::kSize});
        }
    }
}

}  // extern "C"
