/*
 * Checks two families of actor routines by running them frame by frame against simulated game
 * memory: an item thrown out of a shaken object, and area actors that are struck by thrown objects
 * and hurt the character on contact. Each fixture first installs sprites and actor slots, then
 * writes the constants and tables that the routines read from memory. A test sets up one situation
 * through views or pokes, runs a routine once per frame, and reads back flags, positions,
 * parameters and queued sounds. Because state persists between runs, tests that loop over rows
 * rebuild or clear what the previous row left.
 */
#include <string>
#include <vector>

#include "behaviour/frame_fixture.h"
#include "game/behaviour/area_actors.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/drop_item.h"
#include "game/events/script.h"
#include "game/world/world_objects.h"

using namespace game;
using sprite_test::show;
using Actor = View<BehaviourActor>;

namespace {

// Holds the character in slot 0, the item in its own slot and one world object, all in area (4,
// 4). func_80058824 decides whether a shake throws the item, and func_80058B4C then flies it; the
// tests drive the two separately.
class DropItemTest : public FrameTest {
protected:
    DropItemTest() {
        std::vector<sprite_test::Frame> shake;
        // Ten frames, so that frame 8, on which the roll is made, and frame 7, on which it is not,
        // both exist in the animation.
        for (uint16_t i = 1; i <= 10; ++i) shake.push_back(show(i, 100));
        sprites({{sprite_id(1, 299), 0, 1, shake}, {sprite_id(34, 323), 0, 1, {show(1)}}});
        actor(0, 1);
        item = actor(kDropItemSlot, 34);
        object = zeroed(WorldObject::kSize);
        // The first halfword of the object is its kind. Only kind 5 reacts to shaking here; a test
        // later overwrites it with 6 to show that nothing happens.
        poke<int16_t>(object, 5);
        CurrentAreaId.set(rdram, 4, 4);
        // Area (4, 4): chances 10, 20, 30, 40 per cent by zone; then the end.
        poke_bytes(DropChanceTable, {4, 4, 10, 20, 30, 40, 0, 0, 0, 0, 0, 0});
        // The spin limit and wrap are read from game memory, so they must be written before a
        // flight is run. The rotation check in the flight test takes its remainder by the same
        // 360.
        poke<double>(DropSpinLimit.addr, 360.0);
        poke<double>(DropSpinWrap.addr, 360.0);
    }
    // The character shaking the object, on the frame the roll is made.
    void shake(float x) {
        const Actor c = character();
        c[BehaviourActor::x] = x;
        run(func_8004EF90, {299, 1, 0, 0});
        // Replaces the whole flag word, which also drops kShakeRolled from an earlier shake.
        // Without this a second call would not count as a new shake and no roll would follow.
        c[BehaviourActor::flags] = actor_flag::kActive;
        c[BehaviourActor::world_object] = object;
        View<SpriteRecord>(rdram, c[BehaviourActor::sprites])[SpriteRecord::frame] = uint8_t{8};
        // Takes away an item thrown by an earlier shake, so that kPresent afterwards tells the
        // result of this roll alone.
        item[BehaviourActor::flags] = 0;
    }
    // An empty view until the constructor body fills it, because the actor is set up only after
    // its sprites are installed.
    Actor item{nullptr, 0};
    uint32_t object = 0;
};

// The per-mille number is divided as an integer and must be strictly below the zone's chance. In
// zone 1, 195 gives 19, which is below 20, so the item is thrown; in zone 2, 300 gives 30, which
// is not below 30, so it is not. Each lower zone bound belongs to the zone above it.
TEST_F(DropItemTest, ChanceByZone) {
    struct Row {
        const char* what;
        float x;
        int32_t random;
        bool thrown;
    };
    // RandomPerMille / 10 = 15: only zones with a chance above 15 throw.
    const Row rows[] = {
        {"below -50.0 is zone 0 (10)", -50.5f, 150, false},
        {"-50.0 is zone 1 (20)", -50.0f, 150, true},
        {"just below 0.0 is zone 1", -0.5f, 195, true},
        {"0.0 is zone 2 (30)", 0.0f, 295, true},
        {"just below 50.0 is zone 2", 49.5f, 300, false},
        {"50.0 is zone 3 (40)", 50.0f, 395, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        shake(r.x);
        RandomPerMille(rdram) = r.random;
        // The tally keeps growing over the rows, so only its difference across this one run is
        // compared.
        const uint32_t thrown_before = ScriptTally(rdram);
        run(func_80058824);
        EXPECT_EQ(actor_flag_set(item, actor_flag::kPresent), r.thrown);
        EXPECT_EQ(ScriptTally(rdram) - thrown_before, r.thrown ? 1u : 0u);
        EXPECT_TRUE(actor_flag_set(character(), actor_flag::kShakeRolled)) << "one roll per shake";
    }
}

// Covers both ends of the strict comparison: even 0 is not below a chance of 0, while 999 gives
// 99, which is still below 100.
TEST_F(DropItemTest, ChanceZeroNeverAndHundredAlways) {
    for (int32_t random : {0, 500, 999}) {
        poke_bytes(DropChanceTable, {4, 4, 0, 0, 0, 0, 0, 0});
        shake(0.0f);
        RandomPerMille(rdram) = random;
        run(func_80058824);
        EXPECT_FALSE(actor_flag_set(item, actor_flag::kPresent)) << random;
        poke_bytes(DropChanceTable, {4, 4, 100, 100, 100, 100, 0, 0});
        shake(0.0f);
        run(func_80058824);
        EXPECT_TRUE(actor_flag_set(item, actor_flag::kPresent)) << random;
    }
}

TEST_F(DropItemTest, OneRollAndOneSoundPerShake) {
    shake(0.0f);
    RandomPerMille(rdram) = 999;
    // Reading the sounds also empties the queue, so this call discards what the set-up left and
    // the next one returns only what the three runs played.
    sounds();
    // The shake stays on frame 8 for three runs. At x 0.0 the chance is 30 and 999 gives 99, so
    // the roll fails; a failed roll still uses up the shake.
    for (int i = 0; i < 3; ++i) run(func_80058824);
    EXPECT_EQ(sounds(), (std::vector<int32_t>{61}));
    EXPECT_FALSE(actor_flag_set(item, actor_flag::kPresent));
    // An area without a record: the sound, but never a roll.
    CurrentAreaId.set(rdram, 7, 7);
    shake(0.0f);
    // 0 would win against every non-zero chance, so an absent item cannot be put down to an
    // unlucky roll.
    RandomPerMille(rdram) = 0;
    run(func_80058824);
    EXPECT_EQ(sounds(), (std::vector<int32_t>{61}));
    EXPECT_FALSE(actor_flag_set(character(), actor_flag::kShakeRolled));
    EXPECT_FALSE(actor_flag_set(item, actor_flag::kPresent));
    // Not frame 8, or not a kind-5 object: nothing.
    CurrentAreaId.set(rdram, 4, 4);
    shake(0.0f);
    View<SpriteRecord>(rdram, character()[BehaviourActor::sprites])[SpriteRecord::frame] = uint8_t{7};
    run(func_80058824);
    shake(0.0f);
    poke<int16_t>(object, 6);
    run(func_80058824);
    EXPECT_TRUE(sounds().empty());
}

TEST_F(DropItemTest, FlightRisesSpinsAndFallsOut) {
    const Actor c = character();
    c[BehaviourActor::x] = 10.0f;
    c[BehaviourActor::y] = -20.0f;
    item[BehaviourActor::flags] = actor_flag::kPresent;
    std::vector<float> ys;
    int frames_flown = 0;
    run(func_80058B4C);
    ++frames_flown;
    ys.push_back(item[BehaviourActor::y]);
    // Marker bits in the high word, unrelated to the flight. They must survive the removal, which
    // clears kPresent and kActive.
    set_actor_flags(item, uint64_t{0x5} << 32);
    // The limit of 200 frames ends the loop if the item is never removed; the position checks
    // below would then fail instead of the test hanging.
    while (actor_flag_set(item, actor_flag::kPresent) && frames_flown < 200) {
        run(func_80058B4C);
        ++frames_flown;
        ys.push_back(item[BehaviourActor::y]);
    }
    // Stops the test before the fixed indices and the last-but-one entry are read from too short a
    // list.
    ASSERT_GE(ys.size(), 3u);
    EXPECT_EQ(ys[0], -20.0f + 8.0f);
    // The upward step starts at 8.0 and is 0.5 smaller in the second frame: -20.0 goes to -12.0
    // and then to -4.5.
    EXPECT_EQ(ys[1], -20.0f + 8.0f + 7.5f);
    EXPECT_EQ(item[BehaviourActor::motion], 323);
    EXPECT_FALSE(actor_flag_set(item, actor_flag::kMirrored)) << "thrown to the right of a character facing +x";
    // The item starts 48.0 in front of the character and moves 1.0 a frame, the launch frame
    // included. After two frames it would be at 10 + 48 + 2 = 60.
    EXPECT_EQ(item[BehaviourActor::x], 10.0f + 48.0f + static_cast<float>(frames_flown));
    EXPECT_LT(ys.back(), -128.0f);
    EXPECT_GE(ys[ys.size() - 2], -128.0f) << "removed in the first frame below -128";
    EXPECT_FALSE(actor_flag_set(item, actor_flag::kActive));
    EXPECT_EQ(item[BehaviourActor::flags] >> 32, 0x5u) << "no other bit of the doubleword changes";
    EXPECT_EQ(item[BehaviourActor::rotation], std::fmod(8.0f * static_cast<float>(frames_flown), 360.0f));
}

// Two sprite sets that the routine treats differently. An actor of set 117 takes 50 hit points
// instead of 100, and is removed after its struck animation instead of swinging.
constexpr int16_t kActorSet = 40, kLight = 117;
constexpr float kGround = -80.0f;

// Puts the character well away from x 0, where the tests place their actors, so that a contact
// happens only when a test moves the character close. Actors come from area_actor and the striking
// object from thrower; func_80058E78 then advances them by one frame.
class AreaActorsTest : public FrameTest {
protected:
    AreaActorsTest() {
        // Area actors' frames carry box set 2 (attack and hurt boxes), the character's set 4
        // (its hurt box), the thrown object's set 3 (its attack box).
        std::vector<Sprite> list;
        for (int16_t anim : {1, 31, 33, 175, 393}) list.push_back({sprite_id(kActorSet, anim), 0, 1, {boxed(1, 2, 200)}});
        for (int16_t anim : {1, 31, 175}) list.push_back({sprite_id(kLight, anim), 0, 1, {boxed(1, 2, 2)}});
        list.push_back({sprite_id(1, 30), 0, 1, {boxed(1, 4, 200)}});
        list.push_back({sprite_id(50, 1), 0, 1, {boxed(1, 3, 200)}});
        list.push_back({sprite_id(72, 410), 0, 1, {show(1)}});
        sprites(list);
        // In each box set the second list holds attack boxes and the third hurt boxes. All boxes
        // reach 10 to either side of their owner, so two owners at the same x overlap, while the
        // character at -140 touches nothing at 0.
        box_set(2, {{{}, {{-10, -10, 10, 10}}, {{-10, -10, 10, 10}}, {}}});
        box_set(3, {{{}, {{-10, -10, 10, 10}}, {}, {}}});
        box_set(4, {{{}, {}, {{-10, -10, 10, 10}}, {}}});
        actor(0, 1, -140.0f, 0.0f);
        run(func_8004EF90, {30, 1, 0, 0});
        character()[BehaviourActor::flags] = actor_flag::kActive;
        actor(6, 72);
        CurrentAreaId.set(rdram, 4, 4);
        AreaReferenceZ(rdram) = kGround;
        poke<double>(HoverPhaseLimit.addr, 1000.0);
        poke<double>(HoverPhaseWrap.addr, 1000.0);
        poke<double>(HoverPhaseFactor.addr, 0.0);
        poke<double>(SwingEnd.addr, 10.0);
        poke<double>(SwingPhaseFactor.addr, 0.0);
        // Starts close to the cap so that the gain from two strikes runs into it: 990 + 20 would
        // be 1010, and 999 is stored.
        param(3) = int16_t{990};
        param(4) = int16_t{10};
        param(0) = int16_t{500};
    }
    Actor area_actor(uint32_t slot, int16_t set, float x) {
        const Actor a = actor(slot, set, x, 0.0f);
        a[BehaviourActor::start_y] = 0.0f;
        a[BehaviourActor::motion_mode] = 1u;
        a[BehaviourActor::glide_delay] = 0u;  // the strike count, as the area set-up leaves it
        a[BehaviourActor::rate] = 0.0f;
        run(func_8004F3E8, {a.addr(), int32_t{set}, 1, 1, 0});
        // Written last, because it replaces the whole flag word and so gives every actor the same
        // starting flags, whatever the animation start set.
        a[BehaviourActor::flags] = actor_flag::kInUse | actor_flag::kActive;
        return a;
    }
    // A thrown object of the area in draw slot `draw_slot`, at x.
    uint32_t thrower(uint8_t draw_slot, float x) {
        const Actor o = actor(5, 50, x, 0.0f);
        run(func_8004F3E8, {o.addr(), 50, 1, 1, 0});
        const uint32_t node = zeroed(WorldObject::kSize);
        const View<WorldObject> n(rdram, node);
        n[WorldObject::kind] = int16_t{32};
        // Both ids match the current area (4, 4) set by the fixture, so the object counts as one
        // of this area's.
        n[WorldObject::areaId1] = int16_t{4};
        n[WorldObject::areaId2] = int16_t{4};
        // State 1 is an object that does not strike. A test writes 0 for the frame in which it
        // should hit.
        n[WorldObject::state] = uint16_t{1};
        n[WorldObject::drawSlot] = draw_slot;
        AreaObjectList(rdram) = node;
        AreaObjectCount(rdram) = int16_t{1};
        if (draw_slot < kDrawSlotCount) {
            WorldObjectDrawSlots(rdram, draw_slot)[WorldObjectDrawSlot::gfxObject] = o[BehaviourActor::gfx_objects].get();
            WorldObjectDrawSlots(rdram, draw_slot)[WorldObjectDrawSlot::sprite] = o[BehaviourActor::sprites].get();
        } else {
            // Where a slot past the five would be read: a striking object's parts.
            const uint32_t past = WorldObjectDrawSlots.addr + WorldObjectDrawSlot::kSize * draw_slot;
            // Plants real, overlapping parts at the address that an unchecked index would reach,
            // for example one stride past the last slot for byte 5. A routine that read there
            // would find a striking object and fail the test, instead of happening to read zeros.
            poke<uint32_t>(past + WorldObjectDrawSlot::gfxObject.offset, o[BehaviourActor::gfx_objects].get());
            poke<uint32_t>(past + WorldObjectDrawSlot::sprite.offset, o[BehaviourActor::sprites].get());
        }
        return node;
    }
    // The order of the checks matters. kStruck can be set together with kWallsOff or kBump, so a
    // stunned actor reads as "stun" even in the middle of a fall, and kBlink only tells the long
    // lying phase from the fall once kBump is known to be set.
    static std::string phase(const Actor& a) {
        if (!actor_flag_set(a, actor_flag::kActive)) return "removed";
        if (actor_flag_set(a, actor_flag::kStruck)) return "stun";
        if (actor_flag_set(a, actor_flag::kWallsOff)) return "swing";
        if (actor_flag_set(a, actor_flag::kBump)) return actor_flag_set(a, actor_flag::kBlink) ? "lying long" : "fall";
        return "hover";
    }
};

TEST_F(AreaActorsTest, StruckTwiceItSwingsThenFallsLiesAndIsRemoved) {
    const Actor a = area_actor(8, kActorSet, 0.0f);
    const uint32_t node = thrower(0, 0.0f);
    std::vector<std::string> phases;
    std::vector<int> strikes_at;
    bool landed_seen = false;
    // The limit only keeps a stuck actor from looping for ever; the phase list then lacks
    // "removed" and the comparison fails.
    for (int frame = 1; frame <= 1200 && phase(a) != "removed"; ++frame) {
        // The object strikes in frame 2 and again once the actor hovers after its swing.
        const bool hovering_again = std::find(phases.begin(), phases.end(), "swing") != phases.end() && phase(a) == "hover";
        View<WorldObject>(rdram, node)[WorldObject::state] = static_cast<uint16_t>(frame == 2 || hovering_again ? 0 : 1);
        run(func_80058E78);
        // phase() also says "fall" for an actor at rest on the ground, so that case is renamed
        // "lying". The second comparison is needed because "lying" never equals phase(), and each
        // further frame on the ground would otherwise add it again.
        if (phases.empty() || phases.back() != phase(a)) {
            std::string p = phase(a);
            if (p == "fall" && a[BehaviourActor::y] == kGround) p = "lying";
            if (phases.empty() || phases.back() != p) phases.push_back(p);
        }
        // On the landing frame phase() is still "fall", the same as the last entry, so the block
        // above adds nothing. "lying" is therefore added here, once, and the landing animation is
        // checked at the same moment.
        if (a[BehaviourActor::y] == kGround && phase(a) == "fall" && !landed_seen) {
            landed_seen = true;
            if (phases.back() != "lying") phases.push_back("lying");
            EXPECT_EQ(a[BehaviourActor::motion], 175);
        }
    }
    // The strike count decides what follows a stun: after the first strike the actor swings and
    // hovers again, after the second it falls.
    EXPECT_EQ(phases, (std::vector<std::string>{"hover", "stun", "swing", "hover", "stun", "fall", "lying", "lying long", "removed"}));
    EXPECT_EQ(a[BehaviourActor::glide_delay], 2u) << "struck twice";
    EXPECT_EQ(a[BehaviourActor::flags] & actor_flag::kInUse, 0u);
    EXPECT_EQ(param(3), 999) << "990 + 20, capped";
    EXPECT_EQ(param(4), 50);
}

TEST_F(AreaActorsTest, StunEndsOnlyAbove120) {
    const Actor a = area_actor(8, kActorSet, 0.0f);
    thrower(0, 0.0f);
    View<WorldObject>(rdram, AreaObjectList(rdram))[WorldObject::state] = uint16_t{0};
    run(func_80058E78);
    View<WorldObject>(rdram, AreaObjectList(rdram))[WorldObject::state] = uint16_t{1};
    ASSERT_EQ(phase(a), "stun");
    EXPECT_EQ(a[BehaviourActor::motion], 393);
    // While the actor is stunned, rate counts frames. Starting from 119 skips the wait: the next
    // run makes it 120, which still holds, and the one after passes 120 and starts the swing.
    a[BehaviourActor::rate] = 119.0f;
    run(func_80058E78);
    EXPECT_EQ(a[BehaviourActor::rate], 120.0f);
    EXPECT_EQ(phase(a), "stun") << "exactly 120.0 does not end it";
    run(func_80058E78);
    EXPECT_EQ(phase(a), "swing");
    EXPECT_EQ(a[BehaviourActor::motion], 33);
}

// Actor and character are 5 apart, well inside the reach of their boxes. The loss is 100 or 50 by
// sprite set and stops at zero: 30 - 100 gives 0, not -70.
TEST_F(AreaActorsTest, ContactCostsHitPoints) {
    struct Row {
        const char* what;
        int16_t set;
        int16_t before, after;
    };
    for (const Row& r : {Row{"100 a contact", kActorSet, 500, 400}, Row{"50 for set 117", kLight, 500, 450}, Row{"never below 0", kActorSet, 30, 0}}) {
        SCOPED_TRACE(r.what);
        const Actor a = area_actor(9, r.set, 0.0f);
        character()[BehaviourActor::x] = 5.0f;
        run(func_8005D07C, {character().addr(), 0.0f, 0.0f});
        // Clears the contact lock left by the previous row; with kStruck still set, the character
        // would lose nothing in this one.
        character()[BehaviourActor::flags] = actor_flag::kActive;
        param(0) = r.before;
        sounds();
        run(func_80058E78);
        EXPECT_EQ(param(0), r.after);
        EXPECT_TRUE(actor_flag_set(character(), actor_flag::kStruck)) << "the contact lock";
        EXPECT_EQ(sounds(), (std::vector<int32_t>{19}));
        EXPECT_TRUE(actor_flag_set(Actor(rdram, BehaviourActorSlots(rdram, kHitEffectSlot)), actor_flag::kPresent));
        // Locked: no second contact.
        run(func_80058E78);
        EXPECT_EQ(param(0), r.after);
        a[BehaviourActor::flags] = 0;
    }
}

// For set 117 the end of the stun depends on the animation, not on a frame count: a second run
// without kAnimationEnded leaves the actor stunned.
TEST_F(AreaActorsTest, LightActorIsRemovedWhenItsStruckAnimationEnds) {
    const Actor a = area_actor(8, kLight, 0.0f);
    thrower(0, 0.0f);
    View<WorldObject>(rdram, AreaObjectList(rdram))[WorldObject::state] = uint16_t{0};
    sounds();
    run(func_80058E78);
    EXPECT_EQ(sounds(), (std::vector<int32_t>{64}));
    EXPECT_EQ(a[BehaviourActor::motion], 175);
    run(func_80058E78);
    EXPECT_EQ(phase(a), "stun");
    // Bit 40 is a marker in the high word. Unlike the thrown item, which keeps its high word on
    // removal, this actor must lose it, and the shift by 31 below checks that word together with
    // the in-use bit.
    set_actor_flags(a, actor_flag::kAnimationEnded | (uint64_t{1} << 40));
    run(func_80058E78);
    EXPECT_EQ(phase(a), "removed");
    EXPECT_EQ(a[BehaviourActor::flags] >> 31, 0u) << "in-use bit and high word cleared";
}

// A node whose draw-slot byte names none of the five slots (255 for an area's sixth object)
// never strikes, and what lies past the slots is not read.
TEST_F(AreaActorsTest, ObjectWithoutADrawSlotNeverStrikes) {
    for (uint8_t slot_byte : {uint8_t{255}, uint8_t{5}, uint8_t{9}}) {
        SCOPED_TRACE(static_cast<int>(slot_byte));
        const Actor a = area_actor(8, kActorSet, 0.0f);
        thrower(slot_byte, 0.0f);
        View<WorldObject>(rdram, AreaObjectList(rdram))[WorldObject::state] = uint16_t{0};
        // Starts from 0, away from the cap, so that the gain from a wrongly counted strike would
        // show.
        param(3) = int16_t{0};
        run(func_80058E78);
        EXPECT_EQ(phase(a), "hover");
        EXPECT_EQ(param(3), 0);
    }
}

// Swinging, falling or lying (not stunned) an actor can be struck again: a strike ends a swing,
// and adds to the count of a falling one without ending its fall.
TEST_F(AreaActorsTest, StruckAgainWhileSwingingOrFalling) {
    struct Row {
        const char* what;
        uint64_t state;
        bool still_swinging, still_falling;
    };
    for (const Row& r : {Row{"swinging", actor_flag::kWallsOff, false, false}, Row{"falling", actor_flag::kBump, false, true}}) {
        SCOPED_TRACE(r.what);
        const Actor a = area_actor(8, kActorSet, 0.0f);
        thrower(0, 0.0f);
        a[BehaviourActor::glide_delay] = 1u;
        a[BehaviourActor::start_y] = 0.0f;
        a[BehaviourActor::motion_d] = 0.5f;
        set_actor_flags(a, r.state);
        View<WorldObject>(rdram, AreaObjectList(rdram))[WorldObject::state] = uint16_t{0};
        run(func_80058E78);
        EXPECT_TRUE(actor_flag_set(a, actor_flag::kStruck));
        EXPECT_EQ(a[BehaviourActor::glide_delay], 2u);
        // The flags are read directly because phase() would answer "stun" in both rows and hide
        // whether the swing or the fall goes on beneath it.
        EXPECT_EQ(actor_flag_set(a, actor_flag::kWallsOff), r.still_swinging);
        EXPECT_EQ(actor_flag_set(a, actor_flag::kBump), r.still_falling);
        a[BehaviourActor::flags] = 0;
    }
}

TEST_F(AreaActorsTest, TurnsTowardTheCharacter) {
    const Actor a = area_actor(10, kActorSet, 0.0f);
    character()[BehaviourActor::x] = -100.0f;
    run(func_80058E78);
    EXPECT_TRUE(actor_flag_set(a, actor_flag::kMirrored));
    EXPECT_EQ(a[BehaviourActor::motion], 31) << "the turn";
    // Puts the hover animation back by hand. The actor already faces the character, so another
    // turn would show as 31 again.
    a[BehaviourActor::motion] = uint16_t{1};
    run(func_80058E78);
    EXPECT_EQ(a[BehaviourActor::motion], 1) << "no change, no turn";
    // Inactive: neither moved nor turned.
    a[BehaviourActor::flags] = actor_flag::kInUse;
    // A height that differs from start_y, so that a hover step applied to the inactive actor would
    // be noticed.
    a[BehaviourActor::y] = 55.0f;
    character()[BehaviourActor::x] = 100.0f;
    run(func_80058E78);
    EXPECT_EQ(a[BehaviourActor::y], 55.0f);
    EXPECT_FALSE(actor_flag_set(a, actor_flag::kMirrored));
}

}  // namespace
