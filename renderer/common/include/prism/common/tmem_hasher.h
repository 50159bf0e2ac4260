#pragma once

#include <cstdint>

#include "prism/common/load_records.h"

namespace Prism {

// The name of a texture: XXH3-64 of exactly the TMEM bytes a tile samples, the palette entries
// it uses and the tile parameters that change how they are read. Hashes are the keys of the
// texture cache and of replacement packs, so every version's coverage and byte order stay as
// they are; the renderer uploads with CurrentVersion.
struct TMEMHasher {
    static constexpr uint32_t CurrentVersion = 5;
    static uint64_t hash(const uint8_t *tmem, const LoadTile &tile, uint16_t width, uint16_t height, uint32_t tlut, uint32_t version);
};

} // namespace Prism
