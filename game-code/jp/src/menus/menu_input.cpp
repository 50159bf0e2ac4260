// Options and cursor input: pad 0 turned into cursor moves over the page's option table and
// into the command codes of the page actions, and the walk over the held world objects.
#include <cmath>

#include "game/audio/interface.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/menus/menu_screen.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"

using namespace game;

namespace {

// The stick must go past this value; a deflection of exactly 50 counts as no direction.
constexpr float kStickThreshold = 50.0f;
constexpr float kRepeatFrames = 10.0f;
constexpr int32_t kSoundShopPress = 30, kSoundChoicePress = 33;
// The values are column numbers in the cursor step table, so their order must match the table's
// layout.
enum Direction : int32_t { kUp, kRight, kDown, kLeft };
// No real held list or option table is longer; a longer walk means a damaged link.
constexpr uint32_t kMaxWalk = 512;
// Upper bound for a cursor walk, which may reach indices 0 to 63 even if a table has no end
// marker.
constexpr int32_t kMaxOptions = 64;

namespace sf = menu_screen_flag;

bool shown(uint8_t* rdram, int16_t mode, int16_t sub_mode) { return MenuShownMode(rdram) == mode && MenuShownSubMode(rdram) == sub_mode; }

bool disabled(uint8_t* rdram, GuestAddr option) { return View<MenuOption>(rdram, option)[MenuOption::colour] == kColourDisabled; }

// The option `index`, or 0 past the end marker (or past any real table's length).
GuestAddr live_option(uint8_t* rdram, int32_t index) {
    const GuestAddr o = option_at(rdram, index);
    return (o == 0 || option_is_end(rdram, o)) ? 0 : o;
}

// Returns -1 when the entry has no record; next_item_for_sale skips entries with a negative price.
int32_t price(uint8_t* rdram, int32_t entry) {
    const GuestAddr item = shop_item(rdram, entry);
    return item == 0 ? -1 : View<ShopItemRecord>(rdram, item)[ShopItemRecord::price].get();
}

// ---- held world objects --------------------------------------------------------------------

using Node = View<WorldObject>;

// The whole record has to fit below the end of RAM, not just its first byte, because the fields
// are read straight after this test.
bool node_ok(GuestAddr n) { return n != 0 && in_console_ram(n) && n + WorldObject::kSize <= kRamEnd; }
// A link that fails node_ok reads as the end of the list, so the walks need only test for 0.
GuestAddr next_of(uint8_t* rdram, GuestAddr n) {
    const GuestAddr next = Node(rdram, n)[WorldObject::next];
    return node_ok(next) ? next : 0;
}
GuestAddr prev_of(uint8_t* rdram, GuestAddr n) {
    const GuestAddr prev = Node(rdram, n)[WorldObject::prev];
    return node_ok(prev) ? prev : 0;
}
bool held(uint8_t* rdram, GuestAddr n) { return Node(rdram, n)[WorldObject::areaId1] == kHeldArea; }
int16_t kind_of(uint8_t* rdram, GuestAddr n) { return Node(rdram, n)[WorldObject::kind]; }

// Back to the first node of n's kind group (never onto the head).
GuestAddr group_start(uint8_t* rdram, GuestAddr n) {
    for (uint32_t steps = 0; steps < kMaxWalk; ++steps) {
        const GuestAddr p = prev_of(rdram, n);
        // Compares neighbours only, so nodes of one kind count as a group only while they stand
        // next to each other.
        if (p == 0 || p == kWorldListHead || kind_of(rdram, p) != kind_of(rdram, n)) return n;
        n = p;
    }
    warn("menu: held objects do not link back; walk ends");
    return n;
}

// Finds the first held node of another kind after from, or after the list head when from is 0.
// With held kinds 3, 3, 5 the first node leads to the 5, and the 5 leads to 0, which
// next_held_group takes as the sign to wrap.
GuestAddr walk_forward(uint8_t* rdram, GuestAddr from) {
    const int32_t kind = from == 0 ? -1 : kind_of(rdram, from);
    GuestAddr n = next_of(rdram, from == 0 ? kWorldListHead : from);
    for (uint32_t steps = 0; n != 0 && steps < kMaxWalk; ++steps, n = next_of(rdram, n)) {
        if (held(rdram, n) && kind_of(rdram, n) != kind) return n;
    }
    return 0;
}

// Mirror of walk_forward, but it ends on the first node of the group it finds, so both directions
// select the same node for a kind. With kinds 3, 5, 5, 7, going back from the 7 meets the second 5
// and returns the first. From 0 it looks for the last node of the first unbroken run of held
// nodes.
GuestAddr walk_backward(uint8_t* rdram, GuestAddr from) {
    if (from == 0) {
        GuestAddr n = next_of(rdram, kWorldListHead);
        uint32_t steps = 0;
        while (n != 0 && !held(rdram, n) && ++steps < kMaxWalk) n = next_of(rdram, n);
        if (n == 0 || !held(rdram, n)) return 0;
        // Shares its step count with the search above, so both loops together stay within
        // kMaxWalk.
        for (GuestAddr m; (m = next_of(rdram, n)) != 0 && held(rdram, m) && ++steps < kMaxWalk;) n = m;
        return group_start(rdram, n);
    }
    const int16_t kind = kind_of(rdram, from);
    GuestAddr n = prev_of(rdram, from);
    for (uint32_t steps = 0; n != 0 && n != kWorldListHead && steps < kMaxWalk; ++steps, n = prev_of(rdram, n)) {
        if (held(rdram, n) && kind_of(rdram, n) != kind) return group_start(rdram, n);
    }
    return 0;
}

// ---- directions ------------------------------------------------------------------------------

int32_t table_step(uint8_t* rdram, uint8_t style, Direction d) {
    // Each style has a row of four 16-bit steps, one per Direction: style 2 with kDown reads at
    // offset 16 + 4 = 20. The caller must have checked the style first.
    return load<int16_t>(rdram, kCursorStepTable + 8u * style + 2u * static_cast<uint32_t>(d));
}

// step is 1 or -1 and is also the stride over entries without a price. Running off the top goes to
// entry 0, running off the bottom to entry 31.
void next_item_for_sale(uint8_t* rdram, int32_t step) {
    int32_t e = MenuSelectedEntry(rdram) + step;
    while (e >= 0 && e < kShopItems && price(rdram, e) < 0) e += step;
    if (e >= kShopItems) e = 0;
    if (e < 0) e = 31;
    MenuSelectedEntry(rdram) = static_cast<int8_t>(e);
    // func_8007A8B8 starts the repeat delay only when the cursor moves. The selection changes
    // without that, so it starts the delay itself; otherwise a held stick would advance it on
    // every call.
    MenuRepeatTimer(rdram) = kRepeatFrames;
}

void next_held_group(uint8_t* rdram, recomp_context* ctx, int32_t direction) {
    GuestAddr n = static_cast<GuestAddr>(call(func_8007A514, rdram, ctx, {MenuSelectedObject(rdram).get(), direction}));
    // Nothing further in that direction, so the search starts again from the other end of the
    // list. If this also gives 0, the selected object becomes 0 and the selected entry keeps its
    // value.
    if (n == 0) n = static_cast<GuestAddr>(call(func_8007A514, rdram, ctx, {0u, direction}));
    MenuSelectedObject(rdram) = n;
    if (n != 0) MenuSelectedEntry(rdram) = static_cast<int8_t>(kind_of(rdram, n) - 1);
    MenuRepeatTimer(rdram) = kRepeatFrames;
}

}  // namespace

