#include <algorithm>
#include <deque>
#include <functional>
#include <string>

#include "game/loops/area_views.h"
#include "game/audio/music.h"
#include "game/loops/event_scene.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/debug/debug_menu.h"
#include "game/menus/info_overlay.h"
#include "game/menus/menu_screen.h"
#include "game/menus/save_screen.h"
#include "game/testing/guest_memory.h"
#include "game/standins.h"
#include "game/loops/sysmain.h"
#include "game/system/sysmem.h"
#include "game/loops/status_screen.h"
#include "game/system/controller.h"
#include "game/graphics/screen_state.h"
#include "game/testing/text_fixture.h"
#include "game/text/console.h"
#include "game/system/thread.h"
#include "loops/mode_loop_fixture.h"

using namespace game;
using game::testing::AreaWorld;
namespace standins = game::standins;

namespace {

// A save-screen state that ends the screen at once, in its first frame.
constexpr uint32_t kEndAtOnce = 0x80700000u;
void end_at_once(uint8_t* rdram, recomp_context* ctx) {
    View<SaveScreenContext>(rdram, a0(ctx))[SaveScreenContext::flags] |= save_flag::kImmediate;
    set_v0(ctx, save_state_no::kEnd);
}

class ModeLoopTest : public ScriptedLoopTest {
protected:
    ModeLoopTest() {
        AreaWorld w = simple_areas({{11, 24}, {11, 26}});
        w.image_set(3, 3, {.layers = 2});
        w.area(3, 3, AreaWorld::stream({.images = {{3, 3}}}));
        start(w);
    }
};

TEST_F(ModeLoopTest, EventSceneRunsTheScreenItsModeNames) {
    struct Row {
        int16_t a, b;
        bool save;
        bool background;  // the pair has a view
    };
    for (const Row& r : {Row{11, 24, true, true}, Row{11, 25, true, false}, Row{11, 23, false, false}, Row{3, 3, false, true}}) {
        SCOPED_TRACE(std::to_string(r.a) + ", " + std::to_string(r.b));
        standins::reset();
        waits = 0;
        MenuScreenMode.set(rdram, r.a, r.b);
        poke<int16_t>(GameStateFlags.addr, game_flag::kStatusScreen);
        MusicVolumeStep(rdram) = -1;  // no ramp may change it
        const uint32_t heap = free_space(), flips_before = flips();
        uint32_t background_mask = 0, busy = 0;
        script.push_back([&] {
            background_mask = EventSceneObjects(rdram, 0)[GfxObject::cameraMask];
            busy = peek<uint8_t>(CharacterBusyFlags.addr);
            post(kRetraceRecord);
        });
        MenuShownMode(rdram) = -7;
        // The save screen's first states end it at once; state 24 keeps the screen's pair.
        game::testing::register_function(kEndAtOnce, end_at_once);
        for (uint32_t s : {0u, 1u}) SaveScreenStateTable(rdram, s)[SaveStateHandlers::update] = kEndAtOnce;
        SaveScreenStateInfo(rdram, 24)[SaveStateInfo::mode] = r.a;
        SaveScreenStateInfo(rdram, 24)[SaveStateInfo::sub_mode] = r.b;
        poke<int16_t>(SaveScreenEventList, -1);
        SaveScreenContextPointer(rdram) = 0u;
        EventNumber(rdram) = 0;
        run(func_80005880, {MainThreadControl});
        if (r.save) {
            const GuestAddr screen = SaveScreenContextPointer(rdram);
            ASSERT_NE(screen, 0u);
            EXPECT_EQ(MenuShownMode(rdram), -7);  // no menu screen
            // Two screen frames: the first asked for state 24, the mode change entered it, and
            // the second, which saw the end, was neither drawn nor submitted.
            EXPECT_EQ(View<SaveScreenContext>(rdram, screen)[SaveScreenContext::state], save_state_no::kEnd);
            EXPECT_EQ(View<SaveScreenContext>(rdram, screen)[SaveScreenContext::previous], r.b == 25 ? 1 : 0);
            EXPECT_EQ(EventNumber(rdram), kNoEvent);
            EXPECT_TRUE(NextAreaId.is(rdram, 1, 1));
        } else {
            // No menu page is set up for these pairs: the screen ends in its first frame, drawn.
            EXPECT_EQ(SaveScreenContextPointer(rdram), 0u);
            EXPECT_EQ(MenuShownMode(rdram), r.a);
            EXPECT_EQ(MenuShownSubMode(rdram), r.b);
        }
        EXPECT_EQ((peek<uint16_t>(MenuModeFlags.addr) & 0x8000u) != 0, r.save);
        EXPECT_EQ(flips() - flips_before, 1u);
        EXPECT_EQ(background_mask, r.background ? 16u : 8u);
        EXPECT_EQ(busy & 1u, 1u);
        // No ramp of the loop (bit 0x0040 was clear); the title side's save screen fades its own
        // music out as it ends.
        if (!(r.save && r.b == 24)) { EXPECT_EQ(MusicVolumeStep(rdram), -1); }
        // Everything as it was: groups, flags, the background's blocks, no task in flight.
        EXPECT_EQ(peek<uint32_t>(LayerGroups.at(0)), LayerObjects.at(0));
        EXPECT_EQ(peek<uint32_t>(LayerGroups.at(1)), LayerObjects.at(4));
        EXPECT_EQ(peek<uint8_t>(CharacterBusyFlags.addr) & 1u, 0u);
        EXPECT_EQ(peek<int16_t>(GameStateFlags.addr) & (game_flag::kStatusScreen | game_flag::kEventScene), 0);
        EXPECT_EQ(free_space(), heap);
        EXPECT_EQ(frame_word(), 0u);
    }
}

TEST_F(ModeLoopTest, EventSceneModeChangeKeepsThePositionAndRampsOnRequest) {
    MenuScreenMode.set(rdram, 3, 3);
    MusicVolumeTarget(rdram) = 0;
    MusicVolumeStep(rdram) = -1;
    poke<int16_t>(GameStateFlags.addr, game_flag::kEventScene);
    float x = 0, y = 0;
    bool reloaded = false;
    script.push_back([&] {
        EventSceneObjects(rdram, 0)[GfxObject::pos(0)] = 31.0f;
        EventSceneObjects(rdram, 0)[GfxObject::pos(1)] = -7.5f;
        MenuScreenMode.set(rdram, 11, 26);
        post(ModeChangeMessage);
    });
    script.push_back([&] {
        x = EventSceneObjects(rdram, 0)[GfxObject::pos(0)];
        y = EventSceneObjects(rdram, 0)[GfxObject::pos(1)];
        // (11, 26) has one layer where (3, 3) had two.
        reloaded = (EventSceneObjects(rdram, 1)[GfxObject::flags] & gfx_flag::kLayer) == 0 &&
                   (EventSceneObjects(rdram, 0)[GfxObject::flags] & gfx_flag::kLayer) != 0;
        post(kRetraceRecord);
    });
    run(func_80005880, {MainThreadControl});
    EXPECT_EQ(x, 31.0f);
    EXPECT_EQ(y, -7.5f);
    EXPECT_TRUE(reloaded);
    // The menu screen's mode change took the new page.
    EXPECT_EQ(MenuShownMode(rdram), 11);
    EXPECT_EQ(MenuShownSubMode(rdram), 26);
    // The music ramps back to full volume over 32 updates.
    EXPECT_EQ(MusicVolumeTarget(rdram), 0x7FFF);
    EXPECT_EQ(MusicVolumeStep(rdram), 0x7FFF / 32);
}

TEST_F(ModeLoopTest, StatusScreenShowsTheOverlayAndRestoresTheClipRectangle) {
    ClipRect.x_max(rdram) = 319.0f;
    ClipRect.y_max(rdram) = 239.0f;
    run(func_800AC0A4, {10, 12, 250, 200});
    const std::vector<uint8_t> clip = peek_bytes(ClipRect.x0.addr, 16);
    InfoOpenScale(rdram) = 90.0;
    InfoOpeningScale(rdram) = 90.0;
    InfoClosingScale(rdram) = -90.0;
    InfoCloseLimit(rdram) = -30.0;
    const uint32_t heap = free_space(), flips_before = flips();
    float clip_inside = 0;
    int16_t page_before_b = -1;
    script.push_back([&] {
        clip_inside = peek<float>(ClipRect.x1.addr);
        post(kRetraceRecord);
    });
    for (int i = 1; i < 31; ++i) script.push_back([&] { next_frame(); });
    // The 31st frame settles the panel; B pressed for the 32nd closes it.
    script.push_back([&] {
        page_before_b = View<InfoOverlay>(rdram, InfoOverlayPointer(rdram))[InfoOverlay::page];
        poke<uint16_t>(Controllers.at(0) + 6, peek<uint16_t>(ButtonMask_B.addr));
        next_frame();
    });
    script.push_back([&] {
        poke<uint16_t>(Controllers.at(0) + 6, uint16_t{0});
        next_frame();
    });
    run(func_800065BC, {MainThreadControl});
    EXPECT_EQ(clip_inside, 300.0f);
    EXPECT_EQ(page_before_b, info_overlay::kList);
    // Nine closing steps, the frame that ends the turn and the last one, which is still drawn.
    EXPECT_EQ(flips() - flips_before, 32u + 11u);
    EXPECT_EQ(peek_bytes(ClipRect.x0.addr, 16), clip);
    EXPECT_EQ(peek<int16_t>(GameStateFlags.addr) & game_flag::kStatusScreen, 0);
    EXPECT_EQ(peek<uint32_t>(LayerGroups.at(0)), LayerObjects.at(0));
    EXPECT_EQ(free_space(), heap);
    EXPECT_EQ(frame_word(), 0u);
}

// The parameter inspector on the fake pad: each row a button held as repeat or pressed.
class InspectorTest : public ModeLoopTest {
protected:
    InspectorTest() {
        game::testing::install_text_fixture(rdram, ctx);
        params = static_cast<uint32_t>(run(SysMem_HeapAllocMark, {84u}));
        for (uint32_t i = 0; i < 42; ++i) poke<int16_t>(params + 2 * i, static_cast<int16_t>(100 + i));
        poke<uint32_t>(CharacterParamsPointer.addr, params);
        poke_bytes(kParamFormatSame, {'%', 'c', '%', 'd', 0});
        poke_bytes(kParamFormatMore, {'%', 'c', '+', '%', 'd', 0});
        poke_bytes(kParamFormatLess, {'%', 'c', '-', 0, 0});
        poke_bytes(kParamMarkSelected, {'<', 0});
        poke_bytes(kParamMarkOther, {' ', 0});
        poke<int16_t>(GameStateFlags.addr, game_flag::kInspector);
    }
    uint32_t sprite_pixels() {
        // The loop's text sprite: the object on the stack with the panel's size and the text palette.
        for (uint32_t o = kStackTop - 0x1000; o + GfxObject::kSize <= kStackTop; o += 8) {
            const View<GfxObject> v(rdram, o);
            if (v[GfxObject::size_w] == 256 && v[GfxObject::size_h] == 176 && v[GfxObject::palette] == TextPalette.addr) {
                return v[GfxObject::texture];
            }
        }
        return 0;
    }
    void hold(const Global<uint16_t>& repeat_mask, const Global<uint16_t>* pressed_mask = nullptr) {
        poke<uint16_t>(Controllers.at(0) + 8, repeat_mask.addr != 0 ? peek<uint16_t>(repeat_mask.addr) : uint16_t{0});
        poke<uint16_t>(Controllers.at(0) + 6, pressed_mask != nullptr ? peek<uint16_t>(pressed_mask->addr) : uint16_t{0});
    }
    bool settled() { return (LayerObjects(rdram, 12)[GfxObject::flags] & 0x08u) != 0; }

