/*
 * Checks how action requests are stored, accepted or refused, how the condition values pick
 * motions and states, and how a collapse or a lookup sets up the next area. The three suite names
 * are aliases of one fixture, so they differ in grouping and not in setup. Most tests are tables:
 * each row writes its inputs to emulated memory, calls a routine through run() and compares the
 * result and the globals it touched. Routines that may span frames go through drive() and go(),
 * where a false result means the routine returned and a true one that the frame budget ran out.
 */
#include <vector>

#include "behaviour/condition_fixture.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/entry_modes.h"
#include "game/behaviour/requests.h"
#include "game/behaviour/vitals.h"
#include "game/events/script.h"
#include "game/loops/area_views.h"
#include "game/menus/menu_actor.h"

using namespace game;

namespace {

using RequestsTest = ConditionTest;

TEST_F(RequestsTest, RequestsPostedByArea) {
    struct Row {
        const char* what;
        int16_t a, b;
        bool flag_before;
        int32_t request;
        int16_t action;
        bool flag_after;
    };
    const Row rows[] = {
        {"10 at home: neutral with the special mark", 1, 2, false, 10, 5, true},
        {"10 in area (2, 1) too", 2, 1, false, 10, 5, true},
        {"10 elsewhere: only the neutral request", 5, 1, true, 10, 5, false},
        {"any other request clears the mark", 1, 2, true, 3, 3, false},
        {"stored as 16 bits", 1, 2, true, 0x10006, 6, false},
    };
    // Request 10 is stored as 5 in every area tried, and only the areas (1, 2) and (2, 1) add the
    // mark. The value is cut to its low half before it is stored: 0x10006 becomes 6.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CurrentAreaId.set(rdram, r.a, r.b);
        // Starts at 1, which no row expects, so a request that was never stored shows up.
        RequestedAction(rdram) = int16_t{1};
        if (r.flag_before) set_flags(kSpecialRequestFlag);
        run(func_80055FB8, {r.request});
        EXPECT_EQ(RequestedAction(rdram), r.action);
        EXPECT_EQ((flags() & kSpecialRequestFlag) != 0, r.flag_after);
    }
    // No character: the request is dropped.
    CharacterObject(rdram) = 0u;
    RequestedAction(rdram) = int16_t{7};
    run(func_80055FB8, {3});
    EXPECT_EQ(RequestedAction(rdram), 7);
}

TEST_F(RequestsTest, ConditionTests) {
    struct Row {
        int16_t v0, v1, top;
        int32_t low, low_or_700, low_or_900;
    };
    // The limit is inclusive: 60 is low and 61 is not. A low value gives 1 and is tested before
    // the top parameter, as the row with 50 and 950 shows. Otherwise the result is 24, the index
    // of the parameter that top is written to: 750 is enough for the second routine, while the
    // third needs the higher value.
    for (const Row& r : {Row{300, 300, 0, 0, 0, 0}, Row{60, 300, 0, 1, 1, 1}, Row{300, 60, 0, 1, 1, 1}, Row{61, 61, 750, 0, 24, 0},
                         Row{300, 300, 950, 0, 24, 24}, Row{50, 300, 950, 1, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << r.v0 << " " << r.v1 << " " << r.top);
        param(0) = r.v0;
        param(1) = r.v1;
        param(24) = r.top;
        EXPECT_EQ(run(func_8005618C), r.low);
        EXPECT_EQ(run(func_800560A4), r.low_or_700);
        EXPECT_EQ(run(func_80056118), r.low_or_900);
    }
}

TEST_F(RequestsTest, ReactionMotionsByCondition) {
    struct Row {
        const char* what;
        int16_t v0, v1, p23, p24;
        uint32_t word, switch_on;
        int32_t motion;
    };
    const Row rows[] = {
        {"fit: the walk as itself, with its flag", 300, 300, 0, 0, 113 | 0x4000, 0, 0x4071},
        {"fit: bit 13 is lost", 300, 300, 0, 0, 500 | 0x2000 | 0x8000, 0, static_cast<int16_t>(500 | 0x8000)},
        {"low [0]: the weak walk", 50, 300, 0, 0, 113 | 0x4000, 0, 110},
        {"low [0]: the weak stand", 50, 300, 0, 0, 31, 0, 112},
        {"low [1]: the weak stand", 300, 50, 0, 0, 31, 0, 112},
        {"low: a row's column-0 variant with its flag, bit 13 lost", 50, 300, 0, 0, 200 | 0x8000 | 0x2000, 0, static_cast<int16_t>(1070 | 0x8000)},
        {"low: no row, itself", 50, 300, 0, 0, 777, 0, 777},
        {"[0] = 0, switch on: the collapse", 0, 300, 0, 0, 113, 1, 175},
        {"[0] = 0, switch on, any id", 0, 300, 0, 0, 777 | 0x4000, 1, 175},
        {"[0] = 0, switch off: the lookup goes on", 0, 300, 0, 0, 113, 0, 1000},
        {"[23] at 950: column 2", 300, 300, 950, 0, 35 | 0x4000, 0, 1012 | 0x4000},
        {"[23] at 950: the walk's variant without its flag", 300, 300, 950, 0, 113 | 0x4000, 0, 1002},
        {"[24] at 750: column 1", 300, 300, 0, 750, 35, 0, 1011},
        {"[24] at 750 and [23] at 950: column 2", 300, 300, 950, 750, 35, 0, 1012},
    };
    // A word carries the motion id in its low 13 bits and flags above them. Bit 13 is dropped in
    // the rows that set it, while 0x8000 survives and makes the 16-bit result negative: 500 |
    // 0x8000 comes back as -32268. The collapse wins over any lookup when [0] is 0 and the switch
    // is on. Otherwise low values use column 0, and column 2 beats column 1 when both top
    // parameters are high.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        param(0) = r.v0;
        param(1) = r.v1;
        param(23) = r.p23;
        param(24) = r.p24;
        // The weak walk and the walk's variants come back without the flag, so 113 | 0x4000 gives
        // plain 110 or 1002, yet id 35 keeps it and gives 1012 | 0x4000.
        EXPECT_EQ(run(func_80056E88, {r.word, r.switch_on}), r.motion);
    }
}

