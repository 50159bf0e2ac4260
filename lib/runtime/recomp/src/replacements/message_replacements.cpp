/*
 * Forwards the guest's message queue and event calls to the host implementation. Queues and
 * buffers are handed over as 32-bit guest addresses together with rdram, not as host pointers.
 */
#include "n64os/events.h"
#include "n64os/messages.h"
#include "recomp/library_replacements.h"
#include "replacement_args.h"

using namespace recomp::replacements;

extern "C" {

void osCreateMesgQueue_recomp(uint8_t* rdram, recomp_context* ctx) {
    // Returns nothing, so v0 keeps its value, as in both event functions below; send, jam and
    // receive store a status there.
    n64os::osCreateMesgQueue(rdram, arg_s32(rdram, ctx, 0), arg_s32(rdram, ctx, 1), arg_s32(rdram, ctx, 2));
}

void osSendMesg_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osSendMesg(rdram, arg_s32(rdram, ctx, 0), arg_s32(rdram, ctx, 1), arg_s32(rdram, ctx, 2)));
}

void osJamMesg_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osJamMesg(rdram, arg_s32(rdram, ctx, 0), arg_s32(rdram, ctx, 1), arg_s32(rdram, ctx, 2)));
}

void osRecvMesg_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osRecvMesg(rdram, arg_s32(rdram, ctx, 0), arg_s32(rdram, ctx, 1), arg_s32(rdram, ctx, 2)));
}

void osSetEventMesg_recomp(uint8_t* rdram, recomp_context* ctx) {
    n64os::osSetEventMesg(rdram, arg_s32(rdram, ctx, 0), arg_s32(rdram, ctx, 1), arg_s32(rdram, ctx, 2));
}

void osViSetEvent_recomp(uint8_t* rdram, recomp_context* ctx) {
    // The third argument is read as unsigned here, unlike the message value in
    // osSetEventMesg_recomp.
    n64os::osViSetEvent(rdram, arg_s32(rdram, ctx, 0), arg_s32(rdram, ctx, 1), arg_u32(rdram, ctx, 2));
}

}  // extern "C"
