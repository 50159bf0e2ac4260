#include <functional>
#include <string>
#include <vector>

#include "game/kit/log.h"
#include "game/scenes/props.h"
#include "game/system/sysmem.h"
#include "graphics/gfx_test_support.h"
#include "world/character_test_support.h"

using namespace game;
using R = CharacterRecord;
using M = CharacterMotion;
using O = GfxObject;
using W = WorldObject;

namespace {

class CharacterUpdateTest : public character_test::CharacterWorldTest {
protected:
    CharacterUpdateTest() {
        set_up_character();
        CharacterState(rdram) = 0;
        CharacterLastAction(rdram) = 0;
        CharacterIdleTime(rdram) = 0.0f;
        CharacterSpeedScale(rdram) = 1.0f;
        character()[R::flags] = 2u;
    }
    // The character's frame with the draw lists counted.
    int32_t frame_drawn(uint16_t held = 0, uint16_t pressed = 0, float sx = 0.0f, float sy = 0.0f) {
        pad(held, pressed, sx, sy);
        character_frame();
        return drawn();
    }
    // The states the frames go through, each once in the order they come.
    std::vector<int16_t> states_until(const std::function<bool()>& done, int limit) {
        std::vector<int16_t> seen = {state()};
        for (int i = 0; i < limit && !done(); ++i) {
            pad(0, 0);
            character_frame();
            if (seen.back() != state()) seen.push_back(state());
        }
        return seen;
    }
    int calls_of(const char* name) { return standins::count_calls(name); }
};

// Hidden for 40 frame steps (nothing drawn), then appearing until alpha, x scale and y scale have
// all reached their limits (11 frames here), then idle.
TEST_F(CharacterUpdateTest, HiddenThenAppearingThenIdle) {
    set_up_character();
    ASSERT_EQ(state(), 40);
    int hidden = 0;
    while (state() == 40 && hidden < 100) {
        const int32_t n = frame_drawn();
        EXPECT_EQ(n, state() == 40 ? 0 : 1);  // drawn from the frame that leaves 40
        ++hidden;
    }
    EXPECT_EQ(hidden, 41);  // 40.0 down to 0.0 is not below it yet
    const View<O> p0(rdram, character()[R::parts]);
    EXPECT_EQ(p0[O::alpha], 100);
    EXPECT_EQ(p0[O::scale(1)], 10.0f);
    int appearing = 0;
    while (state() == 41 && appearing < 100) {
        EXPECT_EQ(frame_drawn(), 1);
        ++appearing;
    }
    EXPECT_EQ(appearing, 11);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(p0[O::alpha], 255);
    EXPECT_EQ(p0[O::scale(0)], 1.0f);
    EXPECT_EQ(p0[O::scale(1)], 1.0f);
    EXPECT_EQ(CharacterLastAction(rdram), 0);
    // States without code only draw; 101 too.
    for (int16_t s : {101, 500, 1000}) {
        place(10.0f, 0.0f, s);
        EXPECT_EQ(frame_drawn(0, A, 60.0f, 0.0f), 1) << s;
        EXPECT_EQ(state(), s);
        EXPECT_EQ(x(), 10.0f) << s;
    }
}

// Free walking through the update: the position is published, facing follows the stick.
TEST_F(CharacterUpdateTest, WalksWithTheStickAndPublishesItsPosition) {
    place(0.0f, 0.0f);
    motion()[M::facing] = 0;
    pad(0, 0, 60.0f, 30.0f);
    character_frame();
    const float k = character_test::Tuning::kWalk[0];
    EXPECT_FLOAT_EQ(x(), 2.0f * k * 60.0f);
    EXPECT_FLOAT_EQ(y(), 1.0f * k * 30.0f);
    EXPECT_EQ(CharacterPositionX(rdram), x());
    EXPECT_EQ(CharacterPositionY(rdram), y());
    EXPECT_EQ(motion()[M::facing], 1);
    EXPECT_EQ(anim(), 1);
    // Free walking off (subsystem 9's flag): nothing moves, the idle time is reset.
    CharacterBusyFlags(rdram) = 1;
    CharacterIdleTime(rdram) = 50.0f;
    const float before = x();
    pad(0, 0, 60.0f, 0.0f);
    character_frame();
    EXPECT_EQ(x(), before);
    EXPECT_EQ(CharacterIdleTime(rdram), 0.0f);
}

// A and B at CharacterObject: the walk, the arrival's animation and request, a second press's
// second action, and the walk home; the other button switches the walk to the other action.
TEST_F(CharacterUpdateTest, ActionsAtCharacterObject) {
    struct Case {
        const char* what;
        uint16_t first, second;  // second: pressed once the action's animation runs
        int16_t walk_state;
        // Asked by the first press, by the other button on the way (when pressed) and by the
        // second press.
        int16_t first_request, switch_request, second_request;
        int16_t action_anim, second_anim;
    };
    const Case cases[] = {
        {"A", A, A, 3, 2, kNothingRequested, 1, 14, 6},
        {"B", B, B, 2, 4, kNothingRequested, 3, 9, 7},
        {"A, then B on the way", A, B, 2, 2, 4, 3, 9, 7},
    };
    for (const Case& c : cases) {
        make_actor(50.0f);
        place(0.0f, 0.0f);
        character()[R::flags] = 2u;
        clear_request();
        pad(0, c.first);
        character_frame();
        EXPECT_EQ(requested(), c.first_request) << c.what;
        EXPECT_EQ(state(), c.first == A ? 3 : 2) << c.what;
        EXPECT_EQ(CharacterLastAction(rdram), 1) << c.what;
        EXPECT_EQ(CharacterHomeX(rdram), 0.0f) << c.what;
        if (c.first != c.second) {
            clear_request();
            pad(0, c.second);
            character_frame();
            EXPECT_EQ(requested(), c.switch_request) << c.what;
        }
        EXPECT_EQ(state(), c.walk_state) << c.what;
        clear_request();
        EXPECT_GT(frames_until([&] { return motion()[M::path][MoveSegment::remaining] == 0.0f && anim() == c.action_anim; }, 40), 0)
            << c.what;
        EXPECT_EQ(requested(), kNothingRequested) << c.what;  // nothing asked on the way
        EXPECT_EQ(x(), 72.0f) << c.what;  // the actor's right side: 22 beside it
        EXPECT_EQ(motion()[M::facing], 0) << c.what;
        pad(0, c.second);
        character_frame();
        EXPECT_EQ(anim(), c.second_anim) << c.what;
        EXPECT_EQ(requested(), c.second_request) << c.what;
        EXPECT_GT(frames_until([&] { return state() == 95; }, 20), 0) << c.what;
        EXPECT_EQ(CharacterLastAction(rdram), 1) << c.what;
        EXPECT_GT(frames_until([&] { return state() == 0; }, 60), 0) << c.what;
        EXPECT_EQ(x(), 0.0f) << c.what;
        EXPECT_EQ(CharacterLastAction(rdram), 0) << c.what;
    }
}

// A CharacterObject whose sprite is not loaded yet (no part arrays): no bounds to read; A walks
// up beside its x at the character's own height.
TEST_F(CharacterUpdateTest, ActorWithoutSpriteHasNoBounds) {
    make_actor(50.0f);
    poke<uint32_t>(kActor + 0x4C, 0);
    poke<uint32_t>(kActor + 0x50, 0);
    place(0.0f, 10.0f);
    pad(0, A);
    character_frame();
    EXPECT_EQ(state(), 3);
    EXPECT_EQ(motion()[M::path][MoveSegment::target(0)], 72.0f);
    EXPECT_EQ(motion()[M::path][MoveSegment::target(1)], 10.0f);
}

// The side-step cycle: the actor's request sends the character 100 to the side, it waits there
// until the request ends, pauses 30 frame steps and walks home.
TEST_F(CharacterUpdateTest, SideStepCycle) {
    make_actor(50.0f, 0x4);
    place(0.0f, 0.0f);
    pad(0, 0);
    character_frame();
    EXPECT_EQ(state(), 20);
    EXPECT_EQ(anim(), 17);
    EXPECT_EQ(y(), 0.5f);  // a y of exactly 0.0 is moved off it
    EXPECT_EQ(CharacterHomeY(rdram), 0.5f);
    EXPECT_EQ(motion()[M::path][MoveSegment::target(0)], -50.0f);
    EXPECT_EQ(states_until([&] { return state() == 21; }, 20), (std::vector<int16_t>{20, 21}));
    for (int i = 0; i < 5; ++i) character_frame();
    EXPECT_EQ(state(), 21);
    EXPECT_EQ(anim(), 23);
    poke<uint32_t>(kActor, 0);  // the request ends
    EXPECT_EQ(states_until([&] { return state() == 0; }, 80), (std::vector<int16_t>{21, 25, 26, 0}));
    // Without a CharacterObject the wait beside it ends at once.
    make_actor(50.0f, 0x4);
    place(0.0f, 10.0f);
    character_frame();
    ASSERT_EQ(state(), 20);
    states_until([&] { return state() == 21; }, 20);
    CharacterObject(rdram) = 0u;
    character_frame();
    EXPECT_EQ(state(), 25);
}

// Without a CharacterObject: no side-step, A and B start nothing, mode 5 walks nowhere.
TEST_F(CharacterUpdateTest, NoCharacterObject) {
    CharacterObject(rdram) = 0u;
    for (uint16_t b : {A, B}) {
        place(0.0f, 0.0f);
        clear_request();
        pad(0, b);
        character_frame();
        EXPECT_EQ(state(), 0) << b;
        EXPECT_EQ(requested(), kNothingRequested) << b;
    }
    CharacterMode(rdram) = 5;
    character_frame();
    EXPECT_EQ(CharacterMode(rdram), 1);
    EXPECT_EQ(state(), 0);
}

// C-up on an object picks it up into the bar: it flies to the character (15), the character puts
// it in (16) as the carried object lifts it.
TEST_F(CharacterUpdateTest, PickUpIntoTheBar) {
    const uint32_t n = create(4, 0.0f, -15.0f);
    place(0.0f, 0.0f);
    pad(0, CUp);
    character_frame();
    ASSERT_EQ(HoverObject(rdram), n);
    EXPECT_EQ(state(), 15);
    EXPECT_EQ(anim(), 3);
    EXPECT_EQ(CharacterLastAction(rdram), 4);
    EXPECT_EQ(node(n)[W::state], 1);
    const float start_y = node(n)[W::y];
    pad(0, 0);
    character_frame();
    EXPECT_GT(node(n)[W::y], start_y);  // on its way up to the character
    EXPECT_GT(frames_until([&] { return state() == 16; }, 10), 0);
    EXPECT_EQ(anim(), 8);
    EXPECT_EQ(HoverObject(rdram), 0u);
    EXPECT_EQ(CarriedObjectActive(rdram), 1);
    EXPECT_EQ(CarriedObjectState(rdram), carried::kLift);
    EXPECT_EQ(CarriedObjectNode(rdram), n);
    EXPECT_GT(frames_until([&] { return state() == 0; }, 10), 0);
    EXPECT_EQ(CharacterLastAction(rdram), 0);
}

// R on an object picks it up into the hand: it goes behind the area's last object (so it is
// drawn last), flies up (90), is carried while R is held (91) and dropped on release with the
// character's walking velocity.
TEST_F(CharacterUpdateTest, PickUpIntoTheHandCarryAndDrop) {
    const uint32_t n = create(4, 0.0f, -15.0f);
    create(5, 60.0f, -15.0f);
    create(6, 90.0f, -15.0f);
    const uint32_t elsewhere = create(7, 0.0f, 0.0f, 2, 1);
    place(0.0f, 0.0f);
    pad(R, R);
    character_frame();
    ASSERT_EQ(state(), 90);
    EXPECT_EQ(area_kinds(), (std::vector<int16_t>{5, 6, 4}));
    EXPECT_EQ(node(n)[W::next], elsewhere);  // still in the run, before the other area's objects
    EXPECT_EQ(CharacterSpeedScale(rdram), 1.0f);  // 1.5 - settle 8 x 0.0625
    EXPECT_GT(frames_until([&] { return state() == 91; }, 10, R), 0);
    EXPECT_EQ(anim(), 5);
    // Carrying: the object follows the hand.
    for (int i = 0; i < 3; ++i) {
        pad(R, 0, 60.0f, 40.0f);
        character_frame();
        EXPECT_EQ(node(n)[W::x], x());
        EXPECT_EQ(node(n)[W::y], y() - static_cast<float>(CarriedObjectLift(rdram).get()));
    }
    const float vx = CharacterVelocityX(rdram), vy = CharacterVelocityY(rdram);
    EXPECT_GT(vx, 0.0f);
    pad(0, 0);
    character_frame();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(slot_of(n)[WorldObjectDrawSlot::velocityX], vx);
    EXPECT_EQ(slot_of(n)[WorldObjectDrawSlot::velocityY], -vy);
    EXPECT_EQ(node(n)[W::state], 0);
    EXPECT_EQ(HoverObject(rdram), 0u);
    EXPECT_EQ(HoverSearchDelay(rdram), 10);
    EXPECT_EQ(CharacterSpeedScale(rdram), 1.0f);
}

// Z: on a hotspot (action 9 with its record, its props started), on an object (action 8), on
// nothing (action 6, the short gesture); with the stick pulled down on nothing, to the bar; on
// an object the stick makes no difference.
TEST_F(CharacterUpdateTest, ZOnAHotspotAnObjectAndNothing) {
    struct Case {
        const char* what;
        bool hotspot, object;
        float stick_y;
        int16_t want_state, want_anim;
        int16_t request;
    };
    const Case cases[] = {
        {"hotspot", true, false, 0.0f, 10, 2, 9},
        {"object", false, true, 0.0f, 10, 2, 8},
        {"object, stick down", false, true, -90.0f, 10, 2, 8},
        {"nothing", false, false, 0.0f, 1, 10, 6},
        {"nothing, stick down", false, false, -90.0f, 60, 17, kNothingRequested},
    };
    for (const Case& c : cases) {
        run(func_80028468);
        AreaObjectCount(rdram) = 0;
        run(func_8002856C, {1});
        // Hotspot 7: a kind-0 region without a name shape.
        regions(c.hotspot ? std::vector<game::testing::RegionSpec>{{-20, -50, 40, 50, 7u << 2}} : std::vector<game::testing::RegionSpec>{});
        const uint32_t n = c.object ? create(4, 5.0f, -15.0f) : 0u;
        make_actor(100.0f);  // someone to take the request
        place(0.0f, 0.0f);
        character()[R::flags] = 2u;
        standins::calls().clear();
        clear_request();
        // An idle prop of the hotspot's id, whose timed run the hotspot starts.
        const uint32_t idle_prop = static_cast<uint32_t>(run(SysMem_HeapAlloc, {Prop::kSize}));
        for (uint32_t i = 0; i < Prop::kSize; i += 4) poke<uint32_t>(idle_prop + i, 0u);
        View<Prop>(rdram, idle_prop)[Prop::id] = 7;
        View<Prop>(rdram, idle_prop)[Prop::type] = prop::kIdle;
        PropListHead(rdram) = idle_prop;
        const int32_t free_before = free_bytes();
        pad(0, Z, 0.0f, c.stick_y);
        character_frame();
        EXPECT_EQ(state(), c.want_state) << c.what;
        EXPECT_EQ(anim(), c.want_anim) << c.what;
        EXPECT_EQ(requested(), c.request) << c.what;
        if (c.hotspot) {
            EXPECT_EQ(TargetHotspot(rdram), TargetHotspotCopy) << c.what;
            EXPECT_EQ(peek<uint8_t>(TargetHotspotCopy + 0x16), 7) << c.what;
            EXPECT_EQ(View<Prop>(rdram, idle_prop)[Prop::type], prop::kTimedRun) << c.what;
            EXPECT_EQ(motion()[M::facing], 1) << c.what;  // the hotspot's middle lies to the right
            EXPECT_EQ(SceneHudSprite(rdram), 0u) << c.what;  // the name block is freed
            EXPECT_EQ(free_bytes(), free_before) << c.what;
        }
        if (c.object) {
            EXPECT_EQ(TargetObject(rdram), n) << c.what;
            EXPECT_EQ(motion()[M::facing], 1) << c.what;
        }
        if (c.want_state == 60) {
            EXPECT_EQ(CharacterLastAction(rdram), 3) << c.what;
        }
    }
}

// The input lock: two updates see no buttons and count as idle; free walking reads the pad itself.
TEST_F(CharacterUpdateTest, InputLock) {
    make_actor(50.0f);
    place(0.0f, 0.0f);
    CharacterInputLock(rdram) = 2;
    for (int i = 0; i < 2; ++i) {
        clear_request();
        const float before_x = x(), before_idle = CharacterIdleTime(rdram);
        pad(0, A, 60.0f, 0.0f);
        character_frame();
        EXPECT_EQ(requested(), kNothingRequested) << i;
        EXPECT_EQ(state(), 0) << i;
        EXPECT_GT(x(), before_x) << i;
        EXPECT_EQ(CharacterIdleTime(rdram), before_idle + 1.0f) << i;
    }
    EXPECT_EQ(CharacterInputLock(rdram), 0);
    clear_request();
    pad(0, A);
    character_frame();
    EXPECT_EQ(requested(), 2);
    // The parameter icons at 0: buttons ignored, the stick still walks.
    place(0.0f, 0.0f);
    poke<int16_t>(kParams, 0);
    clear_request();
    pad(0, A, 60.0f, 0.0f);
    character_frame();
    EXPECT_EQ(requested(), kNothingRequested);
    EXPECT_GT(x(), 0.0f);
}

// The idle counters: frames stop at 0x1FFF, the random idle starts at 301 and again whenever it
// ends, the long idle comes after 3600 frame steps of idle time with the first input.
TEST_F(CharacterUpdateTest, IdleCapRandomIdleAndLongIdle) {
    place(0.0f, 0.0f);
    CharacterIdleFrames(rdram) = 0x1FFE;
    character()[R::flags] = 0xAu;  // a random idle already running
    for (int i = 0; i < 3; ++i) {
        pad(0, 0);
        character_frame();
    }
    EXPECT_EQ(CharacterIdleFrames(rdram), 0x1FFF);
    // 300 -> 301 starts one.
    character()[R::flags] = 2u;
    motion()[M::animation] = 0;
    CharacterIdleFrames(rdram) = 299;
    pad(0, 0);
    character_frame();
    EXPECT_EQ(CharacterIdleFrames(rdram), 300);
    EXPECT_EQ(character()[R::flags] & 0x8u, 0u);
    character_frame();
    EXPECT_NE(character()[R::flags] & 0x8u, 0u);
    EXPECT_GE(anim(), 19);
    EXPECT_LE(anim(), 21);
    // It restarts (a new random pick) each time it ends while the idle bit is set.
    int restarts = 0;
    for (int i = 0; i < 12; ++i) {
        const uint32_t seed = RandomSeed(rdram);
        pad(0, 0);
        character_frame();
        restarts += RandomSeed(rdram) != seed;
    }
    EXPECT_GE(restarts, 2);
    EXPECT_NE(character()[R::flags] & 0x8u, 0u);
    // The long idle: both icons above 60 and 3600 frame steps of idle time, then any input.
    struct Case {
        int16_t icons;
        float idle;
        bool long_idle;
    };
    for (const Case& c : {Case{61, 3600.0f, true}, Case{61, 3599.0f, false}, Case{60, 3600.0f, false}}) {
        poke<int16_t>(kParams, c.icons);
        poke<int16_t>(kParams + 2, c.icons);
        make_actor(50.0f);
        CharacterIdleTime(rdram) = c.idle;
        clear_request();
        pad(0, 0, 60.0f, 0.0f);
        character_frame();
        EXPECT_EQ(LongIdleRequest(rdram), c.long_idle ? 1 : 0) << c.icons << " " << c.idle;
        // Request 10 answered in a home area: the neutral request and the special-request mark.
        EXPECT_EQ(requested(), c.long_idle ? kNoRequest : kNothingRequested) << c.icons << " " << c.idle;
        EXPECT_EQ(special_request_marked(), c.long_idle) << c.icons << " " << c.idle;
        EXPECT_EQ(CharacterIdleTime(rdram), 0.0f);
        EXPECT_EQ(CharacterIdleFrames(rdram), 0);
    }
}

// The object under the character goes when other code deletes the area's last object: R, C-down
// and C-up then find nothing to pick up (nothing reads the freed node's slot 255).
TEST_F(CharacterUpdateTest, HoverObjectGoesWithTheAreasLastObject) {
    for (uint8_t delay : {uint8_t{0}, uint8_t{5}}) {
        for (uint16_t button : {R, CDown, CUp}) {
            run(func_80028468);
            AreaObjectCount(rdram) = 0;
            run(func_8002856C, {1});
            CarriedObjectActive(rdram) = 0;
            const uint32_t n = create(4, 0.0f, -15.0f);
            place(0.0f, 0.0f);
            character()[R::flags] = 2u;
            HoverSearchDelay(rdram) = 0;
            pad(0, 0);
            character_frame();
            ASSERT_EQ(HoverObject(rdram), n);
            HoverSearchDelay(rdram) = delay;
            run(func_800299C4, {n});  // an event command, say
            ASSERT_EQ(AreaObjectCount(rdram), 0);
            const unsigned long warned = warning_count();
            pad(button, button);
            character_frame();
            EXPECT_EQ(HoverObject(rdram), 0u) << int{delay} << " " << button;
            EXPECT_EQ(state(), 0) << int{delay} << " " << button;
            EXPECT_EQ(warning_count(), warned) << int{delay} << " " << button;
            EXPECT_TRUE(held_kinds().empty());
        }
    }
}

}  // namespace
