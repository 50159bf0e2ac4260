#include "events/actor_test_support.h"

using namespace game;
using namespace game::testing;

namespace {

class ActorEffectsTest : public ActorTest {
protected:
    static constexpr uint32_t kBlock = 0x80362000u;  // a part's palette block, with a guard after it

    // A shown sprite figure of one part at (x, y).
    uint32_t shown(uint16_t id, float x = 0.0f, float y = 0.0f) {
        poke<uint8_t>(ActorPartCounts + id, 1);
        const uint32_t a = set_up(id);
        body(a)[EventActorBody::flags] |= body_flag::kShown;
        part(a)[GfxObject::pos(0)] = x;
        part(a)[GfxObject::pos(1)] = y;
        return a;
    }
    // Actor 5 with its one-part sprite loaded (motion 1 shows images 1 and 2), palettes 1, 7, 9.
    uint32_t animated(uint16_t frame_flags = 0) {
        sprite_test::Frame f1 = sprite_test::show(1, 4), f2 = sprite_test::show(2, 4);
        f1.flags = frame_flags;
        sprites.one_part(0x00050001u, {f1, f2});
        sprites.palette(7);
        sprites.palette(9);
        use_rom(rom);
        const uint32_t a = shown(5);
        queue(5, {0xC003, 5, 1, 0, 0, 0xFFFF});
        update(a);
        return a;
    }
    void fill_block(uint32_t guard = 0xEEEE) {
        for (uint32_t i = 0; i < kPaletteColours; ++i) poke<uint16_t>(kBlock + 2 * i, static_cast<uint16_t>(0x100 + i));
        for (uint32_t i = 0; i < 16; ++i) poke<uint16_t>(kBlock + 2 * (kPaletteColours + i), static_cast<uint16_t>(guard));
    }
    uint16_t colour(uint32_t i) { return peek<uint16_t>(kBlock + 2 * i); }
    uint32_t script_waiting() {
        const uint32_t c = temp_alloc(ScriptContext::kSize);
        EventScriptContext(rdram) = c;
        View<ScriptContext>(rdram, c)[ScriptContext::status] = script_status::kWaitSet;
        return c;
    }
};

// 0xE002 snaps x onto the target in the frame its step first sees it reached; 0xE00E does not.
// The motion runs after the step in each frame.
TEST_F(ActorEffectsTest, WatchedPositionSnapsOntoItsTarget) {
    const std::pair<uint16_t, float> rows[] = {{0xE002, 108.0f}, {0xE00E, 114.0f}};
    uint16_t id = 5;
    for (const auto& [code, final_x] : rows) {
        SCOPED_TRACE(code);
        const uint32_t a = shown(id, 90.0f);
        queue(id, {0xC015, id, 0x0800, 0, 0, 0xC00A, code, id, 100});
        update(a);
        EXPECT_EQ(part(a)[GfxObject::pos(0)], 98.0f);  // the step saw 90, then the motion
        EXPECT_EQ(body(a)[EventActorBody::action_falling], 0);
        update(a);
        EXPECT_EQ(part(a)[GfxObject::pos(0)], 106.0f);
        EXPECT_EQ(body(a)[EventActorBody::action], code);
        update(a);
        EXPECT_EQ(body(a)[EventActorBody::action], 0);
        EXPECT_EQ(part(a)[GfxObject::pos(0)], final_x);
        ++id;
    }
}

TEST_F(ActorEffectsTest, TimedWaitAtFrameStepTwo) {
    struct Row {
        float start;
        int frames;
        float final_timer;
    };
    const Row rows[] = {{0.0f, 31, 30.0f}, {40.0f, 1, 40.0f}};
    FrameStep(rdram) = 2.0f;
    uint16_t id = 5;
    for (const Row& r : rows) {
        const uint32_t a = shown(id);
        body(a)[EventActorBody::timer] = r.start;
        queue(id, {0xC00A, 0xE000, id, 30});
        update(a);
        int frames = 0;
        while (body(a)[EventActorBody::action] != 0 && frames < 100) {
            update(a);
            ++frames;
        }
        EXPECT_EQ(frames, r.frames);
        EXPECT_EQ(body(a)[EventActorBody::timer], r.final_timer);
        ++id;
    }
}

// Spin acceleration -1 towards 2 from 5: 4, 3, 2, then clamped at 2 with the acceleration gone.
TEST_F(ActorEffectsTest, SpinAccelerationClampsAtItsTarget) {
    const uint32_t a = shown(5);
    body(a)[EventActorBody::spin(1)] = 5.0f;
    queue(5, {0xC029, 5, 0xE00B, 0x0200, 3});
    update(a);
    EXPECT_EQ(body(a)[EventActorBody::spin_acceleration(1)], -1.0f);
    EXPECT_NE(body(a)[EventActorBody::flags] & body_flag::kSpinning, 0);
    EXPECT_EQ(part(a)[GfxObject::flags] & (gfx_flag::kScreenPlaced | gfx_flag::kKeepRotation), gfx_flag::kKeepRotation);
    EXPECT_EQ(body(a)[EventActorBody::spin(1)], 4.0f);  // the frame's spin step ran after the command
    const float want[] = {3.0f, 2.0f, 2.0f};
    for (float w : want) {
        update(a);
        EXPECT_EQ(body(a)[EventActorBody::spin(1)], w);
    }
    EXPECT_EQ(body(a)[EventActorBody::spin_acceleration(1)], 0.0f);
    EXPECT_EQ(part(a)[GfxObject::rot(1)], 0.5f * (4.0f + 3.0f + 2.0f + 2.0f));
}

// In area mode 3 a part not fully opaque goes to draw list 2, from the first frame of a fade out
// to the frame a fade in clamps at 255; in other modes the flag is left alone.
TEST_F(ActorEffectsTest, FadeListsTranslucentPartsInAreaModeThree) {
    for (int16_t mode : {int16_t{3}, int16_t{0}}) {
        SCOPED_TRACE(mode);
        AreaViewMode(rdram) = mode;
        const uint32_t a = shown(mode == 3 ? 5 : 6);
        part(a)[GfxObject::alpha] = int16_t{255};
        queue(static_cast<uint16_t>(act(a)[EventActor::id].get()), {0xC01A, 0, 0xFC00});
        update(a);
        EXPECT_EQ(body(a)[EventActorBody::alpha_speed], -5.0f);  // 0xFC00 reads 1.0 low, as the game has it
        EXPECT_EQ(part(a)[GfxObject::alpha], 250);
        EXPECT_EQ((part(a)[GfxObject::flags] & gfx_flag::kTranslucent) != 0, mode == 3);
        body(a)[EventActorBody::alpha_speed] = 2.0f;
        const int16_t want[] = {252, 254, 255};
        for (int16_t w : want) {
            update(a);
            EXPECT_EQ(part(a)[GfxObject::alpha], w);
            EXPECT_EQ((part(a)[GfxObject::flags] & gfx_flag::kTranslucent) != 0, mode == 3 && w != 255);
        }
        EXPECT_EQ(part(a)[GfxObject::flags] & gfx_flag::kTranslucent, 0u);
        EXPECT_EQ(body(a)[EventActorBody::flags] & body_flag::kFading, 0);
        EXPECT_EQ(body(a)[EventActorBody::alpha], 255.0f);
    }
}

// A fade with speed 0 goes on; a set alpha stops the fade at its value.
TEST_F(ActorEffectsTest, SetAlphaAndDrawingModes) {
    AreaViewMode(rdram) = 3;
    const uint32_t a = shown(5);
    queue(5, {0xC01A, 5, 0});
    update(a);
    update(a);
    EXPECT_NE(body(a)[EventActorBody::flags] & body_flag::kFading, 0);
    struct Row {
        uint16_t w;
        int16_t alpha;
        uint32_t set, clear;
    };
    const Row rows[] = {{128, 128, gfx_flag::kTranslucent, 0},
                        {255, 255, 0, gfx_flag::kTranslucent},
                        {0xFFFF, 255, gfx_flag::kPrimDepth, gfx_flag::kNoFixedDepth},
                        {0x101, 255, gfx_flag::kNoFixedDepth, gfx_flag::kPrimDepth},
                        {0x100, 255, 0, gfx_flag::kNoFixedDepth | gfx_flag::kPrimDepth}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.w);
        queue(5, {0xC01D, 5, r.w});
        update(a);
        EXPECT_EQ(body(a)[EventActorBody::flags] & body_flag::kFading, 0);
        EXPECT_EQ(part(a)[GfxObject::alpha], r.alpha);
        EXPECT_EQ(part(a)[GfxObject::flags] & r.set, r.set);
        EXPECT_EQ(part(a)[GfxObject::flags] & r.clear, 0u);
    }
}

