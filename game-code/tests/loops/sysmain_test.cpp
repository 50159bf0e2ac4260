/*
 * Runs the program's entry, its start-up and its mode loop on emulated memory and checks what they
 * leave there. The entry test swaps the boot procedure for a stub; the start-up tests call
 * sysmain_startup directly, with and without a font in the ROM. The mode loop does not return, so
 * its test hangs a hook on the blocking wait: the hook posts retrace messages, feeds button input
 * to the debug menu, and ends the run by posting nothing, which surfaces as WouldBlock.
 */
#include <vector>

#include "game/audio/manager.h"
#include "game/system/boot.h"
#include "game/system/contpak.h"
#include "game/system/frame_timing.h"
#include "game/loops/front_end.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_setup.h"
#include "game/text/glyph_raster.h"
#include "game/kit/log.h"
#include "game/graphics/layers.h"
#include "game/loops/process.h"
#include "game/rules/rule_records.h"
#include "game/loops/status_screen.h"
#include "game/standins.h"
#include "game/loops/sysmain.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/debug/debug_menu.h"
#include "game/graphics/gfx_objects.h"
#include "game/system/controller.h"
#include "loops/main_thread_fixture.h"
#include "resources/sprite_test_support.h"
#include "game/text/format.h"
#include "game/system/thread.h"

using namespace game;
using game::testing::GameTest;
using game::testing::WouldBlock;
namespace standins = game::standins;

