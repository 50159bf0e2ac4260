/*
 * Keeps textures in numbered slots found by hash, along with optional replacements and a record of
 * when each was last used. Parallel arrays indexed by slot hold the details, and a list ordered
 * from most to least recently used drives eviction. Looking a texture up moves it to the front;
 * eviction walks from the back, frees slots for reuse and queues their textures, which are
 * destroyed only by a later deletePending or the destructor. Slot and global version counters rise
 * whenever a slot's contents change, so that bindings can be refreshed.
 */
#include "prism/texture_cache/texture_map.h"

#include <algorithm>
#include <cassert>

namespace Prism {

// Evicted slots hold null, which delete ignores, and their textures sit only in the pending queue,
// so nothing is deleted twice. Replacements are not deleted here.
TextureMap::~TextureMap() {
    for (Texture *texture : textures) delete texture;
    deletePending();
}

void TextureMap::deletePending() {
    for (Texture *texture : pendingDeletions) delete texture;
    pendingDeletions.clear();
}

// The map takes ownership of the texture. A freed slot is reused before the arrays grow, and they
// all grow together, so one slot number is valid in each of them.
void TextureMap::add(uint64_t hash, uint64_t creationFrame, Texture *texture) {
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = uint32_t(textures.size());
        textures.push_back(nullptr);
        textureSizes.emplace_back(0.0f);
        replacements.push_back(nullptr);
        replacementSizes.emplace_back(0.0f);
        replacementHalfShift.push_back(false);
        replacementCounted.push_back(false);
        textureScales.push_back(IdentityScale);
        slotHashes.push_back(0);
        slotVersions.push_back(0);
        creationFrames.push_back(0);
        accessPositions.push_back(accessList.end());
    }
    hashToSlot[hash] = slot;
    textures[slot] = texture;
    textureSizes[slot] = float3(float(texture->width), float(texture->height), 1.0f);
    replacements[slot] = nullptr;
    replacementHalfShift[slot] = false;
    replacementCounted[slot] = false;
    textureScales[slot] = IdentityScale;
    slotHashes[slot] = hash;
    // The version is raised, not reset, so a reused slot never shows the number it had for its
    // former texture.
    slotVersions[slot]++;
    creationFrames[slot] = creationFrame;
    globalVersion++;
    accessList.emplace_front(slot, creationFrame);
    accessPositions[slot] = accessList.begin();
}

// An unknown hash is ignored. Setting the same replacement again updates only the half shift and
// leaves versions and reference counts alone, since the bound texture is unchanged.
void TextureMap::replace(uint64_t hash, Texture *replacement, bool halfShift, bool counted) {
    const auto it = hashToSlot.find(hash);
    if (it == hashToSlot.end()) return;
    const uint32_t slot = it->second;
    if (replacements[slot] == replacement) {
        replacementHalfShift[slot] = halfShift;
        return;
    }
    if (replacements[slot] != nullptr && replacementCounted[slot]) replacementMap.decrementReference(replacements[slot]);
    replacements[slot] = replacement;
    replacementHalfShift[slot] = halfShift;
    replacementCounted[slot] = counted;
    const Texture *texture = textures[slot];
    // A 64 by 32 texture replaced by one of 256 by 128 gets a scale of 4 by 4.
    textureScales[slot] = float2(float(replacement->width) / float(texture->width), float(replacement->height) / float(texture->height));
    // The third component is the mip count here, whereas textureSizes always stores 1.
    replacementSizes[slot] = float3(float(replacement->width), float(replacement->height), float(replacement->mipmaps));
    slotVersions[slot]++;
    globalVersion++;
    if (counted) replacementMap.incrementReference(replacement);
}

