#include <vector>

#include "behaviour/condition_fixture.h"
#include "game/behaviour/behaviour_bodies.h"
#include "game/behaviour/event_system_actors.h"
#include "game/behaviour/key_choice.h"
#include "game/loops/game_state.h"
#include "game/residents/registry.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_engine.h"
#include "game/rules/rule_records.h"
#include "game/scenes/props.h"
#include "game/scenes/scene_words.h"
#include "game/testing/rule_data.h"
#include "game/world/character.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"

using namespace game;
using game::testing::RuleData;

namespace {

constexpr uint64_t kBit13 = 1ull << 13, kBit14 = 1ull << 14, kBit17 = 1ull << 17, kBit25 = 1ull << 25;
constexpr uint64_t kEventDriven = actor_flag::kPresent, kInUse = actor_flag::kInUse;

// The character body and the event actors' spawn and body on the frame driver, over a small
// rule data segment: the character's and the actors' working copies, the window closed, and
// every action a node runs ended by the coroutine's end message in the frame it waits.
class BodiesTest : public ConditionTest {
protected:
    BodiesTest() {
        // Key 7 leads to key 12 by the first-true list, and 12 ends there; keys without a node
        // go to the absent-key node. Lists 2 and 3 lead to 1199 and 1613, which end there too.
        rules.nodes = {{7, 1, -2, -1, 255, 0, -1, 0},       {12, 1, -2, -1, 255, 0, -1, 1},   {41, 0},
                       {body_key::kMarkPlace, 1, -2, -1, 255, 0, -1, 1}, {body_key::kOpenSaveScreen, 1, -2, -1, 255, 0, -1, 1},
                       {kAbsentKeyNode, 255, -2, -1, 255, 0, -1, 1}};
        rules.first_true = {{0, 12}, {0, 0}, {0, static_cast<uint16_t>(body_key::kMarkPlace)}, {0, static_cast<uint16_t>(body_key::kOpenSaveScreen)}};
        for (const auto& p : rules.rom()) rom.bytes(p.addr, p.bytes);
        use_rom(rom);
        for (const auto& p : rules.ram()) poke_bytes(p.addr, p.bytes);
        // The tables and keyed records as start-up loads them; the fixture's character, its
        // parameters and the chain mode kept.
        const GuestAddr character = CharacterObject(rdram);
        CharacterParamsPointer(rdram) = 0u;
        run(func_8005D150);
        CharacterParamsPointer(rdram) = params;
        CharacterObject(rdram) = character;
        BehaviourSyncFlag(rdram) = 1u;
        RuleNodeBuffer(rdram) = zeroed(20);
        RuleResultBuffer(rdram) = zeroed(24);
        RequestedAction(rdram) = int16_t{5};
        run(func_80028468);
        run(func_80031728);
        // No worker thread: the character's pass-on is its own.
        poke<uint8_t>(WorkerThread, kNoFreeSlot);
        frames.message = [this](int) { return CoroutineSlotMask(rdram) != 0 ? CoroutineEndMessage : kRetraceRecord; };
    }
    // The node the character acts on next: a final node of `key` that runs no action and,
    // with a first-true list, leads to that list's key.
    void node_copy(int16_t key, int16_t next_keys = -1) {
        const GuestAddr n = RuleNodeBuffer(rdram);
        poke<int16_t>(n + RuleNodeCopy::key.offset, key);
        poke<int16_t>(n + RuleNodeCopy::default_action.offset, kNoAction);
        poke<int16_t>(n + RuleNodeCopy::action_chain.offset, -1);
        poke<uint8_t>(n + RuleNodeCopy::walk_entry.offset, kFinalNode);
        poke<uint8_t>(n + RuleNodeCopy::follow_up.offset, 255);
        for (auto f : {RuleNodeCopy::param_changes, RuleNodeCopy::action_records}) poke<int16_t>(n + f.offset, -1);
        poke<int16_t>(n + RuleNodeCopy::next_keys.offset, next_keys);
    }
    // A prop of `id` at the head of the prop list, its flags clear.
    GuestAddr prop(int16_t id) {
        const GuestAddr p = zeroed(Prop::kSize);
        poke<int16_t>(p + Prop::id.offset, id);
        PropListHead(rdram) = p;
        return p;
    }
    // A place record of the current area with place code `code` (field [9]: picked at random
    // when idle), the end after it.
    void place_record(int16_t code, int16_t random_pick) {
        const int16_t fields[10] = {CurrentAreaId.a(rdram), CurrentAreaId.b(rdram), code, 0, 0, 0, 0, 0, 0, random_pick};
        for (uint32_t k = 0; k < 10; ++k) poke<int16_t>(PlaceTable + 2 * k, fields[k]);
        poke<int16_t>(PlaceTable + 20, -1);
    }
    // A run cut off by the end of its frames leaves its coroutine in the pool: free it.
    void free_coroutines() {
        CoroutineSlotMask(rdram) = uint8_t{0};
        for (uint32_t i = 0; i < kCoroutinePoolSize; ++i) CoroutineThreads(rdram, i) = 0u;
    }
    // The window open with nothing to show: the body parks where it waits for it to close.
    void window_open() { MessageWindowState(rdram) = window_state::kReady; }
    // Threads ever created with this entry (the fake keeps destroyed ones).
    int coroutines_started(uint32_t entry = kActionCoroutineEntry) {
        int n = 0;
        for (const auto& [record, t] : os.threads) n += t.entry == entry ? 1 : 0;
        return n;
    }
    int threads_created() { return static_cast<int>(os.threads.size()); }

