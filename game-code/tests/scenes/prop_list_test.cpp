#include <cmath>
#include <vector>

#include "game/graphics/layers.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/scenes/prop_list.h"
#include "game/scenes/props.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "game/testing/game_image.h"
#include "resources/sprite_test_support.h"

using namespace game;
using sprite_test::show;

namespace {

constexpr int16_t kGroup = 7, kOneShot = 9;
constexpr uint32_t sprite_id(int16_t group, int16_t image) {
    return static_cast<uint32_t>(group) << 16 | static_cast<uint16_t>(image);
}

struct Placement {
    uint16_t end_a = 0, end_b = 0, flags = 0;
    int16_t x = 0, y = 0;
};
Placement placed(uint16_t id, int16_t x, int16_t y, uint16_t extra = 0) {
    return {0, 0, static_cast<uint16_t>(id << 2 | extra), x, y};
}
const Placement kEnd{0x8000, 0x8000};

// Sprites of group 7 (image 580, a one-part looping animation) and group 9 (image 20, a one-part
// animation that ends); the kind table of area (2, 5): id 5 an image cycle, id 6 bobbing, id 3
// off, id 4 a sprite the ROM lacks, id 8 the one-shot.
class PropListTest : public sprite_test::SpriteTest {
protected:
    PropListTest() {
        headers({{sprite_id(kGroup, prop::kImageRest), 0, 0, 0, 0, 1, 0}, {sprite_id(kOneShot, 20), 0, 0, 0, 0, 1, 0}});
        part_list(0, {0});
        animation(0, 0, {show(10, 1), show(10, 1)});
        image(10, 4, 2);
        palette(1);
        use_rom(rom);
        run(MtxUtil_InitStack);
        game::testing::write_math_constants(rdram);
        CurrentAreaId.set(rdram, 2, 5);
        FrameStep(rdram) = 1.0f;
        GameStateFlags(rdram) = 0;
        poke<uint8_t>(kPropPartCounts + kGroup, 1);
        poke<uint8_t>(kPropPartCounts + kOneShot, 1);
        // area a, area b, id, group, image, animation, order key, type, alpha
        kind(0, {2, 5, 5, kGroup, prop::kImageRest, 1, 77, prop::kCycle, 128});
        kind(1, {2, 5, 6, kGroup, prop::kImageRest, 1, 78, prop::kBobbing, 255});
        kind(2, {2, 5, 3, kGroup, prop::kImageRest, 1, 79, prop::kInert, 255});
        kind(3, {2, 5, 4, kGroup, 999, 1, 80, prop::kBobbing, 255});
        kind(4, {2, 5, 8, kOneShot, 20, 1, 81, prop::kIdle, 255});
        kind(5, {2, 4, 7, kGroup, prop::kImageRest, 1, 82, prop::kBobbing, 255});
        kind(6, {-1});
        poke<double>(prop::BobLimit.addr, 360.0);
        poke<double>(prop::BobReduce.addr, 360.0);
        poke<double>(prop::BobFactor.addr, M_PI / 180.0);
    }
    void kind(uint32_t i, std::vector<int16_t> words) {
        for (uint32_t w = 0; w < words.size(); ++w) poke<int16_t>(kPropKindTable + kPropKindEntrySize * i + 2 * w, words[w]);
    }
    // The area's placement list in a heap block, as the area data brings it.
    uint32_t place(const std::vector<Placement>& list) {
        const uint32_t at = heap_alloc(rdram, ctx, static_cast<uint32_t>(16 * list.size()));
        EXPECT_NE(at, 0u);
        for (uint32_t i = 0; i < list.size(); ++i) {
            const View<PropPlacement> e(rdram, at + 16 * i);
            e[PropPlacement::end_a] = list[i].end_a;
            e[PropPlacement::end_b] = list[i].end_b;
            e[PropPlacement::flags] = list[i].flags;
            e[PropPlacement::x] = list[i].x;
            e[PropPlacement::y] = list[i].y;
        }
        LayerObjects(rdram, 0)[GfxObject::data144] = at;
        return at;
    }
    std::vector<uint32_t> props() {
        std::vector<uint32_t> all;
        for (uint32_t at = PropListHead(rdram); at != 0 && all.size() < 64; at = View<Prop>(rdram, at)[Prop::next]) all.push_back(at);
        return all;
    }
    View<Prop> prop(uint32_t at) { return View<Prop>(rdram, at); }
    // One frame of the props; the objects it added to the draw list.
    int32_t frame() {
        run(func_80099768);
        run(func_80082958);
        return DrawListCount1(rdram);
    }
};

TEST_F(PropListTest, BuildMakesOnePropPerDefinedPlacementInOrder) {
    place({placed(5, 10, 20), placed(5, 10, 20, 0x0100), placed(9, 0, 0), placed(3, -4, 6), {0x8000, 0, 6 << 2, 1, 2},
           placed(4, 0, 0), placed(5, 30, -40, 0x8100), placed(7, 0, 0), kEnd, placed(6, 0, 0)});
    run(func_800821A0);
    const std::vector<uint32_t> list = props();
    ASSERT_EQ(list.size(), 5u) << "no definition, bits 8-14 without 15, another area's and after the end: none";
    const struct {
        int16_t id, type, order_key;
        float x, y;
        int32_t parts;
        uint8_t flags;
    } want[] = {
        {5, prop::kCycle, 77, 10.0f, 20.0f, 1, prop::kSkipStep},
        {3, prop::kInert, 79, -4.0f, 6.0f, 0, 0},
        {6, prop::kBobbing, 78, 1.0f, 2.0f, 1, prop::kSkipStep},
        {4, prop::kInert, 80, 0.0f, 0.0f, -1, prop::kSkipStep},  // the failed load turns it off
        {5, prop::kCycle, 77, 30.0f, -40.0f, 1, prop::kSkipStep},
    };
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        const View<Prop> p = prop(list[i]);
        EXPECT_EQ(p[Prop::id], want[i].id);
        EXPECT_EQ(p[Prop::type], want[i].type);
        EXPECT_EQ(p[Prop::order_key], want[i].order_key);
        EXPECT_EQ(p[Prop::x], want[i].x);
        EXPECT_EQ(p[Prop::home_x], want[i].x);
        EXPECT_EQ(p[Prop::y], want[i].y);
        EXPECT_EQ(p[Prop::home_y], want[i].y);
        EXPECT_EQ(p[Prop::parts], want[i].parts);
        EXPECT_EQ(p[Prop::flags], want[i].flags);
        EXPECT_EQ(p[Prop::area_a], 2);
        EXPECT_EQ(p[Prop::area_b], 5);
        EXPECT_EQ(p[Prop::phase], 0.0f);
        EXPECT_EQ(p[Prop::eight], 8);
        EXPECT_EQ(p[Prop::prev], i == 0 ? 0u : list[i - 1]);
        EXPECT_NE(p[Prop::objects].get(), 0u);
    }
    EXPECT_EQ(prop(list.back())[Prop::next], 0u);
    EXPECT_EQ(prop(list[0])[Prop::alpha], 128);

