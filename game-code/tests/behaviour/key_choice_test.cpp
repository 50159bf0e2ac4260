#include <vector>

#include "behaviour/condition_fixture.h"
#include "game/behaviour/key_choice.h"
#include "game/rules/event_flags.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

class KeyChoiceTest : public ConditionTest {
protected:
    KeyChoiceTest() {
        for (const auto& [word, records] : std::vector<std::pair<Global<uint32_t>, uint32_t>>{
                 {IdleKeyTable, 17}, {TopParameterKeyTable, 4}, {ObjectKeyTable, 47}, {PendingKeyTable, 20}, {RequestKeyTable, 2},
                 {PlaceKeyTable, 46}, {ConditionKeyTable, 3}, {ClassKeyTable, 3}, {PeriodKeyTable, 8}}) {
            word(rdram) = zeroed(kKeySetBytes * records);
        }
        out = zeroed(12);
        poke<uint8_t>(CompletionFlagList, 0xFF);
        param(39) = int16_t{1};  // completion already announced
    }
    struct Answer {
        uint32_t record, table, index;
        int32_t forced;
        bool operator==(const Answer&) const = default;
    };
    Answer choose() {
        const int32_t forced = run(func_80054690, {out, out + 4, out + 8});
        return {peek<uint32_t>(out), peek<uint32_t>(out + 4), peek<uint32_t>(out + 8), forced};
    }
    static Answer of(uint32_t table, uint32_t index, int32_t forced = 0) { return {table + kKeySetBytes * index, table, index, forced}; }
    uint32_t out = 0;
};

