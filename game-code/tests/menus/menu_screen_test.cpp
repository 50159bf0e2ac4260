// The menu screen's entry points and sequences, and its page text.
#include <string>

#include "game/loops/area_views.h"
#include "menus/menu_test_support.h"

using namespace game;

namespace {

namespace sf = menu_screen_flag;

// The tests drive the screen by hand: set MenuScreenMode, open with func_80079910, run
// func_80079CCC once per frame, answer page requests with func_8007A0B0 and tear down with
// func_80079F34. All state between those calls lives in rdram, so a test can also set up a later
// situation directly.
class MenuScreenTest : public MenuTest {
protected:
    // At 0.25 per frame an opening needs four moving frames, for example 40, 30, 20, 10, 0. The
    // exact frame count in ItemShopOpensReachesItsPagesAndCloses depends on these rates.
    MenuScreenTest() {
        // Openings and closings move at a quarter of the way per retrace.
        for (GuestAddr rate : {0x800EF458u, 0x800EF46Cu, 0x800EF488u, 0x800EF4A4u, 0x800EF4B8u, 0x800EF4CCu}) poke<float>(rate, 0.25f);
        poke<float>(0x800EF448, 40.0f);  // opening A starts 40 to the right
    }
    // The check on the return value sits here, so a frame that answers anything but 0 fails
    // whichever test is running it.
    void frame() { EXPECT_EQ(run(func_80079CCC), 0); }
    // Frames until the screen asks for a page (or `limit` frames).
    int frames_until_request(int limit = 200) {
        // Counting starts at 1 because the frame runs before the flag is tested: the result
        // includes the frame that sent the request.
        for (int n = 1; n <= limit; ++n) {
            frame();
            if ((flags() & sf::kModeChangeSent) != 0) return n;
        }
        // The value -1 can't be mistaken for a frame count, so a check for more than 0 fails when
        // the request never comes.
        return -1;
    }
    // What the event-scene loop does on the request: the new page's view, then the mode change.
    void change_mode() {
        // A failed ASSERT leaves only this helper, not the calling test; the mode change is then
        // skipped and the test's later checks run on the old page.
        ASSERT_NE(flags() & sf::kModeChangeSent, 0);
        run(func_8007A0B0);
    }
    // Reads a guest string through the pointer in the label table. A label with a zero pointer
    // comes back as an empty string, because the address is tested before it is read.
    std::string label(const GlobalArray<uint32_t, kLabelCount>& group, uint32_t i) {
        std::string s;
        for (uint32_t a = group(rdram, i); a != 0 && peek<uint8_t>(a) != 0; ++a) s += static_cast<char>(peek<uint8_t>(a));
        return s;
    }
    int16_t loop_flags() { return MenuModeFlags(rdram); }
};

TEST_F(MenuScreenTest, ItemShopOpensReachesItsPagesAndCloses) {
    hold({5, 9});
    plain_options(3, 7);
    MenuScreenMode.set(rdram, kShopMode, kItemEntryPage);
    // Both flags start set so that the opening has to clear them. If kMenuDone survived, the
    // closing loop further down would stop before its first frame.
    MenuModeFlags(rdram) = static_cast<int16_t>(menu_flag::kNoAreaView | menu_flag::kMenuDone);
    // Taken before the opening and compared after the teardown, so the whole visit, page changes
    // included, must give back every byte.
    const uint32_t heap = free_space();
    run(func_80079910);
    EXPECT_EQ(MenuPageKind(rdram), kItemShop);
    EXPECT_EQ(MenuSequenceStep(rdram), 1);
    EXPECT_EQ(MenuSelectedObject(rdram), node(1));
    EXPECT_EQ(MenuHighlightCommand(rdram), 1);
    EXPECT_NE(MenuHighlightObject(rdram), 0u);
    EXPECT_NE(MenuHighlightRecord(rdram), 0u);
    // The first label of group A and the last of group B: with 18 labels in two groups the indexes
    // run from 0 to 8, so these two cover both ends of the loading.
    EXPECT_EQ(label(MenuLabelsA, 0), "A0");
    EXPECT_EQ(label(MenuLabelsB, 8), "B8");
    EXPECT_EQ(loop_flags() & 3, 0);
    EXPECT_EQ(peek<float>(MenuTextSprite + 0x1B4), 168.0f);

    // Steps 1-3: the opening moves the page in, then (11, 7) is asked for.
    EXPECT_EQ(frames_until_request(), 6);  // step 1, four moving frames, step 2, the request
    EXPECT_TRUE(MenuScreenMode.is(rdram, kShopMode, kItemMainPage));
    EXPECT_EQ(loop_flags() & menu_flag::kNoAreaView, menu_flag::kNoAreaView);
    EXPECT_EQ(EventSceneObjects(rdram, 0)[GfxObject::pos(0)], 0.0f);
    EXPECT_EQ(EventSceneObjects(rdram, 0)[GfxObject::alpha], 255);
    frame();  // nothing while the change is pending
    // The step stays where it was: the sequence can't go on until func_8007A0B0 has answered the
    // request.
    EXPECT_EQ(MenuSequenceStep(rdram), 3);
    change_mode();
    EXPECT_EQ(MenuShownSubMode(rdram), kItemMainPage);
    EXPECT_EQ(flags() & sf::kNothingHeld, 0);
    frame();  // step 3: the text shows and the page fades in
    EXPECT_EQ(flags() & (sf::kTextShown | sf::kHighlightShown), sf::kTextShown | sf::kHighlightShown);
    EXPECT_EQ(MenuTransitionType(rdram), kFadeFirstOpaque);
    for (int i = 0; i < 50; ++i) frame();
    EXPECT_EQ(MenuTransitionType(rdram), 0);

    // Option 0 leads to the item list; the page changes through the loop.
    options({{-100, 40, 0, 60, 0, 0x7FFF, kShopMode, kItemListPage}, {-100, 20, 0, 30, 0, 0x7FFF, kShopMode, kSellPage}});
    // The button is down for one frame and then released, so the following frames don't see a
    // second press.
    press(0x8000);
    frame();
    press(0);
    for (int i = 0; i < 30 && (flags() & sf::kModeChangeSent) == 0; ++i) frame();
    EXPECT_TRUE(MenuScreenMode.is(rdram, kShopMode, kItemListPage));
    change_mode();
    EXPECT_EQ(MenuShownSubMode(rdram), kItemListPage);

    // B on the main page closes: steps 11-14 end the screen with bit 1.
    MenuScreenMode.set(rdram, kShopMode, kItemMainPage);
    // Called directly because no request was sent here; change_mode() would fail on its check of
    // kModeChangeSent.
    run(func_8007A0B0);
    // Gives the page time to finish its transition, so that the B press is taken as input.
    for (int i = 0; i < 30; ++i) frame();
    press(0x4000);
    frame();
    press(0);
    EXPECT_EQ(MenuSequenceStep(rdram), 11);
    EXPECT_GT(frames_until_request(), 0);
    EXPECT_TRUE(MenuScreenMode.is(rdram, kShopMode, kItemEntryPage));
    change_mode();
    int frames = 0;
    // The limit of 100 turns a closing that never ends into a failed check below instead of an
    // endless loop.
    while ((loop_flags() & menu_flag::kMenuDone) == 0 && frames < 100) {
        frame();
        ++frames;
    }
    // Masking both flags and expecting one also proves that kNoAreaView, set when the opening
    // asked for its page, is off again at the end.
    EXPECT_EQ(loop_flags() & (menu_flag::kMenuDone | menu_flag::kNoAreaView), menu_flag::kMenuDone);
    EXPECT_EQ(peek<uint16_t>(MessageWindowOptions.addr) & 1, 1);
    run(func_80079F34);
    EXPECT_EQ(free_space(), heap);
    // The teardown must clear the pointers as well as free the labels, or a later reader would
    // follow them into released memory.
    EXPECT_EQ(MenuLabelsA(rdram, 0), 0u);
}

// Each row leaves one page for another and checks where the cursor lands, which selection is
// remembered and which flags are dropped or worked out again.
TEST_F(MenuScreenTest, ModeChangesCarryTheCursorOver) {
    struct Row {
        const char* what;
        int16_t from, to;
        std::vector<int16_t> held;
        bool nothing_held_before;
        int8_t selected;
        int16_t cursor;
    };
    // Coming from the sell page, the cursor lands on option 1 while something is held and on 0
    // when nothing is. From the buy page it lands on 0, and selection 9 moves to the remembered
    // entry. From a service page, selection 4 becomes cursor 4 in the list.
    for (const Row& r : {Row{"sell to main", kSellPage, kItemMainPage, {5}, false, 4, 1},
                         Row{"sell to main, nothing left", kSellPage, kItemMainPage, {}, true, 4, 0},
                         Row{"buy to main", kBuyPage, kItemMainPage, {}, false, 9, 0},
                         Row{"service page to list", kServicePage, kServiceListPage, {}, false, 4, 4}}) {
        SCOPED_TRACE(r.what);
        hold(r.held);
        show(kShopMode, r.from);
        MenuScreenFlags(rdram) = static_cast<uint16_t>(sf::kModeChangeSent | sf::kTurnedByHand | (r.nothing_held_before ? sf::kNothingHeld : 0));
        MenuSelectedEntry(rdram) = r.selected;
        // No row expects 7, so a correct result can only come from the mode change writing the
        // cursor.
        MenuCursor(rdram) = 7;
        MenuScreenMode.set(rdram, kShopMode, r.to);
        run(func_8007A0B0);
        EXPECT_EQ(MenuCursor(rdram), r.cursor);
        EXPECT_EQ(MenuShownSubMode(rdram), r.to);
        EXPECT_EQ(flags() & (sf::kModeChangeSent | sf::kTurnedByHand), 0);
        if (r.from == kBuyPage) {
            EXPECT_EQ(MenuRememberedEntry(rdram), r.selected);
        }
        if (r.to == kItemMainPage) {
            // The flag follows what is held now, not its old value: the buy row starts with it off
            // and an empty list, and must end with it on.
            EXPECT_EQ((flags() & sf::kNothingHeld) != 0, r.held.empty());
        }
    }
    // The buy page always opens on the remembered entry, whatever was selected before.
    MenuRememberedEntry(rdram) = 12;
    // Differs from the remembered 12, so the check below can tell which of the two the page used.
    MenuSelectedEntry(rdram) = 3;
    show(kShopMode, kItemMainPage);
    MenuScreenMode.set(rdram, kShopMode, kBuyPage);
    run(func_8007A0B0);
    EXPECT_EQ(MenuSelectedEntry(rdram), 12);
    EXPECT_EQ(MenuListStyle(rdram), kStyleBuy);
    EXPECT_EQ(MenuRepeatTimer(rdram), 10.0f);
    EXPECT_EQ(MenuLoadedItem(rdram), -1);
    // The new page's view is placed on the screen.
    EXPECT_NE(EventSceneObjects(rdram, 0)[GfxObject::flags] & gfx_flag::kScreenPlaced, 0u);
}

TEST_F(MenuScreenTest, ChoicePagesKeepTheCallersCursor) {
    struct Row {
        int16_t sub_mode, cursor_in, cursor;
        int32_t kind;
    };
    // The plain page takes the cursor as given, 5 or 0. The page from 3 has a lower bound: 1 is
    // raised to 3, while 4 stays.
    for (const Row& r : {Row{kChoicePage, 5, 5, kChoiceGrid}, Row{kChoicePage, 0, 0, kChoiceGrid}, Row{kChoicePageFrom3, 1, 3, kChoiceGridFrom3},
                         Row{kChoicePageFrom3, 4, 4, kChoiceGridFrom3}}) {
        MenuScreenMode.set(rdram, kChoiceMode, r.sub_mode);
        MenuCursor(rdram) = r.cursor_in;
        const uint32_t heap = free_space();
        run(func_80079910);
        EXPECT_EQ(MenuCursor(rdram), r.cursor);
        EXPECT_EQ(MenuPageKind(rdram), r.kind);
        EXPECT_EQ(MenuListStyle(rdram), kStyleGrid);
        EXPECT_EQ(MenuGridCursor(rdram), 3);
        // Choice pages start at step 41, where the shop starts at step 1, and have highlight
        // command -1 in place of 1.
        EXPECT_EQ(MenuSequenceStep(rdram), 41);
        EXPECT_EQ(MenuHighlightCommand(rdram), -1);
        const View<GfxObject> o(rdram, MenuHighlightObject(rdram));
        EXPECT_EQ(o[GfxObject::order_key], 2000);
        EXPECT_EQ(o[GfxObject::cameraMask], 16);
        // Palette entries are two bytes each, so offset 510 is entry 255, the last of 256 colours.
        EXPECT_EQ(peek<uint16_t>(o[GfxObject::palette] + 510), 0xFFFF);
        run(func_80079F34);
        EXPECT_LT(heap - free_space(), 1024u);  // the object's palette and image stay with the heap purge
    }
}

// No page belongs to this pair. The opening must warn, and the first frame must end the screen so
// that the loop isn't left waiting; the teardown still has to work after that.
TEST_F(MenuScreenTest, AnUnknownEntryPairEndsInTheFirstFrame) {
    MenuScreenMode.set(rdram, 11, 23);
    const unsigned long warnings = warning_count();
    run(func_80079910);
    EXPECT_GT(warning_count(), warnings);
    frame();
    EXPECT_EQ(loop_flags() & menu_flag::kMenuDone, menu_flag::kMenuDone);
    run(func_80079F34);
}

TEST_F(MenuScreenTest, AFullHeapLeavesLabelsAndHighlightOutWithoutFaults) {
    // Both kinds of opening are tried, since each must cope with a highlight that could not be
    // allocated.
    for (auto [mode, sub_mode] : {std::pair{kShopMode, kItemEntryPage}, std::pair{kChoiceMode, kChoicePage}}) {
        SCOPED_TRACE(sub_mode);
        std::vector<uint32_t> taken;
        fill_heap(taken);
        MenuScreenMode.set(rdram, mode, sub_mode);
        const unsigned long warnings = warning_count();
        run(func_80079910);
        // Nine labels in each of two groups plus one highlight make 19 failed allocations; other
        // warnings may add to that, so this is a lower bound.
        EXPECT_GE(warning_count(), warnings + 19);  // 18 labels and the highlight
        for (uint32_t i = 0; i < kLabelCount; ++i) {
            EXPECT_EQ(MenuLabelsA(rdram, i), 0u);
            EXPECT_EQ(MenuLabelsB(rdram, i), 0u);
        }
        EXPECT_EQ(MenuHighlightObject(rdram), 0u);
        EXPECT_EQ(MenuHighlightRecord(rdram), 0u);
        plain_options(3, 7);
        ShopServices(rdram, 0)[ShopServiceRecord::value] = int16_t{-1};
        // Enough frames to carry the opening along while the label and highlight pointers are
        // zero, which would show any use of them without a check.
        for (int i = 0; i < 80; ++i) frame();
        // Page text is drawn only with this flag set, so it is forced on to make sure the missing
        // labels are reached.
        MenuScreenFlags(rdram) |= sf::kTextShown;
        show(kShopMode, kServicePage);  // the page that prints labels of group A
        MenuSelectedEntry(rdram) = 0;
        frame();
        run(func_80079F34);
        // The blocks are released only after the teardown, so the heap stays full for the whole
        // visit, and before the next pair, which fills it afresh.
        free_all(taken);
    }
}

TEST_F(MenuScreenTest, MessagesHoldInputUntilTheyAreDone) {
    plain_options(3, 7);
    MenuPageKind(rdram) = kItemShop;
    show(kShopMode, kItemMainPage);
    struct Row {
        const char* what;
        uint16_t flags;
        int32_t window;
        bool released;
    };
    // A held text lets go in the next frame even with its window showing. An advancing text keeps
    // the message flag while the window shows, and lets go once the window is empty or closed.
    for (const Row& r : {Row{"held text", sf::kMessageShown, 1, true}, Row{"advancing, still shown", sf::kMessageShown | sf::kMessageAdvances, 1, false},
                         Row{"advancing, window empty", sf::kMessageShown | sf::kMessageAdvances, 0, true},
                         Row{"advancing, window closed", sf::kMessageShown | sf::kMessageAdvances, -2, true}}) {
        SCOPED_TRACE(r.what);
        MenuScreenFlags(rdram) = r.flags;
        // Starts at 2 because a release puts it to 1; a value still at 2 shows that the message
        // kept hold.
        MenuHighlightCommand(rdram) = 2;
        // The window's state for the query's answer: showing (1), ready and empty (0), closed (-2).
        MessageWindowState(rdram) = r.window == 1 ? window_state::kShowing : r.window == 0 ? window_state::kReady : int16_t{0};
        // Clears the entry next in line to be read, so no queued text keeps the window busy. The
        // mask wraps the read index and relies on a ring size that is a power of two.
        MessageTextRing(rdram, static_cast<uint32_t>(MessageRingRead(rdram)) & (kMessageRingSize - 1)) = 0u;
        poke<float>(MessageWaitTimer.addr, 120.0f);
        frame();
        EXPECT_EQ((flags() & sf::kMessageShown) == 0, r.released);
        EXPECT_EQ(MenuHighlightCommand(rdram), r.released ? 1 : 2);
        // A text that does not advance by itself is held: its timer stays at 0.
        EXPECT_EQ(peek<float>(MessageWaitTimer.addr), (r.flags & sf::kMessageAdvances) == 0 && r.window == 1 ? 0.0f : 120.0f);
    }
}

// ---- page text -------------------------------------------------------------------------------

class PageTextTest : public MenuScreenTest {
protected:
    PageTextTest() {
        // Every format prints its arguments as numbers and texts.
        for (GuestAddr f = 0x800EF230; f <= 0x800EF2D8; f += 4) poke<uint32_t>(f, 0);
        // The range is zeroed first, so a format left out of this list prints as an empty string.
        // Each text must end before the next listed address: "%d%s%d" takes 7 bytes with its end
        // mark, and 12 are free.
        const std::vector<std::pair<GuestAddr, std::string>> formats = {
            {0x800EF230, "%d%s%d"}, {0x800EF23C, "%d"}, {0x800EF240, "%d"}, {0x800EF248, "%d"}, {0x800EF250, "N"},
            {0x800EF25C, "%s"},     {0x800EF260, "%d"}, {0x800EF268, "--"}, {0x800EF270, "%d"}, {0x800EF278, "%d%s"},
            {0x800EF2D8, "%d%s"}};
        for (const auto& [at, f] : formats) {
            std::vector<uint8_t> bytes(f.begin(), f.end());
            bytes.push_back(0);
            poke_bytes(at, bytes);
        }
        MenuScreenMode.set(rdram, kShopMode, kItemEntryPage);
        // Opening the screen creates the text sprite whose palette the tests read. The text flag
        // is then set by hand, which saves running the opening's frames.
        run(func_80079910);
        MenuScreenFlags(rdram) |= sf::kTextShown;
        options({{-100, 40, 0, 60, 1, 0x1111, -1, 0}, {-100, 20, 0, 30, 0, 0x2222, -1, 0}, {-100, 0, 0, 10, 2, 0x3333, -1, 0}});
    }
    // Runs before the base fixture is destroyed, while the guest memory that the teardown needs
    // still exists.
    ~PageTextTest() override { run(func_80079F34); }
    // Clearing first makes the hash depend on this draw alone, so equal hashes mean equal page
    // text.
    uint64_t draw() {
        clear_text();
        run(func_8007D538);
        return text_hash();
    }
    uint16_t palette(uint32_t i) { return peek<uint16_t>(peek<uint32_t>(MenuTextSprite + GfxObject::palette.offset) + 2 * i); }
};

TEST_F(PageTextTest, BalanceShowsAtMost99999) {
    show(kShopMode, kBuyPage);
    MenuSelectedEntry(rdram) = 2;
    struct Row {
        int32_t balance;
        int32_t same_as;
    };
    std::map<int32_t, uint64_t> hashes;
    // The values sit on both sides of the limit: 99998 must still differ from 99999, which rules
    // out a lower cap, and 100000 must not.
    for (int32_t b : {123, 99998, 99999, 100000, 250000, -5}) {
        CounterTotal(rdram) = b;
        hashes[b] = draw();
    }
    EXPECT_NE(hashes[123], hashes[99999]);
    EXPECT_NE(hashes[99998], hashes[99999]);
    EXPECT_EQ(hashes[100000], hashes[99999]);
    EXPECT_EQ(hashes[250000], hashes[99999]);
    EXPECT_EQ(hashes[-5], hashes[99999]);  // negative counts as a large unsigned number
    EXPECT_EQ(palette(128), kColourLight);
    EXPECT_EQ(palette(16), 0);
}

TEST_F(PageTextTest, DetailsShowTheSelectedItemOnlyWhenItIsInTheTable) {
    CounterTotal(rdram) = 500;
    show(kShopMode, kSellPage);
    // What lies past the 40 entries (other tables of the game data) looks like a record.
    poke<uint32_t>(ShopItems.end(), text("JUNK"));
    // Together with the name above, this forms a believable record exactly at entry 40. Reading
    // past the table would print it and make kind 41 differ from kind 100.
    poke<int16_t>(ShopItems.end() + 8, 7);
    use_rom(rom);
    std::map<std::string, uint64_t> h;
    // A kind is its entry plus one: entry 40 is kind 41, the first past the table's 40 entries.
    // Entry -1 stands for no selection.
    for (auto [name, entry] : {std::pair{"none", -1}, std::pair{"item 2", 2}, std::pair{"item 3", 3}, std::pair{"kind 41", 40},
                               std::pair{"kind 100", 99}}) {
        MenuSelectedEntry(rdram) = static_cast<int8_t>(entry);
        h[name] = draw();
    }
    EXPECT_NE(h["none"], h["item 2"]);
    EXPECT_NE(h["item 2"], h["item 3"]);
    // A kind past the item table: the no-price text and no name, whatever the kind.
    EXPECT_NE(h["kind 41"], h["none"]);
    EXPECT_EQ(h["kind 41"], h["kind 100"]);
    // A negative price changes the details of an item that is in the table, so it must not be
    // drawn like the normal price.
    ShopItems(rdram, 2)[ShopItemRecord::price] = int16_t{-4};
    MenuSelectedEntry(rdram) = 2;
    EXPECT_NE(draw(), h["item 2"]);
}

TEST_F(PageTextTest, ItemListSkipsWhatIsNotForSaleAndEndsWithTheTable) {
    show(kShopMode, kItemListPage);
    plain_options(6);
    std::map<int, uint64_t> h;
    // With six options, a list from 34 fills them with entries 34 to 39, one from 35 has five left
    // and one from 39 a single entry.
    for (int first : {0, 34, 35, 39}) {
        MenuFirstShown(rdram) = static_cast<int8_t>(first);
        h[first] = draw();
    }
    EXPECT_NE(h[34], h[35]);
    EXPECT_NE(h[35], h[39]);
    // Entries 36-38 not for sale: from 35 the list is 35 and 39 alone, as 35 then 39.
    for (uint32_t e : {36u, 37u, 38u}) ShopItems(rdram, e)[ShopItemRecord::price] = int16_t{-1};
    MenuFirstShown(rdram) = 35;
    const uint64_t gappy = draw();
    EXPECT_NE(gappy, h[35]);
    EXPECT_EQ(palette(128), 0x7FFF);
    EXPECT_EQ(palette(129), 0x7FFF);
}

TEST_F(PageTextTest, LabelsTakeTheOptionColoursAndTheDisabledSell) {
    show(kShopMode, kItemMainPage);
    options({{-100, 40, 0, 60, 1, 0x1111, -1, 0}, {-100, 20, 0, 30, 2, 0x2222, -1, 0}, {-100, 0, 0, 10, 0, 0x3333, -1, 0}});
    MenuScreenFlags(rdram) = sf::kTextShown;
    // The sprite's palette starts as a copy of the text palette; a marker shows what is left alone.
    constexpr uint16_t kUntouched = 0x0ABC;
    poke<uint16_t>(peek<uint32_t>(MenuTextSprite + GfxObject::palette.offset) + 2 * 3, kUntouched);
    draw();
    // An option's fifth value is its label number, and the colour goes to the palette entry of
    // that number: label 1 takes 0x1111 and label 2 takes 0x2222.
    EXPECT_EQ(palette(1), 0x1111);
    EXPECT_EQ(palette(2), 0x2222);
    EXPECT_EQ(palette(3), kUntouched);  // no label: no colour
    MenuScreenFlags(rdram) = sf::kTextShown | sf::kNothingHeld;
    draw();
    // With nothing held, the disabled colour replaces the option's own 0x2222 on label 2, the sell
    // option.
    EXPECT_EQ(palette(2), kColourDisabled);
    // Without the text flag nothing is drawn.
    MenuScreenFlags(rdram) = 0;
    clear_text();
    const uint64_t blank = text_hash();
    run(func_8007D538);
    EXPECT_EQ(text_hash(), blank);
}

TEST_F(PageTextTest, NamesArePaddedAndCountedByCharacter) {
    constexpr uint32_t kBuf = 0x803F3000u;
    struct Row {
        std::vector<uint8_t> text;
        int32_t width, characters;
        std::vector<uint8_t> padded;
    };
    const uint8_t k1 = 0x82, k2 = 0xA0;  // one two-byte character
    // Padding fills up to width plus one characters: "AB" at width 3 gets two spaces. A two-byte
    // character counts once, and a line break ends the text, so the second row also has two
    // characters and drops the D. A text already longer than the width stays as it is.
    for (const Row& r : {Row{{'A', 'B', 0}, 3, 2, {'A', 'B', ' ', ' ', 0}}, Row{{k1, k2, 'C', '\n', 'D', 0}, 3, 2, {k1, k2, 'C', ' ', ' ', 0}},
                         Row{{'L', 'O', 'N', 'G', 'E', 'R', 0}, 3, 6, {'L', 'O', 'N', 'G', 'E', 'R', 0}}, Row{{0}, 1, 0, {' ', ' ', 0}}}) {
        poke_bytes(kBuf, r.text);
        // The count comes before the padding, which rewrites the same buffer and would change the
        // answer.
        EXPECT_EQ(run(func_80080698, {kBuf}), r.characters);
        run(func_800805C4, {kBuf, r.width});
        EXPECT_EQ(peek_bytes(kBuf, r.padded.size()), r.padded);
    }
    // A text with no end in its 68 bytes is cut at the last one.
    std::vector<uint8_t> full(kLabelBytes, 'x');
    poke_bytes(kBuf, full);
    run(func_800808A4, {kBuf});
    EXPECT_EQ(peek<uint8_t>(kBuf + kLabelBytes - 1), 0);
    // The byte before the cut is still an x, so only the last one was given up for the end mark.
    EXPECT_EQ(peek<uint8_t>(kBuf + kLabelBytes - 2), 'x');
}

}  // namespace
