#include <algorithm>
#include <string>
#include <vector>

#include "audio/driver_fixture.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"
#include "game/testing/hud_data.h"
#include "game/testing/rom_builder.h"
#include "game/testing/rule_data.h"
#include "game/testing/text_fixture.h"
#include "game/world/hud.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"

using namespace game;
using game::testing::HudData;
using game::testing::RuleData;

namespace {

constexpr uint32_t kParams = 0x80330000;

// The HUD built from a ROM that carries its data, the character's parameters in RAM.
class HudTest : public game::testing::AudioDriverTest {
protected:
    HudTest() {
        game::testing::install_text_fixture(rdram, ctx);
        run(MtxUtil_InitStack);
        FrameStep(rdram) = 1.0f;
        CurrentAreaId.set(rdram, 1, 1);
        CharacterParamsPointer(rdram) = kParams;
        install(HudData{});
    }
    void install(const HudData& hud) {
        for (const auto& b : hud.rom()) rom.bytes(b.addr, b.bytes);
        use_rom(rom);
        for (const auto& w : hud.ram_words()) poke<uint32_t>(w.addr, w.value);
        WindowDataRomBase(rdram) = HudData::kSegmentRom;
        WindowDataVirtualBase(rdram) = HudData::kSegmentVirtual;
    }
    void param(uint32_t offset, int16_t v) { poke<int16_t>(kParams + offset, v); }
    uint32_t image_of(uint32_t object) { return peek<uint32_t>(object + GfxObject::texture.offset); }
    uint32_t glyph(uint32_t g) { return DigitGlyphs(rdram) + 128 * g + 8; }
    std::vector<uint32_t> digit_images() {
        const uint32_t parts = image_of(DigitObject(rdram));
        return {peek<uint32_t>(parts + 8), peek<uint32_t>(parts + 20), peek<uint32_t>(parts + 32)};
    }
    void set_bar(std::vector<uint8_t> kinds) {
        kinds.resize(8, 0);
        for (uint32_t i = 0; i < 8; ++i) HeldKindBar(rdram, i) = kinds[i];
    }
    // Where an image's container lies from the asset base, as the ROM's table gives it.
    uint32_t table_offset(uint32_t entry) {
        const uint8_t* e = rom.image().data() + HudData::rom_of(HudData::kTableVirtual) + 8 * entry;
        return uint32_t{e[0]} << 24 | uint32_t{e[1]} << 16 | uint32_t{e[2]} << 8 | e[3];
    }
    // Whether the object is in either draw list.
    bool drawn(uint32_t object) {
        for (int32_t i = 0; i < DrawListCount1(rdram); ++i) {
            if (DrawList1(rdram, static_cast<uint32_t>(i))[DrawListEntry::object] == object) return true;
        }
        for (int32_t i = 0; i < DrawListCount2(rdram); ++i) {
            if (DrawList2(rdram, static_cast<uint32_t>(i))[DrawListEntry::object] == object) return true;
        }
        return false;
    }
    void bar_frame() {
        BarPanelSlide(rdram) = 0;
        MessageWindowState(rdram) = 0;
        run(func_8002ED14);
    }
    // A bar frame whose draw lists hold only what it adds.
    void bar_frame_drawn_alone() {
        DrawListCount1(rdram) = 0;
        DrawListCount2(rdram) = 0;
        bar_frame();
    }
};

// The harness ROMs carry both fixtures: no piece may lie over another, whichever is written last.
TEST(HudFixture, PiecesLieInTheirOwnRoom) {
    struct Piece {
        uint32_t begin, end;
        const char* what;
    };
    std::vector<Piece> pieces;
    for (const auto& b : HudData{}.rom()) pieces.push_back({b.addr, b.addr + static_cast<uint32_t>(b.bytes.size()), "HUD"});
    for (const auto& p : RuleData{}.rom()) pieces.push_back({p.addr, p.addr + static_cast<uint32_t>(p.bytes.size()), "rule"});
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.begin < b.begin; });
    // Against every earlier piece, not only the one before: a long piece may pass several.
    for (size_t i = 0; i < pieces.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            EXPECT_LE(pieces[j].end, pieces[i].begin) << std::hex << pieces[j].what << " piece 0x" << pieces[j].begin
                                                      << " runs into " << pieces[i].what << " piece 0x" << pieces[i].begin;
        }
    }
    // A test that grows an image past the room is stopped before it writes the ROM.
    HudData grown;
    grown.images[1].bytes = HudData::kImageRoom;
    EXPECT_THROW(grown.rom(), std::length_error);
}