TEST_F(KeyChoiceTest, PrioritiesInOrder) {
    const uint32_t object = zeroed(WorldObject::kSize);
    c()[BehaviourActor::world_object] = object;
    struct Row {
        const char* what;
        int16_t a, b;
        uint64_t flags;
        int16_t kind, v0, v1, v2, top;
        Global<uint32_t> table;
        uint32_t index;
        int32_t forced;
        uint64_t left;  // flags still set after the choice
    };
    const Row rows[] = {
        {"the request comes before the period keys", 5, 1, 0x1000 | 0x40000000, 0, 300, 300, 0, 0, RequestKeyTable, 0, 0, 0x40000000},
        {"then the period keys", 5, 1, 0x40000000, 0, 300, 300, 0, 0, PeriodKeyTable, 3, 0, 0},
        {"the class request", 5, 1, 0x2000, 0, 300, 300, 0, 0, ClassKeyTable, 2, 0, 0},
        {"kind 16 outside the home areas: 45", 5, 1, 0x8000, 16, 300, 300, 0, 0, ObjectKeyTable, 45, 0, 0x8000},
        {"kind 16 at home: 16", 1, 2, 0x8000, 16, 300, 300, 0, 0, ObjectKeyTable, 16, 0, 0x8000},
        {"kind 5 outside: 43", 5, 1, 0x8000, 5, 300, 300, 0, 0, ObjectKeyTable, 43, 0, 0x8000},
        {"kind 32 outside: 44", 5, 1, 0x8000, 32, 300, 300, 0, 0, ObjectKeyTable, 44, 0, 0x8000},
        {"kind 7 anywhere", 5, 1, 0x8000, 7, 300, 300, 0, 0, ObjectKeyTable, 7, 0, 0x8000},
        {"[0] = 60 even with [2] = 950", 5, 1, 0, 0, 60, 300, 950, 0, ConditionKeyTable, 0, 0, 0},
        {"[1] low", 5, 1, 0, 0, 61, 60, 950, 0, ConditionKeyTable, 1, 0, 0},
        {"[2] above 899", 5, 1, 0, 0, 61, 61, 900, 0, ConditionKeyTable, 2, 0, 0},
        {"a top parameter at 900: forced", 5, 1, 0, 0, 300, 300, 0, 950, TopParameterKeyTable, 1, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CurrentAreaId.set(rdram, r.a, r.b);
        c()[BehaviourActor::flags] = r.flags;
        poke<int16_t>(object + WorldObject::kind.offset, r.kind);
        param(0) = r.v0;
        param(1) = r.v1;
        param(2) = r.v2;
        param(25) = r.top;
        param(30) = int16_t{3};
        EXPECT_EQ(choose(), of(r.table(rdram), r.index, r.forced));
        EXPECT_EQ(flags(), r.left);
    }
    // Area (10, 7): nothing, forced.
    CurrentAreaId.set(rdram, 10, 7);
    EXPECT_EQ(choose(), (Answer{0, 0, 0, 1}));
}

TEST_F(KeyChoiceTest, PlaceRecordAndIdleIndex) {
    CurrentAreaId.set(rdram, 4, 2);
    c()[BehaviourActor::geometry] = place(6, {12, 0, 0, 0, 0, 0, 0});
    set_flags(actor_flag::kAtPlace);
    EXPECT_EQ(choose(), of(PlaceKeyTable(rdram), 12));
    EXPECT_TRUE(actor_flag_set(c(), actor_flag::kAtPlace)) << "the place stays";
    // The idle choice takes the pending idle index first and consumes it.
    c()[BehaviourActor::flags] = 0x20000;
    c()[BehaviourActor::behaviour_code] = 6u;
    EXPECT_EQ(choose(), of(IdleKeyTable(rdram), 5));
    EXPECT_EQ(c()[BehaviourActor::behaviour_code], 0u);
    EXPECT_EQ(flags(), 0u);
}

TEST_F(KeyChoiceTest, PeriodClock) {
    struct Row {
        const char* what;
        int16_t clock, period;
        bool keys;
        int16_t clock_after, period_after;
        bool waiting;
    };
    const Row rows[] = {
        {"28800 restarts at 3600, in period 1", 28800, 5, true, 3600, 1, true},
        {"a negative clock too", -4, 5, false, 3600, 1, false},
        {"3599 in period 0: nothing", 3599, 0, true, 3599, 0, false},
        {"7200 begins period 2", 7200, 1, true, 7200, 2, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CurrentAreaId.set(rdram, 1, 1);
        c()[BehaviourActor::flags] = 0;
        param(31) = r.clock;
        param(30) = r.period;
        for (uint32_t p = 0; p < 8; ++p) poke<int16_t>(PeriodKeyTable(rdram) + kKeySetBytes * p, r.keys ? int16_t{500} : int16_t{0});
        EXPECT_EQ(run(func_80055148), 0);
        EXPECT_EQ(param(31), r.clock_after);
        EXPECT_EQ(param(30), r.period_after);
        EXPECT_EQ(actor_flag_set(c(), kPeriodWaitingHigh), r.waiting);
    }
    // The waiting keys come when the character has idled 120 frames past its period.
    IdleActivityTimer(rdram) = 300 - 121;
    EXPECT_EQ(run(func_80055148), 1);
    EXPECT_EQ(IdleActivityTimer(rdram), 0);
    EXPECT_FALSE(actor_flag_set(c(), kPeriodWaitingHigh));
    EXPECT_TRUE(actor_flag_set(c(), 0x40000000));
}

TEST_F(KeyChoiceTest, CompletionKeyComesOnce) {
    param(39) = int16_t{0};
    const uint32_t flag = 12;
    poke<uint8_t>(CompletionFlagList, static_cast<uint8_t>(flag));
    poke<uint8_t>(CompletionFlagList + 1, 0xFF);
    run(func_8005F0DC, {flag});
    const uint32_t r = PendingKeyTable(rdram);
    struct Row {
        const char* what;
        int16_t a, b, command;
    };
    // Outside the home areas, in area (3, n) or after a command 3: nothing, keys or not.
    for (const Row& row : {Row{"outside", 5, 1, 0}, Row{"area (3, 1)", 3, 1, 0}, Row{"command 3", 1, 1, 3}}) {
        SCOPED_TRACE(row.what);
        CurrentAreaId.set(rdram, row.a, row.b);
        CharacterLastAction(rdram) = row.command;
        EXPECT_EQ(run(func_80057960), 0);
        EXPECT_EQ(peek<int16_t>(r), 0);
    }
    CurrentAreaId.set(rdram, 1, 1);
    CharacterLastAction(rdram) = int16_t{0};
    EXPECT_EQ(static_cast<uint32_t>(run(func_80057960)), r);
    EXPECT_EQ(peek<int16_t>(r), kCompletionKey);
    EXPECT_EQ(param(39), 1);
    EXPECT_EQ(choose(), (Answer{r, r, 0, 1})) << "the milestone comes first";
    // Taken and removed: it never comes again.
    poke<int16_t>(r, 0);
    EXPECT_EQ(run(func_80057960), 0);
    EXPECT_EQ(peek<int16_t>(r), 0);
    // 1684 fades while GameStateFlags bit 0x4000 is set.
    poke<int16_t>(r, kFadingMilestoneKey);
    GameStateFlags(rdram) = int16_t{0x4000};
    EXPECT_EQ(run(func_80057960), 0);
    EXPECT_EQ(peek<int16_t>(r), 0);
}

TEST_F(KeyChoiceTest, PairComparisonsAndWeightedDraws) {
    // Rows i: id i against id 10 + i, parameters 3 + i against 12 + i.
    for (uint32_t i = 0; i < 7; ++i) {
        for (uint32_t k = 0; k < 4; ++k) poke<int32_t>(ParamPairTable + 16 * i + 4 * k, static_cast<int32_t>(k == 0 ? i : k == 1 ? 3 + i : k == 2 ? 10 + i : 12 + i));
        poke<int32_t>(PairRankWeights + 4 * i, 10);
        poke<int32_t>(InterestRankWeights + 4 * i, static_cast<int32_t>(1 + i));
    }
    const uint32_t list = zeroed(28);
    for (uint32_t fc : {0u, 2u, 13u}) {
        SCOPED_TRACE(fc);
        FrameCounter(rdram) = fc;
        EXPECT_EQ(run(func_80055CC4, {list}), static_cast<int32_t>((fc >> 1) % 7)) << "ties to A";
    }
    // Only B of row 4 is above A, and enabled.
    param(16) = int16_t{250};
    poke<int32_t>(PairIdEnabled + 4 * 14, 1);
    EXPECT_EQ(run(func_80055E40, {0u, 200}), 14);
    EXPECT_EQ(run(func_80055E40, {0u, 251}), 0);
    // Four interests 500, 500, 300, 0 take ranks 0, 0, 1 (weights 1, 1, 2): 50 + 50 + 60.
    for (uint32_t k = 0; k < 12; ++k) param(k) = int16_t{0};
    param(3) = int16_t{500};
    param(5) = int16_t{500};
    param(8) = int16_t{300};
    struct Draw {
        int32_t random, id;
    };
    for (const Draw& d : {Draw{0, 0}, Draw{49, 0}, Draw{50, 1}, Draw{99, 1}, Draw{100, 2}, Draw{159, 2}, Draw{160, 0}}) {
        SCOPED_TRACE(d.random);
        RandomPerMille(rdram) = d.random;
        const int32_t id = run(func_80055498, {list});
        EXPECT_EQ(id, d.id);
    }
    // A sum past 16 bits makes a negative weight: the draw runs past the end and takes the last
    // record, which after the sort is that interest (id 0).
    param(3) = int16_t{20000};
    param(4) = int16_t{20000};
    param(5) = int16_t{0};
    param(8) = int16_t{0};
    RandomPerMille(rdram) = 0;
    EXPECT_EQ(run(func_80055498, {list}), 0);
}

// The class by the character's last answer: 1 or 2 take record 0, 3 or 4 record 1, any other
// answer record 2. The class request comes first and leaves the class by answer for the next call.
TEST_F(KeyChoiceTest, ClassByTheLastAnswer) {
    struct Row {
        uint8_t answer;
        uint32_t index;
    };
    for (const Row& r : {Row{0, 2}, Row{1, 0}, Row{2, 0}, Row{3, 1}, Row{4, 1}, Row{5, 2}, Row{11, 2}}) {
        SCOPED_TRACE(int{r.answer});
        c()[BehaviourActor::flags] = 0x4000;
        c()[BehaviourActor::action] = r.answer;
        EXPECT_EQ(choose(), of(ClassKeyTable(rdram), r.index));
        EXPECT_EQ(flags(), 0u) << "consumed";
    }
    c()[BehaviourActor::flags] = 0x2000 | 0x4000;
    c()[BehaviourActor::action] = uint8_t{3};
    EXPECT_EQ(choose(), of(ClassKeyTable(rdram), 2));
    EXPECT_EQ(flags(), 0x4000u);
    EXPECT_EQ(choose(), of(ClassKeyTable(rdram), 1));
    EXPECT_EQ(flags(), 0u);
}

// The weighted draw among the seven pair winners: sorted largest first, weighted by rank (equal
// values share a rank), drawn by RandomPerMille; with nothing to weigh the first winner; with a
// weight past 16 bits the draw runs past every record and takes the last.
TEST_F(KeyChoiceTest, WeightedDrawOfThePairWinners) {
    // Row i: id 20 + i (parameter 3 + i) against id 30 + i (parameter 12 + i).
    for (uint32_t i = 0; i < 7; ++i) {
        const int32_t row[4] = {static_cast<int32_t>(20 + i), static_cast<int32_t>(3 + i), static_cast<int32_t>(30 + i),
                                static_cast<int32_t>(12 + i)};
        for (uint32_t k = 0; k < 4; ++k) poke<int32_t>(ParamPairTable + 16 * i + 4 * k, row[k]);
    }
    const int32_t weights[7] = {5, 10, 20, 40, 40, 40, 40};
    for (uint32_t i = 0; i < 7; ++i) poke<int32_t>(PairRankWeights + 4 * i, weights[i]);
    const uint32_t list = zeroed(28);
    auto draw = [&](int32_t random) {
        RandomPerMille(rdram) = random;
        return run(func_80055870, {list});
    };
    // Winners 20: 100, 31: 300, 22: 200 (a tie goes to A), 23: 200, the rest 0. Sorted 31, 22,
    // 23, 20 at ranks 0, 1, 1, 2: 150, 200, 200 and 200 of 750.
    param(3) = int16_t{100};
    param(13) = int16_t{300};
    param(5) = int16_t{200};
    param(14) = int16_t{200};
    param(6) = int16_t{200};
    struct Draw {
        int32_t random, id;
    };
    for (const Draw& d : {Draw{0, 31}, Draw{149, 31}, Draw{150, 22}, Draw{349, 22}, Draw{350, 23}, Draw{549, 23}, Draw{550, 20},
                          Draw{749, 20}, Draw{750, 31}}) {
        SCOPED_TRACE(d.random);
        EXPECT_EQ(draw(d.random), d.id);
    }
    // Nothing to weigh: the first winner, whatever the random value.
    for (uint32_t k = 0; k < 42; ++k) param(k) = int16_t{0};
    EXPECT_EQ(draw(2), 20);
    // 20000 x 5 wraps to a negative weight: the last record (id 26).
    param(3) = int16_t{20000};
    EXPECT_EQ(draw(0), 26);
}

}  // namespace
