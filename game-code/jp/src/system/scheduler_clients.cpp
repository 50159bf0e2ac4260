/*
 * Connects thread slots and the frame loop to the scheduler. A slot holds the client record and
 * queue that get linked into the scheduler, plus two task records used in turn for frames. A
 * finished display list is checked, wrapped in one of these records and sent to the command queue,
 * and the reply comes back to the slot's queue. InitScheduler has to run before
 * CreateSchedulerThread, and func_80099660 must have obtained scratch memory before a frame is
 * accepted. The remaining functions flip the colour buffers, turn retrace counts into a frame step
 * and change system flag bits.
 */
#include "game/system/scheduler_clients.h"

#include "game/system/frame_timing.h"
#include "game/graphics/display_list.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler.h"
#include "game/standins.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"
#include "game/system/thread.h"

using namespace game;

namespace {

using Slot = View<ThreadSlot>;

// Shared body of the registration functions, which differ in the add_client function and so in the
// client flags. Returns 0, or -1 for a slot that was not created, is already registered or is
// refused by the scheduler.
void register_slot(uint8_t* rdram, recomp_context* ctx, recomp_func_t* add_client) {
    const uint32_t slot = a0(ctx) & 0xFFu;
    if (!slot_created(rdram, slot)) return set_v0(ctx, -1);
    const Slot s = ThreadSlots(rdram, slot);
    // A second registration would link the client into the list twice.
    if ((s[ThreadSlot::state] & kSlotSchedulerClient) != 0) return set_v0(ctx, -1);
    call(func_800C1154, rdram, ctx, {slot, kSlotQueueCapacity});
    if (call(add_client, rdram, ctx, {GameScheduler.addr, s.addr_of(ThreadSlot::client), s.addr_of(ThreadSlot::queue)}) != 0) {
        return set_v0(ctx, -1);
    }
    // Set after the client is linked, so a refused registration leaves the slot unmarked and can
    // be tried again.
    s[ThreadSlot::state] |= kSlotSchedulerClient;
    set_v0(ctx, 0);
}

// Reverses register_slot. A slot without the client bit gives -1, so a second call does not reach
// the scheduler.
void unregister_slot(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = a0(ctx) & 0xFFu;
    if (!slot_created(rdram, slot)) return set_v0(ctx, -1);
    const Slot s = ThreadSlots(rdram, slot);
    if ((s[ThreadSlot::state] & kSlotSchedulerClient) == 0) return set_v0(ctx, -1);
    call(Scheduler_RemoveClient, rdram, ctx, {GameScheduler.addr, s.addr_of(ThreadSlot::client)});
    // The complement is computed as an int; the cast brings it back to the width of the state
    // byte.
    s[ThreadSlot::state] &= static_cast<uint8_t>(~kSlotSchedulerClient);
    set_v0(ctx, 0);
}

// Needs a created slot but does not test whether it is registered: the marker changes the flags in
// the slot's own client record, listed or not.
void mark_client(uint8_t* rdram, recomp_context* ctx, recomp_func_t* marker) {
    const uint32_t slot = a0(ctx) & 0xFFu;
    if (!slot_created(rdram, slot)) return set_v0(ctx, -1);
    call(marker, rdram, ctx, {ThreadSlots(rdram, slot).addr_of(ThreadSlot::client)});
    set_v0(ctx, 0);
}

// The frame's list must end inside the buffer it starts in: the two buffers are adjacent,
// so a longer list has overwritten the other one, which the renderer may still be reading.
bool display_list_fits(GuestAddr list, uint32_t size) {
    const GuestAddr buffer = display_list_buffer_of(list);
    // A list outside the known buffers has no limit to test here and is accepted.
    if (buffer == 0) return true;
    // Compares with the room left after the list's start. A list starting 0x1000 bytes into a 32
    // KiB buffer may have 0x7000 bytes. Subtracting on this side avoids a sum of offset and size
    // that could wrap.
    return size <= kDisplayListBufferSize - (list - buffer);
}

// Fills the record except for its state, which the caller sets afterwards.
void fill_frame_task(uint8_t* rdram, const View<SchedulerTask>& task, GuestAddr list, uint32_t size,
                     const Slot& slot, uint32_t k) {
    task[SchedulerTask::next] = 0u;
    task[SchedulerTask::flags] = kFrameTaskFlags;
    task[SchedulerTask::reply_queue] = slot.addr_of(ThreadSlot::queue);
    // Each of the two records replies with its own message address, so the receiver can tell which
    // frame ended.
    task[SchedulerTask::reply_message] = slot.at(ThreadSlot::replies, k).addr();
    // Stored now because DrawFrameBuffer changes at the next flip, while the scheduler swaps to
    // this buffer when the task completes.
    task[SchedulerTask::frame_buffer] = DrawFrameBuffer(rdram).get();
    const View<OSTask> os_task = task[SchedulerTask::task];
    // One test picks both text and data, which must come from the same pair.
    const bool pair_a = (SystemFlags(rdram) & kSystemFlagUcodePairA) != 0;
    os_task[OSTask::type] = kTaskTypeGraphics;
    os_task[OSTask::flags] = 0u;
    os_task[OSTask::ucode_boot] = kRspBootCode;
    os_task[OSTask::ucode_boot_size] = kRspBootSize;
    os_task[OSTask::ucode] = pair_a ? kUcodePairAText : kUcodePairBText;
    os_task[OSTask::ucode_data] = pair_a ? kUcodePairAData : kUcodePairBData;
    os_task[OSTask::ucode_size] = kUcodeTextSize;
    os_task[OSTask::ucode_data_size] = kUcodeDataSize;
    os_task[OSTask::dram_stack] = kRspDramStack;
    os_task[OSTask::dram_stack_size] = kRspDramStackSize;
    os_task[OSTask::output_buff] = 0u;
    os_task[OSTask::output_buff_size] = 0u;
    os_task[OSTask::data_ptr] = list;
    os_task[OSTask::data_size] = size;
    // The RSP saves its state here when the scheduler makes the task yield to audio; it needs this
    // to resume.
    os_task[OSTask::yield_data_ptr] = kRspYieldBuffer;
    os_task[OSTask::yield_data_size] = kRspYieldSize;
}

// Clears first and sets second, so a bit named in both masks ends up set.
void set_flags(uint8_t* rdram, uint32_t set, uint32_t clear) { SystemFlags(rdram) = (SystemFlags(rdram) & ~clear) | set; }

// Size of each scratch block; host-side, since guest memory holds only the block addresses.
uint32_t frame_scratch_size = 0;

}  // namespace