// A miss reports slot 0 along with false, so callers must check the result before trusting the
// slot.
bool TextureMap::touch(uint64_t hash, uint64_t frame, uint32_t &slot) {
    const auto it = hashToSlot.find(hash);
    if (it == hashToSlot.end()) {
        slot = 0;
        return false;
    }
    slot = it->second;
    // Moved to the front in place: a texture used every frame costs no list node per frame.
    if (accessPositions[slot] != accessList.end()) {
        // Splicing keeps list iterators valid, so the stored position still points at this entry
        // after the move.
        accessList.splice(accessList.begin(), accessList, accessPositions[slot]);
        accessList.front().second = frame;
    } else {
        accessList.emplace_front(slot, frame);
        accessPositions[slot] = accessList.begin();
    }
    return true;
}

// Even when a replacement is shown, the lookup marks the slot as used, which keeps the original
// from being evicted. On a miss sizes is left unwritten, while the other outputs get defaults.
bool TextureMap::use(uint64_t hash, uint64_t frame, uint32_t &slot, float2 &scale, float3 &sizes, bool &replaced, bool &hasMipmaps, bool &halfShift) {
    scale = IdentityScale;
    hasMipmaps = false;
    halfShift = false;
    // A miss also clears replaced: the frame renderer reads it whatever the result.
    replaced = false;
    if (!touch(hash, frame, slot)) return false;
    const Texture *replacement = replacements[slot];
    // Turning replacements off falls back to the original's size and scale without dropping the
    // stored replacement.
    if (replacementsEnabled.load(std::memory_order_relaxed) && replacement != nullptr) {
        replaced = true;
        scale = textureScales[slot];
        sizes = replacementSizes[slot];
        hasMipmaps = replacement->mipmaps > 1;
        halfShift = replacementHalfShift[slot];
    } else {
        sizes = textureSizes[slot];
    }
    return true;
}

bool TextureMap::evict(uint64_t frame, std::vector<uint64_t> &evictedHashes) {
    evictedHashes.clear();
    auto it = accessList.end();
    while (it != accessList.begin()) {
        --it;
        const auto [slot, lastUse] = *it;
        const uint64_t age = frame - lastUse;
        const uint64_t lifetime = lastUse - creationFrames[slot];
        // A texture may stay idle for as long as it was in use, within 8 to 128 frames. Created at
        // frame 100 and last used at 150, it goes at frame 200; never used after creation, it goes
        // at 108.
        const uint64_t limit = std::clamp<uint64_t>(lifetime, 8, 128);
        if (age >= limit) {
            // The slot is emptied now, but the texture itself lives on until deletePending.
            pendingDeletions.push_back(textures[slot]);
            textures[slot] = nullptr;
            textureScales[slot] = IdentityScale;
            const uint64_t hash = slotHashes[slot];
            slotHashes[slot] = 0;
            creationFrames[slot] = 0;
            freeSlots.push_back(slot);
            accessPositions[slot] = accessList.end();
            hashToSlot.erase(hash);
            evictedHashes.push_back(hash);
            if (replacementCounted[slot] && replacements[slot] != nullptr) replacementMap.decrementReference(replacements[slot]);
            replacements[slot] = nullptr;
            replacementHalfShift[slot] = false;
            replacementCounted[slot] = false;
            // The renderer rebinds only slots whose version moved: the emptied slot must move too,
            // or its descriptor keeps naming the destroyed texture.
            slotVersions[slot]++;
            globalVersion++;
            // erase returns the entry after the removed one, already visited, so the next
            // decrement lands on the unvisited neighbour.
            it = accessList.erase(it);
        } else if (age == 0) {
            // Entries nearer the front were used at least as recently, so the walk can stop at the
            // first one used this frame.
            break;
        }
    }
    return !evictedHashes.empty();
}

// Only slots that had a replacement get a new version. Their old scales and sizes may stay,
// because use reads them only while a replacement is set.
void TextureMap::clearReplacements() {
    for (size_t slot = 0; slot < replacements.size(); slot++) {
        if (replacements[slot] == nullptr) continue;
        replacements[slot] = nullptr;
        replacementHalfShift[slot] = false;
        replacementCounted[slot] = false;
        slotVersions[slot]++;
    }
    globalVersion++;
}

Texture *TextureMap::get(uint32_t slot) const {
    assert(slot < textures.size());
    return textures[slot];
}

} // namespace Prism
