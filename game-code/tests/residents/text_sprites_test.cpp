/*
 * Checks sprites that hold their own textures and text state, so that console text can be printed
 * into them between an opening and a closing call. Creation or registration comes first; then each
 * bracket makes the sprite the text target and puts the caller's state back when it closes;
 * drawing and freeing follow. The tests snapshot the caller's whole text state and compare it
 * after creation and after closing, so a leaked change in a bracket fails whichever field it
 * touches. Heap use is checked the same way, by comparing free space before and after.
 */
#include <string>
#include <vector>

#include "game/kit/log.h"
#include "game/residents/text_sprites.h"
#include "game/testing/text_fixture.h"
#include "game/text/console.h"
#include "game/text/stacks.h"
#include "recomp/guest_memory.h"
#include "residents/resident_fixture.h"

using namespace game;
using resident_test::ResidentTest;

namespace {

constexpr uint32_t kText = 0x80310000u;
// The caller's own target and text state, which every bracket must leave as it found them.
constexpr uint32_t kCallerTarget = 0x80300000u;
// Scratch guest memory for text_state(). Each call overwrites it, which is why the bytes are
// copied out into a vector.
constexpr uint32_t kSnapshot = 0x80318000u;

class TextSpriteTest : public ResidentTest {
protected:
    TextSpriteTest() {
        game::testing::install_text_fixture(rdram, ctx);
        run(Sys_SwapFrameBuffer, {kCallerTarget});
        run(func_8008EAA8, {3, 4});
        // Taken again over the base fixture's value, so heap that the text fixture uses is not
        // counted against a sprite.
        baseline_free = free_space();
    }
    // A plain sprite in a record of the test's own (the owner chooses where it lives).
    uint32_t plain(float w, float h, uint32_t at = 0x80320000u) {
        // The record is cleared before the sizes go in, so nothing from an earlier sprite at the
        // same address survives. Calls that leave out the address share one record: a second one
        // drops the first sprite's block pointers.
        recomp::guest::fill_guest(rdram, at, 0, TextSprite::kSize);
        View<TextSprite>(rdram, at)[TextSprite::width_in] = w;
        View<TextSprite>(rdram, at)[TextSprite::height_in] = h;
        EXPECT_EQ(run(func_8001A690, {at}), 0);
        return at;
    }
    View<GfxObject> object(uint32_t s) { return View<GfxObject>(rdram, s); }
    // The console's whole text state as bytes, and the text-state stack's top.
    std::vector<uint8_t> text_state() {
        run(func_80096374, {kSnapshot});
        std::vector<uint8_t> bytes = peek_bytes(kSnapshot, TextState::kSize);
        // The stack top is appended byte by byte, so a push without its pop shows as a difference
        // even when the state itself was restored.
        const uint32_t top = TextStateStackTop(rdram);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(top >> shift));
        return bytes;
    }
    void print(const std::string& text) {
        // The extra byte copies the terminating zero that ends the string for the console.
        recomp::guest::copy_to_guest(rdram, kText, text.c_str(), text.size() + 1);
        run(func_8008ECE4, {kText});
    }
    // Follows the sprite's pointer to its saved state; the live cursor is TextCursorX.
    uint32_t saved_cursor_x(uint32_t s) { return View<TextState>(rdram, View<TextSprite>(rdram, s)[TextSprite::text_state])[TextState::cursor_x]; }
    bool any_set(uint32_t block, uint32_t bytes) {
        for (uint8_t b : peek_bytes(block, bytes)) {
            if (b != 0) return true;
        }
        return false;
    }
};

