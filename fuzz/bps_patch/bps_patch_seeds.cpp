/*
 * Pairs one eight-byte ROM with patches that use every action, copy it whole or produce nothing.
 * The lambda puts the ROM's length and bytes before each patch.
 */
#include "fuzz_support.h"

#include <tezo_test/bps_writer.h>

void tezo::fuzz::write_seeds(Seeds& seeds) {
    using tezo_test::BpsWriter;
    const Bytes rom{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    auto seed = [&](const Bytes& patch) {
        Bytes bytes{uint8_t(rom.size())};
        bytes.insert(bytes.end(), rom.begin(), rom.end());
        bytes.insert(bytes.end(), patch.begin(), patch.end());
        return bytes;
    };
    const Bytes xy{'x', 'y'};
    // Traced by action: AB read, xy inserted, xyxy copied from output offset 2 over itself, EF
    // from ROM offset 4, then 6 - 4 = 2 gives CD.
    const Bytes mixed{'A', 'B', 'x', 'y', 'x', 'y', 'x', 'y', 'E', 'F', 'C', 'D'};
    seeds.add("every_action",
              seed(BpsWriter(8, 12).source_read(2).target_read(xy).target_copy(4, 2).source_copy(2, 4).source_copy(2, -4)
                       .finish(rom, mixed)));
    seeds.add("identity", seed(BpsWriter(8, 8, "meta").source_read(8).finish(rom, rom)));
    seeds.add("empty", seed(BpsWriter(8, 0).finish(rom, {})));
}
