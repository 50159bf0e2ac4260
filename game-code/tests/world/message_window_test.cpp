/*
 * Drives the message window frame by frame and checks its states, its ring of queued texts, the
 * typing, the fades and the counter that rolls in the same frame call. An open window takes text
 * addresses into the ring; a frame starts the next one and copies it to the text buffer, later
 * frames type it and run the wait timer, and the end of the wait clears its slot. The tests steer
 * through the pad's pressed bits and by writing the shared state words directly, so a frame's
 * result depends on what earlier calls left in RAM.
 */
#include <string>
#include <vector>

#include "game/audio/interface.h"
#include "game/graphics/layers.h"
#include "game/loops/area_entry.h"
#include "game/loops/game_state.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"
#include "audio/driver_fixture.h"
#include "game/testing/fixture.h"
#include "game/testing/game_image.h"
#include "game/testing/text_fixture.h"
#include "game/text/stacks.h"
#include "game/world/hud.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

constexpr uint32_t kTexts = 0x80320000;

// The window as an area entry leaves it (style 0: no fading), the text system ready, one
// retrace per frame.
class WindowTest : public game::testing::AudioDriverTest {
protected:
    // The text system, matrix stack and buttons are prepared before func_8002F5C4, which builds
    // the window; its argument 0 selects the style.
    WindowTest() {
        game::testing::install_text_fixture(rdram, ctx);
        run(MtxUtil_InitStack);
        set_default_buttons(rdram);
        FrameStep(rdram) = 1.0f;
        CurrentAreaId.set(rdram, 1, 1);
        run(func_8002F5C4, {0});
    }
    // A text in RAM, one 128-byte place per number.
    uint32_t text(int n, const std::string& s = "") {
        // Without a string the text is "T" and its number. The same number gives the same address,
        // so a later call overwrites the earlier text, and a test can compare ring slots with
        // text(n). A string must stay below 128 characters to keep to its place.
        const std::string t = s.empty() ? "T" + std::to_string(n) : s;
        std::vector<uint8_t> bytes(t.begin(), t.end());
        bytes.push_back(0);
        const uint32_t at = kTexts + 128u * static_cast<uint32_t>(n);
        poke_bytes(at, bytes);
        return at;
    }
    // Returns 0 when the text is taken, -1 when it is refused.
    int32_t queue(uint32_t t) { return run(func_800319B0, {t}); }
    // The pressed bits are rewritten for each frame, so a press does not last into the next one.
    void frame(uint16_t pressed = 0) {
        LatchedPads(rdram, 0)[ControllerRecord::pressed] = pressed;
        run(func_800305A4);
    }
    uint16_t z() { return ButtonMask_Z(rdram); }
    int16_t state() { return MessageWindowState(rdram); }
    // Returns -2 when closed, 0 when open with nothing to show, -1 while typing and 1 once the
    // text is typed whole.
    int32_t query() { return run(func_80031AC8); }
    // Frames with Z held down until the shown text has been typed whole.
    void type_out() {
        // The limit of 200 frames turns a text that never finishes into a failed assertion instead
        // of an endless loop.
        for (int i = 0; i < 200 && MessageTextDone(rdram) == 0; ++i) frame(z());
        ASSERT_EQ(MessageTextDone(rdram), 1);
    }
};

TEST_F(WindowTest, QueueModeTakesTextsInAnyOpenState) {
    EXPECT_EQ(queue(text(0)), -1) << "closed";
    EXPECT_EQ(run(func_80031874), 0);
    EXPECT_EQ(run(func_80031874), 1) << "already open";
    // Each of these four states takes one text, which leaves the write index at 4. State 35
    // refuses its text and must not move the index.
    for (int16_t s : {40, 41, 44, 45}) {
        MessageWindowState(rdram) = s;
        EXPECT_EQ(queue(text(s)), 0) << s;
    }
    MessageWindowState(rdram) = 35;
    EXPECT_EQ(queue(text(1)), -1);
    EXPECT_EQ(MessageRingWrite(rdram), 4);
    // Queueing 0 counts but stores nothing.
    MessageWindowState(rdram) = 40;
    EXPECT_EQ(queue(0), 0);
    // Four stored texts and the counted 0 make 5, so the pending count can run ahead of the write
    // index.
    EXPECT_EQ(MessagePendingCount(rdram), 5);
    EXPECT_EQ(MessageRingWrite(rdram), 4);
}

