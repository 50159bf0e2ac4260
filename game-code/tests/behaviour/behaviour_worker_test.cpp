/*
 * Drives the behaviour worker's thread body over fake frames and checks what it does to the actor
 * slots. The fixture builds small sprites, fills every actor slot and binds a thread slot to the
 * worker; each test then starts animations, overwrites the flags it cares about and runs one or
 * more passes. The kStepped flag ties the passes together: an actor that carries it is passed
 * over, so it has to be cleared before the next pass can step that actor. The glide test calls its
 * routine directly, without the worker.
 */
#include <vector>

#include "behaviour/frame_fixture.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_worker.h"

using namespace game;
using sprite_test::show;
using Actor = View<BehaviourActor>;

namespace {

class WorkerTest : public FrameTest {
protected:
    WorkerTest() {
        // The second value holds the posture bits from bit 5 up: 1 << 5, 2 << 5 and 3 << 5 give
        // postures 1, 2 and 3 for motions 91, 92 and 93, while 90 has 0. Motions 77 and 102 are
        // left out on purpose, so starting them exercises the case of a missing sprite.
        sprites({{sprite_id(1, 86), 1 << 5, 1, {show(1), show(2)}},
                 {sprite_id(1, 90), 0, 1, {show(1), show(2)}},
                 {sprite_id(1, 91), 1 << 5, 1, {show(1), show(2)}},
                 {sprite_id(1, 92), 2 << 5, 1, {show(1), show(2)}},
                 {sprite_id(1, 93), 3 << 5, 1, {show(1), show(2)}},
                 {sprite_id(1, 105), 0, 1, {boxed(1, 1), boxed(2, 1)}},
                 {kSubstituteSprite, 0, 1, {show(1), show(2)}},
                 {sprite_id(40, 1), 0, 2, {boxed(1, 1, 3), boxed(2, 1, 3), boxed(3, 1, 3)}},
                 {sprite_id(72, 410), 0, 1, {show(1), show(2)}}});
        // A body box, for the fighters' separation.
        box_set(1, {{{{-10, -10, 10, 10}}, {}, {}, {}}});
        actor(0, 1);
        slot = thread_on(WorkerThread, 14);
        // Slot 0 was given set 1 above; the rest start on set 40, whose one animation has three
        // boxed frames.
        for (uint32_t s = 1; s < kActorSlotCount; ++s) actor(s, 40);
    }
    void start(const Actor& a, int16_t set, int16_t animation) { run(func_8004F3E8, {a.addr(), int32_t{set}, int32_t{animation}, 1, 0}); }
    void start_motion(int32_t m) { run(func_8004EF90, {m, 1, 0, 0}); }
    // The worker's first pass and `n` more frames; after each frame, the per-frame logic's
    // clear of the step mark.
    void work(int n, std::function<void(int)> each = nullptr) {
        frames.drive(slot, n);
        frames.each_frame = [this, each](int f) {
            // Every slot is cleared, not just the ones under test, since an actor still marked
            // would be skipped in the next frame and its animation would stand still.
            for (uint32_t s = 0; s < kActorSlotCount; ++s) clear_actor_flags(Actor(rdram, BehaviourActorSlots(rdram, s)), static_cast<uint32_t>(actor_flag::kStepped));
            if (each) each(f);
        };
        EXPECT_TRUE(frames.run(rdram, ctx, func_8004D768, {WorkerThread}));
    }
    // Gives a view of a slot as it stands; unlike actor(), it sets nothing up.
    Actor slot_actor(uint32_t s) { return {rdram, BehaviourActorSlots(rdram, s)}; }
    uint32_t slot = 0;
};

TEST_F(WorkerTest, EachPresentActorSteppedOnceAFrame) {
    // Present by either bit, absent, and one already started in this frame.
    struct Row {
        uint32_t slot;
        uint64_t flags;
        bool stepped;
    };
    const Row rows[] = {{3, actor_flag::kActive, true}, {4, actor_flag::kPresent, true}, {5, 0, false}, {9, actor_flag::kActive | actor_flag::kStepped, false}};
    for (const Row& r : rows) {
        start(slot_actor(r.slot), 40, 1);
        // Written after the start, so the worker meets exactly the row's flags whatever the start
        // left there.
        slot_actor(r.slot)[BehaviourActor::flags] = r.flags;
    }
    // A twin stepped by hand, once.
    const Actor twin = actor(1, 40);
    start(twin, 40, 1);
    // One step by hand from the same start as the rows gives the clock value that a single worker
    // step must reproduce.
    run(func_800B2748, {twin.addr_of(BehaviourActor::gfx_objects), twin.addr_of(BehaviourActor::sprites)});
    const float once = View<SpriteRecord>(rdram, twin[BehaviourActor::sprites])[SpriteRecord::clock];
    // With no flags left the twin counts as absent, so the worker's pass does not step it again.
    clear_actor_flags(twin, 0xFFFFFFFFu);
    std::vector<float> clocks;
    // The frames are driven directly instead of through work(), whose per-frame clear would remove
    // the kStepped mark that is checked below.
    frames.drive(slot, 1);
    EXPECT_TRUE(frames.run(rdram, ctx, func_8004D768, {WorkerThread}));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.slot);
        const Actor a = slot_actor(r.slot);
        const float clock = View<SpriteRecord>(rdram, a[BehaviourActor::sprites])[SpriteRecord::clock];
        const float fresh = View<SpriteRecord>(rdram, twin[BehaviourActor::sprites])[SpriteRecord::clock];
        (void)fresh;
        if (r.stepped) {
            EXPECT_EQ(clock, once);
            EXPECT_TRUE(actor_flag_set(a, actor_flag::kStepped));
        } else {
            EXPECT_NE(clock, once);
        }
    }
    // The worker also records the frame it last ran in, which must match the frame counter.
    EXPECT_EQ(WorkerLastFrame(rdram), FrameCounter(rdram).get());
}

