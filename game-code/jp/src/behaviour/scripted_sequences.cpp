/*
 * Plays fixed sequences on the character's behaviour thread: a broken-off interaction, an exchange
 * of variants, a rest, a fall and a scene with a prop. Each extern function wraps its arguments in
 * a Sequence and hands over to one routine, which checks whether it applies and otherwise leaves
 * without effect. The routines are written as straight code that yields a frame at a time, so the
 * game goes on between two steps. Changes meant to stay unseen are made between fade(kCover) and
 * fade(kUncover).
 */
#include "game/behaviour/scripted_sequences.h"

#include "game/audio/interface.h"
#include "game/behaviour/action_coroutine.h"
#include "game/behaviour/action_steps.h"
#include "game/behaviour/area_geometry.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/entry_modes.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/postures.h"
#include "game/behaviour/requests.h"
#include "game/behaviour/vitals.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/registry.h"
#include "game/resources/sprite_animation.h"
#include "game/rules/rule_engine.h"
#include "game/scenes/prop_list.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
using Object = View<WorldObject>;
namespace f = actor_flag;

constexpr int32_t kWindowEmpty = 0, kWindowBusy = -1, kWindowClosed = -2;
constexpr float kCover = -4.0f, kUncover = 4.0f;
constexpr uint32_t kKeepPoseWord = 0x8037;
constexpr int16_t kCollisionMotions[2] = {233, 234}, kBumpMotions[2] = {207, 208};
constexpr int16_t kBumpCost = 10;
constexpr int16_t kParamDaysCap = 999;
constexpr uint32_t kParamRestMark = 30, kParamRestTimer = 31;
constexpr int32_t kExchangeFrames = 60, kSettleFrames = 10;
constexpr int32_t kFallSound = 9;
constexpr int32_t kRestBgmFade = 4;
constexpr float kFallAcceleration = 2.0f;
constexpr uint16_t kMarkedFrame = 0x2000;
constexpr int32_t kPropSignalBit = 8;
constexpr int16_t kPropTurnReaction = 113, kPropStandReaction = 31;
constexpr uint32_t kPropOrderKey = 60;

// The list head lies in the pool's address check but carries no object, so it is excluded before a
// node is read as a WorldObject.
bool is_object(GuestAddr node) { return is_pool_node(node) && node != kWorldListHead; }

// One sequence on the coroutine's thread: its descriptor and the character.
struct Sequence {
    uint8_t* rdram;
    recomp_context* ctx;
    GuestAddr d;

    Actor character() const { return Actor(rdram, CharacterObject(rdram)); }
    // Returns a reference into the parameter record, so assigning to it changes the character's
    // stored value.
    Ref<int16_t> param(uint32_t k) const { return {rdram, CharacterParamsPointer(rdram) + 2 * k}; }
    int16_t variant() const { return param(kParamMotionVariant); }

    void frame() { call(func_800499B0, rdram, ctx, {d}); }
    void frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) frame();
    }
    void wait(int32_t n) { call(func_800578E8, rdram, ctx, {d, n}); }
    // Passes the stored variant, so a new variant must be written to the parameters before the
    // motion is started.
    void start_motion(int32_t m) { call(func_8004EF90, rdram, ctx, {m, int32_t{variant()}, 0, d}); }
    void start_reaction(int16_t r) { start_motion(call(func_80056E88, rdram, ctx, {int32_t{r}, 0})); }
    void play(int16_t m) { call(func_800507AC, rdram, ctx, {d, int32_t{m}}); }
    int32_t window() { return call(func_80031AC8, rdram, ctx); }
    // Tests before it yields: a condition that already holds costs no frame.
    template <typename Done>
    void wait_until(Done done) {
        while (!done()) frame();
    }

    // The fade is armed from a record of its own; the arm reads a whole FadeRequest, so the
    // words past the change are zero rather than whatever lay on the stack.
    void arm_fade(float change) {
        // The record starts 16 bytes into the frame and lives until this function returns, so the
        // arm call has to take what it needs before then.
        StackFrame locals(ctx, 16 + FadeRequest::kSize);
        const GuestAddr r = locals.addr(16);
        for (uint32_t i = 0; i < FadeRequest::kSize; i += 4) store<uint32_t>(rdram, r + i, 0);
        View<FadeRequest>(rdram, r)[FadeRequest::change] = change;
        call(func_80016620, rdram, ctx, {r});
    }
    void wait_fade() {
        wait_until([&] { return call(func_80016138, rdram, ctx, {kResidentFadeOverlay}) == 0; });
    }
    void fade(float change) {
        arm_fade(change);
        wait_fade();
    }
};

