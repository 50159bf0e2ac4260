// Vulkan implementation of the render-hardware interface.
#pragma once

#include "rhi/rhi.h"
#include "vulkan_descriptor_set.h"
#include "vulkan_memory.h"

#include <vulkan/vulkan.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace rhi::vulkan {

// Declares the Vulkan classes behind the render layer's abstract types: the interface holds the
// instance, the device hangs on it, and buffers, textures, pipelines and command lists hang on the
// device. Wrappers refer to each other by plain pointers, so whatever is pointed to has to outlive
// the object that points at it. Constructors cannot return an error; several classes therefore
// start with null handles and offer valid(), while the interface and the device have a separate
// initialize() that answers with a bool. Work is recorded into a command list and submitted
// through a command queue, and the layout stored in each texture carries the image state from one
// barrier to the next.
class VulkanInterface;
class VulkanDevice;
class VulkanPipelineLayout;

// The overload is picked by the argument's type, so formats, layouts and comparisons share one
// name. The layout overload serves both ends of an image barrier: the tracked old layout and the
// requested new one.
VkFormat toVk(RenderFormat format);
VkImageLayout toVk(RenderTextureLayout layout);
VkSampleCountFlagBits toVkSamples(uint32_t count);
VkCompareOp toVk(RenderComparisonFunction f);
VkShaderStageFlags toVkStages(uint32_t flags);
bool isDepthFormat(RenderFormat format);

// Stores a view that was made beforehand; the constructor makes no Vulkan call and so cannot fail.
class VulkanBufferFormattedView : public RenderBufferFormattedView {
  public:
    VulkanBufferFormattedView(VulkanDevice *device, VkBufferView view) : device(device), view(view) {}
    ~VulkanBufferFormattedView() override;
    VulkanDevice *device;
    VkBufferView view;
};

class VulkanBuffer : public RenderBuffer {
  public:
    VulkanBuffer(VulkanDevice *device, const RenderBufferDesc &desc);
    ~VulkanBuffer() override;
    void *map(uint32_t subresource, const RenderRange *readRange) override;
    void unmap(uint32_t subresource, const RenderRange *writtenRange) override;
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) override;
    // The size asked for in the description, not the size of the memory behind it, which Vulkan
    // may round up. copyBuffer() takes the smaller of two such sizes as its byte count.
    uint64_t getSize() const override { return desc.size; }
    // The constructor has no return value, so a null handle is the sign that no buffer exists.
    bool valid() const { return buffer != VK_NULL_HANDLE; }

    VulkanDevice *device;
    RenderBufferDesc desc;
    VkBuffer buffer = VK_NULL_HANDLE;
    MemoryAllocation allocation;
};

class VulkanTextureView : public RenderTextureView {
  public:
    VulkanTextureView(VulkanDevice *device, VkImageView view) : device(device), view(view) {}
    ~VulkanTextureView() override;
    VulkanDevice *device;
    VkImageView view;
};

// An image together with its default view and its current layout. The layout is tracked on the CPU
// while commands are recorded, not read back from the GPU, so a layout change made outside
// barriers() has to leave the image in the layout stored here.
class VulkanTexture : public RenderTexture {
  public:
    VulkanTexture(VulkanDevice *device, const RenderTextureDesc &desc);
    // Wraps an image owned elsewhere (swap chain).
    VulkanTexture(VulkanDevice *device, VkImage image, const RenderTextureDesc &desc);
    ~VulkanTexture() override;
    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc &desc) override;
    void setName(const std::string &name) override;
    const RenderTextureDesc &getDesc() const override { return desc; }
    RenderTextureLayout getLayout() const override { return layout; }
    // Both handles count: an image without its default view could not be attached, because
    // rendering binds the view and not the image.
    bool valid() const { return image != VK_NULL_HANDLE && defaultView != VK_NULL_HANDLE; }
    // The aspect goes into barriers and buffer copies, so colour and depth images can share that
    // code.
    VkImageAspectFlags aspect() const;
    VkImageView makeView(const RenderTextureViewDesc &viewDesc) const;

    VulkanDevice *device;
    RenderTextureDesc desc;
    VkImage image = VK_NULL_HANDLE;
    // The view that a command list attaches when this texture is a colour or depth target of the
    // bound framebuffer.
    VkImageView defaultView = VK_NULL_HANDLE;
    MemoryAllocation allocation;
    bool ownsImage = true;
    // Unique for the run, so an image made again at the same address is told apart.
    const uint64_t serial = nextSerial++;
    // Atomic, so textures made on different threads still get different serials, and inline, so
    // all source files share one counter. It starts at 1, which leaves 0 free to mean no texture.
    static inline std::atomic<uint64_t> nextSerial{1};
    // Layout after every barrier recorded so far (the order of recording is the order of submission).
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
};

