/*
 * Runs a timed button sequence frame by frame: func_80048C30 copies a list of button words into a
 * record, func_80048DC4 checks one frame's pad against it and func_80048F40 rewinds it. The record
 * and the caller's list lie at fixed rdram addresses, where the tests write and read them
 * directly. A set-up has to come before the first press, since each check works on the position,
 * status and time held in the record.
 */
#include <vector>

#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/scenes/button_sequence.h"
#include "game/scenes/scene_dispatch.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"

using namespace game;
using namespace game::button_sequence;

namespace {

constexpr uint32_t kRecord = 0x80300000, kList = 0x80300100;
// One bit per button, so B | Z is 0x6000 and a pair has to arrive in a single pad word.
constexpr uint16_t A = 0x8000, B = 0x4000, Z = 0x2000, R = 0x0010;

class ButtonSequenceTest : public game::testing::GameTest {
protected:
    ButtonSequenceTest() {
        run(SysMem_HeapInit);
        FrameStep(rdram) = 1.0f;
        // The nonzero pattern keeps a field that the set-up leaves unwritten from passing for a 0
        // in the checks.
        for (uint32_t i = 0; i < ButtonSequence::kSize; i += 4) poke<uint32_t>(kRecord + i, 0xA5A5A5A5u);
    }
    View<ButtonSequence> seq() { return View<ButtonSequence>(rdram, kRecord); }
    int32_t set_up(const std::vector<uint16_t>& list, float limit) {
        // The list is stored as given, so the caller has to end it with kListEnd.
        for (uint32_t i = 0; i < list.size(); ++i) poke<uint16_t>(kList + 2 * i, list[i]);
        return run(func_80048C30, {kRecord, kList, float_bits(limit)});
    }
    int16_t press(uint16_t pad) {
        LatchedPads(rdram, 0)[ControllerRecord::pressed] = pad;
        return static_cast<int16_t>(run(func_80048DC4, {kRecord}));
    }
};

TEST_F(ButtonSequenceTest, SetUpCopiesTheListAndRefusesWhatItCannotUse) {
    EXPECT_EQ(set_up({A, B | Z, R, kListEnd}, 600.0f), 0);
    EXPECT_EQ(seq()[ButtonSequence::limit], 600.0f);
    EXPECT_EQ(seq()[ButtonSequence::count], 3);
    EXPECT_EQ(seq()[ButtonSequence::position], 0);
    EXPECT_EQ(seq()[ButtonSequence::status], 0);
    EXPECT_EQ(seq()[ButtonSequence::elapsed], 0.0f);
    const uint32_t presses = seq()[ButtonSequence::presses];
    ASSERT_NE(presses, 0u);
    EXPECT_EQ(peek<uint16_t>(presses + 2), B | Z);
    poke<uint16_t>(kList + 2, R);
    EXPECT_EQ(peek<uint16_t>(presses + 2), B | Z) << "a copy, not the caller's list";

    // The empty list is refused after the limit is stored, so 30 replaces 600 while count and
    // presses keep their old values. A zero address is refused earlier: the 1.0 never reaches the
    // record.
    EXPECT_EQ(set_up({kListEnd}, 30.0f), -2);
    EXPECT_EQ(seq()[ButtonSequence::limit], 30.0f) << "only the limit is written";
    EXPECT_EQ(seq()[ButtonSequence::count], 3);
    EXPECT_EQ(seq()[ButtonSequence::presses], presses);
    EXPECT_EQ(run(func_80048C30, {0u, kList, float_bits(1.0f)}), -1);
    EXPECT_EQ(run(func_80048C30, {kRecord, 0u, float_bits(1.0f)}), -1);
    EXPECT_EQ(seq()[ButtonSequence::limit], 30.0f);
}

// Sequences of frames: the pad word of the frame, the status after it.
TEST_F(ButtonSequenceTest, PressesAdvanceTheSequenceToItsEnd) {
    struct Case {
        const char* what;
        float limit;
        std::vector<uint16_t> pads;
        std::vector<uint16_t> status;
    };
    // With a step of 1.0 the fourth check is past a limit of 3.0 but still within 4.0, so the same
    // four pads end in failure and in success. A wrong press moves the position on too: A, R, R
    // ends on the third frame, failed.
    const Case cases[] = {
        {"all right, frames without a press between", kNoLimit, {A, 0, B | Z, 0, R},
         {0, 0, 0, 0, kFinished | kCompleted}},
        {"one button of a pair is a wrong press", kNoLimit, {A, B, R}, {0, kFailed, kFinished | kFailed}},
        {"a wrong press runs on to the end", kNoLimit, {A, R, R, A}, {0, kFailed, kFinished | kFailed, kFinished | kFailed}},
        {"the time runs out before the pad is read", 3.0f, {A, B | Z, 0, R}, {0, 0, 0, kFinished | kFailed}},
        {"the last press inside the time", 4.0f, {A, B | Z, 0, R}, {0, 0, 0, kFinished | kCompleted}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(set_up({A, B | Z, R, kListEnd}, c.limit), 0);
        for (size_t f = 0; f < c.pads.size(); ++f) {
            EXPECT_EQ(press(c.pads[f]), static_cast<int16_t>(c.status[f])) << "frame " << f;
            EXPECT_EQ(seq()[ButtonSequence::status], c.status[f]) << "frame " << f;
        }
        // Without a limit no time is counted at all.
        if (c.limit == kNoLimit) { EXPECT_EQ(seq()[ButtonSequence::elapsed], 0.0f); }
    }
    // Once finished, presses no longer move it; the rewind starts it again.
    const int16_t position = seq()[ButtonSequence::position];
    press(A);
    EXPECT_EQ(seq()[ButtonSequence::position], position);
    run(func_80048F40, {kRecord});
    EXPECT_EQ(press(A), 0);
    EXPECT_EQ(seq()[ButtonSequence::position], 1);
    EXPECT_EQ(run(func_80048DC4, {0u}), 0) << "no record (a set-up without room)";
}

// With the heap full the list cannot be copied: the record is left failed with no presses, and
// its checks only answer that.
TEST_F(ButtonSequenceTest, SetUpOnAFullHeapLeavesAFailedSequence) {
    // The large blocks use up the heap quickly; the 8-byte ones then fill the gaps, where the
    // short list would still fit.
    while (heap_alloc(rdram, ctx, 4096) != 0) {
    }
    while (heap_alloc(rdram, ctx, 8) != 0) {
    }
    const unsigned long before = warning_count();
    EXPECT_EQ(set_up({A, B, kListEnd}, 600.0f), -1);
    EXPECT_GT(warning_count(), before);
    EXPECT_EQ(seq()[ButtonSequence::presses], 0u);
    EXPECT_EQ(seq()[ButtonSequence::count], 0);
    EXPECT_EQ(seq()[ButtonSequence::status], kFinished | kFailed);
    EXPECT_EQ(press(A), static_cast<int16_t>(kFinished | kFailed));
    EXPECT_EQ(seq()[ButtonSequence::position], 0);
}

}  // namespace
