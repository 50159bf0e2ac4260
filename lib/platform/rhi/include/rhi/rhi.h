// Render-hardware interface: the narrow set of GPU calls the renderer makes. Objects are
// created by the device (or a queue) and owned by the caller through std::unique_ptr;
// a backend implements every class (the Vulkan one lives in src/vulkan).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace rhi {

// ---------------------------------------------------------------- enumerations and records

enum class RenderFormat : uint32_t {
    UNKNOWN,
    R8_UINT,
    R8_UNORM,
    R16_UINT,
    R16_UNORM,
    R32_UINT,
    R32_SINT,
    R32_FLOAT,
    R8_SINT,
    R32G32_FLOAT,
    R32G32B32_FLOAT,
    R32G32B32A32_FLOAT,
    R32G32B32A32_UINT,
    R8G8B8A8_UNORM,
    R8G8B8A8_UINT,
    B8G8R8A8_UNORM,
    R16G16B16A16_UNORM,
    R16G16B16A16_FLOAT,
    D32_FLOAT,
    // Formats of image files (texture packs).
    R8G8_UNORM,
    R16G16_UNORM,
    R16G16_FLOAT,
    R16_FLOAT,
    R8G8B8A8_SNORM,
    R16G16B16A16_UINT,
    BC1_UNORM,
    BC1_UNORM_SRGB,
    BC2_UNORM,
    BC2_UNORM_SRGB,
    BC3_UNORM,
    BC3_UNORM_SRGB,
    BC4_UNORM,
    BC4_SNORM,
    BC5_UNORM,
    BC5_SNORM,
    BC6H_UF16,
    BC6H_SF16,
    BC7_UNORM,
    BC7_UNORM_SRGB,
};

// Size of one texel / buffer element of the format in bytes, of one 4x4 block for the
// block-compressed formats (0 for UNKNOWN).
uint32_t RenderFormatSize(RenderFormat format);
// Texels per side of one block: 4 for the block-compressed formats, 1 otherwise.
uint32_t RenderFormatBlockWidth(RenderFormat format);

enum class RenderShaderFormat : uint32_t { UNKNOWN, SPIRV };
enum class RenderCommandListType : uint32_t { DIRECT, COPY };
enum class RenderHeapType : uint32_t { DEFAULT, UPLOAD, READBACK };

namespace RenderBufferFlag {
enum : uint32_t {
    NONE = 0,
    VERTEX = 1u << 0,
    INDEX = 1u << 1,
    STORAGE = 1u << 2,          // structured / byte-address buffers
    CONSTANT = 1u << 3,
    FORMATTED = 1u << 4,        // read through formatted views
    UNORDERED_ACCESS = 1u << 5, // written by shaders (with STORAGE or FORMATTED)
};
}

struct RenderBufferDesc {
    uint64_t size = 0;
    RenderHeapType heapType = RenderHeapType::DEFAULT;
    uint32_t flags = RenderBufferFlag::NONE;
    bool committed = false; // own memory block instead of a share of a pool

    static RenderBufferDesc DefaultBuffer(uint64_t size, uint32_t flags = RenderBufferFlag::NONE) { return {size, RenderHeapType::DEFAULT, flags, false}; }
    static RenderBufferDesc UploadBuffer(uint64_t size, uint32_t flags = RenderBufferFlag::NONE) { return {size, RenderHeapType::UPLOAD, flags, false}; }
    static RenderBufferDesc ReadbackBuffer(uint64_t size, uint32_t flags = RenderBufferFlag::NONE) { return {size, RenderHeapType::READBACK, flags, false}; }
};

enum class RenderTextureDimension : uint32_t { TEXTURE_1D, TEXTURE_2D, TEXTURE_3D };

namespace RenderTextureFlag {
enum : uint32_t {
    NONE = 0,
    RENDER_TARGET = 1u << 0,
    DEPTH_TARGET = 1u << 1,
    UNORDERED_ACCESS = 1u << 2,
};
}

// Sample positions in eighths of a pixel from the pixel's top-left corner.
struct RenderMultisamplingLocation {
    int8_t x = 0;
    int8_t y = 0;
};

struct RenderMultisampling {
    static constexpr uint32_t MaxLocations = 16;
    uint32_t sampleCount = 1;
    RenderMultisamplingLocation sampleLocations[MaxLocations] = {};
    bool sampleLocationsEnabled = false;
};

