// The console library calls of the game code, as the runtime's replacements provide them.
// Each has the translated signature: arguments in ctx, result in v0.
#ifndef GAME_OS_IMPORTS_H
#define GAME_OS_IMPORTS_H

#include <cstdint>

#include "recomp.h"

#define GAME_OS_IMPORT(name) void name(uint8_t* rdram, recomp_context* ctx);

extern "C" {
// Threads.
GAME_OS_IMPORT(osInitialize_recomp)
GAME_OS_IMPORT(osCreateThread_recomp)
GAME_OS_IMPORT(osStartThread_recomp)
GAME_OS_IMPORT(osStopThread_recomp)
GAME_OS_IMPORT(osDestroyThread_recomp)
GAME_OS_IMPORT(osSetThreadPri_recomp)
GAME_OS_IMPORT(osGetThreadPri_recomp)
GAME_OS_IMPORT(osYieldThread_recomp)
// Messages and events.
GAME_OS_IMPORT(osCreateMesgQueue_recomp)
GAME_OS_IMPORT(osSendMesg_recomp)
GAME_OS_IMPORT(osRecvMesg_recomp)
GAME_OS_IMPORT(osSetEventMesg_recomp)
GAME_OS_IMPORT(osViSetEvent_recomp)
// Time.
GAME_OS_IMPORT(osGetTime_recomp)
GAME_OS_IMPORT(osGetCount_recomp)
// Cartridge.
GAME_OS_IMPORT(osCreatePiManager_recomp)
GAME_OS_IMPORT(osPiStartDma_recomp)
// Caches, interrupts, addresses.
GAME_OS_IMPORT(osWritebackDCacheAll_recomp)
GAME_OS_IMPORT(osInvalDCache_recomp)
GAME_OS_IMPORT(osSetIntMask_recomp)
GAME_OS_IMPORT(osVirtualToPhysical_recomp)
// Video.
GAME_OS_IMPORT(osCreateViManager_recomp)
GAME_OS_IMPORT(osViSetMode_recomp)
GAME_OS_IMPORT(osViBlack_recomp)
GAME_OS_IMPORT(osViSwapBuffer_recomp)
GAME_OS_IMPORT(osViSetSpecialFeatures_recomp)
GAME_OS_IMPORT(osViGetCurrentFramebuffer_recomp)
GAME_OS_IMPORT(osViGetNextFramebuffer_recomp)
// RSP and RDP.
GAME_OS_IMPORT(osSpTaskLoad_recomp)
GAME_OS_IMPORT(osSpTaskStartGo_recomp)
GAME_OS_IMPORT(osSpTaskYield_recomp)
GAME_OS_IMPORT(osSpTaskYielded_recomp)
GAME_OS_IMPORT(osDpSetNextBuffer_recomp)
// Audio interface.
GAME_OS_IMPORT(osAiSetFrequency_recomp)
GAME_OS_IMPORT(osAiSetNextBuffer_recomp)
GAME_OS_IMPORT(osAiGetLength_recomp)
// Controllers.
GAME_OS_IMPORT(osContInit_recomp)
GAME_OS_IMPORT(osContReset_recomp)
GAME_OS_IMPORT(osContStartReadData_recomp)
GAME_OS_IMPORT(osContGetReadData_recomp)
// Controller Pak.
GAME_OS_IMPORT(osPfsIsPlug_recomp)
GAME_OS_IMPORT(osPfsInit_recomp)
GAME_OS_IMPORT(osPfsNumFiles_recomp)
GAME_OS_IMPORT(osPfsFileState_recomp)
GAME_OS_IMPORT(osPfsFreeBlocks_recomp)
GAME_OS_IMPORT(osPfsAllocateFile_recomp)
GAME_OS_IMPORT(osPfsReadWriteFile_recomp)
GAME_OS_IMPORT(osPfsDeleteFile_recomp)
GAME_OS_IMPORT(__osContAddressCrc_recomp)
}

#undef GAME_OS_IMPORT

// The runtime's idle loop for a thread that has nothing left to do; never returns.
void game_pause_self(uint8_t* rdram);

#endif
