// The framebuffer renderer: turns the framebuffer pairs of one workload into GPU commands. One
// frame runs updateTextureCache, resetFramebuffers, addFramebuffer per pair and createGPUTiles,
// endFramebuffers, recordSetup, recordFramebuffer per entry, waitForUploaders, advanceFrame.
// Each instance is driven by one thread at a time.
//
// It reads each frame through its frame input (pairs, calls and buffers).
#pragma once

#include "prism/common/fixed_rect.h"
#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/descriptor_sets.h"
#include "prism/gpu/render_target_manager.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_description.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/shader_records.h"
#include "prism_math/matrix.h"
#include "rhi/rhi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Prism {

class FrameInput;
struct DrawBuffers;
struct OutputBuffers;
struct DrawCallTile;
struct Texture;
struct FramebufferManager;
struct TextureCache;
class RasterShaderCache;
struct RSPProcessor;
struct VertexProcessor;

struct RasterScene {
    std::vector<uint32_t> instructionIndices;
};

struct RasterInstruction {
    enum class Kind : uint32_t { None = 0, IndexedDraw = 2, TriangleDraw = 3, RectangleDraw = 4, Clear = 5, VertexTestZ = 6 };
    static constexpr uint8_t TestZIndices = 1, PostBlendNoise = 2, NegativeNoise = 4;

    Kind kind = Kind::None;
    ShaderDescription shaderDesc;
    const rhi::RenderPipeline *pipeline = nullptr;
    rhi::RenderRect clearRect;
    float clearColor[4] = {0, 0, 0, 0};
    RSPVertexTestZCB vertexTestZ;
    pmath::float2 screenScale{1.0f, 1.0f};
    pmath::float2 screenOffset{0.0f, 0.0f};
    rhi::RenderRect scissor;
    uint32_t start = 0;
    uint32_t triangleCount = 0;
    uint8_t flags = 0;
};

// Pixel rectangle of a quarter-pixel rectangle at a scale, with the horizontal distance from
// each origin multiplied by `aspect` and origins blended towards the centre by 1 - originWeight.
rhi::RenderRect convertFixedRect(const FixedRect &rect, pmath::float2 scale, int32_t width, float aspect, float originWeight, int32_t misalignment,
                                 uint16_t leftOrigin, uint16_t rightOrigin);
rhi::RenderViewport convertViewportRect(const FixedRect &rect, pmath::float2 scale, int32_t width, float aspect, float originWeight, float misalignment,
                                        uint16_t leftOrigin, uint16_t rightOrigin);

// Set 0 of the vertex depth test.
struct RSPVertexTestZDescriptorSet : rhi::RenderDescriptorSetBase {
    uint32_t screenPos = 0, srcFaceIndices = 0, dstFaceIndices = 0;
    explicit RSPVertexTestZDescriptorSet(rhi::RenderDevice *device);
};

class FramebufferRenderer {
  public:
    struct DrawParams {
        RenderWorker *worker = nullptr;
        RenderFramebufferStorage *fbStorage = nullptr;
        const FrameInput *input = nullptr;
        uint32_t fbPairIndex = 0;
        uint32_t fbWidth = 0;
        uint32_t fbHeight = 0;
        uint32_t targetWidth = 0;
        uint32_t targetHeight = 0;
        RasterShaderCache *rasterShaderCache = nullptr;
        pmath::float2 resolutionScale{1.0f, 1.0f};
        float aspectRatioSource = 1.0f;
        float aspectRatioTarget = 1.0f;
        float extAspectPercentage = 0.0f;
        float horizontalMisalignment = 0.0f;
        bool passThrough = false;
        uint64_t workloadId = 0;
        float deltaTime = 0.0f;
        bool ubershadersOnly = false;
        bool postBlendNoise = false;
        bool postBlendNoiseNegative = false;
        uint32_t maxDrawCalls = 0xFFFFFFFFu;
    };

    struct Framebuffer {
        std::unique_ptr<rhi::RenderBuffer> paramsBuffer;
        std::unique_ptr<FramebufferRendererDescriptorFramebufferSet> depthReadSet;
        std::unique_ptr<FramebufferRendererDescriptorFramebufferSet> depthWriteSet;
        RenderFramebufferStorage *fbStorage = nullptr;
        // Scenes kept allocated between frames; sceneOrder names those recorded this frame.
        std::vector<RasterScene> scenes;
        std::vector<uint32_t> sceneOrder;
        rhi::RenderViewport viewport;
    };

    struct DynamicTextureView {
        rhi::RenderTexture *texture = nullptr;
        uint32_t index = 0;
        rhi::RenderTextureView *view = nullptr;
    };

