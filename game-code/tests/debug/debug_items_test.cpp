/*
 * Runs debug menu item handlers and two of the menu's pages directly, without the menu loop, and
 * compares the game variables they change with expected values. The fixture gives the button masks
 * fixed bits, and handle() writes both latched pad words, runs one function and returns its
 * result. State lives in game memory, so a test sets a variable first and later calls build on it.
 * The page tests also play the loop's part: DebugPageFrames is 0 on the first call of a visit.
 */
#include <string>
#include <vector>

#include "game/audio/setup.h"
#include "game/behaviour/character_state.h"
#include "game/debug/debug_menu.h"
#include "game/graphics/gfx_setup.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/rules/event_flags.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/testing/text_fixture.h"
#include "game/text/console.h"
#include "rules/rule_test_support.h"

using namespace game;

namespace {

constexpr uint16_t kA = 0x8000, kB = 0x4000, kZ = 0x2000, kStart = 0x1000, kDUp = 0x0800, kDDown = 0x0400, kDLeft = 0x0200,
                   kDRight = 0x0100, kL = 0x0020, kR = 0x0010, kCUp = 0x0008, kCDown = 0x0004, kCLeft = 0x0002, kCRight = 0x0001;
constexpr uint32_t kItem = 0x80300000u, kTarget = 0x80310000u;

class DebugItemsTest : public RuleTest {
protected:
    DebugItemsTest() {
        initialise();
        game::testing::install_text_fixture(rdram, ctx);
        run(Sys_SwapFrameBuffer, {kTarget});
        // The masks are variables in game memory, so they must hold these bits before a handler
        // tests a pad word against them.
        for (auto [mask, bits] : {std::pair{ButtonMask_A, kA}, {ButtonMask_B, kB}, {ButtonMask_Z, kZ}, {ButtonMask_Start, kStart},
                                  {ButtonMask_DUp, kDUp}, {ButtonMask_DDown, kDDown}, {ButtonMask_DLeft, kDLeft},
                                  {ButtonMask_DRight, kDRight}, {ButtonMask_L, kL}, {ButtonMask_R, kR}, {ButtonMask_CUp, kCUp},
                                  {ButtonMask_CDown, kCDown}, {ButtonMask_CLeft, kCLeft}, {ButtonMask_CRight, kCRight}}) {
            mask(rdram) = bits;
        }
        FrameStep(rdram) = 1.0f;
    }
    // One call of a handler with these pad words; a1 = 0 (under the cursor) or -1.
    int32_t handle(recomp_func_t* f, uint16_t repeat, uint16_t pressed = 0, bool under = true) {
        LatchedPad0Repeat(rdram) = repeat;
        LatchedPad0Pressed(rdram) = pressed;
        return run(f, {kItem, under ? 0 : -1});
    }
};

// The lower limit of both numbers depends on the status screen flag: 1 with it, 0 without. It is
// applied even when the item isn't under the cursor, while the buttons then do nothing.
TEST_F(DebugItemsTest, AreaPairEditor) {
    struct Row {
        bool status;
        int16_t a, b;
        uint16_t repeat, pressed;
        bool under;
        int16_t want_a, want_b;
    };
    // A and B step the first number by one and cancel out together. C-down with C-right takes the
    // second from 4 to 15, that is 1 and 10 more. C-up from 4 falls to the limit, 0 or 1. A press
    // of R loads 12, 1. In the last row 0, -5 becomes 1, 1 with no button down.
    for (const Row& r : {Row{false, 3, 4, kA, 0, true, 4, 4}, Row{false, 3, 4, kA | kB, 0, true, 3, 4},
                         Row{false, 3, 4, kCDown | kCRight, 0, true, 3, 15}, Row{false, 3, 4, kCUp, 0, true, 3, 0},
                         Row{true, 3, 4, kCUp | kB, 0, true, 2, 1}, Row{false, 0, 0, kB | kCLeft, 0, true, 0, 0},
                         Row{false, 3, 4, 0, kR, true, 12, 1}, Row{false, 3, 4, kA, kR, false, 3, 4},
                         Row{true, 0, -5, 0, 0, false, 1, 1}}) {
        SCOPED_TRACE(std::to_string(r.a) + "," + std::to_string(r.b) + " " + std::to_string(r.repeat));
        GameStateFlags(rdram) = r.status ? game_flag::kStatusScreen : int16_t{0};
        AreaSelectId.set(rdram, r.a, r.b);
        EXPECT_EQ(handle(func_8001C2AC, r.repeat, r.pressed, r.under), 0);
        EXPECT_TRUE(AreaSelectId.is(rdram, r.want_a, r.want_b)) << AreaSelectId.a(rdram) << "," << AreaSelectId.b(rdram);
    }
    // Nonzero values, so that clearing them shows. In 0x41 only 0x40 may change; 0x01 must
    // survive.
    AreaEntryIndex(rdram) = 7;
    AreaExitWord(rdram) = 9;
    SystemFlags(rdram) = 0x41u;
    handle(func_8001C2AC, 0, kZ | kDLeft);
    EXPECT_EQ(AreaEntryIndex(rdram), 0);
    EXPECT_EQ(AreaExitWord(rdram), 0);
    EXPECT_EQ(SystemFlags(rdram), 0x01u);
    handle(func_8001C2AC, 0, kDRight);
    EXPECT_EQ(SystemFlags(rdram), 0x41u);
}

TEST_F(DebugItemsTest, EventNumberAndIdEditors) {
    struct Row {
        int16_t start;
        uint16_t repeat;
        int16_t want;
    };
    // The number stays within -2 to 500. C-down and C-up together come to -90: 200 gives 110,
    // while 5 would give -85 and stops at -2. R jumps to 500, or from 500 to -2, so 7 and -2 both
    // give 500.
    for (const Row& r : {Row{5, kA, 6}, Row{5, kA | kB, 5}, Row{200, kCDown | kCUp, 110}, Row{5, kCDown | kCUp, -2}, Row{500, kR, -2}, Row{-2, kR, 500},
                         Row{7, kR, 500}, Row{-2, kB, -2}, Row{-1, kCLeft, -2}, Row{10, kCRight, 110}}) {
        EventNumber(rdram) = r.start;
        handle(func_8001C5E0, r.repeat);
        EXPECT_EQ(EventNumber(rdram), r.want) << r.start << " " << r.repeat;
    }
    AreaStateFlags(rdram) = 0;
    handle(func_8001C5E0, 0, kZ | kDRight);
    EXPECT_EQ(AreaStateFlags(rdram), 0x3000);
    handle(func_8001C5E0, 0, kZ);
    EXPECT_EQ(AreaStateFlags(rdram), 0x2000);

    struct Ids {
        int16_t k0, k1, k2;
        uint16_t repeat, pressed;
        int16_t w0, w1, w2;
    };
    // The keys have separate buttons, so the first row raises all three in one call and the second
    // holds them at 0. R is read from the pressed word and moves only the first key: 499 gives
    // 500, and 500 goes round to 1, not 0.
    for (const Ids& r : {Ids{1, 2, 3, kA | kCDown | kCRight, 0, 2, 3, 4}, Ids{0, 0, 0, kB | kCLeft | kCUp, 0, 0, 0, 0},
                         Ids{499, 2, 3, 0, kR, 500, 2, 3}, Ids{500, 2, 3, 0, kR, 1, 2, 3}}) {
        EventScriptKey(rdram, 0) = r.k0;
        EventScriptKey(rdram, 1) = r.k1;
        EventScriptKey(rdram, 2) = r.k2;
        handle(func_8001C94C, r.repeat, r.pressed);
        EXPECT_EQ(EventScriptKey(rdram, 0), r.w0);
        EXPECT_EQ(EventScriptKey(rdram, 1), r.w1);
        EXPECT_EQ(EventScriptKey(rdram, 2), r.w2);
    }
}

TEST_F(DebugItemsTest, StateSwitches) {
    struct Row {
        recomp_func_t* f;
        int16_t bit;
        // Whether B clears the bit that A set. For the last two handlers it doesn't, so the bit
        // stays on.
        bool b_toggles;
    };
    for (const Row& r : {Row{func_8001CBAC, 0x0008, true}, Row{func_8001CC7C, 0x4000, true}, Row{func_8001CD9C, 0x0010, false},
                         Row{func_8001CE54, 0x0020, false}}) {
        GameStateFlags(rdram) = 0;
        handle(r.f, kA);
        EXPECT_EQ(GameStateFlags(rdram), r.bit);
        handle(r.f, kB);
        EXPECT_EQ(GameStateFlags(rdram), r.b_toggles ? 0 : r.bit);
        handle(r.f, kA, 0, false);  // not under the cursor: no change
        EXPECT_EQ(GameStateFlags(rdram), r.b_toggles ? 0 : r.bit);
    }
}

// A result of 1 asks the menu loop to open the item's page. It depends on the pressed word: A in
// the repeat word alone gives 0.
TEST_F(DebugItemsTest, PageStarters) {
    EXPECT_EQ(handle(func_8001CD4C, 0, kA), 1);
    EXPECT_EQ(handle(func_8001CD4C, kA, 0), 0);
    EXPECT_EQ(handle(func_8001CD4C, 0, kA, false), 0);
    EXPECT_EQ(handle(func_8001CF0C, 0, kStart), 1);
    EXPECT_EQ(handle(func_8001CF0C, 0, kA, false), 1);  // computed either way; the list ignores it
    EXPECT_EQ(handle(func_8001CF0C, kA, kB), 0);
}

TEST_F(DebugItemsTest, ViSettings) {
    struct Row {
        int32_t start;
        uint16_t repeat;
        int32_t want;
    };
    for (const Row& r : {Row{1, kDRight, 2}, Row{3, kDRight, 3}, Row{0, kDLeft, 0}, Row{2, kDLeft | kDRight, 2}}) {
        ViModeIndex(rdram) = r.start;
        handle(func_8001E980, r.repeat);
        EXPECT_EQ(ViModeIndex(rdram), r.want);
    }
    struct Feature {
        recomp_func_t* f;
        uint32_t bit;
    };
    for (const Feature& r : {Feature{func_8001EB14, 0x01}, Feature{func_8001EBF8, 0x04}, Feature{func_8001ECDC, 0x10}}) {
        ViSpecialFeatures(rdram) = 0;
        handle(r.f, kA);
        EXPECT_EQ(ViSpecialFeatures(rdram) & r.bit, r.bit);
        handle(r.f, kB);
        EXPECT_EQ(ViSpecialFeatures(rdram) & r.bit, 0u);
    }
    ViSpecialFeatures(rdram) = 0;
    handle(func_8001EDC0, 0, 0, false);  // forced on even when another item is under the cursor
    EXPECT_EQ(ViSpecialFeatures(rdram) & 0x40u, 0x40u);
}

TEST_F(DebugItemsTest, EventFlagEditor) {
    DebugFlagNumber(rdram) = 0;
    handle(func_8001EE30, 0);
    EXPECT_EQ(DebugFlagNumber(rdram), 1);
    struct Row {
        int32_t start;
        uint16_t repeat;
        int32_t want;
    };
    // The number is held between 1 and 512: C-right from 500 stops at 512 and C-up from 50 at 1.
    for (const Row& r : {Row{1, kA, 2}, Row{1, kB, 1}, Row{500, kCRight, 512}, Row{50, kCUp, 1}, Row{5, kCDown | kCLeft, 5}}) {
        DebugFlagNumber(rdram) = r.start;
        handle(func_8001EE30, r.repeat);
        EXPECT_EQ(DebugFlagNumber(rdram), r.want) << r.start;
    }
    DebugFlagNumber(rdram) = 203;
    handle(func_8001EE30, 0, kZ);
    EXPECT_TRUE(flag(203));
    handle(func_8001EE30, 0, kZ);
    EXPECT_FALSE(flag(203));
    // Both ends of the range, plus the selected 203 and its neighbours: R has to clear all of
    // them, not just the selected flag.
    for (int32_t f : {1, 202, 203, 204, 512}) run(func_8005F0DC, {f});
    handle(func_8001EE30, kR);
    for (int32_t f : {1, 202, 203, 204, 512}) EXPECT_FALSE(flag(f)) << f;
}

TEST_F(DebugItemsTest, ReactionKeyAndMoney) {
    const uint32_t counter = 0x80320000u;
    // The table's first word holds the address of a halfword that receives the key. The -1 marks
    // it as unwritten, and it must still be there after a row that ends with key 0.
    poke<uint32_t>(PendingKeyTable.addr, counter);
    poke<int16_t>(counter, -1);
    struct Row {
        int32_t start;
        uint16_t repeat;
        int32_t want;
        int32_t money;
    };
    CounterTotal(rdram) = 100;
    // The key is held between 0 and 4999, so 4990 with C-down and A stops at 4999. D-left and
    // D-right change the money instead and don't cancel: together they add 10000, so 100 becomes
    // 10100 while the key stays 7.
    for (const Row& r : {Row{0, kB, 0, 100}, Row{4990, kCDown | kA, 4999, 100}, Row{20, kCUp, 0, 100}, Row{7, kDLeft | kDRight, 7, 10100}}) {
        CharacterResetWord(rdram) = static_cast<uint32_t>(r.start);
        CounterTotal(rdram) = 100;
        handle(func_8001F104, r.repeat);
        EXPECT_EQ(static_cast<int32_t>(CharacterResetWord(rdram).get()), r.want);
        EXPECT_EQ(CounterTotal(rdram), r.money);
        EXPECT_EQ(peek<int16_t>(counter), r.want != 0 ? r.want : -1) << r.start;
        poke<int16_t>(counter, -1);
    }
}

TEST_F(DebugItemsTest, ParameterResetReplacesTheRecordOnce) {
    const uint32_t before = CharacterParamsPointer(rdram);
    set_param(0, 77);
    auto page = [&](uint16_t repeat, uint16_t pressed) {
        LatchedPad0Repeat(rdram) = repeat;
        LatchedPad0Pressed(rdram) = pressed;
        const int32_t v = run(func_8001E348, {kItem});
        // Raised only from 0, because the page itself moves the value on to 2 when its notice
        // begins, and writing 1 over that would lose the page's place.
        if (DebugPageFrames(rdram) == 0) DebugPageFrames(rdram) = 1;  // as the loop does
        return v;
    };
    DebugPageFrames(rdram) = 0;
    EXPECT_EQ(page(0, 0), 0);
    EXPECT_EQ(page(kDDown, 0), 0);  // the second answer
    EXPECT_EQ(DebugPageVars(rdram, 0), 1);
    EXPECT_EQ(page(kDUp, 0), 0);
    EXPECT_EQ(page(0, kA), 0);
    const uint32_t after = CharacterParamsPointer(rdram);
    EXPECT_NE(param(0), 77);
    EXPECT_EQ(DebugPageFrames(rdram), 2);
    // Counts the calls that return 0. The call that ends the page isn't counted, so 120 here means
    // 121 in all. The bound of 500 stops the loop if the page doesn't end.
    int calls = 0;
    while (page(0, kA) == 0 && calls < 500) ++calls;
    EXPECT_EQ(calls + 1, 121);  // the notice's calls, the last ending the page
    EXPECT_EQ(CharacterParamsPointer(rdram), after);  // A in the notice replaces nothing
    (void)before;
    // The second answer leaves without touching the record.
    DebugPageFrames(rdram) = 0;
    page(0, 0);
    page(kDDown, 0);
    EXPECT_EQ(page(0, kA), -1);
    EXPECT_EQ(CharacterParamsPointer(rdram), after);
    DebugPageFrames(rdram) = 0;
    EXPECT_EQ(page(0, kStart), -1);
}

TEST_F(DebugItemsTest, SubMenuCursorWrapsAndResetsOnEntry) {
    for (uint32_t n = 0; n < 2; ++n) {
        const View<DebugMenuItem> i(rdram, DebugSubMenuTable + n * DebugMenuItem::kSize);
        i[DebugMenuItem::marker] = 0;
        i[DebugMenuItem::label] = kItem + 0x100;
        i[DebugMenuItem::row] = static_cast<int32_t>(n);
        i[DebugMenuItem::selectable] = 1;
    }
    poke<int32_t>(DebugSubMenuTable + 2 * DebugMenuItem::kSize, kDebugTableEnd);
    auto page = [&](uint16_t repeat, uint16_t pressed = 0) {
        LatchedPad0Repeat(rdram) = repeat;
        LatchedPad0Pressed(rdram) = pressed;
        const int32_t v = run(func_8001E654, {kItem});
        DebugPageFrames(rdram) = 1;
        return v;
    };
    DebugPageFrames(rdram) = 0;
    // A cursor of 5 lies outside the two items. The first call of the visit resets it to 0 and
    // then applies D-down, which gives 1.
    DebugPageVars(rdram, 0) = 5;
    page(kDDown);
    EXPECT_EQ(DebugPageVars(rdram, 0), 1);
    page(kDDown);
    EXPECT_EQ(DebugPageVars(rdram, 0), 0);
    page(kDUp);
    EXPECT_EQ(DebugPageVars(rdram, 0), 1);
    EXPECT_EQ(page(0, kStart), -1);
    DebugPageFrames(rdram) = 0;
    page(0);
    EXPECT_EQ(DebugPageVars(rdram, 0), 0);
}

TEST_F(DebugItemsTest, SoundTestValuesSaturate) {
    struct Row {
        recomp_func_t* f;
        uint16_t repeat;
        int16_t a, b;
        int16_t want_a, want_b;
    };
    // Parameter A moves in steps of 100 between 0 and 32767, B in steps of 1 up to 127. 32700 +
    // 100 is 32800, more than an int16_t holds, so the sum has to be clamped before it is stored.
    // The last row moves both at once: 100, 10 gives 200, 11.
    for (const Row& r : {Row{SoundDebugMenu_SfxTest, kCDown, 32700, 5, 32767, 5}, Row{SoundDebugMenu_SfxTest, kCLeft, 50, 5, 0, 5},
                         Row{SoundDebugMenu_SfxTest, kCRight, 0, 127, 0, 127}, Row{SoundDebugMenu_SfxTest, kCUp, 0, 0, 0, 0},
                         Row{SoundDebugMenu_SfxTest, kCDown | kCRight, 100, 10, 200, 11}}) {
        DebugSfxParamA(rdram) = r.a;
        DebugSfxParamB(rdram) = r.b;
        handle(r.f, r.repeat);
        EXPECT_EQ(DebugSfxParamA(rdram), r.want_a) << r.a;
        EXPECT_EQ(DebugSfxParamB(rdram), r.want_b) << r.b;
    }
    // The effect and the one-shot test share the id, which stays at 0 or above.
    SoundTestSelection(rdram) = 0u;
    // The id is unsigned, so a step below 0 would wrap to a huge value.
    handle(SoundDebugMenu_SfxTest, kDLeft);
    EXPECT_EQ(SoundTestSelection(rdram), 0u);
    handle(SoundDebugMenu_SfxTest, kDRight);
    handle(SoundDebugMenu_SfxOneShotTest, kDRight);
    EXPECT_EQ(SoundTestSelection(rdram), 2u);
    // The music fade duration goes no lower than 1.
    DebugBgmFade(rdram) = 2;
    for (int i = 0; i < 3; ++i) handle(SoundDebugMenu_BGMTest, kCLeft);
    EXPECT_EQ(DebugBgmFade(rdram), 1);
    CurrentBgmId(rdram) = 0;
    handle(SoundDebugMenu_BGMTest, kDLeft);
    EXPECT_EQ(CurrentBgmId(rdram), 0);
}

}  // namespace