    uint32_t params = 0;  // the character's parameters, in a block of their own
};

TEST_F(InspectorTest, ClampsRedrawsOnChangeAndClosesOnlyWhenSettled) {
    poke<int16_t>(params + 2 * 0, 995);
    poke<int16_t>(params + 2 * 41, 50);
    const Global<uint16_t> none{0};
    struct Step {
        const char* what;
        const Global<uint16_t>& repeat;
        const Global<uint16_t>* pressed;
    };
    auto frame_with = [&](const Step& s) {
        script.push_back([&, s] {
            hold(s.repeat, s.pressed);
            next_frame();
        });
    };
    // A reply with no task in flight (the inspector starts with the count at 0) leaves it at 0:
    // counted below it, no frame would be drawn again and the panel would never close.
    script.push_back([&] { task_done(); });
    // Start pressed (latched by a frame, seen by the next task reply) while the panel opens: ignored.
    bool start_ignored = false;
    script.push_back([&] {
        hold(none, &ButtonMask_Start);
        next_frame();
    });
    script.push_back([&] { task_done(); });
    script.push_back([&] {
        start_ignored = !settled() && LayerObjects(rdram, 12)[GfxObject::rot(0)] > 0.0f;
        hold(none);
        next_frame();
    });
    for (int i = 0; i < 40; ++i) frame_with({"open", none, nullptr});
    // Up at index 0, C-right at 995: both clamp.
    frame_with({"up", ButtonMask_DUp, nullptr});
    frame_with({"c-right", ButtonMask_CRight, nullptr});
    // No button: no redraw.
    uint32_t pixels_before = 0;
    script.push_back([&] {
        const uint32_t p = sprite_pixels();
        for (uint32_t i = 0; i < kInspectorWidth * kInspectorHeight; i += 4) poke<uint32_t>(p + i, 0);
        hold(none);
        next_frame();
    });
    script.push_back([&] {
        const uint32_t p = sprite_pixels();
        for (uint32_t i = 0; i < kInspectorWidth * kInspectorHeight; i += 4) pixels_before |= peek<uint32_t>(p + i);
        hold(ButtonMask_DLeft);
        next_frame();
    });
    uint32_t pixels_after = 0;
    script.push_back([&] {
        const uint32_t p = sprite_pixels();
        for (uint32_t i = 0; i < kInspectorWidth * kInspectorHeight; i += 4) pixels_after |= peek<uint32_t>(p + i);
        hold(none);
        next_frame();
    });
    // Down past the end, then C-up at 50 on parameter 41.
    for (int i = 0; i < 45; ++i) frame_with({"down", ButtonMask_DDown, nullptr});
    frame_with({"c-up", ButtonMask_CUp, nullptr});
    script.push_back([&] {
        hold(none, &ButtonMask_Z);
        next_frame();
    });
    script.push_back([&] { task_done(); });
    const uint32_t heap = free_space();
    run(func_800065BC, {MainThreadControl});
    EXPECT_TRUE(start_ignored);
    EXPECT_EQ(peek<int16_t>(params + 0), 999);
    EXPECT_EQ(peek<int16_t>(params + 2 * 41), 0);
    EXPECT_EQ(pixels_before, 0u);
    EXPECT_NE(pixels_after, 0u);
    // Closed: the snapshot holds the values, the flags and the pixel block are gone.
    EXPECT_EQ(peek<uint32_t>(ParamSnapshotPointer.addr), ParamSnapshot);
    EXPECT_EQ(peek<int16_t>(ParamSnapshot + 0), 999);
    EXPECT_EQ(peek<int16_t>(GameStateFlags.addr) & (game_flag::kInspector | game_flag::kStatusScreen), 0);
    EXPECT_EQ(free_space(), heap);
    EXPECT_EQ(frame_word(), 0u);
}

// L on the inspector opens the debug menu on the card's other face: 17 opening frames (L is
// ignored in them), then L turns it away in 18 frames and gives the panel back flat.
TEST_F(InspectorTest, LOpensTheDebugMenuOnTheCardsOtherFace) {
    poke<int32_t>(DebugMenuTable, kDebugTableEnd);
    const uint16_t l = peek<uint16_t>(ButtonMask_L.addr), z = peek<uint16_t>(ButtonMask_Z.addr);
    int before = 0, menu_frames = 0, after = 0;
    uint32_t card_flags_after = 0;
    float card_rot_after = -1.0f, card_rot_in_menu = 0.0f;
    os.on_block = [&](uint32_t queue) {
        if (queue != main_queue() || ++waits > 600) return;
        if (frame_word() != 0) return task_done();
        uint16_t pressed = 0;
        if (DebugLayer(rdram)[GfxObject::palette] != 0) {
            ++menu_frames;
            if (menu_frames == 5 || menu_frames == 25) pressed = l;
            if (menu_frames == 10) card_rot_in_menu = LayerObjects(rdram, 12)[GfxObject::rot(0)];
        } else if (menu_frames == 0) {
            if (++before == 40) pressed = l;
        } else {
            if (++after == 1) {
                card_flags_after = LayerObjects(rdram, 12)[GfxObject::flags];
                card_rot_after = LayerObjects(rdram, 12)[GfxObject::rot(0)];
            }
            if (after == 3) pressed = z;
        }
        poke<uint16_t>(Controllers.at(0) + 6, pressed);
        poke<uint16_t>(Controllers.at(0) + 8, uint16_t{0});
        post(kRetraceRecord);
    };
    const uint32_t heap = free_space();
    run(func_800065BC, {MainThreadControl});
    EXPECT_EQ(menu_frames, 25 + 18);
    EXPECT_EQ(card_rot_in_menu, 100.0f);  // turned with the menu: from 10, 10 more in each of the nine frames drawn
    EXPECT_EQ(card_flags_after & 0x18u, 0x08u);
    EXPECT_EQ(card_rot_after, 0.0f);
    EXPECT_EQ(peek<int16_t>(GameStateFlags.addr) & (game_flag::kInspector | game_flag::kStatusScreen), 0);
    EXPECT_EQ(free_space(), heap);
    EXPECT_EQ(frame_word(), 0u);
}

TEST_F(InspectorTest, LeftAtOnceWithoutParametersOrHeap) {
    struct Row {
        const char* what;
        bool params, heap;
    };
    for (const Row& r : {Row{"no parameters", false, true}, Row{"no heap", true, false}}) {
        SCOPED_TRACE(r.what);
        run(func_800AC0A4, {10, 12, 250, 200});
        const std::vector<uint8_t> clip = peek_bytes(ClipRect.x0.addr, 16);
        poke<uint32_t>(CharacterParamsPointer.addr, r.params ? params : 0u);
        std::vector<uint32_t> taken;
        if (!r.heap) {
            for (uint32_t b; (b = static_cast<uint32_t>(run(SysMem_HeapAlloc, {4096u}))) != 0;) taken.push_back(b);
        }
        poke<int16_t>(GameStateFlags.addr, static_cast<int16_t>(game_flag::kInspector | game_flag::kStatusScreen));
        const unsigned long warnings = warning_count();
        run(func_800065BC, {MainThreadControl});
        EXPECT_GT(warning_count(), warnings);
        EXPECT_EQ(peek_bytes(ClipRect.x0.addr, 16), clip);
        EXPECT_EQ(peek<int16_t>(GameStateFlags.addr) & (game_flag::kInspector | game_flag::kStatusScreen), 0);
        EXPECT_EQ(waits, 0);
        for (uint32_t b : taken) run(SysMem_Free, {b});
    }
}

}  // namespace
