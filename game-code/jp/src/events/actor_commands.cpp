// The actor commands' common frame, the 8.8 words, and the commands that only set a value on
// every part or a global setting: drawing order, scale, the view's fog and projection words,
// the frame sounds.
#include "game/events/actor_commands.h"

#include "game/events/event_actors.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"

using namespace game;

namespace game {

float fixed88(uint16_t word) {
    // The word is taken as signed, then the whole and the fraction are converted apart and added:
    // 0x0180 gives 1 + 128/256 = 1.5.
    const int32_t s = static_cast<int16_t>(word);
    const int32_t f = s >= 0 ? (s & 0xFF) : (s & 0xFF) - 256;
    return static_cast<float>(s / 256) + static_cast<float>(f) / 256.0f;
}

// A command that needs the body, or its parts, and finds none does nothing after its fetch.
bool take_command(uint8_t* rdram, recomp_context* ctx, GuestAddr actor, uint32_t n, uint32_t rules, ActorCommand& c) {
    {
        // The words are fetched into a buffer on the guest stack with room for the whole of c.w.
        // The frame lasts only to the end of this block, so they must be copied out before it
        // closes.
        StackFrame frame(ctx, 16 + 2 * static_cast<uint32_t>(c.w.size()));
        const GuestAddr buffer = frame.addr(16);
        // A failed fetch leaves `c` and the actor untouched by this function, and no rule is
        // looked at.
        if (call(func_8000DA44, rdram, ctx, {actor, n, buffer}) == -1) return false;
        // Only the first `n` words are filled, so a caller must not read beyond the count it asked
        // for, and `n` must not exceed the size of c.w.
        for (uint32_t i = 0; i < n; ++i) c.w[i] = load<uint16_t>(rdram, buffer + 2 * i);
    }
    const Actor a(rdram, actor);
    const int32_t id = a[EventActor::id];
    if ((rules & cmd::kNotLayer) != 0 && is_layer_actor(id)) return false;
    if ((rules & cmd::kMasterOnly) != 0 && id != kMasterActorId) return false;
    // Either rule brings in the body test, because has_parts needs a body to look at; kParts alone
    // is therefore enough to guard both.
    if ((rules & (cmd::kBody | cmd::kParts)) != 0) {
        if (a[EventActor::body] == 0u) return false;
        if ((rules & cmd::kParts) != 0 && !has_parts(body_of(rdram, a))) return false;
    }
    // Recorded last, so a command refused by a rule leaves the previous one in place.
    if ((rules & cmd::kRecords) != 0) a[EventActor::last_command] = static_cast<int16_t>(c.w[0]);
    return true;
}

}  // namespace game

namespace {

constexpr uint32_t kParts = cmd::kBody | cmd::kParts;

void set_scale(uint8_t* rdram, const Body& body, float x, float y) {
    for_each_part(rdram, body, [&](const Part& p) {
        p[GfxObject::scale(0)] = x;
        p[GfxObject::scale(1)] = y;
    });
}

}  // namespace

extern "C" {

// Gives guest callers the same conversion: the low half of a0 goes in and the float comes back in
// f0.
void func_80014BD4(uint8_t*, recomp_context* ctx) { set_f0(ctx, fixed88(static_cast<uint16_t>(a0(ctx)))); }

void func_800131F4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 3, kParts, c)) return set_v0(ctx, -1);
    const GuestAddr other = static_cast<uint32_t>(call(func_8000D688, rdram, ctx, {uint32_t{c.w[2]}}));
    // take_command has vetted only this actor, so the other one needs its own tests for existence,
    // body and parts before its first part is read.
    if (other == 0 || Actor(rdram, other)[EventActor::body] == 0u || !has_parts(body_of(rdram, Actor(rdram, other)))) return set_v0(ctx, -1);
    const Body mine = body_of(rdram, Actor(rdram, self)), theirs = body_of(rdram, Actor(rdram, other));
    // Both keys are read before either figure is written; otherwise the second loop would hand
    // back the key just stored. Each figure takes the key of the other's first part for all its
    // parts, so keys that differed within a figure become one.
    const int32_t k1 = first_part(rdram, mine)[GfxObject::order_key];
    const int32_t k2 = first_part(rdram, theirs)[GfxObject::order_key];
    for_each_part(rdram, mine, [&](const Part& p) { p[GfxObject::order_key] = k2; });
    for_each_part(rdram, theirs, [&](const Part& p) { p[GfxObject::order_key] = k1; });
    set_v0(ctx, 0);
}

