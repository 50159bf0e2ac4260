#include <functional>
#include <vector>

#include "game/resources/model_resources.h"
#include "graphics/gfx_test_support.h"
#include "world/character_test_support.h"

using namespace game;
using W = WorldObject;

namespace {

class CarriedObjectTest : public character_test::CharacterWorldTest {
protected:
    // A frame of the carried object alone.
    void carried_frame() {
        new_frame();
        start_list();
        run(func_8002C2F8);
    }
    // A model block as the compiler leaves one (any heap block will do for the frees).
    uint32_t model_block() { return static_cast<uint32_t>(run(SysMem_HeapAlloc, {64u})); }
    bool block_used(uint32_t data) { return (peek<uint32_t>(data - 16 + SysMemBlock::flags.offset) & kBlockUsed) != 0; }
};

// A drop lands as an area object of the current area only once it rises above 150.0; at 150.0
// exactly, or while it stays below, it keeps flying.
TEST_F(CarriedObjectTest, DropBecomesAnAreaObjectOnlyAbove150) {
    struct Case {
        float start_y;
        int landing_frame;  // -1: not within 40 frames
    };
    // From 9.0 upward, 1.0 less each frame: +9, +8, +7, ...
    const Case cases[] = {{100.0f, -1}, {130.0f, 3}, {141.0f, 2}, {133.0f, 3}};
    for (const Case& c : cases) {
        CarriedObjectActive(rdram) = 0;
        CarriedObjectModel(rdram) = 0u;
        run(func_8002C004, {5, 100.0f, 0u});
        ASSERT_EQ(CarriedObjectState(rdram), carried::kDrop);
        EXPECT_EQ(CarryMode(rdram), carried::kCarryDropping);
        EXPECT_NE(CarriedObjectModel(rdram), 0u);  // compiled for the kind
        CarriedObjectX(rdram) = 30.0f;
        CarriedObjectY(rdram) = c.start_y;
        int landed = -1;
        for (int f = 1; f <= 40 && landed < 0; ++f) {
            carried_frame();
            if (CarriedObjectActive(rdram) == 0) landed = f;
        }
        EXPECT_EQ(landed, c.landing_frame) << c.start_y;
        if (c.landing_frame < 0) {
            EXPECT_TRUE(area_kinds().empty()) << c.start_y;
            EXPECT_LE(CarriedObjectY(rdram), 150.0f);
            continue;
        }
        ASSERT_EQ(area_kinds(), std::vector<int16_t>{5}) << c.start_y;
        const uint32_t n = AreaObjectList(rdram);
        EXPECT_EQ(node(n)[W::x], 30.0f);
        EXPECT_EQ(node(n)[W::y], 120.0f);
        EXPECT_EQ(CarryMode(rdram), carried::kCarryNone);
        EXPECT_EQ(CarriedObjectModel(rdram), 0u);
        run(func_800299C4, {n});
    }
}

// A throw gives its kind back once, the first frame it is below -80.0, and ends below -120.0.
TEST_F(CarriedObjectTest, ThrowGivesTheKindBackOnceAndEndsBelowMinus120) {
    const uint32_t n = create(7, 40.0f, -40.0f);
    run(func_8002C0FC, {n, 0.0f, 0.0f});
    EXPECT_EQ(CarriedObjectState(rdram), carried::kLift);
    EXPECT_EQ(CarriedObjectY(rdram), -8.0f);
    EXPECT_EQ(CarriedObjectScale(rdram), character_test::Tuning::kCarryScale);
    int lift_frames = 0;
    while (CarriedObjectState(rdram) == carried::kLift && lift_frames < 30) {
        carried_frame();
        ++lift_frames;
    }
    EXPECT_EQ(lift_frames, 14);
    EXPECT_TRUE(area_kinds().empty());  // the area object went when the lift ended
    int given_back = 0;
    float y_given = 0.0f, y_end = 0.0f;
    for (int f = 0; f < 60 && CarriedObjectActive(rdram) != 0; ++f) {
        const size_t before = held_kinds().size();
        carried_frame();
        if (held_kinds().size() > before) {
            ++given_back;
            y_given = CarriedObjectY(rdram);
        }
        y_end = CarriedObjectY(rdram);
        EXPECT_GE(ObjectMotionY(rdram), -8.0f);
    }
    EXPECT_EQ(CarriedObjectActive(rdram), 0);
    EXPECT_EQ(given_back, 1);
    EXPECT_LT(y_given, -80.0f);
    EXPECT_GE(y_given, -88.0f);  // the first frame below
    EXPECT_LT(y_end, -120.0f);
    EXPECT_GE(y_end, -128.0f);
    EXPECT_EQ(held_kinds(), std::vector<int16_t>{7});
    EXPECT_EQ(CarriedObjectKind(rdram), 0);
}

// A pick-up: 20 frames along the path to the origin (10), 10 frames of shake (11), then the
// flight to the bar (13) whose speed goes 1, 2, ..., 8 and then 12.
TEST_F(CarriedObjectTest, PickupFliesShakesAndGoesToTheBar) {
    const uint32_t n = create(9, 13.0f, -8.0f);  // a path of 20.0 from (12, -16)
    run(func_8002BE00, {n});
    EXPECT_TRUE(area_kinds().empty());
    EXPECT_EQ(CarriedObjectState(rdram), carried::kPickup);
    EXPECT_EQ(CarriedObjectX(rdram), 12.0f);
    EXPECT_EQ(CarriedObjectY(rdram), -16.0f);
    EXPECT_EQ(CarriedObjectPathSpeed(rdram), 1.0f);
    std::vector<int16_t> states;
    std::vector<float> speeds;
    for (int f = 0; f < 80 && CarriedObjectActive(rdram) != 0; ++f) {
        carried_frame();
        states.push_back(CarriedObjectState(rdram));
        if (CarriedObjectState(rdram) == carried::kToBar) speeds.push_back(CarriedObjectPathSpeed(rdram));
        if (CarriedObjectState(rdram) == carried::kShake) {
            EXPECT_GE(ViewOffset.x(rdram), -8.0f);
            EXPECT_LT(ViewOffset.x(rdram), 8.0f);
        }
    }
    auto count = [&](int16_t s) { return std::count(states.begin(), states.end(), s); };
    EXPECT_EQ(count(carried::kPickup), 19);  // the 20th frame arrives and turns to 11
    EXPECT_EQ(count(carried::kShake), 10);
    EXPECT_EQ(CarriedObjectSpinX(rdram), 90.0f);  // the kind's angles at arrival
    EXPECT_EQ(CarriedObjectSpinZ(rdram), -90.0f);
    ASSERT_GE(speeds.size(), 10u);
    // The speed of the frame the 11-to-13 turn happens in is 0; the flight frames follow.
    const std::vector<float> want = {1, 2, 3, 4, 5, 6, 7, 8, 12, 12};
    EXPECT_EQ(std::vector<float>(speeds.begin() + 1, speeds.begin() + 11), want);
    EXPECT_EQ(CarriedObjectActive(rdram), 0);
    EXPECT_EQ(held_kinds(), std::vector<int16_t>{9});
    EXPECT_EQ(CarriedObjectModel(rdram), 0u);
}

// The model's display list: set-up list, filtering, two lights and the ambient colour, then the
// matrix and the call of the model's own list.
TEST_F(CarriedObjectTest, ModelCommandWords) {
    const uint32_t model = model_block();
    CarriedObjectModel(rdram) = model;
    new_frame();
    start_list();
    run(func_8002D200);
    const std::vector<gfx_test::Cmd> cmds = commands();
    ASSERT_GE(cmds.size(), 8u);
    const std::vector<gfx_test::Cmd> want = {{0x06000000u, 0x000DB808u}, {0xBA000C02u, 0x00002000u},
                                             {0xBC000002u, 0x80000060u}, {0x03860010u, 0x800DB7E8u},
                                             {0x03880010u, 0x800DB7F8u}, {0x038A0010u, 0x800DB7E0u}};
    EXPECT_EQ(std::vector<gfx_test::Cmd>(cmds.begin(), cmds.begin() + 6), want);
    EXPECT_EQ(cmds[6].w0 >> 24, 0x01u);  // the model matrix
    EXPECT_EQ(cmds[7], (gfx_test::Cmd{0x06000000u, model & 0x1FFFFFFFu}));
    // No model: nothing.
    CarriedObjectModel(rdram) = 0u;
    start_list();
    run(func_8002D200);
    EXPECT_TRUE(commands().empty());
}

// A released block waits in its DeferredModelFree word until the next release into the same
// word frees it.
TEST_F(CarriedObjectTest, ReleasedBlockIsFreedByTheNextReleaseIntoItsWord) {
    const uint32_t a = model_block(), b = model_block(), c = model_block();
    const uint32_t word_a = (ModelFreeGeneration(rdram) + 1u) & 1u;
    CarriedObjectModel(rdram) = a;
    release_carried_model(rdram, ctx);
    EXPECT_EQ(DeferredModelFree(rdram, word_a), a);
    EXPECT_TRUE(block_used(a));
    CarriedObjectModel(rdram) = b;
    release_carried_model(rdram, ctx);  // the other word: a stays
    EXPECT_EQ(DeferredModelFree(rdram, word_a ^ 1u), b);
    EXPECT_TRUE(block_used(a));
    CarriedObjectModel(rdram) = c;
    release_carried_model(rdram, ctx);
    EXPECT_EQ(DeferredModelFree(rdram, word_a), c);
    EXPECT_FALSE(block_used(a));
    EXPECT_TRUE(block_used(b));
    EXPECT_EQ(CarriedObjectModel(rdram), 0u);
}

// Starting a pick-up or a lift over a running carried object or the preview finishes the running
// one first: its kind back in the held list (a lift's area object deleted), a drop landed as its
// area object, its model released.
TEST_F(CarriedObjectTest, StartOverARunningObjectOrThePreviewFinishesItFirst) {
    struct Case {
        const char* what;
        std::function<void()> running;
        bool lift_starts;  // the new start: a lift (else a pick-up)
        std::vector<int16_t> held, area;
    };
    uint32_t old_node = 0;
    const Case cases[] = {
        {"a throw on its way up", [&] {
             old_node = create(3, -20.0f, -40.0f);
             run(func_8002C0FC, {old_node, 0.0f, 0.0f});
             for (int i = 0; i < 16; ++i) run(func_8002C2F8);
             ASSERT_EQ(CarriedObjectState(rdram), carried::kThrown);
         }, false, {3}, {}},
        {"a lift", [&] {
             old_node = create(3, -20.0f, -40.0f);
             run(func_8002C0FC, {old_node, 0.0f, 0.0f});
         }, false, {3}, {}},
        {"a drop", [&] {
             run(func_8002C004, {6, 100.0f, 0u});
             CarriedObjectX(rdram) = 12.0f;
             CarriedObjectY(rdram) = 0.0f;
         }, false, {}, {6}},
        {"a pick-up in flight", [&] {
             old_node = create(3, -20.0f, -40.0f);
             run(func_8002BE00, {old_node});
         }, true, {3}, {}},
        {"the preview", [&] {
             CarryMode(rdram) = carried::kCarryHeld;
             CarriedObjectKind(rdram) = 4;
             CarriedObjectModel(rdram) = model_block();
         }, false, {}, {}},
    };
    for (const Case& c : cases) {
        run(func_80028468);
        run(func_8002856C, {1});
        CarriedObjectActive(rdram) = 0;
        CarryMode(rdram) = 0;
        c.running();
        const uint32_t old_model = CarriedObjectModel(rdram);
        ASSERT_NE(old_model, 0u) << c.what;
        const uint32_t target = create(9, 30.0f, -40.0f);
        if (c.lift_starts) {
            run(func_8002C0FC, {target, 0.0f, 0.0f});
        } else {
            run(func_8002BE00, {target});
        }
        EXPECT_EQ(held_kinds(), c.held) << c.what;
        std::vector<int16_t> area = c.area;
        if (c.lift_starts) area.push_back(9);  // the lifted object stays until its lift ends
        EXPECT_EQ(area_kinds(), area) << c.what;
        EXPECT_TRUE(DeferredModelFree(rdram, 0) == old_model || DeferredModelFree(rdram, 1) == old_model) << c.what;
        EXPECT_NE(CarriedObjectModel(rdram), old_model) << c.what;
        EXPECT_EQ(CarryMode(rdram), carried::kCarryNone) << c.what;
        EXPECT_EQ(CarriedObjectKind(rdram), 9) << c.what;
        EXPECT_EQ(CarriedObjectState(rdram), c.lift_starts ? carried::kLift : carried::kPickup) << c.what;
    }
}

// The per-frame draw: camera, projection and view, the model under its scale.
TEST_F(CarriedObjectTest, InactiveDrawsNothingActiveDrawsTheModel) {
    carried_frame();
    EXPECT_TRUE(commands().empty());
    run(func_8002C004, {5, 100.0f, 0u});
    CarriedObjectY(rdram) = 0.0f;
    carried_frame();
    const std::vector<gfx_test::Cmd> cmds = commands();
    EXPECT_GE(gfx_test::count_of(cmds, 0x01), 3u);  // projection, view and the model's matrix
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), gfx_test::Cmd{0x06000000u, 0x000DB808u}), cmds.end());
}

}  // namespace
