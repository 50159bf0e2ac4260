// Areas for tests and harness ROMs: the area directory and set-up streams in the game image's
// data, image sets in the AreaImageTable and the WindowImageTable, their layer data, stored
// Spi images and polygon sets in the ROM. Header only: the harness ROMs carry the same data.
//
//   AreaWorld w;
//   w.image_set(7, 1, {.layers = 2, .points = {...}});
//   w.area(7, 1, AreaWorld::stream({.images = {{7, 1}}, .processes = {40}}));
//   w.window_sets();                                   // records 0 and (1, 2) the entry needs
//   for (auto& b : w.ram()) poke_bytes(b.addr, b.bytes);  // or into the ROM's code image
//   for (auto& b : w.rom()) rom.bytes(b.addr, b.bytes);
#ifndef GAME_TESTING_AREA_WORLD_H
#define GAME_TESTING_AREA_WORLD_H

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace game::testing {

class AreaWorld {
public:
    struct Block {
        uint32_t addr;  // guest address (ram) or ROM offset (rom)
        std::vector<uint8_t> bytes;
    };
    // One 16-byte record of a polygon set: two points, the kind word, two placement words and
    // (for map points) the area pair and entry index in h5..h7.
    struct Point {
        int32_t h[8];
    };
    struct Set {
        uint16_t layers = 1;      // objects the set fills
        uint32_t palettes = 1;    // 512 bytes each
        std::vector<Point> points{};  // the polygon set (end record added); none when empty
        uint16_t map_w = 1, map_h = 1;
        int32_t size_units = -1;  // layer-data size override (16-bit units); -1 = its own
        std::vector<uint8_t> image{};  // the image's bytes; empty: the palettes and 64 bytes
        // The 2048-byte blocks of the image before its block table, and each layer's strip map
        // (map_w x map_h entries; a layer without one has every entry 0).
        uint16_t block_units = 0;
        std::vector<std::vector<uint16_t>> strips{};
    };
    struct Setting {
        uint16_t layer, value, selector, extra;
    };
    struct Stream {
        uint16_t view_mode = 0, window_style = 0, word2 = 0;
        int16_t bgm = -1, bgm_fade = -1;
        std::vector<std::pair<uint16_t, uint16_t>> images{};
        std::vector<Setting> settings{};
        std::vector<uint16_t> processes{};
        int32_t scene = -1;  // the scene word, written only when not -1
    };

    static constexpr uint32_t kDirectory = 0x800E1148u;
    static constexpr uint32_t kStreams = 0x800E2000u;
    static constexpr uint32_t kAreaRom = 0x00492860u, kAreaVirtual = 0x807A0080u, kAreaTableBytes = 6560;
    static constexpr uint32_t kWindowRom = 0x0069A970u, kWindowVirtual = 0x809A8190u, kWindowTableBytes = 160;
    static constexpr uint32_t kEventRom = 0x00639B20u, kEventVirtual = 0x80947340u;

    // Images and polygon sets go this far into their segment (area, window).
    explicit AreaWorld(uint32_t area_extra = 0x10000, uint32_t window_extra = 0x10000)
        : area_extra_(area_extra), window_extra_(window_extra) {}

    // The container an area image is written in (window images stay stored).
    using Packer = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)>;
    Packer pack = stored;

    static std::vector<uint8_t> stream(const Stream& s) {
        std::vector<uint8_t> out;
        auto w = [&](uint16_t v) { out.insert(out.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}); };
        for (uint16_t v : {s.view_mode, s.window_style, s.word2, static_cast<uint16_t>(s.bgm), static_cast<uint16_t>(s.bgm_fade)}) w(v);
        for (const auto& [a, b] : s.images) {
            w(a);
            w(b);
        }
        w(0xFFFF);
        for (const Setting& t : s.settings) {
            for (uint16_t v : {t.layer, t.value, t.selector, t.extra}) w(v);
        }
        w(0xFFFF);
        for (uint16_t p : s.processes) w(p);
        w(0xFFFF);
        if (s.scene >= 0) w(static_cast<uint16_t>(s.scene));
        return out;
    }

    // A directory record for (id1, id2) whose stream is `bytes` (placed in the stream area).
    uint32_t area(uint32_t id1, uint32_t id2, const std::vector<uint8_t>& bytes) {
        const uint32_t at = kStreams + stream_bytes_;
        stream_bytes_ += static_cast<uint32_t>((bytes.size() + 3) & ~size_t{3});
        ram_.push_back({at, bytes});
        directory_.push_back({id1, id2, at});
        return at;
    }

    void image_set(int16_t id1, int16_t id2, const Set& set) { area_sets_.push_back({id1, id2, set}); }
    // Window sets: record 0 first, then (1, 2), as area entry reads them.
    void window_sets() {
        window_sets_.push_back({0, 0, Set{}});
        window_sets_.push_back({1, 2, Set{}});
    }

    // Data in the game image (guest addresses below the BSS).
    std::vector<Block> ram() const {
        std::vector<Block> out = ram_;
        std::vector<uint8_t> dir;
        put32(dir, static_cast<uint32_t>(directory_.size()));
        for (const auto& d : directory_) {
            put32(dir, d.id1);
            put32(dir, d.id2);
            put32(dir, d.stream);
            put32(dir, 0);
        }
        out.push_back({kDirectory, dir});
        return out;
    }

    // Data in the ROM (offsets).
    std::vector<Block> rom() const {
        std::vector<Block> out;
        segment(out, area_sets_, kAreaRom, kAreaVirtual, kAreaTableBytes, area_extra_, pack);
        if (!window_sets_.empty()) segment(out, window_sets_, kWindowRom, kWindowVirtual, kWindowTableBytes, window_extra_, stored);
        return out;
    }

    // The layer data of a set as the layer loader reads it.
    static std::vector<uint8_t> layer_data(const Set& s) {
        std::vector<uint8_t> out;
        auto w = [&](uint16_t v) { out.insert(out.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}); };
        w(s.layers);
        for (uint16_t i = 0; i < s.layers; ++i) {
            if (i == 0) {
                w(s.block_units);
                w(0);
            }
            w(s.map_w);
            w(s.map_h);
            if (i == 0) w(0xFFFF);  // empty tile
            for (uint32_t t = 0; t < uint32_t{s.map_w} * s.map_h; ++t) w(i < s.strips.size() && t < s.strips[i].size() ? s.strips[i][t] : 0);
        }
        return out;
    }

    static void put32(std::vector<uint8_t>& v, uint32_t x) {
        v.insert(v.end(), {static_cast<uint8_t>(x >> 24), static_cast<uint8_t>(x >> 16), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x)});
    }
    static void put16(std::vector<uint8_t>& v, uint16_t x) { v.insert(v.end(), {static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x)}); }

    // A stored Spi container.
    static std::vector<uint8_t> stored(const std::vector<uint8_t>& data) {
        std::vector<uint8_t> c = {'S', 'P', 'I', 'N'};
        put32(c, static_cast<uint32_t>(data.size()));
        c.insert(c.end(), data.begin(), data.end());
        return c;
    }

