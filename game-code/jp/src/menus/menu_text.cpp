// The menu's page text: the option labels, the item list, the buy and sell details, the
// service list and the service page, printed into the menu text sprite through the text
// console, placed by the image's layout (its characters' widths).
#include <stdexcept>
#include <vector>

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/menus/menu_screen.h"
#include "game/residents/text_sprites.h"
#include "game/rules/event_flags.h"
#include "game/text/console.h"

using namespace game;

namespace {

namespace sf = menu_screen_flag;

// A local text: the 68 bytes copied, padding room and an end the copy may lack.
constexpr uint32_t kTextBuffer = 96;
// Bounds the scans below, so a text without an end cannot send them through all of memory.
constexpr uint32_t kMaxScan = 1024;
constexpr int32_t kListLines = 6;
constexpr uint32_t kShowAsMost = 100000;
constexpr int32_t kMostShown = 99999;
// Entries 129 and 130 are also the second and third list lines. That does no harm, as the list
// pages and the service page are not printed together.
constexpr uint32_t kListColours = 128, kDarkEntry = 129, kLightEntry = 130, kClearedEntry = 16;

// Format texts of the game data.
constexpr GuestAddr kFmtListLine = 0x800EF230, kFmtDetailsHead = 0x800EF23C, kFmtBalanceMost = 0x800EF240,
                    kFmtBalance = 0x800EF248, kFmtName = 0x800EF25C, kFmtBuyPrice = 0x800EF260,
                    kFmtNoPrice = 0x800EF268, kFmtSellPrice = 0x800EF270, kFmtServiceLine = 0x800EF278,
                    kFmtServiceHead = 0x800EF280, kFmtFirstLine = 0x800EF284, kFmtSecondLine = 0x800EF290,
                    kFmtValueFixed = 0x800EF298, kFmtValue = 0x800EF29C, kFmtThirdLine = 0x800EF2A4, kFmtExtraLine = 0x800EF2AC,
                    kFmtPriceHead = 0x800EF2B0, kFmtPrice = 0x800EF2B8, kFmtMoneyHead = 0x800EF2C0, kFmtMoneyMost = 0x800EF2C8,
                    kFmtMoney = 0x800EF2D0, kFmtLabel = 0x800EF2D8;

// Prints through the guest's text console, which takes guest addresses, so local texts live in a
// guest stack frame. Addresses from copy() and label() may point into that frame and must not
// outlive the object.
class PageText {
public:
    // The frame holds 16 bytes of call area, two text buffers of 96 bytes and 16 bytes for the
    // empty text, which therefore begins at byte 208.
    PageText(uint8_t* rdram, recomp_context* ctx) : rdram_(rdram), ctx_(ctx), frame_(ctx, 16 + 2 * kTextBuffer + 16) {
        store_byte(rdram_, empty(), 0);
    }