TEST_F(WindowTest, WaitModeTakesATextOnlyWhenThePreviousIsTaken) {
    EXPECT_EQ(run(func_8003168C), 0);
    EXPECT_EQ(MessageWindowMode(rdram), 0);
    EXPECT_EQ(queue(text(1)), 0);
    EXPECT_EQ(queue(text(2)), -1) << "the first is still in the ring";
    frame();  // starts the first: state 45
    EXPECT_EQ(queue(text(2)), -1) << "only in state 40";
    type_out();
    // Z ends the wait only because the text is typed whole; during typing it merely hurries it.
    frame(z());  // the wait ends: its slot is cleared
    EXPECT_EQ(state(), window_state::kReady);
    EXPECT_EQ(queue(text(2)), 0);
}

TEST_F(WindowTest, TheSeventeenthTextReplacesTheFirst) {
    run(func_80031874);
    // No frame runs here, so nothing leaves the ring. It has 16 slots: text 16 wraps to slot 0 and
    // the write index ends at 1, while the pending count is not capped.
    for (int i = 0; i < 17; ++i) ASSERT_EQ(queue(text(i)), 0);
    EXPECT_EQ(MessageTextRing(rdram, 0), text(16));
    EXPECT_EQ(MessageTextRing(rdram, 1), text(1));
    EXPECT_EQ(MessageRingWrite(rdram), 1);
    EXPECT_EQ(MessagePendingCount(rdram), 17);
}

TEST_F(WindowTest, QueriesSkipAndTheTextCycle) {
    EXPECT_EQ(query(), -2);
    EXPECT_EQ(run(func_80031BB0), -1);
    run(func_80031874);
    EXPECT_EQ(query(), 0);
    queue(text(1, "HELLO"));
    frame();
    EXPECT_EQ(state(), window_state::kShowing);
    // The count drops when a text starts, but its slot stays filled until the wait ends.
    EXPECT_EQ(MessagePendingCount(rdram), 0);
    EXPECT_EQ(peek_bytes(MessageTextBuffer(rdram), 6), (std::vector<uint8_t>{'H', 'E', 'L', 'L', 'O', 0}));
    EXPECT_EQ(query(), -1) << "typing";
    EXPECT_EQ(run(func_80031BB0), -1) << "no skip while typing";
    type_out();
    // The timer already counts in the frame that finishes the typing.
    EXPECT_EQ(MessageWaitTimer(rdram), 1.0f);
    EXPECT_EQ(query(), 1);
    frame();
    EXPECT_EQ(MessageWaitTimer(rdram), 2.0f);
    // Skipping only moves the timer to its limit of 300; the next frame does the actual advance.
    EXPECT_EQ(run(func_80031BB0), 0);
    EXPECT_EQ(MessageWaitTimer(rdram), 300.0f);
    frame();
    EXPECT_EQ(state(), window_state::kReady);
    EXPECT_EQ(MessageTextRing(rdram, 0), 0u);
    EXPECT_EQ(MessageRingRead(rdram), 1);
    EXPECT_EQ(query(), 0);
    EXPECT_EQ(run(func_80031728), 0);
    EXPECT_EQ(state(), 0) << "rest state 0: no fading";
    // Closing a window that is already closed returns 1 and is harmless to repeat.
    EXPECT_EQ(run(func_80031728), 1);
}

