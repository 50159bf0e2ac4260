// Texture uploads: TMEM contents named by their hash and queued once per hash.
#include "prism/interpreter/texture_manager.h"

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>
// The streaming hash through the library's entry that picks the widest vector unit the CPU
// has: the same hash, about twice as fast as the baseline one on TMEM-sized inputs.
#include <xxh_x86dispatch.h>

#include "prism/texture_cache/texture_cache.h"
#include "prism/interpreter/state.h"
#include "prism/interpreter/rdp.h"
#include "prism/common/tmem_hasher.h"

namespace Prism {

// Hashes a byte range of the 4096-byte TMEM as a ring. From offset 0xF00 with 0x200 bytes it takes
// 0x100 up to the end and 0x100 from the start.
uint64_t TextureManager::hashTMEMRange(const uint8_t *tmem, uint16_t byteOffset, uint16_t byteCount) {
    XXH3_state_t state;
    XXH3_INITSTATE(&state);
    XXH3_64bits_reset(&state);
    uint32_t offset = byteOffset & 0xFFF, left = byteCount;
    while (left > 0) {
        const uint32_t n = left < 0x1000 - offset ? left : 0x1000 - offset;
        XXH3_64bits_update(&state, tmem + offset, n);
        left -= n;
        offset = (offset + n) & 0xFFF;
    }
    // Offset and count are part of the hash, so the same bytes at another place get another name.
    // They are split by hand into low byte first, which keeps the hash independent of the host's
    // byte order.
    const uint8_t trailer[4] = {uint8_t(byteOffset), uint8_t(byteOffset >> 8), uint8_t(byteCount), uint8_t(byteCount >> 8)};
    XXH3_64bits_update(&state, trailer, sizeof(trailer));
    return XXH3_64bits_digest(&state);
}

uint64_t TextureManager::uploadTexture(State *state, const LoadTile &tile, TextureCache *cache, uint64_t creationFrame, uint16_t width,
                                       uint16_t height, uint32_t tlut) {
    const uint8_t *tmem = state->rdp->tmem;
    const uint64_t hash = TMEMHasher::hash(tmem, tile, width, height, tlut, TMEMHasher::CurrentVersion);
    // The insert runs before the cache test, so the hash is recorded with or without a cache. A
    // hash seen before skips the upload and is still returned.
    if (hashSet.insert(hash).second && cache != nullptr) {
        cache->queueGPUUploadTMEM(hash, creationFrame, tmem, 4096, width, height, tlut, tile, true);
    }
    if (!state->textureDumpDirectory.empty()) {
        dumpTexture(hash, state, tile, width, height, tlut);
    }
    return hash;
}

// Names the raw bytes of a range rather than a decoded tile, so the upload carries an empty tile
// and no palette mode. The real tile and tlut serve the dump alone.
uint64_t TextureManager::uploadTMEM(State *state, const LoadTile &tile, TextureCache *cache, uint64_t creationFrame, uint16_t byteOffset,
                                    uint16_t byteCount, uint16_t width, uint16_t height, uint32_t tlut) {
    const uint8_t *tmem = state->rdp->tmem;
    const uint64_t hash = hashTMEMRange(tmem, byteOffset, byteCount);
    if (hashSet.insert(hash).second && cache != nullptr) {
        cache->queueGPUUploadTMEM(hash, creationFrame, tmem, 4096, width, height, 0, LoadTile(), false);
    }
    // Sizes outside 1 to 4096 on either axis are uploaded but not dumped.
    if (!state->textureDumpDirectory.empty() && width >= 1 && width <= 4096 && height >= 1 && height <= 4096) {
        dumpTexture(hash, state, tile, width, height, tlut);
    }
    return hash;
}

// Queues a texture without source data under a hash chosen by the caller, who must keep it
// distinct from the hashes of real contents as they share one set.
void TextureManager::uploadEmpty(State *, TextureCache *cache, uint64_t creationFrame, uint16_t width, uint16_t height, uint64_t hash) {
    if (hashSet.insert(hash).second && cache != nullptr) {
        cache->queueGPUUploadTMEM(hash, creationFrame, nullptr, 0, width, height, 0, LoadTile(), false);
    }
}

// A forgotten hash is queued again at its next upload. The record of dumped textures is separate
// and stays, so it is not dumped a second time.
void TextureManager::removeHashes(const std::vector<uint64_t> &hashes) {
    for (uint64_t hash : hashes) hashSet.erase(hash);
}

} // namespace Prism
