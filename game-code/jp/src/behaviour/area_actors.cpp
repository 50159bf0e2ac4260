/*
 * Moves the area's hostile actors once per call and settles their contacts with the character and
 * with striking objects. Flags hold each actor's state: hovering when none is set, kStruck for
 * stunned, kWallsOff for swinging aside and kBump for falling. A first strike leads from stun to a
 * swing and back to hovering, a second to a fall and removal, while the light set is removed after
 * its struck animation. The states reuse the same actor fields for different purposes, so a
 * field's meaning depends on the state.
 */
#include "game/behaviour/area_actors.h"

#include "game/audio/interface.h"
#include "game/behaviour/area_geometry.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/motions.h"
#include "game/kit/call.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/sprite_assets.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
namespace flag = actor_flag;

constexpr int16_t kTurn = 31, kSwingStart = 33, kStruckLight = 175, kStruck = 393, kLanded = 175;
constexpr int32_t kContactSound = 19, kStrikeSoundLight = 64, kStrikeSound = 19, kFallSound = 65;
constexpr uint32_t kAttackBox = 1, kHurtBox = 2;
constexpr int16_t kThrownKind = 5, kRollingKind = 32;
constexpr uint32_t kParamHitPoints = 0, kParamStrikesA = 3, kParamStrikesB = 4;
constexpr int16_t kParamCap = 999;
constexpr float kStunFrames = 120.0f;
// Used as 64-bit masks, these clear bits 0 and 31 and the whole upper half of the flag word. The
// second one also clears bit 18.
constexpr uint32_t kRemove = 0x7FFFFFFE, kRemoveFallen = 0x7FFBFFFE;

Ref<int16_t> param(uint8_t* rdram, uint32_t k) { return Ref<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * k); }

void start(uint8_t* rdram, recomp_context* ctx, const Actor& a, int16_t animation) {
    call(func_8004F3E8, rdram, ctx, {a.addr(), int32_t{a[BehaviourActor::sprite_set].get()}, int32_t{animation}, a[BehaviourActor::motion_mode].get(), 0});
}

// A's box of kind `kind_a` against B's of kind `kind_b`; the two boxes that met go to the frame.
bool boxes_meet(uint8_t* rdram, recomp_context* ctx, const StackFrame& boxes, GuestAddr object_a, GuestAddr record_a, uint32_t kind_a,
                GuestAddr object_b, GuestAddr record_b, uint32_t kind_b) {
    // An actor or object without graphics or a sprite record cannot touch anything, so callers
    // need not check for zero themselves.
    if (object_a == 0 || record_a == 0 || object_b == 0 || record_b == 0) return false;
    return call(func_800784E8, rdram, ctx,
                {boxes.addr(16), object_a, record_a, kind_a, boxes.addr(16 + Box::kSize), object_b, record_b, kind_b}) != 0;
}

// Adds 20 up to the limit: 970 becomes 990, and 985 becomes 999.
int16_t raised(int16_t v) { return static_cast<int16_t>(v + 20 > kParamCap ? kParamCap : v + 20); }

// The draw slot of a world object, or nothing: 255 and any other byte past the five slots name none.
bool draw_slot_of(uint8_t* rdram, const View<WorldObject>& o, View<WorldObjectDrawSlot>& slot) {
    // Leaves slot untouched on failure, so callers must test the result before using it.
    const uint8_t s = o[WorldObject::drawSlot];
    if (s >= kDrawSlotCount) return false;
    slot = WorldObjectDrawSlots(rdram, s);
    return true;
}

// Decides whether an object can hurt right now. The rolling kind does so in state 0; the thrown
// kind does so while its sprite header names animation 337 or 340 in the low 16 bits of its first
// word.
bool object_strikes(uint8_t* rdram, const View<WorldObject>& o, const View<WorldObjectDrawSlot>& slot) {
    if (o[WorldObject::kind] == kRollingKind) return o[WorldObject::state] == 0;
    if (o[WorldObject::kind] != kThrownKind) return false;
    const GuestAddr record = slot[WorldObjectDrawSlot::sprite];
    if (record == 0) return false;
    const GuestAddr buffer = View<SpriteRecord>(rdram, record)[SpriteRecord::header];
    if (buffer == 0) return false;
    const auto animation = static_cast<uint16_t>(load<uint32_t>(rdram, buffer));
    return animation == 337 || animation == 340;
}

