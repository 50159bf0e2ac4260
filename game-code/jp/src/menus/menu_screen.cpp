// The menu screen's entry points: init, the per-frame step, the mode change and the teardown,
// the opening and closing sequences and the page requests.
#include "game/menus/menu_screen.h"

#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/event_scene.h"
#include "game/loops/game_state.h"
#include "game/loops/sysmain.h"
#include "game/residents/text_sprites.h"
#include "game/resources/model_resources.h"
#include "game/resources/sprite_assets.h"
#include "game/system/boot.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"

using namespace game;

namespace {

using Object = View<GfxObject>;
namespace sf = menu_screen_flag;

// Option tables are short; an index past this is past any real table.
constexpr int32_t kMaxOptions = 64;
constexpr uint32_t kRecordBytes = 64;
constexpr int32_t kOutlineDepth = 2000;
constexpr uint16_t kHighlightCameraMask = 16, kTextCameraMask = 16;
constexpr int8_t kNoCommand = -1;
constexpr uint16_t kWindowHold = 0x1;  // message-window option bit the shops clear while open

// The complement is computed as an int, so it is cut back to the flags' 16 bits.
void clear_screen_flags(uint8_t* rdram, uint16_t bits) { MenuScreenFlags(rdram) &= static_cast<uint16_t>(~bits); }
void set_loop_flags(uint8_t* rdram, int16_t bits) { MenuModeFlags(rdram) |= bits; }
void clear_loop_flags(uint8_t* rdram, int16_t bits) { MenuModeFlags(rdram) &= static_cast<int16_t>(~bits); }

// ---- sequences ---------------------------------------------------------------------------

struct Channels {
    // The meaning of a channel depends on the transition type: page_fade() uses channel 0 for an
    // alpha value, while the page moves carry theirs in `alpha`.
    float v[7];
    uint16_t alpha;
};
// The state of an open page: channels 2 and 3 at 1, the others at 0, fully opaque. The opening
// moves end here and the closing moves start here.
constexpr Channels kAtRest{{0, 0, 1.0f, 1.0f, 0, 0, 0}, 255};
constexpr uint16_t kPageAlphaFar = 128;
constexpr float kTiltB = 32.5f;
constexpr float kFadeRate = 6.0f;

// The far end of an opening or closing: `count` floats of the game data, then the rest.
Channels far_end(uint8_t* rdram, GuestAddr floats, uint32_t count, float last) {
    // Channels that the data does not cover stay 0. `count` may be 6 at most, or the loop would
    // overwrite `last` in channel 6. With a count of 4, channels 4 and 5 are 0.
    Channels c{{0, 0, 0, 0, 0, 0, last}, kPageAlphaFar};
    for (uint32_t k = 0; k < count; ++k) c.v[k] = load<float>(rdram, floats + 4 * k);
    return c;
}

// Hands func_8007C54C a request built on the guest stack, which is gone after the return.
// func_80079CCC calls the same function with 0 on later frames and waits as long as the result is
// not 0, so a transition started here blocks the rest of the menu until it is over.
void start_transition(uint8_t* rdram, recomp_context* ctx, int32_t type, const Channels& from, const Channels& to, float rate) {
    StackFrame frame(ctx, 16 + MenuTransitionRequest::kSize);
    const View<MenuTransitionRequest> r(rdram, frame.addr(16));
    r[MenuTransitionRequest::type] = type;
    for (uint32_t k = 0; k < 7; ++k) {
        r[MenuTransitionRequest::start(k)] = from.v[k];
        r[MenuTransitionRequest::target(k)] = to.v[k];
    }
    r[MenuTransitionRequest::start_alpha] = from.alpha;
    r[MenuTransitionRequest::target_alpha] = to.alpha;
    r[MenuTransitionRequest::rate] = rate;
    call(func_8007C54C, rdram, ctx, {r.addr()});
}

// A belongs to the item shop, B to the service shop and C to the choice grid.
enum class Move { kOpenA, kCloseA, kOpenB, kCloseB, kOpenC, kCloseC };

// Each rate lies right behind its floats in the game data: kOpenA reads four floats from
// 0x800EF448 to 0x800EF454 and the rate at 0x800EF458. The B moves have six floats, so their rate
// lies 24 bytes after the start. A changed count has to keep to this layout.
void page_move(uint8_t* rdram, recomp_context* ctx, Move m) {
    switch (m) {
        case Move::kOpenA:
            return start_transition(rdram, ctx, kMoveAndFade, far_end(rdram, 0x800EF448, 4, 0), kAtRest, load<float>(rdram, 0x800EF458));
        case Move::kCloseA:
            return start_transition(rdram, ctx, kMoveAndFade, kAtRest, far_end(rdram, 0x800EF45C, 4, 0), load<float>(rdram, 0x800EF46C));
        case Move::kOpenB:
            return start_transition(rdram, ctx, kMoveAndFade, far_end(rdram, 0x800EF470, 6, kTiltB), kAtRest, load<float>(rdram, 0x800EF488));
        case Move::kCloseB:
            return start_transition(rdram, ctx, kMoveAndFade, kAtRest, far_end(rdram, 0x800EF48C, 6, kTiltB), load<float>(rdram, 0x800EF4A4));
        case Move::kOpenC:
            return start_transition(rdram, ctx, kMoveAndFade, far_end(rdram, 0x800EF4A8, 4, 0), kAtRest, load<float>(rdram, 0x800EF4B8));
        case Move::kCloseC:
            return start_transition(rdram, ctx, kMoveAndFade, kAtRest, far_end(rdram, 0x800EF4BC, 4, 0), load<float>(rdram, 0x800EF4CC));
    }
}

// The page's own fade: its first object's alpha from 0 to 255 or back.
void page_fade(uint8_t* rdram, recomp_context* ctx, bool in) {
    Channels from{{in ? 0.0f : 255.0f}, 0}, to{{in ? 255.0f : 0.0f}, 0};
    // The sign of the rate follows the direction: positive from 0 up to 255, negative on the way
    // back.
    start_transition(rdram, ctx, kFadeFirstOpaque, from, to, in ? kFadeRate : -kFadeRate);
}

// Text and highlight are hidden while the page moves in; show_page() brings them back two steps
// later. close_page() makes the counterpart call for the window bit, so an opening needs its
// closing.
void open_page(uint8_t* rdram, recomp_context* ctx, Move m) {
    call(func_80031C34, rdram, ctx, {uint32_t{kWindowHold}});
    clear_screen_flags(rdram, sf::kHighlightShown | sf::kTextShown);
    page_move(rdram, ctx, m);
}

// draw_menu_text() prints nothing without kTextShown, so the flag has to be on while the fade
// runs.
void show_page(uint8_t* rdram, recomp_context* ctx) {
    MenuScreenFlags(rdram) |= sf::kTextShown;
    page_fade(rdram, ctx, true);
    MenuScreenFlags(rdram) |= sf::kHighlightShown;
}

void close_page(uint8_t* rdram, recomp_context* ctx, Move m) {
    call(func_80031C04, rdram, ctx, {uint32_t{kWindowHold}});
    // Cleared before the page moves away, whereas the opening sets it only after its move has
    // ended: the flag covers just the time the page is at rest.
    clear_loop_flags(rdram, menu_flag::kNoAreaView);
    page_move(rdram, ctx, m);
}

// Runs one step and returns the number of the next; 0 ends the sequence. Steps 1 to 3 open the
// item shop and 11 to 14 close it, 21 to 23 and 31 to 34 do so for the service shop, 41 to 42 and
// 51 to 52 for the choice grid. func_80079CCC calls this only when no transition or page change is
// under way, so each step can rely on the one before being finished.
int16_t sequence_step(uint8_t* rdram, recomp_context* ctx, int16_t step) {
    switch (step) {
        case 1:
            open_page(rdram, ctx, Move::kOpenA);
            return 2;
        case 2:
            set_loop_flags(rdram, menu_flag::kNoAreaView);
            // The request is sent before step 3 runs, because func_80079CCC looks at requests
            // ahead of the sequence. The fade in step 3 therefore already belongs to the new page.
            request_page(rdram, kShopMode, kItemMainPage);
            return 3;
        case 3:
        case 23:
            show_page(rdram, ctx);
            return 0;
        case 11:
            // Only the highlight goes now; the text must stay on to be seen fading and is switched
            // off in step 12.
            clear_screen_flags(rdram, sf::kHighlightShown);
            page_fade(rdram, ctx, false);
            return 12;
        case 12:
            clear_screen_flags(rdram, sf::kTextShown);
            request_page(rdram, kShopMode, kItemEntryPage);
            return 13;
        case 13:
            close_page(rdram, ctx, Move::kCloseA);
            return 14;
        case 14:
        case 34:
        case 52:
            // Reached only after the closing move has ended, so the menu does not report itself
            // done while its page is still moving.
            set_loop_flags(rdram, menu_flag::kMenuDone);
            return 0;
        case 21:
            open_page(rdram, ctx, Move::kOpenB);
            return 22;
        case 22:
            set_loop_flags(rdram, menu_flag::kNoAreaView);
            request_page(rdram, kShopMode, kServiceListPage);
            return 23;
        case 31:
            clear_screen_flags(rdram, sf::kHighlightShown | sf::kTextShown);
            page_fade(rdram, ctx, false);
            return 32;
        case 32:
            request_page(rdram, kShopMode, kServiceEntryPage);
            return 33;
        case 33:
            close_page(rdram, ctx, Move::kCloseB);
            return 34;
        case 41:
            clear_screen_flags(rdram, sf::kHighlightShown | sf::kTextShown);
            // The grid needs no page request: its page is already the one the menu was opened
            // with.
            page_move(rdram, ctx, Move::kOpenC);
            return 42;
        case 42:
            set_highlight_command(rdram, ctx, 3);
            set_loop_flags(rdram, menu_flag::kNoAreaView);
            MenuScreenFlags(rdram) |= sf::kHighlightShown | sf::kTextShown;
            return 0;
        case 51:
            clear_loop_flags(rdram, menu_flag::kNoAreaView);
            clear_screen_flags(rdram, sf::kHighlightShown | sf::kTextShown);
            page_move(rdram, ctx, Move::kCloseC);
            return 52;
        // An unknown number ends the sequence, so a bad step cannot keep the menu from taking
        // input.
        default:
            return 0;
    }
}

// ---- init and teardown -------------------------------------------------------------------

void reset_state(uint8_t* rdram) {
    MenuHighlightRecord(rdram) = 0u;
    MenuHighlightObject(rdram) = 0u;
    MenuPageKind(rdram) = 0;
    MenuSelectedObject(rdram) = 0u;
    MenuHighlightCommand(rdram) = int8_t{0};
    MenuHighlightTimer(rdram) = 0.0f;
    for (uint32_t i = 0; i < MenuHighlightRect.kCount; ++i) MenuHighlightRect(rdram, i) = 0.0f;
    MenuTargetMode(rdram) = int16_t{0};
    MenuTargetSubMode(rdram) = int16_t{0};
    MenuSequenceStep(rdram) = int16_t{0};
    MenuScreenFlags(rdram) = uint16_t{0};
    MenuRequestedMode(rdram) = int16_t{0};
    MenuRequestedSubMode(rdram) = int16_t{0};
    MenuRepeatTimer(rdram) = 0.0f;
    MenuFirstShown(rdram) = int8_t{0};
    // 0 is a real entry, so "none" has to be -1 here and for the loaded item.
    MenuSelectedEntry(rdram) = int8_t{-1};
    MenuLoadedItem(rdram) = int8_t{-1};
    // Starts the shown page as the current one, so that the first page change compares against a
    // real old page.
    MenuShownMode(rdram) = int32_t{MenuScreenMode.a(rdram).get()};
    MenuShownSubMode(rdram) = int32_t{MenuScreenMode.b(rdram).get()};
}

// The shops' highlight: a screen rectangle and a sprite record, from the heap.
void make_shop_highlight(uint8_t* rdram, recomp_context* ctx) {
    // Either block may be missing. Both addresses are stored even when 0, and the later calls and
    // the teardown test them, so a full heap costs the highlight and not the menu.
    const GuestAddr object = heap_alloc(rdram, ctx, GfxObject::kSize);
    const GuestAddr record = heap_alloc(rdram, ctx, kRecordBytes);
    if (object == 0 || record == 0) warn("menu: no heap for the highlight (object 0x%08X, record 0x%08X)", object, record);
    MenuHighlightObject(rdram) = object;
    MenuHighlightRecord(rdram) = record;
    if (object != 0) call(func_80099E2C, rdram, ctx, {object});
    // Joins the two blocks and so needs both, with the object set up first. func_80079F34 undoes
    // it under the same condition.
    if (object != 0 && record != 0) call(func_800B1B04, rdram, ctx, {object, record});
}

// Only sets the first sequence step, 1 or 21; the opening itself runs from func_80079CCC, frame by
// frame.
void open_shop(uint8_t* rdram, recomp_context* ctx, int32_t kind) {
    MenuListStyle(rdram) = kStylePlain;
    MenuPageKind(rdram) = kind;
    MenuSequenceStep(rdram) = static_cast<int16_t>(kind == kItemShop ? 1 : 21);
    MenuCursor(rdram) = int16_t{0};
    if (kind == kItemShop) {
        const GuestAddr first = static_cast<GuestAddr>(call(func_8007A514, rdram, ctx, {0u, 0}));
        MenuSelectedObject(rdram) = first;
        // With nothing to sell, this flag greys the sell option in draw_menu_labels().
        if (first == 0) MenuScreenFlags(rdram) |= sf::kNothingHeld;
    }
    make_shop_highlight(rdram, ctx);
    set_highlight_command(rdram, ctx, 1);
    call(func_8003168C, rdram, ctx);
}

// Unlike open_shop(), this keeps the cursor from before, so the caller's choice stays selected.
void open_grid(uint8_t* rdram, recomp_context* ctx, int16_t sub_mode) {
    const bool from_3 = sub_mode == kChoicePageFrom3;
    MenuGridCursor(rdram) = int16_t{3};
    MenuListStyle(rdram) = kStyleGrid;
    MenuPageKind(rdram) = from_3 ? kChoiceGridFrom3 : kChoiceGrid;
    // On this page the choices begin at 3: a cursor of 1 is raised to 3, while 5 stays 5.
    if (from_3 && MenuCursor(rdram) < 3) MenuCursor(rdram) = int16_t{3};
    const GuestAddr object = static_cast<GuestAddr>(call(func_800A3918, rdram, ctx));
    if (object == 0) {
        warn("menu: no heap for the choice highlight");
    } else {
        const Object o(rdram, object);
        o[GfxObject::cameraMask] = kHighlightCameraMask;
        o[GfxObject::order_key] = kOutlineDepth;
        const GuestAddr palette = o[GfxObject::palette];
        // Palette entries are two bytes wide, so entry 255 lies at byte 510.
        if (palette != 0) store<uint16_t>(rdram, palette + 2 * 255, 0xFFFF);
    }
    MenuHighlightObject(rdram) = object;
    MenuSequenceStep(rdram) = int16_t{41};
    set_highlight_command(rdram, ctx, kNoCommand);
}

void free_labels(uint8_t* rdram, recomp_context* ctx, const GlobalArray<uint32_t, kLabelCount>& labels) {
    // The index is unsigned, so it is tested before it is lowered: the loop runs from the last
    // label down to 0 and stops there without wrapping.
    for (uint32_t i = kLabelCount; i-- > 0;) {
        heap_release(rdram, ctx, labels(rdram, i));
        // The zero tells later readers that the label is not loaded; otherwise they would print
        // from a freed block.
        labels(rdram, i) = 0u;
    }
}

void load_labels(uint8_t* rdram, recomp_context* ctx, const GlobalArray<uint32_t, kLabelCount>& labels, GuestAddr table) {
    for (uint32_t i = 0; i < kLabelCount; ++i) {
        const GuestAddr block = heap_alloc(rdram, ctx, kLabelBytes);
        // Stored even when 0, because the text code takes 0 as "not loaded" and skips the label or
        // prints an empty text.
        labels(rdram, i) = block;
        if (block == 0) {
            warn("menu: no heap for label %u; it prints nothing", i);
            continue;
        }
        copy_text(rdram, ctx, load<uint32_t>(rdram, table + 4 * i), block);
        // The copy has a fixed length and takes in whatever follows the text, so the label must be
        // cut at its end before it is printed.
        call(func_800808A4, rdram, ctx, {block});
    }
}

}  // namespace

