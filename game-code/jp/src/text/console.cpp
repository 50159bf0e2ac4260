/*
 * Sets up and changes the text state kept in guest memory: cursor, area, fonts, flags, palette,
 * and the colour and speed stacks. func_8008E5A0 has to run before func_8008E630, which copies the
 * default speed index that it stores. The print entry points lay the caller's register arguments
 * out next to its stack arguments, let format_text expand the format, and then either pass the
 * result to func_80090E58 or leave it in the caller's buffer.
 */
#include "game/text/console.h"

#include "game/system/boot.h"
#include "game/text/glyph_raster.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/system/sysmem.h"
#include "game/text/format.h"
#include "game/text/renderer.h"
#include "game/text/stacks.h"

using namespace game;

namespace {

// Entries 1-15 of every sub-palette; entry 0 is clear in sub-palette 0 and opaque black in the rest.
constexpr uint16_t kSubPalette[15] = {0x6FFF, 0x07C1, 0x07FF, 0xF801, 0xF83F, 0xFFC1, 0xFFFF, 0x7BDF,
                                      0x001F, 0x03C1, 0x03DF, 0x7801, 0x781F, 0x7BC1, 0xFFFF};
// Pairs of table index and delay; entries 0 and 1 of the speed table are not written from here.
constexpr int16_t kSpeedDelays[][2] = {{2, 0}, {3, 2}, {4, 4}, {5, 8}, {6, 0}};
constexpr int32_t kFirstTableColour = 0xF0;  // the first eight colours of sub-palette 15
constexpr float kScreenWidth = 320.0f, kScreenHeight = 240.0f;

struct Cell {
    int32_t width, height;
};

// The grid cursor placement works on: the 10x10 font sits on a 12-pixel grid.
Cell cursor_grid(uint16_t flags) {
    // The first matching flag wins, so with several font flags set the order of these tests
    // decides; with none the grid is 8x8.
    if ((flags & kTextFont16) != 0) return {16, 16};
    if ((flags & kTextFont10) != 0) return {12, 10};
    if ((flags & kTextFont12x14) != 0) return {12, 14};
    if ((flags & kTextFont6x12) != 0) return {6, 12};
    return {8, 8};
}

// Stores the caller's a0-a3 in its argument slots, so that the words from the first one on
// lie in memory in order, followed by the caller's stack arguments.
void home_arguments(uint8_t* rdram, const recomp_context* ctx) {
    // The MIPS calling convention reserves these 16 bytes for the callee, and the fifth argument
    // follows at sp + 16.
    const GuestAddr home = sp(ctx);
    store<uint32_t>(rdram, home, a0(ctx));
    store<uint32_t>(rdram, home + 4, a1(ctx));
    store<uint32_t>(rdram, home + 8, a2(ctx));
    store<uint32_t>(rdram, home + 12, a3(ctx));
}

}  // namespace