// Tests the area's objects against the actor. The walk does not stop at a hit, so two objects
// meeting the actor in one frame add two to its strike count.
void strikes(uint8_t* rdram, recomp_context* ctx, const Actor& a) {
    const int16_t count = AreaObjectCount(rdram);
    if (count == 0) return;
    int32_t visited = 0;
    uint32_t guard = 0;
    // Objects of other areas share the list and do not count as visited, so the walk can end once
    // all of this area's have been seen. The guard bounds it even if the links form a loop.
    for (GuestAddr n = AreaObjectList(rdram); n != 0 && visited < count && guard < kWorldObjectNodes; ++guard) {
        const View<WorldObject> o(rdram, n);
        n = o[WorldObject::next];
        if (!CurrentAreaId.is(rdram, o[WorldObject::areaId1], o[WorldObject::areaId2])) continue;
        ++visited;
        View<WorldObjectDrawSlot> slot(rdram, 0);
        if (!draw_slot_of(rdram, o, slot)) continue;
        if (!object_strikes(rdram, o, slot)) continue;
        StackFrame boxes(ctx, 16 + 2 * Box::kSize);
        if (!boxes_meet(rdram, ctx, boxes, slot[WorldObjectDrawSlot::gfxObject], slot[WorldObjectDrawSlot::sprite], kAttackBox,
                        a[BehaviourActor::gfx_objects], a[BehaviourActor::sprites], kHurtBox)) {
            continue;
        }
        const bool light = a[BehaviourActor::sprite_set] == kLightAreaActorSet;
        call(func_8005C90C, rdram, ctx, {a.addr(), boxes.addr(16), boxes.addr(16 + Box::kSize)});
        set_actor_flags(a, flag::kStruck);
        // A strike during a swing ends the swing, so that swing() does not go on moving the
        // stunned actor.
        clear_actor_flags(a, static_cast<uint32_t>(flag::kWallsOff));
        // glide_delay serves as the strike count that stun() reads, start_x becomes the centre of
        // the next swing, and rate is the stun clock and must start from zero.
        a[BehaviourActor::glide_delay] = a[BehaviourActor::glide_delay] + 1u;
        a[BehaviourActor::start_x] = a[BehaviourActor::x].get();
        a[BehaviourActor::rate] = 0.0f;
        start(rdram, ctx, a, light ? kStruckLight : kStruck);
        call(func_800B9000, rdram, ctx, {light ? kStrikeSoundLight : kStrikeSound});
        if (CharacterParamsPointer(rdram) != 0) {
            param(rdram, kParamStrikesA) = raised(param(rdram, kParamStrikesA));
            param(rdram, kParamStrikesB) = raised(param(rdram, kParamStrikesB));
        }
    }
}

void face_touch_and_strikes(uint8_t* rdram, recomp_context* ctx, const Actor& a) {
    const Actor c(rdram, CharacterObject(rdram));
    if (!actor_flag_set(a, flag::kWallsOff) && !actor_flag_set(a, flag::kBump)) {
        // Facing is worked out anew each frame, and the turn animation starts only on a change;
        // otherwise it would restart every frame. Swinging and falling actors keep their facing.
        const bool was = actor_flag_set(a, flag::kMirrored);
        clear_actor_flags(a, static_cast<uint32_t>(flag::kMirrored));
        if (c[BehaviourActor::x] < a[BehaviourActor::x]) set_actor_flags(a, flag::kMirrored);
        if (was != actor_flag_set(a, flag::kMirrored)) start(rdram, ctx, a, kTurn);
    }
    StackFrame boxes(ctx, 16 + 2 * Box::kSize);
    // The character's struck flag, set below, keeps one contact from costing hit points again in
    // the following frames while it remains set.
    if (!actor_flag_set(c, flag::kStruck) && boxes_meet(rdram, ctx, boxes, a[BehaviourActor::gfx_objects], a[BehaviourActor::sprites], kAttackBox,
                                                         c[BehaviourActor::gfx_objects], c[BehaviourActor::sprites], kHurtBox)) {
        if (CharacterParamsPointer(rdram) != 0) {
            const int16_t cost = a[BehaviourActor::sprite_set] == kLightAreaActorSet ? 50 : 100;
            // Hit points stop at zero: 30 left and a cost of 50 give -20, stored as 0.
            const auto left = static_cast<int16_t>(param(rdram, kParamHitPoints) - cost);
            param(rdram, kParamHitPoints) = left < 0 ? int16_t{0} : left;
        }
        call(func_8005C90C, rdram, ctx, {a.addr(), boxes.addr(16), boxes.addr(16 + Box::kSize)});
        set_actor_flags(c, flag::kStruck);
        call(func_800B9000, rdram, ctx, {kContactSound});
    }
    if (!actor_flag_set(a, flag::kStruck)) strikes(rdram, ctx, a);
}