namespace game {

// The one range check for item entries: negative ones and those from kShopItems up give 0, and
// callers have to test for it. The sign is tested before the cast, which would turn -1 into a huge
// index.
GuestAddr shop_item(uint8_t*, int32_t entry) { return entry >= 0 && entry < kShopItems ? ShopItems.at(static_cast<uint32_t>(entry)) : 0; }

// Kinds count from 1, so entry 5 reads the count of kind 6. Entries 0 and 1 each add the count of
// a second kind, kShopItems for entry 0 and kShopItems + 1 for entry 1.
int32_t owned_count(uint8_t* rdram, int32_t entry) {
    if (entry < 0 || entry >= kShopItems) return 0;
    int32_t n = WorldObjectKindCounts(rdram, static_cast<uint32_t>(entry) + 1);
    if (entry < 2) n += WorldObjectKindCounts(rdram, static_cast<uint32_t>(kShopItems + entry));
    return n;
}

// The result depends on the words EventAssetArea holds at the moment of the call, so it should be
// used at once and not kept.
uint32_t text_rom_address(uint8_t* rdram, recomp_context* ctx, uint32_t text) {
    return static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual,
                                      rdram, ctx, {load<uint32_t>(rdram, EventAssetArea.rom_word), load<uint32_t>(rdram, EventAssetArea.base_word), text}));
}