struct RenderClearValue {
    RenderFormat format = RenderFormat::UNKNOWN;
    float color[4] = {0, 0, 0, 0};
    float depth = 1.0f;
    uint32_t stencil = 0;
};

struct RenderTextureDesc {
    RenderTextureDimension dimension = RenderTextureDimension::TEXTURE_2D;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t mipLevels = 1;
    uint32_t arraySize = 1;
    RenderMultisampling multisampling;
    RenderFormat format = RenderFormat::UNKNOWN;
    uint32_t flags = RenderTextureFlag::NONE;
    const RenderClearValue *optimizedClearValue = nullptr;
    bool committed = false;

    static RenderTextureDesc Texture1D(uint32_t width, uint32_t mipLevels, RenderFormat format, uint32_t flags = RenderTextureFlag::NONE);
    static RenderTextureDesc Texture2D(uint32_t width, uint32_t height, uint32_t mipLevels, RenderFormat format, uint32_t flags = RenderTextureFlag::NONE);
    static RenderTextureDesc ColorTarget(uint32_t width, uint32_t height, RenderFormat format, RenderMultisampling ms = {}, const RenderClearValue *clear = nullptr);
    static RenderTextureDesc DepthTarget(uint32_t width, uint32_t height, RenderFormat format, RenderMultisampling ms = {}, const RenderClearValue *clear = nullptr);
};

enum class RenderTextureViewDimension : uint32_t { TEXTURE_1D, TEXTURE_2D, TEXTURE_3D };

struct RenderTextureViewDesc {
    RenderFormat format = RenderFormat::UNKNOWN;
    RenderTextureViewDimension dimension = RenderTextureViewDimension::TEXTURE_2D;
    uint32_t mipLevels = 0xFFFFFFFFu; // all
    uint32_t arraySize = 0xFFFFFFFFu; // all
};

enum class RenderTextureLayout : uint32_t {
    UNKNOWN,
    GENERAL, // shader read-write (storage image)
    SHADER_READ,
    COLOR_WRITE,
    DEPTH_WRITE,
    DEPTH_READ,
    COPY_SOURCE,
    COPY_DEST,
    RESOLVE_SOURCE,
    RESOLVE_DEST,
    PRESENT,
};

namespace RenderBarrierStage {
enum : uint32_t {
    NONE = 0,
    GRAPHICS = 1u << 0,
    COMPUTE = 1u << 1,
    COPY = 1u << 2,
    HOST = 1u << 3,  // the CPU reading mapped memory after the fence
    GRAPHICS_AND_COMPUTE = GRAPHICS | COMPUTE,
    ALL = GRAPHICS | COMPUTE | COPY,
};
}

// HOST_READ: the CPU reads the buffer through its mapping (readbacks, after a HOST-stage barrier).
enum class RenderBufferAccess : uint32_t { READ, WRITE, HOST_READ };

class RenderBuffer;
class RenderTexture;
class RenderSampler;
class RenderPipelineLayout;
class RenderShader;
class RenderFramebuffer;
class RenderBufferFormattedView;
class RenderTextureView;

struct RenderBufferBarrier {
    RenderBuffer *buffer = nullptr;
    RenderBufferAccess access = RenderBufferAccess::READ;
    static RenderBufferBarrier Read(RenderBuffer *b) { return {b, RenderBufferAccess::READ}; }
    static RenderBufferBarrier Write(RenderBuffer *b) { return {b, RenderBufferAccess::WRITE}; }
    static RenderBufferBarrier HostRead(RenderBuffer *b) { return {b, RenderBufferAccess::HOST_READ}; }
};

struct RenderTextureBarrier {
    RenderTexture *texture = nullptr;
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
};

enum class RenderFilter : uint32_t { NEAREST, LINEAR };
enum class RenderMipmapMode : uint32_t { NEAREST, LINEAR };
enum class RenderTextureAddressMode : uint32_t { WRAP, MIRROR, CLAMP, BORDER, MIRROR_ONCE };
enum class RenderBorderColor : uint32_t { TRANSPARENT_BLACK, OPAQUE_BLACK, OPAQUE_WHITE };
enum class RenderComparisonFunction : uint32_t { NEVER, LESS, EQUAL, LESS_EQUAL, GREATER, NOT_EQUAL, GREATER_EQUAL, ALWAYS };

