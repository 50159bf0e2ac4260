/*
 * Checks the information overlay's life on the fake console: func_8008CE90 opens it, frame() steps
 * it and func_8008D23C takes it down. The fixture lays out four layer objects, the choice
 * rectangles and the constants, while install() writes the item list and a ROM with the texts and
 * has to run before the overlay opens. The tests follow the page from opening through the list to
 * closing and finished, and read the results from the layers, the text object's textures, the
 * highlight and the sound requests. Free heap compared before and after shows whether teardown
 * gave its memory back.
 */
#include <string>
#include <vector>

#include "game/audio/sfx.h"
#include "game/graphics/layers.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/loops/sysmain.h"
#include "game/menus/info_overlay.h"
#include "game/rules/event_flags.h"
#include "game/system/controller.h"
#include "game/testing/rom_builder.h"
#include "game/testing/text_fixture.h"
#include "game/text/console.h"
#include "residents/resident_fixture.h"

using namespace game;
using resident_test::ResidentTest;
namespace io = game::info_overlay;

namespace {

constexpr uint32_t kLayers = 0x80330000u;
// This pair turns an address in the text area into a ROM offset. It also goes into EventAssetArea,
// so the game code and rom_at() must work from the same two values.
constexpr uint32_t kTextRom = 0x40000u, kTextBase = 0x80947340u;
// Pointer words take 4 bytes each: the 27 in use end at 0x8099996C, below the first text at
// 0x80999A00.
constexpr uint32_t kPointers = 0x80999900u, kTexts = 0x80999A00u;
constexpr uint16_t kA = 0x8000, kB = 0x4000, kZ = 0x2000, kStart = 0x1000, kDUp = 0x0800, kDDown = 0x0400, kDLeft = 0x0200,
                   kDRight = 0x0100;

// Holds what stays the same between tests; the item count, set flags and texts differ and come
// from install().
class InfoOverlayTest : public ResidentTest {
protected:
    InfoOverlayTest() {
        create_dma_queue();
        game::testing::install_text_fixture(rdram, ctx);
        run(func_800B9CEC);  // the sound-effect requests
        for (auto [mask, bits] : {std::pair{ButtonMask_A, kA}, {ButtonMask_B, kB}, {ButtonMask_Z, kZ}, {ButtonMask_Start, kStart},
                                  {ButtonMask_DUp, kDUp}, {ButtonMask_DDown, kDDown}, {ButtonMask_DLeft, kDLeft}, {ButtonMask_DRight, kDRight}}) {
            // The masks are variables in the game's memory, so they have to be written before a
            // word passed to frame() stands for these buttons.
            mask(rdram) = bits;
        }
        for (uint32_t n = 0; n < 4; ++n) run(func_80099E2C, {kLayers + n * GfxObject::kSize});
        // Layer group 0 is how the overlay finds its layers. A zero here means no layers, which
        // WithoutLayersOpeningAndClosingFinishAtOnce uses.
        LayerGroups(rdram, 0)[LayerGroup::first] = kLayers;
        // These divisors give the scale as 1 - rotation / divisor. Opening at 87 degrees gives 1 -
        // 87 / 90 = 0.033; closing turns negative, so -30 over -90 gives 1 - 30 / 90 = 0.667. The
        // close limit is the angle at which closing stops.
        InfoOpenScale(rdram) = 90.0;
        InfoOpeningScale(rdram) = 90.0;
        InfoClosingScale(rdram) = -90.0;
        InfoCloseLimit(rdram) = -30.0;
        for (uint32_t c = 0; c < 2; ++c) {
            // Four 16-bit values per choice, 8 bytes apart: choice 0 gets 1, 2, 3, 4 and choice 1
            // gets 11, 12, 13, 14. All differ, so a value in the highlight tells which field and
            // which choice it came from.
            for (uint32_t k = 0; k < 4; ++k) poke<int16_t>(InfoChoiceRects + 8 * c + 2 * k, static_cast<int16_t>(10 * c + k + 1));
        }
        poke_bytes(kInfoNumberFormat, {'%', 'l', '%', 'd', 0});
        poke_bytes(kInfoTextFormat, {'%', 'l', '%', 's', 0});
        poke<uint32_t>(EventAssetArea.rom_word, kTextRom);
        poke<uint32_t>(EventAssetArea.base_word, kTextBase);
    }
    // Example: kPointers is 0x525C0 past kTextBase, so its words lie at ROM offset 0x925C0.
    uint32_t rom_at(uint32_t virt) { return kTextRom + (virt - kTextBase); }
    // Items 0..count-1 flagged by flags 10 + n, named "Nn"; texts 25 and 26 the two labels.
    void install(int count, std::vector<int> named = {}) {
        std::vector<uint8_t> list;
        for (int n = 0; n < count; ++n) list.push_back(static_cast<uint8_t>(10 + n));
        // 0xFF ends the list, so install(3) writes 10, 11, 12, 0xFF and the overlay counts three
        // items; install(0) writes the end mark alone.
        list.push_back(0xFF);
        poke_bytes(CompletionFlagList, list);
        std::vector<uint32_t> table(28, 0);
        // Texts are reached in two steps: the table word gives the address of a pointer word, and
        // that word gives the text. Texts start 40 bytes apart, so a longer string would run into
        // the next one.
        auto text = [&](uint32_t index, const std::string& s) {
            table[index] = kPointers + 4 * index;
            rom.u32(rom_at(kPointers + 4 * index), kTexts + 40 * index);
            rom.text(rom_at(kTexts + 40 * index), s);
        };
        // Names have a second line after the newline. The row test expects name colour in row 1
        // alone, so nothing of that second line may appear in the row below.
        for (int n = 0; n < count && n < 25; ++n) text(static_cast<uint32_t>(n), "N" + std::to_string(n) + "\nrest");
        text(io::kNextLabel, "NEXT");
        text(io::kCloseLabel, "CLOSE");
        // The labels are reached only through a table without a zero word before them.
        for (uint32_t i = static_cast<uint32_t>(count); i < 25; ++i) table[i] = kPointers + 4 * io::kNextLabel;
        rom.words(rom_at(InfoTextTable), table);
        use_rom(rom);
        // Item n hangs on flag 10 + n, the number written to the list above. Flags set by an
        // earlier install in the same test are not cleared here.
        for (int n : named) run(func_8005F0DC, {10 + n});
    }
    // Reads the pointer anew on every call, so it stays right after the overlay is closed and
    // opened again. It means nothing while the pointer is 0.
    View<InfoOverlay> overlay() { return View<InfoOverlay>(rdram, InfoOverlayPointer(rdram)); }
    View<GfxObject> layer(uint32_t n) { return View<GfxObject>(rdram, kLayers + n * GfxObject::kSize); }
    View<GfxObject> text_object() { return overlay()[InfoOverlay::text][TextSprite::object]; }
    // The input words go in before the two calls, since the overlay's step reads them. The result
    // is 0 while the overlay lives and -1 once it has finished or was never made.
    int32_t frame(uint16_t pressed = 0, uint16_t held = 0) {
        LatchedPad0Pressed(rdram) = pressed;
        LatchedPad0Held(rdram) = held;
        run(func_80099768);
        return run(func_8008D0CC);
    }
    // Frames until the list shows (page 1), at most 100.
    int open() {
        int frames = 0;
        // The limit of 100 keeps an overlay that never leaves its opening page from hanging the
        // test.
        while (overlay()[InfoOverlay::page] == io::kOpening && frames < 100) {
            EXPECT_EQ(frame(), 0);
            ++frames;
        }
        return frames;
    }
    // The colour indices drawn in a box of this frame buffer's texture.
    bool has_colour(uint32_t texture, int x0, int x1, int y0, int y1, uint8_t colour) {
        for (int y = y0; y < y1; ++y) {
            for (uint8_t b : peek_bytes(texture + 256 * static_cast<uint32_t>(y) + static_cast<uint32_t>(x0), static_cast<size_t>(x1 - x0))) {
                if (b == colour) return true;
            }
        }
        return false;
    }
    // Sound effects started since the requests were last reset.
    std::vector<int32_t> sounds() {
        // The ids come in slot order, and a request counts when its flags are not zero. Run
        // func_800B9CEC first to leave out earlier sounds.
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < kSoundRequestCount; ++i) {
            if (SoundRequests(rdram, i)[SoundRequest::flags] != 0) ids.push_back(SoundSlots(rdram, i)[SoundSlot::soundId]);
        }
        return ids;
    }
    // The text object has a separate texture for each of the two frame buffers, so a page change
    // has to reach both.
    uint32_t texture(uint32_t buffer) { return text_object()[GfxObject::buf_block(buffer)]; }
    bool all_clear(uint32_t t) {
        for (uint8_t b : peek_bytes(t, 256 * 168)) {
            if (b != 0) return false;
        }
        return true;
    }