// Cleans up after an interaction that was cut short. It does nothing without a target flag, and it
// clears that flag at the end, so a second call has no further effect or cost.
void broken_off(Sequence& s) {
    const Actor c = s.character();
    if (!actor_flag_set(c, f::kWorldObjectTarget)) return;
    const GuestAddr node = c[BehaviourActor::world_object];
    const uint16_t sprite = c[BehaviourActor::interaction_sprite];
    if (node != 0 && !is_object(node)) {
        warn("interaction broken off: 0x%08X is not a world object; its sprite stays", node);
    } else if (node != 0) {
        const uint16_t pose = Object(s.rdram, node)[WorldObject::state];
        // Poses 0 and 1 and the kept sprite need no restoring; for the rest the object gets back
        // the sprite the character noted for the interaction.
        if (pose != 0 && pose != 1 && sprite != kKeptObjectSprite) call(func_80029538, s.rdram, s.ctx, {node, uint32_t{sprite}, kKeepPoseWord});
    }
    if (actor_flag_set(c, f::kStruck)) {
        for (int16_t m : kCollisionMotions) s.play(m);
        call(func_80052508, s.rdram, s.ctx, {s.d, 0, 0});
    } else {
        for (int16_t m : kBumpMotions) s.play(m);
        // No collapse here: the next vital check finds the 0.
        const auto v = static_cast<int16_t>(s.param(kParamVitalityA) - kBumpCost);
        // Floors the cost at 0: a vitality of 7 becomes 0 and not -3.
        s.param(kParamVitalityA) = v < 0 ? int16_t{0} : v;
    }
    clear_actor_flags(c, static_cast<uint32_t>(f::kBump | f::kWorldObjectTarget));
}

// Turns a variant into the kind of its world object. Variants count up from kFirstVariantKind
// except kVariantFour, whose kind lies apart; exchange holds the inverse, and the two must be
// changed together.
int16_t kind_of_variant(int16_t v) { return v == kVariantFour ? kVariantFourKind : static_cast<int16_t>(v + kFirstVariantKind); }

// Swaps the character's variant with the one an object stands for: the object is removed, one of
// the old variant's kind is created where the character stands, and the character takes over the
// new variant.
void exchange(Sequence& s, int16_t action) {
    const Actor c = s.character();
    if (!actor_flag_set(c, f::kWorldObjectTarget) || action != kExchangeAction) return;
    const GuestAddr node = c[BehaviourActor::world_object];
    if (!is_object(node)) {
        warn("exchange: 0x%08X is not a world object", node);
        return;
    }
    const int16_t k = Object(s.rdram, node)[WorldObject::kind];
    if (!(k == kVariantFourKind || (k >= kFirstVariantKind && k < kFirstVariantKind + kVariantFour))) return;
    call(func_80031B6C, s.rdram, s.ctx);
    // Waits for the window to be closed before the fade begins, so that the two do not overlap.
    s.wait_until([&] { return s.window() == kWindowClosed; });
    s.fade(kCover);
    // Worked out from the kind read earlier, because the next call is given the node to dispose of
    // and it should not be read afterwards.
    const int16_t v = k == kVariantFourKind ? kVariantFour : static_cast<int16_t>(k - kFirstVariantKind);
    call(func_800299C4, s.rdram, s.ctx, {node});
    // Must come before the parameter is overwritten below; otherwise the new object would be of
    // the kind just taken.
    const int16_t old_kind = kind_of_variant(s.variant());
    c[BehaviourActor::world_object] = static_cast<uint32_t>(call(func_800298A4, s.rdram, s.ctx,
                                                                  {int32_t{CurrentAreaId.a(s.rdram)}, int32_t{CurrentAreaId.b(s.rdram)}, int32_t{old_kind},
                                                                   c[BehaviourActor::x].get(), c[BehaviourActor::y].get()}));
    const int32_t m = call(func_80051700, s.rdram, s.ctx, {s.d});
    s.param(kParamMotionVariant) = v;
    call(func_8004EF90, s.rdram, s.ctx, {m, int32_t{v}, 0, s.d});
    s.frames(kExchangeFrames);
    s.fade(kUncover);
    s.frames(kSettleFrames);
    // The target flag stays set through the whole exchange and is released once the picture has
    // settled.
    clear_actor_flags(c, static_cast<uint32_t>(f::kWorldObjectTarget));
}

