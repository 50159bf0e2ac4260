// Texture packs of the texture cache: loading and unloading them, resolving the textures of the
// map against them, and the database edits of a pack folder with its safe saving.
#include "prism/texture_cache/texture_cache.h"

#include "prism/texture_cache/file_system_zip.h"
#include "prism/texture_cache/replacement_paths.h"

#include <recomp/file_backup.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace Prism {

namespace {

namespace fs = std::filesystem;

// A database with hashVersion 5 is accepted; one with 6 is skipped and makes a folder pack
// read-only for this session.
constexpr uint32_t NewestHashVersion = 5;

void packWarning(const ReplacementDirectory &directory, const char *what) {
    fprintf(stderr, "[WARN] [TEZO/Prism] Texture pack %s: %s\n", directory.path.c_str(), what);
}

enum class DatabaseRead { Read, Absent, Unreadable };

// Reads the pack's database; a folder pack saved while it was interrupted may only have the
// previous file, which also stands in for a database that is there but cannot be read (a read
// error, no permission, above the size cap). Unreadable: some file was there and nothing could
// be read, or the database itself could not: a save would replace what the user still has.
DatabaseRead readDatabaseBytes(const ReplacementDirectory &directory, const FileSystem &fileSystem, std::vector<uint8_t> &bytes, std::string &name) {
    const std::string previous = ReplacementDatabaseFilename + ".old";
    bool unreadable = false;
    for (const std::string &candidate : {ReplacementDatabaseFilename, previous}) {
        // A missing candidate is no error: if only the ".old" file exists and loads, the result is
        // Read and the pack stays editable.
        if (!fileSystem.exists(candidate)) continue;
        if (fileSystem.load(candidate, bytes)) {
            name = candidate;
            // If the main file fails to load but ".old" loads, bytes and name are filled and the
            // result is still Unreadable: the pack can be shown from the older data but not
            // edited.
            return unreadable ? DatabaseRead::Unreadable : DatabaseRead::Read;
        }
        packWarning(directory, ("the database " + candidate + " cannot be read").c_str());
        unreadable = true;
    }
    return unreadable ? DatabaseRead::Unreadable : DatabaseRead::Absent;
}

} // namespace

bool TextureCache::loadReplacementDirectory(const ReplacementDirectory &directory) { return loadReplacementDirectories({directory}); }

