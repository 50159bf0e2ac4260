// The framebuffer renderer's own objects: dummy targets, the texture-array snapshot and sets,
// the shared descriptor sets and the frame's set-up pass.
#include "prism/gpu/framebuffer_renderer.h"

#include "prism/gpu/rsp_processor.h"
#include "prism/gpu/draw_data.h"
#include "prism/texture_cache/texture_cache.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace Prism {

using RT = rhi::RenderDescriptorRangeType;
using RL = rhi::RenderTextureLayout;
namespace Stage = rhi::RenderBarrierStage;

// The ranges are declared before create builds the set, and the index each addRange call returns
// is kept because updateRSPVertexTestZSet hands it to setBuffer. Only dstFaceIndices is writable:
// the compute pass reads positions and source indices and writes the tested indices there.
RSPVertexTestZDescriptorSet::RSPVertexTestZDescriptorSet(rhi::RenderDevice *device) {
    screenPos = addRange(RT::STRUCTURED_BUFFER, 1);
    srcFaceIndices = addRange(RT::STRUCTURED_BUFFER, 2);
    dstFaceIndices = addRange(RT::READ_WRITE_STRUCTURED_BUFFER, 3);
    create(device);
}

// Creates only what does not depend on a frame. The dummy targets wait for resetFramebuffers, the
// texture sets for ensureTextureSets and the vertex test set for updateRSPVertexTestZSet, so those
// members are null until then.
FramebufferRenderer::FramebufferRenderer(RenderWorker *worker, const ShaderLibrary *library) : shaderLibrary(library), device(worker->device) {
    frameParams.ditherNoiseStrength = 1.0f;
    bufferUploader = std::make_unique<BufferUploader>(device);
    commonSet = std::make_unique<FramebufferRendererDescriptorCommonSet>(library->samplerLibrary, device->getCapabilities().raytracing, device);
    // Sized to the largest structure bound through the common set, so this one buffer can stand in
    // for whichever real buffer is still absent in updateShaderDescriptorSet and still hold at
    // least one full element.
    const size_t placeholderSize =
        std::max({sizeof(FrameParams), sizeof(RenderIndices), sizeof(RDPParams), sizeof(RDPTile), sizeof(GPUTile), sizeof(RenderParams)});
    // Both flags are needed because the same buffer may be bound as the constant block for
    // FrameParams or as a structured buffer for the other bindings.
    placeholderBuffer = device->createBuffer(
        rhi::RenderBufferDesc::DefaultBuffer(placeholderSize, rhi::RenderBufferFlag::STORAGE | rhi::RenderBufferFlag::CONSTANT));
}

FramebufferRenderer::~FramebufferRenderer() {
    // Sets before what they name; the uploader's thread before the buffers it fills.
    framebuffers.clear();
    vertexTestZSet.reset();
    tmemSet.reset();
    textureSet.reset();
    commonSet.reset();
    placeholderBuffer.reset();
    // Each view goes before the texture it was created from, here and for the two dummy targets
    // below.
    dummyTMEMTextureView.reset();
    dummyTMEMTexture.reset();
    dummySampledTexture.reset();
    dummyDepthTargetView.reset();
    dummyColorTargetView.reset();
    dummyDepthTarget.reset();
    dummyColorTarget.reset();
    bufferUploader.reset();
}

