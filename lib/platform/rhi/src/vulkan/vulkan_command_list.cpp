// Command recording: barriers with layout tracking, rendering begun on demand for the bound
// framebuffer, compute and copy work.
#include "vulkan_backend.h"

#include <algorithm>

namespace rhi::vulkan {

namespace {

// Turns render-layer calls into Vulkan commands in the list's single command buffer. Dynamic
// rendering is begun only when a draw or clear needs it, and barriers, dispatches, copies,
// resolves, query resets and a framebuffer change end it first. Because it may stop and restart
// many times in a frame, attachments are loaded and stored each time. barriers() also moves each
// texture's tracked layout forward, and the next start of rendering reads that layout for the
// depth target. Copies and resolves change no layouts, so the caller has to record the matching
// barriers beforehand.
VkPipelineStageFlags2 toVkStages2(uint32_t stages) {
    VkPipelineStageFlags2 s = 0;
    if (stages & RenderBarrierStage::GRAPHICS) s |= VK_PIPELINE_STAGE_2_ALL_GRAPHICS_BIT;
    if (stages & RenderBarrierStage::COMPUTE) s |= VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
    if (stages & RenderBarrierStage::COPY) s |= VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
    if (stages & RenderBarrierStage::HOST) s |= VK_PIPELINE_STAGE_2_HOST_BIT;
    // An empty mask widens to all commands instead of meaning no stage, so a caller that names
    // none gets the broadest wait. GRAPHICS with COPY, for example, gives the all-graphics and
    // all-transfer bits together.
    return s != 0 ? s : VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
}

// The rectangles of a clear, each cut to the target; the whole target when none are given.
// Rectangles that end up empty are dropped.
void clearRectsWithin(uint32_t width, uint32_t height, const RenderRect *rects, uint32_t rectCount, std::vector<VkClearRect> &out) {
    out.clear();
    if (rectCount == 0) {
        // The trailing 0 and 1 are the first layer and the layer count, matching the single layer
        // that rendering is begun with.
        out.push_back({{{0, 0}, {width, height}}, 0, 1});
        return;
    }
    // Rectangle edges are signed and the target size is unsigned. Widening both to 64 bits keeps a
    // negative edge negative in the comparison instead of wrapping to a huge value.
    const int64_t w = width, h = height;
    for (uint32_t i = 0; i < rectCount; i++) {
        // On a target 100 wide, a rectangle from -20 to 150 becomes 0 to 100.
        const int64_t left = std::clamp<int64_t>(rects[i].left, 0, w), right = std::clamp<int64_t>(rects[i].right, 0, w);
        const int64_t top = std::clamp<int64_t>(rects[i].top, 0, h), bottom = std::clamp<int64_t>(rects[i].bottom, 0, h);
        // A rectangle wholly outside collapses here: 120 to 150 on a width of 100 clamps to 100
        // and 100. Vulkan does not accept a clear rectangle of zero width or height, so it must
        // not reach the list.
        if (right <= left || bottom <= top) continue;
        out.push_back({{{int32_t(left), int32_t(top)}, {uint32_t(right - left), uint32_t(bottom - top)}}, 0, 1});
    }
}

} // namespace

// A step that fails leaves its handle at VK_NULL_HANDLE; without a pool, no command buffer is
// asked for.
VulkanCommandList::VulkanCommandList(VulkanDevice *device_, RenderCommandListType type_) : device(device_), type(type_) {
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // The flag for resetting single command buffers is not set, so the buffer can be reused only
    // by resetting the pool, as begin() does.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    poolInfo.queueFamilyIndex = device->queueFamily;
    if (vkCreateCommandPool(device->device, &poolInfo, nullptr, &commandPool) != VK_SUCCESS) {
        commandPool = VK_NULL_HANDLE;
        return;
    }
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = commandPool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    if (vkAllocateCommandBuffers(device->device, &alloc, &commandBuffer) != VK_SUCCESS) commandBuffer = VK_NULL_HANDLE;
}

VulkanCommandList::~VulkanCommandList() {
    // Destroying the pool also frees the command buffer allocated from it. The GPU must have
    // finished with that buffer by then.
    if (commandPool != VK_NULL_HANDLE) vkDestroyCommandPool(device->device, commandPool, nullptr);
}

// Starts a fresh recording and throws away the previous one. The caller must have waited for the
// last submission of this list, because a pool may not be reset while its command buffer is still
// pending.
void VulkanCommandList::begin() {
    vkResetCommandPool(device->device, commandPool, 0);
    VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    // Each recording is submitted at most once; submitting again takes another begin() and a new
    // recording.
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commandBuffer, &info);
    open = true;
    // A new command buffer inherits no state, so the remembered state is dropped with it.
    // Framebuffer and pipeline layouts must be set again after every begin().
    renderingActive = false;
    framebuffer = nullptr;
    graphicsLayout = nullptr;
    computeLayout = nullptr;
}

