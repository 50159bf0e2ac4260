// Which guest-memory ranges are frame buffers and what happened to them: lookups for texture
// loads, the TMEM word ranges loaded from them, CPU writes noticed by hashing, write
// timestamps, and the textures of the tile copies and reinterpretations that serve draws
// sampling them (their ids come from the frame state's TileCopyIds).
// Not locked: the frame state's manager lives on the Gfx Thread, the shared one is used under
// the shared resources' locks.
#pragma once

#include "prism/gpu/framebuffer.h"
#include "prism/gpu/framebuffer_change.h"
#include "prism/gpu/framebuffer_operation.h"
#include "prism/gpu/render_target_manager.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/texture_cache/texture_cache.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace Prism {

struct ReinterpretDescriptorSet {
    std::unique_ptr<rhi::RenderDescriptorSet> set;
    bool paletteBound = false;
};

struct FramebufferManager {
    struct RegionTMEM {
        uint32_t tmemStart = 0;
        uint32_t tmemEnd = 0;
        FramebufferTile tile;
        uint64_t tileCopyId = 0;
        bool pending = false;
    };
    using RegionIterator = std::list<RegionTMEM>::iterator;

    struct CheckResult {
        uint64_t tileCopyId = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t lineWidth = 0;
        uint8_t siz = 0;
        uint8_t fmt = 0;
        bool reinterpret = false;
        bool pending = false;
    };

    struct TileCopy {
        uint64_t id = 0;
        std::unique_ptr<rhi::RenderTexture> texture;
        uint32_t textureWidth = 0, textureHeight = 0;
        uint32_t address = 0;
        uint32_t left = 0, top = 0;
        uint32_t width = 0, height = 0;
        // The recycle count when an operation last named it: the least recent go first.
        uint64_t lastUse = 0;
        bool ulScaleS = false, ulScaleT = false;
        pmath::uint2 texelShift;
        pmath::uint2 texelMask;
        pmath::uint2 ditherOffset;
        uint32_t ditherPattern = 0;
        float sampleScale = 1.0f;
        bool colorTargetResized = false, depthTargetResized = false;
        bool textureCreated = false;
        bool skipped = false;
        std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
    };

    struct CopyRecord {
        rhi::RenderTexture *source = nullptr;
        rhi::RenderTexture *destination = nullptr;
        rhi::RenderFramebuffer *framebuffer = nullptr;
        rhi::RenderDescriptorSet *descriptorSet = nullptr;
        float left = 0, top = 0, width = 0, height = 0;
    };
    struct CommandListCopies {
        std::vector<CopyRecord> records;
        std::vector<RenderTarget *> targets; // in first-use order, each once
    };
    // The reinterpretation program's push constants (its FbReinterpretCB block, field for field).
    struct ReinterpretConstants {
        pmath::uint2 resolution;
        float sampleScale = 1.0f;
        uint32_t srcSiz = 0, srcFmt = 0, dstSiz = 0, dstFmt = 0, tlutFormat = 0, ditherPattern = 0, ditherRandomSeed = 0;
        pmath::uint2 ditherOffset;
        uint32_t usesHDR = 0;
    };
    struct ReinterpretRecord {
        rhi::RenderTexture *source = nullptr;
        rhi::RenderTexture *destination = nullptr;
        ReinterpretConstants constants;
        rhi::RenderDescriptorSet *descriptorSet = nullptr;
    };
    struct CommandListReinterpretations {
        std::vector<ReinterpretRecord> records;
    };
    struct CommandListDiscards {
        std::vector<rhi::RenderTexture *> textures;
    };

    // Bounds the tile copies kept at resolution scales other than 1, where ids seldom fit the
    // textures made for them.
    static constexpr size_t ScaledTileCopyLimit = 64;

    std::unordered_map<uint32_t, Framebuffer> framebuffers;
    std::map<uint64_t, TileCopy> tileCopies;
    std::unique_ptr<rhi::RenderTexture> dummyTLUTTexture;
    std::unique_ptr<rhi::RenderTextureView> dummyTLUTView;
    std::vector<ReinterpretDescriptorSet> reinterpretDescriptorSets;
    uint32_t reinterpretDescriptorSetsUsed = 0;
    std::list<RegionTMEM> regionsTMEM;
    FramebufferChangePool changePool;
    uint64_t recycleCount = 0;
    uint64_t writeTimestamp = 0;
    // Ids of tile copies named by operations not yet recorded; never evicted.
    std::set<uint64_t> tileCopiesInFlight;
    pmath::float2 lastResolutionScale{1.0f, 1.0f};

    // Batch lists of the recording thread.
    CommandListCopies cmdListCopies;
    CommandListReinterpretations cmdListReinterpretations;
    CommandListDiscards cmdListDiscards;
    std::vector<rhi::RenderTextureBarrier> beforeDiscardBarriers, tileCopyBeforeBarriers, tileCopyAfterBarriers;

