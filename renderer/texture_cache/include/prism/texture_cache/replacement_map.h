// Replacement textures of the loaded texture packs: the loaded files keyed by pack and path,
// their reference counts, the pool counters with the eviction of unused textures, and the
// loaded packs, each with its lookup state (resolved paths, requested files, slots waiting for a
// streamed file).
// No lock of its own: the texture cache's cacheMutex guards every call and every field.
#pragma once

#include "prism/texture_cache/file_system.h"
#include "prism/texture_cache/replacement_database.h"
#include "prism/texture_cache/texture.h"

#include <cstdint>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Prism {

// A small stand-in image of a streamed file, shown until the file itself is loaded.
struct LowMipCacheTexture {
    Texture *texture = nullptr;
    // The upload thread has recorded the barrier that makes it readable by shaders.
    bool transitioned = false;
};

// One loaded pack: its location, its files and what was looked up in it. A pack's index in
// ReplacementMap::packs is the directory index its resolved paths, requests and textures carry.
struct ReplacementPack {
    ReplacementDirectory directory;
    // Replaced only while no stream thread reads it; never null in a loaded pack.
    std::unique_ptr<FileSystem> fileSystem;
    // Texture hash (of the pack's hash version) to the file its database gives it.
    std::unordered_map<uint64_t, ReplacementResolvedPath> resolvedPaths;
    uint32_t hashVersion = 0;
    // Files asked of the stream threads and not yet handed back or evicted.
    std::unordered_set<std::string> requestedPaths;
    // The slots waiting for a streamed file, by path and then by texture hash, so a texture
    // resolved again while its file loads waits once.
    std::unordered_map<std::string, std::unordered_map<uint64_t, ReplacementResolvedPath>> pendingStreams;
};

struct ReplacementMap {
    struct MapEntry {
        uint32_t directoryIndex = 0;
        std::string relativePath;
        Texture *texture = nullptr;
        uint32_t references = 0;
        std::list<Texture *>::iterator usageIterator;
    };

    std::unordered_map<uint64_t, MapEntry> entryMap;
    // Reference-counted textures to their entry's key (a key, not a position: inserts rehash).
    std::unordered_map<const Texture *, uint64_t> textureEntryMap;
    std::list<Texture *> unreferencedList;
    std::vector<uint32_t> hashVersions;
    std::unordered_map<std::string, LowMipCacheTexture> lowMipCacheTextures;
    // The loaded packs, later ones first in lookups; all or none of a load request's.
    std::vector<ReplacementPack> packs;
    // The pack locations of the last load request, also when it failed.
    std::vector<ReplacementDirectory> directories;
    uint64_t usedPoolSize = 0;
    uint64_t cachedPoolSize = 0;
    uint64_t maxPoolSize = 0;
    // The pack database, kept (and editable) only while the packs are one plain directory.
    ReplacementDatabase database;
    bool databaseEditable = false;

    ReplacementMap() = default;
    ~ReplacementMap();
    ReplacementMap(const ReplacementMap &) = delete;
    ReplacementMap &operator=(const ReplacementMap &) = delete;

    // The loaded pack of a directory index; null for an index of no loaded pack.
    ReplacementPack *pack(uint32_t directoryIndex) { return directoryIndex < packs.size() ? &packs[directoryIndex] : nullptr; }
    const ReplacementPack *pack(uint32_t directoryIndex) const { return directoryIndex < packs.size() ? &packs[directoryIndex] : nullptr; }

    uint64_t hashFromRelativePath(uint32_t directoryIndex, const std::string &relativePath) const;
    Texture *getFromRelativePath(uint32_t directoryIndex, const std::string &relativePath) const;
    // The caller adds a pack and path only while it has no entry.
    void addLoadedTexture(Texture *texture, uint32_t directoryIndex, const std::string &relativePath, bool referenceCounted);
    // The texture must be a reference-counted texture of this map.
    void incrementReference(Texture *texture);
    void decrementReference(Texture *texture);
    // Trims the pool to its budget; the evicted textures go to evictedTextures for deferred deletion.
    void evict(std::vector<Texture *> &evictedTextures);
    // Drops every loaded texture, the packs and the per-load state; texturesToDelete receives
    // the textures. No stream thread may be reading a pack.
    void clear(std::vector<Texture *> &texturesToDelete);
    // Drops the database entries that name no file: those without a path whose hash pack 0 did not resolve.
    void removeUnusedEntriesFromDatabase();
    // Writes the database as JSON (four-space indent, newline); false on a stream or JSON error.
    bool saveDatabase(std::ostream &stream);
    // Whether the texture is loaded reference-counted (as stream and stall loads are).
    bool isCounted(const Texture *texture) const { return textureEntryMap.count(texture) != 0; }

  private:
    MapEntry &countedEntry(const Texture *texture);
};

} // namespace Prism
