#include "n64os/timers.h"
#include "recomp/library_replacements.h"
#include "replacement_args.h"

using namespace recomp::replacements;

extern "C" {

void osGetCount_recomp(uint8_t*, recomp_context* ctx) { result_u32(ctx, n64os::osGetCount()); }

void osSetCount_recomp(uint8_t* rdram, recomp_context* ctx) { n64os::osSetCount(arg_u32(rdram, ctx, 0)); }

void osGetTime_recomp(uint8_t*, recomp_context* ctx) { result_u64(ctx, n64os::osGetTime()); }

void osSetTime_recomp(uint8_t* rdram, recomp_context* ctx) { n64os::osSetTime(arg_u64(rdram, ctx, 0)); }

// a0 timer; countdown in the a2/a3 pair (a1 skipped); interval in the stack pair at sp+16;
// queue and message in the words at sp+24 and sp+28.
void osSetTimer_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osSetTimer(rdram, arg_s32(rdram, ctx, 0), arg_u64(rdram, ctx, 2), arg_u64(rdram, ctx, 4),
                                      arg_s32(rdram, ctx, 6), arg_s32(rdram, ctx, 7)));
}

void osStopTimer_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osStopTimer(rdram, arg_s32(rdram, ctx, 0)));
}

// Timers expire on the host's Timer Thread.
void __osTimerInterrupt_recomp(uint8_t*, recomp_context*) {}

}  // extern "C"