class VulkanSampler : public RenderSampler {
  public:
    VulkanSampler(VulkanDevice *device, const RenderSamplerDesc &desc);
    ~VulkanSampler() override;
    VulkanDevice *device;
    VkSampler sampler = VK_NULL_HANDLE;
};

class VulkanShader : public RenderShader {
  public:
    VulkanShader(VulkanDevice *device, const void *data, uint64_t size, const char *entryPointName);
    ~VulkanShader() override;
    VulkanDevice *device;
    VkShaderModule module = VK_NULL_HANDLE;
    std::string entryPointName;
};

class VulkanPipelineLayout : public RenderPipelineLayout {
  public:
    VulkanPipelineLayout(VulkanDevice *device, const RenderPipelineLayoutDesc &desc);
    ~VulkanPipelineLayout() override;
    bool valid() const { return layout != VK_NULL_HANDLE; }
    VulkanDevice *device;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    // Kept beside the pipeline layout as handles of their own: destroying a VkPipelineLayout does
    // not destroy the set layouts it was made from.
    std::vector<VkDescriptorSetLayout> setLayouts;
    // Kept after creation because a command list looks up a range by index to find its shader
    // stages and base offset. The order here is therefore the numbering that callers use as
    // rangeIndex.
    std::vector<VkPushConstantRange> pushConstantRanges;
};

class VulkanPipeline : public RenderPipeline {
  public:
    VulkanPipeline(VulkanDevice *device, const RenderComputePipelineDesc &desc);
    VulkanPipeline(VulkanDevice *device, const RenderGraphicsPipelineDesc &desc);
    ~VulkanPipeline() override;
    bool valid() const { return pipeline != VK_NULL_HANDLE; }
    VulkanDevice *device;
    VkPipeline pipeline = VK_NULL_HANDLE;
    // setPipeline() passes this on to vkCmdBindPipeline, which lets one call bind both kinds. The
    // default fits graphics, so a compute pipeline has to carry VK_PIPELINE_BIND_POINT_COMPUTE
    // here.
    VkPipelineBindPoint bindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
};

// A list of targets and a size, with no VkFramebuffer behind it, since dynamic rendering takes the
// image views at recording time. The textures are borrowed: they must stay alive as long as a
// command list may still begin rendering on them.
class VulkanFramebuffer : public RenderFramebuffer {
  public:
    VulkanFramebuffer(const RenderFramebufferDesc &desc);
    uint32_t getWidth() const override { return width; }
    uint32_t getHeight() const override { return height; }
    std::vector<const VulkanTexture *> colors;
    // Null means there is no depth target; rendering then begins without a depth attachment and
    // depth clears do nothing.
    const VulkanTexture *depth = nullptr;
    uint32_t width = 0, height = 0;
    bool valid = false;
};

class VulkanQueryPool : public RenderQueryPool {
  public:
    VulkanQueryPool(VulkanDevice *device, uint32_t queryCount);
    ~VulkanQueryPool() override;
    void queryResults() override;
    // Reads the copy in host memory and makes no Vulkan call. The pointer belongs to the vector,
    // so it holds only while the pool lives and the vector is not resized.
    const uint64_t *getResults() const override { return results.data(); }
    uint32_t getCount() const override { return uint32_t(results.size()); }
    VulkanDevice *device;
    VkQueryPool pool = VK_NULL_HANDLE;
    std::vector<uint64_t> results;
};

