/*
 * Opens the clip rectangle from a point or closes it onto one, on x, y or both axes. func_80016BF4
 * sets the starting edges and a rate of change for each edge; func_80016F80 adds those rates times
 * the frame step until the time runs out, then snaps to the end shape. The moving edges live in
 * the shared ClipRect and not in the resident, so a close starts from whatever rectangle is there.
 * The update ends by clamping that rectangle, whether or not a transition runs.
 */
#include "game/residents/clip_rect_transition.h"

#include <algorithm>

#include "game/graphics/gfx_objects.h"
#include "game/graphics/screen_state.h"
#include "game/kit/call.h"
#include "game/loops/process.h"
#include "game/residents/registry.h"
#include "game/system/frame_timing.h"

using namespace game;

namespace {

using Clip = View<ClipRectTransition>;

// x0 and y0 are the low edges, x1 and y1 the high ones; the initialiser lists below depend on this
// order.
struct Rect {
    float x0, y0, x1, y1;
};

// The limits moved by the view offset: added on x, subtracted on y.
Rect full_rect(uint8_t* rdram) {
    const float vx = ViewOffset.x(rdram), vy = ViewOffset.y(rdram);
    return {ClipRect.x_min(rdram) + vx, ClipRect.y_min(rdram) - vy, ClipRect.x_max(rdram) + vx, ClipRect.y_max(rdram) - vy};
}

void set_clip(uint8_t* rdram, const Rect& r) {
    ClipRect.x0(rdram) = r.x0;
    ClipRect.y0(rdram) = r.y0;
    ClipRect.x1(rdram) = r.x1;
    ClipRect.y1(rdram) = r.y1;
}

// Clamps to the moved limits first and to the 320 by 240 screen second, so the screen has the last
// word: an x_max of 310 with a view offset of 20 gives 330, and x1 still stops at 320. Clamping
// can pull edges inwards but does not widen a rectangle that is already smaller.
void clamp_clip(uint8_t* rdram) {
    const Rect full = full_rect(rdram);
    ClipRect.x0(rdram) = std::max(ClipRect.x0(rdram).get(), full.x0);
    ClipRect.y0(rdram) = std::max(ClipRect.y0(rdram).get(), full.y0);
    ClipRect.x1(rdram) = std::min(ClipRect.x1(rdram).get(), full.x1);
    ClipRect.y1(rdram) = std::min(ClipRect.y1(rdram).get(), full.y1);
    ClipRect.x0(rdram) = std::max(ClipRect.x0(rdram).get(), 0.0f);
    ClipRect.x1(rdram) = std::min(ClipRect.x1(rdram).get(), 320.0f);
    ClipRect.y0(rdram) = std::max(ClipRect.y0(rdram).get(), 0.0f);
    ClipRect.y1(rdram) = std::min(ClipRect.y1(rdram).get(), 240.0f);
}

}  // namespace

