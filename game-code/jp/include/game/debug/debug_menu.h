// The debug menu: a frame loop of its own that shows the item list of the game data's debug
// table on a 256 x 240 layer, lets item handlers edit game state, and runs an item's page in
// place of the list until the page ends. Its pages: a sub-menu, the parameter reset, the
// Controller Pak test, the sound test, the area view test.
#ifndef GAME_DEBUG_DEBUG_MENU_H
#define GAME_DEBUG_DEBUG_MENU_H

#include "game/behaviour/key_choice.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

struct DebugMenuItem {
    static constexpr uint32_t kSize = 40;
    static constexpr Field<int32_t> marker{0x00};  // -1 ends the table
    static constexpr Field<uint32_t> label{0x04};
    static constexpr Field<int32_t> column{0x08}, row{0x0C};  // row -1: the row after the previous one
    static constexpr Field<int32_t> selectable{0x10};
    static constexpr Field<uint32_t> handler{0x14}, page{0x18};
};
static_assert(fits<DebugMenuItem>(DebugMenuItem::page));
inline constexpr int32_t kDebugTableEnd = -1, kDebugNextRow = -1;

inline constexpr GuestAddr DebugMenuTable = 0x800DB1A0u, DebugSubMenuTable = 0x800DB3F8u, DebugSoundMenuTable = 0x800DB610u;
inline constexpr GlobalRecords<GfxObject, 8> DebugViewObjects{0x801AA680};
inline constexpr GlobalRecord<GfxObject> DebugLayer{0x801AB180};
// The layer's two images (one per frame buffer) after its palette word.
inline constexpr Field<uint32_t> kDebugImageA{0x13C}, kDebugImageB{0x140};
inline constexpr uint32_t kDebugWidth = 256, kDebugHeight = 240, kDebugImageBytes = kDebugWidth * kDebugHeight;
inline constexpr uint32_t kDebugPaletteBytes = 512;
inline constexpr uint32_t kDebugLayerFlags = 0x854;

// Shared with the pages: 0 on a page's first call, then 1 (pages may raise it to step phases).
inline constexpr Global<int32_t> DebugPageFrames{0x801825E4};
inline constexpr GlobalArray<int32_t, 8> DebugPageVars{0x801825F0};
inline constexpr GlobalArray<uint32_t, 4> DebugPageBlocks{0x80182618};

// The list's formats: the item under the cursor, other selectable items, plain labels.
struct DebugListFormats {
    GuestAddr cursor, selectable, label;
};
inline constexpr DebugListFormats kMainListFormats{0x800ED754u, 0x800ED758u, 0x800ED75Cu};
inline constexpr DebugListFormats kSubListFormats{0x800EDA78u, 0x800EDA7Cu, 0x800EDA80u};
inline constexpr DebugListFormats kSoundListFormats{0x800EE2D0u, 0x800EE2D4u, 0x800EE2D8u};
inline constexpr GuestAddr kDebugFrameTimeFormat = 0x800ED884u;
inline constexpr Global<float> DebugFrameTimeDivisor{0x800EDB68};

// What the item handlers edit.
inline constexpr Global<int32_t> DebugFlagNumber{0x800DB5F4};
// The pending reaction keys (PendingKeyTable) are the character's: game/behaviour/key_choice.h.
// The object check's field markers (left and right column per field) and its motion steps.
inline constexpr GuestAddr ObjectCheckMarkers = 0x800DB600u;
inline constexpr Global<double> ObjectCheckStickX{0x800EDC40}, ObjectCheckStickY{0x800EDC48}, ObjectCheckGrow{0x800EDC50},
    ObjectCheckShrink{0x800EDC58};
inline constexpr Global<float> ObjectCheckMinScale{0x800EDC60};
inline constexpr uint32_t kSpriteHeaderTableBytes = 39744;
// The sprite chain's link image and its two growth steps.
inline constexpr GuestAddr SpriteChainImage = 0x800DB4E8u;
inline constexpr Global<double> SpriteChainGrowFirst{0x800EDB70}, SpriteChainGrowSecond{0x800EDB78};
// The sound test's values in the game data.
inline constexpr Global<int16_t> DebugSfxParamA{0x800DB750}, DebugSfxParamB{0x800DB754}, DebugBgmFade{0x800DB758};

namespace debug_menu {
inline constexpr float kOpeningAngle = 10.0f, kShownAngle = 180.0f, kTurnStep = 10.0f;
inline constexpr uint32_t kCardObject = 12;
inline constexpr uint16_t kListGround = 0x003F, kPageGround = 0x0000, kTextZero = 0x0001;
}  // namespace debug_menu

