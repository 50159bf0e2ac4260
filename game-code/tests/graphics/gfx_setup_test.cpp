/*
 * Runs the graphics set-up, frame start, screen clears, buffer flip and video feature calls, then
 * checks the exact command words, globals and recorded system calls they leave. The fixture
 * supplies a heap, a DMA queue and a ROM with a patterned list block, and marks the set-up as
 * still to be done. Tests that need loaded lists or chosen frame buffers call func_800BDC70 first.
 * The calls share state through fixed guest words such as FrameBufferIndex, DrawFrameBuffer and
 * the list cursor, which a test pokes before a call or reads after it.
 */
#include "game/system/frame_timing.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/screen_state.h"
#include "game/system/mtxutil.h"
#include "game/standins.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"

using namespace game;
using game::testing::GameTest;
using game::testing::RomBuilder;

namespace {

class GfxSetupTest : public GameTest {
protected:
    GfxSetupTest() {
        run(SysMem_HeapInit);
        create_dma_queue();
        // -1 makes the next func_800BDC70 a first set-up. That call stores 0 here, and a later one
        // then skips the ROM read and leaves the buffers alone.
        poke<int32_t>(GfxSetupPending.addr, -1);
        std::vector<uint8_t> lists(0x300);
        // A pattern that differs from byte to byte shows a shifted copy: byte 5 must arrive as 5 ^
        // 0x5A, which is 0x5F.
        for (size_t i = 0; i < lists.size(); ++i) lists[i] = static_cast<uint8_t>(i ^ 0x5A);
        use_rom(RomBuilder().bytes(0xF24E0, lists));
    }
    // Reads a fixed number of eight-byte commands as word pairs, without looking for an end
    // command.
    std::vector<std::pair<uint32_t, uint32_t>> commands(uint32_t from, uint32_t count) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (uint32_t i = 0; i < count; ++i) out.emplace_back(peek<uint32_t>(from + 8 * i), peek<uint32_t>(from + 8 * i + 4));
        return out;
    }
};

TEST_F(GfxSetupTest, FirstSetUpLoadsStaticListsOnceAndKeepsBuffersLater) {
    run(func_800BDC70, {0u, 60u, 100u, 1u});
    ASSERT_EQ(os.pi_reads.size(), 1u);
    EXPECT_EQ(os.pi_reads[0].rom, 0xF24E0u);
    EXPECT_EQ(os.pi_reads[0].dst, StaticDisplayLists);
    EXPECT_EQ(os.pi_reads[0].size, 0x300u);
    EXPECT_EQ(peek<uint8_t>(StaticDisplayLists + 5), 5 ^ 0x5A);
    EXPECT_EQ(peek<uint32_t>(DepthImage.addr), 0x803DA800u);
    EXPECT_EQ(peek<uint32_t>(ViSpecialFeatures.addr), 0x4Au);
    EXPECT_EQ(os.vi_features, 0x4Au);
    EXPECT_EQ(peek<int32_t>(GfxSetupPending.addr), 0);
    EXPECT_EQ(peek<uint32_t>(DrawFrameBuffer.addr), 0x801DA800u);
    EXPECT_EQ(peek<float>(FrameStep.addr), 1.0f);
    EXPECT_NE(peek<uint32_t>(0x801A30B8), 0u);  // frame scratch of (60 + 1512) x 64 bytes
    // The allocation's header lies 16 bytes before its data and holds the size in 16-byte units at
    // offset 8: 1572 x 64 / 16 is 6288, plus one unit for the header.
    EXPECT_EQ(peek<int32_t>(peek<uint32_t>(0x801A30B8) - 16 + 8), (60 + 1512) * 64 / 16 + 1);

    // Values that a first set-up would not leave, so that a reset by the second call would show.
    poke<uint16_t>(FrameBufferIndex.addr, 1);
    poke<uint32_t>(DrawFrameBuffer.addr, 0x80200000);
    run(func_800BDC70, {0u, 200u, 0u, 1u});
    EXPECT_EQ(os.pi_reads.size(), 1u);
    EXPECT_EQ(peek<uint16_t>(FrameBufferIndex.addr), 1);
    EXPECT_EQ(peek<uint32_t>(DrawFrameBuffer.addr), 0x80200000u);
}

TEST_F(GfxSetupTest, SpecialFeatureToggles) {
    run(func_800BDC70, {0u, 60u, 100u, 1u});
    // Feature codes come in on/off pairs, and setting one drops its partner: 0x4A is 0x40 + 8 + 2,
    // code 1 replaces 2 to give 0x49, and 128 replaces 0x40 to give 0x89.
    run(func_800BDA58, {1u});
    EXPECT_EQ(peek<uint32_t>(ViSpecialFeatures.addr), 0x49u);
    run(func_800BDA58, {128u});
    EXPECT_EQ(peek<uint32_t>(ViSpecialFeatures.addr), 0x89u);
    // Cleared so that applying the unchanged word again can be seen.
    os.vi_features = 0;
    run(func_800BDA58, {3u});  // not a feature code: same word, applied again
    EXPECT_EQ(os.vi_features, 0x89u);
    os.vi_features = 0xDEAD;
    os.vi_mode = 0xBEEF;
    // -1 leaves its setting as it is, so both marker values survive.
    run(func_800BD9D0, {-1, -1});
    EXPECT_EQ(os.vi_features, 0xDEADu);
    EXPECT_EQ(os.vi_mode, 0xBEEFu);
    run(func_800BD9D0, {2u, -1});
    // Mode 2 lies 160 bytes into the mode table, at 80 bytes a mode.
    EXPECT_EQ(os.vi_mode, 0x800EBED0u + 160);
}

