/*
 * Takes the character through an interaction with its target object: where to stand, which table
 * record applies, and the change made to the object. prepare copies the record and the sprite
 * offsets into the character's actor and sets a prepared flag. apply can be called repeatedly and
 * does nothing until that flag and a marked animation frame come together, then changes the object
 * once. Clearing the target flag is what releases the object, and several steps here can do it.
 */
#include "game/behaviour/object_interaction.h"

#include <cmath>

#include "game/behaviour/action_coroutine.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/motions.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/sprite_animation.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
using Object = View<WorldObject>;
namespace f = actor_flag;

constexpr uint32_t kParamPowerA = 5;
constexpr int16_t kPowerfulEater = 800;
constexpr int16_t kKindWithOwnSprite = 6, kKindNearPlace = 5;
constexpr uint16_t kMarkedFrame = 0x2000;
constexpr uint16_t kObjectStaysMotion = 296;
constexpr float kMiddleHalfWidth = 100.0f;
constexpr int16_t kNoRecord = -1;
constexpr uint32_t kPoseBit = 0x8000;

// The list head is ruled out by name because it is an anchor of the list and not an object.
bool is_object(GuestAddr node) { return is_pool_node(node) && node != kWorldListHead; }

// The character and the object it interacts with, when both are there; a missing one is
// reported by `who`.
bool character_and_object(uint8_t* rdram, const char* who, GuestAddr& character, GuestAddr& object) {
    // Set even when the object turns out to be missing, so callers can still reach the character
    // after a false result.
    character = CharacterObject(rdram);
    if (character == 0) {
        warn("%s: there is no character", who);
        return false;
    }
    object = Actor(rdram, character)[BehaviourActor::world_object];
    if (!is_object(object)) {
        warn("%s: 0x%08X is not a world object", who, object);
        return false;
    }
    return true;
}

// The sprite set of a kind's interaction sprites; a kind the table has no entry for has none.
bool kind_sprite_set(uint8_t* rdram, int16_t kind, uint32_t& set) {
    if (kind < 0 || kind > kMaxObjectKind) {
        warn("object interaction: kind %d has no sprite set", kind);
        return false;
    }
    set = load<uint16_t>(rdram, ObjectKindSpriteSets + 2 * static_cast<uint32_t>(kind));
    return true;
}

// Attributes 2 and 3 of a sprite of the kind's set into two halfwords; left as they were when
// the header cannot be read.
void read_attributes(uint8_t* rdram, recomp_context* ctx, int16_t kind, uint32_t number, GuestAddr second, GuestAddr third) {
    uint32_t set = 0;
    if (!kind_sprite_set(rdram, kind, set)) return;
    // The set goes in the high half and the number in the low half: set 3 with sprite 7 makes
    // 0x30007. The null first pointer means that attribute is not wanted.
    call(func_800B3230, rdram, ctx, {0u, second, third, (set << 16) | (number & 0xFFFFu)});
}

// The halfword at a position of the interaction table.
int16_t table_word(uint8_t* rdram, int32_t index) { return load<int16_t>(rdram, InteractionTable + 2 * static_cast<uint32_t>(index)); }

// Returns a position in halfwords, not a record number: record 3 gives 12, and its other words are
// at 13, 14 and 15. With duplicate ids the first one wins.
int16_t find_record(uint8_t* rdram, int16_t id) {
    for (uint32_t r = 0; r < kInteractionRecords; ++r) {
        const View<InteractionRecord> e(rdram, InteractionTable + InteractionRecord::kSize * r);
        // Tested before the match, so looking for id -1 also gives kNoRecord.
        if (e[InteractionRecord::id] == -1) return kNoRecord;
        if (e[InteractionRecord::id] == id) return static_cast<int16_t>(4 * r);
    }
    warn("interaction table: no end record before the kinds' sprite sets");
    return kNoRecord;
}

