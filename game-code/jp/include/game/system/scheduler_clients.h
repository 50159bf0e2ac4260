// The game-facing layer over the scheduler: bring-up, registering thread slots as clients,
// the frame's graphics task, the end-of-frame buffer flip, the frame step measured from the
// retraces, the per-frame scratch blocks and the SystemFlags setters.
#ifndef GAME_SCHEDULER_CLIENTS_H
#define GAME_SCHEDULER_CLIENTS_H

#include "game/kit/guest.h"

namespace game {

inline constexpr GuestAddr BehaviourHandoffQueue = 0x801AC870u;
inline constexpr GuestAddr BehaviourHandoffQueueBuffer = 0x801AC850u;
inline constexpr GuestAddr BehaviourHandOffMessage = 0x801AC888u;
inline constexpr Global<uint32_t> MainLoopState{0x801560E4};
inline constexpr GuestAddr kSchedulerStackTop = 0x801560E0u;
inline constexpr int32_t kSchedulerPriority = 64;

// Resources of the frame's graphics task (microcode from the game image).
inline constexpr GuestAddr kRspBootCode = 0x800D6B70u;
inline constexpr uint32_t kRspBootSize = 208;
inline constexpr GuestAddr kUcodePairAText = 0x800D6C40u, kUcodePairAData = 0x800F0620u;
inline constexpr GuestAddr kUcodePairBText = 0x800D7BB0u, kUcodePairBData = 0x800F0E20u;
inline constexpr uint32_t kUcodeTextSize = 4096, kUcodeDataSize = 2048;
inline constexpr GuestAddr kRspDramStack = 0x80189630u;
inline constexpr uint32_t kRspDramStackSize = 1024;
inline constexpr GuestAddr kRspYieldBuffer = 0x801A1B60u;
inline constexpr uint32_t kRspYieldSize = 2304;
inline constexpr uint32_t kFrameTaskFlags = 0x63;
inline constexpr uint32_t kSystemFlagUcodePairA = 0x40;

// Per-frame scratch blocks for the data display lists point at (vertices).
inline constexpr Global<uint32_t> FrameScratchCursor{0x801A30B0};
inline constexpr GlobalArray<uint32_t, 2> FrameScratchBlocks{0x801A30B8};
// End of the scratch block that holds `cursor` (either block, its end included), or 0 when the
// cursor lies in neither. The block size is kept here by the set-up: guest memory holds only
// the block addresses.
GuestAddr frame_scratch_end(uint8_t* rdram, GuestAddr cursor);
inline constexpr Global<int32_t> DrawListCount1{0x801A7188}, DrawListCount2{0x801A7204};
inline constexpr Global<int32_t> PreparedListCapacity{0x801A8D84}, PreparedListCount{0x801A8D7C};
inline constexpr Global<uint32_t> ProjectionWord{0x800F18E0};
inline constexpr Global<uint32_t> GfxObjectList{0x801A8C54};
inline constexpr Global<uint32_t> SceneLightingFlags{0x801A8E30};

// Whether the scheduler still holds one of the thread slot's two frame tasks (its RSP or RDP
// part not reported done). The port's renderer may take longer than the console's retraces.
bool frame_task_out(uint8_t* rdram, uint32_t slot);

}  // namespace game

extern "C" {
void InitScheduler(uint8_t* rdram, recomp_context* ctx);
void CreateSchedulerThread(uint8_t* rdram, recomp_context* ctx);
void func_800984F0(uint8_t* rdram, recomp_context* ctx);  // register, client flags 8
void func_800985BC(uint8_t* rdram, recomp_context* ctx);  // register the main thread (flags 2)
void func_80098688(uint8_t* rdram, recomp_context* ctx);  // register the audio thread (flags 1)
void func_80098754(uint8_t* rdram, recomp_context* ctx);  // register a worker (flags 8)
void func_80098AD8(uint8_t* rdram, recomp_context* ctx);  // unregister
void func_800989BC(uint8_t* rdram, recomp_context* ctx);  // unregister
void func_80098894(uint8_t* rdram, recomp_context* ctx);  // client marker on
void func_80098928(uint8_t* rdram, recomp_context* ctx);  // client marker off
void func_800993AC(uint8_t* rdram, recomp_context* ctx);  // priority of a client's thread
void CreateGfxTask(uint8_t* rdram, recomp_context* ctx);
void func_80099450(uint8_t* rdram, recomp_context* ctx);  // end-of-frame buffer flip
void func_80099520(uint8_t* rdram, recomp_context* ctx);  // frame step
void func_80098820(uint8_t* rdram, recomp_context* ctx);  // frame-timing reset
void func_80098868(uint8_t* rdram, recomp_context* ctx);  // client queue reset
void func_80099660(uint8_t* rdram, recomp_context* ctx);  // per-frame scratch set-up
void func_80098BB8(uint8_t* rdram, recomp_context* ctx);
void func_80098BF4(uint8_t* rdram, recomp_context* ctx);
void func_80098C1C(uint8_t* rdram, recomp_context* ctx);
void func_80098C40(uint8_t* rdram, recomp_context* ctx);
void func_80098C64(uint8_t* rdram, recomp_context* ctx);
void func_80098C8C(uint8_t* rdram, recomp_context* ctx);
void func_80098CB0(uint8_t* rdram, recomp_context* ctx);
void func_80098CD8(uint8_t* rdram, recomp_context* ctx);
void func_80098CFC(uint8_t* rdram, recomp_context* ctx);
}

#endif
