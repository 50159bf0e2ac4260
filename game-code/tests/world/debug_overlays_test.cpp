/*
 * Checks two debug displays: a printed line of timing, heap and flag values, and a viewer that
 * shows and changes one event flag. The line is tested by picture: the routine draws it, the test
 * then draws the text it expects by itself, and the two target hashes must match. The viewer is a
 * loop that blocks for messages, so its tests play the outside world from the os.on_block hook,
 * which sets the pad and posts the message that lets the loop go on.
 */
#include <cstdio>
#include <string>

#include "game/events/event_data.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/residents/registry.h"
#include "game/rules/event_flags.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/testing/text_fixture.h"
#include "game/world/debug_overlays.h"
#include "loops/main_thread_fixture.h"
#include "text/test_support.h"

using namespace game;
namespace fmt = game::overlay_format;

namespace {

class HeapLineTest : public game::testing::TextTest {
protected:
    void format(uint32_t at, const std::string& text) { recomp::guest::copy_to_guest(rdram, at, text.c_str(), text.size() + 1); }
};

// The line shows the frame counter and the frame step's double, the locked and unlocked heap
// sizes, the free size with the count the previous query recorded, and the eight flag words.
TEST_F(HeapLineTest, PrintsTimingHeapAndFlagWordsInOrder) {
    // These short formats must stay in step with the snprintf calls below, which rebuild the same
    // text on the host.
    format(fmt::kFrame, "%d %x %x|");
    format(fmt::kHeapUsed, "%d %d|");
    format(fmt::kHeapFree, "%d %d|");
    format(fmt::kFlagsTitle, "F|");
    format(fmt::kFlagWord, "%d=%x ");
    format(fmt::kLineEnd, "\n");
    FrameCounter(rdram) = 7u;
    // The two %x print the double's high and low words: 2.0 is 0x4000000000000000, hence "40000000
    // 0" in the expected text.
    FrameStep(rdram) = 2.0f;
    for (uint32_t bytes : {100u, 200u, 300u}) ASSERT_NE(run(SysMem_HeapAlloc, {bytes}), 0);
    for (uint32_t i = 0; i < 8; ++i) GameStateWords(rdram, i) = static_cast<int16_t>(0x11 * (i + 1));
    const int32_t locked = run(SysMem_GetLockedSize), unlocked = run(SysMem_GetUnlockedSize);
    // The count has to be read here, between the two queries, because SysMem_GetFreeSpace
    // overwrites it. The line prints the free size next to this earlier count, and the assert
    // below makes sure a mix-up would show.
    const uint32_t unlocked_blocks = peek<uint16_t>(SysMemBlockCount.addr);
    const int32_t free_bytes = run(SysMem_GetFreeSpace);
    ASSERT_NE(unlocked_blocks, peek<uint16_t>(SysMemBlockCount.addr));  // the two counts differ
    run(func_80015E50);  // no resident text sprite: the current target

    run(func_80033788);
    const uint64_t drawn = target_hash("heap_line");

    char text[512];
    int n = std::snprintf(text, sizeof text, "7 40000000 0|%d %d|%d %u|F|", locked, unlocked, free_bytes, unlocked_blocks);
    for (uint32_t i = 0; i < 8; ++i) {
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%u=%x ", i, 0x11 * (i + 1));
        // The flag words come in two rows of four, so a line end follows words 3 and 7.
        if (i == 3 || i == 7) n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "\n");
    }
    target(width, height);
    run(func_8008EAA8, {0, 0});
    constexpr uint32_t kExpected = 0x803E0100u;  // outside the target buffer
    // The draw call gets the address of a word holding what put_text returned, so that word sits 8
    // bytes before the text.
    poke<uint32_t>(kExpected - 8, put_text(text, kExpected));
    run(func_80090E58, {kExpected - 8});
    EXPECT_EQ(target_hash("heap_line_expected"), drawn);
}

class FlagViewerTest : public MainThreadTest {
protected:
    static constexpr uint32_t kRecord = 0x803E0000u, kFlagWord = 0x803E0040u, kTaskDone = 0x803E0080u;
    static constexpr int32_t kFlag = 40;

