// The HUD's data for tests and harness ROMs: the image table, the two palettes and stored Spi
// images in the window asset segment, and the game data the HUD build reads (text object
// places, the kind-image table, the number formats). Header only: the harness ROMs carry it too.
//
// Every image is one piece as the HUD draws it: its header (x 0, y 0, width, height), texels
// whose value is the image's entry number, so a picture tells which image was drawn where, and
// the end mark. The images, the table and the palettes each keep to their own room in the
// segment: the rule data segment follows the icon palette.
#ifndef GAME_TESTING_HUD_DATA_H
#define GAME_TESTING_HUD_DATA_H

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/rules/rule_records.h"

namespace game::testing {

struct HudData {
    // Where the window asset segment lies (the start-up's base pair for it).
    static constexpr uint32_t kSegmentRom = 0x0069A970u, kSegmentVirtual = 0x809A8190u;
    static constexpr uint32_t kTableVirtual = 0x809B3C30u, kAssetBase = 0x809B1E10u;
    static constexpr uint32_t kPaletteVirtual = 0x809B3E00u, kIconPaletteVirtual = 0x809B4000u;
    static constexpr uint32_t kEntries = 58;  // the palette follows the table
    static constexpr uint32_t kPaletteBytes = 512, kIconPaletteBytes = 192;
    // Rooms: the images up to the table, the table, the two palettes up to the rule segment.
    static constexpr uint32_t kImageRoom = kTableVirtual - kAssetBase;
    static_assert(kTableVirtual + 8 * kEntries <= kPaletteVirtual);
    static_assert(kPaletteVirtual + kPaletteBytes <= kIconPaletteVirtual);
    static_assert(kIconPaletteVirtual + kIconPaletteBytes <= kRuleSegmentBase);

    // Held kinds share a few images (the room holds no 41 of them): kind k shows entry
    // 14 + (k - 1) % kKindImages, so kinds 1..kKindImages each show their own.
    static constexpr uint32_t kKindImages = 8;
    static constexpr uint32_t kind_entry(uint32_t kind) { return 14 + (kind - 1) % kKindImages; }
    static constexpr uint32_t rom_of(uint32_t virt) { return kSegmentRom + (virt - kSegmentVirtual); }

    struct Image {
        uint16_t width = 8, height = 8;
        uint32_t bytes = 0;  // decompressed size; 0: the piece's, 8 + width x height + 4
    };
    // The HUD's sizes: a glyph's texels fill the 128 bytes of its place past its header, a kind
    // image keeps within its 272.
    static constexpr Image kBarFrame{128, 8, 0}, kGlyph{8, 16, 0}, kIcon{16, 16, 0}, kKindImage{16, 16, 0};
    // Entry -> image. Entries the HUD reads: 1 bar frame, 3..13 glyphs (13 also the digit
    // object's size), 53..56 icon frames; kind images at kind_entry(kind).
    std::map<uint32_t, Image> images;
    uint16_t palette_colour = 0xF801;  // every HUD colour but entry 0
    uint16_t icon_colour_base = 0x0001;

    HudData() {
        images[1] = kBarFrame;
        for (uint32_t k = 0; k <= 10; ++k) images[3 + k] = kGlyph;
        for (uint32_t f = 0; f < 4; ++f) images[53 + f] = kIcon;
        for (uint32_t kind = 1; kind <= kKindImages; ++kind) images[kind_entry(kind)] = kKindImage;
    }

    static constexpr uint32_t texels_of(const Image& i) { return uint32_t{i.width} * i.height; }
    static constexpr uint32_t size_of(const Image& i) { return i.bytes != 0 ? i.bytes : 8u + texels_of(i) + 4u; }
    // An image's stored container: its 8-byte header, the bytes, padded to 8.
    static constexpr uint32_t stored_size(const Image& i) { return 8 + (size_of(i) + 7) / 8 * 8; }
    static std::vector<uint8_t> contents(uint32_t entry, const Image& i) {
        std::vector<uint8_t> d(size_of(i), static_cast<uint8_t>(entry));
        const uint8_t header[8] = {0, 0, 0, 0, static_cast<uint8_t>(i.width >> 8), static_cast<uint8_t>(i.width),
                                   static_cast<uint8_t>(i.height >> 8), static_cast<uint8_t>(i.height)};
        for (uint32_t k = 0; k < 8 && k < d.size(); ++k) d[k] = header[k];
        const uint32_t end = 8 + texels_of(i);
        if (end + 4 <= d.size()) d[end] = 0x80, d[end + 1] = 0, d[end + 2] = 0, d[end + 3] = 0;
        return d;
    }

