/*
 * Runs the rule engine on a fake console: it walks a node table by key, picks reactions, starts a
 * node's action on a coroutine and applies the follow-ups. A test describes its table as RuleData,
 * and start() puts it into the ROM segment and builds the buffers, the character and its thread. A
 * walk leaves the node and its results in two shared buffers that later calls read, so it comes
 * before them. Predicates are switches set by the test, and the frame driver notes the actions
 * started.
 */
#include <set>
#include <string>
#include <vector>

#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/rules/rule_engine.h"
#include "game/standins.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler_clients.h"
#include "game/system/thread.h"
#include "game/testing/frame_driver.h"
#include "game/testing/guest_memory.h"
#include "game/world/message_window.h"
#include "rules/rule_test_support.h"

using namespace game;
using game::testing::RuleData;

namespace {

// Test predicates at addresses of no game function; each reads its own switch.
constexpr uint32_t kPredicateBase = 0x80700000u;
constexpr uint32_t kMissingPredicate = 0x80700100u;
// Globals, because the registered predicates are plain functions and cannot reach the fixture. The
// constructor clears them, so no test inherits a switch from another.
bool g_predicate[4];
// One function per N, since a predicate is called by address and gets no argument that would tell
// it which switch to read.
template <int N>
void predicate(uint8_t*, recomp_context* ctx) { set_v0(ctx, g_predicate[N] ? 1 : 0); }
constexpr uint32_t pred(int n) { return kPredicateBase + 4 * static_cast<uint32_t>(n); }

constexpr uint32_t kTableWord = 0x80180630u;  // 46 records in the save image
// Guest address of a key set made by the test: nine 16-bit keys, 18 bytes.
constexpr uint32_t kSetA = 0x80300200u;

// The rule engine on the fake console: the character state from a test segment, a character
// thread whose run-and-wait lasts one frame (broadcast mode), and each action it starts noted.
class RuleEngineTest : public RuleTest {
protected:
    RuleEngineTest() : frames(os, rdram) {
        game::testing::register_function(pred(0), predicate<0>);
        game::testing::register_function(pred(1), predicate<1>);
        game::testing::register_function(pred(2), predicate<2>);
        for (bool& p : g_predicate) p = false;
        standins::reset();
        // The thread system has to be set up before start() creates the character's thread.
        run(Thread_Init);
        run(osCreateMesgQueue_recomp, {BehaviourHandoffQueue, BehaviourHandoffQueueBuffer, 8u});
        BehaviourSyncFlag(rdram) = 0u;
    }
    ~RuleEngineTest() override { standins::reset(); }