void hover(uint8_t* rdram, recomp_context* ctx, const Actor& a) {
    // While hovering, facing holds the phase of the wave. It advances by 2 per unit of frame step
    // and is brought back by the wrap amount on reaching the limit.
    float phase = static_cast<float>(static_cast<double>(a[BehaviourActor::facing].get()) + static_cast<double>(FrameStep(rdram)) * 2.0);
    if (HoverPhaseLimit(rdram) <= static_cast<double>(phase)) phase = static_cast<float>(static_cast<double>(phase) - HoverPhaseWrap(rdram));
    a[BehaviourActor::facing] = phase;
    const float s = call_f(MathUtil_Sinf, rdram, ctx, {static_cast<float>(static_cast<double>(phase) * HoverPhaseFactor(rdram))});
    // start_y is the middle of the wave. With start_y at 100 and a sine of 1 the actor is at
    // 139.5.
    a[BehaviourActor::y] = static_cast<float>(static_cast<double>(a[BehaviourActor::start_y].get()) + 40.0 * static_cast<double>(s) - 0.5);
    if (a[BehaviourActor::sprite_set] != kLightAreaActorSet) call(func_80059BA0, rdram, ctx, {a.addr()});
    call(func_8005D07C, rdram, ctx, {a.addr(), 0.0f, 0.0f});
}

// Carries the actor up to 60 units to one side of start_x along a sine, with glide_target as the
// phase. start_y and the hover phase are not touched, so hovering resumes at the old height.
void swing(uint8_t* rdram, recomp_context* ctx, const Actor& a) {
    float phase = static_cast<float>(static_cast<double>(a[BehaviourActor::glide_target].get()) + static_cast<double>(FrameStep(rdram)) * 1.0);
    a[BehaviourActor::glide_target] = phase;
    if (SwingEnd(rdram) <= static_cast<double>(phase)) {
        // The phase is pinned to 180, so the last position does not depend on how far a long frame
        // overshot the end.
        phase = 180.0f;
        a[BehaviourActor::glide_target] = phase;
        clear_actor_flags(a, static_cast<uint32_t>(flag::kWallsOff));
        start(rdram, ctx, a, kTurn);
    }
    float s = call_f(MathUtil_Sinf, rdram, ctx, {static_cast<float>(static_cast<double>(phase) * SwingPhaseFactor(rdram))});
    // motion_c was chosen by stun(): 0 mirrors the swing, and 1 leaves the sine as it is.
    if (a[BehaviourActor::motion_c] == 0.0f) s = -s;
    a[BehaviourActor::x] = static_cast<float>(static_cast<double>(a[BehaviourActor::start_x].get()) + 60.0 * static_cast<double>(s) - 0.5);
    call(func_8005D07C, rdram, ctx, {a.addr(), 0.0f, 0.0f});
}

