/*
 * Runs the racing routines frame by frame in emulated memory and checks where the character and
 * the opponent stand, which motions start and how an ended thread is left. The fixture pins the
 * race constants, the random number and the area, so step sizes come out exact. For the character,
 * drive() sets a frame budget and a callback and go() then runs the thread; the opponent test
 * drives its own slot through frames instead. A true result from go() means the budget ran out
 * before the routine returned.
 */
#include <vector>

#include "behaviour/condition_fixture.h"
#include "game/behaviour/race.h"
#include "game/rules/event_flags.h"

using namespace game;

namespace {

std::vector<ConditionTest::Motion> race_motions() {
    // The defaults are copied before the race walk is added, so the shared set stays as it was for
    // the other suites.
    std::vector<ConditionTest::Motion> ms = ConditionTest::default_motions();
    ms.push_back({kRaceWalkReaction, 0, false, 40});
    return ms;
}

class RaceTest : public ConditionTest {
protected:
    RaceTest() : ConditionTest(race_motions()) {
        // Race constants: speed divisor 100 (so [6] = 900 steps 10 a frame), no surge shape.
        for (GuestAddr at : {RaceConstants::kOpponentPhaseFactor, RaceConstants::kOpponentAmplitude, RaceConstants::kPhaseFactor,
                             RaceConstants::kHopPhaseFactor})
            poke<double>(at, 0.0);
        poke<double>(RaceConstants::kOpponentSurgeEnd, 60.0);
        poke<double>(RaceConstants::kSurgeEnd, 60.0);
        poke<double>(RaceConstants::kSpeedDivisor, 100.0);
        poke<double>(RaceConstants::kSurgeDivisor, 1000.0);
        poke<float>(RaceConstants::kTiredScroll, 0.5f);
        opponent = actor(1, 40, 0.0f, 0.0f);
        OpponentObject(rdram) = opponent.addr();
        // 900 / 100 is 9, one less than the 10 a frame the tests see, so a change to [6] or to the
        // divisor shifts the expected positions below.
        param(6) = int16_t{900};
        param(7) = int16_t{0};
        RandomPerMille(rdram) = 0;
        CurrentAreaId.set(rdram, 3, 1);
    }
    bool won() { return run(func_8005F064, {kRaceWonFlag}) != 0; }
    Actor opponent{rdram, 0};
};

TEST_F(RaceTest, TheLineIsTakenOnce) {
    struct Row {
        const char* what;
        float opponent_x;
        bool won;
    };
    // From 900 at 10 a frame the character is on 960 after six steps. An opponent at 959.9 leaves
    // it the win, while one at exactly 960.0 takes it away, so the line itself counts as reached.
    for (const Row& r : {Row{"959.9 is still short of the line", 959.9f, true}, Row{"960.0 is on it", 960.0f, false}}) {
        SCOPED_TRACE(r.what);
        run(func_8005F0DC, {kRaceWonFlag});  // the race clears it first
        c()[BehaviourActor::x] = 900.0f;
        // Bit 33 gives the high word something to lose; without it the later check of flags() >>
        // 32 could pass with nothing cleared. The flags and the running byte are set for each row
        // because the first row ends the thread.
        c()[BehaviourActor::flags] = kRunnerReady | actor_flag::kInUse | actor_flag::kActive | (1ull << 33);
        View<BehaviourThread>(rdram, CharacterThread)[BehaviourThread::running] = uint8_t{1};
        std::vector<float> xs;
        drive(100, [&](int) {
            xs.push_back(c()[BehaviourActor::x]);
            // The opponent stands at the line's edge (a standing opponent never surges).
            opponent[BehaviourActor::x] = r.opponent_x;
        });
        EXPECT_TRUE(go(func_80057E00, {CharacterThread})) << "the ended thread only waits";
        EXPECT_EQ(won(), r.won);
        ASSERT_GE(xs.size(), 11u);
        EXPECT_EQ(xs[1] - xs[0], 10.0f) << "the base step";
        EXPECT_EQ(started.front(), kRaceWalkReaction);
        // Past 1000 the thread ends: in use, ready and the high word cleared, not running.
        EXPECT_GE(c()[BehaviourActor::x], kRaceEnd);
        EXPECT_EQ(flags() & (actor_flag::kInUse | kRunnerReady), 0u);
        EXPECT_EQ(flags() >> 32, 0u);
        EXPECT_TRUE(actor_flag_set(c(), actor_flag::kActive));
        EXPECT_EQ(View<BehaviourThread>(rdram, CharacterThread)[BehaviourThread::running], 0);
    }
}

TEST_F(RaceTest, ATiredRacerStops) {
    // 61 is one above the 60 that the vitals tests count as low, so the racer starts out fit.
    param(0) = int16_t{61};
    c()[BehaviourActor::x] = 100.0f;
    c()[BehaviourActor::flags] = kRunnerReady;
    AreaLayerShift(rdram) = 800.0f;
    std::vector<float> xs;
    // Sixty samples show that the racer stays put: 100 + 10 = 110 is reached in one step, and both
    // xs[10] and the last sample still hold it.
    drive(60, [&](int) { xs.push_back(c()[BehaviourActor::x]); });
    EXPECT_TRUE(go(func_80057E00, {CharacterThread}));
    EXPECT_EQ(started, (std::vector<uint16_t>{kRaceTiredMotion})) << "the walk gave way to 109 in the same frame";
    EXPECT_EQ(c()[BehaviourActor::motion], kRaceTiredMotion);
    EXPECT_EQ(xs.back(), 110.0f) << "one step, then no more";
    EXPECT_EQ(xs[10], 110.0f);
    EXPECT_FALSE(won());
}

TEST_F(RaceTest, WaitsForTheReadyFlagAndTheHeldStates) {
    c()[BehaviourActor::x] = 0.0f;
    c()[BehaviourActor::flags] = 0;
    GameStateFlags(rdram) = int16_t{0x400};
    int ready_at = 0, free_at = 0;
    std::vector<float> xs;
    // Passes count from 1 and x is sampled before the flags change, so xs[n - 1] belongs to pass
    // n. The ready flag comes in pass 5 but the held state lasts until pass 10: xs[9] is still 0
    // and xs[10], from pass 11, is 10.
    drive(30, [&](int n) {
        xs.push_back(c()[BehaviourActor::x]);
        if (n == 5) {
            set_flags(kRunnerReady);
            ready_at = n;
        }
        if (n == 10) {
            GameStateFlags(rdram) = int16_t{0};
            free_at = n;
        }
    });
    EXPECT_TRUE(go(func_80057E00, {CharacterThread}));
    ASSERT_EQ(xs.size(), 30u);
    EXPECT_EQ(xs[free_at - 1], 0.0f) << "no step while waiting";
    EXPECT_EQ(xs[free_at], 10.0f) << "the first step right after the held states";
    EXPECT_GT(ready_at, 0);
}

TEST_F(RaceTest, TheOpponentRunsAndEndsPastTheEnd) {
    const uint32_t d = ActorThreads.at(0);
    const uint32_t s = thread_on(d);
    View<ThreadSlot>(rdram, ThreadSlots.at(s))[ThreadSlot::actor] = opponent.addr();
    // Cleared first so that the later comparison proves the routine itself stored the opponent's
    // address.
    OpponentObject(rdram) = 0u;
    opponent[BehaviourActor::x] = 990.0f;
    opponent[BehaviourActor::flags] = kRunnerReady | actor_flag::kInUse | actor_flag::kActive;
    c()[BehaviourActor::x] = 0.0f;
    std::vector<float> xs;
    frames.drive(s, 30);
    frames.each_frame = [&](int) { xs.push_back(opponent[BehaviourActor::x]); };
    EXPECT_TRUE(frames.run(rdram, ctx, func_80057AB8, {d}));
    EXPECT_EQ(OpponentObject(rdram), opponent.addr());
    ASSERT_GE(xs.size(), 3u);
    EXPECT_EQ(xs[2] - xs[1], 1.5f) << "the plain step";
    EXPECT_GE(opponent[BehaviourActor::x], kRaceEnd);
    // From 990, seven steps of 1.5 give 1000.5, the first position past 1000. One more step would
    // give 1002 and break the upper bound.
    EXPECT_LT(opponent[BehaviourActor::x], kRaceEnd + 1.5f) << "it ended at the first frame past the end";
    EXPECT_EQ(opponent[BehaviourActor::flags] & (actor_flag::kInUse | kRunnerReady), 0u);
}

}  // namespace
