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
    // Types 13 to 15 name the residents (choice 5 with the function's index); they register,
    // are found and run in the resident pass.
    Bytes residents = table;
    residents.resize(26);
    residents.insert(residents.end(), {5, 1, 5, 4, 5, 2, 5, 5, 5, 0, 5, 3});
    for (int i = 0; i < 8; ++i) residents.insert(residents.end(), {6, 1, static_cast<uint8_t>(13 + i % 3)});
    residents.insert(residents.end(), {8, 1, 1, 15, 8, 0, 1, 14, 9, 10, 10, 7, 1, 13, 10});
    seeds.add("residents", residents);
}