// Palette cycles: {7, 9, 0xFFFF} alternates 7 and 9; a period of 0 takes one step a frame
// instead of never leaving its loop.
TEST_F(ActorEffectsTest, PaletteCycles) {
    const uint32_t a = animated();
    auto palette = [&] { return peek<uint8_t>(part(a)[GfxObject::palette]); };
    struct Row {
        uint16_t period;
        std::vector<int> loaded;  // palette seen after each frame, 1 = the first one still
    };
    const Row rows[] = {{0, {7, 9, 7, 9}}, {1, {1, 1, 7, 7, 9, 9}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.period);
        queue(5, {0xC022, 5, r.period, 1, 0xFFFF, 0, 0});
        update(a);
        ASSERT_EQ(palette(), 1);
        queue(5, {0xC022, 5, r.period, 7, 9, 0xFFFF, 3});
        for (size_t i = 0; i < r.loaded.size(); ++i) {
            update(a);
            EXPECT_EQ(palette(), r.loaded[i]) << i;
        }
        EXPECT_NE(body(a)[EventActorBody::flags] & body_flag::kPaletteCycle, 0);
    }
    queue(5, {0xC022, 5, 0, 9, 0xFFFF, 0, 0});
    update(a);
    EXPECT_EQ(body(a)[EventActorBody::flags] & body_flag::kPaletteCycle, 0);
    EXPECT_EQ(body(a)[EventActorBody::palette], 9);
}