namespace {

uint32_t g_boot_sp = 0;
// Stands in for the boot procedure and returns at once, so the entry point comes back to the test.
// The stack pointer is cut to 32 bits to compare with plain addresses.
void fake_boot_proc(uint8_t*, recomp_context* ctx) { g_boot_sp = static_cast<uint32_t>(ctx->r29); }

constexpr uint32_t kFontRom = 0x0068C280;  // the start-up font's place in the event assets

class SysMainTest : public MainThreadTest {
protected:
    // Start-up reads the font and the rule data from this ROM, so it has to be called before
    // sysmain_startup.
    void with_font() {
        game::testing::RomBuilder rom;
        std::vector<uint8_t> font(1200);
        // A pattern that can be recomputed from the index: byte 7 is 7 * 13 = 91, which the
        // start-up test looks for after decompression.
        for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(i * 13);
        rom.spi_stored(kFontRom, font);
        add_rule_data(rom);
        use_rom(rom);
    }
    // Serves the front end's frames; once it is done, the next wait ends the run. `debug` is
    // what the front end's debug code would have left.
    void serve_front_end(int32_t debug) {
        front_end_frames = 0;
        menu_frames = 0;
        // Called when the run waits on a queue; returning without a message leaves the wait
        // unsatisfied. `debug` is captured by value, so a new value needs a new call of
        // serve_front_end.
        os.on_block = [this, debug](uint32_t queue) {
            if (queue != main_queue()) return;
            // Comes ahead of the counters, so a wait answered by task_done is not counted as a
            // frame.
            if (frame_word() != 0) return task_done();
            if (FrontEndDone(rdram) != 0) {
                if (DebugLayer(rdram)[GfxObject::palette] == 0) return;  // not in the debug menu
                // The menu's frames: A repeated `area_presses` times on its area item, then L.
                ++menu_frames;
                // With area_presses = 5, A repeats in menu frames 1 to 5, frame 6 has no input,
                // and L is pressed in frame 7 alone.
                const uint16_t repeat = menu_frames <= area_presses ? peek<uint16_t>(ButtonMask_A.addr) : uint16_t{0};
                const uint16_t pressed = menu_frames == area_presses + 2 ? peek<uint16_t>(ButtonMask_L.addr) : uint16_t{0};
                poke<uint16_t>(Controllers.at(0) + 8, repeat);
                poke<uint16_t>(Controllers.at(0) + 6, pressed);
                return post(kRetraceRecord);
            }
            // Written again before each front-end frame, so the choice is in place whenever the
            // front end finishes.
            poke<int32_t>(DebugStartFlag.addr, debug);
            ++front_end_frames;
            post(kRetraceRecord);
        };
    }
    // A menu of one item, the area pair's editor.
    void area_menu() {
        View<DebugMenuItem> item(rdram, DebugMenuTable);
        item[DebugMenuItem::marker] = 0;
        item[DebugMenuItem::label] = 0x80300000u;
        item[DebugMenuItem::column] = 1;
        item[DebugMenuItem::row] = 2;
        item[DebugMenuItem::selectable] = 1;
        item[DebugMenuItem::handler] = 0x8001C2ACu;
        item[DebugMenuItem::page] = 0u;
        // The end mark sits where a second item would begin, which keeps the table to one item.
        poke<int32_t>(DebugMenuTable + DebugMenuItem::kSize, kDebugTableEnd);
    }
    // area_presses is an input that serve_front_end does not reset, so a test sets it before the
    // run; the other two are counters that it zeroes.
    int front_end_frames = 0, menu_frames = 0, area_presses = 0;
};

TEST_F(SysMainTest, EntryClearsExactlyTheBssAndBootsOnItsStack) {
    game::testing::register_function(kMainBootProc, fake_boot_proc);
    // The words just outside both ends, the first and last words inside, and one in between: an
    // error of one word at either end shows up.
    for (uint32_t a : {kBssStart - 8, kBssStart, kBssStart + 0x1000, kBssStart + kBssSize - 4, kBssStart + kBssSize}) {
        poke<uint32_t>(a, 0xA5A5A5A5);
    }
    run(recomp_entrypoint);
    EXPECT_EQ(peek<uint32_t>(kBssStart - 8), 0xA5A5A5A5u);
    EXPECT_EQ(peek<uint32_t>(kBssStart + kBssSize), 0xA5A5A5A5u);
    EXPECT_EQ(kBssStart + kBssSize, 0x801B2098u);
    for (uint32_t a : {kBssStart, kBssStart + 0x1000, kBssStart + kBssSize - 4}) EXPECT_EQ(peek<uint32_t>(a), 0u);
    EXPECT_EQ(g_boot_sp + 16, 0x801849C0u);  // below the call's argument area
}

TEST_F(SysMainTest, StartValues) {
    with_font();
    // Words of all ones are planted before start-up, so that a zero read later has to come from a
    // write and not from untouched memory.
    for (uint32_t a : {0x80200000u, 0x8022557Cu, 0x801DA800u, 0x801FFFFCu}) poke<uint32_t>(a, 0xFFFFFFFF);
    sysmain_startup(rdram, ctx, MainThreadControl);
    struct Word {
        uint32_t addr;
        // Width in bytes, 4, 2 or 1; it selects the type of the read below.
        uint32_t size;
        uint32_t value;
    };
    // Values are raw bits read as unsigned, so a halfword holding -2 is listed as 0xFFFE.
    const std::vector<Word> words = {
        {0x80153DF8, 4, 0},          {0x80153DF0, 4, 0x000F27E0}, {0x80153E28, 4, 0x80400000},
        {0x80153E2C, 4, 0x00492860}, {0x801540D8, 4, 0x807A0080}, {0x801560E0, 4, 0x0069A970},
        {0x801560E8, 4, 0x809A8190}, {0x801829B8, 4, 0x00639B20}, {0x801849C0, 4, 0x80947340},
        {0x8015FB78, 4, 0x006E3A40}, {0x8015FB80, 4, 0x809F1260}, {0x800F193C, 4, 0x00494200},
        {0x80153DB0, 4, 0x0069AA10}, {0x8015B334, 4, 5},          {0x8015B33C, 4, 200},
        {0x801825D0, 4, 0x42B40000}, {0x801825A0, 4, 0x42B40000}, {0x801825A8, 4, 0x40A00000},
        {0x801825B0, 4, 0x43480000}, {0x801825B8, 4, 0x3F800000}, {0x801825C0, 4, 0x43A00000},
        {0x801825C8, 4, 0x43700000}, {0x801A70E4, 4, 0},          {0x801A7234, 2, 1},
        {0x801A723C, 2, 1},          {0x801A7320, 2, 1},          {0x801A7338, 2, 1},
        {0x801A72AC, 2, 1},          {0x801A72B4, 2, 2},          {0x801A8C40, 2, 0xFFFE},
        {0x801A8C58, 2, 0xFFFE},     {0x801A8D80, 2, 0},          {0x801A8D78, 2, 1},
        {0x801A8D70, 2, 1},          {0x801A7141, 1, 0},          {0x8015D7D8, 4, 0},
        {0x801A8D88, 2, 0x0023},     {0x801A8D8A, 2, 0},          {0x801A8D8C, 2, 0},
        {0x801A8D8E, 2, 0},          {0x801A8D96, 2, 0},          {0x800F18E4, 4, 8},
        {0x801A3068, 4, 0},          {0x80153DF4, 4, 0},          {0x80182640, 4, 0},
        {0x8015F86C, 4, 0},          {0x80189610, 2, 26},         {0x80189AA8, 2, 0xFFDF},
        {0x801A72D4, 2, 0},          {0x801A70E8, 4, 5000},       {0x801A718C, 4, 0},
        {0x801A7294, 2, 0},          {0x801A72A0, 2, 1},          {0x8015BAF8, 4, 0x40800000},
        {0x8015BAFC, 4, 0},          {0x8015BB04, 4, 0},          {0x8015BB08, 4, 320},
        {0x8015BB0C, 4, 168},        {0x8015BB10, 4, 0},          {0x8015BB14, 4, 0x41200000},
        {0x8015BB18, 4, 0},          {0x8015BB1C, 4, 1000},       {0x8015F7E0, 2, 0x21},
    };
    for (const Word& w : words) {
        const uint32_t got = w.size == 4 ? peek<uint32_t>(w.addr) : w.size == 2 ? peek<uint16_t>(w.addr) : peek<uint8_t>(w.addr);
        EXPECT_EQ(got, w.value) << std::hex << "0x" << w.addr;
    }
    // Completion replies, text variables, the pad codes.
    EXPECT_EQ(peek<int16_t>(ThreadSlots.at(0) + 0x80BC), 2);
    EXPECT_EQ(peek<int16_t>(ThreadSlots.at(0) + 0x80DC), 2);
    EXPECT_EQ(peek<uint32_t>(TextVariableTable.at(0)), 0x800D9EE4u);
    EXPECT_EQ(peek<int32_t>(TextVariableTable.at(0) + 12), 1);
    EXPECT_EQ(peek<uint32_t>(TextVariableTable.at(1)), 0x800D9EF0u);
    // The third variable holds the address of a word that the list above expects to be 0.
    EXPECT_EQ(peek<int32_t>(TextVariableTable.at(2) + 4), 0x8015F86C);
    EXPECT_EQ(peek<int32_t>(TextVariableTable.at(2) + 8), 4);
    EXPECT_EQ(peek<int32_t>(TextVariableTable.at(2) + 12), 2);
    // Both frame buffers zero, the first one shown.
    uint32_t nonzero = 0;
    // Nonzero words are counted over both buffers and checked once, so a buffer left dirty gives
    // one failure instead of thousands.
    for (uint32_t off = 0; off < kFrameBufferBytes; off += 4) {
        nonzero += peek<uint32_t>(kColourBuffer1 + off) != 0;
        nonzero += peek<uint32_t>(kColourBuffer0 + off) != 0;
    }
    EXPECT_EQ(nonzero, 0u);
    EXPECT_EQ(os.vi_next_fb, kColourBuffer1);
    // The font: decompressed into a locked block named by both words.
    const uint32_t font = peek<uint32_t>(FontData12x12.addr);
    EXPECT_NE(font, 0u);
    EXPECT_EQ(peek<uint32_t>(FontData12Row.addr), font);
    EXPECT_EQ(peek<uint8_t>(font + 7), static_cast<uint8_t>(7 * 13));
    // The block's header is the 16 bytes before its data, with the lock bit in the header's last
    // word, at font - 4.
    EXPECT_EQ(peek<uint32_t>(font - 16 + 12) & kBlockLocked, kBlockLocked);
    // The audio thread, started at its priority after the audio set-up.
    int audio_threads = 0;
    // Matches are counted rather than searched for, so a second audio thread would fail the test
    // too.
    for (const auto& [record, t] : os.threads) {
        audio_threads += t.entry == kAudioThreadEntry && t.priority == kAudioThreadPriority && t.started;
    }
    EXPECT_EQ(audio_threads, 1);
    EXPECT_EQ(os.ai_frequency, 22050u);
    // The sprite tables registered, images coded and in pieces, the header cache empty.
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(SpriteAssetTables(rdram, i), sprite_test::SpriteRom::kTables[i]) << i;
    EXPECT_EQ(SpriteImageOptions(rdram), 3u);
    EXPECT_EQ(SpriteHeaderCache(rdram)[SpriteHeader::id], 0xFFFFFFFFu);
    EXPECT_EQ(peek<uint32_t>(ContPakGameCode.addr), 0x4E545A4Au);  // "NTZJ"
    EXPECT_EQ(peek<uint16_t>(ContPakCompanyCode.addr), GAME_PAK_COMPANY_CODE);  // the build setting
    // The character state from the rule data, the flags clear.
    EXPECT_EQ(peek<int16_t>(CharacterParamsPointer(rdram) + 2 * 28), 300);
    EXPECT_EQ(KeyedRecordCount(rdram), game::testing::RuleData{}.nodes.size());
    EXPECT_EQ(run(func_80061348, {40}), 3);
}

// with_font is not called here. Start-up still has to return normally, with a warning and with
// zero in both words instead of a stale address.
TEST_F(SysMainTest, MissingFontLeavesBothFontWordsZero) {
    const unsigned long before = warning_count();
    sysmain_startup(rdram, ctx, MainThreadControl);
    EXPECT_GT(warning_count(), before);
    EXPECT_EQ(peek<uint32_t>(FontData12x12.addr), 0u);
    EXPECT_EQ(peek<uint32_t>(FontData12Row.addr), 0u);
}

// Three ways out of the front end: no debug flag, the debug menu left at once, and the menu left
// after five presses on the area item. The first two end in area (1, 1) with event 500, the third
// in area (5, 1) with event -2.
TEST_F(SysMainTest, ModeLoopStartsTheMainLoopWithTheOpeningOrTheDebugChoice) {
    struct Row {
        int32_t debug;
        bool choose;
        int16_t area_a, area_b;
        int16_t want_a, want_b;
        int16_t want_event;
    };
    game::testing::RomBuilder rom;
    install_areas(simple_areas({{1, 1}}), rom);
    area_menu();
    for (const Row& r : {Row{0, false, 0, 0, 1, 1, 500}, Row{1, false, 0, 0, 1, 1, 500}, Row{1, true, 5, 0, 5, 1, -2}}) {
        reset_log();
        // The number of A presses equals the wanted first area number, 5 in the last row.
        area_presses = r.choose ? r.area_a : 0;
        serve_front_end(r.debug);
        // A nonzero value beforehand, so the zero checked at the end proves that the run cleared
        // the word.
        poke<uint32_t>(ThreadSlots.at(0) + 0x82EC, 7);
        // The exception is the normal end of the run: the hook stops posting once the front end is
        // done and the debug menu is closed.
        EXPECT_THROW(run(SysMain, {MainThreadControl}), WouldBlock);
        SCOPED_TRACE(r.debug);
        EXPECT_EQ(front_end_frames, 30);  // the front end's empty frames
        // The menu's frames: the presses, the frame that latches L, 18 leaving frames.
        EXPECT_EQ(menu_frames, r.debug != 0 ? area_presses + 2 + 18 : 0);
        EXPECT_EQ(DebugLayer(rdram)[GfxObject::palette], 0u);
        // The debug rows enter an area once and the plain opening not at all, so the flag doubles
        // as the expected count.
        EXPECT_EQ(area_entries(), r.debug);
        EXPECT_TRUE(CurrentAreaId.is(rdram, r.want_a, r.want_b));
        EXPECT_EQ(peek<int16_t>(EventNumber.addr), r.want_event);
        EXPECT_EQ(peek<int32_t>(CurrentBgmId.addr), -1);
        EXPECT_EQ(peek<uint32_t>(ThreadSlots.at(0) + 0x82EC), 0u);
    }
}

}  // namespace
