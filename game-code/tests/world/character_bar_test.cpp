#include <functional>
#include <vector>

#include "game/world/message_window.h"
#include "world/character_test_support.h"

using namespace game;
using R = CharacterRecord;
using M = CharacterMotion;
using O = GfxObject;

namespace {

class CharacterBarTest : public character_test::CharacterWorldTest {
protected:
    CharacterBarTest() {
        set_up_character();
        CharacterSpeedScale(rdram) = 1.0f;
        CharacterLastAction(rdram) = 0;
        CharacterIdleTime(rdram) = 0.0f;
    }
    void hold(std::initializer_list<int16_t> kinds) {
        for (int16_t k : kinds) run(func_80029C8C, {int32_t{k}});
        run(func_80029ED8);
    }
    // Standing on slot s (2-8) of the bar, done waiting.
    void on_slot(int16_t s) {
        place(4.0f + 16.0f * static_cast<float>(s - 2), -68.0f, 63);
        motion()[M::barSlot] = s;
        motion()[M::barWait] = 30;
        motion()[M::speed] = 2.0f;
        motion()[M::path][MoveSegment::remaining] = 0.0f;
        character()[R::flags] = 2u;
    }
    // At one of the bar's stops, arrived.
    void at(float px, int16_t s, int16_t barWait = 30) {
        place(px, -68.0f, s);
        motion()[M::barWait] = barWait;
        motion()[M::speed] = 4.0f;
        motion()[M::path][MoveSegment::remaining] = 0.0f;
    }
    int16_t slot() { return motion()[M::barSlot]; }
    bool standing() { return motion()[M::path][MoveSegment::remaining] == 0.0f; }
    void frame(uint16_t held = 0, uint16_t pressed = 0, float sx = 0.0f, float sy = 0.0f) {
        pad(held, pressed, sx, sy);
        character_frame();
    }
};

// Z with the stick pulled down walks onto the bar: slot 2, the bar's draw order, the input lock.
TEST_F(CharacterBarTest, WalkOntoTheBar) {
    hold({3});
    place(0.0f, 0.0f);
    frame(0, Z, 0.0f, -90.0f);
    ASSERT_EQ(state(), 60);
    EXPECT_GT(frames_until([&] { return state() == 63; }, 80), 0);
    EXPECT_EQ(y(), -68.0f);
    EXPECT_EQ(slot(), 2);
    EXPECT_EQ(anim(), 12);
    EXPECT_EQ(CharacterInputLock(rdram), 2);
    EXPECT_EQ(peek<int32_t>(character()[R::parts] + O::order_key.offset), 220);
    EXPECT_EQ(peek<int32_t>(LabelObjects(rdram) + O::order_key.offset), 210);
    EXPECT_EQ(peek<uint16_t>(character()[R::parts] + O::cameraMask.offset), 8);
}

// Holding the stick right walks one slot per standing frame; from slot 8 to the right end stop,
// where holding it does nothing more. C-right walks only over the filled slots.
TEST_F(CharacterBarTest, StepsByStickAndCButtons) {
    hold({3, 5, 7});
    struct Case {
        const char* what;
        uint16_t held;
        float stick;
        std::vector<int16_t> slots;  // the slots, in order (one past 8 for the right end)
        int16_t end_state;
    };
    const Case cases[] = {
        {"stick right", 0, 60.0f, {2, 3, 4, 5, 6, 7, 8, 9}, 80},
        {"C-right over the filled slots", CRight, 0.0f, {2, 3, 4}, 63},
    };
    for (const Case& c : cases) {
        on_slot(2);
        std::vector<int16_t> slots = {2};
        for (int f = 0; f < 120; ++f) {
            frame(c.held, 0, c.stick, 0.0f);
            if (slots.back() != slot()) slots.push_back(slot());
        }
        EXPECT_EQ(slots, c.slots) << c.what;
        EXPECT_EQ(state(), c.end_state) << c.what;
        if (c.end_state == 80) {
            EXPECT_EQ(x(), 120.0f) << c.what;
        }
    }
}

// With three filled slots, C-left on slot 7 jumps straight back to slot 4 at speed 8.0, and the
// stick is ignored for 10 frame steps after the landing.
TEST_F(CharacterBarTest, JumpBackOntoTheLastFilledSlot) {
    hold({3, 5, 7});
    on_slot(7);
    frame(CLeft);
    EXPECT_EQ(slot(), 4);
    EXPECT_EQ(motion()[M::speed], 8.0f);
    EXPECT_EQ(motion()[M::barWait], 0);
    EXPECT_GT(frames_until([&] { return standing(); }, 20), 0);
    EXPECT_EQ(x(), 36.0f);
    int waited = 0;
    while (slot() == 4 && waited < 30) {
        frame(0, 0, 60.0f, 0.0f);
        ++waited;
    }
    EXPECT_EQ(waited, 10);
}

// Z on a filled slot takes one object of its kind out and drops it into the area, while the area
// holds fewer than five; with five it refuses: the character walks up to y = 0.0 and shows the
// refusal text. Z on an empty slot does nothing.
TEST_F(CharacterBarTest, TakeOutAndRefusal) {
    struct Case {
        const char* what;
        int area_objects;
        int16_t slot_;
        int16_t want_state;
        std::vector<int16_t> held;
    };
    const Case cases[] = {
        {"four in the area", 4, 3, 70, {3, 5, 7}},
        {"five in the area", 5, 3, 5, {3, 5, 5, 7}},
        {"an empty slot", 0, 6, 63, {3, 5, 5, 7}},
    };
    for (const Case& c : cases) {
        run(func_80028468);
        AreaObjectCount(rdram) = 0;
        run(func_8002856C, {1});
        CarriedObjectActive(rdram) = 0;
        CarriedObjectModel(rdram) = 0u;
        CarryMode(rdram) = 0;
        hold({7, 5, 5, 3});
        for (int i = 0; i < c.area_objects; ++i) create(9, -100.0f + 10.0f * i, -60.0f);
        on_slot(c.slot_);
        frame(0, Z);
        EXPECT_EQ(state(), c.want_state) << c.what;
        EXPECT_EQ(held_kinds(), c.held) << c.what;
        if (c.want_state == 70) {
            EXPECT_EQ(CarriedObjectState(rdram), carried::kDrop) << c.what;
            EXPECT_EQ(CarriedObjectKind(rdram), 5) << c.what;
            EXPECT_EQ(anim(), 4) << c.what;
            EXPECT_GT(frames_until([&] { return state() == 63; }, 10), 0) << c.what;
        }
        if (c.want_state == 5) {
            EXPECT_EQ(anim(), 15) << c.what;
            EXPECT_EQ(motion()[M::path][MoveSegment::target(1)], 0.0f) << c.what;
            EXPECT_GT(frames_until([&] { return state() != 5; }, 40), 0) << c.what;
            EXPECT_EQ(y(), 0.0f) << c.what;
            EXPECT_EQ(peek<int32_t>(character()[R::parts] + O::order_key.offset), 90) << c.what;
        }
    }
}

// At the ends: the left end pushes the bar back only while two runs or more lie before the
// cursor, the right end pushes it on only with more than 7 filled runs; letting go of Z or the bar
// coming to rest returns to the end stop.
TEST_F(CharacterBarTest, ScrollingAtBothEnds) {
    hold({1, 2, 3, 4, 5, 6, 7, 8, 9});
    struct Case {
        const char* what;
        float stop;
        int16_t end_state, push_state;
        int cursor_runs;
        float want_scroll;
    };
    const Case cases[] = {
        {"left end, cursor at the first run", -16.0f, 75, 75, 0, 0.0f},
        {"left end, cursor one run on", -16.0f, 75, 76, 1, 16.0f},
        {"right end, nine runs", 120.0f, 80, 81, 0, -16.0f},
    };
    for (const Case& c : cases) {
        HeldListCursor(rdram) = kWorldListHead;
        for (int i = 0; i < c.cursor_runs; ++i) HeldListCursor(rdram) = static_cast<uint32_t>(run(func_8002A22C, {0u, 1u}));
        BarScroll(rdram) = 0.0f;
        at(c.stop, c.end_state);
        frame(Z, Z);
        EXPECT_EQ(state(), c.push_state) << c.what;
        if (c.push_state == c.end_state) continue;
        EXPECT_EQ(anim(), 13) << c.what;
        frame(Z, 0);
        EXPECT_EQ(BarScroll(rdram), c.want_scroll) << c.what;
        EXPECT_EQ(state(), c.push_state) << c.what;
        BarScroll(rdram) = 0.0f;  // the bar drawing has run it back; Z let go
        frame(0, 0);
        EXPECT_EQ(state(), c.end_state) << c.what;
    }
    // Seven runs: the right end does not push.
    run(func_800299C4, {static_cast<uint32_t>(run(func_8002A22C, {0u, 1u}))});
    run(func_800299C4, {static_cast<uint32_t>(run(func_8002A22C, {0u, 1u}))});
    HeldListCursor(rdram) = kWorldListHead;
    run(func_80029ED8);
    at(120.0f, 80);
    frame(Z, Z);
    EXPECT_EQ(state(), 80);
}

// Leaving: Z with the stick up leaves upward through 999 and 998 (the ordinary draw order
// again); the far left stop's Z asks for the status screen; a long idle leaves through 999.
TEST_F(CharacterBarTest, LeavingUpwardTheStatusScreenAndTheLongIdle) {
    hold({3});
    on_slot(2);
    frame(0, Z, 0.0f, 90.0f);
    EXPECT_EQ(state(), 999);
    frame();
    EXPECT_EQ(state(), 998);
    EXPECT_EQ(anim(), 15);
    EXPECT_GT(frames_until([&] { return state() == 0; }, 80), 0);
    EXPECT_EQ(y(), 0.0f);
    EXPECT_EQ(peek<int32_t>(character()[R::parts] + O::order_key.offset), 90);
    EXPECT_EQ(peek<uint16_t>(character()[R::parts] + O::cameraMask.offset), 0x20);
    // The far left.
    GameStateFlags(rdram) = 0;
    at(-16.0f, 75, 20);
    frame(0, 0, -60.0f, 0.0f);
    EXPECT_EQ(state(), 77);
    EXPECT_GT(frames_until([&] { return standing(); }, 40), 0);
    frame(0, Z);
    EXPECT_NE(GameStateFlags(rdram) & 0x4, 0);
    // Back from the far left onto the bar.
    frame(0, 0, 60.0f, 0.0f);
    EXPECT_EQ(state(), 75);
    // A long idle on the bar.
    on_slot(2);
    poke<int16_t>(kParams, 61);
    poke<int16_t>(kParams + 2, 61);
    make_actor(50.0f);
    CharacterIdleTime(rdram) = 3600.0f;
    frame(0, 0, 60.0f, 0.0f);
    EXPECT_EQ(state(), 999);
}

// On a filled slot the label names the slot's kind and the preview shows it; stepping on removes
// the preview, standing still brings it back.
TEST_F(CharacterBarTest, SlotLabelAndPreview) {
    hold({3, 5});
    on_slot(3);
    frame();
    EXPECT_EQ(LabelId(rdram), 3);  // the bar holds 5, 3: the kind added last comes first
    EXPECT_EQ(CarryMode(rdram), carried::kCarryHeld);
    EXPECT_NE(CarriedObjectModel(rdram), 0u);
    frame(0, 0, -60.0f, 0.0f);  // a step left
    EXPECT_EQ(CarryMode(rdram), carried::kCarryNone);
    EXPECT_EQ(CarriedObjectModel(rdram), 0u);
    EXPECT_GT(frames_until([&] { return standing(); }, 20), 0);
    frame();
    frame();
    EXPECT_EQ(CarryMode(rdram), carried::kCarryHeld);
    EXPECT_EQ(CarriedObjectKind(rdram), 5);
}

}  // namespace
