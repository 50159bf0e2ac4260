/*
 * Forwards the guest's audio calls to the host audio layer, passing guest arguments on and putting
 * results in v0.
 */
#include "n64os/audio.h"
#include "recomp/library_replacements.h"
#include "replacement_args.h"

using namespace recomp::replacements;

extern "C" {

void osAiSetFrequency_recomp(uint8_t* rdram, recomp_context* ctx) {
    uint32_t rate = arg_u32(rdram, ctx, 0);
    // The guest is told that it got exactly the rate it asked for, and it computes its buffer
    // sizes from that value.
    result_u32(ctx, rate);
    n64os::set_audio_frequency(rate);
}

void osAiSetNextBuffer_recomp(uint8_t* rdram, recomp_context* ctx) {
    n64os::queue_audio_buffer(rdram, arg_u32(rdram, ctx, 0), arg_u32(rdram, ctx, 1));
    result_s32(ctx, 0);
}

void osAiGetLength_recomp(uint8_t*, recomp_context* ctx) { result_u32(ctx, n64os::get_remaining_audio_bytes()); }

// The interface is never busy or full.
void osAiGetStatus_recomp(uint8_t*, recomp_context* ctx) { result_s32(ctx, 0); }

}  // extern "C"
