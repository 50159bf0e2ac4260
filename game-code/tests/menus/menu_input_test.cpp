// Options and cursor input, the transitions and the highlight frame.
#include <string>

#include "menus/menu_test_support.h"

using namespace game;

namespace {

namespace sf = menu_screen_flag;

// Covers the way from the stick and buttons to a command code or a cursor move. func_80080948
// turns the latched pad into MenuStickDirections and MenuPressed, and the functions tested after
// it read those.
class MenuInputTest : public MenuTest {
protected:
    // One input step with the stick where it is and nothing pressed; the code it gave.
    int32_t input_frame() {
        // This has to come first: without it func_8007A8B8 would work from the directions and
        // buttons of an earlier frame.
        run(func_80080948, {MenuScreenState});
        return run(func_8007A8B8);
    }
};

TEST_F(MenuInputTest, OnlyStickBeyondFiftyGivesDirections) {
    struct Row {
        float x, y;
        uint16_t directions;  // right 0x100, left 0x200, down 0x400, up 0x800
    };
    // The limit is strict: 50 gives nothing and 50.5 gives a direction. The axes are taken
    // separately, so (80, 80) gives up and right, 0x800 + 0x100 = 0x900. Positive y is up.
    for (const Row& r : {Row{50.0f, -50.0f, 0}, Row{50.5f, 0, 0x100}, Row{-50.5f, 0, 0x200}, Row{0, 51, 0x800}, Row{0, -51, 0x400},
                         Row{80, 80, 0x900}, Row{-80, -80, 0x600}}) {
        SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y));
        stick(r.x, r.y);
        poke<uint16_t>(LatchedPad0Held.addr, 0x0F00);  // the D-pad itself counts for nothing
        press(0x1234);
        run(func_80080948, {MenuScreenState});
        EXPECT_EQ(MenuStickDirections(rdram), r.directions);
        EXPECT_EQ(MenuPressed(rdram), 0x1234);
    }
}

// Holding the stick down moves the cursor at once when the timer is at 0, then again whenever the
// timer has run out. A larger frame step drains it faster, so 13 frames at 2.5 give the same three
// moves as 23 frames at 1.0.
TEST_F(MenuInputTest, HeldStickRepeatsWhenTheTimerHasRunDown) {
    plain_options(20);
    show(kShopMode, kItemMainPage);
    MenuPageKind(rdram) = kItemShop;
    struct Row {
        float frame_step;
        int frames, moves;
    };
    // The timer loses the whole retraces of the step: 1.5 counts as 1, 2.5 as 2.
    for (const Row& r : {Row{1.0f, 23, 3}, Row{1.5f, 23, 3}, Row{2.5f, 13, 3}}) {
        SCOPED_TRACE(r.frame_step);
        FrameStep(rdram) = r.frame_step;
        MenuCursor(rdram) = int16_t{0};
        // Starting from 0 makes the first frame of each row a move, whatever the row before left
        // in the timer.
        MenuRepeatTimer(rdram) = 0.0f;
        stick(0, -70);
        // A cursor move is not a command, so the code stays 0 even in the frames that move.
        for (int i = 0; i < r.frames; ++i) EXPECT_EQ(input_frame(), 0);
        EXPECT_EQ(MenuCursor(rdram), r.moves);
    }
}

TEST_F(MenuInputTest, ButtonsGiveCommandCodes) {
    plain_options(3);
    struct Row {
        int32_t kind;
        uint16_t pressed;
        int32_t code;
        std::vector<int32_t> sounds;
    };
    // With A and B together (0xC000) the item shop gives B's code, 0x4000, without a sound. On a
    // choice grid B gives nothing, while A gives 0xA000, the code Z gives in the item shop, but
    // with a different sound.
    for (const Row& r : {Row{kItemShop, 0xC000, 0x4000, {}}, Row{kServiceShop, 0x4000, 0x4000, {}}, Row{kItemShop, 0x2000, 0xA000, {30}},
                         Row{kChoiceGrid, 0x4000, 0, {}}, Row{kChoiceGrid, 0x8000, 0xA000, {33}}, Row{kChoiceGridFrom3, 0x0001, 0, {}}}) {
        MenuPageKind(rdram) = r.kind;
        MenuRepeatTimer(rdram) = 5.0f;
        stick(0, 0);
        press(r.pressed);
        // Cleared per row, so an empty list really means that this press was silent.
        clear_sounds();
        EXPECT_EQ(input_frame(), r.code) << r.kind << " " << r.pressed;
        EXPECT_EQ(sounds(), r.sounds) << r.kind << " " << r.pressed;
    }
}