    // The segment, the start-up's character state, the buffers and a character on its thread.
    void start(RuleData& data) {
        initialise(data);
        RuleNodeBuffer(rdram) = heap_alloc(rdram, ctx, 18);
        // Room for the three class results of a node, 8 bytes each. The class tests find them at
        // offsets 0, 8 and 16.
        RuleResultBuffer(rdram) = heap_alloc(rdram, ctx, 24);
        const uint32_t c = heap_alloc(rdram, ctx, BehaviourActor::kSize);
        // The heap does not promise zeroed blocks, and a stray bit in the actor could read as the
        // acting flag.
        for (uint32_t off = 0; off < BehaviourActor::kSize; off += 4) poke<uint32_t>(c + off, 0);
        CharacterObject(rdram) = c;
        const auto slot = static_cast<uint32_t>(run(Thread_CreateSimple, {kCharacterEntry, CharacterThread, 13}));
        // The descriptor is filled by hand: slot number at 0, priority at 4, slot address at 0x18.
        // The frame hook below relies on that last word in the coroutine's descriptor.
        poke<uint8_t>(CharacterThread, static_cast<uint8_t>(slot));
        poke<int32_t>(CharacterThread + 4, 13);
        poke<uint32_t>(CharacterThread + 0x18, ThreadSlots.at(slot));
        run(func_80098754, {slot});
        character_slot = slot;
        frames.drive(slot, 1000);
        // Looks once per frame for a coroutine and copies the three arguments it was started with.
        // As an action lasts one frame here, each one is noted exactly once.
        frames.each_frame = [this](int) {
            const uint32_t child = CoroutineThreads(rdram, 0);
            if (child == 0) return;
            const View<ThreadSlot> s(rdram, peek<uint32_t>(child + 0x18));
            actions.push_back({s[ThreadSlot::first_arg], s[ThreadSlot::second_arg], s[ThreadSlot::third_arg]});
        };
    }
    uint32_t character() { return CharacterObject(rdram); }
    // An actor that is not the character, for the rules that treat the two differently. Each call
    // allocates a new actor and thread.
    uint32_t other_actor() {
        const uint32_t a = heap_alloc(rdram, ctx, BehaviourActor::kSize);
        for (uint32_t off = 0; off < BehaviourActor::kSize; off += 4) poke<uint32_t>(a + off, 0);
        // Links the actor to descriptor 1, the ActorThreads entry filled in below.
        poke<uint8_t>(a + BehaviourActor::descriptor.offset, 1);
        const auto slot = static_cast<uint32_t>(run(Thread_CreateSimple, {kActorEntry, ActorThreads.at(1), 13}));
        const View<BehaviourThread> d = ActorThreads(rdram, 1);
        d[BehaviourThread::slot] = static_cast<uint8_t>(slot);
        d[BehaviourThread::priority] = 13;
        d[BehaviourThread::slot_address] = ThreadSlots.at(slot);
        run(func_800C1154, {slot, kSlotQueueCapacity});
        frames.drive(slot, 1000);
        return a;
    }
    int16_t node_key() { return peek<int16_t>(RuleNodeBuffer(rdram)); }
    // Returns the key of the node the walk stopped at, which may differ from the key asked for.
    // The node and its results stay in the buffers for the calls that follow.
    int walk(int16_t key) {
        run(func_80061990, {int32_t{key}, RuleNodeBuffer(rdram).get(), RuleResultBuffer(rdram).get()});
        return node_key();
    }
    uint8_t act_count(int16_t key) { return static_cast<uint8_t>(run(func_80061488, {int32_t{key}})); }
    // Fills the slots after the given keys with 0, so keys of an earlier row cannot linger.
    void set_keys(uint32_t set, const std::vector<int16_t>& keys) {
        uint32_t s = 0;
        for (int16_t k : keys) poke<int16_t>(set + 2 * s++, k);
        for (; s < 9; ++s) poke<int16_t>(set + 2 * s, 0);
    }
    std::vector<int16_t> keys(uint32_t set) {
        std::vector<int16_t> out;
        for (uint32_t s = 0; s < 9; ++s) out.push_back(peek<int16_t>(set + 2 * s));
        return out;
    }

    // The three start arguments of an action's coroutine; compared whole, so a wrong bank fails as
    // clearly as a wrong number.
    struct Action {
        int16_t number, bank, listening;
        bool operator==(const Action&) const = default;
    };
    std::vector<Action> actions;
    uint32_t character_slot = 0;
    game::testing::FrameDriver frames;
};

// Nodes by key (sorted); node i's result is results[3i..3i+2].
RuleData segment(std::vector<RuleData::Node> nodes) {
    RuleData d;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // A result of 0 counts as not given. Node 0 would get 0 anyway, so just a later node that
        // wants to share result 0 cannot say so here.
        if (nodes[i].result == 0) nodes[i].result = static_cast<int16_t>(3 * i);
    }
    d.nodes = nodes;
    d.results.resize(3 * nodes.size());
    return d;
}

TEST_F(RuleEngineTest, WalkStopsWhereAnEntryHoldsOrTheChainEnds) {
    RuleData d = segment({{.key = 7, .follow_up = 0, .walk = 0}, {.key = 9, .follow_up = 0, .walk = 1}, {.key = 11, .follow_up = 0, .walk = 2}, {12, 0}, {1613, 0}, {1614, 0}, {4999, 0}});
    // A node's walk value is the index of its entry, and an entry is a condition with the key to
    // go to when it is false. From 7 with both switches off, entry 0 leads to 9, entry 1 to 11,
    // and entry 2 names key 0, which ends the walk.
    d.walk_entries = {{pred(0), 9}, {pred(1), 11}, {pred(1), 0}};
    // Node 11 is the third node, so its results start at index 6.
    d.results[3 * 2].action = 42;  // node 11's class 0
    start(d);
    struct Row {
        const char* what;
        int16_t from;
        bool p0, p1;
        int16_t menu;
        int16_t stop;
    };
    const std::vector<Row> rows = {
        {"a true entry keeps the walk at the first node", 7, true, false, 0, 7},
        {"false entries move on until a final node", 7, false, false, 0, 11},
        {"a true entry further on", 7, false, true, 0, 9},
        {"a next key of 0 stops", 11, false, false, 0, 11},
        {"a final node stops", 12, false, false, 0, 12},
        {"an absent key is walked as 4999", 8, false, false, 0x10, 4999},
        {"1613 is 1613 without the menu bit", 1613, false, false, 0, 1613},
        {"1613 becomes 1614 with the menu bit", 1613, false, false, 0x10, 1614},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        g_predicate[0] = r.p0;
        g_predicate[1] = r.p1;
        MenuModeFlags(rdram) = r.menu;
        EXPECT_EQ(walk(r.from), r.stop);
    }
    // The result of the node stopped at.
    walk(11);
    // The action is the second 16-bit word of a result, and 42 can come from node 11 alone.
    EXPECT_EQ(peek<int16_t>(RuleResultBuffer(rdram) + 2), 42);
}