namespace RenderShaderStageFlag {
enum : uint32_t {
    NONE = 0,
    VERTEX = 1u << 0,
    PIXEL = 1u << 1,
    COMPUTE = 1u << 2,
    ALL = VERTEX | PIXEL | COMPUTE,
};
}

struct RenderSamplerDesc {
    RenderFilter minFilter = RenderFilter::LINEAR;
    RenderFilter magFilter = RenderFilter::LINEAR;
    RenderMipmapMode mipmapMode = RenderMipmapMode::LINEAR;
    RenderTextureAddressMode addressU = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressV = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressW = RenderTextureAddressMode::WRAP;
    float mipLODBias = 0.0f;
    uint32_t maxAnisotropy = 16;
    bool anisotropyEnabled = false;
    bool comparisonEnabled = false;
    RenderComparisonFunction comparisonFunction = RenderComparisonFunction::LESS_EQUAL;
    RenderBorderColor borderColor = RenderBorderColor::OPAQUE_BLACK;
    float minLOD = 0.0f;
    float maxLOD = 3.402823466e+38f;
    uint32_t shaderVisibility = RenderShaderStageFlag::ALL;
};

// Kinds of descriptor ranges; the numbers are fixed because callers store them.
enum class RenderDescriptorRangeType : uint32_t {
    UNKNOWN = 0,
    CONSTANT_BUFFER = 1,
    FORMATTED_BUFFER = 2,
    READ_WRITE_FORMATTED_BUFFER = 3,
    TEXTURE = 4,
    READ_WRITE_TEXTURE = 5,
    SAMPLER = 6,
    STRUCTURED_BUFFER = 7,
    READ_WRITE_STRUCTURED_BUFFER = 8,
    BYTE_ADDRESS_BUFFER = 9,
    READ_WRITE_BYTE_ADDRESS_BUFFER = 10,
    ACCELERATION_STRUCTURE = 11,
};

struct RenderDescriptorRange {
    RenderDescriptorRangeType type = RenderDescriptorRangeType::UNKNOWN;
    uint32_t count = 1;
    uint32_t binding = 0;
    const RenderSampler *immutableSampler = nullptr; // SAMPLER ranges of count 1 only
};

struct RenderDescriptorSetDesc {
    std::vector<RenderDescriptorRange> ranges;
    // The last range may hold fewer descriptors than declared: `boundlessRangeSize` is the
    // count actually allocated (devices without descriptor indexing get a fixed count, see
    // RenderDeviceCapabilities::boundlessRangeFallbackSize).
    bool lastRangeIsBoundless = false;
    uint32_t boundlessRangeSize = 0;
};

struct RenderPushConstantRange {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t stageFlags = RenderShaderStageFlag::NONE;
};

struct RenderPipelineLayoutDesc {
    std::vector<RenderPushConstantRange> pushConstantRanges;
    std::vector<RenderDescriptorSetDesc> descriptorSetDescs;
    bool allowInputLayout = false;
};

struct RenderSpecConstant {
    uint32_t index = 0;
    uint32_t value = 0;
};

struct RenderComputePipelineDesc {
    const RenderPipelineLayout *pipelineLayout = nullptr;
    const RenderShader *computeShader = nullptr;
    uint32_t threadGroupSizeX = 1;
    uint32_t threadGroupSizeY = 1;
    uint32_t threadGroupSizeZ = 1;
    std::vector<RenderSpecConstant> specConstants;
};

enum class RenderPrimitiveTopology : uint32_t { POINT_LIST, LINE_LIST, LINE_STRIP, TRIANGLE_LIST, TRIANGLE_STRIP };
enum class RenderCullMode : uint32_t { NONE, FRONT, BACK };
enum class RenderBlend : uint32_t {
    ZERO, ONE, SRC_COLOR, INV_SRC_COLOR, SRC_ALPHA, INV_SRC_ALPHA, DEST_ALPHA, INV_DEST_ALPHA,
    DEST_COLOR, INV_DEST_COLOR, SRC1_COLOR, INV_SRC1_COLOR, SRC1_ALPHA, INV_SRC1_ALPHA,
};
enum class RenderBlendOperation : uint32_t { ADD, SUBTRACT, REV_SUBTRACT, MIN, MAX };

namespace RenderColorWriteEnable {
enum : uint8_t { RED = 1, GREEN = 2, BLUE = 4, ALPHA = 8, ALL = 15 };
}

