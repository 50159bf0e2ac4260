/*
 * Checks the tile layers, the display-list objects and the prepared lists against the guest memory
 * and commands they leave. Layer tests work on the table of sixteen layers, either setting fields
 * directly or loading a set from a small ROM built in the fixture. Display-list tests queue
 * records or objects and then compare the list between its start and the cursor. Both kinds share
 * the draw list, the matrix stack and the heap, so pushes are matched by pops and failed loads are
 * checked for returned memory. Many checks cover refusals: bad indices, full pools, short streams
 * and failed allocations.
 */
#include <algorithm>

#include "game/graphics/dl_objects.h"
#include "game/graphics/layers.h"
#include "game/system/spi.h"
#include "graphics/gfx_test_support.h"

using namespace game;
using game::testing::RomBuilder;
using gfx_test::Cmd;
using gfx_test::GfxTest;

namespace {

using LayerTest = GfxTest;

TEST_F(LayerTest, InitialisationClampAndIndexChecks) {
    EXPECT_EQ(LayerGroups(rdram, 2)[LayerGroup::first].get(), 0x801A7E40u);
    EXPECT_EQ(LayerObjects(rdram, 9)[GfxObject::cameraMask].get(), 8);
    EXPECT_EQ(LayerObjects(rdram, 9)[GfxObject::flags].get(), 0u);

    const View<GfxObject> l0 = LayerObjects(rdram, 0);
    // Turns the entry into a layer. func_800AC978 answers -1 for an entry that has not been
    // through this.
    EXPECT_EQ(run(func_800A6514, {l0.addr()}), 0);
    // A strip is 64 pixels wide, so ten make 640. The screen shows 320 of them, and half of the
    // remaining 320 gives the limit of 160 on either side.
    l0[GfxObject::map_width] = 10;  // a 640-pixel layer: scrolls from -160 to 160
    l0[GfxObject::pos(0)] = -200.0f;
    EXPECT_EQ(run(func_800AC978, {0u}), 2);
    EXPECT_EQ(l0[GfxObject::pos(0)].get(), -160.0f);
    l0[GfxObject::pos(0)] = 10.0f;
    EXPECT_EQ(run(func_800AC978, {0u}), 0);
    // With an integer as first argument, the floats travel in integer registers and are passed as
    // raw bits. The x of 400 is held at the upper limit of 160 and answers 1, where the lower
    // limit answered 2.
    EXPECT_EQ(run(func_800ACC34, {0u, float_bits(400.0f), float_bits(1.0f), float_bits(2.0f)}), 1);
    EXPECT_EQ(l0[GfxObject::pos(0)].get(), 160.0f);
    EXPECT_EQ(LayerMoves(rdram, 0)[LayerMove::delta(2)].get(), 2.0f);
    EXPECT_EQ(run(func_800AC978, {1u}), -1);  // not a layer

    // Indices outside 0-15 write nothing anywhere.
    const uint32_t after_moves = LayerMoves.end();
    // Guard words just past the move table and 16 bytes before it catch a write made through index
    // 16 or -1.
    poke<uint32_t>(after_moves, 0xA5A5A5A5);
    poke<uint32_t>(LayerMoves.addr - 16, 0xA5A5A5A5);
    for (int32_t bad : {16, -1, 100}) {
        EXPECT_EQ(run(func_800ACC34, {bad, float_bits(1.0f), 0u, 0u}), -1);
        run(func_800AC920, {bad, float_bits(1.0f), 0u, 0u});
        EXPECT_EQ(run(func_800AC978, {bad}), -1);
        EXPECT_EQ(run(func_800A72BC, {bad}), -1);
        EXPECT_EQ(run(func_800A7050, {bad, 1u}), -1);
        EXPECT_EQ(run(func_800A70D8, {bad, 1u}), -1);
        EXPECT_EQ(run(func_800ACD90, {bad, 0u, 0u, 0u}), -1);
    }
    EXPECT_EQ(peek<uint32_t>(after_moves), 0xA5A5A5A5u);
    EXPECT_EQ(peek<uint32_t>(LayerMoves.addr - 16), 0xA5A5A5A5u);

    // Camera masks go to a whole group, named by its first layer only.
    run(func_800A6514, {LayerObjects.at(2)});
    run(func_800A6F20, {0u, 16u});
    EXPECT_EQ(LayerObjects(rdram, 0)[GfxObject::cameraMask].get(), 16);
    EXPECT_EQ(LayerObjects(rdram, 1)[GfxObject::cameraMask].get(), 8);
    EXPECT_EQ(LayerObjects(rdram, 2)[GfxObject::cameraMask].get(), 16);
    // Neither 1 nor 15 is the first layer of a group, so both calls leave the masks alone.
    run(func_800A6F20, {1u, 32u});
    run(func_800A6F20, {15u, 32u});
    EXPECT_EQ(LayerObjects(rdram, 2)[GfxObject::cameraMask].get(), 16);

    // func_800A7050 sets the given flag bits and func_800A70D8 clears them; kLayer comes through
    // both.
    run(func_800A7050, {0u, 0x40u});
    EXPECT_EQ(l0[GfxObject::flags].get(), gfx_flag::kLayer | 0x40u);
    run(func_800A70D8, {0u, 0x40u});
    EXPECT_EQ(l0[GfxObject::flags].get(), gfx_flag::kLayer);
    EXPECT_EQ(run(func_800A72BC, {0u}), 0);
    EXPECT_EQ(DrawListCount1(rdram), 1);
    // A group spans four layers, so its first index is a multiple of four: 3 is refused, and 12
    // replaces the first object of group 3.
    EXPECT_EQ(run(func_800A6670, {3u, 0x80300000u}), -1);
    EXPECT_EQ(run(func_800A6670, {12u, 0x80300000u}), 0);
    EXPECT_EQ(LayerGroups(rdram, 3)[LayerGroup::first].get(), 0x80300000u);
}

TEST_F(LayerTest, PaletteConversion) {
    const uint32_t source = 0x80320000;
    poke<uint16_t>(source, 0x7FFF);
    poke<uint16_t>(source + 2, 0x0001);
    poke<uint16_t>(source + 512, 0x8001);
    poke<uint32_t>(kObject + GfxObject::palette.offset, 0x80321000);
    // Colours move up one bit and lose the source's top bit, and the low bit becomes alpha: 0x0001
    // turns into 0x0003. The first entry of each 256 stays transparent, so 0x7FFF gives 0xFFFE at
    // entry 0 and 0x8001 gives 0x0002 at entry 256. A count of 257 is the smallest that reaches
    // the second such entry.
    run(func_800AC7F8, {kObject, source, 257u});
    EXPECT_EQ(peek<uint16_t>(0x80321000), 0xFFFE);
    EXPECT_EQ(peek<uint16_t>(0x80321002), 0x0003);
    EXPECT_EQ(peek<uint16_t>(0x80321200), 0x0002);
}

// Each test calls build to set up the ROM, the base addresses and the set's header, then load to
// run the game's loader with fixed drawing parameters.
class LayerSetTest : public LayerTest {
protected:
    static constexpr uint32_t kStreamRom = 0x10000, kImageRom = 0x20000, kSubAreaRom = 0x30000;
    static constexpr uint32_t kHeader = 0x80320000;

