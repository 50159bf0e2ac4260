/*
 * Drives the shot burst, a single target, the missile table and the effect pool of the shooting
 * scene one call at a time, and checks the guest memory they leave. The fixture zeroes the shot
 * and missile blocks and stores their addresses in the scene's own pointers, so the routines under
 * test and the accessors here work on one shared state. With an identity orientation and the
 * viewpoint at the origin, ahead is negative z and a target's distance is minus its z. In-use
 * bytes, cool-downs and states carry over from call to call, so tests set them by hand before the
 * call that depends on them.
 */
#include <cmath>
#include <vector>

#include "audio/driver_fixture.h"
#include "game/kit/heap.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/shooting_gallery.h"
#include "game/standins.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "game/graphics/gfx_objects.h"
#include "game/world/message_window.h"

using namespace game;
using namespace game::shooting;

namespace {

constexpr uint32_t kOrientation = 0x803F0000, kViewpoint = 0x803F0100, kNode = 0x803F0200, kBlock = 0x803F0400;
constexpr uint32_t kPosition = 0x803F0500;

class ShootingTest : public game::testing::AudioDriverTest {
protected:
    ShootingTest() {
        run(MtxUtil_InitStack);
        set_default_buttons(rdram);
        standins::reset();
        standins::set_recording(true);
        FrameStep(rdram) = 1.0f;
        ProjectionNear(rdram) = 4;
        MessageAutoAdvance(rdram) = 1;
        // Elements 0, 5, 10 and 15 get 1 and the rest 0, which makes a 4 x 4 identity matrix.
        for (uint32_t i = 0; i < 16; ++i) poke<float>(kOrientation + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        for (uint32_t i = 0; i < 3; ++i) poke<float>(kViewpoint + 4 * i, 0.0f);
        SceneViewpoint(rdram) = kViewpoint;
        shots = zeroed(ShotPool::kSize);
        SceneShotPool(rdram) = shots;
        missiles = zeroed(MissileTable::kSize);
        SceneMissileTable(rdram) = missiles;
        run(func_80043E20);
        params = zeroed(84);
        CharacterParamsPointer(rdram) = params;
        for (uint32_t i = 0; i < TargetNode::kSize; i += 2) poke<uint16_t>(kNode + i, 0);
        for (uint32_t i = 0; i < TargetBlock::kSize; i += 2) poke<uint16_t>(kBlock + i, 0);
    }
    // The recording switched on in the constructor is not part of the fixture object, so it is
    // switched off here to keep later tests from inheriting it.
    ~ShootingTest() override { standins::set_recording(false); }
    uint32_t zeroed(uint32_t size) {
        const uint32_t b = heap_alloc(rdram, ctx, size);
        EXPECT_NE(b, 0u);
        for (uint32_t i = 0; i < size; ++i) poke<uint8_t>(b + i, 0);
        return b;
    }
    // One frame of the burst with the pad word; the shots launched in it (idle before, flying
    // after: a shot's flight lasts longer than the burst).
    int burst_frame(uint16_t pressed) {
        LatchedPads(rdram, 0)[ControllerRecord::pressed] = pressed;
        // The flags are copied before the call because afterwards a shot launched just now looks
        // the same as one that was already flying.
        bool idle[ShotPool::kShots];
        for (uint32_t i = 0; i < ShotPool::kShots; ++i) idle[i] = shot(i)[SceneShot::active] == 0;
        run(func_8003A0A4, {0.0f, 0.0f, 0.0f, kOrientation});
        int launched = 0;
        for (uint32_t i = 0; i < ShotPool::kShots; ++i) launched += idle[i] && shot(i)[SceneShot::active] != 0;
        return launched;
    }
    float timer() { return View<ShotPool>(rdram, shots)[ShotPool::timer]; }
    View<SceneShot> shot(uint32_t i) { return View<SceneShot>(rdram, shots + SceneShot::kSize * i); }
    // Runs the target once at (0, 0, z) and returns the points of that call, 0 or 10 in these
    // tests. Nothing is reset here, so the node's state and the cool-down go on from the previous
    // call.
    int32_t target(float z, bool visible = true) {
        poke<float>(kPosition, 0.0f);
        poke<float>(kPosition + 4, 0.0f);
        poke<float>(kPosition + 8, z);
        return run(func_8003A7F0, {kNode, kBlock, uint32_t{visible}, kPosition});
    }
    View<TargetBlock> block() { return View<TargetBlock>(rdram, kBlock); }
    uint16_t state() { return View<TargetNode>(rdram, kNode)[TargetNode::state]; }
    // The table begins with one in-use byte per missile; the records start at kEntries and use the
    // same index.
    bool missile_in_use(uint32_t j) { return peek<uint8_t>(missiles + j) != 0; }
    View<Missile> missile(uint32_t j) { return View<Missile>(rdram, missiles + MissileTable::kEntries + Missile::kSize * j); }
    int effects_in_use() {
        int n = 0;
        for (uint32_t i = 0; i < kScenePoolSlots; ++i) n += peek<uint8_t>(SceneSpritePool(rdram) + i) != 0;
        return n;
    }
    uint32_t shots = 0, missiles = 0, params = 0;
};

TEST_F(ShootingTest, ABurstFiresPairsAtTenAndTwentyAndEndsWithItsShots) {
    const uint16_t z = ButtonMask_Z(rdram);
    MessageAutoAdvance(rdram) = 0;
    EXPECT_EQ(burst_frame(z), 0) << "no firing while the message byte is 0";
    MessageAutoAdvance(rdram) = 1;
    EXPECT_EQ(burst_frame(z), 2);
    EXPECT_EQ(timer(), 2.0f) << "the firing call advances the timer twice";
    EXPECT_TRUE(shot(0)[SceneShot::active] != 0 && shot(1)[SceneShot::active] != 0);
    std::vector<float> launched_at;
    int frames = 0;
    // A timer back at 0 marks the end of the burst. The limit of 500 turns a burst that never ends
    // into a failure instead of a hang.
    while (timer() != 0.0f && frames < 500) {
        // Read before the frame, as the call advances the timer: the expected 10 and 20 are the
        // values the firing frames start with.
        const float t = timer();
        const int n = burst_frame(z);  // held Z does nothing during the burst
        if (n != 0) {
            EXPECT_EQ(n, 2);
            launched_at.push_back(t);
        }
        ++frames;
    }
    EXPECT_EQ(launched_at, (std::vector<float>{10.0f, 20.0f}));
    EXPECT_LT(frames, 500);
    EXPECT_EQ(View<ShotPool>(rdram, shots)[ShotPool::burst], 0);
    for (uint32_t i = 0; i < ShotPool::kShots; ++i) EXPECT_EQ(shot(i)[SceneShot::active], 0) << i;
    EXPECT_NEAR(shot(0)[SceneShot::pos(2)], -600.0f, 0.01f) << "the shots end 600 ahead";
    EXPECT_EQ(burst_frame(z), 2) << "the next burst may start";
}

// The cool-down alone does not prove a launch: at 80 units it becomes 89 just as at 200, yet no
// missile leaves. At 700 units, or outside the view, it stays 0.
TEST_F(ShootingTest, ATargetFiresOnlyWithinRangeAndBeyondAHundred) {
    const struct {
        const char* what;
        float z;
        bool visible;
        bool fires;
        uint16_t cooldown;
    } cases[] = {
        {"in range", -200.0f, true, true, 89},
        {"too near to fire", -80.0f, true, false, 89},
        {"out of range", -700.0f, true, false, 0},
        {"outside the view", -200.0f, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With the in-use bytes cleared, a launch takes missile 0 again, so each case can check
        // that slot whatever the one before it fired.
        for (uint32_t j = 0; j < 10; ++j) poke<uint8_t>(missiles + j, 0);
        for (uint32_t i = 0; i < 10; ++i) poke<uint8_t>(SceneSpritePool(rdram) + i, 0);
        block()[TargetBlock::cooldown] = 0;
        EXPECT_EQ(target(c.z, c.visible), 0);
        EXPECT_EQ(missile_in_use(0), c.fires);
        EXPECT_EQ(block()[TargetBlock::cooldown], c.cooldown);
        if (c.fires) {
            EXPECT_EQ(missile(0)[Missile::life], 500.0f);
            const float vx = missile(0)[Missile::velocity(0)], vy = missile(0)[Missile::velocity(1)],
                        vz = missile(0)[Missile::velocity(2)];
            EXPECT_NEAR(std::sqrt(vx * vx + vy * vy + vz * vz), 4.0f, 1e-3f);
            EXPECT_GT(vz, 0.0f) << "toward the viewpoint";
            EXPECT_EQ(effects_in_use(), 1);
        }
    }
    block()[TargetBlock::cooldown] = 5;
    target(-200.0f, false);
    EXPECT_EQ(block()[TargetBlock::cooldown], 4) << "the cool-down counts outside the view too";
}

// Ten missiles in the air or ten effects showing: the target fires nothing, its cool-down set,
// and a slot it took goes back.
TEST_F(ShootingTest, NoFreeMissileOrEffectFiresNothing) {
    for (uint32_t j = 0; j < 10; ++j) poke<uint8_t>(missiles + j, 1);
    EXPECT_NO_THROW(target(-200.0f));
    EXPECT_EQ(block()[TargetBlock::cooldown], 89);
    EXPECT_EQ(effects_in_use(), 0);
    for (uint32_t j = 0; j < 10; ++j) poke<uint8_t>(missiles + j, 0);
    for (uint32_t i = 0; i < 10; ++i) poke<uint8_t>(SceneSpritePool(rdram) + i, 1);
    // The first half left 89 here, which would hold the target's fire and let the checks below
    // pass without the full effect pool being tried.
    block()[TargetBlock::cooldown] = 0;
    target(-200.0f);
    // Byte 0 was free before the call, so it would still be set here if the missile slot were
    // taken and not given back.
    EXPECT_FALSE(missile_in_use(0));
    EXPECT_EQ(block()[TargetBlock::cooldown], 89);
}

// A target that survives two hits flashes after each and dies on the third; only that call
// scores 10.
TEST_F(ShootingTest, ATwoHitTargetDiesOnTheThird) {
    block()[TargetBlock::hits] = 2;
    // The loops below make at most 3 * 201 + 100 calls and one more follows, 704 in all, so even
    // counting down by one each time it cannot reach 0.
    block()[TargetBlock::cooldown] = 1000;  // keeps it from firing
    poke<int16_t>(params + kTallyParameter, 7);
    std::vector<int32_t> scores;
    for (int hit = 0; hit < 3; ++hit) {
        // A shot of a running burst at the target.
        View<ShotPool>(rdram, shots)[ShotPool::burst] = kSecondPair;
        // Each hit spends the shot, so it is armed again at the target's own position for every
        // turn.
        shot(0)[SceneShot::active] = 1;
        shot(0)[SceneShot::pos(2)] = -300.0f;
        ASSERT_EQ(state(), kTargetReady);
        scores.push_back(target(-300.0f));
        EXPECT_EQ(shot(0)[SceneShot::active], 0) << "the shot is spent";
        int calls = 0;
        while (state() == kTargetFlashing && calls < 200) {
            scores.push_back(target(-300.0f));
            ++calls;
        }
        // The third hit goes straight to destroyed and the flash loop makes no call, so 55 applies
        // to the first two only.
        if (hit < 2) { EXPECT_EQ(calls, 55) << "eleven flash steps of five calls"; }
    }
    EXPECT_EQ(state(), kTargetDestroyed);
    // Three hit calls and 2 * 55 flash calls give 113 scores. The last is that of the third hit,
    // since no flash call follows it, and it must be the single 10 among them.
    EXPECT_EQ(scores.back(), 10);
    int tens = 0;
    for (int32_t s : scores) tens += s == 10;
    EXPECT_EQ(tens, 1);
    EXPECT_EQ(peek<int16_t>(params + kTallyParameter), 8);
    int calls = 0;
    while (state() == kTargetDestroyed && calls < 100) {
        target(-300.0f);
        ++calls;
    }
    EXPECT_EQ(calls, 17);
    EXPECT_EQ(state(), kTargetGone);
    // Without a running burst a shot passes through.
    View<ShotPool>(rdram, shots)[ShotPool::burst] = 0;
    // Brings the target back from gone to ready, so that the stopped burst is the only reason left
    // for the shot to pass.
    View<TargetNode>(rdram, kNode)[TargetNode::state] = kTargetReady;
    shot(0)[SceneShot::active] = 1;
    EXPECT_EQ(target(-300.0f), 0);
    EXPECT_EQ(shot(0)[SceneShot::active], 1);
}

// At a speed of 4 the life of 500 runs out after 500 / 4 = 125 frames.
TEST_F(ShootingTest, MissilesLive125UnitsAndAHitRemovesTheLaterOnes) {
    const uint32_t pool = SceneSpritePool(rdram);
    auto launch = [&](uint32_t j, uint32_t slot, float z) {
        poke<uint8_t>(missiles + j, 1);
        poke<uint8_t>(pool + slot, 1);
        missile(j)[Missile::life] = 500.0f;
        missile(j)[Missile::slot] = static_cast<int16_t>(slot);
        for (uint32_t axis = 0; axis < 3; ++axis) missile(j)[Missile::velocity(axis)] = 0.0f;
        // Starting at x 1000 and moving by +4, the missile flies away from the viewpoint at the
        // origin, so it ends by its life and not by a hit.
        missile(j)[Missile::velocity(0)] = 4.0f;
        const uint32_t o = pool + kScenePoolObjects + kScenePoolSlotStride * slot;
        poke<float>(o + 0xCC, 1000.0f);
        poke<float>(o + 0xD0, 0.0f);
        poke<float>(o + 0xD4, z);
    };
    // Missile 0 shows effect 3, so the effect has to be found through the slot field; using the
    // missile's own index would leave byte 3 set.
    launch(0, 3, 0.0f);
    int frames = 0;
    while (missile_in_use(0) && frames < 200) {
        EXPECT_EQ(run(func_8003AEB0), 0);
        ++frames;
    }
    EXPECT_EQ(frames, 125);
    EXPECT_EQ(peek<uint8_t>(pool + 3), 0) << "its effect goes with it";

    launch(0, 0, 5000.0f);
    launch(1, 1, 0.0f);
    launch(2, 2, 5000.0f);
    launch(3, 4, 5000.0f);
    poke<float>(pool + kScenePoolObjects + kScenePoolSlotStride * 1 + 0xCC, -30.0f);  // missile 1 at the viewpoint
    EXPECT_EQ(run(func_8003AEB0), 1);
    // Missile 0 comes before the one that hit and stays. Missiles 2 and 3 come after it and go,
    // although they are 5000 units away from the viewpoint.
    EXPECT_TRUE(missile_in_use(0));
    EXPECT_FALSE(missile_in_use(1));
    EXPECT_FALSE(missile_in_use(2));
    EXPECT_FALSE(missile_in_use(3));
}

// The live effects are drawn each frame until their animation ends, which frees the slot; the
// matrix stack is left as it was.
TEST_F(ShootingTest, EffectPoolDrawsLiveSlotsUntilTheirAnimationEnds) {
    ASSERT_EQ(run(func_80033D78, {1.0f, 2.0f, float_bits(3.0f), float_bits(2.0f), 105u, 483u, 54u, 0u}), 0);
    const int32_t depth = MatrixStackFree(rdram);
    int frames = 0, drawn = 0;
    while (effects_in_use() != 0 && frames < 100) {
        run(func_80099768);
        run(func_80033EFC);
        // The sum of these counts equals the number of frames only if the draw list starts empty
        // each time and then holds just the one effect.
        drawn += DrawListCount1(rdram);
        ++frames;
    }
    EXPECT_LT(frames, 100);
    EXPECT_EQ(drawn, frames) << "drawn in every frame it was live";
    EXPECT_EQ(MatrixStackFree(rdram), depth);
    run(func_80099768);
    run(func_80033EFC);
    EXPECT_EQ(DrawListCount1(rdram), 0);
}

}  // namespace