// Returns the end of the scratch block that holds the cursor, or 0 if neither does. The end itself
// counts as inside: with 100 matrices a block has 6400 bytes, and a cursor at block + 6400 still
// gives that end, meaning no room is left.
GuestAddr game::frame_scratch_end(uint8_t* rdram, GuestAddr cursor) {
    if (frame_scratch_size == 0) return 0;
    for (uint32_t i = 0; i < 2; ++i) {
        const GuestAddr block = FrameScratchBlocks(rdram, i);
        if (block != 0 && cursor >= block && cursor - block <= frame_scratch_size) return block + frame_scratch_size;
    }
    return 0;
}

// Tells whether either of the slot's two frame tasks still has an RSP or RDP part to finish. A
// slot number out of range gives false.
bool game::frame_task_out(uint8_t* rdram, uint32_t slot) {
    if (slot >= kThreadSlotCount) return false;
    const Slot s = ThreadSlots(rdram, slot);
    for (uint32_t k = 0; k < 2; ++k) {
        if ((s.at(ThreadSlot::tasks, k)[SchedulerTask::state] & (kStateRspOutstanding | kStateRdpOutstanding)) != 0) return true;
    }
    return false;
}

extern "C" {

void InitScheduler(uint8_t* rdram, recomp_context* ctx) {
    // Read before the first call, which loads its own arguments into the same registers.
    const uint32_t mode = a0(ctx), retraces = a1(ctx);
    call(Scheduler_CreateScheduler, rdram, ctx, {GameScheduler.addr, mode, retraces});
    call(Thread_CreateMesgQueue, rdram, ctx, {BehaviourHandoffQueue, BehaviourHandoffQueueBuffer, 8u});
    View<SysMessage>(rdram, BehaviourHandOffMessage)[SysMessage::type] = kMsgSerial;
    MainLoopState(rdram) = 0u;
}

// Starts a thread that waits on queues made by InitScheduler.
void CreateSchedulerThread(uint8_t* rdram, recomp_context* ctx) {
    call(Scheduler_CreateSchedulerThread, rdram, ctx, {GameScheduler.addr, kSchedulerStackTop, kSchedulerPriority});
}

// Registers with kClientNoRetrace, so the slot gets no retrace messages from the video handler.
void func_800984F0(uint8_t* rdram, recomp_context* ctx) { register_slot(rdram, ctx, func_80097258); }
void func_800985BC(uint8_t* rdram, recomp_context* ctx) { register_slot(rdram, ctx, func_80097150); }
void func_80098688(uint8_t* rdram, recomp_context* ctx) { register_slot(rdram, ctx, func_800971D4); }
void func_80098754(uint8_t* rdram, recomp_context* ctx) { register_slot(rdram, ctx, func_80097258); }
void func_80098AD8(uint8_t* rdram, recomp_context* ctx) { unregister_slot(rdram, ctx); }
void func_800989BC(uint8_t* rdram, recomp_context* ctx) { unregister_slot(rdram, ctx); }
void func_80098894(uint8_t* rdram, recomp_context* ctx) { mark_client(rdram, ctx, func_800972DC); }
void func_80098928(uint8_t* rdram, recomp_context* ctx) { mark_client(rdram, ctx, func_800972FC); }

// Finds the slot that contains this client record by comparing addresses and returns its thread's
// priority, or -1 if no slot matches.
void func_800993AC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr client = a0(ctx);
    for (uint32_t slot = 0; slot < kThreadSlotCount; ++slot) {
        if (ThreadSlots(rdram, slot).addr_of(ThreadSlot::client) == client) {
            return set_v0(ctx, call(Thread_GetPriority, rdram, ctx, {slot}));
        }
    }
    set_v0(ctx, -1);
}