extern "C" {

void func_8008E5A0(uint8_t* rdram, recomp_context*) {
    for (uint32_t i = 0; i < TextVariableTable.kCount; ++i) {
        const View<TextVariable> v = TextVariableTable(rdram, i);
        v[TextVariable::text] = 0u;
        v[TextVariable::number_address] = 0u;
        v[TextVariable::length] = 1;
        v[TextVariable::mode] = kVariableEmpty;
    }
    TextDefaultSpeedIndex(rdram) = 4;
}

void func_8008E630(uint8_t* rdram, recomp_context*) {
    TextCursorX(rdram) = 0;
    TextCursorY(rdram) = 0;
    TextTabWidth(rdram) = 8;
    for (uint32_t sub = 0; sub < 16; ++sub) {
        TextPalette(rdram, 16 * sub) = static_cast<uint16_t>(sub == 0 ? 0x0000 : 0x0001);
        for (uint32_t i = 1; i < 16; ++i) TextPalette(rdram, 16 * sub + i) = kSubPalette[i - 1];
    }
    TextAltColorIndex(rdram) = 0;
    TextColorIndex(rdram) = 0xFF;
    TextGradientBase(rdram) = 8;
    TextFlags(rdram) = 0;
    TextSpareA(rdram) = 2;
    TextSpareB(rdram) = 2;
    TextAreaWidth(rdram) = kScreenWidth;
    TextAreaHeight(rdram) = kScreenHeight;
    TextRowStrideX(rdram) = kScreenWidth;
    TextRowStrideY(rdram) = kScreenHeight;

    for (int32_t i = 0; i < 8; ++i) TextColorTable(rdram, static_cast<uint32_t>(i)) = kFirstTableColour + i;
    for (const auto& [index, delay] : kSpeedDelays) TextSpeedTable(rdram, static_cast<uint32_t>(index)) = delay;
    // The stack top points at an entry that receives the current colour at once; the speed stack
    // below is set up the same way.
    TextColorStackTop(rdram) = TextColorStack.addr;
    TextColorStack(rdram, 0) = static_cast<uint16_t>(TextColorIndex(rdram).get());
    TextSpeedIndex(rdram) = TextDefaultSpeedIndex(rdram).get();
    TextSpeedStackTop(rdram) = TextSpeedStack.addr;
    TextSpeedStack(rdram, 0) = TextSpeedIndex(rdram).get();
    // Read only after the speed table and the speed index have their values.
    TextRevealTimer(rdram) = static_cast<float>(current_speed_delay(rdram));
    TextStateStackTop(rdram) = kTextStateStackBase;

    // The image's fonts are set once; a later initialisation keeps what the game put there.
    if (TextSystemReady(rdram) == 0) {
        FontData8x8(rdram) = kImageFont8x8;
        FontData8x8Second(rdram) = kImageFont8x8Second;
        FontData10x10(rdram) = kImageFont10x10;
        TextSystemReady(rdram) = 1u;
    }
}

void func_8008EAA8(uint8_t* rdram, recomp_context* ctx) {
    const int32_t column = static_cast<int32_t>(a0(ctx)), row = static_cast<int32_t>(a1(ctx));
    const Cell cell = cursor_grid(TextFlags(rdram));
    TextCellWidth(rdram) = cell.width;
    TextCellHeight(rdram) = cell.height;
    int32_t x = wrap_mul(column, cell.width), y = wrap_mul(row, cell.height);
    // A cell must fit whole. With 8x8 cells and a width of 320, column 39 ends at 320 and stays;
    // column 40 would end at 328, so the cursor goes to the start of the next row.
    if (trunc_w(TextAreaWidth(rdram).get()) < wrap_add(x, cell.width)) {
        x = 0;
        y = wrap_add(y, cell.height);
    }
    // Checked after the wrap above, which may itself pass the bottom: with a height of 240, column
    // 40 of row 29 gives y 240, and 248 > 240 sends it to 0.
    if (trunc_w(TextAreaHeight(rdram).get()) < wrap_add(y, cell.height)) y = 0;
    TextCursorX(rdram) = x;
    TextCursorY(rdram) = y;
}

void func_8008EC8C(uint8_t* rdram, recomp_context* ctx) {
    TextAreaWidth(rdram) = f12(ctx);
    TextAreaHeight(rdram) = f14(ctx);
}

void func_8008ECAC(uint8_t* rdram, recomp_context* ctx) {
    TextRowStrideX(rdram) = f12(ctx);
    TextRowStrideY(rdram) = f14(ctx);
}

// Only stores the address; nothing is swapped here.
void Sys_SwapFrameBuffer(uint8_t* rdram, recomp_context* ctx) { TextTargetBuffer(rdram) = a0(ctx); }

void func_80090728(uint8_t* rdram, recomp_context* ctx) { TextFlags(rdram) |= static_cast<uint16_t>(a0(ctx)); }

void func_80090754(uint8_t* rdram, recomp_context* ctx) { TextFlags(rdram) &= static_cast<uint16_t>(~a0(ctx)); }

void func_800906F8(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = a0(ctx) & 0xFFFFu;
    if (index >= TextPalette.kCount) {
        warn("text palette index %u is past the palette; nothing set", index);
        return;
    }
    TextPalette(rdram, index) = static_cast<uint16_t>(a1(ctx));
}

void func_80090A38(uint8_t* rdram, recomp_context* ctx) {
    const int32_t count = static_cast<int32_t>(a1(ctx));
    // The count is in entries, not bytes: 16 colours copy 32 bytes, starting at entry 0.
    call(SysMem_Copy8, rdram, ctx, {a0(ctx), TextPalette.addr, wrap_mul(count, 2)});
}

void func_8008ECE4(uint8_t* rdram, recomp_context* ctx) {
    home_arguments(rdram, ctx);
    // The format sits in the a0 slot, so the values begin one word later. The address is taken
    // before the new frame is made.
    const GuestAddr format = a0(ctx), values = sp(ctx) + 4;
    StackFrame frame(ctx, 16 + kPrintBufferSize + 8);
    const GuestAddr buffer = frame.addr(16), text_word = frame.addr(16 + kPrintBufferSize);
    format_text(rdram, ctx, buffer, format, values, kPrintBufferSize);
    // func_80090E58 takes the address of a word that holds the text address, not the text address
    // itself.
    store<uint32_t>(rdram, text_word, buffer);
    set_v0(ctx, call(func_80090E58, rdram, ctx, {text_word}));
}

void func_8008ED4C(uint8_t* rdram, recomp_context* ctx) {
    home_arguments(rdram, ctx);
    // Two fixed arguments come first here, so the values start at the a2 slot.
    const GuestAddr dest = a0(ctx), format = a1(ctx), values = sp(ctx) + 8;
    format_text(rdram, ctx, dest, format, values, format_capacity(rdram, dest));
}

}  // extern "C"
