// Texture cache as the interpreter and the frame-buffer operations meet it.
//
// Stand-in: raw TMEM uploads (not decoded) become GPU textures of their bytes at once, so a
// reinterpretation can bind one as its palette; decoding uploads and empty textures are
// recorded with their parameters; replacements exist only for hashes registered with
// addReplacement. The decoding thread, the per-frame texture map, eviction and the replacement
// streams replace it.
#pragma once

#include "prism/common/load_records.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "rhi/rhi.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace Prism {

struct TextureCache {
    struct Upload {
        uint64_t hash = 0;
        uint64_t creationFrame = 0;
        int width = 0;
        int height = 0;
        uint32_t tlut = 0;
        LoadTile tile;
        bool decodeTMEM = false;
        std::vector<uint8_t> bytes;
    };
    struct Texture {
        uint64_t hash = 0;
        uint64_t lastUsedFrame = 0;
        std::unique_ptr<rhi::RenderTexture> texture; // raw uploads only
        std::unique_ptr<rhi::RenderTextureView> view;
    };

    TextureCache(RenderWorker *directWorker, RenderWorker *copyWorker, uint32_t streamThreadCount, const ShaderLibrary *library);
    ~TextureCache();

    void setReplacementPoolMaxSize(uint64_t bytes);
    void queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t *bytes, int byteCount, int width, int height, uint32_t tlut,
                            const LoadTile &tile, bool decodeTMEM);
    bool hasReplacement(uint64_t hash);
    void addReplacement(uint64_t hash);
    bool useTexture(uint64_t hash, uint64_t frame, uint32_t &index);
    const Texture *getTexture(uint32_t index);
    // Uploads happen when queued: nothing to wait for.
    void waitForGPUUploads() {}
    // Nothing is evicted: empties the list and answers false.
    bool evict(uint64_t submissionId, std::vector<uint64_t> &evictedHashes);

    // Every upload in the order queued (tests and the developer tools read them).
    std::vector<Upload> uploads;

private:
    std::mutex mutex;
    RenderWorker *directWorker = nullptr;
    uint64_t replacementPoolMaxSize = 0;
    std::set<uint64_t> replacements;
    std::vector<Texture> textures;
    std::unordered_map<uint64_t, uint32_t> textureIndices;
};

} // namespace Prism