// func_8007B3DC takes a cursor and a signed number of steps and returns the new cursor. Disabled
// options are passed over without using up a step, and a move that cannot be finished returns the
// starting cursor.
TEST_F(MenuInputTest, CursorMovesSkipDisabledOptionsAndStopAtTheEnds) {
    struct Row {
        const char* what;
        int16_t mode, sub_mode;
        bool nothing_held;
        int16_t from;
        int32_t delta, to;
    };
    // Options 0-13; 2 and 4 disabled.
    std::vector<Option> list;
    // An option is disabled through its colour value; the other fields are the same for all
    // fourteen.
    for (int i = 0; i < 14; ++i) list.push_back({0, 0, 10, 10, 0, static_cast<uint16_t>(i == 2 || i == 4 ? kColourDisabled : 0x1234), -1, 0});
    options(list);
    // From 1, two steps forward go to 3 and then 5, over 2 and 4. From 12, three steps would pass
    // 13, the last option, so the cursor stays at 12. The grid from 3 stops at 3 where a plain
    // page goes on to 1. The service list joins 5 and 12 directly. With nothing held the main page
    // leaves out option 1: 0 goes to 2, and 3 goes back to 0.
    for (const Row& r : {Row{"one forward", 0, 0, false, 0, 1, 1}, Row{"over disabled", 0, 0, false, 1, 2, 5},
                         Row{"back over disabled", 0, 0, false, 5, -2, 1}, Row{"past the end", 0, 0, false, 12, 3, 12},
                         Row{"below 0", 0, 0, false, 1, -2, 1}, Row{"no delta", 0, 0, false, 3, 0, 3},
                         Row{"grid from 3", kChoiceMode, kChoicePageFrom3, false, 5, -2, 3},
                         Row{"grid from 3 down to 3", kChoiceMode, kChoicePageFrom3, false, 6, -1, 5},
                         Row{"services forward", kShopMode, kServiceListPage, false, 5, 1, 12},
                         Row{"services back", kShopMode, kServiceListPage, false, 12, -1, 5},
                         Row{"main page, nothing held", kShopMode, kItemMainPage, true, 0, 1, 2},
                         Row{"main page back, nothing held", kShopMode, kItemMainPage, true, 3, -1, 0},
                         Row{"main page, something held", kShopMode, kItemMainPage, false, 0, 1, 1}}) {
        SCOPED_TRACE(r.what);
        show(r.mode, r.sub_mode);
        // The whole flag word is written, so no flag of the row before can change the result.
        MenuScreenFlags(rdram) = r.nothing_held ? sf::kNothingHeld : uint16_t{0};
        EXPECT_EQ(run(func_8007B3DC, {int32_t{r.from}, r.delta}), r.to);
    }
    options({});
    EXPECT_EQ(run(func_8007B3DC, {0, 1}), 0);  // a table that only ends
    // The table hangs on the first scene object. Without one the cursor comes back as it was
    // given, here 2.
    poke<uint32_t>(EventSceneObjects.at(0) + kOptionTableWord, 0u);
    EXPECT_EQ(run(func_8007B3DC, {2, 1}), 2);  // no table at all
}

