/*
 * Builds the actor records of an area and ties them to the graphics objects that draw them.
 * func_8005E908 makes a blank record, and the set-up functions store such records in
 * BehaviourActorSlots: func_8005D800 puts the character in slot 0, func_8005E19C fills slots 1 to
 * 7, and func_8005E474 fills slot 8 and up from a table. func_8005EB00 later lends a free low slot
 * to an existing graphics object. A record's position, scale and order key must be written before
 * func_8005EC54 runs, because that copies them into the new graphics objects. The in-use flag is
 * what marks a slot as taken.
 */
#include "game/behaviour/behaviour_actors.h"

#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/requests.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/sprite_assets.h"
#include "game/rules/rule_engine.h"
#include "game/rules/rule_records.h"
#include "game/standins.h"
#include "game/world/frame_services.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
using Object = View<GfxObject>;

constexpr uint8_t kCharacterAction = 5;
constexpr uint32_t kNewGfxFlags = 76, kNewOrderKey = 60;
constexpr int32_t kNewAlpha = 255;
constexpr uint16_t kCameraMask = 32;
constexpr int16_t kStartReaction = 31;
// Slot 0 is the character, slots 1 to 7 are made by func_8005E19C, and the actors listed in the
// area table start here.
constexpr uint32_t kFirstListedSlot = 8;
constexpr uint64_t kCharacterStartFlags = actor_flag::kInUse | actor_flag::kMirrored | actor_flag::kActive;
constexpr int16_t kParamCap = 999;
constexpr uint32_t kParamWealthBase = 24, kParamPace = 32, kParamMotionVariant = 33;
constexpr int32_t kPlacementFromEntry = 1, kPlacementByScene = 0xFE;

// The set-up relies on the heap: without room the area cannot be built at all.
GuestAddr alloc(uint8_t* rdram, recomp_context* ctx, uint32_t bytes, const char* what) {
    const GuestAddr block = heap_alloc(rdram, ctx, bytes);
    if (block == 0) fatal("area set-up: the game heap has no room for %s (%u bytes)", what, bytes);
    return block;
}

bool in_area(uint8_t* rdram, int16_t a, int16_t b) { return CurrentAreaId.is(rdram, a, b); }
Actor slot_actor(uint8_t* rdram, uint32_t slot) { return Actor(rdram, BehaviourActorSlots(rdram, slot)); }

// func_8005E908 leaves the record's address in v0, which comes back as the signed result of the
// call, so it is turned into an unsigned guest address again.
GuestAddr new_actor(uint8_t* rdram, recomp_context* ctx) { return static_cast<uint32_t>(call(func_8005E908, rdram, ctx)); }

// The index counts 16-bit values, so parameter 32 lies 64 bytes into the block. Nothing here tests
// the pointer: a caller has to know that CharacterParamsPointer is not 0.
Ref<int16_t> param(uint8_t* rdram, uint32_t index) { return Ref<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * index); }

void start_animation(uint8_t* rdram, recomp_context* ctx, const Actor& a, int16_t set, int16_t motion, uint32_t mode) {
    call(func_8004F3E8, rdram, ctx, {a.addr(), int32_t{set}, int32_t{motion}, mode, 0u});
}

void give_sprites(uint8_t* rdram, recomp_context* ctx, const Actor& a, int16_t set) {
    call(func_8005EC54, rdram, ctx, {a.addr(), int32_t{set}});
}

// A table of game data walked record by record; it must end inside RAM.
bool record_in_ram(GuestAddr record, uint32_t size) { return in_console_ram(record) && in_console_ram(record + size - 1); }

// The character's start motion when it is placed at the area's entry point with a start motion.
int16_t entry_motion(uint8_t* rdram) {
    // Either of the two bits is enough: with start motion 171, a variant byte of 0x40 keeps 171,
    // while 0x3F gives 173.
    const bool variant = (StartMotionVariant(rdram) & 0xC0) != 0;
    switch (CharacterStartMotion(rdram)) {
        case 171:
            return variant ? 171 : 173;
        case 172:
            return variant ? 172 : 174;
        default:
            return CharacterStartMotion(rdram);
    }
}

