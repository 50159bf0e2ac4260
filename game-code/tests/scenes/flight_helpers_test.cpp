/*
 * Checks the parts of a flight scene one at a time: pickups, the launched object, the creature and
 * the pulsing overlay. Most of these calls run through in_view, which supplies the pushed matrix
 * they expect, while new_frame comes first wherever a test plays a frame. The parts meet in shared
 * words and flags, for example FlightJingle, LabelId and the vehicle's hits, so a loop over cases
 * has to reset what the case before it left there. Positions are picked relative to the vehicle,
 * which starts at (0, 300, 0).
 */
#include <vector>

#include "game/system/mtxutil.h"
#include "scenes/flight_test_support.h"

using namespace game;
using flight_test::Data;
using flight_test::Vec3;

namespace {

class FlightHelpersTest : public flight_test::FlightTest {
protected:
    // The helpers run inside the scene's view (pushed); here an identity view.
    int32_t in_view(recomp_func_t* f, std::initializer_list<Arg> args = {}) {
        run(MtxUtil_PushIdentity);
        // The result is kept before the pop, which is a call of its own, and the pop leaves the
        // matrix stack as deep as it was.
        const int32_t r = run(f, args);
        run(MtxUtil_Pop);
        return r;
    }
    void pickups() {
        const Vec3 at = vehicle_at();
        // The third float goes over as its bits: after two floats in float registers, the MIPS
        // calling convention passes it in a general one.
        in_view(func_80034F90, {at.x, at.y, float_bits(at.z)});
    }
    int32_t creature_frame() {
        new_frame();
        return in_view(func_80035D78);
    }
    void put_creature(Vec3 at, uint8_t kind = 0) {
        // Sets a live creature at a slow speed but leaves its cooldown and yaw alone. A test that
        // needs a strike clears the cooldown itself, and one that repeats the placing keeps the
        // cooldown running.
        beast()[Creature::pos(0)] = at.x;
        beast()[Creature::pos(1)] = at.y;
        beast()[Creature::pos(2)] = at.z;
        beast()[Creature::state] = 1;
        beast()[Creature::kind] = kind;
        beast()[Creature::speed] = 1.0f;
    }
};

TEST_F(FlightHelpersTest, PickupsAreCollectedOnceAndTheLastOnlyAfterFlag15) {
    struct Case {
        const char* name;
        uint32_t pickup;
        std::vector<uint32_t> flags_before;
        bool collected, flag_after;
        uint32_t text;
        int32_t reward;
    };
    // A collected pickup sets its flag, and that flag then keeps it from being collected again:
    // with 160 set beforehand, pickup 0 gives no text, reward or sound although the vehicle is on
    // it.
    const Case cases[] = {
        {"a pickup at the vehicle", 0, {}, true, true, 11, 5000},
        {"a named pickup", 2, {}, true, true, 6, 0},
        {"already collected", 0, {160}, false, true, 0, 0},
        {"the last without flag 15", 6, {}, false, false, 0, 0},
        {"the last with flag 15", 6, {15}, true, true, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what earlier cases set or collected, since a flag left over would turn a fresh
        // pickup into one already taken.
        for (uint32_t f : {15u, 160u, 167u, 12u}) set_flag(f, false);
        for (uint32_t f : c.flags_before) set_flag(f);
        // All seven go far from the vehicle first; then the case's own pickup is brought to 10
        // below it, so no other can be collected in the same frame.
        for (uint32_t i = 0; i < 7; ++i) place_pickup(i, {1000.0f + 200.0f * i, 300.0f, 1000.0f});
        place_pickup(c.pickup, {0.0f, 290.0f, 0.0f});
        // An open window refuses new text, so it has to be closed again, and the ring emptied,
        // before the next case looks for its message.
        MessageWindowState(rdram) = 0;
        for (uint32_t i = 0; i < kMessageRingSize; ++i) MessageTextRing(rdram, i) = 0u;
        CounterPending(rdram) = 0;
        FlightJingle(rdram) = 0;
        LabelId(rdram) = 0;
        new_frame();
        pickups();
        const uint16_t f = Data::kPickupFlags[c.pickup];
        EXPECT_EQ(flag(f), c.flag_after);
        EXPECT_EQ(FlightJingle(rdram), c.collected ? 1 : 0);
        EXPECT_EQ(LabelId(rdram), c.collected ? f : 0);
        if (c.collected) { EXPECT_TRUE(queued(4 * c.text)); }
        EXPECT_EQ(CounterPending(rdram), c.reward);
        EXPECT_EQ(sounded(133), c.collected);
    }
}

// Two pickups in one frame: both are collected, the second's text is refused while the first's
// window is open, and the jingle plays once.
TEST_F(FlightHelpersTest, TwoPickupsInOneFrameShowOneTextAndOneJingle) {
    place_pickup(2, {0.0f, 290.0f, 0.0f});
    place_pickup(3, {5.0f, 290.0f, 0.0f});
    new_frame();
    pickups();
    EXPECT_TRUE(flag(167));
    EXPECT_TRUE(flag(168));
    EXPECT_TRUE(queued(4 * 6));
    EXPECT_FALSE(queued(4 * 7));
    std::vector<int32_t> bgm;
    for (int frame = 0; frame < 200 && bgm.size() < 2; ++frame) {
        // No music has the number -1, so any other value after the frame shows that one was
        // started in it. A jingle played once gives 74 and then 21; a second jingle would put
        // another 74 in the list.
        CurrentBgmId(rdram) = -1;
        new_frame();
        pickups();
        if (CurrentBgmId(rdram) != -1) bgm.push_back(CurrentBgmId(rdram));
    }
    EXPECT_EQ(bgm, (std::vector<int32_t>{74, 21}));
    EXPECT_EQ(FlightJingle(rdram), 0);
}

// Launching needs Z, permission and the window's auto-advance; a launch that meets a wall on its
// first flying frame misses, turns and comes home.
TEST_F(FlightHelpersTest, LaunchedObjectHittingAWallAtOnceComesHome) {
    // The first row meets all three conditions and each other row breaks exactly one of them, so a
    // launch there points to the condition that was ignored.
    const struct {
        const char* name;
        uint16_t pressed;
        uint32_t refused;
        uint8_t auto_advance;
        uint8_t state;
    } launches[] = {{"Z", Z, 0, 1, 1}, {"no Z", A, 0, 1, 0}, {"refused", Z, 1, 1, 0}, {"window not advancing", Z, 0, 0, 0}};
    for (const auto& l : launches) {
        SCOPED_TRACE(l.name);
        obj()[LaunchedObject::state] = 0;
        MessageAutoAdvance(rdram) = l.auto_advance;
        pad(0, l.pressed);
        new_frame();
        in_view(func_8003547C, {l.refused});
        EXPECT_EQ(obj()[LaunchedObject::state], l.state);
    }
    // The last row launches nothing, which leaves the object at rest for the flight below; a
    // launch needs state 0.
    ASSERT_EQ(obj()[LaunchedObject::state], 0);
    MessageAutoAdvance(rdram) = 1;
    // Inside the occupancy bitmap, so that the wall below is met.
    set_vehicle({2000.0f, 300.0f, 2000.0f}, 0.0f, 0.0f);
    pad(0, Z);
    new_frame();
    in_view(func_8003547C, {0u});
    EXPECT_TRUE(sounded(67));
    // In front of the vehicle's nose, below it: (0, -20, -3 - D) in its frame.
    EXPECT_NEAR(obj()[LaunchedObject::drawn(1)], 280.0f, 1e-3);
    EXPECT_NEAR(obj()[LaunchedObject::drawn(2)], 2000.0f - 13.0f, 1e-3);
    EXPECT_NEAR(obj()[LaunchedObject::velocity(2)], -2.5f, 1e-3);
    // The walls come after the launch, so it is the first flying frame that meets them. Z is let
    // go as well, so that the frames below cannot launch again.
    walls_everywhere();
    pad(0, 0);
    // Takes down changes of state only, so the number of frames spent in each state does not
    // matter; the loop's bound keeps an object that never returns from hanging the test.
    std::vector<int> trail{obj()[LaunchedObject::state]};
    for (int frame = 0; frame < 20 && trail.back() != 0; ++frame) {
        new_frame();
        in_view(func_8003547C, {0u});
        if (obj()[LaunchedObject::state] != trail.back()) trail.push_back(obj()[LaunchedObject::state]);
    }
    EXPECT_EQ(trail, (std::vector<int>{1, 5, 6, 7, 0}));
}

TEST_F(FlightHelpersTest, CreatureStrikesAt39_9AndNotAt40) {
    // The result is 0 for no strike, 1 for a strike and 2 for the one that takes the last hit.
    // With the end of the scene requested, even a creature in reach does nothing.
    const struct {
        float d;
        uint16_t hits;
        uint16_t end_flag;
        int32_t result;
        uint16_t hits_after;
    } cases[] = {{39.9f, 8, 0, 1, 7}, {40.0f, 8, 0, 0, 8}, {39.9f, 1, 0, 2, 0}, {39.9f, 8, flight::kEndRequested, 0, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        SCOPED_TRACE(c.hits);
        veh()[FlightState::hits] = c.hits;
        SceneFlags(rdram) = c.end_flag;
        put_creature({c.d, 300.0f, 0.0f});
        beast()[Creature::cooldown] = 0.0f;
        beast()[Creature::yaw] = 0.0f;
        EXPECT_EQ(creature_frame(), c.result);
        EXPECT_EQ(veh()[FlightState::hits], c.hits_after);
        EXPECT_EQ(sounded(22), c.result != 0);
        if (c.result != 0) {
            // This is the cooldown at the end of the strike's own frame; the loop further down
            // covers the 59 frames that follow.
            EXPECT_FLOAT_EQ(beast()[Creature::cooldown], 59.0f);
            EXPECT_FLOAT_EQ(beast()[Creature::speed], 3.0f);
        }
    }
    // Struck once, then not again while the cooldown runs, however close it stays.
    veh()[FlightState::hits] = 8;
    SceneFlags(rdram) = 0;
    put_creature({39.9f, 300.0f, 0.0f});
    beast()[Creature::cooldown] = 0.0f;
    ASSERT_EQ(creature_frame(), 1);
    for (int frame = 1; frame < 60; ++frame) {
        // The creature is put back every frame because it moves, so distance cannot be what
        // prevents the next strike.
        put_creature({39.9f, 300.0f, 0.0f});
        EXPECT_EQ(creature_frame(), 0) << frame;
    }
    EXPECT_EQ(veh()[FlightState::hits], 7);
}

TEST_F(FlightHelpersTest, CaughtCreatureCountsIntoTheTallyUnderFlag13) {
    // Flag 157 marks the jingle as given. Reaching 51 with the flag clear sets it and plays the
    // jingle; with the flag already set, the tally still goes from 50 to 51 but nothing is played.
    // The skill gains 60 in every row, flag 13 or not.
    const struct {
        const char* name;
        bool flag13, flag157;
        int16_t tally_before;
        int32_t idle_after;
        int16_t tally_after;
        bool jingle;
    } cases[] = {{"no flag 13", false, false, 10, 5, 10, false},
                 {"counted", true, false, 10, 6, 11, false},
                 {"the 51st", true, false, 50, 6, 51, true},
                 {"the 51st again", true, true, 50, 6, 51, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_flag(13, c.flag13);
        set_flag(157, c.flag157);
        CharacterIdleFrames(rdram) = 5;
        set_param(flight::kTally, c.tally_before);
        set_param(flight::kSkill, 100);
        FlightJingle(rdram) = 0;
        LabelId(rdram) = 0;
        // At 500 from the vehicle the creature is far outside its striking distance of 40, so what
        // happens comes from the launched object alone, 20 to its side.
        const Vec3 at{500.0f, 300.0f, 0.0f};
        put_creature(at);
        obj()[LaunchedObject::state] = 1;
        obj()[LaunchedObject::timer] = 10.0f;
        obj()[LaunchedObject::drawn(0)] = at.x + 20.0f;
        obj()[LaunchedObject::drawn(1)] = at.y;
        obj()[LaunchedObject::drawn(2)] = at.z;
        creature_frame();
        EXPECT_EQ(beast()[Creature::state], 0);
        EXPECT_EQ(obj()[LaunchedObject::state], 2);
        EXPECT_TRUE(sounded(65));
        EXPECT_EQ(param(flight::kSkill), 160);
        EXPECT_EQ(CharacterIdleFrames(rdram), c.idle_after);
        EXPECT_EQ(param(flight::kTally), c.tally_after);
        EXPECT_EQ(FlightJingle(rdram), c.jingle ? 1 : 0);
        EXPECT_EQ(LabelId(rdram), c.jingle ? 12 : 0);
        EXPECT_TRUE(flag(157) == (c.jingle || c.flag157));
    }
}

TEST_F(FlightHelpersTest, OverlayPulsesFasterOnTheLastHitsAndBumpsOnlyFromFour) {
    // In phase 1 the level rises by 6 a frame, or by 12 on the last hit. From 250 it would reach
    // 256, so it is held at 255 and phase 2 begins; there it falls, stops at 0 and returns to
    // phase 1 with the sound. With four hits and phase 0 nothing starts.
    const struct {
        uint16_t hits;
        uint8_t phase;
        float level;
        uint8_t phase_after;
        float level_after;
        bool sound;
    } pulses[] = {{3, 1, 100.0f, 1, 106.0f, false}, {1, 1, 100.0f, 1, 112.0f, false}, {4, 0, 0.0f, 0, 0.0f, false},
                  {3, 0, 0.0f, 1, 0.0f, false},     {3, 1, 250.0f, 2, 255.0f, false}, {2, 2, 3.0f, 1, 0.0f, true}};
    for (const auto& p : pulses) {
        SCOPED_TRACE(::testing::Message() << p.hits << " hits, phase " << int{p.phase} << ", level " << p.level);
        veh()[FlightState::hits] = p.hits;
        pulse()[PulseOverlay::phase] = p.phase;
        pulse()[PulseOverlay::level] = p.level;
        new_frame();
        run(func_80037344);
        EXPECT_EQ(pulse()[PulseOverlay::phase], p.phase_after);
        EXPECT_FLOAT_EQ(pulse()[PulseOverlay::level], p.level_after);
        // The alpha is the level cut to a whole number, and both have to change together.
        EXPECT_EQ(pulse()[PulseOverlay::alpha], static_cast<int16_t>(p.level_after));
        EXPECT_EQ(sounded(42), p.sound);
    }
    // The bump adds 30 to level and alpha, 10 to 40, from four hits up; at three the level belongs
    // to the pulse and stays at 10.
    for (uint16_t hits : {4, 3}) {
        veh()[FlightState::hits] = hits;
        pulse()[PulseOverlay::level] = 10.0f;
        pulse()[PulseOverlay::alpha] = 10;
        run(func_80035CF8);
        EXPECT_FLOAT_EQ(pulse()[PulseOverlay::level], hits >= 4 ? 40.0f : 10.0f);
        EXPECT_EQ(pulse()[PulseOverlay::alpha], hits >= 4 ? 40 : 10);
    }
}

// A set-up that could not make a record leaves its word 0: the piece is skipped, nothing is
// written through address 0.
TEST_F(FlightHelpersTest, MissingRecordsAreSkipped) {
    SceneCatchTarget(rdram) = 0u;
    SceneShotPool(rdram) = 0u;
    SceneHudSprite(rdram) = 0u;
    SceneGate(rdram) = 0u;
    // Z is pressed because a launch needs it, so the call has a request to answer without its
    // record.
    pad(0, Z);
    new_frame();
    EXPECT_NO_THROW(in_view(func_8003547C, {0u}));
    EXPECT_EQ(in_view(func_80035D78), 0);
    EXPECT_NO_THROW(run(func_80037344));
    EXPECT_NO_THROW(run(func_80035CF8));
    EXPECT_NO_THROW(pickups());
}

}  // namespace
