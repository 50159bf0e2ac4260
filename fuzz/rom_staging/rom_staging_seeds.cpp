/*
 * Builds inputs for the ROM staging target, each a fixed eleven-byte head followed by a generated
 * file image.
 */
#include "fuzz_support.h"

void tezo::fuzz::write_seeds(Seeds& seeds) {
    // stored state, expect this image, explicit, 8 bytes of another hash, then the file.
    const Bytes head = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    // The size counts the start bytes but not the head, so a size of 256 gives a 267-byte seed.
    // The fill wraps at a byte: index 37 gives 259, stored as 3.
    auto rom = [&](Bytes start, size_t size) {
        Bytes bytes = head;
        bytes.insert(bytes.end(), start.begin(), start.end());
        for (size_t i = start.size(); i < size; ++i) bytes.push_back(uint8_t(i * 7));
        return bytes;
    };
    seeds.add("z64", rom({0x80, 0x37, 0x12, 0x40}, 256));
    seeds.add("v64", rom({0x37, 0x80, 0x40, 0x12}, 256));
    seeds.add("n64", rom({0x40, 0x12, 0x37, 0x80}, 256));
    // 67 bytes is sixteen whole words and three bytes over, which exercises the padding.
    seeds.add("odd_length", rom({0x37, 0x80, 0x40, 0x12}, 67));
    seeds.add("not_a_rom", rom({1, 2, 3, 4}, 64));
    // The image the runtime's game expects, byte-swapped.
    Bytes known(0x40, 0);
    known[0] = 0x37, known[1] = 0x80, known[2] = 0x40, known[3] = 0x12;
    // Each pair is swapped, so FUZZ at 0x20 is laid down as UFZZ.
    known[0x21] = 'F', known[0x20] = 'U', known[0x23] = 'Z', known[0x22] = 'Z';
    Bytes known_seed = head;
    known_seed.insert(known_seed.end(), known.begin(), known.end());
    seeds.add("known_v64", known_seed);
    Bytes kept = rom({0x80, 0x37, 0x12, 0x40}, 128);
    kept[0] = 2;
    kept[2] = 0;
    seeds.add("kept_existing", kept);
}
