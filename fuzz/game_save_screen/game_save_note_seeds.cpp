#include "fuzz_support.h"

// Notes of zeros, of 0xFF bytes, and one with names of table codes, codes past the table and an
// options byte of every field set.
void tezo::fuzz::write_seeds(Seeds& seeds) {
    seeds.add("zeros", Bytes(6144, 0));
    seeds.add("ones", Bytes(6144, 0xFF));
    Bytes named(6144, 0);
    const uint8_t names[10] = {0, 1, 2, 173, 0xFF, 174, 200, 3, 4, 254};
    for (size_t i = 0; i < sizeof names; ++i) named[i] = names[i];
    named[100] = 0xFF;
    for (size_t i = 10; i < 100; ++i) named[i] = static_cast<uint8_t>(i * 7);
    seeds.add("named", named);
    // The English image keeps name B at 0x651.
    for (size_t i = 0; i < 7; ++i) named[0x651 + i] = names[i + 3];
    seeds.add("named_en", named);
}