TEST_F(WorkerTest, AnimationEndsAndTheCharacterTakesItsPosture) {
    struct Row {
        const char* what;
        int32_t motion;
        uint64_t posture;  // the posture flags after the end
        bool turns;
        uint32_t order;
    };
    const Row rows[] = {
        {"posture bits 0: P1", 90, actor_flag::kPostureP1, false, 60},
        {"posture bits 1: P2", 91, actor_flag::kPostureP2, false, 60},
        {"posture bits 2: neither", 92, 0, false, 60},
        {"posture bits 3: neither", 93, 0, false, 60},
        {"86 turns the character round", 86, actor_flag::kPostureP2, true, 60},
        {"105 sets the draw order word to 60", 105, actor_flag::kPostureP1, false, 60},
        {"no header for the motion nor 35: P1, as a 0 attribute says", 77, actor_flag::kPostureP1, false, 60},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Actor c = character();
        // The character begins in a posture other than the expected one: P2 where P1 is due, P1
        // where P2 or neither is due. A row therefore passes only if the animation's end really
        // rewrites the posture flags.
        c[BehaviourActor::flags] = actor_flag::kActive | (r.posture == actor_flag::kPostureP1 ? actor_flag::kPostureP2 : actor_flag::kPostureP1);
        // Motion 105 starts from 7 so that the 60 has to be written; the other rows start at 60
        // and must still hold it afterwards.
        c[BehaviourActor::order_key] = r.motion == 105 ? 7u : 60u;
        start_motion(r.motion);
        clear_actor_flags(c, static_cast<uint32_t>(actor_flag::kStepped));
        // What the stack held where the attribute would have been written.
        for (uint32_t at = static_cast<uint32_t>(ctx->r29) - 0x800; at < static_cast<uint32_t>(ctx->r29); at += 4) poke<uint32_t>(at, 0xFFFFFFFFu);
        // Starting unmirrored makes the flag afterwards tell whether the character was turned.
        clear_actor_flags(c, static_cast<uint32_t>(actor_flag::kMirrored));
        // One worker frame at a time until the end: then the character's body would go on.
        int n = 0;
        // The limit of 12 keeps an animation that never ends from hanging the test; reaching it
        // fails the assertion after the loop.
        while (!actor_flag_set(c, actor_flag::kAnimationEnded) && n < 12) {
            ++n;
            work(0);
            clear_actor_flags(c, static_cast<uint32_t>(actor_flag::kStepped));
        }
        ASSERT_LT(n, 12);
        EXPECT_EQ(c[BehaviourActor::flags] & (actor_flag::kPostureP1 | actor_flag::kPostureP2), r.posture);
        EXPECT_EQ(actor_flag_set(c, actor_flag::kMirrored), r.turns);
        EXPECT_EQ(c[BehaviourActor::order_key], r.order);
    }
}

