// The text console every screen prints through: a cursor, a cell size, the target pixel buffer
// and its size, a 256-colour palette and a word of flags, all in guest memory, with the setters
// the screens call and the printf and sprintf entry points.
#ifndef GAME_TEXT_CONSOLE_H
#define GAME_TEXT_CONSOLE_H

#include "game/kit/guest.h"

namespace game {

inline constexpr Global<int32_t> TextCursorX{0x80156B98};
inline constexpr Global<int32_t> TextCursorY{0x80156BA0};
inline constexpr Global<int32_t> TextTabWidth{0x80156BA8};  // tab stop distance in cells
// Two words every reset sets to 2 and the state snapshots carry; nothing draws with them.
inline constexpr Global<int32_t> TextSpareA{0x80156BC0};
inline constexpr Global<int32_t> TextSpareB{0x80156C08};
inline constexpr Global<int32_t> TextRowBias{0x80156C14};  // added to every pixel index
inline constexpr Global<int32_t> TextCellWidth{0x801561CC};
inline constexpr Global<int32_t> TextCellHeight{0x801561D4};
inline constexpr Global<int32_t> TextAltColorIndex{0x8015B320};  // clear glyph bits
inline constexpr Global<int32_t> TextColorIndex{0x8015B328};     // set glyph bits
inline constexpr Global<int32_t> TextGradientBase{0x8015B330};
inline constexpr Global<uint16_t> TextFlags{0x8015B338};
inline constexpr Global<float> TextAreaWidth{0x8015B344};   // also the line stride of the target
inline constexpr Global<float> TextAreaHeight{0x8015BACC};
inline constexpr Global<float> TextRowStrideX{0x8015BAF0};  // pixels between two glyph rows
inline constexpr Global<float> TextRowStrideY{0x8015BB28};
inline constexpr Global<uint32_t> TextTargetBuffer{0x8015BB44};
inline constexpr GlobalArray<uint16_t, 256> TextPalette{0x8015BB48};  // 5-5-5-1, bit 0 opaque

// TextFlags bits.
inline constexpr uint16_t kTextGradientOnBackground = 0x0001;
inline constexpr uint16_t kTextGradient = 0x0002;
inline constexpr uint16_t kTextSecondFont = 0x0008;
inline constexpr uint16_t kTextFont10 = 0x0010;
inline constexpr uint16_t kTextFont12x14 = 0x0020;
inline constexpr uint16_t kTextFont16 = 0x0040;
inline constexpr uint16_t kTextReveal = 0x0080;
inline constexpr uint16_t kTextDouble = 0x0100;
inline constexpr uint16_t kTextFont6x12 = 0x0200;
inline constexpr uint16_t kText8BitTarget = 0x0400;
inline constexpr uint16_t kTextKeepCell = 0x0800;

// printf's text buffer, and the bound of a sprintf whose destination is not a heap block.
inline constexpr uint32_t kPrintBufferSize = 1024;

}  // namespace game

extern "C" {
void func_8008E5A0(uint8_t* rdram, recomp_context* ctx);  // first-time set-up (variables, speed)
void func_8008E630(uint8_t* rdram, recomp_context* ctx);  // text system initialisation
void func_8008EAA8(uint8_t* rdram, recomp_context* ctx);  // cursor by cell
void func_8008EC8C(uint8_t* rdram, recomp_context* ctx);  // area size (f12, f14)
void func_8008ECAC(uint8_t* rdram, recomp_context* ctx);  // row stride (f12, f14)
void Sys_SwapFrameBuffer(uint8_t* rdram, recomp_context* ctx);
void func_80090728(uint8_t* rdram, recomp_context* ctx);  // set TextFlags bits
void func_80090754(uint8_t* rdram, recomp_context* ctx);  // clear TextFlags bits
void func_800906F8(uint8_t* rdram, recomp_context* ctx);  // set a palette entry
void func_80090A38(uint8_t* rdram, recomp_context* ctx);  // copy palette entries out
void func_8008ECE4(uint8_t* rdram, recomp_context* ctx);  // printf to the screen
void func_8008ED4C(uint8_t* rdram, recomp_context* ctx);  // sprintf
}

#endif