extern "C" {

// Turns the stick into direction bits, two of them on a diagonal, and stores them with the newly
// pressed buttons. The fields are found by their offset from MenuScreenState, so the result lands
// in the state block the caller passes.
void func_80080948(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr state = a0(ctx);
    uint16_t directions = 0;
    const float x = LatchedPad0StickX(rdram), y = LatchedPad0StickY(rdram);
    if (x > kStickThreshold) directions |= ButtonMask_DRight(rdram);
    if (x < -kStickThreshold) directions |= ButtonMask_DLeft(rdram);
    if (y > kStickThreshold) directions |= ButtonMask_DUp(rdram);
    if (y < -kStickThreshold) directions |= ButtonMask_DDown(rdram);
    store<uint16_t>(rdram, state + (MenuStickDirections.addr - MenuScreenState), directions);
    store<uint16_t>(rdram, state + (MenuPressed.addr - MenuScreenState), LatchedPad0Pressed(rdram));
}

// Returns the B mask, the confirm mask or 0, and moves the cursor when no button decided the call.
// Buttons are tested before the repeat timer, so a press is not lost during the delay after a
// move.
void func_8007A8B8(uint8_t* rdram, recomp_context* ctx) {
    const int32_t kind = MenuPageKind(rdram);
    const uint16_t pressed = MenuPressed(rdram);
    const bool shop = kind == kItemShop || kind == kServiceShop;
    const uint16_t b = ButtonMask_B(rdram), confirm = static_cast<uint16_t>(ButtonMask_A(rdram) | ButtonMask_Z(rdram));
    // B counts only in the two shop kinds, and there it wins over a confirm pressed at the same
    // time.
    if (shop && (pressed & b) != 0) return set_v0(ctx, b);
    if ((pressed & confirm) != 0) {
        call(func_800B9000, rdram, ctx, {shop ? kSoundShopPress : kSoundChoicePress});
        // Both bits are returned even if only A or only Z was pressed.
        return set_v0(ctx, confirm);
    }
    if (MenuRepeatTimer(rdram) > 0.0f) {
        MenuRepeatTimer(rdram) -= static_cast<float>(trunc_w(FrameStep(rdram).get()));
        return set_v0(ctx, 0);
    }
    // Gives func_8007AA90 a stack slot for the stick deflection, which is not used here.
    StackFrame frame(ctx, 24);
    const int32_t delta = call(func_8007AA90, rdram, ctx, {frame.addr(16)});
    if (delta != 0) {
        const int16_t cursor = MenuCursor(rdram);
        const int32_t moved = call(func_8007B3DC, rdram, ctx, {int32_t{cursor}, delta});
        // A blocked move starts no delay, so it is tried again on the next call.
        if (moved != cursor) {
            MenuCursor(rdram) = static_cast<int16_t>(moved);
            MenuRepeatTimer(rdram) = kRepeatFrames;
        }
    }
    set_v0(ctx, 0);
}

// Turns the direction bits into a cursor delta for func_8007B3DC. In the buy and sell styles, left
// and right also change the selected item here, whatever delta is returned. Vertical directions
// are tested last, so on a diagonal they decide the direction and amount, while a jump set by an
// earlier test holds unless it is replaced.
void func_8007AA90(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr deflection = a0(ctx);
    if ((MenuScreenFlags(rdram) & sf::kTurnedByHand) != 0) return set_v0(ctx, 0);
    const uint16_t dirs = MenuStickDirections(rdram);
    const uint8_t style = MenuListStyle(rdram);
    const int32_t cursor = MenuCursor(rdram), kind = MenuPageKind(rdram);
    const float x = LatchedPad0StickX(rdram), y = LatchedPad0StickY(rdram);
    int32_t direction = -1, jump = 0;
    // A separate flag is needed because a jump of 0 is a real answer: stay put and ignore the step
    // table.
    bool jumped = false;
    float amount = 0.0f;
    auto set_jump = [&](int32_t j) {
        jump = j;
        jumped = true;
    };
    if ((dirs & ButtonMask_DRight(rdram)) != 0) {
        direction = kRight;
        amount = std::fabs(x);
        if (style == kStyleBuy) next_item_for_sale(rdram, 1);
        if (style == kStyleSell) next_held_group(rdram, ctx, 1);
        // The grid has option 0 above a row of 1 to 5 and option 6 below it. These positions have
        // no neighbour to the right, so the cursor stays.
        if (style == kStyleGrid && (cursor == 0 || cursor == 5 || cursor == 6)) set_jump(0);
    }
    if ((dirs & ButtonMask_DLeft(rdram)) != 0) {
        direction = kLeft;
        amount = std::fabs(x);
        if (style == kStyleBuy) next_item_for_sale(rdram, -1);
        if (style == kStyleSell) next_held_group(rdram, ctx, -1);
        if (style == kStyleGrid && (cursor == 0 || cursor == 1 || cursor == 6)) set_jump(0);
    }
    if ((dirs & ButtonMask_DUp(rdram)) != 0) {
        direction = kUp;
        amount = std::fabs(y);
        if (style == kStyleServices && cursor > 10) set_jump(-1);
        if (style == kStyleGrid) {
            if (cursor == 6) {
                // Goes back to the column last left: from 6 with 3 remembered the delta is -3,
                // which leads to option 3.
                set_jump(MenuGridCursor(rdram) - 6);
            } else if (cursor >= 1 && cursor <= 5) {
                if (kind == kChoiceGrid) {
                    // Remembers the column before leaving the row, so that coming back from option
                    // 0 or 6 returns to it.
                    MenuGridCursor(rdram) = static_cast<int16_t>(cursor);
                    set_jump(-cursor);
                } else {
                    set_jump(0);
                }
            }
        }
    }
    if ((dirs & ButtonMask_DDown(rdram)) != 0) {
        direction = kDown;
        amount = std::fabs(y);
        if (style == kStyleServices && cursor > 8) set_jump(1);
        if (style == kStyleGrid) {
            if (cursor == 0) {
                set_jump(MenuGridCursor(rdram));
            } else if (cursor >= 1 && cursor <= 5) {
                MenuGridCursor(rdram) = static_cast<int16_t>(cursor);
                // Any column leads down to option 6; from 2 the delta is 4.
                set_jump(6 - cursor);
            }
        }
    }
    if (direction < 0) return set_v0(ctx, 0);
    if (deflection != 0) store<float>(rdram, deflection, amount);
    // Must come before table_step, which would read beyond the rows of the known styles.
    if (style > kStyleGrid) {
        warn("menu: list style %u has no cursor steps", style);
        return set_v0(ctx, 0);
    }
    set_v0(ctx, jumped ? jump : table_step(rdram, style, static_cast<Direction>(direction)));
}

// Walks the cursor by delta options and returns the new index. Only enabled options use up the
// delta: from 1 with delta 1 and option 2 disabled, the result is 3. A walk that leaves the table
// returns the old cursor instead of stopping part way, so from 4 in a table of six a delta of 3
// gives 4.
void func_8007B3DC(uint8_t* rdram, recomp_context* ctx) {
    const int32_t old = static_cast<int16_t>(a0(ctx));
    const int32_t delta = static_cast<int32_t>(a1(ctx));
    if (delta == 0 || option_table(rdram) == 0) return set_v0(ctx, old);
    const bool services = shown(rdram, kShopMode, kServiceListPage);
    const bool main_page = shown(rdram, kShopMode, kItemMainPage);
    const bool grid_from_3 = shown(rdram, kChoiceMode, kChoicePageFrom3);
    const bool nothing_held = (MenuScreenFlags(rdram) & sf::kNothingHeld) != 0;
    int32_t c = old;
    const int32_t step = delta > 0 ? 1 : -1;
    // A cursor on the end marker (a table that only ends) has nowhere to go forward.
    if (step > 0 && live_option(rdram, old) == 0) return set_v0(ctx, old);
    for (int32_t left = delta > 0 ? delta : -delta; left > 0;) {
        c += step;
        if (c < 0 || c >= kMaxOptions) return set_v0(ctx, old);
        // On this page the options before 3 are out of reach, so any backward walk below 3 ends on
        // 3.
        if (step < 0 && grid_from_3 && c < 3) return set_v0(ctx, 3);
        const GuestAddr o = live_option(rdram, c);
        if (o == 0) return set_v0(ctx, old);
        if (disabled(rdram, o)) continue;
        // Options 6 to 11 are crossed as one block, and the rest of the delta is dropped: forward
        // from 5 gives 12, backward from 12 gives 5.
        if (services && c >= 6 && c <= 11) return set_v0(ctx, step > 0 ? 12 : 5);
        // With nothing held, option 1 is passed over in the same way, landing on 2 or 0.
        if (main_page && c == 1 && nothing_held) return set_v0(ctx, step > 0 ? 2 : 0);
        --left;
    }
    set_v0(ctx, c);
}

// Converts an option's corner into text coordinates based on half the width and height, with y
// running the opposite way. Width 320 and x1 20 give 160 + 20 + 1 = 181; height 240 and y2 60 give
// 120 - 60 - 4 = 56. An output pointer of 0 is skipped.
void func_8007EB90(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr px = a0(ctx), py = a1(ctx), pcolour = a2(ctx);
    const int32_t index = static_cast<int32_t>(a3(ctx));
    const GuestAddr o = option_at(rdram, index);
    if (o == 0) {
        warn("menu: option %d is not in the page's table", index);
        return;
    }
    const View<MenuOption> option(rdram, o);
    const float width = load<float>(rdram, MenuTextSprite + 0x1B0), height = load<float>(rdram, MenuTextSprite + 0x1B4);
    if (px != 0) store<int32_t>(rdram, px, trunc_w_saturate(width * 0.5f + static_cast<float>(option[MenuOption::x1].get()) + 1.0f));
    if (py != 0) store<int32_t>(rdram, py, trunc_w_saturate(height * 0.5f - static_cast<float>(option[MenuOption::y2].get()) - 4.0f));
    if (pcolour != 0) store<uint16_t>(rdram, pcolour, option[MenuOption::colour]);
}

// Entry point for the walk over held objects: a direction of 0 or more goes forward, a negative
// one backward. A result of 0 means that no other held group lies that way, or that from was not a
// usable address.
void func_8007A514(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr from = a0(ctx);
    const int32_t direction = static_cast<int32_t>(a1(ctx));
    call(func_80029ED8, rdram, ctx);
    if (from != 0 && !node_ok(from)) {
        warn("menu: 0x%08X is not a world object", from);
        return set_v0(ctx, 0);
    }
    set_v0_u(ctx, direction >= 0 ? walk_forward(rdram, from) : walk_backward(rdram, from));
}

}  // extern "C"
