// The shops' actions: page moves, paging the item list, buying and selling items and buying
// services, with the money always what the balance and the pending change allow; and the
// choice pages' action, which marks the option chosen and closes the screen.
#include "game/audio/interface.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/menus/menu_screen.h"
#include "game/resources/sprite_assets.h"
#include "game/rules/event_flags.h"
#include "game/system/controller.h"

using namespace game;

namespace {

namespace sf = menu_screen_flag;

constexpr int32_t kSoundBack = 30, kSoundBought = 29, kSoundSold = 9;
constexpr int32_t kPageLines = 6;
constexpr uint32_t kRecordBytes = 64;
// These values are compared with MenuTargetSubMode in func_8007ECB0, so they must stay equal to
// what the menu options carry.
enum Action : int32_t { kLeave = -1, kDescribe = 0, kPageUp = 1, kPageDown = 2, kBuy = 3, kSell = 4, kBuyService = 5 };

bool shown(uint8_t* rdram, int16_t mode, int16_t sub_mode) { return MenuShownMode(rdram) == mode && MenuShownSubMode(rdram) == sub_mode; }

void item_message(uint8_t* rdram, recomp_context* ctx, ShopMessage m, bool advances = false) {
    show_message(rdram, ctx, ShopItemMessages(rdram, m), advances);
}

// The money that can still be spent. Purchases and sales change only the pending amount, so the
// total alone would let the same money be spent twice: with 500 in total and -200 pending, 300 is
// left.
int32_t spendable(uint8_t* rdram) { return wrap_add(CounterTotal(rdram), CounterPending(rdram)); }

int32_t walk_items(uint8_t* rdram, recomp_context* ctx, int32_t from, int32_t count) {
    return call(func_8007F930, rdram, ctx, {from, count});
}

// The two steps, 11 for the item shop and 31 otherwise, are the same that back uses from the
// shops' main pages.
void leave(uint8_t* rdram) { MenuSequenceStep(rdram) = static_cast<int16_t>(MenuPageKind(rdram) == kItemShop ? 11 : 31); }

void back(uint8_t* rdram, recomp_context* ctx) {
    if (shown(rdram, kShopMode, kBuyPage) || shown(rdram, kShopMode, kSellPage)) {
        call(func_800B9000, rdram, ctx, {kSoundBack});
        request_page(rdram, kShopMode, kItemMainPage);
    } else if (shown(rdram, kShopMode, kServicePage)) {
        request_page(rdram, kShopMode, kServiceListPage);
    } else if (shown(rdram, kShopMode, kItemMainPage)) {
        MenuSequenceStep(rdram) = int16_t{11};
    } else if (shown(rdram, kShopMode, kServiceListPage)) {
        MenuSequenceStep(rdram) = int16_t{31};
    }
}

// The page an option leads to, and the entry it is for.
void follow(uint8_t* rdram, recomp_context* ctx) {
    const int16_t cursor = MenuCursor(rdram);
    request_page(rdram, MenuTargetMode(rdram), MenuTargetSubMode(rdram));
    if (shown(rdram, kShopMode, kItemListPage) && cursor >= 0 && cursor < kPageLines) {
        MenuSelectedEntry(rdram) = static_cast<int8_t>(walk_items(rdram, ctx, MenuFirstShown(rdram), cursor));
    } else if (shown(rdram, kShopMode, kItemMainPage) && cursor == 1) {
        // An object selected earlier is kept; only without one is a first object looked for.
        if (MenuSelectedObject(rdram) == 0) MenuSelectedObject(rdram) = static_cast<uint32_t>(call(func_8007A514, rdram, ctx, {0u, 1}));
        const GuestAddr object = MenuSelectedObject(rdram);
        if (object == 0) {
            // No object was found, so there is nothing to sell: clearing the flag takes back the
            // page request made above.
            MenuScreenFlags(rdram) &= static_cast<uint16_t>(~sf::kModeChangeRequested);
        } else {
            // Object kinds count from 1 and shop entries from 0; buy adds the 1 back when it
            // passes on a kind.
            MenuSelectedEntry(rdram) = static_cast<int8_t>(View<WorldObject>(rdram, object)[WorldObject::kind] - 1);
        }
    } else if (shown(rdram, kShopMode, kServiceListPage)) {
        MenuSelectedEntry(rdram) = static_cast<int8_t>(cursor);
    }
}

void buy(uint8_t* rdram, recomp_context* ctx) {
    const int32_t entry = MenuSelectedEntry(rdram);
    const GuestAddr item = shop_item(rdram, entry);
    // Past the table, or not for sale: nothing to buy (a negative price would pay the player).
    if (item == 0 || View<ShopItemRecord>(rdram, item)[ShopItemRecord::price] < 0) return item_message(rdram, ctx, kNotForSale);
    const View<ShopItemRecord> r(rdram, item);
    // Prices are stored in tens, so a price of 30 costs 300. sell and buy_service use the same
    // factor.
    const int32_t cost = r[ShopItemRecord::price] * 10;
    if (wrap_sub(spendable(rdram), cost) < 0) return item_message(rdram, ctx, kTooDear);
    if (owned_count(rdram, entry) < r[ShopItemRecord::limit]) {
        // The cost goes into the pending amount and not the total. spendable sees it at once, so
        // the next purchase is already checked against the smaller sum.
        CounterPending(rdram) -= cost;
        item_message(rdram, ctx, kBoughtOrSold);
        call(func_80029C8C, rdram, ctx, {entry + 1});
        call(func_800B9000, rdram, ctx, {kSoundBought});
        call(func_8007DF3C, rdram, ctx, {1});
        return;
    }
    // The first two entries have a second reason for a refusal, told by the count kept at
    // kShopItems + entry; the others always get kLimitReached.
    const bool second = entry < 2 && WorldObjectKindCounts(rdram, static_cast<uint32_t>(kShopItems + entry)) != 0;
    item_message(rdram, ctx, second ? kSecondLimit : kLimitReached);
}

// Credits the full price that buy charges and then moves the selection on to another held object.
// The successor is found before func_800299C4 gets the sold object, because the search starts from
// that object and its link.
void sell(uint8_t* rdram, recomp_context* ctx) {
    const int32_t entry = MenuSelectedEntry(rdram);
    const GuestAddr item = shop_item(rdram, entry);
    if (item == 0 || View<ShopItemRecord>(rdram, item)[ShopItemRecord::price] < 0) return item_message(rdram, ctx, kNotForSale);
    item_message(rdram, ctx, kBoughtOrSold);
    CounterPending(rdram) += View<ShopItemRecord>(rdram, item)[ShopItemRecord::price] * 10;
    const GuestAddr sold = MenuSelectedObject(rdram);
    GuestAddr next = 0;
    if (sold != 0) {
        const GuestAddr after = View<WorldObject>(rdram, sold)[WorldObject::next];
        // The next object in the list will do if it is also held. The address is checked before
        // the area is read through it; otherwise func_8007A514 searches from the sold object in
        // the other direction.
        if (after != 0 && in_console_ram(after) && View<WorldObject>(rdram, after)[WorldObject::areaId1] == kHeldArea) {
            next = after;
        } else {
            next = static_cast<GuestAddr>(call(func_8007A514, rdram, ctx, {sold, -1}));
        }
    }
    if (next == 0) {
        // This message replaces the one shown at the start of the sale, and the flag records that
        // nothing is left to sell.
        item_message(rdram, ctx, kLastSold, true);
        MenuScreenFlags(rdram) |= sf::kNothingHeld;
    }
    MenuSelectedObject(rdram) = next;
    if (sold != 0) call(func_800299C4, rdram, ctx, {sold});
    call(func_800B9000, rdram, ctx, {kSoundSold});
    call(func_8007DF3C, rdram, ctx, {2});
}

// Sells a service, which is marked as owned by an event flag. If the flag is clear, the price is
// charged and the flag set; if it is already set, nothing is charged. Both ways return to the
// list, while a service that is too dear leaves money, flag and page as they are.
void buy_service(uint8_t* rdram, recomp_context* ctx) {
    const int32_t which = MenuSelectedEntry(rdram);
    // The entry is used directly as an index into the service table, so anything outside it is
    // turned away first.
    if (which < 0 || which >= kShopServices) {
        warn("menu: service %d is not in the table", which);
        return;
    }
    const View<ShopServiceRecord> s = ShopServices(rdram, static_cast<uint32_t>(which));
    const uint32_t flag = s[ShopServiceRecord::event_flag];
    auto message = [&](ServiceMessage m) { show_message(rdram, ctx, ShopServiceMessages(rdram, m), true); };
    if (call(func_8005F064, rdram, ctx, {flag}) == 0) {
        const int32_t cost = s[ShopServiceRecord::price] * 10;
        if (wrap_sub(spendable(rdram), cost) < 0) {
            message(kServiceTooDear);
        } else {
            message(kServiceBought);
            CounterPending(rdram) -= cost;
            call(func_8005F0DC, rdram, ctx, {flag});
            request_page(rdram, kShopMode, kServiceListPage);
        }
    } else {
        message(kServiceAgain);
        call(func_8005F0DC, rdram, ctx, {flag});
        request_page(rdram, kShopMode, kServiceListPage);
    }
    MenuScreenFlags(rdram) |= sf::kMessageShown | sf::kMessageAdvances;
}

}  // namespace

