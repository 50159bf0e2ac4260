/*
 * Packs save names, file lengths and fill bytes into the layout the save target cuts apart,
 * covering good, missing, wrongly sized and oddly named saves.
 */
#include "fuzz_support.h"

void tezo::fuzz::write_seeds(Seeds& seeds) {
    auto seed = [](std::string_view sub, std::string_view name, uint16_t file, uint16_t backup, size_t fill) {
        // Lengths go low byte first: 2048 becomes 0x00, 0x08. A length of 0xFFFF makes the target
        // leave that file out.
        Bytes bytes{uint8_t(sub.size()), uint8_t(name.size()), uint8_t(file), uint8_t(file >> 8),
                    uint8_t(backup), uint8_t(backup >> 8)};
        bytes.insert(bytes.end(), sub.begin(), sub.end());
        bytes.insert(bytes.end(), name.begin(), name.end());
        for (size_t i = 0; i < fill; ++i) bytes.push_back(uint8_t(i * 13));
        return bytes;
    };
    seeds.add("whole_file", seed("", "slot1", 2048, 0xFFFF, 2048));
    // The first 100 fill bytes go to the file and the other 200 begin the backup.
    seeds.add("short_file_good_backup", seed("profile", "slot2", 100, 2048, 300));
    seeds.add("both_bad", seed("", "slot3", 2049, 7, 10));
    seeds.add("unsafe_name", seed("..", "x", 2048, 2048, 4));
    seeds.add("separator", seed("", "a/b", 2048, 2048, 4));
}