class VulkanCommandFence : public RenderCommandFence {
  public:
    explicit VulkanCommandFence(VulkanDevice *device);
    ~VulkanCommandFence() override;
    VulkanDevice *device;
    VkFence fence = VK_NULL_HANDLE;
    bool submitted = false;  // a submission that will signal it is outstanding
};

class VulkanCommandSemaphore : public RenderCommandSemaphore {
  public:
    explicit VulkanCommandSemaphore(VulkanDevice *device);
    ~VulkanCommandSemaphore() override;
    VulkanDevice *device;
    VkSemaphore semaphore = VK_NULL_HANDLE;
};

// Records into one command buffer from a pool of its own. The calls go begin(), recording, end();
// a framebuffer or pipeline layout set in one recording is forgotten at the next begin().
// Rendering is started late, by the first draw or clear, and stopped by whatever Vulkan does not
// allow inside it.
class VulkanCommandList : public RenderCommandList {
  public:
    VulkanCommandList(VulkanDevice *device, RenderCommandListType type);
    ~VulkanCommandList() override;
    void begin() override;
    void end() override;
    bool isOpen() const override { return open; }
    void barriers(uint32_t stages, const RenderBufferBarrier *bufferBarriers, uint32_t bufferBarriersCount,
                  const RenderTextureBarrier *textureBarriers, uint32_t textureBarriersCount) override;
    void setPipeline(const RenderPipeline *pipeline) override;
    void setGraphicsPipelineLayout(const RenderPipelineLayout *layout) override;
    void setComputePipelineLayout(const RenderPipelineLayout *layout) override;
    void setGraphicsPushConstants(uint32_t rangeIndex, const void *data, uint32_t offset, uint32_t size) override;
    void setComputePushConstants(uint32_t rangeIndex, const void *data, uint32_t offset, uint32_t size) override;
    void setGraphicsDescriptorSet(RenderDescriptorSet *descriptorSet, uint32_t setIndex) override;
    void setComputeDescriptorSet(RenderDescriptorSet *descriptorSet, uint32_t setIndex) override;
    void setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView *views, uint32_t viewCount, const RenderInputSlot *inputSlots) override;
    void setIndexBuffer(const RenderIndexBufferView *view) override;
    void setViewports(const RenderViewport *viewports, uint32_t count) override;
    void setScissors(const RenderRect *scissorRects, uint32_t count) override;
    void setFramebuffer(const RenderFramebuffer *framebuffer) override;
    void drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertexLocation, uint32_t startInstanceLocation) override;
    void drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndexLocation, int32_t baseVertexLocation, uint32_t startInstanceLocation) override;
    void dispatch(uint32_t x, uint32_t y, uint32_t z) override;
    void clearColor(uint32_t attachmentIndex, const float color[4], const RenderRect *clearRects, uint32_t clearRectsCount) override;
    void clearDepthStencil(bool clearDepth, bool clearStencil, float depthValue, uint32_t stencilValue, const RenderRect *clearRects, uint32_t clearRectsCount) override;
    void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer, uint64_t size) override;
    void copyBuffer(const RenderBuffer *dstBuffer, const RenderBuffer *srcBuffer) override;
    void copyTextureToBuffer(const RenderTextureCopyLocation &dst, const RenderBox &srcBox) override;
    void copyBufferToTexture(const RenderTextureCopyLocation &dst, const RenderBox &dstBox) override;
    void resolveTexture(const RenderTexture *dstTexture, const RenderTexture *srcTexture) override;
    void resolveTextureRegion(const RenderTexture *dstTexture, uint32_t dstX, uint32_t dstY, const RenderTexture *srcTexture, const RenderRect *srcRect) override;
    void resetQueryPool(const RenderQueryPool *queryPool, uint32_t queryFirstIndex, uint32_t queryCount) override;
    void writeTimestamp(const RenderQueryPool *queryPool, uint32_t queryIndex) override;

    VulkanDevice *device;
    RenderCommandListType type;
    // Belongs to this list alone, so begin() can recycle the command buffer by resetting the whole
    // pool without disturbing another list.
    VkCommandPool commandPool = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    // The buffer barriers the last barriers() call recorded.
    const std::vector<VkBufferMemoryBarrier2> &recordedBufferBarriers() const { return bufferBarriers; }

    // Public for recording a classic render pass after the list's own rendering.
    void endRenderingIfActive();
    // Null from begin() until setFramebuffer() names one.
    const VulkanFramebuffer *boundFramebuffer() const { return framebuffer; }

  private:
    void beginRenderingIfNeeded();
    void pushConstants(const VulkanPipelineLayout *layout, uint32_t rangeIndex, const void *data, uint32_t offset, uint32_t size);
    void bindSet(VkPipelineBindPoint bindPoint, const VulkanPipelineLayout *layout, RenderDescriptorSet *set, uint32_t setIndex);

    bool open = false;
    // True exactly between vkCmdBeginRendering and vkCmdEndRendering. Both helpers test it, so
    // neither command is recorded twice in a row.
    bool renderingActive = false;
    // Borrowed, and read again at later draws and clears because rendering starts late. It must
    // stay valid until another framebuffer is set or begin() is called.
    const VulkanFramebuffer *framebuffer = nullptr;
    // Vulkan needs a pipeline layout to push constants or bind sets, so the last one set is
    // remembered, separately for graphics and compute. While it is null those calls are ignored.
    const VulkanPipelineLayout *graphicsLayout = nullptr;
    const VulkanPipelineLayout *computeLayout = nullptr;
    // Members rather than locals so that their capacity is reused; barriers() empties both before
    // filling them.
    std::vector<VkImageMemoryBarrier2> imageBarriers;
    std::vector<VkBufferMemoryBarrier2> bufferBarriers;
    // Kept between clears so recording a frame allocates nothing.
    std::vector<VkClearRect> clearRects;
};

