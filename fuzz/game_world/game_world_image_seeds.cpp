#include "fuzz_support.h"

// An empty image, the one with held kinds and an object in (1, 2), one full of first-object
// bytes, and held kinds above the table.
void tezo::fuzz::write_seeds(Seeds& seeds) {
    Bytes empty(91, 0);
    for (size_t i = 1; i <= 4; ++i) empty[i] = 0x80;
    seeds.add("empty", empty);
    Bytes example(91, 0);
    const uint8_t head[] = {1, 0x03, 0x03, 0x07, 0x80, 0x85, 0x14, 0x80, 0x80};
    for (size_t i = 0; i < sizeof head; ++i) example[i] = head[i];
    seeds.add("example", example);
    seeds.add("groups", Bytes(91, 0x85));
    Bytes above(91, 0x7F);
    above[0] = 4;
    seeds.add("above", above);
}