// func_8007AA90 returns the distance to move, not the new cursor. The rows describe a layout with
// 0 alone on top, 1 to 5 side by side below it, then 6, then 7. MenuGridCursor remembers the place
// in the middle line, so that coming back from 0 or 6 returns there.
TEST_F(MenuInputTest, GridStyleJumps) {
    plain_options(8);
    MenuListStyle(rdram) = kStyleGrid;
    struct Row {
        int32_t kind;
        int16_t cursor, remembered;
        float x, y;
        int32_t delta;
        int16_t remembered_after;
    };
    // Right stops at 5 and left at 1. Up from 6 with 4 remembered gives -2, back to 4; down from 0
    // with 5 remembered gives +5. Leaving the middle line stores the cursor: up from 4 gives -4
    // and remembers 4, down from 2 gives +4 and remembers 2. On the grid from 3, up from 4 does
    // nothing, as option 0 is not part of it.
    for (const Row& r : {Row{kChoiceGrid, 0, 3, 70, 0, 0, 3}, Row{kChoiceGrid, 5, 3, 70, 0, 0, 3}, Row{kChoiceGrid, 6, 3, 70, 0, 0, 3},
                         Row{kChoiceGrid, 2, 3, 70, 0, 1, 3}, Row{kChoiceGrid, 1, 3, -70, 0, 0, 3}, Row{kChoiceGrid, 3, 3, -70, 0, -1, 3},
                         Row{kChoiceGrid, 6, 4, 0, 70, -2, 4}, Row{kChoiceGrid, 4, 3, 0, 70, -4, 4}, Row{kChoiceGridFrom3, 4, 3, 0, 70, 0, 3},
                         Row{kChoiceGrid, 0, 5, 0, -70, 5, 5}, Row{kChoiceGrid, 2, 3, 0, -70, 4, 2}, Row{kChoiceGrid, 6, 3, 0, -70, 1, 3}}) {
        SCOPED_TRACE(std::to_string(r.kind) + " at " + std::to_string(r.cursor) + " stick " + std::to_string(r.x) + ", " + std::to_string(r.y));
        MenuPageKind(rdram) = r.kind;
        MenuCursor(rdram) = r.cursor;
        MenuGridCursor(rdram) = r.remembered;
        stick(r.x, r.y);
        run(func_80080948, {MenuScreenState});
        EXPECT_EQ(run(func_8007AA90, {0u}), r.delta);
        EXPECT_EQ(MenuGridCursor(rdram), r.remembered_after);
    }
    // Cursor and stick are still those of the last row, which gave 1, so the 0 comes from the flag
    // alone.
    MenuScreenFlags(rdram) = sf::kTurnedByHand;
    EXPECT_EQ(run(func_8007AA90, {0u}), 0);
}

TEST_F(MenuInputTest, BuyStyleWalksTheItemsForSale) {
    // A price of -1 takes an item out of the walk, so right from 4 passes 5 and 6 and lands on 7,
    // and left from 7 goes back to 4.
    ShopItems(rdram, 0)[ShopItemRecord::price] = int16_t{-1};
    ShopItems(rdram, 5)[ShopItemRecord::price] = int16_t{-1};
    ShopItems(rdram, 6)[ShopItemRecord::price] = int16_t{-1};
    MenuListStyle(rdram) = kStyleBuy;
    struct Row {
        int8_t from;
        float x;
        int8_t to;
    };
    // At the ends, right from 39 goes to 0, even though that item's price is -1 here, and left
    // from 1 or 0 goes to 31.
    for (const Row& r : {Row{4, 70, 7}, Row{7, -70, 4}, Row{39, 70, 0}, Row{1, -70, 31}, Row{0, -70, 31}}) {
        MenuSelectedEntry(rdram) = r.from;
        // A timer still running would hold the move back, and each move leaves it at 10, so it is
        // cleared for every row.
        MenuRepeatTimer(rdram) = 0.0f;
        stick(r.x, 0);
        run(func_80080948, {MenuScreenState});
        run(func_8007AA90, {0u});
        EXPECT_EQ(MenuSelectedEntry(rdram), r.to) << int{r.from};
        EXPECT_EQ(MenuRepeatTimer(rdram), 10.0f);
    }
}

TEST_F(MenuInputTest, HeldObjectWalkGoesByKindGroups) {
    // Six nodes in three groups: nodes 1 and 2 of kind 3, node 3 of kind 7, nodes 4 to 6 of kind
    // 9.
    hold({3, 3, 7, 9, 9, 9});
    struct Row {
        uint32_t from;  // node index, 0 = none
        int32_t direction;
        uint32_t to;
    };
    // A step lands on the first node of the neighbouring group, wherever in the group it starts: 2
    // goes forward to 3, and 6 goes back to 3. No node stands before the first group and after the
    // last, so 4 forward gives none, and none backward gives 4.
    for (const Row& r : {Row{0, 1, 1}, Row{1, 1, 3}, Row{2, 1, 3}, Row{3, 1, 4}, Row{4, 1, 0}, Row{0, -1, 4}, Row{4, -1, 3},
                         Row{6, -1, 3}, Row{3, -1, 1}, Row{1, -1, 0}}) {
        const uint32_t from = r.from == 0 ? 0u : node(r.from);
        EXPECT_EQ(static_cast<uint32_t>(run(func_8007A514, {from, r.direction})), r.to == 0 ? 0u : node(r.to)) << r.from << " " << r.direction;
    }
    hold({});
    // With nothing held there is no group to enter, so both directions return 0.
    EXPECT_EQ(run(func_8007A514, {0u, 1}), 0);
    EXPECT_EQ(run(func_8007A514, {0u, -1}), 0);
}

