// The runtime's replacements for the console's system library. Each has the signature of a
// translated function: it takes the guest arguments from the register record and leaves the
// result there as the replaced function would have returned it (32-bit results sign-extended in
// v0 unless noted, 64-bit results high word in v0 and low word in v1, no result: v0 untouched).
#ifndef RECOMP_LIBRARY_REPLACEMENTS_H
#define RECOMP_LIBRARY_REPLACEMENTS_H

#include <cstdint>

#include "recomp.h"

#define RECOMP_REPLACEMENT(name) void name(uint8_t* rdram, recomp_context* ctx)

extern "C" {

// Threads.
RECOMP_REPLACEMENT(osCreateThread_recomp);
RECOMP_REPLACEMENT(osStartThread_recomp);
RECOMP_REPLACEMENT(osStopThread_recomp);
RECOMP_REPLACEMENT(osDestroyThread_recomp);
RECOMP_REPLACEMENT(osSetThreadPri_recomp);
RECOMP_REPLACEMENT(osGetThreadPri_recomp);
RECOMP_REPLACEMENT(osGetThreadId_recomp);
RECOMP_REPLACEMENT(osYieldThread_recomp);

// Message queues and events.
RECOMP_REPLACEMENT(osCreateMesgQueue_recomp);
RECOMP_REPLACEMENT(osSendMesg_recomp);
RECOMP_REPLACEMENT(osJamMesg_recomp);
RECOMP_REPLACEMENT(osRecvMesg_recomp);
RECOMP_REPLACEMENT(osSetEventMesg_recomp);
RECOMP_REPLACEMENT(osViSetEvent_recomp);

// Count, time and timers.
RECOMP_REPLACEMENT(osGetCount_recomp);  // zero-extended
RECOMP_REPLACEMENT(osSetCount_recomp);
RECOMP_REPLACEMENT(osGetTime_recomp);
RECOMP_REPLACEMENT(osSetTime_recomp);
RECOMP_REPLACEMENT(osSetTimer_recomp);
RECOMP_REPLACEMENT(osStopTimer_recomp);
RECOMP_REPLACEMENT(__osTimerInterrupt_recomp);

// Video interface.
RECOMP_REPLACEMENT(osCreateViManager_recomp);
RECOMP_REPLACEMENT(osViSetMode_recomp);
RECOMP_REPLACEMENT(osViSwapBuffer_recomp);
RECOMP_REPLACEMENT(osViBlack_recomp);
RECOMP_REPLACEMENT(osViRepeatLine_recomp);
RECOMP_REPLACEMENT(osViSetSpecialFeatures_recomp);
RECOMP_REPLACEMENT(osViSetXScale_recomp);
RECOMP_REPLACEMENT(osViSetYScale_recomp);
RECOMP_REPLACEMENT(osViGetCurrentFramebuffer_recomp);
RECOMP_REPLACEMENT(osViGetNextFramebuffer_recomp);
RECOMP_REPLACEMENT(__osViGetCurrentContext_recomp);
RECOMP_REPLACEMENT(__osViSwapContext_recomp);

// Audio interface.
RECOMP_REPLACEMENT(osAiSetFrequency_recomp);  // zero-extended
RECOMP_REPLACEMENT(osAiSetNextBuffer_recomp);
RECOMP_REPLACEMENT(osAiGetLength_recomp);  // zero-extended
RECOMP_REPLACEMENT(osAiGetStatus_recomp);

// RSP and RDP.
RECOMP_REPLACEMENT(osSpTaskLoad_recomp);
RECOMP_REPLACEMENT(osSpTaskStartGo_recomp);
RECOMP_REPLACEMENT(osSpTaskYield_recomp);
RECOMP_REPLACEMENT(osSpTaskYielded_recomp);
RECOMP_REPLACEMENT(__osSpSetPc_recomp);
RECOMP_REPLACEMENT(osDpSetNextBuffer_recomp);
RECOMP_REPLACEMENT(osDpGetStatus_recomp);  // zero-extended
RECOMP_REPLACEMENT(osDpSetStatus_recomp);

// Caches, interrupts, floating point, initialisation and addresses.
RECOMP_REPLACEMENT(osInvalDCache_recomp);
RECOMP_REPLACEMENT(osInvalICache_recomp);
RECOMP_REPLACEMENT(osWritebackDCache_recomp);
RECOMP_REPLACEMENT(osWritebackDCacheAll_recomp);
RECOMP_REPLACEMENT(osSetIntMask_recomp);
RECOMP_REPLACEMENT(__osDisableInt_recomp);
RECOMP_REPLACEMENT(__osRestoreInt_recomp);
RECOMP_REPLACEMENT(__osSetFpcCsr_recomp);
RECOMP_REPLACEMENT(osCreateMutex_recomp);
RECOMP_REPLACEMENT(osLockMutex_recomp);
RECOMP_REPLACEMENT(osUnlockMutex_recomp);
RECOMP_REPLACEMENT(osInitialize_recomp);
RECOMP_REPLACEMENT(__osInitialize_common_recomp);
RECOMP_REPLACEMENT(osVirtualToPhysical_recomp);  // zero-extended

// Controllers and rumble.
RECOMP_REPLACEMENT(osContInit_recomp);
RECOMP_REPLACEMENT(osContReset_recomp);
RECOMP_REPLACEMENT(osContStartReadData_recomp);
RECOMP_REPLACEMENT(osContGetReadData_recomp);
RECOMP_REPLACEMENT(osContStartQuery_recomp);
RECOMP_REPLACEMENT(osContGetQuery_recomp);
RECOMP_REPLACEMENT(osContSetCh_recomp);
RECOMP_REPLACEMENT(osMotorInit_recomp);
RECOMP_REPLACEMENT(osMotorStart_recomp);
RECOMP_REPLACEMENT(osMotorStop_recomp);
RECOMP_REPLACEMENT(__osMotorAccess_recomp);

// Entry points without guest arguments.
RECOMP_REPLACEMENT(recomp_set_current_frame_poll_id);
RECOMP_REPLACEMENT(recomp_measure_latency);

}  // extern "C"

// The DP status word (starts at 0x80); exposed for tests.
uint32_t recomp_rdp_state();

#endif
