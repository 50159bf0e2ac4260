// Buffers, textures, views, samplers, shaders, descriptor sets, layouts, pipelines, query pools.
#include "vulkan_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace rhi {

// Gives bytes per texel for plain formats and bytes per 4x4 block for the BC formats, so a size
// computation has to divide the dimensions by RenderFormatBlockWidth first. A 256x256 BC1 image is
// 64 by 64 blocks of 8 bytes, or 32768 bytes.
uint32_t RenderFormatSize(RenderFormat format) {
    switch (format) {
    case RenderFormat::R8_UINT:
    case RenderFormat::R8_UNORM:
    case RenderFormat::R8_SINT: return 1;
    case RenderFormat::R16_UINT:
    case RenderFormat::R16_UNORM: return 2;
    case RenderFormat::R32_UINT:
    case RenderFormat::R32_SINT:
    case RenderFormat::R32_FLOAT:
    case RenderFormat::R8G8B8A8_UNORM:
    case RenderFormat::R8G8B8A8_UINT:
    case RenderFormat::B8G8R8A8_UNORM:
    case RenderFormat::D32_FLOAT: return 4;
    case RenderFormat::R32G32_FLOAT:
    case RenderFormat::R16G16B16A16_UNORM:
    case RenderFormat::R16G16B16A16_FLOAT: return 8;
    case RenderFormat::R32G32B32_FLOAT: return 12;
    case RenderFormat::R32G32B32A32_FLOAT:
    case RenderFormat::R32G32B32A32_UINT: return 16;
    case RenderFormat::R8G8_UNORM:
    case RenderFormat::R16_FLOAT: return 2;
    case RenderFormat::R16G16_UNORM:
    case RenderFormat::R16G16_FLOAT:
    case RenderFormat::R8G8B8A8_SNORM: return 4;
    case RenderFormat::R16G16B16A16_UINT: return 8;
    case RenderFormat::BC1_UNORM:
    case RenderFormat::BC1_UNORM_SRGB:
    case RenderFormat::BC4_UNORM:
    case RenderFormat::BC4_SNORM: return 8;
    case RenderFormat::BC2_UNORM:
    case RenderFormat::BC2_UNORM_SRGB:
    case RenderFormat::BC3_UNORM:
    case RenderFormat::BC3_UNORM_SRGB:
    case RenderFormat::BC5_UNORM:
    case RenderFormat::BC5_SNORM:
    case RenderFormat::BC6H_UF16:
    case RenderFormat::BC6H_SF16:
    case RenderFormat::BC7_UNORM:
    case RenderFormat::BC7_UNORM_SRGB: return 16;
    // Zero means there is no usable size; code that divides by the result must guard against it,
    // as createBufferFormattedView does.
    case RenderFormat::UNKNOWN: return 0;
    }
    return 0;
}

// Relies on the enum order: the BC formats must stay contiguous from BC1_UNORM to BC7_UNORM_SRGB.
// A format inserted between them would be treated as block-compressed, and a BC format placed
// outside would get width 1.
uint32_t RenderFormatBlockWidth(RenderFormat format) {
    return (format >= RenderFormat::BC1_UNORM && format <= RenderFormat::BC7_UNORM_SRGB) ? 4 : 1;
}

// Fields not set here, such as height and depth, keep the defaults of RenderTextureDesc.
RenderTextureDesc RenderTextureDesc::Texture1D(uint32_t width, uint32_t mipLevels, RenderFormat format, uint32_t flags) {
    RenderTextureDesc d;
    d.dimension = RenderTextureDimension::TEXTURE_1D;
    d.width = width;
    d.mipLevels = mipLevels;
    d.format = format;
    d.flags = flags;
    return d;
}
// The dimension is not written, so it stays at the default of RenderTextureDesc, unlike in
// Texture1D, which sets it.
RenderTextureDesc RenderTextureDesc::Texture2D(uint32_t width, uint32_t height, uint32_t mipLevels, RenderFormat format, uint32_t flags) {
    RenderTextureDesc d;
    d.width = width;
    d.height = height;
    d.mipLevels = mipLevels;
    d.format = format;
    d.flags = flags;
    return d;
}
// Stores the clear value as a pointer without copying it, so the pointed-to value must outlive the
// description. The texture made from the description drops the pointer from its own copy.
RenderTextureDesc RenderTextureDesc::ColorTarget(uint32_t width, uint32_t height, RenderFormat format, RenderMultisampling ms, const RenderClearValue *clear) {
    RenderTextureDesc d = Texture2D(width, height, 1, format, RenderTextureFlag::RENDER_TARGET);
    d.multisampling = ms;
    d.optimizedClearValue = clear;
    return d;
}
RenderTextureDesc RenderTextureDesc::DepthTarget(uint32_t width, uint32_t height, RenderFormat format, RenderMultisampling ms, const RenderClearValue *clear) {
    RenderTextureDesc d = Texture2D(width, height, 1, format, RenderTextureFlag::DEPTH_TARGET);
    d.multisampling = ms;
    d.optimizedClearValue = clear;
    return d;
}

} // namespace rhi

