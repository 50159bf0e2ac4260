// The menu screen: the event-scene loop's mode for the item shop, the service shop and the
// single-page choice grids. Its state lives at fixed guest addresses; each page is an area
// view in layer group 0 whose first object carries the page's option table.
#ifndef GAME_MENU_SCREEN_H
#define GAME_MENU_SCREEN_H

#include "game/kit/guest.h"
#include "game/world/carried_object.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"
#include "recomp.h"

namespace game {

// ---- the screen's state ------------------------------------------------------------------

inline constexpr GuestAddr MenuScreenState = 0x801A70F0u;  // the pad sampler writes into it
inline constexpr Global<uint32_t> MenuHighlightRecord{0x801A70F0}, MenuHighlightObject{0x801A70F4};
inline constexpr Global<int32_t> MenuPageKind{0x801A70F8};
inline constexpr Global<uint32_t> MenuSelectedObject{0x801A70FC};  // a held WorldObject, 0 = none
inline constexpr Global<int32_t> MenuShownMode{0x801A7100}, MenuShownSubMode{0x801A7104};
inline constexpr Global<int8_t> MenuHighlightCommand{0x801A7108};
inline constexpr Global<float> MenuHighlightTimer{0x801A710C};
inline constexpr GlobalArray<float, 4> MenuHighlightRect{0x801A7110};  // x, y, width, height
inline constexpr GlobalArray<float, 3> MenuPreviewPosition{0x801A7120};  // x, y, size offset
inline constexpr Global<int16_t> MenuTargetMode{0x801A712C}, MenuTargetSubMode{0x801A712E};
inline constexpr Global<int16_t> MenuSequenceStep{0x801A7130};
inline constexpr Global<int16_t> MenuCursor{0x801A7132};
inline constexpr Global<uint8_t> MenuListStyle{0x801A7134};
inline constexpr Global<int16_t> MenuRequestedMode{0x801A7136}, MenuRequestedSubMode{0x801A7138};
inline constexpr Global<uint16_t> MenuScreenFlags{0x801A713A};
inline constexpr Global<float> MenuRepeatTimer{0x801A713C};
inline constexpr Global<int8_t> MenuFirstShown{0x801A7140};
// The buy page's entry, kept across screens (SysMain clears it at start-up).
inline constexpr Global<int8_t> MenuRememberedEntry{0x801A7141};
inline constexpr Global<int8_t> MenuSelectedEntry{0x801A7142}, MenuLoadedItem{0x801A7143};
inline constexpr Global<int16_t> MenuGridCursor{0x801A7144};
inline constexpr Global<uint16_t> MenuStickDirections{0x801A7146}, MenuPressed{0x801A7148};
inline constexpr GlobalArray<float, 3> MenuPreviewAngles{0x801A714C};

namespace menu_screen_flag {
inline constexpr uint16_t kModeChangeSent = 0x0001, kModeChangeRequested = 0x0004, kHighlightShown = 0x0008,
                          kMessageShown = 0x0010, kTextShown = 0x0020, kHighlightSetUp = 0x0040,
                          kNothingHeld = 0x0100, kMessageAdvances = 0x0200, kTurnedByHand = 0x0400;
}

// Page kinds: the screen the entry pair opens.
inline constexpr int32_t kItemShop = 0, kServiceShop = 1, kChoiceGrid = 2, kChoiceGridFrom3 = 3;
// List styles: how the stick acts on each page.
inline constexpr uint8_t kStylePlain = 0, kStyleBuy = 1, kStyleSell = 2, kStyleServices = 3, kStyleGrid = 4;

// The pages of the item and service shops (mode 11).
inline constexpr int16_t kShopMode = 11;
inline constexpr int16_t kItemEntryPage = 6, kItemMainPage = 7, kItemListPage = 9, kBuyPage = 10, kSellPage = 12;
inline constexpr int16_t kServiceEntryPage = 13, kServiceListPage = 16, kServicePage = 17;
inline constexpr int16_t kChoiceMode = 3, kChoicePage = 71, kChoicePageFrom3 = 72;

// The menu text sprite: a Process-shaped record the screen owns, 256 x 168.
inline constexpr GuestAddr MenuTextSprite = 0x801AC5C0u;
inline constexpr float kMenuTextWidth = 256.0f, kMenuTextHeight = 168.0f;

// The two groups of nine label texts, each in a 68-byte heap block.
inline constexpr uint32_t kLabelCount = 9, kLabelBytes = 68;
inline constexpr GlobalArray<uint32_t, kLabelCount> MenuLabelsA{0x801AC7F8}, MenuLabelsB{0x801AC820};
inline constexpr GuestAddr kLabelTableA = 0x800E23F8u, kLabelTableB = 0x800E241Cu;

// ---- the running transition (and the preview's motions) -----------------------------------

// A transition request as the caller builds it (only the first 72 bytes are read).
struct MenuTransitionRequest {
    static constexpr uint32_t kSize = 96;
    static constexpr uint32_t kReadBytes = 72;
    static constexpr Field<int32_t> type{0x00};
    static constexpr Field<float> start(uint32_t k) { return {0x04 + 4 * k}; }
    static constexpr Field<uint16_t> start_alpha{0x20};
    static constexpr Field<float> target(uint32_t k) { return {0x24 + 4 * k}; }
    static constexpr Field<uint16_t> target_alpha{0x40};
    static constexpr Field<float> rate{0x44};
};
static_assert(fits<MenuTransitionRequest>(MenuTransitionRequest::rate));

inline constexpr GuestAddr MenuTransition = 0x801A7190u;  // a copy of the request's first 72 bytes
inline constexpr Global<int32_t> MenuTransitionType{0x801A7190};
inline constexpr GlobalArray<float, 7> MenuTransitionVelocity{0x801A71D8};
inline constexpr Global<float> MenuTransitionAlphaVelocity{0x801A71F4}, MenuTransitionAlpha{0x801A71F8};
// The fades' own words: velocity and target alpha.
inline constexpr Global<float> MenuFadeVelocity{0x801A71D8}, MenuFadeTarget{0x801A71DC};
// The preview motions reuse the velocity words.
inline constexpr Global<float> MenuMotionVelocityX{0x801A71D8}, MenuMotionVelocityY{0x801A71DC},
    MenuMotionSizeVelocity{0x801A71E0}, MenuMotionFall{0x801A71E4};
inline constexpr int32_t kMoveAndFade = 1, kFadeFirst = 3, kFadeFirstOpaque = 4;
inline constexpr int32_t kPreviewMotion = 0x8000, kBuyMotion = 0x8001, kSellMotion = 0x8002;

// The seven channels a type-1 transition moves, in order.
inline constexpr uint32_t kTransitionChannels[7] = {0xCC, 0xD0, 0xF4, 0xF8, 0xE8, 0xEC, 0xF0};

// ---- the page's options -------------------------------------------------------------------

struct MenuOption {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<int16_t> x1{0x0}, y1{0x2}, x2{0x4}, y2{0x6};
    static constexpr Field<uint16_t> label_bits{0x8}, colour{0xA};
    static constexpr Field<int16_t> target_mode{0xC}, target_sub_mode{0xE};  // or the marker x, y
};
static_assert(fits<MenuOption>(MenuOption::target_sub_mode));
inline constexpr int16_t kOptionEnd = static_cast<int16_t>(0x8000);
inline constexpr uint16_t kColourDisabled = 0x6319, kColourDark = 0x2109, kColourLight = 0xD6B5;
inline constexpr int16_t kActionOption = -1;
// The page's option table: word +0x144 of the area view's first object.
inline constexpr uint32_t kOptionTableWord = 0x144;
// Cursor steps by style and direction (up, right, down, left).
inline constexpr GuestAddr kCursorStepTable = 0x800E23D0u;

// ---- the shop tables ---------------------------------------------------------------------

inline constexpr int32_t kShopItems = 40;
struct ShopItemRecord {
    static constexpr uint32_t kSize = 20;
    static constexpr Field<uint32_t> name{0x00}, description{0x04};
    static constexpr Field<int16_t> price{0x08};  // in tens; negative = not for sale
    static constexpr Field<int16_t> limit{0x0C};
    static constexpr Field<float> preview_value{0x10};
};
static_assert(fits<ShopItemRecord>(ShopItemRecord::preview_value));
inline constexpr GlobalRecords<ShopItemRecord, kShopItems> ShopItems{0x800E2458};

inline constexpr int32_t kShopServices = 6;
struct ShopServiceRecord {
    static constexpr uint32_t kSize = 24;
    static constexpr Field<uint32_t> list_line{0x00}, first_line{0x04}, third_line{0x08}, extra_line{0x0C};
    static constexpr Field<uint8_t> event_flag{0x10};
    static constexpr Field<int16_t> value{0x12};
    static constexpr Field<int16_t> price{0x14};
};
static_assert(fits<ShopServiceRecord>(ShopServiceRecord::price));
inline constexpr GlobalRecords<ShopServiceRecord, kShopServices> ShopServices{0x800E2798};

// Message texts (addresses in the event asset segment): M0-M5 and S0-S2.
inline constexpr GlobalArray<uint32_t, 6> ShopItemMessages{0x800E2440};
inline constexpr GlobalArray<uint32_t, 3> ShopServiceMessages{0x800E278C};
enum ShopMessage : uint32_t { kBoughtOrSold, kTooDear, kNotForSale, kLimitReached, kLastSold, kSecondLimit };
enum ServiceMessage : uint32_t { kServiceTooDear, kServiceBought, kServiceAgain };

// The item's preview: model ids, start angles (x, y) and the motions' constants.
inline constexpr GlobalArray<uint16_t, kShopItems> ItemModelIds{0x800DB890};
inline constexpr GlobalArray<int16_t, 2 * kShopItems> ItemStartAngles{0x800DBA8C};
inline constexpr Global<float> BuySizeVelocity{0x800EF318}, BuyFall{0x800EF31C};
inline constexpr Global<double> SellSizeTarget{0x800EF320};
inline constexpr Global<double> MotionWrapLimit{0x800EF328}, MotionWrapStep{0x800EF330};
inline constexpr GlobalArray<double, 6> IdleWraps{0x800EF338};  // limit, step for x, y, z
inline constexpr Global<double> BuyEndHeight{0x800EF368}, SellEndOffset{0x800EF370};

// The shop item entry e (0-39), or 0 for an entry outside the table: such an entry (a held
// kind above 40, say) is not for sale and has no name or model.
GuestAddr shop_item(uint8_t* rdram, int32_t entry);
// How many of item e the character owns (items 0 and 1 have a second count).
int32_t owned_count(uint8_t* rdram, int32_t entry);
// The ROM address of a text named by its address in the event asset segment.
uint32_t text_rom_address(uint8_t* rdram, recomp_context* ctx, uint32_t text);
// Copies 68 bytes of a text (segment address) from the ROM into `buffer`.
void copy_text(uint8_t* rdram, recomp_context* ctx, uint32_t text, GuestAddr buffer);
// The area view's option table (0 = the page has none) and the option record i.
GuestAddr option_table(uint8_t* rdram);
GuestAddr option_at(uint8_t* rdram, int32_t index);
bool option_is_end(uint8_t* rdram, GuestAddr option);
// The highlight look a command gives (the frame's own step).
void set_highlight_command(uint8_t* rdram, recomp_context* ctx, int8_t command);
// Asks for the page (mode, sub-mode) on the next frame.
void request_page(uint8_t* rdram, int16_t mode, int16_t sub_mode);
// Shows a text in the message window; input waits for it.
void show_message(uint8_t* rdram, recomp_context* ctx, uint32_t text, bool advances);

// Where the page text goes: the images differ in their characters' widths.
struct MenuTextLayout {
    int32_t label_half_character;  // an option label of n characters moves 24 - this * n
    GuestAddr name_head_format;    // printed at (36, 100) before the item's name
    int32_t name_centre_x;         // the item's name centred here (half a character each), or
    int32_t name_half_character;
    int32_t name_left_x;           // when name_centre_x is 0, from here
};
// The page text (the option labels through func_8007E94C) and the option labels.
void draw_menu_text(uint8_t* rdram, recomp_context* ctx, const MenuTextLayout& layout);
void draw_menu_labels(uint8_t* rdram, recomp_context* ctx, const MenuTextLayout& layout);

}  // namespace game

