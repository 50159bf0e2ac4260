// An item shop inside the real event-scene loop: the pages are area views whose polygon sets
// are the option tables, every page change goes through the loop's type-33 message, and a
// small player on pad 0 walks from the main page to the list, the buy page, back, the sell
// page, back and out.
#include <string>

#include "game/loops/area_views.h"
#include "game/testing/area_world.h"
#include "menus/menu_test_support.h"

using namespace game;
using game::testing::AreaWorld;

namespace {

namespace sf = menu_screen_flag;

class MenuLoopTest : public MenuTest {
protected:
    static constexpr uint16_t kA = 0x8000, kB = 0x4000;
    using P = AreaWorld::Point;

    MenuLoopTest() {
        AreaWorld w;
        auto page = [&](int16_t sub_mode, std::vector<P> points) {
            w.image_set(kShopMode, sub_mode, {.layers = 1, .points = std::move(points)});
            w.area(static_cast<uint16_t>(kShopMode), static_cast<uint16_t>(sub_mode), AreaWorld::stream({.images = {{static_cast<uint16_t>(kShopMode), static_cast<uint16_t>(sub_mode)}}}));
        };
        page(kItemEntryPage, {});
        page(kItemMainPage, {{{-100, 40, 0, 60, 1, 0x7FFF, kShopMode, kItemListPage}},
                             {{-100, 20, 0, 30, 2, 0x7FFF, kShopMode, kSellPage}},
                             {{-100, 0, 0, 10, 3, 0x7FFF, -1, -1}}});
        std::vector<P> list;
        for (int32_t i = 0; i < 6; ++i) list.push_back({{-100, 60 - 20 * i, 0, 70 - 20 * i, 0, 0x7FFF, kShopMode, kBuyPage}});
        page(kItemListPage, list);
        page(kBuyPage, {{{-100, -60, 0, -50, 4, 0x7FFF, -1, 3}}});
        page(kSellPage, {{{-100, -60, 0, -50, 5, 0x7FFF, -1, 4}}});
        w.window_sets();
        for (const auto& b : w.rom()) rom.bytes(b.addr, b.bytes);
        use_rom(rom);
        for (const auto& b : w.ram()) poke_bytes(b.addr, b.bytes);
        game::sysmain_startup(rdram, ctx, MainThreadControl);
        // What the start-up set that the shop's data needs otherwise.
        poke<uint32_t>(EventAssetArea.rom_word, kTextRom);
        poke<uint32_t>(EventAssetArea.base_word, kTextBase);
        poke<uint16_t>(ButtonMask_A.addr, kA);
        poke<uint16_t>(ButtonMask_B.addr, kB);
        poke<uint16_t>(ButtonMask_Z.addr, 0x2000);
        poke<uint16_t>(ButtonMask_DDown.addr, 0x0400);
        poke<uint16_t>(ButtonMask_DUp.addr, 0x0800);
        poke<uint16_t>(ButtonMask_DLeft.addr, 0x0200);
        poke<uint16_t>(ButtonMask_DRight.addr, 0x0100);
        run(func_800B9CEC);
        hold({5});
        CounterTotal(rdram) = 1000;
        CounterPending(rdram) = 0;
        os.on_block = [this](uint32_t queue) {
            if (queue != main_queue() || ++waits_ > 6000) return;
            if (frame_word() != 0) return task_done();
            play();
            post(kRetraceRecord);
        };
    }

    // The screen waits for nothing and nothing waits for it.
    bool idle() {
        return (flags() & (sf::kModeChangeSent | sf::kModeChangeRequested | sf::kMessageShown)) == 0 && MenuSequenceStep(rdram) == 0 &&
               MenuTransitionType(rdram) == 0 && MenuHighlightTimer(rdram) <= 0.0f && MenuShownMode(rdram) == kShopMode;
    }
    void pad(uint16_t pressed, float y = 0.0f) {
        Controllers(rdram, 0)[ControllerRecord::pressed] = pressed;
        Controllers(rdram, 0)[ControllerRecord::stick_y] = y;
    }
    // One decision before each frame: what a player would press on the page shown.
    void play() {
        pad(0);
        if (!idle()) return;
        const int32_t page = MenuShownSubMode(rdram);
        // A new page gets two frames of its own before the player acts on it.
        if (page != last_page) {
            last_page = page;
            settle = 2;
        }
        if (settle-- > 0) return;
        const std::string step = std::to_string(page) + "@" + std::to_string(MenuCursor(rdram));
        if (route.empty() || route.back() != step) route.push_back(step);
        switch (page) {
            case kItemMainPage:
                if (!listed) {
                    listed = true;
                    return pad(kA);
                }
                if (!sold) {
                    if (MenuCursor(rdram) == 0) return pad(0, -70.0f);
                    return pad(kA);
                }
                return pad(kB);
            case kItemListPage:
                return pad(kA);
            case kBuyPage:
                if (!bought) {
                    bought = true;
                    buy_model = CarriedObjectModel(rdram);
                    buy_entry = MenuSelectedEntry(rdram);
                    return pad(kA);
                }
                return pad(kB);
            case kSellPage:
                if (!sold) {
                    sold = true;
                    sell_entry = MenuSelectedEntry(rdram);
                    return pad(kA);
                }
                return pad(kB);
            default:
                return;
        }
    }

    int waits_ = 0;
    int32_t last_page = -1;
    int settle = 0;
    bool listed = false, bought = false, sold = false;
    uint32_t buy_model = 0;
    int32_t buy_entry = -9, sell_entry = -9;
    std::vector<std::string> route;
};

TEST_F(MenuLoopTest, ItemShopRoundTripThroughTheLoop) {
    MenuScreenMode.set(rdram, kShopMode, kItemEntryPage);
    GameStateFlags(rdram) = static_cast<int16_t>(game_flag::kEventScene | game_flag::kStatusScreen);
    MenuRememberedEntry(rdram) = 0;
    run(func_80005880, {MainThreadControl});
    ASSERT_LT(waits_, 6000) << "the screen never ended";
    // Main page, list, buy page (the list's first line), main page on the sell option, sell page,
    // main page with the cursor still on the sell option (the bought item is held).
    EXPECT_EQ(route, (std::vector<std::string>{"7@0", "9@0", "10@0", "7@0", "7@1", "12@0", "7@1"}));
    EXPECT_EQ(buy_entry, 0);
    EXPECT_NE(buy_model, 0u);  // the preview's model, loaded for the item shown
    EXPECT_EQ(sell_entry, 4);  // the held kind 5
    // Item 0 bought for 10, kind 5 sold for 50; the window's counter rolls the pending change
    // into the balance frame by frame, so only their sum is fixed.
    EXPECT_EQ(CounterTotal(rdram) + CounterPending(rdram), 1000 - 10 + 50);
    EXPECT_EQ(WorldObjectKindCounts(rdram, 1), 1);
    EXPECT_EQ(WorldObjectKindCounts(rdram, 5), 0);
    EXPECT_EQ(node(1) != 0 ? View<WorldObject>(rdram, node(1))[WorldObject::kind].get() : int16_t{0}, 1);
    EXPECT_EQ(MenuRememberedEntry(rdram), 0);
    EXPECT_NE(MenuModeFlags(rdram) & menu_flag::kMenuDone, 0);
    EXPECT_EQ(GameStateFlags(rdram) & (game_flag::kEventScene | game_flag::kStatusScreen), 0);
    EXPECT_EQ(CarriedObjectModel(rdram), 0u);  // the teardown let the model go
}

}  // namespace