    RuleData rules;
};

TEST_F(BodiesTest, ACharacterNeitherActiveNorTakenOverOnlyWaits) {
    c()[BehaviourActor::flags] = uint64_t{0};
    RequestedAction(rdram) = int16_t{2};
    drive(20);
    EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
    EXPECT_EQ(frames.frames(), 20);
    EXPECT_EQ(RequestedAction(rdram), 2) << "no decision was taken";
    EXPECT_EQ(c()[BehaviourActor::action], 0);
    EXPECT_EQ(flags() & ~(actor_flag::kAnimationEnded | actor_flag::kStepped), 0u) << "only the frames' animation step";
}

// The player's requests once the idle walk has handed over (bit 25: no restart of the idle
// timer first). The body parks waiting for the open window to close.
TEST_F(BodiesTest, ThePlayersRequests) {
    struct Row {
        const char* what;
        int16_t request;
        int16_t param23;
        int32_t random;
        uint64_t set, clear;
        uint8_t action;
    };
    for (const Row& r : {Row{"request 2 becomes the action byte", 2, 0, 1, kBit14, kBit13, 2},
                         Row{"request 4 as well", 4, 950, 1, kBit14, kBit13, 4},
                         Row{"[23] at 800 blocks a request of 6 on an odd frame", 6, 800, 501, kBit13, kBit14, 0},
                         Row{"[23] at 800 blocks a request of 10 on an odd frame", 10, 800, 3, kBit13, kBit14, 0},
                         Row{"[23] at 950 blocks on an even one too", 6, 950, 500, kBit13, kBit14, 0},
                         Row{"[23] at 699 never blocks", 10, 699, 501, 0, kBit13 | kBit14, 0}}) {
        SCOPED_TRACE(r.what);
        c()[BehaviourActor::flags] = actor_flag::kActive | kBit25;
        c()[BehaviourActor::action] = uint8_t{0};
        RequestedAction(rdram) = r.request;
        param(23) = r.param23;
        RandomPerMille(rdram) = r.random;
        IdleActivityTimer(rdram) = 77;
        window_open();
        drive(3);
        EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
        EXPECT_EQ(flags() & r.set, r.set);
        EXPECT_EQ(flags() & r.clear, 0u);
        EXPECT_EQ(c()[BehaviourActor::action], r.action);
        EXPECT_EQ(RequestedAction(rdram), 5) << "taken";
        if (r.set != 0) {
            EXPECT_EQ(IdleActivityTimer(rdram), 0) << "the idle timer is cleared";
        } else {
            EXPECT_NE(IdleActivityTimer(rdram), 0) << "an unblocked request goes back to idling";
        }
    }
}

TEST_F(BodiesTest, ARequestOfThreeOrFourWaitsForThePlayerAndFaces) {
    c()[BehaviourActor::flags] = actor_flag::kActive | kBit25;
    RequestedAction(rdram) = int16_t{3};
    CharacterLastAction(rdram) = int16_t{1};
    window_open();
    int action_before_release = -1;
    drive(12, [&](int n) {
        if (n == 6) {
            action_before_release = c()[BehaviourActor::action];
            CharacterLastAction(rdram) = int16_t{0};
        }
    });
    EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
    EXPECT_EQ(action_before_release, 0) << "nothing is taken while the player holds the character";
    EXPECT_EQ(c()[BehaviourActor::action], 3) << "taken once the player let go";
    EXPECT_TRUE(actor_flag_set(c(), kBit14));
}

// An idle character with no request lets chance choose: 1 or 2 an object of the area, 0 nothing.
TEST_F(BodiesTest, TheRuleChoiceWhenIdle) {
    const auto object = static_cast<uint32_t>(run(func_800298A4, {int32_t{5}, int32_t{1}, int32_t{5}, float_bits(10.0f), float_bits(20.0f)}));
    ASSERT_NE(object, 0u);
    ASSERT_EQ(AreaObjectList(rdram), object);
    struct Row {
        const char* what;
        int32_t random;
        uint32_t object;
        uint64_t flags;
        int32_t timer;
    };
    // (Bit 33, set with them, goes with the high word at the frame's animation step.)
    for (const Row& r : {Row{"1 picks the object", 8001, object, kBit25 | actor_flag::kWorldObjectTarget, 0},
                         Row{"2 as well", 2, object, kBit25 | actor_flag::kWorldObjectTarget, 0},
                         Row{"0 picks nothing", 16, 0, 0, 77},
                         Row{"a negative remainder picks nothing", -7, 0, 0, 77}}) {
        SCOPED_TRACE(r.what);
        c()[BehaviourActor::flags] = actor_flag::kActive | kBit25;
        c()[BehaviourActor::world_object] = 0x80123456u;
        RequestedAction(rdram) = int16_t{5};
        RandomPerTenThousand(rdram) = r.random;
        RandomPerMille(rdram) = 0;
        IdleActivityTimer(rdram) = 77;
        window_open();
        drive(2);
        EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
        EXPECT_EQ(c()[BehaviourActor::world_object], r.object);
        EXPECT_EQ(flags() & (kBit25 | actor_flag::kWorldObjectTarget), r.flags);
        EXPECT_EQ(IdleActivityTimer(rdram), r.timer);
    }
}

// Requests 8 and 9 once the idle walk has handed over: a walk to the player's object when it
// lies free in this area (else the idle timer starts again), and a walk to the player's place,
// whose prop is marked.
TEST_F(BodiesTest, RequestsToWalkToAnObjectOrAPlace) {
    constexpr int16_t kSide = 6;
    const auto here = static_cast<uint32_t>(run(func_800298A4, {int32_t{5}, int32_t{1}, int32_t{5}, float_bits(10.0f), float_bits(20.0f)}));
    const auto elsewhere = static_cast<uint32_t>(run(func_800298A4, {int32_t{6}, int32_t{1}, int32_t{5}, float_bits(10.0f), float_bits(20.0f)}));
    const auto taken = static_cast<uint32_t>(run(func_800298A4, {int32_t{5}, int32_t{1}, int32_t{5}, float_bits(10.0f), float_bits(20.0f)}));
    ASSERT_NE(here, 0u);
    ASSERT_NE(elsewhere, 0u);
    ASSERT_NE(taken, 0u);
    poke<uint16_t>(taken + WorldObject::state.offset, uint16_t{1});
    const GuestAddr hit = zeroed(RegionHit::kSize);
    poke<uint8_t>(hit + RegionHit::side.offset, static_cast<uint8_t>(kSide));
    const GuestAddr p = prop(kSide);
    struct Row {
        const char* what;
        int16_t request;
        uint32_t target;      // TargetObject or TargetHotspot
        uint32_t object;      // the character's world object afterwards
        uint32_t geometry;    // and its place
        uint64_t set, clear;
        bool prop_marked;
        bool timer_restarted;
    };
    for (const Row& r : {Row{"8 at a free object of this area", 8, here, here, 0, actor_flag::kWorldObjectTarget, actor_flag::kAtPlace, false, false},
                         Row{"8 at an object of another area", 8, elsewhere, 0, 0, 0, actor_flag::kWorldObjectTarget, false, true},
                         Row{"8 at an object in use", 8, taken, 0, 0, 0, actor_flag::kWorldObjectTarget, false, true},
                         Row{"8 without an object", 8, 0, 0, 0, 0, actor_flag::kWorldObjectTarget, false, true},
                         Row{"9 at a place", 9, hit, 0, hit, actor_flag::kAtPlace, actor_flag::kWorldObjectTarget, true, false},
                         Row{"9 without a place", 9, 0, 0, 0, actor_flag::kAtPlace, actor_flag::kWorldObjectTarget, false, false}}) {
        SCOPED_TRACE(r.what);
        c()[BehaviourActor::flags] = actor_flag::kActive | kBit25;
        c()[BehaviourActor::geometry] = 0u;
        RequestedAction(rdram) = r.request;
        (r.request == 8 ? TargetObject(rdram) : TargetHotspot(rdram)) = r.target;
        param(23) = int16_t{0};
        RandomPerTenThousand(rdram) = 16;  // idling again picks nothing
        IdleActivityTimer(rdram) = 77;
        poke<uint8_t>(p + Prop::flags.offset, uint8_t{0});
        window_open();
        drive(3);
        EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
        EXPECT_EQ(c()[BehaviourActor::world_object], r.object);
        EXPECT_EQ(c()[BehaviourActor::geometry], r.geometry);
        EXPECT_EQ(flags() & r.set, r.set);
        EXPECT_EQ(flags() & r.clear, 0u);
        EXPECT_EQ(load<uint8_t>(rdram, p + Prop::flags.offset), r.prop_marked ? 4 : 0);
        EXPECT_EQ(RequestedAction(rdram), 5) << "taken";
        if (r.timer_restarted) {
            EXPECT_NE(IdleActivityTimer(rdram), 77) << "the idle walk starts again";
        } else {
            EXPECT_EQ(IdleActivityTimer(rdram), 77) << "a walk keeps the idle timer";
        }
        TargetObject(rdram) = 0u;
        TargetHotspot(rdram) = 0u;
    }
}

// Remainder 3 of the idle draw: a place of the area marked for random picks, unless a vital
// is at 700 or more; the pick's prop is marked.
TEST_F(BodiesTest, TheIdlePlacePick) {
    constexpr int16_t kSide = 6;
    regions({{0, 0, 9, 9, static_cast<uint16_t>(kSide << 2)}});
    const GuestAddr p = prop(kSide);
    struct Row {
        const char* what;
        int16_t random_pick;  // the place's field [9]
        int16_t vital;        // [24]
        bool picked;
        int32_t timer;
    };
    for (const Row& r : {Row{"a place marked for picks", 1, 0, true, 0},
                         Row{"no place marked", 0, 0, false, 77},
                         Row{"a vital at 700", 1, 700, false, 0}}) {
        SCOPED_TRACE(r.what);
        place_record(kSide, r.random_pick);
        c()[BehaviourActor::flags] = actor_flag::kActive | kBit25;
        c()[BehaviourActor::geometry] = 0u;
        RequestedAction(rdram) = int16_t{5};
        RandomPerTenThousand(rdram) = 8003;  // remainder 3
        param(24) = r.vital;
        IdleActivityTimer(rdram) = 77;
        poke<uint8_t>(p + Prop::flags.offset, uint8_t{0});
        window_open();
        drive(2);
        EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
        const GuestAddr g = c()[BehaviourActor::geometry];
        if (r.picked) {
            ASSERT_NE(g, 0u);
            EXPECT_EQ(load<uint8_t>(rdram, g + RegionHit::side.offset), kSide);
            EXPECT_EQ(View<RegionHit>(rdram, g)[RegionHit::index], 0);
            EXPECT_EQ(flags() & (kBit25 | actor_flag::kAtPlace), kBit25 | actor_flag::kAtPlace);
        } else {
            EXPECT_EQ(g, 0u);
            EXPECT_EQ(flags() & (kBit25 | actor_flag::kAtPlace), 0u);
        }
        EXPECT_EQ(load<uint8_t>(rdram, p + Prop::flags.offset), r.picked ? 4 : 0);
        EXPECT_EQ(IdleActivityTimer(rdram), r.timer);
    }
    param(24) = int16_t{0};
}

// A request 7 while the idle walk had handed over restarts the idle timer.
TEST_F(BodiesTest, RequestSevenRestartsTheIdleTimer) {
    c()[BehaviourActor::flags] = actor_flag::kActive | kBit25;
    RequestedAction(rdram) = int16_t{7};
    IdleActivityTimer(rdram) = 0;
    drive(1);
    EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
    EXPECT_FALSE(actor_flag_set(c(), kBit25));
    EXPECT_EQ(RequestedAction(rdram), 5);
    EXPECT_GT(IdleActivityTimer(rdram), 0);
}

// An event reaction (bit 23) acts on the node the event left; what its key asks for.
TEST_F(BodiesTest, SpecialNodeKeysOfAnEventReaction) {
    struct Row {
        int16_t key;
        int16_t event;
        bool stopped;
        bool ended;  // bits 31 and 23 cleared: the poll sees the reaction done
    };
    for (const Row& r : {Row{1789, 68, true, false}, Row{1472, 41, true, false}, Row{1739, 54, true, false}, Row{1363, 54, true, false},
                         Row{1873, -1, false, true}, Row{1234, -1, false, true}}) {
        SCOPED_TRACE(r.key);
        free_coroutines();
        CurrentAreaId.set(rdram, 5, 1);
        EventNumber(rdram) = int16_t{-1};
        param(30) = int16_t{0};
        param(31) = int16_t{0};
        c()[BehaviourActor::flags] = kEventDriven | kInUse;
        c()[BehaviourActor::action] = uint8_t{1};  // class 0
        node_copy(r.key);
        drive(30);
        EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
        EXPECT_EQ(EventNumber(rdram), r.event);
        EXPECT_EQ((CurrentAreaId.a(rdram) & 0x8000) != 0, r.stopped);
        if (r.key == 1873) {
            EXPECT_EQ(param(31), 3600);
            EXPECT_EQ(param(30), 1);
        }
        StackFrame local(ctx, 8);
        EXPECT_EQ(run(func_8004A054, {c().addr(), local.addr(0)}), r.ended ? 1 : 0);
        if (r.ended) {
            EXPECT_EQ(flags() >> 32, 0u) << "the end of a reaction clears the high word";
        }
    }
}

TEST_F(BodiesTest, KeyThirteenSixtyThreeNeedsActionClassZero) {
    c()[BehaviourActor::flags] = kEventDriven | kInUse;
    c()[BehaviourActor::action] = uint8_t{3};  // class 1
    node_copy(1363);
    drive(4);
    EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
    EXPECT_EQ(EventNumber(rdram), -1);
    EXPECT_EQ(CurrentAreaId.a(rdram), 5);
}

// Key 1757 in an area with few objects: a world object of kind 25 at the character, 120 up.
TEST_F(BodiesTest, KeySeventeenFiftySevenGivesAnObjectOfKindTwentyFive) {
    c()[BehaviourActor::flags] = kEventDriven | kInUse;
    c()[BehaviourActor::x] = 33.0f;
    node_copy(body_key::kObjectOfKind25);
    drive(30);
    EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
    ASSERT_EQ(AreaObjectCount(rdram), 1);
    const View<WorldObject> o(rdram, AreaObjectList(rdram));
    EXPECT_EQ(o[WorldObject::kind], 25);
    EXPECT_EQ(o[WorldObject::x], 33.0f);
    EXPECT_EQ(o[WorldObject::y], 120.0f);
}

// Key 1757 among more than four objects of the area: no new object; a held one of kind 25.
TEST_F(BodiesTest, KeySeventeenFiftySevenAmongManyObjectsGivesAHeldOne) {
    struct Row {
        int32_t objects;  // of the area before
        int32_t area_objects, held;  // afterwards; held ones of kind 25 added
    };
    for (const Row& r : {Row{4, 5, 0}, Row{5, 5, 1}, Row{7, 7, 1}}) {
        SCOPED_TRACE(r.objects);
        free_coroutines();
        while (AreaObjectCount(rdram) > 0) run(func_800299C4, {AreaObjectList(rdram).get()});
        const int32_t held = run(func_800290EC, {int32_t{25}});
        for (int32_t i = 0; i < r.objects; ++i) {
            ASSERT_NE(run(func_800298A4, {int32_t{5}, int32_t{1}, int32_t{3}, float_bits(1.0f), float_bits(2.0f)}), 0);
        }
        ASSERT_EQ(AreaObjectCount(rdram), r.objects);
        c()[BehaviourActor::flags] = kEventDriven | kInUse;
        node_copy(body_key::kObjectOfKind25);
        drive(30);
        EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
        EXPECT_EQ(AreaObjectCount(rdram), r.area_objects);
        EXPECT_EQ(run(func_800290EC, {int32_t{25}}), held + r.held);
        EXPECT_EQ(HeldKindBar(rdram, 0), held + r.held != 0 ? 25 : 0) << "the bar shows the held kind";
    }
}

// Keys met on the walk: a walked 1199 marks the character at its place; a node of 1613 with
// action class 0 opens the save screen as an event scene.
TEST_F(BodiesTest, KeysMetOnTheWalk) {
    struct Row {
        const char* what;
        int16_t key;
        int16_t next_keys;
        uint8_t action;
        bool at_place, save_screen;
    };
    for (const Row& r : {Row{"a walk to 1199", 20, 2, 1, true, false},
                         Row{"a walk to 12", 20, 0, 1, false, false},
                         Row{"1613 in class 0", body_key::kOpenSaveScreen, -1, 1, false, true},
                         Row{"a walk to 1613 in class 0", 20, 3, 1, false, true},
                         Row{"1613 in class 1", body_key::kOpenSaveScreen, -1, 3, false, false}}) {
        SCOPED_TRACE(r.what);
        free_coroutines();
        MenuScreenMode.set(rdram, 0, 0);
        GameStateFlags(rdram) = int16_t{0};
        c()[BehaviourActor::flags] = kEventDriven | kInUse;
        c()[BehaviourActor::action] = r.action;
        node_copy(r.key, r.next_keys);
        drive(30);
        EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
        EXPECT_EQ(actor_flag_set(c(), actor_flag::kAtPlace), r.at_place);
        EXPECT_EQ(MenuScreenMode.is(rdram, 11, 25), r.save_screen);
        EXPECT_EQ((GameStateFlags(rdram) & game_flag::kEventScene) != 0, r.save_screen);
    }
}

// A reaction in area (10, 7): with event flag 1 set by its end the game goes on to (12, 7);
// without it the scene stops on event 56 and its goal record is given back.
TEST_F(BodiesTest, TheGuideAreasEnd) {
    for (const bool done : {true, false}) {
        SCOPED_TRACE(done ? "flag 1 set" : "flag 1 clear");
        free_coroutines();
        CurrentAreaId.set(rdram, 10, 7);
        NextAreaId.set(rdram, 0, 0);
        EventNumber(rdram) = int16_t{-1};
        CharacterPlacementMode(rdram) = uint8_t{3};
        CharacterStartMotion(rdram) = int16_t{0};
        const uint32_t heap = free_heap();
        SceneGoalRecord(rdram) = zeroed(64);
        c()[BehaviourActor::flags] = kEventDriven | kInUse;
        node_copy(12);
        // The player holds the character at first: the reaction (which clears flags 1-5 at its
        // start) waits, and the flag is set meanwhile.
        CharacterLastAction(rdram) = int16_t{1};
        drive(20, [&](int n) {
            if (n == 2) {
                if (done) run(func_8005F0DC, {1u});
                CharacterLastAction(rdram) = int16_t{0};
            }
        });
        EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
        if (done) {
            EXPECT_TRUE(NextAreaId.is(rdram, 12, 7));
            EXPECT_EQ(CharacterPlacementMode(rdram), 1);
            EXPECT_EQ(CharacterStartMotion(rdram), 31);
            EXPECT_EQ(CharacterStartOrderKey(rdram), 60u);
            EXPECT_EQ(EventNumber(rdram), -1);
            EXPECT_EQ(CurrentAreaId.a(rdram), 10) << "not stopped";
            run(func_800BCB10, {SceneGoalRecord(rdram).get()});
        } else {
            EXPECT_EQ(EventNumber(rdram), 56);
            EXPECT_EQ(static_cast<uint16_t>(CurrentAreaId.a(rdram)), 0x8000u | 10u) << "stopped";
            EXPECT_TRUE(NextAreaId.is(rdram, 0, 0));
            EXPECT_EQ(CharacterPlacementMode(rdram), 3);
        }
        EXPECT_EQ(free_heap(), heap) << "the goal record is given back only when the scene stops";
        SceneGoalRecord(rdram) = 0u;
    }
    CurrentAreaId.set(rdram, 5, 1);
}

// Key 1471: the fade out first (it runs until frame 5), then 120 frames, then area (2, 1).
TEST_F(BodiesTest, EndOfSceneFadesOutAndAfter120FramesGoesToTwoOne) {
    run(func_80015E50);
    ASSERT_EQ(run(func_80015E94, {kResidentFadeOverlay}), 0);
    const auto fade = static_cast<GuestAddr>(run(func_80016074, {kResidentFadeOverlay}));
    ASSERT_NE(fade, 0u);
    c()[BehaviourActor::flags] = kEventDriven | kInUse;
    node_copy(body_key::kEndOfScene);
    CounterPending(rdram) = 500;
    CharacterPlacementMode(rdram) = uint8_t{3};
    int fade_ended = 0, requested_at = 0;
    bool busy_seen = false;
    drive(160, [&](int n) {
        if (fade_ended == 0 && run(func_80016138, {kResidentFadeOverlay}) == 1) busy_seen = true;
        if (n == 5) {
            View<Process>(rdram, fade)[Process::state] = process_state::kExitFinished;
            fade_ended = n;
        }
        if (requested_at == 0 && NextAreaId.is(rdram, 2, 1)) requested_at = n;
    });
    EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
    EXPECT_TRUE(busy_seen) << "the fade was started";
    EXPECT_EQ(requested_at, fade_ended + kEndOfSceneFrames + 1);
    EXPECT_EQ(CharacterPlacementMode(rdram), 0);
    EXPECT_EQ(CharacterStartMotion(rdram), 31);
    EXPECT_EQ(CharacterStartOrderKey(rdram), 60u);
    EXPECT_EQ(CounterPending(rdram), 400);
}

// Keys that ask for another screen of the reaction set bit 17 and the screen's code.
TEST_F(BodiesTest, ScreenKeysAskForAnotherReaction) {
    struct Row {
        int16_t key;
        uint32_t code;
    };
    for (const Row& r : {Row{1572, 1}, Row{1581, 4}, Row{1583, 13}, Row{1591, 14}, Row{1597, 7}}) {
        SCOPED_TRACE(r.key);
        free_coroutines();
        c()[BehaviourActor::flags] = kEventDriven | kInUse | actor_flag::kClockHeldB | (1ull << 35);
        c()[BehaviourActor::behaviour_code] = 0u;
        node_copy(r.key);
        drive(2);
        EXPECT_TRUE(go(func_8004A0B4, {CharacterThread}));
        EXPECT_EQ(c()[BehaviourActor::behaviour_code], r.code);
        EXPECT_TRUE(actor_flag_set(c(), kBit17));
        EXPECT_FALSE(actor_flag_set(c(), actor_flag::kClockHeldB));
        EXPECT_FALSE(actor_flag_set(c(), 1ull << 35));
    }
}

// The actor body walks its row's key (7, then 12 by the first-true list) and ends; the poll
// then gives 1 and the parts it leaves drawn.
TEST_F(BodiesTest, TheActorBodyWalksItsRowsKeyAndEnds) {
    const Actor a = actor(3, 40, 0.0f, 0.0f);
    a[BehaviourActor::descriptor] = uint8_t{2};
    a[BehaviourActor::row] = 2u;
    a[BehaviourActor::motion_result] = int16_t{3};
    set_actor_flags(a, kInUse | kEventDriven);
    poke<int16_t>(ActorKeyTable(rdram) + kKeySetBytes * 1 + kActorKeyOffset, int16_t{7});
    const GuestAddr d = ActorThreads.at(2);
    const uint32_t s = thread_on(d);
    View<ThreadSlot>(rdram, ThreadSlots.at(s))[ThreadSlot::actor] = a.addr();
    const int before = coroutines_started();
    StackFrame local(ctx, 8);
    std::vector<int32_t> polls;
    frames.drive(s, 10);
    frames.each_frame = [&](int) {
        store<int16_t>(rdram, local.addr(0), int16_t{0});
        polls.push_back(run(func_8004A054, {a.addr(), local.addr(0)}));
    };
    EXPECT_TRUE(frames.run(rdram, ctx, func_8004B770, {d}));
    EXPECT_EQ(load<int16_t>(rdram, a[BehaviourActor::node_copy] + RuleNodeCopy::key.offset), 12) << "the chain went on to key 12";
    EXPECT_GT(coroutines_started(), before) << "the nodes' actions ran";
    EXPECT_FALSE(actor_flag_set(a, kInUse));
    EXPECT_FALSE(actor_flag_set(a, kEventDriven));
    EXPECT_EQ(View<BehaviourThread>(rdram, d)[BehaviourThread::running], 0);
    bool stopped = false;
    for (const auto& [record, t] : os.threads) stopped = stopped || (t.arg == d && t.stopped);
    EXPECT_TRUE(stopped);
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.front(), 0) << "busy while it behaves";
    store<int16_t>(rdram, local.addr(0), int16_t{0});
    EXPECT_EQ(run(func_8004A054, {a.addr(), local.addr(0)}), 1);
    EXPECT_EQ(load<int16_t>(rdram, local.addr(0)), 3);
}

