/*
 * Turns raw controller samples into one record per controller, holding scaled stick position, held
 * and newly pressed buttons, and auto-repeat. Samples reach PadSamples through a read that
 * Main_UpdateControllers can wait for, or through a request that Update_ControllerRaw sends
 * without waiting; both then convert whatever is there. Main_ContInit has to run first, because it
 * sets the default stick ranges and copies them into the records.
 */
#include "game/system/controller.h"

#include "game/system/contpak.h"
#include "game/system/frame_timing.h"
#include "game/kit/call.h"
#include "game/system/os_imports.h"
#include "game/system/thread.h"

using namespace game;

namespace {

using Record = View<ControllerRecord>;

// The stick ranges are left alone, because update_record reloads them from the defaults while
// absent is nonzero. Clearing held makes a button that is already down at reconnection count as
// newly pressed.
void mark_absent(const Record& r) {
    r[ControllerRecord::absent] = 0xFFFFFFFFu;
    r[ControllerRecord::repeat_reference] = 0;
    r[ControllerRecord::repeat] = 0;
    r[ControllerRecord::pressed] = 0;
    r[ControllerRecord::held] = 0;
    r[ControllerRecord::stick_x] = 0.0f;
    r[ControllerRecord::stick_y] = 0.0f;
    r[ControllerRecord::repeat_timer] = 0.0f;
}

void update_record(uint8_t* rdram, const Record& r, const View<OSContPad>& pad) {
    // This test must come before absent is cleared below. A controller that returns after an error
    // gets the default ranges, so a scale set through Main_SetContRawStickScale does not survive
    // unplugging.
    if (r[ControllerRecord::absent] != 0) {
        r[ControllerRecord::range_x] = DefaultStickRangeX(rdram).get();
        r[ControllerRecord::range_y] = DefaultStickRangeY(rdram).get();
    }
    r[ControllerRecord::absent] = 0u;
    r[ControllerRecord::stick_x] = (r[ControllerRecord::range_x] / kStickFullDeflection) * static_cast<float>(pad[OSContPad::stick_x].get());
    r[ControllerRecord::stick_y] = (r[ControllerRecord::range_y] / kStickFullDeflection) * static_cast<float>(pad[OSContPad::stick_y].get());

    const uint16_t old_held = r[ControllerRecord::held];
    const uint16_t held = pad[OSContPad::buttons];
    r[ControllerRecord::held] = held;
    // Keeps the bits that are down now and were up before: old 0x8000 and new 0xC000 give 0x4000.
    r[ControllerRecord::pressed] = static_cast<uint16_t>(held & ~old_held);

    // The timer counts retraces, so the repeat rate does not depend on the frame rate.
    const float timer = r[ControllerRecord::repeat_timer] - FrameStep(rdram);
    r[ControllerRecord::repeat_timer] = timer;
    // The whole button set is compared, so pressing or releasing one button restarts the delay for
    // the others. A changed set is reported at once and then again after kRepeatDelay; an
    // unchanged set gives 0 until the timer drops below zero, then repeats every kRepeatInterval.
    if (held == r[ControllerRecord::repeat_reference]) {
        if (timer < 0.0f) {
            r[ControllerRecord::repeat] = held;
            r[ControllerRecord::repeat_timer] = kRepeatInterval;
        } else {
            r[ControllerRecord::repeat] = 0;
        }
    } else {
        r[ControllerRecord::repeat_reference] = held;
        r[ControllerRecord::repeat] = held;
        r[ControllerRecord::repeat_timer] = kRepeatDelay;
    }
}

}  // namespace