struct RenderBlendDesc {
    bool blendEnabled = false;
    RenderBlend srcBlend = RenderBlend::ONE;
    RenderBlend dstBlend = RenderBlend::ZERO;
    RenderBlendOperation blendOp = RenderBlendOperation::ADD;
    RenderBlend srcBlendAlpha = RenderBlend::ONE;
    RenderBlend dstBlendAlpha = RenderBlend::ZERO;
    RenderBlendOperation blendOpAlpha = RenderBlendOperation::ADD;
    uint8_t renderTargetWriteMask = RenderColorWriteEnable::ALL;

    static RenderBlendDesc Copy() { return {}; }
    static RenderBlendDesc AlphaBlend() {
        RenderBlendDesc d;
        d.blendEnabled = true;
        d.srcBlend = RenderBlend::SRC_ALPHA;
        d.dstBlend = RenderBlend::INV_SRC_ALPHA;
        d.srcBlendAlpha = RenderBlend::ONE;
        d.dstBlendAlpha = RenderBlend::INV_SRC_ALPHA;
        return d;
    }
};

enum class RenderInputSlotClassification : uint32_t { PER_VERTEX, PER_INSTANCE };

struct RenderInputSlot {
    uint32_t index = 0;
    uint32_t stride = 0;
    RenderInputSlotClassification classification = RenderInputSlotClassification::PER_VERTEX;
};

struct RenderInputElement {
    const char *semanticName = nullptr;
    uint32_t semanticIndex = 0;
    uint32_t location = 0;
    RenderFormat format = RenderFormat::UNKNOWN;
    uint32_t slotIndex = 0;
    uint32_t alignedByteOffset = 0;
};

struct RenderGraphicsPipelineDesc {
    static constexpr uint32_t MaxRenderTargets = 8;
    const RenderPipelineLayout *pipelineLayout = nullptr;
    const RenderShader *vertexShader = nullptr;
    const RenderShader *pixelShader = nullptr;
    const RenderInputSlot *inputSlots = nullptr;
    uint32_t inputSlotsCount = 0;
    const RenderInputElement *inputElements = nullptr;
    uint32_t inputElementsCount = 0;
    RenderPrimitiveTopology primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    RenderCullMode cullMode = RenderCullMode::NONE;
    bool frontFaceClockwise = false;
    bool depthClipEnabled = true;
    bool depthEnabled = false;
    bool depthWriteEnabled = false;
    RenderComparisonFunction depthFunction = RenderComparisonFunction::LESS;
    RenderFormat depthTargetFormat = RenderFormat::UNKNOWN;
    RenderFormat renderTargetFormat[MaxRenderTargets] = {};
    RenderBlendDesc renderTargetBlend[MaxRenderTargets] = {};
    uint32_t renderTargetCount = 0;
    RenderMultisampling multisampling;
    std::vector<RenderSpecConstant> specConstants;
};

// Views of a buffer used as vertex / index input.
struct RenderBufferReference {
    const RenderBuffer *ref = nullptr;
    uint64_t offset = 0;
};
struct RenderVertexBufferView {
    RenderBufferReference buffer;
    uint32_t size = 0;
};
struct RenderIndexBufferView {
    RenderBufferReference buffer;
    uint32_t size = 0;
    RenderFormat format = RenderFormat::R32_UINT;
};

struct RenderViewport {
    float x = 0, y = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
};
struct RenderRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct RenderFramebufferDesc {
    std::vector<const RenderTexture *> colorAttachments;
    const RenderTexture *depthAttachment = nullptr;
};

struct RenderBox {
    uint32_t left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 1;
};

// A buffer region laid out as rows of a texture, for buffer <-> texture copies.
struct RenderTextureCopyLocation {
    const RenderTexture *texture = nullptr;
    const RenderBuffer *buffer = nullptr;
    uint64_t bufferOffset = 0;
    uint32_t bufferRowWidth = 0; // texels per row in the buffer (0 = the copy's width)
    uint32_t mipLevel = 0;
};

// ---------------------------------------------------------------- capabilities

struct RenderInterfaceCapabilities {
    RenderShaderFormat shaderFormat = RenderShaderFormat::UNKNOWN;
};

