// The debug menu's Controller Pak test page against the runtime's file-backed pak images.
#include <cstdlib>
#include <filesystem>

#include "game/debug/debug_menu.h"
#include "game/system/contpak.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "game/testing/fixture.h"
#include "pak_folder_test.h"
#include "game/testing/text_fixture.h"
#include "game/loops/game_state.h"
#include "game/text/console.h"
#include "tezo/pak/controller_paks.h"

using namespace game;
using game::testing::GameTest;
namespace fs = std::filesystem;

namespace {

constexpr uint16_t kA = 0x8000, kB = 0x4000, kZ = 0x2000, kStart = 0x1000, kCDown = 0x0004, kCLeft = 0x0002, kCRight = 0x0001;
constexpr uint32_t kItem = 0x80300000u, kTarget = 0x80310000u;
constexpr uint32_t kNoteBytes = 5632;

class PakPageTest : public game::testing::PakFolderTest {
protected:
    PakPageTest() {
        game::testing::install_text_fixture(rdram, ctx);
        run(Sys_SwapFrameBuffer, {kTarget});
        for (auto [mask, bits] : {std::pair{ButtonMask_A, kA}, {ButtonMask_B, kB}, {ButtonMask_Z, kZ}, {ButtonMask_Start, kStart},
                                  {ButtonMask_CDown, kCDown}, {ButtonMask_CLeft, kCLeft}, {ButtonMask_CRight, kCRight}}) {
            mask(rdram) = bits;
        }
        FrameStep(rdram) = 1.0f;
    }
    // One call of the page with these keys newly pressed, as the loop makes it.
    int32_t page(uint16_t pressed = 0) {
        LatchedPad0Pressed(rdram) = pressed;
        const int32_t v = run(func_80020720, {kItem});
        if (DebugPageFrames(rdram) == 0) DebugPageFrames(rdram) = 1;
        return v;
    }
    // Posts with a key, lets the controller thread serve it, and takes the result.
    void request(uint16_t key, int32_t pending_state) {
        page(key);
        ASSERT_EQ(state(), pending_state);
        service();
        page();
        ASSERT_EQ(state(), 0);
    }
    int32_t state() { return DebugPageVars(rdram, 0); }
    int32_t file() { return DebugPageVars(rdram, 2); }
    uint32_t block(uint32_t n) { return DebugPageBlocks(rdram, n); }
    uint32_t free_space() { return static_cast<uint32_t>(run(SysMem_GetFreeSpace)); }

};

TEST_F(PakPageTest, OpenFindWriteReadDeleteAndTheSecondNote) {
    const uint32_t heap = free_space();
    DebugPageFrames(rdram) = 0;
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(file(), -1);
    EXPECT_EQ(peek_bytes(block(0), 9), (std::vector<uint8_t>{45, 30, 44, 45, 31, 34, 37, 30, 0}));
    page(kZ);
    service();
    // Write, read and delete do nothing without a file number.
    for (uint16_t k : {kCDown, kCLeft, kCRight}) {
        page(k);
        EXPECT_EQ(state(), 0);
    }
    request(kA, 1);
    const int32_t first = file();
    EXPECT_GE(first, 0);
    EXPECT_EQ(DebugPageVars(rdram, 1), 60);  // the result's message stays for 60 frames
    page();
    EXPECT_EQ(DebugPageVars(rdram, 1), 59);
    request(kCDown, 3);
    request(kCLeft, 4);
    std::vector<uint8_t> pattern(kNoteBytes);
    for (uint32_t i = 0; i < kNoteBytes; ++i) pattern[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(peek_bytes(block(3), kNoteBytes), pattern);  // read back as written
    DebugPageVars(rdram, 2) = -1;
    request(kB, 2);
    EXPECT_EQ(file(), first);
    // The note exists: code 9, and the name's ninth character becomes A; the next open creates
    // a second note under that name.
    request(kA, 1);
    EXPECT_EQ(file(), first);
    EXPECT_EQ(peek<uint8_t>(block(0) + 8), 26);
    request(kA, 1);
    EXPECT_GE(file(), 0);
    EXPECT_NE(file(), first);
    request(kCRight, 5);
    EXPECT_EQ(file(), -1);
    EXPECT_EQ(page(kStart), -1);
    for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(block(n), 0u);
    EXPECT_EQ(free_space(), heap);
}

TEST_F(PakPageTest, StartWaitsWhileARequestIsOutstanding) {
    const uint32_t heap = free_space();
    DebugPageFrames(rdram) = 0;
    page();
    page(kA);
    ASSERT_EQ(state(), 1);
    const uint32_t name = block(0);
    // The controller thread has still to read the name: the buffers must stay.
    EXPECT_EQ(page(kStart), 0);
    EXPECT_EQ(block(0), name);
    EXPECT_NE(block(2), 0u);
    service();
    // The result comes in this call: the buffers are the page's again, and Start is taken.
    EXPECT_EQ(page(kStart), -1);
    EXPECT_GE(file(), 0);
    EXPECT_EQ(free_space(), heap);
}

TEST_F(PakPageTest, ARefusedPostLeavesTheStateIdle) {
    DebugPageFrames(rdram) = 0;
    page();
    // Another request already waits for the controller thread: the page's is refused.
    ASSERT_EQ(run(ContPak_SetFileFindParams, {block(0), block(1)}), 0);
    page(kA);
    EXPECT_EQ(state(), 0);
    service();
    page(kStart);
}

TEST_F(PakPageTest, WithoutHeapForItsBuffersThePageEnds) {
    std::vector<uint32_t> taken;
    for (uint32_t size : {0x100000u, 0x10000u, 0x1000u}) {
        for (uint32_t b; (b = static_cast<uint32_t>(run(SysMem_HeapAlloc, {size}))) != 0;) taken.push_back(b);
    }
    const uint32_t heap = free_space();
    DebugPageFrames(rdram) = 0;
    EXPECT_EQ(page(), -1);
    for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(block(n), 0u);
    EXPECT_EQ(free_space(), heap);
    for (uint32_t b : taken) run(SysMem_Free, {b});
}

}  // namespace