    FramebufferManager() = default;
    ~FramebufferManager();
    FramebufferManager(const FramebufferManager &) = delete;
    FramebufferManager &operator=(const FramebufferManager &) = delete;

    // Tracking.
    Framebuffer &get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height);
    Framebuffer *find(uint32_t address) const;
    Framebuffer *findMostRecentContaining(uint32_t start, uint32_t end);
    bool makeFramebufferTile(Framebuffer *fb, uint32_t address, uint32_t endAddress, uint32_t lineWidth, uint32_t rows, FramebufferTile &out,
                             bool upperHalf) const;
    void insertRegionsTMEM(uint32_t address, uint32_t tmemStart, uint32_t tmemWords, uint32_t tmemMask, bool upperHalfToo, bool pending,
                           std::vector<RegionIterator> *out);
    void discardRegionsTMEM(uint32_t tmemStart, uint32_t tmemWords, uint32_t tmemMask);
    void synchronizeRegionsTMEM();
    CheckResult checkRegionsTMEM(uint32_t tmemStart, uint32_t tmemEnd, uint32_t lineWidth, uint8_t siz, uint8_t fmt, uint16_t,
                                 bool checkPalette, uint8_t palette) const;
    uint64_t nextWriteTimestamp() { return ++writeTimestamp; }
    void storeRAM(FramebufferStorage &storage, const RDRAMView &rdram, uint32_t pairIndex);
    void checkRAM(const RDRAMView &rdram, std::vector<Framebuffer *> &changed, bool updateHashes);
    void uploadRAM(RenderWorker *worker, Framebuffer **list, size_t count, FramebufferChangePool &pool, const RDRAMView &rdram,
                   bool allowDiscards, std::vector<FramebufferOperation> &operations, std::vector<uint32_t> &discards,
                   const ShaderLibrary *library);
    void resetTracking();
    void hashTracking(const RDRAMView &rdram);
    void changeRAM(Framebuffer *written, uint32_t start, uint32_t end);
    void performDiscards(const std::vector<uint32_t> &addresses);
    // XXH3 of a frame buffer's guest bytes, the range widened to whole words inside guest memory.
    static uint64_t hashRAM(const Framebuffer &fb, const RDRAMView &rdram);

    // Tile copies and reinterpretations.
    // The copy an operation names, marked as used since the last recycle.
    TileCopy &useTileCopy(uint64_t id);
    // What the recorded operations used is drawn and waited for: the change pool is reused and,
    // at resolution scales other than 1, the least recently used copies beyond the limit go.
    void recycle();
    void destroyAllTileCopies();
    void resetOperations() { reinterpretDescriptorSetsUsed = 0; }
    void setupOperations(RenderWorker *worker, const std::vector<FramebufferOperation> &operations, pmath::float2 resolutionScale,
                         RenderTargetManager &targetManager, std::set<RenderTarget *> &resizedTargets);
    void recordOperations(RenderWorker *worker, const FramebufferChangePool *pool, const FramebufferStorage *storage, const ShaderLibrary *library,
                          TextureCache *textureCache, const std::vector<FramebufferOperation> &operations, RenderTargetManager &targetManager,
                          pmath::float2 resolutionScale, uint32_t pairIndex, uint64_t textureFrame);
    void performOperations(RenderWorker *worker, const FramebufferChangePool *pool, const FramebufferStorage *storage, const ShaderLibrary *library,
                           TextureCache *textureCache, const std::vector<FramebufferOperation> &operations, RenderTargetManager &targetManager,
                           pmath::float2 resolutionScale, uint32_t pairIndex, uint64_t textureFrame, std::set<RenderTarget *> *resizedTargets);
    void writeChanges(RenderWorker *worker, const FramebufferChangePool &pool, const FramebufferOperation &operation,
                      RenderTargetManager &targetManager, const ShaderLibrary *library);

private:
    void createTileCopySetup(RenderWorker *worker, const FramebufferOperation &operation, pmath::float2 scale, RenderTargetManager &targets,
                             std::set<RenderTarget *> &resizedTargets);
    void reinterpretTileSetup(RenderWorker *worker, const FramebufferOperation &operation);
    void createTileCopyRecord(RenderWorker *worker, const FramebufferOperation &operation, const FramebufferStorage *storage,
                              RenderTargetManager &targets, uint32_t pairIndex, const ShaderLibrary *library);
    void reinterpretTileRecord(RenderWorker *worker, const FramebufferOperation &operation, TextureCache *textureCache, uint64_t textureFrame,
                               const ShaderLibrary *library);
    void ensureTexture(RenderWorker *worker, TileCopy &copy, bool usesHDR);
    void evictScaledTileCopies();
    bool tileCopiesUseHDR = false;
};

} // namespace Prism