struct RenderDeviceCapabilities {
    bool sampleLocations = false;       // custom sample positions
    bool raytracing = false;            // acceleration structures
    bool descriptorIndexing = false;    // variable-count, partially-bound texture arrays
    bool presentWait = false;
    bool displayTiming = false;
    bool preferHDR = false;             // largest device-local heap above 512 MiB
    bool dualSourceBlending = false;
    bool depthClamp = false;
    uint32_t maxSampledImagesPerStage = 0;
    // Descriptors a boundless range gets on a device without descriptor indexing.
    uint32_t boundlessRangeFallbackSize = 0;
    uint64_t timestampPeriodNs = 1;
    // Largest width or height of a 2D texture.
    uint32_t maxTextureSize = 4096;
    // The block-compressed formats can be sampled (and are enabled on the device).
    bool textureCompressionBC = false;
};

struct RenderDeviceDescription {
    std::string name;
    uint32_t vendorId = 0;
    uint64_t driverVersion = 0;
    uint64_t dedicatedVideoMemory = 0;
};

// ---------------------------------------------------------------- objects

class RenderBufferFormattedView {
  public:
    virtual ~RenderBufferFormattedView() = default;
};

struct RenderRange {
    uint64_t begin = 0;
    uint64_t end = 0;
};

class RenderBuffer {
  public:
    virtual ~RenderBuffer() = default;
    // Host-visible buffers only. `readRange` is what the CPU will read, `writtenRange` what it
    // wrote; null means the whole buffer.
    virtual void *map(uint32_t subresource = 0, const RenderRange *readRange = nullptr) = 0;
    virtual void unmap(uint32_t subresource = 0, const RenderRange *writtenRange = nullptr) = 0;
    virtual std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) = 0;
    virtual uint64_t getSize() const = 0;
};

class RenderTextureView {
  public:
    virtual ~RenderTextureView() = default;
};

class RenderTexture {
  public:
    virtual ~RenderTexture() = default;
    virtual std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc &desc) = 0;
    virtual void setName(const std::string &name) = 0;
    virtual const RenderTextureDesc &getDesc() const = 0;
    // Layout the texture is in after every barrier recorded so far.
    virtual RenderTextureLayout getLayout() const = 0;
};

class RenderSampler {
  public:
    virtual ~RenderSampler() = default;
};

class RenderShader {
  public:
    virtual ~RenderShader() = default;
};

class RenderPipelineLayout {
  public:
    virtual ~RenderPipelineLayout() = default;
};

class RenderPipeline {
  public:
    virtual ~RenderPipeline() = default;
};

class RenderFramebuffer {
  public:
    virtual ~RenderFramebuffer() = default;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
};

class RenderDescriptorSet {
  public:
    virtual ~RenderDescriptorSet() = default;
    // `descriptorIndex` counts descriptors across the ranges in order (a range of count n
    // takes n indices). Buffers are bound whole unless `bufferSize` is given; structured
    // buffers take their element stride in `structuredByteStride` (informational).
    virtual void setBuffer(uint32_t descriptorIndex, const RenderBuffer *buffer, uint64_t bufferSize = 0,
                           uint32_t structuredByteStride = 0, const RenderBufferFormattedView *formattedView = nullptr) = 0;
    virtual void setTexture(uint32_t descriptorIndex, const RenderTexture *texture, RenderTextureLayout textureLayout,
                            const RenderTextureView *textureView = nullptr) = 0;
    virtual void setSampler(uint32_t descriptorIndex, const RenderSampler *sampler) = 0;
};

class RenderQueryPool {
  public:
    virtual ~RenderQueryPool() = default;
    virtual void queryResults() = 0;
    // Timestamps in nanoseconds, valid after queryResults.
    virtual const uint64_t *getResults() const = 0;
    virtual uint32_t getCount() const = 0;
};

class RenderCommandFence {
  public:
    virtual ~RenderCommandFence() = default;
};

class RenderCommandSemaphore {
  public:
    virtual ~RenderCommandSemaphore() = default;
};

