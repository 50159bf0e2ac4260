/*
 * Starts actors on behalf of events and reports when their behaviour is over. func_80049A00 claims
 * an actor record, sets its flags and mode, and then splits: the character gets a reaction key, an
 * object or a place taken from a table row, while another actor stores table and row and is passed
 * on with an entry address. func_8004A054 is the polling side, which reads the flags and the
 * motion result of the record that was returned. The event-driven flag links the two.
 */
#include "game/behaviour/event_system_actors.h"

#include "game/behaviour/area_geometry.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/destinations.h"
#include "game/behaviour/key_choice.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/rules/rule_engine.h"
#include "game/scenes/prop_list.h"
#include "game/world/character.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;

constexpr uint64_t kFacingAway = actor_flag::kMirrored;
// Indexed by the variant argument: 0 adds no bit, 1 adds bit 5, 2 adds bit 6 and 3 adds bit 4.
constexpr uint64_t kVariantBits[4] = {0, 1ull << 5, 1ull << 6, 1ull << 4};
// This is the same bit as the present flag, so clearing kPresent, as animation_ended does for the
// hit effect, also ends the event's hold on an actor.
constexpr uint64_t kEventDriven = actor_flag::kPresent;
constexpr uint64_t kObjectTarget = actor_flag::kWorldObjectTarget, kAtPlace = actor_flag::kAtPlace;
constexpr int16_t kNoRequest = 5;
constexpr int32_t kObjectRowsFrom = 42;  // rows from here pick objects of kind 1, below of kind 0
constexpr uint16_t kRegionKindBits = 0xFF00;
constexpr uint8_t kPropMarked = 4;

// The address of character table t, or 0 when its entry names none.
GuestAddr character_table(uint8_t* rdram, uint32_t t) {
    const GuestAddr entry = SpawnTablePointerWords + 4 * t;
    const GuestAddr word = in_console_ram(entry) ? load<uint32_t>(rdram, entry) : 0u;
    if (word == 0 || !in_console_ram(word)) {
        warn("behaving actor: character table %u has no pointer word (0x%08X); no reaction key", t, word);
        return 0;
    }
    // This can still be 0 when no table is loaded, so the caller tests the result.
    return load<uint32_t>(rdram, word);
}

// The world objects of the current area whose row word picks them: the last one found becomes
// the character's object.
void pick_object(uint8_t* rdram, const Actor& c, uint32_t row) {
    int32_t count = AreaObjectCount(rdram);
    // Row 41 looks for kind 0, row 42 for kind 1.
    const int16_t kind = row >= static_cast<uint32_t>(kObjectRowsFrom) ? 1 : 0;
    for (GuestAddr n = AreaObjectList(rdram); count >= 1 && n != 0; --count) {
        const View<WorldObject> o(rdram, n);
        // The walk stops at the first object from another area; objects behind it are not looked
        // at.
        if (!CurrentAreaId.is(rdram, o[WorldObject::areaId1], o[WorldObject::areaId2])) break;
        const uint32_t pick = o[WorldObject::kind] == kind ? load<uint32_t>(rdram, SpawnObjectRowWords + 4 * row) : row;
        if (pick != 0) {
            set_actor_flags(c, kObjectTarget);
            c[BehaviourActor::world_object] = n;
        }
        n = o[WorldObject::next];
    }
}

// Every region of the side the spawn row's place names becomes the character's place in turn;
// the last one holds.
void pick_place(uint8_t* rdram, recomp_context* ctx, const Actor& c, uint32_t row) {
    const int32_t s = call(func_80056DF4, rdram, ctx, {row - 1u});
    // The lookup returns a halfword index, so doubling it gives the byte offset.
    const int16_t side = load<int16_t>(rdram, SpawnPlaceSides + 2 * static_cast<uint32_t>(s));
    const AreaRegions regions = area_regions(rdram);
    for (int32_t i = 0; i < regions.count; ++i) {
        const uint16_t flags = load<uint16_t>(rdram, regions.list + AreaPolygon::kSize * static_cast<uint32_t>(i) + AreaPolygon::kind.offset);
        // Only regions with an empty high byte count. Bits 2 to 5 are compared with the side:
        // flags of 0x0014 stand for side 5.
        if ((flags & kRegionKindBits) != 0 || ((flags >> 2) & 0xF) != static_cast<uint16_t>(side)) continue;
        // Every match fills the same shared buffer, which is why the last one holds. The shape is
        // released within the same turn, before the next match can overwrite its address.
        call(func_8007959C, rdram, ctx, {SpawnPlaceHit, i});
        // Nothing reads the place's shape: give it back, and leave no word pointing at it.
        release_hit_shape(rdram, ctx, SpawnPlaceHit);
        c[BehaviourActor::geometry] = SpawnPlaceHit;
        set_actor_flags(c, kAtPlace);
        call(func_8008312C, rdram, ctx, {uint32_t{load_byte(rdram, SpawnPlaceHit + RegionHit::side.offset)}, uint32_t{kPropMarked}, 1u});
    }
}

}  // namespace

