/*
 * Drives the per-pass work of one behaviour thread: the dropped item, the animations and glides of
 * the shown actors, and the fight. Nothing runs until the state-off bit clears; after that the
 * loop repeats without an exit and calls func_800499B0 with its own descriptor at the end of each
 * pass. Within a pass, an actor's animation step may overwrite its position from its first
 * graphics object, and the glide then shifts that position. The fight calls come last, so they see
 * what the actors did in the same pass. Actor flags carry the results between these steps.
 */
#include "game/behaviour/behaviour_worker.h"

#include "game/behaviour/area_actors.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/fight.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/drop_item.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/object_interaction.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/residents/registry.h"
#include "game/resources/sprite_animation.h"
#include "game/system/frame_timing.h"
#include "game/system/scheduler_clients.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
namespace flag = actor_flag;

constexpr int16_t kStateOff = 0x2;
constexpr int32_t kFightEffectType = 15;
constexpr int32_t kFightOver = 10;
constexpr uint16_t kFightUnderWay = 0x20;

uint32_t own_slot(uint8_t* rdram, GuestAddr descriptor) { return View<BehaviourThread>(rdram, descriptor)[BehaviourThread::slot]; }

// What follows the end of an animation: the hit effect's end, and for the character the
// draw order, the turn and the posture its motion ends in.
void animation_ended(uint8_t* rdram, recomp_context* ctx, const Actor& a) {
    set_actor_flags(a, flag::kAnimationEnded);
    const uint32_t m = a[BehaviourActor::motion] & 0x1FFFu;
    // The whole motion word is compared here, while the character tests below use only its low 13
    // bits.
    if (a[BehaviourActor::sprite_set] == kHitEffectSpriteSet && a[BehaviourActor::motion] == kHitEffectAnimation) {
        clear_actor_flags(a, static_cast<uint32_t>(flag::kPresent));
    }
    // Everything below concerns the character alone; other actors only get the ended flag.
    if (a.addr() != CharacterObject(rdram)) return;
    if (m >= 105 && m <= 108) a[BehaviourActor::order_key] = 60u;
    // This is a toggle: a character that entered motion 85 unmirrored leaves it mirrored. Running
    // it twice for one ending would undo the turn.
    if (m >= 85 && m <= 88) a[BehaviourActor::flags] = a[BehaviourActor::flags] ^ flag::kMirrored;
    // A header that cannot be read gives 0, as a motion start takes it.
    uint16_t h = 0;
    if (!sprite_header(rdram, ctx, sprite_id(kCharacterSpriteSet, m), h)) h = 0;
    // At most one of the two posture bits is left set: 0 selects P1, 1 selects P2, and any other
    // value clears both.
    switch (header_end_posture(h)) {
        case 0:
            set_actor_flags(a, flag::kPostureP1);
            clear_actor_flags(a, static_cast<uint32_t>(flag::kPostureP2));
            break;
        case 1:
            clear_actor_flags(a, static_cast<uint32_t>(flag::kPostureP1));
            set_actor_flags(a, flag::kPostureP2);
            break;
        default:
            clear_actor_flags(a, static_cast<uint32_t>(flag::kPostureP1 | flag::kPostureP2));
            break;
    }
}

// Advances one actor's animation and marks it stepped on every path, so the worker loop skips it
// while that mark stands.
void animation_step(uint8_t* rdram, recomp_context* ctx, const Actor& a) {
    if (!actor_has_parts(a)) {
        // Nothing to play: the animation counts as over, so no wait for it lasts.
        set_actor_flags(a, flag::kAnimationEnded | flag::kStepped);
        return;
    }
    // A result of -1 means the animation is over. Any other value is kept as the motion result,
    // which func_8004A054 hands to its caller; at the end the previous result therefore stays in
    // place.
    const int32_t r = call(func_800B2748, rdram, ctx, {a.addr_of(BehaviourActor::gfx_objects), a.addr_of(BehaviourActor::sprites)});
    if (r == -1) {
        animation_ended(rdram, ctx, a);
    } else {
        a[BehaviourActor::motion_result] = static_cast<int16_t>(r);
        // The graphics object holds the position the animation produced. It is copied back so that
        // the glide and the item drop, which read the actor's x, work from the current place.
        if (a[BehaviourActor::gfx_objects] != 0) {
            const View<GfxObject> first(rdram, a[BehaviourActor::gfx_objects]);
            a[BehaviourActor::x] = first[GfxObject::pos(0)].get();
            a[BehaviourActor::y] = first[GfxObject::pos(1)].get();
        }
        call(func_8005A5F4, rdram, ctx, {a.addr_of(BehaviourActor::sprites), a.addr()});
        if (a.addr() == CharacterObject(rdram)) {
            call(func_80056848, rdram, ctx, {0});
            call(func_8005A870, rdram, ctx);
        }
    }
    set_actor_flags(a, flag::kStepped);
}

