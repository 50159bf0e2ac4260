/*
 * Keeps the loaded replacement textures of a texture cache and decides which of them can go when
 * memory runs short. Textures are found by a hash of pack index and relative path;
 * reference-counted ones can also be found by pointer, so that slots can take and release them. A
 * counted texture nobody references waits in unreferencedList, and evict takes from that list
 * while cachedPoolSize is above maxPoolSize. Clearing and evicting hand the textures to the caller
 * instead of deleting them.
 */
#include "prism/texture_cache/replacement_map.h"

#include <xxhash.h>

#include <cassert>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

namespace Prism {

ReplacementMap::~ReplacementMap() {
    for (auto &[key, entry] : entryMap) delete entry.texture;
    for (auto &[path, lowMip] : lowMipCacheTextures) delete lowMip.texture;
}

// The pack index goes in front of the path as four bytes, lowest first, so the same file name in
// two packs gives two keys. Index 1 with "a.dds" hashes nine bytes: 1, 0, 0, 0 and the five
// letters. The path is hashed as spelled, so callers must use one spelling per file.
uint64_t ReplacementMap::hashFromRelativePath(uint32_t directoryIndex, const std::string &relativePath) const {
    std::vector<uint8_t> bytes(4 + relativePath.size());
    for (int i = 0; i < 4; i++) bytes[i] = uint8_t(directoryIndex >> (8 * i));
    std::memcpy(bytes.data() + 4, relativePath.data(), relativePath.size());
    return XXH3_64bits(bytes.data(), bytes.size());
}

Texture *ReplacementMap::getFromRelativePath(uint32_t directoryIndex, const std::string &relativePath) const {
    const auto it = entryMap.find(hashFromRelativePath(directoryIndex, relativePath));
    return it != entryMap.end() ? it->second.texture : nullptr;
}

void ReplacementMap::addLoadedTexture(Texture *texture, uint32_t directoryIndex, const std::string &relativePath, bool referenceCounted) {
    const uint64_t key = hashFromRelativePath(directoryIndex, relativePath);
    MapEntry &entry = entryMap[key];
    entry.directoryIndex = directoryIndex;
    entry.relativePath = relativePath;
    entry.texture = texture;
    // end() marks an entry that is not in the unreferenced list; uncounted textures keep it and
    // are therefore out of evict's reach.
    entry.usageIterator = unreferencedList.end();
    if (!referenceCounted) return;
    unreferencedList.push_front(texture);
    entry.usageIterator = unreferencedList.begin();
    textureEntryMap[texture] = key;
    // cachedPoolSize counts a texture from here until eviction, referenced or not; usedPoolSize
    // counts it only while references is above zero.
    cachedPoolSize += texture->memorySize;
}

ReplacementMap::MapEntry &ReplacementMap::countedEntry(const Texture *texture) {
    const auto it = textureEntryMap.find(texture);
    // Each slot takes its counted flag from the entry it names, so an uncounted texture never gets here.
    assert(it != textureEntryMap.end());
    return entryMap.at(it->second);
}

void ReplacementMap::incrementReference(Texture *texture) {
    MapEntry &entry = countedEntry(texture);
    if (entry.references > 0) {
        entry.references++;
        return;
    }
    // Only the step from 0 to 1 leaves the list and adds to usedPoolSize; going from 1 to 2 just
    // counts. Once off the list, the texture cannot be evicted.
    unreferencedList.erase(entry.usageIterator);
    entry.usageIterator = unreferencedList.end();
    usedPoolSize += texture->memorySize;
    entry.references = 1;
}

void ReplacementMap::decrementReference(Texture *texture) {
    MapEntry &entry = countedEntry(texture);
    assert(entry.references > 0);
    if (--entry.references == 0) {
        // Released textures enter at the front and evict takes from the back, so the one released
        // longest ago goes first.
        unreferencedList.push_front(texture);
        entry.usageIterator = unreferencedList.begin();
        usedPoolSize -= texture->memorySize;
    }
}

void ReplacementMap::evict(std::vector<Texture *> &evictedTextures) {
    // With a limit of 100, a pool of 130 and waiting textures of 20 each, two are evicted (110,
    // then 90). The pool may stay above the limit when everything left is referenced.
    while (cachedPoolSize > maxPoolSize && !unreferencedList.empty()) {
        Texture *texture = unreferencedList.back();
        evictedTextures.push_back(texture);
        const auto counted = textureEntryMap.find(texture);
        assert(counted != textureEntryMap.end());
        const auto entry = entryMap.find(counted->second);
        // The pack index and path are read from the entry, so this must come before the erase.
        if (ReplacementPack *p = pack(entry->second.directoryIndex)) p->requestedPaths.erase(entry->second.relativePath);
        entryMap.erase(entry);
        textureEntryMap.erase(counted);
        unreferencedList.pop_back();
        cachedPoolSize -= texture->memorySize;
    }
}

void ReplacementMap::clear(std::vector<Texture *> &texturesToDelete) {
    for (auto &[key, entry] : entryMap) texturesToDelete.push_back(entry.texture);
    for (auto &[path, lowMip] : lowMipCacheTextures) texturesToDelete.push_back(lowMip.texture);
    entryMap.clear();
    textureEntryMap.clear();
    unreferencedList.clear();
    lowMipCacheTextures.clear();
    directories.clear();
    hashVersions.clear();
    packs.clear();
    // The database itself is left alone here; clearReplacementDirectories resets it separately.
    databaseEditable = false;
    usedPoolSize = 0;
    cachedPoolSize = 0;
}

void ReplacementMap::removeUnusedEntriesFromDatabase() {
    std::vector<ReplacementTexture> kept;
    for (const ReplacementTexture &texture : database.textures) {
        // An entry with its own path stays even if that file is missing. One without a path stays
        // only if its hash was resolved to a file in the first pack.
        bool keep = !texture.path.empty();
        if (!keep && !packs.empty()) {
            const auto &resolved = packs[0].resolvedPaths;
            const auto found = resolved.find(ReplacementDatabase::stringToHash(texture.hashes.prism));
            keep = found != resolved.end() && !found->second.relativePath.empty();
        }
        if (keep) kept.push_back(texture);
    }
    database.textures = std::move(kept);
    database.buildHashMaps();
}

bool ReplacementMap::saveDatabase(std::ostream &stream) {
    try {
        const nlohmann::json value = database;
        // dump builds the whole text before anything reaches the stream, so an exception, such as
        // one for invalid UTF-8, leaves the stream untouched. endl flushes, which lets the fail
        // check below see a write error from the flush.
        stream << value.dump(4) << std::endl;
    } catch (const nlohmann::json::exception &error) {
        fprintf(stderr, "JSON writing error: %s\n", error.what());
        return false;
    }
    return !stream.fail();
}

} // namespace Prism
