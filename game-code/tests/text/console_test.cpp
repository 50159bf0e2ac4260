/*
 * Calls the console's routines through run() on emulated memory and checks the globals they leave
 * behind: starting values, the cursor grid, the setters and printf. The fixture hands over a
 * console that is already initialised, which is why the first test can read values without calling
 * anything. Flags select the font cell, the cell turns a column and row into a pixel position, and
 * printf draws from that position and moves it on.
 */
#include "text/test_support.h"

using namespace game;
using game::testing::TextTest;

namespace {

using TextConsoleTest = TextTest;

TEST_F(TextConsoleTest, InitialisationValues) {
    EXPECT_EQ(TextTabWidth(rdram).get(), 8);
    EXPECT_EQ(TextColorIndex(rdram).get(), 0xFF);
    EXPECT_EQ(TextAltColorIndex(rdram).get(), 0);
    EXPECT_EQ(TextGradientBase(rdram).get(), 8);
    EXPECT_EQ(TextSpareA(rdram).get(), 2);
    EXPECT_EQ(TextSpareB(rdram).get(), 2);
    EXPECT_EQ(TextPalette(rdram, 0).get(), 0x0000);
    EXPECT_EQ(TextPalette(rdram, 16).get(), 0x0001);
    EXPECT_EQ(TextPalette(rdram, 0xF1).get(), 0x6FFF);
    EXPECT_EQ(TextPalette(rdram, 0xFF).get(), 0xFFFF);
    EXPECT_EQ(TextColorTable(rdram, 0).get(), 0xF0);
    EXPECT_EQ(TextColorTable(rdram, 7).get(), 0xF7);
    const int16_t delays[] = {0, 2, 4, 8, 0};
    for (uint32_t i = 2; i <= 6; ++i) EXPECT_EQ(TextSpeedTable(rdram, i).get(), delays[i - 2]);
    // Index 4 picks the delay of 4 checked just above (delays[4 - 2]), and the reveal timer below
    // starts at the same 4.0.
    EXPECT_EQ(TextSpeedIndex(rdram).get(), 4);
    EXPECT_EQ(TextSpeedStack(rdram, 0).get(), 4);
    EXPECT_EQ(TextColorStack(rdram, 0).get(), 0xFF);
    EXPECT_EQ(TextRevealTimer(rdram).get(), 4.0f);
    EXPECT_EQ(TextStateStackTop(rdram).get(), kTextStateStackBase);
    EXPECT_EQ(TextVariableTable(rdram, 200)[TextVariable::length].get(), 1);
}

TEST_F(TextConsoleTest, SecondInitialisationKeepsTheFontWords) {
    EXPECT_EQ(FontData8x8(rdram).get(), kImageFont8x8);
    EXPECT_EQ(FontData8x8Second(rdram).get(), kImageFont8x8Second);
    EXPECT_EQ(FontData10x10(rdram).get(), kImageFont10x10);
    EXPECT_EQ(peek<uint32_t>(0x8015F808), 1u);
    // The values written here differ from the starting ones, so the second run shows which words
    // it rewrites: the font word must keep its new address, while the cursor, the palette entry
    // and the flags go back.
    FontData8x8(rdram) = 0x80123450u;
    TextCursorX(rdram) = 99;
    TextPalette(rdram, 3) = 0x1234;
    TextFlags(rdram) = 0x0444;
    run(func_8008E630);
    EXPECT_EQ(FontData8x8(rdram).get(), 0x80123450u);
    EXPECT_EQ(peek<uint32_t>(0x8015F808), 1u);
    EXPECT_EQ(TextCursorX(rdram).get(), 0);
    EXPECT_EQ(TextPalette(rdram, 3).get(), 0x07FF);
    EXPECT_EQ(TextFlags(rdram).get(), 0);
}

TEST_F(TextConsoleTest, CursorGridAndWrapping) {
    // A position is the column or row times the cell size, and the column wraps before the row
    // does. Column 40 of row 29 gives x = 320, which moves to column 0 of row 30; y = 240 then
    // wraps as well, so the result is 0,0.
    struct Case {
        uint16_t flags;
        int32_t column, row;
        int32_t x, y, cell_w, cell_h;
    } cases[] = {
        {0, 39, 0, 312, 0, 8, 8},             // the last column fits
        {0, 40, 0, 0, 8, 8, 8},               // the cell would end past 320
        {0, 0, 30, 0, 0, 8, 8},               // row 30 of a 240-pixel area wraps to the top
        {0, 40, 29, 0, 0, 8, 8},              // both wraps at once
        {kTextFont10, 2, 1, 24, 10, 12, 10},  // a 12-pixel grid for the 10x10 font
        {kTextFont16, 19, 14, 304, 224, 16, 16},
        {kTextFont12x14, 3, 2, 36, 28, 12, 14},
        {kTextFont12x14 | kTextDouble, 3, 2, 36, 28, 12, 14},  // placing ignores the double size
        {kTextFont6x12, 53, 19, 0, 0, 6, 12},    // 318 + 6 > 320, and 240 + 12 > 240
        {kTextFont16 | kTextFont10 | kTextFont6x12, 1, 1, 16, 16, 16, 16},  // first match
    };
    for (const Case& c : cases) {
        // Assigned whole, because func_80090728 adds bits to those already set and the font bits
        // of earlier cases would pile up and change the match.
        TextFlags(rdram) = c.flags;
        run(func_8008EAA8, {c.column, c.row});
        EXPECT_EQ(TextCursorX(rdram).get(), c.x) << c.flags << " " << c.column << "," << c.row;
        EXPECT_EQ(TextCursorY(rdram).get(), c.y) << c.flags << " " << c.column << "," << c.row;
        EXPECT_EQ(TextCellWidth(rdram).get(), c.cell_w);
        EXPECT_EQ(TextCellHeight(rdram).get(), c.cell_h);
    }
}

TEST_F(TextConsoleTest, SettersAndThePaletteBound) {
    run(func_8008EC8C, {64.0f, 32.5f});
    EXPECT_EQ(TextAreaWidth(rdram).get(), 64.0f);
    EXPECT_EQ(TextAreaHeight(rdram).get(), 32.5f);
    run(func_8008ECAC, {128.0f, 7.0f});
    EXPECT_EQ(TextRowStrideX(rdram).get(), 128.0f);
    EXPECT_EQ(TextRowStrideY(rdram).get(), 7.0f);
    run(func_80090728, {0x0480u});
    run(func_80090728, {0x0001u});
    run(func_80090754, {0x0400u});
    // The two set calls combine to 0x0481, and clearing 0x0400 leaves 0x0081: setting keeps
    // earlier bits and clearing touches just the bits passed.
    EXPECT_EQ(TextFlags(rdram).get(), 0x0081);
    run(Sys_SwapFrameBuffer, {0x80201234u});
    EXPECT_EQ(TextTargetBuffer(rdram).get(), 0x80201234u);

    run(func_800906F8, {255u, 0xABCDu});
    EXPECT_EQ(TextPalette(rdram, 255).get(), 0xABCD);
    // Past the palette: nothing changes, not even the colour table that follows it.
    const auto table_before = peek_bytes(TextColorTable.addr, 16);
    const unsigned long warnings = warning_count();
    // 256 is the first index past the last entry, 255. Each refused call must add one warning,
    // hence the + 2 below.
    run(func_800906F8, {256u, 0x5555u});
    run(func_800906F8, {0xFFFFu, 0x5555u});
    EXPECT_EQ(peek_bytes(TextColorTable.addr, 16), table_before);
    EXPECT_EQ(warning_count(), warnings + 2);

    // The palette copy: the first count entries, two bytes each.
    recomp::guest::fill_guest(rdram, kText, 0xEE, 64);
    run(func_80090A38, {kText, 3u});
    // Three entries fill six bytes, high byte first: 0x0000, 0x6FFF, 0x07C1. The two trailing 0xEE
    // bytes show that the copy stopped at the count.
    EXPECT_EQ(peek_bytes(kText, 8), (std::vector<uint8_t>{0x00, 0x00, 0x6F, 0xFF, 0x07, 0xC1, 0xEE, 0xEE}));
}

TEST_F(TextConsoleTest, PrintfDrawsAtTheCursorAndLeavesItWhereTheTextEnded) {
    put_text("Hi %d!", kText + 0x100);
    run(func_8008EAA8, {2, 3});
    // The return value counts what was drawn after formatting, not the format's own length: "Hi
    // 42!" has six characters, and six 8-pixel cells take x from 16 to 64.
    EXPECT_EQ(run(func_8008ECE4, {kText + 0x100, 42u}), 6);
    EXPECT_EQ(TextCursorX(rdram).get(), 16 + 6 * 8);
    EXPECT_EQ(TextCursorY(rdram).get(), 24);
    // 'H' landed: its frame's left side is set in every inner row.
    for (uint32_t y = 25; y < 31; ++y) EXPECT_EQ(pixel(16, y), 0xFFFF) << y;
    // Values past a3 come from the caller's stack words.
    put_text("%d%d%d%d%d", kText + 0x100);
    run(func_8008EAA8, {0, 10});
    EXPECT_EQ(run(func_8008ECE4, {kText + 0x100, 1u, 2u, 3u, 4u, 5u}), 5);
}

TEST_F(TextConsoleTest, PrintfUnderTimedRevealStopsAtTheFirstWaitingGlyph) {
    run(func_80090728, {uint32_t{kTextReveal}});
    // An expired timer lets the first glyph out at once; with the starting value of 4 this call
    // would draw nothing.
    TextRevealTimer(rdram) = 0.0f;
    put_text("ABC", kText + 0x100);
    EXPECT_EQ(run(func_8008ECE4, {kText + 0x100}), 1);
    EXPECT_EQ(TextCursorX(rdram).get(), 8);
    EXPECT_EQ(TextRevealTimer(rdram).get(), 3.0f);  // reloaded with 4, lowered once by FrameStep
    // The rest of the buffer is dropped: the next print starts its own text.
    EXPECT_EQ(run(func_8008ECE4, {kText + 0x100}), 0);
    EXPECT_EQ(TextCursorX(rdram).get(), 8);
}

}  // namespace
