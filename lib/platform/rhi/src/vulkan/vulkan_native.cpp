/*
 * Hands out the Vulkan objects behind the abstract rhi types, so code that calls Vulkan directly
 * can work on the same device and command buffers. Arguments are downcast with dynamic_cast, which
 * yields null for a null pointer as well as for an object of another backend; the functions then
 * answer false, null, zero or VK_FORMAT_UNDEFINED, or do nothing. The getters lend handles that
 * the rhi objects go on using, while the create functions return new Vulkan objects that nothing
 * here keeps, so the caller has to destroy them.
 */
#include "rhi/vulkan_native.h"

#include "vulkan_backend.h"

namespace rhi::vulkan_native {

using namespace rhi::vulkan;

namespace {

const VulkanDevice *vulkanDevice(const RenderDevice *device) { return dynamic_cast<const VulkanDevice *>(device); }

} // namespace

// Fills the struct only after both checks pass, so on false it keeps whatever the caller had in
// it. The handles are borrowed and must not be destroyed by the caller.
bool deviceHandles(const RenderDevice *device, DeviceHandles *handles) {
    const VulkanDevice *vk = vulkanDevice(device);
    if (vk == nullptr || handles == nullptr) return false;
    handles->instance = vk->renderInterface->instance;
    handles->getInstanceProcAddr = vkGetInstanceProcAddr;
    handles->physicalDevice = vk->physicalDevice;
    handles->device = vk->device;
    handles->queueFamily = vk->queueFamily;
    handles->queue = vk->queue;
    return true;
}

VkCommandBuffer commandBuffer(const RenderCommandList *list) {
    const auto *vk = dynamic_cast<const VulkanCommandList *>(list);
    return vk != nullptr ? vk->commandBuffer : VK_NULL_HANDLE;
}

// Vulkan does not allow a render pass to begin inside a dynamic rendering scope, so this has to
// run before the caller begins a pass of its own on the same command buffer.
void endRendering(RenderCommandList *list) {
    if (auto *vk = dynamic_cast<VulkanCommandList *>(list)) vk->endRenderingIfActive();
}

// The index follows the order of the color attachments in the framebuffer description. With two
// colors bound, 0 and 1 give textures and 2 gives null, as does a list with no framebuffer bound.
const RenderTexture *framebufferColor(const RenderCommandList *list, uint32_t index) {
    const auto *vk = dynamic_cast<const VulkanCommandList *>(list);
    if (vk == nullptr || vk->boundFramebuffer() == nullptr) return nullptr;
    const auto &colors = vk->boundFramebuffer()->colors;
    return index < colors.size() ? colors[index] : nullptr;
}

VkImageView textureView(const RenderTexture *texture) {
    const auto *vk = dynamic_cast<const VulkanTexture *>(texture);
    return vk != nullptr ? vk->defaultView : VK_NULL_HANDLE;
}

VkFormat textureFormat(const RenderTexture *texture) {
    const auto *vk = dynamic_cast<const VulkanTexture *>(texture);
    return vk != nullptr ? toVk(vk->desc.format) : VK_FORMAT_UNDEFINED;
}

// Zero is the answer for a null or foreign texture, so a caller that caches by serial should treat
// it as no texture.
uint64_t textureSerial(const RenderTexture *texture) {
    const auto *vk = dynamic_cast<const VulkanTexture *>(texture);
    return vk != nullptr ? vk->serial : 0;
}

VkRenderPass createRenderPass(const RenderDevice *device, VkFormat format) {
    const VulkanDevice *vk = vulkanDevice(device);
    if (vk == nullptr || format == VK_FORMAT_UNDEFINED) return VK_NULL_HANDLE;
    VkAttachmentDescription attachment{};
    attachment.format = format;
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    // Loading keeps what is already in the image, which is why the initial layout cannot be
    // UNDEFINED: the image must already be in COLOR_ATTACHMENT_OPTIMAL when the pass begins, and
    // it is left in that layout at the end.
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    VkAttachmentReference reference{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &reference;
    // What was drawn before in the same stage is loaded; what follows waits through the layer's
    // own barriers.
    VkSubpassDependency dependencies[2]{};
    dependencies[0].srcSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[0].dstSubpass = 0;
    dependencies[0].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[0].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependencies[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependencies[1].srcSubpass = 0;
    dependencies[1].dstSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[1].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependencies[1].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = 1;
    info.pAttachments = &attachment;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 2;
    info.pDependencies = dependencies;
    VkRenderPass pass = VK_NULL_HANDLE;
    if (vkCreateRenderPass(vk->device, &info, nullptr, &pass) != VK_SUCCESS) return VK_NULL_HANDLE;
    return pass;
}

VkDescriptorPool createDescriptorPool(const RenderDevice *device, uint32_t maxSets) {
    const VulkanDevice *vk = vulkanDevice(device);
    if (vk == nullptr || maxSets == 0) return VK_NULL_HANDLE;
    // The descriptor count equals the set count, so the pool suits sets that hold one combined
    // image sampler each. With maxSets 8, four sets of two samplers would already use it up.
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, maxSets};
    VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // Without this flag sets could be returned only by resetting the whole pool, not one by one
    // with vkFreeDescriptorSets.
    info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    info.maxSets = maxSets;
    info.poolSizeCount = 1;
    info.pPoolSizes = &size;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    if (vkCreateDescriptorPool(vk->device, &info, nullptr, &pool) != VK_SUCCESS) return VK_NULL_HANDLE;
    return pool;
}

VkFramebuffer createFramebuffer(const RenderDevice *device, VkRenderPass renderPass, const RenderTexture *texture) {
    const VulkanDevice *vk = vulkanDevice(device);
    const auto *vkTexture = dynamic_cast<const VulkanTexture *>(texture);
    // The render pass must have one attachment whose format and sample count match the texture, as
    // those from createRenderPass do for a single-sampled texture of the same format. The
    // framebuffer refers to the texture's default view, so it must not be used after the texture
    // is gone.
    if (vk == nullptr || vkTexture == nullptr || renderPass == VK_NULL_HANDLE || !vkTexture->valid()) return VK_NULL_HANDLE;
    VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = renderPass;
    info.attachmentCount = 1;
    info.pAttachments = &vkTexture->defaultView;
    info.width = vkTexture->desc.width;
    info.height = vkTexture->desc.height;
    info.layers = 1;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    if (vkCreateFramebuffer(vk->device, &info, nullptr, &framebuffer) != VK_SUCCESS) return VK_NULL_HANDLE;
    return framebuffer;
}

} // namespace rhi::vulkan_native