TEST_F(WindowTest, TimerOffWaitsForEverAndAutoAdvanceIgnoresZ) {
    struct Row {
        uint8_t timer_enabled, auto_advance;
        bool z_ends;
    };
    for (const Row& r : {Row{0, 0, false}, Row{1, 1, false}, Row{1, 0, true}}) {
        SCOPED_TRACE(int(r.timer_enabled) * 10 + r.auto_advance);
        run(func_800317E4);
        run(func_80031874);
        // Set after the opening calls, so that the frames below read the row's values.
        MessageTimerEnabled(rdram) = r.timer_enabled;
        MessageAutoAdvance(rdram) = r.auto_advance;
        queue(text(1));
        frame();
        type_out();  // Z hurries the typing in every case
        const float waited = MessageWaitTimer(rdram);
        frame(z());
        EXPECT_EQ(state() == window_state::kReady, r.z_ends);
        if (r.z_ends) continue;
        EXPECT_EQ(MessageWaitTimer(rdram), r.timer_enabled ? waited + 1.0f : waited);
        // Only for the row with the timer off: 400 frames would pass the limit of 300 if the timer
        // still counted.
        for (int i = 0; i < 400 && r.timer_enabled == 0; ++i) frame(z());
        EXPECT_EQ(state(), window_state::kShowing);
        // The limit is checked even with counting off, so 300 written by hand ends that wait in
        // one frame. With counting on, 299 needs one frame to reach 300 and another to end.
        MessageWaitTimer(rdram) = r.timer_enabled ? 299.0f : 300.0f;
        frame();
        if (r.timer_enabled) frame();
        EXPECT_EQ(state(), window_state::kReady);
    }
}

TEST_F(WindowTest, CounterRollsInSteps) {
    struct Row {
        int32_t total, pending;
        std::vector<int32_t> totals;
    };
    // Each step is a tenth of what is pending, rounded down, but at least 10 and no more than the
    // rest: 250 gives 25, 225 gives 22, 99 gives 10, and the final 9 goes whole.
    std::vector<int32_t> up = {25, 22, 20, 18, 16, 14, 13, 12, 11, 10, 10, 10, 10, 10, 10, 10, 10, 10, 9};
    std::vector<int32_t> totals_up;
    for (int32_t s = 1000; int32_t step : up) totals_up.push_back(s += step);
    // Falling by 50 from 30 stops at 0 and drops the remaining 20; -3 is smaller than a step and
    // goes in one frame.
    for (const Row& r : {Row{1000, 250, totals_up}, Row{30, -50, {20, 10, 0}}, Row{5, -3, {2}}}) {
        CounterTotal(rdram) = r.total;
        CounterPending(rdram) = r.pending;
        std::vector<int32_t> seen;
        for (int i = 0; i < 40 && CounterPending(rdram) != 0; ++i) {
            frame();
            seen.push_back(CounterTotal(rdram));
        }
        EXPECT_EQ(seen, r.totals) << r.pending;
        EXPECT_EQ(CounterPending(rdram), 0);
        EXPECT_EQ(CounterTickTimer(rdram), 0.0f);
    }
    // Not while a transition runs, nor in a fading window outside area (3, 5).
    CounterPending(rdram) = 50;
    GameStateFlags(rdram) |= game_flag::kTransitionRunning;
    frame();
    // Cleared first, so that the next frame is held back by the rest state alone.
    GameStateFlags(rdram) &= static_cast<int16_t>(~game_flag::kTransitionRunning);
    MessageRestState(rdram) = 20;
    frame();
    EXPECT_EQ(CounterPending(rdram), 50);
    CurrentAreaId.set(rdram, 3, 5);
    frame();
    // One step of 10, taken only in the last of the three frames.
    EXPECT_EQ(CounterPending(rdram), 40);
}