void VulkanCommandList::end() {
    // A command buffer may not be ended while rendering is still open inside it.
    endRenderingIfActive();
    vkEndCommandBuffer(commandBuffer);
    open = false;
}

// Can be called at any point of a recording: when nothing is open it records nothing. The
// framebuffer stays bound, so the next draw or clear simply starts rendering on it again.
void VulkanCommandList::endRenderingIfActive() {
    if (renderingActive) {
        vkCmdEndRendering(commandBuffer);
        renderingActive = false;
    }
}

void VulkanCommandList::beginRenderingIfNeeded() {
    // Draws in a row on one framebuffer share one rendering scope, as the second and later calls
    // return here.
    if (renderingActive || framebuffer == nullptr) return;
    VkRenderingAttachmentInfo colors[RenderGraphicsPipelineDesc::MaxRenderTargets]{};
    // The attachment array has a fixed size, so colour targets beyond MaxRenderTargets are left
    // out.
    const uint32_t colorCount = std::min<uint32_t>(uint32_t(framebuffer->colors.size()), RenderGraphicsPipelineDesc::MaxRenderTargets);
    for (uint32_t i = 0; i < colorCount; i++) {
        colors[i].sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        colors[i].imageView = framebuffer->colors[i]->defaultView;
        // States the layout the image must already be in; no transition happens here, so a barrier
        // has to have brought it there.
        colors[i].imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        // Loading is needed because a barrier, copy or dispatch may have interrupted rendering on
        // the same framebuffer. Clearing or discarding at this point would lose what was drawn
        // before the interruption; clears are recorded as commands of their own.
        colors[i].loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        colors[i].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    }
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {framebuffer->width, framebuffer->height}};
    info.layerCount = 1;
    info.colorAttachmentCount = colorCount;
    info.pColorAttachments = colors;
    if (framebuffer->depth != nullptr) {
        depth.imageView = framebuffer->depth->defaultView;
        // The read-only layout lets shaders read the depth image while it is also used for depth
        // testing. The choice cannot go stale during rendering: a barrier that changes the layout
        // ends rendering, and the next start comes through here again.
        depth.imageLayout = framebuffer->depth->layout == RenderTextureLayout::DEPTH_READ ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                                                          : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        info.pDepthAttachment = &depth;
    }
    vkCmdBeginRendering(commandBuffer, &info);
    renderingActive = true;
}

