#include <cmath>
#include <vector>

#include "game/kit/log.h"
#include "world/character_test_support.h"

using namespace game;
using R = CharacterRecord;
using M = CharacterMotion;
using W = WorldObject;
using character_test::Tuning;

namespace {

class CharacterMovesTest : public character_test::CharacterWorldTest {
protected:
    CharacterMovesTest() {
        set_up_character();
        CharacterSpeedScale(rdram) = 1.0f;
    }
    // One free-walking step with the latched stick; returns the animation and flags it leaves.
    std::pair<int16_t, uint32_t> walk(float sx, float sy, int16_t animation = 0, uint32_t flags = 2) {
        pad(0, 0, sx, sy);
        StackFrame words(ctx, 8);
        poke<int16_t>(words.addr(0), animation);
        poke<uint32_t>(words.addr(4), flags);
        run(func_80023634, {kRecord, words.addr(0), words.addr(4)});
        return {peek<int16_t>(words.addr(0)), peek<uint32_t>(words.addr(4))};
    }
};

// Speed from the stick: the square of the deflection with its sign, beyond the dead zone of
// 15.0; the limits 80.0 at the top, the floor + 12.0 at the bottom and +-130.0 beyond the game
// data's x limits, each stopping that velocity; facing follows the stick.
TEST_F(CharacterMovesTest, FreeWalkingSpeedLimitsAndFacing) {
    struct Case {
        const char* what;
        uint8_t setting;
        float x, y, sx, sy;
        int16_t facing;
        float want_x, want_y, want_vx, want_vy;
        int16_t want_facing;
    };
    const float k0 = Tuning::kWalk[0], k2 = Tuning::kWalk[2];
    const float v16 = (16.0f / 30.0f) * (k0 * 16.0f);
    const Case cases[] = {
        {"inside the dead zone", 0, 0.0f, 0.0f, 15.0f, -15.0f, 1, 0.0f, 0.0f, 0.0f, 0.0f, 1},
        {"right at 16", 0, 0.0f, 0.0f, 16.0f, 0.0f, 1, v16, 0.0f, v16, 0.0f, 1},
        {"left at 16 turns", 0, 0.0f, 0.0f, -16.0f, 0.0f, 1, -v16, 0.0f, -v16, 0.0f, 0},
        {"right turns back", 0, 0.0f, 0.0f, 16.0f, 0.0f, 0, v16, 0.0f, v16, 0.0f, 1},
        {"up with the fastest setting", 2, 0.0f, 0.0f, 0.0f, 60.0f, 1, 0.0f, 2.0f * k2 * 60.0f, 0.0f, 2.0f * k2 * 60.0f, 1},
        {"top limit", 2, 0.0f, 78.0f, 0.0f, 80.0f, 1, 0.0f, 80.0f, 0.0f, 0.0f, 1},
        {"floor limit", 2, 0.0f, Tuning::kFloor + 13.0f, 0.0f, -80.0f, 1, 0.0f, Tuning::kFloor + 12.0f, 0.0f, 0.0f, 1},
        {"right limit", 2, 124.0f, 0.0f, 80.0f, 0.0f, 1, 130.0f, 0.0f, 0.0f, 0.0f, 1},
        {"left limit", 2, -124.0f, 0.0f, -80.0f, 0.0f, 0, -130.0f, 0.0f, 0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        MoveSpeedSetting(rdram) = c.setting;
        character()[R::x] = c.x;
        character()[R::y] = c.y;
        motion()[M::facing] = c.facing;
        walk(c.sx, c.sy);
        EXPECT_FLOAT_EQ(x(), c.want_x) << c.what;
        EXPECT_FLOAT_EQ(y(), c.want_y) << c.what;
        EXPECT_FLOAT_EQ(CharacterVelocityX(rdram), c.want_vx) << c.what;
        EXPECT_FLOAT_EQ(CharacterVelocityY(rdram), c.want_vy) << c.what;
        EXPECT_EQ(motion()[M::facing], c.want_facing) << c.what;
    }
}

// The animations free walking leaves, by mode and state.
TEST_F(CharacterMovesTest, FreeWalkingAnimations) {
    struct Case {
        const char* what;
        int16_t mode, state;
        float sx;
        int16_t animation;
        uint32_t flags;
        int16_t want;
        uint32_t want_flags;
    };
    const Case cases[] = {
        {"standing rests", 0, 0, 0.0f, 1, 0x2, 0, 0x0},
        {"a random idle goes on", 0, 0, 0.0f, 20, 0xA, 20, 0xA},
        {"walking", 0, 0, 40.0f, 0, 0x2, 1, 0x0},
        {"walking goes on", 0, 0, 40.0f, 1, 0x2, 1, 0x2},
        {"rest of mode 1", 1, 0, 0.0f, 1, 0x2, 18, 0x0},
        {"rest of mode 2, facing left", 2, 0, 0.0f, 1, 0x2, 28, 0x10},
        {"mode 2's rest stays", 2, 0, 0.0f, 28, 0x2, 28, 0x2},
        {"carrying", 0, 91, 40.0f, 5, 0x0, 5, 0x2},
    };
    for (const Case& c : cases) {
        CharacterMode(rdram) = c.mode;
        CharacterState(rdram) = c.state;
        character()[R::x] = 0.0f;
        motion()[M::facing] = 1;
        const auto [a, f] = walk(c.sx, 0.0f, c.animation, c.flags);
        EXPECT_EQ(a, c.want) << c.what;
        EXPECT_EQ(f, c.want_flags) << c.what;
    }
}

// The pad-triggered actions of mode 2: A twice asks for action 2 once, B between allows it again;
// the delay runs out in frame steps and then the last action is forgotten.
TEST_F(CharacterMovesTest, PadTriggeredActions) {
    CharacterMode(rdram) = 2;
    CharacterLastAction(rdram) = 0;
    CharacterIdleTime(rdram) = 0.0f;
    CharacterObject(rdram) = kActor;
    struct Step {
        uint16_t pressed;
        std::vector<int16_t> actions;  // requests made this call
        int16_t last;
    };
    const Step steps[] = {
        {A, {2}, 1}, {A, {}, 1}, {B, {4}, 2}, {B, {}, 2}, {A, {2}, 1},
    };
    for (const Step& s : steps) {
        standins::calls().clear();
        pad(0, s.pressed);
        run(func_800226F4, {3u});
        EXPECT_EQ(requests(), s.actions);
        EXPECT_EQ(CharacterLastAction(rdram), s.last);
    }
    EXPECT_EQ(CharacterIdleTime(rdram), 3.0f);
    // Three frame steps later the last action is gone; A works again.
    pad(0, 0);
    for (int i = 0; i < 2; ++i) run(func_800226F4, {3u});
    EXPECT_EQ(CharacterLastAction(rdram), 1);
    run(func_800226F4, {3u});
    EXPECT_EQ(CharacterLastAction(rdram), 0);
    EXPECT_EQ(CharacterIdleTime(rdram), 0.0f);
    // Another mode asks for nothing.
    CharacterMode(rdram) = 0;
    standins::calls().clear();
    pad(0, A);
    run(func_800226F4, {3u});
    EXPECT_TRUE(requests().empty());
}

// The shoulder request of mode 2, and the long idle's way off the bar.
TEST_F(CharacterMovesTest, ShoulderRequestAndLongIdle) {
    struct Case {
        int16_t mode;
        uint16_t pressed;
        int32_t v0;
    };
    for (const Case& c : {Case{2, R, 1}, Case{2, CDown, 1}, Case{2, A, 0}, Case{0, R, 0}}) {
        CharacterMode(rdram) = c.mode;
        pad(0, c.pressed);
        EXPECT_EQ(run(func_80022E48), c.v0) << c.mode << " " << c.pressed;
    }
    LongIdleRequest(rdram) = 0;
    CharacterState(rdram) = 63;
    EXPECT_EQ(run(func_80023C60), 0);
    EXPECT_EQ(CharacterState(rdram), 63);
    LongIdleRequest(rdram) = 1;
    EXPECT_EQ(run(func_80023C60), 1);
    EXPECT_EQ(CharacterState(rdram), 999);
}

// The bar's scroll keys: C-right scrolls on only with more than 7 runs after the cursor, C-left
// back only with at least two runs before it; state 70 only clears the arrows.
TEST_F(CharacterMovesTest, BarScrollKeys) {
    for (int16_t k = 1; k <= 9; ++k) run(func_80029C8C, {int32_t{k}});
    run(func_80029ED8);
    struct Case {
        const char* what;
        int16_t state;
        uint16_t buttons;
        int cursor_runs;  // runs the cursor is moved on from the head
        float want_scroll;
        uint16_t want_arrows;
        int want_back;  // runs counted back from the one after the cursor, afterwards
    };
    const Case cases[] = {
        {"C-right with 9 runs after", 0, CRight, 0, -16.0f, 0x04, 1},
        {"C-right with 7 runs after", 0, CRight, 2, 0.0f, 0x04, 3},
        {"C-left at the first run", 0, CLeft, 0, 0.0f, 0x20, 1},
        {"C-left with a run before", 0, CLeft, 1, 16.0f, 0x20, 1},
        {"state 70", 70, CLeft, 2, 0.0f, 0x00, 3},
    };
    for (const Case& c : cases) {
        HeldListCursor(rdram) = kWorldListHead;
        for (int i = 0; i < c.cursor_runs; ++i) HeldListCursor(rdram) = static_cast<uint32_t>(run(func_8002A22C, {0u, 1u}));
        BarScroll(rdram) = 0.0f;
        BarArrowFlags(rdram) = 0x24;
        CharacterState(rdram) = c.state;
        run(func_80023CA0, {uint32_t{c.buttons}});
        EXPECT_EQ(BarScroll(rdram), c.want_scroll) << c.what;
        EXPECT_EQ(BarArrowFlags(rdram), c.want_arrows) << c.what;
        EXPECT_EQ(run(func_8002A0F8, {HeldListCursor(rdram).get(), 1u}), c.want_back) << c.what;
    }
}

// The pick-up flight: from the object to the character, lifted by the object's image height
// (5 less for kinds 8 and 27), at the path's length times the game data's factor.
TEST_F(CharacterMovesTest, PickupFlightSetUp) {
    for (int16_t kind : {4, 8, 27}) {
        run(func_80028468);
        AreaObjectCount(rdram) = 0;
        run(func_8002856C, {1});
        const uint32_t n = create(kind, 30.0f, -40.0f);
        poke<int16_t>(gfx_of(n) + GfxObject::size_h.offset, 20);
        HoverObject(rdram) = n;
        run(func_800234D8, {0.0f, 0.0f});
        const int32_t lift = kind == 4 ? 20 : 15;
        EXPECT_EQ(CarriedObjectLift(rdram), lift) << kind;
        EXPECT_EQ(node(n)[W::state], 1) << kind;
        const float len = std::sqrt(30.0f * 30.0f + (40.0f - lift) * (40.0f - lift));
        EXPECT_FLOAT_EQ(PickupPath(rdram)[MoveSegment::remaining], len) << kind;
        EXPECT_FLOAT_EQ(PickupPath(rdram)[MoveSegment::target(1)], -static_cast<float>(lift)) << kind;
        EXPECT_FLOAT_EQ(PickupSpeed(rdram), static_cast<float>(len * 0.05)) << kind;
    }
}

// The run's last node, and the busy actor's gesture request.
TEST_F(CharacterMovesTest, LastNodeOfTheRunAndTheBusyActor) {
    EXPECT_EQ(run(func_80023E50), 0);
    create(4, 0.0f, 0.0f);
    create(5, 0.0f, 0.0f, 2, 1);
    const uint32_t last = create(6, 0.0f, 0.0f);
    EXPECT_EQ(static_cast<uint32_t>(run(func_80023E50)), last);
    for (uint32_t flags : {0x8000u, 0x10000u, 0x8u}) {
        make_actor(0.0f, 0, flags);
        standins::calls().clear();
        run(func_80022690);
        EXPECT_EQ(requests(), flags == 0x8u ? std::vector<int16_t>{} : std::vector<int16_t>{7}) << flags;
    }
}

}  // namespace