// ---- transitions ---------------------------------------------------------------------------

class MenuTransitionTest : public MenuTest {
protected:
    // Fixed memory for the request record; request() fills it again for every transition.
    static constexpr uint32_t kRequest = 0x803F2000u;
    // Starts a transition. The seven values are x, y, the two scales, two that these tests leave
    // at 0, and the rotation; missing ones become 0. A call with the record sets the start values,
    // and calls with 0 then advance it, returning non-zero while it runs.
    void request(int32_t type, std::vector<float> from, uint16_t from_alpha, std::vector<float> to, uint16_t to_alpha, float rate) {
        const View<MenuTransitionRequest> r(rdram, kRequest);
        r[MenuTransitionRequest::type] = type;
        for (uint32_t k = 0; k < 7; ++k) {
            r[MenuTransitionRequest::start(k)] = k < from.size() ? from[k] : 0.0f;
            r[MenuTransitionRequest::target(k)] = k < to.size() ? to[k] : 0.0f;
        }
        r[MenuTransitionRequest::start_alpha] = from_alpha;
        r[MenuTransitionRequest::target_alpha] = to_alpha;
        r[MenuTransitionRequest::rate] = rate;
        EXPECT_EQ(run(func_8007C54C, {kRequest}), 0);
    }
    View<GfxObject> object(uint32_t i) { return EventSceneObjects(rdram, i); }
};

TEST_F(MenuTransitionTest, MoveLandsExactlyOnTheTargetsAndReportsTheLastFrame) {
    request(kMoveAndFade, {-100.0f, 50.0f, 0.3f, 0.7f, 0, 0, 45.0f}, 128, {0, 0, 1.0f, 1.0f, 0, 0, 0}, 255, 0.07f);
    // The start values are on the objects before the first advance, and on the later ones too, not
    // just on object 0.
    EXPECT_EQ(object(2)[GfxObject::pos(0)], -100.0f);
    EXPECT_EQ(object(3)[GfxObject::alpha], 128);
    EXPECT_EQ(object(0)[GfxObject::flags] & 0x18u, 0x10u);
    int frames = 0;
    for (int32_t running = 1; running != 0 && frames < 100; ++frames) {
        running = run(func_8007C54C, {0u});
        if (running != 0) {
            // While the move still reports running, the target must not have been reached.
            EXPECT_NE(object(0)[GfxObject::pos(0)], 0.0f) << frames;
        }
    }
    EXPECT_EQ(frames, 15);  // 1 / 0.07, the last frame overshooting
    // Fifteen steps of 0.07 add up to 1.05, so the end values must be set from the targets and not
    // from the sum, which would carry them past.
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(object(i)[GfxObject::pos(0)], 0.0f);
        EXPECT_EQ(object(i)[GfxObject::pos(1)], 0.0f);
        EXPECT_EQ(object(i)[GfxObject::scale(0)], 1.0f);
        EXPECT_EQ(object(i)[GfxObject::scale(1)], 1.0f);
        EXPECT_EQ(object(i)[GfxObject::rot(2)], 0.0f);
        EXPECT_EQ(object(i)[GfxObject::alpha], 255);
    }
    // Type 0 means idle, and advancing an idle transition just returns 0 again.
    EXPECT_EQ(MenuTransitionType(rdram), 0);
    EXPECT_EQ(run(func_8007C54C, {0u}), 0);
    // Start equal to target: done on the first advance.
    request(kMoveAndFade, {0, 0, 1.0f, 1.0f, 0, 0, 0}, 255, {0, 0, 1.0f, 1.0f, 0, 0, 0}, 255, 0.1f);
    EXPECT_EQ(run(func_8007C54C, {0u}), 0);
}