void VulkanCommandList::barriers(uint32_t stages, const RenderBufferBarrier *buffers, uint32_t bufferCount, const RenderTextureBarrier *textures,
                                 uint32_t textureCount) {
    // Returning before rendering is ended means an empty call does not split a run of draws.
    if (bufferCount == 0 && textureCount == 0) return;
    endRenderingIfActive();
    const VkPipelineStageFlags2 dstStages = toVkStages2(stages);
    bufferBarriers.clear();
    imageBarriers.clear();
    // Earlier work of any kind may have written the resources: wait on all of it.
    for (uint32_t i = 0; i < bufferCount; i++) {
        auto *buffer = static_cast<const VulkanBuffer *>(buffers[i].buffer);
        // Null entries are skipped, so fewer barriers may be recorded than were passed in.
        if (buffer == nullptr) continue;
        VkBufferMemoryBarrier2 b{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER_2};
        b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT | VK_ACCESS_2_MEMORY_READ_BIT;
        b.dstStageMask = dstStages;
        switch (buffers[i].access) {
        case RenderBufferAccess::READ: b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT; break;
        case RenderBufferAccess::WRITE: b.dstAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT | VK_ACCESS_2_MEMORY_READ_BIT; break;
        // Makes GPU writes visible to the CPU. Vulkan allows this access only together with the
        // host stage, so the caller's `stages` must include HOST.
        case RenderBufferAccess::HOST_READ: b.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT; break;
        }
        // Ignored on both sides means no change of queue ownership; the barrier only orders access
        // and makes writes visible.
        b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.buffer = buffer->buffer;
        b.offset = 0;
        b.size = VK_WHOLE_SIZE;
        bufferBarriers.push_back(b);
    }
    for (uint32_t i = 0; i < textureCount; i++) {
        auto *texture = static_cast<VulkanTexture *>(textures[i].texture);
        if (texture == nullptr) continue;
        VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
        b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT | VK_ACCESS_2_MEMORY_READ_BIT;
        b.dstStageMask = dstStages;
        b.dstAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT | VK_ACCESS_2_MEMORY_READ_BIT;
        // The old layout comes from the tracking and the new one is stored back below. A texture
        // taken to DEPTH_READ here is thus the source of a transition out of DEPTH_READ at its
        // next barrier. The tracking moves on when the barrier is recorded, not when the GPU runs
        // it, so lists must be submitted in the order they were recorded.
        b.oldLayout = toVk(texture->layout);
        b.newLayout = toVk(textures[i].layout);
        // Presentation is not a pipeline stage, so no later access is named. The semaphore passed
        // to present is what orders the two.
        if (textures[i].layout == RenderTextureLayout::PRESENT) {
            b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
            b.dstAccessMask = 0;
        }
        b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.image = texture->image;
        // Covers all mip levels and layers. One tracked layout per texture is enough only because
        // the whole image changes together.
        b.subresourceRange = {texture->aspect(), 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
        imageBarriers.push_back(b);
        texture->layout = textures[i].layout;
    }
    VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dep.bufferMemoryBarrierCount = uint32_t(bufferBarriers.size());
    dep.pBufferMemoryBarriers = bufferBarriers.data();
    dep.imageMemoryBarrierCount = uint32_t(imageBarriers.size());
    dep.pImageMemoryBarriers = imageBarriers.data();
    vkCmdPipelineBarrier2(commandBuffer, &dep);
}

// Binding does not need rendering to be open, so a pipeline may be set before or after the
// framebuffer. The pointer must not be null.
void VulkanCommandList::setPipeline(const RenderPipeline *pipeline) {
    auto *p = static_cast<const VulkanPipeline *>(pipeline);
    vkCmdBindPipeline(commandBuffer, p->bindPoint, p->pipeline);
}

// Records no command; it only remembers the layout for later push constants and descriptor sets,
// so it has to come before them.
void VulkanCommandList::setGraphicsPipelineLayout(const RenderPipelineLayout *layout) { graphicsLayout = static_cast<const VulkanPipelineLayout *>(layout); }
void VulkanCommandList::setComputePipelineLayout(const RenderPipelineLayout *layout) { computeLayout = static_cast<const VulkanPipelineLayout *>(layout); }

void VulkanCommandList::pushConstants(const VulkanPipelineLayout *layout, uint32_t rangeIndex, const void *data, uint32_t offset, uint32_t size) {
    // With no layout set, or an index past the declared ranges, the call is dropped without a
    // command.
    if (layout == nullptr || rangeIndex >= layout->pushConstantRanges.size()) return;
    const VkPushConstantRange &range = layout->pushConstantRanges[rangeIndex];
    // A size of 0 means the rest of the range. In a range of 64 bytes that starts at 32, an offset
    // of 16 with size 0 pushes 48 bytes at position 48. The subtraction is unsigned, so the offset
    // must not exceed the range's size.
    const uint32_t bytes = size > 0 ? size : range.size - offset;
    vkCmdPushConstants(commandBuffer, layout->layout, range.stageFlags, range.offset + offset, bytes, data);
}

void VulkanCommandList::setGraphicsPushConstants(uint32_t rangeIndex, const void *data, uint32_t offset, uint32_t size) {
    pushConstants(graphicsLayout, rangeIndex, data, offset, size);
}
void VulkanCommandList::setComputePushConstants(uint32_t rangeIndex, const void *data, uint32_t offset, uint32_t size) {
    pushConstants(computeLayout, rangeIndex, data, offset, size);
}

void VulkanCommandList::bindSet(VkPipelineBindPoint bindPoint, const VulkanPipelineLayout *layout, RenderDescriptorSet *set, uint32_t setIndex) {
    // The layout set last for this bind point decides how the set is bound, so it must be set
    // first; otherwise nothing is recorded.
    if (layout == nullptr || set == nullptr) return;
    VkDescriptorSet s = static_cast<VulkanDescriptorSet *>(set)->set;
    vkCmdBindDescriptorSets(commandBuffer, bindPoint, layout->layout, setIndex, 1, &s, 0, nullptr);
}

void VulkanCommandList::setGraphicsDescriptorSet(RenderDescriptorSet *set, uint32_t setIndex) { bindSet(VK_PIPELINE_BIND_POINT_GRAPHICS, graphicsLayout, set, setIndex); }
void VulkanCommandList::setComputeDescriptorSet(RenderDescriptorSet *set, uint32_t setIndex) { bindSet(VK_PIPELINE_BIND_POINT_COMPUTE, computeLayout, set, setIndex); }

void VulkanCommandList::setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView *views, uint32_t viewCount, const RenderInputSlot *) {
    VkBuffer buffers[16];
    VkDeviceSize offsets[16];
    // The arrays hold 16 entries, and views beyond that are ignored. Each remaining view must name
    // a buffer, as its reference is followed without a test.
    viewCount = std::min<uint32_t>(viewCount, 16);
    for (uint32_t i = 0; i < viewCount; i++) {
        buffers[i] = static_cast<const VulkanBuffer *>(views[i].buffer.ref)->buffer;
        offsets[i] = views[i].buffer.offset;
    }
    if (viewCount > 0) vkCmdBindVertexBuffers(commandBuffer, startSlot, viewCount, buffers, offsets);
}

