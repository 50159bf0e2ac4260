// Descriptor sets of the framebuffer renderer that the shader library also lays out.
#pragma once

#include "rhi/descriptor_set_base.h"

namespace Prism {

struct SamplerLibrary;

// Raster set 0: per-frame records, the eighteen fixed samplers, and the bindings a developer
// view expects (nothing is bound to those).
struct FramebufferRendererDescriptorCommonSet : rhi::RenderDescriptorSetBase {
    uint32_t frParams = 0;
    uint32_t instanceRDPParams = 0;
    uint32_t rdpTiles = 0;
    uint32_t gpuTiles = 0;
    uint32_t instanceRenderIndices = 0;
    uint32_t dynamicRenderParams = 0;
    uint32_t samplers[18] = {};
    uint32_t rtParams = 0;
    uint32_t accelerationStructure = 0;
    uint32_t rawBuffers = 0;
    uint32_t structuredBuffers = 0;
    uint32_t rwFormattedBuffers = 0;
    uint32_t rwTextures = 0;
    uint32_t texture67 = 0;

    // `raytracing`: the device's acceleration-structure capability (binding 26 only with it).
    // With `device` null only the layout is described; no GPU set is created.
    FramebufferRendererDescriptorCommonSet(const SamplerLibrary &samplerLibrary, bool raytracing, rhi::RenderDevice *device = nullptr);
};

// Raster sets 1 and 2 (`gTextures`, `gTMEM`): one boundless texture range.
struct FramebufferRendererDescriptorTextureSet : rhi::RenderDescriptorSetBase {
    uint32_t textures = 0;
    uint32_t capacity = 0;

    // `slotsNeeded` sizes the set at 1.5 times that many; without descriptor indexing the device's
    // fixed count applies instead. With `device` null only the layout is described.
    FramebufferRendererDescriptorTextureSet(uint32_t slotsNeeded, const rhi::RenderDeviceCapabilities &caps, rhi::RenderDevice *device = nullptr);
};

// Raster set 3 and set 1 of the vertex depth tests: FbParams, a texture, the background depth.
struct FramebufferRendererDescriptorFramebufferSet : rhi::RenderDescriptorSetBase {
    uint32_t fbParams = 0;
    uint32_t texture = 0;
    uint32_t backgroundDepth = 0;
    explicit FramebufferRendererDescriptorFramebufferSet(rhi::RenderDevice *device = nullptr);
};

} // namespace Prism