TEST_F(HudTest, IconFrameByValue) {
    run(func_8002F5C4, {0});
    const uint32_t icon = IconObjectA(rdram);
    ASSERT_NE(icon, 0u);
    struct Row {
        int16_t value, frame;
    };
    for (const Row& r : {Row{0, 3}, Row{-5, 2}, Row{1, 2}, Row{60, 2}, Row{61, 1}, Row{120, 1}, Row{121, 0}, Row{999, 0}}) {
        SCOPED_TRACE(r.value);
        // A cycled palette is restored with the new image.
        const uint32_t palette = peek<uint32_t>(icon + GfxObject::palette.offset);
        poke<uint16_t>(palette + 2, 0xBEEF);
        EXPECT_EQ(run(func_8002D3B0, {icon, -1, int32_t{r.value}}), r.frame);
        EXPECT_EQ(peek<uint8_t>(image_of(icon) + 8), 53 + r.frame);
        EXPECT_EQ(peek<uint16_t>(palette + 2), 0x0003);
        // The frame already shown loads nothing.
        const size_t reads = os.pi_reads.size();
        EXPECT_EQ(run(func_8002D3B0, {icon, int32_t{r.frame}, int32_t{r.value}}), r.frame);
        EXPECT_EQ(os.pi_reads.size(), reads);
    }
}

TEST_F(HudTest, DigitsWithLeadingZeroGlyphs) {
    run(func_8002F5C4, {0});
    struct Row {
        int16_t value;
        std::vector<uint32_t> glyphs;
    };
    for (const Row& r : {Row{7, {10, 10, 7}}, Row{1234, {2, 3, 4}}, Row{0, {10, 10, 10}}, Row{40, {10, 4, 0}}}) {
        param(0x40, r.value);
        run(func_8002D598);
        EXPECT_EQ(digit_images(), (std::vector<uint32_t>{glyph(r.glyphs[0]), glyph(r.glyphs[1]), glyph(r.glyphs[2])})) << r.value;
        EXPECT_EQ(DigitValueShown(rdram), r.value);
        for (uint32_t g : r.glyphs) EXPECT_EQ(peek<uint8_t>(glyph(g)), 3 + g) << "glyph " << g << " loaded in its place";
    }
}

TEST_F(HudTest, CounterShowsAtMost99999) {
    run(func_8002F5C4, {0});
    for (int32_t total : {123456, 99999, 42}) {
        CounterTotal(rdram) = total;
        bar_frame();
        EXPECT_EQ(CounterShown(rdram), std::min(total, 99999));
        uint32_t inked = 0;
        for (uint8_t b : peek_bytes(image_of(CounterObject(rdram)), 320)) inked += b != 0;
        EXPECT_GT(inked, 0u);
    }
}

TEST_F(HudTest, KindImagesAreCachedAndReplacedByTheFirstMissingKind) {
    run(func_8002F5C4, {0});
    const uint32_t cache = KindImageCache(rdram);
    set_bar({4, 7});
    bar_frame();
    EXPECT_EQ(HeldKindCacheKeys(rdram, 0), 4);
    EXPECT_EQ(HeldKindCacheKeys(rdram, 1), 7);
    EXPECT_EQ(image_of(kBarSlotObjects), cache);
    EXPECT_EQ(image_of(kBarSlotObjects + GfxObject::kSize), cache + 272);
    EXPECT_EQ(peek<uint8_t>(cache + 8), HudData::kind_entry(4));
    EXPECT_EQ(peek<uint8_t>(cache + 272 + 8), HudData::kind_entry(7));
    // Cached kinds load nothing again.
    const size_t reads = os.pi_reads.size();
    bar_frame();
    EXPECT_EQ(os.pi_reads.size(), reads);
    // A new kind takes the place of the first cached kind that left the bar.
    set_bar({9, 7});
    bar_frame();
    EXPECT_EQ(HeldKindCacheKeys(rdram, 0), 9);
    EXPECT_EQ(peek<uint8_t>(cache + 8), HudData::kind_entry(9));
    EXPECT_EQ(image_of(kBarSlotObjects), cache);
}

