// The commands that make an actor's command stream wait: 0xC003 starts a sprite motion (and
// may wait for its cue frame), 0xC00A and 0xC027 start a watched body action.
#include "game/events/actor_commands.h"
#include "game/events/event_actors.h"
#include "game/kit/call.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/standins.h"

using namespace game;

namespace {

constexpr uint32_t kLoadFlipped = 0x1, kLoadCueWait = 0x4;
// Stored as the action target of a cue wait, and matched as a bit mask against the sprite's
// attribute word.
constexpr uint16_t kCueFrameAttribute = 0x1000;

// 1 when the watched value starts above the target; codes without a rule leave it as it was.
void set_direction(uint8_t* rdram, const Actor& a, const Body& body, uint16_t code, uint16_t target, bool counted) {
    // Without a part there is no current value to compare, so the stored direction stays.
    if (!has_parts(body)) return;
    const Part g = first_part(rdram, body);
    // The target word is signed: 0xFFF6 means -10.
    const float t = static_cast<float>(static_cast<int16_t>(target));
    int32_t falling = -1;
    switch (code) {
        case 0xE002: case 0xE00E: falling = g[GfxObject::pos(0)] > t; break;
        case 0xE003: case 0xE00F: falling = g[GfxObject::pos(1)] > t; break;
        case 0xE008: case 0xE010:
            // Models have a real z in their parts; for other actors depth travel is the sum that
            // func_8000F624 keeps in the body.
            falling = (is_model_actor(a[EventActor::id]) ? g[GfxObject::pos(2)].get() : body[EventActorBody::depth].get()) > t;
            break;
        // Alpha is compared as unsigned 16-bit words, without the signed conversion used for
        // positions.
        case 0xE009: falling = target < static_cast<uint16_t>(g[GfxObject::alpha].get()); break;
        case 0xE00A: falling = g[GfxObject::rot(0)] > t; break;
        case 0xE00B: falling = g[GfxObject::rot(1)] > t; break;
        case 0xE00C: falling = g[GfxObject::rot(2)] > t; break;
        // Scale needs fractions, so the raw word goes through fixed88 instead of the whole number
        // in t.
        case 0xE00D: falling = g[GfxObject::scale(0)] > fixed88(target); break;
        default: break;
    }
    // For a counted action these four codes leave action_falling as an earlier command set it.
    if (counted && (code == 0xE00E || code == 0xE00F || code == 0xE010 || code == 0xE00D)) return;
    if (falling >= 0) body[EventActorBody::action_falling] = static_cast<uint16_t>(falling);
}

void store_action(const Body& body, const ActorCommand& c) {
    body[EventActorBody::action] = c.w[1];
    body[EventActorBody::action_word] = c.w[2];
    body[EventActorBody::action_target] = c.w[3];
}

}  // namespace

extern "C" {

// Starts a sprite motion at the first part's present position. It returns -1 if the command cannot
// be taken, the body has no sprites or the motion is not found.
void func_8001173C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 6, cmd::kNotLayer | cmd::kBody | cmd::kParts, c)) return set_v0(ctx, -1);
    const Actor a(rdram, self);
    const Body body = body_of(rdram, a);
    if (body[EventActorBody::sprites] == 0u) return set_v0(ctx, -1);
    // Word 5 at 0xFFFF takes the motion number as given; any other value has func_80056E88
    // translate it first.
    const uint16_t motion = c.w[5] == 0xFFFF ? c.w[2] : static_cast<uint16_t>(call(func_80056E88, rdram, ctx, {uint32_t{c.w[2]}, 1u}));
    uint32_t load_flags = c.w[3] == 1 ? kLoadFlipped : 0u;
    // The kind goes in the upper half and the motion in the lower: kind 2, motion 5 gives
    // 0x00020005. The motion is sign-extended, so a negative one fills the upper half with ones
    // and hides the kind.
    const uint32_t sprite = uint32_t{body[EventActorBody::kind]} << 16 | static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(motion)));
    // On failure the figure is hidden and its animation stopped, so the previous motion does not
    // play on.
    if (call(func_800B3230, rdram, ctx, {body.addr_of(EventActorBody::motion_attribute), 0u, 0u, sprite}) == -1) {
        body[EventActorBody::flags] &= static_cast<uint16_t>(~(body_flag::kAnimating | body_flag::kShown));
        return set_v0(ctx, -1);
    }
    // Cleared first, so a cue wait from an earlier motion does not carry over to one that has
    // none.
    body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kCueMotion);
    // The wait needs both the command's request and bit 0 of the motion's attribute. Without that
    // bit the stream is not made busy.
    if (c.w[4] == 1 && (body[EventActorBody::motion_attribute] & 1u) != 0) {
        load_flags |= kLoadCueWait;
        body[EventActorBody::flags] |= body_flag::kCueMotion;
        body[EventActorBody::action] = uint16_t{0x2000};
        body[EventActorBody::action_word] = c.w[1];
        body[EventActorBody::action_target] = kCueFrameAttribute;
        a[EventActor::state] |= actor_state::kBusy;
    }
    const Part first = first_part(rdram, body);
    body[EventActorBody::drawn_parts] = call(func_800B202C, rdram, ctx,
        {body.addr_of(EventActorBody::parts), body.addr_of(EventActorBody::sprites), sprite, uint32_t{static_cast<uint16_t>(body[EventActorBody::palette].get())},
         float_bits(first[GfxObject::pos(0)]), float_bits(first[GfxObject::pos(1)]), load_flags});
    // Must follow the load, because it looks at the sprites just set up. A match at this point
    // ends the action at once instead of leaving it for a later frame.
    if ((static_cast<uint32_t>(call(func_800B334C, rdram, ctx, {body.addr_of(EventActorBody::sprites), 4u})) & body[EventActorBody::action_target]) != 0) {
        body[EventActorBody::action] = uint16_t{0};
        call(func_8000F4B0, rdram, ctx, {a.addr()});
    }
    body[EventActorBody::flags] |= static_cast<uint16_t>(body_flag::kAnimating | body_flag::kShown);
    set_v0(ctx, 0);
}

// Starts a watched action and marks the actor busy. The direction is taken now, before the value
// moves: x at 100 with target 40 stores 1, x at 10 stores 0.
void func_80011B88(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 4, cmd::kBody, c)) return set_v0(ctx, -1);
    const Actor a(rdram, self);
    const Body body = body_of(rdram, a);
    a[EventActor::state] |= actor_state::kBusy;
    store_action(body, c);
    set_direction(rdram, a, body, c.w[1], c.w[3], false);
    set_v0(ctx, 0);
}

// Like func_80011B88, but sets the counted state instead of the busy one.
void func_80014228(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 4, cmd::kBody, c)) return set_v0(ctx, -1);
    const Actor a(rdram, self);
    const Body body = body_of(rdram, a);
    store_action(body, c);
    // 0xE000 watches the body's timer, which restarts from 0 and so needs no direction.
    if (c.w[1] == 0xE000) {
        body[EventActorBody::timer] = 0.0f;
    } else {
        set_direction(rdram, a, body, c.w[1], c.w[3], true);
    }
    a[EventActor::state] |= actor_state::kCounted;
    set_v0(ctx, 0);
}

}  // extern "C"
