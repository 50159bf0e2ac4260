// Tile-field layouts as the scene set-up tests write them: a layout's grid in the asset area of the
// test ROM and its lists in guest memory.
#ifndef GAME_TESTS_SCENES_TILE_LAYOUT_SUPPORT_H
#define GAME_TESTS_SCENES_TILE_LAYOUT_SUPPORT_H

#include <array>
#include <cstdint>
#include <vector>

#include "game/scenes/scene_setups.h"
#include "game/kit/guest.h"
#include "game/testing/rom_builder.h"

namespace tile_layout_test {

// Grid (tile 1 is blocked, 255 none) and lists of a layout. The item and marker records are four
// halfwords each, as the set-up copies them; what they mean is up to the scene that reads them.
struct Layout {
    std::vector<uint8_t> grid = std::vector<uint8_t>(64, 255);
    std::vector<std::array<uint16_t, 4>> rectangles;  // first column, row, last column, row
    std::vector<std::array<uint16_t, 4>> items;
    std::vector<std::array<uint16_t, 4>> markers;
    std::vector<std::array<int16_t, 3>> figures;  // x, z, heading
    std::vector<std::array<uint8_t, 3>> exits;    // area a, area b, entry
};

// Layout l: its grid at area_virtual + 0x1000 + 0x40 l (ROM offset area_rom for area_virtual), its
// lists at data + 0x400 l.
inline void put_layout(uint8_t* rdram, game::testing::RomBuilder& rom, uint32_t area_rom, uint32_t area_virtual,
                       uint32_t data, uint32_t l, const Layout& lay) {
    using namespace game::tile_layout;
    using game::store;
    const uint32_t grid = area_virtual + 0x1000 + 0x40 * l;
    rom.bytes(area_rom + (grid - area_virtual), lay.grid);
    store<uint32_t>(rdram, kGrids + 4 * l, grid);
    const uint32_t base = data + 0x400 * l;
    auto list = [&](uint32_t count, uint32_t word, uint32_t at, const std::vector<std::array<uint16_t, 4>>& v) {
        store<uint8_t>(rdram, count + l, static_cast<uint8_t>(v.size()));
        store<uint32_t>(rdram, word + 4 * l, base + at);
        for (size_t i = 0; i < v.size(); ++i)
            for (size_t k = 0; k < 4; ++k) store<uint16_t>(rdram, base + at + 8 * i + 2 * k, v[i][k]);
    };
    list(kRectangleCounts, kRectangles, 0, lay.rectangles);
    list(kItemCounts, kItems, 0x100, lay.items);
    list(kMarkerCounts, kMarkers, 0x200, lay.markers);
    store<uint8_t>(rdram, kFigureCounts + l, static_cast<uint8_t>(lay.figures.size()));
    store<uint32_t>(rdram, kFigures + 4 * l, base + 0x300);
    for (size_t i = 0; i < lay.figures.size(); ++i)
        for (size_t k = 0; k < 3; ++k) store<int16_t>(rdram, base + 0x300 + 6 * i + 2 * k, lay.figures[i][k]);
    store<uint32_t>(rdram, kExitTables + 4 * l, base + 0x380);
    for (size_t i = 0; i < lay.exits.size(); ++i)
        for (size_t k = 0; k < 3; ++k) store<uint8_t>(rdram, base + 0x380 + 3 * i + k, lay.exits[i][k]);
}

}  // namespace tile_layout_test

#endif