// Starts a new frame's recording: drops the previous instructions and render indices, stores the
// frame's parameters and makes any dummy resource that is missing. Since existing dummies are
// kept, a changed multisampling argument has no effect on them unless updateMultisampling has
// released them first.
void FramebufferRenderer::resetFramebuffers(RenderWorker *worker, bool viewUbershaders, float ditherNoiseStrength,
                                            const rhi::RenderMultisampling &multisampling) {
    instructions.clear();
    renderIndices.clear();
    frameParams.ditherNoiseStrength = ditherNoiseStrength;
    frameParams.viewUbershaders = viewUbershaders ? 1 : 0;
    // Only the count is reset. The entries in framebuffers stay allocated, which is why
    // recordFramebuffer checks its index against framebufferCount and not against the vector's
    // size.
    framebufferCount = 0;
    overflowedSlots = 0;
    rhi::RenderDevice *dev = worker->device;
    // If the texture cannot be created, both pointers stay null and recordSetup passes over that
    // target. The requested sample count goes into the description, so these dummies have to be
    // rebuilt when it changes.
    const auto makeTarget = [&](rhi::RenderFormat format, bool depth, const char *name, std::unique_ptr<rhi::RenderTexture> &texture,
                                std::unique_ptr<rhi::RenderTextureView> &view) {
        rhi::RenderTextureDesc desc = depth ? rhi::RenderTextureDesc::DepthTarget(4, 4, format, multisampling)
                                            : rhi::RenderTextureDesc::ColorTarget(4, 4, format, multisampling);
        desc.committed = true;
        texture = dev->createTexture(desc);
        if (!texture) return;
        texture->setName(name);
        rhi::RenderTextureViewDesc viewDesc;
        viewDesc.format = format;
        view = texture->createTextureView(viewDesc);
    };
    if (!dummyColorTarget) {
        makeTarget(RenderTarget::colorBufferFormat(shaderLibrary->usesHDR), false, "Framebuffer Renderer Color Dummy", dummyColorTarget,
                   dummyColorTargetView);
        // A new texture has not been moved to a usable layout yet. Clearing the flag makes
        // recordSetup record that transition once, in the next command list.
        dummyColorTargetReady = false;
    }
    if (!dummyDepthTarget) {
        makeTarget(RenderTarget::depthBufferFormat(), true, "Framebuffer Renderer Depth Dummy", dummyDepthTarget, dummyDepthTargetView);
        dummyDepthTargetReady = false;
    }
    // These two have a single sample, so updateMultisampling leaves them alone. One ready flag
    // covers both, as they are created and transitioned together.
    if (!dummySampledTexture) {
        dummySampledTexture = dev->createTexture(rhi::RenderTextureDesc::Texture2D(1, 1, 1, rhi::RenderFormat::R8G8B8A8_UNORM));
        dummyTMEMTexture = dev->createTexture(rhi::RenderTextureDesc::Texture1D(4096, 1, rhi::RenderFormat::R8_UINT));
        if (dummyTMEMTexture) {
            rhi::RenderTextureViewDesc viewDesc;
            viewDesc.format = rhi::RenderFormat::R8_UINT;
            viewDesc.dimension = rhi::RenderTextureViewDimension::TEXTURE_1D;
            dummyTMEMTextureView = dummyTMEMTexture->createTextureView(viewDesc);
        }
        dummySampledReady = false;
    }
}

// Releases only the targets whose description holds the sample count. The next resetFramebuffers
// finds them null and creates them again with the multisampling it is given, clearing their ready
// flags as it does.
void FramebufferRenderer::updateMultisampling() {
    dummyColorTargetView.reset();
    dummyDepthTargetView.reset();
    dummyColorTarget.reset();
    dummyDepthTarget.reset();
}

// Takes a snapshot of the cache's texture map, so the rest of the frame works from the copies. It
// must run before getDestinationIndex and updateShaderDescriptorSet, which use the free slots,
// versions and texture pointers stored here.
void FramebufferRenderer::updateTextureCache(TextureCache *textureCache) {
    textureCache->readTextureMap([&](const TextureMap &map) {
        textureVersions.assign(map.slotVersions.begin(), map.slotVersions.end());
        textures.assign(map.textures.begin(), map.textures.end());
        replacementTextures.assign(map.replacements.begin(), map.replacements.end());
        freeTextureIndices.assign(map.freeSlots.begin(), map.freeSlots.end());
        textureMapVersion = map.globalVersion;
        // Read once here: a flip between frames takes effect for whole frames.
        replacementsEnabled = map.replacementsEnabled.load(std::memory_order_relaxed);
    });
    // Fresh indices begin just past the map's own slots. Views and copy barriers gathered for the
    // previous snapshot are dropped, since their slots were given out against the old free list.
    nextTextureIndex = uint32_t(textures.size());
    dynamicTextureViews.clear();
    tileCopyBarriers.clear();
}