    struct Block {
        uint32_t addr;
        std::vector<uint8_t> bytes;
    };
    // ROM blocks (offsets).
    std::vector<Block> rom() const {
        std::vector<Block> out;
        std::vector<uint8_t> table(kEntries * 8, 0), assets;
        for (const auto& [entry, image] : images) {
            const uint32_t offset = static_cast<uint32_t>(assets.size());
            std::vector<uint8_t> c = {'S', 'P', 'I', 'N'};
            const uint32_t size = size_of(image);
            for (int s = 24; s >= 0; s -= 8) c.push_back(static_cast<uint8_t>(size >> s));
            const std::vector<uint8_t> d = contents(entry, image);
            c.insert(c.end(), d.begin(), d.end());
            while (c.size() % 8 != 0) c.push_back(0);
            assets.insert(assets.end(), c.begin(), c.end());
            uint8_t* e = &table[8 * entry];
            for (int s = 0; s < 4; ++s) e[s] = static_cast<uint8_t>(offset >> (24 - 8 * s));
            e[4] = static_cast<uint8_t>(image.width >> 8), e[5] = static_cast<uint8_t>(image.width);
            e[6] = static_cast<uint8_t>(image.height >> 8), e[7] = static_cast<uint8_t>(image.height);
        }
        // A test that grows an image past the room would overwrite the table.
        if (assets.size() > kImageRoom) {
            throw std::length_error("HUD fixture: " + std::to_string(assets.size()) + " bytes of images, room for " +
                                    std::to_string(kImageRoom));
        }
        out.push_back({rom_of(kAssetBase), assets});
        out.push_back({rom_of(kTableVirtual), table});
        std::vector<uint8_t> palette(kPaletteBytes, 0), icons(kIconPaletteBytes, 0);
        for (uint32_t i = 1; i < 256; ++i) palette[2 * i] = static_cast<uint8_t>(palette_colour >> 8), palette[2 * i + 1] = static_cast<uint8_t>(palette_colour);
        for (uint32_t i = 0; i < kIconPaletteBytes / 2; ++i) {
            const uint16_t c = static_cast<uint16_t>(icon_colour_base + 2 * i);
            icons[2 * i] = static_cast<uint8_t>(c >> 8), icons[2 * i + 1] = static_cast<uint8_t>(c);
        }
        out.push_back({rom_of(kPaletteVirtual), palette});
        out.push_back({rom_of(kIconPaletteVirtual), icons});
        return out;
    }

    // RAM blocks of the game data (guest addresses; bytes in guest order, see ram_words).
    struct Word {
        uint32_t addr;
        uint32_t value;
    };
    // As 32-bit words, so they go through the guest's word stores whatever its byte order.
    std::vector<Word> ram_words() const {
        std::vector<Word> out;
        // The text objects' middles: anchored there, the three tile the typed line from x 40.
        const float xs[3] = {-56.0f, 40.0f, 96.0f};
        for (uint32_t i = 0; i < 3; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &xs[i], 4);
            out.push_back({0x800DB870u + 4 * i, bits});
        }
        out.push_back({0x800DB87Cu, 0x80403000u});  // widths 128, 64, 48 (byte 3 is not read)
        // The kind-image table, by kind - 1.
        for (uint32_t k = 0; k < 44; k += 4) {
            uint32_t w = 0;
            for (uint32_t b = 0; b < 4; ++b) w = (w << 8) | ((k + b) < 41 ? kind_entry(k + b + 1) : 0);
            out.push_back({0x800DB910u + k, w});
        }
        out.push_back({0x800EE7A0u, 0x25336400u});  // "%3d"
        out.push_back({0x800EE7A4u, 0x25346400u});  // "%4d"
        out.push_back({0x800EE7A8u, 0x25356400u});  // "%5d"
        return out;
    }
};

static_assert(HudData::stored_size(HudData::kBarFrame) + 11 * HudData::stored_size(HudData::kGlyph) +
                      4 * HudData::stored_size(HudData::kIcon) + HudData::kKindImages * HudData::stored_size(HudData::kKindImage) <=
                  HudData::kImageRoom,
              "the default images fit their room");

}  // namespace game::testing

#endif
