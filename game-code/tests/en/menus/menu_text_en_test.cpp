// The English image's menu page text: option labels moved 24 - 3n for n characters, the item's
// name from x = 38 whatever its length, after the label the English ROM keeps at 0x800E7180.
#include <map>

#include "menus/menu_test_support.h"

using namespace game;

namespace {

namespace sf = menu_screen_flag;

constexpr uint32_t kWidth = 256, kHeight = 168;
constexpr GuestAddr kLabelText = 0x803F8000u;
constexpr GuestAddr kNameHead = 0x800E7180u;

class EnglishMenuTextTest : public MenuTest {
protected:
    EnglishMenuTextTest() {
        for (GuestAddr f = 0x800EF230; f <= 0x800EF2D8; f += 4) poke<uint32_t>(f, 0);
        const std::vector<std::pair<GuestAddr, std::string>> formats = {
            {0x800EF23C, "%d"}, {0x800EF248, "%d"}, {0x800EF250, "N"}, {0x800EF25C, "%s"},
            {0x800EF260, "%d"}, {0x800EF2D8, "%d%s"}, {kNameHead, ""}};
        for (const auto& [at, f] : formats) put(at, f);
        MenuScreenMode.set(rdram, kShopMode, kItemEntryPage);
        run(func_80079910);
        MenuScreenFlags(rdram) |= sf::kTextShown;
        // One option, its label number 1.
        options({{-100, 40, 0, 60, 1, 0x1111, -1, 0}});
    }
    ~EnglishMenuTextTest() override { run(func_80079F34); }

    void put(GuestAddr at, const std::string& s) {
        std::vector<uint8_t> bytes(s.begin(), s.end());
        bytes.push_back(0);
        poke_bytes(at, bytes);
    }
    recomp_func_t* fn(uint32_t vram) { return get_function(static_cast<int32_t>(vram)); }

    // The leftmost column with ink in rows [y0, y1) and left of x1, or -1.
    int32_t leftmost(uint32_t y0, uint32_t y1, uint32_t x1 = kWidth) {
        int32_t best = -1;
        for (uint32_t y = y0; y < y1 && y < kHeight; ++y) {
            for (uint32_t x = 0; x < x1; ++x) {
                if (peek<uint8_t>(text_pixels() + y * kWidth + x) == 0) continue;
                if (best < 0 || static_cast<int32_t>(x) < best) best = static_cast<int32_t>(x);
                break;
            }
        }
        return best;
    }
    int32_t draw_page() {
        clear_text();
        run(fn(0x8007D538));
        return leftmost(0, kHeight);
    }
};

TEST_F(EnglishMenuTextTest, ALabelMovesTwentyFourLessThreeAPerCharacter) {
    // The label follows the entry's number ("%d%s"), so the number's first pixel is where the
    // cursor was put.
    std::map<int, int32_t> at;
    for (const std::string label : {"", "abc", "abcdefgh"}) {
        put(kLabelText, label + "\n");
        MenuLabelsB(rdram, 0) = kLabelText;
        show(kShopMode, kItemEntryPage);
        at[static_cast<int>(label.size())] = draw_page();
        ASSERT_GE(at[static_cast<int>(label.size())], 0) << label;
    }
    // Eight characters: 24 - 24 = 0 from the option's place; none: 24 to the right.
    EXPECT_EQ(at[0] - at[8], 24);
    EXPECT_EQ(at[3] - at[8], 15);
}

TEST_F(EnglishMenuTextTest, ItemNamesStartAtThirtyEight) {
    show(kShopMode, kBuyPage);
    CounterTotal(rdram) = 5;
    // The details' line at y = 100; the price from x = 157 on.
    for (int8_t entry : {int8_t{2}, int8_t{12}}) {
        SCOPED_TRACE(int{entry});
        MenuSelectedEntry(rdram) = entry;
        put(kNameHead, "");
        draw_page();
        EXPECT_EQ(leftmost(100, 114, 157), 38);
        // The label before the name is the English ROM's text, at x = 36.
        put(kNameHead, "Q");
        draw_page();
        EXPECT_EQ(leftmost(100, 114, 157), 36);
    }
}

}  // namespace
