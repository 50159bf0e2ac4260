// Models of the model asset area for tests and harness ROMs, as the model compiler reads them:
// each model a record stream (texture loads, vertex loads, triangles) named by the model table
// in the game image; textures (RGBA 5551 texels) and vertex blocks (position and texture
// coordinates, ten bytes an entry) named by the area's two tables. Every asset is a stored Spi
// container placed in the area from `first_asset_rom` on. Header only: the harness ROMs carry
// the same data.
//
//   ModelData m;
//   m.texture(0, std::vector<uint16_t>(64, 0x07C1));  // 8 x 8 texels of one colour
//   m.vertices(0, ModelData::square(10, 8));
//   m.model(20, ModelData::square_model(0, 8, 0));
//   for (auto& b : m.ram()) rom.put(image_offset(b.addr), b.bytes);  // or poke_bytes(b.addr, ...)
//   for (auto& b : m.rom()) rom.put(b.addr, b.bytes);
#ifndef GAME_TESTING_MODEL_DATA_H
#define GAME_TESTING_MODEL_DATA_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace game::testing {

class ModelData {
public:
    struct Block {
        uint32_t addr;  // guest address (ram) or ROM offset (rom)
        std::vector<uint8_t> bytes;
    };
    struct Vertex {
        int16_t x, y, z;
        int16_t s, t;  // texture coordinates, 1/32 texel
    };

    // Where the game's start-up registers the area, and the area's tables (virtual addresses).
    static constexpr uint32_t kAreaRom = 0x006E3A40u, kAreaVirtual = 0x809F1260u;
    static constexpr uint32_t kTextureTable = 0x80A04CE0u, kVertexTable = 0x80A225B0u;
    // The model table: a word per model id, in the game image.
    static constexpr uint32_t kModelTable = 0x800E4110u;

    static constexpr uint32_t rom_of(uint32_t virt) { return kAreaRom + (virt - kAreaVirtual); }
    static constexpr uint32_t virtual_of(uint32_t rom) { return kAreaVirtual + (rom - kAreaRom); }

    // A model's record stream.
    class Stream {
    public:
        // Loads texture `id`, `w` x `h` texels (bit 7 of either clamps that axis).
        Stream& texture(uint16_t id, uint8_t w, uint8_t h) {
            bytes_.insert(bytes_.end(), {3, 0});
            put16(bytes_, id);
            bytes_.insert(bytes_.end(), {w, h});
            return *this;
        }
        // Loads `count` (1 to 16) entries of vertex block `block` from entry `first` into the
        // slots from `slot` on.
        Stream& vertices(uint8_t count, uint8_t slot, uint16_t block, uint16_t first) {
            bytes_.insert(bytes_.end(), {2, static_cast<uint8_t>(((count - 1) & 0x0F) << 4 | (slot & 0x0F))});
            put16(bytes_, block);
            put16(bytes_, first);
            return *this;
        }
        // A triangle of three loaded slots.
        Stream& triangle(uint8_t a, uint8_t b, uint8_t c) {
            bytes_.insert(bytes_.end(), {1, 0, a, static_cast<uint8_t>((b & 0x0F) << 4 | (c & 0x0F))});
            return *this;
        }
        const std::vector<uint8_t>& bytes() const { return bytes_; }

    private:
        std::vector<uint8_t> bytes_;
    };

    // Assets go from `first_asset_rom` up to the texture table.
    explicit ModelData(uint32_t first_asset_rom = 0x006E4000u) : next_(first_asset_rom) {}

    void texture(int16_t id, const std::vector<uint16_t>& texels) {
        std::vector<uint8_t> data;
        for (uint16_t t : texels) put16(data, t);
        check_id(id);
        table_word(rom_of(kTextureTable), id, asset(data));
    }
    void vertices(int16_t id, const std::vector<Vertex>& entries) {
        std::vector<uint8_t> data;
        for (const Vertex& v : entries)
            for (int16_t h : {v.x, v.y, v.z, v.s, v.t}) put16(data, static_cast<uint16_t>(h));
        check_id(id);
        table_word(rom_of(kVertexTable), id, asset(data));
    }
    void model(uint16_t id, const Stream& stream) {
        std::vector<uint8_t> word;
        put32(word, asset(stream.bytes()));
        ram_.push_back({kModelTable + 4u * id, word});
    }

    // The model table's words, in the game image.
    const std::vector<Block>& ram() const { return ram_; }
    // The containers and the texture and vertex tables' words, in the ROM.
    const std::vector<Block>& rom() const { return rom_; }

    // A square of side 2 `half` in the plane z = 0, its corners counter-clockwise seen from +z
    // from (-half, -half) on, a `texels`-texel texture stretched over it.
    static std::vector<Vertex> square(int16_t half, int16_t texels) {
        const int16_t m = static_cast<int16_t>(-half), st = static_cast<int16_t>(texels * 32);
        return {{m, m, 0, 0, st}, {half, m, 0, st, st}, {half, half, 0, st, 0}, {m, half, 0, 0, 0}};
    }
    // That square drawn from entry `first` of vertex block `block` with texture `texture` (`size`
    // x `size` texels): its two triangles face +z.
    static Stream square_model(uint16_t texture, uint8_t size, uint16_t block, uint16_t first = 0) {
        return Stream().texture(texture, size, size).vertices(4, 0, block, first).triangle(0, 1, 2).triangle(0, 2, 3);
    }

private:
    static void put16(std::vector<uint8_t>& b, uint16_t v) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
    }
    static void put32(std::vector<uint8_t>& b, uint32_t v) {
        put16(b, static_cast<uint16_t>(v >> 16));
        put16(b, static_cast<uint16_t>(v));
    }

    // Places a stored container of `data`; returns its virtual address.
    uint32_t asset(const std::vector<uint8_t>& data) {
        std::vector<uint8_t> c = {'S', 'P', 'I', 'N'};
        put32(c, static_cast<uint32_t>(data.size()));
        c.insert(c.end(), data.begin(), data.end());
        const uint32_t at = next_;
        if (at < kAreaRom || at + c.size() > rom_of(kTextureTable)) {
            throw std::length_error("model data: an asset of " + std::to_string(data.size()) + " bytes does not fit before the texture table");
        }
        next_ = (at + static_cast<uint32_t>(c.size()) + 15u) & ~15u;
        rom_.push_back({at, c});
        return virtual_of(at);
    }
    static void check_id(int16_t id) {
        if (id < 0) throw std::out_of_range("model data: table id " + std::to_string(id) + " refused");
    }
    void table_word(uint32_t table_rom, int16_t id, uint32_t virt) {
        std::vector<uint8_t> word;
        put32(word, virt);
        rom_.push_back({table_rom + 4u * static_cast<uint32_t>(id), word});
    }

    uint32_t next_;
    std::vector<Block> ram_, rom_;
};

}  // namespace game::testing

#endif
