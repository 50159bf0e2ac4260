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
// Lock order: cacheMutex before uploadMutex; neither is taken while the other order holds.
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
#include <condition_variable>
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

    const ShaderLibrary *shaderLibrary = nullptr;
    std::vector<TextureUpload> uploadQueue;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> tmemStagingBuffers;
    std::vector<std::unique_ptr<rhi::RenderDescriptorSet>> decodeDescriptorSets;
    std::mutex uploadMutex;
    std::condition_variable uploadWake;
    std::condition_variable uploadDrained;
    std::thread uploadThread;
    std::atomic<bool> uploadRunning = false;
    TextureMap textureMap;
    std::mutex cacheMutex;
    RenderWorker *directWorker = nullptr;
    RenderWorker *copyWorker = nullptr;
    std::unique_ptr<rhi::RenderCommandSemaphore> copySemaphore;
    uint32_t lockCount = 0;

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

  private:
    bool hasDevice() const { return directWorker != nullptr && copyWorker != nullptr && shaderLibrary != nullptr; }
    void uploadThreadLoop();
    // One batch of the upload thread: the first `batch.size()` queued uploads.
    void processBatch(std::vector<TextureUpload> &batch);

    uint64_t tmemTextureCounter = 0;
    uint64_t decodedTextureCounter = 0;
};

} // namespace Prism
