// The watched body actions: each frame the action looks at the value its command named and
// finishes when the target is reached, snapping the value onto it where the action says so.
#include "game/events/actor_commands.h"
#include "game/events/event_actors.h"
#include "game/events/script.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/resources/sprite_animation.h"
#include "game/system/frame_timing.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

// With the value falling the action waits while it is above the target, else while below.
bool reached(bool falling, float value, float target) { return falling ? !(value > target) : !(value < target); }

// Holds one actor and its body for a single frame's check. The target and the direction are read
// from the body at each use, so nothing is remembered here between frames.
struct Step {
    uint8_t* rdram;
    recomp_context* ctx;
    GuestAddr actor;
    Body body;

    uint16_t target() const { return body[EventActorBody::action_target]; }
    // The word is read as signed, so 0xFFF6 gives -10.0 and a position or angle below zero can be
    // a target. target() stays unsigned for the bit test and the alpha comparison.
    float target_s() const { return static_cast<float>(static_cast<int16_t>(target())); }
    bool falling() const { return body[EventActorBody::action_falling] != 0; }
    // Releases the actor first, then clears the action word; that zero is what func_8000E9F8 turns
    // into its result of 1.
    void finish() const {
        call(func_8000F4B0, rdram, ctx, {actor});
        body[EventActorBody::action] = uint16_t{0};
    }
    // Ends the action without func_8000F4B0, so the actor's state bits, the outstanding count and
    // the script's wait bits stay as they are.
    void drop() const { body[EventActorBody::action] = uint16_t{0}; }

    // A position or angle of the first part: snapped onto the target unless `keep`.
    void watch(Field<float> f, bool keep) const {
        const Part g = first_part(rdram, body);
        // Equality and overshoot both count: falling towards 10, a value of 9.5 ends the action
        // and is then set to 10 unless `keep` holds.
        if (!reached(falling(), g[f], target_s())) return;
        if (!keep) g[f] = target_s();
        finish();
    }
    void depth(bool keep) const {
        // A model actor is judged by the third position coordinate of its first part. `keep` is
        // not passed on, so 0xE010 snaps a model just as 0xE008 does.
        if (is_model_actor(Actor(rdram, actor)[EventActor::id])) return watch(GfxObject::pos(2), false);
        if (!reached(falling(), body[EventActorBody::depth], target_s())) return;
        if (!keep) body[EventActorBody::depth] = 0.0f;
        finish();
    }
};

// Whether the action's watched value is missing: a part of a figure without parts, the sprites
// of one without sprite records.
bool watched_value_missing(uint8_t* rdram, const Body& body, int32_t id, uint16_t code) {
    if (code == 0x2000) return body[EventActorBody::sprites] == 0u;
    // 0xE008 and 0xE010 need parts only on a model actor, because Step::depth reads the body's own
    // depth for the others. A new action that reads the first part has to be added here too.
    const bool on_part = (code >= 0xE002 && code <= 0xE003) || (code >= 0xE009 && code <= 0xE00F) ||
                         ((code == 0xE008 || code == 0xE010) && is_model_actor(id));
    (void)rdram;
    return on_part && !has_parts(body);
}

}  // namespace