// Takes a free slot from the back of the snapshot first, then extends past the end. With 10
// textures and free slots {3, 7}, successive calls return 7, 3, 10 and 11. The cache's own free
// list is not changed, so a slot is held only until the next updateTextureCache.
uint32_t FramebufferRenderer::getDestinationIndex() {
    if (!freeTextureIndices.empty()) {
        const uint32_t slot = freeTextureIndices.back();
        freeTextureIndices.pop_back();
        return slot;
    }
    return nextTextureIndex++;
}

// Writes the same slot in both sets, because a texture's index addresses its colour version in one
// and its TMEM version in the other. The caller must have created the sets and keep the slot below
// their capacity.
void FramebufferRenderer::bindDummySlot(uint32_t slot) {
    textureSet->get()->setTexture(textureSet->textures + slot, dummySampledTexture.get(), RL::SHADER_READ);
    tmemSet->get()->setTexture(tmemSet->textures + slot, dummyTMEMTexture.get(), RL::SHADER_READ, dummyTMEMTextureView.get());
}

// The replacement affects only the colour set; the TMEM set takes its data from the original
// texture in either case. The texture pointer must not be null, while the replacement may be. Each
// set is written on every path, so a slot never keeps the descriptor of an earlier occupant.
void FramebufferRenderer::bindSlot(uint32_t slot, Texture *texture, Texture *replacement) {
    if (replacementsEnabled && replacement != nullptr && replacement->texture) {
        textureSet->get()->setTexture(textureSet->textures + slot, replacement->texture.get(), RL::SHADER_READ);
    } else if (texture->texture) {
        textureSet->get()->setTexture(textureSet->textures + slot, texture->texture.get(), RL::SHADER_READ);
    } else {
        textureSet->get()->setTexture(textureSet->textures + slot, dummySampledTexture.get(), RL::SHADER_READ);
    }
    if (texture->tmemTexture && texture->tmemTextureView) {
        tmemSet->get()->setTexture(tmemSet->textures + slot, texture->tmemTexture.get(), RL::SHADER_READ, texture->tmemTextureView.get());
    } else {
        tmemSet->get()->setTexture(tmemSet->textures + slot, dummyTMEMTexture.get(), RL::SHADER_READ, dummyTMEMTextureView.get());
    }
}

// Returns true only when both sets were replaced, which means that every slot now holds the dummy
// and the bound versions have been forgotten.
bool FramebufferRenderer::ensureTextureSets(uint32_t needed) {
    const rhi::RenderDeviceCapabilities &caps = device->getCapabilities();
    // The set is clamped to what the device declares (32 slots without descriptor indexing):
    // rebuild only when the clamped capacity would grow, never every frame.
    bool rebuild = !textureSet || !tmemSet;
    if (!rebuild && textureSet->capacity < needed) {
        // Built without a device, just to learn the clamped capacity. If the limit is 32 and 100
        // slots are needed, the probe also reports 32, which is not more than the current 32, so
        // the sets are kept.
        const FramebufferRendererDescriptorTextureSet probe(needed, caps);
        rebuild = probe.capacity > textureSet->capacity;
    }
    if (!rebuild) return false;
    textureSet = std::make_unique<FramebufferRendererDescriptorTextureSet>(needed, caps, device);
    tmemSet = std::make_unique<FramebufferRendererDescriptorTextureSet>(needed, caps, device);
    // The new sets hold no real textures. Forgetting the versions makes updateShaderDescriptorSet
    // treat each slot with a nonzero version as changed and bind it again.
    boundTextureVersions.clear();
    boundTextureMapVersion = 0;
    // Without this, the next call would see a difference in the replacement switch and rebind
    // every texture a second time.
    boundReplacementsEnabled = replacementsEnabled;
    // Every slot samples the dummy until a texture takes it.
    for (uint32_t slot = 0; slot < textureSet->capacity; slot++) bindDummySlot(slot);
    return true;
}