class RenderCommandList {
  public:
    virtual ~RenderCommandList() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual bool isOpen() const = 0;
    virtual void barriers(uint32_t stages, const RenderBufferBarrier *bufferBarriers, uint32_t bufferBarriersCount,
                          const RenderTextureBarrier *textureBarriers, uint32_t textureBarriersCount) = 0;
    void barriers(uint32_t stages, const RenderBufferBarrier &b) { barriers(stages, &b, 1, nullptr, 0); }
    void barriers(uint32_t stages, const RenderTextureBarrier &t) { barriers(stages, nullptr, 0, &t, 1); }
    void barriers(uint32_t stages, const std::vector<RenderBufferBarrier> &b) { barriers(stages, b.data(), uint32_t(b.size()), nullptr, 0); }
    void barriers(uint32_t stages, const std::vector<RenderTextureBarrier> &t) { barriers(stages, nullptr, 0, t.data(), uint32_t(t.size())); }
    virtual void setPipeline(const RenderPipeline *pipeline) = 0;
    virtual void setGraphicsPipelineLayout(const RenderPipelineLayout *layout) = 0;
    virtual void setComputePipelineLayout(const RenderPipelineLayout *layout) = 0;
    // Whole push-constant range `rangeIndex` of the bound layout, unless offset/size narrow it.
    virtual void setGraphicsPushConstants(uint32_t rangeIndex, const void *data, uint32_t offset = 0, uint32_t size = 0) = 0;
    virtual void setComputePushConstants(uint32_t rangeIndex, const void *data, uint32_t offset = 0, uint32_t size = 0) = 0;
    virtual void setGraphicsDescriptorSet(RenderDescriptorSet *descriptorSet, uint32_t setIndex) = 0;
    virtual void setComputeDescriptorSet(RenderDescriptorSet *descriptorSet, uint32_t setIndex) = 0;
    virtual void setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView *views, uint32_t viewCount, const RenderInputSlot *inputSlots) = 0;
    virtual void setIndexBuffer(const RenderIndexBufferView *view) = 0;
    virtual void setViewports(const RenderViewport *viewports, uint32_t count) = 0;
    void setViewports(const RenderViewport &v) { setViewports(&v, 1); }
    virtual void setScissors(const RenderRect *scissorRects, uint32_t count) = 0;
    void setScissors(const RenderRect &r) { setScissors(&r, 1); }
    virtual void setFramebuffer(const RenderFramebuffer *framebuffer) = 0;
    virtual void drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertexLocation, uint32_t startInstanceLocation) = 0;
    virtual void drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndexLocation, int32_t baseVertexLocation, uint32_t startInstanceLocation) = 0;
    virtual void dispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ) = 0;
    virtual void clearColor(uint32_t attachmentIndex, const float color[4], const RenderRect *clearRects = nullptr, uint32_t clearRectsCount = 0) = 0;
    virtual void clearDepthStencil(bool clearDepth, bool clearStencil, float depthValue, uint32_t stencilValue, const RenderRect *clearRects = nullptr, uint32_t clearRectsCount = 0) = 0;
    virtual void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer, uint64_t size) = 0;
    virtual void copyBuffer(const RenderBuffer *dstBuffer, const RenderBuffer *srcBuffer) = 0;
    // Texture <-> buffer copies of a box (the texture must be in COPY_SOURCE / COPY_DEST).
    virtual void copyTextureToBuffer(const RenderTextureCopyLocation &dst, const RenderBox &srcBox) = 0;
    virtual void copyBufferToTexture(const RenderTextureCopyLocation &dst, const RenderBox &dstBox) = 0;
    virtual void resolveTexture(const RenderTexture *dstTexture, const RenderTexture *srcTexture) = 0;
    virtual void resolveTextureRegion(const RenderTexture *dstTexture, uint32_t dstX, uint32_t dstY, const RenderTexture *srcTexture, const RenderRect *srcRect) = 0;
    virtual void resetQueryPool(const RenderQueryPool *queryPool, uint32_t queryFirstIndex, uint32_t queryCount) = 0;
    virtual void writeTimestamp(const RenderQueryPool *queryPool, uint32_t queryIndex) = 0;
};

class RenderSwapChain;

struct RenderWindow {
    SDL_Window *window = nullptr;
};

// What became of a submission or of a wait for its fence.
enum class RenderCommandStatus {
    SUCCESS,
    REFUSED,      // not submitted: more lists or semaphores than a submission takes, or nothing to wait for
    FAILED,       // the device refused the work; the fence will not be signalled
    DEVICE_LOST,  // the device is gone: nothing more can be done with it
};

// The most command lists, wait or signal semaphores one submission or presentation takes.
inline constexpr uint32_t RenderMaxSubmissionCount = 16;