TEST_F(RequestsTest, PostureMotionExits) {
    const int32_t exits[14] = {105, 106, 105, 108, 107, 108, 106, 107, 107, 108, 108, 105, 106, 105};
    // The loop overshoots the table on both sides, so 259 and 274 prove that ids outside 260 to
    // 273 pass through unchanged. Inside, the id less 260 is the index: 263 reads exits[3] and
    // gives 108.
    for (int32_t m = 250; m < 285; ++m) EXPECT_EQ(run(func_800574CC, {m}), m >= 260 && m <= 273 ? exits[m - 260] : m) << m;
}

using VitalsTest = ConditionTest;

TEST_F(VitalsTest, ChangesAndState) {
    struct Row {
        const char* what;
        int16_t v0, v1;
        int32_t by0, by1;
        int16_t after0, after1;
        int32_t state;
    };
    const Row rows[] = {
        {"[0] is tested first", 60, 5, 0, 0, 60, 5, 1},
        {"[1] low", 61, 60, 0, 0, 61, 60, 2},
        {"both fit", 61, 61, 0, 0, 61, 61, 0},
        {"a change that leaves 1", 11, 300, -10, 0, 1, 300, 1},
        {"16-bit wrap before the clamp", 100, 300, 0x10000 + 50, 0, 150, 300, 0},
        {"a rise", 50, 300, 20, 5, 70, 305, 0},
    };
    // The state is 1 when [0] is low, 2 when only [1] is low and 0 when both are fit. It is judged
    // after the change: 11 - 10 leaves 1, which is low but not yet a collapse. For the wrap row,
    // 100 + 65586 is 65686, which is 150 in 16 bits.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        param(0) = r.v0;
        param(1) = r.v1;
        drive(5);
        EXPECT_FALSE(go(func_80052508, {CharacterThread, r.by0, r.by1}));
        EXPECT_EQ(param(0), r.after0);
        EXPECT_EQ(param(1), r.after1);
        EXPECT_EQ(v0(ctx), r.state);
        // Without a collapse the routine must return in the same frame, so no frame may have been
        // used.
        EXPECT_EQ(frames.frames(), 0);
        EXPECT_EQ(run(func_8005275C), r.state);
        EXPECT_EQ(run(func_800526C0), r.state);
    }
    // [0] still holds 70 from the last row, so [1] alone decides here. The two readers differ only
    // at this point: one reports zero as -1, the other as merely low.
    param(1) = int16_t{0};
    EXPECT_EQ(run(func_800526C0), -1);
    EXPECT_EQ(run(func_8005275C), 2) << "no zero test";
}

