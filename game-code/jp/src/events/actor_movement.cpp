// The commands that place a figure, give it a velocity or a spin, accelerate either towards a
// new speed, and make it sway; the effects move the parts each frame.
#include "game/events/actor_commands.h"
#include "game/events/event_actors.h"
#include "game/kit/call.h"
#include "game/loops/area_views.h"
#include "game/system/mathutil.h"

using namespace game;

namespace {

constexpr uint32_t kParts = cmd::kBody | cmd::kParts;

// Target and acceleration are left as they are, so an acceleration still under way goes on from 0.
void stop_velocity(const Body& body) {
    for (uint32_t axis = 0; axis < 3; ++axis) body[EventActorBody::velocity(axis)] = 0.0f;
}
// Used wherever a command sets a part's spin or rotation. The two flags change together, and the
// part's other flags are kept.
void keep_own_rotation(const Part& p) { p[GfxObject::flags] = (p[GfxObject::flags] & ~gfx_flag::kScreenPlaced) | gfx_flag::kKeepRotation; }

}  // namespace

extern "C" {

// Sets the velocity on all three axes from words 2 to 4; func_8000F624 applies it while the figure
// is shown.
void func_80011F7C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 5, cmd::kBody, c)) return set_v0(ctx, -1);
    const Actor a(rdram, self);
    const Body body = body_of(rdram, a);
    for (uint32_t axis = 0; axis < 3; ++axis) body[EventActorBody::velocity(axis)] = c.fx(2 + axis);
    // Depth restarts so that a watched depth action measures travel from this command on.
    body[EventActorBody::depth] = 0.0f;
    // A plain velocity moves the view actor alone; without this, func_8000F624 would go on moving
    // the pivot's parts with it.
    if (a[EventActor::id] == kViewActorId) a[EventActor::state] &= ~actor_state::kCarriesPivot;
    set_v0(ctx, 0);
}

// Word 2 picks the axis and whether velocity or spin changes, word 3 is the target speed and word
// 4 the duration. Only the acceleration is worked out here; accelerate() applies it each frame.
void func_800145D4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 5, cmd::kBody, c)) return set_v0(ctx, -1);
    const Body body = body_of(rdram, Actor(rdram, self));
    // A duration of 0 counts as 1, which avoids dividing by 0.
    const float n = static_cast<float>(c.w[4] == 0 ? 1 : c.w[4]);
    const float target = c.fx(3);
    const uint16_t code = c.w[2];
    auto velocity_axis = [&](uint32_t axis) {
        // The half makes up for the whole frame step in accelerate(). From 0 to 8 with duration 4
        // gives 1; at a frame step of 2 the velocity gains 2 a frame and arrives after 4 frames.
        body[EventActorBody::target_velocity(axis)] = target;
        body[EventActorBody::velocity_acceleration(axis)] =
            static_cast<float>(static_cast<double>((target - body[EventActorBody::velocity(axis)]) / n) * 0.5);
    };
    auto spin_axis = [&](uint32_t axis) {
        body[EventActorBody::target_spin(axis)] = target;
        // There is no half here: the same numbers give 2, so at a frame step of 2 the spin arrives
        // after 2 frames.
        body[EventActorBody::spin_acceleration(axis)] = (target - body[EventActorBody::spin(axis)]) / n;
        // Spin accelerates only inside the spinning effect, so the flag is needed even if the
        // figure is not turning yet.
        body[EventActorBody::flags] |= body_flag::kSpinning;
        for_each_part(rdram, body, keep_own_rotation);
    };
    // An unknown code changes nothing, yet the command still succeeds.
    switch (code) {
        case 0xE002: velocity_axis(0); break;
        case 0xE003: velocity_axis(1); break;
        case 0xE008: velocity_axis(2); break;
        case 0xE00A: spin_axis(0); break;
        case 0xE00B: spin_axis(1); break;
        case 0xE00C: spin_axis(2); break;
        default: break;
    }
    set_v0(ctx, 0);
}

