/*
 * Connects the guest's video calls to the host's video state in n64os. Setters unpack an integer
 * or float argument and forward it, and the framebuffer getters return guest addresses. Calls that
 * manage the console's own video manager or context do nothing, or return zero.
 */
#include "n64os/events.h"
#include "recomp/library_replacements.h"
#include "replacement_args.h"

using namespace recomp::replacements;

extern "C" {

// The VI Thread exists from start-up.
void osCreateViManager_recomp(uint8_t*, recomp_context*) {}

void osViSetMode_recomp(uint8_t* rdram, recomp_context* ctx) { n64os::osViSetMode(rdram, arg_s32(rdram, ctx, 0)); }
void osViSwapBuffer_recomp(uint8_t* rdram, recomp_context* ctx) {
    n64os::osViSwapBuffer(rdram, arg_s32(rdram, ctx, 0));
}
// The argument is read as a whole 32-bit word and cut to its low byte, so 1 stays 1 but 0x100
// becomes 0.
void osViBlack_recomp(uint8_t* rdram, recomp_context* ctx) {
    n64os::osViBlack(static_cast<uint8_t>(arg_u32(rdram, ctx, 0)));
}
void osViRepeatLine_recomp(uint8_t* rdram, recomp_context* ctx) {
    n64os::osViRepeatLine(static_cast<uint8_t>(arg_u32(rdram, ctx, 0)));
}
void osViSetSpecialFeatures_recomp(uint8_t* rdram, recomp_context* ctx) {
    n64os::osViSetSpecialFeatures(arg_u32(rdram, ctx, 0));
}
// The scale is a float passed in register f12, so guest memory is not needed to fetch it.
void osViSetXScale_recomp(uint8_t*, recomp_context* ctx) { n64os::osViSetXScale(arg_f12(ctx)); }
void osViSetYScale_recomp(uint8_t*, recomp_context* ctx) { n64os::osViSetYScale(arg_f12(ctx)); }

// Frame buffers are guest addresses: sign-extended like every 32-bit result.
void osViGetCurrentFramebuffer_recomp(uint8_t*, recomp_context* ctx) {
    result_s32(ctx, static_cast<int32_t>(n64os::osViGetCurrentFramebuffer()));
}
void osViGetNextFramebuffer_recomp(uint8_t*, recomp_context* ctx) {
    result_s32(ctx, static_cast<int32_t>(n64os::osViGetNextFramebuffer()));
}

// No VI context record exists.
void __osViGetCurrentContext_recomp(uint8_t*, recomp_context* ctx) { result_s32(ctx, 0); }
void __osViSwapContext_recomp(uint8_t*, recomp_context*) {}

}  // extern "C"
