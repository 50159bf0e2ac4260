/*
 * Starts motions on the character and on other actors over a small set of made-up sprites, then
 * checks what the start leaves in the sprite records, the actor flags and the globals. Tests of a
 * plain start call the routine once and read memory back. Tests of a wait go through the frame
 * driver, whose per-frame hook plays the worker: it steps the animation and sets the ended flag on
 * which the waiting routine returns. Actor state carries over from row to row, so the loops set
 * again what a row depends on.
 */
#include <vector>

#include "behaviour/frame_fixture.h"
#include "game/behaviour/motions.h"

using namespace game;
using sprite_test::show;
using Actor = View<BehaviourActor>;

namespace {

constexpr uint32_t kCharacterSet = 1;
// Motions 40 to 44 reach different branches of a start through their attributes and part counts
// alone; 102 and 233 are numbers the routines themselves treat specially.
constexpr uint16_t kPlain = 40, kMultiPart = 41, kKind1 = 42, kKind2 = 43, kKind3 = 44, kGlide = 102, kWalkBack = 233;

class MotionsTest : public FrameTest {
protected:
    MotionsTest() {
        // An entry gives id, header attribute, part count and frames. The attribute holds the
        // animation kind from bit 1 up, so 3 << 1 is kind 3. Motion 77 must stay without an entry:
        // it is the missing motion that brings in the substitute.
        sprites({{kSubstituteSprite, 0, 1, {show(1), show(2)}},
                 {sprite_id(kCharacterSet, kPlain), 0, 1, {show(1), show(2), show(3)}},
                 {sprite_id(kCharacterSet, kMultiPart), kHeaderMultiPart, 2, {show(1), show(2), show(3), show(4)}},
                 {sprite_id(kCharacterSet, kKind1), 1 << 1, 1, {show(1), show(2)}},
                 {sprite_id(kCharacterSet, kKind2), 2 << 1, 1, {show(1), show(2)}},
                 {sprite_id(kCharacterSet, kKind3), 3 << 1, 1, {show(1), show(2)}},
                 {sprite_id(kCharacterSet, kGlide), 0, 1, {show(1), show(2)}},
                 {sprite_id(kCharacterSet, 207), 0, 1, {show(1), show(2)}},
                 {sprite_id(kCharacterSet, 208), 0, 1, {show(1), show(2)}},
                 {sprite_id(kCharacterSet, kWalkBack), 0, 1, {show(1), show(2), show(3), show(4), show(5), show(6)}},
                 {sprite_id(50, 7), 1 << 1, 1, {show(1), show(2)}}});
        // A start's variant ends up as the palette id, and the tests expect 1, 3, 5 and 8, so
        // those palettes have to exist.
        for (uint16_t p = 1; p <= 8; ++p) palette(p);
        use_rom(rom);
        actor(0, 1, -50.0f, 10.0f);
        param(kParamMotionVariant) = int16_t{1};
    }
    void start(int32_t motion) { run(func_8004EF90, {motion, int32_t{param(kParamMotionVariant).get()}, 0, 0}); }
    uint64_t flags() { return character()[BehaviourActor::flags]; }
    // Each part of a sprite has its own record, one after another. The array's address is read
    // again on every call, so the result follows the character's current pointer.
    View<SpriteRecord> record(uint32_t part = 0) { return {rdram, character()[BehaviourActor::sprites] + SpriteRecord::kSize * part}; }
    // The first word behind the header pointer is the sprite's id, which tells the asked sprite
    // from the substitute.
    uint32_t loaded_id() { return load<uint32_t>(rdram, record()[SpriteRecord::header]); }
};

TEST_F(MotionsTest, MotionStartsByHeaderAndArea) {
    struct Row {
        const char* what;
        int32_t motion;
        int16_t a, b;
        // The loaded id and the recorded word can differ: 41 with bit 15 loads sprite 41 but is
        // stored whole, and a missing motion is stored as the substitute motion.
        uint32_t id;
        uint16_t recorded;
        int16_t variant;
        uint64_t set, clear;
        bool command2;  // every part given command 2 (its skip armed)
    };
    const uint64_t kinds = actor_flag::kAnimationKind1 | actor_flag::kAnimationKind2 | actor_flag::kHoldFrames;
    const Row rows[] = {
        {"a plain motion", kPlain, 1, 1, sprite_id(1, kPlain), kPlain, 1, actor_flag::kStepped, kinds, false},
        {"a missing motion plays the substitute as motion 35", 77, 1, 1, kSubstituteSprite, kSubstituteMotion, 8, actor_flag::kStepped, kinds, false},
        {"area (10, 7) takes variant 3", kPlain, 10, 7, sprite_id(1, kPlain), kPlain, 3, actor_flag::kStepped, kinds, false},
        {"area (10, 7), the substitute too", 77, 10, 7, kSubstituteSprite, kSubstituteMotion, 3, actor_flag::kStepped, kinds, false},
        {"several parts: every part on frame 2", kMultiPart, 1, 1, sprite_id(1, kMultiPart), kMultiPart, 1, actor_flag::kStepped, kinds, true},
        {"several parts with bit 15: held on their frames", kMultiPart | 0x8000, 1, 1, sprite_id(1, kMultiPart), kMultiPart | 0x8000, 1,
         actor_flag::kHoldFrames | actor_flag::kStepped, actor_flag::kAnimationKind1 | actor_flag::kAnimationKind2, false},
        {"kind 1", kKind1, 1, 1, sprite_id(1, kKind1), kKind1, 1, actor_flag::kAnimationKind1, actor_flag::kAnimationKind2, false},
        {"kind 2", kKind2, 1, 1, sprite_id(1, kKind2), kKind2, 1, actor_flag::kAnimationKind2, actor_flag::kAnimationKind1, false},
        {"kind 3", kKind3, 1, 1, sprite_id(1, kKind3), kKind3, 1, actor_flag::kAnimationKind2, actor_flag::kAnimationKind1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CurrentAreaId.set(rdram, r.a, r.b);
        // What a motion start clears.
        set_actor_flags(character(), actor_flag::kAnimationEnded | kinds | actor_flag::kShakeRolled);
        // Nonzero beforehand, so that the reset to 0 after the start can be seen.
        character()[BehaviourActor::motion_once] = 5u;
        FrameCounter(rdram) = 1234u;
        start(r.motion);
        EXPECT_EQ(loaded_id(), r.id);
        EXPECT_EQ(record()[SpriteRecord::palette_id], r.variant);
        EXPECT_EQ(character()[BehaviourActor::motion], r.recorded);
        EXPECT_EQ(flags() & r.set, r.set);
        EXPECT_EQ(flags() & r.clear, 0u);
        EXPECT_EQ(flags() & (actor_flag::kAnimationEnded | actor_flag::kShakeRolled), 0u);
        EXPECT_EQ(character()[BehaviourActor::motion_once], 0u);
        EXPECT_EQ(FrameStartStamp(rdram), 1234u);
        // motion_result is used as the number of parts, so command 2 is checked on all of them:
        // armed everywhere for several parts without bit 15, nowhere in the other rows.
        for (uint32_t p = 0; p < static_cast<uint32_t>(character()[BehaviourActor::motion_result]); ++p) {
            EXPECT_EQ((record(p)[SpriteRecord::flags] & sprite_flag::kSkipArmed) != 0, r.command2) << p;
        }
    }
}

TEST_F(MotionsTest, FlagByteTellsTheFacing) {
    // The unmirrored case has to run first, because the loop sets kMirrored and does not clear it.
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        if (mirrored) set_actor_flags(character(), actor_flag::kMirrored);
        start(kPlain);
        EXPECT_EQ((record()[SpriteRecord::options] & 0x1) != 0, !mirrored);
    }
}

// Neither the motion's header nor motion 35's can be read: the attribute counts as 0, whatever
// the stack held where it would have been written.
TEST_F(MotionsTest, NoHeaderGivesNoKindOrFrameChoice) {
    sprites({{kSubstituteSprite, 0, 2, {show(1), show(2), show(3)}}});
    // Fills the 0x400 bytes below the stack pointer with ones. An attribute read from there
    // without being written would have every bit set and show up as a kind, a hold or command 2.
    for (uint32_t at = static_cast<uint32_t>(ctx->r29) - 0x400; at < static_cast<uint32_t>(ctx->r29); at += 4) poke<uint32_t>(at, 0xFFFFFFFFu);
    start(77);
    EXPECT_EQ(loaded_id(), kSubstituteSprite);
    EXPECT_EQ(character()[BehaviourActor::motion], kSubstituteMotion);
    EXPECT_EQ(flags() & (actor_flag::kAnimationKind1 | actor_flag::kAnimationKind2 | actor_flag::kHoldFrames), 0u);
    for (uint32_t p = 0; p < 2; ++p) EXPECT_EQ(record(p)[SpriteRecord::flags] & sprite_flag::kSkipArmed, 0) << "no command 2, part " << p;
}

TEST_F(MotionsTest, SlidingMotionsPrepareTheirGlide) {
    struct Row {
        float x, target;
    };
    // The target is the nearest multiple of 100, with halfway points going up: -50 glides to 0 and
    // 50 to 100, while -50.5 goes to -100.
    for (const Row& r : {Row{-50.0f, 0.0f}, Row{-50.5f, -100.0f}, Row{49.0f, 0.0f}, Row{50.0f, 100.0f}}) {
        SCOPED_TRACE(r.x);
        character()[BehaviourActor::x] = r.x;
        character()[BehaviourActor::glide_delay] = 9u;
        start(kGlide);
        EXPECT_EQ(character()[BehaviourActor::glide_target], r.target);
        // The division is done in double and rounded to float once, because the comparison is
        // exact. From -50 to 0 the velocity is 50 / 34, about 1.47.
        EXPECT_EQ(character()[BehaviourActor::glide_velocity], static_cast<float>(static_cast<double>(r.target - r.x) / 34.0));
        EXPECT_EQ(character()[BehaviourActor::glide_delay], 0u);
        EXPECT_EQ(character()[BehaviourActor::order_key], 99u);
    }
}

TEST_F(MotionsTest, AnimationOnAnyActor) {
    const Actor a = actor(9, 50, 3.0f, 4.0f);
    set_actor_flags(a, actor_flag::kMirrored | actor_flag::kAnimationEnded);
    // The arguments after the actor are the set, the motion word and the variant. Bit 0x2000 does
    // not take part in the sprite lookup but stays in the stored word.
    run(func_8004F3E8, {a.addr(), 50, 7 | 0x2000, 5, 0x10});
    const View<SpriteRecord> rec(rdram, a[BehaviourActor::sprites]);
    EXPECT_EQ(load<uint32_t>(rdram, rec[SpriteRecord::header]), sprite_id(50, 7));
    EXPECT_EQ(rec[SpriteRecord::palette_id], 5);
    EXPECT_EQ(a[BehaviourActor::motion], 7 | 0x2000) << "the word as given";
    EXPECT_TRUE(actor_flag_set(a, actor_flag::kAnimationKind1 | actor_flag::kStepped));
    EXPECT_FALSE(actor_flag_set(a, actor_flag::kAnimationEnded));
    // A missing one: the substitute with variant 8, the word still the one asked for.
    run(func_8004F3E8, {a.addr(), 50, 99, 5, 0});
    EXPECT_EQ(load<uint32_t>(rdram, rec[SpriteRecord::header]), kSubstituteSprite);
    EXPECT_EQ(rec[SpriteRecord::palette_id], 8);
    // Unlike a start on the character, which records the substitute motion, this routine keeps the
    // missing number 99.
    EXPECT_EQ(a[BehaviourActor::motion], 99);
}

// The waits on the frame driver: the worker's step is played by each frame's hook.
class MotionWaitsTest : public MotionsTest {
protected:
    MotionWaitsTest() { slot = thread_on(CharacterThread); }
    void step_each_frame(std::function<void(int)> also = nullptr) {
        frames.each_frame = [this, also](int n) {
            const Actor c = character();
            // A start that sets kStepped has already put its frame up, so the next hook leaves the
            // animation alone and clears the flag; stepping goes on from the hook after that. A
            // result of -1 from the step means the animation is over.
            if (!actor_flag_set(c, actor_flag::kStepped)) {
                if (run(func_800B2748, {c.addr_of(BehaviourActor::gfx_objects), c.addr_of(BehaviourActor::sprites)}) == -1) {
                    set_actor_flags(c, actor_flag::kAnimationEnded);
                }
            }
            clear_actor_flags(c, static_cast<uint32_t>(actor_flag::kStepped));
            // Runs after the step, so the test's own hook sees the state that the waiting routine
            // will find when it resumes.
            if (also) also(n);
        };
    }
    uint32_t slot = 0;
};

TEST_F(MotionWaitsTest, PlayAndWaitSoundsAndWalksBack) {
    struct Row {
        const char* what;
        int16_t motion;
        bool mirrored;
        std::vector<int32_t> sounds;
        float step;
    };
    for (const Row& r : {Row{"207 sounds 115 and 7 first", 207, false, {115, 7}, 0.0f}, Row{"233 facing +x goes back 4 a frame on frames 0-2", kWalkBack, false, {}, -4.0f},
                         Row{"233 facing -x goes back the other way", kWalkBack, true, {}, 4.0f}, Row{"a plain motion", kPlain, false, {}, 0.0f}}) {
        SCOPED_TRACE(r.what);
        // Empties the sound list, so that the comparison below sees only this row's sounds.
        sounds();
        const Actor c = character();
        c[BehaviourActor::x] = 0.0f;
        if (r.mirrored) set_actor_flags(c, actor_flag::kMirrored);
        else clear_actor_flags(c, static_cast<uint32_t>(actor_flag::kMirrored));
        std::vector<float> xs;
        // The routine moves the character once per pass while the frame is 0 to 2, and the first
        // pass comes before any hook, hence the start at 1. With three more passes counted in the
        // hook, x would end at 4 * -4 = -16.
        int passes_on_early_frames = 1;  // the test before the first wait
        frames.drive(slot, 40);
        step_each_frame([&](int) {
            xs.push_back(character()[BehaviourActor::x]);
            // A pass that finds the animation ended leaves the loop without moving, so it is not
            // counted.
            if (!actor_flag_set(character(), actor_flag::kAnimationEnded) && record()[SpriteRecord::frame] <= 2) ++passes_on_early_frames;
        });
        EXPECT_FALSE(frames.run(rdram, ctx, func_800507AC, {CharacterThread, int32_t{r.motion}})) << "returned at the end";
        EXPECT_TRUE(actor_flag_set(c, actor_flag::kAnimationEnded));
        EXPECT_EQ(sounds(), r.sounds);
        const float moved = r.step * static_cast<float>(passes_on_early_frames);
        EXPECT_EQ(c[BehaviourActor::x], r.step == 0.0f ? 0.0f : moved);
        EXPECT_EQ(View<GfxObject>(rdram, c[BehaviourActor::gfx_objects])[GfxObject::pos(0)], c[BehaviourActor::x].get()) << "the parts follow";
        if (r.step != 0.0f) { EXPECT_EQ(xs.front(), r.step) << "the first move before the first wait"; }
    }
}

// A bump already set is noticed before the first wait: the plain motion is replaced by 207 before
// a frame passes, 208 follows, and parameter 0 drops by 10.
TEST_F(MotionWaitsTest, BumpEndsTheWaitAndStartsTheRecovery) {
    param(0) = int16_t{200};
    param(1) = int16_t{200};
    set_actor_flags(character(), actor_flag::kBump);
    sounds();
    std::vector<uint16_t> motions;
    frames.drive(slot, 40);
    step_each_frame([&](int) { motions.push_back(character()[BehaviourActor::motion]); });
    EXPECT_FALSE(frames.run(rdram, ctx, func_8005092C, {CharacterThread, int32_t{kPlain}}));
    ASSERT_FALSE(motions.empty());
    EXPECT_EQ(motions.front(), 207) << "no frame waited on the first motion";
    EXPECT_EQ(motions.back(), 208);
    EXPECT_EQ(sounds(), (std::vector<int32_t>{115, 7}));
    EXPECT_EQ(param(0), 190);
}

TEST_F(MotionWaitsTest, WithoutABumpTheMotionPlaysOut) {
    param(0) = int16_t{300};
    frames.drive(slot, 20);
    int ended_at = 0;
    step_each_frame([&](int n) {
        if (ended_at == 0 && actor_flag_set(character(), actor_flag::kAnimationEnded)) ended_at = n;
    });
    EXPECT_FALSE(frames.run(rdram, ctx, func_8005092C, {CharacterThread, int32_t{kPlain}}));
    EXPECT_EQ(character()[BehaviourActor::motion], kPlain);
    EXPECT_EQ(param(0), 300) << "no vital change";
    // The wait must return on the very frame that sets the ended flag, with no further frame
    // spent.
    EXPECT_EQ(frames.frames(), ended_at);
}

TEST_F(MotionWaitsTest, StartAndWaitOnAnActor) {
    const Actor a = actor(9, 50);
    frames.drive(slot, 20);
    int ended_at = 0;
    frames.each_frame = [&](int n) {
        // This actor is not the character, so the hook steps its parts itself and takes no notice
        // of kStepped. Only the first end is recorded.
        if (run(func_800B2748, {a.addr_of(BehaviourActor::gfx_objects), a.addr_of(BehaviourActor::sprites)}) == -1 && ended_at == 0) {
            set_actor_flags(a, actor_flag::kAnimationEnded);
            ended_at = n;
        }
    };
    // Here the motion, 7, comes after the 2, whereas func_8004F3E8 takes it right after the set.
    EXPECT_FALSE(frames.run(rdram, ctx, func_80050A24, {CharacterThread, a.addr(), 50, 2, 7, 0}));
    EXPECT_EQ(frames.frames(), ended_at);
    EXPECT_EQ(a[BehaviourActor::motion], 7);
    // Already ended: tested before the first wait.
    frames.drive(slot, 20);
    frames.each_frame = [&](int) { set_actor_flags(a, actor_flag::kAnimationEnded); };
    EXPECT_FALSE(frames.run(rdram, ctx, func_80050A24, {CharacterThread, a.addr(), 50, 2, 7, 0}));
    // The ended flag is still set from the first run, yet at least one frame has to pass before
    // the second returns.
    EXPECT_GE(frames.frames(), 1);
}

TEST_F(MotionsTest, MotionSets) {
    // Going through all numbers below 400 also proves that the neighbours of the members, such as
    // 114 and 120, are in neither set.
    for (int32_t m = 0; m < 400; ++m) {
        const bool first = m == 99 || m == 113 || m == 115 || m == 117 || m == 171 || m == 172;
        const bool second = m == 119 || m == 121 || m == 122 || m == 123;
        EXPECT_EQ(run(func_8004F66C, {m}), first ? 1 : 0) << m;
        EXPECT_EQ(run(func_8004FA58, {m}), second ? 1 : 0) << m;
    }
}

}  // namespace
