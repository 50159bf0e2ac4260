// The task scheduler: one thread that turns the video, RSP and RDP interrupts into task
// starts, completions, frame-buffer swaps and one notification per retrace to its clients.
// Two task lists (audio first), one slot per unit, and a yield request for a graphics task
// when audio is waiting.
#ifndef GAME_SCHEDULER_H
#define GAME_SCHEDULER_H

#include "game/kit/guest.h"
#include "game/system/os_records.h"

namespace game {

// The record whose address travels as a message; only the type is common to all uses.
struct SysMessage {
    static constexpr uint32_t kSize = 32;
    static constexpr Field<int16_t> type{0x00};
};
static_assert(fits<SysMessage>(SysMessage::type));

inline constexpr int16_t kMsgRetrace = 1;
inline constexpr int16_t kMsgSerial = 2;
inline constexpr int16_t kMsgUnposted = 3;
inline constexpr int16_t kMsgPreNmi = 4;
inline constexpr int16_t kMsgAltRetrace = 5;
inline constexpr int16_t kMsgBehaviour = 6;

struct SchedulerTask {
    static constexpr uint32_t kSize = 88;
    static constexpr Field<uint32_t> next{0x00};
    static constexpr Field<uint32_t> state{0x04};
    static constexpr Field<uint32_t> flags{0x08};
    static constexpr Field<uint32_t> frame_buffer{0x0C};
    static constexpr SubRecord<OSTask> task{0x10};
    static constexpr Field<uint32_t> reply_queue{0x50};
    static constexpr Field<uint32_t> reply_message{0x54};
};
static_assert(fits<SchedulerTask>(SchedulerTask::reply_message));

// SchedulerTask flags and state bits.
inline constexpr uint32_t kTaskNeedsRdp = 0x01;
inline constexpr uint32_t kTaskNeedsRsp = 0x02;
inline constexpr uint32_t kTaskBesideAudio = 0x10;
inline constexpr uint32_t kTaskLastOfFrame = 0x20;
inline constexpr uint32_t kTaskSwapWhenDone = 0x40;
inline constexpr uint32_t kStateRdpOutstanding = 0x01;
inline constexpr uint32_t kStateRspOutstanding = 0x02;
inline constexpr uint32_t kStateYieldRequested = 0x10;
inline constexpr uint32_t kStateYielded = 0x20;

struct SchedulerClient {
    static constexpr uint32_t kSize = 12;
    static constexpr Field<uint32_t> next{0x00};
    static constexpr Field<uint32_t> queue{0x04};
    static constexpr Field<uint32_t> flags{0x08};
};
static_assert(fits<SchedulerClient>(SchedulerClient::flags));

inline constexpr uint32_t kClientKeepQueue = 0x01;
inline constexpr uint32_t kClientMainThread = 0x02;
inline constexpr uint32_t kClientMarker = 0x04;
inline constexpr uint32_t kClientNoRetrace = 0x08;

struct Scheduler {
    static constexpr uint32_t kSize = 0x2A8;
    static constexpr SubRecord<SysMessage> retrace_message{0x000};
    static constexpr SubRecord<SysMessage> pre_nmi_message{0x020};
    static constexpr SubRecord<SysMessage> alt_retrace_message{0x040};
    static constexpr SubRecord<OSMesgQueue> interrupt_queue{0x060};
    static constexpr Field<uint32_t> interrupt_buffer{0x078};
    static constexpr SubRecord<OSMesgQueue> command_queue{0x098};
    static constexpr Field<uint32_t> command_buffer{0x0B0};
    static constexpr SubRecord<OSThreadRecord> thread{0x0D0};
    static constexpr Field<uint32_t> clients{0x280};
    static constexpr Field<uint32_t> audio_head{0x284};
    static constexpr Field<uint32_t> gfx_head{0x288};
    static constexpr Field<uint32_t> audio_tail{0x28C};
    static constexpr Field<uint32_t> gfx_tail{0x290};
    static constexpr Field<uint32_t> rsp_task{0x294};
    static constexpr Field<uint32_t> rdp_task{0x298};
    static constexpr Field<uint32_t> retraces_a{0x29C};
    static constexpr Field<uint32_t> retraces_b{0x2A0};
    static constexpr Field<int32_t> audio_pending{0x2A4};
};
static_assert(fits<Scheduler>(Scheduler::audio_pending));

inline constexpr uint32_t kSchedulerQueueCapacity = 8;
inline constexpr GlobalRecord<Scheduler> GameScheduler{0x80153E30};
inline constexpr Global<uint32_t> UnblankOnSwap{0x800E8CBC};  // one-shot, game data
inline constexpr GuestAddr kViModeTable = 0x800EBED0u;
inline constexpr uint32_t kViModeSize = 80;
// A coroutine posts it to its parent when its action has ended (type kMsgBehaviour).
inline constexpr GuestAddr CoroutineEndMessage = 0x801A72F0u;

// Interrupt messages (plain numbers, not record addresses).
inline constexpr uint32_t kMsgVi = 666;
inline constexpr uint32_t kMsgSpDone = 667;
inline constexpr uint32_t kMsgDpDone = 668;
inline constexpr uint32_t kMsgPreNmiEvent = 669;

// Free units of the choice: the RSP and the RDP.
inline constexpr uint32_t kUnitRsp = 0x02;
inline constexpr uint32_t kUnitRdp = 0x01;

}  // namespace game

extern "C" {
void Scheduler_CreateScheduler(uint8_t* rdram, recomp_context* ctx);
void Scheduler_CreateSchedulerThread(uint8_t* rdram, recomp_context* ctx);
void Scheduler_Thread(uint8_t* rdram, recomp_context* ctx);
void Scheduler_HandleVideoMesg(uint8_t* rdram, recomp_context* ctx);
void Scheduler_HandleRspMesg(uint8_t* rdram, recomp_context* ctx);
void Scheduler_HandleRdpMesg(uint8_t* rdram, recomp_context* ctx);
void Scheduler_IsTaskReady(uint8_t* rdram, recomp_context* ctx);
void Scheduler_IsTaskComplete(uint8_t* rdram, recomp_context* ctx);
void Scheduler_AppendTask(uint8_t* rdram, recomp_context* ctx);
void Scheduler_ExecuteTask(uint8_t* rdram, recomp_context* ctx);
void Scheduler_RspTaskYield(uint8_t* rdram, recomp_context* ctx);
void Scheduler_ScheduleTask(uint8_t* rdram, recomp_context* ctx);
void func_800970CC(uint8_t* rdram, recomp_context* ctx);  // add a client, flags 0
void func_80097150(uint8_t* rdram, recomp_context* ctx);  // add a client, flags 2
void func_800971D4(uint8_t* rdram, recomp_context* ctx);  // add a client, flags 1
void func_80097258(uint8_t* rdram, recomp_context* ctx);  // add a client, flags 8
void func_800972DC(uint8_t* rdram, recomp_context* ctx);  // client marker on
void func_800972FC(uint8_t* rdram, recomp_context* ctx);  // client marker off
void Scheduler_RemoveClient(uint8_t* rdram, recomp_context* ctx);
void func_80097408(uint8_t* rdram, recomp_context* ctx);  // command queue address
void func_80097420(uint8_t* rdram, recomp_context* ctx);  // empty client queues
void func_80097498(uint8_t* rdram, recomp_context* ctx);  // clear SystemFlags bit 3
void func_800974C0(uint8_t* rdram, recomp_context* ctx);  // worker kick
}

#endif