TEST_F(BodiesTest, AnActorWhoseRowHoldsNoKeyKeepsItsThread) {
    const Actor a = actor(3, 40, 0.0f, 0.0f);
    a[BehaviourActor::descriptor] = uint8_t{2};
    a[BehaviourActor::row] = 1u;
    set_actor_flags(a, kInUse | kEventDriven);
    poke<int16_t>(ActorKeyTable(rdram) + kActorKeyOffset, int16_t{0});
    const GuestAddr d = ActorThreads.at(2);
    const uint32_t s = thread_on(d);
    View<ThreadSlot>(rdram, ThreadSlots.at(s))[ThreadSlot::actor] = a.addr();
    frames.drive(s, 10);
    EXPECT_TRUE(frames.run(rdram, ctx, func_8004B770, {d}));
    EXPECT_EQ(frames.frames(), 10);
    EXPECT_TRUE(actor_flag_set(a, kInUse));
    EXPECT_EQ(View<BehaviourThread>(rdram, d)[BehaviourThread::running], 1);
}

// ---- the spawn ----------------------------------------------------------------------------

class SpawnTest : public BodiesTest {
protected:
    SpawnTest() {
        for (uint32_t s = 0; s < 8; ++s) slot_actors.push_back(s == 0 ? c() : actor(s, 40, 0.0f, 0.0f));
        for (uint32_t s = 0; s < 8; ++s) slot_actors[s][BehaviourActor::descriptor] = static_cast<uint8_t>(s == 0 ? 0 : s - 1);
        for (const Actor& a : slot_actors) a[BehaviourActor::flags] = uint64_t{0};
        figure = zeroed(kGfxObjectBytes);
        poke<float>(figure + GfxObject::pos(0).offset, 42.0f);
        CharacterLastAction(rdram) = int16_t{3};
        // The game data naming the character tables the spawn rows are read from.
        for (uint32_t t = 0; t < kCharacterTableCount; ++t) poke<uint32_t>(SpawnTablePointerWords + 4 * t, kCharacterTableWords[t].pointer_word);
    }
    // func_80049A00's nine arguments.
    uint32_t spawn(int16_t set, uint8_t table, uint8_t row, int16_t drawn = 2, uint32_t facing = 0, uint32_t variant = 0, uint32_t mode = 9) {
        return static_cast<uint32_t>(run(func_80049A00, {figure, 0x80370000u, int32_t{set}, uint32_t{table}, uint32_t{row}, int32_t{drawn}, facing, variant, mode}));
    }
    std::vector<Actor> slot_actors;
    GuestAddr figure = 0;
};

