#include "prism/gpu/render_target.h"

#include "prism/gpu/shader_records.h"

#include <algorithm>
#include <cmath>

namespace Prism {

using RL = rhi::RenderTextureLayout;
using RT = rhi::RenderDescriptorRangeType;

RenderTarget::~RenderTarget() {
    copySourceSet.reset();
    textureCopyDescriptorSet.reset();
    framebuffer.reset();
    texture.reset();
}

void RenderTarget::computeScaledSize(uint32_t w, uint32_t h, pmath::float2 scale, uint32_t &scaledWidth, uint32_t &scaledHeight,
                                     uint32_t &misalignment) {
    scaledWidth = uint32_t(std::clamp<long>(std::lround(float(w) * scale.x), 1, MaxDimension));
    scaledHeight = uint32_t(std::clamp<long>(std::lround(float(h) * scale.y), 1, MaxDimension));
    misalignment = 0;
}

bool RenderTarget::resize(RenderWorker *worker, uint32_t newWidth, uint32_t newHeight) {
    const uint32_t w = std::clamp<uint32_t>(std::max(width, newWidth), 1, MaxDimension);
    const uint32_t h = std::clamp<uint32_t>(std::max(height, newHeight), 1, MaxDimension);
    if (texture && w == width && h == height) {
        return false;
    }
    copySourceSet.reset();
    textureCopyDescriptorSet.reset();
    framebuffer.reset();
    texture.reset();
    rhi::RenderDevice *device = worker->device;
    texture = device->createTexture(depth ? rhi::RenderTextureDesc::DepthTarget(w, h, depthBufferFormat())
                                          : rhi::RenderTextureDesc::ColorTarget(w, h, colorBufferFormat(usesHDR)));
    if (!texture) {
        width = height = 0;
        return false;
    }
    rhi::RenderFramebufferDesc desc;
    if (depth) desc.depthAttachment = texture.get();
    else desc.colorAttachments = {texture.get()};
    framebuffer = device->createFramebuffer(desc);
    width = w;
    height = h;
    return true;
}

void RenderTarget::clearColorTarget(RenderWorker *worker) {
    if (!framebuffer || depth) return;
    rhi::RenderCommandList *list = worker->commandList.get();
    list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{texture.get(), RL::COLOR_WRITE});
    list->setFramebuffer(framebuffer.get());
    const float black[4] = {0, 0, 0, 0};
    list->clearColor(0, black);
}

void RenderTarget::clearDepthTarget(RenderWorker *worker) {
    if (!framebuffer || !depth) return;
    rhi::RenderCommandList *list = worker->commandList.get();
    list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{texture.get(), RL::DEPTH_WRITE});
    list->setFramebuffer(framebuffer.get());
    list->clearDepthStencil(true, false, 1.0f, 0);
}

void RenderTarget::copyFromChanges(RenderWorker *worker, const FramebufferChange &change, uint32_t changeWidth, uint32_t changeHeight,
                                   uint32_t rowStart, const ShaderLibrary *library) {
    // Depth changes need a pipeline with a depth attachment; the stand-in draws colour changes only.
    if (!framebuffer || depth || !change.textureSet || !library->fbChangesDrawColor.built()) return;
    rhi::RenderCommandList *list = worker->commandList.get();
    const rhi::RenderTextureBarrier before[] = {{change.pixelTexture.get(), RL::SHADER_READ},
                                                {change.booleanTexture.get(), RL::SHADER_READ},
                                                {texture.get(), RL::COLOR_WRITE}};
    list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, before, 3);
    list->setFramebuffer(framebuffer.get());
    list->setPipeline(library->fbChangesDrawColor.pipeline.get());
    list->setGraphicsPipelineLayout(library->fbChangesDrawColor.pipelineLayout.get());
    list->setGraphicsDescriptorSet(change.textureSet.get(), 0);
    FbChangesDrawCommonCB cb;
    cb.Resolution = {changeWidth, changeHeight};
    list->setGraphicsPushConstants(0, &cb);
    list->setViewports(rhi::RenderViewport{0, float(rowStart), float(changeWidth), float(changeHeight), 0, 1});
    list->setScissors(rhi::RenderRect{0, int32_t(rowStart), int32_t(changeWidth), int32_t(rowStart + changeHeight)});
    list->drawInstanced(3, 1, 0, 0);
}

void RenderTarget::copyFromTarget(RenderWorker *worker, RenderTarget *source, uint32_t left, uint32_t top, uint32_t copyWidth,
                                  uint32_t copyHeight, const ShaderLibrary *library) {
    if (!framebuffer || depth || source == nullptr || source->isEmpty() || copyWidth == 0 || copyHeight == 0) return;
    const ShaderRecord &record = source->depth ? library->rtCopyDepthToColor : library->textureCopy;
    if (!record.built()) return;
    rhi::RenderDevice *device = worker->device;
    if (!source->copySourceSet) {
        rhi::RenderDescriptorSetDesc desc;
        desc.ranges = {{RT::TEXTURE, 1, 1, nullptr}};
        source->copySourceSet = device->createDescriptorSet(desc);
        if (!source->copySourceSet) return;
        source->copySourceSet->setTexture(0, source->texture.get(), source->depth ? RL::DEPTH_READ : RL::SHADER_READ);
    }
    rhi::RenderCommandList *list = worker->commandList.get();
    const rhi::RenderTextureBarrier before[] = {{source->texture.get(), source->depth ? RL::DEPTH_READ : RL::SHADER_READ},
                                                {texture.get(), RL::COLOR_WRITE}};
    list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, before, 2);
    list->setFramebuffer(framebuffer.get());
    list->setPipeline(record.pipeline.get());
    list->setGraphicsPipelineLayout(record.pipelineLayout.get());
    list->setGraphicsDescriptorSet(source->copySourceSet.get(), 0);
    if (source->depth) {
        RenderTargetCopyCB cb;
        cb.usesHDR = usesHDR ? 1 : 0;
        list->setGraphicsPushConstants(0, &cb);
    } else {
        TextureCopyCB cb;
        cb.uvScroll = {float(left), float(top)};
        cb.uvScale = {float(copyWidth), float(copyHeight)};
        list->setGraphicsPushConstants(0, &cb);
    }
    list->setViewports(rhi::RenderViewport{float(left), float(top), float(copyWidth), float(copyHeight), 0, 1});
    list->setScissors(rhi::RenderRect{int32_t(left), int32_t(top), int32_t(left + copyWidth), int32_t(top + copyHeight)});
    list->drawInstanced(3, 1, 0, 0);
}

void RenderTarget::resolveTarget(RenderWorker *worker, const ShaderLibrary *) {
    // Single-sampled: the target is its own resolved texture.
    if (!texture || depth) return;
    worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS_AND_COMPUTE, rhi::RenderTextureBarrier{texture.get(), RL::SHADER_READ});
}

RenderTarget &RenderTargetManager::get(const RenderTargetKey &key, bool) {
    std::unique_ptr<RenderTarget> &target = targets[key];
    if (!target) {
        target = std::make_unique<RenderTarget>(key.address, key.type == 2, usesHDR);
    }
    return *target;
}

} // namespace Prism
