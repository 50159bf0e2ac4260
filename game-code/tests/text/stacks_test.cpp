/*
 * Checks how the text state is saved and restored. func_80096474 pushes a packed 62-byte frame of
 * the text globals and func_800967D8 pops it, while func_800962B0 and func_80096374 load and save
 * a 60-byte record. Speed and colour have small stacks of their own, with a base value, up to 31
 * saved ones and a toggle per number that flips on pushes and pops. The tests fill these stacks
 * past their ends, damage the top pointer and pass numbers outside the tables to confirm that such
 * calls leave memory unchanged.
 */
#include "text/test_support.h"

using namespace game;
using game::testing::TextTest;

namespace {

using TextStacksTest = TextTest;

// Gives the fields byte patterns that differ from one another, so a swapped, shifted or wrongly
// sized field shows up in a byte comparison. The two palette entries use the same indices as the
// colour fields, because a frame stores the colours those indices point to.
void set_distinct_state(uint8_t* rdram) {
    TextCursorX(rdram) = 0x01020304;
    TextCursorY(rdram) = 0x05060708;
    TextTabWidth(rdram) = 0x090A0B0C;
    TextSpareA(rdram) = 0x0D0E0F10;
    TextSpareB(rdram) = 0x11121314;
    TextRowBias(rdram) = 0x15161718;
    TextAltColorIndex(rdram) = 0x21;
    TextColorIndex(rdram) = 0x22;
    TextGradientBase(rdram) = 0x191A1B1C;
    TextFlags(rdram) = 0x1D1E;
    TextAreaWidth(rdram) = 1.0f;   // 3F800000
    TextAreaHeight(rdram) = 2.0f;  // 40000000
    TextRowStrideX(rdram) = -1.0f;  // BF800000
    TextRowStrideY(rdram) = 0.5f;  // 3F000000
    TextTargetBuffer(rdram) = 0x80212223u;
    TextPalette(rdram, 0x22) = 0xA1A2;
    TextPalette(rdram, 0x21) = 0xB1B2;
}

TEST_F(TextStacksTest, FrameLayoutByteForByte) {
    set_distinct_state(rdram);
    EXPECT_EQ(run(func_80096474), 0);
    // The size adds up from the rows below: 4 bytes of colours, 8 of cursor, 16 for tab width,
    // spares and row bias, 8 of indices, 6 for gradient and flags, 16 of floats and 4 of target
    // address make 62.
    EXPECT_EQ(TextStateStackTop(rdram).get(), kTextStateStackBase + 62);
    const std::vector<uint8_t> expected = {
        0xA1, 0xA2, 0xB1, 0xB2,                          // palette[colour], palette[background]
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // cursor
        0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
        0x00, 0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x22,  // background, colour
        0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,              // gradient, flags
        0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00,
        0x80, 0x21, 0x22, 0x23,
    };
    ASSERT_EQ(expected.size(), 62u);
    EXPECT_EQ(peek_bytes(kTextStateStackBase, 62), expected);
    // A second frame starts at an odd-aligned address and still round-trips.
    EXPECT_EQ(run(func_80096474), 0);
    // Frames are packed back to back without padding, so the second one starts exactly 62 bytes
    // after the first.
    EXPECT_EQ(peek_bytes(kTextStateStackBase + 62, 62), expected);
}

TEST_F(TextStacksTest, PopRestoresEveryGlobalAndThePaletteThroughTheRestoredIndices) {
    set_distinct_state(rdram);
    // Taken before the push as the reference for the whole block of globals, which the pop must
    // bring back byte for byte.
    const std::vector<uint8_t> globals = peek_bytes(0x80156B98, 0x80 + 4);
    EXPECT_EQ(run(func_80096474), 0);
    run(func_8008E630);  // everything changes, the stack is emptied by it...
    // Initialisation moves the top pointer back but leaves the frame's bytes in place, so setting
    // the pointer is enough to make the frame poppable again.
    TextStateStackTop(rdram) = kTextStateStackBase + 62;  // ...so put the frame back on
    // A different index is active when the pop starts. If the saved colours were written before
    // the indices are restored, 0xA1A2 would land in entry 0x40 instead of 0x22.
    TextColorIndex(rdram) = 0x40;
    TextPalette(rdram, 0x22) = 0x0101;
    TextPalette(rdram, 0x40) = 0x0202;
    TextCellWidth(rdram) = 77;
    EXPECT_EQ(run(func_800967D8), 0);
    EXPECT_EQ(peek_bytes(0x80156B98, 0x80 + 4), globals);
    EXPECT_EQ(TextColorIndex(rdram).get(), 0x22);
    EXPECT_EQ(TextPalette(rdram, 0x22).get(), 0xA1A2);  // through the restored index
    EXPECT_EQ(TextPalette(rdram, 0x21).get(), 0xB1B2);
    EXPECT_EQ(TextPalette(rdram, 0x40).get(), 0x0202);  // the index in use at the pop is left alone
    EXPECT_EQ(TextCellWidth(rdram).get(), 77);          // not part of a frame
    EXPECT_EQ(TextFlags(rdram).get(), 0x1D1E);
    EXPECT_EQ(TextTargetBuffer(rdram).get(), 0x80212223u);
    EXPECT_EQ(TextStateStackTop(rdram).get(), kTextStateStackBase);
}

TEST_F(TextStacksTest, HoldsOneHundredAndTwentyNineFrames) {
    for (int i = 0; i < 129; ++i) {
        // The loop number marks the frame, so the pops below can prove that frames come back in
        // reverse order and intact.
        TextCursorX(rdram) = i;
        ASSERT_EQ(run(func_80096474), 0) << i;
    }
    EXPECT_EQ(TextStateStackTop(rdram).get(), kTextStateStackBase + 129 * 62);
    const auto beyond = peek_bytes(kTextStateStackBase + 129 * 62, 8);
    // A push on a full stack reports -1 and changes neither the top pointer nor the bytes behind
    // the last frame.
    EXPECT_EQ(run(func_80096474), -1);
    EXPECT_EQ(TextStateStackTop(rdram).get(), kTextStateStackBase + 129 * 62);
    EXPECT_EQ(peek_bytes(kTextStateStackBase + 129 * 62, 8), beyond);
    for (int i = 128; i >= 0; --i) {
        ASSERT_EQ(run(func_800967D8), 0) << i;
        EXPECT_EQ(TextCursorX(rdram).get(), i);
    }
    // Popping an empty stack also returns -1, and the cursor keeps the 0 restored from the last
    // real frame.
    EXPECT_EQ(run(func_800967D8), -1);
    EXPECT_EQ(TextCursorX(rdram).get(), 0);
}

TEST_F(TextStacksTest, DamagedTopWordIsRefused) {
    // Being near the stack is not enough for a top value: base + 61 lies between two frames, and
    // base - 62 is a whole frame away but below the base. Push and pop both refuse, and neither
    // repairs the pointer.
    for (uint32_t top : {0u, kTextStateStackBase + 61, kTextStateStackBase - 62, 0x8015F800u + 62}) {
        TextStateStackTop(rdram) = top;
        EXPECT_EQ(run(func_80096474), -1) << std::hex << top;
        EXPECT_EQ(run(func_800967D8), -1) << std::hex << top;
        EXPECT_EQ(TextStateStackTop(rdram).get(), top);
    }
}

TEST_F(TextStacksTest, RecordLoadAndSaveCopyEveryFieldButTheReservedHalfword) {
    const uint32_t a = kText, b = kText + 0x100;
    std::vector<uint8_t> record(60);
    // Bytes run from 0x40 to 0x7B without repeating, so a field copied to the wrong offset cannot
    // go unnoticed.
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(0x40 + i);
    poke_bytes(a, record);
    recomp::guest::fill_guest(rdram, b, 0xEE, 60);
    run(func_800962B0, {a});
    run(func_80096374, {b});
    std::vector<uint8_t> expected = record;
    // The save skips these two bytes, so they still hold the 0xEE filling of the destination
    // instead of 0x66 and 0x67.
    expected[0x26] = expected[0x27] = 0xEE;
    EXPECT_EQ(peek_bytes(b, 60), expected);
    // The target address is the last field, at offset 0x38, where the pattern reads 78 79 7A 7B.
    EXPECT_EQ(TextTargetBuffer(rdram).get(), 0x78797A7Bu);
}

TEST_F(TextStacksTest, SpeedStackHoldsTheBaseAndThirtyOne) {
    // A push saves the index that was active before it: the first stores 4, the last stores 40,
    // and 41 becomes active. Together with the base that fills 32 halfwords, so the top sits 31 *
    // 2 = 62 bytes in.
    for (uint32_t i = 1; i <= 31; ++i) run(func_80090C94, {10u + i});
    EXPECT_EQ(TextSpeedStackTop(rdram).get(), TextSpeedStack.addr + 62);
    EXPECT_EQ(TextSpeedIndex(rdram).get(), 41);
    run(func_80090C94, {100u});  // the 32nd push replaces the 31st saved value (40)
    EXPECT_EQ(TextSpeedStackTop(rdram).get(), TextSpeedStack.addr + 62);
    EXPECT_EQ(TextSpeedIndex(rdram).get(), 100);
    EXPECT_EQ(TextSpeedToggles(rdram, 100).get(), 1);
    std::vector<uint16_t> popped;
    // Two more pops than there are saved values. The last two find just the base and keep
    // returning it instead of moving below it.
    for (int i = 0; i < 33; ++i) {
        run(func_80090D34, {100u});
        popped.push_back(TextSpeedIndex(rdram));
    }
    // 41 comes first because the extra push put it over 40, which is lost. After 39 down to 11
    // comes the 4 saved by the first push, and then the base value 4 twice.
    std::vector<uint16_t> expected = {41};
    for (uint16_t v = 39; v >= 11; --v) expected.push_back(v);
    expected.insert(expected.end(), {4, 4, 4});
    EXPECT_EQ(popped, expected);
    EXPECT_EQ(TextSpeedToggles(rdram, 100).get(), 0);  // 34 flips

    // A pop on the base alone: the base value, one flip.
    run(func_80090DC0);
    run(func_80090D34, {5u});
    EXPECT_EQ(TextSpeedIndex(rdram).get(), 4);
    EXPECT_EQ(TextSpeedToggles(rdram, 5).get(), 1);
}

TEST_F(TextStacksTest, ColourStackTableAndResets) {
    // This call sets the colour through the table without using the stack: number 2 becomes 0xF2.
    // The push that follows saves that value in slot 1.
    run(func_80096198, {2u});
    EXPECT_EQ(TextColorIndex(rdram).get(), 0xF2);
    run(func_800960E8, {5u});
    EXPECT_EQ(TextColorIndex(rdram).get(), 0xF5);
    EXPECT_EQ(TextColorToggles(rdram, 5).get(), 1);
    EXPECT_EQ(TextColorStack(rdram, 1).get(), 0xF2);
    run(func_800961C4, {5u});
    EXPECT_EQ(TextColorIndex(rdram).get(), 0xF2);
    EXPECT_EQ(TextColorToggles(rdram, 5).get(), 0);
    EXPECT_EQ(TextColorStackTop(rdram).get(), TextColorStack.addr);
    // Forty pushes exceed the 31 slots above the base, so the top must stop at offset 62 as the
    // speed stack's does.
    for (uint32_t i = 0; i < 40; ++i) run(func_800960E8, {i % 8});
    EXPECT_EQ(TextColorStackTop(rdram).get(), TextColorStack.addr + 62);
    run(func_80096250);
    EXPECT_EQ(TextColorStackTop(rdram).get(), TextColorStack.addr);
    EXPECT_EQ(TextColorIndex(rdram).get(), 0xFF);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(TextColorToggles(rdram, i).get(), 0);

    // Numbers past the tables change nothing, in the functions themselves.
    const auto before = peek_bytes(0x8015BB30, 0x1CB0);
    const unsigned long warnings = warning_count();
    for (uint32_t n : {256u, 0xFFFFu}) {
        run(func_80096198, {n});
        run(func_800960E8, {n});
        run(func_800961C4, {n});
    }
    for (uint32_t n : {128u, 255u, 0xFFFFu}) {
        run(func_80090C94, {n});
        run(func_80090D34, {n});
    }
    EXPECT_EQ(peek_bytes(0x8015BB30, 0x1CB0), before);
    // Two numbers through three colour functions and three numbers through two speed functions
    // make 6 + 6 = 12 refused calls, with one warning each.
    EXPECT_EQ(warning_count(), warnings + 12);
}

TEST_F(TextStacksTest, TextBoxReset) {
    run(func_80090C94, {3u});
    run(func_800960E8, {1u});
    TextFlags(rdram) = kTextDouble | kTextFont12x14;
    // Differs from the starting index of 4, so the checks can tell that the reset takes its speed
    // from this word and also writes it to the base of the stack.
    TextDefaultSpeedIndex(rdram) = 5;
    run(func_8009600C);
    EXPECT_EQ(TextColorStackTop(rdram).get(), TextColorStack.addr);
    EXPECT_EQ(TextSpeedStackTop(rdram).get(), TextSpeedStack.addr);
    EXPECT_EQ(TextColorIndex(rdram).get(), 0xFF);
    EXPECT_EQ(TextSpeedIndex(rdram).get(), 5);
    EXPECT_EQ(TextColorStack(rdram, 0).get(), 0xFF);
    EXPECT_EQ(TextSpeedStack(rdram, 0).get(), 5);
    EXPECT_EQ(TextRevealTimer(rdram).get(), 0.0f);
    EXPECT_EQ(TextSpeedToggles(rdram, 3).get(), 0);
    EXPECT_EQ(TextColorToggles(rdram, 1).get(), 1);  // the colour toggles are the colour reset's
    // The reset clears the double-size bit and keeps the font selection.
    EXPECT_EQ(TextFlags(rdram).get(), kTextFont12x14);
}

}  // namespace
