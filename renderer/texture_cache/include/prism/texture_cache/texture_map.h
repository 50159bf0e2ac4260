// The table of cached textures that draw calls index by slot, keyed by TMEM hash, with each
// slot's replacement and an access list from which textures unused for a while are evicted.
// The frame renderer copies slotVersions, textures, replacements, freeSlots, the slot count,
// globalVersion and replacementsEnabled directly. No lock of its own: the texture cache's
// cacheMutex guards every call. replacementsEnabled alone is flipped without that lock (the
// developer shortcut, from the thread that delivers input events); readers take it once per
// call or per frame.
#pragma once

#include "prism/common/math_types.h"
#include "prism/texture_cache/replacement_map.h"
#include "prism/texture_cache/texture.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

namespace Prism {

inline constexpr float2 IdentityScale{1.0f, 1.0f};

struct TextureMap {
    using AccessList = std::list<std::pair<uint32_t, uint64_t>>;

    std::unordered_map<uint64_t, uint32_t> hashToSlot;
    std::vector<Texture *> textures;
    std::vector<float3> textureSizes;
    std::vector<Texture *> replacements;
    std::vector<float3> replacementSizes;
    std::vector<bool> replacementHalfShift;
    std::vector<bool> replacementCounted;
    std::vector<float2> textureScales;
    std::vector<uint64_t> slotHashes;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> slotVersions;
    std::vector<uint64_t> creationFrames;
    uint32_t globalVersion = 0;
    AccessList accessList;
    std::vector<AccessList::iterator> accessPositions;
    std::vector<Texture *> pendingDeletions;
    ReplacementMap replacementMap;
    std::atomic<bool> replacementsEnabled{true};

    TextureMap() = default;
    ~TextureMap();
    TextureMap(const TextureMap &) = delete;
    TextureMap &operator=(const TextureMap &) = delete;

    void add(uint64_t hash, uint64_t creationFrame, Texture *texture);
    void replace(uint64_t hash, Texture *replacement, bool halfShift, bool counted);
    bool use(uint64_t hash, uint64_t frame, uint32_t &slot, float2 &scale, float3 &sizes, bool &replaced, bool &hasMipmaps, bool &halfShift);
    // Marks the slot used in the frame without the replacement data; false when the hash has no slot.
    bool touch(uint64_t hash, uint64_t frame, uint32_t &slot);
    bool evict(uint64_t frame, std::vector<uint64_t> &evictedHashes);
    void clearReplacements();
    Texture *get(uint32_t slot) const;
    uint32_t getMaxIndex() const { return uint32_t(textures.size()); }
    // Deletes every texture in pendingDeletions.
    void deletePending();
};

} // namespace Prism