// Colour runs: 16-23 from 32-39 at once, then 40-47, 48-55 and round; a run that would leave
// the 256-colour block is not copied.
TEST_F(ActorEffectsTest, ColourRunsStayInsideThePaletteBlock) {
    const uint32_t a = shown(5);
    part(a)[GfxObject::palette] = kBlock;
    fill_block();
    poke<uint16_t>(kBlock + 2 * 7, 0x0001);
    queue(5, {0xC030, 5, 2, 16, 32, 8, 8, 3});
    update(a);
    EXPECT_EQ(colour(7), 0x0000);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(colour(16 + i), 0x100 + 32 + i);
    // The timer of 2 counts down by 0.5 a frame (it counts per two retraces) and the next frame is
    // copied the frame it runs out: the command's own frame counts the first half step.
    const std::pair<uint32_t, int> steps[] = {{40, 3}, {48, 4}, {32, 4}, {40, 4}};
    for (const auto& [from, frames] : steps) {
        fill_block();
        int n = 0;
        while (colour(16) == 0x110 && n < 10) {
            update(a);
            ++n;
        }
        EXPECT_EQ(n, frames) << from;
        for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(colour(16 + i), 0x100 + from + i) << from;
    }
    struct Row {
        uint16_t to, from, length, frames;
        int16_t stride;
    };
    const Row leaving[] = {{250, 0, 8, 2, 0}, {0, 252, 8, 2, 0}, {0, 200, 8, 0, 100}, {0, 10, 8, 3, -20}};
    for (const Row& r : leaving) {
        SCOPED_TRACE(::testing::Message() << r.to << " " << r.from << " " << r.stride);
        fill_block(0xEEEE);
        queue(5, {0xC030, 5, 1, r.to, r.from, r.length, static_cast<uint16_t>(r.stride), r.frames});
        for (int f = 0; f < 6; ++f) update(a);
        for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(peek<uint16_t>(kBlock + 2 * (kPaletteColours + i)), 0xEEEE);
        if (r.to == 250 || r.from == 252) {  // the command's own first copy is refused too
            for (uint32_t i = 0; i < kPaletteColours; ++i) EXPECT_EQ(colour(i), 0x100 + i) << i;
        }
    }
    queue(5, {0xC030, 5, 0, 0, 0, 0, 0, 0});
    update(a);
    EXPECT_EQ(body(a)[EventActorBody::flags] & body_flag::kColourRuns, 0);
}