// Works in stages: open every file system, read and resolve each database, upload the low mip
// caches, then move the packs into the map and queue work for the other threads. The packs stay in
// a local vector until the walk has succeeded, so a failure leaves the map without packs.
bool TextureCache::loadReplacementDirectories(const std::vector<ReplacementDirectory> &directories) {
    // This call locks cacheMutex itself, so it has to finish before the lock below is taken.
    clearReplacementDirectories();
    std::unique_lock lock(cacheMutex);
    ReplacementMap &map = textureMap.replacementMap;
    map.directories = directories;

    const size_t count = directories.size();
    std::vector<ReplacementPack> packs(count);
    bool folderPack = false;
    for (size_t i = 0; i < count; i++) {
        const ReplacementDirectory &directory = directories[i];
        packs[i].directory = directory;
        // The error_code overload does not throw; a path that is missing or cannot be queried ends
        // in the last branch and fails the load.
        std::error_code error;
        const fs::file_status status = fs::status(directory.path, error);
        if (!error && fs::is_regular_file(status)) {
            packs[i].fileSystem = FileSystemZip::create(directory.path, directory.zipBasePath);
            if (!packs[i].fileSystem) {
                fprintf(stderr, "Failed to load file system as a pack for replacements.\n");
                packWarning(directory, "not loaded");
                return false;
            }
        } else if (!error && fs::is_directory(status)) {
            packs[i].fileSystem = std::make_unique<FileSystemDirectory>(directory.path);
            // Editing needs exactly one pack and that pack must be a folder; a zip or a stack of
            // several packs is never editable.
            folderPack = count == 1;
        } else {
            fprintf(stderr, "Failed to identify what type of filesystem the path is.\n");
            packWarning(directory, "not loaded");
            return false;
        }
    }

    std::set<uint32_t> versions;
    // The recorded copies read from these buffers, so they are kept until the fence wait further
    // down has returned.
    std::vector<std::unique_ptr<rhi::RenderBuffer>> uploadBuffers;
    uint64_t lowMipBytes = 0;
    // A folder pack is editable only with a database that was read (or none at all): a refused
    // file must not be overwritten by a save.
    bool editable = folderPack;
    ReplacementDatabase editableDatabase;
    // Without a device or the synchronous command list, databases are still read and resolved;
    // only the low mip caches are left out.
    const bool recording = hasDevice() && syncLoadCommandList && syncLoadFence;
    if (recording) syncLoadCommandList->begin();
    // Declared outside the try so that the catch can name the pack being read when the walk
    // failed.
    size_t current = count;
    try {
        std::vector<uint8_t> bytes;
        // Walks from the last pack to the first: three packs give 2, 1, 0. The test comes before
        // the decrement, so an empty list runs no pass; current wraps after the final test and is
        // not read again.
        while (current-- > 0) {
            const ReplacementDirectory &directory = directories[current];
            std::string name;
            ReplacementPack &pack = packs[current];
            const FileSystem &fileSystem = *pack.fileSystem;
            const DatabaseRead read = readDatabaseBytes(directory, fileSystem, bytes, name);
            if (read == DatabaseRead::Unreadable) editable = false;
            // bytes is reused between packs and may still hold another pack's data, so a filled
            // name is what tells that this pack delivered a database.
            if (!name.empty()) {
                ReplacementDatabase database;
                bool usable = true;
                try {
                    // Malformed JSON is caught here for each pack, so a broken database costs only
                    // its own pack. Exceptions of other kinds reach the outer catch and end the
                    // whole load.
                    from_json(nlohmann::json::parse(bytes.begin(), bytes.end()), database);
                } catch (const nlohmann::json::exception &error) {
                    fprintf(stderr, "JSON parsing error: %s\n", error.what());
                    packWarning(directory, ("the database " + name + " is not used").c_str());
                    usable = false;
                }
                if (usable && database.configuration.hashVersion > NewestHashVersion) usable = false;
                if (usable) {
                    // Also collects the paths of Preload entries in requestedPaths, which become
                    // stream requests once the packs are in the map.
                    database.resolvePaths(&fileSystem, uint32_t(current), pack.resolvedPaths, false, nullptr, &pack.requestedPaths);
                    pack.hashVersion = database.configuration.hashVersion;
                    versions.insert(database.configuration.hashVersion);
                    // folderPack means there is a single pack, so nothing is overwritten. The move
                    // must come last, because the resolving and the version above still read the
                    // database.
                    if (folderPack) editableDatabase = std::move(database);
                } else {
                    editable = false;
                }
            }
            // A size of 0 skips the cache without a warning. A cache that loads but is refused
            // only gives a warning, and the pack is used without it.
            if (recording && fileSystem.getSize(ReplacementLowMipCacheFilename) != 0 && fileSystem.load(ReplacementLowMipCacheFilename, bytes)) {
                uploadBuffers.emplace_back();
                std::string reason;
                if (!setLowMipCache(copyWorker->device, syncLoadCommandList.get(), bytes.data(), bytes.size(), uploadBuffers.back(),
                                    map.lowMipCacheTextures, lowMipBytes, reason)) {
                    fprintf(stderr, "Failed to load low mip cache.\n");
                    packWarning(directory, (std::string(ReplacementLowMipCacheFilename) + ": " + reason).c_str());
                }
            }
        }
    } catch (const std::exception &error) {
        // A walk that failed midway: nothing of this load stays, and no database of another
        // pack is left editable.
        if (recording) syncLoadCommandList->end();
        // The command list was closed but not submitted, so the GPU does not use these textures
        // and they can be deleted directly.
        for (auto &[path, lowMip] : map.lowMipCacheTextures) delete lowMip.texture;
        map.lowMipCacheTextures.clear();
        map.database = ReplacementDatabase();
        map.databaseEditable = false;
        fprintf(stderr, "[WARN] [TEZO/Prism] Texture pack %s could not be read: %s\n", directories[current].path.c_str(), error.what());
        return false;
    }
    if (recording) {
        syncLoadCommandList->end();
        if (!map.lowMipCacheTextures.empty()) {
            copyWorker->commandQueue->executeCommandLists(syncLoadCommandList.get(), syncLoadFence.get());
            copyWorker->commandQueue->waitForCommandFence(syncLoadFence.get());
            // Low mip textures count as used and as cached but are not in the unreferenced list,
            // so evict cannot free them and they reduce the room left for streamed textures.
            map.usedPoolSize += lowMipBytes;
            map.cachedPoolSize += lowMipBytes;
        }
        uploadBuffers.clear();
    }

    // The set makes the list sorted and free of duplicates: packs with versions 5, 3 and 5 give 3,
    // 5.
    map.hashVersions.assign(versions.begin(), versions.end());
    map.packs = std::move(packs);
    map.databaseEditable = editable;
    // An editable folder without a database file starts from an empty one, which a later save
    // writes out.
    map.database = editable ? std::move(editableDatabase) : ReplacementDatabase();

    if (!streamThreads.empty()) {
        bool queued = false;
        {
            std::lock_guard streamLock(streamMutex);
            for (uint32_t i = 0; i < count; i++) {
                for (const std::string &path : map.packs[i].requestedPaths) {
                    // Each request carries the current packGeneration, so its result can be
                    // matched to the packs it was made for.
                    streamRequests.push_back({i, path, true, packGeneration});
                    queued = true;
                }
            }
        }
        if (queued) {
            streamWake.notify_all();
            // Waiting with cacheMutex held works only because stream threads do not take that
            // mutex. The wait comes before reloadReplacements so that preload files are handled
            // before the slots are resolved again.
            waitForAllStreamThreads(false);
        }
    }
    reloadReplacements(true, 0);
    return true;
}

