/*
 * Checks the character's single actions, such as tripping, ending a run, recoiling, turning and
 * waiting, and then the walking routine that combines gaits to reach a target. StepsTest prepares
 * a side-exit list and a pending-key block that the routines read through globals. WalkingTest
 * adds the movement itself: its frame callback shifts x according to the current motion, so the
 * routine under test sees the character advance. The order of started motions is the main
 * evidence, next to the final position and flags.
 */
#include <vector>

#include "behaviour/condition_fixture.h"
#include "game/behaviour/action_steps.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/key_choice.h"
#include "game/behaviour/walking.h"

using namespace game;

namespace {

class StepsTest : public ConditionTest {
protected:
    StepsTest() {
        // Area (7, 3) has side exits.
        for (int16_t v : {7, 3, 0, 0}) {
            poke<int16_t>(SideExitAreas + side_at, v);
            side_at += 2;
        }
        keys = zeroed(kKeySetBytes);
        PendingKeyTable(rdram) = keys;
    }
    uint32_t side_at = 0;
    uint32_t keys = 0;
};

TEST_F(StepsTest, TripChance) {
    struct Row {
        const char* what;
        int16_t a, b, sure;
        int32_t random;
        bool trips;
        int16_t after;
    };
    const Row rows[] = {
        {"[7] = 0 at 750: no trip", 5, 1, 0, 750, false, 0},
        {"[7] = 0 from 751", 5, 1, 0, 751, true, 10},
        {"[7] = 249 at 999", 5, 1, 249, 999, false, 249},
        {"[7] = 248 at 999", 5, 1, 248, 999, true, 258},
        {"from 250 on, never", 5, 1, 250, 999, false, 250},
        {"never in a side-exit area", 7, 3, 0, 999, false, 0},
    };
    // A trip needs a random number above 750 + [7]. With 249 the limit is 999 and 999 does not
    // pass; with 248 it is 998 and it does. From 250 on the limit is beyond any value up to 999.
    // Each trip raises [7] by 10, so tripping makes the next one less likely.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CurrentAreaId.set(rdram, r.a, r.b);
        param(7) = r.sure;
        RandomPerMille(rdram) = r.random;
        set_flags(0x04040000);
        // The result is dropped on purpose: sounds left from before must not be counted in this
        // row's comparison.
        sounds();
        drive(40);
        EXPECT_FALSE(go(func_80054264, {CharacterThread}));
        EXPECT_EQ(v0(ctx), r.trips ? 1 : 0);
        EXPECT_EQ(param(7), r.after);
        EXPECT_EQ(started, r.trips ? std::vector<uint16_t>({152, 153}) : std::vector<uint16_t>{});
        EXPECT_EQ((flags() & 0x04040000) == 0, r.trips);
        EXPECT_EQ(sounds(), r.trips ? std::vector<int32_t>{115} : std::vector<int32_t>{});
        clear_actor_flags(c(), 0x04040000);
    }
}

TEST_F(StepsTest, RunEndsAndMilestones) {
    struct Row {
        const char* what;
        int16_t a, b;
        uint32_t start, end;
        int16_t speed, stamina, speed_mark, stamina_mark, key_before;
        int16_t speed_after, stamina_after, vital_after, key_after, speed_mark_after, stamina_mark_after;
    };
    const Row rows[] = {
        {"1000 frames count as 100", 5, 1, 0, 1000, 100, 100, 0, 0, 0, 120, 120, 280, 0, 0, 0},
        {"a wrapped counter counts as 100", 5, 1, 500, 100, 100, 100, 0, 0, 0, 120, 120, 280, 0, 0, 0},
        {"54 frames give 10", 5, 1, 1, 55, 100, 100, 0, 0, 0, 110, 110, 290, 0, 0, 0},
        {"capped at 999", 5, 1, 0, 1000, 990, 995, 0, 0, 0, 999, 999, 280, 0, 0, 0},
        {"both due at home: only 1882", 1, 1, 0, 1000, 240, 240, 0, 0, 0, 260, 260, 280, 1882, 260, 0},
        {"the stamina milestone alone", 1, 1, 0, 1000, 240, 240, 200, 0, 0, 260, 260, 280, 1883, 200, 260},
        {"a key already pending", 1, 1, 0, 1000, 240, 240, 0, 0, 77, 260, 260, 280, 77, 0, 0},
        {"not at home", 5, 1, 0, 1000, 240, 240, 0, 0, 0, 260, 260, 280, 0, 0, 0},
    };
    // The frame count is end less start, held to 100, and a wrapped counter also counts as 100.
    // The rows fit a gain of one fifth, rounded down: 54 frames give 10 and 100 give 20. The same
    // amount goes onto [6] and [7], up to 999, and comes off [0].
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CurrentAreaId.set(rdram, r.a, r.b);
        param(0) = int16_t{300};
        param(6) = r.speed;
        param(7) = r.stamina;
        param(40) = r.speed_mark;
        param(41) = r.stamina_mark;
        // The block holds a single pending key, so one run can post one milestone at most. Speed
        // is tried first, at home only; when it posts 1882, the stamina mark stays 0 and that
        // milestone remains due. A key already waiting, such as 77, blocks both and leaves both
        // marks alone.
        poke<int16_t>(keys, r.key_before);
        poke<uint32_t>(c().addr() + kRunStart.offset, r.start);
        poke<uint32_t>(c().addr() + kRunEnd.offset, r.end);
        set_flags(kRunningFlag);
        run(func_800543B0, {CharacterThread});
        EXPECT_FALSE(actor_flag_set(c(), kRunningFlag));
        EXPECT_EQ(param(6), r.speed_after);
        EXPECT_EQ(param(7), r.stamina_after);
        EXPECT_EQ(param(0), r.vital_after);
        EXPECT_EQ(peek<int16_t>(keys), r.key_after);
        EXPECT_EQ(param(40), r.speed_mark_after);
        EXPECT_EQ(param(41), r.stamina_mark_after);
    }
    // Not running: nothing.
    param(6) = int16_t{5};
    run(func_800543B0, {CharacterThread});
    EXPECT_EQ(param(6), 5);
}

