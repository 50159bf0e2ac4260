/*
 * Compiles small record streams into display lists and checks the commands, the loaded blocks and
 * the heap space left over. The builders put assets into the test ROM, compile() runs the guest
 * compiler on a model, and list_of() reads the result back up to its end command. Texture and
 * vertex blocks are separate heap blocks; in a deferred compile they wait in free lists that
 * func_800B0E08 works through. The tests also cover packs, which load several assets or models at
 * once.
 */
#include "game/kit/log.h"
#include "resources/resource_test_support.h"

using namespace game;
using namespace resource_test;
using gfx_test::Cmd;

namespace {

constexpr Cmd kTexture{0xBB000001u, 0xFFFFFFFFu};
constexpr Cmd kEnd{0xB8000000u, 0u};
// Drops the top three address bits, since the commands carry physical addresses.
constexpr uint32_t kPhys = 0x1FFFFFFFu;

std::vector<uint8_t> texels(uint32_t w, uint32_t h) { return std::vector<uint8_t>(w * h * 2, 0x5A); }

class ModelTest : public ResourceTest, public ::testing::WithParamInterface<bool> {
protected:
    // container() reads coded while an asset is built, so it has to be set before a test calls
    // model, texture or vertices.
    ModelTest() { coded = GetParam(); }