// Copies kLabelBytes however short the text is. The buffer must have that much room, and the copy
// may lack an end, so the caller has to add one.
void copy_text(uint8_t* rdram, recomp_context* ctx, uint32_t text, GuestAddr buffer) {
    call(SysMem_DmaCopy, rdram, ctx, {text_rom_address(rdram, ctx, text), buffer, kLabelBytes});
}

// Gives 0 when layer group 0 has no first object or when that object has no table; both mean a
// page without options.
GuestAddr option_table(uint8_t* rdram) {
    const GuestAddr first = LayerGroups(rdram, 0)[LayerGroup::first];
    if (first == 0) return 0;
    return load<uint32_t>(rdram, first + kOptionTableWord);
}

GuestAddr option_at(uint8_t* rdram, int32_t index) {
    const GuestAddr table = option_table(rdram);
    if (table == 0 || index < 0 || index >= kMaxOptions) return 0;
    const GuestAddr o = table + MenuOption::kSize * static_cast<uint32_t>(index);
    // Both ends are checked: the table has to start in memory and the option asked for has to end
    // there.
    if (!in_console_ram(table) || o + MenuOption::kSize > kRamEnd) {
        warn("menu: option table 0x%08X is not in memory", table);
        return 0;
    }
    return o;
}

// The end mark needs both coordinates; one of them alone may be an ordinary position.
bool option_is_end(uint8_t* rdram, GuestAddr option) {
    const View<MenuOption> o(rdram, option);
    return o[MenuOption::x1] == kOptionEnd && o[MenuOption::y1] == kOptionEnd;
}