    game::testing::RomBuilder rom;
};

TEST_F(InfoOverlayTest, OpensOverThirtyStepsWithTheTextFollowingTheLayers) {
    install(3);
    // Taken after install() and before opening, so the comparison at the end covers just what the
    // overlay allocates.
    const uint32_t before = free_space();
    run(func_8008CE90);
    ASSERT_NE(InfoOverlayPointer(rdram), 0u);
    EXPECT_EQ(overlay()[InfoOverlay::item_count], 3);
    // The layers start at 90 degrees, where the scale is 1 - 90 / 90 = 0.
    EXPECT_EQ(layer(3)[GfxObject::rot(0)], 90.0f);
    EXPECT_EQ(layer(2)[GfxObject::scale(1)], 0.0f);
    EXPECT_EQ(text_object()[GfxObject::order_key], 60);
    EXPECT_EQ(text_object()[GfxObject::cameraMask], 8);
    EXPECT_EQ(text_object()[GfxObject::size_w], 256);
    EXPECT_EQ(text_object()[GfxObject::size_h], 168);
    EXPECT_EQ(overlay()[InfoOverlay::highlight][GfxObject::size_w], 3);  // choice 0's rectangle
    EXPECT_EQ(overlay()[InfoOverlay::highlight][GfxObject::pos(1)], 2.0f);
    // A frame turns the layers by 3 degrees times FrameStep, so 90 becomes 87. The text object
    // takes the same angle, but about its third axis.
    FrameStep(rdram) = 1.0f;
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(layer(0)[GfxObject::rot(0)], 87.0f);
    EXPECT_EQ(text_object()[GfxObject::rot(2)], 87.0f);
    EXPECT_NEAR(text_object()[GfxObject::scale(0)], 1.0f - 87.0f / 90.0f, 1e-6);
    EXPECT_EQ(open(), 30);  // 29 more steps reach 0, one more settles
    for (uint32_t n = 0; n < 4; ++n) {
        EXPECT_EQ(layer(n)[GfxObject::rot(0)], 0.0f);
        EXPECT_EQ(layer(n)[GfxObject::scale(0)], 1.0f);
        EXPECT_EQ(layer(n)[GfxObject::flags] & 0x58u, 0x48u);
    }
    EXPECT_EQ(text_object()[GfxObject::flags] & 0x8u, 0u);  // drawn turned, as every frame sets
    EXPECT_NE(overlay()[InfoOverlay::flags] & io::kShowHighlight, 0);
    run(func_8008D23C);
    EXPECT_EQ(free_space(), before);
}