TEST_F(TextSpriteTest, APlainSpriteGetsTwoTexturesOfItsTruncatedSize) {
    const std::vector<uint8_t> caller = text_state();
    // 255.9 tells truncation from rounding: the width must come out as 255, not 256.
    const uint32_t s = plain(255.9f, 100.0f);
    EXPECT_EQ(text_state(), caller);
    const View<GfxObject> o = object(s);
    EXPECT_EQ(o[GfxObject::size_w], 255);
    EXPECT_EQ(o[GfxObject::size_h], 100);
    EXPECT_EQ(o[GfxObject::flags], kTextSpriteFlags);
    EXPECT_EQ(o[GfxObject::order_key], 0x7FFFFFFF);
    EXPECT_EQ(o[GfxObject::kind], kKindIndexed8);
    EXPECT_EQ(o[GfxObject::anchor], 4);
    EXPECT_EQ(o[GfxObject::alpha], 255);
    EXPECT_EQ(View<TextSprite>(rdram, s)[TextSprite::state], 0u);
    // No texture is shown yet: the first opened bracket picks one of the two.
    EXPECT_EQ(o[GfxObject::texture], 0u);
    const uint32_t t0 = o[GfxObject::buf_block(0)], t1 = o[GfxObject::buf_block(1)];
    ASSERT_NE(t0, 0u);
    ASSERT_NE(t1, 0u);
    // One byte per pixel: 255 x 100 is 25500 bytes, and the block may be at most 15 bytes larger.
    EXPECT_GE(heap_block_room(rdram, t0), 255u * 100u);
    EXPECT_LT(heap_block_room(rdram, t0), 255u * 100u + 16u);
    EXPECT_FALSE(any_set(t0, 255 * 100) || any_set(t1, 255 * 100));
    // The palette is the text palette's first 256 entries.
    for (uint32_t i : {0u, 16u, 0xF1u, 0xFFu}) EXPECT_EQ(peek<uint16_t>(o[GfxObject::palette] + 2 * i), TextPalette(rdram, i).get()) << i;
    // The sprite's own state: its size, 12 x 14 cells into an 8-bit target, colours 255 and 16.
    const View<TextState> st(rdram, View<TextSprite>(rdram, s)[TextSprite::text_state]);
    EXPECT_EQ(st[TextState::area_width], 255.0f);
    EXPECT_EQ(st[TextState::area_height], 100.0f);
    EXPECT_EQ(st[TextState::row_stride_x], 255.0f);
    // The mask limits the comparison to these flag bits; others may be set without failing the
    // test.
    EXPECT_EQ(st[TextState::flags] & 0x6E8, kTextFont12x14 | kText8BitTarget);
    EXPECT_EQ(st[TextState::color_index], 255);
    EXPECT_EQ(st[TextState::alt_color_index], 16);
    EXPECT_EQ(st[TextState::cursor_x], 0);
    EXPECT_EQ(st[TextState::cursor_y], 0);
}

TEST_F(TextSpriteTest, BracketsAlternateTexturesAndCarryTheCursorOn) {
    const uint32_t s = plain(255.0f, 100.0f);
    const View<GfxObject> o = object(s);
    const std::vector<uint8_t> caller = text_state();
    uint32_t last_cursor = 0;
    for (uint16_t frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        // The index runs 0, 1, 0, so the third bracket returns to the first texture while the
        // cursor keeps advancing.
        FrameBufferIndex(rdram) = static_cast<uint16_t>(frame & 1);
        const uint32_t want = o[GfxObject::buf_block(frame & 1)];
        EXPECT_EQ(run(func_8001ABEC, {s}), 0);
        EXPECT_EQ(o[GfxObject::texture], want);
        EXPECT_EQ(TextTargetBuffer(rdram), want);
        EXPECT_EQ(static_cast<uint32_t>(TextCursorX(rdram)), last_cursor);  // where the last bracket ended
        print("AB");
        EXPECT_EQ(run(func_8001ACDC, {s}), 0);
        EXPECT_EQ(text_state(), caller);
        EXPECT_GT(saved_cursor_x(s), last_cursor);
        last_cursor = saved_cursor_x(s);
        EXPECT_TRUE(any_set(want, 255 * 100));
    }
    // Text went into the sprite, never into the caller's target.
    EXPECT_FALSE(any_set(kCallerTarget, 320 * 16));
}

