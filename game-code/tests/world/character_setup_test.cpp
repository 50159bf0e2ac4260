#include <vector>

#include "game/kit/log.h"
#include "game/text/console.h"
#include "world/character_test_support.h"

using namespace game;
using R = CharacterRecord;
using M = CharacterMotion;
using O = GfxObject;

namespace {

class CharacterSetupTest : public character_test::CharacterWorldTest {
protected:
    // Leaves exactly `bytes` of free heap in one block (the rest taken by one block).
    void leave_room(int32_t bytes) {
        const int32_t free_now = free_bytes();
        ASSERT_GT(free_now, bytes + 32);
        ASSERT_NE(run(SysMem_HeapAlloc, {static_cast<uint32_t>(free_now - bytes - 16)}), 0);
        ASSERT_EQ(free_bytes(), bytes);
    }
};

// What the init leaves: the globals, the label's two objects, the motion record and the parts.
TEST_F(CharacterSetupTest, InitValues) {
    // Values the init must overwrite.
    CharacterState(rdram) = 7;
    HoverObject(rdram) = 0x801A25A0u;
    CarryMode(rdram) = 1;
    DeferredModelFree(rdram, 1) = 0x80250000u;
    CharacterBusyFlags(rdram) = 3;
    set_up_character();
    struct Word {
        const char* name;
        double got, want;
    };
    const Word words[] = {
        {"CharacterSpeedScale", CharacterSpeedScale(rdram), 40.0},
        {"CharacterPosition x", CharacterPositionX(rdram), 16.0},
        {"CharacterPosition y", CharacterPositionY(rdram), 48.0},
        {"CharacterState", static_cast<double>(CharacterState(rdram)), 40},
        {"CharacterMode", static_cast<double>(CharacterMode(rdram)), 0},
        {"CarryMode", static_cast<double>(CarryMode(rdram)), 0},
        {"HoverObject", static_cast<double>(HoverObject(rdram)), 0},
        {"DeferredModelFree 1", static_cast<double>(DeferredModelFree(rdram, 1)), 0},
        {"CharacterControlFlags", static_cast<double>(CharacterBusyFlags(rdram)), 0},
        {"CharacterButtonMask", static_cast<double>(static_cast<uint16_t>(CharacterButtonMask(rdram))),
         static_cast<double>(A | B | CUp | CDown | CLeft | CRight | R | Z)},
        {"record x", character()[R::x], 16.0},
        {"record y", character()[R::y], 48.0},
        {"CharacterFlags", static_cast<double>(character()[R::flags]), 2},
        {"motion speed", motion()[M::speed], 0.0},
        {"motion remaining", motion()[M::path][MoveSegment::remaining], 0.0},
        {"CharacterPartCount", static_cast<double>(CharacterPartCount(rdram)), 1},
    };
    for (const Word& w : words) EXPECT_EQ(w.got, w.want) << w.name;
    const uint32_t label = LabelObjects(rdram);
    ASSERT_NE(label, 0u);
    ASSERT_NE(LabelTextBuffers(rdram), 0u);
    for (uint32_t i = 0; i < 2; ++i) {
        const View<O> o(rdram, label + O::kSize * i);
        EXPECT_EQ(o[O::origin_x], -40) << i;
        EXPECT_EQ(o[O::origin_y], 12) << i;
        EXPECT_EQ(o[O::order_key], 80) << i;
        EXPECT_EQ(o[O::cameraMask], 0x20) << i;
    }
    EXPECT_EQ(View<O>(rdram, label)[O::flags], 0x14Cu);
    EXPECT_EQ(View<O>(rdram, label + O::kSize)[O::flags], 0x4Cu);
    EXPECT_EQ(View<O>(rdram, label + O::kSize)[O::palette], TextPalette.addr);
    EXPECT_EQ(View<O>(rdram, label + O::kSize)[O::size_h], 10);
    EXPECT_EQ(View<O>(rdram, label)[O::size_h], 26);
    for (uint32_t i = 0; i < kCharacterParts; ++i) {
        const View<O> p(rdram, character()[R::parts] + O::kSize * i);
        EXPECT_EQ(p[O::order_key], 90) << i;
        EXPECT_EQ(p[O::cameraMask], 0x20) << i;
    }
}

// The mask is the one of the init's time: a later remapping does not change it.
TEST_F(CharacterSetupTest, ButtonMaskIsTakenAtInit) {
    set_up_character();
    const int16_t mask = CharacterButtonMask(rdram);
    ButtonMask_A(rdram) = 0x0400;
    run(func_80023ED4, {kRecord});
    EXPECT_EQ(CharacterButtonMask(rdram), mask);
}

// With the heap exhausted: without room for the label the character goes without one; without
// room for its motion, parts or part sprites there is no character, and nothing stays taken.
TEST_F(CharacterSetupTest, ExhaustedHeap) {
    struct Case {
        const char* what;
        int32_t room;
        int32_t v0;
        bool label;
    };
    // Blocks with their headers: label images 1,616, label objects 720, motion 64, parts 1,072,
    // part sprites 208.
    const Case cases[] = {
        {"no room for the label", 1600, 0, false},
        {"room for the label only", 2336, -1, false},
        {"no room for the parts", 2336 + 64 + 992, -1, false},
        {"no room for the part sprites", 2336 + 64 + 1072, -1, false},
    };
    for (const Case& c : cases) {
        run(SysMem_HeapInit);
        run(func_800AF060, {60u});
        leave_room(c.room);
        for (uint32_t i = 0; i < 0x240; i += 4) poke<uint32_t>(kRecord + i, 0);
        const unsigned long warned = warning_count();
        EXPECT_EQ(run(func_80022150, {kRecord}), c.v0) << c.what;
        EXPECT_GT(warning_count(), warned) << c.what;
        EXPECT_EQ(LabelObjects(rdram) != 0, c.label) << c.what;
        EXPECT_EQ(LabelTextBuffers(rdram) != 0, c.label) << c.what;
        if (c.v0 < 0) {
            EXPECT_EQ(character()[R::motion], 0u) << c.what;
            EXPECT_EQ(character()[R::parts], 0u) << c.what;
            EXPECT_EQ(character()[R::partSprites], 0u) << c.what;
            EXPECT_EQ(free_bytes(), c.room) << c.what;
            // A character without its blocks does nothing in its update.
            run(func_80023ED4, {kRecord});
        } else {
            EXPECT_NE(character()[R::partSprites], 0u) << c.what;
            // Without a label nothing is drawn for it.
            pad(0, 0);
            run(func_80022EE4, {3u, 0.0f, 0.0f});
            EXPECT_EQ(LabelShowFrames(rdram), 0) << c.what;
        }
    }
}

}  // namespace