// The typed image goes to the texture halves of the frame buffer being drawn: index 0 takes
// the second half of each block, any other the first; each row split 128 / 64 / 48.
TEST_F(WindowTest, TypedImageIsSplitByFrameBufferIndex) {
    run(func_80031874);
    queue(text(1, "WWWWWWWWWWWWWWWWWWWW"));
    frame();
    for (uint16_t index : {uint16_t{0}, uint16_t{1}}) {
        SCOPED_TRACE(index);
        FrameBufferIndex(rdram) = index;
        frame(z());
        const uint32_t image = MessageTextImage(rdram), objects = MessageTextObjects(rdram);
        for (uint32_t t = 0; t < 3; ++t) {
            const uint32_t block = peek<uint32_t>(kMessageTextureWords[t]);
            const uint32_t half = block + (index == 0 ? kMessageTextureHalf[t] : 0u);
            EXPECT_EQ(peek<uint32_t>(objects + GfxObject::kSize * t + GfxObject::texture.offset), half);
            // The first column of each texture: 0, then 128, then 128 + 64 = 192.
            const uint32_t from = t == 0 ? 0 : t == 1 ? 128 : 192;
            for (uint32_t row = 0; row < kMessageImageRows; ++row) {
                ASSERT_EQ(peek_bytes(half + row * kMessageTextureWidth[t], kMessageTextureWidth[t]),
                          peek_bytes(image + row * kMessageImageWidth + from, kMessageTextureWidth[t]))
                    << "texture " << t << " row " << row;
            }
        }
        // Two blank images would also compare equal above, so some ink must be present.
        uint32_t inked = 0;
        for (uint8_t b : peek_bytes(image, kMessageImageBytes)) inked += b != 0;
        EXPECT_GT(inked, 0u) << "the text was typed into the image";
        if (index == 0) {
            // Type it again for the other buffer.
            run(func_800317E4);
            queue(text(1));
            frame();
        }
    }
}

TEST_F(WindowTest, ClosingFadesToTheRestState) {
    run(func_8002F5C4, {3});  // rest state 20
    EXPECT_EQ(state(), 20);
    EXPECT_EQ(MessageWindowOptions(rdram), window_option::kIconPanel);
    run(func_80031874);
    EXPECT_EQ(MessageWindowAlpha(rdram), 0.0f);
    // Twenty frames are more than enough for the fade in; the exact length is checked only for the
    // fade out.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(MessageWindowAlpha(rdram), 255.0f);
    EXPECT_EQ(run(func_80031728), 0);
    EXPECT_EQ(state(), window_state::kClosing);
    int frames = 0;
    // Counts the frames of the fade; the limit of 40 keeps a stuck fade from hanging the test.
    for (; frames < 40 && state() == window_state::kClosing; ++frames) frame();
    EXPECT_EQ(state(), 20);
    EXPECT_EQ(frames, 13);
    EXPECT_EQ(peek<int16_t>(LayerObjects.at(kBackgroundLayer) + GfxObject::alpha.offset), 0);
    // A close request closes once the ring runs empty.
    run(func_80031874);
    // The ring is already empty here, so the very next frame begins to close.
    EXPECT_EQ(run(func_80031B6C), 0);
    frame();
    EXPECT_EQ(state(), window_state::kClosing);
    EXPECT_EQ(run(func_80031B6C), 0) << "closing is still open";
    CharacterState(rdram) = 60;
    // The fade takes 13 frames, so the window is at rest by the end and the refusal comes from the
    // character's state, not from the closing.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(run(func_80031874), -1) << "not while the character is in the bar";
}

// "%%" prints "%", any other conversion as written; the copy is cut at 87 characters.
TEST_F(WindowTest, TextsAreFormattedWithoutArguments) {
    struct Row {
        std::string text, shown;
    };
    // With its terminator it takes 101 bytes, which still fits the 128-byte place.
    const std::string longer(100, 'x');
    for (const Row& r : {Row{"100%% sure", "100% sure"}, Row{"%d and %s", "%d and %s"}, Row{longer, std::string(87, 'x')}}) {
        run(func_800317E4);
        run(func_80031874);
        queue(text(2, r.text));
        frame();
        const std::vector<uint8_t> got = peek_bytes(MessageTextBuffer(rdram), kMessageBufferSize);
        // Building the string from a pointer reads up to the first zero, so the cut text must end
        // with one inside the buffer.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data())), r.shown);
    }
}

}  // namespace
