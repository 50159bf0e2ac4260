#include <vector>

#include "scenes/flight_test_support.h"

using namespace game;
using flight_test::Data;
using flight_test::Vec3;

namespace {

class FlightSceneTest : public flight_test::FlightTest {
protected:
    uint16_t phase_now() { return ph()[FlightPhase::phase]; }
    // At the landmark's approach point, facing it.
    void at_landmark() { set_vehicle({Data::kLandmarkX, kLandmarkY, kLandmarkZ}, 0.0f, 0.0f); }
};

TEST_F(FlightSceneTest, RunsThroughTheSceneDispatch) {
    poke<uint32_t>(kSceneUpdateTable + 4 * 6, 0x80037578u);
    SceneRoutineIndex(rdram) = 6;
    const View<CameraRecord> cam = Cameras(rdram, flight::kViewCamera);
    cam[CameraRecord::scissor_req(1)] = 0.0f;
    new_frame();
    run(func_80034310);
    EXPECT_FLOAT_EQ(cam[CameraRecord::scissor_req(1)], 42.0f);
    EXPECT_FLOAT_EQ(cam[CameraRecord::scissor_req(3)], 151.0f);
}

// The stick counts from 5.0 on; with no stick the pitch relaxes by 0.5 a frame (also when the
// two axes cancel out).
TEST_F(FlightSceneTest, StickDeadZoneAndPitchRelaxing) {
    const struct {
        float sx, sy, yaw, pitch;
    } cases[] = {{4.9f, 0.0f, 10.0f, 1.5f}, {-4.9f, 4.9f, 10.0f, 1.5f}, {6.0f, 0.0f, 4.0f, 2.0f},
                 {0.0f, 6.0f, 10.0f, -4.0f}, {6.0f, -6.0f, 4.0f, 7.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sx << ", " << c.sy);
        set_vehicle({0.0f, 300.0f, 0.0f}, 10.0f, 2.0f);
        pad(0, 0, c.sx, c.sy);
        flight_frame();
        EXPECT_FLOAT_EQ(veh()[FlightState::yaw], c.yaw);
        EXPECT_FLOAT_EQ(veh()[FlightState::pitch], c.pitch);
    }
    // Struck or bumped: the stick is ignored.
    SceneTimer(rdram) = 0.5f;
    set_vehicle({0.0f, 300.0f, 0.0f}, 10.0f, 0.0f);
    pad(0, 0, 20.0f, 0.0f);
    flight_frame();
    EXPECT_FLOAT_EQ(veh()[FlightState::yaw], 10.0f);
}

TEST_F(FlightSceneTest, SpeedKeys) {
    const struct {
        const char* name;
        uint16_t held;
        float speed, after;
        uint16_t flags;
    } cases[] = {{"A", A, 0.0f, 0.25f, 0},  {"A up to 1.0", A, 0.9f, 1.0f, 0}, {"B", B, 0.5f, 0.25f, 0},
                 {"B down to 0", B, 0.1f, 0.0f, 0}, {"A before B", static_cast<uint16_t>(A | B), 0.5f, 0.75f, 0},
                 {"hovering", A, 0.5f, 0.5f, flight::kHovering}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_vehicle({0.0f, 300.0f, 0.0f}, 0.0f, 0.0f);
        SceneSpeed(rdram) = c.speed;
        SceneFlags(rdram) = c.flags;
        pad(c.held);
        flight_frame();
        EXPECT_FLOAT_EQ(SceneSpeed(rdram), c.after);
    }
}

// A blocked probe (only while moving) and the floor each take a hit; the last hit ends the
// scene in the same frame with event 51 in area (11, 23).
TEST_F(FlightSceneTest, ProbeAndFloorHitsAndTheLastHitEnds) {
    const struct {
        const char* name;
        bool blocked;
        float y, speed;
        uint16_t flags, hits, hits_after;
        float bump;
        bool ends;
    } cases[] = {
        {"probe ahead", true, 300.0f, 0.5f, 0, 8, 7, Data::kBumpStart, false},
        {"no probe standing still", true, 300.0f, 0.0f, 0, 8, 8, 0.0f, false},
        {"floor", false, 4.0f, 0.0f, 0, 8, 7, 1.0f, false},
        {"floor while struck", false, 4.0f, 0.0f, flight::kStruck, 8, 8, 0.0f, false},
        {"last hit by a probe", true, 300.0f, 0.5f, 0, 1, 0, Data::kBumpStart, true},
        {"last hit by the floor", false, 4.0f, 0.0f, 0, 1, 0, 1.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Inside the occupancy bitmap, so that its walls are met.
        walls_everywhere(c.blocked);
        set_vehicle({2000.0f, c.y, 2000.0f}, 0.0f, 0.0f);
        veh()[FlightState::hits] = c.hits;
        SceneSpeed(rdram) = c.speed;
        SceneFlags(rdram) = c.flags;
        SceneTimer(rdram) = 0.0f;
        SceneCameraDistance(rdram) = 0.0f;
        MessageAutoAdvance(rdram) = 1;
        EventNumber(rdram) = 3;
        CurrentAreaId.set(rdram, 4, 5);
        pad(0);
        flight_frame();
        EXPECT_EQ(veh()[FlightState::hits], c.hits_after);
        EXPECT_FLOAT_EQ(SceneTimer(rdram), c.bump);
        const bool hit = c.hits_after != c.hits;
        EXPECT_EQ(sounded(22), hit);
        if (hit) {
            EXPECT_FLOAT_EQ(SceneSpeed(rdram), 0.0f);
            EXPECT_NE(flags() & flight::kStruck, 0);
        }
        EXPECT_EQ(scene_ended(), c.ends);
        EXPECT_EQ(flags() & flight::kEndRequested, 0);
        if (c.ends) {
            EXPECT_EQ(EventNumber(rdram), 51);
            EXPECT_TRUE(CurrentAreaId.is(rdram, 11, 23));
            EXPECT_EQ(MessageAutoAdvance(rdram), 0);
        } else {
            EXPECT_EQ(EventNumber(rdram), 3);
        }
    }
}

// From free flight at the landmark to hovering, the sequence matched (Z, Z, A pressed while
// hovering), the landmark's parts turning, and leaving with event 60.
TEST_F(FlightSceneTest, PhasesFromFreeFlightToLeaving) {
    at_landmark();
    // Flag 162 keeps the landmark shut.
    set_flag(flight::kNoLandingFlag);
    flight_frame();
    EXPECT_EQ(phase_now(), flight::kFreeFlight);
    set_flag(flight::kNoLandingFlag, false);
    // Facing away (a = yaw + 45 not below 90): nothing.
    set_vehicle({Data::kLandmarkX, kLandmarkY, kLandmarkZ}, 50.0f, 0.0f);
    flight_frame();
    EXPECT_EQ(phase_now(), flight::kFreeFlight);

    at_landmark();
    SceneSpeed(rdram) = 0.5f;
    landing_presses({Z, Z, A});
    flight_frame();
    ASSERT_EQ(phase_now(), flight::kHover);
    EXPECT_NE(flags() & flight::kHovering, 0);
    EXPECT_FLOAT_EQ(SceneSpeed(rdram), 0.0f);
    EXPECT_TRUE(queued(0x8));
    EXPECT_EQ(MessageTimerEnabled(rdram), 0);
    const View<MoveSegment> path = ph()[FlightPhase::path];
    EXPECT_FLOAT_EQ(path[MoveSegment::target(1)], kHoverY);
    EXPECT_FLOAT_EQ(path[MoveSegment::target(2)], kHoverZ);
    // Hovering: the vehicle moves to the hover point, Z launches nothing, the sequence steps.
    for (int frame = 0; frame < 2; ++frame) {
        pad(0, Z, 30.0f, 30.0f);
        flight_frame();
        EXPECT_EQ(phase_now(), flight::kHover);
        EXPECT_EQ(obj()[LaunchedObject::state], 0);
    }
    EXPECT_GT(vehicle_at().z, kLandmarkZ);
    EXPECT_FLOAT_EQ(veh()[FlightState::yaw], 0.0f);
    pad(0, A);
    flight_frame();
    ASSERT_EQ(phase_now(), flight::kFinish);
    EXPECT_TRUE(sounded(12));
    EXPECT_TRUE(queued(0xC));
    EXPECT_EQ(MessageTimerEnabled(rdram), 1);
    // The sequence stepped in each of the three hovering frames.
    const View<ButtonSequence> seq(rdram, sequence);
    EXPECT_EQ(seq[ButtonSequence::position], 3);
    EXPECT_NE(seq[ButtonSequence::status] & flight::kSequenceMatched, 0);
    pad(0);
    // The parts turn a step a frame; past 80 the area change is requested.
    int frames = 0;
    while (phase_now() == flight::kFinish && frames < 200) {
        flight_frame();
        ++frames;
    }
    EXPECT_EQ(frames, 81);
    ASSERT_EQ(phase_now(), flight::kLeaving);
    EXPECT_EQ(static_cast<uint16_t>(NextAreaId.a(rdram)), 0x8004);
    EXPECT_EQ(EventNumber(rdram), flight::kSuccessEvent);
    EXPECT_EQ(AreaTransitionType(rdram), kFadeTransition);
    EXPECT_EQ(MessageAutoAdvance(rdram), 0);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(peek<uint32_t>(flight::kEndWords + 4 * i), 0u);
    flight_frame();
    EXPECT_FLOAT_EQ(SceneSpeed(rdram), static_cast<float>(Data::kLeaveSpeedUp));
    EXPECT_FALSE(scene_ended());
}

// A mismatched sequence (a wrong press): the retry wait, in which launching works again, ends
// once the vehicle has left the landmark.
TEST_F(FlightSceneTest, MismatchedSequenceWaitsForTheRetry) {
    at_landmark();
    landing_presses({A});
    flight_frame();
    ASSERT_EQ(phase_now(), flight::kHover);
    pad(0, B);
    flight_frame();
    ASSERT_EQ(phase_now(), flight::kRetry);
    EXPECT_EQ(flags() & flight::kHovering, 0);
    EXPECT_TRUE(queued(0x10));
    pad(0, Z);
    flight_frame();
    EXPECT_EQ(phase_now(), flight::kRetry);
    EXPECT_NE(obj()[LaunchedObject::state], 0);
    pad(0);
    set_vehicle({Data::kLandmarkX, kLandmarkY, kLandmarkZ - 200.0f}, 180.0f, 0.0f);
    flight_frame();
    EXPECT_EQ(phase_now(), flight::kFreeFlight);
}

// A pending area change: the speed keys do nothing and free flight does not move on.
TEST_F(FlightSceneTest, PendingAreaChangeTakesNoButtons) {
    at_landmark();
    NextAreaId.a(rdram) = static_cast<int16_t>(0x8004);
    pad(A, Z);
    flight_frame();
    EXPECT_EQ(phase_now(), flight::kFreeFlight);
    EXPECT_FLOAT_EQ(SceneSpeed(rdram), 0.0f);
}

}  // namespace