    // Takes three values at most besides the format; a fourth throws. Each case spells out its
    // list because call() is given its arguments as a braced list.
    void print(GuestAddr format, std::initializer_list<Arg> args) {
        std::vector<Arg> all{Arg(format)};
        all.insert(all.end(), args.begin(), args.end());
        switch (all.size()) {
            case 1: call(func_8008ECE4, rdram_, ctx_, {all[0]}); break;
            case 2: call(func_8008ECE4, rdram_, ctx_, {all[0], all[1]}); break;
            case 3: call(func_8008ECE4, rdram_, ctx_, {all[0], all[1], all[2]}); break;
            case 4: call(func_8008ECE4, rdram_, ctx_, {all[0], all[1], all[2], all[3]}); break;
            default: throw std::runtime_error("page text: too many arguments");
        }
    }
    void at(int32_t x, int32_t y) {
        TextCursorX(rdram_) = x;
        TextCursorY(rdram_) = y;
    }
    // Characters store a palette entry and not a colour, so changing an entry recolours everything
    // printed with it. That is why each list line has an entry of its own.
    void colour(uint32_t entry, uint16_t value) {
        const GuestAddr palette = load<uint32_t>(rdram_, MenuTextSprite + 0x138);
        if (palette != 0 && in_console_ram(palette)) store<uint16_t>(rdram_, palette + 2 * entry, value);
    }
    // Copies a text of the shop tables into local buffer `which` and makes sure it ends.
    GuestAddr copy(uint32_t text, uint32_t which) {
        // `which` must be 0 or 1. A new copy into the same buffer overwrites the old text, so that
        // one has to be printed first.
        const GuestAddr buffer = frame_.addr(16 + which * kTextBuffer);
        copy_text(rdram_, ctx_, text, buffer);
        store_byte(rdram_, buffer + kLabelBytes, 0);
        return buffer;
    }
    // Label n of a group; an empty text when it was not loaded.
    GuestAddr label(const GlobalArray<uint32_t, kLabelCount>& group, uint32_t n) {
        const GuestAddr text = group(rdram_, n);
        return text != 0 ? text : empty();
    }
    int32_t characters(GuestAddr text) { return call(func_80080698, rdram_, ctx_, {text}); }
    // The results come back through guest memory. They are zeroed first, so an option the function
    // does not fill in gives 0 and not stale stack bytes.
    void option_place(int32_t index, int32_t& x, int32_t& y, uint16_t& colour) {
        StackFrame out(ctx_, 32);
        store<int32_t>(rdram_, out.addr(16), 0);
        store<int32_t>(rdram_, out.addr(20), 0);
        store<uint16_t>(rdram_, out.addr(24), 0);
        call(func_8007EB90, rdram_, ctx_, {out.addr(16), out.addr(20), out.addr(24), index});
        x = load<int32_t>(rdram_, out.addr(16));
        y = load<int32_t>(rdram_, out.addr(20));
        colour = load<uint16_t>(rdram_, out.addr(24));
    }
    void balance(GuestAddr normal, GuestAddr most, std::initializer_list<Arg> before) {
        const int32_t money = CounterTotal(rdram_);
        std::vector<Arg> args(before);
        // The unsigned comparison also catches negative totals. 99999 is printed as it is; 100000
        // and -1 both print as 99999 with the other format.
        if (static_cast<uint32_t>(money) < kShowAsMost) {
            args.emplace_back(money);
            print_vec(normal, args);
        } else {
            args.emplace_back(kMostShown);
            print_vec(most, args);
        }
    }