// Entries whose false conditions lead round in a circle: the walk stops, with a warning.
TEST_F(RuleEngineTest, ACycleOfFalseEntriesEnds) {
    RuleData d = segment({{.key = 7, .follow_up = 0, .walk = 0}, {.key = 9, .follow_up = 0, .walk = 1}});
    d.walk_entries = {{pred(0), 9}, {pred(0), 7}};
    start(d);
    const auto warnings = warning_count();
    const int stop = walk(7);
    // Either key is accepted, because the number of rounds before the walk gives up decides which
    // one it is.
    EXPECT_TRUE(stop == 7 || stop == 9);
    EXPECT_EQ(warning_count(), warnings + 1);
}

// A predicate address that names no function reads false and is reported once.
TEST_F(RuleEngineTest, AnUnknownPredicateReadsFalse) {
    RuleData d = segment({{.key = 7, .follow_up = 0, .walk = 0}, {9, 0}});
    d.walk_entries = {{kMissingPredicate, 9}};
    // The 0x8000 bit says that another record follows, and a predicate of 0 counts as true. The
    // unknown predicate is passed over and the second record gives 6.
    d.first_true = {{kMissingPredicate, 0x8000 | 5}, {0, 6}};
    start(d);
    const auto warnings = warning_count();
    EXPECT_EQ(walk(7), 9);
    EXPECT_EQ(walk(7), 9);
    EXPECT_EQ(run(func_80060E9C, {0}), 6);
    // Three evaluations, two in walks and one in the first-true list, add one warning between
    // them.
    EXPECT_EQ(warning_count(), warnings + 1);
}

// A set has four general keys in slots 0 to 3, then one slot for each of the parameters 24 to 27.
// The result is the key chosen, and the node buffer shows the node walked to; the two differ for
// an empty set, which returns 0 and walks 4998.
TEST_F(RuleEngineTest, ReactionKeyChoice) {
    RuleData d = segment({{7, 0}, {9, 0}, {30, 0}, {4003, 0}, {4998, 0}, {4999, 0}});
    start(d);
    struct Row {
        const char* what;
        std::vector<int16_t> set;
        uint32_t frame;
        int16_t a, b;
        int16_t p24, p25;
        uint32_t a1;
        int32_t v0;
        int16_t walked;
    };
    // The general choice counts the filled slots and takes the frame counter modulo that count.
    // {0, 7, 0, 9} has two keys, so frame 5 takes the second, 9, and frame 4 the first, 7. Had the
    // empty slots counted, frame 5 would give slot 1, which holds 7. With parameter 25 on top at
    // 800, slot 5 and its key 30 come first, unless a1 is set or that slot is empty.
    const std::vector<Row> rows = {
        {"{0, 7, 0, 9} at frame 5", {0, 7, 0, 9}, 5, 1, 1, 0, 0, 0, 9, 9},
        {"{0, 7, 0, 9} at frame 4", {0, 7, 0, 9}, 4, 1, 1, 0, 0, 0, 7, 7},
        {"an empty set walks 4998", {0, 0, 0, 0}, 4, 1, 1, 0, 0, 0, 0, 4998},
        {"area (10, 7) walks 4000 + the scene's choice", {7}, 4, 10, 7, 0, 0, 0, 4003, 4003},
        {"the top parameter's slot", {7, 0, 0, 0, 0, 30}, 4, 1, 1, 700, 800, 0, 30, 30},
        {"a1 set: the top parameter is not used", {7, 0, 0, 0, 0, 30}, 4, 1, 1, 700, 800, 1, 7, 7},
        {"the top parameter's slot empty: the general keys", {7, 0, 0, 0, 30, 0}, 4, 1, 1, 700, 800, 0, 7, 7},
    };
    // Makes the area (10, 7) row walk 4000 + 3 and ignore its key 7.
    SceneSelection(rdram) = 3;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        set_keys(kSetA, r.set);
        FrameCounter(rdram) = r.frame;
        CurrentAreaId.set(rdram, r.a, r.b);
        set_param(24, r.p24);
        set_param(25, r.p25);
        EXPECT_EQ(run(func_80060440, {kSetA, r.a1}), r.v0);
        EXPECT_EQ(node_key(), r.walked);
    }
}