// Settles the character's place, flags and motion number first, then gives it sprites and starts
// the motion. It reads and writes character parameters, so it may run only when their pointer is
// set. The motion m that comes in is the default, which the steps below may replace.
void place_character(uint8_t* rdram, recomp_context* ctx, const Actor& c, int16_t m) {
    const int16_t first_id = CurrentAreaId.a(rdram);
    if (CharacterPlacementMode(rdram) == kPlacementFromEntry) {
        call(func_800047C8, rdram, ctx, {CharacterEntryRecord});
        c[BehaviourActor::x] = EntryX(rdram).get();
        c[BehaviourActor::y] = EntryY(rdram).get();
        c[BehaviourActor::order_key] = CharacterStartOrderKey(rdram).get();
        if (EntryMirrored(rdram) != 0) {
            set_actor_flags(c, actor_flag::kMirrored);
        } else {
            // The mask is 32 bits wide, so the flags in the high word go together with kMirrored.
            // This is harmless only before later steps add their own flags, so keep it ahead of
            // them.
            clear_actor_flags(c, static_cast<uint32_t>(actor_flag::kMirrored));
        }
        if (EntryOption(rdram) != 0) {
            set_actor_flags(c, actor_flag::kEntryOption);
            m = entry_motion(rdram);
        }
    } else if (CharacterPlacementMode(rdram) == kPlacementByScene) {
        // While an event number is set (0 or more), this mode changes nothing and stays as it is
        // for a later set-up.
        if (EventNumber(rdram) < 0) {
            const Ref<int16_t> pace = param(rdram, kParamPace);
            // The sum is made in 32 bits and capped before it is stored: 990 becomes 993, and 998
            // becomes 999 rather than 1001.
            const int32_t raised = pace + 3;
            pace = static_cast<int16_t>(raised > kParamCap ? kParamCap : raised);
            CounterPending(rdram) -= 300;
            // Resetting the mode makes the raise and the 300 taken from the counter happen once,
            // not again at the next area set-up.
            CharacterPlacementMode(rdram) = 0;
        }
    }
    // Motions 173 and 174 get the flag in every area, but 155 to 162 do not get it where the first
    // area id is 2.
    if (m == 173 || m == 174 || (first_id != 2 && m >= 155 && m <= 162)) set_actor_flags(c, actor_flag::kStartMotion);
    // Area 10-7 overrules what the entry point chose: motion, position, counter and rate are all
    // replaced, so this block must stay after the placement branches.
    if (in_area(rdram, 10, 7)) {
        m = 35;
        set_actor_flags(c, actor_flag::kAreaTenSeven);
        c[BehaviourActor::x] = 0.0f;
        c[BehaviourActor::y] = AreaReferenceZ(rdram).get();
        c[BehaviourActor::counter] = -1;
        c[BehaviourActor::rate] = 1.0f;
        set_actor_flags(c, actor_flag::kAreaTenSevenB);
    }
    // The position is final from here on. Moving the character in its record after this call would
    // leave the graphics objects at the old place.
    give_sprites(rdram, ctx, c, 1);
    // m may have changed since func_8005D800 put the default through func_80056E88, so the final
    // number goes through it here before func_8004EF90 receives it.
    const int32_t motion = call(func_80056E88, rdram, ctx, {int32_t{m}, 0});
    call(func_8004EF90, rdram, ctx, {motion, int32_t{param(rdram, kParamMotionVariant).get()}, 0, 0});
}

}  // namespace

