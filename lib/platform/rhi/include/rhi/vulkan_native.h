// The Vulkan objects behind the render layer, for code that records Vulkan commands of its own
// (the developer interface's ImGui backend). Every call answers null / false for an object of
// another backend or a wrapper, so a caller then simply draws nothing.
#pragma once

#include "rhi/rhi.h"

#include <vulkan/vulkan.h>

namespace rhi::vulkan_native {

struct DeviceHandles {
    VkInstance instance = VK_NULL_HANDLE;
    PFN_vkGetInstanceProcAddr getInstanceProcAddr = nullptr;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    // The queue every submission of the device goes to; submissions outside the render layer
    // must go through a command queue of the device, which serialises them.
    uint32_t queueFamily = 0;
    VkQueue queue = VK_NULL_HANDLE;
};

bool deviceHandles(const RenderDevice *device, DeviceHandles *handles);
VkCommandBuffer commandBuffer(const RenderCommandList *list);
// Ends the dynamic rendering the list may have begun for its framebuffer, so that a classic render
// pass can follow; the list begins rendering again at its next draw or clear.
void endRendering(RenderCommandList *list);
// Colour attachment `index` of the framebuffer last set on the list, or null.
const RenderTexture *framebufferColor(const RenderCommandList *list, uint32_t index);
VkImageView textureView(const RenderTexture *texture);
VkFormat textureFormat(const RenderTexture *texture);
// Unique for the run (0 for no texture): a swap chain made again yields textures of new serials
// even where their objects reuse addresses, so objects made on the old images can be let go.
uint64_t textureSerial(const RenderTexture *texture);

// One colour attachment of `format`, loaded and stored, in the colour-attachment layout before
// and after (the layout the render layer's COLOR_WRITE barrier leaves), so the layer's own layout
// tracking stays right.
VkRenderPass createRenderPass(const RenderDevice *device, VkFormat format);
// A pool of combined image samplers whose sets may be freed one by one.
VkDescriptorPool createDescriptorPool(const RenderDevice *device, uint32_t maxSets);
// A framebuffer of `renderPass` on the texture's whole image.
VkFramebuffer createFramebuffer(const RenderDevice *device, VkRenderPass renderPass, const RenderTexture *texture);

} // namespace rhi::vulkan_native