    uint8_t* rdram_;
    recomp_context* ctx_;

private:
    GuestAddr empty() const { return frame_.addr(16 + 2 * kTextBuffer); }
    // Handles one or two values, so balance() may be given at most one value to go before the
    // amount.
    void print_vec(GuestAddr format, const std::vector<Arg>& args) {
        if (args.size() == 1) return print(format, {args[0]});
        print(format, {args[0], args[1]});
    }
    StackFrame frame_;
};

bool shown(uint8_t* rdram, int16_t mode, int16_t sub_mode) { return MenuShownMode(rdram) == mode && MenuShownSubMode(rdram) == sub_mode; }

int32_t price_of(uint8_t* rdram, GuestAddr item) { return View<ShopItemRecord>(rdram, item)[ShopItemRecord::price]; }

// `e` walks the item table and `n` the printed lines. They drift apart when items are skipped, so
// place and colour go by `n`, name and price by `e`.
void item_list(PageText& t) {
    uint8_t* rdram = t.rdram_;
    int32_t n = 0;
    for (int32_t e = MenuFirstShown(rdram); n < kListLines && e < kShopItems; ++e) {
        const GuestAddr item = shop_item(rdram, e);
        // A negative price marks an item that is not listed; it uses up no line.
        if (item == 0 || price_of(rdram, item) < 0) continue;
        const GuestAddr name = t.copy(View<ShopItemRecord>(rdram, item)[ShopItemRecord::name], 0);
        // Pads the name to 12 characters, one more than the width passed, so the prices line up. A
        // name of 8 characters gets 4 spaces.
        call(func_800805C4, rdram, t.ctx_, {name, 11});
        int32_t x = 0, y = 0;
        uint16_t colour = 0;
        t.option_place(n, x, y, colour);
        t.at(x + 5, y);
        t.colour(kListColours + static_cast<uint32_t>(n), colour);
        // Prices are stored in tenths of what is shown: 25 prints as 250.
        t.print(kFmtListLine, {kListColours + static_cast<uint32_t>(n), name, price_of(rdram, item) * 10});
        ++n;
    }
}

void item_details(PageText& t, bool buy, const MenuTextLayout& layout) {
    uint8_t* rdram = t.rdram_;
    t.at(173, 20);
    t.colour(kListColours, kColourLight);
    t.print(kFmtDetailsHead, {kListColours});
    t.balance(kFmtBalance, kFmtBalanceMost, {});
    const int32_t entry = MenuSelectedEntry(rdram);
    // With nothing selected, only the balance is shown.
    if (entry < 0) return;
    // An entry past the item table (a held kind above 40) has no name and no price.
    const GuestAddr item = shop_item(rdram, entry);
    if (item != 0) {
        const GuestAddr name = t.copy(View<ShopItemRecord>(rdram, item)[ShopItemRecord::name], 0);
        call(func_800808A4, rdram, t.ctx_, {name});
        t.at(36, 100);
        t.print(layout.name_head_format, {});
        // Centred on the name column, or from its left edge.
        t.at(layout.name_centre_x != 0 ? layout.name_centre_x - layout.name_half_character * t.characters(name) : layout.name_left_x, 100);
        t.print(kFmtName, {name});
    }
    t.at(157, 100);
    // A missing item counts as priceless: the sell page then prints its no-price text and the buy
    // page prints nothing.
    const int32_t price = item != 0 ? price_of(rdram, item) : -1;
    if (buy) {
        if (item != 0) t.print(kFmtBuyPrice, {price * 10});
    } else if (price < 0) {
        t.print(kFmtNoPrice, {});
    } else {
        t.print(kFmtSellPrice, {price * 10});
    }
}

void service_list(PageText& t) {
    uint8_t* rdram = t.rdram_;
    for (int32_t n = 0; n < kListLines; ++n) {
        const View<ShopServiceRecord> s = ShopServices(rdram, static_cast<uint32_t>(n));
        int32_t x = 0, y = 0;
        uint16_t colour = 0;
        t.option_place(n, x, y, colour);
        t.at(x, y);
        const GuestAddr text = t.copy(s[ShopServiceRecord::list_line], 0);
        const bool bought = call(func_8005F064, rdram, t.ctx_, {uint32_t{s[ShopServiceRecord::event_flag].get()}}) != 0;
        // A service whose event flag is set has been bought; its line stays in the list but
        // greyed.
        t.colour(kListColours + static_cast<uint32_t>(n), bought ? kColourDisabled : colour);
        t.print(kFmtServiceLine, {kListColours + static_cast<uint32_t>(n), text});
    }
}

void service_page(PageText& t) {
    uint8_t* rdram = t.rdram_;
    const int32_t which = MenuSelectedEntry(rdram);
    // The selection can be -1, so it is checked before it indexes the table.
    if (which < 0 || which >= kShopServices) {
        warn("menu: service %d is not in the table", which);
        return;
    }
    const View<ShopServiceRecord> s = ShopServices(rdram, static_cast<uint32_t>(which));
    auto a = [&](uint32_t n) { return Arg(t.label(MenuLabelsA, n)); };
    t.colour(kListColours, kColourDark);
    t.print(kFmtServiceHead, {kListColours});
    t.at(20, 22);
    // The copied text sits in buffer 0, which the third line uses again below; it has to be
    // printed before that.
    t.print(kFmtFirstLine, {a(0), a(3), t.copy(s[ShopServiceRecord::first_line], 0)});
    t.at(20, 48);
    t.print(kFmtSecondLine, {a(1), a(3)});
    const int16_t value = s[ShopServiceRecord::value];
    // A negative value stands for "no number": one label is printed in place of number and unit.
    if (value < 0) {
        t.print(kFmtValueFixed, {a(6)});
    } else {
        t.print(kFmtValue, {a(4), int32_t{value}, a(5)});
    }
    const GuestAddr third = t.copy(s[ShopServiceRecord::third_line], 0);
    t.at(20, 74);
    t.print(kFmtThirdLine, {a(2), a(3), third});
    const uint32_t extra = s[ShopServiceRecord::extra_line];
    if (extra != 0) {
        const GuestAddr text = t.copy(extra, 1);
        t.at(80, 87);
        t.print(kFmtExtraLine, {text});
    }
    t.at(43, 104);
    // The dark entry serves both headings below and the light one both amounts, so each is set
    // once.
    t.colour(kDarkEntry, kColourDark);
    t.print(kFmtPriceHead, {kDarkEntry, a(7)});
    t.at(100, 104);
    t.colour(kLightEntry, kColourLight);
    t.print(kFmtPrice, {kLightEntry, int32_t{s[ShopServiceRecord::price].get()} * 10});
    t.at(43, 120);
    t.print(kFmtMoneyHead, {kDarkEntry, a(8)});
    t.at(100, 120);
    // The palette entry goes in front of the amount, in the order the money formats take their
    // values.
    t.balance(kFmtMoney, kFmtMoneyMost, {kLightEntry});
}

}  // namespace

