// Constants the game image carries in its data (loaded from the ROM at boot), written into
// guest memory for tests: the maths module's doubles, the rotations' factors and the graphics
// objects' constants.
#ifndef GAME_TESTING_GAME_IMAGE_H
#define GAME_TESTING_GAME_IMAGE_H

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace game::testing {

void write_math_constants(uint8_t* rdram);
// The graphics objects' constants (field of view, projection ratio, clip and scroll limits) as
// guest words (address, value): the same in guest memory and in the harness ROMs.
inline std::vector<std::pair<uint32_t, uint32_t>> graphics_constant_words() {
    std::vector<std::pair<uint32_t, uint32_t>> words;
    auto f64 = [&](uint32_t addr, double v) {
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        words.emplace_back(addr, static_cast<uint32_t>(bits >> 32));
        words.emplace_back(addr + 4, static_cast<uint32_t>(bits));
    };
    auto f32 = [&](uint32_t addr, float v) { words.emplace_back(addr, std::bit_cast<uint32_t>(v)); };
    f64(0x800EF7B0, 3.14159265358979323846 / 180.0);  // degrees of the half angle to radians
    f64(0x800EF7B8, 120.0);                            // half the screen height
    f32(0x800EF7C0, 2.0f);                             // projection ratio factor
    f32(0x800EF8C8, 319.0f);                           // default clip right edge
    f64(0x800EF8D0, 160.0);                            // layer scroll limits: half the screen
    f64(0x800EF8D8, 160.0);
    return words;
}
void write_graphics_constants(uint8_t* rdram);

}  // namespace game::testing

#endif
