#pragma once

// Draw-call presets pick out the game's draw calls by the state they were drawn with (TMEM
// textures, combiner, other modes, geometry mode), compared under a mask, and name the material
// applied to them. The library resolves each distinct draw-call key once and remembers the
// answer until its cache is cleared; every draw call of every frame asks it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "prism/presets/preset_base.h"
#include "prism/presets/preset_material.h"

namespace Prism {

struct DrawCall;
struct DrawData;
struct TextureCache;

// A draw call's identity. The whole byte image is hashed and compared, so every producer starts
// from an all-zero key and the last word stays zero.
struct DrawCallKey {
    static constexpr uint32_t TileSlots = 8;

    uint64_t tmemHashes[TileSlots] = {};
    uint32_t combineL = 0;
    uint32_t combineH = 0;
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0;
    uint32_t zero = 0;

    // The key of one draw call of a workload's draw data: its combiner, mode words and the TMEM
    // hash of each of its first eight tiles (0 for a framebuffer copy or a tile without a
    // texture). The texture cache is accepted and not consulted.
    static DrawCallKey fromDrawCall(const DrawCall &call, const DrawData &drawData, const TextureCache *textureCache);

    // XXH3-64, seed 0, of the 88-byte image.
    uint64_t hash() const;
    bool operator==(const DrawCallKey &other) const;
};
static_assert(sizeof(DrawCallKey) == 88);
static_assert(offsetof(DrawCallKey, tmemHashes) == 0);
static_assert(offsetof(DrawCallKey, combineL) == 64);
static_assert(offsetof(DrawCallKey, combineH) == 68);
static_assert(offsetof(DrawCallKey, otherModeL) == 72);
static_assert(offsetof(DrawCallKey, otherModeH) == 76);
static_assert(offsetof(DrawCallKey, geometryMode) == 80);
static_assert(offsetof(DrawCallKey, zero) == 84);

// What of a key is compared: `attribute` bit 7 the combiner, bit 8 the textures, bit 9 the
// other-mode words under their masks, bit 11 the geometry mode under its mask.
struct DrawCallMask {
    static constexpr uint64_t Combine = 1ull << 7, Texture = 1ull << 8, OtherMode = 1ull << 9, GeometryMode = 1ull << 11;

    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0;
    uint64_t attribute = 0;

    // Every bit of every field.
    static DrawCallMask defaultAll();
    bool operator==(const DrawCallMask &) const = default;
};

void to_json(json &j, const DrawCallKey &key);
// Also reads the older forms: "textureHashes" (an older hash scheme: every slot all ones, so no
// call matches on textures) and "combine" (both words in one number, the first in the low half).
void from_json(const json &j, DrawCallKey &key);
void to_json(json &j, const DrawCallMask &mask);
void from_json(const json &j, DrawCallMask &mask);

class PresetDrawCall : public PresetBase {
public:
    // A new preset compares nothing (all-zero mask) until its key and mask are set.
    DrawCallKey key;
    DrawCallMask mask;
    std::string materialPresetName;

    // Whether `k` has the preset's state under its mask; `enabled` is not consulted here.
    bool matches(const DrawCallKey &k) const;

    // Reads "key" and "mask" (all zero when absent), or the older "filter" in their place.
    bool readJson(const json &j) override;
    bool writeJson(json &j) const override;
};

class PresetDrawCallLibrary : public PresetLibrary<PresetDrawCall> {
public:
    // Copies of the materials used so far, each once.
    std::vector<PresetMaterial> materialCache;
    std::unordered_map<std::string, uint32_t> materialIndexMap;
    // Key hash to the `materialCache` indices that apply, in the order they are applied: the
    // matching preset whose name sorts last first, so the first-named one prevails. Only hashes
    // with at least one material have an entry.
    std::unordered_map<uint64_t, std::vector<uint32_t>> keyMaterialMap;
    // Every key hash resolved since the last `clearCache`.
    std::unordered_map<uint64_t, bool> searchedKeyMap;

    // The materials for `key`, as indices into `materialCache`. The first call for a key hash
    // matches the enabled presets and copies the materials they name from `materials`; later
    // calls return the same answer without matching, until `clearCache`. The span stays valid
    // until the next call that resolves a new key or clears the cache.
    std::span<const uint32_t> findMaterialsInCache(const DrawCallKey &key, const PresetMaterialLibrary &materials);
    // Forgets every resolution and every material copy: changed presets take effect.
    void clearCache();
    // Replaces the cached copy of the named material, if there is one.
    void updateMaterialInCache(const std::string &name, const PresetMaterial &material);
};

} // namespace Prism
