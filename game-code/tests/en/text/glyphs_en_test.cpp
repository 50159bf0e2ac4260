// The English image's glyph plotters and text cells, on a test font of its own: 8 columns a
// glyph, the advance from the width byte each record holds.
#include <vector>

#include "text/test_support.h"

using namespace game;
using game::testing::TextTest;

namespace {

constexpr uint32_t kFont10 = 0x80320000u, kFont12 = 0x80328000u;
constexpr int32_t kCode10 = 'A', kCode12 = 0x25B;
constexpr int32_t kInk = 0x21, kGround = 0x22;
constexpr uint16_t kInkColour = 0xF801, kGroundColour = 0x07C1;
constexpr int32_t kX0 = 4, kY0 = 2;

class EnglishGlyphTest : public TextTest {
protected:
    EnglishGlyphTest() {
        target(64, 40);
        TextPalette(rdram, kInk) = kInkColour;
        TextPalette(rdram, kGround) = kGroundColour;
        TextColorIndex(rdram) = kInk;
        TextAltColorIndex(rdram) = kGround;
        TextRowBias(rdram) = 0;
        FontData10x10(rdram) = kFont10;
        FontData12Row(rdram) = kFont12;
    }

    // Row bits (first byte of each row) differ by row; the second bytes of rows 1 on are all
    // set, which must never show.
    static uint8_t row_bits(uint32_t r) { return static_cast<uint8_t>(0xA5u ^ (r * 0x1Du)); }

    void write_record(uint32_t record, uint32_t rows, uint8_t width) {
        for (uint32_t r = 0; r < rows; ++r) {
            poke<uint8_t>(record + 2 * r, row_bits(r));
            poke<uint8_t>(record + 2 * r + 1, r == 0 ? width : 0xFF);
        }
    }
    uint32_t record10(int32_t code) const { return kFont10 + 32u * static_cast<uint32_t>(code) - 0x400u; }
    uint32_t record12(int32_t code) const { return kFont12 + 24u * static_cast<uint32_t>(code) - 0x1200u; }

    void at(int32_t x, int32_t y) {
        TextCursorX(rdram) = x;
        TextCursorY(rdram) = y;
    }
    recomp_func_t* fn(uint32_t vram) { return get_function(static_cast<int32_t>(vram)); }

    // The picture a glyph of `rows` rows leaves at (kX0, kY0), each pixel `scale` wide.
    void expect_glyph(uint32_t rows, uint32_t scale, const char* what) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                uint16_t want = 0;
                const int32_t gx = (static_cast<int32_t>(x) - kX0), gy = (static_cast<int32_t>(y) - kY0);
                if (gx >= 0 && gy >= 0 && gx < static_cast<int32_t>(8 * scale) && gy < static_cast<int32_t>(rows * scale)) {
                    const uint32_t k = static_cast<uint32_t>(gx) / scale, r = static_cast<uint32_t>(gy) / scale;
                    want = (row_bits(r) & (0x80u >> k)) != 0 ? kInkColour : kGroundColour;
                }
                ASSERT_EQ(pixel(x, y), want) << what << " at " << x << "," << y;
            }
        }
    }
};

struct WidthCase {
    uint8_t width;
    int32_t ten_row, twelve_row, doubled;
};

// 1 to 8 is the glyph's own width; 0 and 9 on give the default. Normal size loses an odd
// width's last pixel (1 advances 0), double size advances twice the width.
constexpr WidthCase kWidths[] = {
    {0, 8, 8, 16}, {1, 1, 0, 2}, {7, 7, 6, 14}, {8, 8, 8, 16}, {9, 8, 8, 16},
};

TEST_F(EnglishGlyphTest, AdvanceAndPixelsFollowTheWidthByte) {
    for (const WidthCase& c : kWidths) {
        SCOPED_TRACE(::testing::Message() << "width byte " << int{c.width});
        // 10-row font: the caller's step is ignored.
        target(64, 40);
        write_record(record10(kCode10), 10, c.width);
        at(kX0, kY0);
        run(fn(0x80091E34), {uint32_t{kCode10}, 10u});
        EXPECT_EQ(TextCursorX(rdram).get(), kX0 + c.ten_row);
        expect_glyph(10, 1, "10-row");

        // 12-row font, two-byte code, normal size.
        target(64, 40);
        write_record(record12(kCode12), 12, c.width);
        TextFlags(rdram) = kTextFont12x14;
        at(kX0, kY0);
        run(fn(0x80094230), {uint32_t{kCode12}, 6u, 14u});
        EXPECT_EQ(TextCursorX(rdram).get(), kX0 + c.twelve_row);
        expect_glyph(12, 1, "12-row");

        // Double size: 2 x 2 blocks.
        target(64, 40);
        TextFlags(rdram) = kTextFont12x14 | kTextDouble;
        at(kX0, kY0);
        run(fn(0x80094230), {uint32_t{kCode12}, 12u, 28u});
        EXPECT_EQ(TextCursorX(rdram).get(), kX0 + c.doubled);
        expect_glyph(12, 2, "double");
    }
}

