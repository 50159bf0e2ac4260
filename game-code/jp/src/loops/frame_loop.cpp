/*
 * Supplies what the mode loops share: access to the main thread's message queue and its count of
 * tasks in flight, and the steps that open, fill and submit a frame's display list. A mode calls
 * begin_frame_list, adds its own drawing and ends with finish_mode_frame. Its result tells the
 * caller whether to raise the task count, which task_done lowers again when the completion message
 * arrives.
 */
#include "game/loops/frame_loop.h"

#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/loops/main_loop.h"
#include "game/resources/model_matrices.h"
#include "game/system/mtxutil.h"
#include "game/system/os_imports.h"
#include "game/graphics/render_pass.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/residents/registry.h"
#include "game/standins.h"
#include "game/world/carried_object.h"
#include "game/system/thread.h"
#include "recomp/guest_memory.h"

namespace game {

MainThread::MainThread(uint8_t* rdram, recomp_context* ctx, GuestAddr control, GuestAddr received)
    : rdram_(rdram), ctx_(ctx), control_(control), received_(received),
      slot_(load<uint8_t>(rdram, control + ThreadControl::slot.offset)),
      frame_word_(ThreadSlots(rdram, slot_)[ThreadSlot::frame_word]) {}

// The queue delivers the address of a record whose first halfword is the message type. An address
// without two valid bytes behind it gives 0 instead of being read.
int16_t MainThread::receive() {
    call(Thread_ReceiveMsgInThread, rdram_, ctx_, {slot_, received_, 1u});
    const GuestAddr record = load<uint32_t>(rdram_, received_);
    if (!recomp::guest::is_valid_range(record, 2)) return 0;
    return load<int16_t>(rdram_, record);
}

bool MainThread::post(GuestAddr message) { return call(Thread_SendMesgNoBlock, rdram_, ctx_, {slot_, message, 1u}) == 0; }
void MainThread::empty_queue() { call(Thread_ResetMqValidCount, rdram_, ctx_, {slot_}); }
void MainThread::reset_timing() { call(func_80098820, rdram_, ctx_); }
void MainThread::reset_clients() { call(func_80098868, rdram_, ctx_); }
void MainThread::read_controllers() { call(Update_ControllerRaw, rdram_, ctx_, {slot_}); }
void MainThread::clear_control_word() { View<ThreadControl>(rdram_, control_)[ThreadControl::mode_word] = 0u; }

void MainThread::task_done() {
    call(func_80099520, rdram_, ctx_);
    // The test keeps a stray completion from taking the count below 0.
    if (frame_word_ != 0) frame_word_ -= 1u;
}

// Waits until no task is in flight and returns at once if none is. Other messages received
// meanwhile, a mode change included, are discarded.
void MainThread::drain() {
    while (frame_word_ > 0) {
        if (receive() == kMsgTaskDone) task_done();
    }
}

void begin_frame_list(uint8_t* rdram, recomp_context* ctx) {
    call(func_80099768, rdram, ctx);
    call(func_800AFB28, rdram, ctx);
    const float near = static_cast<float>(ProjectionNear(rdram).get()), far = static_cast<float>(ProjectionFar(rdram).get());
    // `far` goes as raw bits because the MIPS calling convention passes just the first two float
    // arguments in float registers.
    call(func_800BE510, rdram, ctx, {ProjectionFov(rdram).get(), near, float_bits(far)});
    call(func_8009A04C, rdram, ctx, {near, far});
}

bool submit_frame_list(uint8_t* rdram, recomp_context* ctx) {
    call(Main_GfxFullSync, rdram, ctx);
    const GuestAddr start = MainDisplayListStart(rdram);
    // The length is in bytes. The cursor is read after the full sync call, so whatever that adds
    // to the list is counted.
    return call(CreateGfxTask, rdram, ctx, {start, MainDisplayListCursor(rdram) - start}) == 0;
}

void draw_object(uint8_t* rdram, recomp_context* ctx, GuestAddr object) {
    call(MtxUtil_PushIdentity, rdram, ctx);
    call(func_8009A14C, rdram, ctx, {object});
    call(func_800997D8, rdram, ctx, {object});
    call(MtxUtil_Pop, rdram, ctx);
}

void draw_object_list(uint8_t* rdram, recomp_context* ctx) {
    walk_object_chain(rdram, GfxObjectList(rdram), [&](GuestAddr o) { draw_object(rdram, ctx, o); });
}

void render_draw_lists(uint8_t* rdram, recomp_context* ctx) { call(func_8009A664, rdram, ctx, {MainDisplayListCursor.addr}); }

// A state flag decides whether func_8002C2F8 runs ahead of the draw lists or after them.
void render_with_carried_object(uint8_t* rdram, recomp_context* ctx) {
    if ((GameStateFlags(rdram) & game_flag::kCarriedFirst) != 0) {
        call(func_8002C2F8, rdram, ctx);
        render_draw_lists(rdram, ctx);
    } else {
        render_draw_lists(rdram, ctx);
        call(func_8002C2F8, rdram, ctx);
    }
}

bool finish_mode_frame(uint8_t* rdram, recomp_context* ctx, MainThread& t) {
    draw_object_list(rdram, ctx);
    render_with_carried_object(rdram, ctx);
    call(func_8001635C, rdram, ctx);
    call(func_800BE684, rdram, ctx);
    // A second pass over the draw lists, so that entries added by the two calls above still reach
    // this frame.
    render_draw_lists(rdram, ctx);
    const bool queued = submit_frame_list(rdram, ctx);
    // Controllers are read whether or not the task was queued, so input keeps moving when a submit
    // fails.
    t.read_controllers();
    call(func_80099450, rdram, ctx);
    call(func_80001F54, rdram, ctx);
    return queued;
}

void stamp_retrace_time(uint8_t* rdram, recomp_context* ctx) {
    call(osGetTime_recomp, rdram, ctx);
    // The 64-bit time comes back with its high half in r2 and its low half in r3. Cutting both to
    // 32 bits stops a sign-extended low half from spoiling the high one: 1 and 0x80000000 give
    // 0x180000000.
    RetraceTime(rdram) = (static_cast<uint64_t>(static_cast<uint32_t>(ctx->r2)) << 32) | static_cast<uint32_t>(ctx->r3);
}

}  // namespace game
