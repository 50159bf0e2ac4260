/*
 * Matches draw calls to material presets. A DrawCallKey holds the state to compare, a DrawCallMask
 * selects which parts and bits of it count, and PresetDrawCall::matches applies both. The JSON
 * functions accept two file layouts and write one. findMaterialsInCache turns a key into indices
 * into materialCache and remembers the answer under the key's hash, so a changed preset shows only
 * after clearCache, and a changed material after clearCache or updateMaterialInCache.
 */
#include "prism/presets/preset_draw_call.h"
#include "prism/presets/preset_json.h"

#include <algorithm>
#include <cstring>

#include <xxhash.h>

#include "prism/gpu/draw_call.h"

namespace Prism {

// The mask's attribute bits are the draw-status bits of the state they compare.
static_assert(DrawCallMask::Combine == 1ull << uint32_t(DrawAttribute::Combine));
static_assert(DrawCallMask::Texture == 1ull << uint32_t(DrawAttribute::Texture));
static_assert(DrawCallMask::OtherMode == 1ull << uint32_t(DrawAttribute::OtherMode));
static_assert(DrawCallMask::GeometryMode == 1ull << uint32_t(DrawAttribute::GeometryMode));

// Covers the whole object representation, as operator== does, so any byte added to the key,
// padding included, takes part in both.
uint64_t DrawCallKey::hash() const { return XXH3_64bits(this, sizeof(*this)); }

bool DrawCallKey::operator==(const DrawCallKey &other) const { return std::memcmp(this, &other, sizeof(*this)) == 0; }

DrawCallMask DrawCallMask::defaultAll() { return {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, ~0ull}; }

void to_json(json &j, const DrawCallKey &key) {
    json hashes = json::array();
    for (uint64_t h : key.tmemHashes) hashes.push_back(h);
    j = json{{"tmemHashes", std::move(hashes)},
             {"combineL", uint64_t(key.combineL)},
             {"combineH", uint64_t(key.combineH)},
             {"otherModeL", uint64_t(key.otherModeL)},
             {"otherModeH", uint64_t(key.otherModeH)},
             {"geometryMode", uint64_t(key.geometryMode)}};
}

void from_json(const json &j, DrawCallKey &key) {
    using namespace PresetJson;
    key = DrawCallKey();
    if (member(j, "textureHashes") != nullptr) {
        // The values under "textureHashes" are not used; each slot gets all ones. Zeros would
        // behave differently, because matches skips them and the key would then equal a call that
        // has no hashes.
        std::fill(std::begin(key.tmemHashes), std::end(key.tmemHashes), ~0ull);
    } else if (const json *hashes = member(j, "tmemHashes")) {
        // get_ref throws when the member is not an array. Entries past TileSlots are dropped, and
        // a short list leaves the remaining slots as the reset key has them.
        const json::array_t &list = hashes->get_ref<const json::array_t &>();
        for (size_t i = 0; i < list.size() && i < DrawCallKey::TileSlots; i++) key.tmemHashes[i] = toUnsigned(list[i], Booleans::Accepted);
    }
    if (const json *combine = member(j, "combine")) {
        // One 64-bit number carries both words, the low half first: 0x0000000500000003 gives
        // combineL 3 and combineH 5.
        const uint64_t both = toUnsigned(*combine, Booleans::Accepted);
        key.combineL = uint32_t(both);
        key.combineH = uint32_t(both >> 32);
    } else {
        key.combineL = readUnsigned32(j, "combineL", 0, Booleans::Accepted);
        key.combineH = readUnsigned32(j, "combineH", 0, Booleans::Accepted);
    }
    key.otherModeL = readUnsigned32(j, "otherModeL", 0, Booleans::Accepted);
    key.otherModeH = readUnsigned32(j, "otherModeH", 0, Booleans::Accepted);
    key.geometryMode = readUnsigned32(j, "geometryMode", 0, Booleans::Accepted);
}

void to_json(json &j, const DrawCallMask &mask) {
    j = json{{"otherModeL", uint64_t(mask.otherModeL)},
             {"otherModeH", uint64_t(mask.otherModeH)},
             {"geometryMode", uint64_t(mask.geometryMode)},
             {"attribute", mask.attribute}};
}

void from_json(const json &j, DrawCallMask &mask) {
    using namespace PresetJson;
    mask.otherModeL = readUnsigned32(j, "otherModeL", 0, Booleans::Accepted);
    mask.otherModeH = readUnsigned32(j, "otherModeH", 0, Booleans::Accepted);
    mask.geometryMode = readUnsigned32(j, "geometryMode", 0, Booleans::Accepted);
    // A mask read without "attribute" selects no comparison, so its preset matches every key.
    mask.attribute = readUnsigned(j, "attribute", 0, Booleans::Accepted);
}

namespace {

// Whether every non-zero hash of `of` is among the non-zero hashes of `in`. A framebuffer copy
// leaves a zero slot between recorded hashes, so zeros are skipped wherever they sit.
bool hashesContained(const uint64_t (&of)[DrawCallKey::TileSlots], const uint64_t (&in)[DrawCallKey::TileSlots]) {
    for (uint64_t h : of) {
        if (h != 0 && std::find(std::begin(in), std::end(in), h) == std::end(in)) return false;
    }
    return true;
}

} // namespace

bool PresetDrawCall::matches(const DrawCallKey &k) const {
    const DrawCallKey &p = key;
    if ((mask.attribute & DrawCallMask::Texture) != 0) {
        // Containment both ways compares the hashes as sets, so order, repeats and zero slots do
        // not count: {A, 0, B} matches {B, A, A}. {A} does not match {A, B}, because B fails the
        // second test.
        if (!hashesContained(p.tmemHashes, k.tmemHashes) || !hashesContained(k.tmemHashes, p.tmemHashes)) return false;
    }
    // One equal word is enough: stored library files rely on what this matches.
    if ((mask.attribute & DrawCallMask::Combine) != 0 && p.combineL != k.combineL && p.combineH != k.combineH) return false;
    if ((mask.attribute & DrawCallMask::OtherMode) != 0) {
        // XOR leaves the bits that differ and the mask keeps those that matter. Modes 0x0C and
        // 0x08 differ in 0x04, so a mask of 0xF8 accepts the pair and a mask of 0x04 rejects it.
        if (((p.otherModeL ^ k.otherModeL) & mask.otherModeL) != 0 || ((p.otherModeH ^ k.otherModeH) & mask.otherModeH) != 0) return false;
    }
    if ((mask.attribute & DrawCallMask::GeometryMode) != 0 && ((p.geometryMode ^ k.geometryMode) & mask.geometryMode) != 0) return false;
    return true;
}

bool PresetDrawCall::readJson(const json &j) {
    using namespace PresetJson;
    if (!PresetBase::readJson(j)) return false;
    if (const json *filter = member(j, "filter")) {
        // In this layout one object holds both the key and the attribute bits. It has no per-bit
        // masks, so every mode bit is compared, and the attribute set by defaultAll is replaced by
        // what the file enables.
        key = filter->get<DrawCallKey>();
        mask = DrawCallMask::defaultAll();
        mask.attribute = readUnsigned(*filter, "enabledAttributes", 0, Booleans::Accepted);
    } else {
        const json *k = member(j, "key");
        key = k != nullptr ? k->get<DrawCallKey>() : DrawCallKey();
        const json *m = member(j, "mask");
        mask = m != nullptr ? m->get<DrawCallMask>() : DrawCallMask();
    }
    materialPresetName = j.value("materialPresetName", std::string());
    return true;
}

bool PresetDrawCall::writeJson(json &j) const {
    if (!PresetBase::writeJson(j)) return false;
    j["key"] = key;
    j["mask"] = mask;
    j["materialPresetName"] = materialPresetName;
    return true;
}

std::span<const uint32_t> PresetDrawCallLibrary::findMaterialsInCache(const DrawCallKey &key, const PresetMaterialLibrary &materials) {
    const uint64_t h = key.hash();
    // The flag records that a key was looked up, even when nothing matched. Without it, a key with
    // no materials would walk all the presets on each call, since an empty result is not stored in
    // keyMaterialMap.
    bool &searched = searchedKeyMap[h];
    if (!searched) {
        searched = true;
        std::vector<uint32_t> found;
        // Applied in reverse name order, so the first-named matching preset prevails.
        for (auto it = presets.rbegin(); it != presets.rend(); ++it) {
            const PresetDrawCall &preset = it->second;
            if (!preset.enabled || !preset.matches(key)) continue;
            const auto material = materials.presets.find(preset.materialPresetName);
            if (material == materials.presets.end()) continue;
            // Presets naming the same material share one cache slot. The size before push_back is
            // the new entry's index, so the first material gets 0.
            auto [index, added] = materialIndexMap.try_emplace(material->first, uint32_t(materialCache.size()));
            if (added) materialCache.push_back(material->second);
            found.push_back(index->second);
        }
        if (found.empty()) return {};
        return keyMaterialMap.insert_or_assign(h, std::move(found)).first->second;
    }
    const auto entry = keyMaterialMap.find(h);
    if (entry == keyMaterialMap.end()) return {};
    return entry->second;
}

void PresetDrawCallLibrary::clearCache() {
    // The containers are cleared together: keyMaterialMap holds indices into materialCache, and a
    // flag left in searchedKeyMap would make its key read as having no materials.
    materialCache.clear();
    materialIndexMap.clear();
    keyMaterialMap.clear();
    searchedKeyMap.clear();
}

void PresetDrawCallLibrary::updateMaterialInCache(const std::string &name, const PresetMaterial &material) {
    const auto it = materialIndexMap.find(name);
    // Overwriting in place keeps the indices already handed out valid. A material not yet cached
    // needs nothing, because the search that first uses it copies it from the library.
    if (it != materialIndexMap.end()) materialCache[it->second] = material;
}

} // namespace Prism
