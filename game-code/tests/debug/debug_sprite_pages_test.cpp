/*
 * Steps two debug pages, the sprite chain and the object check, one call per frame and checks
 * their variables and objects after each call. On the first call, with DebugPageFrames at 0, a
 * page sets itself up; later calls read the latched pad words and move its state on. That state
 * stays in DebugPageVars and DebugPageBlocks between calls, so the order of the calls matters.
 * Start makes a page return -1, and the heap must then be as it was before.
 */
#include <vector>

#include "game/debug/debug_menu.h"
#include "game/graphics/gfx_objects.h"
#include "game/resources/sprite_assets.h"
#include "game/system/controller.h"
#include "game/testing/rom_builder.h"
#include "game/testing/text_fixture.h"
#include "game/text/console.h"
#include "residents/resident_fixture.h"

using namespace game;
using resident_test::ResidentTest;

namespace {

constexpr uint16_t kA = 0x8000, kB = 0x4000, kZ = 0x2000, kStart = 0x1000, kDUp = 0x0800, kDDown = 0x0400, kDLeft = 0x0200,
                   kDRight = 0x0100, kL = 0x0020, kR = 0x0010, kCUp = 0x0008, kCDown = 0x0004, kCLeft = 0x0002, kCRight = 0x0001;
constexpr uint32_t kItem = 0x80300000u, kTarget = 0x80310000u;
constexpr uint32_t kTableRom = 0x20000u, kTableVirtual = 0x80400000u;

class DebugSpritePagesTest : public ResidentTest {
protected:
    DebugSpritePagesTest() {
        create_dma_queue();
        game::testing::install_text_fixture(rdram, ctx);
        run(Sys_SwapFrameBuffer, {kTarget});
        for (auto [mask, bits] : {std::pair{ButtonMask_A, kA}, {ButtonMask_B, kB}, {ButtonMask_Z, kZ}, {ButtonMask_Start, kStart},
                                  {ButtonMask_DUp, kDUp}, {ButtonMask_DDown, kDDown}, {ButtonMask_DLeft, kDLeft},
                                  {ButtonMask_DRight, kDRight}, {ButtonMask_L, kL}, {ButtonMask_R, kR}, {ButtonMask_CUp, kCUp}, {ButtonMask_CDown, kCDown},
                                  {ButtonMask_CLeft, kCLeft}, {ButtonMask_CRight, kCRight}}) {
            mask(rdram) = bits;
        }
        // Equal steps of 2.0, which is where the 2.0 in the rebuild check comes from.
        SpriteChainGrowFirst(rdram) = 2.0;
        SpriteChainGrowSecond(rdram) = 2.0;
    }
    int32_t page(recomp_func_t* f, uint16_t pressed = 0, uint16_t repeat = 0) {
        LatchedPad0Pressed(rdram) = pressed;
        LatchedPad0Repeat(rdram) = repeat;
        run(func_80099768);
        const int32_t v = run(f, {kItem});
        if (DebugPageFrames(rdram) == 0) DebugPageFrames(rdram) = 1;
        return v;
    }
    // Reads the block's address on each use, so a link fetched after a rebuild belongs to the
    // current chain.
    View<GfxObject> link(uint32_t n) { return View<GfxObject>(rdram, DebugPageBlocks(rdram, 0) + n * GfxObject::kSize); }
};

TEST_F(DebugSpritePagesTest, EachLinkRepeatsThePreviousSwingAfterTheDelay) {
    for (int32_t delay : {0, 3, 15}) {
        SCOPED_TRACE(delay);
        const uint32_t heap = free_space();
        DebugPageFrames(rdram) = 0;
        page(func_8001CF70);
        EXPECT_EQ(link(1)[GfxObject::rot(2)], 180.0f);  // folded
        DebugPageVars(rdram, 2) = delay;
        std::vector<float> first, second;
        for (int t = 0; t < 80; ++t) {
            page(func_8001CF70);
            first.push_back(link(0)[GfxObject::rot(0)]);
            second.push_back(link(1)[GfxObject::rot(0)]);
        }
        // The second link copies the first one's angle from delay + 1 frames earlier, so exact
        // comparison is right. With a delay of 3, second[4] equals first[0]. Earlier frames have
        // no source to compare with.
        for (int t = delay + 1; t < 80; ++t) EXPECT_EQ(second[t], first[t - delay - 1]) << t;
        // Without movement the comparison above would also hold for two links at rest.
        EXPECT_NE(first[79], 0.0f);
        EXPECT_EQ(link(1)[GfxObject::rot(2)], 100.0f);  // unfolding a degree a frame
        EXPECT_EQ(link(0)[GfxObject::rot(2)], 0.0f);
        EXPECT_EQ(page(func_8001CF70, kStart), -1);
        EXPECT_EQ(free_space(), heap);
    }
}

TEST_F(DebugSpritePagesTest, ChainKeysKeepTheirLimitsAndRebuildCollapsed) {
    DebugPageFrames(rdram) = 0;
    page(func_8001CF70);
    page(func_8001CF70, kCRight);  // delay 15 is the most
    EXPECT_EQ(DebugPageVars(rdram, 2), 15);
    page(func_8001CF70, kCLeft);  // speed 1 is the least
    EXPECT_EQ(DebugPageVars(rdram, 3), 1);
    page(func_8001CF70, kCDown);
    EXPECT_EQ(DebugPageVars(rdram, 3), 2);
    page(func_8001CF70, kB);
    EXPECT_EQ(DebugPageVars(rdram, 4), 1);
    page(func_8001CF70, kR);  // R: rebuilt collapsed, then grown by one step
    // Before R the link was still unfolding from 180 degrees, so 0 here shows that the chain was
    // built anew.
    EXPECT_EQ(link(1)[GfxObject::rot(2)], 0.0f);
    EXPECT_EQ(link(1)[GfxObject::pos(1)], 2.0f);
    EXPECT_EQ(page(func_8001CF70, kStart), -1);
}

TEST_F(DebugSpritePagesTest, ObjectCheckStepsThroughTheHeaderTable) {
    // Entries 0-2 sprite 5, 3-4 sprite 7, the rest sprite 9.
    game::testing::RomBuilder rom;
    std::vector<uint32_t> words(kSpriteHeaderTableBytes / 4, 0);
    // Each entry is 16 bytes, or four words, and only the first word is filled: the sprite number
    // in the upper half and the entry's own index in the lower. Entry 4 gets 0x00070004.
    for (uint32_t e = 0; e < kSpriteHeaderTableBytes / 16; ++e) words[4 * e] = (e < 3 ? 5u : e < 5 ? 7u : 9u) << 16 | e;
    rom.words(kTableRom, words);
    use_rom(rom);
    SpriteAssetTables(rdram, 0) = kTableVirtual;
    SpriteAssetVirtualBase(rdram) = kTableVirtual;
    SpriteAssetRomBase(rdram) = kTableRom;
    const uint32_t heap = free_space();
    DebugPageFrames(rdram) = 0;
    page(ObjectCheckDebugMenu);
    EXPECT_EQ(DebugPageVars(rdram, 3), 2484);
    EXPECT_EQ(DebugPageVars(rdram, 4), 96);
    struct Step {
        uint16_t pressed, repeat;
        int32_t entry, field, palette, flags;
    };
    // The steps build on each other. In field 0, D-up goes to the first entry of the next sprite,
    // 0 to 3 to 5, and stays at 5 because the rest share sprite 9; D-down goes to the last entry
    // of the previous one, 5 to 4 to 2. Field 1 moves by single entries, 2 to 3. Field 2 edits the
    // palette, which stops at 0, and field 3 switches flag 4 on and off. D-right stops at field 3.
    for (const Step& s : {Step{0, kDDown, 0, 0, 0, 0}, Step{0, kDUp, 3, 0, 0, 0}, Step{0, kDUp, 5, 0, 0, 0}, Step{0, kDUp, 5, 0, 0, 0},
                          Step{0, kDDown, 4, 0, 0, 0}, Step{0, kDDown, 2, 0, 0, 0}, Step{0, kDDown, 2, 0, 0, 0},
                          Step{kDRight, 0, 2, 1, 0, 0}, Step{0, kDUp, 3, 1, 0, 0}, Step{kDRight, 0, 3, 2, 0, 0},
                          Step{0, kDDown, 3, 2, 0, 0}, Step{0, kDUp, 3, 2, 1, 0}, Step{kDRight, 0, 3, 3, 1, 0}, Step{0, kDUp, 3, 3, 1, 4},
                          Step{kDRight, kDDown, 3, 3, 1, 0}, Step{kDLeft, 0, 3, 2, 1, 0}}) {
        page(ObjectCheckDebugMenu, s.pressed, s.repeat);
        EXPECT_EQ(DebugPageVars(rdram, 1), s.entry);
        EXPECT_EQ(DebugPageVars(rdram, 5), s.field);
        EXPECT_EQ(DebugPageVars(rdram, 2), s.palette);
        EXPECT_EQ(DebugPageVars(rdram, 0), s.flags);
    }
    // 2483 is the last of the 2484 entries, so a single step up has to leave it there.
    DebugPageVars(rdram, 1) = 2483;
    DebugPageVars(rdram, 5) = 1;
    page(ObjectCheckDebugMenu, 0, kDUp);
    EXPECT_EQ(DebugPageVars(rdram, 1), 2483);
    EXPECT_EQ(page(ObjectCheckDebugMenu, kStart), -1);
    EXPECT_EQ(free_space(), heap);
}

}  // namespace
