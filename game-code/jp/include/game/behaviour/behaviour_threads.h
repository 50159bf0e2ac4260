// The behaviour threads: the worker, the character, the actors and the short-lived action
// coroutines, each on a descriptor that is its argument and its handle. Once a frame the main
// loop hands the frame to the worker; each thread passes it on when its step is done, in a
// fixed chain, and the last hands it back. A character or actor thread runs one action on a
// coroutine and waits, frame by frame, until the coroutine says it has ended.
#ifndef GAME_BEHAVIOUR_BEHAVIOUR_THREADS_H
#define GAME_BEHAVIOUR_BEHAVIOUR_THREADS_H

#include "game/kit/guest.h"
#include "game/system/thread.h"
#include "recomp.h"

namespace game {

// A ThreadControl with the link (a character's or actor's running coroutine, a coroutine's
// parent) and the running flag (set from creation until the body ends).
struct BehaviourThread : ThreadControl {
    static constexpr Field<uint32_t> link{0x1C};
    static constexpr Field<uint8_t> running{0x20};
};
static_assert(fits<BehaviourThread>(BehaviourThread::running));

// The worker's descriptor is WorkerThread (game/world/frame_services.h).
inline constexpr GuestAddr CharacterThread = 0x80180EC8u;
inline constexpr uint32_t kActorThreadCount = 7;
inline constexpr GlobalRecords<BehaviourThread, kActorThreadCount> ActorThreads{0x80180EF8};
inline constexpr uint32_t kCoroutinePoolSize = 4;
inline constexpr GlobalArray<uint32_t, kCoroutinePoolSize> CoroutineThreads{0x80181028};
inline constexpr Global<uint8_t> CoroutineSlotMask{0x80181040};

inline constexpr int32_t kWorkerPriority = 14, kActorPriority = 13;  // coroutines: the parent's - 1

// Thread entries.
inline constexpr GuestAddr kWorkerEntry = 0x8004D768u;
inline constexpr GuestAddr kCharacterEntry = 0x8004A0B4u, kRaceCharacterEntry = 0x80057E00u,
                           kFightCharacterEntry = 0x8005A9A0u;
inline constexpr GuestAddr kActorEntry = 0x8004B770u, kRaceActorEntry = 0x80057AB8u, kFightActorEntry = 0x8005ADB8u;
inline constexpr GuestAddr kActionCoroutineEntry = 0x8004BB74u;

// Beyond every slot number: the searches bounded by it find the smallest running one.
inline constexpr uint32_t kAnySlot = 100;

}  // namespace game

extern "C" {
void func_80048F80(uint8_t* rdram, recomp_context* ctx);  // start the character's thread
void func_800490C0(uint8_t* rdram, recomp_context* ctx);  // start an actor's thread
void func_800491A0(uint8_t* rdram, recomp_context* ctx);  // start the worker thread
void func_80049230(uint8_t* rdram, recomp_context* ctx);  // start a coroutine from the pool
void func_80049438(uint8_t* rdram, recomp_context* ctx);  // destroy the parent's coroutine
void func_800499B0(uint8_t* rdram, recomp_context* ctx);  // a behaviour thread's frame wait
void func_80049544(uint8_t* rdram, recomp_context* ctx);  // pass the frame on
void func_8004984C(uint8_t* rdram, recomp_context* ctx);  // is a0 a running actor thread
void func_8004975C(uint8_t* rdram, recomp_context* ctx);  // frame to the smallest actor below a0
void func_800498CC(uint8_t* rdram, recomp_context* ctx);  // frame to the smallest coroutine below a0
void func_8004BA04(uint8_t* rdram, recomp_context* ctx);  // run an action and wait for its end
}

#endif