// Only records the wish. func_80079CCC sends it once nothing moves and no message is shown; a
// second request before that replaces the first.
void request_page(uint8_t* rdram, int16_t mode, int16_t sub_mode) {
    MenuRequestedMode(rdram) = mode;
    MenuRequestedSubMode(rdram) = sub_mode;
    MenuScreenFlags(rdram) |= sf::kModeChangeRequested;
}

// With `advances` set, the menu waits for the message window before it takes input again. Without
// it, func_80079CCC clears the shown flag on the first pass that gets that far.
void show_message(uint8_t* rdram, recomp_context* ctx, uint32_t text, bool advances) {
    call(func_80080910, rdram, ctx, {text_rom_address(rdram, ctx, text)});
    MenuScreenFlags(rdram) |= static_cast<uint16_t>(sf::kMessageShown | (advances ? sf::kMessageAdvances : 0));
}

}  // namespace game

extern "C" {

void func_80079910(uint8_t* rdram, recomp_context* ctx) {
    call(func_80080738, rdram, ctx);
    reset_state(rdram);
    const int16_t mode = MenuScreenMode.a(rdram), sub_mode = MenuScreenMode.b(rdram);
    if (mode == kShopMode && sub_mode == kItemEntryPage) {
        open_shop(rdram, ctx, kItemShop);
    } else if (mode == kShopMode && sub_mode == kServiceEntryPage) {
        open_shop(rdram, ctx, kServiceShop);
    } else if (mode == kChoiceMode && (sub_mode == kChoicePage || sub_mode == kChoicePageFrom3)) {
        open_grid(rdram, ctx, sub_mode);
    } else {
        // Nothing sets up this page; waiting would never end.
        warn("menu: (%d, %d) is no menu screen; it ends at once", mode, sub_mode);
        // -1 lies outside the range of page kinds, so the first call of func_80079CCC sets
        // kMenuDone.
        MenuPageKind(rdram) = -1;
    }
    store<float>(rdram, MenuTextSprite + 0x1B0, kMenuTextWidth);
    store<float>(rdram, MenuTextSprite + 0x1B4, kMenuTextHeight);
    call(func_8001A690, rdram, ctx, {MenuTextSprite});
    store<uint16_t>(rdram, MenuTextSprite + GfxObject::cameraMask.offset, kTextCameraMask);
    // Clears a done flag left by an earlier menu, which would otherwise end this one at once.
    clear_loop_flags(rdram, menu_flag::kNoAreaView | menu_flag::kMenuDone);
}

// One frame of the menu, a chain of gates: a page change already sent, a running transition, a
// moving highlight or preview, a requested page change, a sequence step and a shown message each
// end the frame early. Input is read only when none of them holds, so a press cannot act on a page
// that is still changing.
void func_80079CCC(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, 0);
    const int32_t kind = MenuPageKind(rdram);
    if (kind < kItemShop || kind > kChoiceGridFrom3) {
        set_loop_flags(rdram, menu_flag::kMenuDone);
        return set_v0(ctx, 0);
    }
    // Holds until func_8007A0B0 has set up the new page and cleared the flag.
    if ((MenuScreenFlags(rdram) & sf::kModeChangeSent) != 0) return set_v0(ctx, 0);
    if (call(func_8007C54C, rdram, ctx, {0u}) != 0) return set_v0(ctx, 0);
    call(func_8007D538, rdram, ctx);
    const int32_t highlight = call(func_8007B710, rdram, ctx, {0});
    // Called before either result is tested, so that highlight and preview both advance in the
    // same frame.
    const int32_t preview = call(func_8007DF3C, rdram, ctx, {0});
    if (highlight != 0 || preview != 0) return set_v0(ctx, 0);
    // Read after the calls above because the preview can request a page or show a message within
    // them. The copy is kept on purpose: the tests below still see the message flags after they
    // are cleared.
    const uint16_t flags = MenuScreenFlags(rdram);
    // A request waits for the message, so the player can read it on the page it belongs to.
    if ((flags & sf::kModeChangeRequested) != 0 && (flags & sf::kMessageShown) == 0) {
        call(func_8007A488, rdram, ctx, {int32_t{MenuRequestedMode(rdram).get()}, int32_t{MenuRequestedSubMode(rdram).get()}});
        return set_v0(ctx, 0);
    }
    if (MenuSequenceStep(rdram) != 0) {
        call(func_8007FA64, rdram, ctx);
        return set_v0(ctx, 0);
    }
    if ((flags & sf::kMessageAdvances) == 0 && call(func_80031AC8, rdram, ctx) == 1) MessageWaitTimer(rdram) = 0.0f;
    if ((flags & sf::kMessageShown) != 0) {
        const int32_t window = call(func_80031AC8, rdram, ctx);
        // An advancing message holds the menu until the window answers 0 or -2.
        if ((flags & sf::kMessageAdvances) != 0 && window != 0 && window != -2) return set_v0(ctx, 0);
        clear_screen_flags(rdram, sf::kMessageShown | sf::kMessageAdvances);
        // The highlight comes back after a message, except when nothing is held or the page is
        // about to change.
        if ((flags & (sf::kNothingHeld | sf::kModeChangeRequested)) == 0) set_highlight_command(rdram, ctx, 1);
        return set_v0(ctx, 0);
    }
    call(func_80080948, rdram, ctx, {MenuScreenState});
    const int32_t code = call(func_8007A8B8, rdram, ctx);
    if (code == 0) return set_v0(ctx, 0);
    call(kind == kItemShop || kind == kServiceShop ? func_8007ECB0 : func_8007F878, rdram, ctx, {code});
    set_v0(ctx, 0);
}

