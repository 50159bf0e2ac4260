#include "fuzz_support.h"

void tezo::fuzz::write_seeds(Seeds& seeds) {
    // base, then "keep the size" (false), then edits.
    seeds.add("jp_whole", Bytes{0, 0});
    seeds.add("en_whole", Bytes{1, 0});
    seeds.add("jp_edited_header", Bytes{0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 4, 0xDE, 0xAD, 0xBE, 0xEF});
    seeds.add("zeros", Bytes{2, 0});
    seeds.add("jp_short", Bytes{0, 1, 0x00, 0x10, 0x10, 0, 0, 0, 0, 0, 0, 0});
}
