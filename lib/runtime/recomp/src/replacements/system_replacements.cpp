/*
 * Lets translated game code call system services through the host runtime. Initialisation, address
 * translation and latency measurement are forwarded to n64os, while cache, interrupt and mutex
 * calls do nothing. Arguments and results pass through the guest context by the helpers in
 * replacement_args.h.
 */
#include "n64os/callbacks.h"
#include "n64os/events.h"
#include "n64os/input.h"
#include "recomp/library_replacements.h"
#include "replacement_args.h"

using namespace recomp::replacements;

extern "C" {

// Guest memory is coherent.
void osInvalDCache_recomp(uint8_t*, recomp_context*) {}
void osInvalICache_recomp(uint8_t*, recomp_context*) {}
void osWritebackDCache_recomp(uint8_t*, recomp_context*) {}
void osWritebackDCacheAll_recomp(uint8_t*, recomp_context*) {}

// Critical sections rest on only one game thread running at a time.
void osSetIntMask_recomp(uint8_t*, recomp_context*) {}
void __osDisableInt_recomp(uint8_t*, recomp_context*) {}
void __osRestoreInt_recomp(uint8_t*, recomp_context*) {}

// The host floating-point state is not changed.
void __osSetFpcCsr_recomp(uint8_t*, recomp_context* ctx) { result_s32(ctx, 0); }

// Locking neither waits nor records an owner in the guest's mutex, so mutual exclusion depends on
// game threads not running at the same time.
void osCreateMutex_recomp(uint8_t*, recomp_context*) {}
void osLockMutex_recomp(uint8_t*, recomp_context*) {}
void osUnlockMutex_recomp(uint8_t*, recomp_context*) {}

void osInitialize_recomp(uint8_t*, recomp_context*) { n64os::osInitialize(); }
// Both initialisation entry points lead to the same host routine.
void __osInitialize_common_recomp(uint8_t*, recomp_context*) { n64os::osInitialize(); }

void osVirtualToPhysical_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_u32(ctx, n64os::osVirtualToPhysical(arg_u32(rdram, ctx, 0)));
}

void recomp_set_current_frame_poll_id(uint8_t*, recomp_context*) {}
void recomp_measure_latency(uint8_t*, recomp_context*) { n64os::measure_input_latency(); }

}  // extern "C"
