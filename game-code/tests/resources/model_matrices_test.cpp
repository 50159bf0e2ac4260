/*
 * Runs the guest routines that write the current float matrix into a per-frame pool of fixed-point
 * matrices, and checks the commands, counters and matrix stack they leave. In the pool tests
 * func_800AF060 allocates the pool, func_800AFB28 picks the half for the frame, and draws,
 * projections or look-at views then take 64-byte entries in turn. These calls share the matrix on
 * top of the stack. The last two tests cover the visibility check and the queueing of placed
 * models.
 */
#include "game/graphics/dl_objects.h"
#include "game/kit/log.h"
#include "game/system/mtxutil.h"
#include "resources/resource_test_support.h"

using namespace game;
using namespace resource_test;
using gfx_test::Cmd;

namespace {

class MatrixPoolTest : public ResourceTest {
protected:
    // PoolHalvesFollowTheFrameBuffer draws without setting a matrix and expects identity at its
    // end, so the stack top has to start out known.
    MatrixPoolTest() { run(MtxUtil_Identity, {0u}); }

    std::vector<float> current() const {
        std::vector<float> m;
        for (uint32_t i = 0; i < 16; ++i) m.push_back(peek<float>(MatrixStackCurrent(rdram) + 4 * i));
        return m;
    }
    void set_current(const std::vector<float>& m) {
        for (uint32_t i = 0; i < 16; ++i) poke<float>(MatrixStackCurrent(rdram) + 4 * i, m[i]);
    }
    // Width 320 and height 240 are fixed, so the aspect is 4/3 and the x scale is cot / (4/3).
    int32_t projection(float fovy, float near, float far) {
        return run(func_800B0E88, {kCursor, float_bits(fovy), float_bits(near), float_bits(far), float_bits(1.0f),
                                   float_bits(320.0f), float_bits(240.0f)});
    }
};

const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(MatrixPoolTest, PoolHalvesFollowTheFrameBuffer) {
    ASSERT_EQ(run(func_800AF060, {4}), 0);
    // One matrix is 64 bytes and is held once per half, so 4 matrices need 4 x 128 = 512 bytes and
    // the half of buffer 1 starts 256 bytes in.
    const uint32_t pool = ModelMatrixPool(rdram);
    EXPECT_EQ(heap_block_room(rdram, pool), 4u * 128u);
    for (uint16_t buffer : {0, 1}) {
        FrameBufferIndex(rdram) = buffer;
        // The leftover 3 shows that func_800AFB28 restarts the count: one draw later it is 1, not
        // 4.
        ModelMatrixUsed(rdram) = int16_t{3};
        run(func_800AFB28);
        EXPECT_EQ(ModelMatrixHalf(rdram), pool + 256u * buffer);
        start_list();
        run(func_800B18C4, {kCursor, 0x80123450u, 2});
        EXPECT_EQ(commands(), (std::vector<Cmd>{{0x01020040u, (pool + 256u * buffer) & 0x1FFFFFFFu}, {0x06000000u, 0x00123450u}}));
        EXPECT_EQ(ModelMatrixUsed(rdram), 1);
    }
    // A full half drops whole groups: the list stays balanced.
    for (int i = 0; i < 3; ++i) run(func_800B18C4, {kCursor, 0x80123450u, 1});
    // One draw in the loop and three after it fill the four entries of this half, so the next two
    // draws find no room.
    start_list();
    const unsigned long warned = warning_count();
    run(func_800B18C4, {kCursor, 0x80123450u, 1});
    run(func_800B18C4, {kCursor, 0x80123450u, 0});
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(ModelMatrixUsed(rdram), 4);
    EXPECT_EQ(warning_count() - warned, 1u);  // once a frame
    EXPECT_EQ(current(), kIdentity);
}

TEST_F(MatrixPoolTest, FailedPoolLeavesNothingToWriteThrough) {
    poke<uint32_t>(kTextureFreeLists + 4, 0x80250000u);  // a stale node after a purge
    // 20000 matrices would need 2,560,000 bytes, which the heap cannot give. After each -1 the
    // pool, count and half read 0, and that is what makes a later draw emit nothing.
    for (int32_t count : {0, -5, 20000}) {
        EXPECT_EQ(run(func_800AF060, {count}), -1);
        EXPECT_EQ(ModelMatrixPool(rdram), 0u);
        EXPECT_EQ(ModelMatrixCount(rdram), 0);
        EXPECT_EQ(peek<uint32_t>(kTextureFreeLists + 4), 0u);
        run(func_800AFB28);
        EXPECT_EQ(ModelMatrixHalf(rdram), 0u);
        start_list();
        run(func_800B18C4, {kCursor, 0x80123450u, 1});
        EXPECT_TRUE(commands().empty());
    }
    // The projection still reaches the frame, through its own slot's matrix.
    FrameCycle3(rdram) = 2;
    // Slot 2 of the table lies 2 x 64 = 128 bytes in. The norm is 131072 / (5 + 200) = 639.4, cut
    // to 639.
    start_list();
    projection(90.0f, 5.0f, 200.0f);
    EXPECT_EQ(commands(), (std::vector<Cmd>{{0xBC00000Eu, 639u}, {0x01030040u, (kPerspectiveMtxTable + 128) & 0x1FFFFFFFu}}));
}

TEST_F(MatrixPoolTest, ModesProjectionAndNormalisation) {
    // Eight entries hold exactly the four mode draws and four projections below, so entry can step
    // by 64 with no refusal.
    ASSERT_EQ(run(func_800AF060, {8}), 0);
    run(func_800AFB28);
    const uint32_t half = ModelMatrixHalf(rdram);
    struct Mode {
        int32_t mode;
        std::vector<Cmd> want;
    };
    // Odd modes multiply where even ones load. Modes 0 and 1 also push, so they need the 0xBD pop
    // after the call. The zero address in each matrix command is filled in by the loop.
    const Mode modes[] = {
        {0, {{0x01060040u, 0}, {0x06000000u, 0x00200000u}, {0xBD000000u, 0u}}},
        {1, {{0x01040040u, 0}, {0x06000000u, 0x00200000u}, {0xBD000000u, 0u}}},
        {2, {{0x01020040u, 0}, {0x06000000u, 0x00200000u}}},
        {3, {{0x01000040u, 0}, {0x06000000u, 0x00200000u}}},
    };
    uint32_t entry = half;
    for (Mode m : modes) {
        // A draw resets the current matrix to identity, so it has to be set again on each pass.
        set_current({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
        start_list();
        run(func_800B18C4, {kCursor, 0x80200000u, m.mode});
        m.want[0].w1 = entry & 0x1FFFFFFFu;
        EXPECT_EQ(commands(), m.want) << "mode " << m.mode;
        EXPECT_EQ(peek<uint32_t>(entry), 0x00020000u);  // integer halves of 2, 0
        EXPECT_EQ(current(), kIdentity);
        entry += 64;
    }

    struct Projection {
        float near, far;
        uint32_t norm;
    };
    // The norm is 131072 / (near + far): a sum of 205 gives 639 and 131072 gives 1. A sum of 2 or
    // less would give 65536 or more, past 16 bits, and yields 0xFFFF.
    for (const Projection p : {Projection{5.0f, 200.0f, 639u}, Projection{1.0f, 1.0f, 0xFFFFu}, Projection{0.5f, 1.0f, 0xFFFFu},
                               Projection{1.0f, 131071.0f, 1u}}) {
        FrameCycle3(rdram) = 1;
        start_list();
        projection(90.0f, p.near, p.far);
        EXPECT_EQ(commands(), (std::vector<Cmd>{{0xBC00000Eu, p.norm}, {0x01030040u, entry & 0x1FFFFFFFu}}));
        EXPECT_EQ(PerspectiveNormTable(rdram, 1), p.norm);
        EXPECT_EQ(peek_bytes(entry, 64), peek_bytes(kPerspectiveMtxTable + 64, 64));
        entry += 64;
    }
    // fovy 90 is a quarter turn: cot = 1.
    EXPECT_NEAR(peek<float>(PerspectiveMatrix + 0), 0.75f, 1e-6);
    // Offset 20 is element [1][1], 44 is [2][3] and 60 is [3][3]. The near and far values checked
    // below are those of the loop's last pass.
    EXPECT_NEAR(peek<float>(PerspectiveMatrix + 20), 1.0f, 1e-6);
    EXPECT_EQ(peek<float>(PerspectiveMatrix + 44), -1.0f);
    EXPECT_EQ(peek<float>(PerspectiveMatrix + 60), 0.0f);
    EXPECT_EQ(PerspectiveNear(rdram), 1.0f);
    EXPECT_EQ(PerspectiveFar(rdram), 131071.0f);
}

TEST_F(MatrixPoolTest, LookAtStartsFromIdentityOrKeepsTheCurrentMatrix) {
    ASSERT_EQ(run(func_800AF060, {4}), 0);
    run(func_800AFB28);
    const uint32_t view = 0x80300800u;
    // Three floats each for the target, eye, scale and up vector. Looking from (0, 0, 10) at the
    // origin needs no rotation, just a move of -10 in z.
    const float record[12] = {0, 0, 0, 0, 0, 10, 2, 1, 1, 0, 1, 0};
    for (uint32_t i = 0; i < 12; ++i) poke<float>(view + 4 * i, record[i]);
    struct Case {
        uint32_t keep;
        std::vector<float> want;
    };
    // A kept matrix applies after the scale, so its x move stays 5 and does not become 10.
    const Case cases[] = {
        {0, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1}},
        {1, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, -10, 1}},
        {0x10000, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1}},  // only the low half counts
    };
    for (const Case& c : cases) {
        // Unlike a draw, the look-at leaves its result as the current matrix, so each case has to
        // start afresh.
        set_current({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1});
        start_list();
        run(func_800B1250, {kCursor, view, c.keep});
        EXPECT_EQ(current(), c.want) << "keep " << c.keep;
        ASSERT_EQ(commands().size(), 1u);
        EXPECT_EQ(commands()[0].w0, 0x01020040u);
    }
    StackFrame out(ctx, 16);
    run(func_800B1844, {out.base()});
    EXPECT_EQ(peek<float>(out.base() + 8), -10.0f);
}