// Brings the descriptor sets in line with the frame's buffers and texture snapshot. It must follow
// updateTextureCache and the calls to getDestinationIndex, because nextTextureIndex decides how
// many slots are needed.
void FramebufferRenderer::updateShaderDescriptorSet(RenderWorker *, DrawBuffers *drawBuffers, OutputBuffers *) {
    // One slot more than the highest index is requested, to match the capacity tests below. If 10
    // indices give a capacity of 11, index 9 passes, since 9 + 1 is below 11, and slot 10 keeps
    // the dummy. When the sets were not rebuilt, a flipped replacement switch clears the versions,
    // because the flip alone does not change any texture's version.
    if (!ensureTextureSets(nextTextureIndex + 1) && boundReplacementsEnabled != replacementsEnabled) {
        boundTextureVersions.clear();
        boundTextureMapVersion = 0;
        boundReplacementsEnabled = replacementsEnabled;
    }
    const uint32_t capacity = textureSet->capacity;
    rhi::RenderDescriptorSet *common = commonSet->get();
    // A buffer no upload has made yet: no draw of the frame reads it, but the binding must be valid.
    const auto bind = [&](uint32_t index, const rhi::RenderBuffer *buffer, uint64_t size, uint32_t stride) {
        if (buffer == nullptr) buffer = placeholderBuffer.get();
        if (buffer != nullptr) common->setBuffer(index, buffer, size, stride);
    };
    bind(commonSet->frParams, frameParamsBuffer.defaultBuffer.get(), sizeof(FrameParams), 0);
    bind(commonSet->instanceRenderIndices, renderIndicesBuffer.defaultBuffer.get(), 0, sizeof(RenderIndices));
    bind(commonSet->instanceRDPParams, drawBuffers->pairs[DrawBuffers::RDPParams].defaultBuffer.get(), 0, sizeof(RDPParams));
    bind(commonSet->rdpTiles, drawBuffers->pairs[DrawBuffers::RDPTiles].defaultBuffer.get(), 0, sizeof(RDPTile));
    bind(commonSet->gpuTiles, drawBuffers->pairs[DrawBuffers::GPUTiles].defaultBuffer.get(), 0, sizeof(GPUTile));
    bind(commonSet->dynamicRenderParams, drawBuffers->pairs[DrawBuffers::RenderParams].defaultBuffer.get(), 0, sizeof(RenderParams));
    // Slots new to the array start at version 0, so a texture with a nonzero version is seen as
    // not yet bound.
    boundTextureVersions.resize(nextTextureIndex, 0);
    if (textureMapVersion != boundTextureMapVersion) {
        for (uint32_t i = 0; i < textureVersions.size() && i < boundTextureVersions.size(); i++) {
            if (textureVersions[i] == boundTextureVersions[i]) continue;
            boundTextureVersions[i] = textureVersions[i];
            // The version is recorded even for a slot that does not fit. That is harmless when the
            // sets grow later, because ensureTextureSets clears the versions and the slot is then
            // examined again.
            if (i + 1 >= capacity) continue;
            // An evicted texture is destroyed once the frames using it are done: its slot samples
            // the dummy from then on.
            if (textures[i] == nullptr) {
                bindDummySlot(i);
            } else {
                bindSlot(i, textures[i], i < replacementTextures.size() ? replacementTextures[i] : nullptr);
            }
        }
        boundTextureMapVersion = textureMapVersion;
    }
    // Runs after the map's textures, so a dynamic view wins over whatever the map placed in the
    // same slot. Only the colour set is written.
    for (const DynamicTextureView &view : dynamicTextureViews) {
        if (view.index + 1 >= capacity) continue;
        textureSet->get()->setTexture(textureSet->textures + view.index, view.texture, RL::SHADER_READ, view.view);
        // The slot no longer shows its map texture. Version 0 makes the loop above bind that
        // texture again the next time the map changes.
        if (view.index < boundTextureVersions.size()) boundTextureVersions[view.index] = 0;
    }
}

