/*
 * Fades two lists of graphics objects at once, one towards zero alpha and one towards a target
 * kept in each object. Objects are added first, then func_80017A20 starts the fade, and the
 * resident's update moves the alphas until the level leaves the range from 0 to 255. That update
 * puts exact end values in place and marks the fade finished; the next one empties both lists.
 * Calls from outside find the shared record through the resident registry and return -1 without
 * it.
 */
#include "game/residents/transition_views.h"

#include <algorithm>

#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/process.h"
#include "game/residents/registry.h"
#include "game/system/frame_timing.h"

using namespace game;

namespace {

using Views = View<TransitionViews>;
using Listed = View<TransitionViewObject>;

// Visits a list in order. The links live in the objects, so a damaged list is cut where it
// leaves memory or comes round again.
template <typename Visit>
void for_each_listed(uint8_t* rdram, GuestAddr head, Visit visit) {
    ChainGuard guard;
    // The link is read after the visit, so a visitor must not change the link of the object it is
    // given.
    for (GuestAddr o = head; o != 0; o = Listed(rdram, o)[TransitionViewObject::link]) {
        if (!is_object_address(o) || !guard.first_visit(o)) {
            warn("transition views: list object 0x%08X is not an object or comes round again; list ends", o);
            return;
        }
        visit(View<GfxObject>(rdram, o));
    }
}

// 1 when the object is listed already, else appended: 0.
int32_t append(uint8_t* rdram, Ref<uint32_t> head, GuestAddr object) {
    // The walk serves two ends, looking for the object and finding the tail. An object has one
    // link word, so it can be on one list at a time; only the list passed in is searched.
    GuestAddr last = 0;
    bool listed = false;
    for_each_listed(rdram, head, [&](const View<GfxObject>& o) {
        listed = listed || o.addr() == object;
        last = o.addr();
    });
    if (listed) return 1;
    // Clears a link left over from an earlier fade, which would otherwise drag old objects in
    // behind this one.
    Listed(rdram, object)[TransitionViewObject::link] = 0u;
    if (last == 0) {
        head = object;
    } else {
        // If the walk was cut at a damaged link, that link belongs to the last good object and is
        // overwritten here, which makes the list whole again.
        Listed(rdram, last)[TransitionViewObject::link] = object;
    }
    return 0;
}

// Clamps before narrowing, so 40000 becomes 32767 and does not wrap to a negative alpha.
int16_t alpha_after(float alpha) { return static_cast<int16_t>(std::clamp(trunc_w_saturate(alpha), -32768, 32767)); }

}  // namespace

extern "C" {

void func_800173D0(uint8_t* rdram, recomp_context* ctx) {
    const View<Process> p(rdram, a0(ctx));
    const Views v(rdram, p.addr());
    // Without this flag the registry's update pass would skip the process.
    p[Process::flags] |= process_flag::kResident;
    p[Process::state] = 0u;
    v[TransitionViews::word_1ac] = 0u;
    for (const Field<float> f : {TransitionViews::level, TransitionViews::change, TransitionViews::float_1f0, TransitionViews::float_1f4}) v[f] = 0.0f;
    v[TransitionViews::fade_out_list] = 0u;
    v[TransitionViews::fade_in_list] = 0u;
    // Fills the registry slot the cursor points at, so no resident lookup may come between
    // registration and this line.
    store_through_slot_cursor(rdram, p.addr());
    set_v0(ctx, 0);
}

void func_800177D8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx);
    const GuestAddr views = find_resident(rdram, ctx, kResidentTransitionViews);
    if (views == 0) return set_v0(ctx, -1);
    // Returns 0 for a newly added object and 1 for one already in the list. The alpha is not
    // touched, so the fade starts from its present value.
    set_v0(ctx, append(rdram, Views(rdram, views)[TransitionViews::fade_out_list], object));
}

void func_800178D4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx);
    // The argument is cut to 16 signed bits first and then clamped: 300 gives 255 and -5 gives 0.
    const int16_t target = static_cast<int16_t>(std::clamp<int32_t>(static_cast<int16_t>(a1(ctx)), 0, 255));
    const GuestAddr views = find_resident(rdram, ctx, kResidentTransitionViews);
    if (views == 0) return set_v0(ctx, -1);
    const Listed o(rdram, object);
    // Nothing is written to the object until the resident has been found. An object already in the
    // list is still reset to zero alpha and takes the new target.
    View<GfxObject>(rdram, object)[GfxObject::alpha] = int16_t{0};
    o[TransitionViewObject::target_alpha] = target;
    set_v0(ctx, append(rdram, Views(rdram, views)[TransitionViews::fade_in_list], object));
}