// Gives the x where the character should stand, at a distance from the object read from the
// approach sprite. With a missing object the character's own x comes back, so it has nowhere to
// go; with no character the answer is 0.
float standing_place(uint8_t* rdram, recomp_context* ctx, GuestAddr second, GuestAddr third) {
    GuestAddr character = 0, object = 0;
    if (!character_and_object(rdram, "standing place", character, object)) {
        return character != 0 ? Actor(rdram, character)[BehaviourActor::x].get() : 0.0f;
    }
    const Actor c(rdram, character);
    const Object o(rdram, object);
    const int16_t kind = o[WorldObject::kind];
    read_attributes(rdram, ctx, kind, kApproachSprite, second, third);
    // Read back from the caller's memory, so if the header cannot be read this is whatever the
    // caller had put there.
    const float d = static_cast<float>(load<int16_t>(rdram, second));
    const float ox = o[WorldObject::x], cx = c[BehaviourActor::x];
    // The sign follows the side the object is on. With d = 40, an object at 10 and a character at
    // 90, off is -40 and the usual answer is -30.
    float off = ox < cx ? -d : d;
    const float reach = std::fabs(d), dist = std::fabs(cx - ox);
    // This area takes the opposite side of the object: the same numbers give 50.
    if (CurrentAreaId.is(rdram, 2, 8)) return ox - off;
    if (dist <= reach) {
        if (kind == kKindNearPlace && call(func_8005A578, rdram, ctx) == 0) return ox + off;
        if (-kMiddleHalfWidth < cx && cx < kMiddleHalfWidth) return ox + off;
        // Near the edges, an offset pointing outwards is turned towards the centre. For a
        // character at 150, an object at 160 and d = 40, the place is 120 instead of 200.
        if ((off > 0.0f && cx > 0.0f) || (off < 0.0f && cx < 0.0f)) off = -off;
    }
    return ox + off;
}

void prepare(uint8_t* rdram, recomp_context* ctx, uint32_t entry) {
    GuestAddr character = 0, object = 0;
    if (!character_and_object(rdram, "interaction", character, object)) {
        // Without a usable object the target flag is dropped, so the character does not go on with
        // an interaction that cannot happen.
        if (character != 0) clear_actor_flags(Actor(rdram, character), static_cast<uint32_t>(f::kWorldObjectTarget));
        return;
    }
    const Actor c(rdram, character);
    const Object o(rdram, object);
    // The high half of the entry holds the record id under its mask, and the low half a message,
    // where 0xFFFF reads as -1.
    const auto id = static_cast<int16_t>((entry >> 16) & kStepIdMask);
    const auto message = static_cast<int16_t>(entry & 0xFFFFu);
    const int16_t i = find_record(rdram, id);
    // With no record (-1) the words after it are the table's first; they are not used.
    c[BehaviourActor::interaction_sprite] = static_cast<uint16_t>(table_word(rdram, i + 1));
    c[BehaviourActor::interaction_kind] = static_cast<uint16_t>(table_word(rdram, i + 2));
    // The pose bit is left out in one case: there is a message and the character is holding
    // frames.
    c[BehaviourActor::interaction_pose] = static_cast<uint16_t>(message != -1 && actor_flag_set(c, f::kHoldFrames) ? 0u : kPoseBit);
    c[BehaviourActor::interaction_end] = static_cast<uint16_t>(table_word(rdram, i + 3));
    const int16_t kind = o[WorldObject::kind];
    // Turning into another sprite is kept for object kind 6, which has its own sprite number.
    // Other kinds keep the table's sprite and get interaction kind 5.
    if (c[BehaviourActor::interaction_kind] == kTurnsToSprite) {
        if (kind == kKindWithOwnSprite) {
            c[BehaviourActor::interaction_sprite] = kSpriteOfKind6;
        } else {
            c[BehaviourActor::interaction_kind] = uint16_t{5};
        }
    }
    // Must follow the sprite choice above, since the offsets belong to the final sprite. If the
    // header cannot be read, the offsets from an earlier interaction stay.
    read_attributes(rdram, ctx, kind, c[BehaviourActor::interaction_sprite], c.addr_of(BehaviourActor::interaction_dx), c.addr_of(BehaviourActor::interaction_dy));
    const int16_t power = load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * kParamPowerA);
    const bool eats_alone = kind != 8 && kind != 5 && kind != 16 && kind != 4 && kind != 35;
    // The limit is strict: a power of 800 keeps kEatKind and 801 changes it, unless the object is
    // one of the five kinds ruled out above.
    if (c[BehaviourActor::interaction_kind] == kEatKind && power > kPowerfulEater && eats_alone) c[BehaviourActor::interaction_kind] = kEatAlone;
    // With no record or no end, the target is released and the prepared flag is not set here.
    if (c[BehaviourActor::interaction_end] == kNoInteractionEnd || i < 0) {
        clear_actor_flags(c, static_cast<uint32_t>(f::kWorldObjectTarget));
    } else {
        set_actor_flags(c, f::kInteractionPrepared);
    }
}