TEST_F(ActorEffectsTest, SwayStartsAtItsPhaseAndMovesByTheChange) {
    struct Row {
        uint16_t axes, size, period, phase;
        bool x, y;
        float want_phase;
    };
    const Row rows[] = {{0, 20, 30, 450, true, true, 90.0f}, {1, 20, 30, 0xFE70, true, false, -40.0f}, {2, 20, 30, 100, false, true, 100.0f}};
    uint16_t id = 5;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.axes);
        const uint32_t a = shown(id, 10.0f, 20.0f);
        queue(id, {0xC01E, id, r.axes, r.size, r.period, r.phase});
        update(a);
        for (uint32_t k = 0; k < 2; ++k) {
            const bool on = k == 0 ? r.x : r.y;
            EXPECT_EQ((body(a)[EventActorBody::flags] & (k == 0 ? body_flag::kSwayX : body_flag::kSwayY)) != 0, on);
            if (!on) continue;
            EXPECT_FLOAT_EQ(body(a)[EventActorBody::sway_speed(k)], 6.0f);
            EXPECT_FLOAT_EQ(body(a)[EventActorBody::sway_amplitude(k)], 10.0f);
            const float phase = r.want_phase + 6.0f;  // the frame's step ran after the command
            EXPECT_FLOAT_EQ(body(a)[EventActorBody::sway_phase(k)], phase);
            const double offset = 10.0 * std::sin(phase * kSwayDegrees), start = 10.0 * std::sin(r.want_phase * kSwayDegrees);
            EXPECT_NEAR(part(a)[GfxObject::pos(k)], (k == 0 ? 10.0 : 20.0) + offset - start, 1e-3);
        }
        queue(id, {0xC01E, id, r.axes == 0 ? uint16_t{0} : r.axes, 0, r.period, 0});
        update(a);
        EXPECT_EQ(body(a)[EventActorBody::flags] & (body_flag::kSwayX | body_flag::kSwayY), 0);
        ++id;
    }
}

// The cue-frame wait of 0xC003 ends inside the command when the first frame is already the cue:
// the script is released in the same frame.
TEST_F(ActorEffectsTest, CueWaitEndedInsideTheMotion) {
    sprites.one_part(0x00050001u, {sprite_test::show(1, 4)});
    use_rom(rom);
    const uint32_t c = script_waiting();
    const uint32_t a = shown(5);
    queue(5, {0xC003, 5, 1, 1, 1, 0xFFFF, 0xC01F, 5, 77});
    update(a);
    EXPECT_NE(body(a)[EventActorBody::flags] & body_flag::kCueMotion, 0);
    EXPECT_EQ(body(a)[EventActorBody::action], 0);
    EXPECT_EQ(act(a)[EventActor::state] & actor_state::kBusy, 0u);
    EXPECT_EQ(View<ScriptContext>(rdram, c)[ScriptContext::status] & script_status::kWaitSet, 0);
    EXPECT_EQ(part(a)[GfxObject::order_key], 77);
    EXPECT_EQ(body(a)[EventActorBody::flags] & (body_flag::kShown | body_flag::kAnimating), body_flag::kShown | body_flag::kAnimating);
    // A motion whose header cannot be read hides the figure.
    queue(5, {0xC003, 5, 9, 0, 0, 0xFFFF});
    update(a);
    EXPECT_EQ(body(a)[EventActorBody::flags] & (body_flag::kShown | body_flag::kAnimating), 0);
}

// 0xC021 during a fade (or a spin, a sway, a palette cycle) leaves the master actor's figure
// without parts: its effects then skip it instead of writing through address 0.
TEST_F(ActorEffectsTest, EffectsSkipAFigureWithoutParts) {
    const uint32_t master = set_up(kMasterActorId);
    body(master)[EventActorBody::flags] |= body_flag::kShown;
    queue(kMasterActorId, {0xC020, 40, 50, 0});
    update(master);
    ASSERT_NE(body(master)[EventActorBody::parts], 0u);
    queue(kMasterActorId, {0xC01A, 0xFFFF, 0xFF00, 0xC019, 0xFFFF, 0x100, 0, 0, 0xC01E, 0xFFFF, 0, 20, 30, 0,
                           0xC022, 0xFFFF, 1, 1, 2, 3, 4, 0xC021});
    update(master);
    EXPECT_EQ(body(master)[EventActorBody::parts], 0u);
    EXPECT_EQ(body(master)[EventActorBody::part_count], 1);
    const uint16_t effects = body_flag::kFading | body_flag::kSpinning | body_flag::kSwayX | body_flag::kPaletteCycle;
    EXPECT_EQ(body(master)[EventActorBody::flags] & effects, effects);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(update(master), 0);
    EXPECT_LT(body(master)[EventActorBody::alpha], 255.0f);
}

}  // namespace