// Sets up the page that func_8007A488 asked for. The old page is read from the shown mode and the
// new one from MenuScreenMode, since the cursor's place depends on both.
void func_8007A0B0(uint8_t* rdram, recomp_context* ctx) {
    call(func_800317E4, rdram, ctx);
    const GuestAddr view = LayerGroups(rdram, 0)[LayerGroup::first];
    if (view != 0) {
        const Object o(rdram, view);
        o[GfxObject::flags] = (o[GfxObject::flags] | gfx_flag::kScreenPlaced) & ~gfx_flag::kKeepRotation;
    }
    // One byte per pixel, so width times height is the size of a buffer.
    const uint32_t texture_bytes = static_cast<uint32_t>(kMenuTextWidth) * static_cast<uint32_t>(kMenuTextHeight);
    // Both buffers of the text sprite are wiped, or the old page's text could show up again when
    // they are swapped.
    for (uint32_t i = 0; i < 2; ++i) {
        const GuestAddr texture = load<uint32_t>(rdram, MenuTextSprite + GfxObject::buf_block(i).offset);
        if (texture == 0) continue;
        if (!in_console_ram(texture) || texture + texture_bytes > kRamEnd) {
            warn("menu: text texture 0x%08X is not in memory", texture);
            continue;
        }
        for (uint32_t b = 0; b < texture_bytes; b += 4) store<uint32_t>(rdram, texture + b, 0u);
    }
    // Has to come before the shown mode is overwritten below.
    const int16_t old_mode = static_cast<int16_t>(MenuShownMode(rdram).get()), old_sub = static_cast<int16_t>(MenuShownSubMode(rdram).get());
    const int16_t mode = MenuScreenMode.a(rdram), sub_mode = MenuScreenMode.b(rdram);
    MenuCursor(rdram) = int16_t{0};
    if (old_mode == kShopMode && mode == kShopMode && sub_mode == kItemMainPage) {
        // Leaving the buy page stores its entry; the next visit to the page starts from it again.
        if (old_sub == kBuyPage) MenuRememberedEntry(rdram) = MenuSelectedEntry(rdram).get();
        // Back from selling, the cursor returns to option 1, or goes to 0 when the last object is
        // sold, as option 1 is then greyed.
        if (old_sub == kSellPage) MenuCursor(rdram) = static_cast<int16_t>((MenuScreenFlags(rdram) & sf::kNothingHeld) != 0 ? 0 : 1);
    }
    // The service page's entry is also its line in the list, so the cursor lands on the service
    // just looked at.
    if (old_mode == kShopMode && old_sub == kServicePage) MenuCursor(rdram) = int16_t{MenuSelectedEntry(rdram).get()};
    MenuShownMode(rdram) = int32_t{mode};
    MenuShownSubMode(rdram) = int32_t{sub_mode};
    MenuListStyle(rdram) = kStylePlain;
    if (mode == kShopMode) {
        switch (sub_mode) {
            case kItemMainPage:
                // Asked anew at each return, since a purchase or a sale may have changed whether
                // something is held.
                if (call(func_8007A514, rdram, ctx, {0u, 0}) == 0) {
                    MenuScreenFlags(rdram) |= sf::kNothingHeld;
                } else {
                    clear_screen_flags(rdram, sf::kNothingHeld);
                }
                break;
            case kBuyPage:
                MenuSelectedEntry(rdram) = MenuRememberedEntry(rdram).get();
                MenuListStyle(rdram) = kStyleBuy;
                MenuRepeatTimer(rdram) = 10.0f;
                // Forces func_8007DF3C to load the model and show the description even for the
                // item that was loaded last.
                MenuLoadedItem(rdram) = int8_t{-1};
                break;
            case kSellPage:
                MenuListStyle(rdram) = kStyleSell;
                MenuRepeatTimer(rdram) = 10.0f;
                MenuLoadedItem(rdram) = int8_t{-1};
                break;
            case kServiceListPage:
                MenuListStyle(rdram) = kStyleServices;
                break;
            default:
                break;
        }
    }
    // Last on purpose: clearing kModeChangeSent lets func_80079CCC run again, and by then the page
    // must be complete.
    clear_screen_flags(rdram, sf::kModeChangeSent | sf::kTurnedByHand);
}

