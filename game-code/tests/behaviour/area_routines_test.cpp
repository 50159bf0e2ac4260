/*
 * Checks single behaviour routines by writing their inputs straight into emulated console memory,
 * running them and comparing the return value, the changed records or the sounds played. The
 * fixture's constructor fills the tables that several routines scan: the side-exit list, the base
 * of the reaction records and an empty pair table. The tests then add their own sprites, regions,
 * place records or world objects and set the current area where a lookup depends on it. Rows
 * inside one test share that memory, so a row has to write the values it depends on or undo what
 * it changed.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "behaviour/frame_fixture.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/destinations.h"
#include "game/menus/info_overlay.h"
#include "game/rules/event_flags.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"

using namespace game;
using sprite_test::show;
using Actor = View<BehaviourActor>;

namespace {

constexpr uint32_t kRecord = 0x80300000u, kBoxA = 0x80300100u, kBoxB = 0x80300120u;

class RoutinesTest : public FrameTest {
protected:
    RoutinesTest() {
        actor(0, 1);
        // The list holds the area pairs (5, 5) and (6, 2), and a 0 where the next pair would start
        // ends it. The numbers 5 and 6 also stand side by side across the two pairs, so a scan
        // stepping by one halfword would accept area (5, 6), which SpecialReactionKey expects to
        // be refused.
        poke<int16_t>(SideExitAreas, 5);
        poke<int16_t>(SideExitAreas + 2, 5);
        poke<int16_t>(SideExitAreas + 4, 6);
        poke<int16_t>(SideExitAreas + 6, 2);
        poke<int16_t>(SideExitAreas + 8, 0);
        ReactionRecordTable(rdram) = 0x80310000u;
        // Only the end mark, so no pair matches until a test writes one; the fidget test puts (1,
        // 30) here and then restores the mark.
        poke<uint16_t>(PairTable, kPairTableEnd);
    }
    // Writes ten halfwords per record and a -1 where the next area number would stand. Every call
    // starts again at the head of the table. In a record the first two values are the area, the
    // third is the place code, the fourth the exit code, and the last the mark that lets the
    // random pick choose the place.
    void place_records(const std::vector<std::array<int16_t, 10>>& records) {
        uint32_t at = PlaceTable;
        for (const auto& r : records) {
            for (uint32_t k = 0; k < 10; ++k) poke<int16_t>(at + 2 * k, r[k]);
            at += kPlaceRecordBytes;
        }
        poke<int16_t>(at, -1);
    }
};

// The expected value is (v >= 0) != mirrored. NaN fails that comparison, so it gives 0 unmirrored
// and 1 mirrored. A routine asking !(v < 0) would differ on the two NaN rows alone, and one
// looking at the sign bit would get -0.0 wrong.
TEST_F(RoutinesTest, FrontTestCountsZeroAsPlusAndNaNAsMinus) {
    struct Row {
        float v;
        bool mirrored;
        int32_t front;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Row& r : {Row{0.0f, false, 1}, Row{0.0f, true, 0}, Row{-0.0f, false, 1}, Row{5.0f, false, 1}, Row{-5.0f, false, 0},
                         Row{-5.0f, true, 1}, Row{nan, false, 0}, Row{nan, true, 1}}) {
        SCOPED_TRACE(r.v);
        SCOPED_TRACE(r.mirrored);
        character()[BehaviourActor::flags] = r.mirrored ? actor_flag::kMirrored : 0;
        poke<float>(kRecord + 8, r.v);
        EXPECT_EQ(run(func_8005A6BC, {kRecord}), r.front);
    }
}

TEST_F(RoutinesTest, FrameSoundCue) {
    struct Row {
        const char* what;
        uint16_t frame_flags;
        bool character;
        int16_t set;
        std::vector<int32_t> sounds;
    };
    // Bit 0x4000 decides first and 0x8000 counts only when it is clear, so 0xC000 still plays 18
    // and not 25. The rows with set 40 keep the 18; the last two, with set 1, turn it into 140.
    const Row rows[] = {
        {"no cue bits: nothing", 0x0001, true, 1, {}},
        {"0x4000: entry 0", 0x4000, false, 40, {18}},
        {"0xC000: entry 0 as well", 0xC000, false, 40, {18}},
        {"0x8000 alone: entry 1", 0x8000, false, 40, {25}},
        {"18 of the character becomes 140", 0x4000, true, 1, {140}},
        {"18 of an actor of set 1 becomes 140 too", 0x4000, false, 1, {140}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        sprite_test::Frame f = show(1);
        f.flags = r.frame_flags;
        sprites({{sprite_id(r.set, 3), 0, 1, {f}, {18, 25}}});
        const Actor a = r.character ? character() : actor(4, r.set);
        run(func_8004F3E8, {a.addr(), int32_t{r.set}, 3, 1, 0});  // its own cue call, once per frame
        // Reading the sounds also empties the log, so the check after the second cue call sees
        // only what that call added.
        EXPECT_EQ(sounds(), r.sounds);
        // Reported once per frame: asked again, nothing.
        run(func_8005A5F4, {a.addr_of(BehaviourActor::sprites), a.addr()});
        EXPECT_TRUE(sounds().empty());
    }
    // Without an actor the 18 is never turned.
    sprite_test::Frame f = show(1);
    f.flags = 0x4000;
    sprites({{sprite_id(1, 3), 0, 1, {f}, {18, 25}}});
    const Actor c = character();
    c[BehaviourActor::flags] = 0;
    clear_actor_flags(c, 0xFFFFFFFFu);
    // Shows the sprite without going through func_8004F3E8, whose own cue call would have used up
    // this frame's report. The sprite is of set 1, yet with a null actor the 18 stays 18.
    run(func_800B202C, {c.addr_of(BehaviourActor::gfx_objects), c.addr_of(BehaviourActor::sprites), sprite_id(1, 3), 1, 0.0f, 0.0f, 0u});
    run(func_8005A5F4, {c.addr_of(BehaviourActor::sprites), 0u});
    EXPECT_EQ(sounds(), (std::vector<int32_t>{18}));
}

TEST_F(RoutinesTest, SpecialReactionKey) {
    const uint32_t t = ReactionRecordTable(rdram);
    struct Row {
        const char* what;
        int16_t a, b;
        uint32_t record;
        float x;
        int32_t key;
    };
    // A record's address is the table base plus 18 bytes per index, so record 44 is t + 792.
    // Record 44 matches at 0 but not at -1, and record 45 at 0 but not at 1, so the centre belongs
    // to both sides. Record 22 matches at 0 and at -1.
    const Row rows[] = {
        {"record 44 at x 0.0", 5, 5, t + 44 * 18, 0.0f, kSpecialReaction},
        {"record 45 at x 0.0", 5, 5, t + 45 * 18, 0.0f, kSpecialReaction},
        {"record 22 at x 0.0", 6, 2, t + 22 * 18, 0.0f, kSpecialReaction},
        {"record 44 left of the centre", 5, 5, t + 44 * 18, -1.0f, -1},
        {"record 45 right of the centre", 5, 5, t + 45 * 18, 1.0f, -1},
        {"record 22 left of it", 5, 5, t + 22 * 18, -1.0f, kSpecialReaction},
        {"another record", 5, 5, t + 43 * 18, 0.0f, -1},
        {"not a side-exit area", 5, 6, t + 44 * 18, 0.0f, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CurrentAreaId.set(rdram, r.a, r.b);
        character()[BehaviourActor::x] = r.x;
        // Set again for every row because a match clears kAtPlace: the last check wants it gone
        // when the special key comes back and kept when the result is -1.
        character()[BehaviourActor::flags] = actor_flag::kActive | actor_flag::kAtPlace;
        EXPECT_EQ(run(func_8005A144, {r.record}), r.key);
        EXPECT_EQ(actor_flag_set(character(), actor_flag::kAtPlace), r.key == -1);
    }
}

TEST_F(RoutinesTest, AreaTests) {
    struct Row {
        int16_t a, b;
        int32_t clock_runs, side_exit;
    };
    // The rows stand on both sides of each limit. With first number 1 the clock runs up to second
    // number 3, a negative one included, and not at 4; with first number 2 it runs at 1 and not at
    // 2.
    for (const Row& r : {Row{1, -5, 1, 0}, Row{1, 0, 1, 0}, Row{1, 3, 1, 0}, Row{1, 4, 0, 0}, Row{2, 1, 1, 0}, Row{2, 2, 0, 0}, Row{5, 5, 0, 1}, Row{6, 2, 0, 1}}) {
        SCOPED_TRACE(r.a * 100 + r.b);
        CurrentAreaId.set(rdram, r.a, r.b);
        EXPECT_EQ(run(func_8005A578), r.clock_runs);
        EXPECT_EQ(run(func_80059E28), r.side_exit);
    }
}

TEST_F(RoutinesTest, MovingAnActorMovesItsParts) {
    sprites({{sprite_id(40, 1), 0, 2, {show(1)}}});
    const Actor a = actor(3, 40, 1.0f, 2.0f);
    // Starting the motion gives the actor its two graphic objects. The move then adds (3, -4) to
    // (1, 2), and both parts must stand at the actor's new place, (4, -2).
    run(func_8004F3E8, {a.addr(), 40, 1, 1, 0});
    run(func_8005D07C, {a.addr(), 3.0f, -4.0f});
    EXPECT_EQ(a[BehaviourActor::x], 4.0f);
    EXPECT_EQ(a[BehaviourActor::y], -2.0f);
    for (uint32_t k = 0; k < 2; ++k) {
        const View<GfxObject> g(rdram, a[BehaviourActor::gfx_objects] + kGfxObjectBytes * k);
        EXPECT_EQ(g[GfxObject::pos(0)], 4.0f);
        EXPECT_EQ(g[GfxObject::pos(1)], -2.0f);
    }
    // No parts counted: only the actor moves.
    a[BehaviourActor::motion_result] = int16_t{0};
    run(func_8005D07C, {a.addr(), 1.0f, 0.0f});
    EXPECT_EQ(a[BehaviourActor::x], 5.0f);
    EXPECT_EQ(View<GfxObject>(rdram, a[BehaviourActor::gfx_objects])[GfxObject::pos(0)], 4.0f);
}

TEST_F(RoutinesTest, HitEffectAtTheOverlapsCentre) {
    sprites({{sprite_id(72, 410), 0, 1, {show(1)}}});
    const Actor e = actor(6, 72);
    const Actor from = actor(3, 40);
    struct Row {
        const char* what;
        std::array<float, 4> a, b;
        float x, y;
        bool mirrored;
    };
    // The shared area runs from the larger left and top to the smaller right and bottom. In the
    // first row that is x 4 to 10 and y 6 to 10, with centre (7, 8). In the second it has no
    // width, x 10 to 10 and y 2 to 4, and still counts, with centre (10, 3).
    for (const Row& r : {Row{"overlapping", {0, 0, 10, 10}, {4, 6, 20, 30}, 7.0f, 8.0f, true},
                         Row{"touching at an edge: left = right", {0, 0, 10, 10}, {10, 2, 20, 4}, 10.0f, 3.0f, false}}) {
        SCOPED_TRACE(r.what);
        for (uint32_t k = 0; k < 4; ++k) {
            poke<float>(kBoxA + 4 * k, r.a[k]);
            poke<float>(kBoxB + 4 * k, r.b[k]);
        }
        from[BehaviourActor::flags] = r.mirrored ? actor_flag::kMirrored : 0;
        // Starts the effect with the opposite direction, so the mirrored check passes only if the
        // call copies the flag from the source actor, both when it is set and when it is clear.
        e[BehaviourActor::flags] = r.mirrored ? 0 : actor_flag::kMirrored;
        // The call gets the source and the two boxes but not the effect actor, which it has to
        // find by itself.
        run(func_8005C90C, {from.addr(), kBoxA, kBoxB});
        EXPECT_EQ(e[BehaviourActor::x], r.x);
        EXPECT_EQ(e[BehaviourActor::y], r.y);
        EXPECT_EQ(actor_flag_set(e, actor_flag::kMirrored), r.mirrored);
        EXPECT_TRUE(actor_flag_set(e, actor_flag::kPresent | actor_flag::kStepped));
        EXPECT_EQ(e[BehaviourActor::motion], kHitEffectAnimation);
    }
}

TEST_F(RoutinesTest, IdlePeriodAndCompletion) {
    struct Row {
        int16_t top;
        int32_t period;
    };
    // The limits include their own value: 700 already gives 120, while 699 falls back to 300.
    for (const Row& r : {Row{950, 60}, Row{700, 120}, Row{699, 300}}) {
        param(26) = r.top;
        EXPECT_EQ(run(func_8005A768), r.period) << r.top;
    }
    // The completion list: flags 3 and 9, then the end.
    poke<uint8_t>(CompletionFlagList, 3);
    poke<uint8_t>(CompletionFlagList + 1, 9);
    poke<uint8_t>(CompletionFlagList + 2, 0xFF);
    EXPECT_EQ(run(func_8005A7C0), 0);
    run(func_8005F0DC, {3u});
    EXPECT_EQ(run(func_8005A7C0), 0) << "stops at the first clear flag";
    run(func_8005F0DC, {9u});
    EXPECT_EQ(run(func_8005A7C0), 1);
    // A nonzero parameter 39 overrules the list: the answer is 0 although flags 3 and 9 are both
    // set.
    param(39) = int16_t{1};
    EXPECT_EQ(run(func_8005A7C0), 0);
    param(39) = int16_t{0};
    poke<uint8_t>(CompletionFlagList, 0xFF);
    EXPECT_EQ(run(func_8005A7C0), 1) << "an empty list";
}

TEST_F(RoutinesTest, IdleFidgetNeedsMoreThan180QualifyingFrames) {
    sprites({{sprite_id(1, 30), 0, 1, {show(1)}}});
    // Puts the character, of set 1, into motion 30. That makes (1, 30) the pair which the last row
    // below lists to block the fidget.
    run(func_8004EF90, {30, 1, 0, 0});
    MessageWindowState(rdram) = window_state::kShowing;
    MessageWaitTimer(rdram) = 1.0f;
    set_actor_flags(character(), actor_flag::kHoldFrames);
    auto hidden = [&] { return (View<SpriteRecord>(rdram, character()[BehaviourActor::sprites])[SpriteRecord::flags] & sprite_flag::kHideExtra) != 0; };
    // The limit has to be passed, not reached: 180 calls leave the counter at 180 with nothing
    // hidden, and call 181 resets it to 0 and hides the extra part.
    for (int i = 1; i <= 180; ++i) run(func_8005A870);
    EXPECT_EQ(IdleFidgetCounter(rdram), 180);
    EXPECT_FALSE(hidden());
    run(func_8005A870);
    EXPECT_EQ(IdleFidgetCounter(rdram), 0);
    EXPECT_TRUE(hidden()) << "command 6 to every part";
    // Any failing condition resets at once; a step of 0.9 adds nothing.
    struct Row {
        const char* what;
        std::function<void()> set, undo;
    };
    const Row rows[] = {
        {"an event set", [&] { EventNumber(rdram) = int16_t{3}; }, [&] { EventNumber(rdram) = int16_t{-1}; }},
        {"text queued", [&] { MessagePendingCount(rdram) = int16_t{1}; }, [&] { MessagePendingCount(rdram) = int16_t{0}; }},
        {"not idle", [&] { clear_actor_flags(character(), static_cast<uint32_t>(actor_flag::kHoldFrames)); }, [&] { set_actor_flags(character(), actor_flag::kHoldFrames); }},
        {"the window not waiting", [&] { MessageWaitTimer(rdram) = 0.0f; }, [&] { MessageWaitTimer(rdram) = 1.0f; }},
        {"the motion in the no-fidget pairs", [&] { poke<uint16_t>(PairTable, 1); poke<uint16_t>(PairTable + 2, 30); poke<uint16_t>(PairTable + 4, kPairTableEnd); },
         [&] { poke<uint16_t>(PairTable, kPairTableEnd); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int i = 0; i < 10; ++i) run(func_8005A870);
        // Reaching exactly 10 shows that the row before left the counter at 0 and that its undo
        // restored every condition; a leftover one would hold the counter at 0 here.
        ASSERT_EQ(IdleFidgetCounter(rdram), 10);
        r.set();
        run(func_8005A870);
        EXPECT_EQ(IdleFidgetCounter(rdram), 0);
        r.undo();
    }
    FrameStep(rdram) = 0.9f;
    // The fraction is lost on every call, so the counter stays at 0. Were it kept, 500 calls would
    // add up to 450 and leave a remainder after two fidgets.
    for (int i = 0; i < 500; ++i) run(func_8005A870);
    EXPECT_EQ(IdleFidgetCounter(rdram), 0);
}

class DestinationsTest : public RoutinesTest {};

TEST_F(DestinationsTest, RandomPlaceAmongTheMarkedOnes) {
    CurrentAreaId.set(rdram, 4, 4);
    // Codes 1, 2, 3 may be chosen, code 4 not; a kind-1 entry with code 1 never is.
    place_records({{4, 4, 1, 11, 0, 0, 0, 0, 0, 1}, {4, 4, 2, 12, 0, 0, 0, 0, 0, 1}, {4, 4, 3, 13, 0, 0, 0, 0, 0, 1},
                   {4, 4, 4, 14, 0, 0, 0, 0, 0, 0}, {9, 9, 5, 15, 0, 0, 0, 0, 0, 1}});
    // The place code sits above the two lowest bits of the fifth value, and 0x0100 makes the entry
    // kind 1. Regions 0, 3 and 4, with codes 1, 2 and 3, remain as choices.
    regions({{0, 0, 1, 1, 1 << 2}, {0, 0, 1, 1, 0x0100 | (1 << 2)}, {0, 0, 1, 1, 4 << 2}, {0, 0, 1, 1, 2 << 2}, {0, 0, 1, 1, 3 << 2}});
    struct Row {
        uint32_t frame;
        int16_t region;
    };
    // The frame counter modulo the three choices picks the region: 7 % 3 = 1 gives the second,
    // region 3, while 2 and 5 both leave 2 and give region 4.
    for (const Row& r : {Row{7, 3}, Row{0, 0}, Row{2, 4}, Row{5, 4}}) {
        SCOPED_TRACE(r.frame);
        FrameCounter(rdram) = r.frame;
        EXPECT_EQ(static_cast<uint32_t>(run(func_80057714, {kRecord})), kRecord);
        EXPECT_EQ(View<RegionHit>(rdram, kRecord)[RegionHit::index], r.region);
    }
    // The place's shape is given back: a thousand picks leave the heap as it was.
    region_shapes();
    regions({{0, 0, 1, 1, 1 << 2, 5}, {0, 0, 1, 1, 2 << 2, 6}});
    const uint32_t before = free_heap();
    for (uint32_t i = 0; i < 1000; ++i) {
        FrameCounter(rdram) = i;
        ASSERT_NE(run(func_80057714, {kRecord}), 0);
        ASSERT_EQ(View<RegionHit>(rdram, kRecord)[RegionHit::shape], 0u);
    }
    EXPECT_EQ(free_heap(), before);
    // None marked, or no list: no place.
    regions({{0, 0, 1, 1, 4 << 2}});
    EXPECT_EQ(run(func_80057714, {kRecord}), 0);
    // Comes last because it cuts the layer object off from its region list, which the picks above
    // need.
    poke<uint32_t>(kLayerObject + GfxObject::data144.offset, 0u);
    EXPECT_EQ(run(func_80057714, {kRecord}), 0);
}

TEST_F(DestinationsTest, PlaceLookups) {
    CurrentAreaId.set(rdram, 4, 4);
    place_records({{3, 3, 1, 21, 0, 0, 0, 0, 0, 0}, {4, 4, 1, 22, 0, 0, 0, 0, 0, 0}, {4, 4, 200, 23, 0, 0, 0, 0, 0, 0}});
    // The result counts halfwords, ten to a record, so the second record is 10. The first one also
    // has code 1 but belongs to area (3, 3) and is passed over.
    EXPECT_EQ(run(func_80056D28, {1}), 10);
    EXPECT_EQ(run(func_80056D28, {9}), 0) << "no record: the first one's index";
    // The side is a byte while the table holds halfwords. Read as signed, 200 would become -56,
    // match nothing and give 0 instead of 20.
    poke<uint8_t>(kRecord + RegionHit::side.offset, 200);
    EXPECT_EQ(run(func_80056C60, {kRecord}), 20) << "the place code compared unsigned";
    EXPECT_EQ(run(func_80056DF4, {0x116}), 10) << "the exit code of any area, low byte";
    EXPECT_EQ(place_field(rdram, 20, kPlaceExitCode), 23);
}

TEST_F(DestinationsTest, RandomWorldObjectSkipsExcludedAndBusyOnes) {
    CurrentAreaId.set(rdram, 4, 4);
    // Nodes: kind 3, kind 12 (excluded), kind 4, kind 4 with a pose.
    struct Node {
        int16_t kind;
        uint16_t pose;
    };
    const Node nodes[] = {{3, 0}, {12, 0}, {4, 0}, {4, 1}};
    std::vector<uint32_t> addr;
    // All nodes are allocated before any is filled, since each one's next needs the address of the
    // node after it.
    for (uint32_t i = 0; i < 4; ++i) addr.push_back(zeroed(WorldObject::kSize));
    for (uint32_t i = 0; i < 4; ++i) {
        const View<WorldObject> o(rdram, addr[i]);
        o[WorldObject::kind] = nodes[i].kind;
        o[WorldObject::state] = nodes[i].pose;
        o[WorldObject::next] = i + 1 < 4 ? addr[i + 1] : 0u;
    }
    AreaObjectList(rdram) = addr[0];
    AreaObjectCount(rdram) = int16_t{4};
    struct Row {
        int32_t random;
        uint32_t node;
    };
    // The random value modulo the number of eligible nodes picks among nodes 0 and 2: 999 % 2 = 1
    // gives node 2.
    for (const Row& r : {Row{0, 0}, Row{1, 2}, Row{2, 0}, Row{999, 2}}) {
        RandomPerMille(rdram) = r.random;
        EXPECT_EQ(static_cast<uint32_t>(run(func_80057538)), addr[r.node]) << r.random;
    }
    View<WorldObject>(rdram, addr[0])[WorldObject::kind] = int16_t{29};
    View<WorldObject>(rdram, addr[2])[WorldObject::state] = uint16_t{2};
    EXPECT_EQ(run(func_80057538), 0) << "none eligible";
    AreaObjectCount(rdram) = int16_t{0};
    EXPECT_EQ(run(func_80057538), 0);
}

TEST_F(RoutinesTest, ExitHitRetargetedToTheOtherSide) {
    CurrentAreaId.set(rdram, 5, 5);
    place_records({{5, 5, 0, 25, 0, 0, 0, 0, 0, 0}, {5, 5, 1, 26, 0, 0, 0, 0, 0, 0}, {5, 5, 2, 7, 0, 0, 0, 0, 0, 0}});
    // Region numbers equal place codes here, so the index in the hit tells directly which side it
    // points to. Region 2 covers the same right half as region 1 but leads to exit code 7.
    regions({{-160, -120, 0, 120, 0 << 2}, {0, -120, 160, 120, 1 << 2}, {0, -120, 160, 120, 2 << 2}});
    struct Row {
        const char* what;
        uint8_t side;
        float x;
        int16_t after;  // the hit's region afterwards
    };
    for (const Row& r : {Row{"side 0 right of the centre goes to side 1", 0, 5.0f, 1}, Row{"side 0 left of it stays", 0, -5.0f, 0},
                         Row{"side 1 left of the centre goes to side 0", 1, -5.0f, 0}, Row{"a place of exit code 7 stays", 2, 5.0f, 2}}) {
        SCOPED_TRACE(r.what);
        // Builds the hit anew for each row, because the row before may have turned it to the other
        // side.
        ASSERT_EQ(run(func_8007959C, {ExitHitRecord, int32_t{r.side}}), 0);
        character()[BehaviourActor::geometry] = ExitHitRecord;
        character()[BehaviourActor::x] = r.x;
        run(func_80059ED0);
        EXPECT_EQ(View<RegionHit>(rdram, ExitHitRecord)[RegionHit::index], r.after);
    }
}

}  // namespace