TEST_F(MenuTransitionTest, FadesOfTheFirstObject) {
    struct Row {
        // A fade takes its alphas from the first start and target values, not from the two alpha
        // fields, which stay 0 here. The rate carries the sign, so 255 to 0 needs -6. With
        // kFadeFirstOpaque flag 0x20 is set for as long as the fade runs.
        int32_t type;
        float from, to, rate;
        int frames;
        bool flag_during;
    };
    // 255 / 6 = 42.5: 43 frames at a step of 1.0.
    for (const Row& r : {Row{kFadeFirstOpaque, 0, 255, 6.0f, 43, true}, Row{kFadeFirstOpaque, 255, 0, -6.0f, 43, true},
                         Row{kFadeFirst, 0, 255, 6.0f, 43, false}}) {
        SCOPED_TRACE(r.type);
        object(0)[GfxObject::flags] = 0u;
        request(r.type, {r.from}, 0, {r.to}, 0, r.rate);
        EXPECT_EQ(object(0)[GfxObject::alpha], static_cast<int16_t>(r.from));
        EXPECT_EQ((object(0)[GfxObject::flags] & 0x20u) != 0, r.flag_during);
        int frames = 0;
        while (run(func_8007C54C, {0u}) != 0 && frames < 100) ++frames;
        // The loop counts the calls that still report running; the call that finishes returns 0
        // and adds the last one. 43 steps of 6 make 258, and the alpha still ends at exactly 255.
        EXPECT_EQ(frames + 1, r.frames);
        EXPECT_EQ(object(0)[GfxObject::alpha], static_cast<int16_t>(r.to));
        EXPECT_EQ(object(0)[GfxObject::flags] & 0x20u, 0u);
    }
    // The type-3 fade leaves a flag it did not set as it was.
    object(0)[GfxObject::flags] = 0x20u;
    // A rate of 300 passes 255 in one step, so the fade ends on the first advance.
    request(kFadeFirst, {0}, 0, {255}, 0, 300.0f);
    EXPECT_EQ(run(func_8007C54C, {0u}), 0);
    EXPECT_EQ(object(0)[GfxObject::flags] & 0x20u, 0x20u);
    // The preview's motion types are not advanced here.
    MenuTransitionType(rdram) = kBuyMotion;
    EXPECT_EQ(run(func_8007C54C, {0u}), 0);
    // The type has to survive the call, since a cleared type would stop a motion that is advanced
    // elsewhere.
    EXPECT_EQ(MenuTransitionType(rdram), kBuyMotion);
}

// ---- highlight -----------------------------------------------------------------------------

class MenuHighlightTest : public MenuTest {
protected:
    // Sets up the highlight's object and record as the menu would find them, with two options: a
    // normal one with targets 5 and 6, and one with no width and a negative height.
    MenuHighlightTest() {
        object = static_cast<uint32_t>(run(SysMem_HeapAlloc, {GfxObject::kSize}));
        record = static_cast<uint32_t>(run(SysMem_HeapAlloc, {64u}));
        run(func_80099E2C, {object});
        MenuHighlightObject(rdram) = object;
        MenuHighlightRecord(rdram) = record;
        options({{-50, 10, 30, 40, 0, 0x1234, 5, 6}, {20, 0, 20, -8, 0, 0x1234, -1, 3}});
        run(func_80099768);
    }
    int16_t intensity() { return View<GfxObject>(rdram, object)[GfxObject::alpha]; }
    uint32_t object = 0, record = 0;
};

TEST_F(MenuHighlightTest, PulseRunsBetweenZeroAnd224) {
    // Commands 1 and above choose what the highlight does; 0 advances it by a frame.
    EXPECT_EQ(run(func_8007B710, {1}), 0);
    std::vector<int16_t> seen;
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(run(func_8007B710, {0}), 0);
        seen.push_back(intensity());
    }
    // 224 down by 10: 214 ... 4, then 0 (clamped, speed turns), 10 ... 224 and down again.
    EXPECT_EQ(seen[0], 214);
    EXPECT_EQ(seen[21], 4);
    EXPECT_EQ(seen[22], 0);
    EXPECT_EQ(seen[23], 10);
    // From 10 at index 23, 21 more steps of 10 give 220. The next would be 230, so it is held at
    // 224 and the speed turns again.
    EXPECT_EQ(seen[44], 220);
    EXPECT_EQ(seen[45], 224);
    EXPECT_EQ(seen[46], 214);
    for (int16_t v : seen) EXPECT_TRUE(v >= 0 && v <= 224);
    // The rectangle follows option 0 and takes its targets.
    EXPECT_EQ(View<GfxObject>(rdram, object)[GfxObject::pos(0)], -50.0f);
    EXPECT_EQ(View<GfxObject>(rdram, object)[GfxObject::pos(1)], 46.0f);
    // The size comes from the option's edges: 30 - (-50) = 80 wide and 40 - 10 = 30 high.
    EXPECT_EQ(View<GfxObject>(rdram, object)[GfxObject::size_w], 80);
    EXPECT_EQ(View<GfxObject>(rdram, object)[GfxObject::size_h], 30);
    EXPECT_EQ(View<GfxObject>(rdram, object)[GfxObject::kind], kKindUntextured);
    EXPECT_EQ(MenuTargetMode(rdram), 5);
    EXPECT_EQ(MenuTargetSubMode(rdram), 6);
}