// Holds no VkQueue of its own, only the device and the list type. Several of these objects can
// thus stand for the one hardware queue of the device.
class VulkanCommandQueue : public RenderCommandQueue {
  public:
    VulkanCommandQueue(VulkanDevice *device, RenderCommandListType type);
    std::unique_ptr<RenderCommandList> createCommandList(RenderCommandListType type) override;
    std::unique_ptr<RenderSwapChain> createSwapChain(RenderWindow renderWindow, uint32_t textureCount, RenderFormat format, uint32_t maxFrameLatency) override;
    RenderCommandStatus executeCommandLists(const RenderCommandList **commandLists, uint32_t commandListCount, RenderCommandSemaphore **waitSemaphores,
                             uint32_t waitSemaphoreCount, RenderCommandSemaphore **signalSemaphores, uint32_t signalSemaphoreCount,
                             RenderCommandFence *signalFence) override;
    RenderCommandStatus waitForCommandFence(RenderCommandFence *fence) override;
    VulkanDevice *device;
    RenderCommandListType type;
};

class VulkanSwapChain : public RenderSwapChain {
  public:
    VulkanSwapChain(VulkanDevice *device, RenderWindow window, uint32_t textureCount, RenderFormat format);
    ~VulkanSwapChain() override;
    bool present(uint32_t textureIndex, RenderCommandSemaphore **waitSemaphores, uint32_t waitSemaphoreCount) override;
    void wait() override {}
    bool resize() override;
    bool needsResize() const override;
    // Only stores the flag; no swap chain is rebuilt by this call.
    void setVsyncEnabled(bool enabled) override { vsync = enabled; }
    bool isVsyncEnabled() const override { return vsync; }
    uint32_t getWidth() const override { return width; }
    uint32_t getHeight() const override { return height; }
    RenderTexture *getTexture(uint32_t textureIndex) override;
    uint32_t getTextureCount() const override { return uint32_t(textures.size()); }
    bool acquireTexture(RenderCommandSemaphore *signalSemaphore, uint32_t *textureIndex) override;
    RenderWindow getWindow() const override { return window; }
    // A size of zero counts as empty as well as a missing swap chain, since a minimised window can
    // report a zero extent and Vulkan cannot make a swap chain of that size.
    bool isEmpty() const override { return swapChain == VK_NULL_HANDLE || width == 0 || height == 0; }
    uint32_t getRefreshRate() const override { return 0; }