void func_80079F34(uint8_t* rdram, recomp_context* ctx) {
    if (CarriedObjectModel(rdram) != 0) {
        call(func_800B0E08, rdram, ctx);
        // Released at once, unlike in load_model(), which defers it because drawing goes on there.
        heap_release(rdram, ctx, CarriedObjectModel(rdram));
        CarriedObjectModel(rdram) = 0u;
    }
    free_labels(rdram, ctx, MenuLabelsA);
    free_labels(rdram, ctx, MenuLabelsB);
    const GuestAddr object = MenuHighlightObject(rdram), record = MenuHighlightRecord(rdram);
    // The pair is taken apart while both blocks still exist; only then are they released.
    if (object != 0 && record != 0) call(func_800B1BC8, rdram, ctx, {object, record});
    heap_release(rdram, ctx, object);
    heap_release(rdram, ctx, record);
    if (MenuPageKind(rdram) == kItemShop) call(func_80029ED8, rdram, ctx);
    call(func_8001AE90, rdram, ctx, {MenuTextSprite});
    call(func_80031728, rdram, ctx);
}

// The new mode is stored before the message goes out, so whoever receives the message finds it in
// place. From here on kModeChangeSent keeps the menu still.
void func_8007A488(uint8_t* rdram, recomp_context* ctx) {
    MenuScreenMode.set(rdram, static_cast<int16_t>(a0(ctx)), static_cast<int16_t>(a1(ctx)));
    const uint32_t slot = load<uint8_t>(rdram, MainThreadControl);
    call(Thread_SendMesgNoBlock, rdram, ctx, {slot, ModeChangeMessage, 1u});
    clear_screen_flags(rdram, sf::kModeChangeRequested);
    MenuScreenFlags(rdram) |= sf::kModeChangeSent;
}