TEST_F(GfxSetupTest, FrameStartThenFullSyncGivesThePreamble) {
    run(func_800BDC70, {0u, 60u, 100u, 1u});
    for (uint32_t y = 0; y < 240; ++y) poke<uint16_t>(0x8015B348 + 8 * y, 0x1234);
    // The third float goes in as raw bits because the MIPS calling convention passes it in an
    // integer register.
    run(func_800BE510, {45.0f, 10.0f, float_bits(1000.0f)});
    run(Main_GfxFullSync);
    const uint32_t start = peek<uint32_t>(MainDisplayListStart.addr);
    EXPECT_EQ(start, 0x80191B08u);
    EXPECT_EQ(peek<uint32_t>(0x80189AF8), start);
    // The first four commands set segment bases, so 0x01000058 means byte 0x58 of the lists at
    // 0x001B20A0. The fill colour holds two 16-bit pixels, which is why 0x1234 appears twice.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0xBC000006, 0},          {0xBC000406, 0x001B20A0}, {0xBC000806, 0x00191B08}, {0xBC000C06, 0x001DA800},
        {0x06000000, 0x01000058}, {0x06000000, 0x01000080}, {0xE7000000, 0},          {0xBA001402, 0x00300000},
        {0xB900031D, 0x0F0A4000}, {0xFF10013F, 0x003DA800}, {0xF7000000, 0xFFFCFFFC}, {0xF64FC3BC, 0},
        {0xE7000000, 0},          {0xFE000000, 0x003DA800}, {0xE7000000, 0},
        // The colour clear of a one-colour table: one fill of the whole screen.
        {0xFF10013F, 0x001DA800}, {0xBA001402, 0x00300000}, {0xF7000000, 0x12341234},
        {0xF6000000 | 1276u << 12 | 239u << 2, 0}, {0xE7000000, 0}};
    EXPECT_EQ(commands(start, uint32_t(expected.size())), expected);
    const uint32_t end = peek<uint32_t>(MainDisplayListCursor.addr);
    EXPECT_EQ(commands(end - 16, 2), (std::vector<std::pair<uint32_t, uint32_t>>{{0xE9000000, 0}, {0xB8000000, 0}}));
    EXPECT_EQ(peek<float>(0x801825A0), 45.0f);
    EXPECT_EQ(peek<float>(0x801825C8), 240.0f);
}

TEST_F(GfxSetupTest, ListBufferFollowsTheFrameBufferAndCycleCountsToThree) {
    poke<uint16_t>(FrameBufferIndex.addr, 1);
    run(Main_GfxInit);
    EXPECT_EQ(peek<uint32_t>(MainDisplayListCursor.addr), 0x80189B08u);
    poke<uint16_t>(FrameBufferIndex.addr, 0);
    run(Main_GfxInit);
    run(Main_GfxInit);
    // Index 1 gave the list buffer at 0x80189B08 and index 0 gives this one. The three
    // Main_GfxInit calls of the test bring the cycle counter round to 0.
    EXPECT_EQ(peek<uint32_t>(MainDisplayListStart.addr), 0x80191B08u);
    EXPECT_EQ(peek<int32_t>(FrameCycle3.addr), 0);
}

TEST_F(GfxSetupTest, LineColourRunsOverlapByOneLine) {
    for (uint32_t y = 0; y < 240; ++y) poke<uint16_t>(0x8015B348 + 8 * y, y < 10 ? 0xF801 : 0x003F);
    poke<uint32_t>(DrawFrameBuffer.addr, 0x801DA800);
    const uint32_t list = 0x80300000, word = 0x80300FF0;
    // func_800ABC30 takes the address of the cursor word, not of the list, and moves the cursor on
    // past what it writes.
    poke<uint32_t>(word, list);
    run(func_800ABC30, {word});
    // Eight commands: two of preparation, then colour, rectangle and sync for each of the two
    // runs.
    EXPECT_EQ(peek<uint32_t>(word), list + 8 * 8);
    EXPECT_EQ(commands(list + 16, 6), (std::vector<std::pair<uint32_t, uint32_t>>{
                                          {0xF7000000, 0xF801F801}, {0xF6000000 | 1276u << 12 | 10u << 2, 0}, {0xE7000000, 0},
                                          {0xF7000000, 0x003F003F}, {0xF6000000 | 1276u << 12 | 239u << 2, 10u << 2}, {0xE7000000, 0}}));
}

TEST_F(GfxSetupTest, MidFrameRestartAndOlderFlip) {
    run(func_800BDC70, {0u, 60u, 100u, 1u});
    run(Main_GfxInit);
    const uint32_t start = peek<uint32_t>(MainDisplayListStart.addr);
    run(func_800BE684);
    // The two static lists run in the opposite order to the frame start, which calls 0x58 before
    // 0x80.
    EXPECT_EQ(commands(start, 3), (std::vector<std::pair<uint32_t, uint32_t>>{
                                      {0x06000000, 0x01000080}, {0x06000000, 0x01000058}, {0xE7000000, 0}}));
    // Three restart commands and the eight of the depth clear come first, so the colour clear
    // begins at command 11.
    EXPECT_EQ(commands(start + 8 * 11, 1), (std::vector<std::pair<uint32_t, uint32_t>>{{0xFF10013F, 0x001DA800}}));
    os.time = 5000;
    run(func_800BDE6C, {2u});
    EXPECT_EQ(os.swaps.back(), 0x80200000u);  // presented the shown buffer before the flip
    EXPECT_EQ(peek<uint16_t>(FrameBufferIndex.addr), 1);
    EXPECT_EQ(peek<uint32_t>(DrawFrameBuffer.addr), 0x80200000u);
    EXPECT_EQ(peek<uint32_t>(FlipInterval.addr), 5000u);
    EXPECT_EQ(peek<int32_t>(FlipPending.addr), 0);
}

}  // namespace
