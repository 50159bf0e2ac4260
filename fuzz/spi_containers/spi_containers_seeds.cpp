/*
 * Assembles small Spi containers by hand, as a header followed by the flag, nibble and byte
 * streams, to give the decoder both stored and coded input.
 */
#include "fuzz_support.h"

namespace {

tezo::fuzz::Bytes container(char method, uint32_t size, const tezo::fuzz::Bytes& flags, const tezo::fuzz::Bytes& nibbles,
                            const tezo::fuzz::Bytes& bytes) {
    tezo::fuzz::Bytes out{'S', 'P', 'I', static_cast<uint8_t>(method)};
    auto word = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
    };
    word(size);
    // Only coded methods carry the three stream lengths, so the data starts at byte 8 for N and at
    // byte 20 otherwise.
    if (method != 'N') {
        word(static_cast<uint32_t>(flags.size()));
        word(static_cast<uint32_t>(nibbles.size()));
        word(static_cast<uint32_t>(bytes.size()));
    }
    for (const auto* part : {&flags, &nibbles, &bytes}) out.insert(out.end(), part->begin(), part->end());
    return out;
}

} // namespace

void tezo::fuzz::write_seeds(Seeds& seeds) {
    seeds.add("stored.spi", container('N', 4, {}, {}, {'d', 'a', 't', 'a'}));
    // "abc" as literals, then a match of 6 from distance 3.
    seeds.add("coded.spi", container('0', 9, {0xE0}, {}, {'a', 'b', 'c', 0x30, 0x02}));
    seeds.add("cached.spi", container('1', 1, {0x80}, {0x70}, {}));
    // After one literal, only three of the four declared bytes remain for the match.
    seeds.add("overshoot.spi", container('0', 4, {0x80}, {}, {'x', 0x30, 0x00}));
}