TEST_F(InfoOverlayTest, ListPagesOfSevenWrapAndClearBothTextures) {
    struct Row {
        int count;
        std::vector<int16_t> pages;  // list page after each A on choice 0
    };
    // Seven items fill a page. 15 items make pages 0, 1 and 2, and the next A wraps to 0; with 0
    // or 7 items there is one page, so A stays on it.
    for (const Row& r : {Row{0, {0, 0}}, Row{7, {0, 0}}, Row{10, {1, 0}}, Row{15, {1, 2, 0}}}) {
        SCOPED_TRACE(r.count);
        install(r.count);
        run(func_8008CE90);
        open();
        for (int16_t want : r.pages) {
            frame(kA);
            EXPECT_EQ(overlay()[InfoOverlay::list_page], want);
            EXPECT_EQ(overlay()[InfoOverlay::page], io::kList);
            // This frame's texture was cleared before the text; the other one is cleared next frame.
            EXPECT_NE(overlay()[InfoOverlay::flags] & io::kClearAgain, 0);
            // Switching to the other buffer lets its texture take the second clear. The index is
            // switched back afterwards so that the next press starts from the same buffer.
            FrameBufferIndex(rdram) = static_cast<uint16_t>(FrameBufferIndex(rdram) ^ 1u);
            frame();
            EXPECT_EQ(overlay()[InfoOverlay::flags] & io::kClearAgain, 0);
            FrameBufferIndex(rdram) = static_cast<uint16_t>(FrameBufferIndex(rdram) ^ 1u);
        }
        // The overlay is closed between rows because the item count is taken when it opens.
        run(func_8008D23C);
    }
}