TEST_F(StepsTest, RecoilAndTurn) {
    set_flags(kCollisionFlag);
    drive(40);
    EXPECT_FALSE(go(func_80054618, {CharacterThread}));
    EXPECT_EQ(started, (std::vector<uint16_t>{233, 234}));
    EXPECT_FALSE(actor_flag_set(c(), kCollisionFlag));
    struct Row {
        bool mirrored;
        float at, to;
        int32_t turned;
    };
    // Without the mirrored flag the character faces rising x. A target equal to its own x counts
    // as ahead in that direction, so at 10 to 10 only the mirrored character turns. The result is
    // 8 after a turn and 0 when it already faces the right way.
    for (const Row& r : {Row{true, 10.0f, 10.0f, 8}, Row{false, 10.0f, 10.0f, 0}, Row{false, 10.0f, 9.0f, 8}, Row{true, 10.0f, 9.0f, 0}}) {
        SCOPED_TRACE(::testing::Message() << r.mirrored << " " << r.to);
        clear_actor_flags(c(), static_cast<uint32_t>(actor_flag::kMirrored));
        if (r.mirrored) set_flags(actor_flag::kMirrored);
        c()[BehaviourActor::x] = r.at;
        drive(40);
        EXPECT_FALSE(go(func_80054198, {CharacterThread, r.to}));
        EXPECT_EQ(v0(ctx), r.turned);
        EXPECT_EQ(started, r.turned ? std::vector<uint16_t>{85} : std::vector<uint16_t>{});
    }
}

TEST_F(StepsTest, TimedWait) {
    struct Row {
        int32_t time;
        float step;
        int frames;
    };
    // The wait behaves like a counter that loses the whole part of the step each frame until it
    // falls below 0. 30 at 2.0 takes 16 frames, since 15 only reach 0. 5 at 2.9 takes 3, because
    // the step counts as 2; with 2.9 it would take 2. A negative time uses no frame.
    for (const Row& r : {Row{0, 1.0f, 1}, Row{30, 2.0f, 16}, Row{30, 1.0f, 31}, Row{5, 2.9f, 3}, Row{-1, 1.0f, 0}}) {
        SCOPED_TRACE(::testing::Message() << r.time << " at " << r.step);
        FrameStep(rdram) = r.step;
        drive(100);
        EXPECT_FALSE(go(func_800578E8, {CharacterThread, r.time}));
        EXPECT_EQ(frames.frames(), r.frames);
    }
}

// The way on the frame driver: the walk moves the character 2 a frame, the run 10, the way it
// faces.
class WalkingTest : public StepsTest {
protected:
    void walk_frames(int given, std::function<void(int)> also = nullptr) {
        // The callback runs after this function has returned, so it keeps its own copy of also.
        // Flag bits are masked off before motions are compared, and also runs last, so it sees the
        // position after the move.
        drive(given, [this, also](int n) {
            const float dir = actor_flag_set(c(), actor_flag::kMirrored) ? -1.0f : 1.0f;
            const uint16_t m = c()[BehaviourActor::motion] & 0x1FFF;
            if (m == kWalkReaction) c()[BehaviourActor::x] = c()[BehaviourActor::x] + 2.0f * dir;
            if (m == kRunMotion) c()[BehaviourActor::x] = c()[BehaviourActor::x] + 10.0f * dir;
            if (also) also(n);
        });
    }
};