    FlagViewerTest() {
        game::testing::install_text_fixture(rdram, ctx);
        poke<uint32_t>(MainThreadControl + 0x18, ThreadSlots.at(0));  // as the boot leaves it
        EXPECT_EQ(run(func_800C1154, {0, 8}), 0);                       // its queue, as SysMain makes it
        // An end mark in the first entry makes the completion list empty.
        poke<uint8_t>(CompletionFlagList, kCompletionListEnd);
        poke<int16_t>(kRetraceRecord, 1);
        poke<int16_t>(kTaskDone, 2);
        // The controller and the program cursor on the flag it is about to test.
        const View<Process> ctl = ProcessTable(rdram, 4);
        ctl[Process::flags] = process_flag::kActive;
        ctl[Process::type] = kEventControllerType;
        ctl[Process::event_data] = kRecord;
        View<EventControlRecord>(rdram, kRecord)[EventControlRecord::cursor] = kFlagWord;
        // The cursor points at this halfword, which makes flag 40 the one the viewer works on.
        poke<uint16_t>(kFlagWord, kFlag);
        poke<uint16_t>(ButtonMask_A.addr, 0x8000);
        poke<uint16_t>(ButtonMask_B.addr, 0x4000);
        poke<uint16_t>(ButtonMask_Start.addr, 0x1000);
        poke<uint16_t>(ButtonMask_Z.addr, 0x2000);
    }
    bool flag() { return run(func_8005F064, {kFlag}) != 0; }
    void press(uint16_t buttons) { Controllers(rdram, 0)[ControllerRecord::pressed] = buttons; }
};

TEST_F(FlagViewerTest, APadSetsBClearsAndStartLeaves) {
    struct Frame {
        uint16_t pressed;
        bool flag_after;
    };
    // Each row starts from the flag the row before left. A and B together set a cleared flag, so A
    // wins; no button keeps it; and A still takes effect in the frame where Start leaves.
    const std::vector<Frame> frames = {{0x8000, true}, {0x4000, false}, {0x8000 | 0x4000, true}, {0x4000, false}, {0, false}, {0x1000 | 0x8000, true}};
    size_t waits = 0;
    os.on_block = [&](uint32_t q) {
        if (q != main_queue()) return;
        // A press is handled only after its retrace arrives, so its result is checked at the next
        // wait. The last frame has no next wait and is checked after the run.
        if (waits > 0) {
            EXPECT_EQ(flag(), frames[waits - 1].flag_after) << "after frame " << waits;
        }
        // A failed assert returns from the hook before frames is read past its end and before
        // another retrace is posted.
        ASSERT_LT(waits, frames.size()) << "the viewer did not leave";
        press(frames[waits].pressed);
        ++waits;
        post(kRetraceRecord);
    };
    ASSERT_EQ(frame_word(), 0u);
    run(func_800338D0);
    EXPECT_EQ(waits, frames.size());  // left right after the Start frame
    EXPECT_TRUE(flag());
}

TEST_F(FlagViewerTest, ZLeavesAndTheFrameInFlightIsDrainedFirst) {
    // Marks one frame as in flight, which frame_word() reports to the hook until the drain has
    // cleared it.
    poke<uint32_t>(ThreadSlots.at(0) + 0x82EC, 1u);
    int retraces = 0, drained = 0;
    os.on_block = [&](uint32_t q) {
        if (q != main_queue()) return;
        if (frame_word() != 0) {
            ++drained;
            // This retrace must not count as a viewer frame. If it did, the retraces total below
            // would not match the single Z frame.
            post(kRetraceRecord);  // consumed while draining
            post(kTaskDone);
            return;
        }
        ++retraces;
        press(0x2000);
        post(kRetraceRecord);
    };
    run(func_800338D0);
    EXPECT_EQ(drained, 1);
    EXPECT_EQ(frame_word(), 0u);
    EXPECT_EQ(retraces, 1);
    EXPECT_FALSE(flag());
}

}  // namespace
