// Sprites for tests and harness ROMs: the nine tables of the sprite asset area (headers, part
// lists, animations, frame tables, image entries, image data, palettes, box sets, boxes) at the
// offsets the start-up registers. Header only: the harness ROMs carry the same data.
//
// Each image is drawn as one piece: its header (x 0, y 0, width, height), its palette indices
// row by row, then the end mark, in a stored Spi container.
//
//   SpriteData d;
//   d.image(5, 8, 8, std::vector<uint8_t>(64, 1));
//   d.animation(0, {{5, 0xFF, 0xFF, 8}, {0x8000, 0, 0, 0}});
//   d.sprite(0x710229, {0});
//   d.palette(83, {{1, 0x07C1}});
//   for (auto& b : d.rom()) rom.put(b.addr, b.bytes);
#ifndef GAME_TESTING_SPRITE_DATA_H
#define GAME_TESTING_SPRITE_DATA_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace game::testing {

class SpriteData {
public:
    static constexpr uint32_t kVirtual = 0x80400000u, kRomBase = 0x0F27E0u;
    static constexpr uint32_t kTables[9] = {0x80400000u, 0x80409B40u, 0x8040A9A0u, 0x80412A40u, 0x804412E0u,
                                            0x8044AB00u, 0x8078D1C0u, 0x807991C0u, 0x8079A730u};
    static constexpr uint32_t rom_of(uint32_t table, uint32_t offset = 0) { return kRomBase + (kTables[table] - kVirtual) + offset; }

    struct Frame {
        uint16_t word;  // image, or an operation with bit 15
        uint8_t target = 0xFF, loops = 0xFF, time = 1;
        int16_t offset_x = 0, offset_y = 0;
    };
    struct Block {
        uint32_t addr;  // ROM offset
        std::vector<uint8_t> bytes;
    };

    // A sprite `id` whose parts play the animations listed (one a part).
    void sprite(uint32_t id, std::vector<uint16_t> part_animations) { sprites_[id] = std::move(part_animations); }
    void animation(uint16_t index, std::vector<Frame> frames) { animations_[index] = std::move(frames); }
    // Image `n`: width x height palette indices.
    void image(uint16_t n, uint8_t width, uint8_t height, std::vector<uint8_t> texels) {
        if (texels.size() != size_t{width} * height) throw std::invalid_argument("sprite image " + std::to_string(n) + ": texels do not fill it");
        images_[n] = {width, height, std::move(texels)};
    }
    // Palette `p`: the entries listed, the rest 0.
    void palette(uint16_t p, const std::vector<std::pair<uint8_t, uint16_t>>& entries) {
        std::array<uint16_t, 256>& colours = palettes_[p];
        colours.fill(0);
        for (const auto& [i, c] : entries) colours[i] = c;
    }

    std::vector<Block> rom() const {
        std::vector<Block> out;
        // Headers sorted by id; the rest of the table holds ids above any asked for.
        std::vector<uint8_t> headers, parts;
        for (const auto& [id, list] : sprites_) {
            put32(headers, id);
            put32(headers, static_cast<uint32_t>(parts.size()));
            headers.insert(headers.end(), 6, 0);
            headers.push_back(static_cast<uint8_t>(list.size()));
            headers.push_back(0);
            for (uint16_t a : list) put16(parts, a);
        }
        headers.resize(kTables[1] - kTables[0], 0xFF);
        out.push_back({rom_of(0), headers});
        out.push_back({rom_of(1), parts});
        uint32_t frames_at = 0;
        for (const auto& [index, frames] : animations_) {
            std::vector<uint8_t> a;
            put32(a, frames_at);
            a.insert(a.end(), 12, 0);
            a.insert(a.end(), {static_cast<uint8_t>(frames.size()), 0, 0, 0});
            out.push_back({rom_of(2, 20u * index), a});
            std::vector<uint8_t> t;
            for (const Frame& f : frames) {
                put16(t, f.word);
                t.insert(t.end(), {f.target, f.loops, f.time, 0});
                put16(t, static_cast<uint16_t>(f.offset_x));
                put16(t, static_cast<uint16_t>(f.offset_y));
                t.insert(t.end(), 4, 0);
            }
            out.push_back({rom_of(3, frames_at), t});
            frames_at += (static_cast<uint32_t>(t.size()) + 15u) & ~15u;
        }
        uint32_t data_at = 0;
        for (const auto& [n, im] : images_) {
            std::vector<uint8_t> e;
            put32(e, data_at);
            e.insert(e.end(), {im.width, im.height, 0, 0});
            out.push_back({rom_of(4, 8u * n), e});
            std::vector<uint8_t> piece;
            for (uint16_t v : {uint16_t{0}, uint16_t{0}, uint16_t{im.width}, uint16_t{im.height}}) put16(piece, v);
            piece.insert(piece.end(), im.texels.begin(), im.texels.end());
            put16(piece, 0x8000);
            put16(piece, 0);
            std::vector<uint8_t> stored = {'S', 'P', 'I', 'N'};
            put32(stored, static_cast<uint32_t>(piece.size()));
            stored.insert(stored.end(), piece.begin(), piece.end());
            const uint32_t room = (static_cast<uint32_t>(stored.size()) + 15u) & ~15u;
            out.push_back({rom_of(5, data_at), std::move(stored)});
            data_at += room;
        }
        if (data_at > kTables[6] - kTables[5]) throw std::length_error("sprite images overrun their table");
        for (const auto& [p, colours] : palettes_) {
            std::vector<uint8_t> b;
            for (uint16_t c : colours) put16(b, c);
            out.push_back({rom_of(6, 512u * p), b});
        }
        return out;
    }

private:
    struct Image {
        uint8_t width, height;
        std::vector<uint8_t> texels;
    };
    static void put16(std::vector<uint8_t>& v, uint16_t x) { v.insert(v.end(), {static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x)}); }
    static void put32(std::vector<uint8_t>& v, uint32_t x) {
        put16(v, static_cast<uint16_t>(x >> 16));
        put16(v, static_cast<uint16_t>(x));
    }

    std::map<uint32_t, std::vector<uint16_t>> sprites_;
    std::map<uint16_t, std::vector<Frame>> animations_;
    std::map<uint16_t, Image> images_;
    std::map<uint16_t, std::array<uint16_t, 256>> palettes_;
};

}  // namespace game::testing

#endif