extern "C" {

// Handles a button on a shop page. B goes back and does nothing else; any other button follows the
// option under the cursor, first lighting it up, then moving to its page or carrying out its
// action.
void func_8007ECB0(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = a0(ctx) & 0xFFFFu;
    if (code == ButtonMask_B(rdram)) return back(rdram, ctx);
    StackFrame frame(ctx, 24);
    // func_8007EB90 returns the option's colour through this halfword. It is cleared first so that
    // the comparison below has a defined value even if nothing is written.
    store<uint16_t>(rdram, frame.addr(16), 0);
    call(func_8007EB90, rdram, ctx, {0u, 0u, frame.addr(16), int32_t{MenuCursor(rdram).get()}});
    set_highlight_command(rdram, ctx, load<uint16_t>(rdram, frame.addr(16)) == kColourDark ? 5 : 2);
    if (MenuTargetMode(rdram) != kActionOption) follow(rdram, ctx);
    switch (MenuTargetSubMode(rdram)) {
        case kLeave:
            leave(rdram);
            break;
        case kPageUp: {
            const int32_t first = walk_items(rdram, ctx, MenuFirstShown(rdram), -kPageLines);
            // The walk gives -1 when it runs off the top, so a page up near the start lands on
            // item 0.
            MenuFirstShown(rdram) = static_cast<int8_t>(first < 0 ? 0 : first);
            break;
        }
        case kPageDown: {
            int32_t first = walk_items(rdram, ctx, MenuFirstShown(rdram), kPageLines);
            // The latest first item that still fills the page: five steps back from the last. If
            // all N items are for sale, that is N - 6. A walk off the end gives kShopItems, which
            // is above this and is brought down to it as well.
            const int32_t last = walk_items(rdram, ctx, kShopItems - 1, -(kPageLines - 1));
            if (first >= last) first = last;
            MenuFirstShown(rdram) = static_cast<int8_t>(first);
            break;
        }
        case kBuy:
            buy(rdram, ctx);
            break;
        case kSell:
            sell(rdram, ctx);
            break;
        case kDescribe: {
            const GuestAddr item = shop_item(rdram, MenuSelectedEntry(rdram));
            if (item != 0) show_message(rdram, ctx, View<ShopItemRecord>(rdram, item)[ShopItemRecord::description], false);
            break;
        }
        case kBuyService:
            buy_service(rdram, ctx);
            break;
        default:
            break;
    }
}

// Replaces the highlight with a new mark on the chosen option and starts step 51. The old object
// is given up first, because the pointer to it is overwritten. Without heap the mark is missing
// and a warning is logged, but the sequence still goes on.
void func_8007F878(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr old = MenuHighlightObject(rdram);
    if (old != 0) {
        call(func_800A4104, rdram, ctx, {old});
        call(func_800A3FC0, rdram, ctx, {old});
    }
    const GuestAddr object = heap_alloc(rdram, ctx, GfxObject::kSize);
    const GuestAddr record = heap_alloc(rdram, ctx, kRecordBytes);
    if (object == 0 || record == 0) warn("menu: no heap for the choice mark (object 0x%08X, record 0x%08X)", object, record);
    MenuHighlightObject(rdram) = object;
    MenuHighlightRecord(rdram) = record;
    if (object != 0 && record != 0) call(func_800B1B04, rdram, ctx, {object, record});
    set_highlight_command(rdram, ctx, MenuCursor(rdram) < 6 ? 4 : 6);
    MenuSequenceStep(rdram) = int16_t{51};
}

// Finds the item `count` places from `start`, passing over items with a negative price, and walks
// backwards for a negative count. With prices 10, -1 and 20 at items 4 to 6, start 4 and count 1
// give 6. Count 0 gives the start itself, or the next item for sale if the start is not.
void func_8007F930(uint8_t* rdram, recomp_context* ctx) {
    const int32_t start = static_cast<int32_t>(a0(ctx)), count = static_cast<int32_t>(a1(ctx));
    const int32_t step = count >= 0 ? 1 : -1, wanted = count >= 0 ? count : -count;
    int32_t passed = 0;
    for (int32_t e = start;; e += step) {
        // The ends are tested before the table is read. The results kShopItems and -1 are not
        // items: they tell the caller on which side the walk ran out.
        if (e >= kShopItems) return set_v0(ctx, kShopItems);
        if (e < 0) return set_v0(ctx, -1);
        if (View<ShopItemRecord>(rdram, ShopItems.at(static_cast<uint32_t>(e)))[ShopItemRecord::price] < 0) continue;
        if (passed == wanted) return set_v0(ctx, e);
        ++passed;
    }
}

}  // extern "C"