extern "C" {

// The first four arguments arrive in registers and five more on the stack. Table and row are cut
// to a byte, so 0x101 counts as 1. Returns the claimed record, or 0 when none was available.
void func_80049A00(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr object = a0(ctx), sprites = a1(ctx);
    const auto set = static_cast<int16_t>(a2(ctx));
    const uint32_t table = a3(ctx) & 0xFFu;
    const uint32_t row = stack_arg(rdram, ctx, 0) & 0xFFu;
    const auto result = static_cast<int16_t>(stack_arg(rdram, ctx, 1));
    const bool facing_away = stack_arg(rdram, ctx, 2) != 0;
    const uint32_t variant = stack_arg(rdram, ctx, 3);
    const uint32_t mode = stack_arg(rdram, ctx, 4);
    const bool character = set == kCharacterSpawnSet;
    const auto taken = static_cast<uint32_t>(call(func_8005EB00, rdram, ctx, {object, sprites, character ? 0 : 1}));
    // Leaves before any shared state changes, so a failed start does not disturb the current
    // character.
    if (taken == 0) return set_v0(ctx, 0);
    const Actor a(rdram, taken);
    CharacterLastAction(rdram) = int16_t{0};
    // The facing bit is cleared first because the claimed record may still carry it; the next line
    // sets it again only on request.
    a[BehaviourActor::flags] = a[BehaviourActor::flags] & ~kFacingAway;
    set_actor_flags(a, kEventDriven | (facing_away ? kFacingAway : 0));
    a[BehaviourActor::motion_result] = result;
    a[BehaviourActor::motion_mode] = mode;
    // A variant of 4 or more adds no bit and stays clear of the array's end.
    if (variant < 4) set_actor_flags(a, kVariantBits[variant]);
    if (character) {
        CharacterObject(rdram) = taken;
        RequestedAction(rdram) = kNoRequest;
        a[BehaviourActor::world_object] = 0u;
        a[BehaviourActor::sprite_set] = kCharacterSpawnSet;
        if (table != 0) {
            const GuestAddr records = character_table(rdram, table);
            // Rows count from 1 in every table except the object table. Row 0 would wrap to a huge
            // record number in the subtraction below, so it is refused.
            if (table != kSpawnObjectTable && row == 0) {
                warn("behaving actor: row 0 of character table %u names no record; no reaction key", table);
            } else if (records != 0) {
                // Row 3 of an ordinary table is record 2, while row 3 of the object table is
                // record 3.
                const uint32_t r = table == kSpawnObjectTable ? row : row - 1u;
                call(func_80060440, rdram, ctx, {records + kKeySetBytes * r, 0});
            }
        }
        // The object and place tables do more than give a key: they also set what the character is
        // directed at.
        if (table == kSpawnObjectTable) pick_object(rdram, a, row);
        if (table == kSpawnPlaceTable) pick_place(rdram, ctx, a, row);
        // The running character body sees the event's flag and reacts.
    } else {
        a[BehaviourActor::sprite_set] = set;
        a[BehaviourActor::table] = table;
        a[BehaviourActor::row] = row;
        // The entry depends on the current area: two areas have their own, and the default serves
        // everywhere else.
        GuestAddr entry = kActorEntry;
        if (CurrentAreaId.is(rdram, 3, 1)) entry = kRaceActorEntry;
        if (CurrentAreaId.is(rdram, 3, 24)) entry = kFightActorEntry;
        call(func_800490C0, rdram, ctx, {entry, taken});
    }
    set_v0_u(ctx, taken);
}

void func_8004A054(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr actor = a0(ctx), out = a1(ctx);
    // The whole record must lie in memory, not just its start. A bad address reports an ended
    // behaviour, so a caller that polls for the end is not kept waiting; out is not written in
    // that case.
    if (actor == 0 || !in_console_ram(actor) || !in_console_ram(actor + BehaviourActor::kSize - 1)) {
        warn("behaving actor 0x%08X: not an actor record; its behaviour counts as ended", actor);
        return set_v0(ctx, 1);
    }
    const Actor a(rdram, actor);
    // The result is delivered on each poll, even while the behaviour is still running. A zero out
    // address skips it.
    if (out != 0) store<int16_t>(rdram, out, a[BehaviourActor::motion_result]);
    // The behaviour counts as ended only when both flags are clear; either one alone keeps the
    // answer at 0.
    set_v0(ctx, (a[BehaviourActor::flags] & (actor_flag::kInUse | kEventDriven)) == 0 ? 1 : 0);
}

}  // extern "C"
