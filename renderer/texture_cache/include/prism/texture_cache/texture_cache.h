// GPU textures of the game's TMEM loads, keyed by the 64-bit TMEM hash.
//
// The interpreter queues uploads; the "Prism Texture" thread turns each batch of them into
// textures (the raw TMEM bytes as a one-dimensional texture, decoded into RGBA8 by the
// texture-decode program when asked) with one copy and one decode submission, and enters them
// into the texture map only after the GPU has finished them, so waitForGPUUploads returning
// means every earlier upload can be used. Frame submission evicts textures frames no longer use
// and brackets frames with incrementLock/decrementLock: evicted textures are deleted only when
// the lock count returns to 0.
//
// Replacement textures of loaded packs are loaded on the upload thread (stall and preload
// operations) or by the "Prism Stream" threads (stream and preload), which read files through
// the pack's file system on queues of their own and hand the textures to the upload thread.
//
// Lock order: cacheMutex first, then uploadMutex or streamMutex; no operation takes cacheMutex
// while it holds uploadMutex or streamMutex. The stream threads never take cacheMutex.
//
// A cache built without workers or shader library (the interpreter's CPU tests) starts no
// thread and makes no GPU object: uploads stay in uploadQueue for inspection.
#pragma once

#include "prism/common/math_types.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/texture_cache/texture.h"
#include "prism/texture_cache/texture_files.h"
#include "prism/texture_cache/texture_map.h"

#include <atomic>
#include <deque>
#include <list>
#include <condition_variable>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Prism {

struct TextureCache {
    using Texture = Prism::Texture;

    TextureCache(RenderWorker *directWorker, RenderWorker *copyWorker, uint32_t streamThreadCount, const ShaderLibrary *library);
    ~TextureCache();
    TextureCache(const TextureCache &) = delete;
    TextureCache &operator=(const TextureCache &) = delete;

