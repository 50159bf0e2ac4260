/*
 * Draws text into a small frame buffer in emulated memory and checks the pixels, the cursor and
 * the number of elements handled. The renderer, func_80090E58, takes the address of a word that
 * holds the text pointer and moves that word forward, so a text can be continued by a later call.
 * Under timed reveal a timer decides whether the next glyph may appear, and the speed index
 * supplies the delay it is reloaded with. Further tests call the rasterisers and plotters directly
 * to check clipping, transparency and gradients.
 */
#include <functional>

#include "text/test_support.h"

using namespace game;
using game::testing::TextTest;
using Bytes = std::string;
using game::testing::hash_guest;

namespace {

// The helpers are public because the setup functions in the case table reach them through a
// TextRenderTest reference, which protected access would not allow from a test's derived class.
class TextRenderTest : public TextTest {
public:
    void cursor(int32_t x, int32_t y) {
        TextCursorX(rdram) = x;
        TextCursorY(rdram) = y;
    }
    // Adds to the flags already set; going back takes func_80090754 or a fresh initialisation.
    void flags(uint16_t bits) { run(func_80090728, {uint32_t{bits}}); }
};

// count includes control sequences, tabs and line breaks as well as glyphs. In "line_8x8" the
// tab-width code, A, b, the tab and # make 5; a tab width of 3 moves the cursor from 16 to 24, and
// # ends at 32. x and y are the final cursor, and hash covers the finished picture.
struct Case {
    const char* name;
    uint32_t width, height;
    bool eight_bit;
    std::function<void(TextRenderTest&)> setup;
    Bytes text;
    int32_t count, x, y;
    uint64_t hash;
};

// Opaque background colour: sub-palette 1, entry 1.
constexpr const char* kOpaqueBackground = "\x03\x11";

TEST_F(TextRenderTest, DrawsTextIntoTheTarget) {
    // Cursor values follow from the cell sizes. In "wrap_skips_the_break" W fills the last cell of
    // a 64-pixel row, the cursor wraps to 0,8, and the line break right after it is swallowed, so
    // the count is 2 and X ends at 8,8. In "double_toggle_sequence" the first A advances 12 pixels
    // and the doubled one 24, giving 36.
    const Case cases[] = {
        {"line_8x8", 64, 32, false, nullptr, "\x01\x03" "Ab\t#", 5, 32, 0, 0x12c904b31b204c01ull},
        {"wrap_skips_the_break", 64, 32, false, [](TextRenderTest& t) { t.cursor(56, 0); }, "W\nX", 2, 8, 8, 0x230566b7765773c5ull},
        {"new_line_at_the_bottom", 64, 16, false, nullptr, "A\nB\nC", 5, 8, 0, 0xff56a9d9bd995a91ull},
        {"tab_width_zero_stays", 64, 16, false, nullptr, Bytes("\x01\x00", 2) + "\tA", 3, 8, 0, 0x76d26f4abfad451dull},
        {"gradient_on_text", 64, 16, false, [](TextRenderTest& t) { t.flags(kTextGradient); }, "GG", 2, 16, 0, 0x97bde63f8e169ae5ull},
        {"gradient_on_background", 64, 16, false, [](TextRenderTest& t) { t.flags(kTextGradient | kTextGradientOnBackground); },
         Bytes(kOpaqueBackground) + "G", 2, 8, 0, 0x4b2e207796e83935ull},
        {"gradient_on_both", 64, 16, false, nullptr, Bytes("\x02\xF3\x03\xF3\x05\x00\x02", 7) + "G", 4, 8, 0, 0x6be55a177535cc35ull},
        {"eight_bit_target", 64, 16, true, [](TextRenderTest& t) { t.flags(kTextGradient); },
         Bytes(kOpaqueBackground) + "Gh", 3, 16, 0, 0xfbf25edd22d066cbull},
        {"font_6x12", 64, 48, false, [](TextRenderTest& t) { t.flags(kTextFont6x12); },
         Bytes(kOpaqueBackground) + "ab\x82\x5B" "c\n\x01\x09\t\x82\x5B\x82\x5B", 10, 24, 24, 0x6863b322861aad85ull},
        {"font_12x14_full_width_singles", 64, 32, false, [](TextRenderTest& t) { t.flags(kTextFont12x14); },
         "A\x07" "1", 3, 36, 0, 0x53de61b88380c995ull},
        {"font_12x14_doubled", 96, 64, false, [](TextRenderTest& t) { t.flags(kTextFont12x14 | kTextDouble); },
         "A\x80\x41" "B", 3, 60, 0, 0x2a4bb8aa881285b9ull},
        {"double_toggle_sequence", 96, 64, false, [](TextRenderTest& t) { t.flags(kTextFont12x14); },
         "A\xE2\x01" "A", 3, 36, 0, 0x9561b51664894ac1ull},
        {"font_10x10", 64, 32, false, [](TextRenderTest& t) { t.flags(kTextFont10); }, "Hi\x80\x41", 3, 30, 0, 0x8de58d096d23d4a9ull},
        {"second_8x8_font", 64, 16, false, [](TextRenderTest& t) { t.flags(kTextSecondFont); }, "Ab", 2, 16, 0, 0x8563d21ebc59aff1ull},
        {"font_16x16_has_no_data", 64, 32, false, [](TextRenderTest& t) { t.flags(kTextFont16); }, "AB", 2, 32, 0, 0xb93a0c83ce3b6325ull},
        {"colour_sequences", 64, 16, false, nullptr, Bytes("\xE1\x02" "A\xE1\xFF" "B\xE1", 7) + Bytes("\x00", 1) + "C", 6, 24, 0, 0xc7980af639434589ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Initialisation has to come first: it puts flags, cursor and colours back, which keeps
        // cases independent but would also undo a setup made before it.
        run(func_8008E630);
        target(c.width, c.height, c.eight_bit);
        if (c.setup) c.setup(*this);
        EXPECT_EQ(render(c.text), c.count);
        EXPECT_EQ(TextCursorX(rdram).get(), c.x);
        EXPECT_EQ(TextCursorY(rdram).get(), c.y);
        EXPECT_EQ(peek<uint32_t>(kText - 8), kText + static_cast<uint32_t>(c.text.size()));  // stopped on the zero
        const uint64_t hash = target_hash(c.name, c.eight_bit);
        EXPECT_EQ(hash, c.hash) << std::hex << hash;
    }
}

TEST_F(TextRenderTest, EmptyTextAndTheRevealTimer) {
    TextRevealTimer(rdram) = 3.0f;
    // An empty text still runs the end-of-text step: the timer drops to 0 although nothing was
    // drawn and the pointer did not move.
    EXPECT_EQ(render(""), 0);
    EXPECT_EQ(peek<uint32_t>(kText - 8), kText);
    EXPECT_EQ(TextRevealTimer(rdram).get(), 0.0f);

    // Timed reveal with time left: nothing drawn, the timer lowered once, the word kept.
    flags(kTextReveal);
    // Time left means waiting, even when this step is large: 2.5 - 2.0 leaves 0.5, and the glyph
    // has to wait for a later call.
    TextRevealTimer(rdram) = 2.5f;
    FrameStep(rdram) = 2.0f;
    EXPECT_EQ(render("AB"), 0);
    EXPECT_EQ(peek<uint32_t>(kText - 8), kText);
    EXPECT_EQ(TextRevealTimer(rdram).get(), 0.5f);
    EXPECT_EQ(peek_bytes(kTarget, 64), std::vector<uint8_t>(64, 0));  // still clear

    // Speed index 2 never waits once the timer has run out.
    run(func_80090C94, {2u});
    // Index 2 has a delay of 0, so reloading the timer after a glyph leaves nothing to wait for,
    // and four glyphs come out in one call with timed reveal still on.
    TextRevealTimer(rdram) = 0.0f;
    EXPECT_EQ(render("ABCD"), 4);
    EXPECT_EQ(TextCursorX(rdram).get(), 32);
}

TEST_F(TextRenderTest, TimedRevealSpreadsATextOverCalls) {
    target(64, 16);
    render("Abc\xE1\x02" "d");
    // Drawn in one go without timed reveal, this picture is the reference that the glyph-by-glyph
    // version must match.
    const uint64_t whole = target_hash("reveal_reference");
    run(func_8008E630);
    target(64, 16);
    flags(kTextReveal);  // speed 4: a delay of 4 retraces, the timer starts full
    put_text("Abc\xE1\x02" "d");
    poke<uint32_t>(kText - 8, kText);
    std::vector<int32_t> counts;
    // Progress is kept in the pointer word, so the loop ends when that word points at the
    // terminating zero. The limit of 40 calls keeps a stuck renderer from hanging the test.
    for (int call = 0; call < 40 && peek<uint8_t>(peek<uint32_t>(kText - 8)) != 0; ++call) {
        counts.push_back(run(func_80090E58, {kText - 8}));
    }
    // Four calls wait; then one glyph per four calls; the colour code goes with the glyph after it.
    const std::vector<int32_t> expected = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2};
    // The timer goes 4, 3, 2, 1, 0 over the first four calls, and the fifth draws. That call
    // reloads 4 and lowers it to 3 at once, which is why later gaps have three zeros instead of
    // four.
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(TextRevealTimer(rdram).get(), 0.0f);
    EXPECT_EQ(target_hash("reveal_over_calls"), whole);

    // A frame step of two retraces halves the number of calls.
    run(func_8008E630);
    target(64, 16);
    flags(kTextReveal);
    FrameStep(rdram) = 2.0f;
    put_text("AB");
    poke<uint32_t>(kText - 8, kText);
    counts.clear();
    for (int call = 0; call < 40 && peek<uint8_t>(peek<uint32_t>(kText - 8)) != 0; ++call) {
        counts.push_back(run(func_80090E58, {kText - 8}));
    }
    // With steps of 2 the full timer needs two waiting calls. After A it is reloaded and lowered
    // to 2, so one more call passes before B.
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 1, 0, 1}));
}

