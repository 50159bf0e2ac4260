/*
 * Runs the routines that bring the character into the right posture, look or walk towards the
 * attention point and pass the time when idle. Most of them wait for frames, so a test scripts
 * events by frame number in a hook (a request, a moved point, a timer set to 0) and then compares
 * the list of started motions with the expected one. Requests, timers, the last action and the
 * pending keys are globals shared by hook and routine. Posture flags outlast a call, and some
 * tests use what the call before has left.
 */
#include <numbers>
#include <vector>

#include "behaviour/condition_fixture.h"
#include "game/behaviour/action_steps.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/attention_walk.h"
#include "game/behaviour/idle_activity.h"
#include "game/behaviour/key_choice.h"
#include "game/behaviour/postures.h"
#include "game/behaviour/walking.h"

using namespace game;

namespace {

// The posture a motion needs is held from bit 8 of its header attribute: 1 asks for P2 and 2 for
// neither. A motion with no header is taken as needing P1.
constexpr uint16_t kNeedsP2 = 1 << 8, kNeedsNeither = 2 << 8;
constexpr uint16_t kP2Motion = 300, kNeitherMotion = 301;

std::vector<ConditionTest::Motion> posture_motions() {
    std::vector<ConditionTest::Motion> ms = ConditionTest::default_motions();
    // 171 gets the P2 need, so that preparing it has to change posture. The boxed run motion stays
    // on screen for longer, as 64 does in long_look_motions.
    for (auto& m : ms) {
        if (m.id == 171) m.attribute = kNeedsP2;
        if (m.id == kRunMotion) m.boxed = true;
    }
    ms.push_back({kP2Motion, kNeedsP2});
    ms.push_back({kNeitherMotion, kNeedsNeither});
    return ms;
}

// The worker's end of a turn motion flips the facing, as the real one does at the end of 85.
class PostureTest : public ConditionTest {
protected:
    PostureTest() : ConditionTest(posture_motions()) {
        // An empty key set that the tests can reach: while it holds zeros no reaction is pending,
        // and RequestsOnLeaving writes an id into it.
        keys = zeroed(kKeySetBytes);
        PendingKeyTable(rdram) = keys;
    }
    void drive_with_turns(int given, std::function<void(int)> also = nullptr) {
        drive(given, [this, also](int n) {
            // The low 13 bits are the motion number; the bits above are options. The facing flips
            // once per turn: motion 85 can stay on screen after its end, and without the turned
            // mark each further frame would flip it back.
            if ((c()[BehaviourActor::motion] & 0x1FFF) == 85 && actor_flag_set(c(), actor_flag::kAnimationEnded) && !turned) {
                c()[BehaviourActor::flags] = c()[BehaviourActor::flags] ^ actor_flag::kMirrored;
                turned = true;
            }
            // Any other motion on screen makes the next 85 count as a new turn.
            if ((c()[BehaviourActor::motion] & 0x1FFF) != 85) turned = false;
            if (also) also(n);
        });
    }
    bool turned = false;
    uint32_t keys = 0;
};

// Preparing 171 at this place takes a detour through 128, which needs P1, and 169; only then does
// 94 lead from P1 to the P2 that 171 needs. 171 itself is not started by the preparation.
TEST_F(PostureTest, PreparingAMotionAtAPlace) {
    struct Row {
        const char* what;
        int16_t facing_rule;
        std::vector<uint16_t> motions;
    };
    const Row rows[] = {
        {"facing the right way: 128's posture, 128, 169, then 171's", 0, {90, 128, 169, 94}},
        {"facing away: the turn comes with 128's preparation", 1, {85, 90, 128, 169, 94}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Assigning the whole word also drops the posture, the facing and kPlaceTransitionPlayed
        // left by the row before.
        c()[BehaviourActor::flags] = actor_flag::kAtPlace;
        // The third and fourth values come back as the order keys checked below, 40 for the actor
        // and 55 for CharacterStartOrderKey; the fifth is the facing rule.
        c()[BehaviourActor::geometry] = place(3, {0, 0, 40, 55, r.facing_rule, 0, 0});
        c()[BehaviourActor::order_key] = 0u;
        drive_with_turns(100);
        EXPECT_FALSE(go(func_80051804, {CharacterThread, 171, 0}));
        EXPECT_EQ(started, r.motions);
        EXPECT_TRUE(actor_flag_set(c(), kPlaceTransitionPlayed));
        EXPECT_TRUE(actor_flag_set(c(), actor_flag::kPostureP2));
        EXPECT_FALSE(actor_flag_set(c(), actor_flag::kPostureP1));
        EXPECT_EQ(c()[BehaviourActor::order_key], 40u);
        EXPECT_EQ(CharacterStartOrderKey(rdram), 55u);
    }
}

// Each change of posture has one motion of its own, picked by both the old and the new posture,
// and a change from P1 to P2 does not pass through neither. The motion asked for is only prepared,
// so it is missing from the lists.
TEST_F(PostureTest, PostureTransitions) {
    struct Row {
        const char* what;
        uint64_t before;
        uint16_t motion;
        std::vector<uint16_t> motions;
        uint64_t after;
    };
    const uint64_t p1 = actor_flag::kPostureP1, p2 = actor_flag::kPostureP2;
    const Row rows[] = {
        {"P2 from P1: only 94", p1, kP2Motion, {94}, p2},
        {"P2 from neither: only 77", 0, kP2Motion, {77}, p2},
        {"already in P2: nothing", p2, kP2Motion, {}, p2},
        {"P1 from P2: 73", p2, 31, {73}, p1},
        {"P1 from neither: 90", 0, 31, {90}, p1},
        {"neither from P2: 81", p2, kNeitherMotion, {81}, 0},
        {"neither from P1: 69", p1, kNeitherMotion, {69}, 0},
        {"a motion without a header counts as needing P1", 0, 999, {90}, p1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        c()[BehaviourActor::flags] = r.before;
        drive(60);
        EXPECT_FALSE(go(func_80051804, {CharacterThread, int32_t{r.motion}, 0}));
        EXPECT_EQ(started, r.motions);
        EXPECT_EQ(flags() & (p1 | p2), r.after);
    }
    // Back to neutral with no posture: nothing plays and no standing motion starts.
    c()[BehaviourActor::flags] = 0;
    c()[BehaviourActor::motion] = uint16_t{64};
    drive(60);
    // A motion start writes the frame counter here, so the marker surviving the call proves that
    // nothing was started, even a motion with the same number.
    FrameStartStamp(rdram) = 0xFFFFFFFFu;
    EXPECT_FALSE(go(func_8005218C, {CharacterThread, 0}));
    EXPECT_EQ(FrameStartStamp(rdram), 0xFFFFFFFFu);
    EXPECT_EQ(c()[BehaviourActor::motion], 64);
    // From P1: the leaving motion, then the standing motion started.
    c()[BehaviourActor::flags] = p1;
    drive(60);
    EXPECT_FALSE(go(func_8005218C, {CharacterThread, 0}));
    EXPECT_EQ(started, std::vector<uint16_t>{69});
    // The standing motion 31 is already in the actor's motion word at the return, although the
    // list of started motions holds only 69.
    EXPECT_EQ(c()[BehaviourActor::motion], 31);
    EXPECT_EQ(flags() & (p1 | p2), 0u);
    // Standing motions of the postures.
    for (const auto& [f, m] : std::vector<std::pair<uint64_t, int32_t>>{{0, 31}, {p1, 35}, {p2, 39}}) {
        c()[BehaviourActor::flags] = f;
        EXPECT_EQ(run(func_80051700, {CharacterThread}), m);
    }
}

// The look towards the attention point, by the angle from the character's head (90 above its
// feet; the divisor here makes the angle degrees, cut toward zero): 31 ahead, 64 up, 67 up
// behind, 66 behind, 68 down behind, 65 down. Mirrored, the other way round. A point straight
// above the head or level with it takes the game data's replacement (mirrored as well), never a
// zero vector.
TEST_F(PostureTest, LookTowardsTheAttentionPoint) {
    poke<double>(LookAngleDivisor, std::numbers::pi / 180.0);
    // With dx = 0 the vector becomes (-10, 10), which is 135 degrees and gives 67; mirrored it is
    // (10, 10), 45 degrees and 64. With dy = 0 and dx = 10 it is (10, 10) again.
    poke<float>(LookZeroDx, -10.0f);
    poke<float>(LookZeroDy, 10.0f);
    struct Row {
        const char* what;
        float dx, dy;
        bool mirrored;
        int32_t motion;
    };
    const Row rows[] = {
        {"10 degrees: ahead", 100.0f, 17.6f, false, 31},
        {"45", 10.0f, 10.0f, false, 64},
        {"89.5 is cut to 89", 10.0f, 1145.9f, false, 64},
        {"120", -10.0f, 17.32f, false, 67},
        {"185", -100.0f, -8.75f, false, 66},
        {"225", -10.0f, -10.0f, false, 68},
        {"300", 10.0f, -17.32f, false, 65},
        {"350: ahead again", 100.0f, -17.6f, false, 31},
        {"45 mirrored looks at 135", 10.0f, 10.0f, true, 67},
        {"straight above: the replacement dx", 0.0f, 10.0f, false, 67},
        {"straight above, mirrored: the replacement mirrored", 0.0f, 10.0f, true, 64},
        {"level with the head: the replacement dy", 10.0f, 0.0f, false, 64},
    };
    // A position away from the origin makes sure that the angle is taken from the character and
    // not from the absolute coordinates.
    c()[BehaviourActor::x] = 40.0f;
    c()[BehaviourActor::y] = 20.0f;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        c()[BehaviourActor::flags] = r.mirrored ? actor_flag::kMirrored : 0;
        // These two globals hold the attention point; the actor's own position is in its x and y
        // fields. The 90 lifts the origin to the head, so dx and dy are measured from there.
        CharacterPositionX(rdram) = 40.0f + r.dx;
        CharacterPositionY(rdram) = 20.0f + 90.0f + r.dy;
        EXPECT_EQ(run(func_8005151C), r.motion);
    }
}

class AttentionWalkTest : public PostureTest {
protected:
    AttentionWalkTest() {
        // The point lies well beyond the region at x 60 to 70 that the obstacle test sets up.
        CharacterPositionX(rdram) = 500.0f;
        RandomPerMille(rdram) = 0;
        StartMotionVariant(rdram) = uint16_t{0x40};
    }
};

// The request written before the call starts a walk, and the same request written again on frame 3
// turns it into a run, provided parameter 0 is high enough. kRequestDone on frame 8 ends either
// one; mode 3 lasts only while the routine is at work.
TEST_F(AttentionWalkTest, FirstAWalkThenARunOnARenewedRequest) {
    struct Row {
        const char* what;
        int16_t vital;
        std::vector<uint16_t> motions;
    };
    for (const Row& r : {Row{"fit: the renewed request runs", 300, {113, 142, 145}}, Row{"low: it only walks", 50, {110}}}) {
        SCOPED_TRACE(r.what);
        param(0) = r.vital;
        c()[BehaviourActor::motion] = uint16_t{31};
        clear_actor_flags(c(), static_cast<uint32_t>(kRunningFlag));
        RequestedAction(rdram) = kRequestToAttention;
        // A value that is neither the 3 expected on the way nor the 0 at the end, so a hook that
        // never reached frame 2 would show.
        int16_t mode_seen = -1;
        drive_with_turns(200, [&](int n) {
            if (n == 2) mode_seen = CharacterMode(rdram);
            if (n == 3) RequestedAction(rdram) = kRequestToAttention;
            if (n == 8) RequestedAction(rdram) = kRequestDone;
        });
        EXPECT_FALSE(go(func_800527C4, {CharacterThread, 1}));
        EXPECT_EQ(started, r.motions);
        EXPECT_EQ(mode_seen, 3);
        EXPECT_EQ(CharacterMode(rdram), 0);
        EXPECT_EQ(RequestedAction(rdram), kRequestDone);
        EXPECT_FALSE(actor_flag_set(c(), kRunningFlag));
    }
}

TEST_F(AttentionWalkTest, ObstacleAheadStopsARunAfterThreeBumps) {
    regions({{60, -20, 70, 20, kRegionKind2}});
    struct Row {
        uint8_t bumps;
        bool stops_itself;
    };
    for (const Row& r : {Row{3, true}, Row{2, false}}) {
        SCOPED_TRACE(int{r.bumps});
        // The count is set beforehand instead of being built up by real bumps. At 3 the obstacle
        // ends the run before frame 20; at 2 the run goes on until the hook writes kRequestDone on
        // that frame.
        RunBumpCount(rdram) = r.bumps;
        c()[BehaviourActor::motion] = uint16_t{31};
        RequestedAction(rdram) = kRequestToAttention;
        int stop_at = 0;
        drive_with_turns(200, [&](int n) {
            if (n == 2) RequestedAction(rdram) = kRequestToAttention;
            if (n == 20) RequestedAction(rdram) = kRequestDone;
            if (stop_at == 0 && (c()[BehaviourActor::motion] & 0x1FFF) == kRunStopMotion) stop_at = n;
        });
        EXPECT_FALSE(go(func_800527C4, {CharacterThread, 1}));
        EXPECT_EQ(started, (std::vector<uint16_t>{113, 142, 145}));
        EXPECT_EQ(stop_at < 20, r.stops_itself) << stop_at;
        EXPECT_EQ(RequestedAction(rdram), kRequestDone);
    }
}

class IdleTest : public PostureTest {
protected:
    IdleTest() {
        CurrentAreaId.set(rdram, 1, 1);
        // The idle loop lasts as long as this timer, so 1000 leaves the end to the hooks, which
        // set it to 0 on a chosen frame.
        IdleActivityTimer(rdram) = 1000;
        RequestedAction(rdram) = kNoRequest;
        // Marks the completion as already announced; otherwise its key could turn up among the
        // pending keys while the character idles.
        param(39) = int16_t{1};
    }
};

TEST_F(IdleTest, LowVitalRepeatsTheWeakMotion) {
    param(0) = int16_t{50};
    c()[BehaviourActor::motion] = uint16_t{31};
    int shown_112 = 0;
    drive_with_turns(100, [&](int n) {
        if ((c()[BehaviourActor::motion] & 0x1FFF) == kLowVitalIdleMotion) ++shown_112;
        // Another motion put on screen (an event's, say) gives way to 112 again.
        if (n == 20) c()[BehaviourActor::motion] = uint16_t{31};
        if (n == 40) IdleActivityTimer(rdram) = 0;
    });
    EXPECT_FALSE(go(func_80050AC4, {CharacterThread}));
    EXPECT_EQ(started, (std::vector<uint16_t>{112, 112}));
    // Idling ends at about frame 40. The margin of five covers the frames at the start and around
    // frame 20 on which 112 is not on screen.
    EXPECT_GE(shown_112, 35);
    EXPECT_EQ(IdleActivityTimer(rdram), 0);
}

// With command 3 the character first enters P1, hence 90, and then draws from the list: a random
// value of 1 takes the second entry, 65, while 2, the length of the list, falls outside it.
TEST_F(IdleTest, CommandThreeTakesPostureAndListMotions) {
    const uint32_t list = zeroed(4);
    poke<int16_t>(list, 64);
    poke<int16_t>(list + 2, 65);
    poke<uint32_t>(IdleMotionLists, list);
    poke<int32_t>(IdleMotionCounts, 2);
    CharacterLastAction(rdram) = int16_t{3};
    RandomPerMille(rdram) = 1;
    drive_with_turns(100, [&](int n) {
        // A command other than 0 re-arms the timer as the loop leaves; the run-down ends it.
        if (n == 30) {
            IdleActivityTimer(rdram) = 0;
            CharacterLastAction(rdram) = int16_t{0};
        }
    });
    EXPECT_FALSE(go(func_80050AC4, {CharacterThread}));
    EXPECT_EQ(started, (std::vector<uint16_t>{90, 65}));
    EXPECT_TRUE(actor_flag_set(c(), actor_flag::kPostureP1));
    // Outside the list's chance: the standing motion of the posture.
    RandomPerMille(rdram) = 2;
    IdleActivityTimer(rdram) = 1000;
    c()[BehaviourActor::motion] = uint16_t{64};
    CharacterLastAction(rdram) = int16_t{3};
    drive_with_turns(100, [&](int n) {
        if (n == 10) {
            IdleActivityTimer(rdram) = 0;
            CharacterLastAction(rdram) = int16_t{0};
        }
    });
    EXPECT_FALSE(go(func_80050AC4, {CharacterThread}));
    // There is no 90 this time, because P1 is still set from the first call; 35 is the standing
    // motion of that posture.
    EXPECT_EQ(started, std::vector<uint16_t>{35});
}

TEST_F(IdleTest, RequestsOnLeaving) {
    // A request 3 outside the areas that serve it is reset and the timer re-armed.
    CurrentAreaId.set(rdram, 5, 1);
    param(0) = int16_t{50};
    c()[BehaviourActor::motion] = uint16_t{112};
    int rearmed_at = 0;
    drive_with_turns(100, [&](int n) {
        if (n == 5) RequestedAction(rdram) = int16_t{3};
        // The request is also kNoRequest before frame 5, so only later frames count. Written on
        // frame 5, it must be gone by the next hook, on frame 6.
        if (rearmed_at == 0 && n > 5 && RequestedAction(rdram) == kNoRequest) rearmed_at = n;
        if (n == 30) {
            IdleActivityTimer(rdram) = 0;
            CharacterLastAction(rdram) = int16_t{0};
            // Back to a home area together with the timer's end, so that the loop is not left in
            // the area that sends requests back.
            CurrentAreaId.set(rdram, 1, 1);
        }
    });
    EXPECT_FALSE(go(func_80050AC4, {CharacterThread}));
    EXPECT_EQ(rearmed_at, 6);
    // A special reaction pending ends it at once.
    CurrentAreaId.set(rdram, 1, 1);
    // The first id of the pending set. Although the timer stands at 1000, the routine has to set
    // it to 0 and return before waiting for a single frame.
    poke<int16_t>(keys, 1882);
    IdleActivityTimer(rdram) = 1000;
    drive(10);
    EXPECT_FALSE(go(func_80050AC4, {CharacterThread}));
    EXPECT_EQ(IdleActivityTimer(rdram), 0);
    EXPECT_EQ(frames.frames(), 0);
}

// The look motion lasts long here, so that a new look is seen not to wait for its end; the
// standing motion's variants of columns 1-3 (the fixture's table: 1020 + column) have sprites.
std::vector<ConditionTest::Motion> long_look_motions() {
    std::vector<ConditionTest::Motion> ms = ConditionTest::default_motions();
    for (auto& m : ms)
        if (m.id == 64) m.boxed = true;
    for (uint16_t id : {1021, 1022, 1023}) ms.push_back({id});
    return ms;
}

// Built on ConditionTest directly because it needs its own motion table, so it repeats the idle
// setup. The facing flip of PostureTest is not needed, as no row expects a turn.
class IdleLookTest : public ConditionTest {
protected:
    IdleLookTest() : ConditionTest(long_look_motions()) {
        PendingKeyTable(rdram) = zeroed(kKeySetBytes);
        CurrentAreaId.set(rdram, 1, 1);
        IdleActivityTimer(rdram) = 1000;
        RequestedAction(rdram) = kNoRequest;
        param(39) = int16_t{1};
        poke<double>(LookAngleDivisor, std::numbers::pi / 180.0);
    }
    // The attention point 45 degrees up (look 64) or down (65) from the character's head.
    void point(bool up) {
        CharacterPositionX(rdram) = c()[BehaviourActor::x] + 10.0f;
        // An offset of 10 both ways keeps the point off the vertical and off head level, so the
        // replacement vector, which is not set here, does not come into play.
        CharacterPositionY(rdram) = c()[BehaviourActor::y] + 90.0f + (up ? 10.0f : -10.0f);
    }
};

// With command 0 the idle loop looks towards the attention point and, frame by frame, takes a
// new look as soon as the point moves, without waiting for the motion on screen to end; [23] at
// 900 or a parameter 24-26 at 700 gives the standing motion instead, in that condition's variant
// (27 still looks); posture P1 is left first.
TEST_F(IdleLookTest, LooksTowardsTheAttentionPoint) {
    struct Row {
        const char* what;
        uint32_t param;
        int16_t value;
        uint64_t flags;
        std::vector<uint16_t> motions;
    };
    const Row rows[] = {
        {"a look, renewed when the point moves", 23, 0, 0, {64, 65}},
        {"[23] at 900: the standing motion of column 2", 23, 900, 0, {1022}},
        {"parameter 24 at 700: the standing motion of column 1", 24, 700, 0, {1021}},
        {"parameter 26 at 700: the standing motion of column 3", 26, 700, 0, {1023}},
        {"parameter 27 at 700 still looks", 27, 700, 0, {64, 65}},
        {"from posture P1: 69 first", 23, 0, actor_flag::kPostureP1, {69, 64, 65}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Clears the value of the row before; a 900 left in parameter 23 would keep the later rows
        // from looking.
        for (uint32_t k : {23u, 24u, 25u, 26u, 27u}) param(k) = int16_t{0};
        param(r.param) = r.value;
        c()[BehaviourActor::flags] = r.flags;
        // Neither a look nor one of the variants, so the first expected motion really has to be
        // started.
        c()[BehaviourActor::motion] = uint16_t{35};
        IdleActivityTimer(rdram) = 1000;
        point(true);
        int moved_at = 0, second_look_at = 0;
        drive(100, [&](int n) {
            const uint16_t m = c()[BehaviourActor::motion] & 0x1FFF;
            // The point moves down once, on the first frame that shows look 64. The next look, 65,
            // must then appear within two frames although 64 is still far from its end.
            if (moved_at == 0 && m == 64) {
                point(false);
                moved_at = n;
            }
            if (second_look_at == 0 && m == 65) second_look_at = n;
            if (n == 30) IdleActivityTimer(rdram) = 0;
        });
        EXPECT_FALSE(go(func_80050AC4, {CharacterThread}));
        EXPECT_EQ(started, r.motions);
        EXPECT_FALSE(actor_flag_set(c(), actor_flag::kPostureP1));
        // In the rows that take a standing motion 64 never appears, so the point does not move and
        // there is no second look to time.
        if (moved_at != 0) {
            EXPECT_NE(second_look_at, 0);
            EXPECT_LE(second_look_at, moved_at + 2) << "the long look is not waited for";
        }
        EXPECT_EQ(IdleActivityTimer(rdram), 0);
    }
}

}  // namespace