void rest(Sequence& s, int16_t action) {
    if (action != kRestAction) return;
    call(func_80031B6C, s.rdram, s.ctx);
    // Armed without waiting, so that the music fades out while the picture is being covered.
    s.arm_fade(kCover);
    call(AudioGeneral_BGMFadeOut, s.rdram, s.ctx, {kRestBgmFade});
    s.wait_fade();
    call(AudioGeneral_PlayBGM, s.rdram, s.ctx, {kRestBgm});
    int32_t n = 0;
    // The limit is tested once before the loop, which then runs at least one frame and rounds up:
    // a RestFrames of 2.5 takes 3 frames.
    if (0.0 < RestStartLimit(s.rdram)) {
        do {
            s.frame();
            n = wrap_add(n, 1);
        } while (static_cast<double>(n) < RestFrames(s.rdram));
    }
    call(AudioGeneral_PlayBGM, s.rdram, s.ctx, {kAfterRestBgm});
    // The day count stops at 999 instead of running on.
    if (s.param(kParamDays) < kParamDaysCap) s.param(kParamDays) = static_cast<int16_t>(s.param(kParamDays) + 1);
    s.param(kParamVitalityA) = s.param(kParamVitalityMaxA).get();
    s.param(kParamVitalityB) = s.param(kParamVitalityMaxB).get();
    s.param(kParamRestMark) = int16_t{0};
    s.param(kParamRestTimer) = int16_t{0};
    // From here to the flag changes the state is updated while the picture is still covered, so
    // the restored values show together when it clears.
    CounterPending(s.rdram) = wrap_sub(CounterPending(s.rdram), kRestCounterCost);
    const Actor c = s.character();
    clear_actor_flags(c, static_cast<uint32_t>(f::kClockHeldB));
    c[BehaviourActor::flags] = c[BehaviourActor::flags] & ~f::kClockHeldHigh;
    s.fade(kUncover);
}

// The landing motion and two heights: start decides whether to fall at all, end is where the fall
// stops.
struct Fall {
    int16_t motion;
    Global<double> start, end;
};

[[noreturn]] void forced_return(Sequence& s) {
    call(func_80031728, s.rdram, s.ctx);
    call(func_80059D80, s.rdram, s.ctx);
    for (;;) s.frame();  // the area change ends the behaviour threads
}

// Applies to the character alone, and to motions 147 and 148 (high) or 136 and 139 (low). Other
// motions return at once; a matching one ends in forced_return, so the caller does not get control
// back.
void fall(Sequence& s, GuestAddr actor) {
    if (actor == 0 || actor != CharacterObject(s.rdram)) return;
    const Actor c(s.rdram, actor);
    const uint16_t n = c[BehaviourActor::motion] & kStepIdMask;
    Fall how{};
    if (n == 147 || n == 148) {
        how = {150, FallHighStart, FallHighEnd};
    } else if (n == 136 || n == 139) {
        how = {141, FallLowStart, FallLowEnd};
    } else {
        return;
    }
    s.start_motion(how.motion);
    call(func_800B9000, s.rdram, s.ctx, {kFallSound});
    c[BehaviourActor::fall_speed] = 0.0f;
    c[BehaviourActor::fall_acceleration] = kFallAcceleration;
    // A character already at or below the start height skips the drop and goes straight to the
    // forced return.
    if (static_cast<double>(c[BehaviourActor::y].get()) > how.start(s.rdram)) {
        do {
            call(func_8005D07C, s.rdram, s.ctx, {actor, 0.0f, c[BehaviourActor::fall_speed].get()});
            s.frame();
            // The speed is lowered after the move, so the first frame moves by 0 and the next ones
            // by -2, -4 and -6: 12 down after four frames.
            c[BehaviourActor::fall_speed] = c[BehaviourActor::fall_speed] - c[BehaviourActor::fall_acceleration];
        } while (static_cast<double>(c[BehaviourActor::y].get()) > how.end(s.rdram));
    }
    forced_return(s);
}

