// A frame whose list overflows its buffer is refused as a whole: no later writer of the frame
// touches the other frame's buffer or the words after the buffers, and the next frame draws.
#include <algorithm>

#include "game/graphics/render_pass.h"
#include "graphics/gfx_test_support.h"

using namespace game;
using gfx_test::Cmd;
using gfx_test::GfxTest;

namespace {

constexpr uint32_t kAfterBuffers = kDisplayListBufferB + kDisplayListBufferSize;
constexpr uint32_t kAfterBytes = 0x400;

class FrameRefusalTest : public GfxTest {
protected:
    FrameRefusalTest() {
        make_object(kObject, kKindUntextured, 8, 8);
        make_object(kObject2, kKindRgba16, 8, 8, gfx_flag::kTranslucent);
    }

    void fill(uint32_t at, uint32_t bytes, uint8_t seed) {
        std::vector<uint8_t> pattern(bytes);
        for (size_t i = 0; i < bytes; ++i) pattern[i] = static_cast<uint8_t>(seed + i * 7);
        poke_bytes(at, pattern);
    }

    // The frame's start, as the frame loop gives it, on the buffer of `index`.
    void start_frame(uint16_t index) {
        poke<uint16_t>(FrameBufferIndex.addr, index);
        run(Main_GfxInit);
        list_start_ = peek<uint32_t>(MainDisplayListStart.addr);
        run(Main_GfxSetSegments, {kCursor});
    }

    // Every writer a frame runs after its start: both render passes (with their camera passes),
    // each camera on its own, the mid-frame restart and the closing sync.
    void rest_of_frame() {
        add(kObject, 2.0f);
        add(kObject2, 1.0f);
        run(func_8009A664, {kCursor});
        for (uint32_t c = 0; c < 8; ++c) run(func_800AD1E4, {kCursor, c});
        run(Main_GfxClearScreen, {kCursor});
        run(func_800BE684);
        add(kObject, 2.0f);
        run(func_8009A664, {kCursor});
        run(Main_GfxFullSync);
    }
};

TEST_F(FrameRefusalTest, OverflowRefusesTheRestOfTheFrameAndTheNextFrameDraws) {
    struct Row {
        const char* what;
        uint16_t index;     // FrameBufferIndex: 1 draws into A, 0 into B
        uint32_t overflow;  // the buffer that overflows
        uint32_t other;     // the previous frame's buffer
    };
    for (const Row& r : {Row{"buffer A", 1, kDisplayListBufferA, kDisplayListBufferB},
                         Row{"buffer B", 0, kDisplayListBufferB, kDisplayListBufferA}}) {
        SCOPED_TRACE(r.what);
        fill(r.other, kDisplayListBufferSize, 0x31);
        fill(kAfterBuffers, kAfterBytes, 0x77);
        const auto other_before = peek_bytes(r.other, kDisplayListBufferSize);
        const auto after_before = peek_bytes(kAfterBuffers, kAfterBytes);

        start_frame(r.index);
        ASSERT_EQ(list_start_, r.overflow);
        // One writer runs out of room: three commands left for the depth clear's eight.
        poke<uint32_t>(kCursor, r.overflow + kDisplayListBufferSize - 24);
        run(Main_GfxClearScreen, {kCursor});
        EXPECT_TRUE(frame_list_refused());
        rest_of_frame();

        EXPECT_TRUE(peek_bytes(r.other, kDisplayListBufferSize) == other_before) << "the previous frame's list was written";
        EXPECT_TRUE(peek_bytes(kAfterBuffers, kAfterBytes) == after_before) << "words after the buffers were written";
        EXPECT_TRUE(frame_list_refused());
        const auto tail = gfx_test::read_commands(rdram, r.overflow + kDisplayListBufferSize - 16, r.overflow + kDisplayListBufferSize);
        EXPECT_EQ(std::count(tail.begin(), tail.end(), Cmd{0xE9000000, 0}), 0) << "a refused frame got its closing sync";

        // The next frame, on the same buffer, draws whole.
        start_frame(r.index);
        EXPECT_FALSE(frame_list_refused());
        rest_of_frame();
        EXPECT_FALSE(frame_list_refused());
        const auto cmds = commands();
        ASSERT_GE(cmds.size(), 2u);
        EXPECT_EQ(cmds.front(), (Cmd{0xBC000006, 0}));
        EXPECT_EQ(cmds[cmds.size() - 2], (Cmd{0xE9000000, 0}));
        EXPECT_EQ(cmds.back(), (Cmd{0xB8000000, 0}));
        EXPECT_GT(std::count(cmds.begin(), cmds.end(), Cmd{0xE7000000, 0}), 8);
        EXPECT_TRUE(peek_bytes(r.other, kDisplayListBufferSize) == other_before);
    }
}

// A frame list whose cursor lies outside guest memory (its word overwritten by the game's data)
// drops its commands with a warning, in place of a fatal guest access, and keeps its cursor.
TEST_F(FrameRefusalTest, AListWithItsCursorOutsideMemoryDropsItsCommands) {
    for (const uint32_t cursor : {0u, 0x7FFFFFF8u, uint32_t(recomp::guest::end_address - 4), 0xFFFFFFFCu}) {
        SCOPED_TRACE(cursor);
        poke<uint32_t>(MainDisplayListStart.addr, cursor);
        poke<uint32_t>(kCursor, cursor);
        ::testing::internal::CaptureStderr();
        EXPECT_NO_THROW(run(Main_GfxFullSync));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("commands dropped"), std::string::npos) << err;
        EXPECT_EQ(peek<uint32_t>(kCursor), cursor);
    }
}

}  // namespace