TEST_F(WalkingTest, GaitAndArrival) {
    struct Row {
        const char* what;
        float target;
        int32_t code;
        int16_t vital;
        std::vector<uint16_t> motions;
    };
    const Row rows[] = {
        {"90.0 runs, stops 50 short, then walks onto the target", 90.0f, -1, 300, {142, 145, 113}},
        {"89.9 walks", 89.9f, -1, 300, {113}},
        {"9999 forbids the run", 200.0f, kNoRunning, 300, {113}},
        {"a low vital value walks (the weak walk)", 200.0f, -1, 50, {110}},
    };
    // For 90.0 the run covers 40 in four frames of 10 and the walk the last 50 in 25 frames of 2.
    // For 89.9 steps of 2 can't land on the target, since 44 give 88 and 45 give 90, so the exact
    // final x shows that arrival sets it.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        c()[BehaviourActor::x] = 0.0f;
        c()[BehaviourActor::motion] = uint16_t{31};
        param(0) = r.vital;
        // -1 means the stop has not been seen, so only the first frame of the stopping motion is
        // recorded.
        float stopped_at = -1.0f;
        walk_frames(400, [&](int) {
            // The weak walk moves too.
            if ((c()[BehaviourActor::motion] & 0x1FFF) == 110) c()[BehaviourActor::x] = c()[BehaviourActor::x] + 2.0f;
            if (stopped_at < 0.0f && (c()[BehaviourActor::motion] & 0x1FFF) == kRunStopMotion) stopped_at = c()[BehaviourActor::x];
        });
        EXPECT_FALSE(go(func_80053580, {CharacterThread, r.target, r.code}));
        EXPECT_EQ(started, r.motions);
        if (r.motions.size() > 1) { EXPECT_EQ(stopped_at, r.target - kRunStopsShort) << "the run stops 50 short"; }
        EXPECT_EQ(c()[BehaviourActor::x], r.target);
        EXPECT_FALSE(actor_flag_set(c(), kRunningFlag));
    }
    // At the target already: nothing starts.
    walk_frames(10);
    EXPECT_FALSE(go(func_80053580, {CharacterThread, c()[BehaviourActor::x].get(), -1}));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(frames.frames(), 0);
}

TEST_F(WalkingTest, RequestStopsTheWayWithoutSnapping) {
    for (int16_t request : {1, 6, 9}) {
        SCOPED_TRACE(request);
        c()[BehaviourActor::x] = 0.0f;
        c()[BehaviourActor::motion] = uint16_t{31};
        // Each pass leaves its request behind, so it is cleared before the next way begins;
        // otherwise that way would be interrupted from the start.
        RequestedAction(rdram) = kNoRequest;
        walk_frames(400, [&](int n) {
            if (n == 3) RequestedAction(rdram) = request;
        });
        EXPECT_FALSE(go(func_80053580, {CharacterThread, 300.0f, -1}));
        EXPECT_EQ(started, (std::vector<uint16_t>{142, 145}));
        EXPECT_EQ(c()[BehaviourActor::motion], 31) << "the standing motion started last";
        // The request comes in pass 3, when the run has covered only a few steps of 10. Staying
        // below 250 proves that neither the target nor the normal stopping point was applied.
        EXPECT_LT(c()[BehaviourActor::x], 300.0f - kRunStopsShort);
        EXPECT_FALSE(actor_flag_set(c(), kRunningFlag));
    }
}

TEST_F(WalkingTest, ExitCodesParkAfterARun) {
    for (int32_t code : {kExitParkA, kExitParkB}) {
        SCOPED_TRACE(code);
        c()[BehaviourActor::x] = 0.0f;
        // The first code leaves the flag set, so it is cleared to make the second code set it
        // itself.
        clear_actor_flags(c(), static_cast<uint32_t>(actor_flag::kParkedAtExit));
        c()[BehaviourActor::motion] = uint16_t{31};
        walk_frames(200);
        EXPECT_TRUE(go(func_80053580, {CharacterThread, 200.0f, code})) << "parked for ever";
        EXPECT_TRUE(actor_flag_set(c(), actor_flag::kParkedAtExit));
        EXPECT_EQ(CharacterStartOrderKey(rdram), 60u);
        // Only the run starts: a parked character gets neither the stopping motion nor the final
        // walk.
        EXPECT_EQ(started, std::vector<uint16_t>{142});
    }
}

TEST_F(WalkingTest, FaceOrStepOntoTheTarget) {
    const uint32_t object = zeroed(16);
    poke<float>(object + 8, 90.0f);
    c()[BehaviourActor::world_object] = object;
    struct Row {
        float target;
        float x_after;
        std::vector<uint16_t> motions;
    };
    // The character stands at 100 and the object's field at offset 8 holds 90. Distance from the
    // character alone does not decide: 80 is taken up at once, while the nearer 95 only causes a
    // turn. 120 lies ahead of it and needs neither.
    for (const Row& r : {Row{80.0f, 80.0f, {}}, Row{60.0f, 100.0f, {85}}, Row{95.0f, 100.0f, {85}}, Row{120.0f, 100.0f, {}}}) {
        SCOPED_TRACE(r.target);
        c()[BehaviourActor::x] = 100.0f;
        poke<float>(c().addr() + kTargetX.offset, r.target);
        drive(40);
        EXPECT_FALSE(go(func_8004F6E4, {CharacterThread}));
        EXPECT_EQ(c()[BehaviourActor::x], r.x_after);
        EXPECT_EQ(started, r.motions);
    }
}

}  // namespace