TEST_F(SpawnTest, SetOneMakesTheRecordTheCharacter) {
    set_actor_flags(slot_actors[0], kInUse);  // the character's own slot is busy
    const int threads = threads_created();
    const uint32_t a = spawn(1, 0, 0, 5, 1, 2, 0x1234);
    ASSERT_EQ(a, slot_actors[1].addr()) << "the first free slot from 1";
    const Actor b(rdram, a);
    EXPECT_EQ(CharacterObject(rdram), a);
    EXPECT_EQ(RequestedAction(rdram), 5);
    EXPECT_EQ(CharacterLastAction(rdram), 0);
    EXPECT_EQ(b[BehaviourActor::sprite_set], 1);
    EXPECT_EQ(b[BehaviourActor::motion_result], 5);
    EXPECT_EQ(b[BehaviourActor::motion_mode], 0x1234u);
    EXPECT_EQ(b[BehaviourActor::world_object], 0u);
    EXPECT_EQ(b[BehaviourActor::x], 42.0f);
    EXPECT_EQ(b[BehaviourActor::flags], kInUse | kEventDriven | actor_flag::kMirrored | (1ull << 6));
    EXPECT_EQ(threads_created(), threads) << "the running character body reacts; no thread";
}

TEST_F(SpawnTest, FacingAndVariantFlags) {
    struct Row {
        uint32_t facing, variant;
        uint64_t flags;
    };
    for (const Row& r : {Row{0, 1, 1ull << 5}, Row{0, 2, 1ull << 6}, Row{7, 3, (1ull << 4) | actor_flag::kMirrored}, Row{0, 0, 0}, Row{0, 4, 0}}) {
        SCOPED_TRACE(r.variant);
        for (const Actor& a : slot_actors) a[BehaviourActor::flags] = uint64_t{0};
        slot_actors[0][BehaviourActor::flags] = actor_flag::kMirrored;  // cleared unless facing
        ASSERT_EQ(spawn(1, 0, 0, 0, r.facing, r.variant), slot_actors[0].addr());
        EXPECT_EQ(slot_actors[0][BehaviourActor::flags], kInUse | kEventDriven | r.flags);
    }
}