TEST_F(TextSpriteTest, TheResidentSpriteHasOneTextureAndDrawsOnlyWithTheFrameLineBit) {
    const std::vector<uint8_t> caller = text_state();
    // With no resident sprite registered, its calls answer -1 and have nothing to work on.
    EXPECT_EQ(run(func_8001AB84), -1);
    EXPECT_EQ(run(func_8001AC74), -1);
    EXPECT_EQ(run(func_8001AD24, {0x8000u, 1u}), -1);
    ASSERT_EQ(run(func_80015E94, {1}), 0);
    EXPECT_EQ(text_state(), caller);
    const uint32_t s = resident(1);
    const View<GfxObject> o = object(s);
    EXPECT_EQ(o[GfxObject::size_w], kResidentTextWidth);
    EXPECT_EQ(o[GfxObject::size_h], kResidentTextHeight);
    ASSERT_NE(o[GfxObject::texture], 0u);
    // The single texture sits directly in the texture field and the alternating pair stays empty,
    // so the frame index has nothing to choose between.
    EXPECT_EQ(o[GfxObject::buf_block(0)], 0u);
    const View<TextState> st(rdram, View<TextSprite>(rdram, s)[TextSprite::text_state]);
    EXPECT_EQ(st[TextState::flags] & 0x6E8, kTextFont6x12 | kText8BitTarget);
    EXPECT_EQ(st[TextState::target_buffer], o[GfxObject::texture].get());

    EXPECT_EQ(run(func_8001AB84), 0);
    EXPECT_EQ(TextTargetBuffer(rdram), o[GfxObject::texture].get());
    print("X");
    EXPECT_EQ(run(func_8001AC74), 0);
    EXPECT_EQ(text_state(), caller);
    EXPECT_TRUE(any_set(o[GfxObject::texture], 256 * 224));

    struct Row {
        const char* what;
        int16_t game_flags;
        bool plain_sprite;
        int want_added;
    };
    const uint32_t p = plain(64.0f, 32.0f);
    // A plain sprite has no texture to show until a bracket has been opened, so one empty bracket
    // is run before it is drawn.
    FrameBufferIndex(rdram) = 0;
    run(func_8001ABEC, {p});
    run(func_8001ACDC, {p});
    for (const Row& r : {Row{"resident, bit 0x8 clear", 0, false, 0}, Row{"resident, bit 0x8 set", 0x8, false, 1},
                         Row{"plain, bit 0x8 clear", 0, true, 1}}) {
        SCOPED_TRACE(r.what);
        // Emptying the draw lists for each row makes drawn() count that row's call alone.
        run(func_80099768);
        GameStateFlags(rdram) = r.game_flags;
        EXPECT_EQ(run(func_8001ADBC, {r.plain_sprite ? p : s}), 0);
        EXPECT_EQ(drawn(), r.want_added);
    }
}

TEST_F(TextSpriteTest, PaletteEntries) {
    ASSERT_EQ(run(func_80015E94, {1}), 0);
    const uint32_t s = resident(1);
    const uint32_t palette = object(s)[GfxObject::palette];
    // Only the low 16 bits count: 0x18421 becomes 0x8421, whose low 15 bits 0x0421 shift up to
    // 0x0842, and bit 15 moves to bit 0, giving 0x0843.
    struct Row {
        uint32_t colour;
        uint16_t converted;
    };
    // Opacity moves from bit 15 to bit 0, the colour one bit up.
    for (const Row& r : {Row{0x8000, 0x0001}, Row{0x7FFF, 0xFFFE}, Row{0x18421, 0x0843}, Row{0xFFFF, 0xFFFF}}) {
        EXPECT_EQ(run(func_8001AD24, {r.colour, 7u}), static_cast<int32_t>(s));
        EXPECT_EQ(peek<uint16_t>(palette + 14), r.converted) << std::hex << r.colour;
    }
    // This call stores the colour unconverted: 0x8000 stays 0x8000 where the other would write
    // 0x0001. Entry 9 lies at byte 18.
    run(func_8001AD98, {s, 0x8000u, 9u});
    EXPECT_EQ(peek<uint16_t>(palette + 18), 0x8000);
    // An entry past the 256 is refused with a warning; the block's neighbour is untouched.
    const unsigned long warnings = warning_count();
    // Entries are two bytes, so 256 of them end at byte 512, where entry 256 would land.
    const uint16_t after = peek<uint16_t>(palette + 512);
    run(func_8001AD98, {s, 0x1234u, 256u});
    EXPECT_EQ(run(func_8001AD24, {0x1234u, 300u}), static_cast<int32_t>(s));
    EXPECT_EQ(peek<uint16_t>(palette + 512), after);
    EXPECT_EQ(warning_count(), warnings + 2);
}

TEST_F(TextSpriteTest, FreeingTwiceIsHarmless) {
    const uint32_t s = plain(100.0f, 40.0f);
    // Index 1 makes the second texture the shown one, so the texture field and the pair name the
    // same block when the sprite is freed.
    FrameBufferIndex(rdram) = 1;
    run(func_8001ABEC, {s});
    run(func_8001ACDC, {s});
    EXPECT_LT(free_space(), baseline_free);
    run(func_8001AE90, {s});
    for (uint32_t off : {0x20Cu, 0x12Cu, 0x130u, 0x138u}) EXPECT_EQ(peek<uint32_t>(s + off), 0u) << std::hex << off;
    EXPECT_NE(object(s)[GfxObject::texture], 0u);  // the shown texture repeats a freed one; not freed twice
    EXPECT_EQ(free_space(), baseline_free);
    // The block pointers are now zero, so the second call gives nothing back to the heap.
    run(func_8001AE90, {s});
    EXPECT_EQ(free_space(), baseline_free);
}