TEST_F(VitalsTest, CollapseAndForcedReturnOnce) {
    struct Row {
        const char* what;
        int16_t v0;
        int32_t by;
    };
    // Reaching 0 by overshoot, reaching it exactly and starting from it must all end alike. 300 -
    // 400 is held at 0 and does not go negative.
    for (const Row& r : {Row{"300 less 400", 300, -400}, Row{"exactly 0", 10, -10}, Row{"already 0", 0, 0}}) {
        SCOPED_TRACE(r.what);
        param(0) = r.v0;
        set_flags(kRaceHopFlag);
        CharacterPlacementMode(rdram) = 0;
        CurrentAreaId.set(rdram, 5, 1);
        EventNumber(rdram) = int16_t{-1};
        int ended = 0, returned = 0, returns = 0;
        // Passes count from 1, so 0 can mean "not seen yet". Putting the area back to (5, 1) after
        // each change lets a second request be noticed, and 400 passes leave room for one well
        // after the wait.
        drive(400, [&](int n) {
            if (ended == 0 && c()[BehaviourActor::motion] == kCollapseMotion && actor_flag_set(c(), actor_flag::kAnimationEnded)) ended = n;
            if (CurrentAreaId.is(rdram, kReturnAreaA, kReturnAreaB)) {
                if (returned == 0) returned = n;
                ++returns;
                CurrentAreaId.set(rdram, 5, 1);
            }
        });
        EXPECT_TRUE(go(func_80052508, {CharacterThread, r.by, 0})) << "it never returns";
        EXPECT_EQ(param(0), 0);
        EXPECT_FALSE(actor_flag_set(c(), kRaceHopFlag));
        EXPECT_EQ(CharacterMode(rdram), 5);
        ASSERT_GT(ended, 0);
        // The wait starts after the pass in which the collapse animation is seen to end, hence the
        // extra 1 on top of the wait itself.
        EXPECT_EQ(returned, ended + kCollapseWaitFrames + 1) << "the change is asked for in the 121st pass";
        EXPECT_EQ(returns, 1) << "and never again";
        EXPECT_EQ(EventNumber(rdram), kReturnEvent);
        EXPECT_EQ(CharacterPlacementMode(rdram), kPlacementReturn);
    }
}

TEST_F(VitalsTest, RequestCheck) {
    const uint32_t object = zeroed(4);
    TargetObject(rdram) = object;
    const uint32_t hit = place(9, {0, 0, 0, 0, 0, 0, 0});
    TargetHotspot(rdram) = hit;
    struct Row {
        const char* what;
        int16_t v0, v1, p24, request, kind, allows_nine;
        int32_t accepted;
        int16_t after;
    };
    const Row rows[] = {
        {"both fit: anything", 300, 300, 0, 3, 0, 0, 1, 3},
        {"object 1 with [0] low", 50, 300, 0, 8, 1, 0, 1, 8},
        {"object 1 with [0] fit", 300, 50, 0, 8, 1, 0, 0, 5},
        {"object 2 with [1] low", 300, 50, 0, 8, 2, 0, 1, 8},
        {"object 2 with [1] fit", 50, 300, 0, 8, 2, 0, 0, 5},
        {"object 24", 50, 300, 0, 8, 24, 0, 1, 8},
        {"another object", 50, 50, 0, 8, 7, 0, 0, 5},
        {"place allows 9", 50, 300, 0, 9, 0, 1, 1, 9},
        {"place refuses 9", 50, 300, 0, 9, 0, 0, 0, 5},
        {"a top parameter at 900 refuses 9", 300, 300, 950, 9, 0, 1, 0, 5},
        {"another request while low", 50, 300, 0, 3, 0, 0, 0, 5},
    };
    // With both values fit and no high top parameter a request passes untouched. Otherwise 8 needs
    // an object that answers the low value: kind 1 for [0], kind 2 for [1]. Request 9 needs a
    // place that allows it. A refusal returns 0 and replaces the request with 5, the neutral one.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        param(0) = r.v0;
        param(1) = r.v1;
        param(24) = r.p24;
        RequestedAction(rdram) = r.request;
        // The check reads the kind from the first halfword of the target object, so one object
        // serves all rows.
        poke<int16_t>(object, r.kind);
        poke<int16_t>(PlaceTable + 16, r.allows_nine);
        EXPECT_EQ(run(func_80051380), r.accepted);
        EXPECT_EQ(RequestedAction(rdram), r.after);
    }
}

