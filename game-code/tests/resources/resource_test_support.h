// Test support of the game resources: the model asset area and the sprite asset area built in
// a test ROM at the game's offsets, with assets stored or coded by the game's own coder.
#ifndef GAME_TESTS_RESOURCE_TEST_SUPPORT_H
#define GAME_TESTS_RESOURCE_TEST_SUPPORT_H

#include <array>
#include <vector>

#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/system/spi.h"
#include "game/system/sysmem.h"
#include "graphics/gfx_test_support.h"

namespace resource_test {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
inline void put32(Bytes& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v >> 16));
    put16(b, static_cast<uint16_t>(v));
}

// Guest memory and a ROM with the model asset area where the game has it.
class ResourceTest : public gfx_test::GfxTest {
protected:
    static constexpr uint32_t kAreaRom = 0x6E3A40, kAreaVirtual = 0x809F1260;
    static constexpr uint32_t kTextureTableRom = 0x6F74C0, kVertexTableRom = 0x714D90;

    ResourceTest() : rom(0x720000) {
        create_dma_queue();
        game::testing::write_resource_constants(rdram);
        game::ModelAssetRomBase(rdram) = kAreaRom;
        game::ModelAssetVirtualBase(rdram) = kAreaVirtual;
        game::reset_model_free_lists(rdram);
    }

    static uint32_t virtual_of(uint32_t rom_offset) { return kAreaVirtual + (rom_offset - kAreaRom); }

    // The container of `data`: stored, or coded by the game's coder.
    Bytes container(const Bytes& data) {
        if (!coded || data.empty()) {
            game::testing::RomBuilder b(0);
            b.spi_stored(0, data);
            return b.image();
        }
        poke_bytes(kCoderSource, data);
        const uint32_t block = static_cast<uint32_t>(run(::Spi_CompressionTest, {kCoderSource, uint32_t(data.size()), 1u}));
        EXPECT_NE(block, 0u);
        const uint32_t total = 20 + peek<uint32_t>(block + 8) + peek<uint32_t>(block + 12) + peek<uint32_t>(block + 16);
        Bytes out = peek_bytes(block, total);
        run(::SysMem_Free, {block});
        return out;
    }

    // Places an asset's container in the area; returns its virtual address.
    uint32_t asset(const Bytes& data) {
        const Bytes c = container(data);
        const uint32_t at = next_asset_;
        rom.bytes(at, c);
        next_asset_ = (at + static_cast<uint32_t>(c.size()) + 15u) & ~15u;
        return virtual_of(at);
    }

    void model(uint16_t id, const Bytes& stream) { poke<uint32_t>(game::ModelTable + 4u * id, asset(stream)); }
    void texture(int16_t id, const Bytes& texels) { rom.u32(kTextureTableRom + 4u * uint32_t(id), asset(texels)); }
    void vertices(int16_t id, const std::vector<std::array<int16_t, 5>>& entries) {
        Bytes data;
        for (const auto& e : entries)
            for (int16_t v : e) put16(data, static_cast<uint16_t>(v));
        rom.u32(kVertexTableRom + 4u * uint32_t(id), asset(data));
    }

    uint32_t compile(uint16_t id, uint32_t lighting = 1, uint32_t deferred = 0) {
        use_rom(rom);
        return static_cast<uint32_t>(run(::func_800AFB70, {uint32_t(id), lighting, deferred}));
    }

    // A compiled list up to and including its G_ENDDL, never past its heap block.
    std::vector<gfx_test::Cmd> list_of(uint32_t block) {
        std::vector<gfx_test::Cmd> out;
        const uint32_t room = game::heap_block_room(rdram, block);
        for (uint32_t a = block; a + 8 <= block + room; a += 8) {
            out.push_back({peek<uint32_t>(a), peek<uint32_t>(a + 4)});
            if (out.back().w0 == 0xB8000000u) break;
        }
        return out;
    }

    uint32_t free_space() { return static_cast<uint32_t>(run(::SysMem_GetFreeSpace)); }

    static constexpr uint32_t kCoderSource = 0x80380000u;
    game::testing::RomBuilder rom;
    bool coded = false;

private:
    uint32_t next_asset_ = 0x6E4000;
};

// Record stream builders.
inline void triangle(Bytes& s, uint8_t i0, uint8_t i1, uint8_t i2) {
    s.insert(s.end(), {1, 0, i0, static_cast<uint8_t>(i1 << 4 | i2)});
}
inline void vertex_load(Bytes& s, uint8_t count, uint8_t slot, uint16_t block, uint16_t first) {
    s.insert(s.end(), {2, static_cast<uint8_t>((count - 1) << 4 | slot)});
    put16(s, block);
    put16(s, first);
}
inline void texture_load(Bytes& s, uint16_t id, uint8_t w, uint8_t h) {
    s.push_back(3);
    s.push_back(0);
    put16(s, id);
    s.push_back(w);
    s.push_back(h);
}

}  // namespace resource_test

#endif
