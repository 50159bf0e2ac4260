/*
 * Checks how a scene sound's distance and direction become volume and pan, that playing one starts
 * it on a new emitter, and how the model viewer sets up, draws and reacts to the pad. The level
 * tests call the calculation directly, while the play test runs the whole routine and reads the
 * sound request it leaves. The viewer tests run one frame at a time and read back the display list
 * commands written between the list's start and its cursor. Turn, scale, swing and arrangement
 * persist in guest memory, so each frame builds on the one before.
 */
#include <set>
#include <vector>

#include "audio/driver_fixture.h"
#include "game/graphics/gfx_setup.h"
#include "game/loops/process.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/scenes/model_viewer.h"
#include "game/scenes/positional_sound.h"
#include "game/scenes/scene_dispatch.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/testing/game_image.h"

using namespace game;

namespace {

constexpr uint32_t kList = 0x80320000;
constexpr uint32_t kModel = 0x80330000;  // model i's list at kModel + 0x100 i

// Also the base of the viewer tests, which need the same heap, matrix stack and math constants.
class SceneSoundTest : public game::testing::GameTest {
protected:
    SceneSoundTest() {
        run(SysMem_HeapInit);
        run(MtxUtil_InitStack);
        game::testing::write_math_constants(rdram);
        ScenePanCentre(rdram) = 127.0;
    }
    SceneSoundLevel level(float d, float heading, float x, float z) { return scene_sound_level(rdram, ctx, d, heading, x, z); }
};

TEST_F(SceneSoundTest, VolumeFallsWithDistanceUpToTheCap) {
    // Volume drops by 100 a unit and reaches 8192 at distance 250. At 100 that is 8192 + 150 * 100
    // = 23192. At 4.25 the sum is exactly 32767, and closer sources are held at that cap, the
    // largest signed 16-bit value.
    const struct {
        float d;
        int16_t volume;
    } cases[] = {{0.0f, 32767}, {4.0f, 32767}, {4.25f, 32767}, {100.0f, 23192}, {249.0f, 8292}, {250.0f, 8192}};
    for (const auto& c : cases) EXPECT_EQ(level(c.d, 0.0f, 0.0f, 0.0f).volume, c.volume) << c.d;
}

TEST_F(SceneSoundTest, PanFollowsTheSideAlongTheHeading) {
    // At heading 0 the expected pans fit (127 + x) / 2 with the fraction dropped: 50 gives 88.5,
    // so 88. Results are held to 0 to 127, as x = 500 and -500 show. A half turn swaps the sides,
    // so 50 then gives 38.
    const struct {
        float heading, x, z;
        int16_t pan;
    } cases[] = {{0.0f, 0.0f, 0.0f, 63}, {0.0f, 0.0f, 80.0f, 63}, {0.0f, 500.0f, 0.0f, 127}, {0.0f, -500.0f, 0.0f, 0},
                 {0.0f, 50.0f, 0.0f, 88}, {0.0f, -50.0f, 0.0f, 38}, {180.0f, 50.0f, 0.0f, 38}};
    for (const auto& c : cases) EXPECT_EQ(level(100.0f, c.heading, c.x, c.z).pan, c.pan) << c.heading << " " << c.x << " " << c.z;
    // A source straight ahead along a quarter turn lies to one side, the other way round for the
    // other quarter turn.
    const std::set<int16_t> sides = {level(0.0f, 90.0f, 0.0f, 50.0f).pan, level(0.0f, -90.0f, 0.0f, 50.0f).pan};
    EXPECT_EQ(sides, (std::set<int16_t>{38, 88}));
}

// The whole call: the level goes to a new sound emitter (control word 0x100) with the sound.
class ScenePlayTest : public game::testing::AudioDriverTest {
protected:
    static constexpr int32_t kSound = 60;
    ScenePlayTest() {
        run(MtxUtil_InitStack);
        game::testing::write_math_constants(rdram);
        ScenePanCentre(rdram) = 127.0;
        // The emitter is created through its process type's table entry, so both words of that
        // entry are filled before any sound is played.
        poke<uint32_t>(ProcessTypeTable + ProcessType::kSize * kSoundEmitterType, 0x80031D94u);
        poke<uint32_t>(ProcessTypeTable + ProcessType::kSize * kSoundEmitterType + 4, 0x80031FF4u);
        // Gives the sound id a short script, so there is something for the emitter to start.
        sound(kSound, {40, ScriptEnd});
    }
};

TEST_F(ScenePlayTest, ASceneSoundStartsOnANewEmitterWithItsLevel) {
    const struct {
        float d, x;
        int32_t volume;
        uint8_t pan;
    } cases[] = {{100.0f, 50.0f, 23192, 88}, {0.0f, -500.0f, 32767, 0}, {249.0f, 0.0f, 8292, 63}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        // Emptying the requests makes request 0 the one from this case.
        run(func_800B9CEC);
        // Cleared so that a nonzero value afterwards proves a new process, not the one left by the
        // previous case.
        LastCreatedProcess(rdram) = 0u;
        // After the sound and the range of 250 come distance, heading, x and z, the same order as
        // in level(). The floats travel as raw bits because the first argument is an integer.
        run(func_8003E568, {static_cast<uint32_t>(kSound), float_bits(250.0f), float_bits(c.d), float_bits(0.0f), float_bits(c.x), float_bits(0.0f)});
        ASSERT_NE(LastCreatedProcess(rdram).get(), 0u) << "a new emitter";
        EXPECT_EQ(request(0)[SoundRequest::targetVolume], c.volume);
        EXPECT_EQ(request(0)[SoundRequest::pan], c.pan);
        EXPECT_EQ(SoundSlots(rdram, 0)[SoundSlot::soundId], kSound);
    }
}

class ViewerTest : public SceneSoundTest {
protected:
    ViewerTest() {
        set_default_buttons(rdram);
        run(func_800AF060, {64u});
        // These are made-up list addresses, 0x100 apart, so that a drawn address can be turned
        // back into a model number.
        for (uint32_t i = 0; i < 8; ++i) ViewerModels(rdram, i) = kModel + 0x100 * i;
        ViewerScaleUp(rdram) = 0.5;
        ViewerScaleDown(rdram) = 0.25;
        ViewerSwingWrap(rdram) = 360.0;
        ViewerNodRate(rdram) = 0.01;
        ViewerNodAmplitude(rdram) = 10.0;
        SceneSpeed(rdram) = 1.0f;
    }
    // One frame: the list's command pairs.
    std::vector<std::pair<uint32_t, uint32_t>> frame(uint16_t pressed = 0) {
        run(func_800AFB28);
        // Written on each frame, so a button from the last frame doesn't carry over unless it is
        // passed again. The stick values are left as the test set them.
        LatchedPads(rdram, 0)[ControllerRecord::pressed] = pressed;
        MainDisplayListCursor(rdram) = kList;
        run(func_800392F8);
        std::vector<std::pair<uint32_t, uint32_t>> out;
        // A command is two words, 8 bytes. The cursor was put at the list's start before the run,
        // so where it stands now marks the end of what the frame wrote.
        for (uint32_t at = kList; at < MainDisplayListCursor(rdram); at += 8) out.emplace_back(peek<uint32_t>(at), peek<uint32_t>(at + 4));
        return out;
    }
    std::vector<uint32_t> models(const std::vector<std::pair<uint32_t, uint32_t>>& list) {
        std::vector<uint32_t> out;
        for (auto [w0, w1] : list) {
            // Picks the commands that call a display list (0x06 in the top byte) and whose address
            // lies among the eight models. The mask turns kModel into the physical address the
            // commands carry, so 0x00330500 is model 5.
            if (w0 >> 24 == 0x06 && w1 >= (kModel & 0x1FFFFFFF) && w1 < (kModel & 0x1FFFFFFF) + 0x800) out.push_back((w1 - (kModel & 0x1FFFFFFF)) / 0x100);
        }
        return out;
    }
};

TEST_F(ViewerTest, FrameWritesLightsTheArrangementAndTheClearingCommand) {
    const std::vector<std::pair<uint32_t, uint32_t>> lights = {{0x06000000, 0x000DB808}, {0xBC000002, 0x80000060},
                                                               {0x03860010, 0x800DC010}, {0x03880010, 0x800DC020},
                                                               {0x038A0010, 0x800DC008}};
    // States 0, 1 and 2 draw a single model, counting down from 7, and state 3 draws the remaining
    // five together. State 5 has no arrangement, so the frame draws no model but still writes its
    // other commands.
    const struct {
        int16_t state;
        std::vector<uint32_t> models;
    } cases[] = {{0, {7}}, {1, {6}}, {2, {5}}, {3, {0, 1, 2, 3, 4}}, {5, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        SceneState(rdram) = c.state;
        const auto list = frame();
        // The lights must appear as one unbroken run, but other commands may stand before and
        // after it.
        auto at = std::search(list.begin(), list.end(), lights.begin(), lights.end());
        EXPECT_NE(at, list.end()) << "the set-up list and lights";
        // Stops the test here if the list is empty, since back() on an empty vector is undefined.
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.back(), (std::pair<uint32_t, uint32_t>{0xB6000000, 0x001F3204}));
        EXPECT_EQ(models(list), c.models);
    }
}

// The set-up compiles the eight models into the viewer's words, in order, and places the model.
TEST_F(ViewerTest, SetUpCompilesTheEightModelsAndPlacesTheModel) {
    create_dma_queue();
    // Removes the addresses the fixture stored, so a nonzero word below must come from the set-up.
    for (uint32_t i = 0; i < 8; ++i) ViewerModels(rdram, i) = 0u;
    ViewerStartScale(rdram) = 0.25f;
    SceneState(rdram) = 3;
    run(func_800451C0);
    std::set<uint32_t> lists;
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_NE(ViewerModels(rdram, i).get(), 0u) << i;
        // Collecting the addresses in a set shows that no two models share a list.
        lists.insert(ViewerModels(rdram, i));
    }
    EXPECT_EQ(lists.size(), 8u) << "one list for each model";
    EXPECT_EQ(SceneState(rdram), 0);
    EXPECT_FLOAT_EQ(SceneTurnX(rdram), 0.0f);
    EXPECT_FLOAT_EQ(SceneTurnY(rdram), 90.0f);
    EXPECT_FLOAT_EQ(SceneTurnZ(rdram), -20.0f);
    EXPECT_FLOAT_EQ(ScenePosX(rdram), 0.0f);
    EXPECT_FLOAT_EQ(ScenePosY(rdram), 15.0f);
    EXPECT_FLOAT_EQ(ScenePosZ(rdram), -40.0f);
    // The viewer keeps its model scale in SceneSpeed, which starts from ViewerStartScale.
    EXPECT_FLOAT_EQ(SceneSpeed(rdram), 0.25f);
}