TEST_F(InfoOverlayTest, RowsShowNumbersAndTheNamesOfSetFlags) {
    install(9, {1, 8});
    run(func_8008CE90);
    // The index picks the texture the frame draws into, so it has to match the texture(0) read
    // below.
    FrameBufferIndex(rdram) = 0;
    frame();
    const uint32_t t = texture(0);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const int y = 16 * i + 17;
        EXPECT_TRUE(has_colour(t, 20, 56, y, y + 12, io::kNumberColour));
        EXPECT_EQ(has_colour(t, 56, 120, y, y + 12, io::kNameColour), i == 1);
    }
    EXPECT_FALSE(has_colour(t, 0, 256, 16 * 7 + 17, 132, io::kNumberColour));  // rows 7 and 8 on the next page
    EXPECT_TRUE(has_colour(t, 85, 130, 132, 144, io::kNumberColour));           // both labels
    EXPECT_TRUE(has_colour(t, 136, 200, 132, 144, io::kNumberColour));
    // Palette entries are two bytes each, so entry 128 is at offset 256 and entry 129 at 258.
    EXPECT_EQ(load<uint16_t>(rdram, text_object()[GfxObject::palette] + 2 * 16), 0);
    EXPECT_EQ(load<uint16_t>(rdram, text_object()[GfxObject::palette] + 2 * 128), io::kNameRgba);
    EXPECT_EQ(load<uint16_t>(rdram, text_object()[GfxObject::palette] + 2 * 129), io::kNumberRgba);
    open();
    frame(kZ);  // Z is A's twin: the next list page
    frame();
    // The new page has to be drawn with each buffer current before both textures can be compared
    // with it.
    FrameBufferIndex(rdram) = 1;
    frame();
    const uint32_t t0 = texture(0), t1 = texture(1);
    FrameBufferIndex(rdram) = 0;
    frame();
    for (uint32_t tex : {t0, t1}) {
        EXPECT_TRUE(has_colour(tex, 20, 56, 17, 29, io::kNumberColour));
        EXPECT_TRUE(has_colour(tex, 56, 120, 33, 45, io::kNameColour));   // item 9 (n = 8) is set
        EXPECT_FALSE(has_colour(tex, 56, 120, 17, 29, io::kNameColour));  // item 8 is not
        EXPECT_FALSE(has_colour(tex, 0, 256, 49, 130, io::kNumberColour));
    }
    run(func_8008D23C);
}