TEST_F(TextRenderTest, SpeedSequences) {
    render("\xE2\x03" "A");
    EXPECT_EQ(TextSpeedIndex(rdram).get(), 3);
    EXPECT_EQ(TextSpeedToggles(rdram, 3).get(), 1);
    EXPECT_EQ(TextRevealTimer(rdram).get(), 0.0f);  // the text ended
    // The same sequence alternates: the first one pushes speed 3, the second pops back to 4 and
    // flips the toggle to 0.
    render("\xE2\x03");
    EXPECT_EQ(TextSpeedIndex(rdram).get(), 4);
    EXPECT_EQ(TextSpeedToggles(rdram, 3).get(), 0);
    // The two bytes after the index are the new delay, high byte first: 0x001E is 30. The explicit
    // length is needed because the zero byte would otherwise end the string.
    const std::string delay("\xE4\x06\x00\x1E" "B", 5);
    EXPECT_EQ(render(delay), 2);
    EXPECT_EQ(TextSpeedTable(rdram, 6).get(), 30);
    EXPECT_EQ(TextSpeedIndex(rdram).get(), 6);
    EXPECT_EQ(TextCursorX(rdram).get(), 16);
    // Under timed reveal the new delay holds the next glyph back.
    flags(kTextReveal);
    run(func_80090DC0);
    EXPECT_EQ(TextSpeedIndex(rdram).get(), 4);
    // With the timer expired the sequence itself is handled at once and counts as 1. It loads 30,
    // the frame step lowers that to 29, and B stays waiting.
    TextRevealTimer(rdram) = 0.0f;
    EXPECT_EQ(render(delay), 1);
    EXPECT_EQ(TextRevealTimer(rdram).get(), 29.0f);
    // Speed indices past the table change nothing; 0xFF resets.
    run(func_80090754, {uint32_t{kTextReveal}});
    render("\xE2\x90");
    EXPECT_EQ(TextSpeedIndex(rdram).get(), 6);
    render("\xE2\xFF");
    EXPECT_EQ(TextSpeedIndex(rdram).get(), 4);
}