extern "C" {

// An action whose watched value is missing could never be reached: it finishes at once.
void func_8000E9F8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr actor = a0(ctx);
    const Step s{rdram, ctx, actor, body_of(rdram, Actor(rdram, actor))};
    const Body& body = s.body;
    const uint16_t code = body[EventActorBody::action];
    // This test has to come before the switch: the cases that use first_part do not check for
    // parts themselves.
    if (watched_value_missing(rdram, body, Actor(rdram, actor)[EventActor::id], code)) {
        s.finish();
    } else {
        switch (code) {
            case 0x0000:
                break;
            case 0x2000:
                // The target is a bit mask here, and one shared bit is enough: a result of 0x0004
                // against a target of 0x0006 finishes the action.
                if ((static_cast<uint32_t>(call(func_800B334C, rdram, ctx, {body.addr_of(EventActorBody::sprites), 4u})) & s.target()) != 0) s.finish();
                break;
            case 0xE000: {
                const float timer = body[EventActorBody::timer];
                // The test comes before the addition. With a frame step of 2 the timer gains 1.0 a
                // call, so from 0 a target of 30 is reached after 30 calls and the action finishes
                // on the 31st.
                if (timer >= s.target_s()) {
                    s.finish();
                } else {
                    body[EventActorBody::timer] = static_cast<float>(static_cast<double>(timer) + 0.5 * static_cast<double>(FrameStep(rdram).get()));
                }
                break;
            }
            case 0xE001: {
                // Takes bits 1 to 3 of the attribute: 0x04 gives mode 2. Modes 1 to 3 finish at
                // once, while 0 and 4 to 7 wait until kAnimating is cleared.
                const uint32_t mode = (body[EventActorBody::motion_attribute] & 0xEu) >> 1;
                if ((mode >= 1 && mode <= 3) || (body[EventActorBody::flags] & body_flag::kAnimating) == 0) s.finish();
                break;
            }
            case 0xE002: s.watch(GfxObject::pos(0), false); break;
            case 0xE003: s.watch(GfxObject::pos(1), false); break;
            case 0xE00E: s.watch(GfxObject::pos(0), true); break;
            case 0xE00F: s.watch(GfxObject::pos(1), true); break;
            case 0xE00A: s.watch(GfxObject::rot(0), false); break;
            case 0xE00B: s.watch(GfxObject::rot(1), false); break;
            case 0xE00C: s.watch(GfxObject::rot(2), false); break;
            case 0xE007:
                // A result other than -2 leaves the action standing, and the question is asked
                // again on the next call.
                if (call(func_80031AC8, rdram, ctx) == -2) {
                    if ((body[EventActorBody::flags] & body_flag::kCueMotion) != 0 && has_parts(body)) {
                        call(func_800B2CBC, rdram, ctx, {body.addr_of(EventActorBody::parts), body.addr_of(EventActorBody::sprites), 2u});
                    }
                    s.finish();
                }
                break;
            case 0xE008: s.depth(false); break;
            case 0xE010: s.depth(true); break;
            case 0xE009: {
                // Without a running fade there is nothing to wait for, so the alpha is not
                // compared. func_800129FC clears this flag and so also ends a wait of this kind.
                if ((body[EventActorBody::flags] & body_flag::kFading) == 0) {
                    s.finish();
                    break;
                }
                const uint16_t alpha = static_cast<uint16_t>(first_part(rdram, body)[GfxObject::alpha].get());
                // Both sides are compared as unsigned words, and the alpha is left where it
                // stands, not snapped.
                if (s.falling() ? !(alpha > s.target()) : !(alpha < s.target())) s.finish();
                break;
            }
            case 0xE00D: {
                const Part g = first_part(rdram, body);
                // The target is an 8.8 word here, so 0x0080 means a scale of 0.5. Only the first
                // axis is tested, but both are set when it arrives.
                const float target = fixed88(s.target());
                if (reached(s.falling(), g[GfxObject::scale(0)], target)) {
                    g[GfxObject::scale(0)] = target;
                    g[GfxObject::scale(1)] = target;
                    s.finish();
                }
                break;
            }
            default:
                // An unknown code is dropped so that it cannot hold the actor for ever; the result
                // is then 1.
                s.drop();
                break;
        }
    }
    // The action word is read again because finish() and drop() may have cleared it. An actor that
    // had no action also gives 1.
    set_v0(ctx, body[EventActorBody::action] == 0 ? 1 : 0);
}

void func_8000F4B0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Actor a(rdram, self);
    const uint32_t state = a[EventActor::state];
    // Subtracts only while kCounted is set, and the bit is cleared below, so one counted action is
    // taken off once.
    if ((state & actor_state::kCounted) != 0) a[EventActor::limited_outstanding] -= 1.0f;
    if ((state & actor_state::kBusy) != 0 && EventScriptContext(rdram) != 0u) {
        // Lifts the script's wait bits for a busy actor. The context may be absent, hence the test
        // for zero before it is viewed.
        View<ScriptContext>(rdram, EventScriptContext(rdram))[ScriptContext::status] &= static_cast<uint16_t>(~script_status::kWaitSet);
    }
    // Clearing both bits makes a repeated call harmless: it neither subtracts again nor touches
    // the script until they are set anew.
    a[EventActor::state] &= ~(actor_state::kCounted | actor_state::kBusy);
}

}  // extern "C"