// Sends the finished display list as a graphics task for the main thread's slot. Returns 0 once it
// is sent and -1 if the frame is refused; the refusals come before the task record is changed.
void CreateGfxTask(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr list = a0(ctx);
    const uint32_t size = a1(ctx);
    const uint32_t slot_index = MainThreadSlotId(rdram);
    if (!slot_created(rdram, slot_index)) return set_v0(ctx, -1);
    if (display_list_buffer_of(list) != 0 && frame_list_refused()) {
        warn("frame display list at 0x%08X was refused after an overflow; frame not drawn", list);
        return set_v0(ctx, -1);
    }
    if (!display_list_fits(list, size)) {
        warn("frame display list of %u bytes at 0x%08X overruns its 32 KiB buffer; frame not drawn", size, list);
        return set_v0(ctx, -1);
    }
    // The cursor is 0 when func_80099660 did not get both blocks or was asked for none.
    if (FrameScratchCursor(rdram) == 0) {
        warn("frame scratch memory missing; frame not drawn");
        return set_v0(ctx, -1);
    }
    // The list was written through the CPU cache, while the RSP reads main memory.
    call(osWritebackDCacheAll_recomp, rdram, ctx);
    // Uses the record opposite to the buffer index: index 0 takes task 1 and index 1 takes task 0.
    // As func_80099450 flips the index, successive frames alternate.
    const uint32_t k = FrameBufferIndex(rdram) == 0 ? 1 : 0;
    const Slot slot = ThreadSlots(rdram, slot_index);
    const View<SchedulerTask> task = slot.at(ThreadSlot::tasks, k);
    // A frame two ahead of the scheduler would reuse a task still in its lists and break them.
    if ((task[SchedulerTask::state] & (kStateRspOutstanding | kStateRdpOutstanding)) != 0) {
        warn("frame task 0x%08X is still in flight; frame not drawn", task.addr());
        return set_v0(ctx, -1);
    }
    fill_frame_task(rdram, task, list, size, slot, k);
    // Marked outstanding before sending, because the scheduler takes commands in at a video event.
    // Until then this state is what makes the test above refuse to reuse the record.
    task[SchedulerTask::state] = kFrameTaskFlags & (kStateRspOutstanding | kStateRdpOutstanding);
    const GuestAddr commands = static_cast<uint32_t>(call(func_80097408, rdram, ctx, {GameScheduler.addr}));
    call(osSendMesg_recomp, rdram, ctx, {commands, task.addr(), kBlock});
    set_v0(ctx, 0);
}

// Flips the buffers after a frame: index 0 becomes 1, buffer 0 is shown and buffer 1 is drawn
// next. The following call gives the reverse, so the buffer just drawn becomes the shown one.
void func_80099450(uint8_t* rdram, recomp_context* ctx) {
    FlipPending(rdram) = 0;
    const uint16_t index = FrameBufferIndex(rdram) ^ 1u;
    FrameBufferIndex(rdram) = index;
    ShownFrameBuffer(rdram) = index == 1 ? kColourBuffer0 : kColourBuffer1;
    DrawFrameBuffer(rdram) = index == 1 ? kColourBuffer1 : kColourBuffer0;
    call(Sys_SwapFrameBuffer, rdram, ctx, {ShownFrameBuffer(rdram).get()});
    FrameCounter(rdram) += 1u;
}

