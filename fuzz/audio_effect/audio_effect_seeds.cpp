/*
 * Writes effect tables with a fixed tail of chunk and drift bytes, one for each shape of interest:
 * a real room table, chorus with low pass, taps at the buffer's ends and no lines at all. The seed
 * number varies the tail between tables.
 */
#include "fuzz_support.h"
#include "game/testing/game_image.h"

namespace {

// A table as the target reads it (big-endian words, padded to its 66 words), then chunk sizes
// and drifts.
tezo::fuzz::Bytes table(std::vector<int32_t> words, uint8_t seed) {
    // Padding to 66 words, or 264 bytes, puts the tail exactly where the target stops reading the
    // table.
    words.resize(2 + 8 * 8, 0);
    tezo::fuzz::Bytes out;
    for (int32_t w : words) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> shift));
    }
    for (int i = 0; i < 64; ++i) out.push_back(static_cast<uint8_t>(i * 37 + seed));
    return out;
}

}  // namespace

void tezo::fuzz::write_seeds(Seeds& seeds) {
    using game::testing::kRoomEffectTable;
    seeds.add("room.bin", table(std::vector<int32_t>(std::begin(kRoomEffectTable), std::end(kRoomEffectTable)), 1));
    seeds.add("chorus_and_low_pass.bin",
              table({2, 480, 0, 160, 0x1000, 0x2000, 0x3000, 0, 99, 0, 160, 320, 0, 0, 0x800, 500, 20, 0x2000}, 2));
    seeds.add("taps_at_the_ends.bin",
              table({3, 800, 0, 800, 0x1000, 0x1000, 0x1000, 9000, 900, 0x3000, 8, 16, 0, 0x1000, 0x1000, 7000, 1000, 0,
                     800, 800, 0x1000, 0, 0x1000, 0, 0, 0x1000},
                    3));
    // With zero lines the target skips the drift store, which would otherwise take a remainder by
    // zero.
    seeds.add("no_lines.bin", table({0, 480}, 4));
}
