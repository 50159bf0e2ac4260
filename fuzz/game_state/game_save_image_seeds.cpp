#include "fuzz_support.h"

// Images of zeros, of 0xFF bytes, and one whose stamp and node count match the target's rule
// data (the 1,423 nodes its segment holds), so the keyed-record bytes are reached.
void tezo::fuzz::write_seeds(Seeds& seeds) {
    seeds.add("zeros", Bytes(6144, 0));
    seeds.add("ones", Bytes(6144, 0xFF));
    Bytes matching(6144, 0);
    for (size_t i = 0; i < 1423; ++i) matching[0xC2 + i] = static_cast<uint8_t>((i % 4) << 6 | (i % 16) << 2 | i % 4);
    const uint8_t tail[] = {0, 0, 0x05, 0x8F, 0x52, 0x44, 0x01, 0x07};
    for (size_t i = 0; i < sizeof tail; ++i) matching[0x1728 + i] = tail[i];
    seeds.add("matching", matching);
}