    // No list, or one that starts with its end: no props.
    LayerObjects(rdram, 0)[GfxObject::data144] = 0u;
    run(func_800821A0);
    EXPECT_EQ(PropListHead(rdram), 0u);
    place({kEnd, placed(5, 0, 0)});
    run(func_800821A0);
    EXPECT_EQ(PropListHead(rdram), 0u);
}

// A list without its end entry stops at the end of its block, with a warning.
TEST_F(PropListTest, BuildOfAListWithoutItsEndStopsAtItsBlock) {
    place({placed(5, 0, 0), placed(6, 0, 0)});
    const unsigned long before = warning_count();
    run(func_800821A0);
    EXPECT_EQ(props().size(), 2u);
    EXPECT_GT(warning_count(), before);
}

// A heap without room for a prop ends the build there: the props made stay, the refused one's
// part arrays go back, and a warning says so.
TEST_F(PropListTest, BuildOnAShortHeapKeepsThePropsMade) {
    // Props that are off load no sprite: their blocks are their part arrays and the prop.
    place({placed(3, 0, 0), placed(3, 5, 5), placed(3, 9, 9), kEnd});
    // Holes of exactly one prop and its arrays and a second prop's arrays; the rest full.
    std::vector<uint32_t> holes;
    for (uint32_t size : {352u, 64u, 72u, 352u, 64u}) {
        holes.push_back(heap_alloc(rdram, ctx, size));
        ASSERT_NE(heap_alloc(rdram, ctx, 16), 0u);
    }
    for (uint32_t size : {65536u, 4096u, 256u, 16u, 8u}) {
        while (heap_alloc(rdram, ctx, size) != 0) {
        }
    }
    for (uint32_t h : holes) heap_release(rdram, ctx, h);
    const unsigned long before = warning_count();
    run(func_800821A0);
    EXPECT_GT(warning_count(), before);
    ASSERT_EQ(props().size(), 1u);
    EXPECT_EQ(prop(props()[0])[Prop::x], 0.0f);
    EXPECT_EQ(prop(props()[0])[Prop::next], 0u);
    EXPECT_NE(heap_alloc(rdram, ctx, 352), 0u) << "the refused prop's objects were given back";
    EXPECT_NE(heap_alloc(rdram, ctx, 64), 0u) << "and its sprite records";
}

