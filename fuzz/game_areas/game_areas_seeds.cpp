#include "fuzz_support.h"
#include "game/testing/area_world.h"

// A directory of areas (1, 1) to (2, 2) whose streams name one- to three-layer sets with
// polygon sets, the window sets, and operations over them; the segments as the fuzz target
// places them (area table at 0x1000, window table at 0x8000).
void tezo::fuzz::write_seeds(Seeds& seeds) {
    using game::testing::AreaWorld;
    AreaWorld w(0x4000, 0x1000);  // images and polygon sets inside the target's segments
    for (int16_t a = 1; a <= 2; ++a) {
        for (int16_t b = 1; b <= 2; ++b) {
            AreaWorld::Set set;
            set.layers = static_cast<uint16_t>(a + b - 1);
            set.points = {AreaWorld::Point{{1, 2, 3, 4, 0x4000, 5, 6, 0}}, AreaWorld::Point{{0, 8, 0, 12, 0x0300, 0, 0, 0}}};
            w.image_set(a, b, set);
            w.area(static_cast<uint16_t>(a), static_cast<uint16_t>(b),
                   AreaWorld::stream({.view_mode = static_cast<uint16_t>(b - 1), .images = {{static_cast<uint16_t>(a), static_cast<uint16_t>(b)}},
                                      .settings = {{0, 5, 0, 1}, {1, 0, 1, 0}}, .processes = {40}, .scene = b == 2 ? 0xFFFF : -1}));
        }
    }
    w.window_sets();
    Bytes input(0x800 + 0x6000 + 0x2000, 0);
    for (const auto& block : w.ram()) {
        for (size_t i = 0; i < block.bytes.size(); ++i) {
            const size_t at = block.addr - AreaWorld::kDirectory + i;
            if (at < 0x800) input[at] = block.bytes[i];
        }
    }
    for (const auto& block : w.rom()) {
        for (size_t i = 0; i < block.bytes.size(); ++i) {
            const uint32_t rom = block.addr + static_cast<uint32_t>(i);
            if (rom >= AreaWorld::kAreaRom && rom < AreaWorld::kAreaRom + 0x6000) input[0x800 + rom - AreaWorld::kAreaRom] = block.bytes[i];
            if (rom >= AreaWorld::kWindowRom && rom < AreaWorld::kWindowRom + 0x2000) input[0x6800 + rom - AreaWorld::kWindowRom] = block.bytes[i];
        }
    }
    Bytes entry = input;
    entry.insert(entry.end(), {2, 2, 0, 1, 1});
    for (int i = 0; i < 16; ++i) entry.insert(entry.end(), {static_cast<uint8_t>(1 + i % 2), static_cast<uint8_t>(1 + i % 3), static_cast<uint8_t>(i % 8)});
    seeds.add("four_areas", entry);
    // Map operations (choice 8) on areas (1, 1): nodes, texts and the state come from the end.
    Bytes map = input;
    map.insert(map.end(), {2, 2, 0, 1, 1});
    for (int i = 0; i < 16; ++i) map.insert(map.end(), {static_cast<uint8_t>(i % 6), 8, 1, 1, 0, 0, 0x30, 0x40, 0x20, 0x10, 1});
    seeds.add("map_steps", map);
}