namespace game {

void draw_menu_text(uint8_t* rdram, recomp_context* ctx, const MenuTextLayout& layout) {
    if ((MenuScreenFlags(rdram) & sf::kTextShown) == 0) return;
    call(func_8001ABEC, rdram, ctx, {MenuTextSprite});
    call(func_8008EAA8, rdram, ctx, {0, 0});
    store<float>(rdram, MenuTextSprite + 0xCC, 0.0f);
    store<float>(rdram, MenuTextSprite + 0xD0, 0.0f);
    call(func_8007E94C, rdram, ctx);
    {
        PageText t(rdram, ctx);
        // The pages exclude one another, so at most one of these prints.
        if (shown(rdram, kShopMode, kItemListPage)) item_list(t);
        if (shown(rdram, kShopMode, kBuyPage)) item_details(t, true, layout);
        if (shown(rdram, kShopMode, kSellPage)) item_details(t, false, layout);
        if (shown(rdram, kShopMode, kServiceListPage)) service_list(t);
        if (shown(rdram, kShopMode, kServicePage)) service_page(t);
        t.colour(kClearedEntry, 0);
    }
    call(func_8001ACDC, rdram, ctx, {MenuTextSprite});
    call(func_8001ADBC, rdram, ctx, {MenuTextSprite});
}

void draw_menu_labels(uint8_t* rdram, recomp_context* ctx, const MenuTextLayout& layout) {
    if (option_table(rdram) == 0) return;
    PageText t(rdram, ctx);
    const bool main_page = shown(rdram, kShopMode, kItemMainPage), services = shown(rdram, kShopMode, kServiceListPage);
    const bool nothing_held = (MenuScreenFlags(rdram) & sf::kNothingHeld) != 0;
    // Ends at the end mark, or at index 64 at the latest, where option_at() gives 0 for a table
    // without one.
    for (int32_t i = 0;; ++i) {
        const GuestAddr o = option_at(rdram, i);
        if (o == 0 || option_is_end(rdram, o)) break;
        // The label number sits in bits 2 to 5: 0x14 gives 5. It counts from 1, as 0 means no
        // label, so number 5 is element 4 of the group.
        const uint32_t label = (View<MenuOption>(rdram, o)[MenuOption::label_bits] & 0x3Cu) >> 2;
        if (label == 0) continue;
        if (label > kLabelCount) {
            warn("menu: option %d names label %u of %u", i, label, kLabelCount);
            continue;
        }
        const GuestAddr text = MenuLabelsB(rdram, label - 1);
        if (text == 0) continue;  // not loaded: nothing to print
        int32_t x = 0, y = 0;
        uint16_t colour = 0;
        t.option_place(i, x, y, colour);
        // Moves left by half the text's width to centre it: with 4 characters and a half character
        // of 6, the text starts at x - 24 + 24.
        t.at(x - layout.label_half_character * t.characters(text) + 24, y);
        // Greys the sell option when nothing is held, the same case in which func_8007A0B0 keeps
        // the cursor off it.
        if (main_page && i == 1 && nothing_held) colour = kColourDisabled;
        if (services && (i == 10 || i == 11)) continue;
        t.colour(static_cast<uint32_t>(i) + 1, colour);
        t.print(kFmtLabel, {static_cast<uint32_t>(i) + 1, text});
    }
}

}  // namespace game

extern "C" {

// Changes the text in place: cuts it at a line feed, then pads it with spaces to width + 1
// characters. The buffer needs room for the spaces and a new end. A longer text is not shortened.
void func_800805C4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr text = a0(ctx);
    const int32_t width = static_cast<int32_t>(a1(ctx));
    uint32_t end = 0;
    for (; end < kMaxScan; ++end) {
        const uint8_t c = load_byte(rdram, text + end);
        if (c == 0) break;
        if (c == '\n') {
            store_byte(rdram, text + end, 0);
            break;
        }
    }
    // Counted after the cut, in characters and not bytes, so two-byte characters do not make the
    // column too narrow.
    const int32_t have = call(func_80080698, rdram, ctx, {text});
    for (int32_t n = have; n < width + 1; ++n) store_byte(rdram, text + end++, ' ');
    store_byte(rdram, text + end, 0);
}

// Counts characters up to the end or a line feed. A byte from 0x80 up begins a two-byte character,
// so the bytes 82 A0 41 count as 2.
void func_80080698(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr text = a0(ctx);
    int32_t count = 0;
    for (uint32_t i = 0; i < kMaxScan; ++count) {
        const uint8_t c = load_byte(rdram, text + i);
        if (c == 0 || c == '\n') break;
        i += c >= 0x80 ? 2 : 1;
    }
    set_v0(ctx, count);
}

}  // extern "C"