void VulkanCommandList::setIndexBuffer(const RenderIndexBufferView *view) {
    if (view == nullptr || view->buffer.ref == nullptr) return;
    // Any format other than R16_UINT is taken as 32-bit indices.
    vkCmdBindIndexBuffer(commandBuffer, static_cast<const VulkanBuffer *>(view->buffer.ref)->buffer, view->buffer.offset,
                         view->format == RenderFormat::R16_UINT ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
}

void VulkanCommandList::setViewports(const RenderViewport *viewports, uint32_t count) {
    VkViewport v[16];
    count = std::min<uint32_t>(count, 16);
    // The values go through unchanged, with no flip of y, so Vulkan's convention of y pointing
    // down applies to them.
    for (uint32_t i = 0; i < count; i++) v[i] = {viewports[i].x, viewports[i].y, viewports[i].width, viewports[i].height, viewports[i].minDepth, viewports[i].maxDepth};
    if (count > 0) vkCmdSetViewport(commandBuffer, 0, count, v);
}

void VulkanCommandList::setScissors(const RenderRect *rects, uint32_t count) {
    VkRect2D r[16];
    count = std::min<uint32_t>(count, 16);
    for (uint32_t i = 0; i < count; i++) {
        // Vulkan forbids negative scissor offsets. The extent is measured from the clamped corner,
        // so the right and bottom edges stay in place: left -10 and right 50 give offset 0 and
        // width 50, not 60. An inverted rectangle becomes empty.
        r[i].offset = {std::max(0, rects[i].left), std::max(0, rects[i].top)};
        r[i].extent = {uint32_t(std::max(0, rects[i].right - r[i].offset.x)), uint32_t(std::max(0, rects[i].bottom - r[i].offset.y))};
    }
    if (count > 0) vkCmdSetScissor(commandBuffer, 0, count, r);
}

// Ends the open rendering even if the same framebuffer is set again. Nothing is begun here; a null
// framebuffer just unbinds.
void VulkanCommandList::setFramebuffer(const RenderFramebuffer *fb) {
    endRenderingIfActive();
    framebuffer = static_cast<const VulkanFramebuffer *>(fb);
}

void VulkanCommandList::drawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t startVertex, uint32_t startInstance) {
    beginRenderingIfNeeded();
    vkCmdDraw(commandBuffer, vertexCount, instanceCount, startVertex, startInstance);
}