    // The seven commands of a texture load, as the microcode reads them.
    static std::vector<Cmd> texture_block(uint32_t t, uint32_t tile, uint32_t load, uint32_t line, uint32_t size) {
        return {{0xFD100000u, t & kPhys}, {0xF5100000u, 0x07000000u | tile}, {0xE6000000u, 0u}, {0xF3000000u, load},
                {0xE7000000u, 0u},       {0xF5100000u | line, tile},         {0xF2000000u, size}};
    }
};

TEST_P(ModelTest, EmptyStreamAndSkippedBytesGiveTheSixteenByteList) {
    model(1, {});
    // Records start with 1, 2 or 3. The bytes 0, 7 and 0xFF start none and are passed over.
    model(2, {0, 0, 7, 0xFF, 0});
    for (uint16_t id : {1, 2}) {
        const uint32_t dl = compile(id);
        ASSERT_NE(dl, 0u);
        EXPECT_EQ(list_of(dl), (std::vector<Cmd>{kTexture, kEnd}));
        EXPECT_EQ(heap_block_room(rdram, dl), 16u);
    }
}

TEST_P(ModelTest, TextureRecordsLoadAsTheirSizesAndClampBitsSay) {
    struct Case {
        uint8_t w, h;  // with the clamp bits
        // For 64 x 64 with a clamped width, tile holds mask 6 for both sides and clamp 2 << 8,
        // together 0x18260. A row is 64 x 2 / 8 = 16 words, so line is 16 << 9 = 0x2000, and size
        // holds 63 x 4 = 0xFC per side.
        uint32_t tile, load, line, size;
    };
    // load joins the last texel number, capped at 0x7FF, to 2048 / words per row, rounded up. 64 x
    // 64 ends at 4095 and is capped. 127 x 2 ends at 253 = 0xFD; its 254-byte row counts as 31
    // words here, giving 67 = 0x43, but as 32 in line. The width 127 falls short of 128, so its
    // mask is 6.
    const Case cases[] = {
        {1, 1, 0x00000, 0x07000800u, 0x0200u << 0, 0x00000000u},
        {64 | 0x80, 64, 0x18260, 0x077FF080u, 0x2000u, 0x000FC0FCu},
        {127, 2 | 0x80, 0x84060, 0x070FD043u, 0x4000u, 0x001F8004u},
    };
    int16_t id = 0;
    for (const Case& c : cases) {
        texture(id, texels(c.w & 0x7F, c.h & 0x7F));
        Bytes stream;
        texture_load(stream, static_cast<uint16_t>(id), c.w, c.h);
        model(static_cast<uint16_t>(10 + id), stream);
        const uint32_t dl = compile(static_cast<uint16_t>(10 + id));
        const std::vector<Cmd> got = list_of(dl);
        ASSERT_EQ(got.size(), 9u);
        // The block's address is known just from the list itself. Setting bit 31 makes the
        // physical address readable again.
        const uint32_t t = got[1].w1 | 0x80000000u;
        EXPECT_EQ(peek_bytes(t, 2), (Bytes{0x5A, 0x5A}));
        std::vector<Cmd> want{kTexture};
        for (const Cmd& x : texture_block(t, c.tile, c.load, c.line, c.size)) want.push_back(x);
        want.push_back(kEnd);
        EXPECT_EQ(got, want) << "texture " << int(c.w & 0x7F) << "x" << int(c.h & 0x7F);
        ++id;
    }
}

TEST_P(ModelTest, LitTriangleWritesItsNormalsAndASecondBlockIdIsIgnored) {
    // The first triangle's edges (30, 20, 0) and (30, 40, 10) have the cross product (200, -300,
    // 600), which is 100 x (2, -3, 6) and has length 700. That is where the sevenths below come
    // from.
    vertices(4, {{0, 0, 0, 1, 2}, {30, 20, 0, 3, 4}, {30, 40, 10, 5, 6}, {7, 7, 7, 0, 0}});
    vertices(5, {{9, 9, 9, 9, 9}});
    Bytes stream;
    vertex_load(stream, 3, 0, 4, 0);
    triangle(stream, 0, 1, 2);
    // Names block 5, but the model stays with the block loaded first, so this fetches vertex 3 of
    // block 4, (7, 7, 7).
    vertex_load(stream, 1, 5, 5, 3);
    model(7, stream);
    model(8, stream);
    const uint32_t lit = compile(7, 1);
    const std::vector<Cmd> got = list_of(lit);
    ASSERT_EQ(got.size(), 5u);
    const uint32_t block = got[1].w1 | 0x80000000u;
    EXPECT_EQ(got, (std::vector<Cmd>{kTexture, {0x04200030u, block & kPhys}, {0xBF000000u, 0x00000A14u},
                                     {0x04050010u, (block + 48) & kPhys}, kEnd}));
    // Normal (2, -3, 6) x 127 / 7 = (36, -54, 108): the first write takes the value, the next two
    // average with the loader's 0xFF.
    EXPECT_EQ(gfx_test::Vtx(vertex(block)), (gfx_test::Vtx{0, 0, 0, 1, 2, 36, uint8_t(-27), 53, 0xFF}));
    // The averaging reads 0xFF as -1: (-54 - 1) / 2 gives -27 and (108 - 1) / 2 gives 53. The
    // halfword at 6 becomes 0 on a vertex that got a normal and stays 1 on the others.
    EXPECT_EQ(peek<uint16_t>(block + 6), 0u);
    EXPECT_EQ(gfx_test::Vtx(vertex(block + 48)), (gfx_test::Vtx{7, 7, 7, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(peek<uint16_t>(block + 48 + 6), 1u);

    const uint32_t unlit = compile(8, 2);
    const uint32_t block2 = list_of(unlit)[1].w1 | 0x80000000u;
    EXPECT_EQ(gfx_test::Vtx(vertex(block2 + 16)), (gfx_test::Vtx{30, 20, 0, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(peek<uint16_t>(block2 + 16 + 6), 1u);
}

TEST_P(ModelTest, BadRecordsAreSkippedAndOversizedModelsGiveTheEmptyList) {
    vertices(1, {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {0, 10, 0, 0, 0}});
    texture(2, texels(4, 4));
    Bytes stream;
    triangle(stream, 0, 1, 2);           // no vertex loaded yet
    vertex_load(stream, 3, 14, 1, 0);    // slots 14..16
    vertex_load(stream, 2, 0, 1, 2);     // vertices 2..3 of 3
    vertex_load(stream, 3, 0, 1, 0);
    // The first index has a byte to itself and can hold 16; the other two share a byte and stop at
    // 15.
    triangle(stream, 16, 1, 2);          // slot above 15
    triangle(stream, 0, 1, 5);           // empty slot
    texture_load(stream, 2, 0, 4);       // width 0
    triangle(stream, 0, 1, 2);
    stream.insert(stream.end(), {3, 0, 0});  // cut short by the end
    model(3, stream);
    const unsigned long warned = warning_count();
    const std::vector<Cmd> got = list_of(compile(3, 1, 1));
    // The same triangle is refused at the start and accepted after the good vertex load, so it
    // adds one command.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].w0, 0x04200030u);
    EXPECT_EQ(got[2], (Cmd{0xBF000000u, 0x00000A14u}));
    EXPECT_GE(warning_count() - warned, 7u);
    // The skipped texture loaded nothing; the vertex block is queued once.
    const uint32_t tex_list = peek<uint32_t>(kTextureFreeLists + 4), vtx_list = peek<uint32_t>(kVertexFreeLists + 4);
    EXPECT_EQ(tex_list, 0u);
    ASSERT_NE(vtx_list, 0u);
    // A node links to the next at offset 4. The 0 shows one queued block, although three records
    // named it.
    EXPECT_EQ(peek<uint32_t>(vtx_list + 4), 0u);

    // A stream too long for the compiler's buffer, and a vertex block that would reach the
    // stream, refuse before decoding anything into the buffer.
    model(4, Bytes(0x8000, 0));
    // 3,277 entries of ten bytes grow to sixteen bytes each, 52,432 in all: too many for a
    // compile, yet within the limit of a direct load.
    std::vector<std::array<int16_t, 5>> many(0x8000 / 10 + 1, {1, 1, 1, 1, 1});
    vertices(6, many);
    Bytes big;
    vertex_load(big, 1, 0, 6, 0);
    model(5, big);
    const uint32_t before = free_space();
    EXPECT_EQ(list_of(compile(4)), (std::vector<Cmd>{kTexture, kEnd}));
    EXPECT_EQ(list_of(compile(5)), (std::vector<Cmd>{kTexture, kEnd}));
    EXPECT_EQ(before - free_space(), 2u * 32u);  // only the two 16-byte lists
    // The same block loads outside a compile (up to 65,536 bytes).
    EXPECT_NE(run(func_800B0A3C, {6, 0}), 0);
}

TEST_P(ModelTest, VertexCountIsBoundByTheBlockAndMissingAssetsLoadNothing) {
    vertices(1, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}});
    store<double>(rdram, 0x800EF930, 0.5);  // five entries for twenty bytes: clamped to two
    // compile() normally does this; the direct call below needs it done here.
    use_rom(rom);
    const uint32_t block = static_cast<uint32_t>(run(func_800B0A3C, {1, 0}));
    ASSERT_NE(block, 0u);
    EXPECT_EQ(heap_block_room(rdram, block), 32u);
    EXPECT_EQ(gfx_test::Vtx(vertex(block + 16)), (gfx_test::Vtx{6, 7, 8, 9, 10, 0xFF, 0xFF, 0xFF, 0xFF}));
    // An entry past the ROM's end reads as zero: no asset, nothing allocated.
    const uint32_t before = free_space();
    const unsigned long warned = warning_count();
    rom.u32(kTextureTableRom, 0x12345678u);
    // The copy ends after texture entry 0. Texture entry 100 and vertex entry -3, which lies 12
    // bytes before its table, are both past that end.
    game::testing::RomBuilder short_rom(kTextureTableRom + 4);
    short_rom.bytes(0, Bytes(rom.image().begin(), rom.image().begin() + kTextureTableRom + 4));
    use_rom(short_rom);
    EXPECT_EQ(run(func_800B08FC, {100, 1}), 0);
    EXPECT_EQ(run(func_800B0A3C, {-3, 1}), 0);
    EXPECT_EQ(free_space(), before);
    EXPECT_EQ(warning_count() - warned, 2u);
    EXPECT_EQ(peek<uint32_t>(kTextureFreeLists + 4), 0u);
}

TEST_P(ModelTest, DeferredBlocksAreFreedByTheFlipThatReturnsToTheirGeneration) {
    vertices(1, {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {0, 10, 0, 0, 0}});
    texture(2, texels(8, 8));
    Bytes stream;
    texture_load(stream, 2, 8, 8);
    vertex_load(stream, 3, 0, 1, 0);
    // Naming a texture again loads it again, so two texture blocks end up queued.
    texture_load(stream, 2, 8, 8);
    model(1, stream);
    const uint32_t start = free_space();
    const uint32_t dl = compile(1, 1, 1);
    // With the list itself freed, the space still missing belongs to the deferred blocks.
    run(SysMem_Free, {dl});
    const uint32_t loaded = free_space();
    EXPECT_LT(loaded, start);
    // Two textures and the vertex block queued in generation 0.
    uint32_t queued = 0;
    for (uint32_t n = peek<uint32_t>(kTextureFreeLists + 4); n != 0; n = peek<uint32_t>(n + 4)) ++queued;
    EXPECT_EQ(queued, 2u);
    EXPECT_EQ(peek<uint32_t>(TextureFreeTail.addr) == kTextureFreeLists, false);
    // There are two generations. This flip moves to generation 1, whose list is empty, and sets
    // the tail to its head 8 bytes on. The next one returns to 0 and frees what was queued there,
    // so a block outlives one flip.
    run(func_800B0E08);
    EXPECT_EQ(ModelFreeGeneration(rdram), 1);
    EXPECT_EQ(free_space(), loaded);
    EXPECT_EQ(peek<uint32_t>(TextureFreeTail.addr), kTextureFreeLists + 8);
    run(func_800B0E08);
    EXPECT_EQ(ModelFreeGeneration(rdram), 0);
    EXPECT_EQ(free_space(), start);
    EXPECT_EQ(peek<uint32_t>(kTextureFreeLists + 4), 0u);
    // Two further flips meet empty lists. A head left uncleared would free the same blocks twice.
    run(func_800B0E08);
    run(func_800B0E08);
    EXPECT_EQ(free_space(), start);
}

TEST_P(ModelTest, PacksLoadWholeOrStayEmpty) {
    vertices(1, {{0, 0, 0, 0, 0}});
    Bytes one;
    vertex_load(one, 1, 0, 1, 0);
    model(1, one);
    model(2, {});
    const uint32_t e0 = asset({1, 2, 3, 4, 5}), e1 = asset(Bytes(40, 9));
    // A data pack of three entries (the last is not loaded) and a list of two models.
    Bytes pack;
    put32(pack, 3);
    put32(pack, e0);
    put32(pack, e1);
    put32(pack, 0);
    rom.bytes(0x6F0000, pack);
    Bytes list;
    put16(list, 2);
    // Model 2 comes first, so array entry 0 is the empty two-command list and entry 1 has three
    // commands with its vertex load.
    put16(list, 2);
    put16(list, 1);
    rom.bytes(0x6F0100, list);
    use_rom(rom);
    run(func_800AF72C, {virtual_of(0x6F0000)});
    ASSERT_EQ(ModelDataPackCount(rdram), 2);
    const uint32_t array = ModelDataPack(rdram);
    EXPECT_EQ(peek_bytes(peek<uint32_t>(array), 5), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(peek_bytes(peek<uint32_t>(array + 4), 40), Bytes(40, 9));
    run(func_800AF92C, {virtual_of(0x6F0100)});
    ASSERT_EQ(ModelListPackCount(rdram), 2);
    EXPECT_EQ(list_of(peek<uint32_t>(ModelListPack(rdram))), (std::vector<Cmd>{kTexture, kEnd}));
    EXPECT_EQ(list_of(peek<uint32_t>(ModelListPack(rdram) + 4)).size(), 3u);

    // A count of 0, and an entry larger than the scratch buffer: nothing kept, nothing leaked.
    const uint32_t big = asset(Bytes(kScratchBufferSize + 16, 1));
    Bytes bad;
    put32(bad, 3);
    put32(bad, e0);
    // e0 has already loaded when this entry fails, so its block must be given back for the free
    // space to match.
    put32(bad, big);
    rom.bytes(0x6F0200, bad);
    rom.u32(0x6F0300, 0);
    use_rom(rom);
    const uint32_t before = free_space();
    for (uint32_t at : {0x6F0200u, 0x6F0300u}) {
        run(func_800AF72C, {virtual_of(at)});
        EXPECT_EQ(ModelDataPackCount(rdram), 0);
        EXPECT_EQ(ModelDataPack(rdram), 0u);
        EXPECT_EQ(free_space(), before);
    }
}

// Runs each test with stored and with coded assets. Empty data is stored in both runs, because
// container() does not code it.
INSTANTIATE_TEST_SUITE_P(StoredAndCoded, ModelTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "coded" : "stored"; });

}  // namespace