TEST_F(TextRenderTest, RasterisersWriteNothingOutsideTheTarget) {
    target(16, 8);
    // The guard bytes begin right behind 16 x 8 pixels of two bytes each, so a row or column that
    // is not clipped at the bottom changes them.
    recomp::guest::fill_guest(rdram, kTarget + 16 * 8 * 2, 0xEE, 256);
    run(func_80090728, {uint32_t{kTextFont6x12}});
    cursor(12, 4);  // the glyph box runs past the right edge and the bottom
    // An opaque background turns the empty pixels of the glyph box into writes too, which makes
    // the clipping check cover more than the glyph's strokes.
    TextAltColorIndex(rdram) = 0x11;
    run(func_80094230, {0x25Bu, 6u, 12u});
    // Clipping affects pixels, not movement: the cursor advances by the full 12 even though the
    // target is just 16 wide.
    EXPECT_EQ(TextCursorX(rdram).get(), 24);
    EXPECT_EQ(peek_bytes(kTarget + 16 * 8 * 2, 256), std::vector<uint8_t>(256, 0xEE));
    EXPECT_EQ(pixel(12, 4), 0x6FFF);  // the part inside was drawn

    // An 8-bit target is one byte a pixel.
    target(16, 8, true);
    // The guard moves closer here, to 128 bytes from the start, so an offset still computed with
    // two bytes a pixel would hit it.
    recomp::guest::fill_guest(rdram, kTarget + 16 * 8, 0xEE, 256);
    cursor(12, 4);
    TextAltColorIndex(rdram) = 0x11;
    run(func_80091A04, {uint32_t{'A'}, 8u});
    EXPECT_EQ(peek_bytes(kTarget + 16 * 8, 256), std::vector<uint8_t>(256, 0xEE));

    // A target at the end of RAM: nothing past it.
    run(func_80090754, {uint32_t{kText8BitTarget}});
    run(Sys_SwapFrameBuffer, {0x803FFF80u});
    // The area claims 320 x 240 x 2 = 153,600 bytes, but 128 remain from this address to the end
    // of RAM. The limit must therefore come from memory itself and not from the area size.
    run(func_8008EC8C, {320.0f, 240.0f});
    cursor(0, 0);
    EXPECT_NO_THROW(run(func_80091A04, {uint32_t{'A'}, 8u}));
    EXPECT_EQ(peek<uint16_t>(0x803FFF80u), 0x6FFF);

    // A font word of 0 draws nothing and still advances.
    run(Sys_SwapFrameBuffer, {kTarget});
    target(16, 8);
    FontData8x8(rdram) = 0u;
    cursor(0, 0);
    run(func_80091A04, {uint32_t{'A'}, 8u});
    EXPECT_EQ(TextCursorX(rdram).get(), 8);
    EXPECT_EQ(peek_bytes(kTarget, 16 * 8 * 2), std::vector<uint8_t>(16 * 8 * 2, 0));
}