void func_80099520(uint8_t* rdram, recomp_context* ctx) {
    const View<Scheduler> s = GameScheduler(rdram);
    const uint32_t retraces = s[Scheduler::retraces_a];
    // With no video event since the last call, the previous step is kept instead of averaging in a
    // zero.
    if (retraces != 0) {
        const int32_t index = RetraceCountRingIndex(rdram);
        // The mask keeps any index within the two entries.
        RetraceCountRing(rdram, static_cast<uint32_t>(index) & 1u) = u32_to_f32(retraces);
        RetraceCountRingIndex(rdram) = index == 0 ? 1 : 0;
        // The mean of the last two counts smooths the step: 2 events and then 3 give 2.5.
        FrameStep(rdram) = (RetraceCountRing(rdram, 0) + RetraceCountRing(rdram, 1)) * 0.5f;
        s[Scheduler::retraces_a] = 0u;
    }
    const uint32_t since_last = s[Scheduler::retraces_b];
    s[Scheduler::retraces_b] = 0u;
    // Gives -1 when more than one video event passed since the previous call, and 0 for none or
    // one.
    set_v0(ctx, since_last > 1 ? -1 : 0);
}

// Starts the counts afresh, so events before this call do not enter the next frame step.
void func_80098820(uint8_t* rdram, recomp_context*) {
    const View<Scheduler> s = GameScheduler(rdram);
    s[Scheduler::retraces_a] = 0u;
    s[Scheduler::retraces_b] = 0u;
    set_flags(rdram, 0, 0x08 | 0x10);
}

void func_80098868(uint8_t* rdram, recomp_context* ctx) { call(func_80097420, rdram, ctx, {GameScheduler.addr}); }

// Allocates two scratch blocks of 64 bytes per matrix, so 100 matrices take 6400 bytes each, and
// resets the per-frame drawing state. A count of 0 allocates nothing and leaves the cursor at 0,
// which makes CreateGfxTask refuse frames.
void func_80099660(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t matrices = a0(ctx);
    frame_scratch_size = matrices * 64;
    for (uint32_t i = 0; i < 2; ++i) {
        const GuestAddr block =
            matrices == 0 ? 0u : static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {matrices * 64}));
        FrameScratchBlocks(rdram, i) = block;
    }
    if (matrices != 0 && (FrameScratchBlocks(rdram, 0) == 0 || FrameScratchBlocks(rdram, 1) == 0)) {
        // Without both blocks nothing may point into them: frames are refused, not drawn at 0.
        warn("frame scratch: no heap for two blocks of %u bytes", matrices * 64);
        for (uint32_t i = 0; i < 2; ++i) {
            // One of the two allocations may have succeeded; it is returned to the heap, so that
            // both blocks exist or neither does.
            if (FrameScratchBlocks(rdram, i) != 0) call(SysMem_Free, rdram, ctx, {FrameScratchBlocks(rdram, i).get()});
            FrameScratchBlocks(rdram, i) = 0u;
        }
    }
    // Keeps the size in step with the blocks, since frame_scratch_end takes size 0 to mean that
    // there are none.
    if (FrameScratchBlocks(rdram, 0) == 0) frame_scratch_size = 0;
    FrameScratchCursor(rdram) = FrameScratchBlocks(rdram, 0).get();
    DrawListCount1(rdram) = 0;
    DrawListCount2(rdram) = 0;
    PreparedListCapacity(rdram) = 0;
    PreparedListCount(rdram) = 0;
    ProjectionWord(rdram) = 0u;
    GfxObjectList(rdram) = 0u;
    SceneLightingFlags(rdram) = 0u;
}

// From the next video event on, clients get the alternative retrace record, with no delay because
// 0x02 is cleared.
void func_80098BB8(uint8_t* rdram, recomp_context*) { set_flags(rdram, 0x01, 0x02); }
// Returns the clients to the normal retrace record and cancels a pending delay.
void func_80098BF4(uint8_t* rdram, recomp_context*) { set_flags(rdram, 0, 0x01 | 0x02); }
// While 0x01 is set, this makes the next video event send the normal record once. Without 0x01 the
// bit stays set, because the video handler tests 0x01 first.
void func_80098C1C(uint8_t* rdram, recomp_context*) { set_flags(rdram, 0x02, 0); }
void func_80098C40(uint8_t* rdram, recomp_context*) { set_flags(rdram, 0x08, 0); }
// Clears the same bits as func_80098820 but leaves the retrace counters alone.
void func_80098C64(uint8_t* rdram, recomp_context*) { set_flags(rdram, 0, 0x08 | 0x10); }
void func_80098C8C(uint8_t* rdram, recomp_context*) { set_flags(rdram, 0x20, 0); }
void func_80098CB0(uint8_t* rdram, recomp_context*) { set_flags(rdram, 0, 0x20); }
void func_80098CD8(uint8_t* rdram, recomp_context*) { set_flags(rdram, 0x04, 0); }
void func_80098CFC(uint8_t* rdram, recomp_context*) { set_flags(rdram, 0, 0x04); }

}  // extern "C"
