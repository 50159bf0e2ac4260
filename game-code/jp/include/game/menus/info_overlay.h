// The status screen's information panel: the completion list seven items a page, with the two
// choices below it (next page, close), swung in and out with the screen's background layers.
// Also the pair table the character's moves ask.
#ifndef GAME_MENUS_INFO_OVERLAY_H
#define GAME_MENUS_INFO_OVERLAY_H

#include "game/graphics/gfx_objects.h"
#include "game/kit/guest.h"
#include "game/residents/text_sprites.h"
#include "recomp.h"

namespace game {

struct InfoOverlay {
    static constexpr uint32_t kSize = 952;
    static constexpr Field<uint16_t> flags{0x000};
    static constexpr Field<int16_t> page{0x002};
    static constexpr Field<int16_t> list_page{0x004};
    static constexpr SubRecord<GfxObject> highlight{0x008};
    static constexpr Field<int16_t> choice{0x168};
    static constexpr Field<int16_t> alpha_step{0x16A};
    static constexpr SubRecord<TextSprite> text{0x170};
    static constexpr Field<uint32_t> text_table{0x3A8};
    static constexpr Field<int16_t> item_count{0x3AC};
    static constexpr Field<uint16_t> directions{0x3AE};
    static constexpr Field<uint16_t> pressed{0x3B0};
};
static_assert(fits<InfoOverlay>(InfoOverlay::text) && fits<InfoOverlay>(InfoOverlay::pressed));

namespace info_overlay {
inline constexpr uint16_t kShowHighlight = 0x1, kClearAgain = 0x2;
inline constexpr int16_t kOpening = 0, kList = 1, kClosing = 2, kFinished = 3;
inline constexpr int16_t kRowsPerPage = 7;
inline constexpr uint32_t kTableWords = 28, kTableBytes = 4 * kTableWords;
inline constexpr uint32_t kTextBytes = 32;
inline constexpr uint32_t kNextLabel = 25, kCloseLabel = 26;
inline constexpr uint32_t kNameColour = 128, kNumberColour = 129;
inline constexpr uint16_t kNameRgba = 0x4A8B, kNumberRgba = 0x8457;
inline constexpr int32_t kSoundNext = 39, kSoundClose = 38;
}  // namespace info_overlay

inline constexpr Global<uint32_t> InfoOverlayPointer{0x801A8944};
// Two records of four s16 (x, y, width, height): choice 0, choice 1.
inline constexpr GuestAddr InfoChoiceRects = 0x800E4C3Cu;
// The text table in the event assets: words naming words that name the texts.
inline constexpr GuestAddr InfoTextTable = 0x80999818u;
inline constexpr GuestAddr kInfoNumberFormat = 0x800EF5E0u, kInfoTextFormat = 0x800EF5E8u;
// The panel's turn: scale divisors of the opening layout, the opening and the closing, and the
// closing's end.
inline constexpr Global<double> InfoOpenScale{0x800EF5F0}, InfoOpeningScale{0x800EF5F8}, InfoCloseLimit{0x800EF600},
    InfoClosingScale{0x800EF608};

// {u16 first, u16 second} entries; a first half of 0xFFFF ends the table.
inline constexpr GuestAddr PairTable = 0x800E4C50u;
inline constexpr uint16_t kPairTableEnd = 0xFFFF;

}  // namespace game

extern "C" {
void func_8008CE90(uint8_t* rdram, recomp_context* ctx);  // overlay init
void func_8008D0CC(uint8_t* rdram, recomp_context* ctx);  // overlay frame
void func_8008D23C(uint8_t* rdram, recomp_context* ctx);  // overlay teardown
void func_8008D29C(uint8_t* rdram, recomp_context* ctx);  // page layout
void func_8008D45C(uint8_t* rdram, recomp_context* ctx);  // opening
void func_8008D728(uint8_t* rdram, recomp_context* ctx);  // list
void func_8008D9E4(uint8_t* rdram, recomp_context* ctx);  // closing
void func_8008DB7C(uint8_t* rdram, recomp_context* ctx);  // text drawing
void func_8008DD40(uint8_t* rdram, recomp_context* ctx);  // load the text table
void func_8008DE78(uint8_t* rdram, recomp_context* ctx);  // print one text
void func_8008DEC8(uint8_t* rdram, recomp_context* ctx);  // read one text
void func_8008DFA8(uint8_t* rdram, recomp_context* ctx);  // place the highlight
void func_8008E0A8(uint8_t* rdram, recomp_context* ctx);  // pulse the highlight
void func_8008E184(uint8_t* rdram, recomp_context* ctx);  // clear the textures
void func_8008E2E0(uint8_t* rdram, recomp_context* ctx);  // highlight object set-up
void func_8008E358(uint8_t* rdram, recomp_context* ctx);  // palette entries
void func_8008E380(uint8_t* rdram, recomp_context* ctx);  // input latch
void func_8008E510(uint8_t* rdram, recomp_context* ctx);  // pair table lookup
}

// clang-format off
#define GAME_INFO_OVERLAY_FUNCTION_LIST(X) \
    X(0x8008CE90, func_8008CE90) \
    X(0x8008D0CC, func_8008D0CC) \
    X(0x8008D23C, func_8008D23C) \
    X(0x8008D29C, func_8008D29C) \
    X(0x8008D45C, func_8008D45C) \
    X(0x8008D728, func_8008D728) \
    X(0x8008D9E4, func_8008D9E4) \
    X(0x8008DB7C, func_8008DB7C) \
    X(0x8008DD40, func_8008DD40) \
    X(0x8008DE78, func_8008DE78) \
    X(0x8008DEC8, func_8008DEC8) \
    X(0x8008DFA8, func_8008DFA8) \
    X(0x8008E0A8, func_8008E0A8) \
    X(0x8008E184, func_8008E184) \
    X(0x8008E2E0, func_8008E2E0) \
    X(0x8008E358, func_8008E358) \
    X(0x8008E380, func_8008E380) \
    X(0x8008E510, func_8008E510)
// clang-format on

#endif
