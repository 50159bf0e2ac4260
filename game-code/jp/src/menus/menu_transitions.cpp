// Menu transitions: the page's area view moved and faded towards target values, once per
// frame by the frame step, until every channel has arrived.
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/menus/menu_screen.h"
#include "game/system/frame_timing.h"

using namespace game;

namespace {

using Object = View<GfxObject>;
// A move computes only the first of these four neighbouring objects each frame; the other three
// receive copies of its channels and alpha.
constexpr uint32_t kGroupObjects = 4;
constexpr uint32_t kChannels = 7;
constexpr uint32_t kTransitionFlag = 0x20;

Ref<float> channel(uint8_t* rdram, GuestAddr object, uint32_t k) { return Ref<float>(rdram, object + kTransitionChannels[k]); }
// The seven start floats fill 0x04 to 0x1F, with the 16-bit start alpha right behind them at 0x20.
// The targets repeat this from 0x24 with their alpha at 0x40, so raising kChannels would run the
// floats into the alphas.
Ref<float> start_of(uint8_t* rdram, uint32_t k) { return Ref<float>(rdram, MenuTransition + 0x04 + 4 * k); }
Ref<float> target_of(uint8_t* rdram, uint32_t k) { return Ref<float>(rdram, MenuTransition + 0x24 + 4 * k); }
Ref<uint16_t> start_alpha(uint8_t* rdram) { return Ref<uint16_t>(rdram, MenuTransition + 0x20); }
Ref<uint16_t> target_alpha(uint8_t* rdram) { return Ref<uint16_t>(rdram, MenuTransition + 0x40); }
Ref<float> rate(uint8_t* rdram) { return Ref<float>(rdram, MenuTransition + 0x44); }

// The area view's objects; 0 when the page has none.
GuestAddr group_object(uint8_t* rdram, uint32_t i) {
    const GuestAddr first = LayerGroups(rdram, 0)[LayerGroup::first];
    return first == 0 ? 0 : first + GfxObject::kSize * i;
}

// A channel arrives when it stands still or has reached its target going its way.
bool arrived(float velocity, float value, float target) {
    // The test allows for overshoot: at velocity 2 a value of 10.5 has arrived at target 10, while
    // at velocity -2 it has not.
    return velocity == 0.0f || (velocity > 0.0f && value >= target) || (velocity < 0.0f && value <= target);
}

void start(uint8_t* rdram, GuestAddr request) {
    // The whole request is copied before the type is read back, so later frames of a move work
    // from MenuTransition and no longer need the caller's memory.
    for (uint32_t off = 0; off < MenuTransitionRequest::kReadBytes; off += 4) {
        store<uint32_t>(rdram, MenuTransition + off, load<uint32_t>(rdram, request + off));
    }
    const int32_t type = MenuTransitionType(rdram);
    const GuestAddr first = group_object(rdram, 0);
    if (first == 0) {
        warn("menu: transition %d without an area view", type);
        // A type of zero marks the transition as idle, so the next frame call returns at once
        // instead of looking for objects.
        MenuTransitionType(rdram) = 0;
        return;
    }
    if (type == kMoveAndFade) {
        for (uint32_t i = 0; i < kGroupObjects; ++i) {
            const Object o(rdram, group_object(rdram, i));
            o[GfxObject::flags] = (o[GfxObject::flags] & ~gfx_flag::kScreenPlaced) | gfx_flag::kKeepRotation;
            for (uint32_t k = 0; k < kChannels; ++k) channel(rdram, o.addr(), k) = start_of(rdram, k).get();
            o[GfxObject::alpha] = static_cast<int16_t>(start_alpha(rdram).get());
        }
        const float r = rate(rdram);
        // Velocity is distance times rate, so moving channels finish together after about 1 / rate
        // units of frame step. From 0 to 100 at rate 0.25 gives 25 per unit: four frames at a step
        // of 1. A rate of zero gives zero velocities, which count as arrived, so the first frame
        // jumps to the targets.
        for (uint32_t k = 0; k < kChannels; ++k) MenuTransitionVelocity(rdram, k) = (target_of(rdram, k) - start_of(rdram, k)) * r;
        MenuTransitionAlphaVelocity(rdram) = (static_cast<float>(target_alpha(rdram).get()) - static_cast<float>(start_alpha(rdram).get())) * r;
        // The running alpha is kept as a float because the object holds whole numbers: adding 0.5
        // a frame to a truncated 10 would stay at 10.
        MenuTransitionAlpha(rdram) = static_cast<float>(start_alpha(rdram).get());
    } else if (type == kFadeFirst || type == kFadeFirstOpaque) {
        const Object o(rdram, first);
        const float from = load<float>(rdram, request + 0x04), to = load<float>(rdram, request + 0x24);
        o[GfxObject::alpha] = static_cast<int16_t>(trunc_w_saturate(from));
        // For the single fades the value at 0x44 is used directly as alpha per unit of step; it is
        // not multiplied by the distance as in a move.
        MenuFadeVelocity(rdram) = load<float>(rdram, request + 0x44);
        MenuFadeTarget(rdram) = to;
        if (type == kFadeFirstOpaque) o[GfxObject::flags] |= kTransitionFlag;
    }
}

// One frame of a type-1 transition; true while anything still moves.
bool advance_move(uint8_t* rdram, float step) {
    const GuestAddr first = group_object(rdram, 0);
    bool running = false;
    for (uint32_t k = 0; k < kChannels; ++k) {
        const float velocity = MenuTransitionVelocity(rdram, k), target = target_of(rdram, k);
        const Ref<float> value = channel(rdram, first, k);
        value = value + velocity * step;
        if (arrived(velocity, value, target)) {
            // Velocities are not cleared on arrival. A finished channel is pushed past its target
            // again each frame and put back here, so it stands still while slower ones catch up.
            value = target;
        } else {
            running = true;
        }
    }
    const float velocity = MenuTransitionAlphaVelocity(rdram);
    const float target = static_cast<float>(target_alpha(rdram).get());
    MenuTransitionAlpha(rdram) = MenuTransitionAlpha(rdram) + velocity * step;
    const Object o(rdram, first);
    if (arrived(velocity, MenuTransitionAlpha(rdram), target)) {
        o[GfxObject::alpha] = static_cast<int16_t>(target_alpha(rdram).get());
    } else {
        o[GfxObject::alpha] = static_cast<int16_t>(trunc_w_saturate(MenuTransitionAlpha(rdram)));
        running = true;
    }
    // This runs after the first object's channels and alpha are settled, so all four show the same
    // frame.
    for (uint32_t i = 1; i < kGroupObjects; ++i) {
        const GuestAddr other = group_object(rdram, i);
        for (uint32_t k = 0; k < kChannels; ++k) channel(rdram, other, k) = channel(rdram, first, k).get();
        View<GfxObject>(rdram, other)[GfxObject::alpha] = o[GfxObject::alpha].get();
    }
    return running;
}

bool advance_fade(uint8_t* rdram, float step, bool opaque) {
    const Object o(rdram, group_object(rdram, 0));
    const float velocity = MenuFadeVelocity(rdram), target = MenuFadeTarget(rdram);
    // The fade accumulates in the object's own whole-number alpha, and the change is cut towards
    // zero: alpha 100 at velocity -12.75 and step 2 changes by -25 to 75.
    const int16_t alpha = static_cast<int16_t>(o[GfxObject::alpha] + trunc_w_saturate(velocity * step));
    o[GfxObject::alpha] = alpha;
    const bool done = velocity <= 0.0f ? alpha <= target : alpha >= target;
    if (!done) return true;
    o[GfxObject::alpha] = static_cast<int16_t>(trunc_w_saturate(target));
    if (opaque) o[GfxObject::flags] &= ~kTransitionFlag;
    return false;
}

}  // namespace

extern "C" {

// A non-null a0 starts a transition and returns 0 without moving anything. A null a0 advances the
// running one by a frame and returns 1 while it still moves, 0 once it has ended or when none is
// running.
void func_8007C54C(uint8_t* rdram, recomp_context* ctx) {
    if (a0(ctx) != 0) {
        start(rdram, a0(ctx));
        return set_v0(ctx, 0);
    }
    const int32_t type = MenuTransitionType(rdram);
    if (type != kMoveAndFade && type != kFadeFirst && type != kFadeFirstOpaque) return set_v0(ctx, 0);
    // The view is looked up again on every frame, since the page can lose its objects between
    // calls and the advance functions use the first object unchecked.
    if (group_object(rdram, 0) == 0) {
        warn("menu: the area view went away during a transition");
        MenuTransitionType(rdram) = 0;
        return set_v0(ctx, 0);
    }
    const float step = FrameStep(rdram);
    const bool running = type == kMoveAndFade ? advance_move(rdram, step) : advance_fade(rdram, step, type == kFadeFirstOpaque);
    if (!running) MenuTransitionType(rdram) = 0;
    set_v0(ctx, running ? 1 : 0);
}

}  // extern "C"