// Returns false before any wait when the place, area or step id does not fit, leaving the step to
// the caller, and true once the whole scene has been played. The scene signals the prop four
// times, each tied to a point in the character's motions or to the end of the message.
bool prop_sequence(Sequence& s, GuestAddr entry, bool second_bank) {
    const GuestAddr character = CharacterObject(s.rdram);
    if (character == 0) return false;
    const Actor c(s.rdram, character);
    const uint16_t id = load<uint16_t>(s.rdram, entry + ActionStep::command.offset) & kStepIdMask;
    const bool area = CurrentAreaId.is(s.rdram, 1, 2) || CurrentAreaId.is(s.rdram, 2, 89);
    if (!actor_flag_set(c, f::kAtPlace) || !area || id < 200 || id > 203) return false;
    auto marked = [&] {
        return (static_cast<uint32_t>(call(func_800B334C, s.rdram, s.ctx, {c.addr_of(BehaviourActor::sprites), 0u})) & kMarkedFrame) != 0;
    };
    // The prop is named by the place the character stands at; without a place record there
    // is none to signal.
    const GuestAddr place = c[BehaviourActor::geometry];
    // Both the first and the last byte of the record are checked, so one that runs over the end of
    // memory is refused too. The scene still plays, without signals.
    const bool has_place = in_console_ram(place) && in_console_ram(place + RegionHit::kSize - 1);
    if (!has_place) warn("prop sequence: the character's place record 0x%08X is not in memory; no prop is signalled", place);
    auto signal = [&] {
        if (!has_place) return;
        const int32_t code = load<uint8_t>(s.rdram, place + RegionHit::side.offset);
        call(func_8008312C, s.rdram, s.ctx, {code, kPropSignalBit, 1});
    };
    s.wait_until(marked);
    signal();
    s.wait_until([&] { return actor_flag_set(c, f::kAnimationEnded); });
    s.wait(30);
    s.start_reaction(kPropTurnReaction);
    s.wait(120);
    s.start_reaction(kPropStandReaction);
    signal();
    s.wait(60);
    const int16_t message = load<int16_t>(s.rdram, entry + ActionStep::message.offset);
    if (message != -1) {
        call(func_80062678, s.rdram, s.ctx, {second_bank ? wrap_add(message, kSecondBankMessages) : int32_t{message}});
        // Waits for the window to become busy first. Without this, the wait below could see the
        // window still empty or closed and run on before the message had appeared.
        s.wait_until([&] { return s.window() == kWindowBusy; });
    }
    s.wait_until([&] {
        const int32_t w = s.window();
        return w == kWindowEmpty || w == kWindowClosed;
    });
    s.wait(30);
    signal();
    s.wait(30);
    // The flip comes before the turn reaction is started, so the turn already plays with the new
    // facing.
    c[BehaviourActor::flags] = c[BehaviourActor::flags] ^ f::kMirrored;
    s.start_reaction(kPropTurnReaction);
    s.wait(150);
    c[BehaviourActor::order_key] = kPropOrderKey;
    s.start_reaction(kPropStandReaction);
    signal();
    s.wait(30);
    return true;
}

}  // namespace

extern "C" {

void func_8004F8CC(uint8_t* rdram, recomp_context* ctx) {
    // The routine reads the character's record straight away, so a missing character has to be
    // caught here.
    if (CharacterObject(rdram) == 0) return;
    Sequence s{rdram, ctx, a0(ctx)};
    broken_off(s);
}

void func_8004FAB0(uint8_t* rdram, recomp_context* ctx) {
    if (CharacterObject(rdram) == 0) return;
    Sequence s{rdram, ctx, a0(ctx)};
    exchange(s, static_cast<int16_t>(a1(ctx)));
}

void func_8004FE20(uint8_t* rdram, recomp_context* ctx) {
    if (CharacterObject(rdram) == 0) return;
    Sequence s{rdram, ctx, a0(ctx)};
    rest(s, static_cast<int16_t>(a1(ctx)));
}

void func_8005007C(uint8_t* rdram, recomp_context* ctx) {
    Sequence s{rdram, ctx, a0(ctx)};
    // No character test is needed here: fall itself rejects a null actor and one that is not the
    // character.
    fall(s, a1(ctx));
}

void func_8005031C(uint8_t* rdram, recomp_context* ctx) {
    Sequence s{rdram, ctx, a0(ctx)};
    set_v0(ctx, prop_sequence(s, a1(ctx), a2(ctx) != 0) ? 1 : 0);
}

}  // extern "C"