namespace rhi::vulkan {

// UNKNOWN and values outside the enum map to VK_FORMAT_UNDEFINED. The graphics pipeline counts on
// this, because an undefined depth format tells Vulkan that there is no depth attachment. A format
// added to the enum needs an entry here and in RenderFormatSize.
VkFormat toVk(RenderFormat format) {
    switch (format) {
    case RenderFormat::R8_UINT: return VK_FORMAT_R8_UINT;
    case RenderFormat::R8_UNORM: return VK_FORMAT_R8_UNORM;
    case RenderFormat::R8_SINT: return VK_FORMAT_R8_SINT;
    case RenderFormat::R16_UINT: return VK_FORMAT_R16_UINT;
    case RenderFormat::R16_UNORM: return VK_FORMAT_R16_UNORM;
    case RenderFormat::R32_UINT: return VK_FORMAT_R32_UINT;
    case RenderFormat::R32_SINT: return VK_FORMAT_R32_SINT;
    case RenderFormat::R32_FLOAT: return VK_FORMAT_R32_SFLOAT;
    case RenderFormat::R32G32_FLOAT: return VK_FORMAT_R32G32_SFLOAT;
    case RenderFormat::R32G32B32_FLOAT: return VK_FORMAT_R32G32B32_SFLOAT;
    case RenderFormat::R32G32B32A32_FLOAT: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case RenderFormat::R32G32B32A32_UINT: return VK_FORMAT_R32G32B32A32_UINT;
    case RenderFormat::R8G8B8A8_UNORM: return VK_FORMAT_R8G8B8A8_UNORM;
    case RenderFormat::R8G8B8A8_UINT: return VK_FORMAT_R8G8B8A8_UINT;
    case RenderFormat::B8G8R8A8_UNORM: return VK_FORMAT_B8G8R8A8_UNORM;
    case RenderFormat::R16G16B16A16_UNORM: return VK_FORMAT_R16G16B16A16_UNORM;
    case RenderFormat::R16G16B16A16_FLOAT: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case RenderFormat::D32_FLOAT: return VK_FORMAT_D32_SFLOAT;
    case RenderFormat::R8G8_UNORM: return VK_FORMAT_R8G8_UNORM;
    case RenderFormat::R16G16_UNORM: return VK_FORMAT_R16G16_UNORM;
    case RenderFormat::R16G16_FLOAT: return VK_FORMAT_R16G16_SFLOAT;
    case RenderFormat::R16_FLOAT: return VK_FORMAT_R16_SFLOAT;
    case RenderFormat::R8G8B8A8_SNORM: return VK_FORMAT_R8G8B8A8_SNORM;
    case RenderFormat::R16G16B16A16_UINT: return VK_FORMAT_R16G16B16A16_UINT;
    case RenderFormat::BC1_UNORM: return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
    case RenderFormat::BC1_UNORM_SRGB: return VK_FORMAT_BC1_RGBA_SRGB_BLOCK;
    case RenderFormat::BC2_UNORM: return VK_FORMAT_BC2_UNORM_BLOCK;
    case RenderFormat::BC2_UNORM_SRGB: return VK_FORMAT_BC2_SRGB_BLOCK;
    case RenderFormat::BC3_UNORM: return VK_FORMAT_BC3_UNORM_BLOCK;
    case RenderFormat::BC3_UNORM_SRGB: return VK_FORMAT_BC3_SRGB_BLOCK;
    case RenderFormat::BC4_UNORM: return VK_FORMAT_BC4_UNORM_BLOCK;
    case RenderFormat::BC4_SNORM: return VK_FORMAT_BC4_SNORM_BLOCK;
    case RenderFormat::BC5_UNORM: return VK_FORMAT_BC5_UNORM_BLOCK;
    case RenderFormat::BC5_SNORM: return VK_FORMAT_BC5_SNORM_BLOCK;
    case RenderFormat::BC6H_UF16: return VK_FORMAT_BC6H_UFLOAT_BLOCK;
    case RenderFormat::BC6H_SF16: return VK_FORMAT_BC6H_SFLOAT_BLOCK;
    case RenderFormat::BC7_UNORM: return VK_FORMAT_BC7_UNORM_BLOCK;
    case RenderFormat::BC7_UNORM_SRGB: return VK_FORMAT_BC7_SRGB_BLOCK;
    case RenderFormat::UNKNOWN: return VK_FORMAT_UNDEFINED;
    }
    return VK_FORMAT_UNDEFINED;
}

// Decides the image aspect used for views, so a new depth format must be added here too, or its
// views would be created with the color aspect.
bool isDepthFormat(RenderFormat format) { return format == RenderFormat::D32_FLOAT; }

VkImageLayout toVk(RenderTextureLayout layout) {
    switch (layout) {
    // As the old layout of a barrier, UNDEFINED lets the driver discard the contents, so an image
    // whose pixels matter must not be tracked as UNKNOWN. Vulkan does not accept it as a new
    // layout.
    case RenderTextureLayout::UNKNOWN: return VK_IMAGE_LAYOUT_UNDEFINED;
    case RenderTextureLayout::GENERAL: return VK_IMAGE_LAYOUT_GENERAL;
    case RenderTextureLayout::SHADER_READ: return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    case RenderTextureLayout::COLOR_WRITE: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    case RenderTextureLayout::DEPTH_WRITE: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    case RenderTextureLayout::DEPTH_READ: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
    // Copies and resolves are both transfer operations in Vulkan and share a layout, so going from
    // COPY_SOURCE to RESOLVE_SOURCE changes no image layout. The same holds for the two
    // destination states below.
    case RenderTextureLayout::COPY_SOURCE:
    case RenderTextureLayout::RESOLVE_SOURCE: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    case RenderTextureLayout::COPY_DEST:
    case RenderTextureLayout::RESOLVE_DEST: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    case RenderTextureLayout::PRESENT: return VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    }
    return VK_IMAGE_LAYOUT_UNDEFINED;
}

// Counts without a case, including 0, 3 and 32, fall back to a single sample. Images and pipelines
// both convert through here, so the same count gives the same result on both sides, which Vulkan
// needs when they are used together.
VkSampleCountFlagBits toVkSamples(uint32_t count) {
    switch (count) {
    case 2: return VK_SAMPLE_COUNT_2_BIT;
    case 4: return VK_SAMPLE_COUNT_4_BIT;
    case 8: return VK_SAMPLE_COUNT_8_BIT;
    case 16: return VK_SAMPLE_COUNT_16_BIT;
    default: return VK_SAMPLE_COUNT_1_BIT;
    }
}

VkCompareOp toVk(RenderComparisonFunction f) {
    switch (f) {
    case RenderComparisonFunction::NEVER: return VK_COMPARE_OP_NEVER;
    case RenderComparisonFunction::LESS: return VK_COMPARE_OP_LESS;
    case RenderComparisonFunction::EQUAL: return VK_COMPARE_OP_EQUAL;
    case RenderComparisonFunction::LESS_EQUAL: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case RenderComparisonFunction::GREATER: return VK_COMPARE_OP_GREATER;
    case RenderComparisonFunction::NOT_EQUAL: return VK_COMPARE_OP_NOT_EQUAL;
    case RenderComparisonFunction::GREATER_EQUAL: return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case RenderComparisonFunction::ALWAYS: return VK_COMPARE_OP_ALWAYS;
    }
    return VK_COMPARE_OP_ALWAYS;
}

// Flags combine, so VERTEX together with PIXEL gives both stage bits. Bits that are not tested
// here are dropped, and an input with none of the three gives 0, which Vulkan does not accept as
// the stages of a push constant range.
VkShaderStageFlags toVkStages(uint32_t flags) {
    VkShaderStageFlags s = 0;
    if (flags & RenderShaderStageFlag::VERTEX) s |= VK_SHADER_STAGE_VERTEX_BIT;
    if (flags & RenderShaderStageFlag::PIXEL) s |= VK_SHADER_STAGE_FRAGMENT_BIT;
    if (flags & RenderShaderStageFlag::COMPUTE) s |= VK_SHADER_STAGE_COMPUTE_BIT;
    return s;
}

namespace {

void nameObject(VulkanDevice *device, VkObjectType type, uint64_t handle, const std::string &name) {
    // The entry point is null when object naming is not available, which makes naming a no-op.
    // Vulkan also requires a real handle here, so a zero handle is skipped.
    if (device->setObjectName == nullptr || handle == 0) return;
    VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
    info.objectType = type;
    info.objectHandle = handle;
    info.pObjectName = name.c_str();
    device->setObjectName(device->device, &info);
}

VkSamplerAddressMode toVk(RenderTextureAddressMode m) {
    switch (m) {
    case RenderTextureAddressMode::WRAP: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case RenderTextureAddressMode::MIRROR: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case RenderTextureAddressMode::CLAMP: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case RenderTextureAddressMode::BORDER: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    case RenderTextureAddressMode::MIRROR_ONCE: return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
    }
    return VK_SAMPLER_ADDRESS_MODE_REPEAT;
}

VkBlendFactor toVk(RenderBlend b) {
    switch (b) {
    case RenderBlend::ZERO: return VK_BLEND_FACTOR_ZERO;
    case RenderBlend::ONE: return VK_BLEND_FACTOR_ONE;
    case RenderBlend::SRC_COLOR: return VK_BLEND_FACTOR_SRC_COLOR;
    case RenderBlend::INV_SRC_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case RenderBlend::SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
    case RenderBlend::INV_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case RenderBlend::DEST_ALPHA: return VK_BLEND_FACTOR_DST_ALPHA;
    case RenderBlend::INV_DEST_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case RenderBlend::DEST_COLOR: return VK_BLEND_FACTOR_DST_COLOR;
    case RenderBlend::INV_DEST_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    // The SRC1 factors read the second output of the fragment shader and need the dual-source
    // blending feature. The graphics pipeline constructor checks for it through usesDualSource
    // before it uses them.
    case RenderBlend::SRC1_COLOR: return VK_BLEND_FACTOR_SRC1_COLOR;
    case RenderBlend::INV_SRC1_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR;
    case RenderBlend::SRC1_ALPHA: return VK_BLEND_FACTOR_SRC1_ALPHA;
    case RenderBlend::INV_SRC1_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA;
    }
    return VK_BLEND_FACTOR_ONE;
}

VkBlendOp toVk(RenderBlendOperation o) {
    switch (o) {
    case RenderBlendOperation::ADD: return VK_BLEND_OP_ADD;
    case RenderBlendOperation::SUBTRACT: return VK_BLEND_OP_SUBTRACT;
    case RenderBlendOperation::REV_SUBTRACT: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case RenderBlendOperation::MIN: return VK_BLEND_OP_MIN;
    case RenderBlendOperation::MAX: return VK_BLEND_OP_MAX;
    }
    return VK_BLEND_OP_ADD;
}

// Must list each factor that toVk maps to a SRC1 factor; one left out would reach pipeline
// creation without the capability check.
bool usesDualSource(RenderBlend b) {
    return b == RenderBlend::SRC1_COLOR || b == RenderBlend::INV_SRC1_COLOR || b == RenderBlend::SRC1_ALPHA || b == RenderBlend::INV_SRC1_ALPHA;
}

} // namespace

// ---------------------------------------------------------------- buffers

VulkanBuffer::VulkanBuffer(VulkanDevice *device_, const RenderBufferDesc &desc_) : device(device_), desc(desc_) {
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Vulkan rejects buffers of size zero, so a request for 0 bytes gets 4. The desc member keeps
    // the requested size.
    info.size = std::max<uint64_t>(desc.size, 4);
    // Both transfer directions are granted whatever the flags say, so a buffer can take part in
    // copies without asking for it.
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (desc.flags & RenderBufferFlag::VERTEX) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (desc.flags & RenderBufferFlag::INDEX) info.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (desc.flags & RenderBufferFlag::STORAGE) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (desc.flags & RenderBufferFlag::CONSTANT) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    // Texel buffer usage is what permits a VkBufferView, so createBufferFormattedView refuses
    // buffers without this flag. A FORMATTED buffer with UNORDERED_ACCESS gets storage texel usage
    // here and plain storage usage below, and can be bound either way.
    if (desc.flags & RenderBufferFlag::FORMATTED) {
        info.usage |= VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT;
        if (desc.flags & RenderBufferFlag::UNORDERED_ACCESS) info.usage |= VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
    }
    if (desc.flags & RenderBufferFlag::UNORDERED_ACCESS) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // A constructor cannot return an error, so failure is recorded as a null handle. The create
    // function tests for it and returns nullptr to the caller.
    if (vkCreateBuffer(device->device, &info, nullptr, &buffer) != VK_SUCCESS) {
        buffer = VK_NULL_HANDLE;
        return;
    }
    VkMemoryRequirements req;
    vkGetBufferMemoryRequirements(device->device, buffer, &req);
    // Required flags must be present in the chosen memory type or the allocation fails; preferred
    // ones guide the choice and may be missing.
    VkMemoryPropertyFlags required = 0, preferred = 0;
    switch (desc.heapType) {
    // With nothing required, a device without a fitting device-local type can still place the
    // buffer in other memory.
    case RenderHeapType::DEFAULT: preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT; break;
    case RenderHeapType::UPLOAD: required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT; break;
    // Coherent memory is required because map and unmap do no flushing or invalidating. Cached
    // memory is preferred on top, since CPU reads from uncached memory are slow.
    case RenderHeapType::READBACK:
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
        break;
    }
    // The bind runs only if the allocation succeeded, and both failures share the cleanup below.
    // When the allocation itself failed, the struct may still be in its default state, so free has
    // to accept one with no memory.
    if (!device->allocator->allocate(req, required, preferred | required, true, desc.committed, allocation) ||
        vkBindBufferMemory(device->device, buffer, allocation.memory, allocation.offset) != VK_SUCCESS) {
        device->allocator->free(allocation);
        // Clearing the record keeps the destructor, which frees the allocation again, from
        // returning the same range twice.
        allocation = {};
        vkDestroyBuffer(device->device, buffer, nullptr);
        buffer = VK_NULL_HANDLE;
    }
}

VulkanBuffer::~VulkanBuffer() {
    // The buffer goes first, so the memory range is not handed out again while a live buffer is
    // still bound to it. The free below also runs for an object whose creation failed, with the
    // empty allocation left by the constructor.
    if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(device->device, buffer, nullptr);
    device->allocator->free(allocation);
}

void *VulkanBuffer::map(uint32_t, const RenderRange *) {
    // Host-visible memory stays mapped for its whole life; memory is coherent, so no flushes.
    return allocation.mapped;
}

// Nothing to undo: the mapping belongs to the memory allocation and not to a single map call, so
// pointers from map stay usable after this and until the buffer is destroyed.
void VulkanBuffer::unmap(uint32_t, const RenderRange *) {}

std::unique_ptr<RenderBufferFormattedView> VulkanBuffer::createBufferFormattedView(RenderFormat format) {
    if (!(desc.flags & RenderBufferFlag::FORMATTED)) return nullptr;
    VkBufferViewCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO};
    info.buffer = buffer;
    info.format = toVk(format);
    info.offset = 0;
    // The lower bound of 1 keeps the divisions below from dividing by zero for UNKNOWN, whose size
    // is 0.
    const uint32_t elementSize = std::max<uint32_t>(1, RenderFormatSize(format));
    // The device limit counts elements, not bytes. The multiplication is widened to 64 bits
    // because a large limit times 16 bytes would overflow 32 bits.
    const uint64_t maxBytes = uint64_t(device->properties.limits.maxTexelBufferElements) * elementSize;
    // Vulkan wants the range to be a multiple of the element size, so the division rounds down. A
    // 100-byte buffer viewed as R32G32B32_FLOAT has 12-byte elements, and 100 / 12 * 12 gives 96,
    // leaving the last 4 bytes out. A buffer above the device limit is cut to the limit.
    info.range = std::min<uint64_t>(desc.size, maxBytes) / elementSize * elementSize;
    // A range of zero is not valid. A buffer requested with 0 bytes was created with 4, so for a
    // 4-byte format VK_WHOLE_SIZE yields one element.
    if (info.range == 0) info.range = VK_WHOLE_SIZE;
    VkBufferView view = VK_NULL_HANDLE;
    // The null test comes first, so no view is attempted on a buffer that failed to be created.
    if (buffer == VK_NULL_HANDLE || vkCreateBufferView(device->device, &info, nullptr, &view) != VK_SUCCESS) return nullptr;
    return std::make_unique<VulkanBufferFormattedView>(device, view);
}

