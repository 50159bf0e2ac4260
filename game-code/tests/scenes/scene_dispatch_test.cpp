#include <vector>

#include "audio/driver_fixture.h"
#include "game/kit/log.h"
#include "game/graphics/gfx_objects.h"
#include "game/loops/game_state.h"
#include "game/resources/sprite_assets.h"
#include "game/rules/event_flags.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_start.h"
#include "game/standins.h"
#include "game/system/controller.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/testing/guest_memory.h"
#include "game/world/character.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

// Routines A and B get registered by the fixture. The third address is put in tables but never
// registered, so a lookup of it finds no function.
constexpr uint32_t kRoutineA = 0x80300000, kRoutineB = 0x80300010, kUnknown = 0x80300020;
constexpr uint32_t kTexts = 0x80310000, kTextTable = 0x80310100;

// The log is a static local that outlives each fixture object, which is why the fixture's
// constructor has to empty it.
std::vector<uint32_t>& ran() {
    static std::vector<uint32_t> log;
    return log;
}
void routine_a(uint8_t*, recomp_context*) { ran().push_back(kRoutineA); }
void routine_b(uint8_t*, recomp_context*) { ran().push_back(kRoutineB); }

// Update table entries 0, 1 and 2 hold routine A, routine B and the unregistered address. Tests
// that need further entries poke them themselves.
class SceneTest : public game::testing::AudioDriverTest {
protected:
    SceneTest() {
        run(MtxUtil_InitStack);
        set_default_buttons(rdram);
        ran().clear();
        game::testing::register_function(kRoutineA, routine_a);
        game::testing::register_function(kRoutineB, routine_b);
        poke<uint32_t>(kSceneUpdateTable + 0, kRoutineA);
        poke<uint32_t>(kSceneUpdateTable + 4, kRoutineB);
        poke<uint32_t>(kSceneUpdateTable + 8, kUnknown);
        // The prompt's two texts.
        poke<uint32_t>(kTextTable, kTexts);
        // Text 0 is the question "Q" and text 1, 0x40 bytes on, the answer "A". The prompt test
        // recognises the question by its address, kTexts.
        poke<uint32_t>(kTextTable + 4, kTexts + 0x40);
        poke_bytes(kTexts, {'Q', 0});
        poke_bytes(kTexts + 0x40, {'A', 0});
        SceneTextTable(rdram) = kTextTable;
        // The second number, 4, keeps the area clear of the (x, 9) case in which the prompt's
        // answer pays nothing.
        CurrentAreaId.set(rdram, 3, 4);
    }
    // Writes straight into pad 0's latched record. The value stays until the next write, so a test
    // that wants a frame without input must press 0 first.
    void press(uint16_t pressed) { LatchedPads(rdram, 0)[ControllerRecord::pressed] = pressed; }
    float wrap(float x) { return run_f(func_80033CF0, {x}); }
    // The sound effects started since the requests were last emptied, in request order.
    std::vector<int32_t> sounds() {
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < kSoundRequestCount; ++i) {
            // A request with nonzero flags counts as started. Its sound id is read from the slot
            // of the same index, so requests and slots are taken to run in parallel.
            if (SoundRequests(rdram, i)[SoundRequest::flags] != 0) ids.push_back(SoundSlots(rdram, i)[SoundSlot::soundId]);
        }
        return ids;
    }
};

TEST_F(SceneTest, DispatchRunsTheTableEntryOfTheIndex) {
    // Index 1 goes first so that the expected log, B then A, can't come from simply walking the
    // table from its start.
    SceneRoutineIndex(rdram) = 1;
    run(func_80034310);
    SceneRoutineIndex(rdram) = 0;
    run(func_80034310);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{kRoutineB, kRoutineA}));
}

// An index whose entry names no translated function (a patched ROM's table) is warned about once
// and runs nothing, frame after frame; the program goes on.
TEST_F(SceneTest, DispatchOfAnEntryNamingNoFunctionWarnsOnceAndCallsNothing) {
    SceneRoutineIndex(rdram) = 2;
    // The test compares a difference, because the count may already hold warnings from earlier
    // work. Three frames must add exactly one.
    const unsigned long before = warning_count();
    for (int frame = 0; frame < 3; ++frame) EXPECT_NO_THROW(run(func_80034310));
    EXPECT_EQ(warning_count(), before + 1);
    EXPECT_TRUE(ran().empty());
    // A refused entry must not block later dispatch: with the index back at 0, routine A runs as
    // usual.
    SceneRoutineIndex(rdram) = 0;
    run(func_80034310);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{kRoutineA}));
}

