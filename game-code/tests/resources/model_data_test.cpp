// The kit's model-data writer read back by the model compiler: what a test ROM says of a model is
// what the compiled list draws.
#include <stdexcept>

#include "game/kit/log.h"
#include "game/testing/model_data.h"
#include "resources/resource_test_support.h"

using namespace game;
using game::testing::ModelData;
using gfx_test::Cmd;

namespace {

constexpr uint32_t kPhys = 0x1FFFFFFFu;

class ModelDataTest : public resource_test::ResourceTest {
protected:
    void place(const ModelData& m) {
        for (const auto& b : m.ram()) poke_bytes(b.addr, b.bytes);
        for (const auto& b : m.rom()) rom.bytes(b.addr, b.bytes);
    }
};

TEST_F(ModelDataTest, SquareModelsCompileToTheirTextureVerticesAndTwoFrontFacingTriangles) {
    // The writer's area and tables are the ones the start-up registers and the compiler reads.
    static_assert(ModelData::kAreaRom == kAreaRom && ModelData::kAreaVirtual == kAreaVirtual);
    static_assert(ModelData::rom_of(ModelData::kTextureTable) == kTextureTableRom);
    static_assert(ModelData::rom_of(ModelData::kVertexTable) == kVertexTableRom);
    static_assert(ModelData::kModelTable == ModelTable && ModelData::kTextureTable == kModelTextureTable &&
                  ModelData::kVertexTable == kModelVertexTable);

    struct Case {
        uint16_t model;
        int16_t texture;
        uint8_t size;
        uint16_t colour;
        int16_t block;
        uint16_t first;  // of the square's four entries in its block
        int16_t half;
    };
    const Case cases[] = {
        {20, 0, 8, 0x07C1, 0, 0, 10},
        {21, 3, 4, 0x003F, 2, 4, 20},  // the second square of a block of two
    };
    ModelData m;
    std::vector<ModelData::Vertex> two = ModelData::square(5, 2);
    for (const ModelData::Vertex& v : ModelData::square(20, 4)) two.push_back(v);
    m.vertices(2, two);
    m.vertices(0, ModelData::square(10, 8));
    for (const Case& c : cases) {
        m.texture(c.texture, std::vector<uint16_t>(c.size * c.size, c.colour));
        m.model(c.model, ModelData::square_model(static_cast<uint16_t>(c.texture), c.size, static_cast<uint16_t>(c.block), c.first));
    }
    place(m);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const std::vector<Cmd> got = list_of(compile(c.model, 1));
        // G_TEXTURE, the texture's seven, G_VTX, two triangles, G_ENDDL.
        ASSERT_EQ(got.size(), 12u);
        EXPECT_EQ(got[1].w0, 0xFD100000u);
        const uint32_t texture = got[1].w1 | 0x80000000u;
        ASSERT_GE(heap_block_room(rdram, texture), 2u * c.size * c.size);
        int other_texels = 0;
        for (uint32_t i = 0; i < uint32_t{c.size} * c.size; ++i) other_texels += peek<uint16_t>(texture + 2 * i) != c.colour;
        EXPECT_EQ(other_texels, 0);
        EXPECT_EQ(got[7].w1 & 0x00FFFFFFu, (((c.size - 1u) * 4) << 12) | ((c.size - 1u) * 4));
        EXPECT_EQ(got[8].w0, 0x04300040u);  // four vertices from slot 0
        const uint32_t block = got[8].w1 | 0x80000000u;
        EXPECT_EQ(got[9], (Cmd{0xBF000000u, 0x00000A14u}));
        EXPECT_EQ(got[10], (Cmd{0xBF000000u, 0x0000141Eu}));
        EXPECT_EQ(got[11], (Cmd{0xB8000000u, 0u}));
        // Counter-clockwise seen from +z: every normal points at +z (its z the compiler's average
        // of the triangles' 127 and the loader's -1).
        const std::vector<ModelData::Vertex> square = ModelData::square(c.half, c.size);
        for (uint32_t v = 0; v < 4; ++v) {
            const ModelData::Vertex& w = square[v];
            const gfx_test::Vtx got = vertex(block + 16 * v);
            EXPECT_EQ(got, (gfx_test::Vtx{w.x, w.y, w.z, w.s, w.t, 0, 0, got.b, 0xFF})) << "vertex " << v;
            EXPECT_EQ(got.b, v % 2 == 0 ? 95 : 63) << "vertex " << v << " (in both triangles: " << (v % 2 == 0) << ")";
        }
        EXPECT_EQ(square[0].t, c.size * 32);
        EXPECT_EQ(square[2].s, c.size * 32);
    }
}

TEST_F(ModelDataTest, AssetsStayInTheAreaBeforeTheTextureTable) {
    ModelData m(ModelData::rom_of(ModelData::kTextureTable) - 0x40);
    m.vertices(0, ModelData::square(1, 1));  // 8 + 40 bytes
    place(m);
    EXPECT_EQ(m.rom().front().addr, ModelData::rom_of(ModelData::kTextureTable) - 0x40);
    EXPECT_THROW(m.texture(0, std::vector<uint16_t>(8, 0)), std::length_error);
    EXPECT_THROW(m.vertices(-1, {}), std::out_of_range);
    EXPECT_THROW(ModelData(ModelData::kAreaRom - 16).model(1, ModelData::Stream()), std::length_error);
    // The one block placed loads as the vertex loader reads it.
    use_rom(rom);
    const uint32_t block = static_cast<uint32_t>(run(::func_800B0A3C, {0, 0}));
    ASSERT_NE(block, 0u);
    EXPECT_EQ(vertex(block + 16), (gfx_test::Vtx{1, -1, 0, 32, 32, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