// The view does not keep its buffer alive, so it should be released before the buffer it was
// created from.
VulkanBufferFormattedView::~VulkanBufferFormattedView() { vkDestroyBufferView(device->device, view, nullptr); }

// The other create functions of the device that build an object and test it follow this pattern: a
// failed object is destroyed on return and the caller gets nullptr, so callers do not receive a
// half-built one.
std::unique_ptr<RenderBuffer> VulkanDevice::createBuffer(const RenderBufferDesc &desc) {
    auto buffer = std::make_unique<VulkanBuffer>(this, desc);
    if (!buffer->valid()) return nullptr;
    return buffer;
}

// ---------------------------------------------------------------- textures

VulkanTexture::VulkanTexture(VulkanDevice *device_, const RenderTextureDesc &desc_) : device(device_), desc(desc_) {
    desc.optimizedClearValue = nullptr; // the pointer is the caller's
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    switch (desc.dimension) {
    case RenderTextureDimension::TEXTURE_1D: info.imageType = VK_IMAGE_TYPE_1D; break;
    case RenderTextureDimension::TEXTURE_2D: info.imageType = VK_IMAGE_TYPE_2D; break;
    case RenderTextureDimension::TEXTURE_3D: info.imageType = VK_IMAGE_TYPE_3D; break;
    }
    info.format = toVk(desc.format);
    // Vulkan requires each extent, the mip count and the layer count to be at least 1, so fields
    // left at zero are raised. A 1D texture described as 256x0x0 becomes 256x1x1. The desc member
    // keeps the values as given.
    info.extent = {std::max(1u, desc.width), std::max(1u, desc.height), std::max(1u, desc.depth)};
    info.mipLevels = std::max(1u, desc.mipLevels);
    info.arrayLayers = std::max(1u, desc.arraySize);
    info.samples = toVkSamples(desc.multisampling.sampleCount);
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Sampling and copies in both directions are available on textures without a flag; attachment
    // and storage use must be asked for.
    info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (desc.flags & RenderTextureFlag::RENDER_TARGET) info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (desc.flags & RenderTextureFlag::DEPTH_TARGET) info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    if (desc.flags & RenderTextureFlag::UNORDERED_ACCESS) info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    // A multisampled depth target gives up transfer-destination usage, so it cannot be the target
    // of copies or of vkCmdClearDepthStencilImage. It must be cleared as an attachment instead.
    // Transfer-source usage stays.
    if ((desc.flags & RenderTextureFlag::DEPTH_TARGET) && info.samples != VK_SAMPLE_COUNT_1_BIT) {
        info.usage &= ~VkImageUsageFlags(VK_IMAGE_USAGE_TRANSFER_DST_BIT);
    }
    // Vulkan needs this flag on depth images rendered with custom sample locations if their
    // contents are to survive layout transitions. It comes from an extension, so it is set only
    // when the device has it.
    if (desc.multisampling.sampleLocationsEnabled && device->sampleLocationsExtension && (desc.flags & RenderTextureFlag::DEPTH_TARGET)) {
        info.flags |= VK_IMAGE_CREATE_SAMPLE_LOCATIONS_COMPATIBLE_DEPTH_BIT_EXT;
    }
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // The image starts with undefined contents and must be moved to a real layout by a barrier
    // before its first use.
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vkCreateImage(device->device, &info, nullptr, &image) != VK_SUCCESS) {
        image = VK_NULL_HANDLE;
        return;
    }
    VkMemoryRequirements req;
    vkGetImageMemoryRequirements(device->device, image, &req);
    // Nothing is required of the memory type, so a texture can fall back from device-local memory
    // to another type. Passing false for linear keeps optimal-tiling images apart from buffers.
    // Cleanup works as for buffers: the allocation is cleared so that the destructor does not free
    // it twice.
    if (!device->allocator->allocate(req, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, false, desc.committed, allocation) ||
        vkBindImageMemory(device->device, image, allocation.memory, allocation.offset) != VK_SUCCESS) {
        device->allocator->free(allocation);
        allocation = {};
        vkDestroyImage(device->device, image, nullptr);
        image = VK_NULL_HANDLE;
        return;
    }
    RenderTextureViewDesc viewDesc;
    viewDesc.format = desc.format;
    // The view type has to be compatible with the image type, so the default view takes its
    // dimension from the texture.
    viewDesc.dimension = desc.dimension == RenderTextureDimension::TEXTURE_1D   ? RenderTextureViewDimension::TEXTURE_1D
                         : desc.dimension == RenderTextureDimension::TEXTURE_3D ? RenderTextureViewDimension::TEXTURE_3D
                                                                                : RenderTextureViewDimension::TEXTURE_2D;
    // Created last because makeView needs the finished image, and Vulkan requires memory to be
    // bound before a view is made.
    defaultView = makeView(viewDesc);
}

