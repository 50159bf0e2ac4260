#include "fuzz_support.h"

// Byte streams for FuzzedDataProvider: 32 table choices (init and update of 16 types), then
// operations. Choices 1-4 name the target's functions, 0 none.
void tezo::fuzz::write_seeds(Seeds& seeds) {
    Bytes table;
    for (int t = 0; t < 16; ++t) {
        table.push_back(static_cast<uint8_t>(t % 3 == 0 ? 1 : t % 3 == 1 ? 2 : 0));
        table.push_back(static_cast<uint8_t>(t % 2 == 0 ? 3 : 4));
    }
    Bytes creates = table;
    for (int i = 0; i < 40; ++i) creates.insert(creates.end(), {0, 1, static_cast<uint8_t>(i % 16)});
    creates.insert(creates.end(), {3, 1, 2, 2, 3, 1, 5});
    seeds.add("creates_and_passes", creates);
    Bytes marks = table;
    for (int i = 0; i < 32; ++i) marks.insert(marks.end(), {4, static_cast<uint8_t>(i), 0x0D, 1, 3, 1});
    marks.insert(marks.end(), {3, 1, 0, 1, 1, 4});
    seeds.add("marked_slots", marks);
}
