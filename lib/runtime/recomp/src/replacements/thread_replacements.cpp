/*
 * Forwards the guest's thread calls to n64os, which does the real work. Each wrapper unpacks its
 * arguments from the guest context and, for the getters, puts the answer back as a signed result.
 * Thread handles stay guest addresses, so rdram goes along with them.
 */
#include "n64os/threads.h"
#include "recomp/library_replacements.h"
#include "replacement_args.h"

using namespace recomp::replacements;

extern "C" {

// The first four arguments come from a0 to a3; indexes 4 and 5 are stack words at sp+16 and sp+20.
void osCreateThread_recomp(uint8_t* rdram, recomp_context* ctx) {
    n64os::osCreateThread(rdram, arg_s32(rdram, ctx, 0), arg_s32(rdram, ctx, 1), arg_s32(rdram, ctx, 2),
                          arg_s32(rdram, ctx, 3), arg_s32(rdram, ctx, 4), arg_s32(rdram, ctx, 5));
}

void osStartThread_recomp(uint8_t* rdram, recomp_context* ctx) { n64os::osStartThread(rdram, arg_s32(rdram, ctx, 0)); }
void osStopThread_recomp(uint8_t* rdram, recomp_context* ctx) { n64os::osStopThread(rdram, arg_s32(rdram, ctx, 0)); }
void osDestroyThread_recomp(uint8_t* rdram, recomp_context* ctx) {
    n64os::osDestroyThread(rdram, arg_s32(rdram, ctx, 0));
}

void osSetThreadPri_recomp(uint8_t* rdram, recomp_context* ctx) {
    n64os::osSetThreadPri(rdram, arg_s32(rdram, ctx, 0), arg_s32(rdram, ctx, 1));
}

void osGetThreadPri_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osGetThreadPri(rdram, arg_s32(rdram, ctx, 0)));
}

void osGetThreadId_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osGetThreadId(rdram, arg_s32(rdram, ctx, 0)));
}

// Only one game thread runs at a time, so yielding changes nothing.
void osYieldThread_recomp(uint8_t*, recomp_context*) {}

}  // extern "C"