// A sprite that finds no room: creation answers 0 with one warning and no blocks (the resident
// one still holds its slot); its brackets are skipped together, and it is neither drawn nor freed.
TEST_F(TextSpriteTest, ASpriteWithoutRoomStaysEmpty) {
    struct Row {
        const char* what;
        bool resident;
        float w, h;
        uint32_t leave;  // bytes of heap left free in blocks that fit
    };
    // 200 x 200 is 40000 bytes, so one texture alone would use up the hole. 65536 x 65537 is 2^32
    // + 65536, which wraps to 65536 in 32 bits and would fit the 1 MiB left, so only a check on
    // the true size refuses it.
    for (const Row& r : {Row{"no room for the textures", false, 200.0f, 200.0f, 40000},
                         Row{"a negative width", false, -5.0f, 10.0f, 0x100000}, Row{"no room at all", false, 16.0f, 16.0f, 0},
                         Row{"over 2 MiB, a size that wraps to 64 KiB", false, 65536.0f, 65537.0f, 0x100000},
                         Row{"the resident sprite, no room for its texture", true, 0, 0, 40000},
                         Row{"the resident sprite, no room at all", true, 0, 0, 0}}) {
        SCOPED_TRACE(r.what);
        // The heap starts over for each row, so the text fixture and the caller's target are set
        // up again.
        run(SysMem_HeapInit);
        game::testing::install_text_fixture(rdram, ctx);
        run(Sys_SwapFrameBuffer, {kCallerTarget});
        // The order makes the hole: reserve it, use up the rest of the heap, then free it, leaving
        // one block of known size.
        const uint32_t keep = r.leave == 0 ? 0 : static_cast<uint32_t>(run(SysMem_HeapAlloc, {r.leave}));
        const std::vector<uint32_t> taken = exhaust_heap(16);
        if (keep != 0) run(SysMem_Free, {keep});
        const uint32_t free_before = free_space();
        const std::vector<uint8_t> caller = text_state();
        const unsigned long warnings = warning_count();
        uint32_t s = 0;
        if (r.resident) {
            // Unregistering first keeps resident(1) from finding the sprite of an earlier row,
            // since lookup takes the lowest matching slot.
            run(func_80015FB4, {1});
            ASSERT_EQ(run(func_80015E94, {1}), 0);
            s = resident(1);
            ASSERT_NE(s, 0u) << "the slot stays valid";
        } else {
            s = plain(r.w, r.h);
        }
        EXPECT_EQ(warning_count(), warnings + 1);
        // What was taken went back: the hole the test left is whole again.
        if (keep != 0) {
            // Getting the same address for the full size shows that no part of the hole is still
            // held.
            EXPECT_EQ(static_cast<uint32_t>(run(SysMem_HeapAlloc, {r.leave})), keep);
            run(SysMem_Free, {keep});
        }
        EXPECT_EQ(free_space(), free_before);
        for (uint32_t off : {0x20Cu, 0x128u, 0x12Cu, 0x130u, 0x138u}) EXPECT_EQ(peek<uint32_t>(s + off), 0u) << std::hex << off;
        EXPECT_EQ(run(r.resident ? func_8001AB84 : func_8001ABEC, {s}), 0);
        EXPECT_EQ(text_state(), caller);
        // The closing call must also do nothing; restoring a state that was never saved would
        // change the caller's state or the stack top.
        EXPECT_EQ(run(r.resident ? func_8001AC74 : func_8001ACDC, {s}), 0);
        EXPECT_EQ(text_state(), caller);
        run(func_80099768);
        // With the bit set, an empty draw list is due to the empty sprite and not to the flag.
        GameStateFlags(rdram) = game_flag::kDebugOverlay;  // the resident sprite's bit to be drawn
        run(func_8001ADBC, {s});
        GameStateFlags(rdram) = 0;
        EXPECT_EQ(drawn(), 0);
        run(func_8001AE90, {s});
        EXPECT_EQ(free_space(), free_before);
        for (uint32_t b : taken) run(SysMem_Free, {b});
    }
}

}  // namespace