    // A set of three layers: 2 x 1, 3 x 2 and 1 x 1 strips; one palette, one block unit.
    void build(bool with_image = true) {
        // The first word is the number of layers. Each layer gives its width and height and then
        // its strip map, and the 7 after the first size is the empty tile that the load test finds
        // on layers 4 and 6. All of it comes to 19 words, the default length passed by load.
        const std::vector<uint16_t> words = {3, 1, 0, 2, 1, 7, 11, 12, 3, 2, 21, 22, 23, 24, 25, 26, 1, 1, 31};
        std::vector<uint8_t> stream;
        // The guest is big-endian, so the high byte goes first.
        for (uint16_t w : words) stream.push_back(static_cast<uint8_t>(w >> 8)), stream.push_back(static_cast<uint8_t>(w));
        // 512 bytes of palette, 2048 of texels and 16 of chunk bands, the offsets at which the
        // load test expects texture and chunk_bands.
        std::vector<uint8_t> image(512 + 2048 + 16, 0);
        // Palette entry 0 is 0x7FFF, which the conversion turns into 0xFFFE.
        image[0] = 0x7F, image[1] = 0xFF;
        std::vector<uint8_t> sub_areas(48, 1);
        // Puts 0x8000 at byte 32, which differs from the filler and is looked for at the same
        // offset of the loaded copy.
        sub_areas[32] = 0x80, sub_areas[33] = 0, sub_areas[34] = 0x80, sub_areas[35] = 0;
        RomBuilder rom;
        // The stream starts 8 bytes in because the header's stream_offset of 4 counts halfwords.
        rom.bytes(kStreamRom + 8, stream).bytes(kSubAreaRom, sub_areas);
        // Leaving the image out makes a load fail after it has begun, which the clean-up test
        // relies on.
        if (with_image) rom.spi_stored(kImageRom, image);
        use_rom(rom);
        create_dma_queue();
        // Header pointers are virtual addresses, turned into ROM addresses by exchanging one base
        // for the other: 0x80420000 less 0x80400000 plus 0x10000000 gives 0x10020000. The area and
        // window variables get equal values, so the set can be read through either.
        AreaLayerStreamRom(rdram) = 0x10000000u + kStreamRom;
        AreaDataRomBase(rdram) = 0x10000000u;
        AreaDataVirtualBase(rdram) = 0x80400000u;
        WindowLayerStreamRom(rdram) = 0x10000000u + kStreamRom;
        WindowDataRomBase(rdram) = 0x10000000u;
        WindowDataVirtualBase(rdram) = 0x80400000u;
        const View<LayerSetHeader> h(rdram, kHeader);
        h[LayerSetHeader::image] = 0x80400000u + kImageRom;
        h[LayerSetHeader::sub_areas] = 0x80400000u + kSubAreaRom;
        h[LayerSetHeader::palettes] = 1u;
        h[LayerSetHeader::stream_offset] = 4u;
    }
    // `words` is the length of the stream in halfwords; a smaller number cuts the stream short
    // without changing the ROM.
    int32_t load(uint32_t first, uint32_t words = 19) {
        return run(func_800A66EC, {first, kHeader, words, 1u, 12u, 10u, float_bits(6.0f), 32u});
    }
};

TEST_F(LayerSetTest, LoadsThreeLayersIntoGroupOne) {
    build();
    // The answer is the number of layers loaded, here into 4, 5 and 6.
    ASSERT_EQ(load(4), 3);
    const View<GfxObject> a = LayerObjects(rdram, 4), b = LayerObjects(rdram, 5), c = LayerObjects(rdram, 6);
    // Only the first layer of the set carries the owner flag; the 12 passed to the loader is
    // merged into the flags of the layers.
    EXPECT_EQ(a[GfxObject::flags].get(), gfx_flag::kLayer | kLayerSetOwner | 12u);
    EXPECT_EQ(b[GfxObject::flags].get(), gfx_flag::kLayer | 12u);
    EXPECT_EQ(a[GfxObject::map_width].get(), 2);
    EXPECT_EQ(b[GfxObject::map_width].get(), 3);
    EXPECT_EQ(b[GfxObject::map_height].get(), 2);
    EXPECT_EQ(c[GfxObject::map_width].get(), 1);
    EXPECT_EQ(a[GfxObject::empty_tile].get(), 7);
    EXPECT_EQ(c[GfxObject::empty_tile].get(), 7);
    EXPECT_EQ(peek<uint16_t>(b[GfxObject::chunk_map]), 21);
    EXPECT_EQ(peek<uint16_t>(c[GfxObject::chunk_map]), 31);
    // One image block serves the whole set: layer 6 points into the block held by layer 4.
    const uint32_t image = a[GfxObject::buf_block(0)];
    EXPECT_EQ(a[GfxObject::texture].get(), image + 512);
    EXPECT_EQ(a[GfxObject::chunk_bands].get(), image + 512 + 2048);
    EXPECT_EQ(c[GfxObject::texture].get(), image + 512);
    EXPECT_EQ(peek<uint16_t>(a[GfxObject::palette]), 0xFFFE);
    EXPECT_EQ(a[GfxObject::palette_count].get(), 1);
    EXPECT_EQ(a[GfxObject::cameraMask].get(), 32);
    EXPECT_EQ(a[GfxObject::order_key].get(), 10);
    EXPECT_EQ(b[GfxObject::layer_offset_y].get(), 6.0f);
    const uint32_t sub = a[GfxObject::data144];
    ASSERT_NE(sub, 0u);
    EXPECT_EQ(peek<uint16_t>(sub + 32), 0x8000);
    // Only the first layer gets the sub-area data.
    EXPECT_EQ(b[GfxObject::data144].get(), 0u);
}

TEST_F(LayerSetTest, PastLayerFifteenAndFailedLoads) {
    build();
    EXPECT_EQ(load(static_cast<uint32_t>(-4)), -1);
    EXPECT_EQ(load(16), -1);
    // A set of three at 14 fills layers 14 and 15, and the call still answers -1 because the third
    // falls past the last layer.
    EXPECT_EQ(load(14), -1);
    EXPECT_NE(LayerObjects(rdram, 15)[GfxObject::flags] & gfx_flag::kLayer, 0u);

    // No image asset in the ROM: the call frees what it took and leaves no layer behind.
    run(func_800A6440);
    build(false);
    // Measured after build, so that the comparison covers the load alone.
    uint32_t free_before = static_cast<uint32_t>(run(SysMem_GetFreeSpace));
    EXPECT_EQ(load(4), -1);
    EXPECT_EQ(static_cast<uint32_t>(run(SysMem_GetFreeSpace)), free_before);
    EXPECT_EQ(LayerObjects(rdram, 4)[GfxObject::flags] & gfx_flag::kLayer, 0u);

    // A stream too short for its strip maps.
    build();
    free_before = static_cast<uint32_t>(run(SysMem_GetFreeSpace));
    // Twelve words end inside the second map: its size and two of its six strips are there, the
    // other four are not. Layer 4 was already complete by then and has to be undone as well.
    EXPECT_EQ(load(4, 12), -1);
    EXPECT_EQ(static_cast<uint32_t>(run(SysMem_GetFreeSpace)), free_before);
    for (uint32_t i = 4; i < 7; ++i) EXPECT_EQ(LayerObjects(rdram, i)[GfxObject::flags] & gfx_flag::kLayer, 0u) << i;
}

using DlObjectTest = GfxTest;

TEST_F(DlObjectTest, DisplayListObjectModes) {
    run(func_800A424C, {kObject, 0x80350000u});
    EXPECT_EQ(peek<uint32_t>(kObject + GfxObject::flags.offset), 0x104000u);
    // Any value but -1 will do. Drawing the object must put -1 back, so that a prepared list drawn
    // after it writes its modes again.
    DlRenderModeMark(rdram) = 1;
    run(func_800A4ED8, {kCursor, kObject, 0u});
    EXPECT_EQ(DlRenderModeMark(rdram), -1);
    // The list holds the physical address of the object's matrix for this frame.
    const uint32_t slot = frame_matrix(rdram, kObject) & 0x1FFFFFFF;
    EXPECT_EQ(commands(), (std::vector<Cmd>{{0x01040040, slot},
                                            {0xB7000000, 0x2205},
                                            {0xB9000201, 0},
                                            {0xBA001402, 0},
                                            {0xFCFFFE24, 0xFF30F3FF},
                                            {0xB900031D, 0x00552078},
                                            {0xBA001301, 0x80000},
                                            {0xBA001102, 0x40000},
                                            {0xBA001001, 0},
                                            {0xBA000E02, 0},
                                            {0xBA000C02, 0x2000},
                                            {0x06000000, 0x00350000},
                                            {0xBD000000, 0},
                                            {0xE7000000, 0}}));
    // Each row pairs the object's flags with the render mode they select. 0x2000 and 0x8000 are
    // tried together and singly, and the last row has neither.
    for (auto [flags, mode] : {std::pair{0x2000u | 0x8000u, 0xC8104A50u}, {0x2000u, 0xC8112078u}, {0x8000u, 0x00504A50u}, {0x20u, 0x0F0A0233u}}) {
        start_list();
        poke<uint32_t>(kObject + GfxObject::flags.offset, 0x100000u | flags | 0x800u);
        // With a set-up list present, the call to it comes directly after the matrix, in place of
        // starting with the mode commands.
        poke<uint32_t>(kObject + GfxObject::setup_list.offset, 0x80360000u);
        run(func_800A4ED8, {kCursor, kObject, 0u});
        const auto cmds = commands();
        EXPECT_EQ(cmds[1], (Cmd{0x06000000, 0x00360000}));
        // 0x3000 covers both culling bits, so these objects show their front and back faces; the
        // object above turned back-face culling on.
        EXPECT_EQ(cmds[3], (Cmd{0xB6000000, 0x3000}));
        EXPECT_NE(std::find(cmds.begin(), cmds.end(), Cmd{0xB900031D, mode}), cmds.end()) << flags;
    }
}

TEST_F(DlObjectTest, AddWithTheCallersMatrixAndUnlink) {
    const uint32_t objs[3] = {kObject, kObject2, kObject3};
    // Two equal depths around a larger one test both the order and the tie. The farthest entry
    // ranks 0, and of the two at 5 the one added later ranks first, so the ranks read 2, 0, 1.
    const float depths[3] = {5.0f, 7.0f, 5.0f};
    for (uint32_t i = 0; i < 3; ++i) {
        make_object(objs[i], kKindIndexed8, 4, 4);
        // An object with an empty camera mask would be seen by no camera; adding it gives the mask
        // 8, checked below.
        poke<uint16_t>(objs[i] + GfxObject::cameraMask.offset, 0);
        run(MtxUtil_PushIdentity);
        run(MtxUtil_RotateZ, {45.0f});
        run(MtxUtil_TranslateLocal, {0.0f, 0.0f, depths[i]});
        EXPECT_EQ(run(func_800A4638, {objs[i]}), static_cast<int32_t>(i + 1));
        run(MtxUtil_Pop);
    }
    EXPECT_EQ(DrawList1(rdram, 0)[DrawListEntry::rank].get(), 2);
    EXPECT_EQ(DrawList1(rdram, 1)[DrawListEntry::rank].get(), 0);
    EXPECT_EQ(DrawList1(rdram, 2)[DrawListEntry::rank].get(), 1);
    EXPECT_EQ(peek<uint16_t>(kObject + GfxObject::cameraMask.offset), 8);
    EXPECT_NE(peek<float>(kObject + GfxObject::world.offset + 4), 0.0f);  // the caller's rotation is kept

    // Object list: append, refuse a listed object, unlink, and no ring after a re-append.
    run(func_80099E2C, {kObject}), run(func_80099E2C, {kObject2}), run(func_80099E2C, {kObject3});
    GfxObjectList(rdram) = 0u;
    run(func_800A4074, {kObject});
    EXPECT_EQ(GfxObjectList(rdram), kObject);
    run(func_800A4074, {kObject2});
    EXPECT_EQ(peek<uint32_t>(kObject + GfxObject::next.offset), kObject2);
    EXPECT_EQ(peek<uint32_t>(kObject2 + GfxObject::prev.offset), kObject);
    // kObject is already listed, so nothing is appended and kObject2 stays the last one.
    run(func_800A4074, {kObject});
    EXPECT_EQ(peek<uint32_t>(kObject2 + GfxObject::next.offset), 0u);
    run(func_800A4104, {kObject});
    EXPECT_EQ(GfxObjectList(rdram), kObject2);
    EXPECT_EQ(peek<uint32_t>(kObject2 + GfxObject::prev.offset), kObject);
    // Appending has to clear that old next pointer, or kObject2 and kObject would point at each
    // other and the walk below would not end.
    run(func_800A4074, {kObject});  // its next still names kObject2
    std::vector<uint32_t> listed;
    walk_object_chain(rdram, GfxObjectList(rdram), [&](uint32_t o) { listed.push_back(o); });
    EXPECT_EQ(listed, (std::vector<uint32_t>{kObject2, kObject}));
    EXPECT_EQ(peek<uint32_t>(kObject + GfxObject::next.offset), 0u);
    run(func_800A4074, {kObject3});
    // kObject now stands between the other two, so unlinking it has to join its neighbours in both
    // directions.
    run(func_800A4104, {kObject});
    EXPECT_EQ(peek<uint32_t>(kObject2 + GfxObject::next.offset), kObject3);
    EXPECT_EQ(peek<uint32_t>(kObject3 + GfxObject::prev.offset), kObject2);
    EXPECT_EQ(peek<uint32_t>(kObject + GfxObject::next.offset), 0u);
}

TEST_F(DlObjectTest, PreparedListPoolAndRendering) {
    EXPECT_EQ(run(func_800A41B4, {0u}), -1);
    const uint32_t pool = static_cast<uint32_t>(run(func_800A41B4, {10u}));
    ASSERT_NE(pool, 0u);
    EXPECT_EQ(run(func_800A41B4, {0u}), -1);  // a request for nothing keeps the pool
    EXPECT_EQ(PreparedListPool(rdram), pool);
    EXPECT_EQ(PreparedListCapacity(rdram), 10);

    run(MtxUtil_PushIdentity);
    for (uint32_t i = 0; i < 10; ++i) {
        // A leftover key shows that queueing resets the record's order key to 0.
        poke<int32_t>(pool + DlDrawRecord::kSize * i + DlDrawRecord::order_key.offset, 77);
        // Records are handed out from the start of the pool, one after another.
        EXPECT_EQ(static_cast<uint32_t>(run(func_800A42C8, {0x80360000u + i, 8u})), pool + DlDrawRecord::kSize * i);
    }
    // An eleventh request finds the ten records used up and answers 0.
    EXPECT_EQ(run(func_800A42C8, {0x80360000u, 8u}), 0);
    EXPECT_EQ(peek<int32_t>(pool + DlDrawRecord::order_key.offset), 0);
    EXPECT_EQ(peek<uint32_t>(pool + DlDrawRecord::flags.offset), kPreparedListFlags);
    EXPECT_EQ(DrawListCount1(rdram), 10);
    // Starting the draw lists again also starts the pool again, so the next request gets the first
    // record.
    run(func_80099768);
    EXPECT_EQ(static_cast<uint32_t>(run(func_800A42C8, {0x80360000u, 8u})), pool);

    // List 1 full: the queue answers 0 and takes no record.
    DrawListCount1(rdram) = kDrawListCapacity;
    EXPECT_EQ(run(func_800A42C8, {0x80360000u, 8u}), 0);
    // Still the one record taken after the restart: a refused request must not use up a slot.
    EXPECT_EQ(PreparedListCount(rdram), 1);
    run(MtxUtil_Pop);

    // Two lists in a row write the modes once; after another object they come again.
    DlRenderModeMark(rdram) = -1;
    run(func_800A4BE4, {kCursor, pool, 0u});
    run(func_800A4BE4, {kCursor, pool, 0u});
    // The first list takes 13 commands and the second 5, as the eight that set the modes are left
    // out.
    EXPECT_EQ(commands().size(), 13u + 5u);
    DlRenderModeMark(rdram) = -1;
    run(func_800A4BE4, {kCursor, pool, 0u});
    EXPECT_EQ(commands().size(), 13u + 5u + 13u);

    // A failed allocation leaves no pool: nothing is queued at address 0.
    EXPECT_EQ(run(func_800A41B4, {0x100000u}), -1);
    EXPECT_EQ(PreparedListPool(rdram), 0u);
    EXPECT_EQ(PreparedListCapacity(rdram), 0);
    EXPECT_EQ(PreparedListCount(rdram), 0);
    EXPECT_EQ(run(func_800A42C8, {0x80360000u, 8u}), 0);
}

TEST_F(DlObjectTest, MenuObjectsAndFrameCorners) {
    const uint32_t o = static_cast<uint32_t>(run(func_800A3918));
    ASSERT_NE(o, 0u);
    EXPECT_EQ(peek<uint32_t>(o + GfxObject::flags.offset), kMenuObjectFlags);
    EXPECT_NE(peek<uint32_t>(o + GfxObject::palette.offset), 0u);
    // The rectangle runs from x 10 to 60 and from y -50 to -20, with y pointing up.
    EXPECT_EQ(run(func_800A39C4, {o, 10, -50, 60, -20}), 0);
    const uint32_t block = peek<uint32_t>(o + GfxObject::texture.offset);
    // Corner pieces are 8 pixels square and placed by their top left. Screen y is the negated
    // value, so the top is 20; the right and bottom pieces start at 60 - 8 = 52 and 50 - 8 = 42.
    const int16_t expected[4][2] = {{10, 20}, {52, 20}, {10, 42}, {52, 42}};
    for (uint32_t i = 0; i < 4; ++i) {
        // Each piece is 8 bytes of placing followed by 64 texels, hence 72 bytes a record.
        EXPECT_EQ(peek<int16_t>(block + 72 * i), expected[i][0]) << i;
        EXPECT_EQ(peek<int16_t>(block + 72 * i + 2), expected[i][1]) << i;
    }
    EXPECT_EQ(peek<uint8_t>(block + 8 + 7), 0xFF);      // first piece: row 0
    EXPECT_EQ(peek<uint8_t>(block + 8 + 8 * 3), 0xFF);  // and column 0
    // Row 3, column 3 lies inside the frame line and stays clear.
    EXPECT_EQ(peek<uint8_t>(block + 8 + 8 * 3 + 3), 0x00);
    // Four pieces of 72 bytes end at 288, where 0x8000 closes the piece data.
    EXPECT_EQ(peek<uint16_t>(block + 288), 0x8000);
    const uint32_t free_before = static_cast<uint32_t>(run(SysMem_GetFreeSpace));
    run(func_800A3FC0, {o});
    // Freeing the object returns memory to the heap; the exact amount is not checked.
    EXPECT_GT(static_cast<uint32_t>(run(SysMem_GetFreeSpace)), free_before);
}

}  // namespace
