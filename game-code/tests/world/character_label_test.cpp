#include <string>
#include <vector>

#include "game/testing/text_fixture.h"
#include "game/text/console.h"
#include "graphics/gfx_test_support.h"
#include "world/character_test_support.h"

using namespace game;
using O = GfxObject;

namespace {

class CharacterLabelTest : public character_test::CharacterWorldTest {
protected:
    static constexpr uint32_t kNames = 0x80330000;

    CharacterLabelTest() {
        game::testing::install_text_fixture(rdram, ctx);
        set_up_character();
        write_string(LabelFormat, "%s");
        name(3, "ABCDEFGH");
        name(4, "ABCDE");
        CharacterState(rdram) = 0;
    }
    void write_string(uint32_t at, const std::string& s) {
        for (size_t i = 0; i <= s.size(); ++i) poke<uint8_t>(at + static_cast<uint32_t>(i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    void name(int16_t kind, const std::string& s) {
        const uint32_t at = kNames + 0x20u * static_cast<uint32_t>(kind);
        write_string(at, s);
        poke<uint32_t>(KindNameTable + 4u * static_cast<uint32_t>(kind), at);
    }
    View<O> balloon() { return {rdram, LabelObjects(rdram)}; }
    View<O> text() { return {rdram, LabelObjects(rdram) + O::kSize}; }
    // One label call as its own frame; returns the objects it drew.
    int32_t label(int16_t id, float lx, float ly) {
        new_frame();
        start_list();
        run(func_80099768);
        run(func_80022EE4, {static_cast<uint32_t>(id), lx, ly});
        return drawn();
    }
};

// The name is centred by 5.0 per character short of 8, and the balloon is as wide as the name.
TEST_F(CharacterLabelTest, NameIsCentredAndTheBalloonFitsIt) {
    struct Case {
        int16_t kind;
        float offset, scale;
    };
    for (const Case& c : {Case{3, 4.0f, 0.8f}, Case{4, 19.0f, 0.5f}}) {
        const int16_t index = LabelBufferIndex(rdram);
        EXPECT_EQ(label(c.kind, 0.0f, 0.0f), 2) << c.kind;
        EXPECT_EQ(LabelTextOffset(rdram), c.offset) << c.kind;
        EXPECT_FLOAT_EQ(balloon()[O::scale(0)], c.scale) << c.kind;
        EXPECT_EQ(LabelId(rdram), c.kind);
        EXPECT_EQ(text()[O::texture], LabelTextBuffers(rdram) + 800u * static_cast<uint32_t>(index)) << c.kind;
        EXPECT_EQ(LabelBufferIndex(rdram), index ^ 1) << c.kind;
        EXPECT_NE(CharacterBusyFlags(rdram) & 2, 0) << c.kind;
    }
}

// The label shows for 120 frames; stepping off and back on shows it again without rendering the
// name again.
TEST_F(CharacterLabelTest, ShownFor120FramesAndAgainAfterSteppingOff) {
    int shown = 0;
    for (int f = 0; f < 130; ++f) shown += label(3, 0.0f, 0.0f) == 2;
    EXPECT_EQ(shown, 120);
    const int16_t index = LabelBufferIndex(rdram);
    // A frame with nothing under the character, through the update.
    place(0.0f, 40.0f);
    pad(0, 0);
    character_frame();
    EXPECT_EQ(LabelShowFrames(rdram), 0);
    EXPECT_EQ(label(3, 0.0f, 0.0f), 2);
    EXPECT_EQ(LabelBufferIndex(rdram), index);  // not rendered again
}

// Where the label goes: above the character, kept on the screen at both edges (mirrored at the
// right one), and above the bar slot in state 63.
TEST_F(CharacterLabelTest, PlacementAtTheEdgesAndOnTheBar) {
    struct Case {
        const char* what;
        int16_t state;
        float lx, ly;
        float text_x, text_y, balloon_x, balloon_y;
        bool mirrored;
    };
    // Name of 8 characters: balloon scale 0.8, half width 16.
    const Case cases[] = {
        {"middle", 0, 0.0f, 10.0f, 4.0f, 41.0f, 6.0f, 38.0f, false},
        {"left edge", 0, -110.0f, 10.0f, -114.0f + 4.0f, 41.0f, -108.0f, 38.0f, false},
        {"right edge", 0, 110.0f, 10.0f, 84.0f + 4.0f, 41.0f, 84.0f, 38.0f, true},
        {"on the bar", 63, 110.0f, -68.0f, 110.0f + 4.0f + 16.0f, -37.0f + 64.0f, 110.0f + 6.0f + 16.0f, -40.0f + 64.0f, false},
    };
    for (const Case& c : cases) {
        CharacterState(rdram) = c.state;
        LabelShowFrames(rdram) = 0;
        EXPECT_EQ(label(3, c.lx, c.ly), 2) << c.what;
        EXPECT_FLOAT_EQ(text()[O::pos(0)], c.text_x) << c.what;
        EXPECT_FLOAT_EQ(text()[O::pos(1)], c.text_y) << c.what;
        EXPECT_FLOAT_EQ(balloon()[O::pos(0)], c.balloon_x) << c.what;
        EXPECT_FLOAT_EQ(balloon()[O::pos(1)], c.balloon_y) << c.what;
        EXPECT_EQ((balloon()[O::flags] & gfx_flag::kMirror) != 0, c.mirrored) << c.what;
    }
}

// The preview: shown while the character stands still on a filled slot; moving along the bar,
// the stick past 50.0, a scroll or a held arrow removes it at once; it comes back when the
// character stands still again; a drop or another user of the model keeps it away.
TEST_F(CharacterLabelTest, PreviewShowsOnlyWhileStandingStill) {
    struct Case {
        const char* what;
        float remaining, stick, scroll;
        uint16_t arrows;
        bool shown;
    };
    const Case cases[] = {
        {"standing still", 0.0f, 0.0f, 0.0f, 0, true},
        {"moving along the bar", 4.0f, 0.0f, 0.0f, 0, false},
        {"stick pushed", 0.0f, 50.0f, 0.0f, 0, false},
        {"scrolling", 0.0f, 0.0f, 16.0f, 0, false},
        {"arrow 1", 0.0f, 0.0f, 0.0f, 0x01, false},
        {"arrow 8", 0.0f, 0.0f, 0.0f, 0x08, false},
        {"standing still again", 0.0f, 0.0f, 0.0f, 0, true},
    };
    for (const Case& c : cases) {
        const uint32_t before = CarriedObjectModel(rdram);
        pad(0, 0, c.stick, 0.0f);
        BarScroll(rdram) = c.scroll;
        BarArrowFlags(rdram) = c.arrows;
        new_frame();
        start_list();
        run(func_80022918, {40.0f, -68.0f, c.remaining, 5u});
        const std::vector<gfx_test::Cmd> cmds = commands();
        const uint32_t model = CarriedObjectModel(rdram);
        EXPECT_EQ(CarryMode(rdram), c.shown ? carried::kCarryHeld : carried::kCarryNone) << c.what;
        EXPECT_EQ(model != 0, c.shown) << c.what;
        const bool drew = std::find(cmds.begin(), cmds.end(), gfx_test::Cmd{0x06000000u, model & 0x1FFFFFFFu}) != cmds.end();
        EXPECT_EQ(drew && model != 0, c.shown) << c.what;
        if (!c.shown && before != 0) {
            EXPECT_TRUE(DeferredModelFree(rdram, 0) == before || DeferredModelFree(rdram, 1) == before) << c.what;
        }
    }
    EXPECT_EQ(CarriedObjectKind(rdram), 5);
    EXPECT_EQ(CarriedObjectScale(rdram), character_test::Tuning::kHoldScale);
    EXPECT_EQ(CarriedObjectX(rdram), -24.0f);
    // A drop under way: nothing happens.
    run(func_8002C004, {6, 100.0f, 0u});
    const uint32_t dropping = CarriedObjectModel(rdram);
    run(func_80022918, {40.0f, -68.0f, 4.0f, 5u});
    EXPECT_EQ(CarryMode(rdram), carried::kCarryDropping);
    EXPECT_EQ(CarriedObjectModel(rdram), dropping);
    // Another user's model: no preview, and the model stays.
    CarryMode(rdram) = carried::kCarryNone;
    new_frame();
    start_list();
    run(func_80022918, {40.0f, -68.0f, 0.0f, 5u});
    EXPECT_EQ(CarryMode(rdram), carried::kCarryNone);
    EXPECT_EQ(CarriedObjectModel(rdram), dropping);
    EXPECT_TRUE(commands().empty());
}

}  // namespace