void func_80012068(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 4, kParts, c)) return set_v0(ctx, -1);
    // Word 2 is an index into a table of four-byte floats: 3 reads the float at offset 12. One
    // value serves both axes.
    const float s = load<float>(rdram, ActorScaleTable + 4u * c.w[2]);
    set_scale(rdram, body_of(rdram, Actor(rdram, self)), s, s);
    set_v0(ctx, 0);
}

void func_80013398(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 3, kParts | cmd::kRecords, c)) return set_v0(ctx, -1);
    // The word is unsigned, so the keys set here run from 0 to 65535.
    for_each_part(rdram, body_of(rdram, Actor(rdram, self)), [&](const Part& p) { p[GfxObject::order_key] = int32_t{c.w[2]}; });
    set_v0(ctx, 0);
}

void func_80013F04(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 3, kParts, c)) return set_v0(ctx, -1);
    set_scale(rdram, body_of(rdram, Actor(rdram, self)), c.fx(2), c.fx(2));
    set_v0(ctx, 0);
}

void func_80013FEC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 4, kParts, c)) return set_v0(ctx, -1);
    // Unlike func_80013F04, the two axes take separate words, so a figure can be stretched.
    set_scale(rdram, body_of(rdram, Actor(rdram, self)), c.fx(2), c.fx(3));
    set_v0(ctx, 0);
}

void func_80015C30(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    // No rules are given, so an actor without a body can take this command.
    if (!take_command(rdram, ctx, self, 7, 0, c)) return set_v0(ctx, -1);
    const Actor a(rdram, self);
    // The actor's own record is viewed as a part, because the fog colour and alpha lie in the
    // actor itself. draw_view reads them back through the same view.
    const Part own(rdram, a.addr());
    a[EventActor::fog_near] = c.f(1);
    a[EventActor::fog_far] = c.f(2);
    for (uint32_t i = 0; i < 3; ++i) own[GfxObject::colour(i)] = static_cast<int16_t>(c.w[3 + i]);
    own[GfxObject::alpha] = static_cast<int16_t>(c.w[6]);
    // A distance of 1000 or more asks for the default, while 999 is kept. The test is made on the
    // stored value, and near and far are replaced independently.
    if (a[EventActor::fog_near] >= 1000.0f) a[EventActor::fog_near] = FogNearDefault(rdram).get();
    if (a[EventActor::fog_far] >= 1000.0f) a[EventActor::fog_far] = FogFarDefault(rdram).get();
    set_v0(ctx, 0);
}

void func_80015D74(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 3, 0, c)) return set_v0(ctx, -1);
    // Both distances are cut to whole numbers before they are stored in the global settings.
    ProjectionNear(rdram) = trunc_w(c.f(1));
    ProjectionFar(rdram) = trunc_w(c.f(2));
    set_v0(ctx, 0);
}

void func_80014A80(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 4, cmd::kNotLayer | cmd::kBody, c)) return set_v0(ctx, -1);
    const Body body = body_of(rdram, Actor(rdram, self));
    // Zero silences the figure and any other word lets it sound again. func_80010AC8 looks at this
    // flag before it plays the animation's cues.
    if (c.w[2] == 0) {
        body[EventActorBody::flags] |= body_flag::kSilent;
    } else {
        body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kSilent);
    }
    set_v0(ctx, 0);
}

}  // extern "C"
