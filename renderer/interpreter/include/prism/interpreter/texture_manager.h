#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "prism/common/load_records.h"

namespace Prism {

struct State;
struct TextureCache;

// Hands TMEM contents to the texture cache once per hash, and writes the texture dump.
struct TextureManager {
    std::set<uint64_t> hashSet;
    std::set<uint64_t> dumpedHashes;

    // The tile's texture (version-5 TMEM hash), queued for decoding when new. A null cache only
    // names the texture.
    uint64_t uploadTexture(State *state, const LoadTile &tile, TextureCache *cache, uint64_t creationFrame, uint16_t width, uint16_t height,
                           uint32_t tlut);
    // A raw TMEM range (addresses wrap at the end of TMEM), queued undecoded when new.
    uint64_t uploadTMEM(State *state, const LoadTile &tile, TextureCache *cache, uint64_t creationFrame, uint16_t byteOffset, uint16_t byteCount,
                        uint16_t width, uint16_t height, uint32_t tlut);
    void uploadEmpty(State *state, TextureCache *cache, uint64_t creationFrame, uint16_t width, uint16_t height, uint64_t hash);
    void removeHashes(const std::vector<uint64_t> &hashes);

    // Writes the texture's TMEM image, its load sources and descriptions into the state's dump
    // directory, once per hash.
    void dumpTexture(uint64_t hash, State *state, const LoadTile &tile, uint16_t width, uint16_t height, uint32_t tlut);

    // XXH3 of TMEM [byteOffset, byteOffset + byteCount) with the offset and count after it.
    static uint64_t hashTMEMRange(const uint8_t *tmem, uint16_t byteOffset, uint16_t byteCount);
};

} // namespace Prism