void func_8007FA64(uint8_t* rdram, recomp_context* ctx) { MenuSequenceStep(rdram) = sequence_step(rdram, ctx, MenuSequenceStep(rdram)); }

void func_80080738(uint8_t* rdram, recomp_context* ctx) {
    load_labels(rdram, ctx, MenuLabelsA, kLabelTableA);
    load_labels(rdram, ctx, MenuLabelsB, kLabelTableB);
}

void func_800808A4(uint8_t* rdram, recomp_context* ctx) {
    // The texts live in 68-byte blocks: one without an end is cut at the block's last byte.
    const GuestAddr text = a0(ctx);
    uint32_t i = 0;
    // The bound leaves room for the end: in a 68-byte block the index stops at 67 at the latest. A
    // line feed ends the text too, so "Buy\nnow" becomes "Buy".
    for (; i + 1 < kLabelBytes; ++i) {
        const uint8_t c = load_byte(rdram, text + i);
        if (c == 0 || c == '\n') break;
    }
    store_byte(rdram, text + i, 0);
}

// Expects a ROM address, not a pointer to memory; show_message() converts the text's address
// first.
void func_80080910(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t rom = a0(ctx);
    call(func_800317E4, rdram, ctx);
    call(func_800319B0, rdram, ctx, {rom});
}

}  // extern "C"
