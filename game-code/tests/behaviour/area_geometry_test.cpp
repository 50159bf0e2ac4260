/*
 * Checks the search for screen regions by segment, by box list and by index, along with the box
 * overlap test, the push-out distance and the side-exit check built on them. Most tests lay out
 * regions, run one guest function and read the result from a hit record at a fixed address. That
 * record keeps its contents between calls: a continued search goes on from it, and fields that a
 * call doesn't write still show the previous hit. A hit on a kind 0 region may also own a heap
 * block for its shape, which has to be released.
 */
#include <vector>

#include "behaviour/frame_fixture.h"
#include "game/behaviour/area_geometry.h"
#include "game/behaviour/area_routines.h"
#include "game/system/sysmem.h"

using namespace game;

namespace {

// Three separate scratch areas. Ten boxes of 16 bytes take 0xA0 bytes, so the box list stays clear
// of the outputs at 0x80300400.
constexpr uint32_t kHit = 0x80300000u, kBoxes = 0x80300200u, kOut = 0x80300400u;
// The kind sits in bits 8 and 9 of a region's flag word. The search mask has one bit per kind, 1
// << kind: 1 finds kind 0, 2 finds kind 1 and 4 finds kind 2.
constexpr uint16_t kExit = 0x0000, kKind1 = 0x0100, kWall = 0x0200, kKind3 = 0x0300, kOff = 0x8000;

class AreaGeometryTest : public FrameTest {
protected:
    int32_t segment(float xa, float ya, float xb, float yb, uint16_t mask) {
        return run(func_800782A8, {kHit, xa, ya, xb, yb, uint32_t{mask}});
    }
    // Writes box i as four floats: low x, low y, high x, high y. Nothing is sorted here, so
    // callers give the low corner first.
    void box(uint32_t i, float x0, float y0, float x1, float y1) {
        const uint32_t b = kBoxes + 16 * i;
        poke<float>(b, x0);
        poke<float>(b + 4, y0);
        poke<float>(b + 8, x1);
        poke<float>(b + 12, y1);
    }
    // A view onto guest memory rather than a copy, so each use reads what the latest call wrote.
    View<RegionHit> hit() { return {rdram, kHit}; }
};

TEST_F(AreaGeometryTest, SegmentSearchesByKindAndBox) {
    struct Row {
        const char* what;
        std::vector<RegionSpec> regions;
        float xa, ya, xb, yb;
        uint16_t mask;
        int16_t index;  // -1: none
        float low_x = 0, low_y = 0, high_x = 0, high_y = 0;
    };
    // Edges count as part of a box. A segment ending at x 0 touches a region starting at x 0,
    // while one ending at -0.01 does not. Coordinates are sorted for the region and the segment
    // alike, so the hit reports 50, 20, -50, -20 as -50, -20, 50, 20.
    const Row rows[] = {
        {"corners in either order are sorted", {{50, 20, -50, -20, kWall}}, -10, -5, 10, 5, kFindWalls, 0, -50, -20, 50, 20},
        {"a box whose high x is the region's low x touches it", {{0, 0, 10, 10, kWall}}, -20, 0, 0, 5, kFindWalls, 0, 0, 0, 10, 10},
        {"a segment given backwards is sorted too", {{0, 0, 10, 10, kWall}}, 5, 5, -20, 0, kFindWalls, 0, 0, 0, 10, 10},
        {"a gap of a hair is no touch", {{0, 0, 10, 10, kWall}}, -20, 0, -0.01f, 5, kFindWalls, -1},
        {"mask 4 finds only kind 2", {{0, 0, 9, 9, kExit}, {0, 0, 9, 9, kKind1}, {0, 0, 9, 9, kWall}}, 1, 1, 2, 2, kFindWalls, 2, 0, 0, 9, 9},
        {"mask 1 finds only kind 0", {{0, 0, 9, 9, kWall}, {0, 0, 9, 9, kKind1}, {0, 0, 9, 9, kExit}}, 1, 1, 2, 2, kFindExits, 2, 0, 0, 9, 9},
        {"mask 2 finds only kind 1", {{0, 0, 9, 9, kWall}, {0, 0, 9, 9, kKind1}, {0, 0, 9, 9, kExit}}, 1, 1, 2, 2, kFindKind1, 1, 0, 0, 9, 9},
        {"bit 15 is never found", {{0, 0, 9, 9, kWall | kOff}, {0, 0, 9, 9, kExit | kOff}}, 1, 1, 2, 2, 7, -1},
        {"kind 3 is never found", {{0, 0, 9, 9, kKind3}}, 1, 1, 2, 2, 0xFFFF, -1},
        {"the first of two is taken", {{0, 0, 9, 9, kWall}, {0, 0, 9, 9, kWall}}, 1, 1, 2, 2, kFindWalls, 0, 0, 0, 9, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        regions(r.regions);
        EXPECT_EQ(segment(r.xa, r.ya, r.xb, r.yb, r.mask), r.index >= 0 ? 1 : 0);
        EXPECT_EQ(hit()[RegionHit::index], r.index);
        // A miss is judged by its index of -1 alone. The corner values of such rows are mere
        // defaults.
        if (r.index < 0) continue;
        EXPECT_EQ(hit()[RegionHit::low_x], r.low_x);
        EXPECT_EQ(hit()[RegionHit::low_y], r.low_y);
        EXPECT_EQ(hit()[RegionHit::high_x], r.high_x);
        EXPECT_EQ(hit()[RegionHit::high_y], r.high_y);
        EXPECT_EQ(hit()[RegionHit::box_count], 1);
        EXPECT_EQ(hit()[RegionHit::touching], 0);
    }
}

TEST_F(AreaGeometryTest, NoRegionsNoHit) {
    poke<uint32_t>(kLayerObject + GfxObject::data144.offset, 0u);
    // Starts from a value other than -1, so the check below proves that a failed search writes the
    // index.
    hit()[RegionHit::index] = int16_t{5};
    EXPECT_EQ(segment(-160, -120, 160, 120, 7), 0);
    EXPECT_EQ(hit()[RegionHit::index], -1);
    // The lookup by index reports failure as -1 and success as 0, unlike the searches, which
    // return 0 for a miss and 1 for a hit.
    EXPECT_EQ(run(func_8007959C, {kHit, 0}), -1);
}

TEST_F(AreaGeometryTest, RegionValuesByKind) {
    // The first flag word is 0x0100 | 0xC0 | 0x24 = 0x01E4. Bits 8 and 9 give kind 1, bits 6 and 7
    // give the 3 expected in kind1_value, and 0x24 >> 2 gives side 9.
    regions({{1, 2, 3, 4, static_cast<uint16_t>(kKind1 | 0xC0 | (9 << 2)), 7, 8, 9}, {5, 6, 7, 8, static_cast<uint16_t>(kWall | (3 << 2)), 1, 2, 3}});
    ASSERT_EQ(run(func_8007959C, {kHit, 0}), 0);
    EXPECT_EQ(hit()[RegionHit::kind], kKind1);
    EXPECT_EQ(hit()[RegionHit::side], 9);
    EXPECT_EQ(hit()[RegionHit::value1], 7);
    EXPECT_EQ(hit()[RegionHit::value2], 8);
    EXPECT_EQ(hit()[RegionHit::value3], 9);
    EXPECT_EQ(hit()[RegionHit::kind1_value], 3);
    // Other kinds leave +0x18 to +0x1F alone.
    ASSERT_EQ(run(func_8007959C, {kHit, 1}), 0);
    EXPECT_EQ(hit()[RegionHit::index], 1);
    EXPECT_EQ(hit()[RegionHit::side], 3);
    // Still the 7 of region 0, although region 1 has 1 in that place. This check relies on the two
    // lookups running in this order on the same record.
    EXPECT_EQ(hit()[RegionHit::value1], 7);
    EXPECT_EQ(hit()[RegionHit::low_x], 5.0f);
}

TEST_F(AreaGeometryTest, KindZeroHitsHoldTheirShape) {
    region_shapes();
    struct Row {
        const char* what;
        uint16_t shape;
        bool block;
    };
    for (const Row& r : {Row{"shape 3 is loaded", 3, true}, Row{"0xFFFF is none", kNoRegionShape, false},
                         Row{"54, past the table, is none", 54, false}, Row{"the last entry, 53", 53, true}}) {
        SCOPED_TRACE(r.what);
        regions({{0, 0, 9, 9, kExit, r.shape, 11, 12}});
        // Taken before the search, so it can show both the loss while a shape is held and the full
        // return after the release.
        const uint32_t before = free_heap();
        ASSERT_EQ(segment(1, 1, 2, 2, kFindExits), 1);
        EXPECT_EQ(hit()[RegionHit::exit_value2], 11);
        EXPECT_EQ(hit()[RegionHit::exit_value3], 12);
        const uint32_t shape = hit()[RegionHit::shape];
        EXPECT_EQ(shape != 0, r.block);
        if (shape != 0) {
            // The shape data is filled with the shape's own number, so 40 bytes of 53 prove that
            // entry 53 was loaded and not a neighbour.
            EXPECT_EQ(peek_bytes(shape, 40), std::vector<uint8_t>(40, static_cast<uint8_t>(r.shape)));
            EXPECT_LT(free_heap(), before);
        }
        // Called for the rows without a shape too: releasing an empty hit must leave the field at
        // 0 and the heap unchanged.
        release_hit_shape(rdram, ctx, kHit);
        EXPECT_EQ(hit()[RegionHit::shape], 0u);
        EXPECT_EQ(free_heap(), before);
    }
}

TEST_F(AreaGeometryTest, SearchFromBoxesWithOffsets) {
    regions({{0, 0, 10, 10, kWall}, {40, 0, 50, 10, kWall}, {80, 0, 90, 10, kWall}});
    // Only the second of two boxes touches: its index is kept.
    box(0, -60, 0, -50, 5);
    box(1, 5, 0, 6, 5);
    // After the box list come the box count, the first region index to try, the x and y offsets
    // and the mask. Box 1 spans x 5 to 6 and so touches region 0, which spans 0 to 10.
    ASSERT_EQ(run(func_80078628, {kHit, kBoxes, 2, 0, 0.0f, 0.0f, uint32_t{kFindWalls}}), 1);
    EXPECT_EQ(hit()[RegionHit::index], 0);
    EXPECT_EQ(hit()[RegionHit::touching], 1);
    EXPECT_EQ(hit()[RegionHit::box_count], 2);
    EXPECT_EQ(peek<float>(RegionHit::box(kHit, 1)), 5.0f);
    // The offsets move every box; the stored boxes are the moved ones.
    ASSERT_EQ(run(func_80078628, {kHit, kBoxes, 2, 0, 40.0f, 0.0f, uint32_t{kFindWalls}}), 1);
    EXPECT_EQ(hit()[RegionHit::index], 1);
    // 5 + 40 = 45, which lies inside region 1 (x 40 to 50). Box 0 moves to -20 to -10 and still
    // touches nothing.
    EXPECT_EQ(peek<float>(RegionHit::box(kHit, 1)), 45.0f);
    // The next hit goes on from the one held, with the boxes held.
    box(0, 0, 0, 100, 5);
    ASSERT_EQ(run(func_80078628, {kHit, kBoxes, 1, 0, 0.0f, 0.0f, uint32_t{kFindWalls}}), 1);
    // One box from x 0 to 100 now covers the three regions. The first search gives index 0, and
    // the loop then collects the rest until the continued search stops returning 1.
    std::vector<int16_t> seen{hit()[RegionHit::index]};
    while (run(func_800783EC, {kHit, 0, 0, 0, 0, uint32_t{kFindWalls}}) == 1) seen.push_back(hit()[RegionHit::index]);
    EXPECT_EQ(seen, (std::vector<int16_t>{0, 1, 2}));
    EXPECT_EQ(hit()[RegionHit::index], -1) << "past the last match";
    // A first index past every region finds nothing.
    EXPECT_EQ(run(func_80078628, {kHit, kBoxes, 1, 3, 0.0f, 0.0f, uint32_t{kFindWalls}}), 0);
}

TEST_F(AreaGeometryTest, MoreThanEightBoxesTakeTheFirstEight) {
    regions({{100, 0, 110, 10, kWall}});
    // Box i starts at x = -50 + 20 * i and is 5 wide, so box 7 covers 90 to 95 and box 8 covers
    // 110 to 115.
    for (uint32_t i = 0; i < 10; ++i) box(i, -50.0f + static_cast<float>(i) * 20.0f, 0, -45.0f + static_cast<float>(i) * 20.0f, 5);
    // Box 8 (x 110) would touch; box 7 (x 90..95) does not.
    EXPECT_EQ(run(func_80078628, {kHit, kBoxes, 10, 0, 0.0f, 0.0f, uint32_t{kFindWalls}}), 0);
    // Shifted by 10, box 7 covers 100 to 105 and reaches the region. The stored count is 8, not
    // the 10 passed in.
    EXPECT_EQ(run(func_80078628, {kHit, kBoxes, 10, 0, 10.0f, 0.0f, uint32_t{kFindWalls}}), 1);
    EXPECT_EQ(hit()[RegionHit::box_count], 8);
    EXPECT_EQ(hit()[RegionHit::touching], 7);
}

TEST_F(AreaGeometryTest, BoxListsGiveTheFirstOverlappingPair) {
    box(0, 0, 0, 1, 1);
    box(1, 10, 10, 20, 20);
    box(2, 100, 100, 101, 101);
    box(3, 20, 20, 30, 30);  // touches box 1 at a corner
    box(4, 15, 15, 16, 16);  // inside box 1
    poke<int32_t>(kOut, -7);
    poke<int32_t>(kOut + 4, -7);
    // The first list is boxes 0 and 1, the second starts 32 bytes on with boxes 2 to 4. Each
    // output is an index within its own list, so 1 and 1 stand for box 1 and box 3. Box 4 overlaps
    // as well but comes later.
    EXPECT_EQ(run(func_80078A8C, {kBoxes, 2, kOut, kBoxes + 32, 3, kOut + 4}), 1);
    EXPECT_EQ(peek<int32_t>(kOut), 1);
    EXPECT_EQ(peek<int32_t>(kOut + 4), 1);
    // None: the outputs are left alone.
    poke<int32_t>(kOut, -7);
    EXPECT_EQ(run(func_80078A8C, {kBoxes, 1, kOut, kBoxes + 32, 1, kOut + 4}), 0);
    EXPECT_EQ(peek<int32_t>(kOut), -7);
}

TEST_F(AreaGeometryTest, PushOut) {
    struct Row {
        const char* what;
        float q[4];
        float r[4];
        uint16_t axis;
        float dx, dy;
    };
    const Row rows[] = {
        {"x: the region's centre on the larger side moves the box's high edge onto its low edge", {10, 0, 30, 10}, {0, 0, 100, 10}, 1, -30.0f, 0.0f},
        {"x: the centre on the smaller side moves the low edge onto the high edge", {90, 0, 110, 10}, {0, 0, 100, 10}, 1, 10.0f, 0.0f},
        {"y: any other axis", {0, 5, 10, 15}, {0, 10, 10, 100}, 2, 0.0f, -5.0f},
        {"y: the centre below", {0, 95, 10, 105}, {0, 0, 10, 100}, 0, 0.0f, 5.0f},
    };
    // The push is the distance between two edges. In the first row the box's centre 20 lies below
    // the region's 50, so the box moves by 0 - 30 = -30. In the second its centre 100 lies above
    // 50, giving 100 - 90 = 10.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        hit()[RegionHit::low_x] = r.r[0];
        hit()[RegionHit::low_y] = r.r[1];
        hit()[RegionHit::high_x] = r.r[2];
        hit()[RegionHit::high_y] = r.r[3];
        // Selects which of the record's boxes is pushed out. The row's box is therefore written at
        // index 1.
        hit()[RegionHit::touching] = 1;
        const uint32_t q = RegionHit::box(kHit, 1);
        for (uint32_t k = 0; k < 4; ++k) poke<float>(q + 4 * k, r.q[k]);
        // The 99s show that both outputs are written, with 0 for the axis that isn't pushed.
        poke<float>(kOut, 99.0f);
        poke<float>(kOut + 4, 99.0f);
        run(func_8007915C, {kOut, kOut + 4, kHit, 123.0f, 456.0f, uint32_t{r.axis}});
        EXPECT_EQ(peek<float>(kOut), r.dx);
        EXPECT_EQ(peek<float>(kOut + 4), r.dy);
        // The ten-word form takes its axis from the tenth.
        run(func_80078494, {kOut, kOut + 4, kHit, 0u, 0u, 0u, 0u, 0u, 0u, uint32_t{r.axis}});
        EXPECT_EQ(peek<float>(kOut), r.dx);
        EXPECT_EQ(peek<float>(kOut + 4), r.dy);
    }
}

// The character's side-exit check over exit regions that carry shapes, a thousand times: every
// shape block a search loaded goes back to the heap.
TEST_F(AreaGeometryTest, ExitChecksGiveBackEveryShapeBlock) {
    region_shapes();
    // The first two words match the area set below, 5 and 5.
    poke<int16_t>(SideExitAreas, 5);
    poke<int16_t>(SideExitAreas + 2, 5);
    poke<int16_t>(SideExitAreas + 4, 0);
    CurrentAreaId.set(rdram, 5, 5);
    actor(0, 1, 20.0f);
    CharacterPositionX(rdram) = 0.0f;
    // Exit regions of sides 0, 2 and 1 covering the screen, each with a shape.
    regions({{-160, -120, 160, 120, 0 << 2, 1}, {-160, -120, 160, 120, 2 << 2, 2}, {-160, -120, 160, 120, 1 << 2, 3}});
    const uint32_t before = free_heap();
    for (int i = 0; i < 1000; ++i) {
        // Put back on each pass, since the check has turned the previous request into 9.
        RequestedAction(rdram) = int16_t{6};
        run(func_8005A2CC, {6});
        ASSERT_EQ(RequestedAction(rdram), 9) << i;
    }
    // The check settles on the third region, the one with side 1. The two before it carry shapes
    // too, so their blocks must also have gone back for the heap to stay level.
    EXPECT_EQ(View<RegionHit>(rdram, ExitHitRecord)[RegionHit::index], 2);
    EXPECT_EQ(View<RegionHit>(rdram, ExitHitRecord)[RegionHit::side], 1);
    EXPECT_EQ(View<RegionHit>(rdram, ExitHitRecord)[RegionHit::shape], 0u);
    // The target still points at the hit record after its shape has been released, so the record's
    // shape field reads 0 from there.
    EXPECT_EQ(TargetHotspot(rdram), ExitHitRecord);
    EXPECT_EQ(free_heap(), before);
}

}  // namespace