TEST_F(ViewerTest, PadTurnsSizesAndCyclesTheArrangement) {
    LatchedPads(rdram, 0)[ControllerRecord::stick_x] = 10.0f;
    LatchedPads(rdram, 0)[ControllerRecord::stick_y] = -4.0f;
    SceneState(rdram) = 0;
    frame();
    // The turn grows by twice the stick value: 10 gives 20 degrees about Y, and -4 gives -8 about
    // X.
    EXPECT_FLOAT_EQ(SceneTurnY(rdram), 20.0f);
    EXPECT_FLOAT_EQ(SceneTurnX(rdram), -8.0f);
    std::vector<int16_t> states;
    for (int i = 0; i < 5; ++i) {
        frame(ButtonMask_L(rdram));
        states.push_back(SceneState(rdram));
    }
    EXPECT_EQ(states, (std::vector<int16_t>{1, 2, 3, 0, 1}));
    // The next state is (state + 1) modulo 4, so a state outside the cycle comes back into it: 6
    // gives 7 modulo 4, which is 3.
    SceneState(rdram) = 6;
    frame(ButtonMask_L(rdram));
    EXPECT_EQ(SceneState(rdram), 3);
    frame(ButtonMask_DUp(rdram));
    EXPECT_FLOAT_EQ(SceneSpeed(rdram), 1.5f);
    // Eight steps of 0.25 take 2.0 off the 1.5 reached above, leaving -0.5.
    for (int i = 0; i < 8; ++i) frame(ButtonMask_DDown(rdram));
    EXPECT_FLOAT_EQ(SceneSpeed(rdram), -0.5f) << "no lower limit";
    // All three buttons act in the same frame: the scale goes up 0.5 and down 0.25, from -0.5 to
    // -0.25, and the state goes from 3 back to 0.
    frame(static_cast<uint16_t>(ButtonMask_DUp(rdram) | ButtonMask_DDown(rdram) | ButtonMask_L(rdram)));
    EXPECT_FLOAT_EQ(SceneSpeed(rdram), -0.25f);
    EXPECT_EQ(SceneState(rdram), 0);
    // The swing turns 20 degrees a frame and wraps above 360.
    ViewerSwing(rdram) = 350.0f;
    frame();
    // 350 + 20 = 370, less the wrap of 360, leaves 10.
    EXPECT_FLOAT_EQ(ViewerSwing(rdram), 10.0f);
}

}  // namespace
