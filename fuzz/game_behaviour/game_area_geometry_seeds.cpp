#include "fuzz_support.h"

// A search over three regions of the three kinds, an exit check over two side exits with
// shapes, and a place choice; the rest of each input zero.
void tezo::fuzz::write_seeds(Seeds& seeds) {
    auto region = [](Bytes& b, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t flags, uint16_t v1) {
        for (uint16_t v : {static_cast<uint16_t>(x0), static_cast<uint16_t>(y0), static_cast<uint16_t>(x1), static_cast<uint16_t>(y1), flags, v1,
                           uint16_t{0}, uint16_t{0}}) {
            b.push_back(static_cast<uint8_t>(v >> 8));
            b.push_back(static_cast<uint8_t>(v));
        }
    };
    for (uint8_t choice : {0, 4, 6}) {
        Bytes b{choice, 3};
        region(b, -50, -20, 50, 20, 0x0000, 2);
        region(b, -160, -120, 160, 120, 0x0104, 0xFFFF);
        region(b, 0, 0, 10, 10, 0x0200, 0xFFFF);
        b.push_back(1);
        b.push_back(1);
        b.resize(b.size() + 4 * 54 + 0x100 + 64, 0);
        seeds.add("choice" + std::to_string(choice), b);
    }
}