// The target flag can be waived by the caller, but the prepared flag cannot.
void apply(uint8_t* rdram, recomp_context* ctx, bool even_without_target) {
    const GuestAddr character = CharacterObject(rdram);
    if (character == 0) return;
    const Actor c(rdram, character);
    if (!actor_flag_set(c, f::kWorldObjectTarget) && !even_without_target) return;
    if (!actor_flag_set(c, f::kInteractionPrepared)) return;
    const auto frame = static_cast<uint32_t>(call(func_800B334C, rdram, ctx, {c.addr_of(BehaviourActor::sprites), 0u}));
    if ((frame & kMarkedFrame) == 0) return;
    const GuestAddr object = c[BehaviourActor::world_object];
    // Checked again because the object may have gone since prepare ran. Dropping both flags also
    // keeps the warning from repeating on later calls.
    if (!is_object(object)) {
        warn("interaction change: 0x%08X is not a world object; the interaction ends", object);
        clear_actor_flags(c, static_cast<uint32_t>(f::kInteractionPrepared | f::kWorldObjectTarget));
        return;
    }
    const Object o(rdram, object);
    const float dx = c[BehaviourActor::interaction_dx];
    // The horizontal offset changes sign with the facing: at x = 100 with dx = 30, a mirrored
    // character puts the object at 130 and an unmirrored one at 70.
    const float off = actor_flag_set(c, f::kMirrored) ? dx : -dx;
    // Motion 296 leaves the object where it is, but the sprite change below still happens.
    if ((c[BehaviourActor::motion] & kStepIdMask) != kObjectStaysMotion) {
        o[WorldObject::x] = c[BehaviourActor::x] + off;
        o[WorldObject::y] = static_cast<float>(c[BehaviourActor::interaction_dy].get()) + c[BehaviourActor::y];
    }
    const uint16_t sprite = c[BehaviourActor::interaction_sprite];
    // Kind and pose share one argument: kind 5 with the pose bit goes out as 0x8005.
    call(func_80029538, rdram, ctx, {object, uint32_t{sprite}, uint32_t{static_cast<uint16_t>(c[BehaviourActor::interaction_kind] | c[BehaviourActor::interaction_pose])}});
    // Limits each prepare to one change, even if the marked frame is still showing on the next
    // call.
    clear_actor_flags(c, static_cast<uint32_t>(f::kInteractionPrepared));
    const int16_t kind = o[WorldObject::kind];
    // Kinds 1 and 2 become another kind, so one is taken off the old count and added to the new
    // one. Changing the kind alone would leave the counts out of step with the objects.
    if (sprite == kConvertingSprite && (kind == 1 || kind == 2)) {
        const auto to = static_cast<int16_t>(kind + kConvertedKindStep);
        const auto from_at = static_cast<uint32_t>(kind), to_at = static_cast<uint32_t>(to);
        WorldObjectKindCounts(rdram, from_at) = static_cast<uint8_t>(WorldObjectKindCounts(rdram, from_at) - 1);
        o[WorldObject::kind] = to;
        WorldObjectKindCounts(rdram, to_at) = static_cast<uint8_t>(WorldObjectKindCounts(rdram, to_at) + 1);
    }
    // An end value of 0 keeps the target after the change, so the same object can be prepared
    // again.
    if (c[BehaviourActor::interaction_end] != 0 && !actor_flag_set(c, f::kAnimationKind2 | f::kHoldFrames)) {
        clear_actor_flags(c, static_cast<uint32_t>(f::kWorldObjectTarget));
    }
}

}  // namespace

extern "C" {

void func_80056274(uint8_t* rdram, recomp_context* ctx) { set_f0(ctx, standing_place(rdram, ctx, a0(ctx), a1(ctx))); }

void func_800561E4(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, find_record(rdram, static_cast<int16_t>(a0(ctx)))); }

void func_80056590(uint8_t* rdram, recomp_context* ctx) { prepare(rdram, ctx, a0(ctx)); }

// A nonzero a0 lets a prepared change go through after the target has been released.
void func_80056848(uint8_t* rdram, recomp_context* ctx) { apply(rdram, ctx, a0(ctx) != 0); }

// Releases the target for these five motion numbers or when the character is struck. The prepared
// flag stays set, so a waiting change can still be applied by func_80056848 with a nonzero
// argument.
void func_80056B74(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr character = CharacterObject(rdram);
    if (character == 0) return;
    const Actor c(rdram, character);
    const auto id = static_cast<int16_t>(a0(ctx));
    if (id == 119 || id == 121 || id == 122 || id == 123 || id == 289) clear_actor_flags(c, static_cast<uint32_t>(f::kWorldObjectTarget));
    if (actor_flag_set(c, f::kStruck)) clear_actor_flags(c, static_cast<uint32_t>(f::kWorldObjectTarget));
}

}  // extern "C"