    // Queues one upload: a decoded texture, raw TMEM (zeroed tile, tlut 0, no decode) or an empty
    // texture (no bytes). A byte count outside 0..4096 is refused with a warning.
    void queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t *bytes, int byteCount, int width, int height, uint32_t tlut,
                            const LoadTile &tile, bool decodeTMEM);
    // Returns when every upload queued before the call is in the texture map.
    void waitForGPUUploads();
    bool useTexture(uint64_t hash, uint64_t frame, uint32_t &slot, float2 &scale, float3 &sizes, bool &replaced, bool &hasMipmaps, bool &halfShift);
    bool useTexture(uint64_t hash, uint64_t frame, uint32_t &slot);
    Texture *getTexture(uint32_t slot);
    bool evict(uint64_t frame, std::vector<uint64_t> &evictedHashes);
    void incrementLock();
    void decrementLock();
    void setReplacementPoolMaxSize(uint64_t bytes);
    void getReplacementPoolStats(uint64_t &used, uint64_t &cached, uint64_t &maximum);
    // Whether a loaded pack replaces the texture of this hash (later packs first).
    bool hasReplacement(uint64_t hash);
    // Optionally drops the queued stream requests, then returns once none is queued and every
    // stream thread is idle.
    void waitForAllStreamThreads(bool clearQueue);
    // Texture packs, loaded only by the developer tools. A load first unloads every pack; it
    // answers false (with the new location list stored) when a location cannot be opened or read.
    bool loadReplacementDirectories(const std::vector<ReplacementDirectory> &directories);
    bool loadReplacementDirectory(const ReplacementDirectory &directory);
    void clearReplacementDirectories();
    // Database edits, possible only while the packs are one folder; each applies at once.
    void setReplacementShift(uint64_t hash, ReplacementShift shift);
    void setReplacementOperation(uint64_t hash, ReplacementOperation operation);
    void setReplacementDefaultShift(ReplacementShift shift);
    void setReplacementDefaultOperation(ReplacementOperation operation);
    // Installs a file of the pack folder as the replacement of the hash; false when the database
    // is not editable or the file lies outside the pack, is missing or cannot be decoded.
    bool addReplacement(uint64_t hash, const std::string &relativePath, ReplacementShift shift);
    void removeUnusedEntriesFromDatabase();
    // Writes "prism.json" of the pack folder safely: the new contents go to ".new", are flushed and
    // renamed over it, the previous file kept as ".old"; false (the old file whole) on any failure.
    bool saveReplacementDatabase();
    // What the developer tools show of the loaded packs.
    struct ReplacementState {
        std::vector<ReplacementDirectory> directories;
        ReplacementConfiguration configuration;
        // Exactly one pack, loaded as a folder: its database can be edited.
        bool singleDirectory = false;
    };
    ReplacementState replacementState();
    // The resolved file of a hash, most recently loaded pack first.
    bool findResolvedPath(uint64_t hash, ReplacementResolvedPath &path);

    void resetStreamPerformanceCounters();
    void addStreamLoadTime(uint64_t microseconds);
    uint64_t getAverageStreamLoadTime();

    // Image files. Each creates the texture and a staging buffer (kept in `staging`, which the
    // caller holds until the GPU has run the list) and records the copies; nothing is submitted.
    // A refused file makes no GPU object; loadTextureFromBytes prints one warning naming it.
    static Texture *loadTextureFromBytes(rhi::RenderDevice *device, rhi::RenderCommandList *list, const std::vector<uint8_t> &bytes,
                                         std::unique_ptr<rhi::RenderBuffer> &staging, const std::string &name);
    static bool setRGBA32(Texture *texture, rhi::RenderDevice *device, rhi::RenderCommandList *list, const uint8_t *pixels, uint64_t byteCount,
                          uint32_t width, uint32_t height, uint32_t rowPitch, std::unique_ptr<rhi::RenderBuffer> &staging, std::string &reason);
    static bool setDDS(Texture *texture, rhi::RenderDevice *device, rhi::RenderCommandList *list, const uint8_t *bytes, uint64_t byteCount,
                       std::unique_ptr<rhi::RenderBuffer> &staging, std::string &reason);
    // Adds the textures of a low-mip cache file for paths textures lacks; total grows by their bytes.
    // A bad file changes neither and answers false.
    static bool setLowMipCache(rhi::RenderDevice *device, rhi::RenderCommandList *list, const uint8_t *bytes, uint64_t byteCount,
                               std::unique_ptr<rhi::RenderBuffer> &staging, std::unordered_map<std::string, LowMipCacheTexture> &textures, uint64_t &total,
                               std::string &reason);
    static TextureFileLimits fileLimits(rhi::RenderDevice *device);

    // The slots as the frame renderer copies them at the start of a frame: read calls back with
    // the map under the cache mutex and must not call the cache.
    template <typename Read> void readTextureMap(Read &&read) {
        std::lock_guard lock(cacheMutex);
        read(static_cast<const TextureMap &>(textureMap));
    }
    // The developer switch that shows the game's own textures in place of the packs'.
    void toggleReplacements();
    bool replacementsEnabled() const { return textureMap.replacementsEnabled.load(); }

  private:
    friend struct TextureCacheProbe;

    struct StreamDescription {
        uint32_t directoryIndex = 0;
        std::string relativePath;
        bool preload = false;
        uint64_t generation = 0;
    };
    struct StreamResult {
        // Null for a file that could not be loaded.
        Texture *texture = nullptr;
        uint32_t directoryIndex = 0;
        std::string relativePath;
        bool preload = false;
        uint64_t generation = 0;
    };
    // One "Prism Stream" thread with its own copy queue.
    struct StreamThread {
        std::unique_ptr<RenderWorker> worker;
        TextureCache *cache = nullptr;
        std::thread thread;
        std::atomic<bool> running = false;
        std::unique_ptr<rhi::RenderBuffer> stagingBuffer;

        explicit StreamThread(TextureCache *cache);
        ~StreamThread();
        void loop();
    };

    const ShaderLibrary *shaderLibrary = nullptr;
    std::vector<TextureUpload> uploadQueue;
    std::vector<ReplacementResolvedPath> pendingResolutions;
    std::vector<StreamResult> streamResults;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> tmemStagingBuffers;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> replacementStagingBuffers;
    std::vector<std::unique_ptr<rhi::RenderDescriptorSet>> decodeDescriptorSets;
    std::mutex uploadMutex;
    std::condition_variable uploadWake;
    std::condition_variable uploadDrained;
    std::thread uploadThread;
    std::atomic<bool> uploadRunning = false;
    std::deque<StreamDescription> streamRequests;
    std::mutex streamMutex;
    std::condition_variable streamWake;
    int32_t busyStreamThreads = 0;
    std::list<std::unique_ptr<StreamThread>> streamThreads;
    std::mutex streamTimeMutex;
    uint64_t streamLoadTimeSum = 0;
    uint64_t streamLoadCount = 0;
    TextureMap textureMap;
    std::mutex cacheMutex;
    RenderWorker *directWorker = nullptr;
    RenderWorker *copyWorker = nullptr;
    std::unique_ptr<rhi::RenderCommandSemaphore> copySemaphore;
    uint32_t lockCount = 0;
    // Pack loads record their low-mip textures on a list of the copy queue and wait for it.
    std::unique_ptr<rhi::RenderCommandList> syncLoadCommandList;
    std::unique_ptr<rhi::RenderCommandFence> syncLoadFence;
    // Advanced by every pack clear (under cacheMutex and uploadMutex): stream requests, their
    // results and the resolutions the upload thread took carry the one they were made under, and
    // the upload thread drops those of packs since unloaded.
    std::atomic<uint64_t> packGeneration = 0;

    // Appends the file that replaces this texture in the latest pack holding it, hashing the TMEM
    // bytes again for packs of older hash versions. Called with cacheMutex held.
    void addResolvedPaths(uint64_t hash, uint32_t width, uint32_t height, uint32_t tlut, const LoadTile &loadTile, const std::vector<uint8_t> &tmemBytes,
                          bool needsDecode, std::vector<ReplacementResolvedPath> &resolvedPaths, uint64_t filterHash);
    // Resolves every texture of the map again (only those whose hash equals filterHash, when not
    // 0) and wakes the upload thread. Called with cacheMutex held.
    void reloadReplacements(bool clearPending, uint64_t filterHash);
    // Stores the changed entry in the pack database and applies its operation and shift to pack
    // 0's resolved path of the hash. Called with cacheMutex held.
    void setReplacementTextureOperationOrShift(uint64_t hash, ReplacementTexture texture);
    // Changes one field of the database entry of hash and applies it; nothing without an
    // editable database or an entry.
    template <typename Change> void editReplacementEntry(uint64_t hash, Change change);

    bool hasDevice() const { return directWorker != nullptr && copyWorker != nullptr && shaderLibrary != nullptr; }
    void uploadThreadLoop();
    // One batch of the upload thread: the first `batch.size()` queued uploads.
    struct ReplacementRecord {
        uint64_t hash = 0;
        Texture *texture = nullptr;
        ReplacementShift shift = ReplacementShift::None;
        bool counted = false;
    };
    // One batch of the upload thread: the first `batch.size()` queued uploads, the resolutions
    // and the finished stream loads taken with them.
    void processBatch(std::vector<TextureUpload> &batch, std::vector<ReplacementResolvedPath> &resolutions, std::vector<StreamResult> &results,
                      uint64_t generation);
    // Under cacheMutex: enters the finished stream loads into the replacement map.
    void acceptStreamResults(std::vector<StreamResult> &results, std::vector<ReplacementResolvedPath> &resolutions,
                             std::vector<rhi::RenderTextureBarrier> &finalBarriers);
    // Under cacheMutex: what each resolution is replaced with now (loading stall and preload files).
    void resolveReplacements(const std::vector<ReplacementResolvedPath> &resolutions, std::vector<ReplacementRecord> &records,
                             std::vector<rhi::RenderTextureBarrier> &finalBarriers);

    uint64_t tmemTextureCounter = 0;
    uint64_t decodedTextureCounter = 0;
};

} // namespace Prism
