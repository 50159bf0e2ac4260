#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "game_events_layout.h"

// Seeds for the event target: event 500 whose program plays script (600, 0, 0) (it spawns an
// actor, forwards to it, waits and ends), with the first choices all zero; a program with nested
// guarded blocks and a jump; and a key whose script has no event block.

namespace {

using tezo::fuzz::Bytes;
using tezo::fuzz::events::kTableBytes;

void be(Bytes& out, std::initializer_list<uint32_t> words, int width = 2) {
    for (uint32_t w : words) {
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(w >> shift));
    }
}

Bytes input(const std::vector<Bytes>& tables, const Bytes& back) {
    Bytes out;
    for (size_t t = 0; t < 8; ++t) {
        Bytes b = t < tables.size() ? tables[t] : Bytes{};
        b.resize(kTableBytes[t], 0);
        out.insert(out.end(), b.begin(), b.end());
    }
    out.insert(out.end(), back.begin(), back.end());
    return out;
}

// The choices in the order the target reads them from the back: the 64 flag bytes, the debug
// sequence option, the event number and key (two bytes each, less the range's minimum), the
// frame step; the frames' choices that follow are zero.
Bytes choices(uint16_t event, std::initializer_list<uint16_t> key) {
    Bytes reading(64, 0);
    reading.push_back(0);
    const uint16_t e = static_cast<uint16_t>(event + 3);
    reading.push_back(static_cast<uint8_t>(e >> 8));
    reading.push_back(static_cast<uint8_t>(e));
    for (uint16_t k : key) {
        const uint16_t v = static_cast<uint16_t>(k + 2);
        reading.push_back(static_cast<uint8_t>(v >> 8));
        reading.push_back(static_cast<uint8_t>(v));
    }
    reading.push_back(0);
    reading.resize(reading.size() + 64, 0);
    return Bytes(reading.rbegin(), reading.rend());
}

}  // namespace

namespace tezo::fuzz {

void write_seeds(Seeds& seeds) {
    // Set 2: keys (600, 0, 0) and an end entry; the script; index 500 -> offset 0; the program.
    Bytes keys, script, index, program;
    be(keys, {600, 0, 0, 0}), be(keys, {0}, 4), be(keys, {0xFFFF, 0xFFFF, 0xFFFF, 0}), be(keys, {16}, 4);
    be(script, {0xC018, 0x20, 0, 0, 0xC004, 0x20, 1, 0xC00B, 0xC005, 0x20, 2, 0xC00C, 0xC00A, 0xE000, 3, 0, 0xC001});
    be(index, {500, 0}), be(index, {0}, 4), be(index, {0xFFFF, 0}), be(index, {14}, 4);
    be(program, {0xC000, 600, 0, 0, 0xC001, 2, 1});
    seeds.add("event_500", input({{}, {}, {}, {}, keys, script, index, program}, choices(500, {600, 0, 0})));

    Bytes nested;
    be(nested, {0xC002, 5, 0xC002, 6, 0xC003, 0xC004, 0xC003, 0xC005, 0, 18, 0xC004, 0xC006, 3, 3, 0xC000, 600, 0, 0, 0xC001, 4, 4});
    Bytes index2;
    be(index2, {501, 0}), be(index2, {0}, 4), be(index2, {0xFFFF, 0}), be(index2, {42}, 4);
    seeds.add("nested_blocks", input({{}, {}, {}, {}, keys, script, index2, nested}, choices(501, {600, 0, 0})));

    Bytes keys1, script1;
    be(keys1, {10, 1, 1, 0}), be(keys1, {0}, 4), be(keys1, {0xFFFF, 0xFFFF, 0xFFFF, 0}), be(keys1, {3}, 4);
    be(script1, {0xC009, 0, 0xC00A});
    seeds.add("no_event_block", input({keys1, script1}, choices(static_cast<uint16_t>(-1), {10, 1, 1})));
}

}  // namespace tezo::fuzz