namespace game {

void set_default_buttons(uint8_t* rdram) {
    const std::pair<Global<uint16_t>, uint16_t> defaults[] = {
        {ButtonMask_A, 0x8000},     {ButtonMask_B, 0x4000},     {ButtonMask_Z, 0x2000},      {ButtonMask_Start, 0x1000},
        {ButtonMask_DUp, 0x0800},   {ButtonMask_DDown, 0x0400}, {ButtonMask_DLeft, 0x0200},  {ButtonMask_DRight, 0x0100},
        {ButtonMask_L, 0x0020},     {ButtonMask_R, 0x0010},     {ButtonMask_CUp, 0x0008},    {ButtonMask_CDown, 0x0004},
        {ButtonMask_CLeft, 0x0002}, {ButtonMask_CRight, 0x0001}};
    for (const auto& [mask, bit] : defaults) mask(rdram) = bit;
    DefaultStickRangeX(rdram) = kDefaultStickRange;
    DefaultStickRangeY(rdram) = kDefaultStickRange;
}

void convert_pad_samples(uint8_t* rdram) {
    for (uint32_t n = 0; n < kControllerCount; ++n) {
        const Record r = Controllers(rdram, n);
        const View<OSContPad> pad = PadSamples(rdram, n);
        if (pad[OSContPad::error] != 0) {
            mark_absent(r);
        } else {
            update_record(rdram, r, pad);
        }
    }
}

}  // namespace game

extern "C" {

void Update_ControllerRaw(uint8_t* rdram, recomp_context* ctx) {
    // The request is not waited for, so the conversion below may work on samples from an earlier
    // read.
    if (ContSiIdle(rdram) != 0) {
        call(Thread_SendMesgNoBlock, rdram, ctx, {ContThreadSlotId(rdram).get(), ContReadRequest, 0u});
    }
    convert_pad_samples(rdram);
    set_v0(ctx, 0);
}

void Main_ContInit(uint8_t* rdram, recomp_context* ctx) {
    set_default_buttons(rdram);
    call(osCreateMesgQueue_recomp, rdram, ctx, {DirectPollQueue, DirectPollBuffer, 1u});
    call(osSetEventMesg_recomp, rdram, ctx, {kEventSi, DirectPollQueue, 1u});
    call(osContInit_recomp, rdram, ctx, {DirectPollQueue, ControllerPlugPattern.addr, ControllerStatus.addr});
    // Records start as present, so the first update_record call will not load the ranges; they
    // have to be filled here, after set_default_buttons has set the defaults.
    for (uint32_t n = 0; n < kControllerCount; ++n) {
        const Record r = Controllers(rdram, n);
        r[ControllerRecord::absent] = 0u;
        r[ControllerRecord::range_x] = DefaultStickRangeX(rdram).get();
        r[ControllerRecord::range_y] = DefaultStickRangeY(rdram).get();
    }
    set_v0(ctx, 0);
}

// An argument of 0 starts a read and blocks until it completes. With another value the caller must
// have seen a read through already, as this then just unpacks its data.
void Main_UpdateControllers(uint8_t* rdram, recomp_context* ctx) {
    if (a0(ctx) == 0) {
        call(osContStartReadData_recomp, rdram, ctx, {DirectPollQueue});
        call(osRecvMesg_recomp, rdram, ctx, {DirectPollQueue, 0u, kBlock});
    }
    call(osContGetReadData_recomp, rdram, ctx, {PadSamples.addr});
    convert_pad_samples(rdram);
}

void Main_SetContRawStickScale(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t pad = a0(ctx);
    // The index is unsigned, so a negative argument becomes a large number and is refused here
    // too.
    if (pad >= kControllerCount) return set_v0(ctx, -1);
    const Record r = Controllers(rdram, pad);
    if (r[ControllerRecord::absent] != 0) return set_v0(ctx, -1);
    r[ControllerRecord::range_x] = as_float(a1(ctx));
    r[ControllerRecord::range_y] = as_float(a2(ctx));
}

// Changes the defaults but not the ranges already copied into the records. A connected controller
// keeps its range until it has been absent and returns.
void Main_SetContStickScale(uint8_t* rdram, recomp_context* ctx) {
    DefaultStickRangeX(rdram) = f12(ctx);
    DefaultStickRangeY(rdram) = f14(ctx);
}

}  // extern "C"