TEST_F(MatrixPoolTest, VisibilityIsInclusiveAtEveryEdge) {
    run(func_800AF184, {10.0f, 100.0f, float_bits(45.0f)});
    EXPECT_NEAR(VisibilitySlope(rdram), 1.0f, 1e-5);
    // 0.5 is exact in binary, so the edge points fall on the limits without rounding.
    VisibilitySlope(rdram) = 0.5f;
    struct Point {
        float x, y, z, r;
        int32_t visible;
    };
    // The depth -z must lie in 10 to 100. Sideways the limit is depth x slope + r: at z = -20 with
    // r = 2 it is 20 x 0.5 + 2 = 12, so 12 is in and 12.01 is out. The radius does not widen the
    // depth range, so the last point stays out even with r = 100.
    const Point points[] = {
        {0, 0, -10, 0, 1},      {0, 0, -100, 0, 1},    {0, 0, -9.999f, 0, 0}, {0, 0, -100.01f, 0, 0},
        {12, 0, -20, 2, 1},     {0, -12, -20, 2, 1},   {12.01f, 0, -20, 2, 0}, {0, 12.01f, -20, 2, 0},
        {-12, 12, -20, 2, 1},   {0, 0, 10, 100, 0},
    };
    for (const Point& p : points) {
        EXPECT_EQ(run(func_800AF1F0, {p.x, p.y, float_bits(p.z), float_bits(p.r)}), p.visible)
            << p.x << "," << p.y << "," << p.z << " r " << p.r;
    }
}