TEST_F(InfoOverlayTest, ChoicesAndClosing) {
    install(10);
    run(func_8008CE90);
    open();
    struct Press {
        uint16_t pressed, held;
        float x, y;
        int16_t choice;
    };
    // Each row starts from the choice the row before left. Left wins over right when both are
    // held, the stick counts beyond 15 but not at 15, and a held D-pad button shuts out the stick:
    // up with the stick at 40 stays on choice 0.
    for (const Press& p : {Press{0, kDRight, 0, 0, 1}, Press{0, kDLeft | kDRight, 0, 0, 0}, Press{0, 0, 15.0f, 0, 0},
                           Press{0, 0, 15.5f, 0, 1}, Press{0, 0, -15.5f, 0, 0}, Press{0, kDUp, 40.0f, 0, 0}}) {
        LatchedPad0StickX(rdram) = p.x;
        LatchedPad0StickY(rdram) = p.y;
        frame(p.pressed, p.held);
        EXPECT_EQ(overlay()[InfoOverlay::choice], p.choice) << p.held << " " << p.x;
        const int16_t want_x = static_cast<int16_t>(10 * p.choice + 1);
        EXPECT_EQ(overlay()[InfoOverlay::highlight][GfxObject::pos(0)], static_cast<float>(want_x));
    }
    // With no D-pad button held, a stick left at 40 would select choice 1, and A would then close
    // the panel instead of turning the page.
    LatchedPad0StickX(rdram) = 0.0f;
    // A on choice 0 and B together: the page advances and the panel closes.
    run(func_800B9CEC);
    frame(kA | kB);
    EXPECT_EQ(sounds(), (std::vector<int32_t>{io::kSoundNext, io::kSoundClose}));
    EXPECT_EQ(overlay()[InfoOverlay::list_page], 1);
    EXPECT_EQ(overlay()[InfoOverlay::page], io::kClosing);
    EXPECT_EQ(overlay()[InfoOverlay::flags] & io::kShowHighlight, 0);
    // Closing begins in the frame of the press, so the layers have already turned by one step of
    // 3.
    EXPECT_EQ(layer(1)[GfxObject::rot(0)], -3.0f);
    int frames = 0;
    while (frame() == 0 && frames < 100) ++frames;
    // -3 to -30 in steps of 3: nine turning frames, then page 3 ends on the next call.
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(layer(0)[GfxObject::rot(0)], -30.0f);
    EXPECT_FLOAT_EQ(layer(0)[GfxObject::scale(0)], 1.0f - 30.0f / 90.0f);
    EXPECT_EQ(frame(), -1);
    run(func_8008D23C);
}

TEST_F(InfoOverlayTest, AOnChoiceOneClosesAndThePulseBouncesAtOnce) {
    install(3);
    run(func_8008CE90);
    open();
    FrameStep(rdram) = 2.0f;
    frame();
    // 200 + 3 is above the top: back to 200, stepping down by 3 x FrameStep.
    EXPECT_EQ(overlay()[InfoOverlay::highlight][GfxObject::alpha], 200);
    EXPECT_EQ(overlay()[InfoOverlay::alpha_step], -6);
    // 200 - 6 is the first step, and 33 steps give 200 - 33 * 6 = 2. The next would give -4, so it
    // is held at 0 and the step turns to +6.
    for (int i = 0; i < 33; ++i) frame();
    EXPECT_EQ(overlay()[InfoOverlay::highlight][GfxObject::alpha], 2);
    frame();
    EXPECT_EQ(overlay()[InfoOverlay::highlight][GfxObject::alpha], 0);
    EXPECT_EQ(overlay()[InfoOverlay::alpha_step], 6);
    frame(0, kDRight);
    // Reset after the move to choice 1, so that the list below holds the sounds of the A press
    // alone.
    run(func_800B9CEC);
    frame(kA);
    EXPECT_EQ(sounds(), (std::vector<int32_t>{io::kSoundClose}));
    EXPECT_EQ(overlay()[InfoOverlay::page], io::kClosing);
    EXPECT_EQ(overlay()[InfoOverlay::list_page], 0);
    run(func_8008D23C);
}

TEST_F(InfoOverlayTest, WithoutLayersOpeningAndClosingFinishAtOnce) {
    install(2);
    // With no layer to turn, opening takes one frame and the text goes straight to full scale.
    // Closing still passes through its own page, so -1 comes on the third frame counted from the B
    // press.
    LayerGroups(rdram, 0)[LayerGroup::first] = 0u;
    run(func_8008CE90);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(overlay()[InfoOverlay::page], io::kList);
    EXPECT_EQ(text_object()[GfxObject::scale(0)], 1.0f);
    frame(kB);
    EXPECT_EQ(overlay()[InfoOverlay::page], io::kClosing);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(overlay()[InfoOverlay::page], io::kFinished);
    EXPECT_EQ(frame(), -1);
    run(func_8008D23C);
}