void stun(uint8_t* rdram, recomp_context* ctx, const Actor& a) {
    if (a[BehaviourActor::sprite_set] == kLightAreaActorSet) {
        // The light set has no stun clock; the end of its struck animation removes it.
        if (actor_flag_set(a, flag::kAnimationEnded)) a[BehaviourActor::flags] = a[BehaviourActor::flags] & uint64_t{kRemove};
        return;
    }
    // Heavier actors stay stunned until more than 120 units of frame step have added up.
    a[BehaviourActor::rate] = a[BehaviourActor::rate] + FrameStep(rdram);
    if (!(a[BehaviourActor::rate] > kStunFrames)) return;
    a[BehaviourActor::rate] = 0.0f;
    clear_actor_flags(a, static_cast<uint32_t>(flag::kStruck));
    // After one strike the actor swings aside. With two or more counted it falls instead.
    if (a[BehaviourActor::glide_delay] < 2u) {
        set_actor_flags(a, flag::kWallsOff);
        a[BehaviourActor::glide_target] = 0.0f;
        const bool left_of = CharacterObject(rdram) != 0 && a[BehaviourActor::x] < Actor(rdram, CharacterObject(rdram))[BehaviourActor::x];
        a[BehaviourActor::motion_c] = left_of ? 1.0f : 0.0f;
        start(rdram, ctx, a, kSwingStart);
    } else {
        set_actor_flags(a, flag::kBump);
        // From here on start_y is the vertical speed and motion_d the pull that fall() takes from
        // it. The hover height is lost, which does not matter to an actor that ends on the ground.
        a[BehaviourActor::start_y] = 0.0f;
        a[BehaviourActor::motion_d] = 0.5f;
        call(func_800B9000, rdram, ctx, {kFallSound});
    }
}

void fall(uint8_t* rdram, recomp_context* ctx, const Actor& a) {
    const float ground = AreaReferenceZ(rdram);
    // The exact comparison works because landing below stores the ground value itself into y. On
    // the ground the actor waits out the clock once, blinks for a second run and is then removed.
    if (a[BehaviourActor::y] == ground) {
        a[BehaviourActor::rate] = a[BehaviourActor::rate] + FrameStep(rdram);
        if (!(a[BehaviourActor::rate] > kStunFrames)) return;
        if (!actor_flag_set(a, flag::kBlink)) {
            set_actor_flags(a, flag::kBlink);
            a[BehaviourActor::rate] = 0.0f;
        } else {
            a[BehaviourActor::flags] = a[BehaviourActor::flags] & uint64_t{kRemoveFallen};
        }
        return;
    }
    // The position moves before the speed changes. With a frame step of 2 the speed drops by 1 per
    // frame, so the first frames move the actor by 0, -1 and -2.
    a[BehaviourActor::y] = a[BehaviourActor::y] + a[BehaviourActor::start_y];
    a[BehaviourActor::start_y] = a[BehaviourActor::start_y] - FrameStep(rdram) * a[BehaviourActor::motion_d];
    call(func_8005D07C, rdram, ctx, {a.addr(), 0.0f, 0.0f});
    if (a[BehaviourActor::y] <= ground) {
        a[BehaviourActor::y] = ground;
        a[BehaviourActor::rate] = 0.0f;
        start(rdram, ctx, a, kLanded);
    }
}

}  // namespace

extern "C" {

// Runs the handlers in a fixed order with the flags read again for each, so a state set early acts
// in the same frame. A strike suppresses hover() and reaches stun() at once, and a stun that turns
// into a fall starts falling right away; a swing begun by stun() starts moving on the next call.
void func_80058E78(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = kFirstAreaActorSlot; i < kActorSlotCount; ++i) {
        if (BehaviourActorSlots(rdram, i) == 0) continue;
        const Actor a(rdram, BehaviourActorSlots(rdram, i));
        if (!actor_flag_set(a, flag::kActive)) continue;
        // Without a character there is no facing, contact or object strike, but the movement
        // handlers below still run.
        if (CharacterObject(rdram) != 0 && !actor_flag_set(a, flag::kStruck)) face_touch_and_strikes(rdram, ctx, a);
        if (!actor_flag_set(a, flag::kStruck | flag::kWallsOff | flag::kBump)) hover(rdram, ctx, a);
        if (actor_flag_set(a, flag::kWallsOff)) swing(rdram, ctx, a);
        if (actor_flag_set(a, flag::kStruck)) stun(rdram, ctx, a);
        if (actor_flag_set(a, flag::kBump)) fall(rdram, ctx, a);
    }
}

}  // extern "C"
