/*
 * Checks how objects enter the two draw lists and how their ranks, depths and matrices come out,
 * along with the view projection and the walk over linked objects. An object goes to list 1, or to
 * list 2 if it has the translucent flag, and an add returns the new count of that list or a
 * negative code. Entries stay in the order they were added and carry a rank, which by_rank() uses
 * to recover the drawing order for comparison with reference(). func_80099768 empties the lists
 * and switches the frame buffer index, so matrix slots for the current frame must be looked up
 * after it.
 */
#include <algorithm>
#include <random>

#include "game/graphics/dl_objects.h"
#include "game/graphics/render_pass.h"
#include "graphics/gfx_test_support.h"

using namespace game;
using gfx_test::Cmd;
using gfx_test::GfxTest;

namespace {

class DrawListTest : public GfxTest {
protected:
    static constexpr uint32_t kPool = 0x80340000;  // objects for many adds
    // Pool objects are packed end to end, so index i starts i * kSize bytes into the pool.
    uint32_t pooled(uint32_t i) const { return kPool + GfxObject::kSize * i; }

    struct Added {
        uint32_t object;
        float depth;
        int32_t key;
        uint32_t order;
    };
    // The drawing order of the rule: greater depth first, then greater key, then later add.
    static std::vector<uint32_t> reference(std::vector<Added> added) {
        std::stable_sort(added.begin(), added.end(), [](const Added& a, const Added& b) {
            if (a.depth != b.depth) return a.depth > b.depth;
            if (a.key != b.key) return a.key > b.key;
            return a.order > b.order;
        });
        std::vector<uint32_t> out;
        for (const Added& a : added) out.push_back(a.object);
        return out;
    }
    // The objects of a list by rank.
    std::vector<uint32_t> by_rank(const GlobalRecords<DrawListEntry, kDrawListCapacity>& list, int32_t count) {
        // Slots start at 0, so a rank given twice leaves a gap that shows up as a zero object in
        // the comparison.
        std::vector<uint32_t> out(static_cast<size_t>(count), 0);
        for (int32_t i = 0; i < count; ++i) {
            const View<DrawListEntry> e = list(rdram, static_cast<uint32_t>(i));
            const int16_t rank = e[DrawListEntry::rank];
            EXPECT_GE(rank, 0);
            EXPECT_LT(rank, count);
            // The range is tested again because a failed EXPECT does not stop the function, and a
            // bad rank would write outside the vector.
            if (rank >= 0 && rank < count) out[static_cast<size_t>(rank)] = e[DrawListEntry::object];
        }
        return out;
    }
};

TEST_F(DrawListTest, RanksFollowDepthThenKeyThenTheLaterAdd) {
    std::mt19937 rng(7);
    for (bool second : {false, true}) {
        run(func_80099768);
        std::vector<Added> added;
        for (uint32_t i = 0; i < 300; ++i) {
            const uint32_t o = pooled(i);
            make_object(o, kKindIndexed8, 4, 4, second ? gfx_flag::kTranslucent : 0u);
            // Nine depths and three keys give 27 combinations for 300 objects, so all three levels
            // of the ordering rule come into play.
            const float depth = static_cast<float>(rng() % 9) - 4.0f;  // many ties
            const int32_t key = static_cast<int32_t>(rng() % 3) - 1;
            poke<int32_t>(o + GfxObject::order_key.offset, key);
            // The result is the count after the add, so the first object gives 1.
            ASSERT_EQ(add(o, depth), static_cast<int32_t>(i + 1));
            added.push_back({o, depth, key, i});
        }
        const auto& list = second ? DrawList2 : DrawList1;
        // Nothing runs between the last add and this read, so the ranks must already be right once
        // the adds are done.
        EXPECT_EQ(by_rank(list, 300), reference(added));
        // The list that was not the target must have stayed empty.
        EXPECT_EQ(peek<int32_t>((second ? DrawListCount1 : DrawListCount2).addr), 0);
    }
}

TEST_F(DrawListTest, BothListsStopAt512) {
    for (uint32_t i = 0; i < 512; ++i) make_object(pooled(i), kKindIndexed8, 4, 4);
    for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(add(pooled(i), 1.0f), static_cast<int32_t>(i + 1));
    make_object(kObject, kKindIndexed8, 4, 4);
    make_object(kObject2, kKindIndexed8, 4, 4, gfx_flag::kTranslucent);
    EXPECT_EQ(add(kObject, 1.0f), -1);
    EXPECT_EQ(add(kObject2, 1.0f), -1);  // list 1 full refuses list 2 too
    // This entry point must obey the same limit as add().
    EXPECT_EQ(run(func_800A4638, {kObject}), -1);
    EXPECT_EQ(DrawListCount2(rdram), 0);

    // List 2 full: refused, nothing written.
    run(func_80099768);
    for (uint32_t i = 0; i < 512; ++i) {
        poke<uint32_t>(pooled(i) + GfxObject::flags.offset, gfx_flag::kTranslucent);
        ASSERT_EQ(add(pooled(i), 1.0f), static_cast<int32_t>(i + 1));
    }
    // The slot is looked up after the reset, which changed the buffer index. The marker value then
    // shows whether a refused add still wrote the object's matrix.
    const uint32_t slot = frame_matrix(rdram, kObject2);
    poke<uint32_t>(slot, 0xDEADBEEF);
    EXPECT_EQ(add(kObject2, 1.0f), -1);
    EXPECT_EQ(run(func_800A4638, {kObject2}), -1);
    EXPECT_EQ(peek<uint32_t>(slot), 0xDEADBEEFu);
    EXPECT_EQ(DrawListCount2(rdram), 512);
    // The limits are not symmetric: a full list 1 blocks both kinds of object, a full list 2 only
    // the translucent ones.
    EXPECT_EQ(add(kObject, 1.0f), 1);  // list 1 still takes objects
}

TEST_F(DrawListTest, AddRules) {
    make_object(kObject, kKindIndexed8, 4, 4, gfx_flag::kHidden);
    // A hidden object gives -2, which callers can tell apart from the -1 of a full list.
    EXPECT_EQ(add(kObject, 1.0f), -2);
    EXPECT_EQ(DrawListCount1(rdram), 0);

    // Without flag 0x10 only the translation survives, and it is the rotated one.
    make_object(kObject, kKindIndexed8, 4, 4);
    poke<uint16_t>(kObject + GfxObject::cameraMask.offset, 0);
    run(MtxUtil_PushIdentity);
    run(MtxUtil_RotateZ, {90.0f});
    // Coming after the 90 degree turn, the local step (1, 0, 0) lands on the y axis, so the
    // translation row holds 1 in column 1.
    run(MtxUtil_TranslateLocal, {1.0f, 0.0f, 0.0f});
    const uint32_t caller = MatrixStackCurrent(rdram);
    const float caller01 = peek<float>(caller + 4);
    EXPECT_EQ(run(func_800997D8, {kObject}), 1);
    // The add must leave the caller's stack level and matrix as they were; word 1 is a good probe
    // because the rotation makes it non-zero.
    EXPECT_EQ(MatrixStackCurrent(rdram), caller);
    EXPECT_EQ(peek<float>(caller + 4), caller01);
    const View<MtxF> world(rdram, kObject + GfxObject::world.offset);
    EXPECT_EQ(world[MtxF::at(0, 0)].get(), 1.0f);
    EXPECT_EQ(world[MtxF::at(0, 1)].get(), 0.0f);
    EXPECT_NEAR(world[MtxF::at(3, 1)].get(), 1.0f, 1e-5);
    // An empty camera mask is replaced by 8, which is bit 3 and so stands for camera 3.
    EXPECT_EQ(peek<uint16_t>(kObject + GfxObject::cameraMask.offset), 8);
    run(MtxUtil_Pop);

    // The camera rule measures depth through the object's first camera (3 without one).
    for (auto [mask, camera] : {std::pair<uint16_t, uint32_t>{0x30, 4}, {0x100, 3}}) {
        // Mask 0x30 has bits 4 and 5 set, so camera 4 is used; 0x100 names no usable camera and
        // falls back to 3.
        run(func_80099768);
        DrawListFlags(rdram) = kDrawListFlagCameraDepth;
        const View<MtxF> view(rdram, Cameras.at(camera) + CameraRecord::view.offset);
        view[MtxF::at(3, 2)] = 50.0f;
        make_object(kObject2, kKindIndexed8, 4, 4);
        poke<uint16_t>(kObject2 + GfxObject::cameraMask.offset, mask);
        add(kObject2, 7.0f);
        // The object's depth of 7 plus the view's z translation of 50 gives 57.
        EXPECT_EQ(DrawList1(rdram, 0)[DrawListEntry::depth].get(), 57.0f) << mask;
        // Putting the view back to 0 means the second round can reach 57 only through its own
        // camera.
        view[MtxF::at(3, 2)] = 0.0f;
        DrawListFlags(rdram) = 0u;
    }
}

TEST_F(DrawListTest, FullMatrixStackStillAddsWithTheUsualCount) {
    make_object(kObject, kKindIndexed8, 4, 4);
    make_object(kObject2, kKindIndexed8, 4, 4);
    EXPECT_EQ(add(kObject, 3.0f), 1);
    while (peek<int32_t>(MatrixStackFree.addr) > 0) run(MtxUtil_PushCopy);
    // The stack has no free level at this point, so the add cannot push a copy and has to do its
    // work elsewhere.
    run(MtxUtil_Identity, {0u});
    run(MtxUtil_RotateZ, {30.0f});
    run(MtxUtil_TranslateLocal, {0.0f, 0.0f, 9.0f});
    const uint32_t top = MatrixStackCurrent(rdram);
    std::vector<uint32_t> before;
    // Raw words are compared instead of floats, so a change in any bit of the caller's matrix is
    // noticed.
    for (uint32_t i = 0; i < 16; ++i) before.push_back(peek<uint32_t>(top + 4 * i));
    EXPECT_EQ(run(func_800997D8, {kObject2}), 2);
    // Turning about z leaves the z translation alone, so the depth is exactly the 9 set above.
    EXPECT_EQ(DrawList1(rdram, 1)[DrawListEntry::depth].get(), 9.0f);
    EXPECT_EQ(peek<float>(kObject2 + GfxObject::world.offset + 4), 0.0f);  // rotation cleared on the work copy
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(peek<uint32_t>(top + 4 * i), before[i]) << i;
    EXPECT_EQ(peek<int32_t>(MatrixStackFree.addr), 0);
}

TEST_F(DrawListTest, ResetViewOffsetAndProjection) {
    const int32_t index = GfxBufferIndex(rdram);
    const uint32_t block = scratch();
    run(func_80099768);
    // The index alternates between 0 and 1 and the scratch block follows it, so a second reset
    // returns to the first block.
    EXPECT_EQ(GfxBufferIndex(rdram), index ^ 1);
    EXPECT_NE(scratch(), block);
    run(func_80099768);
    EXPECT_EQ(scratch(), block);

    run(func_80099FB0, {90.0f});
    EXPECT_NEAR(ViewOffset.z(rdram).get(), 120.0f, 0.01f);
    run(func_80099F90, {3.0f, -4.0f});
    EXPECT_EQ(ViewOffset.x(rdram).get(), 3.0f);
    EXPECT_EQ(ViewOffset.y(rdram).get(), -4.0f);

    // Projection of the object's matrix for this frame to the view plane.
    ViewOffset.z(rdram) = 2.0f;
    make_object(kObject, kKindIndexed8, 4, 4);
    const View<MtxF> m(rdram, 0x80320000);
    run(MtxUtil_Identity, {m.addr()});
    m[MtxF::at(3, 0)] = 10.0f, m[MtxF::at(3, 1)] = 4.0f, m[MtxF::at(3, 2)] = -2.0f;
    // The projection reads the converted matrix in the object's slot, not m, so every change to m
    // must be converted again before the next call.
    run(MtxUtil_MtxFToMtx, {m.addr(), frame_matrix(rdram, kObject)});
    const uint32_t out = 0x80320100;
    EXPECT_EQ(run(func_8009A324, {kObject, out, out + 4}), 0);
    // The result is x * ViewOffset.z / z: 10 * 2 / -2 = -10, and likewise 4 * 2 / -2 = -4.
    EXPECT_EQ(peek<float>(out), -10.0f);
    EXPECT_EQ(peek<float>(out + 4), -4.0f);
    m[MtxF::at(3, 2)] = 0.0f;
    run(MtxUtil_MtxFToMtx, {m.addr(), frame_matrix(rdram, kObject)});
    poke<float>(out, 99.0f);
    // A depth of zero cannot be divided by, so the call reports -1 and leaves the outputs alone,
    // as the 99 shows.
    EXPECT_EQ(run(func_8009A324, {kObject, out, out + 4}), -1);
    EXPECT_EQ(peek<float>(out), 99.0f);

    // Projecting the previous frame's matrix back to screen-object coordinates.
    ViewOffset.z(rdram) = 100.0f;
    ViewOffset.x(rdram) = 0.0f;
    ViewOffset.y(rdram) = 0.0f;
    poke<uint32_t>(kObject + GfxObject::flags.offset, gfx_flag::kScreenPlaced);
    m[MtxF::at(3, 0)] = 1.239f, m[MtxF::at(3, 1)] = -1.239f, m[MtxF::at(3, 2)] = 100.0f;
    // The other buffer index selects the matrix of the previous frame.
    run(MtxUtil_MtxFToMtx, {m.addr(), kObject + GfxObject::mtx((GfxBufferIndex(rdram) + 1) & 1)});
    EXPECT_EQ(run(func_8009A3E8, {kObject, out, out + 4}), 0);
    // With view distance and depth both 100 the scale is 1, and the value is cut to two decimals
    // toward zero. Rounding would give 1.24, and rounding down would turn the negative one into
    // -1.24.
    EXPECT_EQ(peek<float>(out), 1.23f);
    EXPECT_EQ(peek<float>(out + 4), -1.23f);

    // Placement: position plus view offset, plus the integer offsets unless screen-placed.
    run(func_8009A04C, {1.0f, 3.0f});
    EXPECT_EQ(peek<float>(ProjectionWord.addr), 0.5f);
    poke<uint32_t>(kObject + GfxObject::flags.offset, 0);
    poke<float>(kObject + GfxObject::pos(0).offset, 1.0f);
    poke<int32_t>(kObject + GfxObject::offset_x.offset, 5);
    run(MtxUtil_PushIdentity);
    run(func_8009A14C, {kObject});
    // Byte 48 is the x translation: position 1 + view offset 0 + integer offset 5 = 6. Byte 56 is
    // z, which takes the view offset of 100.
    EXPECT_EQ(peek<float>(MatrixStackCurrent(rdram) + 48), 6.0f);
    EXPECT_EQ(peek<float>(MatrixStackCurrent(rdram) + 56), 100.0f);
    run(MtxUtil_Pop);
    run(func_8009A2F4, {kObject});
    EXPECT_EQ(peek<uint32_t>(kObject + GfxObject::flags.offset), gfx_flag::kScreenPlaced);
    run(func_8009A2C4, {kObject});
    // The whole word is compared, so this call must also have cleared the screen-placed flag set
    // just before.
    EXPECT_EQ(peek<uint32_t>(kObject + GfxObject::flags.offset), gfx_flag::kKeepRotation);
}

TEST_F(DrawListTest, ObjectChainsStopOutsideMemoryAndAtRepeats) {
    for (uint32_t o : {kObject, kObject2, kObject3}) make_object(o, kKindIndexed8, 4, 4);
    poke<uint32_t>(kObject + GfxObject::next.offset, kObject2);
    poke<uint32_t>(kObject2 + GfxObject::next.offset, kObject3);
    // The third object links back to the second, so the walk must remember what it has visited;
    // comparing with the start alone would never end it.
    poke<uint32_t>(kObject3 + GfxObject::next.offset, kObject2);
    std::vector<uint32_t> seen;
    walk_object_chain(rdram, kObject, [&](uint32_t o) { seen.push_back(o); });
    EXPECT_EQ(seen, (std::vector<uint32_t>{kObject, kObject2, kObject3}));
    // A link is followed in the console's RAM and in the mods' memory, and nowhere else.
    struct Link {
        uint32_t to;
        bool followed;
    };
    // An object must fit entirely inside a region: one that ends exactly at 0x80400000 is
    // followed, one starting 4 bytes later is not.
    for (const Link& l : {Link{0x00001000u, false}, Link{0x80400000u - GfxObject::kSize, true}, Link{0x80400000u - GfxObject::kSize + 4, false},
                          Link{0x80400000u, false}, Link{0x80800000u, false}, Link{0x80FFFFF0u, false}, Link{0x81000000u, true},
                          Link{0x9FFFFF00u - GfxObject::kSize, true}, Link{0x9FFFFF00u, false}, Link{0xFFFFFF00u, false}}) {
        SCOPED_TRACE(::testing::Message() << std::hex << l.to);
        poke<uint32_t>(kObject3 + GfxObject::next.offset, l.to);
        // The target's own link is cleared so the chain ends there, but only where that word can
        // be written.
        if (recomp::guest::is_valid_range(l.to + GfxObject::next.offset, 4)) poke<uint32_t>(l.to + GfxObject::next.offset, 0);
        seen.clear();
        walk_object_chain(rdram, kObject, [&](uint32_t o) { seen.push_back(o); });
        EXPECT_EQ(seen.size(), l.followed ? 4u : 3u);
        EXPECT_EQ(seen.back(), l.followed ? l.to : kObject3);
    }
    // A long ring beyond the inline memory of the guard still ends.
    for (uint32_t i = 0; i < 100; ++i) poke<uint32_t>(pooled(i) + GfxObject::next.offset, pooled((i + 1) % 100));
    uint32_t n = 0;
    walk_object_chain(rdram, pooled(0), [&](uint32_t) { ++n; });
    // The last object links to the first, so a count of 100 means each was visited exactly once.
    EXPECT_EQ(n, 100u);
}

}  // namespace