using EntryModesTest = ConditionTest;

TEST_F(EntryModesTest, ForcedReturn) {
    // The globals start with values the return must change, so leftovers can't pass for results.
    // 0x0F becoming 0x07 shows that only bit 3 is taken out of the flags.
    AreaTransitionFlags(rdram) = int16_t{0x0F};
    ScriptTally(rdram) = 9u;
    ChoicePageKey(rdram) = int16_t{4};
    CharacterStartMotion(rdram) = int16_t{77};
    NextAreaId.set(rdram, 2, 2);
    run(func_80059D80);
    EXPECT_EQ(EventNumber(rdram), 51);
    EXPECT_TRUE(CurrentAreaId.is(rdram, 11, 23));
    EXPECT_TRUE(NextAreaId.is(rdram, 2, 2)) << "the next area is left alone";
    EXPECT_EQ(AreaTransitionType(rdram), 15);
    EXPECT_EQ(AreaTransitionFlags(rdram), 0x07);
    EXPECT_EQ(TransitionFadeSpeed(rdram), -4.0f);
    EXPECT_EQ(CharacterPlacementMode(rdram), kPlacementReturn);
    EXPECT_EQ(CharacterStartMotion(rdram), 31);
    EXPECT_EQ(ScriptTally(rdram), 0u);
    EXPECT_EQ(ChoicePageKey(rdram), 0);
}

TEST_F(EntryModesTest, ResetAndLookup) {
    // Entries (3, 4) -> 6 and (5, 2) -> 7, then the end mark.
    const uint8_t table[] = {3, 4, 6, 5, 2, 7, 0, 0, 0};
    // Each entry is three bytes, two keys and the entry point, and a zero first key ends the list.
    for (uint32_t i = 0; i < sizeof table; ++i) poke<uint8_t>(EntryPointTable + i, table[i]);
    struct Row {
        const char* what;
        bool lookup;
        uint32_t k1, k2;
        uint8_t before, after;
        int16_t entry;
    };
    const Row rows[] = {
        {"reset from 1", false, 0, 0, 1, 0, -1},
        {"reset keeps 0xFE", false, 0, 0, 0xFE, 0xFE, -1},
        {"a failed lookup keeps 0xFE", true, 3, 5, 0xFE, 0xFE, -1},
        {"a failed lookup resets 1", true, 9, 9, 1, 0, -1},
        {"a key wider than a byte matches nothing", true, 0x105, 2, 0xFE, 0xFE, -1},
        {"a match sets 1 even over 0xFE", true, 5, 2, 0xFE, 1, 7},
        {"the first match", true, 3, 4, 0, 1, 6},
    };
    // Key 0x105 would match the entry (5, 2) if it were cut to a byte, so this row proves the
    // whole key is compared. A miss acts as the plain reset, which turns 1 into 0 but leaves 0xFE;
    // a match writes 1 over either.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CharacterPlacementMode(rdram) = r.before;
        CharacterStartMotion(rdram) = int16_t{77};
        // -1 and 0xAA are marks that must survive a reset or a miss, since only a match may write
        // the two entry fields.
        AreaEntryIndex(rdram) = int16_t{-1};
        CharacterEntryPoint(rdram) = uint8_t{0xAA};
        if (r.lookup) run(func_80059C3C, {r.k1, r.k2});
        else run(func_80059D48);
        EXPECT_EQ(CharacterPlacementMode(rdram), r.after);
        EXPECT_EQ(CharacterStartMotion(rdram), 31);
        EXPECT_EQ(AreaEntryIndex(rdram), r.entry);
        if (r.entry >= 0) EXPECT_EQ(CharacterEntryPoint(rdram), r.entry);
        else EXPECT_EQ(CharacterEntryPoint(rdram), 0xAA);
    }
    // An empty table: the reset.
    poke<uint8_t>(EntryPointTable, 0);
    CharacterPlacementMode(rdram) = 1;
    run(func_80059C3C, {3, 4});
    EXPECT_EQ(CharacterPlacementMode(rdram), 0);
}

}  // namespace