extern "C" {

// Returns a new record in v0 with neutral values and no flags, which means that its slot counts as
// free. It does not write gfx_objects, sprites or descriptor; whoever takes the record fills those
// in. Each record costs three heap blocks: the record itself and two rule buffers.
void func_8005E908(uint8_t* rdram, recomp_context* ctx) {
    const Actor a(rdram, alloc(rdram, ctx, BehaviourActor::kSize, "an actor record"));
    a[BehaviourActor::x] = 0.0f;
    a[BehaviourActor::z] = 0.0f;
    a[BehaviourActor::rotation] = 0.0f;
    a[BehaviourActor::scale_x] = 1.0f;
    a[BehaviourActor::scale_y] = 1.0f;
    // Height starts at the area's reference value rather than 0. Callers that want another height,
    // such as slots 6 and 7, overwrite it.
    a[BehaviourActor::y] = AreaReferenceZ(rdram).get();
    for (Field<float> f : {BehaviourActor::start_x, BehaviourActor::start_y, BehaviourActor::motion_c, BehaviourActor::motion_d,
                           BehaviourActor::facing, BehaviourActor::rate}) {
        a[f] = 0.0f;
    }
    // The counter is the rate cut down to a whole number. The loop above has just set the rate to
    // 0, so the counter starts at 0 and must be computed after that loop.
    a[BehaviourActor::counter] = trunc_w(a[BehaviourActor::rate].get());
    a[BehaviourActor::behaviour_code] = 0u;
    a[BehaviourActor::gfx_flags] = kNewGfxFlags;
    a[BehaviourActor::alpha] = kNewAlpha;
    a[BehaviourActor::order_key] = kNewOrderKey;
    a[BehaviourActor::flags] = uint64_t{0};
    a[BehaviourActor::tick] = int16_t{0};
    // Every actor owns its own node and result copy, so several actor threads can walk rules at
    // the same time without overwriting each other's current node.
    a[BehaviourActor::node_copy] = alloc(rdram, ctx, kRuleNodeBytes, "an actor's rule node copy");
    a[BehaviourActor::result_copy] = alloc(rdram, ctx, kRuleResultBytes, "an actor's rule result copy");
    set_v0_u(ctx, a.addr());
}

// Takes a graphics object in a0, its sprites in a1 and the first slot to try in a2. Returns the
// actor in v0, or 0 if no slot up to 7 is free. If a2 is 3 and slots 3 and 4 are in use, slot 5 is
// taken; if a2 is 8 the loop does not run and the result is 0.
void func_8005EB00(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    const GuestAddr sprites = a1(ctx);
    for (int32_t s = static_cast<int32_t>(a2(ctx)); s <= 7; ++s) {
        // The start slot is signed, so a negative one just counts up until it reaches slot 0.
        if (s < 0) continue;
        const Actor a = slot_actor(rdram, static_cast<uint32_t>(s));
        // A slot without its record (before the area's set-up made them) cannot be taken.
        if (a.addr() == 0 || !in_console_ram(a.addr() + BehaviourActor::kSize - 1)) continue;
        if (actor_flag_set(a, actor_flag::kInUse)) continue;
        // The copy runs from the object to the actor here, the opposite direction to
        // func_8005EC54, so the actor takes over wherever the object already stands.
        a[BehaviourActor::x] = o[GfxObject::pos(0)].get();
        a[BehaviourActor::y] = o[GfxObject::pos(1)].get();
        a[BehaviourActor::z] = o[GfxObject::pos(2)].get();
        a[BehaviourActor::rotation] = o[GfxObject::rot(2)].get();
        a[BehaviourActor::scale_x] = o[GfxObject::scale(0)].get();
        a[BehaviourActor::scale_y] = o[GfxObject::scale(1)].get();
        a[BehaviourActor::gfx_flags] = o[GfxObject::flags].get();
        a[BehaviourActor::alpha] = int32_t{o[GfxObject::alpha].get()};
        a[BehaviourActor::order_key] = static_cast<uint32_t>(o[GfxObject::order_key].get());
        // The actor points at the caller's own object and sprites instead of allocating new ones,
        // so both must stay in memory for as long as the actor uses them.
        a[BehaviourActor::gfx_objects] = o.addr();
        a[BehaviourActor::sprites] = sprites;
        set_actor_flags(a, actor_flag::kInUse);
        return set_v0_u(ctx, a.addr());
    }
    set_v0(ctx, 0);
}

// Allocates and fills the graphics objects and sprite records for the actor in a0, as many as the
// sprite set in a1 asks for. The count is one byte, so it is at most 255. A set with count 0
// leaves both pointers at 0 and the actor with nothing to draw.
void func_8005EC54(uint8_t* rdram, recomp_context* ctx) {
    const Actor a(rdram, a0(ctx));
    // The set number is used as an unsigned 16-bit index into the size table.
    const auto set = static_cast<uint16_t>(a1(ctx));
    const uint32_t n = load_byte(rdram, SpriteSetSizes + set);
    a[BehaviourActor::gfx_objects] = n == 0 ? 0u : alloc(rdram, ctx, kGfxObjectBytes * n, "an actor's graphics objects");
    a[BehaviourActor::sprites] = n == 0 ? 0u : alloc(rdram, ctx, kSpriteRecordBytes * n, "an actor's sprite records");
    if (n == 0) return;
    // This passes the addresses of the two pointer fields, not the blocks themselves, so both
    // blocks have to be stored in the record before the call.
    call(func_800B1B3C, rdram, ctx, {a.addr_of(BehaviourActor::gfx_objects), a.addr_of(BehaviourActor::sprites), n});
    for (uint32_t i = 0; i < n; ++i) {
        const Object o(rdram, a[BehaviourActor::gfx_objects] + GfxObject::kSize * i);
        // This runs before the fields are filled in, so nothing it writes to the object can
        // replace the actor's values.
        call(func_80099E2C, rdram, ctx, {o.addr()});
        o[GfxObject::pos(0)] = a[BehaviourActor::x].get();
        o[GfxObject::pos(1)] = a[BehaviourActor::y].get();
        o[GfxObject::pos(2)] = a[BehaviourActor::z].get();
        o[GfxObject::rot(2)] = a[BehaviourActor::rotation].get();
        o[GfxObject::scale(0)] = a[BehaviourActor::scale_x].get();
        o[GfxObject::scale(1)] = a[BehaviourActor::scale_y].get();
        // The actor keeps alpha in 32 bits and the object in 16, so it is narrowed here and
        // widened again in func_8005EB00.
        o[GfxObject::alpha] = static_cast<int16_t>(a[BehaviourActor::alpha].get());
        o[GfxObject::order_key] = static_cast<int32_t>(a[BehaviourActor::order_key].get());
        o[GfxObject::flags] = a[BehaviourActor::gfx_flags].get();
        o[GfxObject::cameraMask] = kCameraMask;
    }
}

// Walks the placement table until a record whose first id is 0 and hands each record of the
// current area to func_800298A4. An area may have several records, so a match does not end the
// walk.
void func_8005EF24(uint8_t* rdram, recomp_context* ctx) {
    for (GuestAddr r = AreaObjectPlacementTable;; r += AreaObjectPlacement::kSize) {
        // Tested before any field is read, so a table without its closing record stops with a
        // warning instead of reading past the end of RAM.
        if (!record_in_ram(r, AreaObjectPlacement::kSize)) {
            warn("area objects: the placement table does not end inside memory");
            return;
        }
        const View<AreaObjectPlacement> p(rdram, r);
        if (p[AreaObjectPlacement::id1] == 0) return;
        if (!in_area(rdram, p[AreaObjectPlacement::id1], p[AreaObjectPlacement::id2])) continue;
        // The two table values are turned into floats and passed as their bit patterns: a value of
        // 120 goes over as 0x42F00000.
        call(func_800298A4, rdram, ctx,
             {int32_t{CurrentAreaId.a(rdram).get()}, int32_t{CurrentAreaId.b(rdram).get()}, int32_t{p[AreaObjectPlacement::kind].get()},
              float_bits(static_cast<float>(p[AreaObjectPlacement::value_a].get())),
              float_bits(static_cast<float>(p[AreaObjectPlacement::value_b].get()))});
    }
}

// Creates slots 1 to 7, each with its slot number as descriptor, then dresses slots 6 and 7 and
// marks them in use. Slots 1 to 5 stay free for func_8005EB00 to hand out.
void func_8005E19C(uint8_t* rdram, recomp_context* ctx) {
    OpponentObject(rdram) = 0u;
    for (uint32_t s = 1; s <= 7; ++s) {
        BehaviourActorSlots(rdram, s) = new_actor(rdram, ctx);
        slot_actor(rdram, s)[BehaviourActor::descriptor] = static_cast<uint8_t>(s);
    }
    // Area 3-24 loads two groups of six values, at indexes 0 to 5 and 8 to 13. Indexes 6 and 7 are
    // left alone.
    if (in_area(rdram, 3, 24)) {
        for (uint32_t i = 0; i < 6; ++i) FightValues(rdram, i) = int16_t{600};
        const int16_t rest[] = {999, 900, 1500, 900, 900, 500};
        for (uint32_t i = 0; i < 6; ++i) FightValues(rdram, 8 + i) = rest[i];
    }
    const Actor six = slot_actor(rdram, 6);
    six[BehaviourActor::x] = 0.0f;
    six[BehaviourActor::y] = 0.0f;
    six[BehaviourActor::order_key] = 62u;
    give_sprites(rdram, ctx, six, 72);
    start_animation(rdram, ctx, six, 72, 410, 31);
    set_actor_flags(six, actor_flag::kInUse);

    const Actor seven = slot_actor(rdram, 7);
    seven[BehaviourActor::x] = 0.0f;
    seven[BehaviourActor::y] = 0.0f;
    seven[BehaviourActor::rotation] = 90.0f;
    // Clears bit 3 and sets bit 4: the starting value 76 (0x4C) becomes 0x54.
    seven[BehaviourActor::gfx_flags] = (seven[BehaviourActor::gfx_flags] & ~0x8u) | 0x10u;
    seven[BehaviourActor::order_key] = 80u;
    give_sprites(rdram, ctx, seven, 34);
    start_animation(rdram, ctx, seven, 34, 323, 6);
    set_actor_flags(seven, actor_flag::kInUse);
}

// Sets up the character for a new area: resets the thread bookkeeping, allocates the rule buffers,
// makes the record, applies the area's changes to parameters and state flags, then places the
// character and stores it in slot 0. The parameter changes and the placement are skipped if the
// parameter block is missing.
void func_8005D800(uint8_t* rdram, recomp_context* ctx) {
    RuleNodeBuffer(rdram) = 0u;
    RuleResultBuffer(rdram) = 0u;
    // No thread may still count as running, and no coroutine slot as taken, when the new area
    // starts, so all these marks are wiped before anything else is built.
    for (GuestAddr d : {CharacterThread, WorkerThread}) View<BehaviourThread>(rdram, d)[BehaviourThread::running] = uint8_t{0};
    for (uint32_t i = 0; i < kActorThreadCount; ++i) ActorThreads(rdram, i)[BehaviourThread::running] = uint8_t{0};
    CoroutineSlotMask(rdram) = uint8_t{0};
    for (uint32_t i = 0; i < kCoroutinePoolSize; ++i) CoroutineThreads(rdram, i) = 0u;

    // Body in behaviour_bodies.cpp works with these two buffers, not with the node_copy and
    // result_copy that the character's record also receives.
    RuleNodeBuffer(rdram) = alloc(rdram, ctx, kRuleNodeBytes, "the character's rule node copy");
    RuleResultBuffer(rdram) = alloc(rdram, ctx, kRuleResultBytes, "the character's rule result copy");

    const Actor c(rdram, new_actor(rdram, ctx));
    // Stored early because later calls such as func_8004EF90 are not handed the record.
    CharacterObject(rdram) = c.addr();
    c[BehaviourActor::flags] = kCharacterStartFlags;
    c[BehaviourActor::sprite_set] = int16_t{1};
    c[BehaviourActor::world_object] = 0u;
    c[BehaviourActor::geometry] = 0u;
    const auto m = static_cast<int16_t>(call(func_80056E88, rdram, ctx, {int32_t{kStartReaction}, 0}));
    call(func_8005EF24, rdram, ctx);
    for (uint32_t i = 0; i < AreaSetupWords.kCount; ++i) AreaSetupWords(rdram, i) = 0u;

    const bool params = CharacterParamsPointer(rdram) != 0;
    if (!params) warn("area set-up: no character parameters; their area changes are left out");
    if (params && !in_area(rdram, 7, 1)) {
        // Parameters 24 to 27 each lose 50 when above 699: 700 becomes 650, while 699 stays. Area
        // 7-1 is exempt.
        for (uint32_t k = kParamWealthBase; k < kParamWealthBase + 4; ++k) {
            if (param(rdram, k) > 699) param(rdram, k) -= int16_t{50};
        }
    }
    if (params && in_area(rdram, 11, 23)) {
        param(rdram, kParamVitalityA) = param(rdram, kParamVitalityMaxA).get();
        param(rdram, kParamVitalityB) = param(rdram, kParamVitalityMaxB).get();
    }
    const int16_t first_id = CurrentAreaId.a(rdram);
    if (first_id == 1 && CurrentAreaId.b(rdram) >= 1 && CurrentAreaId.b(rdram) <= 3) {
        // The latch makes this happen once per stay: going from area 1-1 to 1-2 does not set the
        // state bit again, and setting up an area outside 1-1 to 1-3 re-arms it. If an event
        // number is set, the latch stays open for a later set-up.
        if (AreaOneEntryLatch(rdram) == 0u && EventNumber(rdram) < 0) {
            AreaStateFlags(rdram) |= int16_t{1};
            AreaOneEntryLatch(rdram) = 1u;
        }
    } else {
        AreaOneEntryLatch(rdram) = 0u;
    }
    if (in_area(rdram, 2, 1) && EventNumber(rdram) < 0 && CurrentBgmId(rdram) != PreviousBgmId(rdram)) {
        AreaStateFlags(rdram) |= int16_t{1};
    }

    // In these views the character gets no sprites, place or motion. Without kActive, Body::run
    // keeps waiting until that flag or the event flag is set.
    if (AreaViewMode(rdram) > 1 || first_id == 12) {
        // The mask 0x7FFFFFFE, widened with zeros: every bit from 31 up goes as well.
        clear_actor_flags(c, static_cast<uint32_t>(actor_flag::kInUse | actor_flag::kActive));
    } else if (params) {
        place_character(rdram, ctx, c, m);
    } else {
        // Without parameters the character still gets sprites, at the position new_actor gave it,
        // but no motion is started.
        give_sprites(rdram, ctx, c, 1);
    }

    BehaviourActorSlots(rdram, 0) = c.addr();
    c[BehaviourActor::descriptor] = uint8_t{0};
    c[BehaviourActor::action] = kCharacterAction;
    IdleActivityTimer(rdram) = in_area(rdram, 10, 7) ? 150 : 300;

    call(func_80048F80, rdram, ctx);
    call(func_80062640, rdram, ctx);
    call(func_800491A0, rdram, ctx);

    // The shift is reset for each area first, so the 800 of area 3-1 does not carry over into the
    // next one.
    AreaLayerShift(rdram) = 0.0f;
    if (in_area(rdram, 3, 1)) {
        AreaLayerShift(rdram) = 800.0f;
        call(func_800ACC34, rdram, ctx, {0u, float_bits(800.0f), 0u, 0u});
    }
}

// Creates the slots from 8 up, then gives one to each table record of the current area.
// Descriptors start again at 0 here, so slot 10 has descriptor 2.
void func_8005E474(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t s = kFirstListedSlot; s < kActorSlotCount; ++s) {
        BehaviourActorSlots(rdram, s) = new_actor(rdram, ctx);
        slot_actor(rdram, s)[BehaviourActor::descriptor] = static_cast<uint8_t>(s - kFirstListedSlot);
    }
    for (GuestAddr r = AreaActorTable;; r += AreaActorRecord::kSize) {
        if (!record_in_ram(r, AreaActorRecord::kSize)) {
            warn("area actors: the actor table does not end inside memory");
            return;
        }
        const View<AreaActorRecord> rec(rdram, r);
        // Either id being 0 ends the table, unlike the placement table, where the first id alone
        // decides.
        if (rec[AreaActorRecord::id1] == 0 || rec[AreaActorRecord::id2] == 0) return;
        if (!in_area(rdram, rec[AreaActorRecord::id1], rec[AreaActorRecord::id2])) continue;
        uint32_t s = kFirstListedSlot;
        while (s < kActorSlotCount && actor_flag_set(slot_actor(rdram, s), actor_flag::kInUse)) ++s;
        // With all slots taken, further records for this area are passed over without a warning.
        if (s == kActorSlotCount) continue;
        const Actor a = slot_actor(rdram, s);
        if (rec[AreaActorRecord::facing] != 0) set_actor_flags(a, actor_flag::kMirrored);
        // The angle depends on whether the slot number is even, not on the record: slot 8 gets 180
        // and slot 9 gets 0. The record's facing field decides mirroring instead.
        a[BehaviourActor::facing] = s % 2 == 0 ? 180.0f : 0.0f;
        a[BehaviourActor::rate] = 0.0f;
        a[BehaviourActor::motion_value] = 0.0f;
        const float x = static_cast<float>(rec[AreaActorRecord::x].get()), y = static_cast<float>(rec[AreaActorRecord::y].get());
        // The table position is kept twice: x and y can change later, while start_x and start_y
        // remember where the actor began.
        a[BehaviourActor::start_x] = x;
        a[BehaviourActor::x] = x;
        a[BehaviourActor::start_y] = y;
        a[BehaviourActor::y] = y;
        const int16_t set = rec[AreaActorRecord::sprite_set];
        give_sprites(rdram, ctx, a, set);
        a[BehaviourActor::sprite_set] = set;
        const uint32_t mode = set == 117 ? 63u : 64u;
        a[BehaviourActor::motion_mode] = mode;
        start_animation(rdram, ctx, a, set, kStartReaction, mode);
        // The search for a free slot tests this flag, so it must be set before the next record is
        // read, or that record would take the same slot.
        set_actor_flags(a, actor_flag::kInUse | actor_flag::kActive);
    }
}

}  // extern "C"