// The order matters: drain the stream threads, raise the generation and drop finished work, drain
// again, and only then destroy the packs with their file systems.
void TextureCache::clearReplacementDirectories() {
    waitForAllStreamThreads(true);
    resetStreamPerformanceCounters();
    std::lock_guard lock(cacheMutex);
    {
        // Finished loads and resolutions taken before this point belong to the packs going now.
        std::lock_guard uploadLock(uploadMutex);
        // A load requested under generation 7 that ends after this step still carries 7 while the
        // cache is at 8, which marks it as stale.
        packGeneration++;
        // Results in this queue have not been handed to the map yet, so map.clear would not reach
        // their textures.
        for (StreamResult &result : streamResults) delete result.texture;
        streamResults.clear();
        pendingResolutions.clear();
    }
    // The upload thread may have queued requests since the first wait; none may still read a file
    // system when it goes. Stream threads never take cacheMutex.
    waitForAllStreamThreads(true);
    ReplacementMap &map = textureMap.replacementMap;
    textureMap.clearReplacements();
    // The textures go to pendingDeletions rather than being deleted here, which leaves the moment
    // of deletion to the texture map.
    map.clear(textureMap.pendingDeletions);
    map.database = ReplacementDatabase();
}

// Queues a new resolution for the textures in occupied slots and wakes the upload thread. It locks
// uploadMutex but not cacheMutex: callers here already hold cacheMutex and must not hold
// uploadMutex.
void TextureCache::reloadReplacements(bool clearPending, uint64_t filterHash) {
    {
        std::lock_guard lock(uploadMutex);
        if (clearPending) pendingResolutions.clear();
        for (uint32_t slot = 0; slot < textureMap.textures.size(); slot++) {
            const Texture *texture = textureMap.textures[slot];
            if (texture == nullptr) continue;
            addResolvedPaths(textureMap.slotHashes[slot], texture->width, texture->height, texture->tlut, texture->loadTile, texture->tmemBytes,
                             texture->needsDecode, pendingResolutions, filterHash);
        }
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    uploadWake.notify_all();
}

// Does no locking and no check for editability; editReplacementEntry does both before calling it.
void TextureCache::setReplacementTextureOperationOrShift(uint64_t hash, ReplacementTexture texture) {
    ReplacementMap &map = textureMap.replacementMap;
    map.database.addReplacement(texture);
    if (map.packs.empty()) return;
    const auto found = map.packs[0].resolvedPaths.find(hash);
    // A hash the pack did not resolve changes only the database; there is no shown replacement to
    // refresh.
    if (found == map.packs[0].resolvedPaths.end()) return;
    ReplacementResolvedPath &resolved = found->second;
    // The entry's own values are kept beside the resolved ones below, because an entry set to Auto
    // can resolve to something else.
    resolved.databaseOperation = texture.operation;
    resolved.databaseShift = texture.shift;
    resolved.operation = map.database.resolveOperation(resolved.relativePath, texture.operation);
    resolved.shift = map.database.resolveShift(resolved.relativePath, texture.shift);
    reloadReplacements(false, hash);
}

// Does the read, change and write-back of one entry under a single hold of cacheMutex, so two
// edits cannot lose each other's values. The change callback runs with the mutex held and must not
// call back into methods that lock it.
template <typename Change> void TextureCache::editReplacementEntry(uint64_t hash, Change change) {
    std::lock_guard lock(cacheMutex);
    ReplacementMap &map = textureMap.replacementMap;
    if (!map.databaseEditable) return;
    ReplacementTexture texture = map.database.getReplacement(hash);
    // An empty prism hash means the database has no entry for this hash; it is ignored rather than
    // added.
    if (texture.hashes.prism.empty()) return;
    change(texture);
    setReplacementTextureOperationOrShift(hash, texture);
}

void TextureCache::setReplacementShift(uint64_t hash, ReplacementShift shift) {
    editReplacementEntry(hash, [&](ReplacementTexture &texture) { texture.shift = shift; });
}

void TextureCache::setReplacementOperation(uint64_t hash, ReplacementOperation operation) {
    editReplacementEntry(hash, [&](ReplacementTexture &texture) { texture.operation = operation; });
}

void TextureCache::setReplacementDefaultShift(ReplacementShift shift) {
    std::lock_guard lock(cacheMutex);
    ReplacementMap &map = textureMap.replacementMap;
    if (!map.databaseEditable || map.packs.empty()) return;
    map.database.configuration.defaultShift = shift;
    // A new default can affect many entries, so the whole first pack is resolved again, and the
    // reload passes 0 where single edits pass their hash.
    map.database.resolveShifts(map.packs[0].resolvedPaths);
    reloadReplacements(false, 0);
}

void TextureCache::setReplacementDefaultOperation(ReplacementOperation operation) {
    std::lock_guard lock(cacheMutex);
    ReplacementMap &map = textureMap.replacementMap;
    if (!map.databaseEditable || map.packs.empty()) return;
    map.database.configuration.defaultOperation = operation;
    map.database.resolveOperations(map.packs[0].resolvedPaths);
    reloadReplacements(false, 0);
}

TextureCache::ReplacementState TextureCache::replacementState() {
    std::lock_guard lock(cacheMutex);
    const ReplacementMap &map = textureMap.replacementMap;
    ReplacementState state;
    state.directories = map.directories;
    state.configuration = map.database.configuration;
    // True only for one folder pack whose database may be saved; a single zip gives false.
    state.singleDirectory = map.packs.size() == 1 && map.databaseEditable;
    return state;
}

bool TextureCache::findResolvedPath(uint64_t hash, ReplacementResolvedPath &path) {
    std::lock_guard lock(cacheMutex);
    const ReplacementMap &map = textureMap.replacementMap;
    // Searched from the last pack to the first, so a later pack overrides an earlier one: if packs
    // 0 and 2 both have the hash, the one from 2 is returned. path is left untouched when nothing
    // matches.
    for (auto it = map.packs.rbegin(); it != map.packs.rend(); ++it) {
        const auto found = it->resolvedPaths.find(hash);
        if (found != it->resolvedPaths.end()) {
            path = found->second;
            return true;
        }
    }
    return false;
}

bool TextureCache::addReplacement(uint64_t hash, const std::string &relativePath, ReplacementShift shift) {
    // Both waits come before the lock, so that loads in progress can finish first and the lookup
    // below can find their texture instead of loading the file a second time.
    waitForAllStreamThreads(false);
    waitForGPUUploads();
    std::lock_guard lock(cacheMutex);
    ReplacementMap &map = textureMap.replacementMap;
    // An editable database implies exactly one pack, which is why index 0 is used for the pack,
    // its directory and the lookup key below.
    if (!map.databaseEditable || map.packs.empty() || !hasDevice() || !syncLoadCommandList || !syncLoadFence)
        return false;
    const std::optional<std::string> normalized = packRelativePath(relativePath);
    if (!normalized) {
        fprintf(stderr, "[WARN] [TEZO/Prism] Texture pack %s, file %s: The texture must be relative to the current texture pack's directory.\n",
                map.directories[0].path.c_str(), relativePath.c_str());
        return false;
    }
    // Read under the '/' form too: the tools may hand over '\' separators, which name no folder here.
    const FileSystem &fileSystem = *map.packs[0].fileSystem;
    std::vector<uint8_t> bytes;
    // An empty or unreadable file ends the call here, before the database or the resolved paths
    // have changed.
    if (fileSystem.getSize(*normalized) == 0 || !fileSystem.load(*normalized, bytes)) return false;

    Texture *texture = map.getFromRelativePath(0, *normalized);
    const bool isNew = texture == nullptr;
    if (isNew) {
        std::unique_ptr<rhi::RenderBuffer> uploadBuffer;
        syncLoadCommandList->begin();
        texture = loadTextureFromBytes(copyWorker->device, syncLoadCommandList.get(), bytes, uploadBuffer, *normalized);
        // Closed before the null check, so a failed load does not leave the command list open for
        // the next user.
        syncLoadCommandList->end();
        if (texture == nullptr) return false;
        copyWorker->commandQueue->executeCommandLists(syncLoadCommandList.get(), syncLoadFence.get());
        // uploadBuffer is freed at the end of this block, so the GPU copy must be finished by
        // then.
        copyWorker->commandQueue->waitForCommandFence(syncLoadFence.get());
    }

    ReplacementTexture entry;
    // The entry stores the path without its extension while the resolved path keeps it:
    // "hud/a.dds" is saved as "hud/a", and resolvePaths tries the known extensions again on the
    // next load.
    entry.path = ReplacementDatabase::removeKnownExtension(*normalized);
    entry.hashes.prism = ReplacementDatabase::hashToString(hash);
    entry.operation = ReplacementOperation::Auto;
    entry.shift = shift;
    map.database.addReplacement(entry);
    // Overwrites an earlier resolution of the same hash, so adding a replacement twice leaves the
    // last one in force.
    ReplacementResolvedPath &resolved = map.packs[0].resolvedPaths[hash];
    resolved.directoryIndex = 0;
    resolved.hash = hash;
    resolved.relativePath = *normalized;
    resolved.operation = map.database.resolveOperation(entry.path, entry.operation);
    resolved.shift = map.database.resolveShift(entry.path, entry.shift);
    resolved.databaseOperation = ReplacementOperation::Auto;
    resolved.databaseShift = shift;
    {
        // The result and the entry waiting for it are added under one hold of the mutex, so the
        // result cannot be taken from the queue between the two.
        std::lock_guard uploadLock(uploadMutex);
        if (isNew) {
            // Counted like a streamed file whatever its operation: one counted flag, which every
            // slot showing it takes, so it is never evicted while shown.
            streamResults.push_back({texture, 0, *normalized, false, packGeneration});
            map.packs[0].pendingStreams[*normalized][hash] = resolved;
        } else {
            // The texture is already in the map, so only this hash has to be resolved again.
            pendingResolutions.push_back(resolved);
        }
    }
    uploadWake.notify_all();
    return true;
}

void TextureCache::removeUnusedEntriesFromDatabase() {
    std::lock_guard lock(cacheMutex);
    if (textureMap.replacementMap.databaseEditable) textureMap.replacementMap.removeUnusedEntriesFromDatabase();
}

bool TextureCache::saveReplacementDatabase() {
    std::lock_guard lock(cacheMutex);
    ReplacementMap &map = textureMap.replacementMap;
    if (!map.databaseEditable || map.directories.empty()) return false;
    std::ostringstream text;
    // The JSON is built in memory first, so a conversion error returns before the file on disk is
    // touched.
    if (!map.saveDatabase(text)) return false;
    const std::string contents = text.str();
    const fs::path file = map.directories[0].path / ReplacementDatabaseFilename;
    // The ".old" suffix must stay the same as in readDatabaseBytes, which falls back to that file
    // when the main one is missing or unreadable.
    if (!recomp::write_file_with_backup(file, std::span(reinterpret_cast<const uint8_t *>(contents.data()), contents.size()), ".new", ".old")) {
        fprintf(stderr, "[WARN] [TEZO/Prism] Texture pack %s: %s could not be saved (%s); the previous file stays.\n", map.directories[0].path.c_str(),
                ReplacementDatabaseFilename.c_str(), strerror(errno));
        return false;
    }
    return true;
}

} // namespace Prism
