// Descriptor sets of the Vulkan backend. One slot table maps each descriptor index (numbered as
// RenderDescriptorSetBase numbers them: every range takes its declared count) to the binding and
// array element it writes, and says whether that slot was allocated and may be written. The set
// layout, the pool sizes and every write are built from it.
#pragma once

#include "rhi/rhi.h"

#include <vulkan/vulkan.h>

#include <vector>

namespace rhi::vulkan {

class VulkanDevice;

VkDescriptorType toVk(RenderDescriptorRangeType type);

struct DescriptorSlot {
    uint32_t binding = 0;
    uint32_t arrayElement = 0;
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_MAX_ENUM;
    // False for descriptors past what was allocated, immutable samplers and kinds this device
    // cannot express: writes to them are refused.
    bool writable = false;
};

struct DescriptorRangeLayout {
    uint32_t binding = 0;
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_MAX_ENUM;
    uint32_t layoutCount = 0;  // the binding's descriptor count in the set layout
    uint32_t allocated = 0;    // descriptors the set really holds
    bool variable = false;     // a variable-count binding (descriptor indexing)
    const RenderSampler *immutableSampler = nullptr;
};

struct DescriptorSlotTable {
    std::vector<DescriptorRangeLayout> ranges;  // one per range of the description
    std::vector<DescriptorSlot> slots;          // one per descriptor index
    bool variableCount = false;
    uint32_t variableCountSize = 0;
};

// A boundless last range gets `boundlessRangeSize` descriptors where the device has descriptor
// indexing, else at most `fallbackSize`.
DescriptorSlotTable buildDescriptorSlotTable(const RenderDescriptorSetDesc &desc, bool descriptorIndexing,
                                             uint32_t fallbackSize);

// Descriptor-set layout built from a set description, shared by sets and pipeline layouts.
struct DescriptorSetLayoutInfo {
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    DescriptorSlotTable table;
    std::vector<VkDescriptorPoolSize> poolSizes;
};
bool buildDescriptorSetLayout(VulkanDevice *device, const RenderDescriptorSetDesc &desc, DescriptorSetLayoutInfo &info);

class VulkanDescriptorSet : public RenderDescriptorSet {
  public:
    VulkanDescriptorSet(VulkanDevice *device, const RenderDescriptorSetDesc &desc);
    ~VulkanDescriptorSet() override;
    void setBuffer(uint32_t descriptorIndex, const RenderBuffer *buffer, uint64_t bufferSize, uint32_t structuredByteStride,
                   const RenderBufferFormattedView *formattedView) override;
    void setTexture(uint32_t descriptorIndex, const RenderTexture *texture, RenderTextureLayout textureLayout, const RenderTextureView *textureView) override;
    void setSampler(uint32_t descriptorIndex, const RenderSampler *sampler) override;
    bool valid() const { return set != VK_NULL_HANDLE; }

    VulkanDevice *device;
    DescriptorSetLayoutInfo info;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;

  private:
    // The slot of `descriptorIndex` when it may be written with a descriptor of one of `kinds`.
    const DescriptorSlot *writableSlot(uint32_t descriptorIndex, std::initializer_list<VkDescriptorType> kinds) const;
};

} // namespace rhi::vulkan