// Table 3: each world object of the area whose row word picks it; the last one holds.
TEST_F(SpawnTest, TableThreePicksTheAreasObjects) {
    const auto first = static_cast<uint32_t>(run(func_800298A4, {int32_t{5}, int32_t{1}, int32_t{1}, float_bits(1.0f), float_bits(2.0f)}));
    const auto second = static_cast<uint32_t>(run(func_800298A4, {int32_t{5}, int32_t{1}, int32_t{7}, float_bits(1.0f), float_bits(2.0f)}));
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_EQ(AreaObjectCount(rdram), 2);
    // Row 50: a kind-1 object takes the row word (0 here: not picked), any other kind the row.
    poke<uint32_t>(SpawnObjectRowWords + 4 * 50, 0u);
    poke<uint32_t>(SpawnTablePointerWords + 4 * 3, 0u);  // no reaction key walked
    const uint32_t a = spawn(1, 3, 50);
    ASSERT_NE(a, 0u);
    const Actor b(rdram, a);
    EXPECT_TRUE(actor_flag_set(b, actor_flag::kWorldObjectTarget));
    EXPECT_EQ(b[BehaviourActor::world_object], second) << "the kind-0 object took the row word, 0";
}

// Table 8: each region of the place's side becomes the character's place (the region hit at
// 0x801811B0, its shape given back and its word cleared); without a region list, nothing.
TEST_F(SpawnTest, TableEightGivesTheCharacterItsPlace) {
    region_shapes();
    constexpr uint16_t kSide = 6;
    regions({{0, 0, 9, 9, 0x0100 | (kSide << 2)}, {0, 0, 9, 9, kSide << 2, 3, 0, 0}, {0, 0, 9, 9, 2 << 2, 4, 0, 0}});
    poke<int16_t>(PlaceTable, -1);  // no place: the side code of entry 0
    poke<int16_t>(SpawnPlaceSides, static_cast<int16_t>(kSide));
    poke<uint32_t>(SpawnPlaceHit + RegionHit::shape.offset, 0u);
    const uint32_t heap = free_heap();
    const uint32_t a = spawn(1, 8, 1);
    ASSERT_NE(a, 0u);
    const Actor b(rdram, a);
    EXPECT_EQ(b[BehaviourActor::geometry], SpawnPlaceHit);
    EXPECT_TRUE(actor_flag_set(b, actor_flag::kAtPlace));
    EXPECT_EQ(View<RegionHit>(rdram, SpawnPlaceHit)[RegionHit::index], 1) << "the region of kind 0 and its side, hit as itself";
    EXPECT_EQ(View<RegionHit>(rdram, SpawnPlaceHit)[RegionHit::side], kSide);
    EXPECT_EQ(View<RegionHit>(rdram, SpawnPlaceHit)[RegionHit::shape], 0u) << "the freed shape's word is cleared";
    EXPECT_EQ(free_heap(), heap) << "the shape block was given back";

    // No region list at all: neither the place nor bit 16.
    poke<uint32_t>(kLayerObject + GfxObject::data144.offset, 0u);
    for (const Actor& s : slot_actors) s[BehaviourActor::flags] = uint64_t{0};
    slot_actors[0][BehaviourActor::geometry] = 0u;
    const auto warnings = warning_count();
    ASSERT_EQ(spawn(1, 8, 1), slot_actors[0].addr());
    EXPECT_EQ(slot_actors[0][BehaviourActor::geometry], 0u);
    EXPECT_FALSE(actor_flag_set(slot_actors[0], actor_flag::kAtPlace));
    EXPECT_EQ(warning_count(), warnings) << "an area without regions is not a fault";
}