// Tells whether the fight calls may run in this pass. Both fighters must exist before their fields
// are read, and both must pass the same two tests; one fighter in the over state is enough to stop
// the fight.
bool fight_on(uint8_t* rdram, recomp_context* ctx) {
    if (call(func_80016138, rdram, ctx, {kFightEffectType}) == 1) return false;
    if ((GameStateFlags(rdram) & kStateOff) || !CurrentAreaId.is(rdram, 3, 24)) return false;
    if (CharacterObject(rdram) == 0 || OpponentObject(rdram) == 0) return false;
    for (GuestAddr f : {CharacterObject(rdram).get(), OpponentObject(rdram).get()}) {
        const Actor a(rdram, f);
        if (a[BehaviourActor::fight_state] == kFightOver) return false;
        // The tick field is read as a set of bits here, not as a count: only bit 0x20 matters.
        if ((static_cast<uint16_t>(a[BehaviourActor::tick]) & kFightUnderWay) == 0) return false;
    }
    return true;
}

}  // namespace

extern "C" {

void func_8004D768(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr own = a0(ctx);
    call(func_80098754, rdram, ctx, {own_slot(rdram, own)});
    while (GameStateFlags(rdram) & kStateOff) call(func_800499B0, rdram, ctx, {own});
    for (;;) {
        // The roll comes before the item's movement, so an item that becomes present here is
        // placed and moved in the same pass.
        call(func_80058824, rdram, ctx);
        call(func_80058B4C, rdram, ctx);
        call(func_80058E78, rdram, ctx);
        for (uint32_t i = 0; i < kActorSlotCount; ++i) {
            // A slot the set-up has not filled yet holds no actor.
            if (BehaviourActorSlots(rdram, i) == 0) continue;
            const Actor a(rdram, BehaviourActorSlots(rdram, i));
            if (!actor_flag_set(a, flag::kShown)) continue;
            // The stepped mark holds back only the animation. The glide below still runs for an
            // actor that was already stepped.
            if (!actor_flag_set(a, flag::kStepped)) animation_step(rdram, ctx, a);
            call(func_8004DCE8, rdram, ctx, {a.addr()});
        }
        if (fight_on(rdram, ctx)) {
            call(func_8005C304, rdram, ctx);
            call(func_8005CDBC, rdram, ctx);
        }
        // Stored after the actors and the fight are done, so the value stands for a completed
        // pass.
        WorkerLastFrame(rdram) = FrameCounter(rdram).get();
        call(func_800499B0, rdram, ctx, {own});
    }
}

// Moves an actor sideways to a target x once its delay has run out. The delay counts upwards, and
// x stays untouched while it is at or below kGlideDelay.
void func_8004DCE8(uint8_t* rdram, recomp_context* ctx) {
    const Actor a(rdram, a0(ctx));
    if (!actor_flag_set(a, flag::kGlide)) return;
    const uint32_t delay = a[BehaviourActor::glide_delay];
    if (delay <= kGlideDelay) {
        const float counted = u32_to_f32(delay) + FrameStep(rdram);
        // The fraction is dropped on each call: a delay of 4 with a frame step of 1.5 gives 5.5
        // and is stored as 5.
        const int32_t t = trunc_w(counted);
        // A negative sum becomes the largest unsigned value, which ends the wait at the next call
        // instead of restarting it.
        a[BehaviourActor::glide_delay] = t < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(t);
        return;
    }
    // The velocity is added once per call and is not scaled by the frame step.
    const float x = a[BehaviourActor::x] + a[BehaviourActor::glide_velocity];
    a[BehaviourActor::x] = x;
    const float target = a[BehaviourActor::glide_target];
    const float d = x <= target ? target - x : x - target;
    // Within 2 units the actor snaps to the target: x 99 with velocity 1.5 and target 102 reaches
    // 100.5, is 1.5 away, and lands on 102. The window is just under 4 units wide, so a velocity
    // below 4 cannot step across it.
    if (static_cast<double>(d) < 2.0) {
        a[BehaviourActor::x] = target;
        clear_actor_flags(a, static_cast<uint32_t>(flag::kGlide));
    }
}

}  // extern "C"