void VulkanCommandList::drawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex, int32_t baseVertex, uint32_t startInstance) {
    beginRenderingIfNeeded();
    vkCmdDrawIndexed(commandBuffer, indexCount, instanceCount, startIndex, baseVertex, startInstance);
}

void VulkanCommandList::dispatch(uint32_t x, uint32_t y, uint32_t z) {
    // Vulkan does not allow a dispatch inside rendering. Alternating draws and dispatches
    // therefore restarts rendering each time.
    endRenderingIfActive();
    vkCmdDispatch(commandBuffer, x, y, z);
}

void VulkanCommandList::clearColor(uint32_t attachmentIndex, const float color[4], const RenderRect *rects, uint32_t rectCount) {
    if (framebuffer == nullptr) return;
    // vkCmdClearAttachments works only inside rendering, so a clear opens it just as a draw does.
    beginRenderingIfNeeded();
    VkClearAttachment attachment{};
    attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    attachment.colorAttachment = attachmentIndex;
    std::copy(color, color + 4, attachment.clearValue.color.float32);
    clearRectsWithin(framebuffer->width, framebuffer->height, rects, rectCount, clearRects);
    // Vulkan wants at least one rectangle, and the list is empty when every one given lay outside
    // the target.
    if (!clearRects.empty()) vkCmdClearAttachments(commandBuffer, 1, &attachment, uint32_t(clearRects.size()), clearRects.data());
}

void VulkanCommandList::clearDepthStencil(bool clearDepth, bool, float depthValue, uint32_t stencilValue, const RenderRect *rects, uint32_t rectCount) {
    // Tested before rendering is begun, so a call with no depth to clear leaves the list as it
    // was.
    if (framebuffer == nullptr || framebuffer->depth == nullptr || !clearDepth) return;
    beginRenderingIfNeeded();
    VkClearAttachment attachment{};
    attachment.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    attachment.clearValue.depthStencil = {depthValue, stencilValue};
    clearRectsWithin(framebuffer->width, framebuffer->height, rects, rectCount, clearRects);
    if (!clearRects.empty()) vkCmdClearAttachments(commandBuffer, 1, &attachment, uint32_t(clearRects.size()), clearRects.data());
}

void VulkanCommandList::copyBufferRegion(RenderBufferReference dst, RenderBufferReference src, uint64_t size) {
    // A zero-sized region is invalid in Vulkan. Returning first also keeps any open rendering
    // going.
    if (size == 0) return;
    endRenderingIfActive();
    // VkBufferCopy takes the source offset first, the reverse of this method's parameter order.
    VkBufferCopy region{src.offset, dst.offset, size};
    vkCmdCopyBuffer(commandBuffer, static_cast<const VulkanBuffer *>(src.ref)->buffer, static_cast<const VulkanBuffer *>(dst.ref)->buffer, 1, &region);
}

void VulkanCommandList::copyBuffer(const RenderBuffer *dst, const RenderBuffer *src) {
    // The smaller size keeps the copy inside both buffers: 256 bytes into a buffer of 100 copies
    // 100.
    copyBufferRegion({dst, 0}, {src, 0}, std::min(dst->getSize(), src->getSize()));
}

namespace {

// The one region of a copy between a buffer and a texture, both named by the copy location.
VkBufferImageCopy bufferImageRegion(const RenderTextureCopyLocation &location, const VulkanTexture *texture, const RenderBox &box) {
    VkBufferImageCopy region{};
    region.bufferOffset = location.bufferOffset;
    // Counted in texels, not bytes; 0 tells Vulkan that the rows are tightly packed to the width
    // of the region.
    region.bufferRowLength = location.bufferRowWidth;
    // One mip level of array layer 0 is copied per call.
    region.imageSubresource = {texture->aspect(), location.mipLevel, 0, 1};
    region.imageOffset = {int32_t(box.left), int32_t(box.top), int32_t(box.front)};
    // The right, bottom and back edges are exclusive: left 16 and right 48 give an offset of 16
    // and a width of 32. Each far edge must lie beyond its near edge.
    region.imageExtent = {box.right - box.left, box.bottom - box.top, box.back - box.front};
    return region;
}

} // namespace