VulkanTexture::VulkanTexture(VulkanDevice *device_, VkImage image_, const RenderTextureDesc &desc_)
    : device(device_), desc(desc_), image(image_), ownsImage(false) {
    // Wraps an image that exists already, with ownsImage false: no memory is allocated, and the
    // destructor destroys the view made here but leaves the image to its owner. The image must
    // outlive this object.
    desc.optimizedClearValue = nullptr;
    RenderTextureViewDesc viewDesc;
    viewDesc.format = desc.format;
    defaultView = makeView(viewDesc);
}

VulkanTexture::~VulkanTexture() {
    // The default view is created by both constructors, so it is destroyed whether or not the
    // image is owned.
    if (defaultView != VK_NULL_HANDLE) vkDestroyImageView(device->device, defaultView, nullptr);
    if (ownsImage) {
        if (image != VK_NULL_HANDLE) vkDestroyImage(device->device, image, nullptr);
        device->allocator->free(allocation);
    }
}

VkImageAspectFlags VulkanTexture::aspect() const {
    return isDepthFormat(desc.format) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

VkImageView VulkanTexture::makeView(const RenderTextureViewDesc &viewDesc) const {
    // Guards against views on a texture whose creation failed; createTextureView then returns
    // nullptr.
    if (image == VK_NULL_HANDLE) return VK_NULL_HANDLE;
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = image;
    switch (viewDesc.dimension) {
    case RenderTextureViewDimension::TEXTURE_1D: info.viewType = VK_IMAGE_VIEW_TYPE_1D; break;
    case RenderTextureViewDimension::TEXTURE_2D: info.viewType = VK_IMAGE_VIEW_TYPE_2D; break;
    case RenderTextureViewDimension::TEXTURE_3D: info.viewType = VK_IMAGE_VIEW_TYPE_3D; break;
    }
    // A view with format UNKNOWN inherits the texture's format. Another format reinterprets the
    // texels and has to be compatible with the image under Vulkan's rules.
    info.format = toVk(viewDesc.format == RenderFormat::UNKNOWN ? desc.format : viewDesc.format);
    info.subresourceRange.aspectMask = aspect();
    // The value 0xFFFFFFFF asks for everything from the base on. The base level and layer are left
    // at zero by the initializer, so on a 10-level texture a count of 3 covers levels 0 to 2.
    info.subresourceRange.levelCount = viewDesc.mipLevels == 0xFFFFFFFFu ? VK_REMAINING_MIP_LEVELS : viewDesc.mipLevels;
    info.subresourceRange.layerCount = viewDesc.arraySize == 0xFFFFFFFFu ? VK_REMAINING_ARRAY_LAYERS : viewDesc.arraySize;
    VkImageView view = VK_NULL_HANDLE;
    if (vkCreateImageView(device->device, &info, nullptr, &view) != VK_SUCCESS) return VK_NULL_HANDLE;
    return view;
}

std::unique_ptr<RenderTextureView> VulkanTexture::createTextureView(const RenderTextureViewDesc &viewDesc) {
    VkImageView view = makeView(viewDesc);
    if (view == VK_NULL_HANDLE) return nullptr;
    return std::make_unique<VulkanTextureView>(device, view);
}

// Names the image but not its views. Without debug naming on the device the call has no effect.
void VulkanTexture::setName(const std::string &name) { nameObject(device, VK_OBJECT_TYPE_IMAGE, uint64_t(image), name); }

// No null check is needed, since createTextureView builds this object only around a view that was
// created. The view must go before the texture, whose image it refers to.
VulkanTextureView::~VulkanTextureView() { vkDestroyImageView(device->device, view, nullptr); }

std::unique_ptr<RenderTexture> VulkanDevice::createTexture(const RenderTextureDesc &desc) {
    auto texture = std::make_unique<VulkanTexture>(this, desc);
    if (!texture->valid()) return nullptr;
    return texture;
}

// ---------------------------------------------------------------- framebuffers

VulkanFramebuffer::VulkanFramebuffer(const RenderFramebufferDesc &desc) {
    // A framebuffer needs at least one attachment, color or depth. Depth alone is enough, as in a
    // shadow pass.
    valid = !desc.colorAttachments.empty() || desc.depthAttachment != nullptr;
    for (const RenderTexture *t : desc.colorAttachments) {
        // The cast is unchecked, so the attachments must be Vulkan textures. A null entry makes
        // the whole framebuffer invalid; it is skipped here so that the size loop below does not
        // dereference it.
        auto *vt = static_cast<const VulkanTexture *>(t);
        if (vt == nullptr) {
            valid = false;
            continue;
        }
        colors.push_back(vt);
    }
    // Keeps plain pointers to the attachments without owning them, so the textures must outlive
    // the framebuffer.
    depth = static_cast<const VulkanTexture *>(desc.depthAttachment);
    // Attachments may be larger than one another: the framebuffer covers the area they share.
    bool first = true;
    // The first attachment sets the size and later ones shrink it, each axis by itself. A
    // 1920x1080 color target with a 1280x2048 depth target gives 1280x1080. The flag is needed
    // because taking the minimum against an initial zero would give zero.
    const auto fit = [&](const VulkanTexture *t) {
        width = first ? t->desc.width : std::min(width, t->desc.width);
        height = first ? t->desc.height : std::min(height, t->desc.height);
        first = false;
    };
    for (auto *c : colors) fit(c);
    if (depth != nullptr) fit(depth);
}

// No Vulkan object is created here: the framebuffer is a checked list of attachments with a common
// size, which is why the constructor takes no device.
std::unique_ptr<RenderFramebuffer> VulkanDevice::createFramebuffer(const RenderFramebufferDesc &desc) {
    auto fb = std::make_unique<VulkanFramebuffer>(desc);
    if (!fb->valid) return nullptr;
    return fb;
}

// ---------------------------------------------------------------- samplers and shaders

VulkanSampler::VulkanSampler(VulkanDevice *device_, const RenderSamplerDesc &desc) : device(device_) {
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = desc.magFilter == RenderFilter::LINEAR ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.minFilter = desc.minFilter == RenderFilter::LINEAR ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.mipmapMode = desc.mipmapMode == RenderMipmapMode::LINEAR ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = toVk(desc.addressU);
    info.addressModeV = toVk(desc.addressV);
    info.addressModeW = toVk(desc.addressW);
    info.mipLodBias = desc.mipLODBias;
    // Anisotropy is dropped without an error when the device does not offer it, because enabling
    // it without the feature is invalid in Vulkan.
    info.anisotropyEnable = (desc.anisotropyEnabled && device->anisotropy) ? VK_TRUE : VK_FALSE;
    // The requested level is held to the device limit: 16 on a device that allows 8 becomes 8.
    // Vulkan ignores the value while anisotropy is disabled.
    info.maxAnisotropy = std::min<float>(float(desc.maxAnisotropy), device->properties.limits.maxSamplerAnisotropy);
    info.compareEnable = desc.comparisonEnabled ? VK_TRUE : VK_FALSE;
    // Ignored by Vulkan unless comparison is enabled above, so an ordinary sampler may leave any
    // function here.
    info.compareOp = toVk(desc.comparisonFunction);
    info.minLod = desc.minLOD;
    info.maxLod = desc.maxLOD;
    // Matters only for axes that use the BORDER address mode. The colors are the float variants,
    // intended for float and normalized formats rather than integer ones.
    switch (desc.borderColor) {
    case RenderBorderColor::TRANSPARENT_BLACK: info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK; break;
    case RenderBorderColor::OPAQUE_BLACK: info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK; break;
    case RenderBorderColor::OPAQUE_WHITE: info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE; break;
    }
    if (vkCreateSampler(device->device, &info, nullptr, &sampler) != VK_SUCCESS) sampler = VK_NULL_HANDLE;
}
VulkanSampler::~VulkanSampler() {
    if (sampler != VK_NULL_HANDLE) vkDestroySampler(device->device, sampler, nullptr);
}

std::unique_ptr<RenderSampler> VulkanDevice::createSampler(const RenderSamplerDesc &desc) {
    auto s = std::make_unique<VulkanSampler>(this, desc);
    if (s->sampler == VK_NULL_HANDLE) return nullptr;
    return s;
}

VulkanShader::VulkanShader(VulkanDevice *device_, const void *data, uint64_t size, const char *entry) : device(device_), entryPointName(entry ? entry : "") {
    // A SPIR-V module starts with a header of five 32-bit words, hence 20 bytes as the minimum,
    // and is made of whole words, hence the multiple of 4. Rejected data leaves the module null,
    // so createShader returns nullptr. The contents beyond the size are not examined here.
    if (data == nullptr || size < 20 || (size % 4) != 0) return;
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = size;
    // The words are read in place, so the caller's data must be aligned to 4 bytes. Vulkan is done
    // with it when vkCreateShaderModule returns, and the caller may release it then.
    info.pCode = static_cast<const uint32_t *>(data);
    if (vkCreateShaderModule(device->device, &info, nullptr, &module) != VK_SUCCESS) module = VK_NULL_HANDLE;
}
VulkanShader::~VulkanShader() {
    if (module != VK_NULL_HANDLE) vkDestroyShaderModule(device->device, module, nullptr);
}

std::unique_ptr<RenderShader> VulkanDevice::createShader(const void *data, uint64_t size, const char *entryPointName, RenderShaderFormat format) {
    // An entry point name is required because pipeline creation passes it on to select the
    // function in the module.
    if (format != RenderShaderFormat::SPIRV || entryPointName == nullptr) return nullptr;
    auto shader = std::make_unique<VulkanShader>(this, data, size, entryPointName);
    if (shader->module == VK_NULL_HANDLE) return nullptr;
    return shader;
}

// ---------------------------------------------------------------- pipeline layouts

VulkanPipelineLayout::VulkanPipelineLayout(VulkanDevice *device_, const RenderPipelineLayoutDesc &desc) : device(device_) {
    // The position in this loop becomes the set number that shaders use, so the order of the
    // descriptions must match the set decorations.
    for (const RenderDescriptorSetDesc &setDesc : desc.descriptorSetDescs) {
        DescriptorSetLayoutInfo info;
        // Returning early leaves the pipeline layout null, so the create function reports failure.
        // The constructor still completes, so the destructor runs and releases the set layouts
        // collected so far.
        if (!buildDescriptorSetLayout(device, setDesc, info)) return;
        setLayouts.push_back(info.layout);
    }
    for (const RenderPushConstantRange &range : desc.pushConstantRanges) {
        // Offset and size are passed on in bytes; Vulkan requires both to be multiples of 4 and
        // the range to fit the device's push constant limit.
        pushConstantRanges.push_back({toVkStages(range.stageFlags), range.offset, range.size});
    }
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = uint32_t(setLayouts.size());
    info.pSetLayouts = setLayouts.data();
    info.pushConstantRangeCount = uint32_t(pushConstantRanges.size());
    info.pPushConstantRanges = pushConstantRanges.data();
    if (vkCreatePipelineLayout(device->device, &info, nullptr, &layout) != VK_SUCCESS) layout = VK_NULL_HANDLE;
}

VulkanPipelineLayout::~VulkanPipelineLayout() {
    if (layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device->device, layout, nullptr);
    // Runs even when the pipeline layout is null, which is how the set layouts of a partly built
    // object are released.
    for (VkDescriptorSetLayout l : setLayouts) vkDestroyDescriptorSetLayout(device->device, l, nullptr);
}

std::unique_ptr<RenderPipelineLayout> VulkanDevice::createPipelineLayout(const RenderPipelineLayoutDesc &desc) {
    auto layout = std::make_unique<VulkanPipelineLayout>(this, desc);
    if (!layout->valid()) return nullptr;
    return layout;
}

// ---------------------------------------------------------------- pipelines

namespace {

// Owns the arrays that a VkSpecializationInfo points into. The object must stay in place, neither
// moved nor destroyed, until the pipeline has been created. Meant for one call of get per object,
// because get appends to the arrays without clearing them.
struct SpecializationData {
    std::vector<VkSpecializationMapEntry> entries;
    std::vector<uint32_t> values;
    VkSpecializationInfo info{};
    const VkSpecializationInfo *get(const std::vector<RenderSpecConstant> &constants) {
        // Null tells Vulkan that there is nothing to specialize, so the shader keeps its default
        // constants.
        if (constants.empty()) return nullptr;
        for (size_t i = 0; i < constants.size(); i++) {
            // Values are packed as 32-bit words. Two constants with ids 3 and 7 give entries (3,
            // offset 0, size 4) and (7, offset 4, size 4) over 8 bytes of data. The id comes from
            // the constant and the offset from its position, so ids need be neither sorted nor
            // dense.
            entries.push_back({constants[i].index, uint32_t(i * 4), 4});
            values.push_back(constants[i].value);
        }
        info.mapEntryCount = uint32_t(entries.size());
        // The pointers are taken after the loop, because push_back may move the storage while it
        // grows.
        info.pMapEntries = entries.data();
        info.dataSize = values.size() * 4;
        info.pData = values.data();
        return &info;
    }
};

} // namespace

VulkanPipeline::VulkanPipeline(VulkanDevice *device_, const RenderComputePipelineDesc &desc) : device(device_) {
    bindPoint = VK_PIPELINE_BIND_POINT_COMPUTE;
    auto *layout = static_cast<const VulkanPipelineLayout *>(desc.pipelineLayout);
    auto *shader = static_cast<const VulkanShader *>(desc.computeShader);
    // Missing inputs leave the pipeline null, and createComputePipeline turns that into nullptr.
    // The casts above are unchecked, so the layout and shader must come from this backend.
    if (layout == nullptr || shader == nullptr) return;
    // Declared in the constructor's own scope so that the data referenced by the stage is still
    // alive at vkCreateComputePipelines.
    SpecializationData specialization;
    VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = shader->module;
    info.stage.pName = shader->entryPointName.c_str();
    info.stage.pSpecializationInfo = specialization.get(desc.specConstants);
    info.layout = layout->layout;
    if (vkCreateComputePipelines(device->device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline) != VK_SUCCESS) pipeline = VK_NULL_HANDLE;
}

VulkanPipeline::VulkanPipeline(VulkanDevice *device_, const RenderGraphicsPipelineDesc &desc) : device(device_) {
    bindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    auto *layout = static_cast<const VulkanPipelineLayout *>(desc.pipelineLayout);
    auto *vs = static_cast<const VulkanShader *>(desc.vertexShader);
    auto *ps = static_cast<const VulkanShader *>(desc.pixelShader);
    // A pixel shader is optional, but the layout and the vertex shader are not.
    if (layout == nullptr || vs == nullptr) return;

    // One object per stage, since get fills its arrays and is not made to be called twice. Both
    // stages receive the same constants; Vulkan ignores an id that a shader does not declare.
    SpecializationData specVS, specPS;
    VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}, {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vs->module;
    stages[0].pName = vs->entryPointName.c_str();
    stages[0].pSpecializationInfo = specVS.get(desc.specConstants);
    uint32_t stageCount = 1;
    // Without a pixel shader just the first stage is passed, which suits depth-only rendering.
    if (ps != nullptr) {
        stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        stages[1].module = ps->module;
        stages[1].pName = ps->entryPointName.c_str();
        stages[1].pSpecializationInfo = specPS.get(desc.specConstants);
        stageCount = 2;
    }

    std::vector<VkVertexInputBindingDescription> vBindings;
    std::vector<VkVertexInputAttributeDescription> vAttributes;
    for (uint32_t i = 0; i < desc.inputSlotsCount; i++) {
        const RenderInputSlot &s = desc.inputSlots[i];
        // The binding number comes from the slot's index field and not from its place in the
        // array, so slots may be listed in any order. An element's slotIndex must name one of
        // these indices.
        vBindings.push_back({s.index, s.stride, s.classification == RenderInputSlotClassification::PER_INSTANCE ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
    }
    for (uint32_t i = 0; i < desc.inputElementsCount; i++) {
        const RenderInputElement &e = desc.inputElements[i];
        // The attribute format goes through the same table as textures, so a vertex format missing
        // there arrives as VK_FORMAT_UNDEFINED.
        vAttributes.push_back({e.location, e.slotIndex, toVk(e.format), e.alignedByteOffset});
    }
    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertexInput.vertexBindingDescriptionCount = uint32_t(vBindings.size());
    vertexInput.pVertexBindingDescriptions = vBindings.data();
    vertexInput.vertexAttributeDescriptionCount = uint32_t(vAttributes.size());
    vertexInput.pVertexAttributeDescriptions = vAttributes.data();

    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    switch (desc.primitiveTopology) {
    case RenderPrimitiveTopology::POINT_LIST: assembly.topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST; break;
    case RenderPrimitiveTopology::LINE_LIST: assembly.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST; break;
    case RenderPrimitiveTopology::LINE_STRIP: assembly.topology = VK_PRIMITIVE_TOPOLOGY_LINE_STRIP; break;
    case RenderPrimitiveTopology::TRIANGLE_LIST: assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST; break;
    case RenderPrimitiveTopology::TRIANGLE_STRIP: assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP; break;
    }

    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // Only the counts are fixed here. The rectangles are dynamic state, so their pointers may stay
    // null, and the command list must set a viewport and a scissor before drawing.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    // Enabling depth clamp in Vulkan also turns off clipping against the near and far planes,
    // which is how disabled depth clipping is expressed. Where the device has no depth clamp,
    // clipping remains on and the pipeline is still created.
    raster.depthClampEnable = (!desc.depthClipEnabled && device->capabilities.depthClamp) ? VK_TRUE : VK_FALSE;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = desc.cullMode == RenderCullMode::FRONT ? VK_CULL_MODE_FRONT_BIT : desc.cullMode == RenderCullMode::BACK ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_NONE;
    raster.frontFace = desc.frontFaceClockwise ? VK_FRONT_FACE_CLOCKWISE : VK_FRONT_FACE_COUNTER_CLOCKWISE;
    // Must be 1.0 unless the wide lines feature is enabled, and it matters for the line topologies
    // above.
    raster.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = toVkSamples(desc.multisampling.sampleCount);
    // These two are declared outside the condition because multisample.pNext leads to them, and
    // they are read when the pipeline is created at the end.
    VkSampleLocationEXT locations[RenderMultisampling::MaxLocations];
    VkPipelineSampleLocationsStateCreateInfoEXT sampleLocations{VK_STRUCTURE_TYPE_PIPELINE_SAMPLE_LOCATIONS_STATE_CREATE_INFO_EXT};
    // A single-sampled pipeline or a device without the extension keeps the standard sample
    // positions.
    if (desc.multisampling.sampleLocationsEnabled && device->sampleLocationsExtension && desc.multisampling.sampleCount > 1) {
        const uint32_t n = std::min(desc.multisampling.sampleCount, RenderMultisampling::MaxLocations);
        for (uint32_t i = 0; i < n; i++) {
            // Eighths of a pixel from the top-left corner.
            locations[i] = {float(desc.multisampling.sampleLocations[i].x) / 8.0f, float(desc.multisampling.sampleLocations[i].y) / 8.0f};
        }
        sampleLocations.sampleLocationsEnable = VK_TRUE;
        sampleLocations.sampleLocationsInfo = {VK_STRUCTURE_TYPE_SAMPLE_LOCATIONS_INFO_EXT};
        sampleLocations.sampleLocationsInfo.sampleLocationsPerPixel = multisample.rasterizationSamples;
        // A 1x1 grid repeats one pattern in each pixel, so the number of locations is the number
        // of samples per pixel.
        sampleLocations.sampleLocationsInfo.sampleLocationGridSize = {1, 1};
        sampleLocations.sampleLocationsInfo.sampleLocationsCount = n;
        sampleLocations.sampleLocationsInfo.pSampleLocations = locations;
        multisample.pNext = &sampleLocations;
    }

    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    // In Vulkan depth writes happen only while the depth test is enabled, so writing without
    // testing needs depthEnabled together with the ALWAYS function.
    depth.depthTestEnable = desc.depthEnabled ? VK_TRUE : VK_FALSE;
    depth.depthWriteEnable = desc.depthWriteEnabled ? VK_TRUE : VK_FALSE;
    depth.depthCompareOp = toVk(desc.depthFunction);

    VkPipelineColorBlendAttachmentState blends[RenderGraphicsPipelineDesc::MaxRenderTargets]{};
    VkFormat colorFormats[RenderGraphicsPipelineDesc::MaxRenderTargets]{};
    // Limits the count to the size of the fixed arrays above and of the loops that fill them;
    // targets beyond the maximum are ignored.
    const uint32_t targetCount = std::min(desc.renderTargetCount, RenderGraphicsPipelineDesc::MaxRenderTargets);
    for (uint32_t i = 0; i < targetCount; i++) {
        const RenderBlendDesc &b = desc.renderTargetBlend[i];
        bool dual = usesDualSource(b.srcBlend) || usesDualSource(b.dstBlend) || usesDualSource(b.srcBlendAlpha) || usesDualSource(b.dstBlendAlpha);
        // Gives up before a pipeline exists, so the caller sees nullptr. The test looks at the
        // factors even when blending is disabled for the target, so unused factors should not name
        // a second source either.
        if (dual && !device->capabilities.dualSourceBlending) return;
        blends[i].blendEnable = b.blendEnabled ? VK_TRUE : VK_FALSE;
        blends[i].srcColorBlendFactor = toVk(b.srcBlend);
        blends[i].dstColorBlendFactor = toVk(b.dstBlend);
        blends[i].colorBlendOp = toVk(b.blendOp);
        blends[i].srcAlphaBlendFactor = toVk(b.srcBlendAlpha);
        blends[i].dstAlphaBlendFactor = toVk(b.dstBlendAlpha);
        blends[i].alphaBlendOp = toVk(b.blendOpAlpha);
        // Copied without translation, so the mask bits must equal Vulkan's: red 1, green 2, blue
        // 4, alpha 8. A mask of 7 writes color and keeps alpha, while 0 writes nothing.
        blends[i].colorWriteMask = b.renderTargetWriteMask;
        colorFormats[i] = toVk(desc.renderTargetFormat[i]);
    }
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = targetCount;
    blend.pAttachments = blends;

    // Leaving viewport and scissor out of the pipeline lets one pipeline serve render targets of
    // different sizes.
    const VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamicStates;

    // The pipeline is built for dynamic rendering: the attachment formats stand in for a render
    // pass, and info.renderPass stays null. The formats must match those of the attachments bound
    // when drawing.
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = targetCount;
    rendering.pColorAttachmentFormats = colorFormats;
    // A target format of UNKNOWN becomes VK_FORMAT_UNDEFINED, meaning that no depth attachment is
    // used.
    rendering.depthAttachmentFormat = toVk(desc.depthTargetFormat);

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    info.stageCount = stageCount;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = layout->layout;
    // Everything that info points to is local to this constructor and has to be alive up to this
    // call; Vulkan keeps none of the pointers afterwards. The shader modules may also be destroyed
    // once the pipeline exists.
    if (vkCreateGraphicsPipelines(device->device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline) != VK_SUCCESS) pipeline = VK_NULL_HANDLE;
}

VulkanPipeline::~VulkanPipeline() {
    if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device->device, pipeline, nullptr);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createComputePipeline(const RenderComputePipelineDesc &desc) {
    auto p = std::make_unique<VulkanPipeline>(this, desc);
    if (!p->valid()) return nullptr;
    return p;
}

std::unique_ptr<RenderPipeline> VulkanDevice::createGraphicsPipeline(const RenderGraphicsPipelineDesc &desc) {
    auto p = std::make_unique<VulkanPipeline>(this, desc);
    if (!p->valid()) return nullptr;
    return p;
}

// ---------------------------------------------------------------- query pools

VulkanQueryPool::VulkanQueryPool(VulkanDevice *device_, uint32_t queryCount) : device(device_), results(queryCount, 0) {
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = queryCount;
    // Vulkan does not accept an empty pool, so a count of zero skips the call and is reported as a
    // failure, like a creation error.
    if (queryCount == 0 || vkCreateQueryPool(device->device, &info, nullptr, &pool) != VK_SUCCESS) pool = VK_NULL_HANDLE;
}

VulkanQueryPool::~VulkanQueryPool() {
    if (pool != VK_NULL_HANDLE) vkDestroyQueryPool(device->device, pool, nullptr);
}

// Reads the whole pool into results and converts the values in place. Each call fetches raw ticks
// again, so repeated calls do not scale a value twice.
void VulkanQueryPool::queryResults() {
    if (pool == VK_NULL_HANDLE) return;
    // The wait flag blocks until the queries are available, so all queries in the pool must have
    // been written by submitted work, or the call may not return. Results are tightly packed
    // 64-bit values, matching the vector's elements and the stride.
    vkGetQueryPoolResults(device->device, pool, 0, uint32_t(results.size()), results.size() * sizeof(uint64_t), results.data(), sizeof(uint64_t),
                          VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
    // The period is the number of nanoseconds per tick, so the stored results are nanoseconds.
    // With a period of 2.5, a raw value of 1000 becomes 2500. Fractions are cut off by the
    // conversion back to an integer.
    const double period = device->properties.limits.timestampPeriod;
    for (uint64_t &r : results) r = uint64_t(double(r) * period);
}

std::unique_ptr<RenderQueryPool> VulkanDevice::createQueryPool(uint32_t queryCount) {
    auto pool = std::make_unique<VulkanQueryPool>(this, queryCount);
    if (pool->pool == VK_NULL_HANDLE) return nullptr;
    return pool;
}

} // namespace rhi::vulkan
