/*
 * Exercises the per-frame update and the kind table lookup of props on one prop written straight
 * into game memory. The fixture prepares the sprites, the area and the prop, and makes that prop
 * the whole list. Each frame then runs two game functions in turn and adds the objects drawn to a
 * running total. Prop and total carry over from frame to frame, so the order of steps within a
 * test matters. The lookup test draws nothing: it turns a definition at a fixed address into a
 * template at another.
 */
#include <vector>

#include "game/loops/game_state.h"
#include "game/scenes/props.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "resources/sprite_test_support.h"

using namespace game;
using sprite_test::show;

namespace {

constexpr uint32_t kProp = 0x8030C000, kTemplate = 0x8030C100, kDefinition = 0x8030C200;
constexpr int16_t kGroup = 7;
// The image goes through uint16_t so that a negative number cannot sign-extend into the group
// half. Image 580 (0x244) of group 7 gives 0x00070244.
constexpr uint32_t sprite_id(int16_t image) { return static_cast<uint32_t>(kGroup) << 16 | static_cast<uint16_t>(image); }

// One prop of group 7 whose three cycle images are one-part sprites with a two-frame animation
// that ends; the prop kind table of area (2, 5).
class PropTest : public sprite_test::SpriteTest {
protected:
    PropTest() {
        run(MtxUtil_InitStack);
        // The headers differ only in their id, so the three images share one part list, one
        // animation and one picture.
        headers({{sprite_id(prop::kImageRest), 0, 0, 0, 0, 1, 0},
                 {sprite_id(prop::kImageRising), 0, 0, 0, 0, 1, 0},
                 {sprite_id(prop::kImageTop), 0, 0, 0, 0, 1, 0}});
        part_list(0, {0});
        animation(0, 0, {show(10, 1), show(10, 1)});
        image(10, 4, 2);
        palette(1);
        use_rom(rom);
        CurrentAreaId.set(rdram, 2, 5);
        FrameStep(rdram) = 1.0f;
        // Clearing all 72 bytes leaves next at 0, which makes this a list of one, and starts
        // flags, counter and parts at 0.
        for (uint32_t i = 0; i < 72; i += 4) poke<uint32_t>(kProp + i, 0u);
        const View<Prop> p = prop();
        p[Prop::group] = kGroup;
        p[Prop::image] = prop::kImageRest;
        p[Prop::objects] = kObjects;
        p[Prop::records] = kRecords;
        p[Prop::x] = 10.0f;
        p[Prop::y] = 20.0f;
        PropListHead(rdram) = kProp;
    }
    View<Prop> prop() { return View<Prop>(rdram, kProp); }
    // One frame of the props, counting the objects they add to the draw list.
    void frame() {
        run(func_80099768);
        run(func_80082958);
        // The count covers a single frame, so it has to be added up here before the next frame
        // replaces it.
        drawn += DrawListCount1(rdram);
    }
    int draws() const { return drawn; }
    int drawn = 0;
    void kind(uint32_t i, std::vector<int16_t> words) {
        // Word w lies 2 * w bytes into the entry, so alpha, word 8, is at byte 16. The end entry
        // {-1} writes its first word and leaves the rest as it was.
        for (uint32_t w = 0; w < words.size(); ++w) poke<int16_t>(kPropKindTable + kPropKindEntrySize * i + 2 * w, words[w]);
    }
};

TEST_F(PropTest, CycleGoesFrom580To582To583AndBack) {
    prop()[Prop::type] = prop::kCycle;
    run(func_80082D18, {kProp, static_cast<int32_t>(prop::kImageRest)});
    ASSERT_EQ(prop()[Prop::parts], 1) << "the first sprite loaded";
    const struct {
        const char* what;
        uint8_t set;
        int16_t image;
        uint8_t flags_after;
    } steps[] = {
        {"580, flag 8 alone", prop::kCycleStep, prop::kImageRest, prop::kCycleStep},
        {"580, flags 8 and 4", prop::kCycleArmed, prop::kImageRising, prop::kCycleArmed},
        {"582, flag 4 alone", 0, prop::kImageRising, prop::kCycleArmed},
        {"582, flags 8 and 4", prop::kCycleStep, prop::kImageTop, prop::kCycleArmed},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // New flags are ORed onto what the last step left. Flag 8 waits at 580 until 4 joins it;
        // the switch to 582 uses up the 8 and keeps the 4, which then waits for the next 8 to
        // reach 583.
        prop()[Prop::flags] = static_cast<uint8_t>(prop()[Prop::flags] | s.set);
        // A nonzero counter makes the reset on reaching 583 visible.
        prop()[Prop::counter] = 9;
        frame();
        EXPECT_EQ(prop()[Prop::image], s.image);
        EXPECT_EQ(prop()[Prop::flags] & (prop::kCycleStep | prop::kCycleArmed), s.flags_after);
        if (s.image == prop::kImageTop) { EXPECT_EQ(prop()[Prop::counter], 0); }
    }
    // At 583 the prop goes back to 580 in the frame after its animation ended.
    int frames = 0;
    while (prop()[Prop::image] == prop::kImageTop && frames < 20) {
        frame();
        ++frames;
    }
    EXPECT_EQ(prop()[Prop::image], prop::kImageRest);
    EXPECT_LT(frames, 20);
    EXPECT_EQ(prop()[Prop::flags] & prop::kEnded, 0) << "the switch clears the ended flag";
    // The prop is drawn once in each frame, those that switch the image included: four steps plus
    // the frames spent in the loop.
    EXPECT_EQ(draws(), 4 + frames);
}

TEST_F(PropTest, TimedRunDrawsFor601FramesThenIdles) {
    // The cleared prop has no parts until this load gives it one.
    run(func_80082D18, {kProp, static_cast<int32_t>(prop::kImageRest)});
    ASSERT_EQ(prop()[Prop::parts], 1) << "a one-part sprite, drawn while its run lasts";
    prop()[Prop::type] = prop::kTimedRun;
    prop()[Prop::flags] = prop::kSkipStep;
    int frames = 0;
    // The cap of 1000 frames keeps a run that never ends from hanging the test.
    while (prop()[Prop::type] == prop::kTimedRun && frames < 1000) {
        frame();
        ++frames;
    }
    // Frames 1 to 601 draw the prop; frame 602 turns it idle without drawing, so the two totals
    // differ by one.
    EXPECT_EQ(frames, 602) << "the frame that finds 601 ends it";
    EXPECT_EQ(draws(), 601);
    EXPECT_EQ(prop()[Prop::type], prop::kIdle);
    frame();
    EXPECT_EQ(draws(), 601) << "idle props are not drawn";
}

TEST_F(PropTest, TypesZeroAndIdleAndAnEmptyListDoNothing) {
    for (int16_t type : {prop::kInert, prop::kIdle}) {
        prop()[Prop::type] = type;
        frame();
        EXPECT_EQ(prop()[Prop::type], type);
    }
    PropListHead(rdram) = 0;
    frame();
    // The total runs over all three frames, so this one check covers both types and the empty
    // list.
    EXPECT_EQ(draws(), 0);
}

TEST_F(PropTest, LookupMatchesAreaAndIdInTableOrder) {
    poke<uint8_t>(kPropPartCounts + kGroup, 2);
    poke<uint8_t>(kPropPartCounts + 3, 1);
    // area a, area b, id, group, image, animation, order key, type, alpha
    kind(0, {2, 4, 5, 3, 100, 0, 0, 1, 255});
    // Entry 0 has the right id but area (2, 4), and entry 2 repeats the full match further down.
    // Both carry group 3, which would show in the template if either were taken.
    kind(1, {2, 5, 5, kGroup, 580, 6, 77, 2, 128});
    kind(2, {2, 5, 5, 3, 101, 0, 0, 1, 255});
    kind(3, {-1});
    const struct {
        uint16_t flags;
        bool prop;
    } cases[] = {{0x0100, false}, {5 << 2 | 0x8100, true}, {5 << 2, true}, {6 << 2, false}, {5 << 2 | 0x0200, false}};
    // The id starts at bit 2: 0x8114 holds id 5 and passes because bit 15 accompanies bit 8.
    // 0x0214 holds id 5 too but has bit 9 without bit 15, and id 6 has no entry.
    for (const auto& c : cases) {
        poke<uint16_t>(kDefinition + 8, c.flags);
        EXPECT_EQ(static_cast<uint32_t>(run(func_8008250C, {kDefinition, kTemplate})), c.prop ? kTemplate : 0u) << c.flags;
    }
    // The loop ends on a refused definition, so a matching one is looked up again before the
    // template is read.
    poke<uint16_t>(kDefinition + 8, 5 << 2);
    run(func_8008250C, {kDefinition, kTemplate});
    const View<PropTemplate> t(rdram, kTemplate);
    EXPECT_EQ(t[PropTemplate::group], kGroup) << "the first matching entry";
    EXPECT_EQ(t[PropTemplate::image], 580);
    EXPECT_EQ(t[PropTemplate::animation], 6);
    EXPECT_EQ(t[PropTemplate::order_key], 77);
    EXPECT_EQ(t[PropTemplate::type], 2);
    EXPECT_EQ(t[PropTemplate::alpha], 128);
    EXPECT_EQ(t[PropTemplate::eight], 8);
    const uint32_t objects = t[PropTemplate::objects];
    ASSERT_NE(objects, 0u);
    ASSERT_NE(t[PropTemplate::records].get(), 0u);
    // The part count of 2 set for group 7 gives two objects, 352 bytes apart in one array, and
    // both must be initialised.
    for (uint32_t i = 0; i < 2; ++i) {
        const View<GfxObject> o(rdram, objects + 352 * i);
        EXPECT_EQ(o[GfxObject::flags], 8u);
        EXPECT_EQ(o[GfxObject::cameraMask], 32);
        EXPECT_EQ(o[GfxObject::alpha], 255);
        EXPECT_FLOAT_EQ(o[GfxObject::scale(0)], 1.0f);
    }
}

}  // namespace