// Although it is called dst, the location names both ends: its texture is read and its buffer is
// written. The texture must already be in the transfer-source layout.
void VulkanCommandList::copyTextureToBuffer(const RenderTextureCopyLocation &dst, const RenderBox &box) {
    endRenderingIfActive();
    auto *texture = static_cast<const VulkanTexture *>(dst.texture);
    const VkBufferImageCopy region = bufferImageRegion(dst, texture, box);
    vkCmdCopyImageToBuffer(commandBuffer, texture->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, static_cast<const VulkanBuffer *>(dst.buffer)->buffer, 1, &region);
}

// The same location type with the direction reversed: its buffer is read and its texture written,
// and the texture must already be in the transfer-destination layout.
void VulkanCommandList::copyBufferToTexture(const RenderTextureCopyLocation &dst, const RenderBox &box) {
    endRenderingIfActive();
    auto *texture = static_cast<const VulkanTexture *>(dst.texture);
    const VkBufferImageCopy region = bufferImageRegion(dst, texture, box);
    vkCmdCopyBufferToImage(commandBuffer, static_cast<const VulkanBuffer *>(dst.buffer)->buffer, texture->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
}

void VulkanCommandList::resolveTexture(const RenderTexture *dst, const RenderTexture *src) {
    auto *s = static_cast<const VulkanTexture *>(src);
    RenderRect rect{0, 0, int32_t(s->desc.width), int32_t(s->desc.height)};
    resolveTextureRegion(dst, 0, 0, src, &rect);
}

void VulkanCommandList::resolveTextureRegion(const RenderTexture *dst, uint32_t dstX, uint32_t dstY, const RenderTexture *src, const RenderRect *srcRect) {
    endRenderingIfActive();
    auto *s = static_cast<const VulkanTexture *>(src);
    auto *d = static_cast<const VulkanTexture *>(dst);
    // Without a rectangle the whole source is resolved.
    RenderRect rect = srcRect ? *srcRect : RenderRect{0, 0, int32_t(s->desc.width), int32_t(s->desc.height)};
    VkImageResolve region{};
    // Resolves colour only, from mip level 0 and layer 0 into the same level and layer of the
    // target.
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.srcOffset = {rect.left, rect.top, 0};
    region.dstOffset = {int32_t(dstX), int32_t(dstY), 0};
    // The extent comes from the source rectangle and applies to both images, since a resolve does
    // not scale. Edges 10 and 40 give a width of 30; an inverted rectangle gives 0 instead of
    // wrapping to a huge unsigned value.
    region.extent = {uint32_t(std::max(0, rect.right - rect.left)), uint32_t(std::max(0, rect.bottom - rect.top)), 1};
    // Vulkan expects a multisampled source and a single-sampled target, each already in the
    // transfer layout named here.
    vkCmdResolveImage(commandBuffer, s->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, d->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
}

void VulkanCommandList::resetQueryPool(const RenderQueryPool *queryPool, uint32_t first, uint32_t count) {
    // Queries cannot be reset inside rendering. A query must be reset before writeTimestamp()
    // writes it again.
    endRenderingIfActive();
    vkCmdResetQueryPool(commandBuffer, static_cast<const VulkanQueryPool *>(queryPool)->pool, first, count);
}

void VulkanCommandList::writeTimestamp(const RenderQueryPool *queryPool, uint32_t index) {
    // Allowed inside rendering, so timing a draw does not interrupt it. With the all-commands
    // stage the time is taken only once the commands recorded before it have finished.
    vkCmdWriteTimestamp2(commandBuffer, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, static_cast<const VulkanQueryPool *>(queryPool)->pool, index);
}

} // namespace rhi::vulkan