TEST_F(MatrixPoolTest, PlacedModelsQueueTheVisibleListedModels) {
    ASSERT_NE(run(func_800A41B4, {10u}), -1);
    const uint32_t lists = static_cast<uint32_t>(run(SysMem_HeapAlloc, {8u}));
    poke<uint32_t>(lists, 0x80240000u);
    poke<uint32_t>(lists + 4, 0x80240100u);
    ModelListPack(rdram) = lists;
    ModelListPackCount(rdram) = uint16_t{2};
    run(func_800AF184, {1.0f, 1000.0f, float_bits(45.0f)});
    PlacedModelRadius(rdram) = 100.0f;
    struct Rec {
        int16_t x, y, z, ax, ay, az;
        uint16_t model, last;
    };
    // The block size is given apart from the records, because the walk over a list also ends where
    // its heap block ends.
    auto place = [&](std::vector<Rec> recs, uint32_t room) {
        const uint32_t block = static_cast<uint32_t>(run(SysMem_HeapAlloc, {room}));
        for (uint32_t i = 0; i < recs.size(); ++i) {
            const Rec& r = recs[i];
            const int16_t v[6] = {r.x, r.y, r.z, r.ax, r.ay, r.az};
            for (uint32_t k = 0; k < 6; ++k) poke<int16_t>(block + 16 * i + 2 * k, v[k]);
            poke<uint16_t>(block + 16 * i + 12, r.model);
            poke<uint16_t>(block + 16 * i + 14, r.last);
        }
        return block;
    };
    auto queued = [&] { return PreparedListCount(rdram).get(); };
    // Visible model 1, model 5 past the pack, model 0 behind the eye, then the last record.
    const uint32_t list = place({{0, 0, 0, 0, 90, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 5, 0}, {0, 0, 500, 0, 0, 0, 0, 0},
                                 {0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 1, 0}},
                                80);
    const uint32_t depth = MatrixStackFree(rdram);
    start_list();
    // The -200 puts the first model in view and the third at 500 - 200 = 300, behind the eye. The
    // fourth record is still queued although it is flagged last; the fifth is not read.
    run(func_800AF330, {kCursor, list, 0.0f, 0.0f, float_bits(-200.0f)});
    EXPECT_EQ(queued(), 2);
    const View<DlDrawRecord> first(rdram, PreparedListPool(rdram)), second(rdram, PreparedListPool(rdram) + DlDrawRecord::kSize);
    EXPECT_EQ(first[DlDrawRecord::display_list], 0x80240100u);
    EXPECT_EQ(second[DlDrawRecord::display_list], 0x80240000u);
    EXPECT_EQ(first[DlDrawRecord::cameraMask], 0x20);
    EXPECT_EQ(MatrixStackFree(rdram), int32_t(depth));
    EXPECT_TRUE(commands().empty());
    // Empty list, a list without its last record (stops at the block's end), a list outside
    // the heap, and a full matrix stack.
    run(func_800AF330, {kCursor, place({{0, 0, 0, 0, 0, 0, 0xFFFF, 0}}, 16), 0.0f, 0.0f, float_bits(-200.0f)});
    EXPECT_EQ(queued(), 2);
    run(func_800AF330, {kCursor, place({{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 0}}, 32), 0.0f, 0.0f, float_bits(-200.0f)});
    // Neither record is flagged last, but the 32-byte block holds two records of 16, so both are
    // queued: 2 + 2 = 4.
    EXPECT_EQ(queued(), 4);
    run(func_800AF330, {kCursor, 0x80150000u, 0.0f, 0.0f, float_bits(-200.0f)});
    EXPECT_EQ(queued(), 4);
    // Uses up the stack until a push returns -1. The same list queued two models before and must
    // now queue none.
    while (run(MtxUtil_PushCopy) != -1) {
    }
    run(func_800AF330, {kCursor, list, 0.0f, 0.0f, float_bits(-200.0f)});
    EXPECT_EQ(queued(), 4);
}

}  // namespace
