/*
 * Connects the guest's controller and rumble calls to the host input layer. Most functions only
 * unpack the arguments, forward them and store the result in v0. osContInit and osContGetReadData
 * instead let the host fill local variables and then write them to guest memory in the guest's
 * layout.
 */
#include "n64os/input.h"
#include "recomp/library_replacements.h"
#include "replacement_args.h"

using namespace recomp::replacements;

extern "C" {

void osContInit_recomp(uint8_t* rdram, recomp_context* ctx) {
    // Filled by the host call and then stored through the guest memory helper, since guest bytes
    // are not in plain host order.
    uint8_t pattern = 0;
    int32_t result = n64os::osContInit(rdram, arg_s32(rdram, ctx, 0), &pattern, arg_s32(rdram, ctx, 2));
    uint32_t pattern_address = arg_u32(rdram, ctx, 1);
    // A null pattern pointer skips the store; initialisation and its result are unaffected.
    if (pattern_address != 0) recomp::guest::store_u8(rdram, pattern_address, pattern);
    result_s32(ctx, result);
}

void osContReset_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osContReset(rdram, arg_s32(rdram, ctx, 0), arg_s32(rdram, ctx, 1)));
}

void osContStartReadData_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osContStartReadData(rdram, arg_s32(rdram, ctx, 0)));
}

// Guest pad entries (6 bytes): buttons (u16) at +0, stick x at +2, stick y at +3, error at +4.
// Entries of absent controllers keep every byte.
void osContGetReadData_recomp(uint8_t* rdram, recomp_context* ctx) {
    n64os::ControllerPad pads[n64os::MAXCONTROLLERS];
    // Preset to an error so that a pad the host call leaves unfilled counts as absent and is
    // skipped below.
    for (auto& pad : pads) pad.err_no = n64os::CONT_NO_RESPONSE_ERROR;
    n64os::osContGetReadData(pads);
    uint32_t base = arg_u32(rdram, ctx, 0);
    for (uint32_t i = 0; i < n64os::MAXCONTROLLERS; ++i) {
        if (pads[i].err_no != 0) continue;
        // Entries are packed 6 bytes apart, so controller 2 starts at base + 12.
        uint32_t entry = base + 6 * i;
        recomp::guest::store_u16(rdram, entry, pads[i].button);
        // The cast keeps the bit pattern of a signed position: -1 is stored as 0xFF.
        recomp::guest::store_u8(rdram, entry + 2, static_cast<uint8_t>(pads[i].stick_x));
        recomp::guest::store_u8(rdram, entry + 3, static_cast<uint8_t>(pads[i].stick_y));
        recomp::guest::store_u8(rdram, entry + 4, 0);
    }
}

void osContStartQuery_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osContStartQuery(rdram, arg_s32(rdram, ctx, 0)));
}

void osContGetQuery_recomp(uint8_t* rdram, recomp_context* ctx) { n64os::osContGetQuery(rdram, arg_s32(rdram, ctx, 0)); }

void osContSetCh_recomp(uint8_t* rdram, recomp_context* ctx) {
    // Only the low byte of the argument is passed on, so 0x104 arrives as 4.
    result_s32(ctx, n64os::osContSetCh(rdram, static_cast<uint8_t>(arg_u32(rdram, ctx, 0))));
}

void osMotorInit_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osMotorInit(rdram, arg_s32(rdram, ctx, 0), arg_s32(rdram, ctx, 1), arg_s32(rdram, ctx, 2)));
}

void osMotorStart_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osMotorStart(rdram, arg_s32(rdram, ctx, 0)));
}

void osMotorStop_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osMotorStop(rdram, arg_s32(rdram, ctx, 0)));
}

void __osMotorAccess_recomp(uint8_t* rdram, recomp_context* ctx) {
    result_s32(ctx, n64os::osMotorAccess(rdram, arg_s32(rdram, ctx, 0), arg_s32(rdram, ctx, 1)));
}

}  // extern "C"