TEST_F(RuleEngineTest, TopParameter) {
    RuleData d = segment({{7, 0}});
    start(d);
    // 25 and 26 tie at 800, and the lower number wins.
    const int16_t p[] = {700, 800, 800, 650};
    for (uint32_t k = 0; k < 4; ++k) set_param(24 + k, p[k]);
    EXPECT_EQ(run(func_80061D20), 25);
    EXPECT_EQ(run(func_80061E14), 25);
    EXPECT_EQ(run(func_80061F08), 0);
}

// Acting on a node: actCount for the character only, the guarded action chain, the action on
// the coroutine, then the follow-ups unless the node has none or the actor is still acting.
TEST_F(RuleEngineTest, ActingOnANode) {
    // Node 7 points at entry 0 of each follow-up list: the parameter change, the next key and the
    // record. A chain entry with 0x8000 has a successor, and the first true one replaces the
    // node's own action.
    RuleData d = segment({{.key = 7, .follow_up = 1, .action = 11, .chain = 0, .params = 0, .next = 0, .records = 0}, {.key = 8, .follow_up = 0, .action = 12}});
    d.action_chain = {{pred(0), 0x8000 | 21}, {pred(1), 22}};
    d.changes = {{5, 10}};
    // Operation 3 writes 333 into slot 4 of row 0, which is byte 8 of that set.
    d.records = {{kTableWord, 0, 0, 333, 3}};
    d.first_true = {{0, 8}};
    start(d);
    // Read after start(), because the word is a pointer to the table's records.
    const uint32_t set0 = peek<uint32_t>(kTableWord);
    struct Row {
        const char* what;
        bool character;
        bool p0, p1;
        uint8_t follow_up;
        bool acting;
        int16_t action;
        bool follows;
    };
    const std::vector<Row> rows = {
        {"no entry true: the node's action", true, false, false, 1, false, 11, true},
        {"the first entry true, with more set", true, true, true, 1, false, 21, true},
        {"the second entry true", false, false, true, 1, false, 22, true},
        {"no follow-up kind", true, false, false, 0, false, 11, false},
        {"the actor still acting", true, false, false, 1, true, 11, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        g_predicate[0] = r.p0;
        g_predicate[1] = r.p1;
        const uint32_t who = r.character ? character() : other_actor();
        // The character's thread is driven afresh for each of its rows; other_actor() arranges
        // that for its own thread.
        if (r.character) frames.drive(character_slot, 1000);
        poke<uint64_t>(who, r.acting ? actor_flag::kActing : 0);
        walk(7);
        // Offset 10 of the node buffer is the follow-up kind. It is changed in the copy, so it has
        // to come after the walk, which overwrites the buffer.
        poke<uint8_t>(RuleNodeBuffer(rdram) + 10, r.follow_up);
        set_param(5, 100);
        poke<int16_t>(set0 + 8, 0);
        // The count keeps growing over the rows, so each row compares with the value just before
        // its own run.
        const uint8_t count = act_count(7);
        actions.clear();
        EXPECT_FALSE(frames.run(rdram, ctx, func_8006081C, {RuleNodeBuffer(rdram).get(), who}));
        // Key 8 comes from the first-true list. With no follow-up kind, or with the actor still
        // acting, the call returns 0, although the action itself was started in both cases.
        EXPECT_EQ(v0(ctx), r.follows ? 8 : 0);
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0], (Action{r.action, 0, 0}));
        EXPECT_EQ(act_count(7), r.character ? count + 1 : count);
        EXPECT_EQ(param(5), r.follows ? 110 : 100);
        EXPECT_EQ(peek<int16_t>(set0 + 8), r.follows ? 333 : 0);
    }
}