extern "C" {
// The screen.
void func_80079910(uint8_t* rdram, recomp_context* ctx);  // init
void func_80079CCC(uint8_t* rdram, recomp_context* ctx);  // per frame
void func_8007A0B0(uint8_t* rdram, recomp_context* ctx);  // after a mode change
void func_80079F34(uint8_t* rdram, recomp_context* ctx);  // teardown
void func_8007A488(uint8_t* rdram, recomp_context* ctx);  // request a page
void func_8007FA64(uint8_t* rdram, recomp_context* ctx);  // sequence step
void func_80080738(uint8_t* rdram, recomp_context* ctx);  // load the label texts
void func_800808A4(uint8_t* rdram, recomp_context* ctx);  // cut a text at its line end
void func_80080910(uint8_t* rdram, recomp_context* ctx);  // message window: a new text
// Transitions.
void func_8007C54C(uint8_t* rdram, recomp_context* ctx);  // start or advance
// Highlight frame.
void func_8007B710(uint8_t* rdram, recomp_context* ctx);  // command or per-frame step
void func_8007B12C(uint8_t* rdram, recomp_context* ctx);  // rectangle of the option under the cursor
// Options and cursor input.
void func_80080948(uint8_t* rdram, recomp_context* ctx);  // sample pad 0
void func_8007A8B8(uint8_t* rdram, recomp_context* ctx);  // input step: command code
void func_8007AA90(uint8_t* rdram, recomp_context* ctx);  // direction step: cursor delta
void func_8007B3DC(uint8_t* rdram, recomp_context* ctx);  // cursor move
void func_8007EB90(uint8_t* rdram, recomp_context* ctx);  // option text position and colour
void func_8007A514(uint8_t* rdram, recomp_context* ctx);  // held-object walk
// Page text (the Japanese layout).
void func_8007D538(uint8_t* rdram, recomp_context* ctx);  // page text step
void func_8007E94C(uint8_t* rdram, recomp_context* ctx);  // option labels
void func_800805C4(uint8_t* rdram, recomp_context* ctx);  // pad a text with spaces
void func_80080698(uint8_t* rdram, recomp_context* ctx);  // character count
// Shop actions.
void func_8007ECB0(uint8_t* rdram, recomp_context* ctx);  // shop action
void func_8007F878(uint8_t* rdram, recomp_context* ctx);  // choice action
void func_8007F930(uint8_t* rdram, recomp_context* ctx);  // walk the items for sale
// Preview model.
void func_8007DF3C(uint8_t* rdram, recomp_context* ctx);  // per frame, or start a motion
}

