#include "fuzz_support.h"

// A few small segments: nodes in a chain with entries, changes and records; and the same with
// every more bit set.
void tezo::fuzz::write_seeds(Seeds& seeds) {
    for (uint8_t fill : {0x00, 0x35, 0x80, 0xFF}) {
        Bytes b(600, fill);
        b[0] = 8;
        for (size_t i = 1; i < b.size(); i += 7) b[i] = static_cast<uint8_t>(i);
        seeds.add("fill_" + std::to_string(fill), b);
    }
}