// Sums stay within 0 to 999, and parameter 0 is capped by parameter 28 as well: 290 + 50 would be
// 340 and becomes 300. The number passed is the index of the first change, and -1 means none.
TEST_F(RuleEngineTest, ParameterChanges) {
    RuleData d = segment({{7, 0}});
    // The 0x80 bit on a parameter number means that the next change belongs to the same run, so
    // starting at index 4 adds 3 to parameter 7 and then 4 to parameter 8.
    d.changes = {{0, 50}, {5, -30}, {6, 20}, {34, 25}, {0x80 | 7, 3}, {8, 4}, {50, 9}};
    start(d);
    struct Row {
        const char* what;
        int16_t first;
        uint32_t p;
        int16_t before, after;
    };
    set_param(28, 300);
    const std::vector<Row> rows = {
        {"290 + 50 capped at [28] = 300", 0, 0, 290, 300},
        {"20 - 30 is 0", 1, 5, 20, 0},
        {"990 + 20 is 999", 2, 6, 990, 999},
        {"a run goes on while more is set", 4, 8, 10, 14},
        {"none", -1, 6, 5, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        set_param(r.p, r.before);
        run(func_80061B38, {int32_t{r.first}});
        EXPECT_EQ(param(r.p), r.after);
    }
    EXPECT_EQ(param(7), 3) << "the run's first record";
    CounterPending(rdram) = 100;
    set_param(34, 7);
    // The change for parameter 34 goes to the pending counter, 100 + 25, and the parameter itself
    // keeps its 7.
    run(func_80061B38, {3});
    EXPECT_EQ(CounterPending(rdram), 125);
    EXPECT_EQ(param(34), 7);
    // Parameter 50 lies past the 42 the record holds: nothing is written, with a warning.
    const std::vector<uint8_t> after_record = peek_bytes(CharacterParamsPointer(rdram) + 84, 32);
    const auto warnings = warning_count();
    run(func_80061B38, {6});
    EXPECT_EQ(peek_bytes(CharacterParamsPointer(rdram) + 84, 32), after_record);
    EXPECT_EQ(warning_count(), warnings + 1);
}

// Every operation of an action record, on a set of a character table.
TEST_F(RuleEngineTest, ActionRecordOperations) {
    RuleData d = segment({{5, 0}, {7, 0}, {9, 0}});
    start(d);
    // Row 2 of the table, at 18 bytes a row.
    const uint32_t target = peek<uint32_t>(kTableWord) + 18 * 2;
    struct Row {
        const char* what;
        uint8_t operation;
        int16_t id;
        uint32_t predicate;
        std::vector<int16_t> before, after;
        int flag = 0;  // event flag id set (1) or cleared (-1)
    };
    const std::vector<int16_t> start_keys = {5, 0, 9, 0, 1, 2, 3, 4, 6};
    // Operations 0 to 2 work on the four general slots and 3 to 7 write slots 4 to 8. Nodes exist
    // for 5, 7 and 9 but not for 8, so adding 8 empties the general group and puts it in slot 0.
    // Keep-only clears the other keys in place: {5, 9, 7, 9} becomes {0, 9, 0, 9}, without closing
    // the gaps or dropping the repeat.
    const std::vector<Row> rows = {
        {"add: to the first free slot", 0, 7, 0, start_keys, {5, 7, 9, 0, 1, 2, 3, 4, 6}},
        {"add: already there", 0, 9, 0, start_keys, start_keys},
        {"add: no keyed record replaces the general group", 0, 8, 0, start_keys, {8, 0, 0, 0, 1, 2, 3, 4, 6}},
        {"add: no free slot", 0, 7, 0, {5, 9, 5, 9, 1, 2, 3, 4, 6}, {5, 9, 5, 9, 1, 2, 3, 4, 6}},
        {"remove: the first holding it", 1, 5, 0, {5, 5, 9, 0, 1, 2, 3, 4, 6}, {0, 5, 9, 0, 1, 2, 3, 4, 6}},
        {"keep only", 2, 9, 0, {5, 9, 7, 9, 1, 2, 3, 4, 6}, {0, 9, 0, 9, 1, 2, 3, 4, 6}},
        {"slot 4", 3, 70, 0, start_keys, {5, 0, 9, 0, 70, 2, 3, 4, 6}},
        {"slot 5", 4, 71, 0, start_keys, {5, 0, 9, 0, 1, 71, 3, 4, 6}},
        {"slot 6", 5, 72, 0, start_keys, {5, 0, 9, 0, 1, 2, 72, 4, 6}},
        {"slot 7", 6, 73, 0, start_keys, {5, 0, 9, 0, 1, 2, 3, 73, 6}},
        {"slot 8", 7, 74, 0, start_keys, {5, 0, 9, 0, 1, 2, 3, 4, 74}},
        {"set a flag", 8, 40, 0, start_keys, start_keys, 1},
        {"clear a flag", 9, 41, 0, start_keys, start_keys, -1},
        {"operation 10 does nothing", 10, 75, 0, start_keys, start_keys},
        {"id 0 does nothing", 3, 0, 0, start_keys, start_keys},
        {"a false guard does nothing", 3, 76, pred(0), start_keys, start_keys},
        {"a true guard", 3, 77, pred(1), start_keys, {5, 0, 9, 0, 77, 2, 3, 4, 6}},
    };
    g_predicate[1] = true;
    // Flag 41 is set beforehand, as otherwise the clearing row would pass without doing anything.
    run(func_8005F0DC, {41});
    uint32_t rec = 0x80300400u;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (uint32_t s = 0; s < 9; ++s) poke<int16_t>(target + 2 * s, r.before[s]);
        const View<ActionRecord> a(rdram, rec);
        a[ActionRecord::table_word] = kTableWord;
        a[ActionRecord::row] = uint8_t{2};
        a[ActionRecord::predicate] = r.predicate;
        a[ActionRecord::id] = r.id;
        // The 0x80 bit says that another record follows. It is returned in each row, even when the
        // guard is false, because the caller needs it to go on through the list.
        a[ActionRecord::operation] = static_cast<uint8_t>(0x80 | r.operation);
        EXPECT_EQ(run(func_800620A8, {rec}), 0x80);
        EXPECT_EQ(keys(target), r.after);
        if (r.flag != 0) { EXPECT_EQ(flag(r.id), r.flag > 0); }
    }
}

