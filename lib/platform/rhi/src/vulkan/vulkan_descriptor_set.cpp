/*
 * Turns a set description into Vulkan objects and then writes resources into them. The description
 * is first flattened into a slot table, from which the layout bindings and pool sizes follow; the
 * constructor then makes a pool that holds exactly one set and allocates that set. The setters
 * look an index up in the same table, so an index that is out of range, not writable or of the
 * wrong kind is dropped silently and never reaches Vulkan. Creation can stop at any stage and
 * leaves null handles behind, which createDescriptorSet turns into a null result and the
 * destructor skips.
 */
#include "vulkan_backend.h"

#include <algorithm>

namespace rhi::vulkan {

// VK_DESCRIPTOR_TYPE_MAX_ENUM serves as the "no such descriptor" marker: the table makes such
// slots unwritable and the layout leaves the binding out. Structured and byte address buffers,
// read-only or not, share the storage buffer type.
VkDescriptorType toVk(RenderDescriptorRangeType t) {
    switch (t) {
    case RenderDescriptorRangeType::CONSTANT_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case RenderDescriptorRangeType::FORMATTED_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
    case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER: return VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
    case RenderDescriptorRangeType::TEXTURE: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case RenderDescriptorRangeType::READ_WRITE_TEXTURE: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case RenderDescriptorRangeType::SAMPLER: return VK_DESCRIPTOR_TYPE_SAMPLER;
    case RenderDescriptorRangeType::STRUCTURED_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
    case RenderDescriptorRangeType::BYTE_ADDRESS_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case RenderDescriptorRangeType::ACCELERATION_STRUCTURE:
    case RenderDescriptorRangeType::UNKNOWN: return VK_DESCRIPTOR_TYPE_MAX_ENUM;
    }
    return VK_DESCRIPTOR_TYPE_MAX_ENUM;
}

// Walks the ranges in order and appends one slot per index. With a first range of 2 descriptors
// and a boundless last range of count 1000 and boundlessRangeSize 256, descriptor indexing gives
// slots 0-1 and 2-257, 258 in all. Without it and with a fallback of 64, the last range ends at
// slot 65.
DescriptorSlotTable buildDescriptorSlotTable(const RenderDescriptorSetDesc &desc, bool descriptorIndexing,
                                             uint32_t fallbackSize) {
    DescriptorSlotTable table;
    for (size_t r = 0; r < desc.ranges.size(); r++) {
        const RenderDescriptorRange &range = desc.ranges[r];
        const bool last = r + 1 == desc.ranges.size();
        DescriptorRangeLayout layout;
        layout.binding = range.binding;
        layout.type = toVk(range.type);
        layout.layoutCount = range.count;
        layout.allocated = range.count;
        // An immutable sampler is baked into the layout as a single descriptor, whatever count was
        // declared. A range of 4 that is not the last still takes 4 indices, none of them
        // writable.
        if (range.type == RenderDescriptorRangeType::SAMPLER && range.immutableSampler != nullptr) {
            layout.immutableSampler = range.immutableSampler;
            layout.layoutCount = layout.allocated = 1;
        } else if (last && desc.lastRangeIsBoundless) {
            // With a variable count, layoutCount keeps the declared count as the upper bound in
            // the layout, while allocated is what this set asks for at allocation time.
            if (descriptorIndexing) {
                layout.variable = true;
                layout.allocated = std::min(desc.boundlessRangeSize, range.count);
                table.variableCount = true;
                table.variableCountSize = layout.allocated;
            } else {
                // Here the binding has a fixed size, so the layout count shrinks together with the
                // allocation.
                layout.layoutCount = layout.allocated = std::min(range.count, fallbackSize);
            }
        }
        // Every range but the last takes its declared count of indices, so the indices after it
        // stay where the set's builder put them; the last one stops at what is allocated.
        const uint32_t indices = last ? layout.allocated : range.count;
        const bool writable = layout.type != VK_DESCRIPTOR_TYPE_MAX_ENUM && layout.immutableSampler == nullptr;
        for (uint32_t i = 0; i < indices; i++)
            table.slots.push_back({range.binding, i, layout.type, writable && i < layout.allocated});
        table.ranges.push_back(layout);
    }
    return table;
}

// Fills the table, pool sizes and layout handle. Pool sizes are appended, so info has to start out
// empty. On failure the layout is null and the result false.
bool buildDescriptorSetLayout(VulkanDevice *device, const RenderDescriptorSetDesc &desc, DescriptorSetLayoutInfo &info) {
    info.table = buildDescriptorSlotTable(desc, device->capabilities.descriptorIndexing,
                                          device->capabilities.boundlessRangeFallbackSize);
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    std::vector<VkDescriptorBindingFlags> bindingFlags;
    // Sized once up front because the bindings keep pointers into it until the layout is created;
    // growing it inside the loop would leave them dangling.
    std::vector<VkSampler> immutable(info.table.ranges.size(), VK_NULL_HANDLE);
    for (size_t r = 0; r < info.table.ranges.size(); r++) {
        const DescriptorRangeLayout &range = info.table.ranges[r];
        // Ranges this device cannot express (acceleration structures) only take their indices.
        if (range.type == VK_DESCRIPTOR_TYPE_MAX_ENUM) continue;
        VkDescriptorSetLayoutBinding b{};
        b.binding = range.binding;
        b.descriptorType = range.type;
        b.descriptorCount = range.layoutCount;
        b.stageFlags = VK_SHADER_STAGE_ALL;
        if (range.immutableSampler != nullptr) {
            immutable[r] = static_cast<const VulkanSampler *>(range.immutableSampler)->sampler;
            b.pImmutableSamplers = &immutable[r];
        }
        bindings.push_back(b);
        // Pushed together with its binding, after the skip above, since Vulkan matches flags to
        // bindings by position.
        bindingFlags.push_back(range.variable ? (VK_DESCRIPTOR_BINDING_VARIABLE_DESCRIPTOR_COUNT_BIT |
                                                 VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT |
                                                 VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT)
                                              : 0);
        // The pool is sized by what is allocated, not by the layout's upper bound. Empty ranges
        // are left out because a pool size of zero descriptors is not valid.
        if (range.allocated > 0) info.poolSizes.push_back({range.type, range.allocated});
    }
    VkDescriptorSetLayoutBindingFlagsCreateInfo flagsInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO};
    flagsInfo.bindingCount = uint32_t(bindingFlags.size());
    flagsInfo.pBindingFlags = bindingFlags.data();
    VkDescriptorSetLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    layoutInfo.bindingCount = uint32_t(bindings.size());
    layoutInfo.pBindings = bindings.data();
    // A binding flagged update-after-bind requires this layout flag, and the set must then come
    // from a pool created with the matching flag, which the constructor sets under the same
    // condition.
    if (info.table.variableCount) {
        layoutInfo.pNext = &flagsInfo;
        layoutInfo.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
    }
    if (vkCreateDescriptorSetLayout(device->device, &layoutInfo, nullptr, &info.layout) != VK_SUCCESS) {
        info.layout = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

// Each early return leaves the set handle null, so valid() reports false and the destructor
// releases whatever was made before the failure.
VulkanDescriptorSet::VulkanDescriptorSet(VulkanDevice *device_, const RenderDescriptorSetDesc &desc) : device(device_) {
    if (!buildDescriptorSetLayout(device, desc, info)) return;
    VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = uint32_t(info.poolSizes.size());
    poolInfo.pPoolSizes = info.poolSizes.data();
    if (info.table.variableCount) poolInfo.flags |= VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT;
    // When no range allocates a descriptor the pool still gets one entry, so that an empty set can
    // be allocated like any other.
    VkDescriptorPoolSize dummy{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1};
    if (info.poolSizes.empty()) {
        poolInfo.poolSizeCount = 1;
        poolInfo.pPoolSizes = &dummy;
    }
    if (vkCreateDescriptorPool(device->device, &poolInfo, nullptr, &pool) != VK_SUCCESS) {
        pool = VK_NULL_HANDLE;
        return;
    }
    VkDescriptorSetVariableDescriptorCountAllocateInfo variableInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_VARIABLE_DESCRIPTOR_COUNT_ALLOCATE_INFO};
    variableInfo.descriptorSetCount = 1;
    variableInfo.pDescriptorCounts = &info.table.variableCountSize;
    VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    // The actual size of the variable binding is passed here; without this structure Vulkan would
    // take the count as zero.
    if (info.table.variableCount) alloc.pNext = &variableInfo;
    alloc.descriptorPool = pool;
    alloc.descriptorSetCount = 1;
    alloc.pSetLayouts = &info.layout;
    if (vkAllocateDescriptorSets(device->device, &alloc, &set) != VK_SUCCESS) set = VK_NULL_HANDLE;
}

// Destroying the pool also frees the set allocated from it, so the set needs no call of its own.
VulkanDescriptorSet::~VulkanDescriptorSet() {
    if (pool != VK_NULL_HANDLE) vkDestroyDescriptorPool(device->device, pool, nullptr);
    if (info.layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device->device, info.layout, nullptr);
}

namespace {

// A write of one descriptor into a slot; the caller adds what the slot's type points at.
VkWriteDescriptorSet slotWrite(VkDescriptorSet set, const DescriptorSlot &slot) {
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = set;
    write.dstBinding = slot.binding;
    write.dstArrayElement = slot.arrayElement;
    write.descriptorCount = 1;
    write.descriptorType = slot.type;
    return write;
}

} // namespace

// Gatekeeper for the setters: returns null unless the index exists, its slot is writable and its
// type is among those the caller can supply. The pointer refers into the table and stays valid
// while the table is unchanged.
const DescriptorSlot *VulkanDescriptorSet::writableSlot(uint32_t descriptorIndex, std::initializer_list<VkDescriptorType> kinds) const {
    if (descriptorIndex >= info.table.slots.size()) return nullptr;
    const DescriptorSlot &slot = info.table.slots[descriptorIndex];
    if (!slot.writable || std::find(kinds.begin(), kinds.end(), slot.type) == kinds.end()) return nullptr;
    return &slot;
}

// A null buffer leaves the slot as it was. The stride argument is ignored, since a Vulkan storage
// buffer descriptor carries none.
void VulkanDescriptorSet::setBuffer(uint32_t descriptorIndex, const RenderBuffer *buffer, uint64_t bufferSize, uint32_t,
                                    const RenderBufferFormattedView *formattedView) {
    if (buffer == nullptr) return;
    const DescriptorSlot *slot =
        writableSlot(descriptorIndex, {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                       VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER});
    if (slot == nullptr) return;
    VkWriteDescriptorSet write = slotWrite(set, *slot);
    VkDescriptorBufferInfo bufferInfo{};
    VkBufferView texelView = VK_NULL_HANDLE;
    if (slot->type == VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER || slot->type == VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER) {
        // Texel buffer descriptors refer to a view rather than to the buffer, so without a view
        // there is nothing to write.
        if (formattedView == nullptr) return;
        texelView = static_cast<const VulkanBufferFormattedView *>(formattedView)->view;
        // The write points at locals, which is enough because vkUpdateDescriptorSets reads them
        // before it returns.
        write.pTexelBufferView = &texelView;
    } else {
        bufferInfo.buffer = static_cast<const VulkanBuffer *>(buffer)->buffer;
        bufferInfo.offset = 0;
        // A size of 0 means from the start to the end of the buffer.
        bufferInfo.range = bufferSize > 0 ? bufferSize : VK_WHOLE_SIZE;
        write.pBufferInfo = &bufferInfo;
    }
    vkUpdateDescriptorSets(device->device, 1, &write, 0, nullptr);
}

void VulkanDescriptorSet::setTexture(uint32_t descriptorIndex, const RenderTexture *texture, RenderTextureLayout textureLayout, const RenderTextureView *textureView) {
    if (texture == nullptr) return;
    const DescriptorSlot *slot = writableSlot(descriptorIndex, {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE});
    if (slot == nullptr) return;
    VkDescriptorImageInfo imageInfo{};
    // Without an explicit view the texture's default view is bound.
    imageInfo.imageView = textureView ? static_cast<const VulkanTextureView *>(textureView)->view : static_cast<const VulkanTexture *>(texture)->defaultView;
    // Storage images are accessed in the general layout, so the caller's layout counts for sampled
    // images alone. If that converts to undefined, which a descriptor may not name, the next line
    // substitutes the shader read-only layout.
    imageInfo.imageLayout = slot->type == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE ? VK_IMAGE_LAYOUT_GENERAL : toVk(textureLayout);
    if (imageInfo.imageLayout == VK_IMAGE_LAYOUT_UNDEFINED) imageInfo.imageLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    VkWriteDescriptorSet write = slotWrite(set, *slot);
    write.pImageInfo = &imageInfo;
    vkUpdateDescriptorSets(device->device, 1, &write, 0, nullptr);
}

void VulkanDescriptorSet::setSampler(uint32_t descriptorIndex, const RenderSampler *sampler) {
    if (sampler == nullptr) return;
    const DescriptorSlot *slot = writableSlot(descriptorIndex, {VK_DESCRIPTOR_TYPE_SAMPLER});
    if (slot == nullptr) return;
    VkDescriptorImageInfo imageInfo{};
    imageInfo.sampler = static_cast<const VulkanSampler *>(sampler)->sampler;
    VkWriteDescriptorSet write = slotWrite(set, *slot);
    write.pImageInfo = &imageInfo;
    vkUpdateDescriptorSets(device->device, 1, &write, 0, nullptr);
}

// The constructor cannot return an error, so the set handle is checked here and a half-built set
// is destroyed on return.
std::unique_ptr<RenderDescriptorSet> VulkanDevice::createDescriptorSet(const RenderDescriptorSetDesc &desc) {
    auto set = std::make_unique<VulkanDescriptorSet>(this, desc);
    if (!set->valid()) return nullptr;
    return set;
}

} // namespace rhi::vulkan