// Prints an item list as the main list does: rows, labels by the three formats, each handler
// called (a1 = 0 under the cursor, -1 otherwise) and the cursor moved with D-up/D-down over the
// selectable items. Returns the item whose handler asked for its page under the cursor, or 0;
// `starts` false ignores the handlers' results.
GuestAddr show_debug_list(uint8_t* rdram, recomp_context* ctx, GuestAddr table, const DebugListFormats& formats, int32_t& cursor,
                          bool starts);
// Calls a handler or page named by the game data; an address naming no translated function is
// skipped with one warning per address. `called` is false then.
int32_t call_debug_function(uint8_t* rdram, recomp_context* ctx, GuestAddr function, GuestAddr item, int32_t a1, bool& called);

}  // namespace game

extern "C" {
void func_8001AFA0(uint8_t* rdram, recomp_context* ctx);  // the debug menu loop
void func_8001C1F4(uint8_t* rdram, recomp_context* ctx);  // clear the layer's images
// Item handlers.
void func_8001CD4C(uint8_t* rdram, recomp_context* ctx);  // page on A
void func_8001CF0C(uint8_t* rdram, recomp_context* ctx);  // page on Start or A
void func_8001C2AC(uint8_t* rdram, recomp_context* ctx);  // area pair
void func_8001C5E0(uint8_t* rdram, recomp_context* ctx);  // event number
void func_8001C94C(uint8_t* rdram, recomp_context* ctx);  // event ids
void func_8001CBAC(uint8_t* rdram, recomp_context* ctx);  // heap line switch
void func_8001CC7C(uint8_t* rdram, recomp_context* ctx);  // debug mode switch
void func_8001CD9C(uint8_t* rdram, recomp_context* ctx);  // area re-entry switch
void func_8001CE54(uint8_t* rdram, recomp_context* ctx);  // text switch
void func_8001E980(uint8_t* rdram, recomp_context* ctx);  // VI mode
void func_8001EB14(uint8_t* rdram, recomp_context* ctx);  // gamma
void func_8001EBF8(uint8_t* rdram, recomp_context* ctx);  // gamma dither
void func_8001ECDC(uint8_t* rdram, recomp_context* ctx);  // divot
void func_8001EDC0(uint8_t* rdram, recomp_context* ctx);  // dither filter
void func_8001EE30(uint8_t* rdram, recomp_context* ctx);  // event flag
void func_8001F104(uint8_t* rdram, recomp_context* ctx);  // reaction key and money
// Pages.
void func_8001E654(uint8_t* rdram, recomp_context* ctx);  // sub-menu
void func_8001E348(uint8_t* rdram, recomp_context* ctx);  // parameter reset
void func_80020720(uint8_t* rdram, recomp_context* ctx);  // Controller Pak test
void func_8001DC00(uint8_t* rdram, recomp_context* ctx);  // area view test
void func_8001CF70(uint8_t* rdram, recomp_context* ctx);  // sprite chain test
void ObjectCheckDebugMenu(uint8_t* rdram, recomp_context* ctx);
void ObjectCheckDebugMenu_LoadSpriteHeader(uint8_t* rdram, recomp_context* ctx);
void ObjectCheckDebugMenu_Update(uint8_t* rdram, recomp_context* ctx);
void ObjectCheckDebugMenu_DrawUI(uint8_t* rdram, recomp_context* ctx);
void SoundDebugMenu(uint8_t* rdram, recomp_context* ctx);
void SoundDebugMenu_BGMTest(uint8_t* rdram, recomp_context* ctx);
void SoundDebugMenu_SfxTest(uint8_t* rdram, recomp_context* ctx);
void SoundDebugMenu_SfxOneShotTest(uint8_t* rdram, recomp_context* ctx);
}

// clang-format off
#define GAME_DEBUG_FUNCTION_LIST(X) \
    X(0x8001AFA0, func_8001AFA0) \
    X(0x8001C1F4, func_8001C1F4) \
    X(0x8001CD4C, func_8001CD4C) \
    X(0x8001CF0C, func_8001CF0C) \
    X(0x8001C2AC, func_8001C2AC) \
    X(0x8001C5E0, func_8001C5E0) \
    X(0x8001C94C, func_8001C94C) \
    X(0x8001CBAC, func_8001CBAC) \
    X(0x8001CC7C, func_8001CC7C) \
    X(0x8001CD9C, func_8001CD9C) \
    X(0x8001CE54, func_8001CE54) \
    X(0x8001E980, func_8001E980) \
    X(0x8001EB14, func_8001EB14) \
    X(0x8001EBF8, func_8001EBF8) \
    X(0x8001ECDC, func_8001ECDC) \
    X(0x8001EDC0, func_8001EDC0) \
    X(0x8001EE30, func_8001EE30) \
    X(0x8001F104, func_8001F104) \
    X(0x8001E654, func_8001E654) \
    X(0x8001E348, func_8001E348) \
    X(0x80020720, func_80020720) \
    X(0x8001DC00, func_8001DC00) \
    X(0x8001CF70, func_8001CF70)
// clang-format on

#endif