// An empty entry (0, a table slot the ROM leaves unused) is refused the same way: one warning.
TEST_F(SceneTest, DispatchOfAnEmptyEntryWarnsOnceAndCallsNothing) {
    poke<uint32_t>(kSceneUpdateTable + 12, 0u);
    SceneRoutineIndex(rdram) = 3;
    const unsigned long before = warning_count();
    for (int frame = 0; frame < 3; ++frame) EXPECT_NO_THROW(run(func_80034310));
    EXPECT_EQ(warning_count(), before + 1);
    EXPECT_TRUE(ran().empty());
}

// The scene routine start stores the index and runs the set-up its SceneRoutineTable entry names,
// through the non-fatal lookup: an entry naming no function is warned about and runs nothing.
TEST_F(SceneTest, RoutineStartRunsTheSetUpOfTheIndexThroughTheLookup) {
    // Entries are 4 bytes, so index 3 reads offset 12 and finds routine B, while index 4 reads
    // offset 16 and finds the unregistered address.
    poke<uint32_t>(kSceneRoutineTable + 4 * 3, kRoutineB);
    poke<uint32_t>(kSceneRoutineTable + 4 * 4, kUnknown);
    run(func_80043DC0, {3});
    EXPECT_EQ(SceneRoutineIndex(rdram), 3);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{kRoutineB}));
    const unsigned long before = warning_count();
    EXPECT_NO_THROW(run(func_80043DC0, {4}));
    EXPECT_EQ(warning_count(), before + 1);
    // The index is stored even when its set-up can't be run. The log still has the one entry from
    // the first start.
    EXPECT_EQ(SceneRoutineIndex(rdram), 4);
    EXPECT_EQ(ran().size(), 1u);
}