class RenderCommandQueue {
  public:
    virtual ~RenderCommandQueue() = default;
    virtual std::unique_ptr<RenderCommandList> createCommandList(RenderCommandListType type) = 0;
    virtual std::unique_ptr<RenderSwapChain> createSwapChain(RenderWindow renderWindow, uint32_t textureCount, RenderFormat format, uint32_t maxFrameLatency) = 0;
    // Submissions from every queue of a device are serialised (some devices have one queue).
    virtual RenderCommandStatus executeCommandLists(const RenderCommandList **commandLists, uint32_t commandListCount,
                                                    RenderCommandSemaphore **waitSemaphores = nullptr, uint32_t waitSemaphoreCount = 0,
                                                    RenderCommandSemaphore **signalSemaphores = nullptr, uint32_t signalSemaphoreCount = 0,
                                                    RenderCommandFence *signalFence = nullptr) = 0;
    RenderCommandStatus executeCommandLists(const RenderCommandList *commandList, RenderCommandFence *signalFence = nullptr) {
        return executeCommandLists(&commandList, 1, nullptr, 0, nullptr, 0, signalFence);
    }
    // Returns when the work that signals the fence has finished; the fence is then reusable. A
    // fence no successful submission is to signal returns REFUSED at once instead of waiting.
    virtual RenderCommandStatus waitForCommandFence(RenderCommandFence *fence) = 0;
};

class RenderSwapChain {
  public:
    virtual ~RenderSwapChain() = default;
    virtual bool present(uint32_t textureIndex, RenderCommandSemaphore **waitSemaphores, uint32_t waitSemaphoreCount) = 0;
    virtual void wait() = 0;
    virtual bool resize() = 0;
    virtual bool needsResize() const = 0;
    virtual void setVsyncEnabled(bool vsyncEnabled) = 0;
    virtual bool isVsyncEnabled() const = 0;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
    virtual RenderTexture *getTexture(uint32_t textureIndex) = 0;
    virtual uint32_t getTextureCount() const = 0;
    virtual bool acquireTexture(RenderCommandSemaphore *signalSemaphore, uint32_t *textureIndex) = 0;
    virtual RenderWindow getWindow() const = 0;
    virtual bool isEmpty() const = 0;
    virtual uint32_t getRefreshRate() const = 0;
};

class RenderDevice {
  public:
    virtual ~RenderDevice() = default;
    virtual std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) = 0;
    virtual std::unique_ptr<RenderCommandFence> createCommandFence() = 0;
    virtual std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() = 0;
    virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc &desc) = 0;
    virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc &desc) = 0;
    virtual std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc &desc) = 0;
    virtual std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc &desc) = 0;
    virtual std::unique_ptr<RenderShader> createShader(const void *data, uint64_t size, const char *entryPointName, RenderShaderFormat format) = 0;
    virtual std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc &desc) = 0;
    virtual std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc &desc) = 0;
    virtual std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc &desc) = 0;
    virtual std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc &desc) = 0;
    virtual std::unique_ptr<RenderQueryPool> createQueryPool(uint32_t queryCount) = 0;
    virtual const RenderDeviceCapabilities &getCapabilities() const = 0;
    virtual const RenderDeviceDescription &getDescription() const = 0;
    // Bit mask of the sample counts (bit value = count) usable with both formats.
    virtual uint32_t getSampleCountsSupported(RenderFormat colorFormat, RenderFormat depthFormat) const = 0;
    // Waits until the device has finished all submitted work.
    virtual void waitIdle() const = 0;
};

class RenderInterface {
  public:
    virtual ~RenderInterface() = default;
    // Empty name: any compatible device. Null when none fits.
    virtual std::unique_ptr<RenderDevice> createDevice(const std::string &preferredDeviceName = {}) = 0;
    virtual const RenderInterfaceCapabilities &getCapabilities() const = 0;
};

// Options a program or a test sets before the interface exists.
struct RenderInterfaceOptions {
    // Enables the Khronos validation layer and a debug messenger. Messages go to
    // `messageCallback` (severity warning or error), else to stderr.
    bool validation = false;
    // With validation: the layer also checks synchronisation (hazards between commands and
    // between submissions). Several times slower; for tests that record whole frames.
    bool synchronisationValidation = false;
    std::function<void(const char *message)> messageCallback;
};

// Null on failure (no loader, no instance, or a window without Vulkan surface support).
// Without a window the interface is headless (no swap chains).
std::unique_ptr<RenderInterface> CreateVulkanInterface(SDL_Window *window, const RenderInterfaceOptions &options = {});

} // namespace rhi