    std::vector<uint32_t> textureVersions;
    std::vector<Texture *> textures;
    std::vector<Texture *> replacementTextures;
    std::vector<uint32_t> freeTextureIndices;
    uint32_t nextTextureIndex = 0;
    uint32_t textureMapVersion = 0;
    bool replacementsEnabled = false;
    std::vector<RasterInstruction> instructions;
    std::vector<RenderIndices> renderIndices;
    std::vector<DynamicTextureView> dynamicTextureViews;
    std::vector<rhi::RenderTextureBarrier> tileCopyBarriers;
    std::unique_ptr<BufferUploader> bufferUploader;
    rhi::RenderInputSlot inputSlots[3];
    rhi::RenderVertexBufferView rspVertexViews[3];
    rhi::RenderVertexBufferView rectVertexViews[3];
    rhi::RenderIndexBufferView faceIndexView;
    rhi::RenderBuffer *testZIndexBuffer = nullptr;
    // What the vertex depth-test pass reads besides the depth target.
    rhi::RenderBuffer *testZScreenPositions = nullptr;
    rhi::RenderIndexBufferView testZIndexView;
    BufferPair renderIndicesBuffer;
    BufferPair frameParamsBuffer;
    // What a binding of the common set names until an upload has made its buffer: the shaders
    // use every binding, so none may be left unwritten (a frame without texture tiles has no tile
    // buffer).
    std::unique_ptr<rhi::RenderBuffer> placeholderBuffer;
    const rhi::RenderPipelineLayout *rasterPipelineLayout = nullptr;
    const rhi::RenderPipeline *postBlendDitherNoiseAddPipeline = nullptr;
    const rhi::RenderPipeline *postBlendDitherNoiseSubPipeline = nullptr;
    const rhi::RenderPipeline *postBlendDitherNoiseSubNegativePipeline = nullptr;
    std::unique_ptr<FramebufferRendererDescriptorCommonSet> commonSet;
    // gTextures (2D) and gTMEM (1D TMEM images): one set each, since the two arrays differ in kind.
    std::unique_ptr<FramebufferRendererDescriptorTextureSet> textureSet;
    std::unique_ptr<FramebufferRendererDescriptorTextureSet> tmemSet;
    std::unique_ptr<rhi::RenderTexture> dummyColorTarget, dummyDepthTarget;
    std::unique_ptr<rhi::RenderTextureView> dummyColorTargetView, dummyDepthTargetView;
    bool dummyColorTargetReady = false, dummyDepthTargetReady = false;
    // What slots without a texture sample (a device without descriptor indexing binds every slot).
    std::unique_ptr<rhi::RenderTexture> dummySampledTexture, dummyTMEMTexture;
    std::unique_ptr<rhi::RenderTextureView> dummyTMEMTextureView;
    bool dummySampledReady = false;
    std::vector<uint32_t> boundTextureVersions;
    uint32_t boundTextureMapVersion = 0;
    bool boundReplacementsEnabled = false;
    std::unique_ptr<RSPVertexTestZDescriptorSet> vertexTestZSet;
    FrameParams frameParams;
    const ShaderLibrary *shaderLibrary = nullptr;
    std::vector<Framebuffer> framebuffers;
    uint32_t framebufferCount = 0;
    std::vector<BufferUploader *> setupUploaders;
    // Slots past the set's capacity that tiles asked for this frame (they sample the dummy).
    uint32_t overflowedSlots = 0;

    FramebufferRenderer(RenderWorker *worker, const ShaderLibrary *shaderLibrary);
    ~FramebufferRenderer();
    FramebufferRenderer(const FramebufferRenderer &) = delete;
    FramebufferRenderer &operator=(const FramebufferRenderer &) = delete;

    void resetFramebuffers(RenderWorker *worker, bool viewUbershaders, float ditherNoiseStrength, const rhi::RenderMultisampling &multisampling);
    void updateTextureCache(TextureCache *textureCache);
    uint32_t getDestinationIndex();
    void updateShaderDescriptorSet(RenderWorker *worker, DrawBuffers *drawBuffers, OutputBuffers *outputBuffers);
    void updateRSPVertexTestZSet(RenderWorker *worker, DrawBuffers *drawBuffers, OutputBuffers *outputBuffers);
    void recordSetup(RenderWorker *worker, const std::vector<BufferUploader *> &uploaders, RSPProcessor *rspProcessor, VertexProcessor *vertexProcessor,
                     OutputBuffers *outputBuffers);
    void waitForUploaders();
    void advanceFrame() { frameParams.frameCount++; }
    // Drops the dummy targets; the next resetFramebuffers makes them with the new sample count.
    void updateMultisampling();

    void addFramebuffer(const DrawParams &params);
    void createGPUTiles(const DrawCallTile *tiles, uint32_t count, GPUTile *out, const FramebufferManager *framebufferManager,
                        TextureCache *textureCache, uint64_t workloadId);
    void endFramebuffers(RenderWorker *worker, DrawBuffers *drawBuffers, OutputBuffers *outputBuffers);

    void recordFramebuffer(RenderWorker *worker, uint32_t index);
    void submitRasterScene(RenderWorker *worker, const Framebuffer &entry, RenderFramebufferStorage *storage, const RasterScene &scene,
                           bool &depthRead);

    // Slots the texture sets hold on this device (the shaders' array length).
    uint32_t textureSlotCapacity() const { return textureSet ? textureSet->capacity : 0; }

  private:
    void bindRasterState(rhi::RenderCommandList *list, const Framebuffer &entry, RenderFramebufferStorage *storage, bool depthRead);
    void setDepthRead(rhi::RenderCommandList *list, const Framebuffer &entry, RenderFramebufferStorage *storage, bool read, bool &depthRead);
    void bindSlot(uint32_t slot, Texture *texture, Texture *replacement);
    void bindDummySlot(uint32_t slot);
    // Makes the texture sets hold `needed` slots where the device allows; a rebuilt set samples
    // the dummy everywhere until the slots are bound again.
    bool ensureTextureSets(uint32_t needed);
    std::vector<rhi::RenderTextureBarrier> framebufferBarriers;
    std::vector<BufferUploader::Upload> uploads;
    rhi::RenderDevice *device = nullptr;
};

} // namespace Prism