// An image is decompressed only when its header is valid, its decompression succeeds and it
// fits its room: a glyph up to the block's end, a kind image within its 272 bytes. A kind image
// that is skipped leaves its cache entry empty, so the slot does not show the bytes another kind
// left there, and a later frame tries it again.
TEST_F(HudTest, DamagedAndOversizedImagesAreSkipped) {
    enum class Damage { none, header, decompression };
    struct Row {
        uint32_t entry, bytes;
        Damage damage;
        const char* warning;  // nullptr: the image loads
    };
    const uint32_t kind5 = HudData::kind_entry(5);
    for (const Row& r : {Row{13, 144, Damage::none, nullptr}, Row{13, 152, Damage::none, "needs 152 bytes, its place holds 144"},
                         Row{3, 1424, Damage::none, nullptr}, Row{3, 1432, Damage::none, "needs 1432 bytes, its place holds 1424"},
                         Row{7, 0, Damage::header, "has no valid header"}, Row{7, 0, Damage::decompression, "cannot be decompressed"},
                         Row{kind5, 272, Damage::none, nullptr}, Row{kind5, 280, Damage::none, "needs 280 bytes, its place holds 272"},
                         Row{kind5, 0, Damage::header, "has no valid header"},
                         Row{kind5, 0, Damage::decompression, "cannot be decompressed"}}) {
        SCOPED_TRACE(std::to_string(r.entry) + " " + std::to_string(r.bytes) + " " + (r.warning ? r.warning : "loads"));
        const bool loads = r.warning == nullptr;
        HudData hud;
        if (r.bytes != 0) hud.images[r.entry].bytes = r.bytes;
        install(hud);
        if (r.damage != Damage::none) {
            const uint32_t container = HudData::rom_of(HudData::kAssetBase) + table_offset(r.entry);
            if (r.damage == Damage::header) {
                rom.bytes(container, {'X'});
            } else {
                // A valid header whose streams end before its 64 bytes are written.
                rom.bytes(container, game::testing::spi_container('0', 64, {}, {}, {}));
            }
            use_rom(rom);
        }
        const unsigned long warnings = warning_count();
        ::testing::internal::CaptureStderr();
        run(func_8002F5C4, {0});
        const bool glyph = r.entry >= 3 && r.entry <= 13;
        if (glyph) {
            const uint32_t place = DigitGlyphs(rdram) + 128 * (r.entry - 3);
            EXPECT_EQ(peek<uint8_t>(place + 8) == r.entry, loads);
            // The heap block after the glyphs still names it as its neighbour.
            EXPECT_EQ(peek<uint32_t>(DigitGlyphs(rdram) + 1424), DigitGlyphs(rdram) - 16);
        } else {
            // Kind 4's image first takes the cache entry that kind 5 then gets.
            set_bar({4});
            bar_frame();
            EXPECT_EQ(HeldKindCacheKeys(rdram, 0), 4);
            set_bar({5});
            bar_frame_drawn_alone();
            const uint32_t cache = KindImageCache(rdram);
            EXPECT_EQ(peek<uint8_t>(cache + 8) == r.entry, loads);
            EXPECT_EQ(HeldKindCacheKeys(rdram, 0), loads ? 5 : 0);
            EXPECT_EQ(drawn(kBarSlotObjects), loads);
            if (loads) {
                EXPECT_EQ(image_of(kBarSlotObjects), cache);
            }
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string named = "HUD: image " + std::to_string(r.entry) + " ";
        if (loads) {
            EXPECT_EQ(said.find(named), std::string::npos) << said;
        } else {
            EXPECT_NE(said.find(named + r.warning), std::string::npos) << said;
        }
        EXPECT_EQ(warning_count() > warnings, !loads);
        if (!glyph && !loads) {
            const size_t reads = os.pi_reads.size();
            bar_frame_drawn_alone();
            EXPECT_GT(os.pi_reads.size(), reads) << "the kind is tried again";
            EXPECT_FALSE(drawn(kBarSlotObjects));
        }
    }
}

TEST_F(HudTest, NoHeapBuildsNothingAndTheWindowStillRuns) {
    ASSERT_NE(run(SysMem_HeapAlloc, {static_cast<uint32_t>(run(SysMem_GetFreeSpace)) - 16u}), 0);
    const unsigned long warnings = warning_count();
    run(func_8002F5C4, {0});
    EXPECT_GT(warning_count(), warnings);
    EXPECT_EQ(MessageTextBuffer(rdram), 0u);
    EXPECT_EQ(DigitObject(rdram), 0u);
    EXPECT_EQ(IconObjectA(rdram), 0u);
    EXPECT_EQ(run(func_80031874), 0);
    poke_bytes(0x80320000, {'A', 0});
    EXPECT_EQ(run(func_800319B0, {0x80320000u}), 0);
    HeldKindBar(rdram, 0) = 3;
    for (int i = 0; i < 3; ++i) run(func_800305A4);
    EXPECT_EQ(run(func_80031AC8), 1) << "the text counts as shown";
    MessageWindowState(rdram) = 0;
    BarPanelSlide(rdram) = 0;
    run(func_800305A4);
}

}  // namespace