void func_80013474(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 4, kParts, c)) return set_v0(ctx, -1);
    const Actor a(rdram, self);
    const Body body = body_of(rdram, a);
    stop_velocity(body);
    const bool layer = is_layer_actor(a[EventActor::id]);
    // For actors that are not layers, y is raised by four times the actor's own z plus the area's
    // reference. With z 5, reference 20 and word 30, the part lands at 70. The part's z is not
    // changed.
    const double lift = static_cast<double>(a[EventActor::pos(2)].get()) * 4.0 + static_cast<double>(AreaReferenceZ(rdram).get());
    for_each_part(rdram, body, [&](const Part& p) {
        p[GfxObject::pos(0)] = c.f(2);
        p[GfxObject::pos(1)] = layer ? c.f(3) : static_cast<float>(lift + static_cast<double>(c.f(3)));
    });
    set_v0(ctx, 0);
}

// Places all parts at one point on three axes, with no lift, and stops the velocity so they stay
// there.
void func_800140D8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 5, kParts, c)) return set_v0(ctx, -1);
    const Body body = body_of(rdram, Actor(rdram, self));
    stop_velocity(body);
    for_each_part(rdram, body, [&](const Part& p) {
        for (uint32_t axis = 0; axis < 3; ++axis) p[GfxObject::pos(axis)] = c.fx(2 + axis);
    });
    set_v0(ctx, 0);
}

void func_80012634(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 5, cmd::kBody | cmd::kRecords, c)) return set_v0(ctx, -1);
    const Body body = body_of(rdram, Actor(rdram, self));
    // The spin is stored in the body even if the figure has no parts; the command does not ask for
    // them.
    for (uint32_t axis = 0; axis < 3; ++axis) body[EventActorBody::spin(axis)] = c.fx(2 + axis);
    body[EventActorBody::flags] |= body_flag::kSpinning;
    for_each_part(rdram, body, keep_own_rotation);
    set_v0(ctx, 0);
}

void func_80012798(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 5, kParts | cmd::kRecords, c)) return set_v0(ctx, -1);
    const Body body = body_of(rdram, Actor(rdram, self));
    // A fixed rotation ends the spin. With the flag cleared, a pending spin acceleration also
    // rests, as it runs only in that effect.
    for (uint32_t axis = 0; axis < 3; ++axis) body[EventActorBody::spin(axis)] = 0.0f;
    body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kSpinning);
    for_each_part(rdram, body, [&](const Part& p) {
        for (uint32_t axis = 0; axis < 3; ++axis) p[GfxObject::rot(axis)] = c.f(2 + axis);
        keep_own_rotation(p);
    });
    set_v0(ctx, 0);
}

void func_80012E7C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 6, cmd::kBody | cmd::kRecords, c)) return set_v0(ctx, -1);
    const Body body = body_of(rdram, Actor(rdram, self));
    const uint16_t axes = c.w[2], size = c.w[3], period = c.w[4];
    // Axes 0 means both, 1 only x and 2 only y; the mask 0xFFFD ignores just the bit that tells 0
    // from 2.
    const bool horizontal = axes < 2, vertical = (axes & 0xFFFD) == 0;
    set_v0(ctx, 0);
    // A size or period of 0 stops the chosen sways, which also keeps the division below from a
    // zero period. The parts stay where the swing left them.
    if (size == 0 || period == 0) {
        if (horizontal) body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kSwayX);
        if (vertical) body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kSwayY);
        return;
    }
    for (uint32_t k = 0; k < 2; ++k) {
        if (!(k == 0 ? horizontal : vertical)) continue;
        const SwayConstants& sc = kSwayConstants[k];
        const float phase = static_cast<float>(c.s(5) % 360);
        body[EventActorBody::sway_phase(k)] = phase;
        // The period is doubled to match a frame step of 2: if the constant were 360, period 60
        // would give 3, or 6 a frame, and a full turn in 60 frames.
        body[EventActorBody::sway_speed(k)] = static_cast<float>(sc.speed(rdram) / static_cast<double>(2.0f * static_cast<float>(period)));
        // Size is the full width of the swing: 20 moves the parts 10 to either side of the centre.
        const float amplitude = static_cast<float>(static_cast<double>(size) * 0.5);
        body[EventActorBody::sway_amplitude(k)] = amplitude;
        // The present position is taken as the point of the swing at the start phase, so the first
        // frame adds only a small difference. Starting from offset 0 would make the parts jump
        // unless the sine is 0 there.
        body[EventActorBody::sway_offset(k)] =
            amplitude * call_f(MathUtil_Sinf, rdram, ctx, {static_cast<float>(static_cast<double>(phase) * sc.start_angle(rdram))});
        body[EventActorBody::flags] |= k == 0 ? body_flag::kSwayX : body_flag::kSwayY;
    }
}

}  // extern "C"
