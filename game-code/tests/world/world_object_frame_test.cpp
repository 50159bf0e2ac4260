#include <cmath>
#include <functional>
#include <vector>

#include "game/kit/log.h"
#include "graphics/gfx_test_support.h"
#include "world/character_test_support.h"

using namespace game;
using W = WorldObject;
using Slot = WorldObjectDrawSlot;
using character_test::Tuning;

namespace {

class WorldFrameTest : public character_test::CharacterWorldTest {
protected:
    // Starts a state the way behaviour code does: the two-frame sprite and the state word.
    // State 15 has no sprite (its state word is the setter's "no change"): it is stored alone.
    void start(uint32_t n, uint16_t s) {
        if (s == 15) {
            poke<uint16_t>(n + W::state.offset, s);
            return;
        }
        ASSERT_EQ(run(func_80029538, {n, 0x150u, uint32_t{s}}), 1);
    }
};

// Each state's frames and what its end leaves (the sprite setter flipped: ObjectSpriteFlip 1,
// parameters 5 and 6 both 50, K 100).
TEST_F(WorldFrameTest, StatesAndWhatTheirEndsLeave) {
    struct Case {
        uint16_t state;
        int frames;  // frames until the state changes (0: it does not within 8)
        uint16_t after;
        bool removed;
        float vx, vy;
        uint8_t mode;
        bool carried;  // became the carried object
    };
    const Case cases[] = {
        {5, 1, 6, false, 0, 0, 0, false},
        {6, 4, 0, false, 0, 0, 0, false},
        {10, 1, 11, false, 0, 0, 0, false},
        {11, 4, 0, false, -16.0f, 16.0f, 0, false},   // 16 - 32 x flip
        {15, 1, 0, false, 16.0f, 8.0f, 2, false},     // max(32/K x 50, 4); 2 x (max(20/K x 50, 12) - 8)
        {21, 4, 0, false, 8.0f, -4.0f, 0, false},     // max(16/K x 50, 2)
        {26, 4, 0, false, 1.0f, 32.0f, 1, false},     // 2 x max(32/K x 50, 8)
        {31, 4, 32, false, 0, 0, 0, false},
        {36, 4, 0, false, 6.0f, 0.0f, 3, false},      // max(8/K x 50, 6)
        {40, 4, 0, true, 0, 0, 0, true},
        {46, 0, 46, false, 0, 0, 0, false},
        {50, 4, 0, true, 0, 0, 0, false},
        {55, 1, 0, false, 0, 0, 0, false},
        {56, 0, 56, false, 0, 0, 0, false},
        {200, 0, 200, false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        run(func_80028468);
        AreaObjectCount(rdram) = 0;
        run(func_8002856C, {1});
        CarriedObjectActive(rdram) = 0;
        const uint32_t n = create(4, 10.0f, Tuning::kFloor);
        start(n, c.state);
        const View<Slot> s = slot_of(n);
        s[Slot::motionMode] = uint8_t{0};  // a slot keeps what its last object left there
        s[Slot::spin] = 0.0f;
        int frames = 0;
        for (int f = 1; f <= 8; ++f) {
            world_frame();
            if (AreaObjectCount(rdram) == 0 || node(n)[W::state] != c.state) {
                frames = f;
                break;
            }
        }
        EXPECT_EQ(frames, c.frames) << c.state;
        EXPECT_EQ(AreaObjectCount(rdram) == 0, c.removed) << c.state;
        EXPECT_EQ(CarriedObjectActive(rdram) != 0, c.carried) << c.state;
        if (c.removed) {
            EXPECT_EQ(drawn(), 0) << c.state;
            continue;
        }
        EXPECT_EQ(node(n)[W::state], c.after) << c.state;
        EXPECT_EQ(s[Slot::velocityX], c.vx) << c.state;
        EXPECT_EQ(s[Slot::velocityY], c.vy) << c.state;
        EXPECT_EQ(s[Slot::motionMode], c.mode) << c.state;
        EXPECT_EQ(drawn(), 1) << c.state;  // every state up to 55 and above is drawn
    }
}

// State 0's physics in one frame: gravity by motion mode, the walls with and without a bounce,
// the ground's bounces and settling, and x exactly 0, which meets no wall.
TEST_F(WorldFrameTest, PhysicsOfOneFrame) {
    using game::testing::RegionSpec;
    const RegionSpec wall_right{55, -200, 100, 200, kRegionKind2};
    const RegionSpec wall_left{-100, -200, -55, 200, kRegionKind2};
    const RegionSpec wall_middle{-20, -200, 20, 200, kRegionKind2};
    struct Case {
        const char* what;
        int16_t kind;
        float x, y, vx, vy;
        uint8_t mode;
        std::vector<RegionSpec> walls;
        float want_x, want_y, want_vx, want_vy;
        uint8_t want_mode;
    };
    const float g = Tuning::kFloor;
    const Case cases[] = {
        {"falls at 0.5", 4, 10.0f, 0.0f, 0.0f, 0.0f, 0, {}, 10.0f, -0.5f, 0.0f, 0.5f, 0},
        {"heavy falls by the parameter", 4, 10.0f, 0.0f, 0.0f, 0.0f, 3, {}, 10.0f, -1.2f, 0.0f, 1.2f, 3},
        {"falls at most 8", 4, 10.0f, 0.0f, 0.0f, 7.9f, 0, {}, 10.0f, -8.0f, 0.0f, 8.0f, 0},
        {"slides with its speed", 4, 10.0f, 0.0f, 3.0f, 0.0f, 0, {}, 13.0f, -0.5f, 3.0f, 0.5f, 0},
        {"wall on the right stops", 4, 50.0f, 0.0f, 4.0f, 0.0f, 0, {wall_right}, 51.0f, -0.5f, 0.0f, 0.5f, 0},
        {"wall on the right bounces", 2, 50.0f, 0.0f, 4.0f, 0.0f, 0, {wall_right}, 51.0f, -0.5f, -4.0f, 0.5f, 0},
        {"wall on the left bounces", 2, -50.0f, 0.0f, -4.0f, 0.0f, 0, {wall_left}, -51.0f, -0.5f, 4.0f, 0.5f, 0},
        {"resting against a wall creeps off it", 4, 54.0f, g, 0.0f, 0.0f, 0, {wall_right}, 51.0f, g, 0.0f, 0.0f, 0},
        {"x exactly 0 meets no wall", 4, 0.0f, g, 0.0f, 0.0f, 0, {wall_middle}, 0.0f, g, 0.0f, 0.0f, 0},
        {"slow landing settles", 4, 10.0f, g + 1.0f, 2.0f, 3.0f, 0, {}, 12.0f, g, 0.0f, 0.0f, 0},
        {"fast landing stops a kind that does not bounce", 4, 10.0f, g + 1.0f, 2.0f, 7.0f, 0, {}, 12.0f, g, 0.0f, 0.0f, 0},
        {"fast landing bounces a bouncing kind", 2, 10.0f, g + 1.0f, 2.0f, 7.0f, 0, {}, 12.0f, g + 1.0f, 1.0f, -3.75f, 0},
        {"a bouncing throw bounces any kind", 4, 10.0f, g + 1.0f, 2.0f, 7.0f, 1, {}, 12.0f, g + 1.0f, 1.0f, -3.75f, 0},
        {"a spinning throw bounces and slides on", 4, 10.0f, g + 1.0f, 4.0f, 7.0f, 2, {}, 14.0f, g + 2.0f, 2.0f, -3.75f, 2},
        {"a spinning throw stops sliding below 1", 4, 10.0f, g + 1.0f, 1.5f, 7.0f, 2, {}, 11.5f, g + 2.0f, 0.0f, -3.75f, 0},
    };
    for (const Case& c : cases) {
        run(func_80028468);
        AreaObjectCount(rdram) = 0;
        run(func_8002856C, {1});
        regions(c.walls);
        const uint32_t n = create(c.kind, c.x, c.y);
        const View<Slot> s = slot_of(n);
        // The sprite where the node is, as the previous frame left it.
        poke<float>(gfx_of(n) + GfxObject::pos(0).offset, c.x);
        poke<float>(gfx_of(n) + GfxObject::pos(1).offset, c.y);
        s[Slot::velocityX] = c.vx;
        s[Slot::velocityY] = c.vy;
        s[Slot::motionMode] = c.mode;
        s[Slot::spin] = 40.0f;
        world_frame();
        EXPECT_FLOAT_EQ(node(n)[W::x], c.want_x) << c.what;
        EXPECT_FLOAT_EQ(node(n)[W::y], c.want_y) << c.what;
        EXPECT_FLOAT_EQ(s[Slot::velocityX], c.want_vx) << c.what;
        EXPECT_FLOAT_EQ(s[Slot::velocityY], c.want_vy) << c.what;
        EXPECT_EQ(s[Slot::motionMode], c.want_mode) << c.what;
        EXPECT_EQ(peek<float>(gfx_of(n) + GfxObject::pos(0).offset), node(n)[W::x].get()) << c.what;
    }
}

// A spinning throw turns its sprite by its spin while airborne: against its way of travel.
TEST_F(WorldFrameTest, SpinningThrowTurnsAgainstItsTravel) {
    const uint32_t n = create(4, 10.0f, 0.0f);
    const View<Slot> s = slot_of(n);
    s[Slot::motionMode] = uint8_t{2};
    s[Slot::spin] = 40.0f;
    s[Slot::velocityX] = 2.0f;
    world_frame();
    EXPECT_EQ(peek<float>(gfx_of(n) + GfxObject::rot(2).offset), -40.0f);
    s[Slot::velocityX] = -2.0f;
    world_frame();
    EXPECT_EQ(peek<float>(gfx_of(n) + GfxObject::rot(2).offset), 0.0f);
}

// An object removed in its own turn hands the walk on to the one after it, which is updated and
// drawn in the same pass; the removed one is not drawn.
TEST_F(WorldFrameTest, ObjectRemovedInItsTurnPassesTheWalkOn) {
    for (uint16_t ending : {uint16_t{32}, uint16_t{40}, uint16_t{50}}) {
        run(func_80028468);
        AreaObjectCount(rdram) = 0;
        run(func_8002856C, {1});
        CarriedObjectActive(rdram) = 0;
        const uint32_t first = create(4, -40.0f, Tuning::kFloor);
        const uint32_t middle = create(5, 0.0f, Tuning::kFloor);
        const uint32_t last = create(6, 40.0f, Tuning::kFloor);
        start(middle, ending);
        for (int f = 0; f < 3; ++f) world_frame();
        start(first, 5);
        start(last, 5);
        world_frame();  // the middle one's animation ends now
        EXPECT_EQ(area_kinds(), (std::vector<int16_t>{4, 6})) << ending;
        EXPECT_EQ(node(first)[W::state], 6) << ending;
        EXPECT_EQ(node(last)[W::state], 6) << ending;
        EXPECT_EQ(drawn(), 2) << ending;
    }
}

// A sixth object has no draw slot: the pass leaves it as it is and goes on.
TEST_F(WorldFrameTest, ObjectWithoutDrawSlotIsSkipped) {
    std::vector<uint32_t> nodes;
    for (int16_t k = 1; k <= 6; ++k) nodes.push_back(create(k, 10.0f * k, 0.0f));
    ASSERT_EQ(node(nodes[5])[W::drawSlot], kNoDrawSlot);
    poke<uint16_t>(nodes[5] + W::state.offset, 5);
    world_frame();
    EXPECT_EQ(node(nodes[5])[W::state], 5);
    EXPECT_EQ(node(nodes[5])[W::y], 0.0f);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(node(nodes[i])[W::y], -0.5f) << i;
    EXPECT_EQ(drawn(), 5);
}

}  // namespace