private:
    struct Dir {
        uint32_t id1, id2, stream;
    };
    struct NamedSet {
        int16_t id1, id2;
        Set set;
    };

    // Table, layer data after it, then images and polygon sets from `extra` into the segment.
    static void segment(std::vector<Block>& out, const std::vector<NamedSet>& sets, uint32_t rom, uint32_t virt, uint32_t table_bytes,
                        uint32_t extra, const Packer& pack) {
        std::vector<uint8_t> table, layers;
        for (const NamedSet& n : sets) {
            const std::vector<uint8_t> data = layer_data(n.set);
            const uint32_t offset = static_cast<uint32_t>(layers.size() / 2);
            const std::vector<uint8_t> image = !n.set.image.empty() ? n.set.image : std::vector<uint8_t>(n.set.palettes * 512 + 64, 0x11);
            const uint32_t image_at = extra;
            const std::vector<uint8_t> container = pack(image);
            out.push_back({rom + image_at, container});
            extra += (static_cast<uint32_t>(container.size()) + 15) & ~15u;
            uint32_t poly_v = 0;
            if (!n.set.points.empty()) {
                std::vector<uint8_t> poly;
                for (const Point& p : n.set.points) {
                    for (int32_t h : p.h) put16(poly, static_cast<uint16_t>(h));
                }
                for (uint16_t h : {0x8000, 0x8000, 0, 0, 0, 0, 0, 0}) put16(poly, h);
                poly_v = virt + extra;
                out.push_back({rom + extra, poly});
                extra += (static_cast<uint32_t>(poly.size()) + 15) & ~15u;
            }
            put16(table, static_cast<uint16_t>(n.id1));
            put16(table, static_cast<uint16_t>(n.id2));
            put32(table, virt + image_at);
            put32(table, poly_v);
            put32(table, n.set.palettes);
            put32(table, offset);
            table.insert(table.end(), 12, 0);
            layers.insert(layers.end(), data.begin(), data.end());
            if (n.set.size_units >= 0) layers.resize(layers.size() - data.size() + 2 * static_cast<uint32_t>(n.set.size_units), 0);
        }
        // The end record supplies the last set's end offset.
        table.insert(table.end(), 8, 0);
        put32(table, 0);
        put32(table, 0);
        put32(table, static_cast<uint32_t>(layers.size() / 2));
        table.insert(table.end(), 12, 0);
        table.resize(std::max<size_t>(table.size(), table_bytes), 0);
        table.resize(table_bytes);
        out.push_back({rom, table});
        out.push_back({rom + table_bytes, layers});
    }

    std::vector<Block> ram_;
    std::vector<Dir> directory_;
    std::vector<NamedSet> area_sets_, window_sets_;
    uint32_t stream_bytes_ = 0;
    uint32_t area_extra_, window_extra_;
};

}  // namespace game::testing

#endif