  private:
    void releaseSwapChain(VkSwapchainKHR keep);
    void queryWindowSize(uint32_t &w, uint32_t &h) const;

    VulkanDevice *device;
    RenderWindow window;
    uint32_t textureCount;
    RenderFormat format;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    // False to begin with, so the surface counts as borrowed until the code that creates one sets
    // this.
    bool ownsSurface = false;
    VkSwapchainKHR swapChain = VK_NULL_HANDLE;
    // The swap chain object owns these wrappers, and getTexture() hands out plain pointers. Once
    // the entries are replaced, such pointers, and framebuffers built on them, must no longer be
    // used.
    std::vector<std::unique_ptr<VulkanTexture>> textures;
    uint32_t width = 0, height = 0;
    bool vsync = true;
    bool outOfDate = false;
};

class VulkanDevice : public RenderDevice {
  public:
    explicit VulkanDevice(VulkanInterface *renderInterface);
    ~VulkanDevice() override;
    // Separate from the constructor so that failure can be reported. Until it has run, the handles
    // below are null and nothing can be created from this device.
    bool initialize(const std::string &preferredDeviceName);

    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override;
    std::unique_ptr<RenderCommandFence> createCommandFence() override;
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc &desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc &desc) override;
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc &desc) override;
    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc &desc) override;
    std::unique_ptr<RenderShader> createShader(const void *data, uint64_t size, const char *entryPointName, RenderShaderFormat format) override;
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc &desc) override;
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc &desc) override;
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc &desc) override;
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc &desc) override;
    std::unique_ptr<RenderQueryPool> createQueryPool(uint32_t queryCount) override;
    const RenderDeviceCapabilities &getCapabilities() const override { return capabilities; }
    const RenderDeviceDescription &getDescription() const override { return description; }
    uint32_t getSampleCountsSupported(RenderFormat colorFormat, RenderFormat depthFormat) const override;
    void waitIdle() const override;

    // The interface must outlive the device, as Vulkan requires an instance to outlive the devices
    // made from it.
    VulkanInterface *renderInterface;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    // Command lists make their pools for this family. It has to be the family of `queue`, because
    // a command buffer may only be submitted to a queue of the family its pool was made for.
    uint32_t queueFamily = 0;
    // Every submission and present of every queue object goes through this lock: some devices
    // (software rasterisers among them) expose a single hardware queue.
    std::mutex *queueMutex = nullptr;
    std::unique_ptr<std::mutex> queueMutexStorage;
    std::unique_ptr<MemoryAllocator> allocator;
    RenderDeviceCapabilities capabilities;
    RenderDeviceDescription description;
    VkPhysicalDeviceProperties properties{};
    bool sampleLocationsExtension = false;
    bool storageWithoutFormat = false;
    bool anisotropy = false;
    // An extension function that has to be looked up at run time. It stays null until then, so
    // test it before calling.
    PFN_vkSetDebugUtilsObjectNameEXT setObjectName = nullptr;
};

class VulkanInterface : public RenderInterface {
  public:
    VulkanInterface(SDL_Window *window, const RenderInterfaceOptions &options);
    ~VulkanInterface() override;
    // Reports failure by its return value, which the constructor could not do.
    bool initialize();
    std::unique_ptr<RenderDevice> createDevice(const std::string &preferredDeviceName) override;
    const RenderInterfaceCapabilities &getCapabilities() const override { return capabilities; }

    SDL_Window *window;
    RenderInterfaceOptions options;
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkSurfaceKHR surface = VK_NULL_HANDLE; // of `window`, used to choose a presenting queue
    RenderInterfaceCapabilities capabilities;
    bool debugUtils = false;
};

std::unique_ptr<RenderInterface> CreateVulkanInterfaceImpl(SDL_Window *window, const RenderInterfaceOptions &options);

} // namespace rhi::vulkan
