// Thread slots: twelve fixed records, each with a thread's stack, console thread, message
// queue and the scheduler records its thread needs; the Thread_ functions create, start, stop
// and destroy threads by slot index and wrap the console's message calls.
#ifndef GAME_THREAD_H
#define GAME_THREAD_H

#include "game/kit/guest.h"
#include "game/system/os_records.h"
#include "game/system/scheduler.h"

namespace game {

struct ThreadSlot {
    static constexpr uint32_t kSize = 0x8308;
    static constexpr uint32_t kStackTop = 0x8000;
    static constexpr RecordArray<SchedulerTask, 2> tasks{0x8000};
    static constexpr SubRecord<SchedulerClient> client{0x80B0};
    static constexpr RecordArray<SysMessage, 2> replies{0x80BC};
    static constexpr Field<uint32_t> received{0x80FC};  // where func_800C1314 keeps its message
    static constexpr SubRecord<OSThreadRecord> thread{0x8100};
    static constexpr Field<uint32_t> queue_buffer{0x82B0};
    static constexpr SubRecord<OSMesgQueue> queue{0x82D0};
    static constexpr Field<uint8_t> state{0x82E8};
    static constexpr Field<uint8_t> queue_state{0x82E9};
    static constexpr Field<uint32_t> frame_word{0x82EC};
    // What a behaviour thread's body starts from, written before the thread starts: a
    // coroutine's three arguments and its pool entry, and the actor the thread behaves for.
    static constexpr Field<int16_t> first_arg{0x82F0};
    static constexpr Field<int16_t> second_arg{0x82F2};
    static constexpr Field<int16_t> third_arg{0x82F4};
    static constexpr Field<int16_t> pool_entry{0x82F6};
    static constexpr Field<uint32_t> actor{0x82F8};
};
static_assert(fits<ThreadSlot>(ThreadSlot::actor));
static_assert(ThreadSlot::replies.offset + 2 * SysMessage::kSize <= ThreadSlot::received.offset);

inline constexpr uint32_t kThreadSlotCount = 12;
inline constexpr uint32_t kSlotQueueCapacity = 8;
inline constexpr GlobalRecords<ThreadSlot, kThreadSlotCount> ThreadSlots{0x800F1950};
static_assert(0x800F1950 + kThreadSlotCount * ThreadSlot::kSize == 0x80153DB0);

inline constexpr uint8_t kSlotCreated = 0x80;
inline constexpr uint8_t kSlotSchedulerClient = 0x02;
inline constexpr uint8_t kSlotDestroyAtModeChange = 0x01;
inline constexpr uint8_t kSlotQueueCreated = 0x01;
inline constexpr uint8_t kNoFreeSlot = 255;

// Argument record of an extended thread.
struct ThreadControl {
    static constexpr uint32_t kSize = 36;
    static constexpr Field<uint8_t> slot{0x00};
    static constexpr Field<int32_t> priority{0x04};
    static constexpr Field<uint32_t> mode_word{0x08};  // the frame loops clear it after a mode change
    static constexpr Field<uint32_t> slot_address{0x18};
};
static_assert(fits<ThreadControl>(ThreadControl::slot_address));

inline constexpr GlobalArray<uint32_t, kThreadSlotCount> ThreadControls{0x80153DC0};

// True when slot (low byte of a slot argument) holds a created thread.
bool slot_created(uint8_t* rdram, uint32_t slot);

}  // namespace game

extern "C" {
void Thread_Init(uint8_t* rdram, recomp_context* ctx);
void Thread_CreateSimple(uint8_t* rdram, recomp_context* ctx);
void Thread_CreateExtended(uint8_t* rdram, recomp_context* ctx);
void Thread_Start(uint8_t* rdram, recomp_context* ctx);
void Thread_StopThread(uint8_t* rdram, recomp_context* ctx);
void Thread_SetPriority(uint8_t* rdram, recomp_context* ctx);
void Thread_GetPriority(uint8_t* rdram, recomp_context* ctx);
void Thread_DestroyThread(uint8_t* rdram, recomp_context* ctx);
void func_800C0988(uint8_t* rdram, recomp_context* ctx);  // mark for destruction at mode change
void func_800C0A40(uint8_t* rdram, recomp_context* ctx);  // destroy marked slots
void Thread_GetPtr(uint8_t* rdram, recomp_context* ctx);
void Thread_GetCreatedThreadsCount(uint8_t* rdram, recomp_context* ctx);
void Thread_Yield(uint8_t* rdram, recomp_context* ctx);
void func_800C1154(uint8_t* rdram, recomp_context* ctx);  // create or empty the slot queue
void Thread_SendMesgNoBlock(uint8_t* rdram, recomp_context* ctx);
void Thread_ReceiveMsgInThread(uint8_t* rdram, recomp_context* ctx);
void func_800C1314(uint8_t* rdram, recomp_context* ctx);  // receive into the slot
void Thread_ResetMqValidCount(uint8_t* rdram, recomp_context* ctx);
void Thread_CreateMesgQueue(uint8_t* rdram, recomp_context* ctx);
void Thread_SendMsg(uint8_t* rdram, recomp_context* ctx);
void Thread_ReceiveMsg(uint8_t* rdram, recomp_context* ctx);
void Thread_UnkDbgFunc0(uint8_t* rdram, recomp_context* ctx);
void Thread_UnkDbgFunc1(uint8_t* rdram, recomp_context* ctx);
}

#endif