TEST_F(InfoOverlayTest, HeapFailuresEndTheOverlayOrDropTheTexts) {
    install(2, {0, 1});
    {
        // No room for the context: it ends at once and teardown frees nothing.
        const std::vector<uint32_t> taken = exhaust_heap(16);
        // Measured with the heap already full, so the check after teardown shows that nothing was
        // taken or freed.
        const uint32_t before = free_space();
        const unsigned long warnings = warning_count();
        run(func_8008CE90);
        EXPECT_GT(warning_count(), warnings);
        EXPECT_EQ(InfoOverlayPointer(rdram), 0u);
        EXPECT_EQ(frame(), -1);
        run(func_8008D23C);
        EXPECT_EQ(free_space(), before);
        // The blocks go back so that the second part starts with room for a whole overlay.
        for (uint32_t b : taken) run(SysMem_Free, {b});
    }
    {
        // Room for the context and the sprite but not for the table: numbers, no names or labels.
        const uint32_t before = free_space();
        run(func_8008CE90);
        const uint32_t table = overlay()[InfoOverlay::text_table];
        ASSERT_NE(table, 0u);
        run(SysMem_Free, {table});
        // The word must be zeroed along with the free: zero is what drops the texts, and teardown
        // would otherwise meet a block already freed.
        overlay()[InfoOverlay::text_table] = 0u;
        FrameBufferIndex(rdram) = 0;
        frame();
        EXPECT_TRUE(has_colour(texture(0), 20, 56, 17, 29, io::kNumberColour));
        // Flags 0 and 1 of the list are set, so with a table these rows would show names.
        EXPECT_FALSE(has_colour(texture(0), 56, 256, 0, 168, io::kNameColour));
        EXPECT_FALSE(has_colour(texture(0), 60, 256, 132, 144, io::kNumberColour));
        run(func_8008D23C);
        EXPECT_EQ(free_space(), before);
    }
}

TEST_F(InfoOverlayTest, TextTableWordsAfterItsEndAreCleared) {
    install(2);
    const uint32_t table = static_cast<uint32_t>(run(func_8008DD40));
    ASSERT_NE(table, 0u);
    // The returned table holds the text addresses themselves, with the pointer step already taken:
    // word 26 is kTexts + 40 * 26 = 0x80999E10. The caller owns the block and frees it.
    EXPECT_EQ(peek<uint32_t>(table), kTexts);
    EXPECT_EQ(peek<uint32_t>(table + 4 * io::kCloseLabel), kTexts + 40 * io::kCloseLabel);
    EXPECT_EQ(peek<uint32_t>(table + 4 * 27), 0u);
    run(SysMem_Free, {table});
}

TEST_F(InfoOverlayTest, PairTableLookup) {
    // Read as pairs: (1, 5), (2, 0xFFFF), (1, 7), then 0xFFFF as a first word ends the table, so
    // (1, 9) after it is not found. As a second word 0xFFFF is an ordinary value. The arguments
    // count by their low 16 bits: 0x10001 and 0xF0005 match (1, 5).
    const std::vector<uint16_t> table = {1, 5, 2, 0xFFFF, 1, 7, 0xFFFF, 1, 1, 9};
    for (size_t i = 0; i < table.size(); ++i) poke<uint16_t>(PairTable + 2 * static_cast<uint32_t>(i), table[i]);
    struct Row {
        uint32_t a, b;
        int32_t want;
    };
    for (const Row& r : {Row{1, 5, 1}, Row{1, 7, 1}, Row{2, 0xFFFF, 1}, Row{0x10001, 0xF0005, 1}, Row{1, 6, 0}, Row{0xFFFF, 1, 0},
                         Row{1, 9, 0}}) {
        EXPECT_EQ(run(func_8008E510, {r.a, r.b}), r.want) << r.a << ", " << r.b;
    }
    // The first pair is now (0xFFFF, 5). Asking for just that still gives 0, so the end mark is
    // tested before the match.
    poke<uint16_t>(PairTable, 0xFFFF);
    EXPECT_EQ(run(func_8008E510, {0xFFFFu, 5u}), 0);
    EXPECT_EQ(run(func_8008E510, {0xFFFFu, 0xFFFFu}), 0);
}

}  // namespace