TEST_F(TextRenderTest, Plotters) {
    target(16, 8, true);
    TextFlags(rdram) = kText8BitTarget | kTextGradient;
    TextColorIndex(rdram) = 0x21;
    // The arguments are colour index, gradient step, buffer and pixel offset. The gradient
    // replaces an index that equals the current text colour: base 8 plus step 3 gives 11. The next
    // call passes 0x10, which is not that colour, and it is written unchanged.
    run(func_80090784, {0x21u, 3u, kTarget, 5u});
    EXPECT_EQ(index_pixel(5, 0), 8 + 3);  // graded: the gradient's index, not the colour's
    run(func_80090784, {0x10u, 3u, kTarget, 6u});
    EXPECT_EQ(index_pixel(6, 0), 0x10);  // opaque black (sub-palette 1, entry 0): written
    run(func_80090784, {0x00u, 3u, kTarget, 7u});
    EXPECT_EQ(index_pixel(7, 0), 0);  // entry 0 is clear: nothing written

    TextFlags(rdram) = 0;
    target(16, 8);
    TextColorIndex(rdram) = 0xFF;
    // Offset 17 with a row length of 16 is pixel 1,1, and this plotter fills a 2 x 2 block from
    // there. The neighbours checked afterwards must stay clear.
    run(func_800908A0, {0xFFu, 0u, kTarget, 17u, 16u});
    for (auto [x, y] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}}) EXPECT_EQ(pixel(x, y), 0xFFFF) << x << "," << y;
    EXPECT_EQ(pixel(3, 1), 0);
    EXPECT_EQ(pixel(0, 1), 0);
}

TEST_F(TextRenderTest, RowBiasFollowsTheStride) {
    target(64, 64);
    // The first glyph uses the stride set up by target() and needs no bias, so the 8 found later
    // is due to the changed stride.
    render("A");
    EXPECT_EQ(TextRowBias(rdram).get(), 0);
    run(func_8008ECAC, {-1.0f, 0.0f});  // rows step one pixel left: the glyph turns on its side
    cursor(0, 20);
    render("A");
    EXPECT_EQ(TextRowBias(rdram).get(), 8);
    target_hash("row_stride");
}

}  // namespace