// Records that would write outside the tables (no table, a word that names none, a row past
// the records allocated) do nothing and still report their more bit.
TEST_F(RuleEngineTest, ActionRecordsWithoutAUsableTargetDoNothing) {
    RuleData d = segment({{5, 0}});
    start(d);
    struct Row {
        const char* what;
        uint32_t word;
        uint8_t row, operation;
        bool warns;
    };
    // A table word of 0 is an accepted way to say "no table" and stays silent. The other two name
    // a target that cannot be right, so they warn. Row 46 is the first one past the 46 records,
    // which are numbered 0 to 45.
    const std::vector<Row> rows = {
        {"no table, add", 0, 0, 0, false},        {"no table, remove", 0, 0, 1, false},
        {"no table, keep only", 0, 0, 2, false},  {"no table, slot 4", 0, 0, 3, false},
        {"a word of no table", 0x80300000u, 0, 3, true}, {"a row past the table", kTableWord, 46, 0, true},
    };
    // Without a target the key slots would be guest words 0-7, which the checked accessors
    // refuse; a word of no table points at a probe word that no write may change.
    poke<uint32_t>(0x80300000u, 0x80300100u);
    // The 18 bytes just behind the last record, where a write to row 46 would land.
    const std::vector<uint8_t> past = peek_bytes(peek<uint32_t>(kTableWord) + 18 * 46, 18);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const View<ActionRecord> a(rdram, 0x80300400u);
        a[ActionRecord::table_word] = r.word;
        a[ActionRecord::row] = r.row;
        a[ActionRecord::predicate] = 0u;
        a[ActionRecord::id] = int16_t{5};
        a[ActionRecord::operation] = static_cast<uint8_t>(0x80 | r.operation);
        const auto warnings = warning_count();
        EXPECT_EQ(run(func_800620A8, {0x80300400u}), 0x80);
        EXPECT_EQ(warning_count(), warnings + (r.warns ? 1 : 0));
        EXPECT_EQ(peek<uint32_t>(0x80300100u), 0u);
        EXPECT_EQ(peek_bytes(peek<uint32_t>(kTableWord) + 18 * 46, 18), past);
    }
}