// Points the vertex test's set at the current buffers, creating the set on first use. It is
// repeated because the buffers behind the pairs can be replaced as they grow.
void FramebufferRenderer::updateRSPVertexTestZSet(RenderWorker *worker, DrawBuffers *drawBuffers, OutputBuffers *outputBuffers) {
    const ComputedBuffer &screen = outputBuffers->buffers[OutputBuffers::ScreenPositions];
    const ComputedBuffer &testZ = outputBuffers->buffers[OutputBuffers::TestZFaceIndices];
    const BufferPair &faces = drawBuffers->pairs[DrawBuffers::FaceIndices];
    // Nothing to bind before the first frame with vertices and a vertex test.
    if (!screen.buffer || !testZ.buffer || !faces.defaultBuffer) return;
    if (!vertexTestZSet) {
        vertexTestZSet = std::make_unique<RSPVertexTestZDescriptorSet>(worker->device);
        // The wrapper can exist without an underlying set. Dropping it lets submitRasterScene rely
        // on a single null test to skip the vertex test.
        if (!vertexTestZSet->get()) {
            vertexTestZSet.reset();
            return;
        }
    }
    vertexTestZSet->get()->setBuffer(vertexTestZSet->screenPos, screen.buffer.get(), 0, 16);
    vertexTestZSet->get()->setBuffer(vertexTestZSet->srcFaceIndices, faces.defaultBuffer.get(), faces.allocatedSize, 4);
    vertexTestZSet->get()->setBuffer(vertexTestZSet->dstFaceIndices, testZ.buffer.get(), testZ.allocatedSize, 4);
}

// Records the work that has to precede the frame's draws: first layouts for new dummies, then
// uploads, then the processors' commands. Copies must sit between their before and after barriers,
// and the passed uploaders complete all three steps before either processor records.
void FramebufferRenderer::recordSetup(RenderWorker *worker, const std::vector<BufferUploader *> &uploaders, RSPProcessor *rspProcessor,
                                      VertexProcessor *vertexProcessor, OutputBuffers *outputBuffers) {
    rhi::RenderCommandList *list = worker->commandList.get();
    if (!dummyColorTargetReady && dummyColorTarget) {
        list->barriers(Stage::GRAPHICS_AND_COMPUTE, rhi::RenderTextureBarrier{dummyColorTarget.get(), RL::SHADER_READ});
        dummyColorTargetReady = true;
    }
    if (!dummyDepthTargetReady && dummyDepthTarget) {
        list->barriers(Stage::GRAPHICS_AND_COMPUTE, rhi::RenderTextureBarrier{dummyDepthTarget.get(), RL::DEPTH_READ});
        dummyDepthTargetReady = true;
    }
    // Both textures must exist, because they share one flag; setting it with one missing would
    // leave that one without its transition.
    if (!dummySampledReady && dummySampledTexture && dummyTMEMTexture) {
        const rhi::RenderTextureBarrier barriers[2] = {{dummySampledTexture.get(), RL::SHADER_READ}, {dummyTMEMTexture.get(), RL::SHADER_READ}};
        list->barriers(Stage::GRAPHICS_AND_COMPUTE, nullptr, 0, barriers, 2);
        dummySampledReady = true;
    }
    for (BufferUploader *u : uploaders) u->commandListBeforeBarriers(worker);
    bufferUploader->commandListBeforeBarriers(worker);
    for (BufferUploader *u : uploaders) u->commandListCopyResources(worker);
    bufferUploader->commandListCopyResources(worker);
    for (BufferUploader *u : uploaders) u->commandListAfterBarriers(worker);
    if (rspProcessor != nullptr && outputBuffers != nullptr) rspProcessor->recordCommandList(worker, shaderLibrary, outputBuffers);
    if (vertexProcessor != nullptr && outputBuffers != nullptr) vertexProcessor->recordCommandList(worker, shaderLibrary, outputBuffers);
    bufferUploader->commandListAfterBarriers(worker);
    // Copied into storage kept from frame to frame.
    setupUploaders.assign(uploaders.begin(), uploaders.end());
    // Left until the end of the set-up, and skipped when no barriers were gathered since
    // updateTextureCache emptied the list.
    if (!tileCopyBarriers.empty()) list->barriers(Stage::GRAPHICS_AND_COMPUTE, tileCopyBarriers);
}

// Waits on the renderer's own uploader and on those given to the latest recordSetup. The stored
// pointers do not own anything, so those uploaders must stay alive until this returns.
void FramebufferRenderer::waitForUploaders() {
    bufferUploader->wait();
    for (BufferUploader *u : setupUploaders) u->wait();
}

} // namespace Prism