// clang-format off
#define GAME_MENU_FUNCTION_LIST(X) \
    X(0x80079910, func_80079910) \
    X(0x80079CCC, func_80079CCC) \
    X(0x8007A0B0, func_8007A0B0) \
    X(0x80079F34, func_80079F34) \
    X(0x8007A488, func_8007A488) \
    X(0x8007FA64, func_8007FA64) \
    X(0x80080738, func_80080738) \
    X(0x800808A4, func_800808A4) \
    X(0x80080910, func_80080910) \
    X(0x8007C54C, func_8007C54C) \
    X(0x8007B710, func_8007B710) \
    X(0x8007B12C, func_8007B12C) \
    X(0x80080948, func_80080948) \
    X(0x8007A8B8, func_8007A8B8) \
    X(0x8007AA90, func_8007AA90) \
    X(0x8007B3DC, func_8007B3DC) \
    X(0x8007EB90, func_8007EB90) \
    X(0x8007A514, func_8007A514) \
    X(0x8007D538, func_8007D538) \
    X(0x8007E94C, func_8007E94C) \
    X(0x800805C4, func_800805C4) \
    X(0x80080698, func_80080698) \
    X(0x8007ECB0, func_8007ECB0) \
    X(0x8007F878, func_8007F878) \
    X(0x8007F930, func_8007F930) \
    X(0x8007DF3C, func_8007DF3C) \
    X(0x80080AA0, func_80080AA0) \
    X(0x80080C28, func_80080C28) \
    X(0x80081FB8, func_80081FB8) \
    X(0x80082124, func_80082124) \
    X(0x80081B00, func_80081B00) \
    X(0x80081B90, func_80081B90) \
    X(0x80081CE8, func_80081CE8) \
    X(0x80081204, func_80081204) \
    X(0x80081260, func_80081260) \
    X(0x80081554, func_80081554) \
    X(0x80081A60, func_80081A60)
// clang-format on

#endif