// The random reaction: the class's result, the row of the random table by the top parameter,
// the entry by [22] and [23], and the class recorded.
TEST_F(RuleEngineTest, RandomReaction) {
    RuleData d = segment({{7, 0}});
    // 135 entries are 9 groups of 3 classes with 5 entries each. The index is 15 x group + 5 x
    // class + entry, so class 1 in group 2 with entry 0 gives 1000 + 30 + 5. Each value carries
    // its index, so a wrong row can be read off the action number.
    for (int16_t i = 0; i < 135; ++i) d.random_reactions.push_back(static_cast<int16_t>(1000 + i));
    // An action of -1 asks for the random table, a positive one is used as it is from bank 0, and
    // -2 starts nothing. Class 0's result gives no next index, which the last check relies on.
    d.results[1] = {.action = -1, .next = 0};
    d.results[2] = {.action = 55};
    d.results[0] = {.action = -2};
    d.first_true = {{0, 9}};
    start(d);
    struct Row {
        const char* what;
        uint32_t cls;
        int16_t p22, p23, p24;
        int16_t action, bank;  // -1: none
    };
    // With every parameter at 0 there is no top one and group 0 is used. Parameter 24 selects
    // group 1 or 2, with 800 already belonging to the higher.
    const std::vector<Row> rows = {
        {"[23] 650, [22] 950: entry 2", 1, 950, 650, 0, 1000 + 5 + 2, 1},
        {"[23] 650, [22] 750: entry 2", 1, 750, 650, 0, 1000 + 5 + 2, 1},
        {"[23] 700: entry 3", 1, 0, 700, 0, 1000 + 5 + 3, 1},
        {"[23] 900: entry 4", 1, 0, 900, 0, 1000 + 5 + 4, 1},
        {"both low: entry 0", 1, 0, 0, 0, 1000 + 5, 1},
        {"top parameter 24 below 800: group 1", 1, 0, 0, 750, 1000 + 15 + 5, 1},
        {"top parameter 24 at 800: group 2", 1, 0, 0, 800, 1000 + 30 + 5, 1},
        {"a result's own action from bank 0", 2, 0, 0, 0, 55, 0},
        {"no action", 0, 0, 0, 0, -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Refreshes the result buffer that the call reads its class result from.
        walk(7);
        set_param(22, r.p22);
        set_param(23, r.p23);
        set_param(24, r.p24);
        actions.clear();
        EXPECT_FALSE(frames.run(rdram, ctx, func_80060ACC, {r.cls, character()}));
        if (r.action < 0) {
            EXPECT_TRUE(actions.empty());
        } else {
            ASSERT_EQ(actions.size(), 1u);
            EXPECT_EQ(actions[0], (Action{r.action, r.bank, 1}));
        }
        // The class is recorded for node 7 even in the row that starts no action.
        EXPECT_EQ(run(func_80061348, {7}), static_cast<int32_t>(r.cls));
    }
    EXPECT_EQ(v0(ctx), 0) << "class 0's result names no next keys";
}

// With the heap full the row's entry is read from the segment itself.
TEST_F(RuleEngineTest, RandomReactionWithTheHeapFull) {
    RuleData d = segment({{7, 0}});
    for (int16_t i = 0; i < 135; ++i) d.random_reactions.push_back(static_cast<int16_t>(2000 + i));
    d.results[1] = {.action = -1};
    start(d);
    walk(7);
    // 900 selects entry 4, so the expected action is 2000 + 5 + 4, the same choice as with a free
    // heap.
    set_param(23, 900);
    std::vector<uint32_t> blocks;
    // The sizes shrink from 1 MB to 36 bytes, so that what the large blocks leave over is taken as
    // well.
    for (uint32_t size : {0x100000u, 0x10000u, 0x1000u, 0x100u, 36u}) {
        for (uint32_t b; (b = heap_alloc(rdram, ctx, size)) != 0;) blocks.push_back(b);
    }
    actions.clear();
    // The coroutine's own descriptor needs a block: one is given back for it.
    heap_release(rdram, ctx, blocks.back());
    EXPECT_FALSE(frames.run(rdram, ctx, func_80060ACC, {1u, character()}));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], (Action{2000 + 5 + 4, 1, 1}));
}

