/*
 * Wipes from an old view to a new one by changing the viewports and scissors of two cameras: the
 * new view grows from an edge, a corner or the centre while the old one shrinks, or replaces it at
 * once. func_80017B80 stores the frame limits, start values and rates; func_80018380 adds the
 * rates for each frame step, has apply_geometry clamp the result and derive the scissors, and
 * restores both cameras to full screen at the end. Limits and rates are shared through
 * FrameRectStates, the viewport terms through the camera records.
 */
#include "game/residents/frame_rect_wipe.h"

#include <algorithm>
#include <array>

#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/residents/registry.h"
#include "game/residents/screen_capture.h"
#include "game/system/frame_timing.h"

using namespace game;

namespace {

using Wipe = View<FrameRectWipe>;
using Camera = View<CameraRecord>;

// Modes 0 to 7 index kDirections, so these two follow straight after the table.
constexpr int32_t kCentreMode = 8, kCutMode = 9;

// The viewport terms in the order of the rates.
constexpr Field<float> kTerms[4] = {CameraRecord::vp_center_x, CameraRecord::vp_width, CameraRecord::vp_center_y,
                                    CameraRecord::vp_height};

// Lets the same geometry code serve both axes. Frame values run left, top, right, bottom, hence
// the edge pairs 0 and 2 for x, 1 and 3 for y.
struct Axis {
    Field<float> centre, size;
    uint32_t lo, hi;  // scissor and frame index of the low and high edge
    float full;
};
constexpr Axis kX{CameraRecord::vp_center_x, CameraRecord::vp_width, 0, 2, 320.0f};
constexpr Axis kY{CameraRecord::vp_center_y, CameraRecord::vp_height, 1, 3, 240.0f};

// Where the new view enters from on each axis: +1 the high side (right, bottom), -1 the low
// side (left, top), 0 not on this axis.
struct Direction {
    int x, y;
};
// Runs clockwise from the top edge: 0 top, 1 top right, 2 right, on to 7 top left.
constexpr std::array<Direction, 8> kDirections = {{{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

struct Frames {
    std::array<float, 4> outer, inner;
};

Camera camera(uint8_t* rdram, uint32_t index) { return Cameras(rdram, index); }

float outer(uint8_t* rdram, uint32_t i) { return FrameRectStates(rdram)[FrameRectState::outer(i)]; }
float inner(uint8_t* rdram, uint32_t i) { return FrameRectStates(rdram)[FrameRectState::inner(i)]; }

// Centres are on twice the scale of sizes: a view 320 wide starting at 0 has its middle at 160 and
// a centre term of 320. The scissor comes from the stored outer frame, which must be written
// before this is called.
void full_screen(uint8_t* rdram, const Camera& c) {
    c[CameraRecord::vp_center_x] = 320.0f;
    c[CameraRecord::vp_center_y] = 240.0f;
    c[CameraRecord::vp_width] = 320.0f;
    c[CameraRecord::vp_height] = 240.0f;
    for (uint32_t i = 0; i < 4; ++i) c[CameraRecord::scissor_req(i)] = outer(rdram, i);
}

// Slot 0 belongs to the new camera and slot 1 to the old one; the four rates follow the order of
// kTerms.
void set_rates(uint8_t* rdram, uint32_t slot, const std::array<float, 4>& rates) {
    for (uint32_t t = 0; t < 4; ++t) FrameRectStates(rdram)[FrameRectState::rate(slot, t)] = rates[t];
}

// Start values and rates of one axis of an edge or corner mode.
void start_axis(uint8_t* rdram, const Axis& axis, int side, float duration, std::array<float, 4>& r5, std::array<float, 4>& r6) {
    // An axis not in the direction keeps its full-screen values and zero rates, so an edge mode
    // moves along one axis only.
    if (side == 0) return;
    const Camera c5 = camera(rdram, kWipeNewCamera);
    const float rate = axis.full / duration;
    // x uses rates 0 and 1, y uses 2 and 3, centre before size, as kTerms expects.
    const uint32_t centre = axis.centre.offset == CameraRecord::vp_center_x.offset ? 0 : 2;
    // For x from the right with a duration of 20 the rate is 16: the new centre goes from 640 to
    // 320 and its size from 1 up to 320, while the old centre and size fall from 320 towards 0.
    c5[axis.centre] = side > 0 ? 2.0f * axis.full : 1.0f;
    c5[axis.size] = 1.0f;
    r5[centre] = side > 0 ? -rate : rate;
    r5[centre + 1] = rate;
    r6[centre] = side > 0 ? -rate : rate;
    r6[centre + 1] = -rate;
}

// The scissors of both cameras on one axis, the new view entering from its high side.
void geometry_high(uint8_t* rdram, const Axis& a) {
    const Camera c5 = camera(rdram, kWipeNewCamera), c6 = camera(rdram, kWipeOldCamera);
    const float F = a.full;
    // The clamped values are written back to the cameras, so an overshoot is not carried into the
    // next step. The old view stops at 1 and does not reach 0.
    c5[a.centre] = std::max(c5[a.centre].get(), F);
    c5[a.size] = std::min(c5[a.size].get(), F);
    c6[a.centre] = std::max(c6[a.centre].get(), 1.0f);
    c6[a.size] = std::max(c6[a.size].get(), 1.0f);
    const float s5 = c5[a.size], s6 = c6[a.size];
    const float i0 = inner(rdram, a.lo), i1 = inner(rdram, a.hi), o0 = outer(rdram, a.lo), o1 = outer(rdram, a.hi);
    // The old view takes s6 units from the low side and the new one follows it. On x with s5 = 80,
    // s6 = 240, inner 20 to 300 and outer the same, the new scissor is 245 to 301 (315 before the
    // limit) and the old one 19 (15 before the limit) to 225. The extra 1 on one limit leaves a
    // unit between the edges when both are limited.
    c5[CameraRecord::scissor_req(a.lo)] = std::min(i0 * s5 / F + s6, o1);
    c5[CameraRecord::scissor_req(a.hi)] = std::min(i1 * s5 / F + s6, o1 + 1.0f);
    c6[CameraRecord::scissor_req(a.lo)] = std::max(s6 * i0 / F, o0 - 1.0f);
    c6[CameraRecord::scissor_req(a.hi)] = std::max(s6 * i1 / F, o0);
}

// The same with the new view entering from the low side.
void geometry_low(uint8_t* rdram, const Axis& a) {
    const Camera c5 = camera(rdram, kWipeNewCamera), c6 = camera(rdram, kWipeOldCamera);
    const float F = a.full;
    // Here the new centre rises from 1 to F, so it is capped from above, while the old centre
    // moves up past F without a clamp.
    c5[a.centre] = std::min(c5[a.centre].get(), F);
    c5[a.size] = std::min(c5[a.size].get(), F);
    c6[a.size] = std::max(c6[a.size].get(), 1.0f);
    const float s5 = c5[a.size], s6 = c6[a.size];
    const float i0 = inner(rdram, a.lo), i1 = inner(rdram, a.hi), o0 = outer(rdram, a.lo), o1 = outer(rdram, a.hi);
    // Mirror of the high side: the new view starts at 0 and the old one is shifted by s5. On x
    // with s5 = 80 and s6 = 240 the new scissor is 19 to 75 and the old one 95 to 301.
    c5[CameraRecord::scissor_req(a.lo)] = std::max(s5 * i0 / F, o0 - 1.0f);
    c5[CameraRecord::scissor_req(a.hi)] = std::max(s5 * i1 / F, o0);
    c6[CameraRecord::scissor_req(a.lo)] = std::min(i0 * s6 / F + s5, o1);
    c6[CameraRecord::scissor_req(a.hi)] = std::min(i1 * s6 / F + s5, o1 + 1.0f);
}

void geometry_axis(uint8_t* rdram, const Axis& a, int side) {
    if (side > 0) geometry_high(rdram, a);
    if (side < 0) geometry_low(rdram, a);
}

// Both viewports stay centred; each camera's scissor is the inner frame scaled about the centre.
void geometry_centre(uint8_t* rdram) {
    const Camera c5 = camera(rdram, kWipeNewCamera), c6 = camera(rdram, kWipeOldCamera);
    c5[CameraRecord::vp_width] = std::min(c5[CameraRecord::vp_width].get(), 320.0f);
    c5[CameraRecord::vp_height] = std::min(c5[CameraRecord::vp_height].get(), 240.0f);
    c6[CameraRecord::vp_width] = std::max(c6[CameraRecord::vp_width].get(), 1.0f);
    c6[CameraRecord::vp_height] = std::max(c6[CameraRecord::vp_height].get(), 1.0f);
    for (const Camera& c : {c5, c6}) {
        for (const Axis& a : {kX, kY}) {
            const float half = a.full / 2.0f, s = c[a.size];
            // On x with s = 160 and an inner frame of 20 to 300, the scissor is 90 to 230, half
            // the frame's width about 160.
            float lo = half - (half - inner(rdram, a.lo)) * s / a.full;
            const float hi0 = half + (inner(rdram, a.hi) - half) * s / a.full;
            // Keeps the low edge below the high one before the outer frame limits both.
            if (lo >= hi0) lo = hi0 - 1.0f;
            lo = std::max(lo, outer(rdram, a.lo));
            const float hi = std::min(hi0, outer(rdram, a.hi));
            c[CameraRecord::scissor_req(a.lo)] = lo;
            c[CameraRecord::scissor_req(a.hi)] = hi;
        }
    }
}

void hide_old_picture(uint8_t* rdram) {
    const Camera c6 = camera(rdram, kWipeOldCamera);
    // Indices 1 and 3 are top and bottom, so what remains is a strip one unit high at the top,
    // above the outer frame of either layout.
    c6[CameraRecord::scissor_req(1)] = 0.0f;
    c6[CameraRecord::scissor_req(3)] = 1.0f;
}

void apply_geometry(uint8_t* rdram, int32_t mode) {
    if (mode >= 0 && mode < static_cast<int32_t>(kDirections.size())) {
        // Corners settle x before y.
        geometry_axis(rdram, kX, kDirections[static_cast<uint32_t>(mode)].x);
        geometry_axis(rdram, kY, kDirections[static_cast<uint32_t>(mode)].y);
    } else if (mode == kCentreMode) {
        geometry_centre(rdram);
    } else if (mode == kCutMode) {
        full_screen(rdram, camera(rdram, kWipeNewCamera));
        hide_old_picture(rdram);
    }
}

// Values run left, top, right, bottom. With the flag set both frames are equal; otherwise the
// inner bottom edge is 192 against 194 for the outer.
Frames frames(uint8_t* rdram) {
    if ((GameStateFlags(rdram) & kWideFrameFlag) != 0) return {{20, 2, 300, 225}, {20, 2, 300, 225}};
    return {{20, 26, 300, 194}, {20, 26, 300, 192}};
}

}  // namespace

extern "C" {

void func_80017B00(uint8_t* rdram, recomp_context* ctx) {
    const View<Process> p(rdram, a0(ctx));
    const Wipe w(rdram, p.addr());
    p[Process::flags] |= process_flag::kResident;
    p[Process::state] = 0u;
    w[FrameRectWipe::mode] = 0;
    for (const Field<float> f : {FrameRectWipe::time_left, FrameRectWipe::float_1ec, FrameRectWipe::float_1f0, FrameRectWipe::float_1f4}) w[f] = 0.0f;
    w[FrameRectWipe::word_20c] = 0u;
    w[FrameRectWipe::word_210] = 0u;
    store_through_slot_cursor(rdram, p.addr());
    set_v0(ctx, 0);
}

void func_80017B80(uint8_t* rdram, recomp_context* ctx) {
    const int32_t mode = static_cast<int32_t>(a0(ctx));
    const float duration = as_float(a1(ctx));
    const GuestAddr wipe = find_resident(rdram, ctx, kResidentFrameRect);
    if (wipe == 0) return set_v0(ctx, -1);
    const View<Process> p(rdram, wipe);
    const Wipe w(rdram, wipe);
    // Decided on the state before arm_resident runs; a wipe armed while a transition bit is set
    // goes without this call.
    if ((p[Process::state] & process_state::kTransitionBits) == 0) call(func_800198F8, rdram, ctx, {wipe, kCaptureLocked});
    arm_resident(p);
    w[FrameRectWipe::mode] = mode;
    w[FrameRectWipe::time_left] = duration;
    w[FrameRectWipe::float_1ec] = 0.0f;

    const Frames f = frames(rdram);
    // Must come before full_screen, which reads the outer frame back from here for the scissors.
    for (uint32_t i = 0; i < 4; ++i) {
        FrameRectStates(rdram)[FrameRectState::outer(i)] = f.outer[i];
        FrameRectStates(rdram)[FrameRectState::inner(i)] = f.inner[i];
    }
    std::array<float, 4> r5{}, r6{};
    // Both cameras start from full screen because the modes below overwrite only the terms they
    // need.
    full_screen(rdram, camera(rdram, kWipeNewCamera));
    full_screen(rdram, camera(rdram, kWipeOldCamera));
    // A mode past the table (below 0 as above 9) only counts down and shows the picture.
    if (mode >= 0 && mode < static_cast<int32_t>(kDirections.size())) {
        start_axis(rdram, kX, kDirections[static_cast<uint32_t>(mode)].x, duration, r5, r6);
        start_axis(rdram, kY, kDirections[static_cast<uint32_t>(mode)].y, duration, r5, r6);
    } else if (mode == kCentreMode) {
        const Camera c5 = camera(rdram, kWipeNewCamera);
        c5[CameraRecord::vp_width] = 1.0f;
        c5[CameraRecord::vp_height] = 1.0f;
        // The centres stand still and only the sizes move: a duration of 20 gives 16 per unit on x
        // and 12 on y, growing for the new view and shrinking for the old.
        r5 = {0.0f, 320.0f / duration, 0.0f, 240.0f / duration};
        r6 = {0.0f, -(320.0f / duration), 0.0f, -(240.0f / duration)};
    } else if (mode == kCutMode) {
        // Done at arming too, so the old picture is already cut before the first update.
        hide_old_picture(rdram);
    }
    // Written for all modes, so zeros replace the rates of an earlier wipe.
    set_rates(rdram, 0, r5);
    set_rates(rdram, 1, r6);
    set_v0(ctx, 0);
}

void func_80018380(uint8_t* rdram, recomp_context* ctx) {
    const View<Process> p(rdram, a0(ctx));
    const Wipe w(rdram, p.addr());
    const float step = FrameStep(rdram);
    const uint32_t entry = p[Process::state];
    if ((entry & process_state::kRunning) != 0) {
        // A hold leaves before the drawing as well as before the countdown.
        if ((entry & process_state::kHold) != 0) return set_v0(ctx, 0);
        if (w[FrameRectWipe::time_left] > 0.0f) {
            // With 1 left and a step of 2 the time becomes -1 and the views still move by the full
            // step; the clamps in the geometry absorb the excess, and the next update ends the
            // wipe.
            w[FrameRectWipe::time_left] = static_cast<float>(static_cast<double>(w[FrameRectWipe::time_left]) - step);
            for (uint32_t slot = 0; slot < 2; ++slot) {
                const Camera c = camera(rdram, slot == 0 ? kWipeNewCamera : kWipeOldCamera);
                for (uint32_t t = 0; t < 4; ++t) c[kTerms[t]] = c[kTerms[t]] + FrameRectStates(rdram)[FrameRectState::rate(slot, t)] * step;
            }
            // Has to follow the rates, since the scissors are worked out from the sizes just
            // moved.
            apply_geometry(rdram, w[FrameRectWipe::mode]);
            // A capture that found no room keeps its timing but has nothing to show.
            if (p[Process::object][GfxObject::texture] != 0) draw_in_place(rdram, ctx, p.addr());
        } else {
            // The object is not drawn in this update; both cameras go back to full screen, which
            // discards the rounding of the summed steps.
            p[Process::state] = (entry & ~process_state::kRunning) | process_state::kExitFinished;
            full_screen(rdram, camera(rdram, kWipeNewCamera));
            full_screen(rdram, camera(rdram, kWipeOldCamera));
        }
    } else if ((entry & process_state::kExitFinished) != 0) {
        // One update after the end, this clears the transition bits, so the next arming calls
        // func_800198F8 again.
        p[Process::state] = entry & ~process_state::kTransitionBits;
        call(func_80019F4C, rdram, ctx, {p.addr()});
    }
    set_v0(ctx, 0);
}

}  // extern "C"
