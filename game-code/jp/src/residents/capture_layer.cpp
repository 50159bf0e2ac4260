/*
 * Fades one camera's view out and another's in by driving their alphaFactor between 0 and 255,
 * drawing the layer's own object meanwhile. func_8001A040 arms the effect: it keeps the two camera
 * numbers and three times in the resident's record and writes start values and steps into the
 * camera records. func_8001A210 then advances it by the frame step. Progress lives in
 * Process::state: running, then finished, then cleared by the following update, which also calls
 * func_80019F4C.
 */
#include "game/residents/capture_layer.h"

#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/area_entry.h"
#include "game/loops/process.h"
#include "game/residents/registry.h"
#include "game/residents/screen_capture.h"
#include "game/system/frame_timing.h"

using namespace game;

namespace {

using Layer = View<CaptureLayer>;

// Has to hold before a camera number is cast to unsigned for Cameras(): -1 would turn into index
// 4294967295.
bool valid_camera(int32_t camera) { return camera >= 0 && camera < static_cast<int32_t>(kCameraCount); }

// Counts a time down by the frame step, as the game does: in double precision, kept as single.
float count_down(float left, float step) { return static_cast<float>(static_cast<double>(left) - static_cast<double>(step)); }

}  // namespace

extern "C" {

void func_80019FA0(uint8_t* rdram, recomp_context* ctx) {
    const View<Process> p(rdram, a0(ctx));
    p[Process::flags] |= process_flag::kResident;
    p[Process::state] = 0u;
    Layer(rdram, p.addr())[CaptureLayer::word_1ac] = 0u;
    // Offsets are in bytes and the upper bound is inclusive, so the field at kLastFloat is cleared
    // too.
    for (uint32_t off = CaptureLayer::kFirstFloat; off <= CaptureLayer::kLastFloat; off += 4) store<float>(rdram, p.addr() + off, 0.0f);
    store_through_slot_cursor(rdram, p.addr());
    set_v0(ctx, 0);
}

// Returns -1 without touching the layer or a camera when the resident is not found or a number is
// out of range. The fifth argument, the fade-in time, comes from the guest stack.
void func_8001A040(uint8_t* rdram, recomp_context* ctx) {
    const int32_t camera_a = static_cast<int32_t>(a0(ctx)), camera_b = static_cast<int32_t>(a1(ctx));
    const float fade_out = as_float(a2(ctx)), delay = as_float(a3(ctx)), fade_in = as_float(stack_arg(rdram, ctx, 0));
    const GuestAddr layer = find_resident(rdram, ctx, kResidentCaptureLayer);
    if (layer == 0) return set_v0(ctx, -1);
    if (!valid_camera(camera_a) || !valid_camera(camera_b)) {
        warn("capture layer: cameras %d and %d, but there are cameras 0 to 7 only; not armed", camera_a, camera_b);
        return set_v0(ctx, -1);
    }
    const View<Process> p(rdram, layer);
    const Layer l(rdram, layer);
    // Tested before arm_resident runs. If a transition bit is still set, the call is skipped, so
    // arming again in the middle of an effect does not repeat it.
    if ((p[Process::state] & process_state::kTransitionBits) == 0) call(func_800198F8, rdram, ctx, {layer, kCaptureLocked});
    arm_resident(p);
    // The numbers are kept as floats and truncated back by the update; 0 to 7 survive that
    // exactly.
    l[CaptureLayer::camera_a] = static_cast<float>(camera_a);
    l[CaptureLayer::camera_b] = static_cast<float>(camera_b);
    const View<CameraRecord> a = Cameras(rdram, static_cast<uint32_t>(camera_a));
    const View<CameraRecord> b = Cameras(rdram, static_cast<uint32_t>(camera_b));
    a[CameraRecord::alphaFactor] = 255.0f;
    b[CameraRecord::alphaFactor] = 0.0f;
    l[CaptureLayer::fade_out_left] = fade_out;
    l[CaptureLayer::delay_left] = delay;
    l[CaptureLayer::fade_in_left] = fade_in;
    // Steps are per unit of frame time: a fade_out of 30 gives -8.5. The update multiplies by a
    // step only while the matching time is above 0, so the infinity from a time of 0 is not used
    // there.
    a[CameraRecord::alphaStep] = -255.0f / fade_out;
    b[CameraRecord::alphaStep] = 255.0f / fade_in;
    // One bit per camera number: camera 3 gives 0x0008, and 0 to 7 fit the 16-bit mask.
    p[Process::object][GfxObject::cameraMask] = static_cast<uint16_t>(1u << camera_a);
    set_v0(ctx, 0);
}

void func_8001A210(uint8_t* rdram, recomp_context* ctx) {
    const View<Process> p(rdram, a0(ctx));
    const Layer l(rdram, p.addr());
    const float step = FrameStep(rdram);
    // The state as the update found it: an effect that ends now stays finished until the next.
    const uint32_t entry = p[Process::state];
    if ((entry & process_state::kRunning) != 0) {
        const int32_t ia = trunc_w_saturate(l[CaptureLayer::camera_a]), ib = trunc_w_saturate(l[CaptureLayer::camera_b]);
        if ((entry & process_state::kHold) != 0) return set_v0(ctx, 0);
        if (!valid_camera(ia) || !valid_camera(ib)) {
            warn("capture layer 0x%08X: its cameras %d and %d are not cameras; stopped", p.addr(), ia, ib);
            // Ends through the same finished state as a normal run, so the next update does the
            // clean-up.
            p[Process::state] = (p[Process::state] & ~process_state::kRunning) | process_state::kExitFinished;
        } else {
            const View<CameraRecord> a = Cameras(rdram, static_cast<uint32_t>(ia));
            const View<CameraRecord> b = Cameras(rdram, static_cast<uint32_t>(ib));
            if (l[CaptureLayer::fade_out_left] > 0.0f) {
                // With a step of -8.5 and a frame step of 2, 255 becomes 238. The clamp below
                // catches the overshoot of the last step.
                a[CameraRecord::alphaFactor] = a[CameraRecord::alphaFactor] + a[CameraRecord::alphaStep] * step;
                if (a[CameraRecord::alphaFactor] < 0.0f) a[CameraRecord::alphaFactor] = 0.0f;
                l[CaptureLayer::fade_out_left] = count_down(l[CaptureLayer::fade_out_left], step);
            } else {
                l[CaptureLayer::fade_out_left] = 0.0f;
                a[CameraRecord::alphaFactor] = 0.0f;
            }
            // The delay counts from arming, alongside the fade-out and not after it. A delay
            // shorter than fade_out therefore makes the two fades overlap.
            if (l[CaptureLayer::delay_left] > 0.0f) {
                l[CaptureLayer::delay_left] = l[CaptureLayer::delay_left] - step;
            } else {
                l[CaptureLayer::delay_left] = 0.0f;
                if (l[CaptureLayer::fade_in_left] > 0.0f) {
                    b[CameraRecord::alphaFactor] = b[CameraRecord::alphaFactor] + b[CameraRecord::alphaStep] * step;
                    if (b[CameraRecord::alphaFactor] > 255.0f) b[CameraRecord::alphaFactor] = 255.0f;
                    l[CaptureLayer::fade_in_left] = count_down(l[CaptureLayer::fade_in_left], step);
                } else {
                    l[CaptureLayer::fade_in_left] = 0.0f;
                    b[CameraRecord::alphaFactor] = 255.0f;
                }
            }
            // Compared with 0, not with "above 0": a time of 1 less a step of 2 leaves -1, which
            // keeps the effect alive for one more update, where the branches above set it to
            // exactly 0. While the delay runs, fade_in_left is untouched, and its non-zero value
            // keeps the effect going.
            if (l[CaptureLayer::fade_out_left] != 0.0f || l[CaptureLayer::fade_in_left] != 0.0f) {
                // A capture that found no room keeps its timing but has nothing to show.
                if (p[Process::object][GfxObject::texture] != 0) draw_in_place(rdram, ctx, p.addr());
                DrawListFlags(rdram) |= kDrawListFlagReverse;
            } else {
                p[Process::state] = (p[Process::state] & ~process_state::kRunning) | process_state::kExitFinished;
                a[CameraRecord::alphaFactor] = 0.0f;
                b[CameraRecord::alphaFactor] = 255.0f;
            }
        }
    }
    if ((entry & process_state::kRunning) == 0 && (entry & process_state::kExitFinished) != 0) {
        // With the transition bits gone, the next arming calls func_800198F8 again.
        p[Process::state] &= ~process_state::kTransitionBits;
        call(func_80019F4C, rdram, ctx, {p.addr()});
        // The running effect forced the reverse flag on, so it is set here again from the area's
        // own flag.
        if (AreaViewFlag(rdram) != 0) {
            DrawListFlags(rdram) |= kDrawListFlagReverse;
        } else {
            DrawListFlags(rdram) &= ~kDrawListFlagReverse;
        }
    }
    set_v0(ctx, 0);
}

}  // extern "C"