TEST_F(PropListTest, BobbingMovesYAroundItsBase) {
    place({placed(6, 10, 20), kEnd});
    run(func_800821A0);
    const View<Prop> p = prop(PropListHead(rdram));
    const struct {
        float phase, step, want_phase;
    } cases[] = {{0.0f, 2.0f, 3.0f}, {359.0f, 1.0f, 0.5f}, {100.0f, 0.0f, 100.0f}};
    for (const auto& c : cases) {
        p[Prop::phase] = c.phase;
        FrameStep(rdram) = c.step;
        run(func_80082C04, {p.addr()});
        EXPECT_FLOAT_EQ(p[Prop::phase], c.want_phase);
        EXPECT_NEAR(p[Prop::y], 20.0 + 3.0 * std::sin(c.want_phase * M_PI / 180.0) - 0.5, 1e-3) << c.phase;
        EXPECT_EQ(p[Prop::x], 10.0f);
    }
}

// Drawing: the first frame shows the first animation frame, a prop whose animation ended is
// still drawn, and under GameStateFlags 0x200 props animate and are placed but not drawn.
TEST_F(PropListTest, DrawPlacesEveryPartAndAddsItUnlessHidden) {
    place({placed(8, 12, 34), placed(6, 0, 0), kEnd});
    run(func_800821A0);
    const View<Prop> shot = prop(props()[0]);
    ASSERT_EQ(shot[Prop::parts], 1);
    run(func_8008308C, {8u});
    ASSERT_EQ(shot[Prop::type], prop::kTimedRun);
    const int32_t depth = MatrixStackFree(rdram).get();
    EXPECT_EQ(frame(), 2);
    EXPECT_EQ(shot[Prop::flags] & prop::kSkipStep, 0);
    const View<GfxObject> o(rdram, shot[Prop::objects]);
    EXPECT_EQ(o[GfxObject::pos(0)], 12.0f);
    EXPECT_EQ(o[GfxObject::pos(1)], 34.0f);
    EXPECT_EQ(o[GfxObject::order_key], 81);
    EXPECT_EQ(o[GfxObject::alpha], 255);
    int frames = 0;
    while ((shot[Prop::flags] & prop::kEnded) == 0 && frames < 20) {
        EXPECT_EQ(frame(), 2);
        ++frames;
    }
    EXPECT_LT(frames, 20);
    EXPECT_EQ(frame(), 2) << "an ended animation is still drawn";
    EXPECT_EQ(shot[Prop::parts], 1);
    GameStateFlags(rdram) = prop::kHiddenUnderFlag;
    prop(props()[1])[Prop::phase] = 0.0f;
    EXPECT_EQ(frame(), 0);
    EXPECT_NE(prop(props()[1])[Prop::phase], 0.0f) << "still bobbing";
    EXPECT_EQ(MatrixStackFree(rdram).get(), depth) << "the matrix stack is left as it was";
}

TEST_F(PropListTest, StartsAndTriggerBitsGoByPropId) {
    place({placed(8, 0, 0), placed(6, 0, 0), placed(8, 1, 1), placed(5, 0, 0), placed(5, 1, 1), kEnd});
    run(func_800821A0);
    const std::vector<uint32_t> list = props();
    ASSERT_EQ(list.size(), 5u);
    prop(list[2])[Prop::counter] = 40;
    run(func_8008308C, {8u});
    run(func_8008308C, {6u});
    EXPECT_EQ(prop(list[0])[Prop::type], prop::kTimedRun);
    EXPECT_EQ(prop(list[2])[Prop::type], prop::kTimedRun) << "both idle props of the id";
    EXPECT_EQ(prop(list[2])[Prop::counter], 0);
    EXPECT_EQ(prop(list[1])[Prop::type], prop::kBobbing) << "a bobbing prop is left alone";
    prop(list[0])[Prop::counter] = 50;
    run(func_8008308C, {8u});
    EXPECT_EQ(prop(list[0])[Prop::counter], 50) << "a running prop is not restarted";

    const struct {
        uint32_t mask, set;
        uint8_t first, second;
    } steps[] = {{prop::kCycleArmed, 1, prop::kCycleArmed, 0},
                 {prop::kCycleStep | 0x100, 1, prop::kCycleArmed | prop::kCycleStep, 0},
                 {prop::kCycleArmed, 0, prop::kCycleStep, 0}};
    for (const auto& s : steps) {
        run(func_8008312C, {5u, s.mask, s.set});
        EXPECT_EQ(prop(list[3])[Prop::flags] & 0xC, s.first);
        EXPECT_EQ(prop(list[4])[Prop::flags] & 0xC, s.second) << "only the first prop of the id";
    }
    EXPECT_NO_THROW(run(func_8008312C, {12u, 4u, 1u}));
}

}  // namespace
