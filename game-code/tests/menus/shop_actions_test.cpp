// The shops' actions, the choice action and the item preview.
#include <string>
#include <vector>

#include "menus/menu_test_support.h"

using namespace game;

namespace {

namespace sf = menu_screen_flag;

// Puts a shop page into guest memory, runs one action on it and checks the messages, sounds,
// money, object lists and requested page that follow. The fixture opens an item shop window with
// six options; each test then chooses its page, selection, money and held objects. act runs the
// action itself, while func_8007DF3C is the step run for the preview, which loads and turns the
// model and completes a sale's motion. Requests for another page are only recorded in the flags
// and the requested mode, so tests read them there and call show to change page.
class ShopTest : public MenuTest {
protected:
    ShopTest() {
        MenuPageKind(rdram) = kItemShop;
        plain_options(6);
        run(func_8003168C);  // the window the shop opens, in its wait mode
    }
    // The action of the option under the cursor, as the highlight leaves it.
    void act(int16_t target_mode, int16_t target_sub_mode, uint32_t code = 0xA000) {
        // With target mode -1 the sub mode is an action number: 1 and 2 page, 3 buys, 4 sells, 5
        // buys a service, -1 leaves. With kShopMode it is the page to open. The code is the
        // button, 0xA000 for a choice and 0x4000 for B.
        MenuTargetMode(rdram) = target_mode;
        MenuTargetSubMode(rdram) = target_sub_mode;
        run(func_8007ECB0, {code});
    }
    // Sets both words together, so no pending amount from an earlier row can count towards the
    // next.
    void money(int32_t balance, int32_t pending) {
        CounterTotal(rdram) = balance;
        CounterPending(rdram) = pending;
    }
};

TEST_F(ShopTest, BuyingChecksBalancePlusPendingAndTheLimits) {
    struct Row {
        const char* what;
        int8_t entry;
        int16_t price;
        int32_t balance, pending;
        uint8_t count, second;  // owned of the item's kind, and the second count
        std::string message;
        int32_t pending_after;
        uint8_t count_after;
    };
    // Prices are in tens: price 5 costs 50, and balance plus pending must cover it. 30 + 20 is
    // just enough and leaves pending at 20 - 50 = -30; 30 + 19 is one short and leaves it at 19.
    // Three of a kind is the limit (M3); for item 1 the second kind counts too, so 2 + 1 is
    // refused with M5.
    for (const Row& r : {Row{"exactly enough", 4, 5, 30, 20, 0, 0, "M0", -30, 1},
                         Row{"a sale still being counted", 4, 5, 0, 50, 0, 0, "M0", 0, 1},
                         Row{"one short", 4, 5, 30, 19, 0, 0, "M1", 19, 0}, Row{"at the limit", 4, 5, 1000, 0, 3, 0, "M3", 0, 3},
                         Row{"second count", 1, 5, 1000, 0, 2, 1, "M5", 0, 2}, Row{"item 1 alone", 1, 5, 1000, 0, 3, 0, "M3", 0, 3},
                         Row{"not for sale", 4, -3, 1000, 0, 0, 0, "M2", 0, 0}}) {
        SCOPED_TRACE(r.what);
        show(kShopMode, kBuyPage);
        MenuScreenFlags(rdram) = 0;
        MenuTransitionType(rdram) = 0;
        MenuSelectedEntry(rdram) = r.entry;
        MenuLoadedItem(rdram) = r.entry;
        ShopItems(rdram, static_cast<uint32_t>(r.entry))[ShopItemRecord::price] = r.price;
        // Held objects of the item's kind, then (items 0 and 1 only) of its second kind.
        std::vector<int16_t> held(r.count, static_cast<int16_t>(r.entry + 1));
        // The held list is the first kind repeated count times, then the second kind repeated
        // second times. For entry 1 these are kinds 2 and kShopItems + 1.
        held.insert(held.end(), r.second, static_cast<int16_t>(kShopItems + r.entry));
        hold(held);
        money(r.balance, r.pending);
        clear_sounds();
        act(-1, 3);
        EXPECT_EQ(messages(), std::vector<std::string>{r.message});
        EXPECT_EQ(sounds(), r.message == "M0" ? std::vector<int32_t>{29} : std::vector<int32_t>{});
        EXPECT_EQ(CounterTotal(rdram), r.balance);  // money moves only through the pending word
        EXPECT_EQ(CounterPending(rdram), r.pending_after);
        // Only the item's first kind is compared; a purchase raises it by one and every refusal
        // leaves it as it was.
        EXPECT_EQ(WorldObjectKindCounts(rdram, static_cast<uint32_t>(r.entry + 1)), r.count_after);
        EXPECT_EQ(MenuTransitionType(rdram), r.message == "M0" ? kBuyMotion : 0);
        // The message flag and highlight command 2 are expected in each row, refusals included.
        EXPECT_NE(flags() & sf::kMessageShown, 0);
        EXPECT_EQ(MenuHighlightCommand(rdram), 2);
    }
}

TEST_F(ShopTest, SellingMovesToTheNextObjectOrBackToTheMainPage) {
    struct Row {
        const char* what;
        std::vector<int16_t> held;
        uint32_t selected;  // node index
        int16_t price;
        std::vector<std::string> messages;
        uint32_t next;  // node index, 0 = none
        int32_t pending_after;
    };
    // After a sale the selection moves to the following object in the list. If there is none, it
    // goes to the first object of the group before: selling the third of {3, 3, 5} selects node 1,
    // not node 2. Selling the only object adds M4 and selects nothing. A negative price, or kind
    // 41, whose entry 40 lies past the table, is refused with M2 and changes nothing. Price 5
    // brings 50.
    for (const Row& r : {Row{"next of the same kind", {5, 5, 9}, 1, 5, {"M0"}, 2, 50}, Row{"next kind group", {5, 9}, 1, 5, {"M0"}, 2, 50},
                         Row{"back to the previous group", {3, 3, 5}, 3, 5, {"M0"}, 1, 50},
                         Row{"the last one", {5}, 1, 5, {"M0", "M4"}, 0, 50}, Row{"negative price", {5}, 1, -1, {"M2"}, 1, 0},
                         Row{"a kind past the table", {41}, 1, 5, {"M2"}, 1, 0}}) {
        SCOPED_TRACE(r.what);
        show(kShopMode, kSellPage);
        MenuScreenFlags(rdram) = 0;
        MenuTransitionType(rdram) = 0;
        hold(r.held);
        // selected counts nodes from 1, the held vector from 0.
        const int16_t kind = r.held[r.selected - 1];
        // Both addresses are taken before the action, because a sale takes the selected object off
        // the list and shifts the positions after it.
        const uint32_t selected = node(r.selected), next = node(r.next);
        ASSERT_EQ(View<WorldObject>(rdram, selected)[WorldObject::kind], kind);
        const uint8_t count = WorldObjectKindCounts(rdram, static_cast<uint32_t>(kind));
        MenuSelectedObject(rdram) = selected;
        MenuSelectedEntry(rdram) = static_cast<int8_t>(kind - 1);
        MenuLoadedItem(rdram) = static_cast<int8_t>(kind - 1);
        // Kind 41 has no record in the price table, so writing its price would fall outside it.
        if (kind <= kShopItems) ShopItems(rdram, static_cast<uint32_t>(kind - 1))[ShopItemRecord::price] = r.price;
        money(100, 0);
        clear_sounds();
        const int16_t queued_before = queued();
        act(-1, 4);
        // Each text restarts the window: the ring holds the last, the count all.
        EXPECT_EQ(messages(), std::vector<std::string>{r.messages.back()});
        // Messages are counted against the queue's earlier value, since this is the only place
        // where M0 followed by M4 shows as two.
        EXPECT_EQ(queued() - queued_before, static_cast<int>(r.messages.size()));
        EXPECT_EQ(sounds(), r.messages[0] == "M0" ? std::vector<int32_t>{9} : std::vector<int32_t>{});
        EXPECT_EQ(CounterTotal(rdram), 100);
        EXPECT_EQ(CounterPending(rdram), r.pending_after);
        const bool sold = r.messages[0] == "M0";
        EXPECT_EQ(MenuSelectedObject(rdram), r.next == 0 ? 0u : next);
        // The sold object leaves the list and its kind's count.
        EXPECT_EQ(listed(selected), !sold);
        EXPECT_EQ(WorldObjectKindCounts(rdram, static_cast<uint32_t>(kind)), sold ? count - 1 : count);
        EXPECT_EQ(MenuTransitionType(rdram), sold ? kSellMotion : 0);
        // These flags belong to the sale that leaves nothing held; a refusal, or a sale with
        // another object to show, must leave both clear.
        EXPECT_EQ((flags() & (sf::kNothingHeld | sf::kMessageAdvances)) != 0, r.next == 0 && sold);
        // Puts a positive price back, so the -1 of one row does not stay in the table for what
        // follows.
        if (kind <= kShopItems) ShopItems(rdram, static_cast<uint32_t>(kind - 1))[ShopItemRecord::price] = static_cast<int16_t>(kind);
    }
}

TEST_F(ShopTest, SellingTheLastObjectReturnsToTheMainPageAfterTheMotionAndItsMessage) {
    show(kShopMode, kSellPage);
    hold({5});
    MenuSelectedObject(rdram) = node(1);
    MenuSelectedEntry(rdram) = 4;
    MenuLoadedItem(rdram) = 4;
    act(-1, 4);
    ASSERT_EQ(MenuTransitionType(rdram), kSellMotion);
    // The model shrinks by its preview value over 60 frames; then it waits for the message.
    int moving = 0;
    // The step returns 1 while the model is still moving and 0 once it has stopped. Only the 1s
    // are counted, and the bound of 100 ends the loop if it never stops.
    for (int i = 0; i < 100 && run(func_8007DF3C, {0}) == 1; ++i) ++moving;
    EXPECT_NEAR(moving, 60, 1);
    EXPECT_EQ(MenuPreviewPosition(rdram, 2), -1.0f + 0.25f);
    // The message is still shown, so further steps return 0 without ending the transition or
    // asking for a page.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(run(func_8007DF3C, {0}), 0);
    EXPECT_EQ(MenuTransitionType(rdram), kSellMotion);
    EXPECT_EQ(flags() & sf::kModeChangeRequested, 0);
    // Clearing the two flags by hand stands for the message being closed. The very next step ends
    // the transition, requests the main page and drops the selection.
    MenuScreenFlags(rdram) &= static_cast<uint16_t>(~(sf::kMessageShown | sf::kMessageAdvances));
    run(func_8007DF3C, {0});
    EXPECT_EQ(MenuTransitionType(rdram), 0);
    EXPECT_NE(flags() & sf::kModeChangeRequested, 0);
    EXPECT_EQ(MenuRequestedMode(rdram), kShopMode);
    EXPECT_EQ(MenuRequestedSubMode(rdram), kItemMainPage);
    EXPECT_EQ(MenuSelectedObject(rdram), 0u);
    EXPECT_EQ(MenuSelectedEntry(rdram), -1);
}

TEST_F(ShopTest, ServicesAreBoughtOnceAndThenFree) {
    MenuPageKind(rdram) = kServiceShop;
    show(kShopMode, kServicePage);
    MenuSelectedEntry(rdram) = 2;  // flag 102, 30 tens
    struct Row {
        const char* what;
        int32_t balance, pending;
        std::string message;
        int32_t pending_after;
        bool flag_after, requested;
    };
    // The rows build on each other and must keep this order. The price is 30 tens, 300: 299 is
    // refused, 200 + 100 is enough and leaves pending at 100 - 300 = -200. That purchase sets flag
    // 102, which lets the third row through with no money and no charge.
    for (const Row& r : {Row{"too dear", 299, 0, "S0", 0, false, false}, Row{"bought", 200, 100, "S1", -200, true, true},
                         Row{"again", 0, 0, "S2", 0, true, true}}) {
        SCOPED_TRACE(r.what);
        MenuScreenFlags(rdram) = 0;
        money(r.balance, r.pending);
        act(-1, 5);
        EXPECT_EQ(messages(), std::vector<std::string>{r.message});
        EXPECT_EQ(CounterPending(rdram), r.pending_after);
        EXPECT_EQ(run(func_8005F064, {102}), r.flag_after ? 1 : 0);
        EXPECT_EQ((flags() & sf::kModeChangeRequested) != 0, r.requested);
        // Both bits are compared as a whole, so a refusal too must have the message shown and set
        // to advance.
        EXPECT_EQ(flags() & (sf::kMessageShown | sf::kMessageAdvances), sf::kMessageShown | sf::kMessageAdvances);
        if (r.requested) {
            EXPECT_EQ(MenuRequestedSubMode(rdram), kServiceListPage);
        }
    }
}

TEST_F(ShopTest, PagingKeepsTheLastPageFull) {
    show(kShopMode, kItemListPage);
    struct Row {
        std::vector<int> not_for_sale;
        int8_t first;
        int16_t action;
        int8_t first_after;
    };
    // A page holds six items and the last page must stay full. From 30 the next page would start
    // at 36, but the start stops at 34 so that 34 to 39 are shown. With 36 to 39 not for sale the
    // last six are 30 to 35, so 26 leads to 30. Items not for sale are skipped on the way back
    // too: six back from 14 are 13, 12, 11, 10, 9 and 6.
    for (const Row& r : {Row{{}, 0, 2, 6}, Row{{}, 30, 2, 34}, Row{{}, 34, 2, 34}, Row{{}, 3, 1, 0}, Row{{}, 12, 1, 6},
                         Row{{36, 37, 38, 39}, 26, 2, 30}, Row{{7, 8}, 0, 2, 6}, Row{{7, 8}, 14, 1, 6}}) {
        // All prices are reset first, because the previous row may have taken items off sale.
        for (uint32_t e = 0; e < kShopItems; ++e) ShopItems(rdram, e)[ShopItemRecord::price] = int16_t{1};
        for (int e : r.not_for_sale) ShopItems(rdram, static_cast<uint32_t>(e))[ShopItemRecord::price] = int16_t{-1};
        MenuFirstShown(rdram) = r.first;
        act(-1, r.action);
        EXPECT_EQ(MenuFirstShown(rdram), r.first_after) << int{r.first} << " action " << r.action;
    }
    // The walk itself: forward past the table gives 40, backward -1; a start that qualifies counts.
    EXPECT_EQ(run(func_8007F930, {0, 0}), 0);
    // These calls still use the prices of the last row, with items 7 and 8 not for sale: a start
    // at 7 with no steps therefore slides on to 9.
    EXPECT_EQ(run(func_8007F930, {7, 0}), 9);
    EXPECT_EQ(run(func_8007F930, {35, 6}), 40);
    EXPECT_EQ(run(func_8007F930, {3, -6}), -1);
}

TEST_F(ShopTest, OptionsLeadToPagesWithTheirEntries) {
    // The item list: the line's entry, counting only the items for sale.
    ShopItems(rdram, 1)[ShopItemRecord::price] = int16_t{-1};
    show(kShopMode, kItemListPage);
    MenuFirstShown(rdram) = 0;
    MenuCursor(rdram) = 2;
    act(kShopMode, kBuyPage);
    EXPECT_EQ(MenuSelectedEntry(rdram), 3);
    EXPECT_NE(flags() & sf::kModeChangeRequested, 0);
    EXPECT_EQ(MenuRequestedSubMode(rdram), kBuyPage);
    // The main page's sell option: the first held object, or no page at all.
    show(kShopMode, kItemMainPage);
    MenuCursor(rdram) = 1;
    hold({7, 8});
    MenuSelectedObject(rdram) = 0u;
    act(kShopMode, kSellPage);
    EXPECT_EQ(MenuSelectedObject(rdram), node(1));
    // The selected entry is the object's kind less one: kind 7 gives entry 6.
    EXPECT_EQ(MenuSelectedEntry(rdram), 6);
    hold({});
    MenuSelectedObject(rdram) = 0u;
    act(kShopMode, kSellPage);
    EXPECT_EQ(flags() & sf::kModeChangeRequested, 0);
    // B: back a page, or the closing sequence.
    struct Row {
        int16_t page;
        int16_t requested, step;
    };
    // A sub page asks for the page above it and starts no sequence. A main page has nothing above
    // it, so B starts the closing sequence, step 11 for the item shop and 31 for the service shop.
    for (const Row& r : {Row{kBuyPage, kItemMainPage, 0}, Row{kSellPage, kItemMainPage, 0}, Row{kServicePage, kServiceListPage, 0},
                         Row{kItemMainPage, 0, 11}, Row{kServiceListPage, 0, 31}}) {
        show(kShopMode, r.page);
        MenuScreenFlags(rdram) = 0;
        MenuSequenceStep(rdram) = 0;
        // The option under the cursor is the buy action, but the B code takes precedence and the
        // page is left without buying.
        act(-1, 3, 0x4000);
        EXPECT_EQ((flags() & sf::kModeChangeRequested) != 0, r.requested != 0) << r.page;
        if (r.requested != 0) {
            EXPECT_EQ(MenuRequestedSubMode(rdram), r.requested);
        }
        EXPECT_EQ(MenuSequenceStep(rdram), r.step);
    }
    // The leave action by page kind.
    for (int32_t kind : {kItemShop, kServiceShop}) {
        MenuPageKind(rdram) = kind;
        act(-1, -1);
        EXPECT_EQ(MenuSequenceStep(rdram), kind == kItemShop ? 11 : 31);
    }
}

TEST_F(ShopTest, ChoiceMarksTheOptionAndClosesEvenWithoutHeap) {
    MenuPageKind(rdram) = kChoiceGrid;
    options({{0, 0, 10, 10, 0, 0x1234, 40, 50}});
    // The two cursors lie on either side of the limit: options below 6 get highlight command 4,
    // option 6 gets command 6.
    for (int16_t cursor : {int16_t{0}, int16_t{6}}) {
        const uint32_t old = static_cast<uint32_t>(run(func_800A3918));
        ASSERT_NE(old, 0u);
        // The old highlight object is linked into the object chain first, so that the check
        // further down can show the choice took it out again.
        run(func_800A4074, {old});
        MenuHighlightObject(rdram) = old;
        MenuHighlightCommand(rdram) = -1;
        MenuCursor(rdram) = cursor;
        MenuSequenceStep(rdram) = 0;
        run(func_8007F878, {0xA000});
        EXPECT_EQ(MenuSequenceStep(rdram), 51);
        EXPECT_EQ(MenuHighlightCommand(rdram), cursor < 6 ? 4 : 6);
        EXPECT_NE(MenuHighlightObject(rdram), 0u);
        EXPECT_NE(MenuHighlightRecord(rdram), 0u);
        EXPECT_FALSE(object_chain_contains(rdram, peek<uint32_t>(0x801A8C54), old));
        // The object and record made by the choice are freed here, so the next pass and the
        // full-heap case do not start with them still allocated.
        run(SysMem_Free, {MenuHighlightObject(rdram).get()});
        run(SysMem_Free, {MenuHighlightRecord(rdram).get()});
    }
    std::vector<uint32_t> taken;
    // With the heap full neither the object nor its record can be made. The choice must still
    // reach closing step 51, with a warning and both pointers left at zero.
    fill_heap(taken);
    MenuHighlightObject(rdram) = 0u;
    MenuSequenceStep(rdram) = 0;
    const unsigned long warnings = warning_count();
    run(func_8007F878, {0xA000});
    EXPECT_GT(warning_count(), warnings);
    EXPECT_EQ(MenuSequenceStep(rdram), 51);
    EXPECT_EQ(MenuHighlightObject(rdram), 0u);
    EXPECT_EQ(MenuHighlightRecord(rdram), 0u);
    run(func_8007B710, {0});  // the mark does nothing without its object
    free_all(taken);
}

TEST_F(ShopTest, PreviewLoadsEachItemOnceWithItsStartAngles) {
    show(kShopMode, kBuyPage);
    MenuLoadedItem(rdram) = -1;
    const uint32_t heap = free_space();
    uint32_t first_model = 0;
    // The repeats matter: only the first 3 and the first 8 differ from the loaded item, so only
    // those two may queue a text and set the angles. The other steps must keep the same model.
    for (int8_t entry : {int8_t{3}, int8_t{3}, int8_t{3}, int8_t{8}, int8_t{8}}) {
        MenuSelectedEntry(rdram) = entry;
        MenuScreenFlags(rdram) = 0;
        const int16_t queued_before = queued();
        // Worked out before the step, since the step itself makes the loaded item equal to the
        // selected one.
        const bool changes = MenuLoadedItem(rdram) != entry;
        const uint32_t model_before = CarriedObjectModel(rdram);
        EXPECT_EQ(run(func_8007DF3C, {0}), 0);
        EXPECT_EQ(MenuLoadedItem(rdram), entry);
        EXPECT_EQ(CarriedObjectKind(rdram), entry + 1);
        EXPECT_NE(CarriedObjectModel(rdram), 0u);
        EXPECT_EQ(queued(), queued_before + (changes ? 1 : 0));
        if (changes) {
            EXPECT_EQ(messages().back(), "ABOUT" + std::to_string(entry));
            // The item's start angles (the frame's turn came before the load).
            EXPECT_EQ(MenuPreviewAngles(rdram, 0), 10.0f + entry);
            EXPECT_EQ(MenuPreviewAngles(rdram, 1), 20.0f + entry);
            EXPECT_EQ(MenuPreviewAngles(rdram, 2), 0.0f);
        } else {
            EXPECT_EQ(CarriedObjectModel(rdram), model_before);
        }
        if (first_model == 0) first_model = CarriedObjectModel(rdram);
    }
    // One model block held at a time.
    run(func_800B0E08);
    // The current model is freed by hand. Free space can return to its value from before the loop
    // only if the model of item 3 has gone as well.
    run(SysMem_Free, {CarriedObjectModel(rdram).get()});
    CarriedObjectModel(rdram) = 0u;
    run(func_800B0E08);
    run(func_800B0E08);
    EXPECT_EQ(free_space(), heap);
    // Off the item pages, with nothing selected or an entry past the table: nothing at all.
    for (auto [sub_mode, entry] : {std::pair{kItemListPage, int8_t{3}}, std::pair{kBuyPage, int8_t{-1}}, std::pair{kSellPage, int8_t{40}}}) {
        show(kShopMode, sub_mode);
        MenuSelectedEntry(rdram) = entry;
        MenuLoadedItem(rdram) = -1;
        EXPECT_EQ(run(func_8007DF3C, {0}), 0);
        EXPECT_EQ(MenuLoadedItem(rdram), -1);
    }
}

// The renderer may be a frame or two behind the game: a frame already submitted can still call
// the old model's list when the item changes. That list stays a used block, its commands
// unchanged, through the change, and goes with its textures and vertices at the change after.
TEST_F(ShopTest, PreviewKeepsTheOldModelForTheFramesStillDrawingIt) {
    show(kShopMode, kBuyPage);
    MenuLoadedItem(rdram) = -1;
    // Selects an entry, runs one preview step and returns the address of the model now carried, so
    // two calls with different entries make one change.
    auto load_item = [&](int8_t entry) {
        MenuSelectedEntry(rdram) = entry;
        MenuScreenFlags(rdram) = 0;
        EXPECT_EQ(run(func_8007DF3C, {0}), 0);
        EXPECT_EQ(MenuLoadedItem(rdram), entry);
        return CarriedObjectModel(rdram).get();
    };
    const uint32_t first = load_item(3);
    ASSERT_NE(first, 0u);
    std::vector<uint32_t> commands;
    // Keeps the first four words of the list, to be compared after the change; a block that was
    // freed and used again would show up here.
    for (uint32_t off = 0; off < 16; off += 4) commands.push_back(load<uint32_t>(rdram, first + off));
    const uint32_t second = load_item(8);
    EXPECT_NE(second, first);
    // A room above zero means the address is still a used block; zero means it has been freed.
    EXPECT_GT(heap_block_room(rdram, first), 0u) << "the old model's list was freed while a frame may still call it";
    for (uint32_t i = 0; i < commands.size(); ++i) EXPECT_EQ(load<uint32_t>(rdram, first + 4 * i), commands[i]);
    // The change after frees it (the new list may take its place); the list before stays.
    const uint32_t third = load_item(3);
    // The heap may hand the freed address to the new list. It then counts as used again, so an
    // equal address is accepted as proof that the old list went.
    EXPECT_TRUE(third == first || heap_block_room(rdram, first) == 0) << "the old model's list outlives the change after";
    EXPECT_GT(heap_block_room(rdram, second), 0u);
}

TEST_F(ShopTest, PreviewTurnsByHandWhileRIsHeld) {
    show(kShopMode, kBuyPage);
    MenuSelectedEntry(rdram) = 2;
    // Loaded and selected entry agree, so the step loads nothing and the angles are not replaced
    // by an item's start angles.
    MenuLoadedItem(rdram) = 2;
    MenuPreviewAngles(rdram, 0) = 359.5f;
    poke<uint16_t>(LatchedPad0Held.addr, 0x0010);
    stick(10.0f, 20.0f);
    run(func_8007DF3C, {0});
    EXPECT_NE(flags() & sf::kTurnedByHand, 0);
    // The stick sets the angles outright instead of adding to them: the earlier 359.5 is gone, the
    // stick's 20 gives -40 on the first angle and its 10 gives 20 on the second.
    EXPECT_EQ(MenuPreviewAngles(rdram, 0), -40.0f);
    EXPECT_EQ(MenuPreviewAngles(rdram, 1), 20.0f);
    EXPECT_EQ(MenuPreviewAngles(rdram, 2), 0.0f);
    poke<uint16_t>(LatchedPad0Held.addr, 0);
    run(func_8007DF3C, {0});
    EXPECT_EQ(flags() & sf::kTurnedByHand, 0);
    EXPECT_EQ(MenuPreviewAngles(rdram, 0), -39.0f);  // on from where the stick left it
    // Without R each step adds one degree: 359.5 + 1 = 360.5, which comes back as 0.5.
    MenuPreviewAngles(rdram, 1) = 359.5f;
    run(func_8007DF3C, {0});
    EXPECT_EQ(MenuPreviewAngles(rdram, 1), 0.5f);  // wrapped
}

}  // namespace
