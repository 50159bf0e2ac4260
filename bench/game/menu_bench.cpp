// One buy-page frame's game work on the menu screen: the page text (three option labels, the
// details with the item's name and price, the balance), the highlight frame and the item's
// preview model drawn, as a share of the 16.7 ms frame; and, in the same run, the same lines
// printed through the console's printf alone, as the ratio of the two.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "bench_guest.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/loops/event_scene.h"
#include "game/loops/frame_loop.h"
#include "game/loops/game_state.h"
#include "game/menus/menu_screen.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"
#include "game/testing/rom_builder.h"
#include "game/testing/text_fixture.h"
#include "game/text/console.h"
#include "game/text/glyph_raster.h"

using namespace game;

namespace {

constexpr double kFrameNs = 1e9 / 60.0;
constexpr GuestAddr kOptions = 0x803F0000u, kTarget = 0x803E0000u, kPalette = 0x803F1000u, kLines = 0x803F2000u;
constexpr uint32_t kTextRom = 0x00700000u, kTextBase = 0x80947340u;

double thread_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

void put(uint8_t* rdram, GuestAddr at, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i) store_byte(rdram, at + static_cast<uint32_t>(i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// Formats of the buy page: each prints a palette entry and its numbers and texts.
const std::pair<GuestAddr, const char*> kFormats[] = {{0x800EF23C, "%d MONEY"}, {0x800EF240, "%d"},   {0x800EF248, "%d"},
                                                      {0x800EF250, "NAME"},     {0x800EF25C, "%s"},   {0x800EF260, "%d YEN"},
                                                      {0x800EF2D8, "%d%s"}};

struct MenuGuest : bench::StartedGuest {
    MenuGuest() {
        testing::install_text_fixture(rdram, &ctx);
        call(func_8008EC8C, rdram, &ctx, {kMenuTextWidth, kMenuTextHeight});
        call(func_8008ECAC, rdram, &ctx, {kMenuTextWidth, kMenuTextHeight});
        call(Sys_SwapFrameBuffer, rdram, &ctx, {kTarget});
        call(func_80090728, rdram, &ctx, {uint32_t{kText8BitTarget}});
        FrameStep(rdram) = 1.0f;
        store<uint32_t>(rdram, EventAssetArea.rom_word, kTextRom);
        store<uint32_t>(rdram, EventAssetArea.base_word, kTextBase);
        // Item 3's name and description in the ROM; three labels in blocks of their own.
        const std::string name = "SILVER KEY\nx";
        std::vector<uint8_t> image = os.rom;
        if (image.size() < kTextRom + 0x100) image.resize(kTextRom + 0x100);
        std::copy(name.begin(), name.end(), image.begin() + kTextRom);
        os.rom = image;
        const View<ShopItemRecord> item = ShopItems(rdram, 3);
        item[ShopItemRecord::name] = kTextBase;
        item[ShopItemRecord::description] = kTextBase;
        item[ShopItemRecord::price] = int16_t{125};
        item[ShopItemRecord::preview_value] = 1.0f;
        for (uint32_t i = 0; i < 3; ++i) {
            const GuestAddr block = static_cast<GuestAddr>(call(SysMem_HeapAlloc, rdram, &ctx, {kLabelBytes}));
            put(rdram, block, "LABEL" + std::to_string(i));
            MenuLabelsB(rdram, i) = block;
        }
        for (const auto& [at, f] : kFormats) put(rdram, at, f);
        // The page: three labelled options in layer group 0's first object.
        for (uint32_t i = 0; i < 4; ++i) call(func_80099E2C, rdram, &ctx, {EventSceneObjects.at(i)});
        LayerGroups(rdram, 0)[LayerGroup::first] = EventSceneObjects.at(0);
        store<uint32_t>(rdram, EventSceneObjects.at(0) + kOptionTableWord, kOptions);
        for (uint32_t i = 0; i < 3; ++i) {
            const GuestAddr o = kOptions + MenuOption::kSize * i;
            const int16_t box[4] = {-100, static_cast<int16_t>(40 - 20 * i), 0, static_cast<int16_t>(50 - 20 * i)};
            for (uint32_t k = 0; k < 4; ++k) store<int16_t>(rdram, o + 2 * k, box[k]);
            store<uint16_t>(rdram, o + 8, static_cast<uint16_t>((i + 1) << 2));
            store<uint16_t>(rdram, o + 10, 0x7FFF);
            store<int16_t>(rdram, o + 12, -1);
            store<int16_t>(rdram, o + 14, static_cast<int16_t>(i));
        }
        store<int16_t>(rdram, kOptions + 48, kOptionEnd);
        store<int16_t>(rdram, kOptions + 50, kOptionEnd);
        // The screen as the buy page leaves it: text shown, the pulsing highlight, item 3.
        store<float>(rdram, MenuTextSprite + 0x1B0, kMenuTextWidth);
        store<float>(rdram, MenuTextSprite + 0x1B4, kMenuTextHeight);
        store<uint32_t>(rdram, MenuTextSprite + GfxObject::palette.offset, kPalette);
        const GuestAddr highlight = static_cast<GuestAddr>(call(SysMem_HeapAlloc, rdram, &ctx, {GfxObject::kSize}));
        call(func_80099E2C, rdram, &ctx, {highlight});
        MenuHighlightObject(rdram) = highlight;
        MenuShownMode(rdram) = int32_t{kShopMode};
        MenuShownSubMode(rdram) = int32_t{kBuyPage};
        MenuSelectedEntry(rdram) = int8_t{3};
        MenuLoadedItem(rdram) = int8_t{-1};
        CounterTotal(rdram) = 123456;
        MenuScreenFlags(rdram) = menu_screen_flag::kTextShown;
        call(func_8007B710, rdram, &ctx, {1});
        // The baseline's lines: the same texts printed straight through printf.
        put(rdram, kLines, "%d%s");
        put(rdram, kLines + 0x100, "LABEL0");
    }
    void menu_work() {
        call(func_8007D538, rdram, &ctx);
        call(func_8007B710, rdram, &ctx, {0});
        call(func_8007DF3C, rdram, &ctx, {0});
    }
    // The page's lines through printf alone: labels, head, balance, name, price.
    void printf_only() {
        for (int32_t i = 0; i < 3; ++i) {
            TextCursorX(rdram) = 10;
            TextCursorY(rdram) = 10 + 20 * i;
            call(func_8008ECE4, rdram, &ctx, {0x800EF2D8u, i + 1, MenuLabelsB(rdram, static_cast<uint32_t>(i)).get()});
        }
        TextCursorX(rdram) = 173;
        TextCursorY(rdram) = 20;
        call(func_8008ECE4, rdram, &ctx, {0x800EF23Cu, 128});
        call(func_8008ECE4, rdram, &ctx, {0x800EF240u, 99999});
        TextCursorX(rdram) = 36;
        TextCursorY(rdram) = 100;
        call(func_8008ECE4, rdram, &ctx, {0x800EF250u});
        put(rdram, kLines + 0x100, "SILVER KEY");
        call(func_8008ECE4, rdram, &ctx, {0x800EF25Cu, kLines + 0x100});
        call(func_8008ECE4, rdram, &ctx, {0x800EF260u, 1250});
    }
};

void BM_MenuBuyPageFrame(benchmark::State& state) {
    MenuGuest g;
    standins::set_recording(false);
    double menu = 0, baseline = 0;
    for (auto _ : state) {
        begin_frame_list(g.rdram, &g.ctx);
        const double t0 = thread_ns();
        g.menu_work();
        const double t1 = thread_ns();
        g.printf_only();
        const double t2 = thread_ns();
        menu += t1 - t0;
        baseline += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_share_pct"] = 100.0 * menu / n / kFrameNs;
    state.counters["ratio_over_printf"] = menu / baseline;
    state.counters["printf_us"] = baseline / n / 1e3;
}
BENCHMARK(BM_MenuBuyPageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