// Other sets get a thread of their own, with the body of the area.
TEST_F(SpawnTest, OtherSetsGetAThread) {
    struct Row {
        int16_t a1, a2;
        uint32_t entry;
    };
    uint32_t next = 1;  // each spawn takes the next slot, never the character's
    for (const Row& r : {Row{5, 1, kActorEntry}, Row{3, 1, kRaceActorEntry}, Row{3, 24, kFightActorEntry}}) {
        SCOPED_TRACE(r.entry);
        CurrentAreaId.set(rdram, r.a1, r.a2);
        const GuestAddr character = CharacterObject(rdram);
        const uint32_t a = spawn(72, 6, 9);
        ASSERT_EQ(a, slot_actors[next++].addr());
        const Actor b(rdram, a);
        EXPECT_EQ(CharacterObject(rdram), character);
        EXPECT_EQ(b[BehaviourActor::sprite_set], 72);
        EXPECT_EQ(b[BehaviourActor::table], 6u);
        EXPECT_EQ(b[BehaviourActor::row], 9u);
        const GuestAddr d = ActorThreads.at(b[BehaviourActor::descriptor]);
        EXPECT_EQ(View<BehaviourThread>(rdram, d)[BehaviourThread::running], 1);
        uint32_t entry = 0;
        for (const auto& [record, t] : os.threads)
            if (t.arg == d && !t.destroyed) entry = t.entry;
        EXPECT_EQ(entry, r.entry);
    }
}

TEST_F(SpawnTest, NoFreeSlotSpawnsNothing) {
    for (const Actor& a : slot_actors) set_actor_flags(a, kInUse);
    const GuestAddr character = CharacterObject(rdram);
    RequestedAction(rdram) = int16_t{2};
    const int threads = threads_created();
    for (int16_t set : {int16_t{1}, int16_t{72}}) {
        SCOPED_TRACE(set);
        EXPECT_EQ(spawn(set, 8, 1), 0u);
        EXPECT_EQ(CharacterObject(rdram), character);
        EXPECT_EQ(CharacterLastAction(rdram), 3);
        EXPECT_EQ(RequestedAction(rdram), 2);
        EXPECT_EQ(threads_created(), threads);
        for (const Actor& a : slot_actors) EXPECT_EQ(a[BehaviourActor::flags], kInUse);
    }
}

}  // namespace