TEST_F(SceneTest, AngleWrapTakesOneStep) {
    // The limit and both step sizes are doubles read from guest memory, so they must be in place
    // before the first wrap.
    poke<double>(AngleWrapLimit.addr, 360.0);
    poke<double>(AngleWrapDown.addr, 360.0);
    poke<double>(AngleWrapUp.addr, 360.0);
    // The limit itself wraps, so 360 gives 0. One call adds or subtracts 360 a single time: 800
    // gives 440, still above the limit, and -400 gives -40, still below zero.
    const struct {
        float in, out;
    } cases[] = {{360.0f, 0.0f}, {0.0f, 0.0f}, {-10.0f, 350.0f}, {359.5f, 359.5f}, {800.0f, 440.0f}, {-400.0f, -40.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(wrap(c.in), c.out) << c.in;
}

TEST_F(SceneTest, StepTowardZeroNeverPassesIt) {
    constexpr uint32_t kValue = 0x80320000;
    // A step larger than the distance stops at zero: 0.3 by 0.5 gives 0, not -0.2. A negative step
    // moves away from zero, so 1.0 by -0.5 gives 1.5.
    const struct {
        float x, step, out;
    } cases[] = {{0.3f, 0.5f, 0.0f}, {-0.3f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}, {2.0f, 0.5f, 1.5f},
                 {-2.0f, 0.5f, -1.5f}, {1.0f, -0.5f, 1.5f}};
    for (const auto& c : cases) {
        poke<float>(kValue, c.x);
        // The first argument is an address, so the float after it is passed as its raw bits in an
        // integer register. The result is written back through the address.
        run(func_80034230, {kValue, float_bits(c.step)});
        EXPECT_FLOAT_EQ(peek<float>(kValue), c.out) << c.x << " by " << c.step;
    }
}

TEST_F(SceneTest, PoolHasTenSlotsAndReusesTheFirstFreed) {
    run(func_80043E20);
    const uint32_t pool = SceneSpritePool(rdram);
    ASSERT_NE(pool, 0u);
    // The first two floats go in float registers and the later ones as raw bits. The cast to 16
    // bits makes the full pool's result compare as -1.
    auto take = [&] { return static_cast<int16_t>(run(func_80033D78, {1.0f, 2.0f, float_bits(3.0f), float_bits(1.0f), 1u, 2u, 0u, 0u})); };
    for (int16_t n = 0; n < 10; ++n) EXPECT_EQ(take(), n);
    EXPECT_EQ(take(), -1) << "the 11th take";
    // The pool begins with one in-use byte for each slot, and a take sets it to 1.
    for (uint32_t n = 0; n < 10; ++n) EXPECT_EQ(peek<uint8_t>(pool + n), 1) << n;
    const uint32_t slot3 = pool + kScenePoolObjects + kScenePoolSlotStride * 3;
    EXPECT_FLOAT_EQ(peek<float>(slot3 + 0xCC), 1.0f);
    EXPECT_FLOAT_EQ(peek<float>(slot3 + 0xD4), 3.0f);
    EXPECT_EQ(peek<int32_t>(slot3 + 0xC8), 90);
    // Clearing the in-use byte is all it takes to free a slot. With 4 and 7 free, the next two
    // takes return 4 and then 7.
    poke<uint8_t>(pool + 4, 0);
    poke<uint8_t>(pool + 7, 0);
    EXPECT_EQ(take(), 4);
    EXPECT_EQ(take(), 7);
}

TEST_F(SceneTest, ButtonSequenceRewind) {
    constexpr uint32_t kSeq = 0x80320000;
    poke<float>(kSeq + 0, 9.0f);
    poke<float>(kSeq + 4, 5.0f);
    poke<int16_t>(kSeq + 8, 4);
    poke<int16_t>(kSeq + 0xA, 3);
    poke<uint16_t>(kSeq + 0xC, 0x8001);
    run(func_80048F40, {kSeq});
    // The rewind clears the fields at 4, 0xA and 0xC and leaves those at 0 and 8 as they were.
    EXPECT_FLOAT_EQ(peek<float>(kSeq + 4), 0.0f);
    EXPECT_EQ(peek<int16_t>(kSeq + 0xA), 0);
    EXPECT_EQ(peek<uint16_t>(kSeq + 0xC), 0);
    EXPECT_FLOAT_EQ(peek<float>(kSeq), 9.0f);
    EXPECT_EQ(peek<int16_t>(kSeq + 8), 4);
    // A null sequence address is accepted and must not throw.
    EXPECT_NO_THROW(run(func_80048F40, {0u}));
}

// The sounds of a sprite's frame: bit 0x4000 plays entry 0 of its sound table, 0x8000 entry 1,
// both in that order; the frame is reported once until the sprite code clears the mark.
TEST_F(SceneTest, FrameSoundsPlayTheFlaggedEntriesOncePerReport) {
    constexpr uint32_t kRecord = 0x80320000, kAnimation = 0x80320040, kFrames = 0x80320080;
    poke<uint32_t>(kRecord + SpriteRecord::animation.offset, kAnimation);
    poke<uint32_t>(kRecord + SpriteRecord::frames.offset, kFrames);
    poke<uint16_t>(kAnimation + SpriteAnimation::attribute(0).offset, 0x0100);
    poke<uint16_t>(kAnimation + SpriteAnimation::attribute(1).offset, 0x0101);
    // With 0xC000 both bits are set, so entry 0 sounds before entry 1. Bit 0x2000 belongs to
    // neither entry and starts nothing.
    const struct {
        uint16_t flags;
        std::vector<int32_t> sounds;
    } cases[] = {{0x4000, {0x0100}}, {0x8000, {0x0101}}, {0xC000, {0x0100, 0x0101}}, {0x2000, {}}, {0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        poke<uint16_t>(kFrames + SpriteFrame::flags.offset, c.flags);
        // Zeroing the record's flags plays the part of the sprite code clearing the mark. Without
        // it, the cases after the first would find the frame already reported.
        poke<uint16_t>(kRecord + SpriteRecord::flags.offset, 0);
        // Empties the requests so that sounds() sees just what the next call starts.
        run(func_800B9CEC);
        run(func_80033C60, {kRecord});
        EXPECT_EQ(sounds(), c.sounds);
        // Asked again before the mark is cleared: nothing.
        run(func_800B9CEC);
        run(func_80033C60, {kRecord});
        EXPECT_EQ(sounds(), std::vector<int32_t>{});
    }
}

// The heading sprite: one block, its object placed on the screen and its image asked for.
TEST_F(SceneTest, HeadingSpriteIsPlacedOnTheScreen) {
    // The sprite's block comes from the heap, so the heap has to exist before the routine runs.
    run(SysMem_HeapInit);
    run(func_80044444);
    const GuestAddr o = HeadingSprite(rdram);
    ASSERT_NE(o, 0u);
    const View<GfxObject> obj(rdram, o);
    // Masked, so the object may carry other flag bits as well.
    EXPECT_EQ(obj[GfxObject::flags] & 0x8214u, 0x8214u);
    EXPECT_EQ(obj[GfxObject::order_key], 0x7FFF);
    EXPECT_EQ(obj[GfxObject::cameraMask], 16);
    EXPECT_EQ(obj[GfxObject::alpha], 255);
    EXPECT_FLOAT_EQ(obj[GfxObject::pos(0)], -109.0f);
    EXPECT_FLOAT_EQ(obj[GfxObject::pos(1)], -61.0f);
    EXPECT_FLOAT_EQ(obj[GfxObject::scale(2)], 1.0f);
}

// The prompt frame by frame: R asks, B cancels, A answers (and pays under flag 13 outside area
// (x, 9)), the answer's end requests the area change with the event.
TEST_F(SceneTest, PromptAsksCancelsAnswersAndChangesArea) {
    const uint16_t R = ButtonMask_R(rdram), A = ButtonMask_A(rdram), B = ButtonMask_B(rdram);
    // Each entry in pads is one frame's input; state and reward are what must stand after the last
    // of them.
    struct Case {
        const char* name;
        int16_t area_b;
        bool flag13;
        std::vector<uint16_t> pads;
        int16_t state;
        int32_t reward;
    };
    const Case cases[] = {
        {"R asks", 4, true, {R}, prompt::kAsked, 0},
        {"B cancels", 4, true, {R, B}, prompt::kIdle, 0},
        {"B beats A", 4, true, {R, static_cast<uint16_t>(A | B)}, prompt::kIdle, 0},
        {"A pays", 4, true, {R, A}, prompt::kAnswered, 7000},
        {"A without flag 13", 4, false, {R, A}, prompt::kAnswered, 0},
        {"A in area (x, 9)", 9, true, {R, A}, prompt::kAnswered, 0},
        {"nothing pressed", 4, true, {0, 0}, prompt::kIdle, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one guest memory, so the prompt, the window and the pending counter are
        // put back before each.
        SceneState(rdram) = prompt::kIdle;
        MessageWindowState(rdram) = 0;
        CounterPending(rdram) = 0;
        CharacterIdleFrames(rdram) = 7;
        CurrentAreaId.set(rdram, 3, c.area_b);
        // The first routine sets the event flag given as its argument, the second clears it.
        if (c.flag13) run(func_8005F0DC, {13}); else run(func_8005F268, {13});
        for (uint16_t pad : c.pads) {
            press(pad);
            run(func_80034360, {40});
        }
        EXPECT_EQ(SceneState(rdram), c.state);
        EXPECT_EQ(CounterPending(rdram), c.reward);
        if (c.state == prompt::kAsked) {
            // While the question stands, the message timer is off and the first ring entry points
            // at text 0.
            EXPECT_EQ(MessageTimerEnabled(rdram), 0);
            EXPECT_EQ(MessageTextRing(rdram, 0), kTexts);
        }
        if (c.state == prompt::kAnswered) {
            EXPECT_FLOAT_EQ(MessageWaitTimer(rdram), kMessageTextEnd);
            EXPECT_EQ(MessageAutoAdvance(rdram), 0);
        }
    }
}

TEST_F(SceneTest, PromptAnswerEndsInTheAreaChangeWithTheEvent) {
    // R on one frame and A on the next bring the prompt to its answered state. The argument 51 is
    // the event number handed on at the end.
    press(ButtonMask_R(rdram));
    run(func_80034360, {51});
    press(ButtonMask_A(rdram));
    run(func_80034360, {51});
    ASSERT_EQ(SceneState(rdram), prompt::kAnswered);
    // The window still has the answer to show: nothing yet.
    press(0);
    run(func_80034360, {51});
    EXPECT_EQ(SceneState(rdram), prompt::kAnswered);
    // Shown whole: open with nothing left.
    MessageWindowState(rdram) = window_state::kReady;
    // The answer counts as shown once the window is ready and no text is left in the ring, so both
    // are set by hand here.
    for (uint32_t i = 0; i < kMessageRingSize; ++i) MessageTextRing(rdram, i) = 0u;
    NextAreaId.set(rdram, 5, 6);
    run(func_80034360, {51});
    EXPECT_EQ(SceneState(rdram), prompt::kDone);
    // The requested area 5 comes back with bit 0x8000 added, giving 0x8005. The cast keeps that
    // from comparing as a negative number.
    EXPECT_EQ(static_cast<uint16_t>(NextAreaId.a(rdram)), 0x8005);
    EXPECT_EQ(AreaTransitionType(rdram), 15);
    EXPECT_EQ(EventNumber(rdram), 51);
    // Finished: nothing more.
    press(ButtonMask_R(rdram));
    // A different event number, 52, would show up below if the finished prompt still acted on R.
    run(func_80034360, {52});
    EXPECT_EQ(SceneState(rdram), prompt::kDone);
    EXPECT_EQ(EventNumber(rdram), 51);
}

}  // namespace
