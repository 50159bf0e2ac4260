// The texture cache's test seam: what tests and benchmarks read or arrange of its private state,
// each under the lock that guards it. Nothing outside tests and benchmarks includes it.
#pragma once

#include "prism/texture_cache/texture_cache.h"

#include <mutex>
#include <string>
#include <vector>

namespace Prism {

struct TextureCacheProbe {
    // The cache mutex: map() and packs() are read and changed only while it is held.
    static std::unique_lock<std::mutex> lock(TextureCache &cache) { return std::unique_lock(cache.cacheMutex); }
    static TextureMap &map(TextureCache &cache) { return cache.textureMap; }
    // The replacement textures and the loaded packs.
    static ReplacementMap &replacements(TextureCache &cache) { return cache.textureMap.replacementMap; }

    // A cache without device keeps what was queued for upload.
    static const std::vector<TextureUpload> &uploads(const TextureCache &cache) { return cache.uploadQueue; }

    // Queues a stream load as a pack load does; the caller has put the path in the pack's
    // requested paths.
    static void requestStream(TextureCache &cache, uint32_t pack, const std::string &path, bool preload) {
        {
            std::lock_guard lock(cache.streamMutex);
            cache.streamRequests.push_back({pack, path, preload});
        }
        cache.streamWake.notify_all();
    }
    static bool streamRequestsEmpty(TextureCache &cache) {
        std::lock_guard lock(cache.streamMutex);
        return cache.streamRequests.empty();
    }
    static uint64_t streamLoadCount(TextureCache &cache) {
        std::lock_guard lock(cache.streamTimeMutex);
        return cache.streamLoadCount;
    }

    // Resolves the textures again, as a pack edit does.
    static void reloadReplacements(TextureCache &cache, bool clearPending, uint64_t filterHash) {
        std::lock_guard lock(cache.cacheMutex);
        cache.reloadReplacements(clearPending, filterHash);
    }
    // The files the loaded packs replace the texture with, as an upload resolves them.
    static void addResolvedPaths(TextureCache &cache, uint64_t hash, uint32_t width, uint32_t height, uint32_t tlut, const LoadTile &loadTile,
                                 const std::vector<uint8_t> &tmemBytes, bool needsDecode, std::vector<ReplacementResolvedPath> &resolvedPaths,
                                 uint64_t filterHash) {
        std::lock_guard lock(cache.cacheMutex);
        cache.addResolvedPaths(hash, width, height, tlut, loadTile, tmemBytes, needsDecode, resolvedPaths, filterHash);
    }
};

} // namespace Prism
