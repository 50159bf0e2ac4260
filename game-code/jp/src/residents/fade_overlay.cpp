/*
 * Fades a flat 320 by 240 overlay in or out through a level from 0 to 255, with the object's alpha
 * set to 255 minus that level. A positive change therefore clears the overlay and a negative one
 * makes it opaque. func_80016620 takes a request with colour, size, place and change;
 * func_800168B4 moves the level on and draws. There is no timer: a fade ends when its level
 * reaches 0 or 255.
 */
#include "game/residents/fade_overlay.h"

#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/residents/registry.h"
#include "game/system/frame_timing.h"

using namespace game;

namespace {

using Fade = View<FadeOverlay>;

// Leaves pos(2) alone, so both callers set the depth themselves.
void place_flat(const View<GfxObject>& o) {
    o[GfxObject::pos(0)] = 0.0f;
    o[GfxObject::pos(1)] = 0.0f;
    for (uint32_t axis = 0; axis < 3; ++axis) o[GfxObject::rot(axis)] = 0.0f;
    o[GfxObject::scale(0)] = 1.0f;
    o[GfxObject::scale(1)] = 1.0f;
    o[GfxObject::kind] = kKindUntextured;
    o[GfxObject::anchor] = uint16_t{4};
}

}  // namespace

extern "C" {

void func_80016430(uint8_t* rdram, recomp_context* ctx) {
    const View<Process> p(rdram, a0(ctx));
    const Fade f(rdram, p.addr());
    const View<GfxObject> o = p[Process::object];
    p[Process::flags] |= process_flag::kResident;
    p[Process::state] = process_state::kNeverArmed;
    f[FadeOverlay::word_1ac] = 0u;
    f[FadeOverlay::level] = 0.0f;
    f[FadeOverlay::change] = 0.0f;
    // Comes before the field writes, so the values set below are the ones that stand.
    call(func_80099E2C, rdram, ctx, {o.addr()});
    place_flat(o);
    // Two units beyond the near distance on the negative z axis: a near value of 10 gives -12.
    o[GfxObject::pos(2)] = static_cast<float>(wrap_sub(wrap_sub(0, ProjectionNear(rdram)), 2));
    o[GfxObject::origin_x] = 0;
    o[GfxObject::origin_y] = 0;
    o[GfxObject::flags] = kFadeIdleFlags;
    o[GfxObject::alpha] = int16_t{0};
    o[GfxObject::size_w] = int16_t{320};
    o[GfxObject::size_h] = int16_t{240};
    for (uint32_t i = 0; i < 3; ++i) o[GfxObject::colour(i)] = int16_t{0};
    store_through_slot_cursor(rdram, p.addr());
    set_v0(ctx, 0);
}

void func_80016620(uint8_t* rdram, recomp_context* ctx) {
    const View<FadeRequest> r(rdram, a0(ctx));
    const GuestAddr fade = find_resident(rdram, ctx, kResidentFadeOverlay);
    if (fade == 0) return set_v0(ctx, -1);
    const View<Process> p(rdram, fade);
    const Fade f(rdram, fade);
    const View<GfxObject> o = p[Process::object];
    arm_resident(p);
    const float change = r[FadeRequest::change];
    f[FadeOverlay::change] = change;
    // Has to precede the request's values, because it zeroes pos(1), which the request's y then
    // fills. The x offset goes to origin_x, and pos(0) stays 0.
    place_flat(o);
    o[GfxObject::flags] = kFadeArmedFlags;
    for (uint32_t i = 0; i < 3; ++i) o[GfxObject::colour(i)] = static_cast<int16_t>(r[FadeRequest::colour(i)].get());
    o[GfxObject::size_w] = static_cast<int16_t>(r[FadeRequest::width].get());
    o[GfxObject::size_h] = static_cast<int16_t>(r[FadeRequest::height].get());
    o[GfxObject::origin_x] = trunc_w_saturate(r[FadeRequest::x_offset]);
    o[GfxObject::pos(1)] = r[FadeRequest::y].get();
    o[GfxObject::pos(2)] = r[FadeRequest::z].get();
    o[GfxObject::order_key] = r[FadeRequest::order_key].get();
    // The level is seeded on the first arming only: 0, opaque, if it is to rise, otherwise 255,
    // clear. Later fades carry on from the level the last one left, so a fade that interrupts
    // another does not jump.
    if ((p[Process::state] & process_state::kNeverArmed) != 0) {
        p[Process::state] &= ~process_state::kNeverArmed;
        f[FadeOverlay::level] = change > 0.0f ? 0.0f : 255.0f;
    }
    set_v0(ctx, 0);
}

void func_800168B4(uint8_t* rdram, recomp_context* ctx) {
    const View<Process> p(rdram, a0(ctx));
    const Fade f(rdram, p.addr());
    const View<GfxObject> o = p[Process::object];
    const uint32_t entry = p[Process::state];
    if ((entry & process_state::kRunning) != 0 && (entry & process_state::kHold) == 0) {
        const float change = f[FadeOverlay::change];
        // With level 100, change 5 and a frame step of 2, the level becomes 110 and the alpha 145.
        f[FadeOverlay::level] = f[FadeOverlay::level] + change * FrameStep(rdram);
        const float level = f[FadeOverlay::level];
        // The ends are excluded: reaching exactly 0 or 255 finishes the fade, and so does arming a
        // positive change when the level is already 255.
        if (level > 0.0f && level < 255.0f) {
            o[GfxObject::alpha] = static_cast<int16_t>(255 - trunc_w(level));
        } else {
            p[Process::state] = (entry & ~process_state::kRunning) | process_state::kExitFinished;
            // The sign of the change picks the end value, which also removes any overshoot.
            f[FadeOverlay::level] = change < 0.0f ? 0.0f : 255.0f;
            o[GfxObject::alpha] = static_cast<int16_t>(change < 0.0f ? 255 : 0);
        }
    } else if ((entry & process_state::kRunning) == 0 && (entry & process_state::kExitFinished) != 0) {
        p[Process::state] = entry & ~process_state::kExitFinished;
    }
    // A fade that ended opaque keeps alpha 255 and goes on being drawn after its transition bits
    // are cleared, while one that ended clear has alpha 0 and drops out.
    if ((p[Process::state] & process_state::kTransitionBits) != 0 || o[GfxObject::alpha] != 0) draw_in_place(rdram, ctx, o.addr());
    set_v0(ctx, 0);
}

}  // extern "C"