TEST_F(WorkerTest, TheHitEffectLeavesWhenItsAnimationEnds) {
    const Actor e = slot_actor(6);
    e[BehaviourActor::sprite_set] = int16_t{72};
    start(e, 72, 410);
    e[BehaviourActor::flags] = actor_flag::kPresent | actor_flag::kInUse;
    const Actor other = slot_actor(8);
    other[BehaviourActor::sprite_set] = int16_t{72};
    start(other, 72, 410 | 0x2000);  // the whole word must be 410
    other[BehaviourActor::flags] = actor_flag::kPresent;
    std::vector<bool> present;
    // The flag is sampled after each frame, so the first sample shows the effect still present and
    // the check after the run shows it gone.
    work(8, [&](int) { present.push_back(actor_flag_set(e, actor_flag::kPresent)); });
    EXPECT_FALSE(actor_flag_set(e, actor_flag::kPresent));
    EXPECT_TRUE(actor_flag_set(e, actor_flag::kAnimationEnded | actor_flag::kInUse));
    EXPECT_TRUE(present.front()) << "present until its animation has ended";
    EXPECT_TRUE(actor_flag_set(other, actor_flag::kPresent));
}

TEST_F(WorkerTest, GlideWaitsTwelveCountsThenMovesToItsTarget) {
    const Actor c = character();
    c[BehaviourActor::x] = -50.0f;
    run(func_8004EF90, {102 | 0, 1, 0, 0});  // no sprite: the substitute, no glide set-up
    c[BehaviourActor::x] = -50.0f;
    c[BehaviourActor::glide_target] = 0.0f;
    // 50 units at 50/34, about 1.47 an update, take 34 moves.
    c[BehaviourActor::glide_velocity] = static_cast<float>(50.0 / 34.0);
    c[BehaviourActor::glide_delay] = 0u;
    set_actor_flags(c, actor_flag::kGlide);
    std::vector<uint32_t> counts;
    int first_move = 0, moves = 0;
    // Waiting and moving need about 13 + 34 = 47 updates, so 60 leaves room and still bounds the
    // loop.
    for (int update = 1; update <= 60 && actor_flag_set(c, actor_flag::kGlide); ++update) {
        // Taken before the update, so counts[n] is the delay that update n + 1 starts with.
        counts.push_back(c[BehaviourActor::glide_delay]);
        const float before = c[BehaviourActor::x];
        run(func_8004DCE8, {c.addr()});
        if (c[BehaviourActor::x] != before) {
            if (first_move == 0) first_move = update;
            ++moves;
        }
    }
    // Updates 1 to 13 start with delays 0 to 12 and only wait; update 14 finds 13, past the twelve
    // counts, and makes the first move.
    EXPECT_EQ(first_move, 14);
    EXPECT_EQ(counts[13], 13u);
    EXPECT_LE(moves, 34);
    EXPECT_EQ(c[BehaviourActor::x], 0.0f);
    EXPECT_FALSE(actor_flag_set(c, actor_flag::kGlide));
    // Without the glide flag nothing moves.
    c[BehaviourActor::glide_delay] = 50u;
    run(func_8004DCE8, {c.addr()});
    EXPECT_EQ(c[BehaviourActor::x], 0.0f);
}

TEST_F(WorkerTest, FightStepOnlyWhileBothFight) {
    // Area (3, 24) is the fight area, where the separation of the two bodies can run.
    CurrentAreaId.set(rdram, 3, 24);
    const Actor c = character(), o = slot_actor(1);
    OpponentObject(rdram) = o.addr();
    struct Row {
        const char* what;
        int32_t state_c, state_o;
        // Goes into the opponent's tick word, where 0x20 stands for under way.
        int16_t flags_o;
        float moved;
    };
    // Both stand on one x with their body boxes: the separation moves each by 1 when it runs.
    for (const Row& r : {Row{"both fighting", 0, 0, 0x20, 1.0f}, Row{"the opponent in state 10", 0, 10, 0x20, 0.0f},
                         Row{"the opponent not under way", 0, 0, 0, 0.0f}}) {
        SCOPED_TRACE(r.what);
        start_motion(105);
        start(o, 40, 1);
        for (const Actor& a : {c, o}) {
            a[BehaviourActor::x] = 0.0f;
            run(func_8005D07C, {a.addr(), 0.0f, 0.0f});
            // Replaces whatever flags the starts left, kStepped included, so the worker's pass
            // takes both actors.
            a[BehaviourActor::flags] = actor_flag::kPresent;
        }
        c[BehaviourActor::fight_state] = r.state_c;
        o[BehaviourActor::fight_state] = r.state_o;
        c[BehaviourActor::tick] = int16_t{0x20};
        o[BehaviourActor::tick] = r.flags_o;
        work(0);
        // The character is pushed to the left and the opponent to the right. In the rows without
        // movement this compares with -0.0f, which equals 0.0f.
        EXPECT_EQ(c[BehaviourActor::x], -r.moved);
        EXPECT_EQ(o[BehaviourActor::x], r.moved);
    }
}

}  // namespace