void func_80017A20(uint8_t* rdram, recomp_context* ctx) {
    const float change = f12(ctx);
    // By the MIPS calling convention a leading float travels in f12 and still uses up the first
    // argument position, so the second argument is in a1.
    const uint32_t bits = a1(ctx);
    const GuestAddr views = find_resident(rdram, ctx, kResidentTransitionViews);
    if (views == 0) return set_v0(ctx, -1);
    const Views v(rdram, views);
    // With both lists empty there is nothing to fade, and the resident is left as it was.
    if (v[TransitionViews::fade_out_list] == 0 && v[TransitionViews::fade_in_list] == 0) return set_v0(ctx, -1);
    arm_resident(View<Process>(rdram, views));
    v[TransitionViews::level] = 0.0f;
    v[TransitionViews::change] = change;
    // The update reads these bits afresh each time, setting them on listed objects during the fade
    // and clearing them at its end, so they must stay the same in between.
    TransitionFlagBits(rdram) = bits;
    set_v0(ctx, 0);
}

void func_80017448(uint8_t* rdram, recomp_context* ctx) {
    const View<Process> p(rdram, a0(ctx));
    const Views v(rdram, p.addr());
    const uint32_t entry = p[Process::state];
    const uint32_t bits = TransitionFlagBits(rdram);
    if ((entry & process_state::kRunning) != 0) {
        // A held fade keeps its level, alphas and flag bits exactly as they are until the hold bit
        // goes.
        if ((entry & process_state::kHold) != 0) return set_v0(ctx, 0);
        const float up = v[TransitionViews::change] * FrameStep(rdram), down = -up;
        v[TransitionViews::level] = v[TransitionViews::level] + up;
        const float level = v[TransitionViews::level];
        // The level times the fade. With a change of 8 and a frame step of 1 it reaches 248 on the
        // 31st update and 256 on the 32nd, which ends it. A change of zero or below ends the fade
        // on its first update.
        if (level > 0.0f && level < 255.0f) {
            for_each_listed(rdram, v[TransitionViews::fade_out_list], [&](const View<GfxObject>& o) {
                o[GfxObject::alpha] = std::max<int16_t>(alpha_after(static_cast<float>(o[GfxObject::alpha]) + down), 0);
                o[GfxObject::flags] |= bits;
            });
            for_each_listed(rdram, v[TransitionViews::fade_in_list], [&](const View<GfxObject>& o) {
                const int16_t target = Listed(rdram, o.addr())[TransitionViewObject::target_alpha];
                // Alpha is a whole number, so fractions are dropped at each step and it can drift
                // from the level; the finishing branch corrects that. The minimum stops an object
                // with a low target early while the others go on.
                o[GfxObject::alpha] = std::min<int16_t>(alpha_after(static_cast<float>(o[GfxObject::alpha]) + up), target);
                o[GfxObject::flags] |= bits;
            });
        } else {
            // Finished is a state of its own that lasts until the next update, and the lists are
            // still intact during that time.
            p[Process::state] = (entry & ~process_state::kRunning) | process_state::kExitFinished;
            for_each_listed(rdram, v[TransitionViews::fade_out_list], [&](const View<GfxObject>& o) {
                o[GfxObject::alpha] = int16_t{0};
                o[GfxObject::flags] &= ~bits;
            });
            for_each_listed(rdram, v[TransitionViews::fade_in_list], [&](const View<GfxObject>& o) {
                o[GfxObject::alpha] = Listed(rdram, o.addr())[TransitionViewObject::target_alpha].get();
                o[GfxObject::flags] &= ~bits;
            });
        }
    } else if ((entry & process_state::kExitFinished) != 0) {
        p[Process::state] = entry & ~process_state::kExitFinished;
        // Only the list heads are cleared. The objects keep their old links, which append resets
        // when they are listed again.
        v[TransitionViews::fade_out_list] = 0u;
        v[TransitionViews::fade_in_list] = 0u;
    }
    set_v0(ctx, 0);
}

}  // extern "C"
