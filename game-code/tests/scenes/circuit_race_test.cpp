/*
 * Plays the circuit race on a prepared scene, from the wait at the start through racing and the
 * finish lap to the area change. The constructor writes the constants and runs the set-up; after
 * that, frame() latches a pad and runs the two calls of one frame. Step, timer, camera mode and
 * random seed are shared words in rdram, so a test can put the race at a chosen point by writing
 * them before a frame. The racers' speeds hang on the random draws, which is why several tests set
 * or restore the seed.
 */
#include <vector>

#include "audio/driver_fixture.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/layers.h"
#include "game/kit/heap.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/rules/event_flags.h"
#include "game/scenes/circuit_race.h"
#include "game/scenes/circuit_race_setup.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_words.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "game/testing/game_image.h"

using namespace game;
using namespace game::race;

namespace {

// The race as its set-up leaves it, with a documented set of the game data's constants.
class CircuitRaceTest : public game::testing::AudioDriverTest {
protected:
    CircuitRaceTest() {
        run(MtxUtil_InitStack);
        set_default_buttons(rdram);
        game::testing::write_math_constants(rdram);
        FrameStep(rdram) = 1.0f;
        const uint32_t params = heap_alloc(rdram, ctx, 84);
        // Clears the whole block, so the speed parameter starts from 0 and the set-up raises it to
        // its lower limit of 2000.
        for (uint32_t i = 0; i < 84; i += 2) poke<int16_t>(params + i, 0);
        CharacterParamsPointer(rdram) = params;
        poke<float>(race::StartSpeed.addr, 2.0f);
        // Seven models and then the end mark, so the race has its full set to draw. This and the
        // start speed have to be in place before the set-up at the end of the constructor, which
        // reads both.
        for (uint16_t i = 0; i < 8; ++i) poke<uint16_t>(race::kModelList + 2 * i, i < 7 ? static_cast<uint16_t>(i + 1) : uint16_t{0xFFFF});
        poke<double>(kSpeedUpStep, 0.05);
        poke<double>(kSpeedDownStep, 0.05);
        poke<double>(kSlowLimit, 0.5);
        poke<float>(kSlowSpeed, 1.0f);
        poke<double>(0x800EEE20, 300.0);  // the extra model shows past 300
        poke<double>(0x800EEE38, 30.0);   // start time
        poke<double>(0x800EEE40, 340.0);  // the finish lap begins
        poke<double>(0x800EEE48, 20.0);   // finish time
        poke<float>(0x800EEE50, 0.5f);    // boost
        poke<double>(0x800EEE58, 0.001);  // cap per speed parameter
        poke<double>(0x800EEE60, 0.0);
        for (uint32_t a : {0x800EEE68u, 0x800EEE6Cu, 0x800EEE70u}) poke<float>(a, 3.0f);
        run(func_80048764);
    }
    static constexpr uint32_t kList = 0x80700000;  // the frame's display list, past everything else
    void frame(uint16_t pressed = 0) {
        LatchedPads(rdram, 0)[ControllerRecord::pressed] = pressed;
        // The cursor goes back to the same start every frame, so a race of many hundred frames
        // does not write further and further through memory.
        MainDisplayListCursor(rdram) = kList;
        run(func_80099768);
        run(func_80042D9C);
    }
    View<RaceState> state() { return View<RaceState>(rdram, SceneRecord(rdram)); }
    // The seed after n more draws of guRandom.
    uint32_t seed_after(uint32_t n) {
        // Steps the real generator and then puts the old seed back, so asking for a later seed
        // does not disturb the race.
        const uint32_t seed = RandomSeed(rdram);
        for (uint32_t i = 0; i < n; ++i) run(guRandom);
        const uint32_t after = RandomSeed(rdram);
        RandomSeed(rdram) = seed;
        return after;
    }
    bool lead_flag() { return run(func_8005F064, {kLeadFlag}) != 0; }
};

TEST_F(CircuitRaceTest, TheRaceRunsItsStepsDrawingEightRandomsAFrameWhileRacing) {
    // The free depth has to be the same after every frame; a push without its pop would use up the
    // stack a little more each time.
    const int32_t depth = MatrixStackFree(rdram);
    frame();
    EXPECT_EQ(PreparedListCount(rdram), 27) << "22 markers, the base model and four racers";
    std::vector<uint16_t> steps{SceneStep(rdram)};
    int frames = 1, started = 0;
    // The bound ends a race that never finishes, which then shows as a wrong list of steps and not
    // as a hang.
    while (SceneStep(rdram) != kFinished && frames < 2000) {
        const uint16_t before = SceneStep(rdram);
        const uint32_t seed = RandomSeed(rdram);
        frame();
        ++frames;
        // The racers move from the frame that starts the race on.
        const uint32_t after = RandomSeed(rdram);
        // Goes back to the seed from before the frame, so that seed_after counts from there. Two
        // lines on, the frame's own seed returns and the race continues undisturbed. The step is
        // read after the frame, so the frame that starts the race already has to show eight draws.
        RandomSeed(rdram) = seed;
        ASSERT_EQ(after, seed_after(SceneStep(rdram) == kWaiting ? 0 : 8)) << "frame " << frames << " in step " << before;
        RandomSeed(rdram) = after;
        ASSERT_EQ(MatrixStackFree(rdram), depth) << "frame " << frames;
        if (SceneStep(rdram) != steps.back()) steps.push_back(SceneStep(rdram));
        if (started == 0 && SceneStep(rdram) == kRacing) started = frames;
        if (SceneStep(rdram) == kWaiting) {
            EXPECT_EQ(state()[RaceState::angle(0)], 0.0f) << "the racers wait for the start";
        }
    }
    EXPECT_EQ(steps, (std::vector<uint16_t>{kWaiting, kRacing, kFinishLap, kFinished}));
    EXPECT_EQ(EventNumber(rdram), kFinishEvent);
    EXPECT_EQ(AreaTransitionType(rdram), 15);
    EXPECT_NE(static_cast<uint16_t>(NextAreaId.a(rdram)) & 0x8000u, 0u);
    EXPECT_EQ(SceneState(rdram), 2) << "the finish camera";
    EXPECT_GT(state()[RaceState::angle(0)], 360.0f);
    // The count includes the frame run ahead of the loop, so thirty steps of 1.0 do not yet start
    // the race and the next one does.
    EXPECT_EQ(started, 31) << "the start time is 30 frame steps";
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(SceneStep(rdram), kFinished) << "the finished race stays finished";
}

// The finish flag wants a strict lead; the area change happens either way.
TEST_F(CircuitRaceTest, TheLeadFlagNeedsAStrictLead) {
    const struct {
        const char* what;
        float p[4];
        bool flag;
    } cases[] = {
        {"a tie", {400.0f, 400.0f, 10.0f, 20.0f}, false},
        {"behind", {400.0f, 410.0f, 10.0f, 20.0f}, false},
        {"strict lead", {400.0f, 399.0f, 10.0f, 20.0f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The frame below ends the race, so each case needs a fresh one. The loop itself does not
        // clear the lead flag; keep the case that sets it last.
        run(func_80048764);
        RandomSeed(rdram) = 1;
        for (uint32_t i = 0; i < 4; ++i) state()[RaceState::angle(i)] = c.p[i];
        SceneStep(rdram) = kFinishLap;
        // One step of 1.0 takes the timer to 20.5, past the finish time of 20, so a single frame
        // ends the race. The player's 400 is already beyond the 360 that the finish lap waits for.
        SceneTimer(rdram) = 19.5f;
        EventNumber(rdram) = 0;
        frame();
        EXPECT_EQ(SceneStep(rdram), kFinished);
        EXPECT_EQ(EventNumber(rdram), kFinishEvent);
        EXPECT_EQ(lead_flag(), c.flag);
    }
}

TEST_F(CircuitRaceTest, ZSwitchesTheCameraOnlyWhileRacingAndTheFinishLapWaitsFor360) {
    const uint16_t z = ButtonMask_Z(rdram);
    const struct {
        uint16_t step;
        int16_t mode, want_mode;
    } cases[] = {{kWaiting, 1, 1}, {kRacing, 1, 0}, {kRacing, 0, 1}, {kFinishLap, 2, 2}, {kFinished, 1, 1}};
    for (const auto& c : cases) {
        // An angle of 10 is far from the 340 where the finish lap begins, so the racing cases stay
        // in their step and just the mode can change.
        for (uint32_t i = 0; i < 4; ++i) state()[RaceState::angle(i)] = 10.0f;
        SceneStep(rdram) = c.step;
        SceneState(rdram) = c.mode;
        SceneTimer(rdram) = 0.0f;
        frame(z);
        EXPECT_EQ(SceneState(rdram), c.want_mode) << "step " << c.step << ", mode " << c.mode;
    }
    // In the finish lap nothing is timed before the player's racer passes 360.
    SceneStep(rdram) = kFinishLap;
    SceneTimer(rdram) = 5.0f;
    // From 350 and at these speeds one frame does not reach 360, so the timer has to keep its 5.0.
    state()[RaceState::angle(0)] = 350.0f;
    for (uint32_t i = 0; i < 4; ++i) state()[RaceState::speed(i)] = 0.0f;
    frame();
    EXPECT_EQ(SceneTimer(rdram), 5.0f);
    // A in a frame adds the boost after the cap.
    SceneStep(rdram) = kRacing;
    state()[RaceState::speed(0)] = 2.0f;
    RandomSeed(rdram) = 1;
    frame(ButtonMask_A(rdram));
    const float v0 = state()[RaceState::speed(0)];
    EXPECT_GE(v0, 0.5f + 1.0f) << "at least the boost over the slow speed";
    // The start speed, the boost and at most nine upward steps of 0.05: 2.0 + 0.5 + 0.45 = 2.95,
    // with a little room for rounding.
    EXPECT_LE(v0, 2.0f + 0.5f + 9 * 0.05f + 1e-4f);
}

TEST_F(CircuitRaceTest, SpeedStepStaysBetweenTheSlowSpeedAndTheCap) {
    for (uint32_t seed = 1; seed < 200; ++seed) {
        RandomSeed(rdram) = seed;
        // Starts just under the cap of 3.0, where two upward steps would already pass it;
        // downwards, nine steps of 0.05 give 2.5 at the lowest.
        const float up = run_f(func_80042C60, {2.95f, 3.0f});
        EXPECT_LE(up, 3.0f);
        EXPECT_GE(up, 2.95f - 9 * 0.05f - 1e-4f);
        RandomSeed(rdram) = seed;
        // Starts just above the slow limit of 0.5. One step down would give 0.47, below the limit,
        // and such a result comes back as the slow speed 1.0; hence the two accepted outcomes.
        const float down = run_f(func_80042C60, {0.52f, 3.0f});
        EXPECT_TRUE(down >= 0.5f || down == 1.0f) << down;
    }
}

}  // namespace