extern "C" {

void func_80016B10(uint8_t* rdram, recomp_context* ctx) {
    const View<Process> p(rdram, a0(ctx));
    const Clip c(rdram, p.addr());
    p[Process::flags] |= process_flag::kResident;
    p[Process::state] = 0u;
    c[ClipRectTransition::word_1ac] = 0u;
    for (const Field<float> f : {ClipRectTransition::time_left, ClipRectTransition::duration, ClipRectTransition::change_x0,
                                 ClipRectTransition::change_x1}) {
        c[f] = 0.0f;
    }
    store_through_slot_cursor(rdram, p.addr());
    set_clip(rdram, full_rect(rdram));
    set_v0(ctx, 0);
}

void func_80016BF4(uint8_t* rdram, recomp_context* ctx) {
    // The point arrives in the float registers, while the duration is a float passed as raw bits
    // in a3.
    const float x = f12(ctx), y = f14(ctx), d = as_float(a3(ctx));
    const uint32_t mode = a2(ctx);
    const GuestAddr clip = find_resident(rdram, ctx, kResidentClipRect);
    if (clip == 0) return set_v0(ctx, -1);
    const Clip c(rdram, clip);
    arm_resident(View<Process>(rdram, clip));
    c[ClipRectTransition::time_left] = d;
    c[ClipRectTransition::duration] = d;
    // Zeroed first so that an axis missing from the mode stands still during the countdown.
    for (const Field<float> f : {ClipRectTransition::change_x0, ClipRectTransition::change_x1, ClipRectTransition::change_y0,
                                 ClipRectTransition::change_y1}) {
        c[f] = 0.0f;
    }
    // Tested before kClose, so opening wins if both bits are set.
    if ((mode & clip_mode::kOpen) != 0) {
        const Rect full = full_rect(rdram);
        // -1 in point_x marks an opening for the update, which then finishes with the full
        // rectangle instead of a point.
        c[ClipRectTransition::point_x] = -1.0f;
        c[ClipRectTransition::point_y] = -1.0f;
        if ((mode & clip_mode::kX) != 0) {
            ClipRect.x0(rdram) = x;
            ClipRect.x1(rdram) = x;
            // For x = 100 and d = 20, x0 moves by -5 and x1 by +11 per time unit, arriving at 0
            // and 320 together.
            c[ClipRectTransition::change_x0] = -x / d;
            c[ClipRectTransition::change_x1] = (320.0f - x) / d;
        } else {
            ClipRect.x0(rdram) = full.x0;
            ClipRect.x1(rdram) = full.x1;
        }
        if ((mode & clip_mode::kY) != 0) {
            ClipRect.y0(rdram) = y;
            ClipRect.y1(rdram) = y;
            c[ClipRectTransition::change_y0] = -y / d;
            c[ClipRectTransition::change_y1] = (240.0f - y) / d;
        } else {
            ClipRect.y0(rdram) = full.y0;
            ClipRect.y1(rdram) = full.y1;
        }
        return set_v0(ctx, 0);
    }
    if ((mode & clip_mode::kClose) != 0) {
        c[ClipRectTransition::point_x] = x;
        c[ClipRectTransition::point_y] = y;
        if ((mode & clip_mode::kX) != 0) {
            // Measured from the current edges, so closing a half-open rectangle starts without a
            // jump. From 0 and 320 towards x = 100 with d = 20 the rates are +5 and -11.
            c[ClipRectTransition::change_x0] = (x - ClipRect.x0(rdram)) / d;
            c[ClipRectTransition::change_x1] = -(ClipRect.x1(rdram) - x) / d;
        }
        if ((mode & clip_mode::kY) != 0) {
            c[ClipRectTransition::change_y0] = (y - ClipRect.y0(rdram)) / d;
            c[ClipRectTransition::change_y1] = -(ClipRect.y1(rdram) - y) / d;
        }
        return set_v0(ctx, 0);
    }
    // With neither bit set the resident is already armed with zero rates: it counts down without
    // moving an edge, and the caller gets 1 instead of 0.
    set_v0(ctx, 1);
}

void func_80016F80(uint8_t* rdram, recomp_context* ctx) {
    const View<Process> p(rdram, a0(ctx));
    const Clip c(rdram, p.addr());
    const uint32_t entry = p[Process::state];
    if ((entry & process_state::kRunning) != 0 && (entry & process_state::kHold) == 0) {
        if (c[ClipRectTransition::time_left] > 0.0f) {
            const float step = FrameStep(rdram);
            // The time may drop below 0 here; the end shape is set by the next update, which finds
            // nothing left.
            c[ClipRectTransition::time_left] = static_cast<float>(static_cast<double>(c[ClipRectTransition::time_left]) - step);
            ClipRect.x0(rdram) = ClipRect.x0(rdram) + c[ClipRectTransition::change_x0] * step;
            ClipRect.x1(rdram) = ClipRect.x1(rdram) + c[ClipRectTransition::change_x1] * step;
            ClipRect.y0(rdram) = ClipRect.y0(rdram) + c[ClipRectTransition::change_y0] * step;
            ClipRect.y1(rdram) = ClipRect.y1(rdram) + c[ClipRectTransition::change_y1] * step;
        } else {
            p[Process::state] = (entry & ~process_state::kRunning) | process_state::kExitFinished;
            if (c[ClipRectTransition::point_x] != -1.0f) {
                // Both corners get the same point, so the rectangle ends with no area even if only
                // one axis was closing.
                set_clip(rdram, {c[ClipRectTransition::point_x], c[ClipRectTransition::point_y], c[ClipRectTransition::point_x],
                                 c[ClipRectTransition::point_y]});
            } else {
                set_clip(rdram, full_rect(rdram));
            }
        }
    } else if ((entry & process_state::kRunning) == 0 && (entry & process_state::kExitFinished) != 0) {
        // The finished bit lasts from the update that ended the transition to the one after it.
        p[Process::state] = entry & ~process_state::kExitFinished;
    }
    // Also reached on hold and when idle. It trims edges carried past the screen by the last step,
    // such as an x0 of -5.
    clamp_clip(rdram);
    set_v0(ctx, 0);
}

}  // extern "C"