TEST_F(RuleEngineTest, ClassesAndTheClassRecord) {
    RuleData d = segment({{7, 0}});
    start(d);
    // Kinds 1 and 2 are class 0, 3 and 4 are class 1, and any other value tried falls to class 2,
    // including 0 and 200.
    for (auto [kind, cls] : {std::pair{1, 0}, {2, 0}, {3, 1}, {4, 1}, {0, 2}, {5, 2}, {200, 2}}) {
        EXPECT_EQ(run(func_80060E24, {kind}), cls) << kind;
    }
    // The codes are filled in reverse, 2, 1, 0, so a lookup that skipped the table would give a
    // different address. Kind 1 is class 0, whose code 2 means the result at 2 x 8 = 16; kind 4
    // goes through class 1 to 8, and kind 9 through class 2 to 0.
    for (const uint32_t code : {0u, 1u, 2u}) poke<uint32_t>(ResultClassCodes + 4 * code, 2 - code);
    poke<uint32_t>(ResultClassCodes + 12, 1);
    poke<uint32_t>(ResultClassCodes + 16, 0);
    EXPECT_EQ(static_cast<uint32_t>(run(func_80060FB4, {1})), RuleResultBuffer(rdram) + 16);
    EXPECT_EQ(static_cast<uint32_t>(run(func_80060FB4, {4})), RuleResultBuffer(rdram) + 8);
    EXPECT_EQ(static_cast<uint32_t>(run(func_80060FB4, {9})), RuleResultBuffer(rdram) + 0);
    // The pass-through gives the class it was given; in the band 700-899 it draws once.
    set_param(23, 750);
    // This guest word is the state of the random generator, so a change in it shows that a number
    // was drawn.
    const uint32_t seed = peek<uint32_t>(0x800EBEC0u);
    EXPECT_EQ(run(func_80060A04, {1}), 1);
    EXPECT_NE(peek<uint32_t>(0x800EBEC0u), seed);
    const uint32_t drawn = peek<uint32_t>(0x800EBEC0u);
    // Parameter 23 is still in the band, but class 2 leaves the generator untouched.
    EXPECT_EQ(run(func_80060A04, {2}), 2);
    EXPECT_EQ(peek<uint32_t>(0x800EBEC0u), drawn);
}

// A message by id: ids from 10000 come from bank 1; the window opens and queues every string.
TEST_F(RuleEngineTest, MessagesByIdFromBothBanks) {
    RuleData d = segment({{7, 0}});
    // Both messages looked up are the second of their bank, so the lookup has to step over a first
    // one that takes up 4 bytes. The two second messages start with strings of different length, 4
    // and 3 bytes with the closing zero, which gives the offsets of their second strings.
    d.messages0 = {{"A0"}, {"B00", "B1"}};
    d.messages1 = {{"C"}, {"DD", "E"}};
    start(d);
    struct Row {
        int16_t id;
        uint32_t first;  // ROM address of its first string
        uint32_t second;
    };
    auto rom = [](uint32_t v) { return RuleData::rom_of(v); };
    const uint32_t bank0 = RuleData::kBank0Data + RuleData::kBank0TextStart;
    for (const Row& r : {Row{1, rom(bank0 + 4), rom(bank0 + 4 + 4)}, Row{10001, rom(RuleData::kBank1Data + 4), rom(RuleData::kBank1Data + 4 + 3)}}) {
        SCOPED_TRACE(r.id);
        run(func_80031728);
        // An empty ring before each row, so that what is found afterwards was queued by this id.
        for (uint32_t i = 0; i < kMessageRingSize; ++i) MessageTextRing(rdram, i) = 0u;
        run(func_80062678, {int32_t{r.id}});
        EXPECT_NE(run(func_80031AC8), -2) << "the window is open";
        std::vector<uint32_t> queued;
        for (uint32_t i = 0; i < kMessageRingSize; ++i) {
            if (MessageTextRing(rdram, i) != 0) queued.push_back(MessageTextRing(rdram, i));
        }
        EXPECT_EQ(queued, (std::vector<uint32_t>{r.first, r.second}));
    }
}

TEST_F(RuleEngineTest, WorkBlock) {
    RuleData d = segment({{7, 0}});
    start(d);
    // A leftover count shows that the setup call resets it as well as providing the block.
    BehaviourWorkCount(rdram) = 9;
    run(func_80062640);
    EXPECT_EQ(BehaviourWorkCount(rdram), 0);
    EXPECT_NE(BehaviourWorkBlock(rdram), 0u);
    poke<int16_t>(0x80300000u, 1);
    run(func_8006261C, {0x80300000u, 77, 0});
    EXPECT_EQ(peek<int16_t>(0x80300000u), 77);
    // Address 0 means that nobody wants the value. The call must return without storing it, since
    // a write to guest address 0 would be refused.
    run(func_8006261C, {0u, 78, 0});
}

}  // namespace
