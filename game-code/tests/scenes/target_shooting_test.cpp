/*
 * Checks how shots, targets, enemy missiles and the goal cone change a flight. Some tests call the
 * shot and hit routines directly; others run a whole shooting frame and read what it leaves in the
 * scene flags, parameters, sounds, effect slots and display list. A target is a node whose data
 * pointer leads to a second record, and the node's kind decides how that record is read. Targets
 * draw on one shared shot block, so a shot retired by one call is gone for the next. Cases in a
 * loop reuse the same fixture memory, so what an earlier case ended or linked is cleared before
 * the next one runs.
 */
#include <vector>

#include "game/system/mtxutil.h"
#include "scenes/flight_test_support.h"

using namespace game;
using flight_test::Data;
using flight_test::Vec3;

namespace {

class TargetShootingTest : public flight_test::FlightTest {
protected:
    TargetShootingTest() {
        build_shooting();
        pos_word = alloc(16);
    }
    // x and y go as floats but z and the tolerance as bit patterns: in the MIPS o32 convention
    // only the first two float arguments travel in float registers.
    int32_t reach(Vec3 at, float tolerance) { return run(func_80039C5C, {at.x, at.y, float_bits(at.z), float_bits(tolerance)}); }
    // Runs one hit step of the target and returns the points it scored. The data pointer is read
    // from the node on each call, so the node needs its record attached first.
    int32_t hits(GuestAddr node, bool visible, Vec3 at) {
        poke<float>(pos_word, at.x);
        poke<float>(pos_word + 4, at.y);
        poke<float>(pos_word + 8, at.z);
        return run(func_8003A52C, {node, peek<uint32_t>(node + TargetNode::data.offset), visible ? 1u : 0u, pos_word});
    }
    // This view fits the orbiting targets used here; a stationary target's data is read as a
    // TargetBlock instead.
    View<TargetHitRecord> hit_of(GuestAddr node) { return {rdram, peek<uint32_t>(node + TargetNode::data.offset)}; }
    bool pool_slot_taken(uint32_t n) { return peek<uint8_t>(SceneSpritePool(rdram) + n) != 0; }
    GuestAddr pos_word = 0;
};

// The dispatched frame fires the shots on Z and flies the enemy missiles (one meets the vehicle).
TEST_F(TargetShootingTest, RunsThroughTheSceneDispatch) {
    // The table holds one 4-byte address per scene, so entry 7 lies 28 bytes in, and the index has
    // to be 7 too for the dispatcher to reach this routine.
    poke<uint32_t>(kSceneUpdateTable + 4 * 7, 0x8003B160u);
    SceneRoutineIndex(rdram) = 7;
    missile_at(vehicle_at());
    pad(0, Z);
    new_frame();
    run(func_80034310);
    EXPECT_TRUE(shot_active(0) && shot_active(1)) << "the first pair of the burst";
    EXPECT_FALSE(missile_flying()) << "the missile met the vehicle";
    // The field holds the hits the vehicle has left, not those it has taken.
    EXPECT_EQ(veh()[FlightState::hits], 7);
}

// A live shot within reach and height tolerance is retired and counted, once.
TEST_F(TargetShootingTest, ShotsWithinReachAreRetiredOnce) {
    const Vec3 at{0.0f, 100.0f, 0.0f};
    // The target is at height 100 and the tolerance is 8: a shot at 102 is 2 off and counts, while
    // one at 108 is exactly 8 off and does not, so the limit itself lies outside. Sideways, 10
    // units are in reach and 31 are not.
    const struct {
        const char* name;
        Vec3 shot;
        bool active;
        uint16_t volley;
        int32_t count;
    } cases[] = {{"in reach", {10.0f, 102.0f, 0.0f}, true, 1, 1},
                 {"inactive", {10.0f, 102.0f, 0.0f}, false, 1, 0},
                 {"too far", {31.0f, 100.0f, 0.0f}, true, 1, 0},
                 {"too high", {0.0f, 108.0f, 0.0f}, true, 1, 0},
                 {"no volley", {0.0f, 100.0f, 0.0f}, true, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shot(0, c.shot, c.active);
        poke<uint16_t>(shots + ShotBlock::volley.offset, c.volley);
        EXPECT_EQ(reach(at, 8.0f), c.count);
        EXPECT_EQ(shot_active(0), c.active && c.count == 0);
        EXPECT_EQ(reach(at, 8.0f), 0) << "asked again";
    }
    // One shot cannot hit two targets in one frame.
    shot(0, {0.0f, 100.0f, 0.0f});
    // Both targets are tried at the same point, so the order of the calls decides: the first goes
    // from 3 to 2 and retires the shot, and the second finds none.
    const GuestAddr first = add_target(shooting::kOrbiting, {}, 3), second = add_target(shooting::kOrbiting, {}, 3);
    EXPECT_EQ(hits(first, true, at), 0);
    EXPECT_EQ(hit_of(first)[TargetHitRecord::absorbs], 2);
    EXPECT_EQ(hits(second, true, at), 0);
    EXPECT_EQ(hit_of(second)[TargetHitRecord::absorbs], 3) << "the shot was already retired";
}

// A blinking target passes shots; its blink level toggles every 4 steps and ends after ten.
TEST_F(TargetShootingTest, BlinkingTargetsAreNotHit) {
    const Vec3 at{0.0f, 100.0f, 0.0f};
    const GuestAddr n = add_target(shooting::kOrbiting, {}, 2);
    poke<uint16_t>(n + TargetNode::state.offset, shooting::kBlinking);
    shot(0, at);
    std::vector<int16_t> levels;
    int calls = 0;
    while (peek<uint16_t>(n + TargetNode::state.offset) != 0 && calls < 100) {
        EXPECT_EQ(hits(n, true, at), 0);
        ++calls;
        const int16_t level = peek<int16_t>(n + TargetNode::blink(0).offset);
        // Only changes are stored: after the opening 0, ten toggles between 0 and 127 bring the
        // list to eleven entries, spread over the 55 calls.
        if (levels.empty() || levels.back() != level) levels.push_back(level);
    }
    EXPECT_EQ(calls, 55);
    EXPECT_TRUE(shot_active(0));
    EXPECT_EQ(hit_of(n)[TargetHitRecord::absorbs], 2);
    EXPECT_EQ(hit_of(n)[TargetHitRecord::blink_count], 0);
    EXPECT_EQ(levels, (std::vector<int16_t>{0, 127, 0, 127, 0, 127, 0, 127, 0, 127, 0}));
}

TEST_F(TargetShootingTest, TargetThatAbsorbsNoMoreIsDestroyedForTenPoints) {
    const Vec3 at{0.0f, 100.0f, 0.0f};
    // absorbs is the number of hits the target can still survive: with 2 it drops to 1 and blinks,
    // with 0 this hit destroys it. The count of destroyed targets stays at 1000 once there, yet
    // the ten points are still paid. A sound of -1 means that no sound is checked.
    const struct {
        const char* name;
        uint16_t absorbs;
        bool visible;
        int16_t destroyed_before;
        int32_t points;
        uint16_t kind, state, absorbs_after;
        int16_t destroyed_after;
        int16_t sound;
    } cases[] = {{"absorbs", 2, true, 4, 0, shooting::kOrbiting, shooting::kBlinking, 1, 4, 87},
                 {"destroyed", 0, true, 4, 10, shooting::kDestroyed, 0, 0, 5, 53},
                 {"destroyed at the cap", 0, true, 1000, 10, shooting::kDestroyed, 0, 0, 1000, 53},
                 {"not visible", 0, false, 4, 0, shooting::kOrbiting, 0, 0, 4, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        new_frame();
        // The destroyed cases leave effect slot 0 taken and the last case expects it free, so the
        // pool has to be renewed for each case.
        run(func_80043E20);
        const GuestAddr n = add_target(shooting::kOrbiting, {}, c.absorbs);
        set_param(shooting::kDestroyedCount, c.destroyed_before);
        shot(0, at);
        EXPECT_EQ(hits(n, c.visible, at), c.points);
        EXPECT_EQ(peek<uint16_t>(n + TargetNode::kind.offset), c.kind);
        EXPECT_EQ(peek<uint16_t>(n + TargetNode::state.offset), c.state);
        EXPECT_EQ(hit_of(n)[TargetHitRecord::absorbs], c.absorbs_after);
        EXPECT_EQ(param(shooting::kDestroyedCount), c.destroyed_after);
        EXPECT_EQ(shot_active(0), !c.visible);
        if (c.sound >= 0) { EXPECT_TRUE(sounded(c.sound)); }
        EXPECT_EQ(pool_slot_taken(0), c.points == 10) << "the explosion";
    }
}

// The goal cone over (11, -79): 128 wide at height 130, narrowing upward, below the goal height.
TEST_F(TargetShootingTest, GoalConeEndsTheFlight) {
    // Distances from the axis at z -79 bracket the radius: at height 130, 127 is inside and 129
    // outside; at 190, 97 is inside and 99 outside. That fits 128 shrinking to 98, half a unit for
    // each unit of height. At 250 even the axis is outside, because of the height limit.
    const struct {
        Vec3 at;
        bool ends;
    } cases[] = {{{11.0f, 130.0f, -79.0f}, true},  {{11.0f, 130.0f, 48.0f}, true},  {{11.0f, 130.0f, 50.0f}, false},
                 {{11.0f, 190.0f, 18.0f}, true},   {{11.0f, 190.0f, 20.0f}, false}, {{11.0f, 250.0f, -79.0f}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.y << ", " << c.at.z);
        clear_scene_end();
        run(func_80043E20);
        // A case that ended leaves kEnded set and the state at 1. As the end runs only once, later
        // cases could not end without these resets.
        SceneFlags(rdram) = 0;
        SceneState(rdram) = 0;
        // Any value other than 51 would do; it lets the check below show that the ending wrote the
        // event.
        EventNumber(rdram) = 3;
        set_vehicle(c.at, 0.0f, 0.0f);
        shooting_frame();
        EXPECT_EQ(scene_ended(), c.ends);
        EXPECT_EQ(SceneState(rdram), c.ends ? 1 : 0);
        // The request is clear in both outcomes: in an ending frame it has already been handled by
        // the time the frame returns.
        EXPECT_EQ(flags() & flight::kEndRequested, 0);
        if (c.ends) {
            EXPECT_EQ(flags() & (flight::kEnded | flight::kStruck), flight::kEnded | flight::kStruck);
            EXPECT_EQ(EventNumber(rdram), 51);
            EXPECT_TRUE(sounded(54));
            EXPECT_TRUE(pool_slot_taken(0)) << "the explosion";
        }
    }
}

// Flying into a visible target ends the flight; a hidden one is flown through. A stationary
// target's own frame runs (a ready one within range of the vehicle starts its firing cooldown,
// a destroyed one, hidden, times its explosion); no other kind's does.
TEST_F(TargetShootingTest, FlyingIntoATargetEndsTheFlight) {
    const struct {
        const char* name;
        uint16_t kind, state;
        Vec3 at;
        bool ends;
        uint16_t cooldown;
        float timer;
    } cases[] = {{"stationary ahead", shooting::kStationary, 0, {0.0f, 300.0f, -10.0f}, true, 89, 0.0f},
                 {"stationary hidden", shooting::kStationary, shooting::kHidden, {0.0f, 300.0f, -10.0f}, false, 0, 1.0f},
                 {"stationary out of reach", shooting::kStationary, 0, {0.0f, 300.0f, -40.0f}, false, 89, 0.0f},
                 {"orbiting ahead", shooting::kOrbiting, 0, {0.0f, 300.0f, 0.0f}, true, 0, 0.0f},
                 {"destroyed", shooting::kDestroyed, 0, {0.0f, 300.0f, -10.0f}, false, 0, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_scene_end();
        // Drops the previous case's target from the anchor. Otherwise the visible one of the first
        // case would still stand ahead and end the flight of the hidden case.
        poke<uint32_t>(anchor + kTargetAnchorFirst, 0u);
        const GuestAddr n = add_target(c.kind, c.at);
        poke<uint16_t>(n + TargetNode::state.offset, c.state);
        SceneFlags(rdram) = 0;
        SceneState(rdram) = 0;
        // The vehicle heads toward negative z, so a stationary target at -10 is 10 units ahead and
        // the orbiting one at 0 is 15 ahead. At 40 ahead the vehicle does not strike the target,
        // but is near enough to start its cooldown.
        set_vehicle({0.0f, 300.0f, c.kind == shooting::kOrbiting ? 15.0f : 0.0f}, 0.0f, 0.0f);
        shooting_frame();
        EXPECT_EQ(scene_ended(), c.ends);
        if (c.kind != shooting::kOrbiting) {  // an orbiting target keeps its own record there
            const View<TargetBlock> b(rdram, peek<uint32_t>(n + TargetNode::data.offset));
            EXPECT_EQ(b[TargetBlock::cooldown], c.cooldown);
            EXPECT_FLOAT_EQ(b[TargetBlock::timer], c.timer);
        }
    }
}

// After the end ran, nothing raises it again: not the stopped vehicle still in the goal cone,
// not a missile when no hits are left (one meets the vehicle every frame), not both in one frame.
TEST_F(TargetShootingTest, EndRunsOnce) {
    const struct {
        const char* name;
        Vec3 at;
        bool projectiles;
        uint16_t hits;
    } cases[] = {{"in the goal cone", {11.0f, 130.0f, -79.0f}, false, 5},
                 {"last hit by a projectile", {500.0f, 500.0f, 500.0f}, true, 1},
                 {"both in one frame", {11.0f, 130.0f, -79.0f}, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_scene_end();
        for (uint32_t j = 0; j < MissileTable::kMissiles; ++j) poke<uint8_t>(missiles + j, 0);
        run(func_80043E20);
        SceneFlags(rdram) = 0;
        SceneState(rdram) = 0;
        SceneCameraDistance(rdram) = 0.0f;
        // With one hit left, the first missile uses it up; the goal cone case keeps 5 and meets no
        // missile, so only the cone can end it.
        veh()[FlightState::hits] = c.hits;
        set_vehicle(c.at, 0.0f, 0.0f);
        int ends = 0;
        for (int frame = 0; frame < 30; ++frame) {
            // A missile that meets the vehicle is used up, so a new one is placed each frame to
            // try to raise the end again.
            if (c.projectiles) missile_at(vehicle_at());
            shooting_frame();
            if (scene_ended()) {
                ++ends;
                // Cleared once counted, so that a second ending within the 30 frames would show up
                // as a second count.
                clear_scene_end();
            }
        }
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(SceneState(rdram), 1);
        EXPECT_EQ(flags() & flight::kEndRequested, 0);
        EXPECT_NE(flags() & flight::kEnded, 0);
    }
}

// The ground plane's commands follow its matrix; an image whose command buffers could not be
// made has no list this frame, and no G_DL is appended for it. With its buffers it is called.
TEST_F(TargetShootingTest, GroundPlaneCallsItsImageOnlyWhenItHasAList) {
    const GuestAddr image = SceneExtraObjects(rdram);
    for (const bool buffers : {false, true}) {
        SCOPED_TRACE(buffers);
        const GuestAddr list = buffers ? alloc(kImageQuadBufferSize) : 0u;
        // Both buffers get the same list, so the expected address does not depend on which one
        // this frame uses.
        poke<uint32_t>(image + ImageQuad::buffer(0).offset, list);
        poke<uint32_t>(image + ImageQuad::buffer(1).offset, list);
        poke<float>(image + ImageQuad::width.offset, 64.0f);
        poke<float>(image + ImageQuad::height.offset, 32.0f);
        shooting_frame();
        const std::vector<gfx_test::Cmd> cmds = commands();
        size_t at = 0;
        while (at < cmds.size() && cmds[at].w0 != 0xB9000201u) ++at;
        // The checks read one command past the optional call, index at + 11 with a list and at +
        // 10 without, so that index has to exist.
        ASSERT_LT(at + (buffers ? 11u : 10u), cmds.size());
        EXPECT_EQ(cmds[at - 1].w0, 0x01000040u);
        // The image starts with one 64-byte matrix per buffer slot, so slot 1 is expected at image
        // + 64. The mask gives the physical form of the address, as used in the commands.
        EXPECT_EQ(cmds[at - 1].w1, (image + 64u * buffer_slot(rdram)) & kPhysicalMask);
        EXPECT_EQ(cmds[at + 9].w0, 0xBA000C02u);
        if (buffers) {
            EXPECT_EQ(cmds[at + 10], (gfx_test::Cmd{0x06000000u, list & kPhysicalMask}));
            EXPECT_EQ(cmds[at + 11].w0, 0xE7000000u);
        } else {
            EXPECT_EQ(cmds[at + 10].w0, 0xE7000000u);
        }
    }
}

// A shot starts beside and below the nose, at the foreground depth, and is aimed 600 ahead.
TEST_F(TargetShootingTest, ShotAimedFromTheNose) {
    const GuestAddr m = alloc(64), s = shots + ShotBlock::shot(2);
    run(MtxUtil_Identity, {m});
    // The arguments are a sideways offset of 7 and the nose at (10, 20, 30). Under the identity
    // matrix the shot starts at x 10 + 7 = 17 and y 20 - 3 = 17, but its aim stays on the nose's
    // own line, at z 30 - 600 = -570.
    run(func_80039F78, {7.0f, 10.0f, float_bits(20.0f), float_bits(30.0f), m, s});
    EXPECT_FLOAT_EQ(peek<float>(s), 17.0f);
    EXPECT_FLOAT_EQ(peek<float>(s + 4), 17.0f);
    EXPECT_FLOAT_EQ(peek<float>(s + 8), 30.0f - 1.0f - Data::kDepth);
    const View<MoveSegment> path(rdram, s + ShotBlock::kPath);
    EXPECT_FLOAT_EQ(path[MoveSegment::target(0)], 10.0f);
    EXPECT_FLOAT_EQ(path[MoveSegment::target(1)], 20.0f);
    EXPECT_FLOAT_EQ(path[MoveSegment::target(2)], -570.0f);
    // The start already lies 1 + kDepth along the 600 units, so the length left is checked against
    // a lower bound rather than against 600.
    EXPECT_GT(path[MoveSegment::remaining], 500.0f);
}

}  // namespace