TEST_F(EnglishGlyphTest, OneByteCodesOfTheTwelveRowFontAdvanceHalfTheCell) {
    TextFlags(rdram) = kTextFont12x14;
    run(fn(0x80090A7C));
    ASSERT_EQ(TextCellWidth(rdram).get(), 8);
    // The string renderer hands one-byte codes half the cell width.
    for (uint32_t r = 0; r < 12; ++r) poke<uint8_t>(kFont12 + 12 * 'a' + r, row_bits(r));
    at(kX0, kY0);
    run(fn(0x80094230), {uint32_t{'a'}, static_cast<uint32_t>(TextCellWidth(rdram) / 2), 14u});
    EXPECT_EQ(TextCursorX(rdram).get(), kX0 + 4);
    expect_glyph(12, 1, "one-byte");
}

TEST_F(EnglishGlyphTest, PlottersStayInsideTheTargetAndAFontOfZeroStillAdvances) {
    target(16, 8);
    recomp::guest::fill_guest(rdram, kTarget + 16 * 8 * 2, 0xEE, 256);
    write_record(record12(kCode12), 12, 5);
    write_record(record10(kCode10), 10, 5);
    TextFlags(rdram) = kTextFont12x14 | kTextDouble;
    at(12, 4);  // the box runs past the right edge and the bottom
    run(fn(0x80094230), {uint32_t{kCode12}, 12u, 28u});
    at(12, 4);
    run(fn(0x80091E34), {uint32_t{kCode10}, 10u});
    EXPECT_EQ(peek_bytes(kTarget + 16 * 8 * 2, 256), std::vector<uint8_t>(256, 0xEE));
    EXPECT_EQ(pixel(12, 4), kInkColour);  // the part inside was drawn

    target(16, 8);
    FontData10x10(rdram) = 0u;
    FontData12Row(rdram) = 0u;
    TextFlags(rdram) = kTextFont12x14;
    at(0, 0);
    run(fn(0x80091E34), {uint32_t{kCode10}, 10u});
    EXPECT_EQ(TextCursorX(rdram).get(), 8);
    run(fn(0x80094230), {uint32_t{kCode12}, 6u, 14u});
    EXPECT_EQ(TextCursorX(rdram).get(), 16);
    EXPECT_EQ(peek_bytes(kTarget, 16 * 8 * 2), std::vector<uint8_t>(16 * 8 * 2, 0));
}

struct CellCase {
    uint16_t flags;
    int32_t width, height;
};

constexpr CellCase kCells[] = {
    {kTextFont16, 16, 16},          {kTextFont16 | kTextDouble, 16, 16},
    {kTextFont10, 10, 10},          {kTextFont10 | kTextDouble, 10, 10},
    {kTextFont12x14, 8, 14},        {kTextFont12x14 | kTextDouble, 24, 28},
    {kTextFont6x12, 6, 12},         {kTextFont6x12 | kTextDouble, 6, 12},
    {0, 8, 8},                      {kTextDouble, 8, 8},
};

TEST_F(EnglishGlyphTest, CellSizes) {
    for (const CellCase& c : kCells) {
        TextFlags(rdram) = c.flags;
        run(fn(0x80090A7C));
        EXPECT_EQ(TextCellWidth(rdram).get(), c.width) << std::hex << c.flags;
        EXPECT_EQ(TextCellHeight(rdram).get(), c.height) << std::hex << c.flags;
    }
    // Kept cells do not change.
    TextFlags(rdram) = kTextKeepCell | kTextFont12x14;
    TextCellWidth(rdram) = 3;
    run(fn(0x80090A7C));
    EXPECT_EQ(TextCellWidth(rdram).get(), 3);
}

}  // namespace