TEST_F(MenuHighlightTest, BlinkLastsTwentyRetracesUnlessAMessageHoldsIt) {
    run(func_8007B710, {2});
    // A value a restart would not leave shows that repeating the running command changes nothing.
    MenuHighlightTimer(rdram) = 5.0f;
    EXPECT_EQ(run(func_8007B710, {2}), 0);  // the same command again: nothing restarts
    EXPECT_EQ(MenuHighlightTimer(rdram), 5.0f);
    MenuScreenFlags(rdram) |= sf::kMessageShown;
    // While the message flag is set the timer stands still, so ten frames leave it at 5.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(run(func_8007B710, {0}), 0);
    EXPECT_EQ(MenuHighlightTimer(rdram), 5.0f);
    MenuScreenFlags(rdram) &= static_cast<uint16_t>(~sf::kMessageShown);
    std::vector<int16_t> blink;
    int busy = 0;
    // The call returns 1 while the blink is busy. With 5 left on the timer, four calls are busy
    // and the fifth ends it; the intensity switches between 0 and 224 from frame to frame.
    while (run(func_8007B710, {0}) == 1) {
        ++busy;
        blink.push_back(intensity());
    }
    EXPECT_EQ(busy, 4);
    EXPECT_EQ(blink, (std::vector<int16_t>{0, 224, 0, 224}));
    EXPECT_EQ(MenuHighlightCommand(rdram), 1);  // the blink turns into the pulse
}

TEST_F(MenuHighlightTest, RectangleStylesAndEmptyOptions) {
    struct Row {
        int16_t cursor;
        int32_t style;
        float x, y, w, h;
    };
    // In both style 0 rows y is the option's fourth value plus 6: 40 gives 46 and -8 gives -2.
    // Option 1 has width 0 and height -8, and both are raised to 1. Styles 1 and 2 give a size of
    // 1 by 1, style 2 at the same place as style 0.
    for (const Row& r : {Row{0, 0, -50, 46, 80, 30}, Row{0, 1, 5, 12, 1, 1}, Row{0, 2, -50, 46, 1, 1}, Row{1, 0, 20, -2, 1.0f, 1.0f}}) {
        MenuCursor(rdram) = r.cursor;
        run(func_8007B12C, {MenuHighlightRect.at(0), MenuHighlightRect.at(1), MenuHighlightRect.at(2), MenuHighlightRect.at(3), r.style});
        EXPECT_EQ(MenuHighlightRect(rdram, 0), r.x);
        EXPECT_EQ(MenuHighlightRect(rdram, 1), r.y);
        EXPECT_EQ(MenuHighlightRect(rdram, 2), r.w);
        EXPECT_EQ(MenuHighlightRect(rdram, 3), r.h);
    }
    // The flag is set beforehand so that its clearing can be seen: with no option table there is
    // nothing to frame, and the highlight is marked as not shown.
    MenuScreenFlags(rdram) = sf::kHighlightShown;
    poke<uint32_t>(EventSceneObjects.at(0) + kOptionTableWord, 0u);
    run(func_8007B12C, {MenuHighlightRect.at(0), MenuHighlightRect.at(1), MenuHighlightRect.at(2), MenuHighlightRect.at(3), 0});
    EXPECT_EQ(MenuScreenFlags(rdram) & sf::kHighlightShown, 0);
}

TEST_F(MenuHighlightTest, WithoutItsObjectTheHighlightDoesNothingButFollowTheCursor) {
    MenuHighlightObject(rdram) = 0u;
    MenuHighlightRecord(rdram) = 0u;
    // Each command is started and then advanced once, so both paths run with the object and record
    // pointers at 0.
    for (int8_t c : {1, 2, 3, 4, 5, 6}) {
        run(func_8007B710, {c});
        run(func_8007B710, {0});
    }
    // The targets come from the option under the cursor, not from the object, so they are still
    // updated.
    EXPECT_EQ(MenuTargetMode(rdram), 5);
    MenuHighlightObject(rdram) = object;  // the sprite look without its record: no image load
    run(func_8007B710, {4});
    run(func_8007B710, {0});
    EXPECT_EQ(View<GfxObject>(rdram, object)[GfxObject::flags], 0x48u);
    EXPECT_EQ(View<GfxObject>(rdram, object)[GfxObject::scale(0)], 1.0f);
}

}  // namespace
